/*
 * Turns the command-line options into a running game and returns its exit code. RunGame checks the
 * options and reads the input files, opens the progress store, publishes it through SetPrefs,
 * seeds it if asked, starts the run's services and then hands control to the app loop. SeedPrefs
 * and the settings callback reach the store through Prefs(), so it has to be published before
 * them. Shutdown is split between explicit calls at the end and the destructors of locals, which
 * makes the order of declarations in RunGame matter.
 */
#include "game/app/game_app.hpp"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <fstream>
#include <variant>

#include "engine/audio/audio.hpp"
#include "engine/audio/sdl_mixer_backend.hpp"
#include "engine/content/prefab.hpp"
#include "engine/core/log.hpp"
#include "engine/core/read_file.hpp"
#include "engine/core/trace.hpp"
#include "engine/input/input.hpp"
#include "engine/physics/physics.hpp"
#include "engine/platform/sdl_window_platform.hpp"
#include "engine/platform/software_platform.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_system.hpp"
#include "engine/storage/data_dir.hpp"
#include "engine/storage/kv_store.hpp"
#include "engine/ui/ui_system.hpp"
#include "engine/core/scene_manager.hpp"
#include "game/assets.hpp"
#include "game/flow/controller.hpp"
#include "game/flow/game_loader.hpp"
#include "game/flow/trace_watch.hpp"
#include "game/content/game_types.hpp"
#include "game/level/game_controller.hpp"
#include "game/progress/prefs.hpp"
#include "game/scenes/main_scene.hpp"
#include "game/services/ads/ads_controller.hpp"
#include "game/services/ads/master_control.hpp"
#include "game/services/device/reminders.hpp"
#include "game/services/remote/remote_settings.hpp"
#include "game/services/services.hpp"
#include "game/state_dump.hpp"
#include "game/ui/ingame/connection.hpp"
#include "game/ui/menus/mode_menu.hpp"
#include "game/ui/menus/notices.hpp"
#include "engine/platform/device.hpp"

namespace game {

namespace {
// Caps the --prefs file at 1 MiB (1 << 20 = 1048576 bytes) while it is read.
constexpr size_t kMaxPrefsBytes = 1u << 20;
}  // namespace

// Splits at the first colon: "normal:3" gives mode 0 and number 3, while "coin:1:2" fails because
// the rest, "1:2", holds a non-digit. Once a colon is found mode is overwritten, even when the
// result is false.
bool ParseLevelArg(const std::string& s, int& mode, int& number) {
  auto colon = s.find(':');
  if (colon == std::string::npos) return false;
  std::string m = s.substr(0, colon), n = s.substr(colon + 1);
  // The index found here is later cast to GameMode by RunGame, so this order has to match the
  // values of that enum.
  static const char* names[] = {"normal", "challenge", "special", "coin"};
  mode = -1;
  for (int i = 0; i < 4; ++i)
    if (m == names[i]) mode = i;
  // At most four digits keep the number within 9999, so std::stoi below cannot overflow.
  if (mode < 0 || n.empty() || n.size() > 4) return false;
  for (char c : n)
    if (c < '0' || c > '9') return false;
  number = std::stoi(n);
  // "0" and "0000" pass the digit test and are refused here.
  return number >= 1;
}

// Works in two passes: the first turns each entry into a typed value or returns an error, the
// second writes the list through Prefs(). SetPrefs must therefore have been called with a store
// before this runs.
std::string SeedPrefs(const std::string& text) {
  // The last argument turns parse exceptions off; malformed text comes back as a discarded value,
  // tested next.
  eng::Json j = eng::Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return "expected a JSON object of keys and values";
  // Everything is checked before anything is written, and the writes are one transaction:
  // a bad file leaves the store as it was.
  using Value = std::variant<int32_t, float, std::string>;
  std::vector<std::pair<std::string, Value>> values;
  for (auto& [k, v] : j.items()) {
    // Quotes and escapes the key for messages; invalid UTF-8 is replaced, since dump would
    // otherwise throw on it.
    const std::string name = eng::Json(k).dump(-1, ' ', false, eng::Json::error_handler_t::replace);
    if (k.empty() || k.size() > eng::KeyValueStore::kMaxKeyBytes) return "key " + name + " is empty or too long";
    // The parser keeps non-negative integers as unsigned, so 5 comes through here and -5 through
    // the signed branch below.
    if (v.is_number_unsigned()) {
      // Checked as unsigned: values from 2^63 up would wrap to negatives as signed.
      const uint64_t x = v.get<uint64_t>();
      if (x > static_cast<uint64_t>(INT32_MAX)) return "value of " + name + " is out of range";
      values.emplace_back(k, static_cast<int32_t>(x));
    } else if (v.is_number_integer()) {
      const int64_t x = v.get<int64_t>();
      if (x < INT32_MIN || x > INT32_MAX) return "value of " + name + " is out of range";
      values.emplace_back(k, static_cast<int32_t>(x));
    } else if (v.is_number_float()) {
      const double x = v.get<double>();
      // A double such as 1e39 has no float counterpart, and casting it would be undefined
      // behaviour.
      if (!std::isfinite(x) || std::fabs(x) > FLT_MAX) return "value of " + name + " is out of range";
      values.emplace_back(k, static_cast<float>(x));
    } else if (v.is_string()) {
      if (v.get_ref<const std::string&>().size() > eng::KeyValueStore::kMaxTextBytes) return "text of " + name + " is too long";
      values.emplace_back(k, v.get<std::string>());
    } else {
      return "value of " + name + " must be an integer, a number or a text";
    }
  }
  auto& s = Prefs();
  eng::KeyValueStore::Transaction tx(s);
  for (auto& [k, v] : values) {
    // The alternative held picks the setter: 3 in the file is stored as an integer, 3.0 as a
    // float.
    const bool ok = std::visit(
        [&, &key = k](auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, int32_t>) return s.SetInt(key, x);
          else if constexpr (std::is_same_v<T, float>) return s.SetFloat(key, x);
          else return s.SetString(key, x);
        },
        v);
    // Leaving here skips Commit, so the keys already set in this loop are not kept.
    if (!ok) return "cannot store " + eng::Json(k).dump(-1, ' ', false, eng::Json::error_handler_t::replace);
  }
  if (!tx.Commit()) return "cannot store the values";
  return {};
}

