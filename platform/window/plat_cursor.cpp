#include "platform/window/plat_cursor.h"

namespace plat::window {
namespace {

constexpr CursorHandle kArrowHandle = 0x10003;

struct CursorState {
  Point position;
  CursorHandle shape = 0;
  int32_t displayCount = 0;
  bool clipped = false;
  Rect clip;
};

CursorState& State() {
  static CursorState state;
  return state;
}

int32_t Clamp(int32_t value, int32_t low, int32_t highExclusive) {
  if (value < low) return low;
  if (value >= highExclusive) return highExclusive - 1;
  return value;
}

void KeepInsideClip(CursorState& state) {
  if (!state.clipped) return;
  state.position.x = Clamp(state.position.x, state.clip.left, state.clip.right);
  state.position.y = Clamp(state.position.y, state.clip.top, state.clip.bottom);
}

}  // namespace

CursorHandle LoadSystemCursor(uint32_t id) { return id == kCursorArrow ? kArrowHandle : 0; }

CursorHandle SetCursor(CursorHandle cursor) {
  const CursorHandle previous = State().shape;
  State().shape = cursor;
  return previous;
}

CursorHandle GetCursor() { return State().shape; }

int32_t ShowCursor(bool show) {
  int32_t& count = State().displayCount;
  count += show ? 1 : -1;
  return count;
}

bool GetCursorPos(Point* point) {
  if (point == nullptr) return false;
  *point = State().position;
  return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
  CursorState& state = State();
  state.position = Point{x, y};
  KeepInsideClip(state);
  return true;
}

bool ClipCursor(const Rect* rect) {
  CursorState& state = State();
  // An empty rectangle would leave the cursor nowhere to be.
  if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) {
    state.clipped = false;
    return rect == nullptr;
  }
  state.clipped = true;
  state.clip = *rect;
  KeepInsideClip(state);
  return true;
}

bool GetClipCursor(Rect* rect) {
  const CursorState& state = State();
  if (!state.clipped) return false;
  if (rect != nullptr) *rect = state.clip;
  return true;
}

void ResetCursorForTests() { State() = CursorState(); }

}  // namespace plat::window
