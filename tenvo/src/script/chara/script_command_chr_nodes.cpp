// The character group's attachment and node commands: charas riding on other charas' nodes or
// linked to a node of a map object's model, and single nodes of a chara's model read, shown or
// hidden, and eased back to their rest position.
#include <cstdint>

#include "chara/actor/chara_actor.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/mesh.h"
#include "core/graphics/model/model_instance.h"
#include "core/script/script_value.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// ScpChrGetNodePos's mode bits; with neither the position is in the chara's space.
constexpr int32_t kNodePosLocal = 0x1;
// This bit takes precedence: ScpChrGetNodePos looks at kNodePosLocal only when it is clear, so
// mode 5 (both bits) still gives the world position.
constexpr int32_t kNodePosWorld = 0x4;

// Degrees per radian, for the angles ScpChrGetNodeRot hands to scripts: 1.5707964 becomes about
// 90.
constexpr float kNodeDegrees = 57.295776f;

// The node argument 2 names on the model of the chara argument 1 names ("" is no node unless
// `rootForEmpty`), or null.
vrx::DAGNode* ArgNode(const Thread* thread, bool rootForEmpty) {
  // A non-null result therefore also means that LoadedModelOf gave a model for argument 1; callers
  // rely on this when they look up the chara or model again without a check.
  vrx::ModelInstance* model = CommandChr::LoadedModelOf(CommandChr::ArgChara(thread, 1));
  vrx::DAGNode* root = model != nullptr ? model->GetRoot() : nullptr;
  if (root == nullptr) return nullptr;
  const char* name = thread->GetArgString(2);
  // The && binds tighter than the ?:, so an empty name yields the root only for callers that ask
  // for it; otherwise it goes through Find like any other name.
  return rootForEmpty && name[0] == '\0' ? root : root->Find(name);
}

// Writes x, y and z to three consecutive out slots; both callers pass 2, so slots 2, 3 and 4 are
// filled.
void SetOutVector(Thread* thread, uint32_t firstSlot, const vmath::Vector3& value) {
  thread->SetOutArg(firstSlot, vrx::script::Value::FromFloat(value.x));
  thread->SetOutArg(firstSlot + 1, vrx::script::Value::FromFloat(value.y));
  thread->SetOutArg(firstSlot + 2, vrx::script::Value::FromFloat(value.z));
}

}  // namespace

void CommandChr::SetNodeHandlers() {
  Bind(kAttachChr, &CommandChr::ScpChrAttachChr);
  Bind(kDetachChr, &CommandChr::ScpChrDetachChr);
  Bind(kGetNodePos, &CommandChr::ScpChrGetNodePos);
  Bind(kAttachToObject, &CommandChr::ScpChrAttachToObject);
  Bind(kDetachFromObject, &CommandChr::ScpChrDetachFromObject);
  Bind(kSetMeshVisible, &CommandChr::ScpChrSetMeshVisible);
  Bind(kHasNode, &CommandChr::ScpChrHasNode);
  Bind(kGetNodeRot, &CommandChr::ScpChrGetNodeRot);
  Bind(kResetNodePos, &CommandChr::ScpChrResetNodePos);
}

void CommandChr::ScpChrAttachChr(Thread* thread) {
  chara::Actor* carrier = ArgChara(thread, 1);
  chara::Actor* rider = ArgChara(thread, 3);
  if (carrier == nullptr || rider == nullptr) return;
  // Argument 2 is the node name, so the rider comes third and the offset takes arguments 4 to 6.
  const vmath::Vector3 offset(thread->GetArgFloat(4), thread->GetArgFloat(5), thread->GetArgFloat(6));
  carrier->AttachChara(rider, thread->GetArgString(2), offset);
}

void CommandChr::ScpChrDetachChr(Thread* thread) {
  chara::Actor* carrier = ArgChara(thread, 1);
  chara::Actor* rider = ArgChara(thread, 2);
  // The rider is argument 2 here, not 3 as in ScpChrAttachChr, since no node name is passed.
  if (carrier != nullptr && rider != nullptr) carrier->DetachChara(rider);
}

void CommandChr::ScpChrGetNodePos(Thread* thread) {
  const vrx::DAGNode* node = ArgNode(thread, true);
  // Without a node no out argument is written.
  if (node == nullptr) return;
  const int32_t mode = thread->GetArgInt(6);
  vmath::Vector3 position = PositionOf(node);
  if ((mode & kNodePosWorld) == 0 && (mode & kNodePosLocal) != 0) {
    // The local position is the node's own transform value, relative to its parent node rather
    // than to the chara.
    position = node->transform.position;
  } else if ((mode & kNodePosWorld) == 0) {
    chara::Actor* chara = ArgChara(thread, 1);
    // The inverse of the chara's world matrix takes world points into its space; the w of 1 below
    // lets the translation count. For an unturned, unscaled chara at (10, 0, 0), a node at (12, 1,
    // 0) gives (2, 1, 0).
    const vmath::Matrix4 toChara = vmath::Inverse(chara->GetTransform()->worldMatrix);
    position = (toChara * vmath::Vector4(position, 1.0f)).GetXYZ();
  }
  SetOutVector(thread, 2, position);
}

