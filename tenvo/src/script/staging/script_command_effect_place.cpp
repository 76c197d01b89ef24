// The rows of the effect group that act on a playing instance: placement in the world, on nodes
// of charas, attach objects, map objects and Maya scenes, on a body surface or between two points;
// the ballistic throw, homing and curved moves; the colour, alpha, specular, HSV and speed tweens;
// the aims and the detach.
#include <algorithm>
#include <cmath>

#include "battle/manager/battle_script_command.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/model/chara_effect_controller.h"
#include "core/collision/collision_primitives.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene_animation_player.h"
#include "core/vfx/vfx_instance.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/player/fieldmap_player.h"
#include "script/staging/script_command_effect.h"

namespace tenvo::script {
namespace {

using vrx::script::command::CommandFlag;

// Script angles are in degrees and the engine calls take radians, so angle arguments in this group
// are multiplied by this before use: 90 becomes about 1.5708.
constexpr float kPlaceDegreesToRadians = 3.14159265358979f / 180.0f;
// Straight up. The throw keeps this pitch when there is no horizontal distance to derive an angle
// from.
constexpr float kPlaceHalfPi = 1.5707964f;
// Throw flag: the target's body point nearest the start replaces the node point.
constexpr uint32_t kThrowNearestBodyPoint = 0x20;
// Throw and homing flag: the controlled player's current target replaces the named one.
constexpr uint32_t kPlacePlayerTarget = 0x100000;
// Between flags: turn an axis of the instance toward the owner point, +Z with 0x8, else +Y.
constexpr uint32_t kBetweenAlignAxis = 0x18;
// Tested only after the 0x18 mask has matched: 0x8 or 0x18 picks +Z, 0x10 alone picks +Y.
constexpr uint32_t kBetweenAlignZ = 0x8;
// Attach flag the Maya scene rows never pass on.
constexpr uint32_t kMayaClearedFlag = 0x4;
// Maya player numbers scripts may name; the field fills fewer.
constexpr int32_t kPlaceMayaNumbers = 8;
// The resolver code refused for a non-chara target.
constexpr uint32_t kPlaceResolverSelf = 0xFFFE;
// Resolver code whose reference chara is the script thread's owner instead of the chara that owns
// the effect.
constexpr uint32_t kPlaceResolverAreaFacing = 0xFFCF;
// As the target of a move, this code means the point argument is already in world space. The same
// value in the owner argument names the field map's controller.
constexpr uint32_t kPlaceWorldTarget = 0xFFFF;

// Owner codes, target codes and flag words are compared and masked as unsigned values, so the
// signed script argument is converted once here.
uint32_t PlaceArgU32(const Thread* thread, uint32_t k) { return static_cast<uint32_t>(thread->GetArgInt(k)); }

// Reads three consecutive arguments, so a vector at 4 takes up 4, 5 and 6 and the next one starts
// at 7. The argument numbers in the handlers below step by three for this reason.
vmath::Vector3 PlaceArgVector(const Thread* thread, uint32_t first) {
  return vmath::Vector3(thread->GetArgFloat(first), thread->GetArgFloat(first + 1), thread->GetArgFloat(first + 2));
}

// Takes Euler angles in degrees from three consecutive arguments and converts them to radians
// before building the quaternion.
vmath::Quat PlaceArgRotation(const Thread* thread, uint32_t first) {
  return vrx::MakeQuaternionFromEuler(PlaceArgVector(thread, first) * kPlaceDegreesToRadians, 0);
}

// The owner's controller and the instance of the slot (argument 2), or null.
EffectController::Instance* PlaceInstance(Thread* thread, bool charaOnly, EffectController** controller,
                                          chara::Actor** actor) {
  // Argument 1 is the owner code and argument 2 the play slot throughout these handlers, which is
  // what lets them share this lookup.
  EffectController* owner = CommandEffect::ResolveOwner(thread, PlaceArgU32(thread, 1), charaOnly, actor);
  // Written before the instance lookup, so a caller that asks for the controller gets it even when
  // the slot has no instance.
  if (controller != nullptr) *controller = owner;
  return owner != nullptr ? owner->FindInstance(thread->GetArgInt(2)) : nullptr;
}

// The script error report keeps no text, so the missing node is logged as well.
void PlaceNodeMissing(Thread* thread, const char* node) {
  thread->ScriptError(kMessageEffectNodeMissing, node);
  VRX_LOG(3, kMessageEffectNodeMissing, node);
}

// The node of `model` by name (the root for an empty name); null, with the script error for a
// missing node, when there is none.
vrx::DAGNode* PlaceFindNode(Thread* thread, vrx::ModelInstance* model, const char* node) {
  // A missing model or root returns null without a report; only a name that is not found in an
  // existing tree raises the script error.
  if (model == nullptr || model->GetRoot() == nullptr) return nullptr;
  vrx::DAGNode* root = model->GetRoot();
  // Reads the first character directly, so `node` must not be a null pointer; an empty string is
  // the way to ask for the root.
  vrx::DAGNode* found = node[0] == '\0' ? root : root->Find(node);
  if (found == nullptr) PlaceNodeMissing(thread, node);
  return found;
}

// The model of a chara's attach object with `id`, or null.
vrx::ModelInstance* PlaceAttachModel(const chara::Actor* chara, int32_t id) {
  // The chain accepts null at each step, so callers can pass the result straight to PlaceFindNode,
  // which turns a null model into a null node.
  const chara::AttachObject* object = chara != nullptr ? chara->FindAttachObject(id) : nullptr;
  return object != nullptr ? object->modelInstance : nullptr;
}

// The controlled player's current target, when `owner` is that player and has one.
vrx::Actor* PlacePlayerTarget(const chara::Actor* owner) {
  // The kind test alone is not enough: the chara must also be the one the field's player currently
  // controls. A chara target wins over an object target, and the result is still null when neither
  // is set.
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (owner == nullptr || field == nullptr || owner->kind != chara::kCharaKindPlayer) return nullptr;
  if (field->player.GetChara() != owner) return nullptr;
  if (field->player.attackTarget != nullptr) return field->player.attackTarget;
  return field->player.attackObjectTarget;
}

// The owner-side reference of the surface and between rows: the named node of the owner's model,
// or the owner's own world transform, with attach id -1; else the named node (root) of the
// owner's attach object with that id. False when there is none.
bool PlaceOwnerFrame(Thread* thread, chara::Actor* owner, const char* node, int32_t attachId, vmath::Matrix4* out) {
  // The chara's own transform is read here without a null check, so `owner` must be a resolved
  // chara. Both callers resolve with `charaOnly` set and leave on a null controller first.
  if (attachId == -1) {
    // An empty name means the actor's world matrix here, not the root node of its model, so this
    // case works without a model. With an attach id, an empty name does mean the root.
    if (node[0] == '\0') {
      *out = owner->GetTransform()->worldMatrix;
      return true;
    }
    vrx::DAGNode* found = PlaceFindNode(thread, owner->modelInstance, node);
    if (found == nullptr) return false;
    *out = found->transform.worldMatrix;
    return true;
  }
  // A missing attach object gives a null model and so ends in false with no script error; a
  // misspelt node on an existing object is reported.
  vrx::DAGNode* found = PlaceFindNode(thread, PlaceAttachModel(owner, attachId), node);
  if (found == nullptr) return false;
  *out = found->transform.worldMatrix;
  return true;
}

// The rotation that turns the unit `axis` onto `d` (unit or zero): a half turn about X when d is
// the opposite of the axis, identity when d is the axis or zero.
vmath::Quat PlaceRotationOnto(const vmath::Vector3& axis, const vmath::Vector3& d) {
  // The cross product gives the turning axis and its length the sine. Turning +Y onto +X gives
  // cross (0, 0, -1), sine 1 and cosine 0, so a quarter turn about -Z.
  const vmath::Vector3 cross = vmath::Cross(axis, d);
  const float sine = vmath::Length(cross);
  const float cosine = vmath::Dot(axis, d);
  // Near-parallel vectors have a cross product too short to divide by, so they are told apart by
  // the sign of the cosine instead.
  if (sine > 1e-6f) return vmath::Quat::Rotation(std::atan2(sine, cosine), cross / sine);
  // A half turn about X reverses an axis only if that axis is perpendicular to X. That holds for
  // the +Y and +Z the between row passes, but would not for an X axis.
  if (cosine < 0.0f) return vmath::Quat::RotationX(3.14159265358979f);
  return vmath::Quat::Identity();
}

// The point of a homing or curve move: in the space of the target's named node, or a world point
// for target 0xFFFF. False when the target does not resolve or has no model.
bool PlaceMoveTarget(Thread* thread, uint32_t code, const char* node, vrx::ModelInstance** model,
                     vrx::DAGNode** targetNode) {
  *model = nullptr;
  *targetNode = nullptr;
  // Success with both outputs still null is the signal for a world point, so callers must test the
  // return value and not the node.
  if (code == kPlaceWorldTarget) return true;
  chara::Actor* target = thread->GetActor(code);
  // Only the missing node below is reported to the script; an unresolved target or one without a
  // model just cancels the move.
  if (target == nullptr || target->modelInstance == nullptr) return false;
  vrx::DAGNode* found = PlaceFindNode(thread, target->modelInstance, node);
  if (found == nullptr) return false;
  *model = target->modelInstance;
  *targetNode = found;
  return true;
}

}  // namespace

// Binds row numbers to handlers. The handlers share one signature, so the compiler accepts a
// swapped pair, yet each reads its own argument layout; a changed number would make existing
// scripts feed arguments to the wrong positions.
void CommandEffect::RegisterPlacement() {
  SetHandler(4, &CommandEffect::ScpEffectSetTransform, CommandFlag::kNormal);
  SetHandler(5, &CommandEffect::ScpEffectSetTransformChr, CommandFlag::kNormal);
  SetHandler(6, &CommandEffect::ScpEffectSetTransformChrObj, CommandFlag::kNormal);
  SetHandler(7, &CommandEffect::ScpEffectAttachChr, CommandFlag::kNormal);
  SetHandler(8, &CommandEffect::ScpEffectAttachChrObj, CommandFlag::kNormal);
  SetHandler(9, &CommandEffect::ScpEffectAttachMaya, CommandFlag::kNormal);
  SetHandler(10, &CommandEffect::ScpEffectSetTransformSurface, CommandFlag::kNormal);
  SetHandler(11, &CommandEffect::ScpEffectSetTransformBetween, CommandFlag::kNormal);
  SetHandler(15, &CommandEffect::ScpEffectThrow, CommandFlag::kNormal);
  SetHandler(16, &CommandEffect::ScpEffectMoveHoming, CommandFlag::kNormal);
  SetHandler(17, &CommandEffect::ScpEffectMoveCurve, CommandFlag::kNormal);
  SetHandler(28, &CommandEffect::ScpEffectAimTarget, CommandFlag::kNormal);
  SetHandler(33, &CommandEffect::ScpEffectSetTransformMapObj, CommandFlag::kNormal);
  SetHandler(19, &CommandEffect::ScpEffectSetColor, CommandFlag::kNormal);
  SetHandler(20, &CommandEffect::ScpEffectSetAlpha, CommandFlag::kNormal);
  SetHandler(21, &CommandEffect::ScpEffectSetSpecular, CommandFlag::kNormal);
  SetHandler(22, &CommandEffect::ScpEffectSetHSV, CommandFlag::kNormal);
  SetHandler(26, &CommandEffect::ScpEffectAimChr, CommandFlag::kNormal);
  SetHandler(27, &CommandEffect::ScpEffectDetach, CommandFlag::kNormal);
  SetHandler(30, &CommandEffect::ScpEffectSetSpeed, CommandFlag::kNormal);
}

// Places the instance directly in the world: no node and no actor are passed, so the vector at
// argument 3 is not relative to anything. The row reads no flag argument and passes a fixed flag
// word.
void CommandEffect::ScpEffectSetTransform(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), false, nullptr);
  if (controller == nullptr) return;
  controller->SetTransform(thread->GetArgInt(2), PlaceArgVector(thread, 3), PlaceArgRotation(thread, 6),
                           PlaceArgVector(thread, 9), nullptr, nullptr, 3, true);
}

