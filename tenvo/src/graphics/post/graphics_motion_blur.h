// Motion blur: blurs the image by the camera's own motion, radially around a screen point or
// along a direction, fading in, holding and fading out over times a script gives. On layer 1 the
// scene renderer draws it inside the scene; on layer 2 the application draws it over the finished
// frame. The blur is drawn at half size and blended over the image.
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

class MotionBlurRenderer {
 public:
  static constexpr uint32_t kConstantBytes = 112;
  static constexpr uint32_t kConstantWords = kConstantBytes / 4;
  static constexpr int32_t kModeOff = 0;
  static constexpr int32_t kModeCamera = 1;
  static constexpr int32_t kModeRadial = 2;
  static constexpr int32_t kModeLine = 3;
  static constexpr int32_t kLayerScene = 1;
  static constexpr int32_t kLayerApplication = 2;
  static constexpr int32_t kPhaseFadeIn = 0;
  static constexpr int32_t kPhaseHold = 1;
  static constexpr int32_t kPhaseFadeOut = 2;
  static constexpr uint32_t kMaxNodeName = 255;
  // A camera that moved further than this between two frames cut.
  static constexpr float kCutDistance = 10.0f;

  MotionBlurRenderer();
  ~MotionBlurRenderer();
  MotionBlurRenderer(const MotionBlurRenderer&) = delete;
  MotionBlurRenderer& operator=(const MotionBlurRenderer&) = delete;

  // Keeps the scene's quad (not owned) and half the render size, makes the constants and a quad of
  // its own over whole sources, and puts the blur on the scene layer. False when something could
  // not be made.
  bool Initialize(vrx::VertexBuffer* quad, uint32_t renderWidth, uint32_t renderHeight);
  void Finalize();

  // Fade in over `fadeIn` (full at once and holding when not above 0), hold over `hold` (until
  // changed when not above 0), fade out over `fadeOut`.
  void SetFade(float fadeIn, float hold, float fadeOut);
  // A line blur at a point: in the space of the model's node `name` (empty: its root) when a model
  // is given, else in the world. False when the model lacks the node.
  bool StartAtNode(vrx::ModelInstance* model, const char* name, const vmath::Vector3& point, float angle,
                   float length, float intensity, float fadeIn, float hold, float fadeOut, float depthStart,
                   float depthEnd);
  // The fade-out over `time` from the fade-out's present weight (1 when the blur was started with
  // a fade-out, else 0); the blur ends with it.
  void StartFadeOut(float time);
  // Puts the point in the space of the model's node `name` (empty: its root), which the blur
  // then follows; false, with nothing changed, when the model lacks the node.
  bool AttachToNode(vrx::ModelInstance* model, const char* name);
  // The point stands on its own again (in the world or on the screen).
  void DetachNode();
  // Off, without a model to follow.
  void Stop();
  // Forgets the model when it is the one followed (it is being destroyed), or the owner `key` a
  // released blur waits under: the blur stops.
  void ForgetModel(const vrx::ModelInstance* model, const void* key = nullptr);
  // The followed model is being replaced: the blur lets go of its node, keeps the node's name and
  // holds its screen point while it waits under `key` (the model's owner). Nothing when it follows
  // another model.
  void ReleaseModel(const vrx::ModelInstance* model, const void* key);
  // The new model of the owner `key`: the blur waiting under it follows the node of the same name
  // there, or stops when the new model lacks it (or there is none).
  void RebindModel(const void* key, vrx::ModelInstance* model);

  // On the application's layer the render scale is taken as 1: the frame it blurs there has been
  // brought to full size, and a scaled blur would cover only a corner of it.
  void Update(vrx::Renderer* renderer, const vrx::Camera& camera, float scaleX, float scaleY, float dt);
  // Blurs `source` at half size and blends the result over `target`. Nothing when the applied
  // mode is off, or the camera blur is asked for outside the scene layer.
  void Render(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::Texture* source, vrx::Texture* depth,
              vrx::Texture* extra);

  bool IsReady() const { return constants_ != nullptr && frameQuad_ != nullptr; }
  int32_t GetAppliedMode() const { return appliedMode_; }
  int32_t GetAppliedLayer() const { return appliedLayer_; }
  int32_t GetPhase() const { return phase_; }
  float GetFadeValue() const { return fadeValue_; }
  const float* GetWords() const { return words_; }
  vrx::ConstantBuffer* GetConstants() const { return constants_; }

  int32_t mode = kModeOff;
  int32_t layer = kLayerScene;
  // The camera blur.
  float cameraLength = 200.0f;
  float cameraIntensity = 1.0f;
  float cameraDepthStart = 7.0f;
  float cameraDepthEnd = 15.0f;
  float cutAngle = 0.4363323f;
  float fovCut = 0.01745329f;
  // The screen-point blurs: without a model and without `pointInWorld`, the point is in pixels
  // of a 1920 x 1080 screen.
  vmath::Vector3 point{0.0f, 0.0f, 0.0f};
  float depthStart = 0.0f;
  float depthEnd = 0.0f;
  float offset = 0.0f;
  float length = 100.0f;
  float intensity = 1.0f;
  float scale = 1.0f;
  float angle = 0.0f;
  bool pointInWorld = false;

 private:
  // Advances the fade and returns its value.
  float AdvanceFade(float dt);
  bool CameraCut(const vrx::Camera& camera) const;
  void WriteScreenPoint(const vrx::Camera& camera, float scaleX, float scaleY);

  vmath::Matrix4 previousViewProjection_ = vmath::Matrix4::Identity();
  vmath::Matrix4 previousView_ = vmath::Matrix4::Identity();
  vrx::VertexBuffer* quad_ = nullptr;
  // Over the whole source: what the application's layer draws with.
  vrx::VertexBuffer* frameQuad_ = nullptr;
  vrx::ConstantBuffer* constants_ = nullptr;
  int32_t appliedMode_ = kModeOff;
  uint32_t halfWidth_ = 0;
  uint32_t halfHeight_ = 0;
  vrx::ModelInstance* model_ = nullptr;
  vrx::DAGNode* node_ = nullptr;
  char nodeName_[kMaxNodeName + 1] = {};
  // Compared only: the owner whose new model a released blur waits for.
  const void* rebindKey_ = nullptr;
  vrx::Tween<float> fadeIn_;
  vrx::Tween<float> hold_;
  vrx::Tween<float> fadeOut_;
  int32_t phase_ = kPhaseFadeIn;
  float fadeValue_ = 0.0f;
  int32_t appliedLayer_ = kLayerScene;
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
  float previousFov_ = 0.0f;
  float words_[kConstantWords] = {};
};

}  // namespace tenvo::graphics
