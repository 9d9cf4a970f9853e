#pragma once
// Localised labels: one table of key-to-text pairs per language, read from
// "<NAME>_Language_Data.json" in the data folder's lang/ folder. Keys compare without regard
// to case; "-n-" in any text is a line break.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/registry.hpp"

namespace eng {
class Text;
}

namespace game {

// Stored by number under "Language_Key".
enum class Language : int { EN = 0, CN = 1, JP = 2, KOR = 3, DU = 4 };
inline constexpr int kLanguageCount = 5;

const char* LanguageName(Language l);      // "EN"
std::string LanguageFileName(Language l);  // "EN_Language_Data.json"
// The language's own name, as the settings row shows it ("日本語").
const char* LanguageLabel(Language l);
// The language of a device locale ("ja-JP", "zh_CN", "ko", "de-AT"); English otherwise.
Language LanguageForLocale(std::string_view locale);
// The stored choice; a value out of range (a damaged or hand-edited store) is English.
Language StoredLanguage();

// Limits of a language file: it is outside input.
struct LanguageLimits {
  static constexpr size_t kMaxFileBytes = 512 * 1024;
  static constexpr size_t kMaxItems = 4096;
  static constexpr size_t kMaxKeyBytes = 128;
  static constexpr size_t kMaxValueBytes = 2048;
  static constexpr int kMaxTagSize = 200;  // largest <size=N> a text may ask for
};

// A whole table or the reason there is none. A key given twice keeps its first text and
// adds a warning.
struct LanguageTable {
  std::unordered_map<std::string, std::string> entries;  // lower-case key -> text
  std::string error;                                      // "" when the table is whole
  std::vector<std::string> warnings;
};
// `source` names the file in messages.
LanguageTable ParseLanguageTable(std::string_view json, const std::string& source);
std::string LowerKey(std::string_view key);
// Every "-n-" replaced by a line break.
std::string WithLineBreaks(std::string text);

class LanguageComponent;

// The run's table and the labels that show it. The first manager becomes Instance; any later
// one destroys its own object.
class LanguageManager : public eng::Component {
  SF_COMPONENT(LanguageManager)
 public:
  static inline LanguageManager* Instance = nullptr;
  bool isReady = false;
  std::vector<eng::Handle<LanguageComponent>> components;

  void Awake() override;
  void OnDestroy() override;
  // Loads the stored language; on the first start of an install the device's locale picks it
  // (and is stored).
  void Init();
  // The text of `key`, or `defaultText` when the table lacks it; "-n-" becomes a line break.
  std::string LookUp(std::string_view key, std::string_view defaultText) const;
  bool HasKey(std::string_view key) const;
  void AddComponent(LanguageComponent* c);
  void RemoveComponent(LanguageComponent* c);
  // Reads lang/<fileName> whole and swaps it in; a file that fails keeps the table in use
  // (logged). False on failure.
  bool LoadLocalizedText(const std::string& fileName);
  // Loads, stores and applies `key` to every label at once; a failed load changes nothing.
  bool ChangeLanguage(Language key);
  Language current() const { return current_; }
  // Refreshes every live label; labels destroyed meanwhile leave the list.
  void ReCheckAll();

 private:
  std::unordered_map<std::string, std::string> localizedText_;
  Language current_ = Language::EN;
};

// A label's key and default text; the label shows the manager's text for the key.
class LanguageComponent : public eng::Component {
  SF_COMPONENT(LanguageComponent)
 public:
  std::string key;
  std::string defaultText;
  eng::Handle<eng::Text> text;

  void Awake() override;
  void OnDestroy() override;
  // Shows the key's text again, unless code has put a text of its own on the label.
  void ReCheck();

 private:
  std::string shown_;
};

// Gives every label under `root` whose text is a key of the loaded table a language
// component keyed by that text (screens built in code name their labels in English).
// Labels whose text code sets later are not keys, so they are left alone.
void LocalizeLabels(eng::GameObject* root);
// A label localised under an explicit key.
void Localize(eng::Text* label, const std::string& key);
// A text set by code: its English form is its key (any case); the English form itself when
// there is no manager or no such key.
std::string Tr(std::string_view english);

}  // namespace game
