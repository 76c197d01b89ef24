// The cooking page's choice of a cook among the cook entries and of the number of dishes on a
// count selector of one or two digits.
#include <algorithm>
#include <cstdio>
#include <new>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_notebook.h"
#include "notemenu/notemenu_cook_note.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::notemenu {
namespace {

constexpr float kEntryStep = 124.0f;
constexpr float kEntryCentreX = 925.0f;
constexpr float kEntryHalfStep = 65.0f;
constexpr float kEntryY = 530.0f;
constexpr float kDimmed = 0.5f;
constexpr float kSelectCursorX = 10.0f;
constexpr float kSelectCursorY = 110.0f;
constexpr float kCountCursorY = 65.0f;
constexpr float kDigitCursorLeft = 31.0f;
constexpr float kSelectionCursorTime = 0.1f;
constexpr int32_t kSelectionCursorEasing = 2;
// A frame number for the aptitude icon only: ShowCookers puts it in place of 2 and does not look
// for it among the dish's aptitudes.
constexpr uint8_t kAptitudeUnknownSpecialty = 3;
// Directions: pad codes, stick codes and the key bindings of the menus.
constexpr int32_t kPadUp = 259;
constexpr int32_t kPadRight = 260;
constexpr int32_t kPadDown = 261;
constexpr int32_t kPadLeft = 262;
constexpr int32_t kPadTabPrev = 267;
constexpr int32_t kPadTabNext = 268;
constexpr int32_t kStickUp = 281;
constexpr int32_t kStickRight = 282;
constexpr int32_t kStickDown = 283;
constexpr int32_t kStickLeft = 284;
constexpr int32_t kWheelUp = 289;
constexpr int32_t kWheelDown = 290;
constexpr int32_t kActionMenuUp = 26;
constexpr int32_t kActionMenuDown = 27;
constexpr int32_t kActionMenuLeft = 28;
constexpr int32_t kActionMenuRight = 29;

// Merges the key bits of a pad code, a stick code and a menu action into one byte. The caller
// masks the result with the bit it wants, kKeyPressed for a single step or kKeyRepeat for stepping
// while held. A negative extraPad means there is no fourth source.
uint8_t Direction(int32_t pad, int32_t stick, int32_t action, int32_t extraPad = -1) {
  uint8_t bits = static_cast<uint8_t>(ui::ReadPadCode(pad) | ui::ReadPadCode(stick) |
                                      ui::ReadExtAction(action, ui::kExtKeysAndPad));
  if (extraPad >= 0) bits = static_cast<uint8_t>(bits | ui::ReadPadCode(extraPad));
  return bits;
}

bool PadHeld(int32_t code) { return (ui::ReadPadCode(code) & ui::kKeyHeld) != 0; }

void Place(vrx::ui::Item* item, float x, float y, float z) {
  if (item != nullptr) item->translation.Set(vmath::Vector3(x, y, z));
}

void SetFaceColor(vrx::ui::Item* entry, float value) {
  if (vrx::ui::Item* face = NoteChild(entry, "chara_face")) face->color.Set(vmath::Vector3(value, value, value));
}

}  // namespace

// ---- Cook entries ----

void CookNote::BuildCookEntries() {
  // Entries are appended in table order, and ShowCookers relies on this: it uses the position in
  // entries_ as the index into a dish's aptitudes. The template is a sibling of the holder, so it
  // is looked up through the holder's parent.
  const datatable::NoteMenuTable* table = GetNoteTable();
  vrx::ui::Item* rowTemplate = NoteChild(entryHolder_ != nullptr ? entryHolder_->parent : nullptr, "item_template");
  if (table == nullptr || rowTemplate == nullptr) return;
  for (uint32_t i = 0; i < table->GetCookCharaCount(); ++i) {
    vrx::ui::Item* copy = CloneNoteItem(rowTemplate, entryHolder_, NoteTranslation(rowTemplate));
    if (copy == nullptr) continue;
    auto* entry = new (std::nothrow) CookEntry();
    if (entry == nullptr) continue;
    entry->chrId = table->GetCookChara(i).chrId;
    entry->item = copy;
    // Without a face texture the sprite says so and shows none.
    if (vrx::ui::Sprite* face = NoteSprite(NoteChild(copy, "chara_face"))) {
      face->SetTexture(faces_ != nullptr ? faces_->Find(entry->chrId) : nullptr, true);
    }
    entry->blink = new ui::plugin::BlinkColor(2, true);
    copy->AddPlugin(entry->blink);
    // The mouse stays off until StateSelectCook turns it on, so the faces do not react while the
    // list or the count has the input.
    copy->SetMouseControlEnabled(false);
    entries_.Add(entry);
  }
}

