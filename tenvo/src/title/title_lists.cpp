/*
 * Fills two title lists from a UI layout and answers their cursor events. The constructors look
 * rows up by name, and each row takes its UI item out of the layout and deletes it in its
 * destructor. Focus is shown by shifting the texture x of the row's base sprite. ListMenuBase
 * reports moves and decisions through OnNotify, which plays the sounds; on the difficulty list it
 * also sends a highlight to the new row, closed and faded, and Update reopens it there with that
 * row's help text.
 */
#include "title/title_lists.h"

#include <new>

#include "core/datatable/datatable_text_table.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sheet_item.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_saveload_state.h"
#include "sound/sound_manager.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::title {
namespace {

// A name's position becomes its row's command, later compared with kContinue, kNewGame and kExit,
// so reordering the names changes what the rows do.
constexpr const char* kTitleCommandRows[TopMenu::kCommandCount] = {"continue", "new_game", "load_game", "system", "exit"};
// The position becomes the row's difficulty and also indexes kHelpKeys, so both arrays must keep
// the same order.
constexpr const char* kTitleDifficultyRows[DifficultMenu::kDifficultyCount] = {"very_easy", "easy", "normal", "hard",
                                                                          "nightmare"};
// The base sprite's texture x unfocused and focused.
constexpr float kTitleRowUvX = 870.0f;
constexpr float kTitleFocusedRowUvX = 1378.0f;
constexpr int32_t kTitleBlinkMode = 1;

constexpr int32_t kTitleSoundDecide = 10000;
constexpr int32_t kTitleSoundCancel = 10001;
constexpr int32_t kTitleSoundCursor = 10002;
constexpr int32_t kTitleSoundRefuse = 10019;

// The type hash is checked before the cast, so an item of another kind gives null and the row
// merely lacks the focus shift.
vrx::ui::Sprite* TitleRowSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                              : nullptr;
}

// Takes a row item out of the layout; the list's row holder takes it in.
vrx::ui::Item* TitleDetach(vrx::ui::Item* item) {
  // The row's destructor deletes this item, so the old parent must not keep it as a child.
  if (item != nullptr && item->parent != nullptr) item->parent->RemoveChild(item);
  return item;
}

void TitleSetUvX(vrx::ui::Sprite* sprite, float x) {
  if (sprite != nullptr) sprite->textureRect.x = x;
}

void TitleHideBelow(vrx::ui::Item* root, const char* name) {
  if (vrx::ui::Item* item = root != nullptr ? root->Find(name, vrx::ui::kFindWholeTree, false) : nullptr) {
    item->SetHidden(true);
  }
}

vrx::audio::PlayId TitlePlaySE(int32_t id) {
  sound::Manager* sound = sound::Manager::GetInstance();
  return sound != nullptr ? sound->PlaySE(id) : vrx::audio::kNoPlayId;
}

// The height of a sized item (sprite or window); nothing for other kinds.
void TitleSetItemHeight(vrx::ui::Item* item, float height) {
  if (item == nullptr) return;
  if (item->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
    static_cast<vrx::ui::Sprite*>(item)->height = height;
  } else if (item->GetTypeHash() == vrx::ui::kWindowTypeHash) {
    static_cast<vrx::ui::Window*>(item)->height = height;
  }
}

}  // namespace

// ---- Command list ----

TopMenu::Item::Item(vrx::ui::Item* rowItem, int32_t rowCommand) : command(rowCommand), root(TitleDetach(rowItem)) {
  base = TitleRowSprite(root != nullptr ? root->Find("base", vrx::ui::kFindWholeTree, false) : nullptr);
  TitleSetUvX(base, kTitleRowUvX);
  if (base != nullptr) {
    blink = new (std::nothrow) ui::plugin::BlinkColor(kTitleBlinkMode, true);
    if (blink != nullptr) base->AddPlugin(blink);
  }
}

TopMenu::Item::~Item() { delete root; }

void TopMenu::Item::OnFocus() {
  TitleSetUvX(base, kTitleFocusedRowUvX);
  if (blink != nullptr) blink->stop = false;
}

void TopMenu::Item::OnUnfocus() {
  TitleSetUvX(base, kTitleRowUvX);
  if (blink != nullptr) blink->stop = true;
}