// Tries the code as a chara first and places relative to one of its nodes. Only a code that yields
// no chara goes on to the battle target resolver, which supplies a world position without a node.
void CommandEffect::ScpEffectSetTransformChr(Thread* thread) {
  chara::Actor* owner = nullptr;
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), false, &owner);
  if (controller == nullptr) return;
  const uint32_t code = PlaceArgU32(thread, 3);
  const vmath::Vector3 offset = PlaceArgVector(thread, 4);
  const uint32_t flags = PlaceArgU32(thread, 14);
  if (chara::Actor* target = thread->GetActor(code)) {
    vrx::DAGNode* node = PlaceFindNode(thread, target->modelInstance, thread->GetArgString(13));
    // A chara that was found but lacks the node ends the command; it does not fall through to the
    // resolver.
    if (node == nullptr) return;
    controller->SetTransform(thread->GetArgInt(2), offset, PlaceArgRotation(thread, 7), PlaceArgVector(thread, 10), node,
                             target, flags, true);
    return;
  }
  // Reached only when the code did not resolve to a chara, so this refuses just the resolver's
  // reading of it.
  if (code == kPlaceResolverSelf) return;
  // The reference chara supplies the rotation for codes that depend on a facing. An effect owned
  // by the field map has no owner chara, in which case the resolver gets null for both the
  // rotation and the reference.
  chara::Actor* reference = code == kPlaceResolverAreaFacing ? thread->owner : owner;
  const vmath::Quat rotation = reference != nullptr ? reference->GetTransform()->rotation : vmath::Quat::Identity();
  vmath::Vector3 position;
  if (!battle::ScriptCommand::ResolveTarget(code, reference != nullptr ? &rotation : nullptr, &position, nullptr,
                                            nullptr, reference)) {
    return;
  }
  // The offset is added along the world axes, not turned by the reference's rotation: a resolved
  // point (10, 0, 5) with offset (0, 2, 1) gives (10, 2, 6) whichever way the reference faces.
  controller->SetTransform(thread->GetArgInt(2), position + offset, PlaceArgRotation(thread, 7),
                           PlaceArgVector(thread, 10), nullptr, nullptr, flags, true);
}

