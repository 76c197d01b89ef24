/*
 * Runs a treasure box through a four-state lid machine and decides what the box shows, holds and
 * announces. The constructor installs the state functions, Setup then supplies the row and flags
 * and chooses between waiting and opened, and Update drives whichever state is current. What lasts
 * is kept in scenario flags: CheckNotice sets the found flag, while the opened flag is read here
 * to pick the starting state and the minimap icon. The look point made in Setup is also the target
 * of the sight test, so a box without one is not noticed.
 */
#include "fieldmap/objects/fieldmap_tbox.h"

#include <cmath>
#include <cstring>

#include "chara/motion/chara_animation_controller.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "core/collision/collision_ray.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model_instance.h"
#include "datatable/world/datatable_breakobject.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

// The box's look point: its two sizes and where the player examines it from.
constexpr float kPointRadius = 0.5f;
constexpr float kPointHeight = 2.0f;
constexpr float kExamineHeight = 0.5f;
// What hides the box from the leader: the map's ground and walls and closed doors.
constexpr uint32_t kSightGroups = 0x58;
constexpr uint32_t kSightCategories = 5;
constexpr char kEventOffPrefix[] = "eventoff_";
// The script thread a monster box's battle function runs on.
constexpr uint32_t kBattleFunctionThread = 0;

void StateWait(TBoxBehavior* box, float) {
  // The clip starts on the state's first frame alone. The notice check runs on each frame spent
  // waiting, and no other state calls it, so an opened box stays silent.
  if (box->states.GetFramesInState() == 0) box->PlayStateAnimation(box->IsMonsterBox() ? "tbox.AniWaitMonster" : "tbox.AniWait");
  box->CheckNotice();
}

void StateOpen(TBoxBehavior* box, float) {
  // Stepped with the frame count on each update; a true result hands over to the opened state,
  // which starts its own clip on its frame 0.
  if (box->StepStateAnimation(box->states.GetFramesInState(), "tbox.AniOpen")) {
    box->states.ChangeState(TBoxBehavior::kStateOpened);
  }
}

void StateOpened(TBoxBehavior* box, float) {
  if (box->states.GetFramesInState() == 0) box->PlayStateAnimation("tbox.AniOpened");
}

void StateClose(TBoxBehavior* box, float) {
  // A closed box waits again and so looks out for the leader again, but a found flag already set
  // keeps it quiet.
  if (box->StepStateAnimation(box->states.GetFramesInState(), "tbox.AniClose")) {
    box->states.ChangeState(TBoxBehavior::kStateWait);
  }
}

void AppendContents(vrx::Array<TBoxContent>& list, const uint16_t* values, uint32_t valueCount, int32_t mira) {
  // Values come in pairs, and an odd one at the end is dropped: with valueCount 5, i = 0 and 2 are
  // appended, and i = 4 stops because 5 < 5 is false. A null array skips the loop but still lets
  // the mira line through.
  for (uint32_t i = 0; values != nullptr && i + 1 < valueCount; i += 2) {
    list.PushBack(TBoxContent{values[i], values[i + 1], 0});
  }
  if (mira != 0) list.PushBack(TBoxContent{0, 0, mira});
}

// Shows or hides the meshes of the model's "eventoff_" nodes.
void ShowEventOffMeshes(ObjectActor* owner, bool show) {
  vrx::ModelInstance* instance = owner->modelInstance;
  vrx::DAGNode* root = instance != nullptr ? instance->GetRoot() : nullptr;
  if (root == nullptr) return;
  const vrx::Array<vrx::MeshInstance*>& meshes = instance->GetMeshInstances();
  root->ForEach([&meshes, show](vrx::DAGNode* node) {
    // The negative index must be refused before the cast below, which would turn -1 into a huge
    // unsigned number.
    if (node->kind != vrx::DAGNode::kKindMesh || node->meshIndex < 0) return;
    // Compares the prefix without its terminating zero, so whatever follows "eventoff_" in the
    // node name still matches.
    if (std::strncmp(node->GetName(), kEventOffPrefix, sizeof kEventOffPrefix - 1) != 0) return;
    const auto index = static_cast<uint32_t>(node->meshIndex);
    if (index < meshes.GetCount() && meshes[index] != nullptr) meshes[index]->visible = show;
  });
}

