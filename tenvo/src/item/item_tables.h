// The tables and settings the item rules and help texts read, each null (or empty) while it is
// not loaded: a small facade over the data-table and save-data managers for the item module.
#pragma once

#include <cstdint>

namespace tenvo::datatable {
class ConditionInfoTable;
class CostumeTable;
class ItemHelpTable;
class ItemTable;
class NameTable;
class NoteMenuTable;
class OrbmentTable;
class SkillTable;
class StatusTable;
struct ItemTableData;
}  // namespace tenvo::datatable

namespace tenvo::item {

inline constexpr uint8_t kCategoryWeapon = 11;
inline constexpr uint8_t kCategoryQuartz = 18;
inline constexpr uint32_t kItemMaleOnly = 0x4;    // 'M' of the item attributes
inline constexpr uint32_t kItemFemaleOnly = 0x8;  // 'F'

// Null string fields read as "".
inline const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

struct Tables {
  static const datatable::ItemTable* Items();
  static const datatable::ItemHelpTable* Help();
  static const datatable::NameTable* Names();
  static const datatable::StatusTable* Statuses();
  static const datatable::SkillTable* Skills();
  static const datatable::CostumeTable* Costumes();
  static const datatable::OrbmentTable* Orbments();
  static const datatable::NoteMenuTable* Notes();
  static const datatable::ConditionInfoTable* Conditions();
  static const datatable::ItemTableData* FindItem(uint32_t id);
  // The text of a key in the current language; "" when the key or the table is missing.
  static const char* Text(const char* key);
  // The saved text-language setting; 0 without save data.
  static uint32_t TextLanguage();
};

}  // namespace tenvo::item