// Same placement as on a chara's node, but the attach object id at argument 4 shifts the vectors,
// node name and flags one place along. There is no resolver fallback: the target must be a chara.
void CommandEffect::ScpEffectSetTransformChrObj(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), false, nullptr);
  chara::Actor* target = thread->GetActor(PlaceArgU32(thread, 3));
  if (controller == nullptr || target == nullptr) return;
  vrx::DAGNode* node = PlaceFindNode(thread, PlaceAttachModel(target, thread->GetArgInt(4)), thread->GetArgString(14));
  if (node == nullptr) return;
  controller->SetTransform(thread->GetArgInt(2), PlaceArgVector(thread, 5), PlaceArgRotation(thread, 8),
                           PlaceArgVector(thread, 11), node, target, PlaceArgU32(thread, 15), true);
}

// Places the instance on the node first and then ties it to that node, using the same slot, node,
// actor and flags for both calls so that the two agree.
void CommandEffect::ScpEffectAttachChr(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), false, nullptr);
  chara::Actor* target = thread->GetActor(PlaceArgU32(thread, 3));
  if (controller == nullptr || target == nullptr) return;
  vrx::DAGNode* node = PlaceFindNode(thread, target->modelInstance, thread->GetArgString(13));
  if (node == nullptr) return;
  const int32_t slot = thread->GetArgInt(2);
  const uint32_t flags = PlaceArgU32(thread, 14);
  // A refused placement, for example for a slot the controller does not accept, ends the command
  // before anything is attached.
  if (!controller->SetTransform(slot, PlaceArgVector(thread, 4), PlaceArgRotation(thread, 7), PlaceArgVector(thread, 10),
                                node, target, flags, true)) {
    return;
  }
  controller->AttachNode(slot, target->modelInstance, node, target, flags, true);
}

