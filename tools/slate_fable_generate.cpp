// Composes candidate levels from a chapter recipe, keeps those the solver wins with a player's
// margin and that are unlike every shipped level and each other, and draws a contact sheet of
// them for a person to choose from.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <spdlog/spdlog.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/render/raster/canvas.hpp"
#include "engine/render/render_system.hpp"
#include "game/assets.hpp"
#include "game/level/level_map.hpp"
#include "game/sim/checker.hpp"
#include "game/sim/generator.hpp"
#include "game/sim/level_sim.hpp"
#include "game/sim/workers.hpp"

namespace fs = std::filesystem;
using game::Verdict;

namespace {

// One candidate's outcome as its worker process reports it. The level itself is not carried: the
// index is enough, since the parent composes the same level again from it. A negative difficulty
// marks a candidate that is not counted as solved.
struct Result {
  int index = -1;
  Verdict verdict = Verdict::Unsolved;
  double difficulty = -1;
  int cuts = 0, won = 0, tried = 0, window = 0;
  std::string win, lose;
};

// A pipe keeps no message boundaries, so the JSON body goes behind its own byte count and a
// newline: a body of 120 bytes is sent as "120\n" and then those 120 bytes. The reading loop in
// main relies on exactly this framing.
std::string Encode(const Result& r) {
  nlohmann::json j = {{"i", r.index}, {"v", static_cast<int>(r.verdict)}, {"d", r.difficulty}, {"c", r.cuts},
                      {"w", r.won}, {"t", r.tried}, {"n", r.window}, {"win", r.win}, {"lose", r.lose}};
  std::string body = j.dump();
  return std::to_string(body.size()) + "\n" + body;
}

// Parses with exceptions turned off, so a body that is not JSON returns false and leaves r as it
// was. Keys that are absent take the defaults given here, which must keep matching the short names
// used in Encode.
bool Decode(const std::string& body, Result& r) {
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded()) return false;
  r.index = j.value("i", -1);
  // The number is clamped to 0 .. Count - 1 before the cast, so the report's loop over verdicts
  // can't miss a value that lies outside the enum.
  r.verdict = static_cast<Verdict>(std::clamp(j.value("v", 0), 0, static_cast<int>(Verdict::Count) - 1));
  r.difficulty = j.value("d", -1.0);
  r.cuts = j.value("c", 0);
  r.won = j.value("w", 0);
  r.tried = j.value("t", 0);
  r.window = j.value("n", 0);
  r.win = j.value("win", "");
  r.lose = j.value("lose", "");
  return true;
}

// A worker's data folder: the game's, with the candidate in play as normal level `slot`.
fs::path Scratch(const fs::path& out, int w, const fs::path& assets) {
  // Each worker needs a folder of its own because all of them write their candidate under the same
  // slot number.
  fs::path dir = out / ".scratch" / ("w" + std::to_string(w));
  fs::create_directories(dir / "levels" / "normal");
  // Everything except "levels" is linked rather than copied; "levels" stays a real folder, so
  // writing a candidate never reaches the shipped files. Links already there from an earlier run
  // into the same output folder are kept. The target is made absolute because a relative one would
  // be resolved from the link's own folder.
  for (auto& e : fs::directory_iterator(assets))
    if (e.path().filename() != "levels" && !fs::exists(dir / e.path().filename())) fs::create_directory_symlink(fs::absolute(e.path()), dir / e.path().filename());
  return dir;
}

// Overwrites the slot's level file and drops scripts stored beside it, so that no solution of
// another level stays attached to this candidate. Removing a script that isn't there is no error.
void PlaceCandidate(const fs::path& dir, int slot, const std::string& json) {
  const fs::path base = dir / game::LevelFilePath(game::GameMode::Normal, slot);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // anything loads the level.
  std::ofstream(base) << json;
  for (const char* ext : {".win.txt", ".lose.txt"}) fs::remove(fs::path(base).replace_extension(ext));
}

