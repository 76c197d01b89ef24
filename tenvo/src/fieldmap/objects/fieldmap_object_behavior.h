// The behaviour a map object carries by its kind: a door, a break object, a healing device or a
// treasure box. Each runs a small state machine whose states play ani-script functions of the
// object; the map object owns its behaviour and steps it with its own update.
#pragma once

#include <cstdint>

namespace vrx {
class Actor;
namespace collision {
struct HitResult;
}  // namespace collision
}  // namespace vrx

namespace tenvo::chara {
struct FieldAttack;
}

namespace tenvo::fieldmap {

class LookPoint;
class ObjectActor;

class ObjectBehavior {
 public:
  explicit ObjectBehavior(ObjectActor* owner) : owner_(owner) {}
  ObjectBehavior(const ObjectBehavior&) = delete;
  ObjectBehavior& operator=(const ObjectBehavior&) = delete;
  virtual ~ObjectBehavior() = default;

  // Steps the state machine.
  virtual void Update(float dt) = 0;
  // Told by the field map manager when an event of `kind` begins and ends; `flag` is the event's.
  virtual void OnEventBegin(uint32_t /*kind*/, bool /*flag*/) {}
  virtual void OnEventEnd(uint32_t /*kind*/, bool /*flag*/) {}
  // Told by the map object after its flag word changed.
  virtual void OnFlagsChanged(uint32_t /*oldFlags*/, uint32_t /*newFlags*/) {}
  // The object's model is loaded and its materials set up: commits the model's pending material
  // animations.
  virtual void OnModelReady();
  // The scene's answer to another actor's collider touching the object's: false cancels the
  // push between the two.
  virtual bool OnActorHit(vrx::Actor* /*other*/, const vrx::collision::HitResult& /*hit*/) { return true; }
  // An effect particle touched the object, carrying `attack` (null for a particle of no attack):
  // false lets the particle pass on untouched.
  virtual bool OnParticleHit(chara::FieldAttack* /*attack*/, const vrx::collision::HitResult& /*hit*/) { return true; }
  // Whether the object shows an icon on the minimap, and which (0 none).
  virtual bool HasMiniMapIcon() const { return false; }
  virtual int32_t GetMiniMapIconId() const { return 0; }
  // The field map manager at a turn battle's begin (true) and end (false): false when the
  // behaviour keeps no collision of its own for battles, so that the manager lifts the object's.
  virtual bool SetBattleCollision(bool /*on*/) { return false; }

  ObjectActor* GetOwner() const { return owner_; }
  // For the state functions: plays an ani-script function of the object with the function's own
  // defaults for its three arguments.
  void PlayStateAnimation(const char* function);
  // The state's first frame (frame count 0) plays `function`; a later frame answers true once the
  // object's ani-script thread no longer runs it, so that the state can move on.
  bool StepStateAnimation(int32_t framesInState, const char* function);

 protected:
  bool IsStateAnimationFinished() const;
  ObjectActor* owner_;
};

// A behaviour's look point follows its object's Disabled flag: not live (with its update
// suppressed) while the flag is set. Nothing for a null point.
void FollowDisabledFlag(LookPoint* point, uint32_t objectFlags);

// Whether a turn battle runs, which holds doors open and keeps the party from noticing objects.
bool IsTurnBattleRunning();

// The behaviour of a map object of that kind (1 door, 2 break object, 3 healing device, 5 treasure
// box); null for any other kind.
ObjectBehavior* CreateObjectBehavior(uint32_t kind, ObjectActor* owner);

}  // namespace tenvo::fieldmap
