// Depth of field: keeps a focus point (the camera's target, a node of a model or a fixed world
// point) and blurs what lies outside a focus range around that point's depth, in two full-screen
// passes (circle of confusion, then bokeh). Event scripts steer it; the scene renderer updates it
// each frame and draws it in its late transparent stage while it is active.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Camera;
class ConstantBuffer;
class DAGNode;
class ModelInstance;
class Renderer;
class RenderTarget;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class DOFRenderer {
 public:
  static constexpr uint32_t kConstantBytes = 48;
  static constexpr uint32_t kConstantWords = kConstantBytes / 4;
  static constexpr int32_t kFocusCameraTarget = 0;
  static constexpr int32_t kFocusNode = 1;
  static constexpr int32_t kFocusFixed = 2;
  static constexpr uint32_t kMaxNodeName = 255;
  static constexpr float kDefaultBlurSize = 3.0f;
  static constexpr float kDefaultFocusFar = 10.0f;
  // A far distance not above the near one is pushed this far behind it.
  static constexpr float kMinFocusRange = 0.01f;

  DOFRenderer();
  ~DOFRenderer();
  DOFRenderer(const DOFRenderer&) = delete;
  DOFRenderer& operator=(const DOFRenderer&) = delete;

  // Keeps the quad (not owned) and the render size and makes the constants; false when they
  // could not be made (the pass then draws nothing).
  bool Initialize(vrx::VertexBuffer* quad, uint32_t width, uint32_t height);
  void Release();

  // Inactive, following the camera's target, the focus point and every tween at its default.
  void Reset();
  // Follows the camera's target; the focus moves there from its current point over `time`.
  void FocusOnCameraTarget(float time, int32_t easing);
  // Focuses on `local` in the space of the node `name` of the model (empty: its root), following
  // it when `follow` is set. False, with nothing changed, when a name is given and not found.
  bool FocusOnNode(vrx::ModelInstance* model, const char* name, const vmath::Vector3& local, bool follow, float time,
                   int32_t easing);
  // Focuses on a fixed world point, following nothing.
  void FocusOnPoint(const vmath::Vector3& point, float time, int32_t easing);
  void SetFocusRange(float nearRange, float farRange, float time, int32_t easing);
  // Back to Reset's state when the model is the one followed (it is being destroyed), or when the
  // focus waits under `key` for a model that now will not come.
  void ForgetModel(const vrx::ModelInstance* model, const void* key = nullptr);
  // The followed model is being replaced: the focus lets go of its node, keeps the node's name and
  // waits under `key` (the model's owner) for the new model. Nothing when it follows another.
  void ReleaseModel(const vrx::ModelInstance* model, const void* key);
  // The new model of the owner `key`: the focus waiting under it follows the node of the same name
  // there, or goes back to Reset's state when the new model lacks it (or there is none).
  void RebindModel(const void* key, vrx::ModelInstance* model);

  void Update(vrx::Renderer* renderer, const vrx::Camera& camera, float dt, float scaleX, float scaleY);
  void Render(vrx::Renderer* renderer, vrx::RenderTarget* final, vrx::Texture* color, vrx::Texture* depth,
              float scaleX, float scaleY);

  // The constants of a frame from the values given (exposed for the tests of their layout).
  void WriteConstants(float focusDepth, float scaleX, float scaleY, float* out) const;

  bool IsReady() const { return constants_ != nullptr; }
  bool IsActive() const { return appliedActive_; }
  int32_t GetMode() const { return mode_; }
  const vmath::Vector3& GetFocusPoint() const { return focus.current; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }

  bool active = false;
  vrx::Tween<float> blurSize;
  vrx::Tween<float> focusNear;
  vrx::Tween<float> focusFar;
  vrx::Tween<float> strengthA;
  vrx::Tween<float> strengthB;
  vrx::Tween<vmath::Vector3> focus;

 private:
  vrx::VertexBuffer* quad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  int32_t mode_ = kFocusCameraTarget;
  vrx::ModelInstance* model_ = nullptr;
  vrx::DAGNode* node_ = nullptr;
  char nodeName_[kMaxNodeName + 1] = {};
  // Compared only: the owner whose new model a released focus waits for.
  const void* rebindKey_ = nullptr;
  vmath::Vector3 local_{0.0f, 0.0f, 0.0f};
  bool appliedActive_ = false;
};

// The model's node of that name (its root for an empty or null name); null when absent.
vrx::DAGNode* FindModelNode(vrx::ModelInstance* model, const char* name);
// The world position of `local` in the node's space.
vmath::Vector3 NodePoint(const vrx::DAGNode* node, const vmath::Vector3& local);

}  // namespace tenvo::graphics
