/*
 * Runs the cloud-save pop-up: button presses become requests to the save server, and the answers
 * choose the view and the button group. Logging in gives the account id, the look-up with that id
 * gives the record and its revision, and SetUp stores both for the later buttons. An upload sends
 * the revision last seen, and a 409 answer opens the choice between the two saves. Restoring needs
 * no request, as it works on the record already held. Answers come later, so callbacks find the
 * panel again through Instance or a Handle. A separate clock counts the play minutes that go into
 * the record.
 */
#include "game/services/cloud/cloud_save.hpp"

#include <algorithm>
#include <ctime>

#include "engine/core/log.hpp"
#include "engine/net/http_client.hpp"
#include "engine/net/json_bounds.hpp"
#include "engine/platform/device.hpp"
#include "engine/ui/text.hpp"
#include "game/flow/buttons.hpp"
#include "game/flow/controller.hpp"
#include "game/ui/menus/home_controller.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/prefs.hpp"
#include "engine/storage/kv_store.hpp"
#include "game/services/cloud/cloud_record.hpp"
#include "game/services/cloud/session.hpp"
#include "game/services/services.hpp"
#include "game/ui/kit.hpp"

namespace game {

using eng::net::Answer;
using eng::net::Request;

namespace {

// Compared word for word with the message of an upload's answer, so it has to stay equal to the
// server's text.
const char* const kSaved = "Save data successfully!";
// For the short answers: account, link code and upload result. The looked-up record carries the
// whole snapshot and is read in RecordDescription without these limits.
const eng::net::JsonLimits kSmall{4096, 2, 16};

// Joined by appending: g++ 12 warns falsely (-Wrestrict) on chains of + here.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

// Today in the device's short date form.
std::string ShortDate() {
  // The moment comes from the device layer, the time zone and the "%x" form from the process. The
  // result is text to show; nothing here parses it back.
  const std::time_t t = std::chrono::system_clock::to_time_t(eng::Device().Now());
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%x", &tm);
  return buf;
}

// Puts values[i] wherever "{i}" stands: "{1} of {0}" with "9" and "4" gives "4 of 9".
std::string Fill(std::string format, const std::vector<std::string>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string slot = Cat({"{", std::to_string(i), "}"});
    // The search goes on behind the inserted value. A value that itself contains its slot, such as
    // a date of "{0}", would otherwise be replaced forever.
    for (size_t at = format.find(slot); at != std::string::npos; at = format.find(slot, at + values[i].size()))
      format.replace(at, slot.size(), values[i]);
  }
  return format;
}

// A failure answer for a request that could not be made.
Answer NotSent() {
  Answer a;
  a.failure = Answer::Failure::NotConfigured;
  return a;
}

// Used where no request can be made, so that a caller's callback still runs after the call has
// returned, as it does with a real answer.
void Later(std::function<void()> fn) { eng::CallNextFrame(std::move(fn)); }

}  // namespace

// The input is JSON inside JSON: an outer object whose "data" is a string holding the record's own
// JSON text, with the revision beside it in "__v". Every failing return comes before the first
// write to `record` or `revision`, so the caller's values stay as they were.
std::optional<std::string> RecordDescription(const std::string& downloadData, const char* format, SaveData& record, int64_t& revision) {
  auto j = eng::net::ReadJson(downloadData);
  if (!j || !j->is_object()) return std::nullopt;
  auto inner = j->find("data");
  if (inner == j->end() || !inner->is_string()) return std::nullopt;
  SaveData rec;
  if (!SaveData::FromJson(inner->get<std::string>(), rec)) return std::nullopt;
  auto v = j->find("__v");
  // A missing, non-integer or negative "__v" becomes 0, the same value the panel uses for no
  // record on the server.
  revision = v != j->end() && v->is_number_integer() ? std::max<int64_t>(0, v->get<int64_t>()) : 0;
  const nlohmann::json minutes = rec.Get(kEntryPlayMinutes, nlohmann::json());
  int64_t whole = 0;
  // Minutes are accepted as a number or as text, and the fraction is dropped: "12.7" shows as 12,
  // and text that is no number as 0.
  if (minutes.is_number()) whole = static_cast<int64_t>(minutes.get<double>());
  else if (minutes.is_string()) whole = static_cast<int64_t>(std::strtod(minutes.get<std::string>().c_str(), nullptr));
  record = std::move(rec);
  // Reads from `record`, because `rec` has just been moved from.
  return Fill(format, {record.date.value_or(""), std::to_string(record.totalLevel), std::to_string(whole)});
}

