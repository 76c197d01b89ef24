/*
 * Keeps a healing device idle until Activate is called, then lets it call the leader's attention
 * once. The inert state gets no handler in the constructor, so Update does nothing useful before
 * Activate resets the machine to the wait state. From then on StateWait starts the animation on
 * its first frame and runs CheckNotice on each step. The scenario flag given to Activate remembers
 * the notice, outside this object.
 */
#include "fieldmap/objects/fieldmap_healing.h"

#include <cmath>

#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "core/debug/debug_print.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

// Scenario flag 1 keeps the party from noticing anything.
constexpr uint32_t kFlagNoNotice = 1;

void StateWait(HealMachineBehavior* device, float) {
  if (device->states.GetFramesInState() == 0) device->PlayStateAnimation("recover.AniWait");
  device->CheckNotice();
}

}  // namespace

HealMachineBehavior::HealMachineBehavior(ObjectActor* owner) : ObjectBehavior(owner) {
  states.user = this;
  states.states[kStateWait] = &StateWait;
  states.Reset(kStateInert);
  if ((owner->objectFlags & ObjectActor::kFlagStaticInstance) != 0) {
    VRX_LOG(3, kMessageStaticHealMachine, owner->GetName());
  }
}

void HealMachineBehavior::Update(float dt) { states.Update(dt); }

void HealMachineBehavior::OnFlagsChanged(uint32_t, uint32_t newFlags) { FollowDisabledFlag(lookPoint, newFlags); }

int32_t HealMachineBehavior::GetMiniMapIconId() const {
  return (owner_->objectFlags & ObjectActor::kFlagDisabled) != 0 ? 0 : kIconHealMachine;
}

void HealMachineBehavior::Activate(int32_t first, uint32_t flag, int32_t second) {
  processArg1 = first;
  processArg2 = second;
  noticedFlag = flag;
  labelKeyHash = kLabelKeyHash;
  labelText = datatable::Manager::FindText(kLabelKeyHash);
  states.stateCounter = 0.0f;
  states.Reset(kStateWait);
}

// Every gate must pass before the flag is touched: normal field play, no event, no turn battle, a
// leader, and an icon the minimap shows. A noticedFlag of 0 means no notice was asked for.
void HealMachineBehavior::CheckNotice() {
  const Manager* field = Manager::GetInstance();
  if (field == nullptr || field->GetCurrentState() != Manager::kStateField || eventlink::CurrentKind() != 0) return;
  if (IsTurnBattleRunning() || scenario::GetFlag(kFlagNoNotice)) return;
  chara::Actor* leader = field->player.chara;
  if (noticedFlag == 0 || leader == nullptr) return;
  const Manager::MinimapLink& minimap = field->minimapLink;
  if (minimap.showsIcon == nullptr || !minimap.showsIcon(minimap.context, &owner_->miniMapIcon)) return;
  const vmath::Vector3 apart = owner_->GetTransform()->worldMatrix.GetTranslation() - leader->GetTransform()->position;
  // Height is tested apart from the flat distance, which is compared squared: 3 and 4 units apart
  // on x and z give 25, which still counts as near.
  if (std::fabs(apart.y) > kNoticeHeight || apart.x * apart.x + apart.z * apart.z > kNoticeDistanceSquared) return;
  if (scenario::GetFlag(noticedFlag)) return;
  const chara::CombatLink& voices = chara::GetCombatLink();
  if (voices.requestVoice != nullptr) voices.requestVoice(kVoiceHealMachine);
  // Set even when no voice link is installed, so the notice is used up either way.
  scenario::SetFlag(noticedFlag);
}

}  // namespace tenvo::fieldmap
