// The monster page's record panel: its repeated rows built once at Setup, then the record of the
// monster under the cursor. The numbers are computed as a battle sets the monster up at its level.
#include <cmath>
#include <cstdio>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "item/item_manager.h"
#include "notemenu/notemenu_battle_note.h"
#include "savedata/savedata_manager.h"

namespace tenvo::notemenu {
namespace {

constexpr float kRuledLineStep = 40.0f;
constexpr float kColumnStep = 220.0f;
constexpr float kLineStep = 40.0f;
constexpr float kSepithStep = 48.0f;
// Icon cells are consecutive: weakness row i uses 63 + i, so 63 to 66, and sepith row i uses 112 +
// i, so 112 to 119.
constexpr uint32_t kFirstWeakIcon = 63;
constexpr uint32_t kFirstSepithIcon = 112;
constexpr float kStrongColor[3] = {31.0f / 255.0f, 81.0f / 255.0f, 112.0f / 255.0f};

// The ailment rows: text key, icon cell and the resistance index they show (11 is not shown).
struct BadStatusRow {
  uint32_t textKey;
  uint32_t icon;
  uint32_t resistance;
};
// The order here is the order on screen. BuildBadStatusItems takes the text and icon of entry i
// and FillBadStatus its resistance index, so an entry must be moved as a whole. Fewer than twelve
// entries would still compile, with the rest filled with zeros.
constexpr BadStatusRow kBadStatusTable[BattleNote::kBadStatusRows] = {
    {0xEF54D013, 315, 0}, {0x5A4C6AF3, 316, 2}, {0x3C12F76D, 320, 5}, {0x4C5FAD75, 319, 3},
    {0xE1727604, 321, 6}, {0xE1421755, 322, 8}, {0xA16E90D8, 323, 7}, {0xA42BBAF7, 326, 9},
    {0x5232CAA1, 317, 4}, {0xF1F6EF42, 324, 12}, {0x50B13D40, 318, 1}, {0x23736C5A, 325, 10},
};

const datatable::StatusParam* FindStatusRow(const char* name) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::StatusTable* status = tables != nullptr ? tables->GetStatusTable() : nullptr;
  return status != nullptr && name != nullptr ? status->FindParam(name) : nullptr;
}

// Copy i of the template, named "item<i>", at the template's place plus the offset, appended to
// the container; shown unless it keeps the template's visibility.
vrx::ui::Item* CloneRow(vrx::ui::Item* container, vrx::ui::Item* rowTemplate, int32_t i, float dx, float dy,
                        bool show) {
  // Offsets count from the template's own place, so a copy with offset 0, 0 lies exactly on it.
  const vmath::Vector3 origin = rowTemplate->translation.current;
  vrx::ui::Item* copy = CloneNoteItem(rowTemplate, container, vmath::Vector3(origin.x + dx, origin.y + dy, origin.z));
  if (copy == nullptr) return nullptr;
  char name[16];
  // RowCopy builds the same name to find the copy again, so the two formats must stay equal. The
  // 16 bytes hold "item", the longest 32-bit number with its sign (11 characters) and the
  // terminator.
  std::snprintf(name, sizeof name, "item%d", static_cast<int>(i));
  copy->name = name;
  if (show) copy->SetHidden(false);
  return copy;
}

vrx::ui::Item* RowCopy(vrx::ui::Item* container, int32_t i) {
  char name[16];
  std::snprintf(name, sizeof name, "item%d", static_cast<int>(i));
  return NoteFind(container, name);
}

}  // namespace

float BattleNote::WeakGaugeFill(int32_t percent) {
  const float v = static_cast<float>(percent);
  if (percent < 100) return v / 100.0f * 0.5f;
  return 0.5f + (v - 100.0f) / 200.0f * 0.5f;
}

// Zero or less gives 312, 1 to 50 gives 311, 51 to 100 gives 310 and anything above 100 gives 309.
// Only the 51 to 100 band sets strong; it is written on every path, so the pointer must not be
// null.
uint32_t BattleNote::ResistanceIcon(int32_t resistance, bool* strong) {
  *strong = false;
  if (resistance <= 0) return 312;
  if (resistance <= 50) return 311;
  if (resistance <= 100) {
    *strong = true;
    return 310;
  }
  return 309;
}

// ---- Built once ----

void BattleNote::LayRuledLines() {
  // Searched from the layout root, because base_parts lies beside page_contents under note_base
  // and can't be reached from infos_.
  vrx::ui::Item* base = Need(Need(layout != nullptr ? layout->root : nullptr, "note_base"), "base_parts");
  if (base == nullptr) return;
  struct Block {
    const char* name;
    int32_t lines;
  };
  // The counts follow the rows built below: 4 weaknesses in two columns need 2 lines, 12 ailments
  // in two columns need 6. The rule step equals kLineStep, so a change to one calls for the other.
  for (const Block block : {Block{"parameters", 2}, Block{"weak_elements", 2}, Block{"bad_status", 6},
                            Block{"memo", 4}}) {
    if (vrx::ui::Item* container = Need(base, block.name)) AddRuledLines(container, block.lines, kRuledLineStep);
  }
}