void CookNote::ShowCookers(uint32_t dish) {
  const datatable::NoteMenuTable* table = GetNoteTable();
  // A dish without a cook row leaves the entries as the previous dish placed them.
  const datatable::NoteCookItem* item = table != nullptr ? table->FindCookItem(static_cast<int32_t>(dish)) : nullptr;
  if (item == nullptr) return;
  const auto n = static_cast<int32_t>(entries_.GetCount());
  savedata::Manager* save = savedata::Manager::GetInstance();
  for (int32_t k = 0; k < n; ++k) {
    CookEntry* entry = entries_[static_cast<uint64_t>(k)];
    const uint8_t aptitude = item->GetAptitude(k);
    if (item->category != datatable::NoteCookItem::kSpecialtyOnly) {
      SetNoteShown(entry->item, true);
      // The row is laid out around kEntryCentreX according to the number of cooks. With four
      // entries the first stands at 925 - 65 * 3 = 730 and the next ones at 854, 978 and 1102.
      Place(entry->item, kEntryStep * static_cast<float>(k) + kEntryCentreX - kEntryHalfStep * static_cast<float>(n - 1),
            kEntryY, 0.0f);
    } else if (aptitude == kAptitudeSpecialty) {
      // For a specialty-only dish just the cook with the specialty is shown, at the centre instead
      // of at slot k; the other cooks are hidden below.
      SetNoteShown(entry->item, true);
      Place(entry->item, kEntryCentreX, kEntryY, 0.0f);
    } else {
      SetNoteShown(entry->item, false);
    }
    // The aptitude frame; a cook beyond the row's list, or of another aptitude, keeps its frame.
    if (static_cast<uint32_t>(k) >= item->aptitudeCount || aptitude > kAptitudeSpecialty) continue;
    uint8_t frame = aptitude;
    // A specialty that makes its own item shows frame 3 until the save data has that item as
    // cooked. No save data or a negative item id counts as not cooked, while an id of 0 keeps
    // frame 2.
    if (aptitude == kAptitudeSpecialty && item->specialtyItemId != 0 &&
        (save == nullptr || item->specialtyItemId < 0 || !save->IsItemCooked(static_cast<uint32_t>(item->specialtyItemId)))) {
      frame = kAptitudeUnknownSpecialty;
    }
    if (vrx::ui::Sprite* icon = NoteSprite(NoteChild(entry->item, "icon"))) {
      // The frame is picked by scrolling the icon's texture one unit per frame in the negative
      // direction, so frame 3 is a scroll of -3.
      icon->textureScroll.Set(vrx::Vector2{-static_cast<float>(frame), 0.0f});
    }
  }
}

void CookNote::DimCookFace(uint16_t chrId, bool dim) {
  for (CookEntry* entry : entries_) {
    if (entry->chrId == chrId) SetFaceColor(entry->item, dim ? kDimmed : 1.0f);
  }
}

void CookNote::ResetCookFaces() {
  for (CookEntry* entry : entries_) {
    SetFaceColor(entry->item, 1.0f);
    if (entry->blink != nullptr) entry->blink->stop = true;
  }
}

void CookNote::SetEntriesMouseEnabled(bool enabled) {
  for (CookEntry* entry : entries_) {
    if (entry->item != nullptr) entry->item->SetMouseControlEnabled(enabled);
  }
}

// ---- Choose the cook ----

