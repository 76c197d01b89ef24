/*
 * Runs the battle HUD list from which a craft, an art or an item is picked, and holds the rules
 * for whether a skill can be used. BeginSelect builds the rows from the skill arrays or
 * selectedItem, so those must be filled before it, and then starts a state machine that goes from
 * closed through opening, input and closing back to closed. Update drives that machine, and the
 * outcome is left in result and chosenSkill. CheckSkillUsable is the shared test: rows take their
 * look from it, the key help its tint, and StateInput its final answer.
 */
#include "battleflow/hud/battleflow_hud_skill_list.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_target_cursor.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_command.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_thread.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_math.h"
#include "core/text/vrx_string.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::battle::skill_list {

// Bends the column into a curve: the offset grows with the square root of the distance from the
// centre row. One pitch below zero gives +kArcWidth, four pitches give twice that, and positive y
// mirrors it to the left; y of 0 gives 0.
float RowX(float y) {
  const float reach = kArcWidth * std::sqrt(std::fabs(y / kRowPitch));
  return y > 0.0f ? -reach : reach;
}

// A row short of cost gets both marks, red cost and grey; a sealed or disallowed row is only
// greyed.
RowLook LookOf(int32_t usable) {
  RowLook look;
  look.costRed = usable == kShortOfCost;
  look.grey = usable != kUsable;
  return look;
}

// Elements count from 1 while the array counts from 0, and the range test comes first so that the
// index stays inside. Exactly 100 is not a weakness; 101 is.
bool IsWeak(uint32_t skillType, int32_t element, const uint16_t resistances[kElementCount]) {
  if ((skillType & kDamagingSkill) == 0 || element < 1 || element > kElementCount) return false;
  return resistances[element - 1] > 100;
}

vmath::Vector3 WeakColor(uint16_t resistance) {
  return resistance >= 250 ? vmath::Vector3(1.0f, 0.53333336f, 0.0f) : vmath::Vector3(1.0f, 0.8941176f, 0.0f);
}

// Returns a signed cursor step to the first row of the neighbouring run of equal elements, or 0 to
// stay. With elements {1,1,2,2,3}, cursor 2 and direction +1 give +2, landing on row 4; cursor 3
// and direction -1 give -1, landing on row 2, the head of its own group.
int32_t ElementGroupStep(const int32_t* elements, int32_t count, int32_t cursor, int32_t direction, bool freshPress) {
  if (elements == nullptr || count <= 0 || cursor < 0 || cursor >= count) return 0;
  // Going back, the group to match is that of the row before the cursor. From a group's first row
  // this selects the previous group, and from further inside it selects the current one.
  int32_t row = direction > 0 ? cursor : (cursor + count - 1) % count;
  const int32_t reference = elements[row];
  if (reference == kNoElement) return 0;
  int32_t step = 0;
  // At most count - 1 moves, so a list with a single element cannot circle back to the cursor.
  // Rows without an element do not end a group; they are stepped over.
  for (int32_t i = 0; i < count - 1; ++i) {
    if (row != cursor && elements[row] != kNoElement && elements[row] != reference) break;
    row = (row + direction + count) % count;
    step += direction;
  }
  // row wraps but step does not, so a landing outside the list means the jump crossed an end. Only
  // a fresh press may do that; a held key stops there. In the five-row example, cursor 4 going
  // forward lands on 5, which gives 0 when held and +1 when newly pressed.
  const int32_t landing = cursor + step;
  if ((landing < 0 || landing >= count) && !freshPress) return 0;
  return step;
}

}  // namespace tenvo::battle::skill_list

