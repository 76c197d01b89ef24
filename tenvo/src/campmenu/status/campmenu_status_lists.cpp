/*
 * Fills the status page's skill lists from a character's roster record and the data tables, and
 * moves a cursor over them. A list's constructor binds the layout items, then Build calls
 * SetupItems, which clears the old rows, has the list's AddRows append new ones and puts the
 * cursor on row 0. Afterwards key, pointer and wheel moves go through MoveCursor, and OnNotify
 * answers a moved cursor by gliding the cursor item and telling the page. Missing tables, records
 * or layout elements lead to absent rows or untouched elements, so the helpers accept null and
 * pass it on.
 */
#include "campmenu/status/campmenu_status_lists.h"

#include <cstdint>
#include <utility>

#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_tween.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_help_window.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

constexpr uint8_t kStatusKindCraft = 2;
constexpr uint8_t kStatusKindSCraft = 3;
// Letters of a skill row: kept out of the camp's craft list; a craft paid with EP.
constexpr uint32_t kStatusSkillNotListed = 0x10000;
constexpr uint32_t kStatusSkillEpCraft = battle::Object::kSkillEpCraft;
constexpr uint32_t kStatusOverdriveIcon = 293;
// An index into an overdrive row's strings48, not a text id.
constexpr uint32_t kStatusOverdriveName = 6;
// Both craft lists index record.crafts up to this bound, so it must not exceed that array's
// length.
constexpr int32_t kStatusCraftSlots = 16;
constexpr uint32_t kStatusSupportRows = 16;
constexpr float kStatusListThumb = 60.0f;
constexpr float kStatusCursorGlide = 0.1f;
constexpr int32_t kStatusSeCursor = 10002;
constexpr int32_t kStatusArrowMotion = 2;
// Colour parts are written as x/255 to give SetTextColor fractions: 26/255 is about 0.10.
constexpr float kStatusAbilityColor[3] = {26.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f};
constexpr float kStatusLockedColor[3] = {168.0f / 255.0f, 162.0f / 255.0f, 145.0f / 255.0f};
constexpr char kStatusLockedKey[] = "TXT_CAMP_STATUS_DISABLE_ABILITY_ITEM";

// A null parent gives null, so lookups can be chained: without a "header", the search for its
// "name" simply finds nothing.
vrx::ui::Item* StatusChild(const vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? const_cast<vrx::ui::Item*>(parent)->Find(name, 1, false) : nullptr;
}

// A written element is shown.
vrx::ui::Item* StatusShown(vrx::ui::Item* item) {
  if (item != nullptr) item->SetHidden(false);
  return item;
}

void StatusRowIcon(vrx::ui::Item* row, const char* name, uint32_t icon) {
  vrx::ui::Item* item = StatusShown(StatusChild(row, name));
  // The type hash guards the static_cast. An element of another type has been unhidden by now, but
  // its content stays as the layout made it.
  if (item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
    static_cast<vrx::ui::Sprite*>(item)->SetIcon(icon, 0.0f, 0.0f);
  }
}

