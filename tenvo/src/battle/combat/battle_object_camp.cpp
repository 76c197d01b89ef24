// Skills and items used outside a battle, from the camp menus, on roster characters.
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_skill.h"
#include "savedata/savedata_manager.h"

namespace tenvo::battle {
namespace {

// Target shapes that send UseSkill to the one character passed in `charaId`; with other shapes the
// id is ignored and the party list is used.
constexpr uint16_t kCampSingleTarget = 257;
constexpr uint16_t kCampSingleTargetAlt = 265;
// Stands for "nobody chosen". It has to be compared before the id is narrowed, since it also fits
// in 16 bits.
constexpr int32_t kCampNoChara = 0xFFFF;
constexpr uint32_t kCampMaxParty = 64;

// Runs the skill's effects on a short-lived entity over the record, without owner; whether any
// effect applied.
bool CampApply(Object* caster, const datatable::SkillParam* skill, Status* record) {
  // With a null owner the entity has no `chara_`, and Recover would turn it away as a map object.
  // The `onRosterRecord` flag set next is what lets recovery through to the record.
  Object target(record, nullptr);
  target.onRosterRecord = true;
  bool applied = false;
  for (const datatable::SkillEffect& effect : skill->effects) {
    DamageResult result;
    const int32_t values[3] = {effect.a, effect.b, effect.c};
    const int32_t r = target.CheckEff(caster, skill, effect.id, values, &result, skill->letters, 0, Object::kEffApply, 1);
    // CheckEff runs before this test, so later effects still take place after one has applied. Its
    // return is an effect class, and turn-only types answer 0 here.
    applied = applied || r != 0;
  }
  return applied;
}

}  // namespace

// Tries the skill on one record or on each party member and reports the outcome. `callback` is
// told of an id only when an effect applied to it, while kUseSkillUsed needs no more than a record
// that CanSkillAffect accepts.
Object::UseSkillResult Object::UseSkill(const datatable::SkillParam* skill, int32_t charaId,
                                        const UseSkillCallback& callback) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (skill == nullptr) return kUseSkillCannotUse;
  const auto tryOne = [&](int32_t id, bool* qualified) {
    // Negative ids are stopped before the cast, where -1 would wrap to 65535 and be looked up as
    // an ordinary id.
    Status* record = id != kCampNoChara && id >= 0 && save != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(id)) : nullptr;
    if (record == nullptr) return kUseSkillNoChara;
    if (!record->CanSkillAffect(*skill)) return kUseSkillCannotUse;
    *qualified = true;
    if (CampApply(this, skill, record) && callback.function != nullptr) callback.function(callback.context, id);
    return kUseSkillUsed;
  };
  bool qualified = false;
  if (skill->targetShape == kCampSingleTarget || skill->targetShape == kCampSingleTargetAlt) {
    return tryOne(charaId, &qualified);
  }
  int32_t members[kCampMaxParty];
  const FieldAiLink* field = GetFieldAiLink();
  const uint32_t count = field != nullptr && field->partyMembers != nullptr ? field->partyMembers(members, kCampMaxParty) : 0;
  // The count is checked against the array size as well, in case the link reports more members
  // than it was given room for. Individual answers are dropped: with four members of whom one
  // qualifies, the result is still kUseSkillUsed.
  for (uint32_t i = 0; i < count && i < kCampMaxParty; ++i) tryOne(members[i], &qualified);
  return qualified ? kUseSkillUsed : kUseSkillCannotUse;
}

}  // namespace tenvo::battle
