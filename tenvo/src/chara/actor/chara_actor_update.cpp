// The chara's frame: the state step (delay-load machine, attach hand-over, speed, action states,
// threads), the actor step (push velocity, collider tweens) and the model step (ground handling,
// level of detail, the model transform with sub-steps for swaying bones, the sub chara's mirror,
// the frame's movement); the sub chara's set-up for an off-screen view; and the gate of its battle
// side.
#include <cmath>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_turn_state.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_constrain_move.h"
#include "chara/body/chara_face_controller.h"
#include "chara/actor/chara_links.h"
#include "chara/model/chara_attach_object.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_option_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/app/framework.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/graphics_setting.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_dynamic_bone.h"
#include "core/graphics/model/model_instance.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_random.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_chara.h"
#include "chara/model/chara_effect_controller.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::chara {
namespace {

// While set, the charas' actor and model steps do nothing.
constexpr uint32_t kScenarioFlagCharasPaused = 21;
constexpr float kVelocityPiece = 1.0f / 60.0f;
constexpr float kScriptShakePeriod = 1.0f / 30.0f;
constexpr float kDefaultStep = 1.0f / 60.0f;
// A paced rate of 61 to 998 frames per second sets the sub-step length; anything else, including
// 60 and below, uses kDefaultStep.
constexpr uint32_t kMinSubStepRate = 61;
constexpr uint32_t kMaxSubStepRate = 998;
constexpr uint32_t kMaxSubSteps = 8;
// Float sums of steps may miss the frame by a rounding; this much of a step counts as none.
constexpr float kStepTolerance = 1e-4f;
constexpr uint32_t kUpdateRequestForced = 0x3;
// This is one of the two bits in kUpdateRequestForced. UpdateModel clears it on each pass, while
// the other request bits stay as they are.
constexpr uint32_t kUpdateRequestAttached = 0x2;
constexpr uint32_t kUpdateRequestSuppressed = 0x4;
constexpr uint32_t kPartDirtyTweenA = 0x4;
constexpr uint32_t kPartDirtyAlways = 0x20;
constexpr uint32_t kPartDirtyTweenB = 0x40;
constexpr char kDefaultIdleClip[] = "wait";
// Attach objects of these ids are not drawn on a popup-face double.
constexpr int32_t kFirstMirrorHiddenAttachId = 10;
constexpr int32_t kLastMirrorHiddenAttachId = 15;

// An exact comparison used to skip needless matrix products. A quaternion with w = -1 is the same
// rotation but fails the test, which costs one multiplication and changes nothing.
bool IsIdentity(const vmath::Quat& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f; }

bool IsRunning(const vrx::Tween<float>& tween) { return !tween.IsFinished(); }

// The shake draws its amplitudes from a generator of each updating thread.
vrx::MersenneTwister& ShakeRandom() {
  // Each thread has its own generator, so no lock is needed, and each starts from the same seed.
  thread_local vrx::MersenneTwister random(0x5EED5EEDu);
  return random;
}

// Translation linearly, rotation spherically, scale from the new matrix.
vmath::Matrix4 BlendPlacement(const vmath::Matrix4& from, const vmath::Matrix4& to, float t) {
  const vmath::Vector3 position = vmath::Lerp(t, from.col[3].GetXYZ(), to.col[3].GetXYZ());
  const vmath::Quat rotation = vmath::Slerp(t, vrx::MatrixToQuaternion(from), vrx::MatrixToQuaternion(to));
  // The length of each of the first three columns is the scale on that axis.
  const vmath::Vector3 scale(vmath::Length(to.col[0].GetXYZ()), vmath::Length(to.col[1].GetXYZ()),
                             vmath::Length(to.col[2].GetXYZ()));
  vmath::Matrix4 out(rotation, position);
  // The rotation is built without scale and then scaled column by column. Column 3 is left out, so
  // the position is not scaled with it.
  out.col[0] *= scale.x;
  out.col[1] *= scale.y;
  out.col[2] *= scale.z;
  return out;
}

}  // namespace

