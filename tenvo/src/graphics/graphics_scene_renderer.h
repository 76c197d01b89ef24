// The game's scene renderer: the render flow the field map drives every frame. It gathers the
// field scene's elements and lights (nearest first), keeps the shadow-map renderer set up for the
// shadow quality and the scene's bounds, owns the scene targets that live across frames, and
// draws the scene passes it can run today. It also holds what the map scripts steer: the scene
// colour handed to the shaders (a tween), the flag that lets the renderer vary it on its own, the
// scene-draw flag, and the bake progress of the shadow splits that scripts wait on.
#pragma once

#include <cstdint>

#include "core/graphics/render_flow.h"
#include "graphics/graphics_scene_accumulator.h"
#include "core/vrx_math.h"
#include "core/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class ConstantBuffer;
class RenderTarget;
class Renderer;
class Scene;
}  // namespace vrx

namespace tenvo::graphics {

// One shadow split as the shadow-map renderer reports it to the bake wait.
struct ShadowSlotProgress {
  static constexpr int32_t kModeBaked = 2;
  static constexpr int32_t kModeCached = 3;

  bool disabled = true;
  int32_t mode = 0;
  float bakedProgress = 0.0f;
  float cachedProgress = 0.0f;
};

// The shadow maps a shadow quality asks for.
struct ShadowQualityRow {
  uint32_t mapSize = 0;
  uint32_t splitCount = 0;
  uint32_t splitResolution = 0;
  uint32_t localSize = 0;
};

class SceneRenderer : public vrx::RenderFlow {
 public:
  static constexpr uint32_t kShadowSlotCount = 3;
  // Flags word at construction; the bits the passes test.
  static constexpr uint32_t kInitialFlags = 0x01FF8C04u;
  static constexpr uint32_t kFlagSSAO = 0x400;
  static constexpr uint32_t kFlagGlow = 0x800;
  static constexpr uint32_t kFlagGodRay = 0x8000;
  static constexpr uint32_t kFlagFXAA = 0x10000;
  static constexpr uint32_t kFlagOpaque = 0x80000;
  static constexpr uint32_t kFlagZPrePass = 0x100000;
  static constexpr uint32_t kFlagVolumeFog = 0x200000;
  static constexpr uint32_t kFlagOutline = 0x400000;
  static constexpr uint32_t kFlagSMAA = 0x800000;
  static constexpr uint32_t kFlagTAA = 0x1000000;
  // The mesh batch of visible elements.
  static constexpr uint32_t kBatchInstances = 500;
  static constexpr uint32_t kBatchBones = 1500;
  static constexpr int32_t kBatchPixelSlot = 15;
  static constexpr uint32_t kFrameConstantBytes = 1184;
  static constexpr uint32_t kSceneTargetCount = 3;
  static constexpr uint32_t kShadowQualityCount = 3;
  // A scene-bounds corner that moves further than this on an axis redraws the cached shadows.
  static constexpr float kBoundsTolerance = 0.01f;
  // Default sun angles (radians): elevation 55 and azimuth 320 degrees.
  static constexpr float kSunElevation = 0.9599311f;
  static constexpr float kSunAzimuth = 5.5850534f;

  struct InitParam {
    vrx::Scene* scene = nullptr;
    int32_t shadowQuality = 0;  // 0 to 2; outside it the nearest row
    uint32_t renderWidth = 0;
    uint32_t renderHeight = 0;
  };

  // Fills `out` for split 0-2; false when the split cannot be read.
  using ShadowSlotReader = bool (*)(void* context, uint32_t slot, ShadowSlotProgress* out);

  SceneRenderer() { flags = kInitialFlags; }
  ~SceneRenderer() override;

  // The row of a shadow quality (clamped to 0-2) and the far distances of a split count.
  static const ShadowQualityRow& GetShadowQualityRow(int32_t quality);
  static const float* GetSplitDistances(uint32_t splitCount);
  // The shadow part of the flow's creation parameters for a shadow quality.
  static void BuildShadowSettings(int32_t quality, vrx::ShadowMapRenderer::InitParam* out);