namespace tenvo::battle {

namespace {

constexpr uint32_t kSkillListConditionArtsSeal = 7;
constexpr uint32_t kSkillListConditionCraftSeal = 6;
constexpr uint32_t kSkillListNotAllowedFlag = 0x200000;
// Scenario flags a tutorial or scene sets to hold skills back: only damaging skills (86, 87),
// no normal attack (86, 76, 77, 61) and no other skill (75).
constexpr uint32_t kSkillListFlagOnlyDamaging = 86;
constexpr uint32_t kSkillListFlagOnlyDamagingToo = 87;
constexpr uint32_t kSkillListAttackFlags[] = {86, 76, 77, 61};
constexpr uint32_t kSkillListFlagNoSkills = 75;
constexpr uint8_t kSkillListKindCraft = 2;
constexpr uint8_t kSkillListKindSCraft = 3;
constexpr uint8_t kSkillListKindArt = 4;
constexpr uint32_t kSkillListIconCraftA = 290;
constexpr uint32_t kSkillListIconCraftB = 291;
constexpr float kSkillListKeyHelpTurn = 10.0f;  // degrees per second
// Eight degrees in radians, the angle of the list's gear while the ring's gear angle is 0.
constexpr float kSkillListGearBase = 8.0f * 3.14159265f / 180.0f;
constexpr uint32_t kSkillListItemHelpMode = 4;
constexpr uint32_t kSkillListSkillHelpMode = 2;
// Indexed by the list's mode, so the order must match the mode values. The fourth title has no row
// source of its own: BuildList swaps it in for the craft title during an S-break.
constexpr const char* kSkillListTitleNames[4] = {"craft", "arts", "item", "sbreak"};
constexpr int32_t kSkillListTitleSBreak = 3;

// Logs a miss only when the parent exists, so one absent item does not set off a message for each
// lookup below it. SkillListChild is the silent form.
vrx::ui::Item* SkillListFind(vrx::ui::Item* parent, const char* name) {
  vrx::ui::Item* found = parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  if (found == nullptr && parent != nullptr) {
    vrx::DebugPrint(3, __FILE__, __LINE__, "スキルリストのアイテムが見つかりません(%s) btl_hud.lay を確認してください", name);
  }
  return found;
}
vrx::ui::Item* SkillListChild(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}
// The type hash is compared before the cast, so an item of another type in the layout yields null
// and its update is skipped.
vrx::ui::Text* SkillListText(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}
vrx::ui::Sprite* SkillListSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                           : nullptr;
}
void SkillListShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}
void SkillListCell(vrx::ui::Item* item, float cell) {
  if (vrx::ui::Sprite* sprite = SkillListSprite(item)) sprite->textureScroll.Set(vrx::Vector2{cell, 0.0f});
}
// Passes the sprite's current width and height so that the new icon takes the size set in place.
void SkillListIcon(vrx::ui::Item* item, uint32_t icon) {
  if (vrx::ui::Sprite* sprite = SkillListSprite(item)) sprite->SetIcon(icon, sprite->width, sprite->height);
}
void SkillListGrey(vrx::ui::Item* item, float value) {
  if (item != nullptr) item->color.Set(vmath::Vector3(value, value, value));
}
// A summon that copies its summoner (its first summon effect marks the copy entry) is refused
// while the chara the AI's copy entry names already fights.
bool SkillListCopyAlreadySummoned(const Chara* chara, const datatable::SkillParam* skill) {
  const datatable::SkillEffect* summon = nullptr;
  // Only the first summon effect counts; a later one with the copy mark is ignored. The caller
  // must have checked chara and skill for null.
  for (const datatable::SkillEffect& effect : skill->effects) {
    if (effect.id == BattleAI::kEffectSummon) {
      summon = &effect;
      break;
    }
  }
  if (summon == nullptr || (summon->a & BattleAI::kSummonCopyId) == 0 || chara->ai == nullptr) return false;
  const BattleAI::SummonEntry* entry = nullptr;
  for (const BattleAI::SummonEntry& candidate : chara->ai->summonTable) {
    if (candidate.id == BattleAI::kSummonCopyId) {
      entry = &candidate;
      break;
    }
  }
  const Manager* battles = Manager::GetInstance();
  if (entry == nullptr || battles == nullptr) return false;
  for (const Chara* other : battles->charas) {
    const datatable::StatusParam* row = other->actor != nullptr ? other->actor->statusParam : nullptr;
    // The match is by name text against each fighter's status row, so fighters without an actor, a
    // row or a name are passed over.
    if (row != nullptr && row->name != nullptr && std::strcmp(entry->name.CStr(), row->name) == 0) return true;
  }
  return false;
}

}  // namespace

bool IsBattleSystemThreadBusy() {
  const script::Manager* scripts = script::Manager::GetInstance();
  const script::Thread* thread =
      scripts != nullptr ? scripts->FindNamedThread(SkillSelectCommand::kBattleSystemThread) : nullptr;
  return thread != nullptr && (thread->GetRunState() & vrx::script::ThreadState::kRunning) != 0;
}

// While the thread is busy the request is dropped, not queued.
void RunBattleSystemHook(const char* qualifiedName) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || IsBattleSystemThreadBusy()) return;
  scripts->RunFunctionOnThread(SkillSelectCommand::kBattleSystemThread, qualifiedName, nullptr, nullptr, nullptr, 0);
}

