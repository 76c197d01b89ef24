/*
 * Carries out what conditions ask of a battle chara: it runs a script function by name, changes
 * how the model looks or animates, and tidies up when a condition has ended. The three entry
 * points do not depend on one another and keep no state here. Each takes a null chara and returns
 * early on it.
 */
#include "battleflow/chara/battleflow_condition_hooks.h"

#include <cstdint>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_file.h"
#include "platform/vectormath/vectormath.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kHookFrozen = 2;
constexpr uint32_t kHookCarried = 23;
constexpr uint32_t kHookFrozenModelFlag = 0x40000;
constexpr float kHookSearchSpread = 3.14159265f;
constexpr float kHookSearchDistance = 1.0f;
constexpr uint32_t kHookSearchMask = 0xC0000010u;

Chara* HookFindChara(uint32_t chrId) {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return nullptr;
  for (Chara* chara : manager->charas) {
    if (chara != nullptr && chara->actor != nullptr && chara->actor->chrId == chrId) return chara;
  }
  return nullptr;
}

}  // namespace

// The script search reports its result twice, as a script pointer and as an index that starts at
// kNoFunction, and both must be good before the call is made.
bool RunCharaFunction(Chara* chara, const char* name, const int32_t* args, uint32_t count) {
  chara::Actor* actor = chara != nullptr ? chara->actor : nullptr;
  script::Manager* scripts = script::Manager::GetInstance();
  if (actor == nullptr || scripts == nullptr || actor->aniScript == nullptr) return false;
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindFunction(name, nullptr, &index, script::kOwnerKeyAny);
  if (script == nullptr || index == vrx::script::kNoFunction) return false;
  // Arguments travel as 32-bit words, so -1 goes over as 0xFFFFFFFF. Of ten arguments the first
  // eight are passed and the last two dropped; with none the call gets a null array.
  uint32_t words[8] = {};
  const uint32_t used = count < 8 ? count : 8;
  for (uint32_t i = 0; i < used; ++i) words[i] = static_cast<uint32_t>(args[i]);
  scripts->CallFunctionSync(actor, nullptr, script, index, used != 0 ? words : nullptr, used);
  return true;
}

void ApplyCharaLook(Chara* chara, int32_t mode, float seconds) {
  chara::Actor* actor = chara != nullptr ? chara->actor : nullptr;
  if (actor == nullptr) return;
  switch (mode) {
    case kLookFrozenModel: actor->SetCharaFlags(actor->charaFlags | kHookFrozenModelFlag); break;
    case kLookUnfrozenModel: actor->SetCharaFlags(actor->charaFlags & ~kHookFrozenModelFlag); break;
    case kLookMaterialNone:
    case kLookMaterialIce:
    // The subtraction relies on the three material modes being consecutive: the override index is
    // the distance from kLookMaterialNone, which itself gives 0.
    case kLookMaterialStone: actor->SetMaterialOverride(static_cast<uint32_t>(mode - kLookMaterialNone)); break;
    case kLookAnimationStop: actor->modelTimeScale.Start(0.0f, seconds, 0); break;
    case kLookAnimationRun: actor->modelTimeScale.Start(1.0f, seconds, 0); break;
    default: break;
  }
}

void OnCharaConditionEnded(Chara* chara, uint32_t type, uint32_t sourceChrId) {
  if (chara == nullptr) return;
  if (type == kHookFrozen) {
    // The state is checked first so that a chara that has already left the frozen state is not
    // pulled out of its present action.
    if (chara->GetState() == Chara::kStateFrozen) chara->stateMachine.ChangeState(Chara::kStateIdle);
    return;
  }
  if (type != kHookCarried || chara->actor == nullptr) return;
  const Chara* source = HookFindChara(sourceChrId);
  if (source == nullptr || source->actor == nullptr) return;
  vmath::Vector3 spot;
  // When the search finds no spot, the chara stays where it is and its rotation is left alone.
  if (!chara->FindStandPositionAround(source, 0.0f, kHookSearchSpread, kHookSearchDistance, spot, kHookSearchMask)) {
    return;
  }
  vrx::Transform* transform = chara->actor->GetTransform();
  // Setting both positions leaves no step between the old place and the new one; the refresh comes
  // last so that it sees the new position and rotation.
  transform->position = spot;
  transform->previousPosition = spot;
  transform->rotation = source->actor->GetTransform()->rotation;
  chara->actor->RefreshTransform();
}

}  // namespace tenvo::battle
