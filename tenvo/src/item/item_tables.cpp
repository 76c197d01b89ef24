/*
 * Gives the item module static lookups for tables, texts and one setting, and keeps no state of
 * its own: each call goes back to the manager singletons. The table accessors go through
 * TableManager and yield null without a manager, so callers test the pointer before use.
 */
#include "item/item_tables.h"

#include "core/text/vrx_hash.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_manager.h"

namespace tenvo::item {
namespace {

// The text-language byte of the system settings block.
constexpr uint32_t kSettingTextLanguage = 47;

// Fetched anew on each call rather than cached, so the accessors follow a manager that appears
// later.
const datatable::Manager* TableManager() { return datatable::Manager::GetInstance(); }

}  // namespace

const datatable::ItemTable* Tables::Items() { return TableManager() ? TableManager()->GetItemTable() : nullptr; }
const datatable::ItemHelpTable* Tables::Help() {
  return TableManager() ? TableManager()->GetItemHelpTable() : nullptr;
}
const datatable::NameTable* Tables::Names() { return TableManager() ? TableManager()->GetNameTable() : nullptr; }
const datatable::StatusTable* Tables::Statuses() {
  return TableManager() ? TableManager()->GetStatusTable() : nullptr;
}
const datatable::SkillTable* Tables::Skills() { return TableManager() ? TableManager()->GetSkillTable() : nullptr; }
const datatable::CostumeTable* Tables::Costumes() {
  return TableManager() ? TableManager()->GetCostumeTable() : nullptr;
}
const datatable::OrbmentTable* Tables::Orbments() {
  return TableManager() ? TableManager()->GetOrbmentTable() : nullptr;
}
const datatable::NoteMenuTable* Tables::Notes() {
  return TableManager() ? TableManager()->GetNoteMenuTable() : nullptr;
}
const datatable::ConditionInfoTable* Tables::Conditions() {
  return TableManager() ? TableManager()->GetConditionInfoTable() : nullptr;
}

const datatable::ItemTableData* Tables::FindItem(uint32_t id) {
  const datatable::ItemTable* items = Items();
  return items != nullptr ? items->FindItem(id) : nullptr;
}

// Texts are looked up by the hash of their key, through a static function that needs no manager
// instance here.
const char* Tables::Text(const char* key) {
  return datatable::Manager::FindText(vrx::NameHash(key));
}

uint32_t Tables::TextLanguage() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // The fallback 0 is also a real setting value: BuildItemHelpText adds the description in mode 1
  // for 0, and so does it without save data.
  return save != nullptr ? save->GetSystemData().GetSettings()[kSettingTextLanguage] : 0;
}

}  // namespace tenvo::item
