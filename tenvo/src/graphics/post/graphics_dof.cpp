/*
 * Turns a moving focus point into a depth and draws a blur around it. The focus calls only record
 * a mode, a node and tween legs; Update then advances the tweens, rewrites the moving target and
 * uploads the constants that both passes of Render read, so it has to run before Render in a
 * frame. ReleaseModel and RebindModel work as a pair, carrying a followed node across a change of
 * model by its name and an owner key. While inactive, Update leaves the tweens and the constants
 * as they are.
 */
#include "graphics/post/graphics_dof.h"

#include <cmath>
#include <cstring>

#include "core/graphics/camera.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/templates/vrx_bounded_copy.h"
#include "graphics/post/graphics_gauss_blur.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_pass.h"

namespace tenvo::graphics {
namespace {

namespace sp = scene_pass;


// One helper serves the float tweens and the vector one, so Reset leaves them all with the same
// easing.
template <typename T>
void ResetTween(vrx::Tween<T>& tween, const T& value) {
  tween.Set(value);
  tween.easing = vrx::kEasingCosineInOut;
}

}  // namespace

vrx::DAGNode* FindModelNode(vrx::ModelInstance* model, const char* name) {
  vrx::DAGNode* root = model != nullptr ? model->GetRoot() : nullptr;
  // A null model ends here too, with a null result, so Find is reached only with a real root and a
  // non-empty name.
  if (root == nullptr || name == nullptr || name[0] == '\0') return root;
  return root->Find(name);
}

vmath::Vector3 NodePoint(const vrx::DAGNode* node, const vmath::Vector3& local) {
  // The w of 1 makes the matrix's translation apply. The node must not be null, and its world
  // matrix is used as it stands.
  return (node->transform.worldMatrix * vmath::Vector4(local, 1.0f)).GetXYZ();
}

DOFRenderer::DOFRenderer() { Reset(); }

DOFRenderer::~DOFRenderer() { Release(); }

bool DOFRenderer::Initialize(vrx::VertexBuffer* quad, uint32_t width, uint32_t height) {
  // Releasing first keeps a second call from leaking the earlier buffer. The focus state is left
  // alone, so it outlives a change of size.
  Release();
  quad_ = quad;
  width_ = width;
  height_ = height;
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr || width == 0 || height == 0) return false;
  constants_ = device->CreateConstantBuffer(kConstantBytes, 1, nullptr);
  return constants_ != nullptr;
}

void DOFRenderer::Release() { vrx::ReleaseAndClear(constants_); }

// Also clears `active`, so an effect whose model is lost switches itself off.
void DOFRenderer::Reset() {
  active = false;
  appliedActive_ = false;
  mode_ = kFocusCameraTarget;
  model_ = nullptr;
  node_ = nullptr;
  nodeName_[0] = '\0';
  rebindKey_ = nullptr;
  ResetTween(focus, vmath::Vector3(0.0f, 0.0f, 0.0f));
  ResetTween(blurSize, kDefaultBlurSize);
  ResetTween(focusNear, 0.0f);
  ResetTween(focusFar, kDefaultFocusFar);
  ResetTween(strengthA, 1.0f);
  ResetTween(strengthB, 1.0f);
}

void DOFRenderer::FocusOnCameraTarget(float time, int32_t easing) {
  mode_ = kFocusCameraTarget;
  model_ = nullptr;
  node_ = nullptr;
  rebindKey_ = nullptr;
  // Without a blend time the old focus point is dropped for the origin, and the next active Update
  // supplies the real target.
  if (time <= 0.0f) focus.current = vmath::Vector3(0.0f, 0.0f, 0.0f);
  // The target is only known at the next update, which writes it as the leg's end.
  focus.Start(focus.current, time, easing);
}

bool DOFRenderer::FocusOnNode(vrx::ModelInstance* model, const char* name, const vmath::Vector3& local, bool follow,
                              float time, int32_t easing) {
  // The lookup comes before any member is written, which is what leaves the current focus intact
  // on failure.
  vrx::DAGNode* node = FindModelNode(model, name);
  if (node == nullptr) return false;
  model_ = model;
  node_ = node;
  rebindKey_ = nullptr;
  vrx::CopyTerminated(nodeName_, name);
  local_ = local;
  focus.Start(NodePoint(node, local), time, easing);
  if (follow) {
    mode_ = kFocusNode;
  } else {
    // Without following, the world point computed above stays the end of the leg, so the model may
    // go away without affecting the focus.
    mode_ = kFocusFixed;
    model_ = nullptr;
    node_ = nullptr;
  }
  return true;
}

void DOFRenderer::FocusOnPoint(const vmath::Vector3& point, float time, int32_t easing) {
  mode_ = kFocusFixed;
  model_ = nullptr;
  node_ = nullptr;
  nodeName_[0] = '\0';
  rebindKey_ = nullptr;
  focus.Start(point, time, easing);
}

void DOFRenderer::SetFocusRange(float nearRange, float farRange, float time, int32_t easing) {
  // Keeps the ends of the two legs apart: near 5 and far 5 become 5 and 5.01.
  if (nearRange >= farRange) farRange = nearRange + kMinFocusRange;
  focusNear.Start(nearRange, time, easing);
  focusFar.Start(farRange, time, easing);
}