// Redraws one line on stderr by returning the carriage, which leaves stdout to the report. With 15
// of 60 done, 30 * 15 / 60 gives 7 marks and 23 dots; a total of zero shows a full bar. done must
// not exceed total, or the count of dots would go negative.
void Bar(size_t done, size_t total, int kept, double secs) {
  const int width = 30;
  const int filled = total ? static_cast<int>(width * done / total) : width;
  std::fprintf(stderr, "\r[%s%s] %zu/%zu kept %d  %.0fs ", std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(width - filled), '.').c_str(), done, total, kept, secs);
  std::fflush(stderr);
}

// Start picture and a strip of the winning run, each as a small image.
std::vector<eng::RgbaImage> Pictures(int slot, const eng::InputScript& win, int frames) {
  std::vector<eng::RgbaImage> out;
  // Frame 1 is the start picture; the next four lie at the quarters of the run, so 230 frames give
  // 57, 115, 172 and 230. The lower limit of 2 keeps a very short run from landing on frame 1
  // again.
  std::vector<uint64_t> at = {1};
  for (int k = 1; k <= 4; ++k) at.push_back(static_cast<uint64_t>(std::max(2, frames * k / 4)));
  eng::Canvas canvas(540, 960);
  game::SimOptions o;
  o.level = slot;
  // One frame more than the last picture needs, and no stop at the outcome, because the later
  // pictures can fall after the win.
  o.maxFrames = frames + 1;
  o.stopAtOutcome = false;
  o.onFrame = [&](uint64_t f) {
    if (std::find(at.begin(), at.end(), f) == at.end()) return;
    eng::RenderSystem::Get().RenderFrame(canvas);
    // The vector keeps its own copy of the picture, as the same canvas is drawn over for the next
    // one.
    out.push_back(canvas.Target());
  };
  game::SimulateFresh(o, &win);
  return out;
}

// One row of a contact sheet: a level in play as normal level `level` of the current data
// folder, its winning script and the line over its pictures.
struct Row {
  std::string label;
  int level = 0;
  std::function<void()> place;  // puts the level in place before it is played
  std::string win;
};

// Plays every row twice: once to learn the frame of its outcome, then again to take pictures
// spread over that length. It works on the current data folder, so the caller must have set that
// first.
void DrawSheet(const std::vector<Row>& rows, const fs::path& path) {
  // A third of the 540 by 960 canvas in Pictures is exactly the 180 by 320 cell below; change one
  // and the others must follow.
  const float scale = 1.0f / 3.0f;
  const int cellW = 180, cellH = 320, label = 36, pad = 6, cols = 5;
  // Five columns hold the start picture and the four of the strip. The page is 5 * 186 + 6 = 936
  // wide, and each row adds 320 + 36 + 6 = 362 to its height.
  eng::Canvas page(cols * (cellW + pad) + pad, static_cast<int>(rows.size()) * (cellH + label + pad) + pad);
  page.Clear(eng::Color::Hex(0x202024));
  eng::Font font;
  game::LevelSimulator sim;
  for (size_t row = 0; row < rows.size(); ++row) {
    const Row& r = rows[row];
    // Rows may share one level number, so a row's level has to be written just before its own play
    // and after the previous row is finished.
    if (r.place) r.place();
    sim.Restart();
    eng::InputScript win;
    win.Parse(r.win);
    // The run up to its outcome, and a moment after.
    game::SimOptions o;
    o.level = r.level;
    const uint64_t end = game::SimulateLevel(o, &win).outcomeFrame;
    sim.Restart();
    // Thirty frames past the outcome show what follows it, and at least 60 frames keep the
    // pictures of a very quick win apart. An outcome at frame 200 gives a run of 230.
    auto pics = Pictures(r.level, win, static_cast<int>(std::max<uint64_t>(60, end + 30)));
    const float y = static_cast<float>(pad + static_cast<int>(row) * (cellH + label + pad));
    for (size_t p = 0; p < pics.size(); ++p)
      page.DrawImage(pics[p], {static_cast<float>(pad + static_cast<int>(p) * (cellW + pad)), y + label}, scale);
    page.DrawText(font, r.label, {static_cast<float>(pad), y + 6}, 20);
    sim.Restart();
  }
  eng::SavePng(page, path.string());
  std::cout << "contact sheet: " << path.string() << "\n";
}