void CommandChr::ScpChrAttachToObject(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  const char* objectName = thread->GetArgString(2);
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // An empty name means the object the script thread belongs to, which needs no field manager; a
  // named object is searched for only while there is one.
  fieldmap::ObjectActor* object =
      objectName[0] == '\0' ? thread->object : (field != nullptr ? field->FindObject(objectName) : nullptr);
  if (object == nullptr || !object->modelLoaded || object->modelInstance == nullptr) return;
  vrx::DAGNode* root = object->modelInstance->GetRoot();
  vrx::DAGNode* node = root != nullptr ? root->Find(thread->GetArgString(3)) : nullptr;
  // A chara follows one node at a time; the first link and its offset stay.
  if (node == nullptr || chara->parentTransform != nullptr) return;
  // The chara keeps the address of the node's transform, not a copy, so the node has to outlive
  // the link.
  chara->parentTransform = &node->transform;
  vrx::Transform* transform = chara->GetTransform();
  transform->rotation = vmath::Quat::Identity();
  transform->position = vmath::Vector3(thread->GetArgFloat(4), thread->GetArgFloat(5), thread->GetArgFloat(6));
  // Matching the previous position to the new one keeps the jump to the offset from reading as
  // movement between the two.
  transform->previousPosition = transform->position;
}

void CommandChr::ScpChrDetachFromObject(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  // A chara with no link is left where it stands; only a linked one is placed again.
  if (chara == nullptr || chara->parentTransform == nullptr) return;
  chara->parentTransform = nullptr;
  chara->PlaceAtModelRoot();
}

void CommandChr::ScpChrSetMeshVisible(Thread* thread) {
  const vrx::DAGNode* node = ArgNode(thread, false);
  // The index is tested for being negative while still signed, before the cast below would turn it
  // into a huge unsigned number.
  if (node == nullptr || node->kind != vrx::DAGNode::kKindMesh || node->meshIndex < 0) return;
  const vrx::Array<vrx::MeshInstance*>& meshes = LoadedModelOf(ArgChara(thread, 1))->GetMeshInstances();
  const auto index = static_cast<uint64_t>(node->meshIndex);
  if (index < meshes.GetCount() && meshes[index] != nullptr) meshes[index]->visible = thread->GetArgInt(3) != 0;
}

// A missing model gives 0 just as a missing node does, so a script can't tell the two apart.
void CommandChr::ScpChrHasNode(Thread* thread) { thread->SetResultInt(ArgNode(thread, false) != nullptr ? 1 : 0); }

void CommandChr::ScpChrGetNodeRot(Thread* thread) {
  const vrx::DAGNode* node = ArgNode(thread, false);
  if (node == nullptr) return;
  vmath::Matrix4 relative = node->transform.worldMatrix;
  if (const vrx::DAGNode* parent = node->GetParent()) {
    // World is parent times local, so the parent's inverse leaves the node's local turn: 75
    // degrees under a parent at 30, about the same axis, reads 45. A node without a parent reports
    // its world turn.
    relative = vmath::Inverse(parent->transform.worldMatrix) * relative;
  }
  SetOutVector(thread, 2, vrx::MatrixToEuler(relative) * kNodeDegrees);
}

void CommandChr::ScpChrResetNodePos(Thread* thread) {
  vrx::ModelInstance* model = LoadedModelOf(ArgChara(thread, 1));
  const char* name = thread->GetArgString(2);
  if (model == nullptr || !model->ResetNodePose(name, thread->GetArgFloat(3), thread->GetArgInt(4))) return;
  // Only the position goes back; the node keeps the turn and scale it has now.
  const vrx::DAGNode* node = model->GetRoot()->Find(name);
  // This has to follow ResetNodePose, so that the resets in the list for this node are the ones
  // adjusted. The loop has no early exit, so every matching entry gets the current rotation and
  // scale.
  for (vrx::ModelInstance::NodeReset* reset : model->GetNodeResets()) {
    if (reset->node != node) continue;
    reset->rotation.Set(node->transform.rotation);
    reset->scale.Set(node->transform.scale);
  }
}

}  // namespace tenvo::script
