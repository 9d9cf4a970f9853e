// Slate Fable: the game's entry point.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "game/app/game_app.hpp"

// Binds each option to a field of the options struct, parses, then hands over to RunGame, whose
// result becomes the exit code. An option left out keeps the default its field was built with.
int main(int argc, char** argv) {
  game::GameOptions o;
  CLI::App cli{"Slate Fable - cut the ropes, knock down every pin"};
  cli.add_flag("--headless", o.app.headless, "Run without a window or audio device");
  cli.add_flag("--fullscreen", o.app.fullscreen, "Start in fullscreen");
  // Kept apart from the fullscreen field so that it can be applied after parsing: with both flags
  // given, windowed wins in either order.
  bool windowed = false;
  cli.add_flag("--windowed", windowed, "Start in a window (the default)");
  // A negative count is refused during parsing, before the game starts.
  cli.add_option("--frames", o.app.frames, "Stop after N frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--seed", o.app.seed, "Seed of the random source");
  cli.add_option("--data-dir", o.app.dataDir, "Folder of the player's store (default: the user's data folder)");
  cli.add_option("--input-script", o.app.inputScript, "Play the events of this script");
  cli.add_option("--dump-state", o.app.dumpState, "Write the final state as JSON to this file");
  cli.add_option("--screenshot", o.app.screenshot, "Write a PNG of a frame");
  cli.add_option("--screenshot-frame", o.app.screenshotFrame, "Frame of the screenshot (default: the last)")
      ->check(CLI::NonNegativeNumber);
  cli.add_option("--level", o.level, "Start a level directly, as mode:number (normal:3, coin:1)");
  cli.add_option("--prefs", o.prefsFile, "Seed the store from a JSON object of keys and values");
  cli.add_option("--assets", o.assetDir, "Folder of the game's data (levels, languages)");
  cli.add_option("--size", o.windowSize, "Window or screenshot size as WxH (default 540x960)");
  cli.add_option("--capture-dir", o.captureDir, "Folder of the developer captures (F1, F3; default: previews in the data folder)");
  cli.add_option("--trace", o.traceFile, "Write every event of the run to this file, one JSON line each");
  cli.add_flag("--dev", o.developer, "Turn on the test switch and the developer keys (F1, F2, F3; C and V in round levels)");
  cli.add_flag("--strict-script", o.strictScript, "Exit with code 3 when a scripted event cannot be played");
  cli.add_flag("--quiet", o.quiet, "Log only warnings and errors");
  cli.add_option("--server", o.serverUrl, "Save server to report to and fetch settings from, as http://host:port");
  cli.add_option("--link-code", o.linkCode, "Join this device to the cloud-save account of a link code shown on another");
  cli.add_flag("--offline", o.offline, "Act as if there were no network: every request fails at once");
  cli.add_flag("--net-sync", o.netSync, "Wait each frame for earlier requests to be answered (deterministic headless runs)");
  cli.add_flag("--show-due-reminders", o.showDueReminders,
               "Show the reminders that are due as desktop notifications, then exit (for a timer or the session's start)");
  cli.add_option("--ads", o.ads, "Advertisements: house (the window's default), none (headless default) or script:FILE");
  cli.add_option("--now", o.now, "Start the wall clock at this UTC time, as YYYY-MM-DD HH:MM:SS");
  // This macro returns from main by itself on a bad option or on --help, so it must follow every
  // registration, and the code below sees only parsed values.
  CLI11_PARSE(cli, argc, argv);
  if (windowed) o.app.fullscreen = false;
  // Every input is bounded, so this is a last guard: a clear line, never an abort.
  try {
    // Returning from inside the try lets exceptions thrown by the whole run reach the handlers
    // below.
    return game::RunGame(o);
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so its handler has to come first. It prints fixed text
    // rather than building a message while memory is short.
    std::cerr << "slate-fable: out of memory\n";
  } catch (const std::exception& e) {
    std::cerr << "slate-fable: " << e.what() << '\n';
  }
  // Reached only after one of the handlers, so a caught exception gives exit code 1, apart from
  // the 3 of a strict script.
  return 1;
}