void BattleNote::BuildWeakElementItems() {
  vrx::ui::Item* container = Need(infos_, "weak_elements");
  vrx::ui::Item* rowTemplate = Need(container, "template");
  if (rowTemplate == nullptr) return;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::OrbmentTable* orbment = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  for (int32_t i = 0; i < kWeakElements; ++i) {
    // Fills downwards first: rows 0 and 1 share the left column at y 0 and 40, rows 2 and 3 the
    // column 220 to the right.
    vrx::ui::Item* copy = CloneRow(container, rowTemplate, i, static_cast<float>(i / 2) * kColumnStep,
                                   static_cast<float>(i % 2) * kLineStep, true);
    if (copy == nullptr) continue;
    SetNoteIcon(NoteChild(copy, "icon"), kFirstWeakIcon + static_cast<uint32_t>(i));
    if (vrx::ui::Item* gauge = NoteChild(NoteChild(copy, "weak_gauge"), "gauge")) {
      datatable::AttrColor color{1.0f, 1.0f, 1.0f};
      // Attribute numbers start at 1 here, as in FillWeakElements, so a gauge's colour and its
      // percentage belong to the same element. Without the table the gauge stays white.
      if (orbment != nullptr) color = orbment->GetAttrColor(static_cast<uint8_t>(i + 1));
      gauge->color.Set(vmath::Vector3(color.red, color.green, color.blue));
    }
  }
}

void BattleNote::BuildBadStatusItems() {
  vrx::ui::Item* container = Need(infos_, "bad_status");
  vrx::ui::Item* rowTemplate = Need(container, "template");
  if (rowTemplate == nullptr) return;
  for (int32_t i = 0; i < kBadStatusRows; ++i) {
    // Fills across first, unlike the weaknesses: row 1 lies at 220, 0, row 2 at 0, 40 and row 11
    // at 220, 200.
    vrx::ui::Item* copy = CloneRow(container, rowTemplate, i, static_cast<float>(i % 2) * kColumnStep,
                                   static_cast<float>(i / 2) * kLineStep, true);
    if (copy == nullptr) continue;
    SetNoteIcon(NoteChild(copy, "icon"), kBadStatusTable[i].icon);
    SetNoteKeyText(NoteChild(copy, "text"), kBadStatusTable[i].textKey);
  }
}

void BattleNote::BuildDropItems() {
  vrx::ui::Item* drops = Need(infos_, "drops");
  vrx::ui::Item* sepith = Need(drops, "sepith");
  // The two kinds of rows are built independently, so a missing sepith template doesn't stop the
  // item rows.
  if (vrx::ui::Item* rowTemplate = Need(sepith, "template")) {
    for (int32_t i = 0; i < kSepithRows; ++i) {
      vrx::ui::Item* copy = CloneRow(sepith, rowTemplate, i, static_cast<float>(i) * kSepithStep, 0.0f, true);
      if (copy != nullptr) SetNoteIcon(NoteChild(copy, "icon"), kFirstSepithIcon + static_cast<uint32_t>(i));
    }
  }
  vrx::ui::Item* items = Need(drops, "items");
  if (vrx::ui::Item* rowTemplate = Need(items, "template")) {
    // Item rows keep the template's visibility: a drop the monster has shows its row.
    for (int32_t i = 0; i < kItemDropRows; ++i) CloneRow(items, rowTemplate, i, 0.0f, static_cast<float>(i) * kLineStep, false);
  }
}

// ---- Filled on each selection ----

void BattleNote::SetRecordVisible(bool recorded) {
  for (const char* name : {"numbers", "weak_elements", "bad_status", "drops", "memo"}) {
    SetNoteShown(Need(infos_, name), recorded);
  }
  // infos_ was found as a child of page_contents, so its parent leads back there, where
  // fixed_texts lies beside it.
  vrx::ui::Item* contents = infos_ != nullptr ? infos_->parent : nullptr;
  SetNoteShown(Need(Need(contents, "fixed_texts"), "change_visible"), recorded);
}

void BattleNote::FillRecord(const char* name, bool recorded) {
  const datatable::StatusParam* row = FindStatusRow(name);
  // Checked before the visibility is touched, so an unknown name leaves the whole panel unchanged.
  if (row == nullptr) return;
  SetRecordVisible(recorded);
  vrx::ui::Item* displayName = Need(infos_, "display_name");
  if (!recorded) {
    // The hidden blocks keep the previous monster's values.
    SetNoteKeyText(displayName, kUnrecordedNameKey);
    return;
  }
  SetNoteText(displayName, row->string400);
  FillNumbers(name);
  FillWeakElements(*row);
  FillBadStatus(*row);
  FillDrops(*row);
  const datatable::NoteMenuTable* notes = GetNoteTable();
  const datatable::NoteMonsRecordData* record = notes != nullptr ? notes->FindMonsRecord(name) : nullptr;
  // A monster without a notebook record gets an empty memo, so the previous one's text doesn't
  // stay.
  SetNoteText(Need(Need(infos_, "memo"), "text"), record != nullptr ? record->string32 : "");
}