// The first failing test decides the answer, so the order matters: a skill that is both too dear
// and sealed reports kShortOfCost and gets the red cost. With deciding false the target cursor is
// ignored, which suits drawing rows before a target exists; StateInput passes true.
int32_t CheckSkillUsable(const Chara* chara, const datatable::SkillParam* skill, bool deciding) {
  const Manager* manager = Manager::GetInstance();
  // The S-craft list of an S-break takes a chara that already has its targets.
  const bool sCraftList = manager != nullptr && manager->hud != nullptr && manager->hud->state == Hud::kStateSCraftSelect;
  // Comes before the null and cost checks, so in this one case a chara with targets is accepted
  // whatever the skill.
  if (sCraftList && deciding && chara != nullptr && !chara->targets.IsEmpty()) return skill_list::kUsable;
  if (skill == nullptr || chara == nullptr) return skill_list::kShortOfCost;
  const Object* object = chara->GetObject();
  if (object == nullptr) return skill_list::kShortOfCost;
  int32_t cost[2] = {0, 0};
  chara->GetSkillCost(skill, cost);
  // cost[0] is weighed against CP and cost[1] against EP. A cost equal to what is left still
  // passes: 30 CP with 30 in hand is usable, with 29 it is not.
  if (cost[1] > object->GetParam(Object::kParamEp) || cost[0] > object->GetParam(Object::kParamCp)) {
    return skill_list::kShortOfCost;
  }
  if (skill->kind == kSkillListKindArt && object->conditions.Find(kSkillListConditionArtsSeal) != nullptr) {
    return skill_list::kSealed;
  }
  // The craft seal covers kinds 1 to 3, so it stops kind 1 as well as crafts and S-crafts. Arts
  // answer only to their own seal above.
  if (skill->kind >= 1 && skill->kind <= kSkillListKindSCraft) {
    if (object->conditions.Find(kSkillListConditionCraftSeal) != nullptr) return skill_list::kSealed;
    const Status* status = object->GetStatus();
    // An S-craft is also held by any condition of the condition table's S-craft-blocking group.
    if (skill->kind == kSkillListKindSCraft && (object->conditions.HasListedCondition() != 0 || object->IsDead() ||
                                                (status != nullptr && status->stunTurns > 0))) {
      return skill_list::kSealed;
    }
  }
  if ((skill->letters & kSkillListNotAllowedFlag) != 0) return skill_list::kNotAllowed;
  for (const int32_t sealed : chara->sealedSkillIds) {
    if (sealed == skill->id) return skill_list::kNotAllowed;
  }
  if (SkillListCopyAlreadySummoned(chara, skill)) return skill_list::kNotAllowed;
  if (deciding && manager != nullptr && manager->targetCursor.validity != TargetCursor::kValidityUsable) {
    return skill_list::kNotAllowed;
  }
  const bool damaging = (datatable::GetSkillType(*skill) & skill_list::kDamagingSkill) != 0;
  if ((scenario::GetFlag(kSkillListFlagOnlyDamaging) || scenario::GetFlag(kSkillListFlagOnlyDamagingToo)) && !damaging) {
    return skill_list::kNotAllowed;
  }
  // Kind 1 returns inside this branch, so flag 75 never touches it. Flag 86 is also among the
  // attack flags, so it refuses kind 1 even when the skill is damaging.
  if (skill->kind == 1) {
    for (const uint32_t flag : kSkillListAttackFlags) {
      if (scenario::GetFlag(flag)) return skill_list::kNotAllowed;
    }
    return skill_list::kUsable;
  }
  return scenario::GetFlag(kSkillListFlagNoSkills) ? skill_list::kNotAllowed : skill_list::kUsable;
}

// ---- Rows ----