// ---------------- CloudSaveController ----------------

std::string CloudSaveController::LookUpPath(const std::string& id) {
  // The empty string is the failure value, and the caller then sends nothing. Id "u1" with package
  // "game1" gives "/datas/user/u1/game/game1".
  const std::string pkg = PackageId();
  if (!eng::net::IsSafeSegment(id) || pkg.empty()) return {};
  return Cat({"/datas/user/", eng::net::PercentEncode(id), "/game/", eng::net::PercentEncode(pkg)});
}

std::string CloudSaveController::UploadBody(const std::string& userId, const SaveData& record) {
  // The ordered type keeps the fields as inserted; the plain json type would sort them and put
  // "data" first.
  nlohmann::ordered_json body;
  body["game_id"] = PackageId();
  body["user_id"] = userId;
  // Dumped to text first, so "data" travels as a string, the shape RecordDescription expects back.
  body["data"] = record.ToJson().dump();
  return body.dump();
}

// First of two chained requests: the panel opens when the look-up is answered, or earlier with a
// message if this step fails.
void CloudSaveController::LoginForCloudSave() {
  ServerSession* s = Session();
  if (!s) {
    eng::log::Info("cloud save: no save server is configured");
    if (auto* p = CloudSavingPanel::Instance) {
      p->view = CloudSavingPanel::View::Failed;
      p->Describe("The cloud save needs a save server.");
      p->Active();
    }
    return;
  }
  Request r{"GET", "/v1/me", "", ""};
  s->SendAuthorized(std::move(r), [](const Answer& a) {
    spdlog::debug("LOGING IN");
    auto j = a.answered() && a.status == 200 ? eng::net::ReadJson(a.body, kSmall) : std::nullopt;
    // The order of the tests matters: `contains` comes before [], which would add a missing
    // member, and the type check before get, which throws on another type. The id must be a safe
    // segment because the look-up puts it into a path.
    const bool ok = j && j->is_object() && j->contains("id") && (*j)["id"].is_string() && eng::net::IsSafeSegment((*j)["id"].get<std::string>());
    if (!ok) {
      eng::log::Info("cloud save: login failed ({})", a.answered() ? std::to_string(a.status) : eng::net::FailureName(a.failure));
      if (auto* p = CloudSavingPanel::Instance) {
        p->view = CloudSavingPanel::View::Failed;
        p->Describe("Cannot reach the save server.-n-Try again later.");
        p->Active();
      }
      return;
    }
    spdlog::debug("LOGGED IN");
    const std::string id = (*j)["id"].get<std::string>();
    spdlog::debug("{} {}", id, j->contains("name") && (*j)["name"].is_string() ? (*j)["name"].get<std::string>() : "");
    RequestJsonDataFromServer(id);
  });
}

// Also serves KeepServer, which calls it with the panel's own id to fetch the record afresh.
void CloudSaveController::RequestJsonDataFromServer(const std::string& id) {
  ServerSession* s = Session();
  const std::string path = LookUpPath(id);
  if (!s || path.empty()) {
    eng::log::Info("cloud save: cannot look up '{}'", id.substr(0, 64));
    return;
  }
  // The id is captured by value: the parameter may refer to the panel's currentId, which can
  // change or disappear before the answer comes.
  s->SendAuthorized(Request{"GET", path, "", ""}, [id](const Answer& a) {
    const GameData d = ReadAnswer(a, false);
    spdlog::debug("RECEIVED data : {} {}", d.data.value_or(""), d.code);
    auto* p = CloudSavingPanel::Instance;
    if (!p) return;
    // Code 1 also covers an account without a record: the data is then empty and SetUp shows that
    // no save was found.
    if (d.code == 1) {
      p->SetUp(id, std::nullopt, d.data);
      return;
    }
    eng::log::Info("cloud save: look-up failed ({})", a.answered() ? std::to_string(a.status) : eng::net::FailureName(a.failure));
    p->view = CloudSavingPanel::View::Failed;
    p->Describe("Cannot reach the save server.-n-Try again later.");
    p->Active();
  });
}

