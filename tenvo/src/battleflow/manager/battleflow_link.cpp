/*
 * Fills one table of function pointers, the FlowLink, through which the battle reaches the flow's
 * parts, and hands it out by reference from GetFlowLink. Entries are either short adapters written
 * here or functions of other flow sources entered directly. The adapters keep no state of their
 * own: they work on the chara or manager they are given, or look the manager up at the call. Where
 * an adapter needs a manager part such as the AT bar, camera or pop-ups, it tests for it first and
 * otherwise does nothing or gives a neutral answer such as 0 or false. Hits come in through OnHit,
 * which stores them as the chara's damage records; HitRecords and Info later read those records
 * back.
 */
#include "battleflow/manager/battleflow_link.h"

#include <cstring>

#include "activevoice/activevoice_manager.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_script_command.h"
#include "battle/combat/battle_object.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/atbar/battleflow_at_bonus.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/chara/battleflow_condition_hooks.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "battleflow/hud/battleflow_hud_plates.h"
#include "battleflow/manager/battleflow_manager.h"
#include "battleflow/turn/battleflow_party_experience.h"
#include "battleflow/script/battleflow_script_command.h"
#include "battleflow/turn/battleflow_turn_battle_start.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
namespace {

// False means a part could not be made. The chain of parts stops there and the later ones stay
// unmade, which is one reason the entries below test a part before they use it.
bool Initialize(Manager& manager) { return InitializeFlowParts(manager); }

// The record kind Info looks for to tell who felled the chara.
constexpr int32_t kRecordDefeated = 12;
// Chara flags of a disabled or undrawn chara.
constexpr uint32_t kLinkHiddenChara = chara::CharaFlags::kDisabled | chara::CharaFlags::kNoDraw;

void Finalize(Manager& manager) { FinalizeFlowParts(manager); }

void ActorReleased(Manager& manager, chara::Actor* actor) { ForgetReleasedActor(manager, actor); }

// The name needs its dot: the script manager is asked for the whole name, the Ani script only for
// what follows the dot, here "OnAttackHit". Without a dot strchr would give null and the + 1 would
// make a bad pointer.
constexpr char kLinkAttackHook[] = "btlcom.OnAttackHit";
constexpr uint32_t kLinkOverkillEffect = 110;

// The hit hook of the chara's scripts with the hit entry's flags: the function of the chara's id,
// else its own Ani script's.
void LinkRunAttackHook(chara::Actor* actor, uint32_t entryFlags) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (actor == nullptr || scripts == nullptr) return;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(kLinkAttackHook, nullptr, &index, actor->chrId);
  // A script without a function index counts as not found, so both are tested before falling back
  // to the actor's own script.
  if ((script == nullptr || index == vrx::script::kNoFunction) && actor->aniScript != nullptr) {
    index = actor->aniScript->FindFunctionIndex(std::strchr(kLinkAttackHook, '.') + 1);
    // Script and index are replaced together. When the Ani script lacks the function too, script
    // becomes null and the test below ends the call, so an index is not paired with the wrong
    // script.
    script = index != vrx::script::kNoFunction ? actor->aniScript : nullptr;
  }
  if (script == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, script::kMessageBadFunctionName, kLinkAttackHook);
    return;
  }
  // The flags cross as one signed script integer with their bits unchanged; with the top bit set
  // the script sees a negative number.
  const uint32_t argument = vrx::script::Value::FromInt(static_cast<int32_t>(entryFlags)).GetWord();
  scripts->CallFunctionSync(actor, nullptr, script, index, &argument, 1);
}

// The overkill burst, a common effect of the field placed on the screen where the target stands
// (the screen's units as the HUD's screen effects use them: x across the aspect, y up, both
// centred). Without a camera it bursts at the screen's centre.
void LinkPlayOverkillEffect(const Chara* chara) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  EffectController* effects = field != nullptr ? field->effects : nullptr;
  if (effects == nullptr || chara->actor == nullptr) return;
  vmath::Vector3 place(0.0f, 0.0f, 0.0f);
  if (const camera::Manager* cameras = camera::Manager::GetInstance()) {
    const vmath::Vector4 at = cameras->camera.WorldToScreen(chara->actor->GetTransform()->position);
    // Turns screen fractions, 0 to 1 with y down, into centred units with y up. With an aspect of
    // 1.78, a point at (0.75, 0.25) gives x = 1.78 * 0.25 * 2 = 0.89 and y = 0.5.
    place = vmath::Vector3(PlateWorld::Read().aspect * (at.x - 0.5f) * 2.0f, -(at.y - 0.5f) * 2.0f, 0.0f);
  }
  // The effect has to be started before it can be placed, since the placement goes by the key. A
  // negative key leaves nothing to place.
  const int32_t key = effects->PlayAuto(kLinkOverkillEffect, nullptr, 0, 0.0f);
  if (key < 0) return;
  effects->SetTransform(key, place, vmath::Quat::Identity(), vmath::Vector3(1.0f, 1.0f, 1.0f), nullptr, nullptr, 0,
                        false);
}

