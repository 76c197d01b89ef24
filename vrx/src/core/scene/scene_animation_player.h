// The scene animation player: plays a scene animation authored as a model (locator nodes for the
// characters, a camera rig, clips from further animation models) placed by a root transform,
// copying node transforms onto bound actors and driving a camera from the rig each frame. A scene
// holds eight slots of these; its owner creates them and the scene updates and cleans them up.
// Every operation that touches the instance or its clips takes the player's spin lock, because
// models may be loaded on the loading thread while the update thread plays.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/thread/vrx_spin_lock.h"
#include "core/math/vrx_transform.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class Actor;
class Camera;
class DAGNode;
class Model;
class ModelInstance;

class MayaScenePlayer {
 public:
  // The owner's notification target: told of each bound actor the player has placed, in updates
  // run with the notify flag. Called under the player's lock: it must not call the player.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void OnActorPlaced(Actor* actor) = 0;
  };

  struct Binding {
    DAGNode* node = nullptr;
    Actor* actor = nullptr;
    vmath::Vector3 scale;  // the actor's scale when it was bound
  };

  MayaScenePlayer() = default;
  MayaScenePlayer(const MayaScenePlayer&) = delete;
  MayaScenePlayer& operator=(const MayaScenePlayer&) = delete;
  // Cleans up.
  ~MayaScenePlayer();

  // Loads a model: the first builds the instance; each one with curves adds a clip named `clip`.
  // Null when the model cannot be loaded; nothing changes then.
  Model* Load(const char* modelPath, const char* clip);
  // Stops every clip and starts the named one from its start, then applies its first frame.
  void Play(const char* clip);
  bool IsPlaying();
  void SetSpeed(float speed) { speed_ = speed; }
  // Moves the current clip to a frame of 1/30 s and applies it.
  void SetFrame(float frame);
  // Places the set at the actor (or the origin) moved by `offset` and turned by `yawDegrees`.
  void SetRootTransform(const Actor* actor, const vmath::Vector3& offset, float yawDegrees);
  // Finds the rig nodes "<base>_group", "<base>", "<base>_aim" and "<base>_fov".
  void AttachCamera(const char* baseName);
  void DetachCamera();
  void AttachActor(Actor* actor, const char* nodeName);
  // Removes every binding of the actor, restoring its scale.
  void DetachActor(Actor* actor);
  DAGNode* FindNode(const char* nodeName);
  // Advances the animation by dt times the speed and applies it to the camera and bound actors.
  void Update(float dt, bool notify);
  // Back to the state of a new player, keeping the camera and listener.
  void Cleanup();

  void SetCamera(Camera* camera) { camera_ = camera; }
  Camera* GetCamera() const { return camera_; }
  void SetListener(Listener* listener) { listener_ = listener; }
  ModelInstance* GetInstance() const { return instance_; }
  const Array<Model*>& GetModels() const { return models_; }
  const Array<Binding*>& GetBindings() const { return bindings_; }
  const Transform& GetRootTransform() const { return root_; }
  const vmath::Matrix4& GetWorldMatrix() const { return world_; }
  int32_t GetCurrentClip() const { return currentClip_; }
  float GetSpeed() const { return speed_; }
  bool IsCameraAttached() const { return cameraAttached_; }

 private:
  // False with the warning when there is no instance.
  bool CheckLoaded() const;
  DAGNode* FindNodeLocked(const char* name) const;
  void UpdateLocked(float dt, bool notify);
  void ClearRig();

  SpinLock lock_;
  Transform root_;
  vmath::Matrix4 world_ = vmath::Matrix4::Identity();
  Array<Model*> models_;
  ModelInstance* instance_ = nullptr;
  DAGNode* groupNode_ = nullptr;
  DAGNode* cameraNode_ = nullptr;
  DAGNode* aimNode_ = nullptr;
  DAGNode* fovNode_ = nullptr;
  Camera* camera_ = nullptr;
  bool cameraAttached_ = false;
  float savedNear_ = 0.01f;
  float savedFar_ = 1000.0f;
  Array<Binding*> bindings_;
  float speed_ = 1.0f;
  int32_t currentClip_ = -1;
  Listener* listener_ = nullptr;
};

}  // namespace vrx