// ---- Sub-steps ---------------------------------------------------------------------------------

float Actor::GetSubStepLength() {
  const vrx::Framework* framework = vrx::Framework::GetInstance();
  const uint32_t rate = framework != nullptr ? framework->PacedFrameRate() : 0;
  // A rate of 120 gives 1/120 s; 60, 0 or 1200 all give 1/60 s.
  return rate >= kMinSubStepRate && rate <= kMaxSubStepRate ? 1.0f / static_cast<float>(rate) : kDefaultStep;
}

uint32_t Actor::PlanSubSteps(float s, float& step, float out[8]) {
  // The negated comparisons turn away zero, negative and not-a-number values alike. The caller
  // takes 0 as "no sub-steps".
  if (!(s > 0.0f) || !(step > 0.0f)) return 0;
  // Looks for the smallest count of steps that covers s, up to 8. For s = 1/30 and a step of 1/60
  // it stops at 2, and the tolerance keeps a rounding error from adding a third.
  uint32_t n = 1;
  while (n < kMaxSubSteps && static_cast<float>(n) * step + step * kStepTolerance < s) ++n;
  // Eight steps are not enough, so they are stretched. For s = 0.2 and a step of 1/60, which would
  // need 12, step becomes 0.025. It is a reference, so the caller goes on with the longer step.
  if (static_cast<float>(n) * step + step * kStepTolerance < s) {
    step = s / static_cast<float>(kMaxSubSteps);
    for (uint32_t i = 0; i < kMaxSubSteps; ++i) out[i] = step;
    return kMaxSubSteps;
  }
  // The odd remainder goes first and full steps follow. For s = 0.025 and a step of 1/60 the
  // pieces are about 0.0083 and 0.0167, which add up to s again.
  out[0] = s - static_cast<float>(n - 1) * step;
  for (uint32_t i = 1; i < n; ++i) out[i] = step;
  return n;
}

// ---- The state step ----------------------------------------------------------------------------

void Actor::UpdateStates(float dt) {
  // 1.
  if (delayLoadMode) {
    // Runs ahead of the loaded test, so this machine advances for a chara that is not loaded yet,
    // and it takes the plain dt without any time scaling.
    delayLoadStates.Update(dt);
    delayLoadStates.stateCounter += dt;
  }
  if (!loaded.load()) return;
  // 2. Attach objects made on the loading thread join the live list here, on the update thread.
  MovePendingAttachObjects();
  // 3. The chara's own speed, with a change that waits for its delay.
  const float factor = GetTimeFactor();
  // The speed change is timed with the time factor alone; GetTimeScale only comes in below, for
  // the action states and threads.
  const float d = dt * factor;
  if (speedTween.pendingDelay > 0.0f) {
    // With a delay of 0.05 and steps of 0.02, the delay falls to 0.03, then 0.01, and the third
    // step starts the tween. What is left of that step is not carried over, and the tween first
    // advances on the next call.
    if (speedTween.pendingDelay <= d) {
      speedTween.tween.Start(speedTween.pendingTarget, speedTween.pendingDuration, speedTween.pendingEasing);
    }
    speedTween.pendingDelay = speedTween.pendingDelay > d ? speedTween.pendingDelay - d : 0.0f;
  } else {
    speedTween.tween.Update(d);
  }
  // 4.
  const float scaled = d * GetTimeScale();
  actionStates.Update(scaled);
  // Added after the update, so a state function sees the counter as it stood before this step.
  actionStates.stateCounter += scaled;
  // 5.
  if (kind == kCharaKindSubChara) return;
  const ScriptLink& link = GetScriptLink();
  for (script::Thread* thread : scriptThreads) {
    if (thread == nullptr) continue;
    if (link.updateThread == nullptr) {
      ReportMissingLink("script thread");
      // Leaves the loop so that a missing link is reported once per call and not once for each
      // thread.
      break;
    }
    link.updateThread(thread, scaled);
  }
}

