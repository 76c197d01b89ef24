/*
 * Builds a window of slot cells out of plain UI items and moves a cursor over 300 slots, 30 of
 * them in view. Open creates one layout that holds the items and starts a fade-in; SetThumbnail
 * and the cursor calls then only change fields, and Update turns those into the textures and tints
 * of a fixed set of sprites. ShowSlotTexts is separate and has to be called again when the cursor
 * moves. Closing takes two steps: BeginClose starts the fade-out, and once IsClosed is true the
 * owner can call Release.
 */
#include "core/savedata/win32/savedata_slot_grid.h"

#include <algorithm>
#include <cmath>

#include "core/graphics/render_resource.h"
#include "core/savedata/win32/savedata_common_dialog.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_safe_format.h"

namespace vrx::savedata {
namespace {

constexpr const char* kModeNames[] = {"未定義", "セーブ", "ロード", "削除"};
constexpr char kSlotFormat[] = "スロット %d";
constexpr char kDateFormat[] = "%d/%02d/%02d %02d:%02d:%02d";
constexpr float kCellGap = 5.0f;
constexpr float kDimAlpha = 0.4f;
constexpr float kDimCursorAlpha = 0.7f;

// Returns null, with nothing added to `parent`, when the item cannot be created. Open gives up
// only when this happens to the window; a missing cell or dim sprite is left out.
ui::Sprite* NewSprite(ui::Manager& ui, ui::Item* parent, float x, float y, float width, float height) {
  auto* sprite = static_cast<ui::Sprite*>(ui.CreateItem(ui::kSpriteTypeHash, nullptr));
  if (sprite == nullptr) return nullptr;
  sprite->spriteFlags = 0;
  sprite->pivot = 0;
  sprite->width = width;
  sprite->height = height;
  sprite->translation.Set(vmath::Vector3(x, y, 0.0f));
  parent->AddChild(sprite, nullptr);
  return sprite;
}

}  // namespace

SlotGrid::~SlotGrid() { Release(); }

// Relies on Open having found the UI manager. The box is twice the font size high, so size 24
// gives 48.
ui::Text* SlotGrid::AddText(ui::Item* parent, float x, float y, uint32_t size) {
  ui::Manager* ui = ui::Manager::GetInstance();
  auto* text = static_cast<ui::Text*>(ui->CreateItem(ui::kTextTypeHash, nullptr));
  if (text == nullptr) return nullptr;
  text->fontSize = size;
  text->width = 800.0f;
  text->height = static_cast<float>(size) * 2.0f;
  text->translation.Set(vmath::Vector3(x, y, 0.0f));
  parent->AddChild(text, nullptr);
  return text;
}

// The Release at the start also clears the thumbnails, so SetThumbnail has to come after Open. A
// failed call leaves the grid released and IsOpen false.
bool SlotGrid::Open(int32_t mode, uint32_t groupMask, Texture* newDataIcon, const SlotListParam& slotList) {
  Release();
  ui::Manager* ui = ui::Manager::GetInstance();
  if (ui == nullptr) return false;
  layout_ = ui->CreateLayout(0, groupMask, true);
  if (layout_ == nullptr || layout_->root == nullptr) {
    Release();
    return false;
  }
  slotList_ = slotList;
  // InRange loops up to this count, so it is capped before anything uses it.
  slotList_.rangeCount = std::min(slotList_.rangeCount, kMaxSlotRanges);
  newDataIcon_ = newDataIcon;
  if (newDataIcon != nullptr && newDataIcon->GetDesc().width > 0 && newDataIcon->GetDesc().height > 0) {
    cellWidth_ = static_cast<float>(newDataIcon->GetDesc().width);
    cellHeight_ = static_cast<float>(newDataIcon->GetDesc().height);
  }
  const float screenWidth = static_cast<float>(layout_->width);
  const float screenHeight = static_cast<float>(layout_->height);
  ui::Sprite* dim = NewSprite(*ui, layout_->root, 0.0f, 0.0f, screenWidth, screenHeight);
  if (dim != nullptr) dim->alpha.Set(0.5f);

  // The 25 is five gaps of kCellGap, one before each column, and the 30 below is six, one before
  // each row. Cells of 96 give a window 5 * 96 + 25 = 505 wide and 6 * 96 + 30 = 606 high. Both
  // numbers have to follow a change of kCellGap or of the cell counts.
  const float windowWidth = kColumns * cellWidth_ + 25.0f;
  const float windowHeight = kShownRows * cellHeight_ + 30.0f;
  window_ = NewSprite(*ui, layout_->root, (screenWidth - windowWidth) * 0.5f, (screenHeight - windowHeight) * 0.5f,
                      windowWidth, windowHeight);
  if (window_ == nullptr) {
    Release();
    return false;
  }
  window_->color.Set(vmath::Vector3(0.1f, 0.1f, 0.1f));
  // The cells and texts keep their own colours.
  for (ui::Sprite*& cell : cells_) {
    cell = NewSprite(*ui, window_, 0.0f, 0.0f, cellWidth_, cellHeight_);
    if (cell != nullptr) cell->flags &= ~ui::kItemFlagColorFromParent;
  }
  texts_[kHeaderText] = AddText(window_, 0.0f, -72.0f, 48);
  const float side = windowWidth + 8.0f;
  texts_[kSlotText] = AddText(window_, side, 0.0f, 24);
  texts_[kDateText] = AddText(window_, side, 32.0f, 24);
  texts_[kTitleText] = AddText(window_, side, 64.0f, 24);
  texts_[kSubtitleText] = AddText(window_, side, 96.0f, 24);
  texts_[kDetailText] = AddText(window_, side, 128.0f, 16);
  // A mode outside 0 to 3 shows entry 0, which keeps the index within the table.
  if (texts_[kHeaderText] != nullptr) texts_[kHeaderText]->SetText(kModeNames[mode >= 0 && mode <= 3 ? mode : 0]);

  row_ = 0;
  column_ = 0;
  firstRow_ = 0;
  time_ = 0.0f;
  closing_ = false;
  layout_->root->alpha.Set(0.0f);
  layout_->root->alpha.Start(1.0f, kFadeTime, kEasingLinear);
  return true;
}

void SlotGrid::SetThumbnail(int32_t slot, Texture* thumbnail) {
  if (slot >= 0 && slot < kSlotCount) thumbnails_[slot] = thumbnail;
}

bool SlotGrid::InRange(int32_t slot) const {
  // An empty range list allows every slot; otherwise both ends of a range belong to it.
  if (slotList_.rangeCount == 0) return true;
  for (uint32_t i = 0; i < slotList_.rangeCount; ++i) {
    if (slot >= slotList_.ranges[i].first && slot <= slotList_.ranges[i].last) return true;
  }
  return false;
}

void SlotGrid::Select(int32_t slot) {
  const int32_t bounded = std::clamp(slot, 0, kRows * kColumns - 1);
  row_ = bounded / kColumns;
  column_ = bounded % kColumns;
  if (row_ < firstRow_) firstRow_ = row_;
  // Scrolls just far enough to show the cursor's row: with firstRow_ 0, row 6 gives 6 - 6 + 1 = 1,
  // so rows 1 to 6 are in view.
  if (row_ >= firstRow_ + kShownRows) firstRow_ = row_ - kShownRows + 1;
}

void SlotGrid::MoveRow(int32_t step, bool fresh) {
  int32_t row = row_ + step;
  // A fresh step up from slot 3 wraps to row 59, slot 298; a repeated one stays at slot 3.
  if (row < 0) row = fresh ? kRows - 1 : 0;
  if (row >= kRows) row = fresh ? 0 : kRows - 1;
  Select(row * kColumns + column_);
}

void SlotGrid::MoveColumn(int32_t step) {
  // A remainder of a negative number is negative or zero in C++, so kColumns is added before the
  // second one: step -1 from column 0 gives -1, then 4.
  column_ = ((column_ + step) % kColumns + kColumns) % kColumns;
}

void SlotGrid::ShowSlotTexts(const SaveDetail* save, const char* newDataTitle) {
  if (layout_ == nullptr) return;
  char slot[64];
  SafeFormat(slot, sizeof slot, kSlotFormat, {GetSlot()});
  char date[64] = "";
  if (save != nullptr) FormatSlotDate(date, sizeof date, kDateFormat, CommonDialogLayoutParam::kAllDateParts, save->timeKey);
  // The entries follow the order of TextIndex. The header's is null because the loop below starts
  // at kSlotText and leaves the mode name alone.
  const char* values[kTextCount] = {nullptr,
                                    slot,
                                    date,
                                    save != nullptr ? save->title.CStr() : (newDataTitle != nullptr ? newDataTitle : ""),
                                    save != nullptr ? save->subtitle.CStr() : "",
                                    save != nullptr ? save->detail.CStr() : ""};
  // A save outside the ranges shows its slot only.
  const bool hidden = save != nullptr && !InRange(GetSlot());
  for (int32_t i = kSlotText; i < kTextCount; ++i) {
    if (texts_[i] == nullptr) continue;
    texts_[i]->SetText(values[i]);
    texts_[i]->SetHidden(hidden && i != kSlotText);
  }
}

void SlotGrid::Update(float dt) {
  if (layout_ == nullptr) return;
  time_ += dt;
  // Swings between 0.1 and 0.5, one cycle in about 1.57 seconds.
  const float pulse = 0.1f + 0.4f * (0.5f + 0.5f * std::sin(4.0f * time_));
  for (int32_t r = 0; r < kShownRows; ++r) {
    for (int32_t c = 0; c < kColumns; ++c) {
      ui::Sprite* cell = cells_[r * kColumns + c];
      if (cell == nullptr) continue;
      // The sprites stay put and the slots scroll through them: with firstRow_ 10, the sprite at
      // row 2, column 3 shows slot 63.
      const int32_t slot = (firstRow_ + r) * kColumns + c;
      cell->translation.Set(vmath::Vector3(kCellGap + c * (cellWidth_ + kCellGap), kCellGap + r * (cellHeight_ + kCellGap), 0.0f));
      Texture* texture = thumbnails_[slot] != nullptr ? thumbnails_[slot] : newDataIcon_;
      if (texture != nullptr) {
        if (cell->texture != texture) cell->SetTexture(texture, false);
      } else if (cell->texture != nullptr) {
        cell->ClearTexture();
      }
      const bool cursor = slot == GetSlot();
      // The cursor can stand on a slot outside the ranges, which is then dimmed less than its
      // neighbours.
      const float shade = InRange(slot) ? 1.0f : (cursor ? kDimCursorAlpha : kDimAlpha);
      cell->alpha.Set(shade);
      const float bright = cursor ? pulse : 0.0f;
      cell->specular.Set(vmath::Vector3(bright, bright, bright));
    }
  }
}

void SlotGrid::BeginClose() {
  // A second call would start the fade again, so it is ignored while closing.
  if (layout_ == nullptr || closing_) return;
  closing_ = true;
  layout_->root->alpha.Start(0.0f, kFadeTime, kEasingLinear);
}

bool SlotGrid::IsClosed() const {
  // The fade-in finishes too, so a finished alpha alone does not mean closed; closing_ tells the
  // two fades apart.
  return layout_ == nullptr || (closing_ && layout_->root->alpha.IsFinished());
}

void SlotGrid::Release() {
  if (layout_ != nullptr) {
    if (ui::Manager* ui = ui::Manager::GetInstance()) ui->ReleaseLayout(layout_);
  }
  // The item pointers go together with the layout that held the items, while the textures are only
  // forgotten. A repeated call finds no layout, so Open and the destructor can call this in any
  // state.
  layout_ = nullptr;
  window_ = nullptr;
  for (ui::Sprite*& cell : cells_) cell = nullptr;
  for (ui::Text*& text : texts_) text = nullptr;
  for (Texture*& thumbnail : thumbnails_) thumbnail = nullptr;
  newDataIcon_ = nullptr;
  closing_ = false;
}

}  // namespace vrx::savedata