void CloudSaveController::SendJsonDataToServer(const std::string& body, int64_t seen, std::function<void(const Answer&, const GameData&)> cb) {
  ServerSession* s = Session();
  if (!s) {
    // The callback gets a made-up failure and an empty GameData, so the uploader needs no separate
    // path for a missing session.
    Later([cb = std::move(cb)] { cb(NotSent(), GameData{}); });
    return;
  }
  spdlog::debug("SENT PACKAGE: {}", body);
  Request r{"POST", "/datas", body, ""};
  // The revision goes out as a quoted entity tag, so 7 is sent as "7" with the quotes. It makes
  // the upload conditional on the record this device last saw.
  r.headers.emplace_back("If-Match", Cat({"\"", std::to_string(seen), "\""}));
  s->SendAuthorized(std::move(r), [cb = std::move(cb)](const Answer& a) {
    spdlog::debug("OK");
    cb(a, ReadAnswer(a, false));
  });
}

void CloudSaveController::RequestLinkCode(std::function<void(const std::string&)> cb) {
  ServerSession* s = Session();
  if (!s) {
    Later([cb = std::move(cb)] { cb(""); });
    return;
  }
  s->SendAuthorized(Request{"POST", "/v1/link/code", "{}", ""}, [cb = std::move(cb)](const Answer& a) {
    auto j = a.answered() && a.status == 201 ? eng::net::ReadJson(a.body, kSmall) : std::nullopt;
    std::string code;
    if (j && j->is_object() && j->contains("code") && (*j)["code"].is_string()) code = (*j)["code"].get<std::string>();
    // Whatever fails, be it no answer, a status other than 201, a missing field or an unfit code,
    // the callback gets the empty string. ShowLinkCode tests only for that.
    cb(eng::net::IsSafeSegment(code) && code.size() <= 16 ? code : std::string());
  });
}

void CloudSaveController::LinkDevice(const std::string& code, std::function<void(int)> cb) {
  ServerSession* s = Session();
  // A code that could not have come from RequestLinkCode is not sent. The callback then gets 0,
  // the same as for a request without an answer.
  if (!s || !eng::net::IsSafeSegment(code) || code.size() > 16) {
    Later([cb = std::move(cb)] { cb(0); });
    return;
  }
  s->SendAuthorized(Request{"POST", "/v1/link", nlohmann::json{{"code", code}}.dump(), ""}, [cb = std::move(cb)](const Answer& a) {
    cb(a.answered() ? a.status : 0);
  });
}

// ---------------- CloudSavingPanel ----------------

const eng::ComponentType& CloudSavingPanel::Type() {
  static eng::ComponentType& t = eng::Describe<CloudSavingPanel>("CloudSavingPanel")
                                     .Field("currentId", &CloudSavingPanel::currentId)
                                     .Field("description", &CloudSavingPanel::description)
                                     .Field("buttons", &CloudSavingPanel::buttons)
                                     .type();
  return t;
}

void CloudSavingPanel::OnDestroy() {
  // A newer panel may already have registered itself; clearing without this test would drop that
  // one.
  if (Instance == this) Instance = nullptr;
}

void CloudSavingPanel::Describe(const std::string& text) {
  // Keeps the text with its "-n-" marks, so shownText differs from what the label holds.
  shown_ = text;
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "-n-") == 0) {
      lines += '\n';
      // Together with the loop's own step this skips all three characters of the mark: "a-n-b"
      // becomes two lines, "a" and "b".
      i += 2;
    } else {
      lines += text[i];
    }
  }
  if (auto* d = description.get()) d->SetText(lines);
}

// Shows at most one group and hides the others; null hides all three.
void CloudSavingPanel::ShowButtons(eng::GameObject* which) {
  for (auto* g : {buttons.get(), conflictButtons.get(), confirmButtons.get()})
    if (g) g->SetActive(g == which);
}