// The lid's clip holds during events; a single-clip model has no controller and keeps its speed.
void SetLidSpeed(ObjectActor* owner, float speed) {
  if (owner->animation != nullptr) owner->animation->SetSpeed(0, speed);
}

}  // namespace

TBoxBehavior::TBoxBehavior(ObjectActor* owner) : ObjectBehavior(owner) {
  states.user = this;
  states.states[kStateWait] = &StateWait;
  states.states[kStateOpen] = &StateOpen;
  states.states[kStateOpened] = &StateOpened;
  states.states[kStateClose] = &StateClose;
  states.Reset(kStateWait);
  if ((owner->objectFlags & ObjectActor::kFlagStaticInstance) != 0) VRX_LOG(3, kMessageStaticTBox, owner->GetName());
  // Hides the meshes but leaves the lid's speed alone, unlike OnEventBegin; the next OnEventEnd
  // shows them again.
  if (eventlink::CurrentKind() == 1) ShowEventOffMeshes(owner, false);
}

void TBoxBehavior::Update(float dt) { states.Update(dt); }

void TBoxBehavior::OnEventBegin(uint32_t, bool) {
  ShowEventOffMeshes(owner_, false);
  SetLidSpeed(owner_, 0.0f);
}

void TBoxBehavior::OnEventEnd(uint32_t, bool) {
  ShowEventOffMeshes(owner_, true);
  SetLidSpeed(owner_, 1.0f);
}

void TBoxBehavior::OnFlagsChanged(uint32_t, uint32_t newFlags) { FollowDisabledFlag(lookPoint, newFlags); }

// False until Setup has bound a row, so such a box waits with the plain clip.
bool TBoxBehavior::IsMonsterBox() const { return param != nullptr && (param->letters & kRowMonster) != 0; }

int32_t TBoxBehavior::GetMiniMapIconId() const {
  if ((owner_->objectFlags & ObjectActor::kFlagDisabled) != 0) return 0;
  const Manager* field = Manager::GetInstance();
  const Manager::MinimapLink* minimap = field != nullptr ? &field->minimapLink : nullptr;
  const bool revealed = minimap != nullptr && minimap->revealsAll != nullptr && minimap->revealsAll(minimap->context);
  // Without the reveal both flags must exist and the found one must be set: found set and opened
  // clear gives 408, both set gives 409.
  if (!revealed && (foundFlag == 0 || openedFlag == 0 || !scenario::GetFlag(foundFlag))) return 0;
  return scenario::GetFlag(openedFlag) ? kIconOpened : kIconClosed;
}

// The order matters: the row and flags must be in place before the starting state is chosen, and
// the battle check comes last so that it can override that choice. A static box returns before any
// of this, keeping a null row and zero flags, and therefore yields no contents.
void TBoxBehavior::Setup(const datatable::TBoxTable& table, const datatable::TBoxParam* row) {
  // 1.
  if ((owner_->objectFlags & ObjectActor::kFlagStaticInstance) != 0) return;
  // 2.
  param = row;
  // A failed lookup is only logged and Setup carries on; an opened flag of 0 then leads to the
  // opened state below.
  if (!table.GetFlags(row, openedFlag, foundFlag, takenFlag)) VRX_LOG(3, kMessageTBoxFlags, owner_->GetName());
  // 3. and 4.
  if (openedFlag == 0 || scenario::GetFlag(openedFlag)) {
    states.Reset(kStateOpened);
  } else if (Manager* field = Manager::GetInstance(); field != nullptr && lookPoint == nullptr) {
    // Made only when there is none yet, so a second Setup does not create another point.
    lookPoint = field->CreateLookPoint("", owner_->GetTransform()->worldMatrix.GetTranslation(), kPointRadius,
                                       kPointHeight);
    if (lookPoint != nullptr) {
      lookPoint->lp_type = LookPoint::kTypeTBox;
      lookPoint->Bind(owner_);
      // An offset local to the look point; CheckNotice turns it into a world position through the
      // point's matrix.
      lookPoint->markerPosition = vmath::Vector3(0.0f, kExamineHeight, 0.0f);
    }
  }
  // 5. The box whose battle runs counts as opened.
  if (IsMonsterBox() && IsTurnBattleRunning() && param->string32 != nullptr && param->string32[0] != '\0') {
    const Manager* field = Manager::GetInstance();
    const Manager::ScriptLink* link = field != nullptr ? Manager::scriptLink : nullptr;
    if (link != nullptr && link->namedThreadRuns != nullptr &&
        link->namedThreadRuns(kBattleFunctionThread, param->string32)) {
      // Reached only while the row's named battle function is running on its thread. A look point
      // made above stays bound.
      states.ChangeState(kStateOpened);
    }
  }
}

