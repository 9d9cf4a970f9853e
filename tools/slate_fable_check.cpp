// Replays every shipped level's stored solution and checks that each level can be won,
// is not won by doing nothing, is deterministic, plays the same after a retry and forgives a
// few frames of timing. Levels are shared out over worker processes, one per core.
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "game/assets.hpp"
#include "game/sim/checker.hpp"
#include "game/sim/level_sim.hpp"
#include "game/sim/workers.hpp"

namespace {

// One level's lines of the report, and whether it passed.
std::string Report(const game::ShippedLevel& l, const game::CheckResult& r) {
  std::ostringstream out;
  out << game::ModeFolder(l.mode) << ":" << l.level << (r.ok ? " ok" : " FAILED") << " (" << r.seconds << " s)";
  if (l.mode == game::GameMode::Coin) out << " coins " << r.coins;
  if (l.mode == game::GameMode::Special) out << " stars " << r.stars;
  for (auto& p : r.problems) out << "\n  " << p;
  out << "\n";
  return out.str();
}

// Checks levels w, w + n, w + 2n, ... in one main scene; writes "index ok bytes\n" and the
// report of each to fd.
void Worker(const std::vector<game::ShippedLevel>& levels, size_t w, size_t n, int margin, bool slow, int fd) {
  game::LevelSimulator sim;
  for (size_t i = w; i < levels.size(); i += n) {
    std::string text = Report(levels[i], game::CheckLevel(levels[i], margin, slow));
    bool ok = text.find(" FAILED") == std::string::npos;
    std::string head = std::to_string(i) + " " + (ok ? "1" : "0") + " " + std::to_string(text.size()) + "\n";
    if (!game::WriteAll(fd, head + text)) return;
  }
}

struct LevelRange {
  game::GameMode mode;
  int first, last;
};

// "normal:3" or "normal:1-12", mode names as the level folders are named.
std::optional<LevelRange> ParseRange(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  const std::string name = text.substr(0, colon);
  const auto m = game::ModeFromFolder(name);
  if (!m) return std::nullopt;
  LevelRange r{*m, 0, 0};
  char dash = 0, rest = 0;
  const int k = std::sscanf(text.c_str() + colon + 1, "%d%c%d%c", &r.first, &dash, &r.last, &rest);
  if (k == 1) r.last = r.first;
  else if (k != 3 || dash != '-') return std::nullopt;
  if (r.first < 1 || r.last < r.first) return std::nullopt;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Check every shipped level"};
  std::string assets;
  int margin = 3;
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  cli.add_option("--assets", assets, "Data folder (default: the game's)");
  cli.add_option("--margin", margin, "Frames of timing a player may be off");
  bool slow = false;
  std::string only;
  cli.add_flag("--slow-motion", slow, "Also play each stored win under the slow-motion switch");
  cli.add_option("--levels", only, "Only these levels: mode:N or mode:A-B (default: all)");
  cli.add_option("--jobs", jobs, "Worker processes (default: one per core)")->check(CLI::Range(1, 256));
  CLI11_PARSE(cli, argc, argv);
  spdlog::set_level(spdlog::level::warn);
  if (!assets.empty()) game::SetAssetDir(assets);
  auto levels = game::ShippedLevels();
  if (!only.empty()) {
    auto pick = ParseRange(only);
    if (!pick) {
      std::cerr << "--levels: expected mode:N or mode:A-B, like normal:1-12" << std::endl;
      return 2;
    }
    std::erase_if(levels, [&](const game::ShippedLevel& l) {
      return l.mode != pick->mode || l.level < pick->first || l.level > pick->last;
    });
  }
  const size_t n = std::min(levels.size(), static_cast<size_t>(jobs));
  std::vector<std::string> reports(levels.size());
  std::vector<int> passed(levels.size(), -1);
  auto kids = game::ForkWorkers(static_cast<int>(n), [&](int w, int fd) { Worker(levels, static_cast<size_t>(w), n, margin, slow, fd); });
  for (auto& [pid, rfd] : kids) {
    std::string in;
    char buf[4096];
    for (ssize_t k; (k = read(rfd, buf, sizeof buf)) > 0;) in.append(buf, static_cast<size_t>(k));
    close(rfd);
    waitpid(pid, nullptr, 0);
    std::istringstream s(in);
    size_t index, bytes;
    int ok;
    while (s >> index >> ok >> bytes && s.get() == '\n' && index < levels.size()) {
      std::string text(bytes, '\0');
      if (!s.read(text.data(), static_cast<std::streamsize>(bytes))) break;
      reports[index] = std::move(text);
      passed[index] = ok;
    }
  }
  int bad = 0;
  for (size_t i = 0; i < levels.size(); ++i) {
    // A level whose worker died before reporting it failed too.
    if (passed[i] < 0) reports[i] = game::ModeFolder(levels[i].mode) + ":" + std::to_string(levels[i].level) + " FAILED (not checked)\n";
    std::cout << reports[i];
    bad += passed[i] == 1 ? 0 : 1;
  }
  std::cout << levels.size() - static_cast<size_t>(bad) << " passed, " << bad << " failed" << std::endl;
  return bad == 0 && !levels.empty() ? 0 : 1;
}
