/*
 * Keeps a list of playing effects addressed by integer key, and load slots that tie effect ids to
 * data held by the effect manager. Play creates an entry, and later calls find it by key to place,
 * attach, move, fade or stop it. Update steps the entries, passes alpha and speed to the manager's
 * instances, removes finished ones, and last frees data whose deferred release has no users left.
 * A manager instance points at its entry's transform, so it must be destroyed before the entry.
 * Values from the application come through one link table shared by all controllers.
 */
#include "chara/model/chara_effect_controller.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/math/vrx_math.h"
#include "platform/plat_sync.h"

namespace tenvo {
namespace {

// Empty until InstallLink fills it. Readers test an entry for null before using it and fall back
// to a neutral result.
EffectLink gLink;
// One flag covers the whole table: after the first missing entry is named, others stay silent
// until InstallLink clears it.
std::atomic<bool> gLinkReported{false};

// A link entry that is missing is named once, so that the many effects asking every frame do not
// flood the log.
void ReportMissing(const char* what) {
  // The atomic exchange lets one caller see false, so threads that arrive together still write a
  // single line.
  if (!gLinkReported.exchange(true)) VRX_LOG(3, kMessageEffectLinkMissing, what);
}

// The result is a factor in UpdateInstance, so the fallback 1 leaves the effect's own alpha
// unchanged.
float ActorAlpha(const chara::Actor* actor) {
  if (gLink.actorAlpha == nullptr) {
    ReportMissing("actor alpha");
    return 1.0f;
  }
  return gLink.actorAlpha(actor);
}

vmath::Matrix3 ActorRotation(chara::Actor* actor) {
  if (gLink.actorRotation == nullptr) {
    ReportMissing("actor rotation");
    return vmath::Matrix3::Identity();
  }
  return gLink.actorRotation(actor);
}

vrx::ModelInstance* ActorModel(const chara::Actor* actor) {
  if (actor == nullptr) return nullptr;
  if (gLink.actorModel == nullptr) {
    ReportMissing("actor model");
    return nullptr;
  }
  return gLink.actorModel(actor);
}

vmath::Vector3 WorldPosition(const vrx::Transform& transform) { return transform.worldMatrix.col[3].GetXYZ(); }

// Takes a point in the node's space to world space. The w of 1 is what makes the node's
// translation count.
vmath::Vector3 NodePoint(const vrx::DAGNode* node, const vmath::Vector3& point) {
  return (node->transform.worldMatrix * vmath::Vector4(point, 1.0f)).GetXYZ();
}

// The unit vector of v, or `fallback` for a vector too short to have a direction.
vmath::Vector3 UnitOr(const vmath::Vector3& v, const vmath::Vector3& fallback) {
  const float length = vmath::Length(v);
  return length > 1e-6f ? v * (1.0f / length) : fallback;
}

vmath::Matrix4 WithUpper(const vmath::Matrix3& upper, const vmath::Vector3& translation) {
  return vmath::Matrix4(upper, translation);
}

// The parent's axes reduced to their lengths on the diagonal: scale without rotation.
vmath::Matrix3 LengthsOnDiagonal(const vmath::Matrix3& axes) {
  // A frame scaled by 2 and turned by any angle becomes the diagonal 2, 2, 2, so a follower takes
  // the size but not the turn.
  return vmath::Matrix3::Scale(
      vmath::Vector3(vmath::Length(axes.col[0]), vmath::Length(axes.col[1]), vmath::Length(axes.col[2])));
}

vmath::Matrix3 NormalisedAxes(const vmath::Matrix3& axes) {
  vmath::Matrix3 result = axes;
  // An axis too short to normalise is its own fallback and stays as it is, which avoids a division
  // by zero.
  for (vmath::Vector3& axis : result.col) axis = UnitOr(axis, axis);
  return result;
}

vrx::vfx::Manager* Effects() { return vrx::vfx::Manager::GetInstance(); }

}  // namespace

// The table itself is copied, but speedFlags and speedFactors are pointers read on later updates,
// so what they point at must outlive the link. Null empties the table. The copy takes no lock, so
// it must not overlap a running update.
void EffectController::InstallLink(const EffectLink* link) {
  gLink = link != nullptr ? *link : EffectLink{};
  gLinkReported.store(false);
}

EffectController::EffectController(int32_t base, uint32_t count) : idBase(base), slotCount(count) {
  if (count != 0 && (!loadSlots.Reserve(count) || !loadSlots.Resize(count))) {
    VRX_LOG(3, "effects: no memory for %u load slots", count);
    // With a count of zero the bounds checks turn down every id, so the controller stays usable
    // without slots.
    slotCount = 0;
  }
}

EffectController::~EffectController() {
  // Instances go first because they play from the data released below.
  RemoveAll(false);
  vrx::vfx::Manager* manager = Effects();
  for (LoadSlot& slot : loadSlots) {
    if (slot.dataId >= 0 && manager != nullptr) manager->ReleaseData(static_cast<uint32_t>(slot.dataId), true);
  }
}

int32_t EffectController::SlotIndex(uint32_t id) const {
  // Ids below kOwnIdFirst count from 1 and ids from kOwnIdFirst count from 0, so id 1 and
  // kOwnIdFirst both give index 0. Id 0 wraps to the largest unsigned value and fails the range
  // check.
  const uint32_t index = id < kOwnIdFirst ? id - 1 : id - kOwnIdFirst;
  if (index >= slotCount) {
    VRX_LOG(3, kMessageInvalidEffectId, static_cast<int32_t>(index));
    return -1;
  }
  return static_cast<int32_t>(index);
}

// Maps the id as SlotIndex does, but answers a bad one with null and no log line, so it suits a
// plain query.
const EffectController::LoadSlot* EffectController::GetSlot(uint32_t id) const {
  const uint32_t index = id < kOwnIdFirst ? id - 1 : id - kOwnIdFirst;
  return index < slotCount ? &loadSlots[index] : nullptr;
}

namespace {
uint32_t g_effectHitSerial = 0;
}  // namespace

uint32_t NextEffectHitSerial() {
  const uint32_t serial = g_effectHitSerial;
  // 0xFFFFFFFF is never handed out: after 0xFFFFFFFE the counter returns to 0.
  // SetNextEffectHitSerial keeps the same rule by turning that value into 0.
  g_effectHitSerial = serial >= 0xFFFFFFFEu ? 0 : serial + 1;
  return serial;
}

void SetNextEffectHitSerial(uint32_t next) { g_effectHitSerial = next == 0xFFFFFFFFu ? 0 : next; }

std::mutex& GetEffectLock() {
  // A function-local static is built on the first call, and the language makes that safe when
  // several threads call at once.
  static std::mutex lock;
  return lock;
}

bool EffectController::LoadEffect(uint32_t id, const char* name, bool flag) {
  const int32_t index = SlotIndex(id);
  if (index < 0) return false;
  LoadSlot& slot = loadSlots[static_cast<uint32_t>(index)];
  vrx::vfx::Manager* manager = Effects();
  // A slot that already holds data refuses a second load, so a repeated call returns false until
  // the effect is released.
  if (slot.dataId >= 0 || manager == nullptr) return false;
  vrx::StaticString<160> path;
  if (!vrx::vfx::Manager::MakeDataPath(name, path)) return false;
  // With idBase 500, the id kOwnIdFirst + 2 has index 2 and data id 502, the same number Play
  // works out for it.
  const int32_t dataId = idBase + index;
  if (manager->LoadData(path.CStr(), static_cast<uint32_t>(dataId), flag ? vrx::vfx::Manager::kLoadPersistent : 0) ==
      0) {
    return false;
  }
  // The slot is written only after the manager has accepted the load, so a failed load leaves it
  // free for another try.
  slot.dataId = dataId;
  slot.effectId = static_cast<int32_t>(id);
  slot.useCount = 0;
  slot.releasePending = false;
  return true;
}

// Mode 1 defers: instances using the data are marked and counted, and Update frees the data when
// the last has gone. Other modes remove those instances at once when withInstances is set. Returns
// false for an invalid id or for data the manager reports as persistent.
bool EffectController::ReleaseEffect(uint32_t id, int32_t mode, bool withInstances) {
  const int32_t index = SlotIndex(id);
  if (index < 0) return false;
  LoadSlot& slot = loadSlots[static_cast<uint32_t>(index)];
  if (mode == 1) {
    slot.releasePending = true;
    releaseMayBePending = true;
    // The count restarts here because the loop below counts the users afresh, so a repeated
    // request does not count them twice.
    slot.useCount = 0;
  }
  const int32_t dataId = slot.dataId;
  bool matched = false;
  if (withInstances) {
    for (uint64_t i = 0; i < instances.GetCount();) {
      Instance* instance = instances[i];
      if (instance->dataId != dataId) {
        ++i;
        continue;
      }
      matched = true;
      if (mode == 1) {
        ++slot.useCount;
        // Marks the instance as counted in useCount. Remove lowers the count only for marked
        // instances, so mark and count must change together.
        instance->releaseRequested = true;
        ++i;
      } else {
        // Remove erases the entry at i and the next one moves into its place, so i must not
        // advance here.
        Remove(instance);
      }
    }
  }
  // In mode 1 the data must stay while the marked instances still play. The release is left to
  // Update.
  if (mode != 0 && matched) return true;
  vrx::vfx::Manager* manager = Effects();
  const int32_t result = manager != nullptr && dataId >= 0 ? manager->ReleaseData(static_cast<uint32_t>(dataId))
                                                           : vrx::vfx::Manager::kReleaseUnknown;
  if (result == vrx::vfx::Manager::kReleaseFreed) {
    slot.dataId = -1;
    slot.pathHash = 0;
    slot.effectId = -1;
    slot.releasePending = false;
    return true;
  }
  // Any outcome but persistent counts as success, including a slot that held no data.
  return result != vrx::vfx::Manager::kReleasePersistent;
}

void EffectController::ReleaseAll() {
  RemoveAll(true);
  vrx::vfx::Manager* manager = Effects();
  for (LoadSlot& slot : loadSlots) {
    if (slot.dataId < 0) continue;
    if (manager != nullptr) manager->ReleaseData(static_cast<uint32_t>(slot.dataId), true);
    slot.dataId = -1;
    slot.pathHash = 0;
  }
}

bool EffectController::IsEffectReady(uint32_t id) {
  const uint32_t index = id < kOwnIdFirst ? id - 1 : id - kOwnIdFirst;
  if (index >= slotCount) {
    VRX_LOG(3, kMessageInvalidEffectId, static_cast<int32_t>(id));
    return false;
  }
  vrx::vfx::Manager* manager = Effects();
  // Without a manager nothing will ever load, so the effect is reported ready and a caller waiting
  // on it can go on. An id out of range reports not ready.
  return manager == nullptr || manager->IsDataReady(static_cast<uint32_t>(idBase + static_cast<int32_t>(index)));
}

// Ends an instance and undoes every link to it: the deferred-release count, the manager's effect,
// the parent's child count, the list entry and the children's parent pointers. The pointer is
// invalid afterwards, and list indices above its position shift down by one.
void EffectController::Remove(Instance* instance) {
  if (instance->releaseRequested) {
    for (LoadSlot& slot : loadSlots) {
      if (slot.dataId == instance->dataId) --slot.useCount;
    }
  }
  if (vrx::vfx::Manager* manager = Effects(); manager != nullptr && instance->effect != nullptr) {
    // Destroyed before the instance is deleted, because the effect's parentTransform points into
    // it.
    manager->DestroyInstance(instance->effect);
  }
  // Update keeps a parent alive while childCount is above zero, so without this step the parent
  // would never finish.
  if (instance->parentInstance != nullptr) --instance->parentInstance->childCount;
  for (Instance*& entry : instances) {
    if (entry == instance) {
      // Erasing changes the list being walked, so the loop must end here.
      instances.Erase(&entry);
      break;
    }
  }
  // Children following this instance keep playing where they are.
  for (Instance* other : instances) {
    // Must come before the delete, or UpdateInstance would read the parent's matrix from freed
    // memory.
    if (other->parentInstance == instance) other->parentInstance = nullptr;
  }
  delete instance;
}

void EffectController::RemoveAll(bool keepSurvivors) {
  // Walks from the back, so each removal shifts only entries already visited.
  for (uint64_t i = instances.GetCount(); i-- > 0;) {
    Instance* instance = instances[i];
    if (keepSurvivors && (instance->flags & kPlaySurvivesReleaseAll) != 0) continue;
    Remove(instance);
  }
}

void EffectController::RemoveInstancesExcept(uint32_t keptFlags) {
  for (uint64_t i = instances.GetCount(); i-- > 0;) {
    // One shared bit is enough to be kept. With keptFlags 0 nothing matches and every instance is
    // removed.
    if ((instances[i]->flags & keptFlags) == 0) Remove(instances[i]);
  }
}

// Starts an effect under a key and returns kPlayed, kPlayRefused while the controller is blocked,
// or kPlayNoInstance when memory, manager or effect is lacking. On failure the new instance is
// destroyed, but an older holder of the key has already lost it.
int32_t EffectController::Play(uint32_t effectId, int32_t key, const chara::FieldAttack* hit, uint32_t playFlags,
                               float value, int32_t screen, chara::Actor* owner) {
  if ((flags & kFlagBlocked) != 0 && (playFlags & kPlayUnblocked) == 0) return kPlayRefused;
  for (Instance* instance : instances) {
    if (instance->key == key) {
      // The older effect goes on playing under -1 and the key passes to the new one, so lookups by
      // key find the newest.
      instance->key = -1;
      break;
    }
  }
  auto* instance = new (std::nothrow) Instance;
  if (instance == nullptr) return kPlayNoInstance;
  instance->key = key;
  instance->alpha.Set(1.0f);
  instance->speed.Set(1.0f);
  instance->curve.bend.Set(vmath::Quat::Identity());
  instance->flags = playFlags;
  instance->keepRunning = (playFlags & kPlayKeepRunning) != 0;
  // Ids from kOwnIdFirst up are moved to this controller's range, so with idBase 500 the id
  // kOwnIdFirst + 2 plays data 502. Lower ids go to the manager unchanged.
  instance->dataId =
      effectId > kOwnIdFirst - 1 ? idBase + static_cast<int32_t>(effectId - kOwnIdFirst) : static_cast<int32_t>(effectId);
  vrx::vfx::Manager* manager = Effects();
  if (manager == nullptr) {
    delete instance;
    return kPlayNoInstance;
  }
  // A map's scripts play effects on the loading thread while the update and render threads step
  // and draw the manager's instances: the new instance is set up under the manager's lock, since it
  // is listed (and stepped) from the moment it is created.
  plat::ScopedLock<plat::RecursiveMutex> effectsLock(manager->GetMutex());
  instance->effect = manager->CreateInstance(static_cast<uint32_t>(instance->dataId));
  if (instance->effect == nullptr) {
    delete instance;
    return kPlayNoInstance;
  }
  vrx::vfx::Instance* effect = instance->effect;
  // The list stores pointers and each instance has its own allocation, so this address stays valid
  // when the list grows.
  effect->parentTransform = &instance->transform;
  vrx::vfx::PlayParam request;
  request.flags = 0x40030;
  request.attachedActor = owner;
  // The instance copies the manager's user-data size from the play's data: the record goes in a
  // block of that size, zeroed past it. A manager whose user data cannot hold the record keeps none.
  alignas(chara::FieldAttack) uint8_t hitBlock[kHitBlockBytes] = {};
  const uint32_t userDataSize = manager->GetCapacity(vrx::vfx::Manager::kCapacityUserDataSize);
  // The upper bound matters because userDataSize bytes are copied from hitBlock, not just the size
  // of the record. A larger size would read past the block.
  if (hit != nullptr && userDataSize >= sizeof *hit && userDataSize <= sizeof hitBlock) {
    std::memcpy(hitBlock, hit, sizeof *hit);
    request.userData = hitBlock;
  }
  request.groupId = 0;
  request.ownerOption = (playFlags & kPlayRequestOption) != 0;
  request.playSpeed = 1.0f;
  request.startTime = value;
  // Gives each screen its own hundred: screen 0 gives 100, screen 2 gives 300, and a negative
  // screen gives no offset.
  request.layerOffset = screen >= 0 ? (screen + 1) * 100 : 0;
  request.layerOverride = (playFlags & kPlayLayer10) != 0 ? 10 : -1;
  request.farDistance = 0.0f;
  effect->Play(request);
  // Suspend marks only the effects present when it is called, so one started later must be frozen
  // here. Resume clears the bit again.
  if ((flags & kFlagSuspended) != 0 && !instance->keepRunning) effect->playFlags |= kInstanceFrozenHidden;
  const uint64_t count = instances.GetCount();
  // An unchanged count means the list could not grow. The effect goes before the instance, since
  // it points into it.
  if (instances.PushBack(instance) == count) {
    manager->DestroyInstance(effect);
    delete instance;
    return kPlayNoInstance;
  }
  // Recorded so that ControlPlayback can stop these effects when it blocks the controller. Plays
  // allowed through a block are left out and so keep running.
  if ((flags & kFlagRecord) != 0 && (playFlags & kPlayUnblocked) == 0) recordedKeys.PushBack(key);
  return kPlayed;
}

// Takes the lowest key in the automatic range that no instance holds, and returns it so that the
// caller can address the effect. A key becomes free again once its instance is removed. Returns -1
// if all keys are taken or the play itself fails.
int32_t EffectController::PlayAuto(uint32_t effectId, const chara::FieldAttack* hit, uint32_t playFlags, float value) {
  for (int32_t key = kAutoKeyFirst; key <= kAutoKeyLast; ++key) {
    bool taken = false;
    for (const Instance* instance : instances) {
      if (instance->key == key) {
        taken = true;
        break;
      }
    }
    if (taken) continue;
    return Play(effectId, key, hit, playFlags, value, -1, nullptr) == kPlayed ? key : -1;
  }
  VRX_LOG(3, kMessageNoAutoSlot);
  return -1;
}

EffectController::Instance* EffectController::FindInstance(int32_t key) const {
  for (Instance* instance : instances) {
    // Entries without an effect are skipped, so callers may use instance->effect without a test of
    // their own.
    if (instance->key == key && instance->effect != nullptr) return instance;
  }
  return nullptr;
}

EffectController::Instance* EffectController::FindForOperation(int32_t key, const char* operation, bool report) const {
  Instance* instance = FindInstance(key);
  // While the controller is blocked, plays are refused and missing keys are expected, so they are
  // not logged.
  if (instance == nullptr && report && (flags & kFlagBlocked) == 0) VRX_LOG(3, kMessageNoEffectSlot, operation, key);
  return instance;
}

// Places the effect once, relative to the given node or else the one it is attached to. The node
// argument is not stored, so following it needs AttachNode.
bool EffectController::SetTransform(int32_t key, const vmath::Vector3& position, const vmath::Quat& rotation,
                                    const vmath::Vector3& scale, vrx::DAGNode* node, chara::Actor* actor,
                                    uint32_t setFlags, bool report) {
  Instance* instance = FindForOperation(key, "SetTransform", report);
  if (instance == nullptr) return false;
  vrx::Transform& transform = instance->transform;
  instance->baseRotation = rotation;
  transform.position = position;
  transform.previousPosition = position;
  transform.rotation = rotation;
  transform.scale = scale;
  const vrx::DAGNode* parent = node != nullptr ? node : instance->node;
  if (parent == nullptr) {
    transform.UpdateWorldMatrix(nullptr, true);
  } else {
    const vmath::Matrix4& world = parent->transform.worldMatrix;
    vmath::Matrix3 axes = world.GetUpper3x3();
    // The order of these steps matters. Without kPlayKeepParentScale the axes get length 1, and
    // without kPlayFollowNode only lengths remain, so with neither flag the axes become identity
    // and only the node's position is used. With kPlayKeepParentScale alone, a node scaled by 2
    // gives a pure scale of 2.
    if ((setFlags & kPlayKeepParentScale) == 0) axes = NormalisedAxes(axes);
    if ((setFlags & kPlayFollowNode) == 0) axes = LengthsOnDiagonal(axes);
    if ((setFlags & kPlayActorRotation) != 0 && actor != nullptr) axes = ActorRotation(actor) * axes;
    const vmath::Matrix4 frame = WithUpper(axes, world.GetTranslation());
    transform.UpdateWorldMatrix(&frame, true);
  }
  // Drops what ShiftPositions has added, which would otherwise be applied on top of the new place.
  instance->effect->positionOffset = vmath::Vector3();
  return true;
}

bool EffectController::AttachNode(int32_t key, vrx::ModelInstance* model, vrx::DAGNode* node, chara::Actor* actor,
                                  uint32_t attachFlags, bool report) {
  Instance* instance = FindForOperation(key, "AttachNode", report);
  if (instance == nullptr) return false;
  // Flags are only added here, so those from Play or an earlier attach stay in force.
  instance->flags |= attachFlags;
  instance->attachActor = actor;
  instance->node = node;
  instance->model = model;
  // A step of zero time puts the effect on its node at once, without advancing its tweens or
  // movement.
  UpdateInstance(*instance, 0.0f);
  uint32_t& effectFlags = instance->effect->playFlags;
  // Clears as well as sets, so these three effect bits follow the latest attachFlags alone, unlike
  // the instance's own flags.
  const auto setIf = [&effectFlags](uint32_t bit, bool on) { effectFlags = on ? effectFlags | bit : effectFlags & ~bit; };
  setIf(vrx::vfx::kPlayInheritScale, (attachFlags & 0x2) != 0);
  setIf(vrx::vfx::kPlayInheritRotation, (attachFlags & 0x5) != 0);
  setIf(vrx::vfx::kPlayFollowParent, (attachFlags & 0x400100) != 0);
  return true;
}

float EffectController::GetAlpha(int32_t key) {
  const Instance* instance = FindForOperation(key, "GetAlpha", true);
  // This is the instance's own tween, before UpdateInstance applies the actor, light and menu
  // factors. A missing key reads as 0.
  return instance != nullptr ? instance->alpha.current : 0.0f;
}

bool EffectController::SetAlpha(int32_t key, float alpha) {
  Instance* instance = FindForOperation(key, "SetAlpha", true);
  if (instance == nullptr) return false;
  instance->alpha.Set(alpha);
  // Written straight to the effect too, so the change shows before the next update. That update
  // then applies the other factors.
  instance->effect->alpha.Set(alpha);
  return true;
}

bool EffectController::FadeAlpha(int32_t key, float alpha, float duration) {
  Instance* instance = FindForOperation(key, "SetAlpha", true);
  if (instance == nullptr) return false;
  // Pins the tween at its present value first, so a new fade starts from where a running one had
  // got to.
  instance->alpha.Set(instance->alpha.current);
  instance->alpha.Start(alpha, duration, 0);
  return true;
}

bool EffectController::SetHSV(int32_t key, const vmath::Vector3& hsv) {
  Instance* instance = FindForOperation(key, "SetHSV", true);
  if (instance == nullptr) return false;
  instance->effect->playFlags |= vrx::vfx::kPlayHsvActive;
  instance->effect->hsv.Set(hsv);
  return true;
}

bool EffectController::GetPosition(int32_t key, vmath::Vector3* out) {
  const Instance* instance = FindForOperation(key, "GetTransform", true);
  if (instance == nullptr) return false;
  *out = WorldPosition(instance->transform);
  return true;
}

bool EffectController::SetFarClipDistance(int32_t key, float distance) {
  Instance* instance = FindForOperation(key, "SetFarClipDistance", true);
  if (instance == nullptr) return false;
  instance->effect->farDistance = distance;
  return true;
}

bool EffectController::SetSpeed(int32_t key, float speed, bool report) {
  Instance* instance = FindForOperation(key, "SetSpeed", report);
  if (instance == nullptr) return false;
  // Reaches the effect at the next Update, which multiplies it by the controller's scale.
  instance->speed.Set(speed);
  return true;
}

vmath::Vector3 EffectController::TargetPosition(const Instance& instance) const {
  // With a target node, target is an offset in that node's space and is resolved again on each
  // call, so a moving node is tracked. Without one it is a world position.
  return instance.targetNode != nullptr ? NodePoint(instance.targetNode, instance.target) : instance.target;
}

bool EffectController::MoveHoming(int32_t key, float speed, float acceleration, float yawOffset, float pitchOffset,
                                  float turnRate, float turnAcceleration, float arriveDistance, float startDelay,
                                  float endTime, vrx::ModelInstance* model, vrx::DAGNode* targetNode,
                                  const vmath::Vector3& target, uint32_t moveFlags, bool report) {
  Instance* instance = FindForOperation(key, "MoveHoming", report);
  if (instance == nullptr) return false;
  instance->moveMode = kMoveHoming;
  instance->moveEnded = false;
  const vmath::Vector3 p = WorldPosition(instance->transform);
  const vmath::Vector3 t = targetNode != nullptr ? NodePoint(targetNode, target) : target;
  // A target on the effect itself gives no direction: the effect then starts along +z. A target
  // straight above or below gives no right vector: x stands in for it.
  const vmath::Vector3 d = UnitOr(t - p, vmath::Vector3(0.0f, 0.0f, 1.0f));
  const vmath::Vector3 r = UnitOr(vmath::Cross(d, vmath::Vector3(0.0f, 1.0f, 0.0f)), vmath::Vector3(1.0f, 0.0f, 0.0f));
  const vmath::Vector3 u = UnitOr(vmath::Cross(d, r), vmath::Vector3(0.0f, -1.0f, 0.0f));
  // u is at right angles to the line to the target, so a pitch of 0 starts sideways to it and a
  // quarter turn starts straight at it. For a target along +z, r is -x and u is -y: pitch 0 starts
  // downward. The yaw then spins that direction around the line.
  vmath::Vector3 direction = vrx::math::RotateByQuaternion(vmath::Quat::Rotation(pitchOffset, r), u);
  direction = vrx::math::RotateByQuaternion(vmath::Quat::Rotation(yawOffset, d), direction);
  HomingMove& homing = instance->homing;
  homing.direction = UnitOr(direction, d);
  homing.speed = speed;
  homing.acceleration = acceleration;
  homing.startDelay = startDelay;
  homing.endTime = endTime;
  homing.turnRate = turnRate;
  homing.turnAcceleration = turnAcceleration;
  homing.arriveDistance = arriveDistance;
  homing.elapsed = 0.0f;
  instance->targetNode = targetNode;
  instance->target = target;
  instance->model = model;
  instance->flags |= moveFlags;
  return true;
}

bool EffectController::MoveCurve(int32_t key, float time, const vmath::Vector3& bendAngles, int32_t easing, float roll,
                                 float lateralScale, vrx::ModelInstance* model, vrx::DAGNode* targetNode,
                                 const vmath::Vector3& target, uint32_t moveFlags) {
  Instance* instance = FindForOperation(key, "MoveCurve", false);
  if (instance == nullptr) return false;
  instance->moveMode = kMoveCurve;
  instance->moveEnded = false;
  CurveMove& curve = instance->curve;
  curve.start = WorldPosition(instance->transform);
  curve.duration = time;
  curve.elapsed = 0.0f;
  curve.roll = roll;
  curve.lateralScale = lateralScale;
  // The bend starts at the full angles and eases to identity over the flight time, so the path
  // leaves at an angle and closes on the straight line. A negative easing selects linear.
  curve.bend.Set(vrx::MakeQuaternionFromEuler(bendAngles, 2));
  curve.bend.Start(vmath::Quat::Identity(), time, easing < 0 ? vrx::kEasingLinear : easing);
  instance->targetNode = targetNode;
  instance->target = target;
  instance->model = model;
  instance->flags |= moveFlags;
  return true;
}

bool EffectController::IsMoveEnd(int32_t key) {
  const Instance* instance = FindForOperation(key, "IsMoveEnd", true);
  // An unknown key or an instance without a movement counts as ended, so a caller waiting for the
  // end is not held up.
  return instance == nullptr || instance->moveMode == kMoveNone || instance->moveEnded;
}

bool EffectController::SetRainCountScale(int32_t key, float scale) {
  Instance* instance = FindForOperation(key, "SetRainCountScale", true);
  if (instance == nullptr) return false;
  instance->effect->countScale.Set(scale);
  return true;
}

float EffectController::PlaySpeedScale() const {
  float scale = speedScale;
  if (gLink.speedFlags == nullptr) {
    ReportMissing("speed");
    return scale;
  }
  // Bit 0 leaves the application's factors out. Otherwise they multiply: a speedScale of 1 with
  // factors 0.5 and 0.5 gives 0.25.
  if ((*gLink.speedFlags & 0x1) != 0) return scale;
  for (const float* factor : gLink.speedFactors) {
    if (factor != nullptr) scale *= *factor;
  }
  return scale;
}

void EffectController::Update(float dt) {
  // Read only when something plays, so that idle controllers ask nothing of the application.
  const float scale = instances.IsEmpty() ? speedScale : PlaySpeedScale();
  for (uint64_t i = 0; i < instances.GetCount();) {
    Instance* instance = instances[i];
    vrx::vfx::Instance* effect = instance->effect;
    // A far-clipped effect has no emitters while the camera is away and restarts when it comes
    // back, so it is never finished here: its owner stops it.
    const bool finished = !effect->HasContent() && !(effect->farDistance > 0.0f) && instance->childCount <= 0 &&
                          (instance->flags & kPlayKeepAlive) == 0;
    if (finished) {
      // The next entry moves into position i, so the index stays where it is.
      Remove(instance);
      continue;
    }
    // Effects in a non-zero group keep the speed they already have.
    if (effect->groupId == 0) effect->playSpeed = scale * instance->speed.current;
    UpdateInstance(*instance, dt);
    ++i;
  }
  // Skips the walk over the slots on frames when no release has been asked for.
  if (!releaseMayBePending) return;
  vrx::vfx::Manager* manager = Effects();
  bool stillPending = false;
  for (LoadSlot& slot : loadSlots) {
    // Runs after the instance loop, so an effect that finished above has already lowered useCount
    // and its data can go in the same frame. If the manager does not free it, the slot stays
    // pending and is tried again next time.
    if (slot.dataId >= 0 && slot.releasePending && slot.useCount <= 0 &&
        SlotIndex(static_cast<uint32_t>(slot.effectId)) >= 0 && manager != nullptr &&
        manager->ReleaseData(static_cast<uint32_t>(slot.dataId)) == vrx::vfx::Manager::kReleaseFreed) {
      slot.dataId = -1;
      slot.pathHash = 0;
      slot.effectId = -1;
      slot.releasePending = false;
    }
    stillPending = stillPending || slot.releasePending;
  }
  releaseMayBePending = stillPending;
}

// Steps one instance in a fixed order: movement writes the position, alpha goes to the effect, the
// world matrix is built, and the aim tilt then edits that matrix. Until it is rebuilt, the matrix
// still holds the last step's place, which the movement and look code rely on.
void EffectController::UpdateInstance(Instance& instance, float dt) {
  vrx::Transform& transform = instance.transform;
  // 1. Movement, or the matrix a resting instance follows.
  const vmath::Matrix4* parent = nullptr;
  switch (instance.moveMode) {
    case kMoveLinear: {
      LinearMove& linear = instance.linear;
      // Gravity changes the velocity before the position uses it: from rest with gravity 10 and dt
      // 0.1, the velocity becomes -1 and the first step falls 0.1.
      linear.velocity.y -= dt * linear.gravity;
      linear.lifetime -= dt;
      // Only reports the end to IsMoveEnd. The effect goes on moving until it is stopped or given
      // another movement.
      if (linear.lifetime <= 0.0f) instance.moveEnded = true;
      transform.position = WorldPosition(transform) + linear.velocity * dt;
      transform.previousPosition = transform.position;
      break;
    }
    case kMoveHoming: UpdateHoming(instance, dt); break;
    case kMoveCurve: UpdateCurve(instance, dt); break;
    default:
      if (instance.parentInstance != nullptr) {
        parent = &instance.parentInstance->transform.worldMatrix;
      } else if (instance.node != nullptr) {
        parent = &instance.node->transform.worldMatrix;
      }
      break;
  }
  // 2. Alpha.
  float a = instance.alpha.current;
  if ((instance.flags & kPlayPlayerLight) != 0) {
    if (gLink.playerLightLevel != nullptr) {
      a *= gLink.playerLightLevel();
    } else {
      ReportMissing("player light");
    }
  }
  if ((instance.flags & kPlayActorAlpha) != 0 && instance.attachActor != nullptr) a *= ActorAlpha(instance.attachActor);
  if ((instance.flags & kPlayHiddenByMenus) != 0) {
    if (gLink.menuCoversField == nullptr) {
      ReportMissing("field menus");
    } else if (gLink.menuCoversField()) {
      // Overrides the product instead of ending the effect, so it reappears at its proper alpha
      // when the menu closes.
      a = 0.0f;
    }
  }
  // The value is sent before the tween advances, so a fade's first step shows its starting alpha.
  instance.effect->alpha.Set(a);
  instance.alpha.Update(dt);
  // 3. A moving instance turns to look along its step.
  if (instance.moveMode != kMoveNone) {
    // The position is new while the matrix is still that of the last step, so the difference is
    // the distance moved. Rebuilding the matrix earlier would make it zero.
    const vmath::Vector3 step = transform.position - WorldPosition(transform);
    if ((instance.flags & (kPlayLookAlongMotion | kPlayLookAlongMotionTilted)) != 0 && vmath::LengthSqr(step) > 0.0f) {
      const vmath::Vector3 forward = vmath::Normalize(step);
      const vmath::Vector3 side = vmath::Cross(vmath::Vector3(0.0f, 1.0f, 0.0f), forward);
      // A step straight up or down has no side: the previous rotation stays.
      if (vmath::LengthSqr(side) > 1e-12f) {
        const vmath::Vector3 right = vmath::Normalize(side);
        const vmath::Vector3 up = vmath::Cross(forward, right);
        vmath::Quat look(vmath::Matrix3(right, up, forward));
        if ((instance.flags & kPlayLookAlongMotionTilted) != 0) {
          // A quarter turn about x carries the effect's own +y onto the direction of travel, for
          // effects that point along y instead of z.
          look = look * vmath::Quat::RotationX(vrx::kPi * 0.5f);
        }
        // The rotation from SetTransform is applied first, in the effect's own space, so it turns
        // along with the look direction.
        transform.rotation = vmath::Normalize(look * instance.baseRotation);
      }
    }
    // Movement works in world space, so no parent is given even if the instance has a node.
    transform.UpdateWorldMatrix(nullptr, true);
  } else if (parent != nullptr) {
    // 4. A resting instance follows its parent.
    const uint32_t f = instance.flags;
    // Only this case can use the parent's matrix as it stands. The other one builds a frame of its
    // own, which leaves out the parent's turn without kPlayFollowNode and puts the actor's
    // rotation on top when that is asked for.
    if ((f & kPlayActorRotation) == 0 && (f & (kPlayFollowNode | kPlayFullFollow)) != 0) {
      transform.UpdateWorldMatrix(parent, false);
    } else {
      vmath::Matrix3 axes = parent->GetUpper3x3();
      if ((f & kPlayFollowNode) == 0) axes = LengthsOnDiagonal(axes);
      if ((f & kPlayActorRotation) != 0 && instance.attachActor != nullptr) {
        axes = ActorRotation(instance.attachActor) * axes;
      }
      const vmath::Matrix4 frame = WithUpper(axes, parent->GetTranslation());
      transform.UpdateWorldMatrix(&frame, false);
    }
  }
  // 5. The tilt toward the aim point.
  if ((instance.flags & kPlayAim) != 0) {
    vmath::Matrix4& world = transform.worldMatrix;
    const vmath::Vector3 position = world.GetTranslation();
    const float distance = vmath::Length(position - instance.aimPoint);
    const vmath::Vector3 z = world.col[2].GetXYZ();
    // A horizontal axis at right angles to the effect's forward z. For z along +z it is +x, and a
    // positive angle about it dips the nose. It has no length when z is vertical, and the tilt is
    // then skipped.
    const vmath::Vector3 axis(z.z, 0.0f, -z.x);
    const float axisLength = vmath::Length(axis);
    if (distance > 0.0f && axisLength > 0.0f) {
      const float sine = std::clamp((position.y - instance.aimPoint.y) / distance, -1.0f, 1.0f);
      // An effect 3 above the aim point at a distance of 6 has a sine of 0.5 and dips 30 degrees,
      // unless pitchMin or pitchMax stops it sooner.
      const float e = std::clamp(std::asin(sine), instance.pitchMin, instance.pitchMax);
      const vmath::Matrix3 tilt(vmath::Quat::Rotation(e, axis * (1.0f / axisLength)));
      world.SetUpper3x3(tilt * world.GetUpper3x3());
    }
    // A resting instance without a parent keeps its matrix from frame to frame, so tilting again
    // would add up. The flag is dropped after one use.
    if (parent == nullptr) instance.flags &= ~kPlayAim;
  }
  // 6, 7.
  instance.speed.Update(dt);
  // The timer runs only while positive, and -1 marks it idle, so Stop is called once for each time
  // it is set.
  if (instance.stopTimer > 0.0f) {
    instance.stopTimer -= dt;
    if (instance.stopTimer <= 0.0f) {
      instance.effect->Stop(instance.stopArgument);
      instance.stopTimer = -1.0f;
    }
  }
}

void EffectController::UpdateHoming(Instance& instance, float dt) {
  HomingMove& homing = instance.homing;
  vrx::Transform& transform = instance.transform;
  const vmath::Vector3 p = WorldPosition(transform);
  const vmath::Vector3 t = TargetPosition(instance);
  const vmath::Vector3 d = t - p;
  homing.elapsed += dt;
  homing.speed += dt * homing.acceleration;
  const bool started = homing.elapsed >= homing.startDelay;
  // Steering waits for the start delay and ends at endTime. An endTime of zero or less steers
  // without limit. Outside this window the effect flies straight on, still gaining speed.
  if (started && (homing.endTime <= 0.0f || homing.elapsed < homing.endTime)) {
    const float length = vmath::Length(d);
    if (length > 0.0f) {
      const vmath::Vector3 toward = d * (1.0f / length);
      const float c = std::clamp(vmath::Dot(toward, homing.direction), -1.0f, 1.0f);
      const vmath::Vector3 axis = vmath::Cross(homing.direction, toward);
      const float axisLength = vmath::Length(axis);
      // When the target is dead ahead or exactly behind there is no axis to turn about, so the
      // direction stays as it is.
      if (c < 1.0f && axisLength > 0.0f) {
        // The turn is capped by what is left: at 2 radians a second and dt 0.05 it turns 0.1 at
        // most, and less when the angle to the target is smaller, so it never swings past.
        const float angle = std::min(homing.turnRate * dt, std::acos(c));
        const vmath::Quat turn = vmath::Quat::Rotation(angle, axis * (1.0f / axisLength));
        homing.direction = UnitOr(vrx::math::RotateByQuaternion(turn, homing.direction), homing.direction);
      }
    }
    homing.turnRate += dt * homing.turnAcceleration;
  }
  vmath::Vector3 next = p + homing.direction * (homing.speed * dt);
  if ((instance.flags & kPlayHomingBlend) != 0 && started && homing.endTime > 0.0f) {
    const float span = homing.endTime - homing.startDelay;
    float w = span > 0.0f ? std::min((homing.elapsed - homing.startDelay) / span, 1.0f) : 1.0f;
    // The cube keeps the pull weak until late. With delay 1 and end 3, at time 2 the share is 0.5
    // and w is 0.125, an eighth of the gap. At the end time w is 1 and the effect lands on the
    // target.
    w = w * w * w;
    next = next + (t - next) * w;
    if (homing.elapsed >= homing.endTime) instance.moveEnded = true;
  }
  transform.position = next;
  transform.previousPosition = next;
  if (vmath::Length(next - t) < homing.arriveDistance &&
      (started || (instance.flags & kPlayArriveAfterDelay) == 0)) {
    instance.moveEnded = true;
  }
}

void EffectController::UpdateCurve(Instance& instance, float dt) {
  CurveMove& curve = instance.curve;
  curve.elapsed += dt;
  curve.bend.Update(dt);
  const vmath::Vector3 t = TargetPosition(instance);
  // Held at the target once the time is up rather than flying on past it.
  const float f = curve.duration > 0.0f ? std::min(curve.elapsed / curve.duration, 1.0f) : 1.0f;
  const vmath::Vector3 d = t - curve.start;
  const float g = vmath::Length(d);
  // With start and target at the same point there is no direction to travel, so the move ends
  // without touching the position.
  if (!(g > 0.0f)) {
    instance.moveEnded = true;
    return;
  }
  const vmath::Vector3 unit = d * (1.0f / g);
  // The point lies f of the way along +z and is swung aside by what remains of the bend. At f 1
  // the bend is gone and the point is g along z, which is the target.
  const vmath::Vector3 v = vrx::math::RotateByQuaternion(curve.bend.current, vmath::Vector3(0.0f, 0.0f, g * f));
  // Only the sideways part is scaled, so lateralScale widens or flattens the arc without changing
  // progress along the line.
  const vmath::Vector3 scaled(curve.lateralScale * v.x, curve.lateralScale * v.y, v.z);
  // Carries +z onto the line from start to target. The roll acts first, about z, so it turns the
  // plane of the arc around that line.
  const vmath::Matrix3 r = vmath::Matrix3::RotationY(std::atan2(unit.x, unit.z)) *
                           vmath::Matrix3::RotationX(-std::asin(std::clamp(unit.y, -1.0f, 1.0f))) *
                           vmath::Matrix3::RotationZ(curve.roll);
  instance.transform.position = curve.start + r * scaled;
  instance.transform.previousPosition = instance.transform.position;
  if (f >= 1.0f) instance.moveEnded = true;
}

void EffectController::Suspend(int32_t key) {
  // Remembered for the whole controller, so that Play also freezes later effects. Suspending a
  // single key leaves this flag alone.
  if (key == -1) flags |= kFlagSuspended;
  for (Instance* instance : instances) {
    if ((key == -1 || instance->key == key) && !instance->keepRunning && instance->effect != nullptr) {
      instance->effect->playFlags |= kInstanceFrozenHidden;
    }
  }
}

// The range spans all integers, so effects that lost their key and play under -1 are stopped as
// well.
void EffectController::StopAll() { StopKeys(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()); }

void EffectController::StopKeys(int32_t firstKey, int32_t lastKey) {
  for (Instance* instance : instances) {
    // Stopping leaves the instance in the list. Update removes it once the effect has run out of
    // content.
    if (instance->effect != nullptr && instance->key >= firstKey && instance->key <= lastKey) instance->effect->Stop(0);
  }
}

void EffectController::Resume() {
  flags &= ~kFlagSuspended;
  for (Instance* instance : instances) {
    // Also wakes effects that were suspended one by one through their key.
    if (instance->effect != nullptr) instance->effect->playFlags &= ~kInstanceFrozenHidden;
  }
}

void EffectController::Resume(int32_t key) {
  if (key == -1) {
    Resume();
    return;
  }
  for (Instance* instance : instances) {
    if (instance->key == key && instance->effect != nullptr) instance->effect->playFlags &= ~kInstanceFrozenHidden;
  }
}

// Moves effects by delta without a new SetTransform. A null actor means all of them; otherwise
// only those attached to the actor or to its model.
void EffectController::ShiftPositions(const vmath::Vector3& delta, chara::Actor* actor) {
  vrx::ModelInstance* actorModel = ActorModel(actor);
  for (Instance* instance : instances) {
    vrx::vfx::Instance* effect = instance->effect;
    if (!effect->HasContent() && !(effect->farDistance > 0.0f)) continue;
    if (actor != nullptr && instance->attachActor != actor &&
        (actorModel == nullptr || instance->model != actorModel)) {
      continue;
    }
    if (instance->node == nullptr) {
      // Adds up over repeated shifts until SetTransform clears it.
      effect->positionOffset += delta;
      continue;
    }
    for (vrx::vfx::EmitterInstance* emitter : effect->activeEmitters) {
      // The node already gives an attached effect its place, so only the particles of these
      // emitters are moved.
      if (emitter->dataMode != 1) continue;
      if (emitter->offsetRecord != nullptr) {
        *emitter->offsetRecord = delta;
        continue;
      }
      for (vrx::vfx::Particle* particle : emitter->particles) particle->position += delta;
    }
  }
}

void EffectController::DetachModel(vrx::ModelInstance* model, chara::Actor* actor) {
  if (model == nullptr) return;
  for (Instance* instance : instances) {
    if (instance->model != model || instance->node == nullptr) continue;
    // The name is kept instead of the pointer, because the node can go away with its model.
    // ReattachModel looks the name up in the next one.
    instance->nodeName = instance->node == model->GetRoot() ? "" : instance->node->GetName();
    instance->detachedOwner = actor;
    instance->detached = true;
    instance->node = nullptr;
    instance->model = nullptr;
  }
}

void EffectController::ReattachModel(vrx::ModelInstance* model, chara::Actor* actor) {
  for (Instance* instance : instances) {
    // Matched by owner, since the model passed in may be a different one from the model detached.
    if (!instance->detached || instance->detachedOwner != actor) continue;
    instance->detachedOwner = nullptr;
    // Cleared before the node is looked up, so there is one attempt: if the model or the node is
    // missing, the effect stays unattached where it is.
    instance->detached = false;
    vrx::DAGNode* root = model != nullptr ? model->GetRoot() : nullptr;
    if (root == nullptr) continue;
    vrx::DAGNode* node = instance->nodeName.IsEmpty() ? root : root->Find(instance->nodeName.CStr());
    if (node == nullptr) continue;
    instance->node = node;
    instance->model = model;
  }
}

void EffectController::DropTargetNode(Instance& instance) {
  if ((instance.moveMode == kMoveHoming || instance.moveMode == kMoveCurve) && instance.targetNode != nullptr) {
    // The offset is turned into a world position while the node is still there. A homing or curved
    // move then carries on to the node's last place.
    instance.target = NodePoint(instance.targetNode, instance.target);
    instance.targetNode = nullptr;
  }
}

void EffectController::DetachActor(chara::Actor* actor) {
  // Nothing to let go of: the actor's model is not asked for (charas are removed without effects
  // far more often than with).
  if (instances.IsEmpty()) return;
  vrx::ModelInstance* actorModel = ActorModel(actor);
  for (Instance* instance : instances) {
    // An instance can be tied to the actor only through its model, so either match is enough.
    if (instance->attachActor != actor && (actorModel == nullptr || instance->model != actorModel)) continue;
    DropTargetNode(*instance);
    instance->attachActor = nullptr;
    instance->node = nullptr;
  }
}

void EffectController::DetachModelInstance(vrx::ModelInstance* model) {
  if (model == nullptr) return;
  for (Instance* instance : instances) {
    if (instance->model != model) continue;
    DropTargetNode(*instance);
    instance->attachActor = nullptr;
    // Without its node a resting effect keeps its last world matrix and plays on in place.
    instance->node = nullptr;
    instance->model = nullptr;
  }
}

// Types 0 and 1 start and stop recording the keys of new plays. Type 2 blocks new plays and stops
// the recorded effects, and type 3 lifts the block. Each of the four ends by clearing the record,
// while an unknown type changes nothing.
void EffectController::ControlPlayback(int32_t type) {
  switch (type) {
    case 0: flags |= kFlagRecord; break;
    case 1: flags &= ~kFlagRecord; break;
    case 2:
      flags |= kFlagBlocked;
      for (int32_t key : recordedKeys) {
        // A recorded effect may have finished since, so a missing key is passed over without a log
        // line.
        if (Instance* instance = FindInstance(key)) instance->effect->Stop(0);
      }
      break;
    case 3: flags &= ~kFlagBlocked; break;
    default: return;
  }
  recordedKeys.Clear();
}

}  // namespace tenvo