void TBoxBehavior::CollectContents(TBoxContents& list) const {
  // Set before the row is tested, so a list from a box without a row reads as filled but empty.
  // Items are appended to what the list already holds, so a reused list grows.
  list.flags |= TBoxContents::kFlagFilled;
  if (param == nullptr) return;
  if (param->alternativeFlag != 0 && scenario::GetFlag(param->alternativeFlag)) {
    AppendContents(list.items, param->alternativeItems, param->alternativeValueCount, param->alternativeMoney);
  } else {
    AppendContents(list.items, param->items, param->itemValueCount, param->money);
  }
}

void TBoxBehavior::CheckNotice() {
  const Manager* field = Manager::GetInstance();
  if (field == nullptr || field->GetCurrentState() != Manager::kStateField || eventlink::CurrentKind() != 0 ||
      IsTurnBattleRunning() || scenario::GetFlag(kFlagNoNotice)) {
    return;
  }
  // The found flag is the latch that limits the voice to one time. Without such a flag nothing
  // could stop a repeat on each frame, so the box is not noticed at all.
  if (foundFlag == 0 || scenario::GetFlag(foundFlag)) return;
  chara::Actor* leader = field->player.chara;
  if (leader == nullptr || lookPoint == nullptr) return;
  const vmath::Vector3 from = leader->GetTransform()->position;
  const vmath::Vector3 at = owner_->GetTransform()->worldMatrix.GetTranslation();
  const vmath::Vector3 apart = at - from;
  // The squared limit 400 means 20 units, height included: an offset of (12, 2, 15) gives 373 and
  // passes, (12, 2, 16) gives 404 and fails.
  if (std::fabs(apart.y) >= kNoticeHeight || vmath::Dot(apart, apart) >= kNoticeDistanceSquared) return;
  // The leader's eyes must see the point the box is examined at.
  const vmath::Vector3 eye(from.x, from.y + kEyeHeight, from.z);
  const vmath::Vector3 target =
      (lookPoint->GetTransform()->worldMatrix * vmath::Vector4(lookPoint->markerPosition, 1.0f)).GetXYZ();
  // Without a scene there is nothing to cast against, and the box counts as seen.
  if (const Scene* scene = field->GetScene()) {
    vrx::SceneRayCastCallbackGeneral sight(eye);
    scene->RayCast(vrx::collision::Ray(eye, target, kSightGroups, kSightCategories), sight);
    if (sight.hit) return;
  }
  const chara::CombatLink& voices = chara::GetCombatLink();
  if ((param == nullptr || (param->letters & kRowNoVoice) == 0) && voices.requestVoice != nullptr) {
    voices.requestVoice(IsMonsterBox() ? kVoiceMonsterBox : kVoiceBox);
  }
  // Set even when no voice was requested, since it also puts the box on the minimap.
  scenario::SetFlag(foundFlag);
}

}  // namespace tenvo::fieldmap