SkillSelectCommand::MenuItem::MenuItem(const datatable::SkillParam* rowSkill, vrx::ui::Item* rowTemplate,
                                       const Chara* rowActing)
    : skill(rowSkill) {
  // BindRow must succeed before anything else, as the lookups below search the cloned row. On
  // failure row stays null, and the destructor allows for that.
  if (skill == nullptr || !BindRow(rowTemplate, skill->name)) return;
  vrx::ui::Item* icon = SkillListChild(row, "icon");
  if (skill->kind == kSkillListKindCraft) {
    const uint32_t kindIcon = skill->GetKindIconId();
    // Crafts use cell 1 for icon 290, cell 3 for icon 291 and cell 0 for the rest; cell 2 is left
    // to S-crafts.
    SkillListCell(icon, kindIcon == kSkillListIconCraftA ? 1.0f : kindIcon == kSkillListIconCraftB ? 3.0f : 0.0f);
  } else if (skill->kind == kSkillListKindSCraft) {
    SkillListCell(icon, 2.0f);
  } else if (skill->kind == kSkillListKindArt) {
    // An art swaps the kind icon for its element's icon, which comes from the orbment table;
    // without that table attr_icon is shown with the picture it already had.
    SkillListShow(icon, false);
    vrx::ui::Item* attr = SkillListChild(row, "attr_icon");
    SkillListShow(attr, true);
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::OrbmentTable* orbments = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
    if (orbments != nullptr) SkillListIcon(attr, orbments->GetAttrIconId(skill->element));
    SkillListCell(SkillListChild(row, "consume_txt"), 1.0f);
  }
  ShowSkillIcons();
  int32_t cost[2] = {0, 0};
  // With an acting chara the number is the cost worked out for that chara; otherwise it is the
  // plain table cost.
  const int32_t amount = rowActing != nullptr ? rowActing->GetSkillCost(skill, cost) : skill->cost;
  if (vrx::ui::Text* number = SkillListText(consume)) {
    vrx::StaticString<16> text;
    text.Format("%d", amount);
    number->SetText(text.CStr());
  }
  // The look is taken once, when the row is built. A later change of CP, EP or conditions shows
  // only after BuildList runs again. A null chara counts as short of cost, so such a row is red
  // and grey.
  const skill_list::RowLook look = skill_list::LookOf(CheckSkillUsable(rowActing, skill, false));
  if (look.costRed && consume != nullptr) consume->color.Set(skill_list::kCostRed);
  if (look.grey) {
    vrx::ui::Item* ctrl = SkillListChild(row, "ctrl");
    if (ctrl != nullptr) ctrl->alpha.Set(skill_list::kGreyRowAlpha);
    SkillListGrey(ctrl, skill_list::kGreyRow);
    SkillListGrey(baseSel, skill_list::kGreyRow);
  }
}

SkillSelectCommand::MenuItem::MenuItem(const datatable::ItemTableData* rowItem, vrx::ui::Item* rowTemplate)
    : item(rowItem) {
  // An item row borrows the skill generated for its item, the first with a matching itemId.
  // Without a match skill stays null, which is why ShowSkillIcons is guarded below: it reads skill
  // unchecked.
  if (item == nullptr || !BindRow(rowTemplate, item->name)) return;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  if (items != nullptr) {
    for (const datatable::ItemSkillParam& generated : items->GetItemSkills()) {
      if (generated.itemId == item->id) {
        skill = &generated.skill;
        break;
      }
    }
  }
  SkillListShow(SkillListChild(row, "consume_txt"), false);
  SkillListShow(consume, false);
  SkillListShow(SkillListChild(row, "icon"), false);
  SkillListShow(weak, false);
  if (skill != nullptr) ShowSkillIcons();
  SkillListIcon(SkillListChild(row, "attr_icon"), item->icon);
}

// Clones the template and looks up the parts that later code updates. Returns false when there is
// no UI manager, template or clone.
bool SkillSelectCommand::MenuItem::BindRow(vrx::ui::Item* rowTemplate, const char* label) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  row = ui != nullptr && rowTemplate != nullptr ? ui->CloneItem(rowTemplate, true) : nullptr;
  if (row == nullptr) return false;
  // The constructor of SkillSelectCommand hides the template, so the clone has to be shown
  // explicitly.
  row->SetHidden(false);
  baseSel = SkillListChild(row, "base_sel");
  base = SkillListChild(row, "base");
  name = SkillListText(SkillListChild(row, "name"));
  weak = SkillListChild(row, "weak");
  consume = SkillListChild(row, "consume");
  if (name != nullptr) name->SetText(label != nullptr ? label : "");
  return true;
}

void SkillSelectCommand::MenuItem::ShowSkillIcons() {
  SkillListIcon(SkillListChild(row, "power_icon"), skill->icon);
  SkillListIcon(SkillListChild(row, "range_icon"), skill->GetRangeIconId());
}

// The row object owns its clone. It is unlinked from its parent before deletion so that the parent
// keeps no dangling child.
SkillSelectCommand::MenuItem::~MenuItem() {
  if (row == nullptr) return;
  if (row->parent != nullptr) row->parent->RemoveChild(row);
  delete row;
}