// A file that can't be opened reads as an empty string, with no error raised; callers have to cope
// with empty text.
std::string ReadAll(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A level's structure and, when its winning script reads, its solution.
game::Fingerprint PrintOf(const fs::path& json, const fs::path& winScript) {
  game::Fingerprint fp = game::StructureOf(ReadAll(json));
  eng::InputScript win;
  if (win.LoadFile(winScript.string()).empty()) game::AddSolution(fp, win);
  return fp;
}

// The report of a shipped chapter: its curve by the stored difficulty figures, the pieces its
// levels use, the smallest distance between two of them, and its contact sheet.
int ChapterReport(int chapter, const fs::path& out, bool sheet) {
  // Chapters count from 1 and hold twelve levels: chapter 3 starts at 2 * 12 + 1 = 25 and ends at
  // 36.
  const int first = (chapter - 1) * 12 + 1;
  std::map<int, std::string> figures;
  {
    // Keeps the whole line for each normal level, keyed by the number behind the seven characters
    // of "normal:". If a level is listed twice, the later line wins.
    std::ifstream in(game::AssetPath("levels/difficulty.txt"));
    for (std::string l; std::getline(in, l);)
      if (l.rfind("normal:", 0) == 0) figures[std::atoi(l.c_str() + 7)] = l;
  }
  std::ostringstream rep;
  rep << "chapter " << chapter << " (normal " << first << "-" << first + 11 << ")\n\ndifficulty curve:\n";
  std::vector<Row> rows;
  std::vector<game::Fingerprint> prints;
  std::map<std::string, int> pieces;
  for (int n = first; n < first + 12; ++n) {
    if (!game::LevelIsShipped(game::GameMode::Normal, n)) continue;
    const fs::path file = game::AssetPath(game::LevelFilePath(game::GameMode::Normal, n));
    const std::string json = ReadAll(file);
    const std::string win = ReadAll(fs::path(file).replace_extension(".win.txt"));
    // Stays -1 when the level has no stored figure. The 12 added below is the length of "
    // difficulty " with both its spaces.
    double d = -1;
    if (auto it = figures.find(n); it != figures.end())
      if (auto at = it->second.find(" difficulty "); at != std::string::npos) d = std::atof(it->second.c_str() + at + 12);
    auto j = nlohmann::json::parse(json, nullptr, false);
    // A file that doesn't parse just gets no name, but one that does must have an object as the
    // root's first component, as value() throws on anything else.
    const std::string name = j.is_discarded() ? "" : j["root"]["components"][0].value("levelSub", "");
    char line[256];
    // One mark for every two points of difficulty, up to 40: 37 draws 18 marks, and the -1 of a
    // missing figure draws none.
    std::snprintf(line, sizeof line, "  %3d %5.1f %-40s %s\n", n, d, std::string(static_cast<size_t>(std::clamp(d / 2, 0.0, 40.0)), '#').c_str(),
                  name.c_str());
    rep << line;
    // Goes down the tree of nodes and counts each builder by its type, with "?" for one that names
    // none. It is a std::function because a plain lambda can't call itself by name.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
      if (!node.is_object()) return;
      if (auto b = node.find("builder"); b != node.end() && b->is_object()) ++pieces[b->value("type", "?")];
      if (auto c = node.find("children"); c != node.end() && c->is_array())
        for (auto& ch : *c) walk(ch);
    };
    if (!j.is_discarded()) walk(j["root"]);
    game::Fingerprint fp = game::StructureOf(json);
    eng::InputScript script;
    script.Parse(win);
    game::AddSolution(fp, script);
    prints.push_back(std::move(fp));
    std::snprintf(line, sizeof line, "%d  %s  difficulty %.1f", n, name.c_str(), d);
    // No placing step is needed here: the shipped level is played under its own number from the
    // data folder in use.
    rows.push_back({line, n, nullptr, win});
  }
  rep << "\npieces used:\n";
  for (auto& [p, k] : pieces) rep << "  " << p << " " << k << "\n";
  // Starts at 1, so a chapter with fewer than two shipped levels reports 1.00. Each pair is
  // compared once, which makes 66 comparisons for twelve levels.
  double closest = 1;
  for (size_t a = 0; a < prints.size(); ++a)
    for (size_t b = a + 1; b < prints.size(); ++b) closest = std::min(closest, game::Distance(prints[a], prints[b]));
  char line[128];
  std::snprintf(line, sizeof line, "\nsmallest distance between two of its levels: %.2f\n", closest);
  rep << line;
  fs::create_directories(out);
  std::ofstream(out / "report.txt") << rep.str();
  std::cout << rep.str();
  if (sheet && !rows.empty()) DrawSheet(rows, out / "sheet.png");
  return rows.empty() ? 1 : 0;
}

}  // namespace