namespace {
// The device, the save server's client and the once-a-run settings fetch.
std::string StartRunServices(const GameOptions& o, const eng::AppOptions& ao, const std::filesystem::path& dataDir, eng::Runtime& rt) {
  ServicesOptions so;
  so.serverUrl = o.serverUrl;
  so.linkCode = o.linkCode;
  so.offline = o.offline;
  so.sync = o.netSync;
  so.dataDir = dataDir;
  so.ownInstallId = !ao.dataDir.empty();
  so.openLinks = !ao.headless;
  if (!o.now.empty()) {
    so.now = ParseDate(o.now);
    if (!so.now) return "--now must be YYYY-MM-DD HH:MM:SS";
  }
  // An error here or from the ads below returns with part of the setup done. RunGame answers by
  // calling StopRunServices, which therefore has to cope with a partial start.
  if (auto e = StartServices(rt, so); !e.empty()) return e;
  if (so.now) MenuClock::Set([] { return eng::Device().Now(); });
  std::string adsError;
  auto adapter = MakeAdsController(!o.ads.empty() ? o.ads : (ao.headless ? "none" : "house"), adsError);
  if (!adapter) return adsError;
  MasterControl::Install(std::move(adapter));
  // Read once at startup, unlike isOnline below, which asks again on each call.
  Connection::online = eng::Device().Reachable();
  // The online modes ask the device each time: the no-connection notice follows the network.
  ChallengeButtonManager::isOnline = [] { return eng::Device().Reachable(); };
  RemoteSettings::Reset();
  RemoteSettings::Fetch([](const RemoteSettings::Outcome&) {
    // The special-level switch is the one value running code is told of.
    if (auto* c = Controller::Instance) c->specialLevel = Prefs().GetInt("ActiveSpecialLevel", 1) == 1;
  });
  return {};
}

// Undoes StartRunServices, with the connection callback and the ads going before the services. It
// runs either after a failed start or from ServicesStop, so it clears everything whether or not it
// was set.
void StopRunServices(eng::Runtime& rt) {
  ChallengeButtonManager::isOnline = nullptr;
  MasterControl::Reset();
  StopServices(rt);
  MenuClock::Set(nullptr);
}

// "WxH" and nothing else: no space, no trailing text.
bool ParseSize(const std::string& s, int& w, int& h) {
  const char* end = s.data() + s.size();
  // from_chars accepts no leading space or plus sign and reports where it stopped, which for
  // "540x960" is the x.
  auto a = std::from_chars(s.data(), end, w);
  // The comparison with end comes before the dereference because "540" alone stops at the end of
  // the text.
  if (a.ec != std::errc() || a.ptr == end || *a.ptr != 'x') return false;
  auto b = std::from_chars(a.ptr + 1, end, h);
  if (b.ec != std::errc() || b.ptr != end) return false;
  // A minus sign does parse, so these bounds also refuse negative sizes, along with anything
  // outside 90x160 to 8192x8192.
  return w >= 90 && h >= 160 && w <= 8192 && h <= 8192;
}
}  // namespace

