// Replays every shipped level's stored solution and checks that each level can be won,
// is not won by doing nothing, is deterministic and forgives a few frames of timing.
#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>
#include <iostream>

#include "game/assets.hpp"
#include "game/sim/checker.hpp"
#include "game/sim/level_sim.hpp"

int main(int argc, char** argv) {
  CLI::App cli{"Check every shipped level"};
  std::string assets;
  int margin = 3;
  cli.add_option("--assets", assets, "Data folder (default: the game's)");
  cli.add_option("--margin", margin, "Frames of timing a player may be off");
  CLI11_PARSE(cli, argc, argv);
  spdlog::set_level(spdlog::level::warn);
  if (!assets.empty()) game::SetAssetDir(assets);
  int bad = 0, n = 0;
  // One main scene for every run; each level's runs retry it.
  game::LevelSimulator sim;
  for (auto& l : game::ShippedLevels()) {
    ++n;
    auto r = game::CheckLevel(l, margin);
    std::cout << game::ModeFolder(l.mode) << ":" << l.level << (r.ok ? " ok" : " FAILED") << " (" << r.seconds << " s)";
    for (auto& p : r.problems) std::cout << "\n  " << p;
    std::cout << std::endl;
    bad += r.ok ? 0 : 1;
  }
  std::cout << n - bad << " passed, " << bad << " failed" << std::endl;
  return bad == 0 && n > 0 ? 0 : 1;
}