void CookNote::UpdateCookSelection() {
  const auto n = static_cast<int32_t>(entries_.GetCount());
  // Without entries there is nothing to select, and the clamp below would get an upper bound of
  // -1, under its lower bound.
  if (n == 0) return;
  if ((Direction(kPadLeft, kStickLeft, kActionMenuLeft, kPadTabPrev) & ui::kKeyPressed) != 0) {
    // Both directions wrap: with four cooks, left from 0 goes to 3 and right from 3 goes to 0.
    // Left is tested before right, and the pointer is looked at only when neither was pressed.
    selectedCook_ = selectedCook_ - 1 < 0 ? n - 1 : selectedCook_ - 1;
    sound::PlaySE(kSeNoteCursor);
  } else if ((Direction(kPadRight, kStickRight, kActionMenuRight, kPadTabNext) & ui::kKeyPressed) != 0) {
    selectedCook_ = selectedCook_ + 1 > n - 1 ? 0 : selectedCook_ + 1;
    sound::PlaySE(kSeNoteCursor);
  } else if (entryHolder_ != nullptr) {
    const ui::ListPointer& pointer = ui::GetListPointer();
    for (uint64_t i = 0; i < entryHolder_->children.GetCount(); ++i) {
      if ((pointer.GetItemState(entryHolder_->children[i]) & vrx::ui::kMouseMoved) == 0) continue;
      for (int32_t k = 0; k < n; ++k) {
        // The holder's children and entries_ are separate lists, so the child under the pointer is
        // matched to its entry by item. The first child with the moved bit ends the search,
        // whether or not an entry matches it.
        if (entries_[static_cast<uint64_t>(k)]->item != entryHolder_->children[i]) continue;
        if (k != selectedCook_) sound::PlaySE(kSeNoteCursor);
        selectedCook_ = k;
      }
      break;
    }
  }
  selectedCook_ = std::clamp(selectedCook_, 0, n - 1);
  for (int32_t k = 0; k < n; ++k) {
    CookEntry* entry = entries_[static_cast<uint64_t>(k)];
    // Clearing stop on the selected entry restarts the blink that ResetCookFaces stopped.
    if (entry->blink != nullptr) entry->blink->stop = k != selectedCook_;
  }
  // The cursor is placed from the contents' translation plus the entry's own. This runs on each
  // call, so the cursor follows the entry even when the selection did not change.
  const vmath::Vector3 contents = NoteTranslation(normalContents_);
  const vmath::Vector3 at = NoteTranslation(entries_[static_cast<uint64_t>(selectedCook_)]->item);
  if (commonCursor_ != nullptr) {
    commonCursor_->StartTranslation(
        vmath::Vector3(contents.x + at.x + kSelectCursorX, contents.y + at.y + kSelectCursorY, contents.z),
        kSelectionCursorTime, kSelectionCursorEasing);
  }
}

void CookNote::StateSelectCook(CookNote* self, float) {
  if (self->machine.GetFramesInState() == 0) {
    self->SetPanelMode(kPanelSelectChara);
    // Coming back from the count, the other cooks are still dimmed; this restores them. It has to
    // precede UpdateCookSelection, which sets the selected cook blinking again in the same frame.
    self->ResetCookFaces();
    self->list_->SetTabButtonsVisible(false);
    self->SetEntriesMouseEnabled(true);
  }
  self->UpdateCookSelection();
  if (IsNoteConfirmPressed()) {
    sound::PlaySE(kSeNoteDecide);
    self->machine.ChangeState(kStateSelectCount);
    self->SetEntriesMouseEnabled(false);
  } else if (IsNoteCancelPressed()) {
    sound::PlaySE(kSeNoteCancel);
    self->machine.ChangeState(kStateMain);
    self->SetEntriesMouseEnabled(false);
  }
}

// ---- Choose the count ----

