// The item-get dialog: hands the items and mira of a script or a treasure box to the inventory and
// stays open until the player closes it; the UI manager deletes it once it has finished.
#pragma once

#include <cstdint>
#include <vector>

namespace tenvo::ui {

// One line of the dialog: an item and its count, or (item 0) an amount of mira.
struct ItemGetEntry {
  int32_t item = 0;
  int32_t count = 0;
  int32_t mira = 0;
};

class ItemGetDialog {
 public:
  // Refuse the whole list when an item would go over what may be carried of it.
  static constexpr uint32_t kOptionCheckLimit = 0x1;

  // Gives the entries to the inventory and opens; false, giving nothing and staying closed, when
  // kOptionCheckLimit refuses an item (or the list is empty).
  bool Open(const ItemGetEntry* entries, uint32_t count, uint32_t options);
  // The player's confirmation: the dialog has finished.
  void Close() { open_ = false; }
  bool IsFinished() const { return !open_; }
  const std::vector<ItemGetEntry>& GetEntries() const { return entries_; }

 private:
  std::vector<ItemGetEntry> entries_;
  bool open_ = false;
};

}  // namespace tenvo::ui