// The chara is still passed as the actor, but the model handed to AttachNode is the attach
// object's own, because the node belongs to that tree and not to the chara's body model.
void CommandEffect::ScpEffectAttachChrObj(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), false, nullptr);
  chara::Actor* target = thread->GetActor(PlaceArgU32(thread, 3));
  if (controller == nullptr || target == nullptr) return;
  vrx::ModelInstance* model = PlaceAttachModel(target, thread->GetArgInt(4));
  vrx::DAGNode* node = PlaceFindNode(thread, model, thread->GetArgString(14));
  if (node == nullptr) return;
  const int32_t slot = thread->GetArgInt(2);
  const uint32_t flags = PlaceArgU32(thread, 15);
  if (!controller->SetTransform(slot, PlaceArgVector(thread, 5), PlaceArgRotation(thread, 8), PlaceArgVector(thread, 11),
                                node, target, flags, true)) {
    return;
  }
  controller->AttachNode(slot, model, node, target, flags, true);
}

// Attaches to a node of a Maya scene that the field is playing. Argument 14 picks the player and
// argument 3 the node; unlike the chara rows, an empty name is refused instead of meaning the
// root.
void CommandEffect::ScpEffectAttachMaya(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), false, nullptr);
  const char* name = thread->GetArgString(3);
  const int32_t number = thread->GetArgInt(14);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (controller == nullptr || name[0] == '\0' || field == nullptr || number < 0 || number >= kPlaceMayaNumbers) return;
  // The field fills fewer players than scripts may name; the others stay empty.
  if (static_cast<uint32_t>(number) >= fieldmap::Manager::kMayaScenePlayerCount) return;
  // A number within bounds can still have an empty entry, which ends the command quietly. A player
  // without a model or root is reported, as the scene has not been set up yet.
  const vrx::MayaScenePlayer* player = field->mayaScenePlayers[number];
  if (player == nullptr) return;
  vrx::ModelInstance* model = player->GetInstance();
  vrx::DAGNode* root = model != nullptr ? model->GetRoot() : nullptr;
  if (root == nullptr) {
    VRX_LOG(2, "Mayaシーンが未初期化です");
    PlaceNodeMissing(thread, name);
    return;
  }
  // The lookup goes by name hash here, while the chara and map object rows search by the name
  // itself.
  vrx::DAGNode* node = root->FindByHash(vrx::ComputeNameHash(name));
  if (node == nullptr) {
    PlaceNodeMissing(thread, name);
    return;
  }
  const int32_t slot = thread->GetArgInt(2);
  // Clears one bit and keeps the rest, so 0x7 is passed on as 0x3. Both calls below must get this
  // masked value.
  const uint32_t flags = PlaceArgU32(thread, 13) & ~kMayaClearedFlag;
  if (!controller->SetTransform(slot, PlaceArgVector(thread, 4), PlaceArgRotation(thread, 7), PlaceArgVector(thread, 10),
                                node, nullptr, flags, true)) {
    return;
  }
  // No actor is passed, since the node belongs to a scene and not to a chara.
  controller->AttachNode(slot, model, node, nullptr, flags, true);
}