void DOFRenderer::ForgetModel(const vrx::ModelInstance* model, const void* key) {
  // The null tests matter because model_ and rebindKey_ are null when nothing is followed or
  // awaited; a null argument would otherwise match and reset the focus.
  if ((model != nullptr && model == model_) || (key != nullptr && key == rebindKey_)) Reset();
}

void DOFRenderer::ReleaseModel(const vrx::ModelInstance* model, const void* key) {
  if (model == nullptr || model != model_) return;
  // The mode stays kFocusNode with a null node, so Update keeps the last target until RebindModel
  // supplies a node. A null key leaves nothing that RebindModel could match.
  model_ = nullptr;
  node_ = nullptr;
  rebindKey_ = key;
}

void DOFRenderer::RebindModel(const void* key, vrx::ModelInstance* model) {
  if (key == nullptr || key != rebindKey_) return;
  // The key is spent whether or not the node is found, so a second call with the same key does
  // nothing.
  rebindKey_ = nullptr;
  vrx::DAGNode* node = model != nullptr ? FindModelNode(model, nodeName_) : nullptr;
  if (node == nullptr) {
    Reset();
    return;
  }
  model_ = model;
  node_ = node;
}

void DOFRenderer::WriteConstants(float focusDepth, float scaleX, float scaleY, float* out) const {
  const float width = static_cast<float>(width_);
  const float height = static_cast<float>(height_);
  const float range = focusFar.current - focusNear.current;
  // The tweens are public and can be set to equal values; an empty range then gives 0 instead of a
  // division by zero.
  const float inverseRange = range != 0.0f ? 1.0f / range : 0.0f;
  std::memset(out, 0, kConstantBytes);
  out[0] = GaussBlurRenderer::Limit(width, scaleX);
  out[1] = GaussBlurRenderer::Limit(height, scaleY);
  // The blur size is relative to an image 1920 pixels wide: size 3 at width 1280 and scale 1 gives
  // 2.
  out[2] = blurSize.current * scaleX * width / 1920.0f;
  // With depth 5, near 1 and far 3, words 3 and 4 are 4 and 6, and the inverse range is 0.5. Words
  // 9 to 11 stay zero from the memset.
  out[3] = focusDepth - focusNear.current;
  out[4] = focusDepth + focusNear.current;
  out[5] = inverseRange;
  out[6] = inverseRange;
  out[7] = strengthA.current;
  out[8] = strengthB.current;
}

void DOFRenderer::Update(vrx::Renderer* renderer, const vrx::Camera& camera, float dt, float scaleX, float scaleY) {
  // Latched before the early return, so IsActive follows the state of the last Update and not a
  // change made since.
  appliedActive_ = active;
  if (!active) return;
  for (vrx::Tween<float>* tween : {&blurSize, &focusNear, &focusFar, &strengthA, &strengthB}) tween->Update(dt);
  if (mode_ == kFocusCameraTarget) {
    // The end of the leg is rewritten before the tween advances, so a blend in progress heads for
    // where the target is now.
    focus.target = camera.target;
  } else if (mode_ == kFocusNode && node_ != nullptr) {
    focus.target = NodePoint(node_, local_);
  }
  focus.Update(dt);
  // The sign of view-space z depends on the handedness of the view, so its magnitude serves as the
  // depth.
  const float focusDepth = std::fabs((camera.view * vmath::Vector4(focus.current, 1.0f)).z);
  float words[kConstantWords];
  WriteConstants(focusDepth, scaleX, scaleY, words);
  UploadConstants(renderer, constants_, words);
}

void DOFRenderer::Render(vrx::Renderer* renderer, vrx::RenderTarget* final, vrx::Texture* color, vrx::Texture* depth,
                         float scaleX, float scaleY) {
  const vrx::Texture* finalTexture = sp::TextureOf(final);
  if (renderer == nullptr || !IsReady() || finalTexture == nullptr) return;
  sp::PooledTargets held;
  vrx::RenderTarget* coc =
      sp::Acquire(held, sp::Format(vrx::RenderDataFormat::R16G16B16A16_FLOAT), width_, height_, false);
  if (coc == nullptr) return;
  const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // The target has the full size but the pass draws only the scaled part: 960 x 540 of 1920 x 1080
  // at 0.5. The clear gives the rest a known zero.
  renderer->ClearRenderTarget(coc, zero, 0);
  const auto bindInputs = [&] {
    renderer->SetPSSampler(0, sp::kSamplerPoint);
    renderer->SetPSSampler(1, sp::kSamplerLinear);
    renderer->SetPSConstantBuffer(sp::kSlotPassConstants, constants_);
  };
  BeginFullScreenPass(renderer, coc, Manager::kPostDofCoc, static_cast<int32_t>(static_cast<float>(width_) * scaleX),
                      static_cast<int32_t>(static_cast<float>(height_) * scaleY));
  renderer->SetPSResource(0, color);
  renderer->SetPSResource(1, depth);
  bindInputs();
  DrawFullScreenQuad(renderer, quad_);
  // Colour and depth are unbound before the next pass sets its target, since a texture must not be
  // read and drawn to at once.
  UnbindPixelTextures(renderer, 0, 2);

  BeginScaledFullScreenPass(renderer, final, Manager::kPostDofBokeh, scaleX, scaleY);
  renderer->SetPSResource(0, coc->GetTexture());
  bindInputs();
  DrawFullScreenQuad(renderer, quad_);
  UnbindPixelTextures(renderer, 0, 1);
}

}  // namespace tenvo::graphics
