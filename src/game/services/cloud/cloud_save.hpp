#pragma once
// The cloud save: log in with this device's account on the save server, look up its record,
// upload this device's progress, restore the record after a confirmation, and join another
// device to the account with a link code.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/registry.hpp"
#include "engine/time/routine.hpp"
#include "game/flow/panel.hpp"
#include "game/progress/save_data.hpp"
#include "game/services/cloud/game_data.hpp"

namespace eng {
class Text;
class GameObject;
}  // namespace eng

namespace game {

// The requests of the cloud save. Every one carries this device's bearer token; answers come
// on a later frame through the answer table (GameData).
struct CloudSaveController {
  // The cloud button: "/v1/me" gives the account's id and name (the device's account stands
  // in for a social login), then the record is looked up.
  static void LoginForCloudSave();
  static void RequestJsonDataFromServer(const std::string& id);
  // POSTs `body` to "/datas" with the revision last seen in If-Match.
  static void SendJsonDataToServer(const std::string& body, int64_t seenRevision,
                                   std::function<void(const eng::net::Answer&, const GameData&)> cb);
  // Asks for a link code for this device's account; `cb` gets it, or "" on a failure.
  static void RequestLinkCode(std::function<void(const std::string&)> cb);
  // Joins this device to the account of `code`; `cb` gets the status (0: no answer).
  static void LinkDevice(const std::string& code, std::function<void(int)> cb);
  // The upload body: game_id, user_id and data (the record's JSON text), in that order.
  static std::string UploadBody(const std::string& userId, const SaveData& record);
  // The look-up path, or "" when the id or the package id cannot go into a path.
  static std::string LookUpPath(const std::string& id);
};

// The cloud-save pop-up.
class CloudSavingPanel : public PanelInterface {
  SF_COMPONENT(CloudSavingPanel)
 public:
  static inline CloudSavingPanel* Instance = nullptr;
  // What the panel is showing: the record, a failed save, a newer record on the server
  // (keep either), the restore question, or a link code.
  enum class View { Record, Failed, Conflict, Confirm, Code, Restored };

  std::string currentId;
  std::string currentData;
  std::optional<game::SaveData> gameData;
  int64_t revision = 0;        // of the record shown; 0: none on the server
  int64_t serverRevision = 0;  // of the newer record a refused upload met
  View view = View::Record;
  eng::Handle<eng::Text> description;
  eng::Handle<eng::GameObject> buttons, conflictButtons, confirmButtons;

  void Awake() override { Init(); }
  void OnDestroy() override;
  void Init() { Instance = this; }
  using PanelInterface::SetUp;
  void SetUp(const std::string& id, const std::optional<std::string>& userName, const std::optional<std::string>& data);
  // The upload button: this device's progress, over the revision shown.
  void SaveData();
  // The restore button: asks first; ConfirmRestore does it.
  void RetrieveData();
  void ConfirmRestore();
  void CancelRestore();
  // After a refused upload: keep the server's record (look it up again) or this device's
  // (upload over the server's revision).
  void KeepServer();
  void KeepDevice();
  void ShowLinkCode();
  void Close();
  void ClosePanel() override { Hide(); }
  void Reactive();
  // The description with "-n-" shown as line breaks.
  void Describe(const std::string& text);
  const std::string& shownText() const { return shown_; }

 private:
  eng::Routine Saving();
  void Upload(int64_t seen);
  void ShowButtons(eng::GameObject* which);
  eng::RoutineHandle saving_;
  std::string shown_;
};

// Counts minutes of play into the store: a level on screen and the game not paused.
class PlayClock : public eng::Subsystem {
 public:
  void LatePhase(float gameDt, float realDt) override;

 private:
  float seconds_ = 0;
};

// "Date: ..-n-Total Level: ..-n-Play time: .. min" of a looked-up record (a DownloadData
// JSON text), or nothing when it is not one. Fills `record` and `revision`.
std::optional<std::string> RecordDescription(const std::string& downloadData, const char* format, SaveData& record,
                                             int64_t& revision);

// Builds the pop-up on `popups` and the cloud button on `topBar`.
CloudSavingPanel* BuildCloudSavingPanel(eng::GameObject* popups, eng::GameObject* topBar);

}  // namespace game