void CookNote::StateSelectCount(CookNote* self, float) {
  const ListItem* row = self->list_->GetCursorRow();
  if (self->machine.GetFramesInState() == 0) {
    self->SetPanelMode(kPanelCookChara);
    vrx::ui::Item* info = NoteChild(NoteChild(self->normalContents_, "specialty_info"), "cook_chara_info");
    vrx::ui::Item* window = NoteChild(info, "count_window");
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
    for (int32_t k = 0; k < static_cast<int32_t>(self->entries_.GetCount()); ++k) {
      const uint16_t chrId = self->entries_[static_cast<uint64_t>(k)]->chrId;
      if (k == self->selectedCook_) {
        const datatable::NameTableData* name = names != nullptr ? names->FindData(chrId) : nullptr;
        // A cook without a name row gets an empty text, so the name of the cook chosen before does
        // not stay on screen.
        SetNoteText(NoteChild(info, "cook_chara_name"), name != nullptr ? name->name : "");
      }
      self->DimCookFace(chrId, k != self->selectedCook_);
    }
    if (self->commonCursor_ != nullptr) {
      const vmath::Vector3 a = NoteTranslation(self->normalContents_);
      const vmath::Vector3 b = NoteTranslation(info);
      const vmath::Vector3 c = NoteTranslation(window);
      // The target adds up the translations of the contents, the info panel and the count window,
      // as each is relative to its parent.
      self->commonCursor_->StartTranslation(vmath::Vector3(a.x + b.x + c.x, a.y + b.y + c.y + kCountCursorY, a.z),
                                            kSelectionCursorTime, kSelectionCursorEasing);
    }
    self->list_->SetTabButtonsVisible(false);
    // The maximum depends on the selected cook as well as the dish, so it is worked out anew on
    // each entry to this state. Without a row under the cursor, dish 0 is asked for.
    if (self->countInput_ != nullptr) self->countInput_->Start(self->GetMaxCookCount(row != nullptr ? row->dishId : 0));
    // The setup frame ends here, so confirm and cancel are first read on the next frame, once the
    // count has been started.
    return;
  }
  CountInput* count = self->countInput_;
  if (count == nullptr) return;
  if (IsNoteConfirmPressed()) {
    // The value is 0 only when Start was given a maximum of 0, and neither the digits nor the
    // jumps can raise it then. The state stays as it is and the input stays active, so cancel
    // still works.
    if (count->value == 0) {
      // Nothing to cook with: no cooking starts.
      sound::PlaySE(kSeNoteRefused);
      return;
    }
    // Update does nothing once active is cleared, which freezes the value for the cooking that
    // follows.
    count->active = false;
    sound::PlaySE(kSeNoteDecide);
    self->machine.ChangeState(kStateCook);
  } else if (IsNoteCancelPressed()) {
    count->active = false;
    sound::PlaySE(kSeNoteCancel);
    const bool specialtyOnly = row != nullptr && row->category == datatable::NoteCookItem::kSpecialtyOnly;
    // A specialty-only dish shows no choice of cooks to go back to, so cancel returns to the list.
    self->machine.ChangeState(specialtyOnly ? kStateMain : kStateSelectCook);
  }
}

CookNote::CountInput::CountInput(vrx::ui::Item* countWindow) : window(countWindow) {
  cursor = NoteFind(window, "cursor");
  value = 0;
  digit = 1;
  minimum = 1;
  maximum = 1;
  digits = 2;
}

// Index 0 is the ones cell "num0" and index 1 the tens cell "num1", one less than the digit
// numbers the cursor uses.
vrx::ui::Item* CookNote::CountInput::Cell(uint32_t index) const {
  char name[16];
  std::snprintf(name, sizeof name, "num%u", static_cast<unsigned>(index));
  return NoteFind(window, name);
}

void CookNote::CountInput::Start(uint32_t newMaximum) {
  // Both cells are hidden first because ShowValue shows the tens cell but does not hide it; after
  // a maximum of 12, a maximum of 5 would otherwise keep the old tens on screen.
  SetNoteShown(Cell(0), false);
  SetNoteShown(Cell(1), false);
  maximum = newMaximum;
  // A maximum of 0 gives the value 0, below minimum, which StateSelectCount takes as nothing to
  // cook.
  value = std::min<uint32_t>(1, maximum);
  digit = 1;
  digits = maximum < 10 ? 1 : 2;
  ShowValue();
  MoveCursor(1);
  active = true;
}

void CookNote::CountInput::ShowValue() {
  // A value of 37 puts 7 in the ones cell and 3 in the tens cell. With a two-digit maximum the
  // tens cell is shown even for values under 10, as 0.
  SetNoteNumber(Cell(0), static_cast<int32_t>(value % 10));
  SetNoteShown(Cell(0), true);
  if (maximum > 9) {
    SetNoteNumber(Cell(1), static_cast<int32_t>((value / 10) % 10));
    SetNoteShown(Cell(1), true);
  }
}

