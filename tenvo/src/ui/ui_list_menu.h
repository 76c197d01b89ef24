// The list-menu base of the game UI: a menu of rows the player moves a cursor over and decides
// on. This is the part the events and the script commands ask: the rows with their ids and
// flags, the cursor, the decided, cancelled and active flags, closing and whether the menu has
// finished (closed after a decision or a cancel). Input, layout and drawing come with the game UI.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

namespace tenvo::ui {

// A row of a list menu.
struct ListMenuItem {
  static constexpr uint32_t kFlagNotSelectable = 0x1;
  static constexpr uint32_t kFlagGreyed = 0x2;
  // A row that a held left click decides with the confirm action's id (kIdConfirmAction) rather
  // than kIdMouseDecide.
  static constexpr uint32_t kFlagConfirmAction = 0x40;
  static constexpr int32_t kIdMouseDecide = 10000;
  static constexpr int32_t kIdConfirmAction = 24;
  static constexpr uint32_t kTextCapacity = 256;

  char text[kTextCapacity] = {};
  int32_t id = 0;
  uint32_t flags = 0;
  float width = 0.0f;
  uint8_t focused = 0;
  // Counts the refreshes that redrew the row with its flags.
  uint32_t refreshes = 0;

  void Refresh() { ++refreshes; }
};

class ListMenuBase {
 public:
  // Open flags.
  static constexpr uint32_t kOpenCancellable = 0x1;
  static constexpr uint32_t kOpenClamp = 0x4;
  static constexpr uint32_t kOpenScript = 0x8;
  static constexpr uint32_t kOpenNoPaging = 0x20;
  static constexpr uint32_t kOpenInactive = 0x80;

  ListMenuBase() = default;
  ListMenuBase(const ListMenuBase&) = delete;
  ListMenuBase& operator=(const ListMenuBase&) = delete;
  virtual ~ListMenuBase() = default;

  virtual bool IsFinished() const { return finished != 0; }
  // Fades the menu out; it has finished at the next step.
  virtual void Close();
  virtual void Update(float dt);

  // The player's moves: the cursor to a row (clamped or wrapped by the open flags), a decision on
  // the cursor row (refused on a row that is not selectable) and a cancel (only when open flag 1
  // allows it). Nothing while the menu is inactive.
  void MoveCursor(int32_t index);
  bool Decide();
  bool Cancel();
  // Makes the menu take input again and focuses the cursor row.
  void Activate();
  // The row under the cursor; null without rows.
  ListMenuItem* GetCursorItem();
  const ListMenuItem* GetCursorItem() const;

  vrx::Array<ListMenuItem> items;
  int32_t cursor = 0;
  uint32_t openFlags = 0;
  uint8_t decided = 0;
  uint8_t cancelled = 0;
  uint8_t active = 0;
  uint8_t open = 0;
  uint8_t closing = 0;
  uint8_t finished = 0;

 protected:
  // The cursor came to a row (and once on opening).
  virtual void OnCursorChanged() {}
};

}  // namespace tenvo::ui
