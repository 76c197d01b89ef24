/*
 * Keeps a single static cursor record that the setters change and the getters read back; nothing
 * is drawn and nothing is locked. Moving the cursor and setting a confinement rectangle both end
 * in the same clamping step, so the stored position stays inside the rectangle. Cursor files are
 * checked for structure only, then remembered by path in a separate static list whose index forms
 * the handle.
 */
#include "platform/window/plat_cursor.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/plat_file.h"

namespace plat::window {
namespace {

constexpr CursorHandle kArrowHandle = 0x10003;
// File handles run from 0x20000 to 0x2003F with 64 paths, so they never collide with the arrow
// handle or with 0, which means failure.
constexpr CursorHandle kFileHandleBase = 0x20000;
// The stand-in keeps the paths of the files it loaded, at most this many.
constexpr size_t kMaxFileCursors = 64;
constexpr uint64_t kDirectorySize = 6;
constexpr uint64_t kEntrySize = 16;

uint32_t ReadU16(const uint8_t* bytes) { return static_cast<uint32_t>(bytes[0] | (bytes[1] << 8)); }
// Little-endian. Each byte is widened to unsigned before the shift, so a top byte of 0x80 or more
// does not land in the sign bit of an int.
uint32_t ReadU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The directory and its entries are read and every image checked to lie inside the file.
bool IsCursorFile(const File& file) {
  const uint64_t size = file.GetSize();
  uint8_t directory[kDirectorySize];
  if (size < kDirectorySize || file.ReadAt(directory, kDirectorySize, 0) != kDirectorySize) return false;
  const uint32_t count = ReadU16(directory + 4);
  if (ReadU16(directory) != 0 || ReadU16(directory + 2) != 2 || count == 0) return false;
  // The count is at most 65535 and the sum is 64-bit, so it cannot wrap. One image needs at least
  // 22 bytes.
  if (kDirectorySize + kEntrySize * count > size) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t entry[kEntrySize];
    if (file.ReadAt(entry, kEntrySize, kDirectorySize + kEntrySize * i) != kEntrySize) return false;
    const uint64_t bytes = ReadU32(entry + 8);
    const uint64_t offset = ReadU32(entry + 12);
    // The offset is tested first so that size - offset cannot wrap below zero. With size 100 and
    // offset 90, 20 bytes are refused because only 10 remain.
    if (bytes == 0 || offset > size || bytes > size - offset) return false;
  }
  return true;
}

struct CursorState {
  Point position;
  CursorHandle shape = 0;
  int32_t displayCount = 0;
  bool clipped = false;
  Rect clip;
};

CursorState& Cursor() {
  static CursorState state;
  return state;
}

std::vector<std::string>& FileCursors() {
  static std::vector<std::string> paths;
  return paths;
}

// Needs low < highExclusive, which ClipCursor ensures before it stores a rectangle. For 0 and 10,
// 12 becomes 9.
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

CursorHandle LoadCursorFromFile(const char* path) {
  if (path == nullptr) return 0;
  std::vector<std::string>& paths = FileCursors();
  File file;
  // The file is checked on every call, before the list is searched, so a known path whose file is
  // now gone or malformed gives 0.
  if (!file.OpenRead(path) || !IsCursorFile(file)) return 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (paths[i] == path) return kFileHandleBase + i;
  }
  // A full list refuses new paths only; known ones were answered above.
  if (paths.size() >= kMaxFileCursors) return 0;
  paths.emplace_back(path);
  return kFileHandleBase + (paths.size() - 1);
}

CursorHandle SetCursor(CursorHandle cursor) {
  const CursorHandle previous = Cursor().shape;
  Cursor().shape = cursor;
  return previous;
}

CursorHandle GetCursor() { return Cursor().shape; }

int32_t ShowCursor(bool show) {
  int32_t& count = Cursor().displayCount;
  // The count has no limits, so two hides need two shows.
  count += show ? 1 : -1;
  return count;
}

bool GetCursorPos(Point* point) {
  if (point == nullptr) return false;
  *point = Cursor().position;
  return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
  CursorState& state = Cursor();
  state.position = Point{x, y};
  KeepInsideClip(state);
  return true;
}

bool ClipCursor(const Rect* rect) {
  CursorState& state = Cursor();
  // An empty rectangle would leave the cursor nowhere to be.
  if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top) {
    // Null and an empty rectangle both free the cursor, but only null reports success.
    state.clipped = false;
    return rect == nullptr;
  }
  state.clipped = true;
  state.clip = *rect;
  // A cursor outside the new rectangle moves to its nearest edge at once.
  KeepInsideClip(state);
  return true;
}

bool GetClipCursor(Rect* rect) {
  const CursorState& state = Cursor();
  if (!state.clipped) return false;
  if (rect != nullptr) *rect = state.clip;
  return true;
}

// The list of loaded paths is kept, so file handles stay the same across a reset.
void ResetCursorForTests() { Cursor() = CursorState(); }

}  // namespace plat::window
