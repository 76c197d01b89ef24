// Group 16, the item commands: event scripts add, remove, count and mark items, sepith, mira and
// casino medals in the live play data of the save data, and open the item-get dialog.
#pragma once

#include <cstdint>

#include "core/script/script_command.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {

class CommandItem : public vrx::script::command::Command<CommandItem, Thread, 18> {
 public:
  CommandItem();

 private:
  void ScpItemAdd(Thread* thread);
  void ScpItemRemove(Thread* thread);
  void ScpItemGetCount(Thread* thread);
  void ScpItemSetCount(Thread* thread);
  void ScpItemAddMedal(Thread* thread);
  void ScpItemRemoveMedal(Thread* thread);
  void ScpItemAddMira(Thread* thread);
  void ScpItemRemoveMira(Thread* thread);
  void ScpItemGetMira(Thread* thread);
  void ScpItemSetSeen(Thread* thread);
  void ScpItemClearSeen(Thread* thread);
  void ScpItemSetCooked(Thread* thread);
  void ScpItemIsBought(Thread* thread);
  void ScpItemClearBought(Thread* thread);
  void ScpItemGetDialog(Thread* thread);
  void ScpItemSetBought(Thread* thread);
  void ScpItemIsCooked(Thread* thread);
  void ScpItemIsRecipe(Thread* thread);
};

}  // namespace tenvo::script
