// The player of visual effects for one owner (a chara, the field, a map object): effect data loaded
// into a fixed table of slots addressed by effect ids, and instances played under slot keys that
// are placed in the world or on a model node, moved straight, homing or along a bent curve, faded,
// sped, frozen, shifted and re-bound. The effect manager owns data and effect instances; this
// holds ids and instance pointers and removes its instances once they have finished.
#pragma once

#include <cstdint>
#include <mutex>

#include "chara/actor/chara_combat.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_transform.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class DAGNode;
class ModelInstance;
}  // namespace vrx

namespace vrx::vfx {
class Instance;
}

namespace tenvo::chara {
class Actor;
}

namespace tenvo {

// What the controller reads of the charas, the field and the application, which sit above it.
// Installed by the application; an entry left null answers the neutral value (alpha and light 1,
// no rotation, no model, nothing hiding the effects, speed 1) and is logged once.
struct EffectLink {
  // The chara's colour-layer alpha; 0 while it is culled.
  float (*actorAlpha)(const chara::Actor* actor) = nullptr;
  // The chara's rotation as a matrix (no translation).
  vmath::Matrix3 (*actorRotation)(chara::Actor* actor) = nullptr;
  vrx::ModelInstance* (*actorModel)(const chara::Actor* actor) = nullptr;
  float (*playerLightLevel)() = nullptr;
  // True while a full-screen field menu or the message log covers the field.
  bool (*menuCoversField)() = nullptr;
  // The application's speed switch (bit 0 set: effects keep their own speed) and its two play-speed
  // factors; null pointers read as switch set.
  const uint32_t* speedFlags = nullptr;
  const float* speedFactors[2] = {};
};

class EffectController {
 public:
  // Controller flags.
  static constexpr uint32_t kFlagRecord = 0x1;
  static constexpr uint32_t kFlagBlocked = 0x2;
  static constexpr uint32_t kFlagSuspended = 0x4;
  // Effect-instance flags that freeze it and hide it.
  static constexpr uint32_t kInstanceFrozenHidden = 0x30000;
  // Play flags of an instance.
  static constexpr uint32_t kPlayFollowNode = 0x1;
  static constexpr uint32_t kPlayKeepParentScale = 0x2;
  static constexpr uint32_t kPlayActorRotation = 0x4;
  static constexpr uint32_t kPlayLookAlongMotion = 0x8;
  static constexpr uint32_t kPlayLookAlongMotionTilted = 0x10;
  static constexpr uint32_t kPlayRequestOption = 0x40;
  static constexpr uint32_t kPlayKeepRunning = 0x80;
  static constexpr uint32_t kPlayFullFollow = 0x100;
  static constexpr uint32_t kPlayAim = 0x200;
  static constexpr uint32_t kPlayActorAlpha = 0x400;
  static constexpr uint32_t kPlaySurvivesReleaseAll = 0x2000;
  static constexpr uint32_t kPlayPlayerLight = 0x4000;
  static constexpr uint32_t kPlayArriveAfterDelay = 0x8000;
  static constexpr uint32_t kPlayUnblocked = 0x10000;
  static constexpr uint32_t kPlayLayer10 = 0x20000;
  static constexpr uint32_t kPlayKeepAlive = 0x40000;
  static constexpr uint32_t kPlayHiddenByMenus = 0x80000;
  static constexpr uint32_t kPlayHomingBlend = 0x200000;
  // Play results.
  // The largest user-data size of the effect manager a hit record is carried in.
  static constexpr uint32_t kHitBlockBytes = 256;
  static constexpr int32_t kPlayed = 0;
  static constexpr int32_t kPlayRefused = 1;
  static constexpr int32_t kPlayNoInstance = 2;
  // Keys PlayAuto hands out.
  static constexpr int32_t kAutoKeyFirst = 1024;
  static constexpr int32_t kAutoKeyLast = 4095;
  // The first effect id of an owner's own slots.
  static constexpr uint32_t kOwnIdFirst = 5000;

  enum MoveMode : int32_t { kMoveNone = 0, kMoveLinear = 1, kMoveHoming = 2, kMoveCurve = 3 };

  struct LoadSlot {
    int32_t dataId = -1;
    int32_t effectId = -1;
    // The name hash of the effect path; kept only for automatically assigned ids.
    uint32_t pathHash = 0;
    // Instances still to finish before a deferred release.
    int32_t useCount = 0;
    bool releasePending = false;
  };

  struct LinearMove {
    vmath::Vector3 velocity;
    float gravity = 0.0f;
    float lifetime = 0.0f;
  };

