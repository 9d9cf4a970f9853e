#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/runtime.hpp"

namespace eng {

enum class Key : int {
  Unknown = 0, Escape, Space, Return, Backspace, Tab, Left, Right, Up, Down,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Count
};
Key KeyFromName(std::string_view name);  // "Escape", "F1", "A", "Space", ...
std::string_view KeyName(Key k);

// One finger (the mouse acts as one finger) and the keyboard, as seen by this frame.
// Events are queued by the platform or an input script and take effect at the start of the
// next frame, so live play, replays and the solver drive the same paths.
class Input : public Subsystem {
 public:
  static Input& Get();

  // Queries (positions in logical screen pixels, origin bottom left).
  static bool GetMouseButtonDown(int button = 0);
  static bool GetMouseButton(int button = 0);
  static bool GetMouseButtonUp(int button = 0);
  static Vec2 mousePosition();
  // Where the latest press began; a press and moves queued for the same frame leave
  // mousePosition() at the last move, this at the press.
  static Vec2 pressPosition();
  static bool GetKeyDown(Key k);
  static bool GetKey(Key k);
  static bool GetKeyUp(Key k);
  static bool anyKeyDown();

  // Feeding.
  enum class PointerAction { Down, Move, Up };
  void QueuePointer(PointerAction a, Vec2 screenPos);
  void QueueKey(Key k, bool down);
  void ClearAll();
  // Drops the pointer events queued for the next frame (keys stay): a demonstration's own
  // pointer then plays alone.
  void DropQueuedPointer();

  void FrameBegin() override;
  // Called at the start of FrameBegin with Time::playFrame() (an input script feeds its events
  // for this frame here; under slow motion a play frame spans more than one call).
  std::function<void(uint64_t frame)> beforeFrame;

 private:
  struct Ev {
    int type;  // 0 pointer, 1 key
    PointerAction pa;
    Vec2 pos;
    Key key;
    bool down;
  };
  std::vector<Ev> queue_;
  bool held_ = false, down_ = false, up_ = false;
  Vec2 pos_{};
  Vec2 press_{};
  std::array<bool, static_cast<size_t>(Key::Count)> keyHeld_{}, keyDown_{}, keyUp_{};
};

// Events at frame numbers, read from a small text format, one event per line:
//   <frame> down <x> <y>        pointer pressed at screen pixels (origin bottom left)
//   <frame> move <x> <y>
//   <frame> up [<x> <y>]
//   <frame> wdown|wmove|wup <x> <y>     the same in world units (through the main camera)
//   <frame> swipe <x0> <y0> <x1> <y1> [frames]   world units; press, straight drag, lift
//   <frame> key <Name>          key pressed and released (Escape, F1, Space, A...)
//   <frame> keydown|keyup <Name>
//   <frame> tap <object/path>   press and lift on the widget at that object path
// Blank lines and lines starting with '#' are ignored. Frames count from 1.
class InputScript {
 public:
  // Bounds of a script from outside: its text, and the pointer and key events it expands
  // into (a swipe of n frames is n + 1 of them), so no script can ask for unbounded memory.
  static constexpr size_t kMaxBytes = 8u << 20;
  static constexpr size_t kMaxExpandedEvents = 1'000'000;
  static constexpr uint64_t kMaxFrame = 100'000'000;
  static constexpr int kMaxSwipeFrames = 600;
  struct Event {
    uint64_t frame = 0;
    std::string verb;
    Vec2 a, b;
    int frames = 0;
    std::string text;
    // How many timed pointer and key events this one becomes.
    size_t Expanded() const;
  };
  // Returns an error message ("line N: ...") or empty; on error the script is left as it was.
  std::string Parse(std::string_view text);
  // The same from a regular file of at most kMaxBytes ("<path>: ...").
  std::string LoadFile(const std::string& path);
  const std::vector<Event>& events() const { return events_; }
  void Add(Event e);
  // The same events, each `frames` later: a stored script played from a level's start.
  InputScript ShiftedBy(uint64_t frames) const;
  uint64_t lastFrame() const;
  std::string ToText() const;

  // Conversions the script needs from other modules (set by the app).
  static std::function<Vec2(Vec2)> worldToScreen;
  static std::function<std::optional<Vec2>(const std::string&)> locateWidget;

  // Installs itself on the Input subsystem; events are fed frame by frame.
  void Attach(Input& input);
  // Events that could not be played as written (a tap on a missing or inactive widget),
  // each logged as an error naming its path.
  int errors() const { return errors_; }

 private:
  void Feed(Input& in, uint64_t frame);
  std::vector<Event> events_;
  // swipe and tap expand into timed pointer events when attached
  struct Timed {
    uint64_t frame;
    int kind;  // 0 down, 1 move, 2 up, 3 key down, 4 key up, 5 world down, 6 world move, 7 world up, 8 tap down, 9 tap up
    Vec2 p;
    Key key;
    std::string path;
  };
  std::vector<Timed> timed_;
  size_t next_ = 0;
  Vec2 lastTap_{};
  bool tapMissed_ = false;
  int errors_ = 0;
};

}  // namespace eng