void CloudSavingPanel::SetUp(const std::string& id, const std::optional<std::string>&, const std::optional<std::string>& data) {
  currentData = data.value_or("");
  currentId = id;
  if (currentData.empty()) {
    spdlog::debug("NO SAVE");
    // Dropping the record makes RetrieveData and ConfirmRestore refuse, and revision 0 makes the
    // next upload state that no record was seen.
    gameData.reset();
    revision = 0;
    Describe("NO SAVE FOUND");
  } else {
    game::SaveData rec;
    int64_t rev = 0;
    auto text = RecordDescription(currentData, "Date: {0}-n-Total Level: {1}-n-Play time: {2} min", rec, rev);
    if (!text) {
      eng::log::Info("cloud save: the record on the server is not readable");
      return;
    }
    // Record and revision are set together: the first is what a restore would write, the second
    // what the next upload claims to have seen.
    gameData = std::move(rec);
    revision = rev;
    Describe(*text);
  }
  view = View::Record;
  ShowButtons(buttons.get());
  Active();
}

void CloudSavingPanel::SaveData() {
  // The id is set by SetUp, so before the first look-up there is no account to upload for.
  if (currentId.empty()) return;
  Upload(revision);
}

void CloudSavingPanel::Upload(int64_t seen) {
  // Built from the store at this moment, so an upload repeated after a conflict carries the
  // progress as it is then.
  const game::SaveData record = RecordFromProgress(Prefs(), currentId, ShortDate());
  const std::string body = CloudSaveController::UploadBody(currentId, record);
  // With no group visible, a second upload cannot be started from these buttons while the first is
  // pending.
  ShowButtons(nullptr);
  StopCoroutine(saving_);
  saving_ = StartCoroutine(Saving());
  // The panel may be destroyed before the answer arrives; the handle then gives null, where a
  // captured `this` would dangle.
  eng::Handle<CloudSavingPanel> self(this);
  CloudSaveController::SendJsonDataToServer(body, seen, [self](const Answer& a, const GameData& d) {
    auto* p = self.get();
    if (!p) return;
    // Has to come before any new text, or the running routine would write "Saving" over it within
    // a tenth of a second.
    p->StopCoroutine(p->saving_);
    auto j = a.answered() ? eng::net::ReadJson(a.body, kSmall) : std::nullopt;
    // Gives -1 when the answer has no integer revision, so the callers below accept only 0 and
    // above.
    auto revisionIn = [&]() -> int64_t {
      if (!j || !j->is_object() || !j->contains("revision") || !(*j)["revision"].is_number_integer()) return -1;
      return (*j)["revision"].get<int64_t>();
    };
    if (a.status == 200 && d.message == kSaved) {
      // The next upload from this panel must name the new revision: after saving over 4 and
      // getting 5, it sends 5.
      if (revisionIn() >= 0) p->revision = revisionIn();
      p->Close();
      return;
    }
    // A conflict counts only with a readable revision, since KeepDevice needs it to upload over.
    // Without one the answer is handled as a failed save.
    if (a.status == 409 && revisionIn() >= 0) {
      p->serverRevision = revisionIn();
      p->view = View::Conflict;
      p->Describe("The cloud holds a newer save.-n-Keep which one?");
      p->ShowButtons(p->conflictButtons.get());
      return;
    }
    // Whatever went wrong, the player is told: nothing was saved, nothing here changed.
    eng::log::Info("cloud save: upload failed ({})", a.answered() ? std::to_string(a.status) : eng::net::FailureName(a.failure));
    p->view = View::Failed;
    p->Describe("SAVE FAILED-n-Your progress on this device is unchanged.-n-Try again later.");
    p->ShowButtons(p->buttons.get());
  });
}

// Has no end of its own: the answer to the upload stops it, and so does Close.
eng::Routine CloudSavingPanel::Saving() {
  // Runs until the answer comes (at most the request's time-out): the panel never shows
  // the old record again as if the save had gone through.
  for (int dots = 0;; dots = (dots + 1) % 3) {
    // The counter runs 0, 1, 2 and starts over, giving "Saving", "Saving." and "Saving..".
    Describe(Cat({"Saving", std::string(static_cast<size_t>(dots), '.')}));
    co_await eng::Wait::Seconds(0.1f);
  }
}

