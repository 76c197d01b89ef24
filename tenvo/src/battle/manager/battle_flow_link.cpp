/*
 * Forwards calls from the code below the battle flow to functions that the application installs in
 * a FlowLink table. Each wrapper looks up its entry through Find and calls it with the arguments
 * unchanged; when the entry is null, the wrapper does nothing or returns a neutral value. The
 * shared state is one atomic pointer to the table and one "already reported" flag per entry. Calls
 * made before InstallFlowLink are allowed and take the neutral path, so the link has to be in
 * place before results can mean anything.
 */
#include "battle/manager/battle_flow_link.h"

#include <atomic>

#include "core/debug/debug_print.h"

namespace tenvo::battle {
namespace {

// Index of an entry in both kEntryNames and g_reported. The order is independent of the field
// order in FlowLink, but kEntryCount has to stay last because it sizes both arrays.
enum Entry : uint32_t {
  kInitialize,
  kFinalize,
  kUpdate,
  kReset,
  kCloseWindows,
  kTurnBattleStart,
  kActorReleased,
  kResolveTarget,
  kOnHit,
  kCancelAria,
  kTurnTiming,
  kSetAtDelay,
  kAtBonus,
  kCharaFunction,
  kCharaVisual,
  kCharaInfo,
  kConditionEnded,
  kCalcDelay,
  kCharaTargets,
  kBraveAttackMode,
  kStealAtBonus,
  kHitRecords,
  kCharaCounter,
  kCharaRevived,
  kActiveVoice,
  kFocusCamera,
  kActorsInRange,
  kGrantPartyLevelExperience,
  kShowDamagePopup,
  kCharaRefresh,
  kScriptActors,
  kEntryCount
};

// Indexed by Entry, so the order must match the enum exactly. Too many names fail to compile, but
// a forgotten one leaves a null pointer at the end, which would reach the %s of the log message.
const char* const kEntryNames[kEntryCount] = {"initialize", "finalize",      "update",  "reset", "closeWindows", "turnBattleStart",
                                              "actorReleased", "resolveTarget", "onHit",    "cancelAria",
                                              "turnTiming", "setAtDelay",    "atBonus",      "charaFunction",
                                              "charaVisual", "charaInfo",    "conditionEnded", "calcDelay", "charaTargets",
                                              "braveAttackMode", "stealAtBonus", "hitRecords", "charaCounter", "charaRevived",
                                              "activeVoice", "focusCamera", "actorsInRange",
                                              "grantPartyLevelExperience", "showDamagePopup", "charaRefresh",
                                              "scriptActors"};

// Only the pointer is held, not a copy of the table, so the table must outlive its installation.
std::atomic<const FlowLink*> g_link{nullptr};
// Static storage starts these at false, so a missing entry is reported even if no link was ever
// installed.
std::atomic<bool> g_reported[kEntryCount];

// The installed entry, or null after logging its absence the first time.
template <typename Function>
Function Find(Function FlowLink::*member, Entry entry) {
  // The acquire pairs with the release in InstallFlowLink: a thread that sees the new pointer also
  // sees the table contents written before it.
  const FlowLink* link = g_link.load(std::memory_order_acquire);
  Function function = link != nullptr ? link->*member : nullptr;
  // The exchange returns the previous value, so of several threads meeting the same gap just one
  // logs. For example, with reset missing, the first FlowReset gets false and logs "reset"; the
  // second gets true and stays silent. An entry that is present never touches its flag. `member`
  // and `entry` must name the same function, or the log names the wrong one.
  if (function == nullptr && !g_reported[entry].exchange(true)) VRX_LOG(2, kMessageFlowEntryMissing, kEntryNames[entry]);
  return function;
}

}  // namespace

void InstallFlowLink(const FlowLink* link) {
  // The pointer is published before the flags are cleared. In the other order, a call still
  // reading the old link could set a flag again and use up the new link's report.
  g_link.store(link, std::memory_order_release);
  for (std::atomic<bool>& reported : g_reported) reported.store(false);
}

// Reads the pointer directly instead of through Find, so asking neither logs nor uses up the
// report for initialize. A link without initialize counts as not installed here, though its other
// entries still get called.
bool IsFlowLinkInstalled() {
  const FlowLink* link = g_link.load(std::memory_order_acquire);
  return link != nullptr && link->initialize != nullptr;
}

// False covers both a missing entry and one that ran and returned false; the caller cannot tell
// them apart.
bool FlowInitialize(Manager& manager) {
  auto function = Find(&FlowLink::initialize, kInitialize);
  return function != nullptr && function(manager);
}

void FlowFinalize(Manager& manager) {
  if (auto function = Find(&FlowLink::finalize, kFinalize)) function(manager);
}

void FlowUpdate(Manager& manager, float dt) {
  if (auto function = Find(&FlowLink::update, kUpdate)) function(manager, dt);
}

void FlowReset(Manager& manager) {
  if (auto function = Find(&FlowLink::reset, kReset)) function(manager);
}

void FlowCloseWindows(Manager& manager) {
  if (auto function = Find(&FlowLink::closeWindows, kCloseWindows)) function(manager);
}

bool FlowTurnBattleStart(Manager& manager, chara::Actor* contact, uint32_t startFlags, const char* areaName,
                         const vmath::Vector3* position, const char* settingName) {
  auto function = Find(&FlowLink::turnBattleStart, kTurnBattleStart);
  return function != nullptr && function(manager, contact, startFlags, areaName, position, settingName);
}

void FlowActorReleased(Manager& manager, chara::Actor* actor) {
  if (auto function = Find(&FlowLink::actorReleased, kActorReleased)) function(manager, actor);
}

// With no entry the outputs are left unwritten, so callers may read them only after true.
bool FlowResolveTarget(uint32_t code, const chara::Actor* relative, vmath::Vector3* position, vmath::Quat* rotation) {
  auto function = Find(&FlowLink::resolveTarget, kResolveTarget);
  return function != nullptr && function(code, relative, position, rotation);
}

void FlowOnHit(Chara* chara, Object* attacker, int32_t kind, uint32_t hitFlags, int32_t amount) {
  if (auto function = Find(&FlowLink::onHit, kOnHit)) function(chara, attacker, kind, hitFlags, amount);
}

void FlowCharaCounter(Chara* chara, uint32_t slot, int32_t amount, bool clear) {
  if (auto function = Find(&FlowLink::charaCounter, kCharaCounter)) function(chara, slot, amount, clear);
}

void FlowCharaRevived(Chara* chara) {
  if (auto function = Find(&FlowLink::charaRevived, kCharaRevived)) function(chara);
}

// The fallback is the default summary: no damage this turn and not hit by the source.
HitRecordSummary FlowHitRecords(const Chara* chara, const Object* source) {
  auto function = Find(&FlowLink::hitRecords, kHitRecords);
  return function != nullptr ? function(chara, source) : HitRecordSummary{};
}

void FlowCancelAria(Chara* chara, bool goIdle) {
  if (auto function = Find(&FlowLink::cancelAria, kCancelAria)) function(chara, goIdle);
}

// The fallback 0 equals the answer for a chara with no turn after its own, so adding it changes no
// delay.
float FlowTurnTiming(const Chara* chara) {
  auto function = Find(&FlowLink::turnTiming, kTurnTiming);
  return function != nullptr ? function(chara) : 0.0f;
}

float FlowCalcDelay(const Chara* chara, uint16_t skillId) {
  auto function = Find(&FlowLink::calcDelay, kCalcDelay);
  return function != nullptr ? function(chara, skillId) : 0.0f;
}

void FlowSetAtDelay(Chara* chara, float delay) {
  if (auto function = Find(&FlowLink::setAtDelay, kSetAtDelay)) function(chara, delay);
}

// `value` is written only by the entry; without one it keeps what the caller put there.
bool FlowAtBonus(const Chara* chara, int32_t kind, int32_t* value) {
  auto function = Find(&FlowLink::atBonus, kAtBonus);
  return function != nullptr && function(chara, kind, value);
}

bool FlowStealAtBonus(Chara* victim, Chara* thief, bool extra) {
  auto function = Find(&FlowLink::stealAtBonus, kStealAtBonus);
  return function != nullptr && function(victim, thief, extra);
}

bool FlowCharaFunction(Chara* chara, const char* name, const int32_t* args, uint32_t count) {
  auto function = Find(&FlowLink::charaFunction, kCharaFunction);
  return function != nullptr && function(chara, name, args, count);
}

void FlowCharaVisual(Chara* chara, int32_t mode, float seconds) {
  if (auto function = Find(&FlowLink::charaVisual, kCharaVisual)) function(chara, mode, seconds);
}

CharaInfo FlowCharaInfo(const Chara* chara) {
  // Tested before Find, so a null chara neither logs nor uses up the entry's report. The default
  // record has state -1 and null pointers, which callers must expect.
  if (chara == nullptr) return CharaInfo{};
  auto function = Find(&FlowLink::charaInfo, kCharaInfo);
  return function != nullptr ? function(chara) : CharaInfo{};
}

void FlowCharaRefresh(Chara* chara, uint32_t what) {
  if (chara == nullptr) return;
  if (auto function = Find(&FlowLink::charaRefresh, kCharaRefresh)) function(chara, what);
}

// A result of 0 leaves `out` untouched on the paths handled here, so only the returned number of
// elements may be read.
uint32_t FlowCharaTargets(const Chara* chara, CharaTarget* out, uint32_t capacity) {
  if (chara == nullptr) return 0;
  auto function = Find(&FlowLink::charaTargets, kCharaTargets);
  return function != nullptr ? function(chara, out, capacity) : 0;
}

void FlowConditionEnded(Chara* chara, uint32_t type, uint32_t sourceChrId) {
  if (auto function = Find(&FlowLink::conditionEnded, kConditionEnded)) function(chara, type, sourceChrId);
}

void FlowFocusCamera(Chara* chara, bool releaseSteering, float time) {
  if (auto function = Find(&FlowLink::focusCamera, kFocusCamera)) function(chara, releaseSteering, time);
}

void FlowShowDamagePopup(Manager& manager, const ResultEntry& result, chara::Actor* chara, float delay, uint32_t flags) {
  if (auto function = Find(&FlowLink::showDamagePopup, kShowDamagePopup)) function(manager, result, chara, delay, flags);
}

// `capacity` is passed on, not enforced here: the entry itself has to keep its writes within
// `out`.
uint32_t FlowActorsInRange(const Manager& manager, const chara::Actor* searcher, uint32_t targetFlags,
                           uint32_t searchFlags, float range, chara::Actor** out, uint32_t capacity) {
  auto function = Find(&FlowLink::actorsInRange, kActorsInRange);
  return function != nullptr ? function(manager, searcher, targetFlags, searchFlags, range, out, capacity) : 0;
}

uint32_t FlowScriptActors(uint32_t code, const chara::Actor* owner, chara::Actor** out, uint32_t capacity) {
  auto function = Find(&FlowLink::scriptActors, kScriptActors);
  return function != nullptr ? function(code, owner, out, capacity) : 0;
}

// The fallback 0 reads as no brave attack running.
int32_t FlowBraveAttackMode(const Manager& manager) {
  auto function = Find(&FlowLink::braveAttackMode, kBraveAttackMode);
  return function != nullptr ? function(manager) : 0;
}

bool FlowActiveVoice(int32_t id) {
  auto function = Find(&FlowLink::activeVoice, kActiveVoice);
  return function != nullptr && function(id);
}

// Without the entry `done` is not changed, so the battle is not marked as having granted its
// experience.
void FlowGrantPartyLevelExperience(bool* done, int32_t enemyId, int32_t count) {
  auto function = Find(&FlowLink::grantPartyLevelExperience, kGrantPartyLevelExperience);
  if (function != nullptr) function(done, enemyId, count);
}

}  // namespace tenvo::battle