// ---- The actor step ----------------------------------------------------------------------------

void Actor::Update(float dt) {
  if (!loaded.load() || scenario::GetFlag(kScenarioFlagCharasPaused)) return;
  // The chara's own scaled time drives everything in this step except the base class update, which
  // is given the plain dt.
  const float s = dt * GetTimeFactor() * GetTimeScale();
  // 1.
  if (kind == kCharaKindPlayer || kind == kCharaKindPartyMember) interactionSphere.Update(s);
  // 2.
  if (kind != kCharaKindSubChara) {
    if (moveController != nullptr) moveController->Update(s);
    if (turnController != nullptr) turnController->Update(s);
    // Comes after the move and turn controllers, so the constraint is applied to what they have
    // done this frame.
    if (constrainMove != nullptr) {
      constrainMove->Update(s);
      constrainMove->Apply();
    }
    if (optionController != nullptr) optionController->Update(s);
  }
  // 3. Push velocity, integrated in pieces of at most 1/60 s.
  float left = s;
  // With a duration of 0.02 and s = 0.05, the pieces are 1/60 and about 0.0033; then the duration
  // is used up and the rest of s is ignored. Short pieces keep the path nearly the same at
  // different frame rates.
  while (left > 0.0f && velocity.elapsed < velocity.duration) {
    float piece = velocity.duration - velocity.elapsed;
    if (piece > kVelocityPiece) piece = kVelocityPiece;
    if (piece > left) piece = left;
    // Moves with the velocity as it stands at the start of the piece; the tween advances only
    // afterwards.
    transform_.position += velocity.tween.current * piece;
    velocity.tween.Update(piece);
    velocity.elapsed += piece;
    left -= piece;
  }
  // 5. The collider's radius and offset, shaped as a script's immediate change shapes it.
  if (IsRunning(colliderRadius) || !colliderOffset.IsFinished()) {
    colliderRadius.Update(s);
    colliderOffset.Update(s);
    ApplyCollisionRadius();
  }
  // The scripted vectors.
  vectorSum = vmath::Vector3(0.0f, 0.0f, 0.0f);
  // The sum is rebuilt from zero each time, so a slot that turns inactive stops counting at once.
  // UpdateModelTransform adds the sum to the drawn model.
  for (VectorSlot& slot : vectorSlots) {
    if (!slot.active) continue;
    slot.tween.Update(s);
    vectorSum += slot.tween.current;
  }
  // The point light's colour follows its tween while it runs.
  if (!pointLight.colorTween.IsFinished()) {
    pointLight.colorTween.Update(s);
    pointLight.color = vmath::Vector4(pointLight.colorTween.current, 1.0f);
  }
  // 6.
  UpdateAttachObjects(s);
  // 7.
  vrx::Actor::Update(dt);
  // Set last, so any later difference between the two positions is movement made after this step.
  transform_.previousPosition = transform_.position;
}

// ---- The model step ----------------------------------------------------------------------------

