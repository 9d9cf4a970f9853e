// Searches the cuts that win a level in headless play, stores a winning script (and a losing
// one) beside the level, and prints its difficulty figures.
#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "game/assets.hpp"
#include "game/sim/checker.hpp"
#include "game/sim/solver.hpp"

namespace fs = std::filesystem;

// Each path is checked, split into asset root, mode and number, and handed to the solver, whose
// result goes to stdout and, when solved, into script files next to the level. A bad path or an
// unsolved level adds to one shared counter and the loop moves on, so one failure doesn't stop the
// batch. The optional report is read before the loop and rewritten after it, with `lines` carrying
// the merged entries between the two.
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
  cli.add_option("--report", report, "Keep one line per level in this file, hardest last");
  // The leading "!" makes the flag store false, so passing it clears `write`. The report is still
  // written.
  cli.add_flag("!--dry-run", write, "Do not write scripts beside the levels");
  CLI11_PARSE(cli, argc, argv);
  spdlog::set_level(spdlog::level::warn);
  int unsolved = 0;
  // The report: earlier lines of levels not solved in this run stay.
  std::map<std::string, std::string> lines;
  // The key is the text before the first space, so a new result replaces its old line only while
  // Line() starts with the name and a space.
  if (!report.empty()) {
    std::ifstream in(report);
    for (std::string l; std::getline(in, l);)
      if (!l.empty()) lines[l.substr(0, l.find(' '))] = l;
  }
  for (auto& f : files) {
    fs::path p = fs::absolute(f);
    std::string modeDir = p.parent_path().filename().string();
    // Three steps up from data/levels/<mode>/007.json gives data; the path is made absolute first
    // so that a short relative one still has these parents.
    fs::path assets = p.parent_path().parent_path().parent_path();
    const auto found = game::ModeFromFolder(modeDir);
    const int mode = found ? static_cast<int>(*found) : -1;
    int number = 0;
    try {
      number = std::stoi(p.stem().string());
    } catch (...) {
      // Zero fails the `number < 1` test below, so a non-numeric stem is rejected there.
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
    // Stored before the solved check, so unsolved levels reach the report too.
    if (!report.empty()) lines[name] = line;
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
      if (!rep.bonus.events().empty())
        std::ofstream(base.string() + ".bonus.txt") << "# cuts that knock a bonus pin\n" << rep.bonus.ToText();
    }
  }
  if (!report.empty()) {
    auto difficulty = [](const std::string& l) {
      auto at = l.find(" difficulty ");
      // 12 is the length of " difficulty " with both spaces; a line without it gets 1e9 and sorts
      // late.
      return at == std::string::npos ? 1e9 : std::atof(l.c_str() + at + 12);
    };
    std::vector<std::string> sorted;
    for (auto& [k, v] : lines) sorted.push_back(v);
    // Negative figures count as 1e9, so 3.5, -1, 2 becomes 2, 3.5, -1. Ties keep the map's name
    // order.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
      double da = difficulty(a), db = difficulty(b);
      return (da < 0 ? 1e9 : da) < (db < 0 ? 1e9 : db);
    });
    // Opening truncates the old report, which is why its lines were loaded earlier.
    std::ofstream out(report);
    for (auto& l : sorted) out << l << '\n';
  }
  return unsolved == 0 ? 0 : 1;
}