// Places the instance on a map object's node without attaching it, so AttachNode is not called
// here.
void CommandEffect::ScpEffectSetTransformMapObj(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), false, nullptr);
  if (controller == nullptr) return;
  const char* name = thread->GetArgString(3);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // An empty name means the map object this script thread runs for, which needs no field manager.
  // A named object does need it, and without a manager the lookup counts as a missing object.
  fieldmap::ObjectActor* object = name[0] == '\0' ? thread->object
                                  : field != nullptr ? field->FindObject(name)
                                                     : nullptr;
  if (object == nullptr) {
    thread->ScriptError(kMessageEffectMapObjectMissing, name);
    VRX_LOG(3, kMessageEffectMapObjectMissing, name);
    return;
  }
  // An object without a model ends the command silently; the error above covers only the missing
  // object.
  vrx::DAGNode* node = PlaceFindNode(thread, object->modelInstance, thread->GetArgString(13));
  if (node == nullptr) return;
  controller->SetTransform(thread->GetArgInt(2), PlaceArgVector(thread, 4), PlaceArgRotation(thread, 7),
                           PlaceArgVector(thread, 10), node, nullptr, PlaceArgU32(thread, 14), true);
}

// Carries a point from the owner's frame into the world and moves it to the target's body surface.
// The owner must be a chara, because the frame comes from its transform, its model or one of its
// attach objects.
void CommandEffect::ScpEffectSetTransformSurface(Thread* thread) {
  chara::Actor* owner = nullptr;
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), true, &owner);
  chara::Actor* target = thread->GetActor(PlaceArgU32(thread, 3));
  if (controller == nullptr || target == nullptr) return;
  vmath::Matrix4 frame;
  if (!PlaceOwnerFrame(thread, owner, thread->GetArgString(13), thread->GetArgInt(14), &frame)) return;
  // The fourth component 1 makes the matrix apply its translation as well; with 0 the offset would
  // only be rotated and scaled.
  const vmath::Vector3 point = (frame * vmath::Vector4(PlaceArgVector(thread, 4), 1.0f)).GetXYZ();
  // Starts as the input point, so if the query leaves it unwritten the instance is placed at the
  // unprojected point instead of at an undefined one.
  vmath::Vector3 surface = point;
  target->GetClosestSurfacePoint(&surface, point, nullptr);
  controller->SetTransform(thread->GetArgInt(2), surface, PlaceArgRotation(thread, 7), PlaceArgVector(thread, 10),
                           nullptr, nullptr, 3, true);
}

// Places the instance on the line through a target point and an owner point, at a distance
// measured from the target, and can turn it along that line.
void CommandEffect::ScpEffectSetTransformBetween(Thread* thread) {
  chara::Actor* owner = nullptr;
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), true, &owner);
  chara::Actor* target = thread->GetActor(PlaceArgU32(thread, 3));
  if (controller == nullptr || target == nullptr) return;
  vmath::Matrix4 ownerFrame;
  if (!PlaceOwnerFrame(thread, owner, thread->GetArgString(13), thread->GetArgInt(14), &ownerFrame)) return;
  const char* targetNodeName = thread->GetArgString(19);
  // The target's own world transform stands unless a node is named; a named node that is missing
  // ends the command instead of falling back to this.
  vmath::Matrix4 targetFrame = target->GetTransform()->worldMatrix;
  if (targetNodeName[0] != '\0') {
    vrx::DAGNode* node = PlaceFindNode(thread, target->modelInstance, targetNodeName);
    if (node == nullptr) return;
    targetFrame = node->transform.worldMatrix;
  }
  // Each offset is applied in its own frame: argument 4 in the owner's, argument 15 in the
  // target's.
  const vmath::Vector3 ownerPoint = (ownerFrame * vmath::Vector4(PlaceArgVector(thread, 4), 1.0f)).GetXYZ();
  const vmath::Vector3 targetPoint = (targetFrame * vmath::Vector4(PlaceArgVector(thread, 15), 1.0f)).GetXYZ();
  // Equal points leave no direction: the instance sits on the target point.
  const vmath::Vector3 between = ownerPoint - targetPoint;
  const float length = vmath::Length(between);
  // Unit direction from the target toward the owner. The zero vector for equal points avoids a
  // division by zero, and PlaceRotationOnto turns it into the identity.
  const vmath::Vector3 d = length > 0.0f ? between / length : vmath::Vector3(0.0f);
  const uint32_t flags = PlaceArgU32(thread, 20);
  vmath::Quat rotation = PlaceArgRotation(thread, 7);
  // Alignment replaces the rotation arguments entirely; the two are not combined. The flags are
  // used only here, as the placement below gets a fixed flag word.
  if ((flags & kBetweenAlignAxis) != 0) {
    const vmath::Vector3 axis = (flags & kBetweenAlignZ) != 0 ? vmath::Vector3(0.0f, 0.0f, 1.0f)
                                                              : vmath::Vector3(0.0f, 1.0f, 0.0f);
    rotation = PlaceRotationOnto(axis, d);
  }
  // Argument 18 is a distance, not a fraction, and is not clamped. With the target at the origin
  // and the owner at (0, 0, 10), 2 gives (0, 0, 2), 12 lands beyond the owner and -1 lies on the
  // far side of the target.
  controller->SetTransform(thread->GetArgInt(2), targetPoint + d * thread->GetArgFloat(18), rotation,
                           PlaceArgVector(thread, 10), nullptr, nullptr, 3, true);
}