void Actor::UpdateModel(float dt) {
  if (!loaded.load() || scenario::GetFlag(kScenarioFlagCharasPaused)) return;
  // Kept apart from s because the material and colour tweens below follow the time factor but not
  // GetTimeScale.
  const float factor = GetTimeFactor();
  const float s = dt * factor * GetTimeScale();
  // 1.
  if (kind != kCharaKindSubChara && kind != kCharaKindMenu) UpdateGround(s);
  // 2. Without a working main collider no collision pass moves the chara back.
  const vrx::Collider* main = GetMainCollider();
  if (main == nullptr || (main->flags & vrx::Collider::kFlagDisabled) != 0) {
    transform_.previousPosition = transform_.position;
  }
  // 3.
  materialDirectionAngles.Update(dt * factor);
  colorLayers.Update(dt * factor);
  // The dirty bits are set before the tweens advance. Done the other way round, the frame that
  // reaches the end value would not be marked and that value could be missed.
  if (IsRunning(materialTweenA)) partSetDirty |= kPartDirtyTweenA;
  partSetDirty |= kPartDirtyAlways;
  if (IsRunning(materialTweenB)) partSetDirty |= kPartDirtyTweenB;
  materialTweenA.Update(dt * factor);
  materialTweenB.Update(dt * factor);
  {
    // Held through the level of detail, the transform and the fade, and released before the
    // effects; the voice and face part takes it again.
    vrx::SpinLockGuard guard(modelLock);
    // 4. Whether the model moves this frame.
    bool decided = !attachedToChara;
    // Being culled or occluded stops an NPC in any case, but other kinds only when the suppress
    // bit is set. kAlwaysUpdateModel skips the whole test.
    if ((culled || occluded) && (charaFlags & CharaFlags::kAlwaysUpdateModel) == 0) {
      if (kind == kCharaKindNpc) decided = false;
      if ((modelUpdateRequests & kUpdateRequestSuppressed) != 0) decided = false;
    }
    // A forced request overrides the culling result above. It does not apply to an attached chara,
    // whose transform is never updated from this step.
    if (!attachedToChara && (modelUpdateRequests & kUpdateRequestForced) != 0) decided = true;
    modelUpdateRequests &= ~kUpdateRequestAttached;
    // 5. Level of detail.
    if (lodAcquired && modelInstance != nullptr) {
      // A distance of 0 and a blend of 1 are what sub charas, menu charas and those with
      // kNearestLod pass on unchanged.
      float distance = 0.0f;
      float blend = 1.0f;
      if (kind != kCharaKindSubChara && kind != kCharaKindMenu && (charaFlags & CharaFlags::kNearestLod) == 0) {
        const vmath::Vector3 centre = (modelInstance->boundsMin + modelInstance->boundsMax) * 0.5f;
        const camera::Manager* cameras = camera::Manager::GetInstance();
        // With no camera manager the eye falls on the centre itself, which makes the distance 0.
        const vmath::Vector3 eye = cameras != nullptr ? cameras->camera.eye : centre;
        const GameLink& game = GetGameLink();
        const float scale = game.lodDistanceScale != nullptr ? game.lodDistanceScale() : 1.0f;
        distance = vmath::Length(centre - eye);
        // A scale of 2 makes a chara 20 away count as 10 away. Zero or a negative scale is
        // ignored.
        if (scale > 0.0f) distance /= scale;
        const FieldLink& field = GetFieldLink();
        if (field.lodBlendStep != nullptr) blend = field.lodBlendStep();
      }
      modelInstance->UpdateLOD(distance, blend, false);
    }
    // 6.
    if (decided) UpdateModelTransform(s);
    // 7. A chara the scene does not draw fades here; a drawn one fades as it is drawn.
    const uint32_t actorFlags = GetFlags();
    if ((actorFlags & vrx::kActorDraw) == 0 || (actorFlags & vrx::kActorNoDraw) != 0) {
      // Takes the plain dt, so a fade lasts equally long whatever speed the chara runs at.
      UpdateVisibility(dt);
    } else {
      UpdateAnimationEvents(s);
    }
  }
  // 8.
  if (effectController != nullptr) {
    effectController->speedScale = factor * GetTimeScale();
    effectController->Update(s);
  }
  // 9. Voices that ended, and the face.
  {
    vrx::SpinLockGuard guard(modelLock);
    const sound::Manager* sounds = sound::Manager::GetInstance();
    bool voiceEnded = false;
    for (int32_t& handle : voiceHandles) {
      if (handle == -1 || sounds == nullptr || sounds->IsPlaying(handle)) continue;
      // Clearing the handle makes voiceEnded true only in the frame where the end is noticed.
      // Without a sound manager the handles stay as they are.
      handle = -1;
      voiceEnded = true;
    }
    if (kind != kCharaKindSubChara && faceController != nullptr) {
      if (voiceEnded && faceController->lipSync) faceController->EndLipSync();
      for (FaceController::PartController* part : faceController->parts) part->Update(s);
      faceController->UpdateEyeLook();
      faceController->UpdateEyes(s);
    }
  }
  // 10.
  if (pointLightEnabled) UpdatePointLight(s);
  // 11. The popup-face double follows the chara shown off-screen, with its face.
  if (offScreenMode[0] != 0 && subChara != nullptr) {
    // Place first, then the actor step, then the model step, so the double's model is built from
    // the new placement.
    subChara->PlaceForView(static_cast<uint32_t>(offScreenMode[0]), offScreenMode[1]);
    subChara->Update(dt);
    subChara->UpdateModel(dt);
    if (faceController != nullptr && subChara->faceController != nullptr) {
      // The face block above leaves out sub charas, so this copy is what keeps such a double's
      // face in step.
      subChara->faceController->CopyFrom(*faceController);
    }
  }
  // 12. The frame's movement.
  frameMove = transform_.position - lastModelPosition;
  frameMoveLength = vmath::Length(frameMove);
  // The height is removed only after the full length has been taken. A move of (3, 4, 0) gives a
  // frameMoveLength of 5 and a frameMoveLengthXZ of 3, and frameMove itself is left level.
  frameMove.y = 0.0f;
  frameMoveLengthXZ = vmath::Length(frameMove);
  lastModelPosition = transform_.position;
}

