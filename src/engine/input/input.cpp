/*
 * Turns queued pointer and key events into input state per frame, and plays scripts of timed
 * events through that same queue. FrameBegin first calls beforeFrame, where an attached script
 * queues what is due, then applies the queue, so down and up flags last one frame. Script text
 * passes through Parse into events_, sorted by frame; Attach expands these into single steps in
 * timed_, and Feed queues them as play frames arrive.
 */
#include "engine/input/input.hpp"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "engine/core/log.hpp"
#include "engine/core/read_file.hpp"
#include "engine/core/trace.hpp"

namespace eng {

namespace {
// A name's position is its Key value, so the order must match the enum. The assertion below
// catches a wrong count, but not two names swapped.
constexpr const char* kKeyNames[] = {
    "Unknown", "Escape", "Space", "Return", "Backspace", "Tab", "Left", "Right", "Up", "Down",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == static_cast<size_t>(Key::Count));
size_t Idx(Key k) { return static_cast<size_t>(k); }
}  // namespace

Key KeyFromName(std::string_view name) {
  for (size_t i = 1; i < static_cast<size_t>(Key::Count); ++i)
    if (name == kKeyNames[i]) return static_cast<Key>(i);
  // A single lower-case letter works too: 'c' is 2 past 'a', which gives Key::A + 2. This needs
  // the letters to be consecutive in Key.
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
    return static_cast<Key>(static_cast<int>(Key::A) + (name[0] - 'a'));
  return Key::Unknown;
}
// A value outside the table gives "Unknown" instead of reading past its end.
std::string_view KeyName(Key k) {
  size_t i = Idx(k);
  return i < static_cast<size_t>(Key::Count) ? kKeyNames[i] : "Unknown";
}

Input& Input::Get() { return Runtime::Get().Sub<Input>(); }

// The pointer acts as button 0; other buttons always read as not pressed.
bool Input::GetMouseButtonDown(int b) { return b == 0 && Get().down_; }
bool Input::GetMouseButton(int b) { return b == 0 && Get().held_; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && Get().up_; }
Vec2 Input::mousePosition() { return Get().pos_; }
Vec2 Input::pressPosition() { return Get().press_; }
bool Input::GetKeyDown(Key k) { return Get().keyDown_[Idx(k)]; }
bool Input::GetKey(Key k) { return Get().keyHeld_[Idx(k)]; }
bool Input::GetKeyUp(Key k) { return Get().keyUp_[Idx(k)]; }
bool Input::anyKeyDown() {
  auto& a = Get().keyDown_;
  return std::any_of(a.begin(), a.end(), [](bool b) { return b; }) || Get().down_;
}

void Input::QueuePointer(PointerAction a, Vec2 p) { queue_.push_back({0, a, p, Key::Unknown, false}); }
void Input::QueueKey(Key k, bool down) {
  if (k == Key::Unknown) return;
  queue_.push_back({1, PointerAction::Move, {}, k, down});
}
// Held keys and the pointer are let go without setting the up flags, so no release is reported.
void Input::ClearAll() {
  queue_.clear();
  held_ = down_ = up_ = false;
  keyHeld_.fill(false);
  keyDown_.fill(false);
  keyUp_.fill(false);
}

// Leaves held_ as it is: a pointer already down stays down until a later Up.
void Input::DropQueuedPointer() {
  std::erase_if(queue_, [](const Ev& e) { return e.type == 0; });
}

void Input::FrameBegin() {
  // Runs before the queue is read, so events queued by the hook count in this same frame.
  if (beforeFrame) beforeFrame(Runtime::Get().clock.playFrame());
  down_ = up_ = false;
  keyDown_.fill(false);
  keyUp_.fill(false);
  for (auto& e : queue_) {
    if (e.type == 0) {
      pos_ = e.pos;
      // A Down while held, or an Up while not held, only moves the position. Down and Up in one
      // queue set both down_ and up_ while held_ ends false, so a quick tap is not lost.
      if (e.pa == PointerAction::Down && !held_) { held_ = true; down_ = true; press_ = e.pos; }
      else if (e.pa == PointerAction::Up && held_) { held_ = false; up_ = true; }
    } else {
      size_t i = Idx(e.key);
      // Repeated downs of a held key are ignored, so keyDown_ is set only on the frame of the real
      // press.
      if (e.down && !keyHeld_[i]) { keyHeld_[i] = true; keyDown_[i] = true; }
      else if (!e.down && keyHeld_[i]) { keyHeld_[i] = false; keyUp_[i] = true; }
    }
  }
  queue_.clear();
}

// ---------------- InputScript ----------------

std::function<Vec2(Vec2)> InputScript::worldToScreen;
std::function<std::optional<Vec2>(const std::string&)> InputScript::locateWidget;

namespace {
// The whole token must be a number, so "12px" fails. from_chars also accepts "inf" and "nan",
// which the finite test refuses; 9999999 passes, 1e7 does not.
bool ParseFloat(const std::string& s, float& out) {
  const char* b = s.data();
  const char* e = b + s.size();
  auto r = std::from_chars(b, e, out);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(out) && std::fabs(out) < 1e7f;
}
}  // namespace

// Returns an empty string on success, else the message. events_ is replaced only at the very end,
// so a failed parse leaves the earlier script in place.
std::string InputScript::Parse(std::string_view text) {
  if (text.size() > kMaxBytes) return "input script too large (more than " + std::to_string(kMaxBytes) + " bytes)";
  std::istringstream in{std::string(text)};
  std::string line;
  int lineNo = 0;
  std::vector<Event> parsed;
  // Counts input steps rather than lines, since one short swipe line can become many; the limit is
  // tested after each line.
  size_t expanded = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    auto hash = line.find('#');
    if (hash != std::string::npos) line = line.substr(0, hash);
    std::istringstream ls(line);
    std::vector<std::string> tok;
    for (std::string t; ls >> t;) tok.push_back(t);
    if (tok.empty()) continue;
    auto err = [&](const std::string& m) { return "line " + std::to_string(lineNo) + ": " + m; };
    Event ev;
    unsigned long long f = 0;
    auto r = std::from_chars(tok[0].data(), tok[0].data() + tok[0].size(), f);
    // The end pointer is compared as well, so "12x" is refused instead of read as 12.
    if (r.ec != std::errc() || r.ptr != tok[0].data() + tok[0].size() || f < 1 || f > kMaxFrame)
      return err("expected a frame number from 1 to " + std::to_string(kMaxFrame));
    if (tok.size() < 2) return err("missing event");
    ev.frame = f;
    ev.verb = tok[1];
    auto nums = [&](size_t from, size_t count, float* out) -> bool {
      if (tok.size() < from + count) return false;
      for (size_t i = 0; i < count; ++i)
        if (!ParseFloat(tok[from + i], out[i])) return false;
      return true;
    };
    float v[4] = {0, 0, 0, 0};
    const std::string& vb = ev.verb;
    if (vb == "down" || vb == "move" || vb == "wdown" || vb == "wmove" || vb == "wup") {
      if (!nums(2, 2, v) || tok.size() != 4) return err(vb + " needs x y");
      ev.a = {v[0], v[1]};
    } else if (vb == "up") {
      if (tok.size() == 4) {
        if (!nums(2, 2, v)) return err("up takes x y or nothing");
        ev.a = {v[0], v[1]};
        ev.frames = 1;  // marks an explicit position
      } else if (tok.size() != 2) {
        return err("up takes x y or nothing");
      }
    } else if (vb == "swipe") {
      if (!nums(2, 4, v) || (tok.size() != 6 && tok.size() != 7)) return err("swipe needs x0 y0 x1 y1 [frames]");
      ev.a = {v[0], v[1]};
      ev.b = {v[2], v[3]};
      // Used when the line gives no frame count.
      ev.frames = 8;
      if (tok.size() == 7) {
        int n = 0;
        auto rr = std::from_chars(tok[6].data(), tok[6].data() + tok[6].size(), n);
        if (rr.ec != std::errc() || rr.ptr != tok[6].data() + tok[6].size() || n < 1 || n > kMaxSwipeFrames)
          return err("swipe frames must be 1.." + std::to_string(kMaxSwipeFrames));
        ev.frames = n;
      }
    } else if (vb == "key" || vb == "keydown" || vb == "keyup") {
      if (tok.size() != 3 || KeyFromName(tok[2]) == Key::Unknown) return err("unknown key");
      ev.text = tok[2];
    } else if (vb == "tap") {
      if (tok.size() != 3 || tok[2].size() > 512) return err("tap needs an object path");
      ev.text = tok[2];
    } else {
      return err("unknown event '" + vb + "'");
    }
    expanded += ev.Expanded();
    if (expanded > kMaxExpandedEvents)
      return err("the script expands to more than " + std::to_string(kMaxExpandedEvents) + " input events");
    parsed.push_back(std::move(ev));
  }
  // Stable, so lines for the same frame play in the order they were written.
  std::stable_sort(parsed.begin(), parsed.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
  events_ = std::move(parsed);
  return {};
}

std::string InputScript::LoadFile(const std::string& path) {
  std::string text;
  if (auto e = ReadBoundedFile(path, kMaxBytes, text); !e.empty()) return "input script " + e;
  auto e = Parse(text);
  return e.empty() ? e : path + ": " + e;
}

// Must agree with what Attach pushes. A swipe of 8 frames is one press, 7 moves and one release,
// so 9; a key or tap is a press and a release.
size_t InputScript::Event::Expanded() const {
  if (verb == "swipe") return static_cast<size_t>(frames) + 1;
  return verb == "key" || verb == "tap" ? 2 : 1;
}

// Goes in after events of the same frame, so additions play in the order they were made. The
// search relies on events_ being sorted.
void InputScript::Add(Event e) {
  auto it = std::upper_bound(events_.begin(), events_.end(), e.frame,
                             [](uint64_t f, const Event& x) { return f < x.frame; });
  events_.insert(it, std::move(e));
}

// The same shift for every event keeps the order, so no new sort is needed. Only the events are
// copied: the result has to be attached itself to play.
InputScript InputScript::ShiftedBy(uint64_t frames) const {
  InputScript out;
  out.events_ = events_;
  for (auto& e : out.events_) e.frame += frames;
  return out;
}

uint64_t InputScript::lastFrame() const {
  uint64_t m = 0;
  // A swipe at frame 10 over 8 frames gives 18, the frame of its release. Other verbs count 2
  // frames, so a key at 10 gives 12, one past its release at 11. An empty script gives 0.
  for (auto& e : events_) m = std::max<uint64_t>(m, e.frame + static_cast<uint64_t>(e.verb == "swipe" ? e.frames : 2));
  return m;
}

namespace {
// Shortest text that reads back as the same float: the stream's six digits turned 9999999 into
// "1e+07", which the parser refuses.
std::string Exact(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
}  // namespace

// Writes lines in the form Parse reads. An "up" gets a position only when its frames mark is set,
// so a bare "up" stays bare.
std::string InputScript::ToText() const {
  std::ostringstream o;
  for (auto& e : events_) {
    o << e.frame << ' ' << e.verb;
    if (e.verb == "swipe")
      o << ' ' << Exact(e.a.x) << ' ' << Exact(e.a.y) << ' ' << Exact(e.b.x) << ' ' << Exact(e.b.y) << ' ' << e.frames;
    else if (e.verb == "key" || e.verb == "keydown" || e.verb == "keyup" || e.verb == "tap") o << ' ' << e.text;
    else if (e.verb != "up" || e.frames) o << ' ' << Exact(e.a.x) << ' ' << Exact(e.a.y);
    o << '\n';
  }
  return o.str();
}

// Rebuilds timed_ and starts again from the first step, so attaching again replays the script.
void InputScript::Attach(Input& input) {
  timed_.clear();
  next_ = 0;
  size_t total = 0;
  for (auto& e : events_) total += e.Expanded();
  timed_.reserve(total);
  for (auto& e : events_) {
    const std::string& v = e.verb;
    if (v == "down") timed_.push_back({e.frame, 0, e.a, Key::Unknown, {}});
    else if (v == "move") timed_.push_back({e.frame, 1, e.a, Key::Unknown, {}});
    else if (v == "up") timed_.push_back({e.frame, e.frames ? 2 : 10, e.a, Key::Unknown, {}});
    else if (v == "wdown") timed_.push_back({e.frame, 5, e.a, Key::Unknown, {}});
    else if (v == "wmove") timed_.push_back({e.frame, 6, e.a, Key::Unknown, {}});
    else if (v == "wup") timed_.push_back({e.frame, 7, e.a, Key::Unknown, {}});
    else if (v == "swipe") {
      // From x = 0 to 80 over 8 frames, the press is at 0, the moves at 10 to 70 on the next seven
      // frames, and the release at 80 on the eighth. With 1 frame there are no moves.
      timed_.push_back({e.frame, 5, e.a, Key::Unknown, {}});
      for (int i = 1; i < e.frames; ++i)
        timed_.push_back({e.frame + static_cast<uint64_t>(i), 6,
                          Vec2::Lerp(e.a, e.b, static_cast<float>(i) / static_cast<float>(e.frames)), Key::Unknown, {}});
      timed_.push_back({e.frame + static_cast<uint64_t>(e.frames), 7, e.b, Key::Unknown, {}});
    } else if (v == "key") {
      // The release comes one frame later, so the key is seen as held for a frame.
      timed_.push_back({e.frame, 3, {}, KeyFromName(e.text), {}});
      timed_.push_back({e.frame + 1, 4, {}, KeyFromName(e.text), {}});
    } else if (v == "keydown") timed_.push_back({e.frame, 3, {}, KeyFromName(e.text), {}});
    else if (v == "keyup") timed_.push_back({e.frame, 4, {}, KeyFromName(e.text), {}});
    else if (v == "tap") {
      timed_.push_back({e.frame, 8, {}, Key::Unknown, e.text});
      timed_.push_back({e.frame + 1, 9, {}, Key::Unknown, e.text});
    }
  }
  // Expanding breaks the order: a swipe at 10 reaches to 18, past a key at 12. Feed stops at the
  // first step that is not due, so it needs them sorted.
  std::stable_sort(timed_.begin(), timed_.end(), [](const Timed& a, const Timed& b) { return a.frame < b.frame; });
  // The hook keeps this script's address and a reference to input, so both must stay alive and in
  // place while it is set.
  input.beforeFrame = [this, &input](uint64_t frame) { Feed(input, frame); };
}

void InputScript::Feed(Input& in, uint64_t frame) {
  // Converted when the step is due, not on attaching, so the mapping of that moment applies.
  // Without a converter, the coordinates pass through unchanged.
  auto toScreen = [](Vec2 w) { return worldToScreen ? worldToScreen(w) : w; };
  // Play frames can jump by more than one after a slow frame; the <= then feeds the skipped
  // frames' steps too, in order.
  while (next_ < timed_.size() && timed_[next_].frame <= frame) {
    const Timed& t = timed_[next_++];
    switch (t.kind) {
      case 0: in.QueuePointer(Input::PointerAction::Down, t.p); break;
      case 1: in.QueuePointer(Input::PointerAction::Move, t.p); break;
      case 2: in.QueuePointer(Input::PointerAction::Up, t.p); break;
      case 10: in.QueuePointer(Input::PointerAction::Up, Input::mousePosition()); break;
      case 3: in.QueueKey(t.key, true); break;
      case 4: in.QueueKey(t.key, false); break;
      case 5: in.QueuePointer(Input::PointerAction::Down, toScreen(t.p)); break;
      case 6: in.QueuePointer(Input::PointerAction::Move, toScreen(t.p)); break;
      case 7: in.QueuePointer(Input::PointerAction::Up, toScreen(t.p)); break;
      case 8: {
        std::optional<Vec2> p = locateWidget ? locateWidget(t.path) : std::nullopt;
        // Remembered for the matching release: a tap that found nothing must not send an Up
        // either.
        tapMissed_ = !p;
        if (!p) {
          ++errors_;
          log::Error("input script: frame {}: tap on '{}' found no active widget there", frame, t.path);
          Trace::Event("script_error", [&] { return Json{{"verb", "tap"}, {"path", t.path}}; });
          break;
        }
        // The release uses this stored point, so a widget that moves in between does not turn the
        // tap into a drag.
        lastTap_ = *p;
        in.QueuePointer(Input::PointerAction::Down, *p);
        break;
      }
      case 9:
        if (!tapMissed_) in.QueuePointer(Input::PointerAction::Up, lastTap_);
        break;
    }
  }
}

}  // namespace eng