// Null covers both a missing element and one that is not a text, so callers test the result before
// writing.
vrx::ui::Text* StatusRowText(vrx::ui::Item* row, const char* name) {
  vrx::ui::Item* item = StatusShown(StatusChild(row, name));
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

void StatusRowNumber(vrx::ui::Item* row, const char* name, int32_t value) {
  vrx::ui::Item* item = StatusShown(StatusChild(row, name));
  if (item != nullptr && item->GetTypeHash() == vrx::ui::kNumberTypeHash) static_cast<vrx::ui::Number*>(item)->SetValue(value);
}

void StatusSkillIcons(vrx::ui::Item* row, const datatable::SkillParam& skill) {
  StatusRowIcon(row, "type_icon", skill.GetKindIconId());
  if (vrx::ui::Text* name = StatusRowText(row, "name")) name->SetText(skill.name != nullptr ? skill.name : "");
  StatusRowIcon(row, "power_icon", skill.icon);
  StatusRowIcon(row, "range_icon", skill.GetRangeIconId());
}

const datatable::Manager* StatusTables() { return datatable::Manager::GetInstance(); }

// The first skill row of the id in table order; null when none has it.
const datatable::SkillParam* StatusFirstSkillRow(uint16_t id) {
  const datatable::Manager* tables = StatusTables();
  const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
  if (skills == nullptr) return nullptr;
  // A linear scan, repeated for each filled craft slot when a list is built; where several rows
  // share an id, the later ones are never reached.
  for (uint32_t i = 0; i < skills->GetSkillCount(); ++i) {
    if (skills->GetSkill(i).id == id) return &skills->GetSkill(i);
  }
  return nullptr;
}

battle::Status* StatusRosterOf(int32_t chrId) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  // The cast keeps 16 bits, so an id above 0xFFFF would look up another character: 0x10005 becomes
  // 5.
  return save != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(chrId)) : nullptr;
}