// Returns 2 for a bad option, a bad input file or a failed service start, 1 when an existing
// progress store cannot be opened, and 3 when strict scripting fails a run that ended with 0.
// Otherwise the code comes from app.Run, or from ShowDueReminders in that mode.
int RunGame(const GameOptions& o) {
  spdlog::set_level(o.quiet ? spdlog::level::warn : spdlog::level::info);
  // A copy, because ParseSize writes the window size straight into it.
  eng::AppOptions ao = o.app;
  if (!o.windowSize.empty() && !ParseSize(o.windowSize, ao.windowWidth, ao.windowHeight)) {
    eng::log::Error("--size must be WxH, e.g. 540x960");
    return 2;
  }
  int levelMode = 0, levelNumber = 0;
  if (!o.level.empty() && !ParseLevelArg(o.level, levelMode, levelNumber)) {
    eng::log::Error("--level must be mode:number, e.g. normal:3 (modes: normal, challenge, special, coin)");
    return 2;
  }
  if (!o.assetDir.empty()) SetAssetDir(o.assetDir);
  LevelMap::devKeys = o.developer;
  if (!o.serverUrl.empty() && !IsServerUrl(o.serverUrl)) {
    eng::log::Error("--server must be http://host:port or https://host:port");
    return 2;
  }
  // The reminder branch below dereferences ParseDate without a test, so a bad date has to stop
  // here.
  if (!o.now.empty() && !ParseDate(o.now)) {
    eng::log::Error("--now must be YYYY-MM-DD HH:MM:SS");
    return 2;
  }
  // Every input file is checked before the store is touched, so a bad one changes nothing.
  eng::InputScript script;
  if (!ao.inputScript.empty())
    if (auto e = script.LoadFile(ao.inputScript); !e.empty()) {
      eng::log::Error("{}", e);
      return 2;
    }
  std::string prefsText;
  if (!o.prefsFile.empty())
    if (auto e = eng::ReadBoundedFile(o.prefsFile, kMaxPrefsBytes, prefsText); !e.empty()) {
      eng::log::Error("--prefs {}", e);
      return 2;
    }
  // Answers and leaves before this function opens the trace, the app or the store.
  if (o.showDueReminders) {
    const std::filesystem::path dir = ao.dataDir.empty() ? eng::DefaultDataDir("slate-fable") : std::filesystem::path(ao.dataDir);
    const auto now = o.now.empty() ? std::chrono::system_clock::now() : *ParseDate(o.now);
    return ShowDueReminders(dir, std::chrono::system_clock::to_time_t(now));
  }
  if (!o.traceFile.empty() && !eng::Trace::Open(o.traceFile)) return 2;
  // Declared before app and store and so destroyed after them, which keeps the trace open while
  // they shut down. Close also runs when no trace file was asked for.
  struct TraceEnd {
    ~TraceEnd() { eng::Trace::Close(); }
  } traceEnd;
  Controller::developer = o.developer;

  eng::App app(ao);

  // The player's store: every write lands on disk at once.
  std::filesystem::path dataDir = ao.dataDir.empty() ? eng::DefaultDataDir("slate-fable") : std::filesystem::path(ao.dataDir);
  // With no data directory the store lives in memory, so nothing written to it outlasts the run.
  eng::KeyValueStore store = dataDir.empty() ? eng::KeyValueStore::InMemory()
                                             : eng::KeyValueStore::Open(eng::ProfileStoreFile(dataDir, "profile"));
  // Read-only stores, stores without a path and paths where no file exists yet are let through.
  if (!store.IsPersistent() && !store.IsReadOnly() && !store.path().empty() && std::filesystem::exists(store.path())) {
    // A sound file we cannot read now (in use, unreadable) is kept; playing on would hide the
    // player's progress behind an empty one.
    eng::log::Error("cannot open the progress store {}: {}; it is left as it is", store.path().string(),
                    store.OpenProblem());
    return 1;
  }
  // The pointer refers to a local, so the exits below clear it with SetPrefs(nullptr) before store
  // is destroyed.
  SetPrefs(&store);
  if (!o.prefsFile.empty()) {
    if (auto e = SeedPrefs(prefsText); !e.empty()) {
      eng::log::Error("--prefs {}: {}", o.prefsFile, e);
      SetPrefs(nullptr);
      return 2;
    }
  }

  if (!ao.headless && ao.audio) eng::Audio::Install(eng::MakeSdlMixerBackendOrSilent());

  auto& rt = app.runtime();
  if (auto e = StartRunServices(o, ao, dataDir, rt); !e.empty()) {
    eng::log::Error("{}", e);
    StopRunServices(rt);
    SetPrefs(nullptr);
    return 2;
  }
  // Stopped before the runtime goes, on every way out.
  struct ServicesStop {
    eng::Runtime& rt;
    // Built only after a successful start, so the failure branch above and this destructor never
    // both stop the services. Being declared after app, it is destroyed first, while rt still
    // refers to a living runtime.
    ~ServicesStop() { StopRunServices(rt); }
  } servicesStop{rt};
  GameHandler::previewFolder = !o.captureDir.empty() ? o.captureDir
                                : (dataDir.empty() ? std::string("previews") : (dataDir / "previews").string());
  // A level asked for on the command line starts at once; otherwise the app opens on the
  // loading screen, which brings in the main scene and the home screen.
  if (o.level.empty()) {
    PrepareRuntime(rt);
    eng::SceneManager::Get().LoadScene("Loading");
    eng::InstallCameraConversions();
  } else {
    SetUpMainScene(rt);
  }
  eng::RenderSystem::Get();
  // A headless run that wants a screenshot draws in software at the window size; one without a
  // screenshot is given no platform here.
  if (!ao.headless) app.SetPlatform(std::make_unique<eng::SdlWindowPlatform>(ao));
  else if (!ao.screenshot.empty()) app.SetPlatform(std::make_unique<eng::SoftwarePlatform>(ao.windowWidth, ao.windowHeight));

  eng::InstallUiScriptHooks();

  if (!ao.inputScript.empty()) script.Attach(eng::Input::Get());

  if (!o.level.empty()) StartLevel(static_cast<GameMode>(levelMode), levelNumber);

  // Leaving the app, for a while or for good, sets the reminders that call the player back.
  auto leave = [dataDir] {
    LocalNotificationManager::OnLeave(dataDir, std::chrono::system_clock::to_time_t(eng::Device().Now()));
  };
  // The previous handler is kept in `was` and called first, so replacing app.onPause does not lose
  // it. Pausing, losing focus and the normal end each call leave, so OnLeave may run several times
  // in one session.
  app.onPause = [leave, was = app.onPause](bool paused) {
    if (was) was(paused);
    if (paused) leave();
  };
  app.onFocus = [leave, was = app.onFocus](bool focused) {
    if (was) was(focused);
    if (!focused) leave();
  };
  // Before each frame the trace hears what the last one changed.
  TraceWatch watch;
  app.onFrame = [&watch](uint64_t) { watch.Poll(); };
  int code = app.Run([&] {
    // The poll before a frame cannot see what that frame changes, so this callback polls again
    // before the state is written.
    watch.Poll();
    if (!ao.dumpState.empty()) {
      std::ofstream out(ao.dumpState, std::ios::binary);
      // Stored texts are outside input and need not be valid UTF-8.
      out << DumpState(rt).dump(1, ' ', false, eng::Json::error_handler_t::replace) << '\n';
      if (!out) eng::log::Error("cannot write {}", ao.dumpState);
    }
  });
  leave();
  store.Flush();
  SetPrefs(nullptr);
  eng::Audio::Install(nullptr);
  // Only a code of 0 is replaced; a run that already failed keeps its own code.
  if (o.strictScript && script.errors() > 0 && code == 0) {
    eng::log::Error("--strict-script: {} scripted event(s) could not be played", script.errors());
    return 3;
  }
  return code;
}

}  // namespace game
