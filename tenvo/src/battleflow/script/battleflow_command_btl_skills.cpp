// The battle commands of a skill's staging: sorting and walking the chara's target list, facts
// about its current skill, executing a skill by id, swapping in a sub skill and back, the
// selection list the chr id 0xFFE3 walks, and the extra and blocked skills of the skill choice.
#include <climits>
#include <cstdint>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/script/battleflow_command_btl.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_skill.h"

namespace tenvo::script {

namespace {

// Kinds of ScpBtlGetSkillInfo.
constexpr int32_t kInfoSkillId = 2;
constexpr int32_t kInfoSkillKind = 3;
constexpr int32_t kInfoSkillType = 4;
constexpr int32_t kInfoSkillRange = 5;
constexpr int32_t kInfoPartner = 12;
constexpr int32_t kInfoAtFront = 13;
constexpr int32_t kInfoSkillElement = 14;
constexpr int32_t kInfoHeldChara = 15;
constexpr int32_t kInfoFollowUp = 16;
// Skill-type bits kInfoSkillType reads.
constexpr uint32_t kTypeStrong = 0x4080;
// GetSkillInfo tests kTypeStrong before this bit, so a type that has both counts as strong.
constexpr uint32_t kTypeWeak = 0x40;
// The kind byte of a sub skill, and the sub-skill argument that restores the saved skill.
constexpr uint8_t kKindSubSkill = 9;
constexpr int32_t kRestoreSubSkill = -1;
// The save block change_sub_skill keeps the skill state in.
constexpr uint32_t kSubSkillContext = 1;
// The answer for a missing partner or held chara, which a script can tell apart from the 0 the
// other kinds give when there is nothing to report.
constexpr uint32_t kNoChrId = 0xFFFF;

bool SkillsListHas(const vrx::Array<int32_t>& list, int32_t id) {
  for (const int32_t each : list) {
    if (each == id) return true;
  }
  return false;
}

// An id already in the list leaves it unchanged, so a script may repeat the call freely: 5, 7 and
// 5 again leave two entries.
void SkillsAddOnce(vrx::Array<int32_t>& list, int32_t id) {
  if (!SkillsListHas(list, id)) list.Add(id);
}

// The manager's selection for `chara` by `mask`, appended to its script selection (each chara
// once, at most the selection's capacity).
void SkillsSelectInto(battle::Chara* chara, uint32_t mask) {
  battle::Manager* manager = battle::Manager::GetInstance();
  battle::ScriptCharaSelection* selection = chara->scriptSelection;
  if (manager == nullptr || selection == nullptr) return;
  // The manager gets a list that already holds the charas chosen so far. That is how
  // ScpBtlAppendTargets extends a selection, while ScpBtlSelectTargets has to clear it first to
  // start afresh.
  vrx::FixedArray<battle::Chara*, battle::Manager::kMaxCharas> selected = selection->charas;
  manager->SelectCharas(chara, selected, mask);
  // Only the list is written back, not the cursor, so a walk under way runs on into the appended
  // charas: with 2 of 3 walked and 2 more appended, the rest goes from 1 to 3.
  selection->charas = selected;
}

}  // namespace

// Ties each command index to its method. The rows carry no flags, since FlagsOf looks them up by
// the same index.
void CommandBtl::SetSkillHandlers() {
  const struct {
    uint32_t index;
    Handler handler;
  } handlers[] = {
      {kSortTargets, &CommandBtl::ScpBtlSortTargets},
      {kGetTargetRest, &CommandBtl::ScpBtlGetTargetRest},
      {kNextTarget, &CommandBtl::ScpBtlNextTarget},
      {kIsTarget, &CommandBtl::ScpBtlIsTarget},
      {kGetSkillInfo, &CommandBtl::ScpBtlGetSkillInfo},
      {kExecSkill, &CommandBtl::ScpBtlExecSkill},
      {kChangeSubSkill, &CommandBtl::ScpBtlChangeSubSkill},
      {kSelectTargets, &CommandBtl::ScpBtlSelectTargets},
      {kRewindTargets, &CommandBtl::ScpBtlRewindTargets},
      {kSkipTarget, &CommandBtl::ScpBtlSkipTarget},
      {kAppendTargets, &CommandBtl::ScpBtlAppendTargets},
      {kGetSelectRest, &CommandBtl::ScpBtlGetSelectRest},
      {kClearExtraSkills, &CommandBtl::ScpBtlClearExtraSkills},
      {kAddExtraSkill, &CommandBtl::ScpBtlAddExtraSkill},
      {kClearBlockedSkills, &CommandBtl::ScpBtlClearBlockedSkills},
      {kBlockSkill, &CommandBtl::ScpBtlBlockSkill},
      {kHasSubSkill, &CommandBtl::ScpBtlHasSubSkill},
  };
  for (const auto& entry : handlers) SetHandler(entry.index, entry.handler, FlagsOf(entry.index));
}

// ---- The target list and its cursor ----

void CommandBtl::ScpBtlSortTargets(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara == nullptr) return;
  // The cursor is a position in the list, and sorting moves other charas under it, so the walk
  // starts over from the first target.
  chara->subTargetIndex = 0;
  chara->SortTargets(static_cast<uint32_t>(thread->GetArgInt(2)), nullptr);
}