void SkillSelectCommand::MenuItem::UpdateWeakIcon(const chara::Actor* target) {
  if (target == nullptr || target->statusParam == nullptr || weak == nullptr || item != nullptr) return;
  uint16_t efficacy[skill_list::kElementCount] = {};
  for (int32_t e = 0; e < skill_list::kElementCount; ++e) {
    // Clamped before narrowing to 16 bits: an efficacy of -10 would otherwise wrap to 65526 and
    // read as a weakness.
    efficacy[e] = static_cast<uint16_t>(std::clamp(target->statusParam->GetElementEfficacy(e + 1), 0, 0xFFFF));
  }
  const bool shown = skill != nullptr && skill->kind == kSkillListKindArt &&
                     skill_list::IsWeak(datatable::GetSkillType(*skill), skill->element, efficacy);
  weak->SetHidden(!shown);
  // IsWeak has already confirmed that the element lies between 1 and kElementCount, so this index
  // is valid whenever shown is true.
  if (shown) weak->color.Set(skill_list::WeakColor(efficacy[skill->element - 1]));
}

// ---- The list ----

SkillSelectCommand::SkillSelectCommand(Hud* newHud, CommandRing* newRing, vrx::ui::Item* newListRoot, int32_t newMode)
    : hud(newHud), ring(newRing), listRoot(newListRoot), mode(newMode) {
  // The state functions are static and receive this pointer as self.
  machine.user = this;
  machine.states[kStateClosed] = StateClosed;
  machine.states[kStateOpening] = StateOpening;
  machine.states[kStateInput] = StateInput;
  machine.states[kStateClosing] = StateClosing;
  machine.Reset(kStateClosed);
  itemTemplate = SkillListFind(listRoot, "item_template");
  if (itemTemplate != nullptr) itemTemplate->SetHidden(true);
  vrx::ui::Item* main = SkillListFind(listRoot, "main");
  mainBase = main != nullptr ? main->Find("base", 1, false) : nullptr;
  helpText = SkillListText(SkillListChild(SkillListFind(listRoot, "info_window"), "txt"));
  keyHelp = SkillListFind(listRoot, "key_help");
  if (vrx::ui::Item* turning = SkillListChild(keyHelp, "base")) {
    // At 10 degrees per second a full turn takes 36 seconds.
    turning->AddPlugin(new ui::plugin::Rotate(kSkillListKeyHelpTurn));
  }
  for (int32_t i = 0; i < 4; ++i) {
    titles[i] = SkillListChild(listRoot, kSkillListTitleNames[i]);
    SkillListShow(titles[i], i == mode);
  }
  if (SetupList(SkillListFind(listRoot, "menu"), skill_list::kRowCount, skill_list::kRowPitch)) {
    loopMode = true;
    loopRowsAbove = 0;
    loopRowsBelow = skill_list::kRowCount - 1;
  }
  // Closed from the start: the list's root hides.
  machine.Update(0.0f);
}

SkillSelectCommand::~SkillSelectCommand() { ClearItems(); }

// Replaces all rows and sets openingIndex to the preselected skill, or 0 if it is not listed.
// Returns false when there is nothing to show. The old rows are gone in either case.
bool SkillSelectCommand::BuildList(uint16_t preselected) {
  ClearItems();
  openingIndex = 0;
  if (mode == kModeItem) {
    if (selectedItem == nullptr) return false;
    AddItem(new MenuItem(selectedItem, itemTemplate));
    return true;
  }
  const vrx::Array<const datatable::SkillParam*>* list = &arts;
  if (mode == kModeCraft) {
    // An acting chara on an S-break turn gets the S-crafts in place of the crafts, under the other
    // title. StateOpening also picks its open flags from sBreak.
    sBreak = acting != nullptr && acting->sbreakTurn != 0;
    SkillListShow(titles[kModeCraft], !sBreak);
    SkillListShow(titles[kSkillListTitleSBreak], sBreak);
    list = sBreak ? &sCrafts : &crafts;
  }
  for (const datatable::SkillParam* skill : *list) {
    if (skill == nullptr) continue;
    // The index is read before the row is added and skips null entries. With ids {5, null, 9} and
    // 9 preselected, it becomes 1, not 2.
    if (skill->id == preselected) openingIndex = GetRowCount();
    AddItem(new MenuItem(skill, itemTemplate, acting));
  }
  return GetRowCount() > 0;
}

