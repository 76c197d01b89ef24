/*
 * Queues short messages and plays them out on screen frame by frame. Each push fills an entry and
 * puts it in one of two fixed queues, one for log lines and one for banner notices, stamped from a
 * shared counter so that both can be read back in arrival order. Update steps the line state
 * machine, then the banner. While lines wait, the show state gives the oldest five a row each,
 * slides them in, counts down the oldest and lets it fade out. An entry and its row are tied from
 * SetupRow until the entry is erased; after that the row's own flags carry it through the fade.
 */
#include "ui/panels/ui_system_log.h"

#include <algorithm>

#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_result_dialog.h"
#include "core/datatable/datatable_text_table.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_safe_format.h"
#include "core/text/vrx_utf8.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "item/item_tables.h"
#include "ui/list/ui_item_access.h"

namespace tenvo::ui {
namespace {

// Item flag bit of a rare item: its line gets the gold plate.
constexpr uint32_t kLogRareItemBit = 0x20;
const vmath::Vector3 kLogWhite(1.0f, 1.0f, 1.0f);
// As bytes this is 255, 236, 150: 0.9254902 * 255 = 236 and 0.5882353 * 255 = 150.
const vmath::Vector3 kLogRareColor(1.0f, 0.9254902f, 0.5882353f);

vrx::ui::Text* LogText(vrx::ui::Item* within, const char* name) {
  return FindNamedItemOfKind<vrx::ui::Text>(within, name, vrx::ui::kTextTypeHash);
}

vrx::ui::Number* LogNumber(vrx::ui::Item* within, const char* name) {
  return FindNamedItemOfKind<vrx::ui::Number>(within, name, vrx::ui::kNumberTypeHash);
}

vrx::ui::Sprite* LogSprite(vrx::ui::Item* within, const char* name) {
  return FindNamedItemOfKind<vrx::ui::Sprite>(within, name, vrx::ui::kSpriteTypeHash);
}

// Cell (x, y) of a sheet whose cell (0, 0) is `cell`, at once.
void SetLogCell(vrx::ui::Sprite* sprite, const vmath::Vector4& cell, int32_t x, int32_t y) {
  // z and w of the rectangle are the cell's width and height, so x 0, y 1 moves the rectangle down
  // by one cell height and leaves its size alone.
  if (sprite == nullptr) return;
  sprite->textureRect.x = cell.x + static_cast<float>(x) * cell.z;
  sprite->textureRect.y = cell.y + static_cast<float>(y) * cell.w;
}

void SetLogNumberText(vrx::ui::Number* number, const char* text) {
  if (number == nullptr) return;
  number->text = text;
  // The text is written straight into the field, so the item has to be told to lay itself out
  // again.
  number->layoutNeeded = true;
}

void SetLogHidden(vrx::ui::Item* item, bool hidden) {
  if (item != nullptr) item->SetHidden(hidden);
}

}  // namespace

// ---- Entry array ----

bool SystemLog::EntryArray::PushBack(const Entry& entry) {
  if (count_ >= kCapacity) return false;
  entries_[count_++] = entry;
  return true;
}

// Closes the gap by moving each later entry down one place, which keeps the order. A reference to
// an entry at or after index names a different entry afterwards, so callers must finish with it
// first.
void SystemLog::EntryArray::Erase(uint32_t index) {
  if (index >= count_) return;
  for (uint32_t i = index + 1; i < count_; ++i) entries_[i - 1] = entries_[i];
  --count_;
}

// ---- Construction ----

SystemLog::SystemLog() {
  stateMachine_.user = this;
  stateMachine_.states[kStateIdle] = StateIdle;
  stateMachine_.states[kStateShow] = StateShow;
  stateMachine_.Reset(kStateIdle);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout_ = ui != nullptr ? ui->CreateLayout(kLayoutId, kShownGroupMask, true) : nullptr;
  // Comes after CreateLayout because the banner looks up its items in the owner's layout_.
  announce_ = std::make_unique<Announce>(this);
  vrx::ui::Item* root = layout_ != nullptr ? layout_->root : nullptr;
  log_ = FindNamedItem(root, "log");
  items_ = FindNamedItem(log_, "items");
  vrx::ui::Item* rowTemplate = FindNamedItem(root, "item_template");
  if (items_ == nullptr || rowTemplate == nullptr) return;
  for (Row& row : rows_) {
    row.root = ui->CloneItem(rowTemplate, true);
    // A row without a copy keeps a null root, and StateShow passes over it when it looks for a
    // free row.
    if (row.root == nullptr) continue;
    items_->AddChild(row.root, nullptr);
    row.root->SetHidden(true);
    row.item = FindNamedItem(row.root, "item");
    row.iconStr = LogText(row.item, "icon_str");
    row.name = LogText(row.item, "name");
    row.num = LogNumber(row.item, "num");
    row.base = LogSprite(row.item, "base");
    row.get = LogSprite(row.item, "get");
    row.x = LogNumber(row.item, "x");
    row.tacticalBonus = FindNamedItem(row.root, "tactical_bonus");
    row.tacticalBonusName = LogText(row.tacticalBonus, "name");
    // The untouched rectangles are kept because SetLogCell overwrites textureRect. Cells are
    // always counted from these, so reusing a row does not add one offset to another.
    if (row.base != nullptr) row.baseCell = row.base->textureRect;
    if (row.get != nullptr) row.getCell = row.get->textureRect;
  }
  SetLogHidden(log_, true);
}

SystemLog::~SystemLog() {
  // The banner points at items of the layout, so it goes before the layout is released.
  announce_.reset();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout_ != nullptr) ui->ReleaseLayout(layout_);
  layout_ = nullptr;
}

