/*
 * Plays input scripts through a running engine and checks the script parser on its own. Parse
 * turns text into events tied to frame numbers, Attach hands them to Input, and each
 * Runtime::Frame then makes that frame's events visible to the static Input queries. Parse,
 * LoadFile and ReadBoundedFile return an empty string on success and a message otherwise, so
 * comparing with "" is the test for success. The bounds on file size, frame numbers, swipe length
 * and event count are checked from both the refused and the accepted side where that matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/read_file.hpp"
#include "engine/input/input.hpp"

using namespace eng;

namespace {

struct InputTest : ::testing::Test {
  Runtime rt;
  // Declared after rt, so the reference is taken once a Runtime exists.
  Input& in = Input::Get();
};

TEST_F(InputTest, ScriptDrivesTheSamePointerPathsAsLiveEvents) {
  InputScript s;
  ASSERT_EQ(s.Parse("# a swipe and a key\n2 down 10 20\n3 move 30 40\n5 up\n6 key Escape\n"), "");
  s.Attach(in);
  struct Seen { bool down, held, up; Vec2 pos; bool esc; };
  std::vector<Seen> seen;
  // Script frames count from 1 and the vector from 0, so "2 down" shows up in seen[1] and "6 key"
  // in seen[5].
  for (int i = 0; i < 7; ++i) {
    rt.Frame(1.0f / 60);
    seen.push_back({Input::GetMouseButtonDown(), Input::GetMouseButton(), Input::GetMouseButtonUp(),
                    Input::mousePosition(), Input::GetKeyDown(Key::Escape)});
  }
  EXPECT_FALSE(seen[0].down);
  EXPECT_TRUE(seen[1].down && seen[1].held);
  EXPECT_EQ(seen[1].pos, (Vec2{10, 20}));
  EXPECT_TRUE(seen[2].held && !seen[2].down);
  EXPECT_EQ(seen[2].pos, (Vec2{30, 40}));
  // Frame 4 has no event of its own; the button stays held until the up arrives.
  EXPECT_TRUE(seen[3].held);
  EXPECT_TRUE(seen[4].up && !seen[4].held);
  EXPECT_EQ(seen[4].pos, (Vec2{30, 40}));  // an up without a position lifts where the finger is
  EXPECT_TRUE(seen[5].esc);
  // The script gives no release for the key, yet its down state lasts a single frame.
  EXPECT_FALSE(seen[6].esc);
}

TEST_F(InputTest, SwipeInWorldUnitsGoesThroughTheCameraConversion) {
  // World x runs from -1 to 1 and maps to 440 up to 640, while y stays at 960. Over 4 frames that
  // is 50 pixels a step, so the middle one of five positions is 540.
  InputScript::worldToScreen = [](Vec2 w) { return Vec2{w.x * 100 + 540, w.y * 100 + 960}; };
  InputScript s;
  ASSERT_EQ(s.Parse("1 swipe -1 0 1 0 4\n"), "");
  s.Attach(in);
  std::vector<Vec2> pos;
  bool sawUp = false;
  for (int i = 0; i < 6; ++i) {
    rt.Frame(1.0f / 60);
    // The release frame is counted too, because it carries the end point: 4 steps give 5
    // positions.
    if (Input::GetMouseButton() || Input::GetMouseButtonUp()) pos.push_back(Input::mousePosition());
    sawUp |= Input::GetMouseButtonUp();
  }
  // Static and so shared with other tests. It is cleared ahead of the ASSERT below, which leaves
  // the function on failure.
  InputScript::worldToScreen = nullptr;
  ASSERT_EQ(pos.size(), 5u);
  EXPECT_EQ(pos.front(), (Vec2{440, 960}));
  EXPECT_EQ(pos[2], (Vec2{540, 960}));
  EXPECT_EQ(pos.back(), (Vec2{640, 960}));
  EXPECT_TRUE(sawUp);
}

TEST(InputScriptParse, RejectsBadLinesWithTheLineNumber) {
  struct Case { const char* text; const char* fragment; };
  // The fragments pin down the rules: frames start at 1, blank lines count towards the line
  // number, nan is no coordinate, and a swipe's length must be a whole number from 1 to 600 with
  // nothing after it, so "8x" is refused rather than read as 8.
  for (auto c : std::vector<Case>{{"0 down 1 2", "line 1"},
                                  {"1 down 1", "needs x y"},
                                  {"\n\n3 fly 1 2", "line 3: unknown event"},
                                  {"1 key NoSuchKey", "unknown key"},
                                  {"1 down nan 2", "needs x y"},
                                  {"1 swipe 0 0 1 1 0", "frames"},
                                  {"1 swipe 0 0 1 1 601", "frames"},
                                  {"1 swipe 0 0 1 1 8x", "frames"},
                                  {"100000001 down 1 2", "frame number"},
                                  {"x down 1 2", "frame number"}}) {
    InputScript s;
    auto err = s.Parse(c.text);
    EXPECT_NE(err.find(c.fragment), std::string::npos) << c.text << " -> " << err;
  }
}

TEST(InputScriptParse, TextRoundTrips) {
  // The last two: the largest coordinate the parser takes (once written as "1e+07" and refused),
  // and one that six digits would round.
  for (const char* text : {"1 swipe -1.5 2 3 4 10\n4 key F1\n9 tap Canvas/Home/Play\n12 down 5 6\n13 up\n",
                           "1 swipe -1.5 2 4 9999999\n", "2 down 1.2345678 -0.000123456\n"}) {
    InputScript a, b;
    ASSERT_EQ(a.Parse(text), "") << text;
    // Compares two parses instead of the source text, so ToText may spell a script in its own way
    // as long as it reads back the same.
    ASSERT_EQ(b.Parse(a.ToText()), "") << a.ToText();
    EXPECT_EQ(a.ToText(), b.ToText());
    ASSERT_EQ(a.events().size(), b.events().size());
    for (size_t i = 0; i < a.events().size(); ++i) {
      // Exact equality on purpose: the written text must hold enough digits to restore the same
      // float.
      EXPECT_EQ(a.events()[i].a.x, b.events()[i].a.x);
      EXPECT_EQ(a.events()[i].b.y, b.events()[i].b.y);
    }
  }
}

// A legal-looking 8 MB script of 600-frame swipes once expanded into 3.6 GB of events and
// aborted on std::bad_alloc; now the parse stops at the bound with a message.
TEST(InputScriptParse, ExpansionIsBoundedWithAMessage) {
  // A line is 20 bytes, so stopping 32 short keeps the text under the size limit and the event
  // bound is what refuses it.
  std::string text;
  while (text.size() < InputScript::kMaxBytes - 32) text += "1 swipe 0 0 1 1 600\n";
  InputScript s;
  // Gives the script one known event, so the failed parse below can be seen to leave it alone.
  ASSERT_EQ(s.Parse("1 down 1 2\n"), "");
  const std::string err = s.Parse(text);
  EXPECT_NE(err.find("more than 1000000 input events"), std::string::npos) << err;
  EXPECT_EQ(s.events().size(), 1u);  // left as it was
  // Up to the bound is fine: 1000 swipes of 600 frames.
  std::string ok;
  for (int i = 0; i < 1000; ++i) ok += std::to_string(i + 1) + " swipe 0 0 1 1 600\n";
  EXPECT_EQ(s.Parse(ok), "");
}

// Only regular files, size checked before reading: a device, a FIFO without a writer and a
// folder are refused at once instead of reading 2 GB, hanging or reading as empty.
TEST(InputScriptParse, LoadFileTakesOnlyBoundedRegularFiles) {
  namespace fs = std::filesystem;
  // The process id keeps runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("sf-script-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path fifo = dir / "fifo", big = dir / "big.txt", good = dir / "good.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // One byte over the limit, and all of it a comment, so size is the only reason to refuse it.
  std::ofstream(big) << std::string(InputScript::kMaxBytes + 1, '#');
  std::ofstream(good) << "3 key Escape\n";
  const struct {
    std::string path;
    const char* fragment;
  } cases[] = {
      {"/dev/zero", "not a regular file"},
      {fifo.string(), "not a regular file"},
      {dir.string(), "not a regular file"},
      {big.string(), "too large"},
      {(dir / "missing").string(), "cannot open"},
  };
  for (const auto& c : cases) {
    InputScript s;
    const std::string err = s.LoadFile(c.path);
    EXPECT_NE(err.find(c.fragment), std::string::npos) << c.path << " -> " << err;
    EXPECT_NE(err.find(c.path), std::string::npos) << err;
  }
  InputScript s;
  EXPECT_EQ(s.LoadFile(good.string()), "");
  EXPECT_EQ(s.events().size(), 1u);
  std::string text;
  EXPECT_NE(ReadBoundedFile(good.string(), 4, text).find("too large"), std::string::npos);
  // The file is exactly 13 bytes: a limit equal to the size is accepted.
  EXPECT_EQ(ReadBoundedFile(good.string(), 13, text), "");
  EXPECT_EQ(text, "3 key Escape\n");
  fs::remove_all(dir);
}

}  // namespace
