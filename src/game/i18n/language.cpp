/*
 * Turns a language file into a lookup table and keeps the labels on screen in step with it. The
 * manager picks a language, reads its file, has it parsed and checked as a whole, and only then
 * replaces the table in use. Each label component registers with the manager when it awakes and
 * pulls its text from there, and a language change walks the registered labels again. Keys are
 * lower-cased both when stored and when looked up, which is what makes them match in any case.
 */
#include "game/i18n/language.hpp"

#include <algorithm>
#include <charconv>

#include "engine/core/log.hpp"
#include "engine/core/read_file.hpp"
#include "engine/core/runtime.hpp"
#include "engine/net/json_bounds.hpp"
#include "engine/platform/device.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/ui/text.hpp"
#include "game/assets.hpp"
#include "game/progress/pref_info.hpp"
#include "game/progress/prefs.hpp"

namespace game {

namespace {

constexpr const char* kNames[kLanguageCount] = {"EN", "CN", "JP", "KOR", "DU"};
constexpr const char* kLabels[kLanguageCount] = {"English", "中文", "日本語", "한국어", "Deutsch"};

// Clamps so that a number outside the enum still lands inside the name arrays: 7 becomes 4 and -1
// becomes 0.
size_t Index(Language l) { return static_cast<size_t>(std::clamp(static_cast<int>(l), 0, kLanguageCount - 1)); }

// Every <size=N> of the text asks for 1..kMaxTagSize; a tag the rich text would not read is
// left to it (shown as written).
bool TagSizesWithin(std::string_view text) {
  constexpr std::string_view open = "<size=";
  for (size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at + 1)) {
    const size_t from = at + open.size();
    const size_t end = text.find('>', from);
    if (end == std::string_view::npos) continue;
    std::string_view n = text.substr(from, end - from);
    // "<size=48px>" is read as 48. A bare "px" is not stripped, so it fails to parse below and is
    // passed over.
    if (n.size() > 2 && n.substr(n.size() - 2) == "px") n.remove_suffix(2);
    double v = 0;
    const auto r = std::from_chars(n.data(), n.data() + n.size(), v);
    // The whole of the text must be a number: "50%" stops at the percent sign and is left alone,
    // not refused.
    if (r.ec != std::errc() || r.ptr != n.data() + n.size()) continue;
    // Written as a negated range so that "nan", which from_chars accepts, is refused too; v < 1 ||
    // v > max would let it through.
    if (!(v >= 1 && v <= LanguageLimits::kMaxTagSize)) return false;
  }
  return true;
}

LanguageTable Fail(std::string why) {
  LanguageTable t;
  t.error = std::move(why);
  return t;
}

}  // namespace

const char* LanguageName(Language l) { return kNames[Index(l)]; }
std::string LanguageFileName(Language l) { return std::string(LanguageName(l)) + "_Language_Data.json"; }
const char* LanguageLabel(Language l) { return kLabels[Index(l)]; }

Language LanguageForLocale(std::string_view locale) {
  // Keeps what stands before the first separator: "zh_CN" is cut at index 2 to "zh". With no
  // separator find_first_of gives npos, and the min turns that into the full length.
  const std::string lang = LowerKey(locale.substr(0, std::min(locale.find_first_of("-_."), locale.size())));
  if (lang == "zh") return Language::CN;
  if (lang == "ja") return Language::JP;
  if (lang == "ko") return Language::KOR;
  if (lang == "de") return Language::DU;
  return Language::EN;
}

// A missing entry reads as 0, the same as a stored English; Init tells the two apart with HasKey.
Language StoredLanguage() {
  const int v = Prefs().GetInt("Language_Key", 0);
  return v >= 0 && v < kLanguageCount ? static_cast<Language>(v) : Language::EN;
}