void Actor::StartShake(const vmath::Vector3& amplitude, float duration) {
  // Starts from a fresh generator, so a new shake replaces a running one and does not add to it.
  modelShake = vrx::ShakeGenerator{};
  modelShake.duration = duration;
  modelShake.period = kScriptShakePeriod;
  const float amplitudes[4] = {amplitude.x, amplitude.y, amplitude.z, 0.0f};
  for (int i = 0; i < 4; ++i) modelShake.amplitude[i] = modelShake.currentAmplitude[i] = amplitudes[i];
  // Comes last because the generator needs its amplitudes, duration and period in place before it
  // is rolled.
  modelShake.RollAmplitudes(ShakeRandom());
}

void Actor::UpdateModelTransform(float dt) {
  // 1.
  vmath::Vector4 shake(0.0f, 0.0f, 0.0f, 0.0f);
  const bool shaking = modelShake.IsActive();
  // Advances ahead of the model test and with dt as given, so a shake runs on without a model and
  // is not slowed by modelTimeScale.
  if (shaking) shake = modelShake.Update(dt, ShakeRandom());
  // Leaving here also keeps a pending dynamic bone reset for a later call that does have a model.
  if (modelInstance == nullptr) return;
  modelTimeScale.Update(dt);
  const float s = dt * modelTimeScale.current;
  // 2.
  const bool hasChains = !modelInstance->GetDynamicBones().IsEmpty();
  if (kind != kCharaKindSubChara && kind != kCharaKindMenu && hasChains) windInfluence.scale.Update(s);
  // 3. The model's world matrix.
  vmath::Matrix4 world = transform_.worldMatrix;
  // The parent is multiplied on the left and the tilt and yaw on the right, so both rotations turn
  // the model about its own origin.
  if (parentTransform != nullptr) world = parentTransform->worldMatrix * world;
  if (!IsIdentity(groundTilt)) world = world * vmath::Matrix4::Rotation(groundTilt);
  if (!IsIdentity(modelYaw)) world = world * vmath::Matrix4::Rotation(modelYaw);
  // Added to the translation column after the rotations, so the shake moves along world axes
  // whichever way the chara faces. The w of 0 leaves the matrix's last element alone.
  if (shaking) world.col[3] += vmath::Vector4(shake.GetXYZ(), 0.0f);
  // The battle scripts' tweened vectors carry the drawn model, not the chara's place.
  world.col[3] += vmath::Vector4(vectorSum, 0.0f);
  // 4. Sub-steps keep swaying bones stable at any frame time.
  float step = GetSubStepLength();
  float lengths[kMaxSubSteps];
  uint32_t n = 0;
  // A frame shorter than one step stays a single update, and so does a sub chara or a model with
  // neither swaying bones nor a need for sub-steps.
  if (kind != kCharaKindSubChara && s + step * kStepTolerance >= step && (hasChains || needsSubSteps)) {
    n = PlanSubSteps(s, step, lengths);
  }
  // 5.
  const bool resetPending = dynamicBoneReset.frames > 0;
  if (resetPending) modelInstance->settleCount = dynamicBoneReset.frames;
  // 6.
  if (n == 0) {
    modelInstance->Update(s, world, nullptr, nullptr);
  } else {
    const vrx::DAGNode* root = modelInstance->GetRoot();
    // The matrix the root had after the last update is where the blend starts. Without a root it
    // equals the new one, and the sub-steps do not move the model between them.
    const vmath::Matrix4 previous = root != nullptr ? root->transform.worldMatrix : world;
    for (uint32_t i = 0; i < n; ++i) {
      // Set again before each sub-step, so every one of them runs with the requested reset mode.
      if (dynamicBoneReset.mode != 0) {
        for (vrx::DynamicBone* chain : modelInstance->GetDynamicBones()) chain->resetMode = dynamicBoneReset.mode;
      }
      const float length = lengths[i];
      // Two sub-steps place the model at 0.5 and then 1.0 of the way. With a reset pending, all of
      // them use the final place, so the bones are not dragged along a sudden jump.
      const vmath::Matrix4 at =
          resetPending ? world : BlendPlacement(previous, world, static_cast<float>(i + 1) / static_cast<float>(n));
      // Only a full step is passed as a fixed length. For s = 0.025 the first piece of about
      // 0.0083 passes -1 and the second passes 1/60.
      const float fixedStep = length + step * kStepTolerance < step ? -1.0f : step;
      modelInstance->Update(length, at, nullptr, &fixedStep);
    }
  }
  // 7.
  dynamicBoneReset = DynamicBoneReset{};
}