void SetStatusTextColor(vrx::ui::Text* text, const float (&rgb)[3]) {
  if (text != nullptr) text->SetTextColor(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

// ---- Rows ----

StatusMenu::ListRow::~ListRow() { delete rowItem; }

// The skill is dereferenced at once and must not be null; the lists drop slots without a skill row
// before they get here.
StatusMenu::SCraftListItem::SCraftListItem(vrx::ui::Item* newRowItem, const datatable::SkillParam* newSkill)
    : ListRow(newRowItem), skill(newSkill) {
  StatusShown(rowItem);
  StatusSkillIcons(rowItem, *skill);
  if (vrx::ui::Item* mark = StatusChild(rowItem, "equip_icon")) {
    // The mark follows the S-break craft of the skill's own character.
    const battle::Status* owner = StatusRosterOf(skill->chrId);
    mark->SetHidden(owner == nullptr || owner->sbreakCraftId != skill->id);
  }
  // S-craft rows show no cost, so the number element that the shared template brings along is
  // hidden.
  if (vrx::ui::Item* cost = StatusChild(rowItem, "num")) cost->SetHidden(true);
}

StatusMenu::CraftListItem::CraftListItem(vrx::ui::Item* newRowItem, const datatable::SkillParam* newSkill)
    : ListRow(newRowItem), skill(newSkill) {
  StatusShown(rowItem);
  StatusSkillIcons(rowItem, *skill);
  // A short-lived entity over the owner's record answers the cost as the battle would.
  const battle::Object entity(StatusRosterOf(skill->chrId), nullptr);
  // Element 0 is the CP cost and element 1 the EP cost; the EP letter picks the one shown, so {0,
  // 40} prints 40 for an EP craft and 0 for any other.
  int32_t cost[2] = {0, 0};
  entity.GetSkillCost(skill, cost);
  StatusRowNumber(rowItem, "num", (skill->letters & kStatusSkillEpCraft) != 0 ? cost[1] : cost[0]);
}

StatusMenu::OverdriveListItem::OverdriveListItem(vrx::ui::Item* newRowItem, int32_t newChrId)
    : ListRow(newRowItem), chrId(newChrId) {
  StatusShown(rowItem);
  const datatable::Manager* tables = StatusTables();
  const datatable::ConditionInfoTable* conditions = tables != nullptr ? tables->GetConditionInfoTable() : nullptr;
  overdrive = conditions != nullptr ? conditions->FindOverDriveEffect(chrId) : nullptr;
  // Without an overdrive row the clone stays visible with whatever icon and name the template
  // carries.
  if (overdrive == nullptr) return;
  StatusRowIcon(rowItem, "icon", kStatusOverdriveIcon);
  const char* name = overdrive->strings48[kStatusOverdriveName];
  if (vrx::ui::Text* text = StatusRowText(rowItem, "name")) text->SetText(name != nullptr ? name : "");
}

StatusMenu::AbilityListItem::AbilityListItem(vrx::ui::Item* newRowItem, const datatable::SupportLevelData* levelRow,
                                             bool unlocked)
    : ListRow(newRowItem), level(unlocked ? levelRow : nullptr) {
  StatusShown(rowItem);
  // Reads the levelRow parameter, not the member: the member is null for a locked row, yet its
  // level number is still shown.
  StatusRowNumber(rowItem, "num", levelRow->level);
  vrx::ui::Text* name = StatusRowText(rowItem, "name");
  if (name == nullptr) return;
  // Blanks the template's text first, so an unlocked level whose ability is not found shows an
  // empty name, not a leftover one.
  name->SetText("");
  if (!unlocked) {
    ui::help_window::SetKeyText(name, kStatusLockedKey);
    SetStatusTextColor(name, kStatusLockedColor);
    return;
  }
  const datatable::Manager* tables = StatusTables();
  const datatable::SupportAbilityTable* abilities = tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
  const datatable::SupportAbilityParam* ability =
      abilities != nullptr ? abilities->FindAbility(abilities->GetUnlockedAbility(levelRow)) : nullptr;
  if (ability == nullptr) return;
  name->SetText(ability->name != nullptr ? ability->name : "");
  SetStatusTextColor(name, kStatusAbilityColor);
}

// ---- The lists' common part ----

StatusMenu::SkillListMenu::SkillListMenu(vrx::ui::Item* listRoot, const Shape& shape) : shape_(shape) {
  cursorItem = StatusChild(listRoot, "cursor");
  // The pivot hangs below the cursor item, so its translation is relative to the cursor;
  // GetCursorPivotPosition relies on this.
  pivotItem = StatusChild(cursorItem, "pivot");
  if (shape_.scrollArrow) {
    scrollArrow = StatusChild(listRoot, "scroll_arrow");
    if (vrx::ui::Item* arrow = StatusChild(scrollArrow, "arrow")) arrow->AddPlugin(new ui::plugin::CursorMotion(kStatusArrowMotion));
    // Hidden until PlaceCursor has rows to judge by.
    if (scrollArrow != nullptr) scrollArrow->SetHidden(true);
  }
  SetupList(listRoot, shape_.visibleRows, kRowPitch);
  topMargin = 1;
  bottomMargin = 1;
}

StatusMenu::SkillListMenu::~SkillListMenu() {
  ClearItems();
  onOverflow = nullptr;
  onFocus = nullptr;
}

// Has to be called from the constructor of the concrete list: SetupItems reaches the pure virtual
// AddRows, and while the SkillListMenu constructor runs, the call could not yet arrive at the
// derived override.
void StatusMenu::SkillListMenu::Build(int32_t newChrId, std::function<void()> newOnFocus,
                                      std::function<void(int)> newOnOverflow) {
  SetupItems(newChrId);
  onFocus = std::move(newOnFocus);
  onOverflow = std::move(newOnOverflow);
}

vrx::ui::Item* StatusMenu::SkillListMenu::CloneRowItem(const vrx::ui::Item* rowTemplate) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  return ui != nullptr && rowTemplate != nullptr ? ui->CloneItem(rowTemplate, true) : nullptr;
}

// The title is written and the old rows are cleared before any test, so a character that cannot be
// shown leaves a titled, empty list. The early returns also skip the cursor placement and onFocus.
void StatusMenu::SkillListMenu::SetupItems(int32_t newChrId) {
  vrx::ui::Item* header = StatusChild(root, "header");
  vrx::ui::Item* title = StatusChild(header, "name");
  if (title != nullptr && title->GetTypeHash() == vrx::ui::kTextTypeHash) {
    ui::help_window::SetKeyText(static_cast<vrx::ui::Text*>(title), shape_.headerKey);
  }
  const vrx::ui::Item* rowTemplate = StatusChild(root, "skill_template");
  ClearItems();
  if (newChrId == kNoChara) return;
  chrId = newChrId;
  battle::Status* record = StatusRosterOf(chrId);
  if (record == nullptr) return;
  const datatable::Manager* tables = StatusTables();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const datatable::NameTableData* nameRow = names != nullptr ? names->FindData(static_cast<uint32_t>(chrId)) : nullptr;
  if (!datatable::NameTable::IsPlayable(nameRow)) return;
  if (rowTemplate != nullptr) AddRows(*record, rowTemplate);
  if (shape_.scrollBar) {
    vrx::ui::Item* bar = StatusChild(root, "scroll_bar");
    if (bar != nullptr) {
      // The bar's own position is handed back to SetupScrollBar, and the height of its "bar" child
      // gives the length.
      const vmath::Vector3 at = bar->translation.current;
      SetupScrollBar(bar, at.x, at.y, ui::GetItemHeight(StatusChild(bar, "bar")), kStatusListThumb);
    }
  }
  SetCursorIndex(0, 0, false);
  // Time 0 puts the cursor item on row 0 at once instead of letting it glide over from the
  // previous character's row.
  PlaceCursor(0.0f);
  // The cursor item starts transparent, and nothing in SkillListMenu raises its alpha again.
  if (cursorItem != nullptr) cursorItem->alpha.Set(0.0f);
  if (ui::ListMenuItem* row = GetCursorItem()) row->OnFocus();
  // Called even when AddRows appended nothing, so the callback must cope with a list that has no
  // cursor row.
  if (onFocus) onFocus();
}

bool StatusMenu::SkillListMenu::IsScrollArrowShown() const {
  const int32_t count = GetRowCount();
  // Also keeps the division below from dividing by zero when the rows exactly fill the window.
  // With 8 rows and 5 visible, top 2 gives 2/3 and the arrow shows; top 3 gives 1 and it hides.
  if (count <= visibleRows) return false;
  return static_cast<float>(topIndex) / static_cast<float>(count - visibleRows) < 1.0f;
}

void StatusMenu::SkillListMenu::PlaceCursor(float time) {
  if (cursorItem != nullptr) {
    // Only y follows the row; x and z keep their present values.
    const vmath::Vector3 now = cursorItem->translation.current;
    cursorItem->StartTranslation(vmath::Vector3(now.x, GetCursorOffsetY(), now.z), time, vrx::kEasingQuadraticOut);
  }
  if (shape_.scrollArrow && scrollArrow != nullptr) scrollArrow->SetHidden(!IsScrollArrowShown());
}

vmath::Vector3 StatusMenu::SkillListMenu::GetCursorPivotPosition() const {
  if (pivotItem == nullptr || cursorItem == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  const vmath::Vector3 p = pivotItem->translation.current;
  // Takes the cursor's targets, not its current values, so the answer holds during a glide. The
  // order is scale, rotate, translate: pivot (10, 0, 0) with scale 2, no rotation and target (100,
  // 50, 0) gives (120, 50, 0).
  const vmath::Vector3 s = cursorItem->scale.target;
  const vmath::Vector3 scaled(p.x * s.x, p.y * s.y, p.z * s.z);
  return vmath::Rotate(cursorItem->rotation.target, scaled) + cursorItem->translation.target;
}

void StatusMenu::SkillListMenu::Update(float dt) {
  const int32_t before = cursorIndex;
  ListMenuBase::Update(dt);
  // The pointer has its say only if the base's update left the cursor in place and the list is
  // still taking input; otherwise one frame could move the cursor twice.
  if (cursorIndex != before || decided || cancelled || !inputEnabled || finished) return;
  if (!ui::GetListPointer().IsActive()) return;
  int32_t hit = -1;
  const uint32_t state = ui::ReadPointerAt(root, &hit);
  if ((state & vrx::ui::kMouseMoved) != 0 && hit >= 0 && hit < GetRowCount()) {
    // The jump is passed as a difference, so from row 1 a hit on row 3 moves by +2. The hit is
    // known to be a valid row, so this cannot overflow into the sibling list.
    if (hit != cursorIndex) MoveCursor(hit - cursorIndex, false);
    return;
  }
  // The wheel stays inside the list.
  if ((state & vrx::ui::kMouseWheelDown) != 0 && cursorIndex < GetRowCount() - 1) {
    MoveCursor(+1, false);
  } else if ((state & vrx::ui::kMouseWheelUp) != 0 && cursorIndex > 0) {
    MoveCursor(-1, false);
  }
}

void StatusMenu::SkillListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCursorMoved) return;
  // Comes before onFocus so that a callback asking for the pivot position gets the new row's, not
  // the old one's.
  PlaceCursor(kStatusCursorGlide);
  if (onFocus) onFocus();
  sound::PlaySE(kStatusSeCursor);
}

