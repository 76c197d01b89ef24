/*
 * Binds script command numbers to handlers that read their arguments from the calling thread,
 * mostly act on the save data, and put any answer back in the thread as an integer. The managers
 * are fetched anew for every command, and when one is absent the command does nothing or answers
 * 0. Item flags go through two helpers, one that changes a bit and one that tests it. The dialog
 * command differs in flow: it sets the thread's wait state and is run again until the dialog is
 * gone.
 */
#include "script/menu/script_command_item.h"

#include <vector>

#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;
using vrx::script::command::CommandFlag;

savedata::Manager* Save() { return savedata::Manager::GetInstance(); }

// Argument 1 is the item id in every command that takes one. The cast keeps the bits, so -1
// arrives as 4294967295 and is left to the lookup to reject.
uint32_t ItemArgument(const Thread* thread) { return static_cast<uint32_t>(thread->GetArgInt(1)); }

// Sets or clears a flag bit of the item's record; an id without a record is logged by the save data.
void ChangeItemFlag(const Thread* thread, uint8_t bit, bool on) {
  savedata::Manager* save = Save();
  savedata::ItemRecord* record = save != nullptr ? save->GetItemRecord(ItemArgument(thread)) : nullptr;
  if (record == nullptr) return;
  // Only the given bit changes: with flags 0x05 and bit 0x04, on keeps 0x05 and off leaves 0x01.
  // The operators work on int, hence the cast back to the 8-bit field.
  record->flags = static_cast<uint8_t>(on ? record->flags | bit : record->flags & ~bit);
}

// No save data, no record and a clear bit all read as false, so a caller cannot tell them apart.
bool TestItemFlag(uint32_t id, uint8_t bit) {
  savedata::Manager* save = Save();
  const savedata::ItemRecord* record = save != nullptr ? save->GetItemRecord(id) : nullptr;
  return record != nullptr && (record->flags & bit) != 0;
}

bool IsCookRecipe(uint32_t id) {
  const item::Manager* items = item::Manager::GetInstance();
  return items != nullptr && items->IsCookRecipe(static_cast<int32_t>(id));
}

}  // namespace

CommandItem::CommandItem() {
  SetHandler(0, &CommandItem::ScpItemAdd, 0);
  SetHandler(1, &CommandItem::ScpItemRemove, 0);
  SetHandler(2, &CommandItem::ScpItemGetCount, 0);
  SetHandler(3, &CommandItem::ScpItemSetCount, 0);
  SetHandler(4, &CommandItem::ScpItemAddMedal, 0);
  SetHandler(5, &CommandItem::ScpItemRemoveMedal, 0);
  SetHandler(6, &CommandItem::ScpItemAddMira, 0);
  SetHandler(7, &CommandItem::ScpItemRemoveMira, 0);
  SetHandler(8, &CommandItem::ScpItemGetMira, 0);
  SetHandler(9, &CommandItem::ScpItemSetSeen, 0);
  SetHandler(10, &CommandItem::ScpItemClearSeen, 0);
  SetHandler(11, &CommandItem::ScpItemSetCooked, 0);
  SetHandler(12, &CommandItem::ScpItemIsBought, 0);
  SetHandler(13, &CommandItem::ScpItemClearBought, 0);
  SetHandler(14, &CommandItem::ScpItemGetDialog, 0);
  SetHandler(15, &CommandItem::ScpItemSetBought, 0);
  SetHandler(16, &CommandItem::ScpItemIsCooked, 0);
  SetHandler(17, &CommandItem::ScpItemIsRecipe, 0);
  // No item command runs while a thread runs on the loading thread.
  for (uint32_t i = 0; i < kCount; ++i) AddFlags(i, CommandFlag::kNormal);
}

// The order of the tests matters: AddItem runs inside the condition, before argument 3 is looked
// at. Argument 3 therefore only decides whether the notice is queued; testing it first would lose
// the item itself on a silent gain.
void CommandItem::ScpItemAdd(Thread* thread) {
  savedata::Manager* save = Save();
  const uint32_t id = ItemArgument(thread);
  const int32_t count = thread->GetArgInt(2);
  // The gain is shown only when it happened.
  if (save == nullptr || !save->AddItem(id, count) || thread->GetArgInt(3) == 0) return;
  if (ui::Manager* ui = ui::Manager::GetInstance()) ui->QueueItemNotice(id, count);
}

void CommandItem::ScpItemRemove(Thread* thread) {
  if (savedata::Manager* save = Save()) save->RemoveItem(ItemArgument(thread), thread->GetArgInt(2));
}

void CommandItem::ScpItemGetCount(Thread* thread) {
  savedata::Manager* save = Save();
  thread->SetResultInt(save != nullptr ? static_cast<int32_t>(save->GetItemCount(ItemArgument(thread))) : 0);
}