void CommandBtl::ScpBtlGetTargetRest(Thread* thread) {
  // An id without an actor sets no result at all, while an actor that has no battle chara gets 0.
  if (thread->GetActor(ArgId(thread, 1)) == nullptr) return;
  const battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  // The cursor may have been walked past the end: the rest is then negative.
  const int64_t rest = chara != nullptr ? int64_t{chara->targets.GetCount()} - chara->subTargetIndex : 0;
  // The difference is taken in 64 bits and clamped before it is narrowed to the script's int; 3
  // targets with the cursor at 5 give -2.
  thread->SetResultInt(static_cast<int32_t>(rest < INT_MIN ? INT_MIN : rest));
}

// The end of the list does not stop the cursor, so a script has to watch ScpBtlGetTargetRest for 0
// or less.
void CommandBtl::ScpBtlNextTarget(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  // No upper bound but the int's own, where the cursor stays.
  if (chara != nullptr && chara->subTargetIndex < INT_MAX) ++chara->subTargetIndex;
}

void CommandBtl::ScpBtlIsTarget(Thread* thread) {
  const battle::Chara* owner = FindBattleChara(thread, ArgId(thread, 1));
  const chara::Actor* actor = thread->GetActor(ArgId(thread, 2));
  bool listed = false;
  if (owner != nullptr && actor != nullptr) {
    for (const battle::TargetEntry& entry : owner->targets) {
      // The match is by chr id and not by pointer; entries without a chara or actor are passed
      // over.
      if (entry.chara != nullptr && entry.chara->actor != nullptr && entry.chara->actor->chrId == actor->chrId) {
        listed = true;
        break;
      }
    }
  }
  thread->SetResultInt(listed ? 1 : 0);
}

// ---- The current skill ----

void CommandBtl::ScpBtlGetSkillInfo(Thread* thread) {
  const battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  const datatable::SkillParam* skill = chara != nullptr ? chara->currentSkill : nullptr;
  const int32_t kind = thread->GetArgInt(2);
  // The range is handled apart from the switch because it alone is returned as a float; without a
  // current skill it is 0.0.
  if (kind == kInfoSkillRange) {
    float range = 0.0f;
    if (skill != nullptr) {
      const battle::Object* object = chara->GetObject();
      // The passives of the battle object may change the range; a chara without an object gets the
      // skill's own value36.
      range = object != nullptr ? object->passive.ModifySkillRange(skill, skill->value36) : skill->value36;
    }
    thread->SetResultFloat(range);
    return;
  }
  int32_t value = 0;
  // Without a chara every kind below answers 0, even the partner and held chara, which otherwise
  // report 0xFFFF for none.
  if (chara != nullptr) {
    switch (kind) {
      case kInfoSkillId:
        value = skill != nullptr ? skill->id : 0;
        break;
      case kInfoSkillKind:
        value = skill != nullptr ? skill->kind : 0;
        break;
      case kInfoSkillType:
        if (skill != nullptr) {
          const uint32_t type = datatable::GetSkillType(*skill);
          // The strong bits win: 0x40C0 gives 2, 0x40 alone gives 1, and a type with none of these
          // bits gives 0.
          value = (type & kTypeStrong) != 0 ? 2 : (type & kTypeWeak) != 0 ? 1 : 0;
        }
        break;
      case kInfoPartner:
        value = static_cast<int32_t>(chara->partner != nullptr && chara->partner->actor != nullptr
                                         ? chara->partner->actor->chrId
                                         : kNoChrId);
        break;
      case kInfoAtFront:
        value = chara->insertedTurn != 0 ? 1 : 0;
        break;
      case kInfoSkillElement:
        value = skill != nullptr ? skill->element : 0;
        break;
      case kInfoHeldChara: {
        const battle::Chara* held = chara->FindHeldChara();
        value = static_cast<int32_t>(held != nullptr && held->actor != nullptr ? held->actor->chrId : kNoChrId);
        break;
      }
      case kInfoFollowUp:
        value = chara->recipeItemId;
        break;
      default:
        break;
    }
  }
  thread->SetResultInt(value);
}

void CommandBtl::ScpBtlExecSkill(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  // A chara without an ai or an actor keeps its current skill and targets.
  if (chara == nullptr || chara->ai == nullptr || chara->actor == nullptr) return;
  const int32_t id = thread->GetArgInt(2);
  const datatable::SkillParam* skill = chara->FindSkill(static_cast<uint32_t>(id));
  // The lookup comes before any change, so an unknown id is only logged and the previous skill and
  // targets stay.
  if (skill == nullptr) {
    VRX_LOG(3, kMessageExecSkillMissing, id);
    return;
  }
  chara->currentSkill = skill;
  const vmath::Vector3 position = chara->actor->GetTransform()->position;
  battle::Chara::TargetList hit;
  // The chara's own position is passed for both points, so the area is measured from where it
  // stands now.
  battle::CollectSkillAreaTargets(chara->actor, skill, nullptr, &position, &position, hit);
  // The whole list is replaced, but subTargetIndex is not reset here; ScpBtlSortTargets does that.
  chara->targets = hit;
}