void BattleNote::FillNumbers(const char* name) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // Without a notebook entry in the save the numbers aren't written and keep their earlier values.
  if (save == nullptr || save->GetMonsterNoteFlag(name) == nullptr) return;
  const datatable::StatusParam* row = FindStatusRow(name);
  vrx::ui::Item* numbers = Need(infos_, "numbers");
  if (row == nullptr || numbers == nullptr) return;
  // Set up as a battle sets the monster up at its table level, the level adjustments in force;
  // the battle's level offset moves the parameters, not the level shown.
  battle::Status status;
  // For a row of any other kind the setup is skipped, and the values below are those of a newly
  // constructed status.
  if (row->kind == 1) status.SetupMonsterLevel(row, 0, 0, 1, 0, true);
  const int32_t level = status.level;
  // Only the product is rounded down; the base is added afterwards. Level 41 with a rate of 1.25
  // gives 51.25, so 51, and a base of 10 makes it 61.
  const int32_t exp = static_cast<int32_t>(std::floor(static_cast<float>(level) * row->experienceRate)) +
                      row->experienceBase;
  // Pairs each item name under "numbers" with its value. Most come from the status set up above,
  // but hit and avoid are read straight from the table row and so don't follow that setup.
  const struct {
    const char* name;
    int32_t value;
  } values[] = {
      {"base_level", level},
      {"hp", status.hp},
      {"stun", static_cast<int32_t>(status.stunThreshold)},
      {"exp", exp},
      {"str", status.str},
      {"def", status.def},
      {"spd", status.spd},
      {"ats", status.ats},
      {"adf", status.adf},
      {"hit", row->GetFixedValue(4)},
      {"avoid", row->GetFixedValue(5)},
  };
  for (const auto& value : values) SetNoteNumber(Need(numbers, value.name), value.value);
}

void BattleNote::FillWeakElements(const datatable::StatusParam& row) {
  vrx::ui::Item* container = Need(infos_, "weak_elements");
  for (int32_t i = 0; i < kWeakElements; ++i) {
    vrx::ui::Item* copy = RowCopy(container, i);
    if (copy == nullptr) continue;
    const int32_t percent = row.GetElementEfficacy(static_cast<uint32_t>(i + 1));
    SetNoteNumber(NoteChild(copy, "num"), percent);
    if (vrx::ui::Sprite* gauge = NoteSprite(NoteChild(NoteChild(copy, "weak_gauge"), "gauge"))) {
      // The bar's length is the x scale of its texture: 200 percent scales it to 0.75.
      gauge->textureScale.Set(vrx::Vector2(WeakGaugeFill(percent), 1.0f));
    }
  }
}

void BattleNote::FillBadStatus(const datatable::StatusParam& row) {
  vrx::ui::Item* container = Need(infos_, "bad_status");
  for (int32_t i = 0; i < kBadStatusRows; ++i) {
    vrx::ui::Item* valid = NoteChild(RowCopy(container, i), "valid");
    if (valid == nullptr) continue;
    bool strong = false;
    // The index comes from the table, not from the row's place: row 1 shows resistance 2 and row
    // 10 shows resistance 1.
    SetNoteIcon(valid, ResistanceIcon(row.GetResistance(kBadStatusTable[i].resistance), &strong));
    // The colour is set in both cases, because the icon may still carry the strong colour from the
    // previous monster.
    valid->color.Set(strong ? vmath::Vector3(kStrongColor[0], kStrongColor[1], kStrongColor[2])
                            : vmath::Vector3(1.0f, 1.0f, 1.0f));
  }
}

void BattleNote::FillDrops(const datatable::StatusParam& row) {
  vrx::ui::Item* drops = Need(infos_, "drops");
  vrx::ui::Item* sepith = Need(drops, "sepith");
  // Value i goes to the copy that BuildDropItems gave icon 112 + i, so the amounts and the icons
  // must keep the same order.
  for (int32_t i = 0; i < kSepithRows; ++i) SetNoteNumber(NoteChild(RowCopy(sepith, i), "num"), row.sepithBase[i]);
  const item::Manager* items = item::Manager::GetInstance();
  vrx::ui::Item* itemRows = Need(drops, "items");
  for (int32_t i = 0; i < kItemDropRows; ++i) {
    vrx::ui::Item* copy = RowCopy(itemRows, i);
    if (copy == nullptr) continue;
    const uint32_t id = row.drops[i].itemId;
    const datatable::ItemTableData* item = FindNoteItem(id);
    // Set both ways on each selection, so a row shown for the previous monster is hidden again
    // when this one has no item in that slot.
    SetNoteShown(copy, item != nullptr);
    if (item == nullptr) continue;
    SetNoteText(NoteChild(copy, "text"), item->name);
    // Without an item manager the name is still written and only the icon is left as it was.
    if (items != nullptr) SetNoteIcon(NoteChild(copy, "icon"), items->GetIconId(item));
  }
}

}  // namespace tenvo::notemenu