TopMenu::TopMenu(vrx::ui::Item* mainItem) {
  if (!SetupList(mainItem, kVisibleRows, kRowPitch)) return;
  for (int32_t command = 0; command < kCommandCount; ++command) {
    vrx::ui::Item* rowItem = mainItem->Find(kTitleCommandRows[command], vrx::ui::kFindWholeTree, false);
    // A missing row is skipped, which shifts the later indices: without "continue", "new_game"
    // sits at index 0 but keeps command 1. That is why rows are found by command and not by index.
    if (rowItem == nullptr) continue;
    if (Item* row = new (std::nothrow) Item(rowItem, command)) AddItem(row);
  }
  TitleHideBelow(mainItem, "ps");
  TitleHideBelow(mainItem, "nx");
}

TopMenu::~TopMenu() { ClearItems(); }

TopMenu::Item* TopMenu::FindCommand(int32_t command) const {
  for (ui::ListMenuItem* row : rows) {
    if (static_cast<Item*>(row)->command == command) return static_cast<Item*>(row);
  }
  return nullptr;
}

void TopMenu::Open(uint32_t openFlags) {
  int32_t start = kNewGame;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const savedata::SaveLoadState* flow = save != nullptr ? &save->saveLoad : nullptr;
  if (flow == nullptr || flow->foundSlot < 0) {
    if (Item* row = FindCommand(kContinue)) {
      row->flags |= ui::ListMenuItem::kFlagNotSelectable | ui::ListMenuItem::kFlagGreyed;
      row->Refresh();
    }
  } else {
    // Clear data newer than the latest save moves the start to new game: time keys of 200 against
    // 150 do so, while equal keys stay on continue.
    const bool newerClear = flow->clearDataFound && flow->clearDetail.timeKey > flow->latestDetail.timeKey;
    start = newerClear ? kNewGame : kContinue;
  }
  int32_t cursor = 0;
  for (int32_t i = 0; i < GetRowCount(); ++i) {
    // Unfocusing the rows first gives them the plain texture and stops their blinking, so a single
    // row looks focused afterwards.
    rows[i]->OnUnfocus();
    if (static_cast<Item*>(rows[i])->command == start) cursor = i;
  }
  SetCursorIndex(cursor, -1, false);
  if (ui::ListMenuItem* row = GetCursorItem()) row->OnFocus();
  ListMenuBase::Open(openFlags);
}

void TopMenu::OnNotify(int32_t kind) {
  switch (kind) {
    case kNotifyCursorMoved: TitlePlaySE(kTitleSoundCursor); break;
    case kNotifyDecided: {
      const vrx::audio::PlayId played = TitlePlaySE(kTitleSoundDecide);
      const auto* row = static_cast<const Item*>(GetCursorItem());
      // Other commands leave decideSound as it was; without a sound manager it becomes kNoPlayId.
      if (row != nullptr && row->command == kExit) decideSound = played;
      break;
    }
    case kNotifyRefused: TitlePlaySE(kTitleSoundRefuse); break;
    case kNotifyCancelled: TitlePlaySE(kTitleSoundCancel); break;
    default: break;
  }
}

// ---- Difficulty list ----

DifficultMenu::Item::Item(vrx::ui::Item* rowItem, int32_t rowDifficulty)
    : difficulty(rowDifficulty), root(TitleDetach(rowItem)) {
  base = TitleRowSprite(root != nullptr ? root->Find("base", vrx::ui::kFindWholeTree, false) : nullptr);
  TitleSetUvX(base, kTitleRowUvX);
}

DifficultMenu::Item::~Item() { delete root; }

void DifficultMenu::Item::OnFocus() { TitleSetUvX(base, kTitleFocusedRowUvX); }

void DifficultMenu::Item::OnUnfocus() { TitleSetUvX(base, kTitleRowUvX); }

DifficultMenu::DifficultMenu(vrx::ui::Item* difficultyItem) {
  // Allocated before the early return below and possibly null, so each use of highlight tests it
  // first.
  highlight = new (std::nothrow) Highlight();
  if (highlight != nullptr) highlight->owner = this;
  if (!SetupList(difficultyItem, kVisibleRows, kRowPitch)) return;
  for (int32_t difficulty = 0; difficulty < kDifficultyCount; ++difficulty) {
    vrx::ui::Item* rowItem = difficultyItem->Find(kTitleDifficultyRows[difficulty], vrx::ui::kFindWholeTree, false);
    if (rowItem == nullptr) continue;
    if (Item* row = new (std::nothrow) Item(rowItem, difficulty)) AddItem(row);
  }
  if (highlight != nullptr) {
    highlight->cursor = difficultyItem->Find("cursor", vrx::ui::kFindWholeTree, false);
    if (highlight->cursor != nullptr) {
      highlight->base = highlight->cursor->Find("base", 1, false);
      vrx::ui::Item* text = highlight->cursor->Find("text", 1, false);
      if (text != nullptr && text->GetTypeHash() == vrx::ui::kTextTypeHash) {
        highlight->text = static_cast<vrx::ui::Text*>(text);
      }
    }
  }
  // Has to come after the cursor lookup, because it places highlight->cursor on the chosen row.
  StartOnNormal();
}