// ---- Queues ----

bool SystemLog::Push(EntryArray& queue, Entry& entry) {
  // The stamp must be set before PushBack, which stores a copy. The counter advances only after
  // success, so a refused entry uses up no number.
  entry.sequence = nextSequence_;
  if (!queue.PushBack(entry)) {
    VRX_LOG(3, "ui::SystemLog: the queue is full, an entry of kind %d was dropped", entry.kind);
    return false;
  }
  ++nextSequence_;
  return true;
}

bool SystemLog::PushEntry(int32_t itemId, int32_t count, bool fromBattle, int32_t layer) {
  Entry entry;
  entry.kind = kKindItem;
  entry.a = itemId;
  entry.b = count;
  entry.flag = fromBattle;
  entry.timer = kDisplaySeconds;
  entry.layer = layer;
  return Push(lines_, entry);
}

bool SystemLog::PushTacticalBonus(int32_t bonusId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::BattleSysTable* table = tables != nullptr ? tables->GetBattleSysTable() : nullptr;
  // A negative id is stopped before the cast, which would turn -1 into 4294967295.
  const datatable::TacticalBonusRow* row =
      table != nullptr && bonusId >= 0 ? table->GetTacticalBonus(static_cast<uint32_t>(bonusId)) : nullptr;
  if (row == nullptr) {
    VRX_LOG(3, kMessageTacticalBonusNotFound, bonusId);
    return false;
  }
  Entry entry;
  entry.kind = kKindTacticalBonus;
  // Only the pointer is queued, so the table's text has to stay loaded until the row has been
  // filled.
  entry.bonusName = row->name;
  entry.timer = kDisplaySeconds;
  return Push(lines_, entry);
}

bool SystemLog::PushGain(int32_t kind, int32_t amount) {
  // The kind selects picture and caption in SetupRow, so anything but CP and EP is turned away
  // without a message.
  if (kind != kKindCP && kind != kKindEP) return false;
  Entry entry;
  entry.kind = kind;
  entry.a = amount;
  entry.timer = kDisplaySeconds;
  return Push(lines_, entry);
}

bool SystemLog::PushText(const char* text) {
  Entry entry;
  entry.kind = kKindText;
  const char* source = text != nullptr ? text : "";
  // At most 2047 bytes are copied, which leaves room for the terminator in the 2048-byte array. A
  // null text is queued as an empty one.
  const std::size_t length = vrx::GetUTF8PrefixLength(source, kTextCapacity - 1);
  std::copy(source, source + length, entry.text);
  entry.text[length] = '\0';
  return Push(notices_, entry);
}