void CookNote::CountInput::MoveCursor(uint32_t newDigit) {
  // Digits count from 1. Only the cursor's picture moves here, keeping its y; the caller sets the
  // digit field itself.
  vrx::ui::Item* cell = Cell(newDigit - 1);
  if (cursor == nullptr || cell == nullptr) return;
  const vmath::Vector3 at = cursor->translation.current;
  cursor->translation.Set(vmath::Vector3(cell->translation.current.x - kDigitCursorLeft, at.y, 0.0f));
}

void CookNote::CountInput::Increase() {
  if (value >= maximum) return;
  const uint32_t unit = digit >= 2 ? 10u : 1u;
  // A step in the tens is cut at the maximum: 8 with a maximum of 12 goes to 12, not 18.
  value = std::min(value + unit, maximum);
  ShowValue();
  sound::PlaySE(kSeNoteCursor);
}

void CookNote::CountInput::Decrease() {
  if (value <= minimum) return;
  const uint32_t unit = digit >= 2 ? 10u : 1u;
  // Comparing before subtracting keeps the unsigned value from wrapping. In the tens, 12 goes to
  // 2, while 10 or less goes to the minimum of 1.
  value = unit < value ? value - unit : minimum;
  ShowValue();
  sound::PlaySE(kSeNoteCursor);
}

void CookNote::CountInput::Update() {
  // At most one action is handled per call, in the order right, left, up, down, pointer, since
  // each branch returns.
  if (!active) return;
  if ((Direction(kPadRight, kStickRight, kActionMenuRight) & ui::kKeyRepeat) != 0) {
    // Right moves from the tens to the ones; already on the ones, it jumps to the minimum. The
    // test is for a greater value, so a value of 0 is not raised to 1.
    if (digit == 1) {
      if (value > minimum) {
        value = minimum;
        ShowValue();
        sound::PlaySE(kSeNoteCursor);
      }
    } else {
      MoveCursor(--digit);
      sound::PlaySE(kSeNoteCursor);
    }
    return;
  }
  if ((Direction(kPadLeft, kStickLeft, kActionMenuLeft) & ui::kKeyRepeat) != 0) {
    // Left on the highest digit jumps to the maximum. With a one-digit maximum the cursor has
    // nowhere to go, so left and right are simply maximum and minimum.
    if (digit == digits) {
      if (value < maximum) {
        value = maximum;
        ShowValue();
        sound::PlaySE(kSeNoteCursor);
      }
    } else {
      MoveCursor(++digit);
      sound::PlaySE(kSeNoteCursor);
    }
    return;
  }
  // The wheel codes are tested for the held bit, the other sources for the repeat bit.
  if ((Direction(kPadUp, kStickUp, kActionMenuUp) & ui::kKeyRepeat) != 0 || PadHeld(kWheelUp)) {
    Increase();
    return;
  }
  if ((Direction(kPadDown, kStickDown, kActionMenuDown) & ui::kKeyRepeat) != 0 || PadHeld(kWheelDown)) {
    Decrease();
    return;
  }
  // The pointer over a cell moves the digit one step toward that cell's.
  const ui::ListPointer& pointer = ui::GetListPointer();
  for (uint32_t k = 0; k < 2; ++k) {
    vrx::ui::Item* cell = NoteChild(window, k == 0 ? "num0" : "num1");
    if (cell == nullptr || (pointer.GetItemState(cell) & vrx::ui::kMouseMoved) == 0) continue;
    // The target is limited to the digits in use, so with a maximum under 10 the tens cell leads
    // to the ones. With at most two digits, the single step below always arrives.
    const uint32_t target = std::min(k + 1, digits);
    const uint32_t before = digit;
    if (digit < target) ++digit;
    if (digit > target) --digit;
    if (digit != before) {
      MoveCursor(digit);
      sound::PlaySE(kSeNoteCursor);
    }
    return;
  }
}

}  // namespace tenvo::notemenu