DifficultMenu::~DifficultMenu() {
  ClearItems();
  delete highlight;
}

void DifficultMenu::StartOnNormal() {
  int32_t cursor = 0;
  for (int32_t i = 0; i < GetRowCount(); ++i) {
    rows[i]->OnUnfocus();
    if (static_cast<Item*>(rows[i])->difficulty == kNormal) cursor = i;
  }
  SetCursorIndex(cursor, -1, false);
  if (ui::ListMenuItem* row = GetCursorItem()) row->OnFocus();
  // Time 0 places the highlight at once instead of gliding from an older row.
  MoveHighlight(0.0f);
}

void DifficultMenu::Open(uint32_t openFlags) {
  ListMenuBase::Open(openFlags);
  StartOnNormal();
}

void DifficultMenu::Update(float dt) {
  ListMenuBase::Update(dt);
  // While input is off the highlight's height and text are left as they are; the list itself goes
  // on updating.
  if (inputEnabled) UpdateHighlight(dt);
}

void DifficultMenu::OnNotify(int32_t kind) {
  switch (kind) {
    case kNotifyCursorMoved:
      TitlePlaySE(kTitleSoundCursor);
      MoveHighlight(kMoveTime);
      break;
    case kNotifyDecided: TitlePlaySE(kTitleSoundDecide); break;
    case kNotifyRefused: TitlePlaySE(kTitleSoundRefuse); break;
    case kNotifyCancelled: TitlePlaySE(kTitleSoundCancel); break;
    default: break;
  }
}

void DifficultMenu::MoveHighlight(float time) {
  if (highlight == nullptr || highlight->cursor == nullptr) return;
  ui::ListMenuItem* row = GetCursorItem();
  vrx::ui::Item* rowItem = row != nullptr ? row->GetItem() : nullptr;
  if (rowItem != nullptr) highlight->cursor->StartTranslation(rowItem->translation.current, time, vrx::kEasingLinear);
  // A target of 0 is also the mark by which UpdateHighlight knows that the highlight has still to
  // reopen.
  highlight->cursor->alpha.Start(0.0f, time, vrx::kEasingLinear);
  if (highlight->text != nullptr) highlight->text->alpha.Start(0.0f, time, vrx::kEasingLinear);
  if (time <= 0.0f) highlight->height.Set(kClosedHeight);
  highlight->height.Start(kClosedHeight, time, vrx::kEasingQuadraticOut);
}

void DifficultMenu::UpdateHighlight(float dt) {
  if (highlight == nullptr || highlight->cursor == nullptr) return;
  vrx::ui::Item* cursor = highlight->cursor;
  // Runs once per move: the start below raises the alpha target to 1, so the test fails until
  // MoveHighlight sets it back to 0. A move during the reopening therefore closes the highlight
  // again from wherever it is.
  if (cursor->translation.IsFinished() && cursor->alpha.target <= 0.0f) {
    cursor->alpha.Start(1.0f, kMoveTime, vrx::kEasingLinear);
    if (highlight->text != nullptr) highlight->text->alpha.Start(1.0f, kMoveTime, vrx::kEasingLinear);
    highlight->height.Start(kOpenHeight, kMoveTime, vrx::kEasingQuadraticOut);
    const auto* row = static_cast<const Item*>(GetCursorItem());
    // The range test guards the kHelpKeys lookup. The text changes here because its fade-out took
    // the same time as the glide, so the old words are no longer visible.
    if (highlight->text != nullptr && row != nullptr && row->difficulty >= 0 && row->difficulty < kDifficultyCount) {
      highlight->text->strKeyHash = kHelpKeys[row->difficulty];
      const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
      const vrx::datatable::TextTable* table = ui != nullptr ? ui->textDefaults.textTable : nullptr;
      if (table != nullptr) {
        const char* text = table->GetText(highlight->text->strKeyHash);
        // A key without text clears the old help instead of leaving another row's words.
        highlight->text->SetText(text != nullptr ? text : "");
      }
    }
  }
  // The height is the highlight's own animated value, so it is advanced here and copied to the
  // item on each call; a missing base or one of another kind is skipped.
  highlight->height.Update(dt);
  TitleSetItemHeight(highlight->base, highlight->height.current);
}

}  // namespace tenvo::title