void StatusMenu::SkillListMenu::MoveCursor(int32_t delta, bool freshPress) {
  // Saved before the base moves the cursor, since the test below needs the row the step started
  // from.
  const int32_t before = cursorIndex;
  const uint32_t count = static_cast<uint32_t>(GetRowCount());
  ListMenuBase::MoveCursor(delta, freshPress);
  // The unsigned compare catches both ends: with 5 rows, 4 + 1 is 5 and fails, and 0 - 1 wraps to
  // 4294967295 and fails too. With no rows every step fails. The callback gets just the direction,
  // so a step of 5 from row 3 also arrives as 1.
  if (static_cast<uint32_t>(before + delta) < count) return;
  // Past an end (or in a list without rows) the page takes the move into the sibling list.
  if (onOverflow) onOverflow(delta > 0 ? 1 : -1);
  // Sets the cursor item on its row at once, in place of a glide across the list.
  PlaceCursor(0.0f);
}

// ---- The four lists ----

StatusMenu::SCraftListMenu::SCraftListMenu(vrx::ui::Item* listRoot, int32_t newChrId, std::function<void()> focus,
                                           std::function<void(int)> overflow)
    : SkillListMenu(listRoot, kShape) {
  Build(newChrId, std::move(focus), std::move(overflow));
}