// Solves a ballistic arc from where the instance is now to the target and stores velocity, gravity
// and flight time in the instance. It aims once, at the target's position at this moment.
void CommandEffect::ScpEffectThrow(Thread* thread) {
  const float gravity = thread->GetArgFloat(5);
  // Written as a negated comparison so that NaN is refused along with zero and negative values;
  // gravity is a divisor below.
  if (!(gravity > 0.0f)) return;
  chara::Actor* owner = nullptr;
  EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, &owner);
  if (instance == nullptr) return;
  const uint32_t flags = PlaceArgU32(thread, 10);
  // The start is the translation of the current world matrix, so any placement has to take effect
  // in that matrix before the throw is issued.
  const vmath::Vector3 start = instance->transform.worldMatrix.col[3].GetXYZ();
  vmath::Vector3 end;
  // When the flag is set but the owner is not the controlled player or has no target, the named
  // chara is used. With a player target, the node name, the offset and the body point flag have no
  // effect.
  vrx::Actor* playerTarget = (flags & kPlacePlayerTarget) != 0 ? PlacePlayerTarget(owner) : nullptr;
  if (playerTarget != nullptr) {
    end = playerTarget->GetTransform()->position;
  } else {
    chara::Actor* target = thread->GetActor(PlaceArgU32(thread, 3));
    if (target == nullptr) return;
    const vrx::DAGNode* node = PlaceFindNode(thread, target->modelInstance, thread->GetArgString(9));
    if (node == nullptr) return;
    end = (node->transform.worldMatrix * vmath::Vector4(PlaceArgVector(thread, 6), 1.0f)).GetXYZ();
    if ((flags & kThrowNearestBodyPoint) != 0) {
      vmath::Vector3 nearest = end;
      // The node point is kept when the query reports no surface.
      if (target->GetClosestSurfacePoint(&nearest, start, nullptr) != nullptr) end = nearest;
    }
  }
  const float dx = end.x - start.x;
  const float dz = end.z - start.z;
  const float horizontal = std::sqrt(dx * dx + dz * dz);
  const float dy = start.y - end.y;
  // This is the drop from the top of the arc to the end point. Start at y 5, end at y 2 and
  // argument 4 of 1 give dy 3 and height 4, so the top is at y 6.
  const float height = std::fabs(dy) + thread->GetArgFloat(4);
  // Vertical speeds from v = sqrt(2gh). Continuing with gravity 2, the fall over 4 units ends at
  // speed 4 and the rise over 1 unit starts at speed 2. The clamps keep a negative argument 4 from
  // putting a negative number under the root.
  const float fall = std::sqrt(std::max(2.0f * gravity * height, 0.0f));
  const float rise = std::sqrt(std::max(2.0f * gravity * (height - dy), 0.0f));
  // Time up plus time down: (4 + 2) / 2 = 3, one unit of time climbing and two falling.
  const float time = (fall + rise) / gravity;
  float pitch = kPlaceHalfPi;
  float speed = horizontal;
  if (time > 0.0f) {
    // The horizontal speed is constant, so it is distance over time. A distance of 6 in time 3
    // gives 2 across; with a rise of 2 the launch speed is sqrt(8), about 2.83.
    const float across = horizontal / time;
    speed = std::sqrt(across * across + rise * rise);
    // Same as the arctangent of rise over horizontal speed: 2 * 3 / 6 is 1, so 45 degrees. A
    // target straight above or below skips this division and keeps the vertical pitch.
    if (horizontal > 0.0f) pitch = std::atan(rise * time / horizontal);
  }
  // The x difference comes first, so yaw 0 points along +Z and a quarter turn along +X, matching
  // the sine and cosine in the direction below.
  const float yaw = std::atan2(dx, dz);
  const vmath::Vector3 direction(std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw));
  // The bits are added to those already on the instance; a later throw without a flag does not
  // clear it.
  instance->flags |= flags;
  instance->linear.velocity = direction * speed;
  instance->linear.gravity = gravity;
  instance->linear.lifetime = time;
  instance->moveMode = EffectController::kMoveLinear;
  // Clears the end mark of any earlier move, so the new one does not count as already finished.
  instance->moveEnded = false;
}

