// Stand-in for the system cursor: its position on the desktop, its shape, its display count and
// the rectangle it is confined to. Tests move it and read back what the program asked for. Main
// thread only.
#pragma once

#include <cstdint>

#include "platform/window/plat_window.h"

namespace plat::window {

// The arrow shape, the one system cursor the stand-in offers.
inline constexpr uint32_t kCursorArrow = 32512;

// The handle of a system cursor; 0 for one the stand-in does not offer.
CursorHandle LoadSystemCursor(uint32_t id);
// A cursor file: a directory (reserved 0, type 2, image count, then 16 bytes per image whose
// size and offset point inside the file). The handle of its shape, or 0 for a file that is
// missing, not regular or malformed. Loading the same file again gives the same handle.
CursorHandle LoadCursorFromFile(const char* path);

// Returns the shape set before.
CursorHandle SetCursor(CursorHandle cursor);
CursorHandle GetCursor();

// Raises or lowers the display count (0 at start; the cursor shows while it is 0 or more) and
// returns the new count.
int32_t ShowCursor(bool show);

bool GetCursorPos(Point* point);
// Moves the cursor, kept inside the confinement rectangle when there is one.
bool SetCursorPos(int32_t x, int32_t y);

// Confines the cursor to the rectangle (right and bottom exclusive); null releases it.
bool ClipCursor(const Rect* rect);
// False while the cursor is free.
bool GetClipCursor(Rect* rect);

// Test hooks.
// Back to the arrow at (0, 0), no shape set, count 0, free.
void ResetCursorForTests();

}  // namespace plat::window