// Rebuilds the text from the data already held, without a request. The record and revision parsed
// here are thrown away; the panel's own fields and its view stay as they are.
void CloudSavingPanel::Reactive() {
  game::SaveData rec;
  int64_t rev = 0;
  auto text = gameData ? RecordDescription(currentData, "Date: {0}-n-Total Level: {1}-n-Time play: {2}", rec, rev) : std::nullopt;
  if (text) {
    Describe(*text);
  } else {
    spdlog::debug("NO SAVE");
    Describe("NO SAVE FOUND");
  }
  ShowButtons(buttons.get());
}

void CloudSavingPanel::RetrieveData() {
  if (!gameData) {
    Describe("NO SAVE FOUND");
    return;
  }
  // Changes nothing in the store yet; ConfirmRestore acts only while this view is set.
  view = View::Confirm;
  Describe(Cat({"Replace this device's progress with the cloud save of ", gameData->date.value_or("?"),
               "?-n-A copy of this device's progress is kept."}));
  ShowButtons(confirmButtons.get());
}

void CloudSavingPanel::ConfirmRestore() {
  // The view leaves Confirm on success and on failure alike, so a second press cannot run the
  // restore twice.
  if (!gameData || view != View::Confirm) return;
  const RestoreResult r = RestoreProgress(Prefs(), *gameData);
  if (!r.ok) {
    eng::log::Warn("cloud save: restore refused: {}", r.error);
    view = View::Failed;
    Describe("RESTORE FAILED-n-Nothing on this device was changed.");
    ShowButtons(buttons.get());
    return;
  }
  eng::log::Info("cloud save: restored {} keys ({} cleared, {} refused); the old store is kept in {}", r.written, r.cleared,
                 r.skipped, r.backup.empty() ? "memory only" : r.backup);
  // What is on screen now reads the restored progress: the coins, the home screen's level.
  if (auto* c = Controller::Instance) c->RefreshCoins();
  // A hidden home screen is left alone; only one that is showing has to be redrawn with the
  // restored values.
  if (auto* h = HomeController::Instance; h && h->visible()) h->SetUp();
  view = View::Restored;
  Describe("Progress restored!");
  ShowButtons(buttons.get());
}

// Goes back to the record view by parsing the kept text again, so no request is needed.
void CloudSavingPanel::CancelRestore() { SetUp(currentId, std::nullopt, currentData); }

// The refusal brought only a revision, not the record, so the newer save has to be fetched. This
// device's progress stays until the player also confirms a restore.
void CloudSavingPanel::KeepServer() { CloudSaveController::RequestJsonDataFromServer(currentId); }

void CloudSavingPanel::KeepDevice() {
  if (view != View::Conflict) return;
  // Names the revision the refusal reported: if 3 was shown and the server answered with 5, this
  // upload sends 5. Another 409 leads back to the same choice with the revision it reports.
  Upload(serverRevision);
}

void CloudSavingPanel::ShowLinkCode() {
  eng::Handle<CloudSavingPanel> self(this);
  CloudSaveController::RequestLinkCode([self](const std::string& code) {
    auto* p = self.get();
    if (!p) return;
    if (code.empty()) {
      p->view = View::Failed;
      p->Describe("Cannot get a link code now.-n-Try again later.");
      return;
    }
    p->view = View::Code;
    // The ten minutes are fixed text, not read from the answer, so they have to be kept in step
    // with the server by hand.
    p->Describe(Cat({"On your other device enter-n-", code, "-n-within 10 minutes."}));
  });
}

void CloudSavingPanel::Close() {
  // Stops only the animation. An upload under way is not cancelled, and its answer is still
  // handled if the panel exists.
  StopCoroutine(saving_);
  Deactive();
}

// ---------------- PlayClock ----------------