// Collects the motion values once and then tries up to two targets with them: the controlled
// player's current one, if the flag asks for it, and otherwise the chara or world point named by
// the script.
void CommandEffect::ScpEffectMoveHoming(Thread* thread) {
  chara::Actor* owner = nullptr;
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), false, &owner);
  if (controller == nullptr) return;
  const int32_t slot = thread->GetArgInt(2);
  const uint32_t flags = PlaceArgU32(thread, 15);
  const float speed = thread->GetArgFloat(4);
  const float acceleration = thread->GetArgFloat(5);
  const float yaw = thread->GetArgFloat(6) * kPlaceDegreesToRadians;
  const float pitch = thread->GetArgFloat(7) * kPlaceDegreesToRadians;
  const float turnRate = thread->GetArgFloat(8) * kPlaceDegreesToRadians;
  const float startTime = thread->GetArgFloat(9);
  const float endTime = thread->GetArgFloat(10);
  if ((flags & kPlacePlayerTarget) != 0) {
    if (vrx::Actor* target = PlacePlayerTarget(owner)) {
      // Passed with null model and node, so the target's position is a world point taken now, and
      // the offset at argument 11 is not used. If the controller refuses the move, the code below
      // tries the named target.
      if (controller->MoveHoming(slot, speed, acceleration, yaw, pitch, turnRate, 0.0f, 0.0f, startTime, endTime,
                                 nullptr, nullptr, target->GetTransform()->position, flags, true)) {
        return;
      }
    }
  }
  vrx::ModelInstance* model = nullptr;
  vrx::DAGNode* node = nullptr;
  // With a chara target the vector at argument 11 is relative to the node found here; for 0xFFFF
  // the node stays null and the same vector is a world position.
  if (!PlaceMoveTarget(thread, PlaceArgU32(thread, 3), thread->GetArgString(14), &model, &node)) return;
  controller->MoveHoming(slot, speed, acceleration, yaw, pitch, turnRate, 0.0f, 0.0f, startTime, endTime, model, node,
                         PlaceArgVector(thread, 11), flags, true);
}

// Shares the target rules of the homing move but has no player target option, so the named target
// must resolve.
void CommandEffect::ScpEffectMoveCurve(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, PlaceArgU32(thread, 1), false, nullptr);
  if (controller == nullptr) return;
  vrx::ModelInstance* model = nullptr;
  vrx::DAGNode* node = nullptr;
  if (!PlaceMoveTarget(thread, PlaceArgU32(thread, 3), thread->GetArgString(12), &model, &node)) return;
  // Only two bend angles come from the script, in degrees; the third component is fixed at zero.
  const vmath::Vector3 bend(thread->GetArgFloat(5) * kPlaceDegreesToRadians,
                            thread->GetArgFloat(6) * kPlaceDegreesToRadians, 0.0f);
  controller->MoveCurve(thread->GetArgInt(2), thread->GetArgFloat(4), bend, thread->GetArgInt(8),
                        thread->GetArgFloat(7) * kPlaceDegreesToRadians, 1.0f, model, node, PlaceArgVector(thread, 9),
                        PlaceArgU32(thread, 13));
}

// Argument 3 starts the three-component colour, followed by the tween's float and integer
// settings. Colour, specular and HSV go to the effect, whereas alpha and speed are tweens held by
// the instance. A slot with no instance is ignored.
void CommandEffect::ScpEffectSetColor(Thread* thread) {
  if (EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr)) {
    instance->effect->SetColor(PlaceArgVector(thread, 3), thread->GetArgFloat(6), thread->GetArgInt(7));
  }
}

// Starts the instance's own alpha tween, so the effect object is not touched here.
void CommandEffect::ScpEffectSetAlpha(Thread* thread) {
  if (EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr)) {
    instance->alpha.Start(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

void CommandEffect::ScpEffectSetSpecular(Thread* thread) {
  if (EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr)) {
    instance->effect->SetSpecular(PlaceArgVector(thread, 3), thread->GetArgFloat(6), thread->GetArgInt(7));
  }
}

// Differs from the colour row in that the effect also needs a play flag for HSV. It is raised
// before the values are set, and this command does not lower it again.
void CommandEffect::ScpEffectSetHSV(Thread* thread) {
  if (EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr)) {
    instance->effect->playFlags |= vrx::vfx::kPlayHsvActive;
    const vmath::Vector3 hsv = PlaceArgVector(thread, 3);
    instance->effect->SetHSV(hsv.x, hsv.y, hsv.z, thread->GetArgFloat(6), thread->GetArgInt(7));
  }
}