bool SkillSelectCommand::BeginSelect(uint16_t preselected, Chara* newActing) {
  // Both states are tested because a change may be requested but not yet carried out; the list can
  // be restarted only when it is closed and staying so.
  if (machine.GetCurrentState() != kStateClosed || machine.GetRequestedState() != kStateClosed) return false;
  // Must be set before BuildList, which uses acting for the S-break choice, the costs and the row
  // look.
  acting = newActing;
  chosenSkill = nullptr;
  result = kResultNone;
  sBreak = false;
  if (!BuildList(preselected)) return false;
  machine.ChangeState(kStateOpening);
  return true;
}

void SkillSelectCommand::Close() {
  // Works only from the input state; a call while the list is still opening has no effect. It
  // leaves result untouched, so with no decision or cancel the result remains kResultNone.
  if (machine.GetCurrentState() == kStateInput) machine.ChangeState(kStateClosing);
}

void SkillSelectCommand::Update(float dt) {
  machine.Update(dt);
  RefreshWeakIcons();
  if (mode != kModeItem && mainBase != nullptr && ring != nullptr) {
    // The ring's gear angle is subtracted, scaled by the gear ratio, so the two turn as meshed
    // gears. The item list does not take part.
    mainBase->StartRotationZ(kSkillListGearBase - ring->gearAngle * CommandRing::kGearRatio, 0.0f, vrx::kEasingLinear);
  }
}

void SkillSelectCommand::RefreshWeakIcons() {
  // With no target the marks keep their last state; they are not hidden.
  if (weakTarget == nullptr) return;
  for (ui::ListMenuItem* row : rows) static_cast<MenuItem*>(row)->UpdateWeakIcon(weakTarget);
}

// Focus runs from 0 to 1 and cross-fades the two backgrounds. At 1 the name is black on an opaque
// base_sel with base invisible; at 0 the name is white on base.
void SkillSelectCommand::UpdateItemAnimation(vrx::ui::Item* rowItem, float focus, float y, int32_t index) {
  if (rowItem == nullptr) return;
  if (vrx::ui::Text* name = SkillListText(SkillListChild(rowItem, "name"))) {
    name->SetTextColor(1.0f - focus, 1.0f - focus, 1.0f - focus);
  }
  if (vrx::ui::Item* baseSel = SkillListChild(rowItem, "base_sel")) baseSel->alpha.Set(focus);
  if (vrx::ui::Item* base = SkillListChild(rowItem, "base")) base->alpha.Set(1.0f - focus);
  const vmath::Vector3 at = rowItem->translation.current;
  rowItem->StartTranslation(vmath::Vector3(skill_list::RowX(y), at.y, at.z), 0.0f, vrx::kEasingLinear);
  // A wrap copy shows the real row's weakness mark.
  if (index < 0 || index >= GetRowCount()) return;
  const MenuItem* real = static_cast<const MenuItem*>(rows[static_cast<uint64_t>(index)]);
  vrx::ui::Item* weak = SkillListChild(rowItem, "weak");
  // When both pointers are the same, this is the real row and there is nothing to copy.
  if (real->weak == nullptr || weak == nullptr || weak == real->weak) return;
  weak->SetHidden(real->weak->IsHidden());
  weak->color.Set(real->weak->color.current);
}

const datatable::SkillParam* SkillSelectCommand::CursorSkill() const {
  const auto* row = static_cast<const MenuItem*>(GetCursorItem());
  return row != nullptr ? row->skill : nullptr;
}

void SkillSelectCommand::TintKeyHelp() {
  if (mode == kModeItem || keyHelp == nullptr) return;
  // An empty cursor gives a null skill, which counts as unusable, so the help is dimmed then too.
  const float tint = CheckSkillUsable(acting, CursorSkill(), false) != skill_list::kUsable ? kKeyHelpDim : 1.0f;
  keyHelp->color.Start(vmath::Vector3(tint, tint, tint), kFadeInTime, vrx::kEasingLinear);
}

void SkillSelectCommand::UpdateHelpText() {
  const auto* row = static_cast<const MenuItem*>(GetCursorItem());
  const item::Manager* items = item::Manager::GetInstance();
  // On any missing piece the previous help text stays on screen.
  if (row == nullptr || helpText == nullptr || items == nullptr) return;
  item::HelpText text;
  if (mode == kModeItem) {
    if (row->item == nullptr) return;
    items->BuildItemHelpText(row->item, text, kSkillListItemHelpMode);
  } else {
    if (row->skill == nullptr) return;
    items->BuildSkillHelpText(row->skill, text, kSkillListSkillHelpMode);
  }
  helpText->SetText(text.CStr());
}

