// The key-binding list's tables: the rows of its three keyboard-and-mouse tabs with the glyph id
// and the action each row edits, and the action table that maps a row label to its action.
#include <cstdio>
#include <cstring>

#include "campmenu/option/campmenu_keyconfig_list.h"
#include "core/text/vrx_hash.h"

namespace tenvo::campmenu {
namespace {

using Param = OptionMenu::OptionItemParam;

// One row of a table: the same name suffix yields both the label key and the help key.
// SetupItemParams uses the name and the icon, while FillActionTable uses the name and the action,
// so one entry here feeds the visible row and the lookup alike.
struct KeyRowEntry {
  const char* name;  // the label key without "TXT_STEAM_OPT_TEXT_"
  int32_t icon;
  // Row actions run from 20 to 89 with gaps; 0 to 13 belong to the pad labels below.
  int32_t action;
};

// Entry order is the order on screen, not action order: MENU_ZOOM_IN with action 78 comes right
// after MENU_PAGE_PREV with 31.
constexpr KeyRowEntry kKeyRowsGeneral[] = {
    {"DECIDE", 1516, 24},          {"CANCEL", 1517, 25},          {"MENU_UP", 1508, 26},
    {"MENU_DOWN", 1509, 27},       {"MENU_LEFT", 1511, 28},       {"MENU_RIGHT", 1510, 29},
    {"MENU_PAGE_NEXT", 1512, 30},  {"MENU_PAGE_PREV", 1513, 31},  {"MENU_ZOOM_IN", 1558, 78},
    {"MENU_ZOOM_OUT", 1559, 79},   {"MENU_RESET_VIEW", 1562, 82}, {"MENU_ACTION1", 1553, 74},
    {"MENU_ACTION2", 1554, 75},    {"MENU_ACTION3", 1555, 76},    {"MENU_ACTION4", 1556, 77},
    {"TOGGLE_HIGHSPEED_MODE", 1543, 70}, {"NEXT_MESSAGE", 1567, 87}, {"TOGGLE_AUTO_MESSAGE", 1544, 71},
    {"HIDE_MESSAGE", 1545, 72},    {"EVENT_SKIP", 1546, 73},      {"HIDE_UI", 1568, 88},
};
// The field tab around the pad rows it takes from the option list.
constexpr KeyRowEntry kKeyRowsFieldMove[] = {
    {"MOVE_FORWARD", 1500, 34}, {"MOVE_BACK", 1501, 35},   {"MOVE_LEFT", 1503, 36},
    {"MOVE_RIGHT", 1502, 37},   {"MOVE_WALK", 1557, 38},   {"CAMERA_UP", 1504, 20},
    {"CAMERA_DOWN", 1505, 21},  {"CAMERA_LEFT", 1507, 22}, {"CAMERA_RIGHT", 1506, 23},
    {"TOGGLE_FIRST_PERSON_MODE", 1569, 89},
};
// The rest of the field tab is split into three tables because SetupItemParams puts pad rows
// between them.
constexpr KeyRowEntry kKeyRowsFieldTargets[] = {{"TARGET_NEXT_FIELD", 1518, 39}, {"TARGET_PREV_FIELD", 1519, 40}};
constexpr KeyRowEntry kKeyRowsFieldContact[] = {{"OPEN_CONTACT_LINE", 1560, 80}};
constexpr KeyRowEntry kKeyRowsFieldMenus[] = {
    {"OPEN_MAIN_MENU", 1514, 32},   {"OPEN_HELP", 1515, 33},      {"NOTE_SHORTCUT", 1537, 64},
    {"OPEN_MAIN_NOTE", 1541, 68},   {"OPEN_BATTLE_NOTE", 1538, 65}, {"OPEN_COOK_NOTE", 1539, 66},
    {"OPEN_BOOK_NOTE", 1540, 67},   {"OPEN_SHOP", 1542, 69},
};
constexpr KeyRowEntry kKeyRowsBattle[] = {
    {"COMMAND_BATTLE_NORMAL_ATTACK", 1547, 52}, {"COMMAND_BATTLE_ARTS", 1531, 55},
    {"COMMAND_BATTLE_CRAFT", 1532, 56},         {"COMMAND_BATTLE_GUARD", 1549, 53},
    {"COMMAND_BATTLE_ITEM", 1533, 57},          {"COMMAND_BATTLE_ESCAPE", 1548, 54},
    {"COMMAND_BATTLE_OVERDRIVE", 1534, 58},     {"COMMAND_NEXT", 1520, 41},
    {"COMMAND_PREV", 1521, 42},                 {"TARGET_NEXT_COMMAND", 1522, 43},
    {"TARGET_PREV_COMMAND", 1523, 44},          {"COMMAND_BATTLE_SBREAK_OPEN", 1524, 45},
    {"COMMAND_BATTLE_SBREAK_UP", 1525, 46},     {"COMMAND_BATTLE_SBREAK_DOWN", 1526, 47},
    {"COMMAND_BATTLE_SBREAK_LEFT", 1527, 48},   {"COMMAND_BATTLE_SBREAK_RIGHT", 1528, 49},
    {"COMMAND_BATTLE_BRAVE_ATTACK_CHASE", 1550, 60}, {"COMMAND_BATTLE_BRAVE_ATTACK_RUSH", 1551, 61},
    {"COMMAND_BATTLE_BRAVE_ATTACK_BURST", 1552, 62}, {"COMMAND_BATTLE_ENEMY_INFO", 1529, 50},
    {"COMMAND_BATTLE_SUB_INFO", 1530, 51},      {"COMMAND_BATTLE_SUB_COMMAND", 1535, 59},
};

// The pad actions by label, in action order.
constexpr const char* kKeyPadLabels[14] = {
    "TXT_OPT_TEXT_FIELD_ATTACK",  "TXT_OPT_TEXT_AVOID",       "TXT_OPT_TEXT_ENCOUNT",
    "TXT_OPT_TEXT_CHARGE_ATTACK", "TXT_OPT_TEXT_COMBINATION_ATTACK", "TXT_OPT_TEXT_LEADER_CHANGE",
    "TXT_OPT_TEXT_DASH",          "TXT_OPT_TEXT_CAMERA_RESET", "TXT_OPT_TEXT_TARGET_LOCK",
    "TXT_OPT_TEXT_ACTION",        "TXT_OPT_TEXT_LOG_MENU",    "TXT_OPT_TEXT_MAP_MENU",
    "TXT_OPT_TEXT_ITEM_MENU",     "TXT_OPT_TEXT_ARTS_MENU",
};

// Both hashes are compared with the textKey of the pad rows to find where the field section starts
// and which row is the target lock.
constexpr uint32_t kKeyFieldControl = vrx::NameHash("TXT_OPT_TEXT_FIELD_CONTROL");
constexpr uint32_t kKeyTargetLock = vrx::NameHash("TXT_OPT_TEXT_TARGET_LOCK");

template <size_t N>
constexpr size_t KeyRowCount(const KeyRowEntry (&)[N]) {
  // The size is deduced from the array itself, so a count passed to FillActionTable follows when a
  // table gains or loses a row.
  return N;
}

// The label key of a table row and its help key ("_TEXT_" as "_INFO_").
uint32_t KeyRowLabel(const char* name) {
  // The longest name in the tables has 33 characters, which with the 19 of the prefix and the
  // terminator takes 53 bytes. A name too long for the buffer would be cut by snprintf and hashed
  // as a different key.
  char key[96];
  std::snprintf(key, sizeof(key), "TXT_STEAM_OPT_TEXT_%s", name);
  return vrx::ComputeNameHash(key);
}

uint32_t KeyRowInfo(const char* name) {
  char key[96];
  std::snprintf(key, sizeof(key), "TXT_STEAM_OPT_INFO_%s", name);
  return vrx::ComputeNameHash(key);
}

// Sets just the kind and the label; a heading gets no help key and no display callback here.
Param KeyHeading(const char* name) {
  Param param;
  param.kind = Param::kKeySeparator;
  param.textKey = KeyRowLabel(name);
  return param;
}

Param KeyRow(const KeyRowEntry& entry) {
  Param param;
  param.kind = Param::kKeyBinding;
  param.textKey = KeyRowLabel(entry.name);
  param.infoKey = KeyRowInfo(entry.name);
  const int32_t icon = entry.icon;
  // The callback runs after KeyRow has returned, so it holds its own copy of the icon number
  // instead of the entry reference.
  param.onDisplay = [icon](OptionMenu::OptionItem* row, const savedata::SystemSaveData&) { row->SetKeyConfigIcon(icon); };
  return param;
}

template <size_t N>
void KeyAppend(vrx::Array<Param>& list, const KeyRowEntry (&entries)[N]) {
  // The action is not stored in the row. It is found again from the row's label through
  // FindAction, so the label must hash the same way in both places.
  for (const KeyRowEntry& entry : entries) list.PushBack(KeyRow(entry));
}

}  // namespace

// Rebuilds the three tabs from empty, so a repeated call does not double the rows. Without padRows
// the field tab still gets its keyboard rows.
void OptionMenu::KeyConfigListMenu::SetupItemParams() {
  generalRows.Clear();
  fieldRows.Clear();
  battleRows.Clear();
  generalRows.PushBack(KeyHeading("KEY_CONFIG_GENERAL"));
  KeyAppend(generalRows, kKeyRowsGeneral);

  fieldRows.PushBack(KeyHeading("KEY_CONFIG_FIELD"));
  KeyAppend(fieldRows, kKeyRowsFieldMove);
  // The option list's pad rows from the field-control heading: those before target lock, the two
  // target rows, target lock, the contact line, then the rest of the pad rows.
  int32_t first = -1;
  // Searched only from the field-control heading on, and separators are passed over, so neither an
  // earlier row nor a heading with the same label is taken for the lock row.
  int32_t lock = -1;
  const int32_t padCount = padRows != nullptr ? static_cast<int32_t>(padRows->GetCount()) : 0;
  for (int32_t i = 0; i < padCount; ++i) {
    const Param& row = (*padRows)[static_cast<uint32_t>(i)];
    if (first < 0 && row.textKey == kKeyFieldControl) first = i;
    if (first >= 0 && lock < 0 && row.kind != Param::kSeparator && row.textKey == kKeyTargetLock) lock = i;
  }
  if (first >= 0) {
    // With 20 pad rows, the heading at 5 and the lock at 13, rows 5 to 12 go in here, row 13 after
    // the target rows and 14 to 19 after the contact line. Without a lock row everything from the
    // heading on is copied here and the two later steps add nothing.
    const int32_t end = lock >= 0 ? lock : padCount;
    for (int32_t i = first; i < end; ++i) fieldRows.PushBack((*padRows)[static_cast<uint32_t>(i)]);
  }
  KeyAppend(fieldRows, kKeyRowsFieldTargets);
  if (first >= 0 && lock >= 0) fieldRows.PushBack((*padRows)[static_cast<uint32_t>(lock)]);
  KeyAppend(fieldRows, kKeyRowsFieldContact);
  if (first >= 0 && lock >= 0) {
    for (int32_t i = lock + 1; i < padCount; ++i) fieldRows.PushBack((*padRows)[static_cast<uint32_t>(i)]);
  }
  KeyAppend(fieldRows, kKeyRowsFieldMenus);

  battleRows.PushBack(KeyHeading("COMMAND_BATTLE_CONTROL"));
  KeyAppend(battleRows, kKeyRowsBattle);
}

// Writes 78 entries when the table has room: 14 pad actions, then 64 keyboard rows. Entries left
// over keep their default value.
void OptionMenu::KeyConfigListMenu::FillActionTable(ActionEntry (&table)[kActionTableSize]) {
  for (ActionEntry& entry : table) entry = ActionEntry{};
  uint32_t at = 0;
  for (int32_t action = 0; action < 14; ++action) table[at++] = {vrx::ComputeNameHash(kKeyPadLabels[action]), action};
  // Captures the write position by reference, so each call continues where the last one ended, and
  // stops at the end of the table.
  const auto add = [&](const KeyRowEntry* entries, size_t count) {
    for (size_t i = 0; i < count && at < kActionTableSize; ++i) table[at++] = {KeyRowLabel(entries[i].name), entries[i].action};
  };
  add(kKeyRowsGeneral, KeyRowCount(kKeyRowsGeneral));
  add(kKeyRowsFieldMove, KeyRowCount(kKeyRowsFieldMove));
  add(kKeyRowsFieldTargets, KeyRowCount(kKeyRowsFieldTargets));
  add(kKeyRowsFieldContact, KeyRowCount(kKeyRowsFieldContact));
  add(kKeyRowsFieldMenus, KeyRowCount(kKeyRowsFieldMenus));
  add(kKeyRowsBattle, KeyRowCount(kKeyRowsBattle));
}

// Linear search in which the first entry with the key wins. An unknown key gives -1 with extended
// false.
int32_t OptionMenu::KeyConfigListMenu::FindAction(uint32_t textKey, bool* extended) const {
  if (extended != nullptr) *extended = false;
  // Key 0 is turned away before the search, so it cannot match an entry whose key is zero.
  if (textKey == 0) return -1;
  for (const ActionEntry& entry : actionTable) {
    if (entry.textKey != textKey) continue;
    if (extended != nullptr) *extended = entry.action >= static_cast<int32_t>(KeyConfig::kBasicCount);
    return entry.action;
  }
  return -1;
}

}  // namespace tenvo::campmenu