// Same argument layout as the alpha row, applied to the instance's speed tween.
void CommandEffect::ScpEffectSetSpeed(Thread* thread) {
  if (EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr)) {
    instance->speed.Start(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

// Turns on aiming at a chara's centre. This command samples the point once, so a script has to
// issue it again to aim at where a moving target has gone. The field map's effects are excluded
// through `charaOnly`.
void CommandEffect::ScpEffectAimChr(Thread* thread) {
  EffectController::Instance* instance = PlaceInstance(thread, true, nullptr, nullptr);
  const chara::Actor* target = thread->GetActor(PlaceArgU32(thread, 3));
  if (instance == nullptr || target == nullptr) return;
  instance->flags |= EffectController::kPlayAim;
  instance->aimPoint = target->GetCenterPosition();
  // The pitch limits come in degrees, lower limit first, and are stored as given without being
  // ordered.
  instance->pitchMin = thread->GetArgFloat(4) * kPlaceDegreesToRadians;
  instance->pitchMax = thread->GetArgFloat(5) * kPlaceDegreesToRadians;
}

// Aims at the controlled player's current target, which may be an object and not a chara. An
// effect owned by the field map has no owner chara and so finds no target.
void CommandEffect::ScpEffectAimTarget(Thread* thread) {
  chara::Actor* owner = nullptr;
  EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, &owner);
  const vrx::Actor* target = PlacePlayerTarget(owner);
  if (instance == nullptr || target == nullptr) return;
  vrx::collision::AABB bounds;
  // The instance is changed only after the bounds are known, so a target that reports none leaves
  // an earlier aim as it was.
  if (!target->ExpandBounds(bounds)) return;
  instance->flags |= EffectController::kPlayAim;
  // The middle of the box: bounds from (0, 0, 0) to (2, 4, 2) give the aim point (1, 2, 1).
  instance->aimPoint = (bounds.min + bounds.max) * 0.5f;
  instance->pitchMin = thread->GetArgFloat(3) * kPlaceDegreesToRadians;
  instance->pitchMax = thread->GetArgFloat(4) * kPlaceDegreesToRadians;
}

// Splits the world matrix into scale, rotation and position, stores them as the instance's own,
// and only then drops the links to what it was attached to.
void CommandEffect::ScpEffectDetach(Thread* thread) {
  EffectController::Instance* instance = PlaceInstance(thread, false, nullptr, nullptr);
  if (instance == nullptr) return;
  // The last world transform becomes the instance's own, so that it stays where it was.
  vrx::Transform& transform = instance->transform;
  // A reference into the same transform that is being rewritten, so the matrix is read completely
  // before UpdateLocalMatrix runs.
  const vmath::Matrix4& world = transform.worldMatrix;
  // Each column is a rotated axis times its scale, so its length is that scale: a first column of
  // (0, 0, -2) gives scale 2 and the unit axis (0, 0, -1).
  const vmath::Vector3 scale(vmath::Length(world.col[0].GetXYZ()), vmath::Length(world.col[1].GetXYZ()),
                             vmath::Length(world.col[2].GetXYZ()));
  // A zero-length axis has no direction and would divide by zero. In that case the previous
  // rotation and scale stay, and only the position is taken over.
  if (scale.x > 0.0f && scale.y > 0.0f && scale.z > 0.0f) {
    vmath::Matrix3 rotation;
    rotation.col[0] = world.col[0].GetXYZ() / scale.x;
    rotation.col[1] = world.col[1].GetXYZ() / scale.y;
    rotation.col[2] = world.col[2].GetXYZ() / scale.z;
    transform.rotation = vmath::Normalize(vmath::Quat(rotation));
    transform.scale = scale;
  }
  transform.position = world.col[3].GetXYZ();
  // The decomposed world rotation already includes what the pivot and extra rotation contributed,
  // so leaving either in place would apply it twice.
  transform.extraRotation = vmath::Quat::Identity();
  transform.pivot = nullptr;
  transform.UpdateLocalMatrix();
  // The instance's references to the model, actor and node are cleared together, so none of them
  // keeps pointing at something it no longer follows.
  instance->model = nullptr;
  instance->attachActor = nullptr;
  instance->node = nullptr;
  instance->nodeName = "";
}

}  // namespace tenvo::script
