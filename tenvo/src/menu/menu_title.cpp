/*
 * Picks the row of the title table that fits the saved title progress and steps the title's state
 * machine. Initialize counts the matching rows, draws one of them with the caller's generator and
 * requests state 0, from where Update carries on. The chosen row is a pointer into the table, not
 * a copy, and Cleanup drops it.
 */
#include "menu/menu_title.h"

#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "savedata/savedata_manager.h"

namespace tenvo::title {
namespace {

constexpr uint32_t kRowSlot = 0;

uint16_t RowKey(const datatable::TitleTableData& row) {
  // The low byte comes first: bytes 0x05 and 0x01 give 0x0105, which no one-byte progress can
  // equal.
  return static_cast<uint16_t>(row.field0[0] | (row.field0[1] << 8));
}

uint8_t TitleProgress() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetSystemData().body[savedata::SystemSaveData::kTitleProgressOffset] : 0;
}

}  // namespace

Menu::Menu() {
  stateMachine.user = this;
  for (auto& level : stateMachine.stack) level = {0, 0, 0};
}

void Menu::Initialize(std::mt19937& random) {
  row = nullptr;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::TitleTable* table = tables != nullptr ? tables->GetTitleTable() : nullptr;
  const uint32_t count = table != nullptr ? table->GetSlotRowCount(kRowSlot) : 0;
  if (count != 0) {
    const uint8_t key = TitleProgress();
    uint32_t matches = 0;
    for (uint32_t i = 0; i < count; ++i) matches += RowKey(table->SlotRow<datatable::TitleTableData>(kRowSlot, i)) == key;
    if (matches == 0) {
      row = &table->SlotRow<datatable::TitleTableData>(kRowSlot, 0);
    } else {
      // With 3 matches and a random value of 7, pick is 1, so the loop passes one match and takes
      // the second.
      uint32_t pick = static_cast<uint32_t>(random()) % matches;
      for (uint32_t i = 0; i < count && row == nullptr; ++i) {
        const datatable::TitleTableData& candidate = table->SlotRow<datatable::TitleTableData>(kRowSlot, i);
        if (RowKey(candidate) != key) continue;
        if (pick == 0) row = &candidate;
        --pick;
      }
    }
  }
  stateMachine.ChangeState(0);
}

void Menu::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
}

void Menu::Cleanup() { row = nullptr; }

}  // namespace tenvo::title