// The timer stays at 0 here, since notices count the time shown upwards while lines count down
// from kDisplaySeconds.
bool SystemLog::PushNotice(int32_t kind, int32_t a) {
  Entry entry;
  entry.kind = kind;
  entry.a = a;
  return Push(notices_, entry);
}

bool SystemLog::Locate(uint32_t skip, const EntryArray** queue, uint32_t* index) const {
  if (skip >= GetCount()) return false;
  uint32_t line = 0;
  uint32_t notice = 0;
  for (;;) {
    const bool takeLine = line < lines_.GetCount() &&
                          (notice >= notices_.GetCount() || lines_[line].sequence < notices_[notice].sequence);
    if (skip == 0) {
      *queue = takeLine ? &lines_ : &notices_;
      *index = takeLine ? line : notice;
      return true;
    }
    --skip;
    if (takeLine) {
      ++line;
    } else {
      ++notice;
    }
  }
}

const SystemLog::Entry* SystemLog::GetEntry(uint32_t i) const {
  const EntryArray* queue = nullptr;
  uint32_t index = 0;
  return Locate(i, &queue, &index) ? &(*queue)[index] : nullptr;
}

bool SystemLog::Take(Entry* entry) {
  const EntryArray* queue = nullptr;
  uint32_t index = 0;
  if (entry == nullptr || !Locate(0, &queue, &index)) return false;
  // Locate hands out a const pointer; comparing it with the members gives the writable queue
  // without a cast.
  EntryArray& owned = queue == &lines_ ? lines_ : notices_;
  *entry = owned[index];
  // The row is released before the entry goes, because the entry holds the link to it. Otherwise
  // the row would stay in use with no line to end it. It vanishes at once, without the fade.
  if (owned[index].row != nullptr) FreeRow(*owned[index].row);
  owned.Erase(index);
  return true;
}

// ---- Clearing ----

void SystemLog::FreeRow(Row& row) {
  row.leaving = false;
  row.inUse = false;
  SetLogHidden(row.root, true);
}

void SystemLog::FreeAllRows() {
  for (Row& row : rows_) FreeRow(row);
}

void SystemLog::SetGroupMask(uint32_t mask) {
  layoutGroupMask = mask;
  if (layout_ != nullptr) layout_->groupMask = mask;
}

// The rows are freed together with the lines, as no entry is left to release them. The arrival
// counter is not reset and simply runs on.
void SystemLog::Clear() {
  lines_.Clear();
  FreeAllRows();
  closed = 0;
  notices_.Clear();
  announce_->Reset();
  SetGroupMask(kShownGroupMask);
  stateMachine_.Reset(kStateIdle);
}

void SystemLog::Close() {
  closed = 1;
  announce_->Interrupt();
  SetGroupMask(kClosedGroupMask);
}

// Unlike Clear, this leaves the closing flag and the group mask as they are.
void SystemLog::ClearLines() {
  lines_.Clear();
  FreeAllRows();
  stateMachine_.Reset(kStateIdle);
  announce_->Interrupt();
}

void SystemLog::ShowLayout() {
  closed = 0;
  SetGroupMask(kShownGroupMask);
}

// ---- States ----

void SystemLog::Update(float dt) {
  stateMachine_.Update(dt);
  announce_->Update(dt);
}

// Without a battle manager or a dialog nothing is held, and battle lines time out like the others.
bool SystemLog::ResultHoldsRewards() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  const battle::ResultDialog* dialog = battles != nullptr ? battles->resultDialog : nullptr;
  return dialog != nullptr && dialog->IsInOrEntering(kFirstHoldingResultState, kLastHoldingResultState);
}

void SystemLog::StateIdle(SystemLog* self, float) {
  if (self->stateMachine_.GetFramesInState() == 0) SetLogHidden(self->log_, true);
  // Without its layout the log has no rows: the lines only wait in the queue.
  if (self->lines_.GetCount() > 0 && self->items_ != nullptr) self->stateMachine_.ChangeState(kStateShow);
}