// Changes only the letters A to Z. The bytes of multi-byte UTF-8 characters fall outside that
// range and pass through untouched.
std::string LowerKey(std::string_view key) {
  std::string s(key);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string WithLineBreaks(std::string text) {
  if (text.find("-n-") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  // The index moves three bytes past a marker and one byte otherwise: "A-n-B" matches at 1, goes
  // on at 4 and comes out as A, a line break, B.
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 3, "-n-") == 0) {
      out.push_back('\n');
      i += 3;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// Stops at the first problem and returns a table with only the error set, so a caller never gets
// part of a file. Repeated keys are the one irregularity that is let through, with a warning.
LanguageTable ParseLanguageTable(std::string_view json, const std::string& source) {
  using L = LanguageLimits;
  if (json.size() > L::kMaxFileBytes) return Fail(source + ": larger than " + std::to_string(L::kMaxFileBytes) + " bytes");
  // An item holds three values, the object and its two texts, so the last limit comes to 3 * 4096
  // + 8 = 12296, with the 8 leaving room for what surrounds the items.
  const auto doc = eng::net::ReadJson(json, {L::kMaxFileBytes, 4, 3 * L::kMaxItems + 8});
  if (!doc) return Fail(source + ": not JSON, or nested or long beyond the limits");
  if (!doc->is_object()) return Fail(source + ": the file must be one object with the member \"items\"");
  for (const auto& [name, value] : doc->items())
    if (name != "items") return Fail(source + ": unknown member \"" + name + "\" (valid: items)");
  const auto items = doc->find("items");
  if (items == doc->end() || !items->is_array()) return Fail(source + ": \"items\" must be an array");
  if (items->size() > L::kMaxItems) return Fail(source + ": more than " + std::to_string(L::kMaxItems) + " items");
  LanguageTable t;
  for (size_t i = 0; i < items->size(); ++i) {
    const auto& item = (*items)[i];
    const std::string where = source + ": items[" + std::to_string(i) + "]";
    // A size of two together with both names present leaves no room for a further member.
    if (!item.is_object() || item.size() != 2 || !item.contains("key") || !item.contains("value"))
      return Fail(where + ": must be an object of exactly \"key\" and \"value\"");
    if (!item["key"].is_string() || !item["value"].is_string()) return Fail(where + ": key and value must be texts");
    // Lower-cased before it is stored, so "Play" and "PLAY" in one file count as the same key.
    const std::string key = LowerKey(item["key"].get<std::string>());
    const std::string& value = item["value"].get_ref<const std::string&>();
    // The limits on key and value count bytes, not characters; a Chinese or Japanese character
    // usually takes three.
    if (key.empty() || key.size() > L::kMaxKeyBytes) return Fail(where + ": key empty or over " + std::to_string(L::kMaxKeyBytes) + " bytes");
    if (value.size() > L::kMaxValueBytes) return Fail(where + ".value: over " + std::to_string(L::kMaxValueBytes) + " bytes");
    if (!TagSizesWithin(value)) return Fail(where + ".value: <size=N> outside 1.." + std::to_string(L::kMaxTagSize));
    // emplace leaves an existing entry as it is and returns false, which is how the first text
    // stays.
    if (!t.entries.emplace(key, value).second) t.warnings.push_back(where + ": key \"" + key + "\" given again; the first stays");
  }
  return t;
}

const eng::ComponentType& LanguageManager::Type() {
  static eng::ComponentType& t = eng::Describe<LanguageManager>("LanguageManager").Field("isReady", &LanguageManager::isReady).type();
  return t;
}

void LanguageManager::Awake() {
  if (Instance && Instance != this) {
    eng::CurrentScene().Destroy(gameObject());
    return;
  }
  Instance = this;
}

// The check matters for a surplus manager, whose own destruction must not clear the pointer to the
// one in use.
void LanguageManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void LanguageManager::Init() {
  if (Instance && Instance != this) return;
  Instance = this;
  Language lang = StoredLanguage();
  // Only a store without the key asks the device. The pick is stored before its file is read, so
  // it stands even if that file fails.
  if (!Prefs().HasKey("Language_Key")) {
    lang = LanguageForLocale(eng::Device().Locale());
    PrefInfo::SetLanguage(static_cast<int>(lang));
  }
  // current_ follows the file that really loaded. Falling back to English does not rewrite the
  // stored choice, so the next start tries that language again.
  if (LoadLocalizedText(LanguageFileName(lang))) current_ = lang;
  else if (lang != Language::EN && LoadLocalizedText(LanguageFileName(Language::EN))) current_ = Language::EN;
}

std::string LanguageManager::LookUp(std::string_view key, std::string_view defaultText) const {
  const auto it = localizedText_.find(LowerKey(key));
  return WithLineBreaks(it != localizedText_.end() ? it->second : std::string(defaultText));
}

bool LanguageManager::HasKey(std::string_view key) const { return localizedText_.count(LowerKey(key)) != 0; }

void LanguageManager::AddComponent(LanguageComponent* c) {
  if (c) components.emplace_back(c);
}

void LanguageManager::RemoveComponent(LanguageComponent* c) {
  // Handles whose label is already gone are dropped in the same pass.
  std::erase_if(components, [c](const eng::Handle<LanguageComponent>& h) { return !h || h.get() == c; });
}

bool LanguageManager::LoadLocalizedText(const std::string& fileName) {
  // Only the file names of the languages are read: nothing outside lang/ is reachable.
  bool known = false;
  for (int i = 0; i < kLanguageCount; ++i) known = known || fileName == LanguageFileName(static_cast<Language>(i));
  if (!known) {
    eng::log::Error("Language file {} is not one of the languages.", fileName);
    return false;
  }
  std::string text;
  const std::string problem = eng::ReadBoundedFile(AssetPath("lang/" + fileName), LanguageLimits::kMaxFileBytes, text);
  if (!problem.empty()) {
    eng::log::Error("Language file not read, the labels keep their texts: {}", problem);
    return false;
  }
  // The parse works on a table of its own; localizedText_ is not touched until the error check has
  // passed.
  LanguageTable t = ParseLanguageTable(text, fileName);
  for (const auto& w : t.warnings) eng::log::Warn("{}", w);
  if (!t.error.empty()) {
    eng::log::Error("Language file refused, the labels keep their texts: {}", t.error);
    return false;
  }
  localizedText_ = std::move(t.entries);
  isReady = true;
  return true;
}

bool LanguageManager::ChangeLanguage(Language key) {
  // Loading comes first: when it fails, the current language, the stored choice and the labels
  // have not been touched yet.
  if (!LoadLocalizedText(LanguageFileName(key))) return false;
  current_ = key;
  PrefInfo::SetLanguage(static_cast<int>(key));
  ReCheckAll();
  return true;
}

void LanguageManager::ReCheckAll() {
  // Dead handles have to go first, since the loop below dereferences each one.
  std::erase_if(components, [](const eng::Handle<LanguageComponent>& h) { return !h; });
  for (auto& h : components) h->ReCheck();
}

const eng::ComponentType& LanguageComponent::Type() {
  static eng::ComponentType& t = eng::Describe<LanguageComponent>("LanguageComponent")
                                     .Field("key", &LanguageComponent::key)
                                     .Field("defaultText", &LanguageComponent::defaultText)
                                     .type();
  return t;
}

// Needs a Text on the same object and a manager that is already awake. Without either the
// component removes itself, and the label keeps the text it has.
void LanguageComponent::Awake() {
  text = GetComponent<eng::Text>();
  auto* m = LanguageManager::Instance;
  if (!text || !m) {
    eng::log::Error("ADD LOI LANGUAGE COMPONENT +{}", gameObject()->name());
    eng::CurrentScene().Destroy(this);
    return;
  }
  m->AddComponent(this);
  ReCheck();
}

void LanguageComponent::OnDestroy() {
  if (auto* m = LanguageManager::Instance) m->RemoveComponent(this);
}

void LanguageComponent::ReCheck() {
  auto* m = LanguageManager::Instance;
  if (!m || !text) return;
  // A label whose text code has set since is that code's to keep.
  if (text->text != defaultText && text->text != shown_) return;
  shown_ = m->LookUp(key, defaultText);
  text->text = shown_;
}

void Localize(eng::Text* label, const std::string& key) {
  // A label that already has a component keeps its key, so a repeated call changes nothing.
  if (!label || label->GetComponent<LanguageComponent>()) return;
  // Added on the label's own object; it takes the text when the label first shows.
  auto* c = label->gameObject()->AddComponent<LanguageComponent>();
  c->key = key;
  c->defaultText = label->text;
}

std::string Tr(std::string_view english) {
  auto* m = LanguageManager::Instance;
  return m ? m->LookUp(english, english) : WithLineBreaks(std::string(english));
}

void LocalizeLabels(eng::GameObject* root) {
  auto* m = LanguageManager::Instance;
  if (!root || !m) return;
  // The text serves as key and default at once, so the label falls back to its own wording if a
  // later table lacks the key.
  if (auto* t = root->GetComponent<eng::Text>(); t && !t->text.empty() && m->HasKey(t->text)) Localize(t, t->text);
  for (int i = 0; i < root->childCount(); ++i) LocalizeLabels(root->GetChild(i));
}

}  // namespace game
