// The accessor's built-in slot grid, shown when the game's dialog layouts cannot be built: 60 rows
// of 5 slot thumbnails (6 rows on screen) in a window over a dimmed screen, the cursor slot's
// texts beside it, made from plain UI items. Decide and cancel act at once.
#pragma once

#include <cstdint>

#include "core/savedata/savedata_accessor.h"
#include "core/templates/vrx_array.h"

namespace vrx {
class Texture;
}

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace vrx::savedata {

class SlotGrid {
 public:
  static constexpr int32_t kColumns = 5;
  static constexpr int32_t kRows = 60;
  static constexpr int32_t kShownRows = 6;
  static constexpr float kFadeTime = 0.2f;
  // The cell size without a new-data icon.
  static constexpr float kDefaultCellSize = 96.0f;

  SlotGrid() = default;
  ~SlotGrid();
  SlotGrid(const SlotGrid&) = delete;
  SlotGrid& operator=(const SlotGrid&) = delete;

  // Builds the grid's items in an empty layout of the group mask and fades it in; false without a
  // UI manager. `newDataIcon` stays the caller's.
  bool Open(int32_t mode, uint32_t groupMask, Texture* newDataIcon, const SlotListParam& slotList);
  // The thumbnail of a slot (null: none); not owned.
  void SetThumbnail(int32_t slot, Texture* thumbnail);
  void Select(int32_t slot);
  // Up and down move the row, wrapping only on a fresh press; left and right the column, always
  // wrapping.
  void MoveRow(int32_t step, bool fresh);
  void MoveColumn(int32_t step);
  int32_t GetSlot() const { return row_ * kColumns + column_; }
  int32_t GetFirstRow() const { return firstRow_; }
  // The cursor slot's texts: its save (null: an empty slot, titled `newDataTitle`).
  void ShowSlotTexts(const SaveDetail* save, const char* newDataTitle);
  // Places and tints the cells; the cursor cell pulses.
  void Update(float dt);
  void BeginClose();
  bool IsOpen() const { return layout_ != nullptr; }
  // Faded out (or never opened).
  bool IsClosed() const;
  void Release();

  const ui::Text* GetSlotText() const { return texts_[kSlotText]; }
  const ui::Text* GetHeaderText() const { return texts_[kHeaderText]; }
  const ui::Text* GetTitleText() const { return texts_[kTitleText]; }

 private:
  enum TextIndex { kHeaderText, kSlotText, kDateText, kTitleText, kSubtitleText, kDetailText, kTextCount };

  bool InRange(int32_t slot) const;
  ui::Text* AddText(ui::Item* parent, float x, float y, uint32_t size);

  ui::Layout* layout_ = nullptr;
  ui::Item* window_ = nullptr;
  ui::Sprite* cells_[kShownRows * kColumns] = {};
  ui::Text* texts_[kTextCount] = {};
  Texture* thumbnails_[kSlotCount] = {};
  Texture* newDataIcon_ = nullptr;
  SlotListParam slotList_;
  float cellWidth_ = kDefaultCellSize;
  float cellHeight_ = kDefaultCellSize;
  int32_t row_ = 0;
  int32_t column_ = 0;
  int32_t firstRow_ = 0;
  float time_ = 0.0f;
  bool closing_ = false;
};

}  // namespace vrx::savedata