// Walks the visible lines from newest to oldest, so slot 0 is the newest and older lines stand at
// higher slots. Lines past the fifth stay queued until an older one leaves. Say A stands in slot 0
// when B and C arrive: C takes slot 0, B slot 1, and A moves by two to slot 2, at y -50 * 2 =
// -100.
void SystemLog::StateShow(SystemLog* self, float dt) {
  if (self->stateMachine_.GetFramesInState() == 0) SetLogHidden(self->log_, false);
  EntryArray& lines = self->lines_;
  int32_t n = static_cast<int32_t>(std::min(lines.GetCount(), kRowCount));
  self->shownCount_ = n;
  // Taken before the loop, so the log goes idle only after a frame that began with no lines.
  const bool shownNone = n == 0;
  int32_t newRows = 0;
  int32_t slot = 0;
  for (int32_t i = n - 1; i >= 0; --i) {
    Entry& entry = lines[static_cast<uint32_t>(i)];
    if (entry.state == 0) {
      Row* row = nullptr;
      for (Row& candidate : self->rows_) {
        if (!candidate.inUse && candidate.root != nullptr) {
          row = &candidate;
          break;
        }
      }
      // All rows can be taken while an erased line is still fading. The entry then stays in state
      // 0 and tries again next frame, and older lines are not moved until it has its row.
      if (row != nullptr) {
        row->inUse = true;
        row->leaving = false;
        row->root->SetHidden(false);
        if (!self->SetupRow(*row, entry, slot)) {
          // A line that cannot be shown gives its place to the next older one.
          self->FreeRow(*row);
          // Erasing here does not upset the loop: the entries that move down are newer ones
          // already handled or ones beyond this frame's range. The slot is not advanced, so the
          // next older line takes it.
          lines.Erase(static_cast<uint32_t>(i));
          --n;
          continue;
        }
        ++newRows;
      }
    } else if (newRows > 0) {
      // Slots are shifted by the rows added this frame, and the glide restarts towards the new
      // place.
      entry.slot += newRows;
      entry.row->root->StartTranslation(vmath::Vector3(0.0f, kPitch * static_cast<float>(entry.slot), 0.0f),
                                        kGlideSeconds, kGlideEasing);
    }
    ++slot;
    // From state 1 on entry.row is set, because SetupRow writes both together, so it can be used
    // here without a check.
    if (entry.state == 1) {
      if (entry.row->root->translation.IsFinished()) entry.state = 2;
    } else if (entry.state == 2 && i == 0) {
      if (entry.timer <= 0.0f) {
        vrx::ui::Item* root = entry.row->root;
        root->alpha.Start(0.0f, kGlideSeconds, kGlideEasing);
        root->StartTranslation(root->translation.current + vmath::Vector3(kLeaveDistance, 0.0f, 0.0f), kGlideSeconds,
                               kGlideEasing);
        // The row must be marked before the erase, which puts the next line in the place that
        // entry refers to.
        entry.row->leaving = true;
        lines.Erase(0);
      } else if (!(entry.kind == kKindItem && entry.flag && ResultHoldsRewards())) {
        entry.timer -= dt;
      }
    }
  }
  bool leavingActive = false;
  for (Row& row : self->rows_) {
    if (!row.leaving) continue;
    // The entry is already gone, so the leaving flag alone keeps track of this row. It stays in
    // use until the fade ends, so that no new line takes it halfway.
    if (row.root->alpha.IsFinished()) {
      self->FreeRow(row);
    } else {
      leavingActive = true;
    }
  }
  // Idle hides the whole log, which would cut off a fade still running.
  if (shownNone && !leavingActive) self->stateMachine_.ChangeState(kStateIdle);
}