// The kind decides the route: the attack hook only runs a script, the two evasion kinds only set
// evadedAttacker, and whatever else arrives becomes a damage record.
void OnHit(Chara* chara, Object* attacker, int32_t kind, uint32_t hitFlags, int32_t amount) {
  if (kind == Object::kOnHitAttackHook) {
    LinkRunAttackHook(chara->actor, hitFlags);
    return;
  }
  if (kind == Object::kOnHitEvaded || kind == Object::kOnHitNotEvaded) {
    // A hit that was not evaded clears the attacker remembered from an earlier evasion, and so
    // does an evasion reported without an attacker.
    chara->evadedAttacker = kind == Object::kOnHitEvaded && attacker != nullptr ? attacker->battleChara : nullptr;
    return;
  }
  // The burst comes on top of the record: an overkill goes on to be stored like the other kinds.
  if (kind == Object::kRecordOverkill) LinkPlayOverkillEffect(chara);
  chara->AddDamageRecord(attacker, kind, hitFlags);
  // AddDamageRecord takes no amount, so it is written into the last record afterwards. The empty
  // test must come first, because a count of 0 less 1 is no valid index; the kind test keeps a
  // last record of another kind from having its amount overwritten.
  if (!chara->damageRecords.IsEmpty() && chara->damageRecords[chara->damageRecords.GetCount() - 1].kind == kind) {
    chara->damageRecords[chara->damageRecords.GetCount() - 1].amount = amount;
  }
}

// The record kind HitRecords adds up; others, such as a defeat, are passed over.
constexpr int32_t kRecordHit = 1;
// Action flags that mark a fall (its interrupt, death camera and defeat display).
constexpr uint32_t kLinkFallFlags = 0x780000;

// A slot out of range is ignored. Clearing wins over the amount; otherwise the amount is added, so
// a negative one lowers the counter: 5 with -2 becomes 3.
void CharaCounter(Chara* chara, uint32_t slot, int32_t amount, bool clear) {
  if (slot >= Chara::kCounterCount) return;
  chara->counters[slot] = clear ? 0 : chara->counters[slot] + amount;
}

void CharaRevived(Chara* chara) {
  // Clears bits 19 to 22 and keeps the other action flags.
  chara->actionFlags &= ~kLinkFallFlags;
  // A later fall is handled again.
  chara->defeatHandled = 0;
}

// The two results cover different spans: damage counts only hits stamped with the manager's
// current action count, while hitBy looks at the hits of every stamp still recorded. At action
// count 7, hits of 120 and 30 stamped 7 and one of 50 stamped 6 add 150, yet the attacker of the
// 50 still counts for hitBy. Without a manager there is no count to compare with, and all hits are
// added.
HitRecordSummary HitRecords(const Chara* chara, const Object* source) {
  HitRecordSummary summary;
  const Manager* manager = Manager::GetInstance();
  // The index is unsigned, so it is tested before it is lowered: an empty list is not entered, and
  // the last pass reads record 0.
  for (uint32_t i = chara->damageRecords.GetCount(); i-- > 0;) {
    const DamageRecord& record = chara->damageRecords[i];
    if (record.kind != kRecordHit) continue;
    if (manager == nullptr || record.stamp == manager->actionCount) summary.damageThisTurn += record.amount;
    summary.hitBy = summary.hitBy || (source != nullptr && record.attacker == source);
  }
  return summary;
}

void CancelAria(Chara* chara, bool goIdle) { chara->CancelAria(goIdle, 0); }