// Reads the known levels, forks workers that compose and judge candidates, gathers their results
// over pipes, then drops near-copies and writes files, report and sheet. Only the parent writes
// the kept results. Bad arguments or an unusable recipe exit with 2; a batch that keeps nothing
// still exits with 0.
int main(int argc, char** argv) {
  CLI::App cli{"Propose levels from a chapter recipe"};
  std::string recipeFile, outDir, assets;
  std::vector<std::string> against;
  int from = 0;
  // hardware_concurrency may return 0 when the number of cores is unknown, hence the minimum of
  // one worker.
  int candidates = 60, workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), slot = 85;
  double seconds = 1800;
  // The progress bar is drawn only when stderr is a terminal, so a log file doesn't fill up with
  // redrawn lines.
  bool sheet = true, bar = isatty(2) != 0;
  game::SolveOptions so;
  // The candidates are already spread over processes, so the solver inside each gets a single
  // worker.
  so.workers = 1;
  // The solver's own budget, so the band is judged by the figures the shipped level will get.
  so.maxCuts = 2;
  so.maxSeconds = 120;
  int chapter = 0;
  cli.add_option("recipe", recipeFile, "Chapter recipe (JSON)");
  cli.add_option("--chapter", chapter, "Instead: the report and sheet of shipped normal chapter N");
  cli.add_option("--out", outDir, "Folder for the kept candidates and the reports")->required();
  cli.add_option("--candidates", candidates, "Most candidates to compose")->check(CLI::Range(1, 100000));
  cli.add_option("--seconds", seconds, "Stop composing after this long");
  cli.add_option("--workers", workers, "Worker processes")->check(CLI::Range(1, 256));
  cli.add_option("--budget", so.maxSimulations, "Most simulations per candidate");
  cli.add_option("--max-cuts", so.maxCuts, "Most actions in a plan");
  cli.add_option("--from", from, "Index of the first candidate (a later batch of the same recipe)");
  cli.add_option("--against", against, "Folders of earlier batches whose kept candidates count as levels too");
  cli.add_option("--slot", slot, "Normal level number the candidates are played as");
  cli.add_option("--assets", assets, "Data folder with the shipped levels (default: the game's)");
  // The leading "!" makes CLI11 store false when the flag is given, so the sheet is drawn by
  // default.
  cli.add_flag("!--no-sheet", sheet, "Do not draw the contact sheet");
  CLI11_PARSE(cli, argc, argv);
  spdlog::set_level(spdlog::level::err);
  if (!assets.empty()) game::SetAssetDir(assets);
  const fs::path assetDir = game::AssetDir();
  if (chapter > 0) return ChapterReport(chapter, outDir, sheet);
  if (recipeFile.empty()) {
    std::cerr << "a recipe or --chapter is needed\n";
    return 2;
  }
  std::ifstream rf(recipeFile);
  if (!rf) {
    std::cerr << recipeFile << ": cannot read\n";
    return 2;
  }
  std::stringstream rs;
  rs << rf.rdbuf();
  std::string error;
  const game::Recipe recipe = game::ParseRecipe(rs.str(), error);
  if (!error.empty()) {
    std::cerr << recipeFile << ": " << error << "\n";
    return 2;
  }
  const fs::path out = outDir;
  fs::create_directories(out);
  // Forked workers inherit this start time, so all of them measure --seconds from the same moment.
  // Reading the known levels below already counts towards it.
  const auto t0 = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(); };

  // Shipped levels, to tell near-copies.
  std::vector<std::pair<std::string, game::Fingerprint>> known;
  for (auto& l : game::ShippedLevels()) {
    if (l.mode != game::GameMode::Normal) continue;
    known.push_back({"normal:" + std::to_string(l.level), PrintOf(l.file, l.winScript)});
  }

  // A folder that doesn't exist is skipped silently. The files expected are those this program
  // writes for its kept candidates: c12.json with c12.win.txt beside it.
  for (auto& folder : against) {
    if (!fs::is_directory(folder)) continue;
    for (auto& e : fs::directory_iterator(folder)) {
      if (e.path().extension() != ".json") continue;
      known.push_back({e.path().filename().string(), PrintOf(e.path(), fs::path(e.path()).replace_extension(".win.txt"))});
    }
  }

  // With more workers than candidates some would have nothing to do: 8 workers and 3 candidates
  // become 3.
  workers = std::min(workers, candidates);
  std::vector<fs::path> scratch;
  // Made before the fork, so the workers find their folders ready and the parent can use the first
  // one for the sheet afterwards.
  for (int w = 0; w < workers; ++w) scratch.push_back(Scratch(out, w, assetDir));
  auto kids = game::ForkWorkers(workers, [&](int w, int fd) {
    // Runs in the child process, so the parent and the other workers keep their own data folder
    // setting.
    game::SetAssetDir(scratch[static_cast<size_t>(w)].string());
    // Workers take turns through the indices: from 100 with three workers, worker 1 gets 101, 104,
    // 107 and so on. The time limit is looked at only between candidates, so one already begun is
    // judged to its end.
    for (int i = from + w; i < from + candidates && elapsed() < seconds; i += workers) {
      // The parent calls this again with the same recipe and index for candidates that pass, so
      // the result must depend on nothing else.
      game::Composed c = game::ComposeLevel(recipe, i);
      PlaceCandidate(scratch[static_cast<size_t>(w)], slot, c.json);
      game::Judged j = game::JudgeLevel(recipe, slot, c.shapes, so);
      Result r;
      r.index = i;
      r.verdict = j.verdict;
      r.difficulty = j.difficulty;
      r.cuts = j.report.fewestCuts;
      r.won = j.report.plansWon;
      r.tried = j.report.plansTried;
      r.window = j.report.widestWindow;
      r.win = j.report.winning.ToText();
      r.lose = j.report.losing.ToText();
      if (!game::WriteAll(fd, Encode(r))) return;
    }
  });

  std::vector<Result> results;
  // A read may end in the middle of a record, so each pipe collects its bytes separately until a
  // record is whole.
  std::vector<std::string> buffers(kids.size());
  std::vector<bool> open(kids.size(), true);
  int passing = 0;
  for (size_t live = kids.size(); live > 0;) {
    std::vector<pollfd> fds;
    std::vector<size_t> which;
    // The poll list is rebuilt every round without the finished pipes, so a position in it is not
    // a worker number; with workers 0 and 2 open, fds[1] belongs to worker 2, and "which" maps it
    // back.
    for (size_t k = 0; k < kids.size(); ++k)
      if (open[k]) {
        fds.push_back({kids[k].second, POLLIN, 0});
        which.push_back(k);
      }
    // Waking at least once a second keeps the elapsed time on the bar moving while no result
    // arrives.
    if (poll(fds.data(), fds.size(), 1000) < 0) break;
    for (size_t n = 0; n < fds.size(); ++n) {
      // A pipe whose writer has exited may report only POLLHUP; it must still be read, because the
      // end of file found there is what takes it off the live count.
      if (!(fds[n].revents & (POLLIN | POLLHUP))) continue;
      const size_t k = which[n];
      char buf[65536];
      const ssize_t got = read(kids[k].second, buf, sizeof buf);
      if (got <= 0) {
        open[k] = false;
        --live;
        continue;
      }
      buffers[k].append(buf, static_cast<size_t>(got));
      // One read can bring several records, so all complete ones are taken out before the next
      // poll.
      for (;;) {
        const size_t nl = buffers[k].find('\n');
        if (nl == std::string::npos) break;
        const size_t len = std::stoul(buffers[k].substr(0, nl));
        // The rest of the record hasn't come yet. With "5\nab" in the buffer, 1 + 1 + 5 = 7 bytes
        // are needed and 4 are there, so it waits for more.
        if (buffers[k].size() < nl + 1 + len) break;
        Result r;
        if (Decode(buffers[k].substr(nl + 1, len), r)) {
          passing += r.verdict == Verdict::Kept ? 1 : 0;
          results.push_back(std::move(r));
        }
        buffers[k].erase(0, nl + 1 + len);
      }
    }
    if (bar) Bar(results.size(), static_cast<size_t>(candidates), passing, elapsed());
  }
  for (auto& [pid, rfd] : kids) {
    close(rfd);
    // Collects the exit status so that no finished worker stays behind as a zombie.
    waitpid(pid, nullptr, 0);
  }
  if (bar) std::fprintf(stderr, "\n");
  // Taken before the near-copy check and the drawing, so the rates in the report cover composing
  // and judging, along with reading the known levels.
  const double composeSeconds = elapsed();

  // Near-copies, in candidate order so a seed keeps the same ones.
  std::sort(results.begin(), results.end(), [](const Result& a, const Result& b) { return a.index < b.index; });
  // A candidate that passed the judge, with its level composed anew and its closest relative. The
  // distance starts at 1, so the name stays empty unless something lies nearer than that.
  struct Kept {
    Result r;
    game::Composed c;
    game::Fingerprint fp;
    double nearest = 1;
    std::string nearestName;
  };
  std::vector<Kept> kept;
  for (auto& r : results) {
    if (r.verdict != Verdict::Kept) continue;
    // The result is copied, not moved, because the report still counts over the full list of
    // results.
    Kept k{r, game::ComposeLevel(recipe, r.index), {}, 1, ""};
    k.fp = game::StructureOf(k.c.json);
    eng::InputScript win;
    win.Parse(r.win);
    game::AddSolution(k.fp, win);
    for (auto& [name, fp] : known)
      if (double d = game::Distance(k.fp, fp); d < k.nearest) k.nearest = d, k.nearestName = name;
    // Only candidates kept so far are compared, so of two that are alike the one with the lower
    // index stays and the later one goes.
    for (auto& o : kept)
      if (double d = game::Distance(k.fp, o.fp); d < k.nearest) k.nearest = d, k.nearestName = "c" + std::to_string(o.r.index);
    // Writing the verdict through the reference moves this candidate from kept to near-copy in the
    // report's counts. With a minimum of 0.30, a distance of 0.25 is dropped and one of exactly
    // 0.30 stays.
    if (k.nearest < recipe.minDistance) {
      r.verdict = Verdict::NearCopy;
      continue;
    }
    kept.push_back(std::move(k));
  }

  // The kept candidates and their scripts.
  for (auto& k : kept) {
    const std::string base = (out / ("c" + std::to_string(k.r.index))).string();
    std::ofstream(base + ".json") << k.c.json;
    std::ofstream(base + ".win.txt") << "# winning cuts found by slate-fable-solve\n" << k.r.win;
    std::ofstream(base + ".lose.txt") << "# cuts that lose\n" << k.r.lose;
  }

  // The report.
  std::ostringstream rep;
  std::map<Verdict, int> counts;
  int solved = 0;
  for (auto& r : results) {
    ++counts[r.verdict];
    // Goes by the difficulty and not the verdict, so a solved candidate that was turned down for
    // another reason counts too.
    solved += r.difficulty >= 0 ? 1 : 0;
  }
  // The tiny minimum avoids a division by zero. As an example, 30 candidates in 90 s are 1.5
  // minutes, so 20 a minute.
  const double minutes = std::max(1e-9, composeSeconds / 60);
  char line[512];
  std::snprintf(line, sizeof line, "%s: %zu candidates in %.0f s (%.1f a minute), %d solved (%.1f a minute), %zu kept (%.1f a minute)\n",
                recipe.name.c_str(), results.size(), composeSeconds, static_cast<double>(results.size()) / minutes, solved,
                solved / minutes, kept.size(), static_cast<double>(kept.size()) / minutes);
  rep << line << "\nrejections:\n";
  // Begins at 1, so the verdict with value 0 gets no line. The percentages are shares of all
  // results, not of the rejected ones alone.
  for (int v = 1; v < static_cast<int>(Verdict::Count); ++v) {
    const int n = counts[static_cast<Verdict>(v)];
    std::snprintf(line, sizeof line, "  %-30s %4d  %5.1f%%\n", game::VerdictName(static_cast<Verdict>(v)), n,
                  results.empty() ? 0.0 : 100.0 * n / static_cast<double>(results.size()));
    rep << line;
  }
  rep << "\nkept (easiest first):\n";
  // These point into "kept", which must not grow or be reordered from here on. The stable sort
  // leaves candidates of equal difficulty in index order.
  std::vector<const Kept*> byDifficulty;
  for (auto& k : kept) byDifficulty.push_back(&k);
  std::stable_sort(byDifficulty.begin(), byDifficulty.end(), [](auto* a, auto* b) { return a->r.difficulty < b->r.difficulty; });
  for (auto* k : byDifficulty) {
    std::string blocks;
    for (auto& b : k->c.blocks) blocks += (blocks.empty() ? "" : "+") + b;
    std::snprintf(line, sizeof line, "  c%-4d difficulty %5.1f cuts %d wins %d/%d window %d  nearest %.2f (%s)  %s  %s\n", k->r.index,
                  k->r.difficulty, k->r.cuts, k->r.won, k->r.tried, k->r.window, k->nearest, k->nearestName.c_str(),
                  std::string(static_cast<size_t>(std::clamp(k->r.difficulty / 2, 0.0, 40.0)), '#').c_str(), blocks.c_str());
    rep << line;
  }
  std::map<std::string, int> pieces;
  for (auto& k : kept)
    for (auto& b : k.c.blocks) ++pieces[b];
  rep << "\nblocks used by the kept candidates:\n";
  // Blocks the chapter introduces are marked: each should be met early and alone.
  for (auto& [b, n] : pieces)
    rep << "  " << b << " " << n
        << (std::find(recipe.introduce.begin(), recipe.introduce.end(), b) != recipe.introduce.end() ? "  (introduced)" : "") << "\n";
  for (auto& b : recipe.introduce)
    if (!pieces.count(b)) rep << "  " << b << " 0  (introduced, but no kept candidate uses it)\n";
  double closest = 1;
  for (size_t a = 0; a < kept.size(); ++a)
    for (size_t b = a + 1; b < kept.size(); ++b) closest = std::min(closest, game::Distance(kept[a].fp, kept[b].fp));
  std::snprintf(line, sizeof line, "\nsmallest distance between two kept candidates: %.2f\n", kept.size() > 1 ? closest : 1.0);
  rep << line;
  std::ofstream(out / "report.txt") << rep.str();
  std::cout << rep.str();

  // The contact sheet: one row per kept candidate, easiest first.
  if (sheet && !kept.empty()) {
    // The workers have ended, so the parent can borrow the first one's folder and place candidates
    // there instead of among the shipped levels.
    game::SetAssetDir(scratch[0].string());
    std::vector<Row> rows;
    for (auto* k : byDifficulty) {
      std::snprintf(line, sizeof line, "c%d  difficulty %.1f  cuts %d  wins %d/%d  window %d f  nearest %.2f", k->r.index,
                    k->r.difficulty, k->r.cuts, k->r.won, k->r.tried, k->r.window, k->nearest);
      const fs::path dir = scratch[0];
      const std::string json = k->c.json;
      // The step runs later, inside DrawSheet, so it holds its own copies of the folder and the
      // level text. All rows use the same slot, each overwriting the one before.
      rows.push_back({line, slot, [dir, slot, json] { PlaceCandidate(dir, slot, json); }, k->r.win});
    }
    DrawSheet(rows, out / "sheet.png");
  }
  return 0;
}