  // Creates the flow (mesh batch, lights, shadow maps), configures the cascades, creates the
  // frame constants and the scene targets at the render size, and links the bake wait to the
  // shadow-map renderer. Runs once; a second call does nothing.
  void Initialize(const InitParam& param);
  // Releases the frame constants and the scene targets, then the flow.
  void Finalize() override;
  // Advances the scene colour and the sun angles and keeps dt for the frame.
  void Update(float dt) override;
  // Gathers the frame: the scene accumulates its elements and lights, the lights are sorted
  // nearest first, the camera and environment are taken and the shadow maps get this frame's
  // bounds and switches.
  void Reset() override;
  vrx::LightList* ClearElements() override;
  // The passes that run without the game's render-target pool and shader table: constants, the
  // shadow maps, the cleared scene targets, the depth pre-pass and the opaque pass, then UI
  // layer 10. The framework's composition copies the colour target to the back buffer.
  void Render(vrx::Renderer* renderer) override;
  // The frame of a field that does not draw: the colour target black, the depth cleared.
  void RenderWithoutScene(vrx::Renderer* renderer);
  // Re-creates the scene targets at the new render size.
  void OnResize(uint32_t width, uint32_t height);
  // The cascade settings of the current shadow quality: biases, split distances and extensions,
  // the fade range and the last split's bytes; every change marks the split for redrawing.
  void ConfigureCascades();
  // Writes the scene bounds into the shadow-map renderer, redrawing the cached shadows when a
  // corner moved by more than the tolerance on an axis; refreshes the local shadows and sets the
  // disabled byte from `shadowsEnabled`.
  void UpdateShadowFrame(const vmath::Vector3& sceneMin, const vmath::Vector3& sceneMax);
  // A resize drops every cached shadow and asks for a full update of the local shadows.
  void InvalidateShadowsForResize();
  // The scene to gather from; what was taken from the old one (camera, environment) is dropped.
  void SetScene(vrx::Scene* newScene);
  vrx::Scene* GetScene() const { return scene_; }
  bool IsInitialized() const { return initialized_; }
  vrx::RenderTarget* GetSceneTarget(uint32_t index) const {
    return index < kSceneTargetCount ? sceneTargets_[index] : nullptr;
  }
  vrx::ConstantBuffer* GetFrameConstants() const { return frameConstants_; }
  uint32_t GetRenderWidth() const { return renderWidth_; }
  uint32_t GetRenderHeight() const { return renderHeight_; }
  int32_t GetShadowQuality() const { return shadowQuality_; }
  float GetFrameTime() const { return frameTime_; }
  SceneAccumulator& GetAccumulator() { return accumulator_; }

  // (1, 1, 1, 1) with the tween stopped, and the self-variation off.
  void ResetSceneColor();
  // The split's progress: its baked progress in mode 2, its cached progress in mode 3, 0 otherwise
  // and 0 for a disabled split. *disabled tells whether the split is disabled (a split the
  // renderer does not report counts as disabled).
  float ShadowSlotValue(uint32_t slot, bool* disabled) const;
  // Initialize links the flow's own shadow-map renderer here; without it every split reads as
  // disabled.
  void SetShadowSlotReader(ShadowSlotReader reader, void* context) {
    shadowSlotReader_ = reader;
    shadowSlotContext_ = context;
  }

  vrx::Tween<vmath::Vector4> sceneColor{vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f), vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f), vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f)};
  bool selfVariation = false;
  // Off: static geometry, map objects, particle fog and god rays are not submitted.
  bool sceneDrawEnabled = true;
  // Elevation and azimuth of the sun in radians.
  vrx::Tween<vrx::Vector2> sunAngles{vrx::Vector2{kSunElevation, kSunAzimuth}, vrx::Vector2{kSunElevation, kSunAzimuth},
                                     vrx::Vector2{kSunElevation, kSunAzimuth}};
  // Cleared, the shadow-map renderer draws no shadows (its disabled byte, written every frame).
  bool shadowsEnabled = true;
  // The player light that follows the camera: its colour, intensity and switch. The field's placed
  // effects take their colour from it (white and on until the field scene drives it).
  vmath::Vector3 playerLightColor{1.0f, 1.0f, 1.0f};
  float playerLightIntensity = 1.0f;
  bool playerLightEnabled = true;
  bool skyVisible = true;

 private:
  void CreateSceneTargets(uint32_t width, uint32_t height);
  void ReleaseSceneTargets();
  // The union of the scene's grid-cell bounds; empty without cells.
  void GatherSceneBounds(vmath::Vector3* sceneMin, vmath::Vector3* sceneMax);

  vrx::Scene* scene_ = nullptr;
  SceneAccumulator accumulator_;
  vrx::ConstantBuffer* frameConstants_ = nullptr;
  vrx::RenderTarget* sceneTargets_[kSceneTargetCount] = {};
  uint32_t renderWidth_ = 0;
  uint32_t renderHeight_ = 0;
  int32_t shadowQuality_ = 0;
  float frameTime_ = 1.0f / 30.0f;
  bool initialized_ = false;
  ShadowSlotReader shadowSlotReader_ = nullptr;
  void* shadowSlotContext_ = nullptr;
};

}  // namespace tenvo::graphics