void SkillSelectCommand::OnNotify(int32_t kind) {
  // Only cursor moves matter here; kNotifyClosed, sent by StateClosing, is passed over.
  if (kind != kNotifyCursorMoved) return;
  if (hud != nullptr) hud->PreviewSkill(CursorSkill());
  TintKeyHelp();
  sound::PlaySE(kSoundCursor);
  UpdateHelpText();
}

bool SkillSelectCommand::HandleInput() {
  // The base list gets the input first, and group jumps are read only if it used nothing. They
  // exist for arts alone and pause while a message holds the input lock.
  if (ListMenuBase::HandleInput()) return true;
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  if (mode != kModeArts || (gameUi != nullptr && gameUi->messageInputLock != 0)) return false;
  const uint8_t back = ui::ReadAction(kActionGroupBack);
  // The repeat bit triggers the jump and the pressed bit only marks it as fresh, which is what
  // allows crossing the end of the list. Back is read first, so it wins if both actions fire
  // together.
  if ((back & ui::kKeyRepeat) != 0) {
    JumpElementGroup(-1, (back & ui::kKeyPressed) != 0);
    return true;
  }
  const uint8_t next = ui::ReadAction(kActionGroupNext);
  if ((next & ui::kKeyRepeat) != 0) {
    JumpElementGroup(+1, (next & ui::kKeyPressed) != 0);
    return true;
  }
  return false;
}

void SkillSelectCommand::JumpElementGroup(int32_t direction, bool freshPress) {
  const int32_t count = GetRowCount();
  if (count == 0 || GetCursorItem() == nullptr) return;
  vrx::Array<int32_t> elements;
  elements.Reserve(static_cast<uint64_t>(count));
  for (const ui::ListMenuItem* row : rows) {
    const datatable::SkillParam* skill = static_cast<const MenuItem*>(row)->skill;
    // A row without a skill still takes a slot, so that positions in elements match the row
    // indices.
    elements.PushBack(skill != nullptr ? skill->element : skill_list::kNoElement);
  }
  const int32_t step = skill_list::ElementGroupStep(elements.GetData(), count, cursorIndex, direction, freshPress);
  if (step != 0) MoveCursor(step, freshPress);
}

void SkillSelectCommand::RunCommandHook() {
  if (mode == kModeItem) return;
  const char* function = mode == kModeArts ? "BattleCommandArts" : "BattleCommandCraft";
  const char* fallback = mode == kModeArts ? "btlsys.BattleCommandArts" : "btlsys.BattleCommandCraft";
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  chara::Actor* owner = acting != nullptr ? acting->actor : nullptr;
  const Manager* battles = Manager::GetInstance();
  vrx::script::Script* battleScript = battles != nullptr ? battles->battleScript : nullptr;
  // The battle's own script may define the hook and takes precedence. If any of these tests fails,
  // the shared btlsys function is requested instead.
  const bool ran = battleScript != nullptr && battleScript->FindFunctionIndex(function) != script::kNoFunction &&
                   !IsBattleSystemThreadBusy() &&
                   scripts->RunOnThread(kBattleSystemThread, battleScript, function, owner, nullptr, nullptr, 0);
  if (!ran) scripts->RunFunctionOnThread(kBattleSystemThread, fallback, owner, nullptr, nullptr, 0);
}

// ---- States ----

void SkillSelectCommand::StateClosed(SkillSelectCommand* self, float) {
  if (self->machine.GetFramesInState() == 0 && self->root != nullptr) self->root->SetHidden(true);
}