void CommandBtl::ScpBtlChangeSubSkill(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara == nullptr) return;
  const int32_t kind = thread->GetArgInt(2);
  const bool switchTargets = thread->GetArgInt(3) != 0;
  // Tested before the kind is narrowed to a byte below, where -1 would turn into 255 and be looked
  // up as a kind.
  if (kind == kRestoreSubSkill) {
    chara->RestoreActionContext(kSubSkillContext);
    if (switchTargets) chara->subTargetIndex = 0;
    return;
  }
  // The block holds one state. A second change before the restore would overwrite the saved
  // original skill with the sub skill, so it is refused.
  if (chara->savedContexts[kSubSkillContext].skill != nullptr) {
    VRX_LOG(3, kMessageSubSkillTwice);
    return;
  }
  // Saved before currentSkill and the targets are touched, so that the restore call has the state
  // from before the swap.
  chara->SaveActionContext(kSubSkillContext);
  const datatable::SkillParam* current = chara->currentSkill;
  if (current == nullptr) return;
  const datatable::SkillParam* sub = chara->FindSkillOfKind(current->id, static_cast<uint8_t>(kind));
  // A skill without a sub skill of this kind stays current with its targets; the state saved above
  // is kept as well.
  if (sub == nullptr) {
    VRX_LOG(3, kMessageSubSkillMissing, current->name != nullptr ? current->name : "");
    return;
  }
  chara->currentSkill = sub;
  if (switchTargets) {
    // The sub skill works on its own targets, and the cursor goes back to 0 because its position
    // belonged to the old list.
    chara->targets = chara->subTargets;
    chara->subTargetIndex = 0;
  }
}

void CommandBtl::ScpBtlHasSubSkill(Thread* thread) {
  const battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  int32_t id = thread->GetArgInt(2);
  // An id of 0 asks about the current skill; if there is none the id stays 0 and the answer is 0.
  if (chara != nullptr && id == 0) id = chara->currentSkill != nullptr ? chara->currentSkill->id : 0;
  const bool has = chara != nullptr && id != 0 &&
                   chara->FindSkillOfKind(static_cast<uint32_t>(id), kKindSubSkill) != nullptr;
  thread->SetResultInt(has ? 1 : 0);
}

// ---- The selection list ----

void CommandBtl::ScpBtlSelectTargets(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara == nullptr || chara->scriptSelection == nullptr) return;
  // Emptied first because SkillsSelectInto adds to whatever the list holds.
  chara->scriptSelection->Clear();
  SkillsSelectInto(chara, ArgU16(thread, 2));
}

void CommandBtl::ScpBtlRewindTargets(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  // The list itself is kept, so the same charas can be walked again.
  if (chara != nullptr && chara->scriptSelection != nullptr) chara->scriptSelection->cursor = 0;
}

void CommandBtl::ScpBtlSkipTarget(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara == nullptr || chara->scriptSelection == nullptr) return;
  battle::ScriptCharaSelection& selection = *chara->scriptSelection;
  // Unlike ScpBtlNextTarget, this stops one past the last chara: with 3 selected the cursor ends
  // at 3 and the rest is 0.
  if (selection.cursor < static_cast<int32_t>(selection.charas.GetCount())) ++selection.cursor;
}

void CommandBtl::ScpBtlAppendTargets(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  // SkillsSelectInto itself checks for a missing selection.
  if (chara != nullptr) SkillsSelectInto(chara, ArgU16(thread, 2));
}

void CommandBtl::ScpBtlGetSelectRest(Thread* thread) {
  const battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara == nullptr) return;
  const battle::ScriptCharaSelection* selection = chara->scriptSelection;
  const int32_t count = selection != nullptr ? static_cast<int32_t>(selection->charas.GetCount()) : 0;
  const int32_t cursor = selection != nullptr ? selection->cursor : 0;
  // Never negative, unlike ScpBtlGetTargetRest; a chara without a selection counts as having an
  // empty one.
  thread->SetResultInt(cursor < count ? count - cursor : 0);
}

// ---- Extra and blocked skills ----

void CommandBtl::ScpBtlClearExtraSkills(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara != nullptr) chara->extraSkillIds.RemoveAll();
}

void CommandBtl::ScpBtlAddExtraSkill(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  // The id is stored as given, with no check that such a skill exists.
  if (chara != nullptr) SkillsAddOnce(chara->extraSkillIds, thread->GetArgInt(2));
}

void CommandBtl::ScpBtlClearBlockedSkills(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  if (chara != nullptr) chara->sealedSkillIds.RemoveAll();
}

void CommandBtl::ScpBtlBlockSkill(Thread* thread) {
  battle::Chara* chara = FindBattleChara(thread, ArgId(thread, 1));
  // Extra and blocked ids are kept in separate lists, so blocking an id does not take it out of
  // extraSkillIds.
  if (chara != nullptr) SkillsAddOnce(chara->sealedSkillIds, thread->GetArgInt(2));
}

}  // namespace tenvo::script
