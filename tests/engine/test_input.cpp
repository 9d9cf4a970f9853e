#include <gtest/gtest.h>

#include "engine/input/input.hpp"

using namespace eng;

namespace {

struct InputTest : ::testing::Test {
  Runtime rt;
  Input& in = Input::Get();
};

TEST_F(InputTest, ScriptDrivesTheSamePointerPathsAsLiveEvents) {
  InputScript s;
  ASSERT_EQ(s.Parse("# a swipe and a key\n2 down 10 20\n3 move 30 40\n5 up\n6 key Escape\n"), "");
  s.Attach(in);
  struct Seen { bool down, held, up; Vec2 pos; bool esc; };
  std::vector<Seen> seen;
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
  EXPECT_TRUE(seen[3].held);
  EXPECT_TRUE(seen[4].up && !seen[4].held);
  EXPECT_EQ(seen[4].pos, (Vec2{30, 40}));  // an up without a position lifts where the finger is
  EXPECT_TRUE(seen[5].esc);
  EXPECT_FALSE(seen[6].esc);
}

TEST_F(InputTest, SwipeInWorldUnitsGoesThroughTheCameraConversion) {
  InputScript::worldToScreen = [](Vec2 w) { return Vec2{w.x * 100 + 540, w.y * 100 + 960}; };
  InputScript s;
  ASSERT_EQ(s.Parse("1 swipe -1 0 1 0 4\n"), "");
  s.Attach(in);
  std::vector<Vec2> pos;
  bool sawUp = false;
  for (int i = 0; i < 6; ++i) {
    rt.Frame(1.0f / 60);
    if (Input::GetMouseButton() || Input::GetMouseButtonUp()) pos.push_back(Input::mousePosition());
    sawUp |= Input::GetMouseButtonUp();
  }
  InputScript::worldToScreen = nullptr;
  ASSERT_EQ(pos.size(), 5u);
  EXPECT_EQ(pos.front(), (Vec2{440, 960}));
  EXPECT_EQ(pos[2], (Vec2{540, 960}));
  EXPECT_EQ(pos.back(), (Vec2{640, 960}));
  EXPECT_TRUE(sawUp);
}

TEST(InputScriptParse, RejectsBadLinesWithTheLineNumber) {
  struct Case { const char* text; const char* fragment; };
  for (auto c : std::vector<Case>{{"0 down 1 2", "line 1"},
                                  {"1 down 1", "needs x y"},
                                  {"\n\n3 fly 1 2", "line 3: unknown event"},
                                  {"1 key NoSuchKey", "unknown key"},
                                  {"1 down nan 2", "needs x y"},
                                  {"1 swipe 0 0 1 1 0", "frames"},
                                  {"x down 1 2", "frame number"}}) {
    InputScript s;
    auto err = s.Parse(c.text);
    EXPECT_NE(err.find(c.fragment), std::string::npos) << c.text << " -> " << err;
  }
}

TEST(InputScriptParse, TextRoundTrips) {
  InputScript a, b;
  ASSERT_EQ(a.Parse("1 swipe -1.5 2 3 4 10\n4 key F1\n9 tap Canvas/Home/Play\n12 down 5 6\n13 up\n"), "");
  ASSERT_EQ(b.Parse(a.ToText()), "");
  EXPECT_EQ(a.ToText(), b.ToText());
}

}  // namespace