void SkillSelectCommand::StateOpening(SkillSelectCommand* self, float) {
  // The first frame does the set-up below; later frames only wait for the turn to finish. The item
  // list does not turn, so it moves on at the second frame.
  if (self->machine.GetFramesInState() != 0) {
    if (self->mode == kModeItem || self->listRoot == nullptr || self->listRoot->rotation.IsFinished()) {
      self->machine.ChangeState(kStateInput);
    }
    return;
  }
  sound::PlaySE(kSoundOpen);
  self->RunCommandHook();
  self->SetCursorIndex(self->openingIndex, self->openingIndex, false);
  self->Open(self->sBreak ? kOpenFlagsSBreak : kOpenFlags);
  // Input stays off until StateInput switches it on, so key presses made during the turn cannot
  // decide anything.
  if (self->inputEnabled) {
    self->inputEnabled = false;
    self->UpdateInputState();
  }
  self->inputMode = 0;
  self->UpdateHelpText();
  if (self->GetCursorItem() != nullptr) {
    // The old target is dropped before the new preview is requested; swapping the two would clear
    // the target after the preview.
    if (Manager* battles = Manager::GetInstance()) battles->targetCursor.SetTarget(nullptr);
    if (self->hud != nullptr) self->hud->PreviewSkill(self->CursorSkill());
    self->TintKeyHelp();
  }
  if (self->mode == kModeItem || self->listRoot == nullptr) return;
  self->listRoot->alpha.Start(1.0f, kFadeInTime, vrx::kEasingLinear);
  self->listRoot->StartRotationZ(kOpenAngle, kTurnTime, vrx::kEasingCosineInOut);
  if (self->ring != nullptr) self->ring->ring.ChangeState(CommandRing::kRingSkillList);
}

void SkillSelectCommand::StateInput(SkillSelectCommand* self, float dt) {
  if (self->machine.GetFramesInState() == 0) {
    self->cancelled = self->decided = false;
    self->inputEnabled = true;
    self->UpdateInputState();
  }
  // Frozen while the battle system's script runs or a restriction notice holds the turn battle.
  const Manager* battles = Manager::GetInstance();
  const int32_t hudState = self->hud != nullptr ? self->hud->machine.GetCurrentState() : -1;
  const bool notice = battles != nullptr && battles->turnBattleActive != 0 && hudState >= Hud::kStateFirstNotice &&
                      hudState <= Hud::kStateLastNotice;
  const bool frozen = IsBattleSystemThreadBusy() || notice;
  const bool wanted = !frozen;
  // Cleared before the base update, so the flags read below can only come from this frame's input.
  if (wanted) self->cancelled = self->decided = false;
  if (wanted != self->inputEnabled) {
    self->inputEnabled = wanted;
    self->UpdateInputState();
  }
  self->ListMenuBase::Update(dt);
  // Cancel is tested first and wins if both flags were set in the same frame.
  if (self->cancelled) {
    sound::PlaySE(kSoundCancel);
    self->result = kResultCancelled;
    self->machine.ChangeState(kStateClosing);
    return;
  }
  if (!self->decided) return;
  const auto* row = static_cast<const MenuItem*>(self->GetCursorItem());
  bool accepted = false;
  if (row != nullptr) {
    // For an item, itemTargetValid decides; for a skill, the full check including the target
    // cursor. An empty cursor row leaves accepted false and ends in a refusal.
    accepted = self->mode == kModeItem ? self->itemTargetValid
                                       : CheckSkillUsable(self->acting, row->skill, true) == skill_list::kUsable;
  }
  if (!accepted) {
    sound::PlaySE(kSoundRefuse);
    // A refusal keeps the list open, so the flags are cleared and input is switched on again for
    // another try.
    self->cancelled = self->decided = false;
    self->inputEnabled = true;
    self->UpdateInputState();
    return;
  }
  sound::PlaySE(kSoundDecide);
  self->result = kResultDecided;
  // After an item decision chosenSkill stays null, so result is what tells it from no choice.
  self->chosenSkill = self->mode == kModeItem ? nullptr : row->skill;
  self->machine.ChangeState(kStateClosing);
}

void SkillSelectCommand::StateClosing(SkillSelectCommand* self, float) {
  const bool turning = self->mode != kModeItem && self->listRoot != nullptr;
  if (self->machine.GetFramesInState() == 0) {
    sound::PlaySE(kSoundOpen);
    if (turning) {
      self->listRoot->alpha.Start(0.0f, kTurnTime, vrx::kEasingLinear);
      self->listRoot->StartRotationZ(0.0f, kTurnTime, vrx::kEasingCosineInOut);
      if (self->ring != nullptr) self->ring->ring.ChangeState(CommandRing::kRingMain);
    }
    // Leaves on the first frame so that the check below runs only after the turn has been started.
    // The item list has no turn and closes on the next frame.
    return;
  }
  if (turning && !self->listRoot->rotation.IsFinished()) return;
  self->finished = true;
  self->OnNotify(kNotifyClosed);
  self->machine.ChangeState(kStateClosed);
}

}  // namespace tenvo::battle