void PlayClock::LatePhase(float gameDt, float realDt) {
  auto* g = GameController::Instance;
  // Time counts only with a level active in the scene and game time moving; a paused game gives a
  // gameDt of 0.
  if (!g || !g->gameObject() || !g->gameObject()->activeInHierarchy() || gameDt <= 0) return;
  // A stalled frame counts for little: the clock measures play, not a machine asleep.
  seconds_ += std::min(realDt, 0.5f);
  if (seconds_ < 60) return;
  // Subtracts instead of resetting, so 60.3 seconds leave 0.3 for the next minute. A frame adds at
  // most half a second, so one subtraction is enough. The part below a minute lives only in
  // memory.
  seconds_ -= 60;
  Prefs().SetInt(kPlayMinutesKey, Prefs().GetInt(kPlayMinutesKey) + 1);
}

// ---------------- the pop-up ----------------

CloudSavingPanel* BuildCloudSavingPanel(eng::GameObject* popups, eng::GameObject* topBar) {
  using namespace ui;
  Popup p = MakePopup(popups, "CloudSavingPanel", {900, 1160}, "CLOUD SAVE");
  p.root->SetActive(false);
  auto* panel = p.root->AddComponent<CloudSavingPanel>();
  // Called directly so that Instance is set whether or not Awake runs on the inactive root;
  // running both does no harm, as Init only stores the pointer.
  panel->Init();
  eng::Handle<CloudSavingPanel> h(panel);
  // Ties a button to a panel method through the handle, so a press after the panel is gone does
  // nothing.
  auto press = [h](GameObject* button, void (CloudSavingPanel::*fn)()) {
    button->AddComponent<AnimatedButton>()->onActive = [h, fn] {
      if (auto* x = h.get()) (x->*fn)();
    };
  };
  panel->description = Label(p.card, "Description", "", {0, 230}, {800, 400}, 50);
  GameObject* buttons = Widget(p.card, "Buttons", {0, -290}, {860, 420});
  press(ChunkyButton(buttons, "SaveButton", "SAVE", {-205, 90}, {380, 150}, pal::Go), &CloudSavingPanel::SaveData);
  press(ChunkyButton(buttons, "RestoreButton", "RESTORE", {205, 90}, {380, 150}, pal::Sky), &CloudSavingPanel::RetrieveData);
  press(ChunkyButton(buttons, "LinkButton", "LINK A DEVICE", {0, -100}, {790, 140}, pal::Violet, "icon_people"),
        &CloudSavingPanel::ShowLinkCode);
  panel->buttons = buttons;
  // All three groups take the same place on the card, so this one and the confirm group start
  // hidden and ShowButtons later swaps them.
  GameObject* conflict = Widget(p.card, "ConflictButtons", {0, -290}, {860, 420});
  press(ChunkyButton(conflict, "KeepCloudButton", "KEEP CLOUD", {0, 90}, {790, 150}, pal::Sky), &CloudSavingPanel::KeepServer);
  press(ChunkyButton(conflict, "KeepDeviceButton", "KEEP THIS DEVICE", {0, -90}, {790, 150}, pal::Go), &CloudSavingPanel::KeepDevice);
  panel->conflictButtons = conflict;
  conflict->SetActive(false);
  GameObject* confirm = Widget(p.card, "ConfirmButtons", {0, -290}, {860, 420});
  press(ChunkyButton(confirm, "YesButton", "RESTORE", {-205, 0}, {380, 150}, pal::Coral), &CloudSavingPanel::ConfirmRestore);
  press(ChunkyButton(confirm, "NoButton", "CANCEL", {205, 0}, {380, 150}, pal::Go), &CloudSavingPanel::CancelRestore);
  panel->confirmButtons = confirm;
  confirm->SetActive(false);
  press(RoundButton(p.card, "CloseButton", "icon_close", {390, 520}, 110, pal::Coral), &CloudSavingPanel::Close);
  // Without a top bar the pop-up is still built, just with no button here to open it.
  if (topBar) {
    GameObject* cloud = RoundButton(topBar, "CloudButton", "icon_cloud", {-270, 0}, 140, pal::Sky);
    // Calls the controller, not a panel method: the pop-up should appear only once there is
    // something to show, and the controller finds it through Instance.
    cloud->AddComponent<AnimatedButton>()->onActive = [] { CloudSaveController::LoginForCloudSave(); };
  }
  return panel;
}

}  // namespace game
