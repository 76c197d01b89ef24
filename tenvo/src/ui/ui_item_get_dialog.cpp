/*
 * Gives a list of items and mira to the save data, lists the items as cloned rows of a layout and
 * then plays the dialog through opening, shown and closing. Open does all the giving before the
 * first animation, so the states deal only with sounds, clips and the confirmation. Update stores
 * the input before it steps the state machine, because StateShown reads it in that same step. The
 * layout passed to the constructor is released by the destructor.
 */
#include "ui/ui_item_get_dialog.h"

#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "item/item_manager.h"
#include "item/item_tables.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"

namespace tenvo::ui {
namespace {

constexpr int32_t kSearchDepth = 64;

void PlaySound(int32_t id) {
  if (const sound::Manager* sounds = sound::Manager::GetInstance()) sounds->PlaySE(id);
}

vrx::ui::Item* FindElement(vrx::ui::Item* root, const char* name) {
  return root != nullptr ? root->Find(name, kSearchDepth, false) : nullptr;
}

}  // namespace

ItemGetDialog::ItemGetDialog(vrx::ui::Layout* dialogLayout) : layout(dialogLayout) {
  stateMachine.user = this;
  stateMachine.states[kStateOpening] = StateOpening;
  stateMachine.states[kStateShown] = StateShown;
  stateMachine.states[kStateClosing] = StateClosing;
  // Current and requested are set to the same state, so no change is pending until Open asks for
  // one.
  stateMachine.stack[0].current = kStateIdle;
  stateMachine.stack[0].requested = kStateIdle;
}

ItemGetDialog::~ItemGetDialog() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout != nullptr) ui->ReleaseLayout(layout);
  layout = nullptr;
}

bool ItemGetDialog::Open(const ItemGetEntry* entries, uint32_t count, uint32_t options) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || entries == nullptr || count == 0) {
    stateMachine.ChangeState(kStateFinished);
    return false;
  }
  const item::Manager* items = item::Manager::GetInstance();
  // Checking is a pass of its own ahead of the giving: if the second of two items is refused, the
  // first has not been added yet.
  for (uint32_t i = 0; i < count; ++i) {
    // An entry with mira is mira only; its item and count are ignored in both passes.
    if (entries[i].mira != 0) continue;
    const uint32_t id = static_cast<uint32_t>(entries[i].item);
    const datatable::ItemTableData* row = item::Tables::FindItem(id);
    if (row == nullptr) {
      VRX_LOG(3, kMessageItemNotFound, entries[i].item);
      continue;
    }
    // A negative count is checked as 0, since the cast to unsigned would turn it into a huge
    // number.
    const uint32_t n = static_cast<uint32_t>(entries[i].count > 0 ? entries[i].count : 0);
    // With the option set and no item manager the limit cannot be checked, so the list is refused.
    if ((options & kOptionCheckLimit) != 0 && (items == nullptr || !items->CanAddItem(row, n))) {
      stateMachine.ChangeState(kStateFinished);
      return false;
    }
  }
  entries_.assign(entries, entries + count);
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  float offset = 0.0f;
  for (const ItemGetEntry& entry : entries_) {
    if (entry.mira != 0) {
      save->AddMira(entry.mira);
      mira = entry.mira;
      continue;
    }
    const datatable::ItemTableData* row = item::Tables::FindItem(static_cast<uint32_t>(entry.item));
    // Already logged in the first pass. Skipped and mira entries do not advance the offset, so the
    // rows stay without gaps.
    if (row == nullptr) continue;
    save->AddItem(static_cast<uint32_t>(entry.item), entry.count);
    AddRow(row->name, offset);
    offset += kRowHeight;
    ++rowCount_;
  }
  if (vrx::ui::Item* info = FindElement(root, "info")) info->SetHidden(rowCount_ != 1);
  if (rowCount_ == 0) {
    // Mira alone has been given; its message through the message window comes with the dialog's mira step.
    stateMachine.ChangeState(kStateFinished);
    // A list of mira alone returns true although the dialog goes straight to finished.
    return mira != 0;
  }
  stateMachine.ChangeState(kStateOpening);
  return true;
}

// Runs after the item has been given, so a layout without the template or the list costs only the
// displayed row.
void ItemGetDialog::AddRow(const char* name, float offset) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  vrx::ui::Item* rowTemplate = FindElement(root, "item_template");
  vrx::ui::Item* list = FindElement(root, "items");
  if (ui == nullptr || rowTemplate == nullptr || list == nullptr) return;
  vrx::ui::Item* row = ui->CloneItem(rowTemplate, true);
  if (row == nullptr) return;
  // The clone is unhidden on its own, so the template can stay hidden.
  row->SetHidden(false);
  row->flags |= kRowFlag;
  row->StartTranslation(vmath::Vector3(0.0f, offset, 0.0f), 0.0f, 0);
  vrx::ui::Item* text = FindElement(row, "name");
  // The cast below is unchecked, so the kind has to be confirmed first.
  if (text != nullptr && text->GetTypeHash() == vrx::ui::kTextTypeHash) {
    static_cast<vrx::ui::Text*>(text)->SetText(name != nullptr ? name : "");
  }
  list->AddChild(row, nullptr);
}

void ItemGetDialog::Update(float dt, uint8_t confirm) {
  confirm_ = confirm;
  stateMachine.Update(dt);
}

// Starts the clip in a state's first frame and afterwards only reports whether it still runs.
// Without a layout it returns false, so opening and closing pass without animation.
bool ItemGetDialog::ClipRunning(const char* clip) {
  if (layout == nullptr) return false;
  if (stateMachine.GetFramesInState() == 0) {
    layout->visible = 1;
    layout->PlayAnimationClip(clip);
  }
  return layout->IsAnimationClipPlaying(clip);
}

void ItemGetDialog::StateOpening(ItemGetDialog* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) PlaySound(kSoundOpen);
  // ClipRunning must stay on the left: with the frame test first, frame 0 would skip the call and
  // the clip would never start. The frame test keeps the state from ending in the frame that
  // starts the clip.
  if (!self->ClipRunning("in") && self->stateMachine.GetFramesInState() > 0) {
    self->stateMachine.ChangeState(kStateShown);
  }
}

void ItemGetDialog::StateShown(ItemGetDialog* self, float) {
  // Only the input of the current step counts; a press during the opening has been overwritten by
  // the time this state runs.
  if ((self->confirm_ & kInputPressed) == 0) return;
  PlaySound(kSoundConfirm);
  self->stateMachine.ChangeState(kStateClosing);
}

// The closing state does not look at the input, so further presses neither shorten nor restart it.
void ItemGetDialog::StateClosing(ItemGetDialog* self, float) {
  if (!self->ClipRunning("out") && self->stateMachine.GetFramesInState() > 0) {
    // The mira message after the list comes with the dialog's mira step.
    self->stateMachine.ChangeState(kStateFinished);
  }
}

}  // namespace tenvo::ui
