// Searches the cuts that win a level in headless play, stores a winning script (and a losing
// one) beside the level, and prints its difficulty figures.
#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "game/assets.hpp"
#include "game/sim/checker.hpp"
#include "game/sim/solver.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  CLI::App cli{"Find winning cuts for level files"};
  std::vector<std::string> files;
  game::SolveOptions o;
  bool write = true;
  std::string report;
  cli.add_option("levels", files, "Level files (<data>/levels/<mode>/NNN.json)")->required();
  cli.add_option("--max-cuts", o.maxCuts, "Most cuts in a plan");
  cli.add_option("--budget", o.maxSimulations, "Most simulations per level");
  cli.add_option("--seconds", o.maxSeconds, "Most seconds per level");
  cli.add_option("--workers", o.workers, "Worker processes");
  cli.add_option("--margin", o.margin, "Frames a player may be early or late");
  cli.add_option("--report", report, "Append one line per level to this file");
  cli.add_flag("!--dry-run", write, "Do not write scripts beside the levels");
  CLI11_PARSE(cli, argc, argv);
  spdlog::set_level(spdlog::level::warn);
  int unsolved = 0;
  for (auto& f : files) {
    fs::path p = fs::absolute(f);
    std::string modeDir = p.parent_path().filename().string();
    fs::path assets = p.parent_path().parent_path().parent_path();
    int mode = -1;
    for (int m = 0; m < 4; ++m)
      if (game::ModeFolder(static_cast<game::GameMode>(m)) == modeDir) mode = m;
    int number = 0;
    try {
      number = std::stoi(p.stem().string());
    } catch (...) {
      number = 0;
    }
    if (mode < 0 || number < 1 || p.extension() != ".json") {
      std::cerr << f << ": not a level file (expected <data>/levels/<mode>/NNN.json)\n";
      ++unsolved;
      continue;
    }
    game::SetAssetDir(assets.string());
    auto rep = game::SolveLevel(static_cast<game::GameMode>(mode), number, o);
    std::string name = modeDir + ":" + std::to_string(number);
    std::string line = rep.Line(name);
    std::cout << line << std::endl;
    if (!report.empty()) std::ofstream(report, std::ios::app) << line << '\n';
    if (!rep.solved) {
      std::cerr << name << ": no winning script found (" << rep.note << ")\n";
      ++unsolved;
      continue;
    }
    if (write) {
      fs::path base = p.parent_path() / p.stem();
      std::ofstream(base.string() + ".win.txt") << "# winning cuts found by slate-fable-solve\n" << rep.winning.ToText();
      if (!rep.losing.events().empty())
        std::ofstream(base.string() + ".lose.txt") << "# cuts that lose\n" << rep.losing.ToText();
    }
  }
  return unsolved == 0 ? 0 : 1;
}