// A snapshot taken at the call: numbers and flags do not follow later changes, while the actor,
// target and object are pointers to the live ones. The chara itself must not be null.
CharaInfo Info(const Chara* chara) {
  CharaInfo info;
  info.playerSide = chara->IsPlayerSide();
  info.acting = chara->acting;
  info.skipped = chara->skipped;
  info.state = chara->GetState();
  info.actor = chara->actor;
  info.target = chara->targetActor;
  info.object = chara->GetObject();
  info.atDelay = chara->atDelay;
  const Manager* manager = Manager::GetInstance();
  info.onAtBar = manager != nullptr && manager->atBar != nullptr && manager->atBar->HasIcon(chara);
  info.pendingSkill = chara->chargedSkill;
  info.sbreakWaiting = chara->sbreakTurn != 0;
  info.currentSkill = chara->currentSkill;
  info.attackSkill = chara->GetAttackSkill();
  // Runs from the newest record back, so the latest defeat that names an attacker is the one
  // reported; defeats without an attacker are skipped.
  for (uint32_t i = chara->damageRecords.GetCount(); i-- > 0;) {
    const DamageRecord& record = chara->damageRecords[i];
    if (record.kind == kRecordDefeated && record.attacker != nullptr) {
      info.defeatedBy = record.attacker;
      break;
    }
  }
  info.escort = info.object != nullptr && info.object->partyFlag8;
  // Either of the two flags is enough to count as hidden.
  info.hidden = chara->actor != nullptr && (chara->actor->charaFlags & kLinkHiddenChara) != 0;
  info.joinedFromReserve = chara->JoinedFromReserve();
  info.stateFlags = chara->stateFlags;
  info.actionFlags = chara->actionFlags;
  info.braveParticipant =
      manager != nullptr && manager->braveAttack != nullptr && manager->braveAttack->IsParticipant(chara->actor);
  return info;
}

// The bits of `what` are independent, so one call can ask for both refreshes.
void CharaRefresh(Chara* chara, uint32_t what) {
  if ((what & kCharaRefreshFollowers) != 0) chara->ResetFollowers(true);
  if ((what & kCharaRefreshSkills) == 0) return;
  // Collects the usable crafts again and takes the status record's S-break craft from them.
  chara->RefreshSBreakSkill();
  // An S-break craft that is no longer usable (a script took it away) is not kept for the
  // S-break.
  bool usable = false;
  // Skills are compared by address, against the list just collected above. An empty list therefore
  // drops the S-break craft.
  for (const datatable::SkillParam* skill : chara->usableSkills) usable = usable || skill == chara->sbreakSkill;
  if (!usable) chara->sbreakSkill = nullptr;
}

// Answers how many entries were written, not how many targets there are: five targets with a
// capacity of 3 fill three entries and answer 3.
uint32_t Targets(const Chara* chara, CharaTarget* out, uint32_t capacity) {
  uint32_t count = 0;
  for (const TargetEntry& entry : chara->targets) {
    if (count == capacity) break;
    out[count++] = CharaTarget{entry.chara, static_cast<uint8_t>(entry.side)};
  }
  return count;
}

void SetAtDelay(Chara* chara, float delay) { chara->atDelay = delay; }

float CalcDelay(const Chara* chara, uint16_t skillId) {
  const datatable::SkillParam* skill = chara->FindSkill(skillId);
  float delay = skill != nullptr ? chara->ComputeDelay(skill, false, false, nullptr) : 0.0f;
  const Manager* manager = Manager::GetInstance();
  // The bar gets the computed delay by address and may put its own in place, so this step comes
  // last. It is also asked when the skill was not found and the delay is 0.
  if (manager != nullptr && manager->atBar != nullptr) manager->atBar->GetFixedOrderDelay(chara->chrId, &delay);
  return delay;
}

// The mode counts only while the brave attack is active; one left over from an ended attack is
// answered as 0.
int32_t RunningBraveMode(const Manager& manager) {
  const BraveAttack* brave = manager.braveAttack;
  return brave != nullptr && brave->active ? brave->mode : 0;
}

// The manager's pop-ups, made with its flow parts; nothing before they exist or after they go.
void ShowDamagePopup(Manager& manager, const ResultEntry& result, chara::Actor* chara, float delay, uint32_t flags) {
  if (manager.popups != nullptr) manager.popups->Show(result, chara, delay, flags);
}

// ShowDamagePopup hands its flags to the pop-ups unchanged, so the link's flag and the pop-ups'
// own must be the same bit.
static_assert(DamagePopup::kKeepOnScreen == kPopupKeepOnScreen);