  struct HomingMove {
    vmath::Vector3 direction;
    float elapsed = 0.0f;
    float speed = 0.0f;
    float acceleration = 0.0f;
    float startDelay = 0.0f;
    float endTime = 0.0f;
    float turnRate = 0.0f;  // radians per second
    float turnAcceleration = 0.0f;
    float arriveDistance = 0.0f;
  };

  struct CurveMove {
    vmath::Vector3 start;
    float duration = 0.0f;
    float elapsed = 0.0f;
    float roll = 0.0f;
    float lateralScale = 0.0f;
    vrx::Tween<vmath::Quat> bend;
  };

  struct Instance {
    int32_t key = -1;  // -1 once another play took the key
    int32_t dataId = 0;
    vrx::Transform transform;
    vmath::Quat baseRotation = vmath::Quat::Identity();
    vrx::vfx::Instance* effect = nullptr;
    vrx::DAGNode* node = nullptr;
    vrx::StaticString<64> nodeName;
    chara::Actor* detachedOwner = nullptr;
    // Set by DetachModel until ReattachModel: only such instances are re-bound, so that a null
    // owner does not bind effects that were never on a node.
    bool detached = false;
    vrx::ModelInstance* model = nullptr;
    chara::Actor* attachActor = nullptr;
    vrx::Tween<float> alpha;
    Instance* parentInstance = nullptr;
    int32_t moveMode = kMoveNone;
    uint32_t flags = 0;
    float stopTimer = -1.0f;
    int32_t stopArgument = 0;
    int32_t childCount = 0;
    vmath::Vector3 aimPoint;
    float pitchMin = 0.0f;
    float pitchMax = 0.0f;
    vrx::Tween<float> speed;
    bool moveEnded = false;
    bool releaseRequested = false;
    bool keepRunning = false;
    LinearMove linear;
    HomingMove homing;
    CurveMove curve;
    // The target of a homing or curve move: in targetNode's space when there is one.
    vrx::DAGNode* targetNode = nullptr;
    vmath::Vector3 target;
  };

  EffectController(int32_t idBase, uint32_t slotCount);
  // Removes every instance and releases every loaded slot.
  ~EffectController();
  EffectController(const EffectController&) = delete;
  EffectController& operator=(const EffectController&) = delete;

  // Static storage; null removes it.
  static void InstallLink(const EffectLink* link);

  // Loads "vfx/<name>.vfx" into the slot of `id`; false for an invalid id (logged), an occupied
  // slot, a refused name (logged) or a failed load.
  bool LoadEffect(uint32_t id, const char* name, bool flag);
  // Mode 1 defers the release until the slot's playing instances (with `withInstances`) finish;
  // another mode removes them at once.
  bool ReleaseEffect(uint32_t id, int32_t mode, bool withInstances);
  // Removes every instance without kPlaySurvivesReleaseAll and force-releases every loaded slot.
  void ReleaseAll();
  bool IsEffectReady(uint32_t id);

  // Ids from 5000 play the owner's own slots; lower ids the global table's data. A hit effect
  // carries its field-attack record `hit` (null: none): the instance keeps a copy, the rest of its
  // user data zeroed, which the particle-hit handling of the field and the charas reads.
  int32_t Play(uint32_t effectId, int32_t key, const chara::FieldAttack* hit, uint32_t flags, float value, int32_t screen,
               chara::Actor* owner);
  // The key used (the first free one from 1024), or -1.
  int32_t PlayAuto(uint32_t effectId, const chara::FieldAttack* hit, uint32_t flags, float value);

  bool SetTransform(int32_t key, const vmath::Vector3& position, const vmath::Quat& rotation,
                    const vmath::Vector3& scale, vrx::DAGNode* node, chara::Actor* actor, uint32_t flags, bool report);
  bool AttachNode(int32_t key, vrx::ModelInstance* model, vrx::DAGNode* node, chara::Actor* actor, uint32_t flags,
                  bool report);
  float GetAlpha(int32_t key);
  // The alpha of the effect of `key` at once, with no fade running.
  bool SetAlpha(int32_t key, float alpha);
  // The HSV offset (hue shift, saturation and value factors) of the effect of `key` at once.
  bool SetHSV(int32_t key, const vmath::Vector3& hsv);
  // Fades the alpha of the effect of `key` from its current value to `alpha` over `duration`
  // seconds; false (logged as SetAlpha) without the effect.
  bool FadeAlpha(int32_t key, float alpha, float duration);
  // The world position of the effect of `key` in *out.
  bool GetPosition(int32_t key, vmath::Vector3* out);
  bool SetFarClipDistance(int32_t key, float distance);
  // The play speed of the instance of `key`, at once; false (logged when asked) without one.
  bool SetSpeed(int32_t key, float speed, bool report);
  bool MoveHoming(int32_t key, float speed, float acceleration, float yawOffset, float pitchOffset, float turnRate,
                  float turnAcceleration, float arriveDistance, float startDelay, float endTime,
                  vrx::ModelInstance* model, vrx::DAGNode* targetNode, const vmath::Vector3& target, uint32_t flags,
                  bool report);
  bool MoveCurve(int32_t key, float time, const vmath::Vector3& bendAngles, int32_t easing, float roll,
                 float lateralScale, vrx::ModelInstance* model, vrx::DAGNode* targetNode,
                 const vmath::Vector3& target, uint32_t flags);
  bool IsMoveEnd(int32_t key);
  // The particle count scale of the effect of `key`, at once.
  bool SetRainCountScale(int32_t key, float scale);
  // The first instance holding `key` that has an effect instance; null for none.
  Instance* FindInstance(int32_t key) const;