// Fills a free row and starts its slide-in. Rows are reused, so colour, plate cell and visibility
// are first put back to their defaults. False means the item id is unknown; the entry is then
// still untouched and StateShow drops it.
bool SystemLog::SetupRow(Row& row, Entry& entry, int32_t slot) {
  SetLogHidden(row.item, true);
  if (row.name != nullptr) row.name->color.Set(kLogWhite);
  SetLogCell(row.base, row.baseCell, 0, 0);
  SetLogHidden(row.get, false);
  SetLogHidden(row.tacticalBonus, true);
  char text[kTextCapacity];
  switch (entry.kind) {
    case kKindItem: {
      const datatable::ItemTableData* item = item::Tables::FindItem(static_cast<uint32_t>(entry.a));
      if (item == nullptr) return false;
      SetLogHidden(row.item, false);
      const item::Manager* items = item::Manager::GetInstance();
      vrx::SafeFormat(text, sizeof(text), "<I%d>", {items != nullptr ? items->GetIconId(item) : 0u});
      if (row.iconStr != nullptr) row.iconStr->SetText(text);
      if (row.name != nullptr) row.name->SetText(item->name != nullptr ? item->name : "");
      if (row.num != nullptr) row.num->SetValue(entry.b);
      SetLogNumberText(row.x, "x");
      // The mark's sheet has the battle picture one cell below the field one.
      SetLogCell(row.get, row.getCell, 0, entry.flag ? 1 : 0);
      if ((item->attributes & kLogRareItemBit) != 0) {
        SetLogCell(row.base, row.baseCell, 0, 1);
        if (row.name != nullptr) row.name->color.Set(kLogRareColor);
      }
      break;
    }
    case kKindTacticalBonus:
      SetLogHidden(row.tacticalBonus, false);
      if (row.tacticalBonusName != nullptr) row.tacticalBonusName->SetText(entry.bonusName != nullptr ? entry.bonusName : "");
      break;
    case kKindCP:
    case kKindEP: {
      SetLogHidden(row.item, false);
      SetLogHidden(row.get, true);
      vrx::SafeFormat(text, sizeof(text), "<I%d>", {entry.kind == kKindCP ? kCPPicture : kEPPicture});
      if (row.iconStr != nullptr) row.iconStr->SetText(text);
      if (row.name != nullptr) {
        row.name->strKeyHash = entry.kind == kKindCP ? kCPCaptionHash : kEPCaptionHash;
        const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
        if (ui != nullptr && ui->textDefaults.textTable != nullptr) {
          row.name->SetText(ui->textDefaults.textTable->GetText(row.name->strKeyHash));
        }
      }
      if (row.num != nullptr) row.num->SetValue(entry.a);
      SetLogNumberText(row.x, "+");
      break;
    }
    default:
      break;
  }
  const float y = kPitch * static_cast<float>(slot);
  // A glide of zero seconds places the row at the left start at once; the second call then glides
  // it from there to x 0 at the same height.
  row.root->StartTranslation(vmath::Vector3(kSlideFromX, y, 0.0f), 0.0f, 0);
  row.root->StartTranslation(vmath::Vector3(0.0f, y, 0.0f), kGlideSeconds, kGlideEasing);
  // Set puts the alpha at 0 first, so the fade-in starts from invisible whatever the row's last
  // use left behind.
  row.root->alpha.Set(0.0f);
  row.root->alpha.Start(1.0f, kGlideSeconds, kGlideEasing);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (entry.layer == -1) {
    // A reused row may still carry another line's layer, so the flag is set or cleared each time,
    // and here the layout root's current layer is copied as well.
    row.root->flags |= vrx::ui::kItemFlagInheritRenderLayer;
    if (layout_ != nullptr && layout_->root != nullptr) {
      row.root->renderLayerId = layout_->root->renderLayerId;
      row.root->renderLayerIndex = layout_->root->renderLayerIndex;
    }
  } else {
    row.root->flags &= ~vrx::ui::kItemFlagInheritRenderLayer;
    if (ui != nullptr && ui->FindRenderLayerIndex(entry.layer) >= 0) row.root->SetRenderLayer(entry.layer);
  }
  // These three are written together: a state other than 0 tells StateShow that row and slot are
  // valid.
  entry.state = 1;
  entry.row = &row;
  entry.slot = slot;
  return true;
}

}  // namespace tenvo::ui