// Walks the same slots as the craft list and keeps the S-craft kind, in slot order; an id held by
// two slots gives two rows. An id without a skill row is passed over silently here, while
// CraftListMenu::AddRows logs it.
void StatusMenu::SCraftListMenu::AddRows(battle::Status& record, const vrx::ui::Item* rowTemplate) {
  for (int32_t slot = 0; slot < kStatusCraftSlots; ++slot) {
    const uint16_t id = record.crafts[slot];
    if (id == 0) continue;
    const datatable::SkillParam* skill = StatusFirstSkillRow(id);
    if (skill == nullptr || skill->kind != kStatusKindSCraft) continue;
    // From construction on the row owns its clone and deletes it in ~ListRow, so the clone must
    // not be freed or shared elsewhere.
    if (vrx::ui::Item* rowItem = CloneRowItem(rowTemplate)) AddItem(new SCraftListItem(rowItem, skill));
  }
}

StatusMenu::CraftListMenu::CraftListMenu(vrx::ui::Item* listRoot, int32_t newChrId, std::function<void()> focus,
                                         std::function<void(int)> overflow)
    : SkillListMenu(listRoot, kShape) {
  Build(newChrId, std::move(focus), std::move(overflow));
}

void StatusMenu::CraftListMenu::AddRows(battle::Status& record, const vrx::ui::Item* rowTemplate) {
  for (int32_t slot = 0; slot < kStatusCraftSlots; ++slot) {
    const uint16_t id = record.crafts[slot];
    if (id == 0) continue;
    const datatable::SkillParam* skill = StatusFirstSkillRow(id);
    if (skill == nullptr) {
      VRX_LOG(3, kMessageStatusNoSkill, static_cast<int>(id));
      continue;
    }
    // S-crafts belong to the sibling list, and the letter bit drops crafts that are kept out:
    // letters 0x10001 & 0x10000 is non-zero, so that craft gets no row.
    if (skill->kind != kStatusKindCraft || (skill->letters & kStatusSkillNotListed) != 0) continue;
    vrx::ui::Item* rowItem = CloneRowItem(rowTemplate);
    if (rowItem == nullptr) continue;
    auto* row = new CraftListItem(rowItem, skill);
    // The list's own Update answers the pointer over craft rows.
    row->flags |= ui::ListMenuItem::kFlagSkipped;
    // Refresh follows the flag change, so the row is refreshed with the flag already set.
    row->Refresh();
    AddItem(row);
  }
}