// ---- The off-screen mirror ---------------------------------------------------------------------

void Actor::SetOffScreenMode(int32_t mode) {
  // Stored before the tests, so the mode is kept even when the double is not ready, and
  // UpdateModel then acts on it.
  offScreenMode[0] = mode;
  if (mode == 0 || subChara == nullptr || !subChara->loaded.load() || subChara->modelInstance == nullptr) return;
  // A missing or empty clip name falls back to the default idle clip.
  const char* idle = popupFaceParam != nullptr && popupFaceParam->idleClip != nullptr && popupFaceParam->idleClip[0] != '\0'
                         ? popupFaceParam->idleClip
                         : kDefaultIdleClip;
  vrx::ModelAnimation* own = modelInstance != nullptr ? modelInstance->GetAnimation() : nullptr;
  vrx::ModelAnimation* mirror = subChara->modelInstance->GetAnimation();
  // The double borrows the clip's curves from this chara when it lacks the clip, and a clip it
  // already has is not added twice. The double's own lock guards the change.
  if (mirror != nullptr && own != nullptr && mirror->FindClip(idle) < 0) {
    if (vrx::AnimationCurveSet* curves = own->GetClipCurves(idle)) {
      vrx::SpinLockGuard guard(subChara->modelLock);
      mirror->AddClip(idle, curves, subChara->modelInstance, -1.0f, -1.0f);
    }
  }
  if (subChara->animationController != nullptr) {
    subChara->animationController->Play(idle, 0.0f, AnimationController::kPlayLoop, 0, false);
  }
  // The double holds the chara's objects as they sit now; those of ids 10 to 15 stay out of view.
  for (const AttachObject* object : attachObjects) {
    // Objects are paired by id, and one without a counterpart on the double is skipped.
    AttachObject* mirrored = subChara->FindAttachObject(object->id);
    if (mirrored == nullptr) continue;
    const bool hidden = object->id >= kFirstMirrorHiddenAttachId && object->id <= kLastMirrorHiddenAttachId;
    mirrored->offsetMatrix = object->offsetMatrix;
    // The flags are written whole, so the not-drawn bit is worked out afresh from the id and the
    // source object on each call.
    mirrored->flags = object->flags | (hidden ? AttachObject::kFlagNotDrawn : 0u);
  }
  subChara->PlaceForView(static_cast<uint32_t>(mode), offScreenMode[1]);
  // An update of zero length places the model at once without moving its animation on.
  subChara->modelInstance->Update(0.0f, transform_.worldMatrix, nullptr, nullptr);
}