  void Update(float dt);
  // Key -1 also makes later plays start suspended.
  void Suspend(int32_t key);
  // Stops every playing effect instance; the records go once their effects have finished.
  void StopAll();
  // StopAll for the instances whose keys lie in [firstKey, lastKey].
  void StopKeys(int32_t firstKey, int32_t lastKey);
  // Removes at once every instance whose play flags have none of `keptFlags`; loaded slots stay.
  void RemoveInstancesExcept(uint32_t keptFlags);
  // The reverse of Suspend(-1): clears kFlagSuspended and thaws every instance.
  void Resume();
  // The reverse of Suspend(key): thaws the instances of `key`; -1 is Resume.
  void Resume(int32_t key);
  void ShiftPositions(const vmath::Vector3& delta, chara::Actor* actor);
  void DetachModel(vrx::ModelInstance* model, chara::Actor* actor);
  void ReattachModel(vrx::ModelInstance* model, chara::Actor* actor);
  void DetachActor(chara::Actor* actor);
  void DetachModelInstance(vrx::ModelInstance* model);
  // 0 records played keys, 1 stops recording, 2 blocks playback and stops the recorded keys'
  // effects, 3 unblocks.
  void ControlPlayback(int32_t type);

  int32_t GetIdBase() const { return idBase; }
  uint32_t GetSlotCount() const { return slotCount; }
  const LoadSlot* GetSlot(uint32_t id) const;

  vrx::Array<LoadSlot> loadSlots;
  // Set whenever a slot's release is deferred; the frame's scan of the (thousands of) slots runs
  // only while it is set and clears it once no slot waits any more.
  bool releaseMayBePending = false;
  vrx::Array<Instance*> instances;
  vrx::Array<int32_t> recordedKeys;
  int32_t idBase = 0;
  uint32_t slotCount = 0;
  uint32_t flags = 0;
  float speedScale = 1.0f;

 private:
  // The slot index of an effect id, or -1 (logged) for an invalid one.
  int32_t SlotIndex(uint32_t id) const;
  Instance* FindForOperation(int32_t key, const char* operation, bool report) const;
  // Destroys the effect instance, updates the parent and the slot, frees the record.
  void Remove(Instance* instance);
  void RemoveAll(bool keepSurvivors);
  float PlaySpeedScale() const;
  void UpdateInstance(Instance& instance, float dt);
  void UpdateHoming(Instance& instance, float dt);
  void UpdateCurve(Instance& instance, float dt);
  vmath::Vector3 TargetPosition(const Instance& instance) const;
  // The rows a resting or newly placed instance takes of its parent matrix.
  vmath::Matrix4 ParentFrame(const vmath::Matrix4& parent, const Instance& instance, uint32_t flags,
                             bool normalise) const;
  void DropTargetNode(Instance& instance);
};

// The next hit serial: one more than the last, counting on from 0 after 0xFFFFFFFE, so 0xFFFFFFFF
// is never handed out. Only the update thread calls it.
uint32_t NextEffectHitSerial();
// Sets the counter so that the next serial is `next` (tests).
void SetNextEffectHitSerial(uint32_t next);

// Held while an owner's loaded effect is torn down and reloaded in place, so that no other thread
// plays from the slot in between.
std::mutex& GetEffectLock();

inline constexpr char kMessageInvalidEffectId[] = "エフェクトIDが不正です(%d)";
inline constexpr char kMessageNoAutoSlot[] = "エフェクトスロットの自動割り当てに失敗";
inline constexpr char kMessageNoEffectSlot[] = "%s: 存在しないエフェクトスロットです(%d)";
inline constexpr char kMessageEffectLinkMissing[] = "effects: the effect link is not installed (%s)";

}  // namespace tenvo