StatusMenu::OverdriveListMenu::OverdriveListMenu(vrx::ui::Item* listRoot, int32_t newChrId,
                                                 std::function<void()> focus, std::function<void(int)> overflow)
    : SkillListMenu(listRoot, kShape) {
  Build(newChrId, std::move(focus), std::move(overflow));
}

void StatusMenu::OverdriveListMenu::AddRows(battle::Status& record, const vrx::ui::Item* rowTemplate) {
  // The list then stays empty, and by the test in MoveCursor any key step in it goes straight to
  // onOverflow.
  if (scenario::GetFlag(kFlagNoOverdrive)) return;
  if (vrx::ui::Item* rowItem = CloneRowItem(rowTemplate)) {
    // One row at most, added whether or not the character has an overdrive; the row itself looks
    // that up.
    AddItem(new OverdriveListItem(rowItem, static_cast<int32_t>(record.chrId)));
  }
}

StatusMenu::AbilityListMenu::AbilityListMenu(vrx::ui::Item* listRoot, int32_t newChrId, std::function<void()> focus,
                                             std::function<void(int)> overflow)
    : SkillListMenu(listRoot, kShape) {
  Build(newChrId, std::move(focus), std::move(overflow));
}

void StatusMenu::AbilityListMenu::AddRows(battle::Status& record, const vrx::ui::Item* rowTemplate) {
  const datatable::Manager* tables = StatusTables();
  const datatable::SupportAbilityTable* abilities = tables != nullptr ? tables->GetSupportAbilityTable() : nullptr;
  const datatable::SupportLevelData* levels[kStatusSupportRows] = {};
  const auto chara = static_cast<int32_t>(record.chrId);
  // The array size goes along as the limit, and the loops below trust the count to stay within it.
  const uint32_t count = abilities != nullptr ? abilities->CollectSupportLevels(chara, levels, kStatusSupportRows) : 0;
  const int32_t current = battle::Status::GetSupportLevel(record.chrId, record.supportPoints);
  StatusRowNumber(StatusChild(root, "header"), "num", current);
  // The points the next level needs; the top level's own at the top, 0 without such a row.
  const int32_t top = abilities != nullptr ? abilities->GetHighestSupportLevel(chara) : 0;
  // With top level 7, current 3 gives 4, while current 6 and 7 both give 7. Without the table top
  // is 0, and so is the result.
  const int32_t next = current + 1 < top ? current + 1 : top;
  int32_t nextPoints = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Matched by the level value, not by index, so the rows need not start at a given level or
    // come in order.
    if (levels[i]->level == next) {
      nextPoints = levels[i]->points;
      break;
    }
  }
  vrx::ui::Item* exp = StatusChild(root, "exp");
  // The points held stand beside the points needed; a missing "exp" element makes both calls do
  // nothing.
  StatusRowNumber(exp, "num", record.supportPoints);
  StatusRowNumber(exp, "max", nextPoints);
  for (uint32_t i = 0; i < count; ++i) {
    if (vrx::ui::Item* rowItem = CloneRowItem(rowTemplate)) {
      // Locked levels get rows too: at current level 3, levels up to 3 show their ability and 4
      // onwards the locked text.
      AddItem(new AbilityListItem(rowItem, levels[i], levels[i]->level <= current));
    }
  }
}

}  // namespace tenvo::campmenu