void FocusCamera(Chara* chara, bool releaseSteering, float time) {
  const Manager* manager = Manager::GetInstance();
  if (manager != nullptr && manager->camera != nullptr) manager->camera->FocusChara(chara, releaseSteering, time);
}

TurnATBar* LinkAtBar() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->atBar : nullptr;
}

// Without a bar the answer is 0, which a caller cannot tell from a real delay of 0.
float TurnTiming(const Chara* chara) {
  const TurnATBar* bar = LinkAtBar();
  return bar != nullptr ? bar->GetDelayBehindNextTurn(chara) : 0.0f;
}

// On false `value` is left as it was, so the caller must not read it without checking the answer.
// A bar is expected to have its bonus part; only the bar is tested.
bool AtBonus(const Chara* chara, int32_t kind, int32_t* value) {
  const TurnATBar* bar = LinkAtBar();
  const int32_t* held = bar != nullptr ? bar->bonus->GetBonusValue(chara, kind) : nullptr;
  if (held == nullptr) return false;
  *value = *held;
  return true;
}

bool StealAtBonus(Chara* victim, Chara* thief, bool extra) {
  TurnATBar* bar = LinkAtBar();
  return bar != nullptr && bar->bonus->Steal(victim, thief, extra);
}

bool ActiveVoice(int32_t id) {
  activevoice::Manager* voices = activevoice::Manager::GetInstance();
  return voices != nullptr && voices->Request(id, true);
}

uint32_t ActorsInRange(const Manager& manager, const chara::Actor* searcher, uint32_t targetFlags,
                       uint32_t searchFlags, float range, chara::Actor** out, uint32_t capacity) {
  // The search fills a local array with room for the manager's largest number of charas, and the
  // caller's smaller buffer takes the first of them in the order found. As with Targets, the
  // answer is the number written.
  vrx::FixedArray<chara::Actor*, Manager::kMaxCharas> found;
  manager.CollectActorsInRange(searcher, nullptr, targetFlags, searchFlags, range, found, nullptr);
  uint32_t count = 0;
  for (chara::Actor* actor : found) {
    if (count >= capacity) break;
    out[count++] = actor;
  }
  return count;
}

// The flow's side of every entry of the link.
FlowLink MakeLink() {
  // An entry not assigned here keeps whatever FlowLink gives it by default, so a new entry of the
  // link has to be added to this list to reach the flow.
  FlowLink link;
  link.initialize = &Initialize;
  link.finalize = &Finalize;
  link.update = &UpdateFlowParts;
  link.reset = &ResetFlowParts;
  link.closeWindows = &CloseFlowWindows;
  link.turnBattleStart = &StartTurnBattle;
  link.actorReleased = &ActorReleased;
  link.onHit = &OnHit;
  link.hitRecords = &HitRecords;
  link.charaCounter = &CharaCounter;
  link.charaRevived = &CharaRevived;
  link.cancelAria = &CancelAria;
  link.charaInfo = &Info;
  link.charaRefresh = &CharaRefresh;
  link.charaFunction = &RunCharaFunction;
  link.charaVisual = &ApplyCharaLook;
  link.conditionEnded = &OnCharaConditionEnded;
  link.setAtDelay = &SetAtDelay;
  link.calcDelay = &CalcDelay;
  link.charaTargets = &Targets;
  link.braveAttackMode = &RunningBraveMode;
  link.focusCamera = &FocusCamera;
  link.showDamagePopup = &ShowDamagePopup;
  link.turnTiming = &TurnTiming;
  link.atBonus = &AtBonus;
  link.stealAtBonus = &StealAtBonus;
  link.resolveTarget = &ResolveCharaTarget;
  link.activeVoice = &ActiveVoice;
  link.actorsInRange = &ActorsInRange;
  link.scriptActors = &ScriptCommand::ResolveScriptActors;
  link.grantPartyLevelExperience = &GrantPartyLevelExperience;
  return link;
}

// Built once during static initialization and constant afterwards, so the reference GetFlowLink
// gives stays valid while the program runs. Initializers of static objects in other sources must
// not rely on it, as their order against this one is not fixed.
const FlowLink kLink = MakeLink();

}  // namespace

const FlowLink& GetFlowLink() { return kLink; }

}  // namespace tenvo::battle
