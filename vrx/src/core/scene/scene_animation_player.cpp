/*
 * Plays clips on one model instance and copies the resulting node transforms onto bound actors and
 * a camera. Load must succeed in making the instance before the other calls have an effect; Play,
 * SetFrame and Update then all end in UpdateLocked, which poses the tree under the root transform
 * first and reads node world matrices afterwards. Nodes found for the camera rig and the bindings
 * belong to that instance, so Cleanup drops them before deleting it. Methods ending in Locked,
 * along with CheckLoaded and ClearRig, expect the caller to hold the lock already.
 */
#include "core/scene/scene_animation_player.h"

#include <cstdio>
#include <new>

#include "core/animation/animation_curve.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_animation.h"
#include "core/graphics/model/model_instance.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene_actor.h"
#include "core/graphics/camera.h"
#include "core/math/vrx_math.h"

namespace vrx {
namespace {

constexpr float kDefaultNear = 0.01f;
constexpr float kDefaultFar = 1000.0f;
// A rig node name (base name and suffix) must fit this buffer, terminator included.
constexpr size_t kRigNameSize = 256;

// Stored angles are used while they match the rotation; after a write to the quaternion alone,
// which clears eulerValid, they are derived from it instead.
vmath::Vector3 EulerOf(const Transform& transform) {
  return transform.eulerValid ? transform.eulerAngles : math::QuaternionToEuler(transform.rotation, transform.rotationOrder);
}

}  // namespace

MayaScenePlayer::~MayaScenePlayer() { Cleanup(); }

bool MayaScenePlayer::CheckLoaded() const {
  if (instance_ != nullptr) return true;
  VRX_LOG(2, "Mayaシーンが未初期化です");
  return false;
}

// The cache load runs before the lock is taken, so a slow load does not hold up an update. Each
// model in models_ stands for one cache reference, given back in Cleanup.
Model* MayaScenePlayer::Load(const char* modelPath, const char* clip) {
  ResourceCache* cache = ResourceCache::GetInstance();
  Model* model = cache != nullptr ? cache->LoadModel(modelPath, 0) : nullptr;
  if (model == nullptr) return nullptr;
  SpinLockGuard guard(lock_);
  const uint64_t before = models_.GetCount();
  // An unchanged count means the array could not take the model. Cleanup would then never see it,
  // so its reference is released here.
  if (models_.Add(model) == before) {
    VRX_LOG(3, "MayaScenePlayer: no memory for model %s", modelPath);
    cache->Release(model);
    return nullptr;
  }
  // Only the first model gives the node tree; later ones just add clips to it. If this allocation
  // fails the model is still kept and returned, and the next Load tries again with its own model.
  if (instance_ == nullptr) {
    instance_ = new (std::nothrow) ModelInstance(model, 0);
    if (instance_ == nullptr) VRX_LOG(3, "MayaScenePlayer: the instance of %s could not be made", modelPath);
  }
  if (instance_ != nullptr && model->GetCurveSet() != nullptr && instance_->GetAnimation() != nullptr) {
    // The clip only reads the curves; the model stays loaded while the player holds it.
    auto* curves = const_cast<AnimationCurveSet*>(model->GetCurveSet());
    instance_->GetAnimation()->AddClip(clip, curves, instance_, -1.0f, -1.0f);
  }
  return model;
}

void MayaScenePlayer::Play(const char* clip) {
  SpinLockGuard guard(lock_);
  if (!CheckLoaded()) return;
  ModelAnimation* animation = instance_->GetAnimation();
  if (animation == nullptr) return;
  // Stopping comes before the lookup, so an unknown name leaves nothing playing and currentClip_
  // at -1, which makes SetFrame do nothing.
  animation->StopAll();
  currentClip_ = -1;
  const int index = animation->FindClip(clip);
  if (index < 0) {
    VRX_LOG(2, "アニメーションクリップが見つかりません(%s)", clip);
    return;
  }
  animation->Play(index, 0.0f, false, -1.0f, -1.0f, 0);
  currentClip_ = index;
  // A zero step moves no time forward but poses the nodes, camera and actors at once rather than
  // at the next Update.
  UpdateLocked(0.0f, true);
}

bool MayaScenePlayer::IsPlaying() {
  SpinLockGuard guard(lock_);
  if (instance_ == nullptr || instance_->GetAnimation() == nullptr) return false;
  for (const ModelAnimation::Clip* clip : instance_->GetAnimation()->GetClips()) {
    if (clip != nullptr && clip->isPlaying) return true;
  }
  return false;
}

void MayaScenePlayer::SetFrame(float frame) {
  SpinLockGuard guard(lock_);
  if (instance_ == nullptr || currentClip_ < 0 || instance_->GetAnimation() == nullptr) return;
  if (ModelAnimation::Clip* clip = instance_->GetAnimation()->GetClip(currentClip_)) {
    // Frames become seconds: at 30 frames per second, frame 45 sets the time to 1.5.
    clip->time = frame / ModelAnimation::kFramesPerSecond;
  }
  UpdateLocked(0.0f, true);
}

// The offset is added along the world axes, not turned by the actor's rotation: an actor at (10,
// 0, 5) with offset (0, 1, 0) gives (10, 1, 5). The nodes follow at the next UpdateLocked, which
// rebuilds world_ from root_.
void MayaScenePlayer::SetRootTransform(const Actor* actor, const vmath::Vector3& offset, float yawDegrees) {
  vmath::Vector3 position = offset;
  vmath::Vector3 euler(0.0f, yawDegrees * kDegreesToRadians, 0.0f);
  if (actor != nullptr) {
    const Transform* placed = const_cast<Actor*>(actor)->GetTransform();
    position = placed->position + offset;
    const vmath::Vector3 actorEuler = EulerOf(*placed);
    euler = vmath::Vector3(actorEuler.x, actorEuler.y + yawDegrees * kDegreesToRadians, actorEuler.z);
  }
  root_.position = position;
  root_.previousPosition = position;
  root_.eulerAngles = euler;
  root_.rotation = MakeQuaternionFromEuler(euler, root_.rotationOrder);
  root_.eulerValid = true;
}

DAGNode* MayaScenePlayer::FindNodeLocked(const char* name) const {
  DAGNode* root = instance_ != nullptr ? instance_->GetRoot() : nullptr;
  return root != nullptr && name != nullptr ? root->Find(name) : nullptr;
}

void MayaScenePlayer::ClearRig() {
  groupNode_ = cameraNode_ = aimNode_ = fovNode_ = nullptr;
}

// A missing rig node only logs a warning; the camera still counts as attached, and UpdateLocked
// skips the values that node would drive.
void MayaScenePlayer::AttachCamera(const char* baseName) {
  SpinLockGuard guard(lock_);
  if (!CheckLoaded()) return;
  if (cameraAttached_) {
    VRX_LOG(2, "カメラは既にアタッチ済みです");
    return;
  }
  if (camera_ == nullptr) return;
  ClearRig();
  const char* const formats[] = {"%s_group", "%s", "%s_aim", "%s_fov"};
  DAGNode** const nodes[] = {&groupNode_, &cameraNode_, &aimNode_, &fovNode_};
  for (int i = 0; i < 4; ++i) {
    char name[kRigNameSize];
    // snprintf returns the length the whole name needs, so 255 characters fit the buffer and 256
    // do not.
    const int length = std::snprintf(name, sizeof(name), formats[i], baseName != nullptr ? baseName : "");
    // A name that does not fit is not looked up: its cut form could match another node.
    if (length >= 0 && static_cast<size_t>(length) < sizeof(name)) *nodes[i] = FindNodeLocked(name);
    if (*nodes[i] == nullptr) VRX_LOG(2, "カメラノードが見つかりません(%s)", name);
  }
  cameraAttached_ = true;
  // The camera's own clip distances become limits: the rig can bring the near plane closer or push
  // the far plane out, but not narrow the range.
  savedNear_ = camera_->nearClip;
  savedFar_ = camera_->farClip;
  camera_->up = vmath::Vector3(0.0f, 1.0f, 0.0f);
}

void MayaScenePlayer::DetachCamera() {
  SpinLockGuard guard(lock_);
  if (!CheckLoaded() || !cameraAttached_) return;
  ClearRig();
  if (camera_ != nullptr) camera_->roll = 0.0f;
  cameraAttached_ = false;
}

void MayaScenePlayer::AttachActor(Actor* actor, const char* nodeName) {
  SpinLockGuard guard(lock_);
  if (!CheckLoaded()) return;
  DAGNode* node = FindNodeLocked(nodeName);
  if (node == nullptr) {
    VRX_LOG(2, "アタッチノードが見つかりません(%s)", nodeName != nullptr ? nodeName : "");
    return;
  }
  if (actor == nullptr) return;
  // The scale is saved now because updates overwrite the actor's scale, and detaching puts this
  // one back.
  auto* binding = new (std::nothrow) Binding{node, actor, actor->GetTransform()->scale};
  if (binding == nullptr) return;
  const uint64_t before = bindings_.GetCount();
  if (bindings_.Add(binding) == before) delete binding;
}

void MayaScenePlayer::DetachActor(Actor* actor) {
  SpinLockGuard guard(lock_);
  if (!CheckLoaded()) return;
  for (uint64_t i = 0; i < bindings_.GetCount();) {
    Binding* binding = bindings_[i];
    if (binding->actor != actor) {
      ++i;
      continue;
    }
    actor->GetTransform()->scale = binding->scale;
    delete binding;
    // Erasing moves the next binding into slot i, so i stays put here; advancing would skip it.
    bindings_.Erase(bindings_.begin() + i);
  }
}

DAGNode* MayaScenePlayer::FindNode(const char* nodeName) {
  SpinLockGuard guard(lock_);
  if (!CheckLoaded()) return nullptr;
  return FindNodeLocked(nodeName);
}

void MayaScenePlayer::Update(float dt, bool notify) {
  SpinLockGuard guard(lock_);
  UpdateLocked(dt, notify);
}

void MayaScenePlayer::UpdateLocked(float dt, bool notify) {
  if (instance_ == nullptr) return;
  root_.UpdateLocalMatrix();
  world_ = root_.localMatrix;
  // The instance's frame: its clips advance and pose the nodes, then the tree takes the world.
  instance_->Update(dt * speed_, world_, nullptr, nullptr);

  if (cameraAttached_ && camera_ != nullptr) {
    if (cameraNode_ != nullptr) camera_->eye = cameraNode_->transform.worldMatrix.GetTranslation();
    if (aimNode_ != nullptr) {
      camera_->target = aimNode_->transform.worldMatrix.GetTranslation();
      camera_->roll = EulerOf(aimNode_->transform).z;
    }
    if (fovNode_ != nullptr) {
      // The node's scale carries lens values, not a size: x is near, y is far, z is the field of
      // view in degrees. With saved limits 0.01 and 1000, a scale of (0.1, 5000, 45) gives near
      // 0.01, far 5000 and about 0.785 radians.
      const vmath::Vector3& scale = fovNode_->transform.scale;
      camera_->nearClip = scale.x < savedNear_ ? scale.x : savedNear_;
      camera_->farClip = scale.y > savedFar_ ? scale.y : savedFar_;
      camera_->fov = scale.z * kDegreesToRadians;
    }
  }

  for (Binding* binding : bindings_) {
    const vmath::Matrix4& matrix = binding->node->transform.worldMatrix;
    // The column lengths are the node's world scale; dividing them out leaves the pure rotation
    // axes the quaternion needs.
    const vmath::Vector3 axes[3] = {matrix.col[0].GetXYZ(), matrix.col[1].GetXYZ(), matrix.col[2].GetXYZ()};
    vmath::Vector3 scale;
    vmath::Vector3 unit[3];
    for (int i = 0; i < 3; ++i) {
      const float length = vmath::Length(axes[i]);
      (&scale.x)[i] = length;
      // A column of zero length is kept as it is, which avoids dividing by zero.
      unit[i] = length > 0.0f ? axes[i] * (1.0f / length) : axes[i];
    }
    Transform* placed = binding->actor->GetTransform();
    placed->position = matrix.GetTranslation();
    placed->previousPosition = placed->position;
    placed->rotation = vmath::Normalize(vmath::Quat(vmath::Matrix3(unit[0], unit[1], unit[2])));
    placed->eulerValid = false;
    // Multiplying by the saved scale, not the current one, keeps the result from growing each
    // frame: node scale 2 and saved scale 1.5 give 3 every time.
    placed->scale = vmath::MulPerElem(scale, binding->scale);
    if (notify && listener_ != nullptr) listener_->OnActorPlaced(binding->actor);
  }
}

void MayaScenePlayer::Cleanup() {
  SpinLockGuard guard(lock_);
  for (Binding* binding : bindings_) {
    // Bound actors are written to here, so they must still exist when the player is cleaned up or
    // destroyed.
    binding->actor->GetTransform()->scale = binding->scale;
    delete binding;
  }
  bindings_.Clear();
  if (cameraAttached_) {
    ClearRig();
    if (camera_ != nullptr) camera_->roll = 0.0f;
    cameraAttached_ = false;
  }
  // The instance goes before the models are released, because its clips read curves those models
  // own.
  delete instance_;
  instance_ = nullptr;
  if (ResourceCache* cache = ResourceCache::GetInstance()) {
    for (Model* model : models_) cache->Release(model);
  }
  models_.Clear();
  root_ = Transform();
  speed_ = 1.0f;
  currentClip_ = -1;
}

}  // namespace vrx