void CommandItem::ScpItemSetCount(Thread* thread) {
  if (savedata::Manager* save = Save()) save->SetItemCount(ItemArgument(thread), thread->GetArgInt(2));
}

void CommandItem::ScpItemAddMedal(Thread* thread) {
  if (savedata::Manager* save = Save()) save->AddMedals(thread->GetArgInt(1));
}

// Medals have no removal call here, so the amount is negated: 30 becomes AddMedals(-30). Mira, by
// contrast, is removed through its own call.
void CommandItem::ScpItemRemoveMedal(Thread* thread) {
  if (savedata::Manager* save = Save()) save->AddMedals(-thread->GetArgInt(1));
}

void CommandItem::ScpItemAddMira(Thread* thread) {
  // The save data also raises the most-mira achievement work.
  if (savedata::Manager* save = Save()) save->AddMira(thread->GetArgInt(1));
}

void CommandItem::ScpItemRemoveMira(Thread* thread) {
  if (savedata::Manager* save = Save()) save->RemoveMira(thread->GetArgInt(1));
}

void CommandItem::ScpItemGetMira(Thread* thread) {
  const savedata::Manager* save = Save();
  thread->SetResultInt(save != nullptr ? static_cast<int32_t>(save->GetMira()) : 0);
}

// The five flag commands differ only in the bit and the direction. They leave the count alone, and
// repeating one changes nothing more.
void CommandItem::ScpItemSetSeen(Thread* thread) { ChangeItemFlag(thread, savedata::kItemFlagSeen, true); }
void CommandItem::ScpItemClearSeen(Thread* thread) { ChangeItemFlag(thread, savedata::kItemFlagSeen, false); }
void CommandItem::ScpItemSetCooked(Thread* thread) { ChangeItemFlag(thread, savedata::kItemFlagCooked, true); }
void CommandItem::ScpItemSetBought(Thread* thread) { ChangeItemFlag(thread, savedata::kItemFlagBought, true); }
void CommandItem::ScpItemClearBought(Thread* thread) { ChangeItemFlag(thread, savedata::kItemFlagBought, false); }

void CommandItem::ScpItemIsBought(Thread* thread) {
  thread->SetResultInt(TestItemFlag(ItemArgument(thread), savedata::kItemFlagBought) ? 1 : 0);
}

// The recipe test comes first, so an item that is no recipe answers 0 even if its cooked bit is
// set; ScpItemSetCooked does not check for that.
void CommandItem::ScpItemIsCooked(Thread* thread) {
  const uint32_t id = ItemArgument(thread);
  thread->SetResultInt(IsCookRecipe(id) && TestItemFlag(id, savedata::kItemFlagCooked) ? 1 : 0);
}

void CommandItem::ScpItemIsRecipe(Thread* thread) { thread->SetResultInt(IsCookRecipe(ItemArgument(thread)) ? 1 : 0); }

// Argument 1 is the mira and the rest are pairs of item id and count, so a valid argument count is
// odd; an even one, 0 included, opens nothing and leaves the result untouched.
void CommandItem::ScpItemGetDialog(Thread* thread) {
  ui::Manager* ui = ui::Manager::GetInstance();
  const uint32_t argCount = thread->GetArgCount();
  if (argCount % 2 == 0 || ui == nullptr) return;
  // A set wait state means this is a later run of the same command. It must return before the code
  // below, which would open the dialog a second time.
  if ((thread->GetRunState() & ThreadState::kCommandWait) != 0) {
    if (ui->GetItemGetDialog() == nullptr) thread->ClearRunState(ThreadState::kCommandWait);
    return;
  }
  // Arguments 500, 12, 3, 40, 1 give the entries {12, 3, 0}, {40, 1, 0} and, last, {0, 0, 500} for
  // the mira. An amount of 0 or less adds no mira entry.
  std::vector<ui::ItemGetEntry> entries;
  for (uint32_t k = 2; k + 1 <= argCount; k += 2)
    entries.push_back({thread->GetArgInt(k), thread->GetArgInt(k + 1), 0});
  const int32_t mira = thread->GetArgInt(1);
  if (mira > 0) entries.push_back({0, 0, mira});
  const bool opened = ui->OpenItemGetDialog(entries.data(), static_cast<uint32_t>(entries.size()),
                                            ui::ItemGetDialog::kOptionCheckLimit);
  // The result is fixed at opening and later runs do not touch it. The wait is set even when
  // opening failed; the next run then ends it if no dialog is there.
  thread->SetResultInt(opened ? 1 : 0);
  thread->AddRunState(ThreadState::kCommandWait);
}

}  // namespace tenvo::script