// ---- The battle side ---------------------------------------------------------------------------

Actor::BattleObjectStep Actor::GetBattleObjectStep() const {
  if (!loaded.load() || hidden || battleObject == nullptr) return BattleObjectStep::kNone;
  // A chara that is neither disabled nor undrawn skips this block and always shows its results.
  if ((charaFlags & (CharaFlags::kDisabled | CharaFlags::kNoDraw)) != 0) {
    const battle::Manager* battles = battle::Manager::GetInstance();
    if (battles == nullptr || battles->running == 0) return BattleObjectStep::kAdvanceOnly;
    const battle::TurnState* turn = battles->turnState;
    // For a disabled or undrawn chara, results are held back while the turn is idle, and also
    // while it acts unless kFlagShowHiddenResults is set.
    if (turn == nullptr || turn->state == battle::TurnState::kStateIdle ||
        (turn->state == battle::TurnState::kStateAct && (battles->flags & battle::Manager::kFlagShowHiddenResults) == 0)) {
      return BattleObjectStep::kAdvanceOnly;
    }
    // Past the turn tests, a chara that is only disabled still shows nothing. One with kNoDraw,
    // disabled or not, goes on to show its results.
    if ((charaFlags & (CharaFlags::kDisabled | CharaFlags::kNoDraw)) == CharaFlags::kDisabled) {
      return BattleObjectStep::kAdvanceOnly;
    }
  }
  return BattleObjectStep::kShowResultsAndAdvance;
}

void Actor::UpdateBattleObject(float dt) {
  const BattleObjectStep step = GetBattleObjectStep();
  // This also covers a null battleObject, so the code below can use it without a test.
  if (step == BattleObjectStep::kNone) return;
  if (step == BattleObjectStep::kShowResultsAndAdvance && !battleObject->results.IsEmpty()) {
    // Without a battle manager the popups are skipped, but the object's own time still advances
    // below.
    if (battle::Manager* battles = battle::Manager::GetInstance()) {
      // A turn battle keeps its numbers on screen while the camera swings about.
      const uint32_t flags = battles->turnBattleActive != 0 ? battle::kPopupKeepOnScreen : 0u;
      for (const battle::ResultEntry& result : battleObject->results) {
        battle::FlowShowDamagePopup(*battles, result, this, GetPopupHeightFactor(result.result.kind), flags);
      }
    }
  }
  battleObject->Update(dt * GetTimeFactor() * GetTimeScale());
}

float Actor::GetPopupHeightFactor(int32_t type) {
  // The special cases must come before the wide range of 16 to 49, which contains them. Type 38
  // gives 0.75, 41 gives 0, 30 gives 0.5, and 50 falls through to 0.
  if (type == 26 || (type >= 37 && type <= 40) || (type >= 42 && type <= 49)) return 0.75f;
  if (type == 41) return 0.0f;
  if (type >= 16 && type <= 49) return 0.5f;
  return 0.0f;
}

}  // namespace tenvo::chara
