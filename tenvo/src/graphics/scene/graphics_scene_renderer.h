// The game's scene renderer: the render flow the field map drives every frame (reset, prepare,
// render). It gathers the field scene's elements and lights, keeps the shadow-map renderer set up
// for the shadow quality and the scene's bounds, fills the frame constants every scene shader
// reads, and draws the frame in a fixed pass order over two full-size colour targets that take
// turns (current and spare): shadows, the mirror, the G-buffer, deferred lighting, the transparent
// passes, the screen effects, UI layer 10 and the copy to the back buffer. It owns the scene
// targets that live across frames, the frame's buffers and the screen passes built so far; a pass
// whose renderer does not exist yet is skipped. It also holds what scripts steer: the screen
// colour (a tween), the probe tint, the sky-visible flag, the sun angles and the bake progress of
// the shadow splits that scripts wait on.
#pragma once

#include <cstdint>

#include "core/graphics/camera.h"
#include "core/graphics/scene_renderer.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_tween.h"
#include "graphics/manager/graphics_frame_constants.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "graphics/scene/graphics_water_contacts.h"
#include "graphics/lighting/graphics_sky.h"
#include "graphics/lighting/graphics_volume_fog.h"
#include "platform/vectormath/vectormath.h"
#include "shell/shell_view_record.h"

namespace vrx {
class ConstantBuffer;
class RenderDevice;
class GPUBuffer;
class ModelInstance;
class RenderTarget;
class Renderer;
class Scene;
class Texture;
class VertexBuffer;
}  // namespace vrx

namespace tenvo::graphics {

class CrossFadeRenderer;
class CubemapFilterConstants;
class EnvironmentCube;
class DeferredShadowRenderer;
class DepthHeightQuery;
class DOFRenderer;
class FXAARenderer;
class GlowRenderer;
class HiZRenderer;
class InstanceCollisionFeedback;
class MapMaskRenderer;
class MonotoneRenderer;
class MotionBlurRenderer;
class NegaPosiRenderer;
class OcclusionQueryRenderer;
class OutLineRenderer;
class ParticleFogManager;
class SMAARenderer;
class ScreenCaptureFilter;
class SSAORenderer;
class ScreenSpaceReflection;
class Sky;
class TemporalAntiAliasing;
class ToneMapping;
struct LightProbeRecord;
struct RenderQuality;
namespace scene_pass {
struct PooledTargets;
}  // namespace scene_pass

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

// The inputs of one deferred lighting pass. Optional textures fall back to the device's: the
// area mask and the SSAO result to "white", the mirror image to "black"; the shadow mask reads
// "white" when absent.
struct DeferredLightingInputs {
  vrx::RenderTarget* litTarget = nullptr;
  vrx::RenderTarget* sceneTarget1 = nullptr;
  vrx::RenderTarget* sceneTarget2 = nullptr;
  vrx::Texture* gbufferColor = nullptr;
  vrx::Texture* gbuffer[3] = {};
  vrx::Texture* ssao = nullptr;
  vrx::Texture* depth = nullptr;
  vrx::Texture* areaMask = nullptr;
  vrx::Texture* mirror = nullptr;
  vrx::Texture* environment = nullptr;
  vrx::Texture* shadowMask = nullptr;
  vrx::Texture* outline = nullptr;  // set: the outline variant of the lighting
  vrx::GPUBuffer* lightIndex = nullptr;  // null: the cluster light-index buffer
};

class SceneRenderer : public vrx::SceneRenderer {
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
  // The mesh batch of visible elements; its per-instance buffer also reaches pixel shaders.
  static constexpr uint32_t kBatchInstances = 5000;
  static constexpr uint32_t kBatchBones = 50000;
  static constexpr uint32_t kBatchLimit = 512;
  static constexpr int32_t kBatchPixelSlot = 15;
  static constexpr uint32_t kFrameConstantBytes = kFrameConstantFloats * sizeof(float);
  static constexpr uint32_t kViewConstantBytes = kViewConstantWords * sizeof(uint32_t);
  static constexpr uint32_t kSceneTargetCount = 3;
  static constexpr uint32_t kShadowQualityCount = 3;
  // A scene-bounds corner that moves by a squared distance above this redraws the cached shadows.
  static constexpr float kBoundsTolerance = 1e-4f;
  // Default sun angles (radians): elevation 55 and azimuth 320 degrees.
  static constexpr float kSunElevation = 0.9599311f;
  static constexpr float kSunAzimuth = 5.5850534f;
  // The light clusters: 32 x 18 x 8, each listing lights in a 576-byte record.
  static constexpr uint32_t kClusterCount = 4608;
  static constexpr uint32_t kClusterRecordBytes = 576;
  static constexpr uint32_t kClusterPlaneBytes = 64;
  static constexpr uint32_t kClusterConstantBytes = 32;
  static constexpr uint32_t kColliderCount = 16;
  static constexpr uint32_t kColliderBytes = 32;
  static constexpr uint32_t kLightProbeCount = 64;
  static constexpr uint32_t kLightProbeBytes = 176;
  static constexpr uint32_t kTurnAreaBytes = kTurnAreaFloats * sizeof(float);
  static constexpr uint32_t kEnvironmentCubeSize = 256;
  static constexpr uint32_t kEnvironmentCubeMips = 9;
  // Light probes with a cube map whose sphere holds the camera, blended into the frame's cube.
  static constexpr uint32_t kMaxPickedProbes = 3;
  // A split whose cached map waits for a refresh draws this many casters a frame.
  static constexpr uint32_t kSplitBudget = 32;
  static constexpr const char* kBudgetMessage = "１フレームに描画できる影の数はコンフィグで設定した値を超えられません";

  struct InitParam {
    vrx::Scene* scene = nullptr;
    int32_t shadowQuality = 0;  // 0 to 2; outside it the nearest row
    int32_t ssaoQuality = 0;
    int32_t ssrQuality = 0;  // 0: no reflection pass
    int32_t volumetricQuality = 0;  // the volume fog's size, 0 to 2
    uint32_t renderWidth = 0;
    uint32_t renderHeight = 0;
  };

  // Fills `out` for split 0-2; false when the split cannot be read.
  using ShadowSlotReader = bool (*)(void* context, uint32_t slot, ShadowSlotProgress* out);
  // Run at the start of every frame's shadow pass (the field prepares its static batches there).
  using ShadowPassHook = void (*)(void* context, vrx::Renderer* renderer);

  SceneRenderer();
  // Finalize releases the GPU side; what is left goes here.
  ~SceneRenderer() override;

  // The row of a shadow quality (clamped to 0-2) and the far distances of a split count.
  static const ShadowQualityRow& GetShadowQualityRow(int32_t quality);
  static const float* GetSplitDistances(uint32_t splitCount);
  // The shadow part of the flow's creation parameters for a shadow quality.
  static void BuildShadowSettings(int32_t quality, vrx::ShadowMapRenderer::InitParam* out);
  // Gives the splits waiting for a refresh (every split when `pendingOnly` is clear) `budget`
  // casters a frame; a split configured for fewer keeps its budget and the message is logged.
  static void ApplySplitBudget(vrx::ShadowMapRenderer& shadow, uint32_t budget, bool pendingOnly);
  // A new global light probe for a field scene: its two 512 x 512 cube targets and their blend
  // and copy constants; the caller owns it. Null without a render device, and with a message when
  // the device cannot make them.
  static EnvironmentCube* SetupGlobalLightProbe();

  // Creates the flow (mesh batch, lights, shadow maps) over the game's accumulator, configures
  // the cascades, then creates the frame's buffers, the scene targets at the render size, the
  // full-screen quad and the screen passes. Runs once; a second call does nothing. What could
  // not be created stays absent and the steps that need it are skipped.
  void Initialize(const InitParam& param);
  // Finalizes the flow, then empties the accumulator and releases every buffer, target and
  // screen pass (each once, only when present). Safe to call again.
  void Finalize() override;
  // Advances the screen colour and the sun angles and keeps dt for the frame.
  void Update(float dt) override;
  // Gathers the frame: the sun direction, the scene's elements and lights (nearest first), the
  // camera, the environment cube, the custom renderers the camera sees and the effects.
  void Reset() override;
  vrx::LightList* ClearElements() override;
  // Prepares the frame with the view record of the last preparation.
  void Prepare(vrx::Renderer* renderer) override;
  // The frame's preparation: shadows, lights and the flow's batch, the samplers, the split
  // budgets, and (with an environment) the screen colour, the frame, mirror and view constants,
  // the turn areas, the screen passes' faders, the colliders and the full-screen quad.
  void Prepare(vrx::Renderer* renderer, const ViewRecord& view);
  // The frame's passes, in their fixed order, ending with the copy to the back buffer.
  void Render(vrx::Renderer* renderer) override;
  // The frame of a field that does not draw: the frame constants bound, the back buffer black and
  // the depth cleared.
  void RenderWithoutScene(vrx::Renderer* renderer);
  // Re-creates the scene targets and the screen passes that depend on the render size.
  void OnResize(uint32_t width, uint32_t height);
  // A camera cut: the anti-aliasing and ambient-occlusion histories start afresh.
  void RestartTemporalEffects();
  // A frame without the scene steps only the menu background (the screen-capture filter), which
  // the frame image then shows.
  void UpdateMenuBackgroundOnly(vrx::Renderer* renderer, float dt);
  // The ambient occlusion again for an SSAO quality, at the render size, its result cleared.
  void RecreateSSAO(int32_t quality);
  // The reflection pass again for an SSR quality; quality 0 removes it.
  void RecreateSSR(int32_t quality);
  // The per-map state back to its defaults: the screen colour white, the probe tint off, the
  // screen passes' faders at 0, the occlusion's light vector, the tone map's percentiles (70, 99)
  // and the glow's script values, the sun angles at 55 and 320 degrees, the sky visible and the
  // colour filter off; the occlusion clears its result and the tone map restarts its adaptation.
  void ResetForMap();
  // The same at the end of an event; `keep` leaves the occlusion's result and the tone map's
  // adaptation (and what the screen-capture filter holds).
  void ResetForEvent(bool keep);
  // The sun angles at rest on 55 and 320 degrees, with linear easing.
  void ResetSunAngles();
  // The camera effects let go of a model being destroyed (or of the owner `key` whose new model
  // they wait for): a depth of field following it starts again from its defaults, a motion blur
  // at one of its nodes stops.
  void ForgetModel(const vrx::ModelInstance* model, const void* key = nullptr);
  // The model of the owner `key` is being replaced: the camera effects on its nodes let go and
  // keep the nodes' names; after, they follow the nodes of those names on the new model, and
  // those whose node it lacks end as ForgetModel ends them.
  void ReleaseModelNodes(const vrx::ModelInstance* model, const void* key);
  void RebindModelNodes(const void* key, vrx::ModelInstance* model);
  // What the application draws over the finished frame image: the cross-fade (which takes the
  // capture-filter's frames of variants 1 and 2) and the capture filter in variants 1 and 2. The
  // frame is at full size: all of it is drawn over.
  void RenderOverFrame(vrx::Renderer* renderer, vrx::RenderTarget* frame);
  // The motion blur of the application's layer, which the application draws over the frame once
  // UI layers 20 and 21 are on it, so that it blurs them too. True when it drew (its own targets
  // are then bound).
  bool RenderBlurOverUi(vrx::Renderer* renderer, vrx::RenderTarget* frame);
  // Writes the mark into every gathered element.
  void SetPrePassMark(int32_t mark);

  // The resources every scene shader expects, with the given textures at pixel slots 24 and 21 to
  // 23 ("black" where null), and their release.
  void BindCommonResources(vrx::Renderer* renderer, vrx::Texture* slot24, vrx::Texture* slot21, vrx::Texture* slot22,
                           vrx::Texture* slot23);
  void UnbindCommonResources(vrx::Renderer* renderer);
  // The reflected scene for this frame's mirror into the target, with the depth target.
  void RenderMirror(vrx::Renderer* renderer, vrx::RenderTarget* target, vrx::RenderTarget* depth);
  // Lights the G-buffer into the lit target, writing scene targets 1 and 2 beside it.
  void RenderDeferredLighting(vrx::Renderer* renderer, const DeferredLightingInputs& in);
  // Draws an effect layer with three scene textures (cleared again afterwards).
  void RenderEffectLayer(int32_t layer, vrx::Renderer* renderer, vrx::Texture* first, vrx::Texture* second,
                         vrx::Texture* third);

  // The light clusters of the frame: the tile planes (rebuilt when the camera's field of view or
  // aspect moved), the cluster constants, the nearest 64 light probes and the probes whose cube
  // the frame blends, then the light culling over all clusters.
  void UpdateLightClusters(vrx::Renderer* renderer);
  // The field's environment cube brought up to date, then the picked probes' cubes blended by
  // their weights (with the global cube making up a sum below 1) into the frame's cube, which
  // becomes the accumulator's global cube; a probe of full weight stands alone.
  void BlendEnvironmentProbes(vrx::Renderer* renderer);
  // The four inward planes of every tile, the same for all eight slices: 4608 records of 16
  // floats for a vertical field of view (radians) and aspect.
  static void WriteClusterPlanes(float fov, float aspect, float* out);
  // Every split may draw 128 casters a frame (while a map or its cells load).
  void SetFullShadowBudget();
  // The shadow maps of another shadow quality: settings from defaults, the maps made again and
  // the cascades configured.
  void RebuildShadowMaps(int32_t quality);
  // The volume fog again for a volumetric quality (its volumes at that size, reset).
  void RecreateVolumeFog(int32_t quality);
  uint32_t GetPickedProbeCount() const { return pickedCount_; }
  const LightProbeRecord* GetPickedProbe(uint32_t index) const {
    return index < pickedCount_ ? pickedProbes_[index] : nullptr;
  }

  // The cascade settings of the current shadow quality: biases, split distances and extensions,
  // the fade range and the last split's bytes; every change marks the split for redrawing.
  void ConfigureCascades();
  // Writes the scene bounds into the shadow-map renderer, redrawing the cached shadows when a
  // corner moved by a squared distance above the tolerance; refreshes the local shadows and sets
  // the disabled byte from `shadowsEnabled`, and while the capture filter stands in for the scene,
  // which no one sees then.
  void UpdateShadowFrame(const vmath::Vector3& sceneMin, const vmath::Vector3& sceneMax);
  // A resize drops every cached shadow and asks for a full update of the local shadows.
  void InvalidateShadowsForResize();
  // The scene to gather from; what was taken from the old one (camera, environment) is dropped.
  void SetScene(vrx::Scene* newScene);
  bool IsInitialized() const { return initialized_; }
  vrx::RenderTarget* GetSceneTarget(uint32_t index) const {
    return index < kSceneTargetCount ? sceneTargets_[index] : nullptr;
  }
  vrx::ConstantBuffer* GetFrameConstants() const { return frameConstants_; }
  vrx::ConstantBuffer* GetMirrorConstants() const { return mirrorConstants_; }
  vrx::ConstantBuffer* GetViewConstants() const { return viewConstants_; }
  // The 296 floats of the last frame constants; the off-screen screens start from them.
  const float* GetFrameConstantsCopy() const { return frameFloats_; }
  vrx::VertexBuffer* GetQuad() const { return quad_; }
  vrx::GPUBuffer* GetTurnAreaBuffer() const { return turnAreaBuffer_; }
  vrx::GPUBuffer* GetColliderBuffer() const { return colliderBuffer_; }
  vrx::GPUBuffer* GetClusterLightIndexBuffer() const { return clusterLightIndex_; }
  vrx::GPUBuffer* GetEmptyLightIndexBuffer() const { return emptyLightIndex_; }
  vrx::GPUBuffer* GetClusterPlaneBuffer() const { return clusterPlanes_; }
  vrx::GPUBuffer* GetLightProbeBuffer() const { return lightProbes_; }
  vrx::ConstantBuffer* GetClusterConstants() const { return clusterConstants_; }
  vrx::Texture* GetBlendedCube() const { return blendedCube_; }
  Sky* GetSky() const { return sky_; }
  NegaPosiRenderer* GetNegaPosi() const { return negaPosi_; }
  SSAORenderer* GetSSAO() const { return ssao_; }
  OutLineRenderer* GetOutline() const { return outline_; }
  GlowRenderer* GetGlow() const { return glow_; }
  ScreenSpaceReflection* GetSSR() const { return ssr_; }
  ToneMapping* GetToneMapping() const { return toneMap_; }
  DOFRenderer* GetDOF() const { return dof_; }
  MotionBlurRenderer* GetMotionBlur() const { return motionBlur_; }
  FXAARenderer* GetFXAA() const { return fxaa_; }
  DeferredShadowRenderer* GetDeferredShadow() const { return deferredShadow_; }
  MonotoneRenderer* GetMonotone() const { return monotone_; }
  CrossFadeRenderer* GetCrossFade() const { return crossFade_; }
  TemporalAntiAliasing* GetTAA() const { return taa_; }
  SMAARenderer* GetSMAA() const { return smaa_; }
  MapMaskRenderer* GetMapMask() const { return mapMask_; }
  ScreenCaptureFilter* GetCaptureFilter() const { return captureFilter_; }
  const ViewRecord& GetViewRecord() const { return view_; }
  const vmath::Matrix4& GetLastView() const { return lastView_; }
  const vmath::Matrix4& GetLastViewProjection() const { return lastViewProjection_; }
  uint32_t GetRenderWidth() const { return renderWidth_; }
  uint32_t GetRenderHeight() const { return renderHeight_; }
  int32_t GetShadowQuality() const { return shadowQuality_; }
  float GetFrameTime() const { return frameTime_; }
  bool IsColorFilterActive() const { return colorFilterActive_; }
  uint32_t GetPointClampSampler() const { return pointClampSampler_; }
  SceneAccumulator& GetAccumulator() { return accumulator_; }
  HiZRenderer* GetHiZ() const { return hiz_; }
  OcclusionQueryRenderer* GetOcclusionQuery() const { return occlusionQuery_; }
  InstanceCollisionFeedback* GetCollisionFeedback() const { return collisionFeedback_; }
  DepthHeightQuery* GetDepthHeightQuery() const { return depthHeight_; }
  VolumeFog* GetVolumeFog() const { return volumeFog_; }
  ParticleFogManager* GetParticleFogManager() const { return particleFog_; }
  // Null runs nothing.
  ShadowPassHook shadowPassHook = nullptr;
  void* shadowPassHookContext = nullptr;

  // (1, 1, 1, 1) with the tween stopped, and the probe tint off.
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

  // The screen colour the shaders multiply the scene by (a tween of RGBA).
  vrx::Tween<vmath::Vector4> sceneColor{vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f), vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f),
                                        vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f)};
  // The probe tint: the screen colour is raised to a power from the light probe's brightness.
  bool selfVariation = false;
  // The sky-visible flag: off, the sky and god rays are not drawn and static geometry, map
  // objects and particle fog are not gathered.
  bool sceneDrawEnabled = true;
  // Elevation and azimuth of the sun in radians: the key light that shades the field's charas,
  // which the field's scripts fade as the field map's chara-light angles.
  vrx::Tween<vrx::Vector2> sunAngles{vrx::Vector2{kSunElevation, kSunAzimuth}, vrx::Vector2{kSunElevation, kSunAzimuth},
                                     vrx::Vector2{kSunElevation, kSunAzimuth}};
  // Cleared, the shadow-map renderer draws no shadows (its disabled byte, written every frame).
  bool shadowsEnabled = true;
  // The player light that follows the camera: its colour, intensity and switch. The field's placed
  // effects take their colour from it (white and on until the field scene drives it).
  vmath::Vector3 playerLightColor{1.0f, 1.0f, 1.0f};
  float playerLightIntensity = 1.0f;
  bool playerLightEnabled = true;
  // Set by the field before Prepare while an event lights the scene.
  bool eventLighting = false;
  // Set by the field before Prepare from scenario flag 16 or the field camera's first-person
  // flag.
  bool renderSwitch = false;
  // The S-craft space turns it off while it stages an S-craft with its option flag, and on again
  // when it leaves.
  bool scraftSceneSwitch = true;
  // While set (a flag of the game UI), the turn areas' value 3 reaches the shaders as 0.
  bool turnAreaValueHidden = false;
  // The scale of the fog constants the deferred lighting reads.
  float fogConstantScale = 1.0f;
  FieldFrameValues fieldValues;
  // The player's render quality (not owned; the application's): its depth-of-field and
  // anti-aliasing switches gate those passes. Null: every such pass is off.
  const RenderQuality* renderQuality = nullptr;
  // The environment's sky block, set by the field before Prepare.
  SkyEnvironment skyEnvironment;
  // The map's "VolumeFog" block, set by the field before Prepare.
  VolumeFogEnvironment volumeFogEnvironment;
  // Where something touches the water (the fishing float); written on the update thread.
  WaterContacts waterContacts;

 private:
  void CreateResources();
  void CreateScreenPasses();
  void ReleaseScreenPasses();
  // The GPU culling and read-back passes (Hi-Z, occlusion queries, collision feedback, depth
  // height): made with the renderer, the pyramid again at a new size, cleared marks on resets.
  void CreateComputePasses(vrx::Renderer* renderer);
  void ReleaseComputePasses();
  void ResizeComputePasses(uint32_t width, uint32_t height);
  void ResetComputePasses(bool marks);
  // Prepare: the pyramid's clear and the occlusion queries; the feedback around the triangle
  // culling; the depth-height items.
  void PrepareOcclusion(vrx::Renderer* renderer);
  void PrepareCullingAndFeedback(vrx::Renderer* renderer);
  void PrepareDepthHeight(vrx::Renderer* renderer);
  // Render: the pyramid from the opaque depth; the depth-height dispatch on the full-size depth.
  void RenderHiZ(vrx::Renderer* renderer, vrx::Texture* depth);
  void DispatchDepthHeight(vrx::Renderer* renderer, vrx::Texture* depth, vrx::RenderTarget* fullDepth);
  // The volume fog: its settings and constants in Prepare; the injection (or, while it is off, the
  // one clear) before the frame's passes; the scattering and the composite after the reflections.
  bool IsVolumeFogOn() const;
  void PrepareVolumeFog(vrx::Renderer* renderer);
  void InjectVolumeFog(vrx::Renderer* renderer);
  // Composites from current into spare and answers true (the caller swaps) when the fog ran.
  bool RenderVolumeFog(vrx::Renderer* renderer, vrx::RenderTarget* current, vrx::RenderTarget* spare,
                       vrx::Texture* depth);
  // The particle fogs: the frame's compute work in Prepare, their GPU data before the passes.
  void PrepareParticleFog(vrx::Renderer* renderer);
  void UpdateParticleFogs(vrx::Renderer* renderer);
  // The passes made again for a new render size.
  void ResizeScreenPasses(uint32_t width, uint32_t height);
  // The passes' per-map state; `marks` also asks for the occlusion clear and the tone-map reset,
  // `keepCapture` leaves the screen-capture filter's fades.
  void ResetScreenPasses(bool marks, bool keepCapture);
  // The screen-capture filter's image drawn into the back buffer over the display size when it
  // covers the screen and holds a capture; false when it does not or could not draw.
  bool RenderCaptureInPlaceOfScene(vrx::Renderer* renderer, vrx::RenderDevice& device);
  void PrepareScreenPasses(vrx::Renderer* renderer);
  void ClearSSAOResult(vrx::Renderer* renderer);
  // The render quality's switch and the flag allow the pass.
  bool Allows(bool RenderQuality::*option, uint32_t flag) const;
  vrx::Texture* Reflection() const;
  // The reflection pass's inputs drawn at its size (the colour, a copy of scene target 0 and the
  // two further G-buffer parts, with a depth of that size), then the pass itself.
  void RenderReflectionInputs(vrx::Renderer* renderer, vrx::RenderTarget* current, vrx::RenderTarget* halfDepth,
                              vrx::Texture* depth);
  void CreateSceneTargets(uint32_t width, uint32_t height);
  void ReleaseSceneTargets();
  // The union of the scene's grid-cell bounds; empty without cells.
  void GatherSceneBounds(vmath::Vector3* sceneMin, vmath::Vector3* sceneMax);
  void AccumulateEffects();
  void PrepareScreenColor();
  void PrepareFrameConstants(vrx::Renderer* renderer);
  void PrepareTurnAreasAndViewConstants(vrx::Renderer* renderer);
  void PrepareColliders(vrx::Renderer* renderer);
  void RewriteQuad(vrx::Renderer* renderer);
  void BindFrameConstants(vrx::Renderer* renderer, vrx::ConstantBuffer* constants);
  void BindCommonResourcesWith(vrx::Renderer* renderer, vrx::GPUBuffer* lightIndex, vrx::Texture* slot24,
                               vrx::Texture* slot21, vrx::Texture* slot22, vrx::Texture* slot23);
  // A temporary target of the frame, or null (the steps that need it are skipped).
  vrx::RenderTarget* Acquire(scene_pass::PooledTargets& frame, uint32_t format, uint32_t width, uint32_t height, bool depth);
  void CopyDepthTo(vrx::Renderer* renderer, vrx::Texture* source, vrx::RenderTarget* destination);
  void DrawPassWith(vrx::Renderer* renderer, uint32_t pass);
  vrx::Texture* White() const;
  vrx::Texture* Black() const;

  SceneAccumulator accumulator_;
  ViewRecord view_;
  vmath::Matrix4 lastView_ = vmath::Matrix4::Identity();
  vmath::Matrix4 lastViewProjection_ = vmath::Matrix4::Identity();
  vmath::Vector3 cameraPosition_{0.0f, 0.0f, 0.0f};
  bool cameraPositionValid_ = false;
  vrx::Camera mirrorCamera_;
  bool hasMirror_ = false;
  vmath::Vector4 mirrorPlane_{0.0f, 1.0f, 0.0f, 0.0f};
  vmath::Vector3 sunDirection_{0.0f, 1.0f, 0.0f};
  vmath::Vector4 screenColor_{1.0f, 1.0f, 1.0f, 1.0f};
  float frameFloats_[kFrameConstantFloats] = {};
  float mirrorFloats_[kFrameConstantFloats] = {};
  float turnAreaFloats_[kMaxTurnAreas * kTurnAreaFloats] = {};
  uint32_t turnAreaCount_ = 0;
  // The turn-area buffer holds the floats above with no area in them: a frame without areas
  // writes nothing again. Cleared whenever the buffer is made.
  bool turnAreaBufferEmpty_ = false;
  // The active turn area's mask as the preparation found it: the draw comes after the update has
  // gone on, when the area's record may be gone (the accumulator keeps the mask itself alive).
  vrx::Texture* activeAreaMask_ = nullptr;

  vrx::ConstantBuffer* frameConstants_ = nullptr;
  vrx::ConstantBuffer* viewConstants_ = nullptr;
  vrx::ConstantBuffer* mirrorConstants_ = nullptr;
  vrx::ConstantBuffer* clusterConstants_ = nullptr;
  vrx::RenderTarget* sceneTargets_[kSceneTargetCount] = {};
  vrx::GPUBuffer* clusterLightIndex_ = nullptr;
  vrx::GPUBuffer* emptyLightIndex_ = nullptr;
  vrx::GPUBuffer* clusterPlanes_ = nullptr;
  vrx::GPUBuffer* lightProbes_ = nullptr;
  vrx::Texture* blendedCube_ = nullptr;
  vrx::GPUBuffer* colliderBuffer_ = nullptr;
  vrx::GPUBuffer* turnAreaBuffer_ = nullptr;
  vrx::VertexBuffer* quad_ = nullptr;
  NegaPosiRenderer* negaPosi_ = nullptr;
  SSAORenderer* ssao_ = nullptr;
  OutLineRenderer* outline_ = nullptr;
  GlowRenderer* glow_ = nullptr;
  ScreenSpaceReflection* ssr_ = nullptr;
  ToneMapping* toneMap_ = nullptr;
  DOFRenderer* dof_ = nullptr;
  MotionBlurRenderer* motionBlur_ = nullptr;
  FXAARenderer* fxaa_ = nullptr;
  DeferredShadowRenderer* deferredShadow_ = nullptr;
  MonotoneRenderer* monotone_ = nullptr;
  CrossFadeRenderer* crossFade_ = nullptr;
  TemporalAntiAliasing* taa_ = nullptr;
  SMAARenderer* smaa_ = nullptr;
  MapMaskRenderer* mapMask_ = nullptr;
  ScreenCaptureFilter* captureFilter_ = nullptr;
  int32_t ssaoQuality_ = 0;
  int32_t ssrQuality_ = 0;
  CubemapFilterConstants* cubeBlender_ = nullptr;
  Sky* sky_ = nullptr;
  HiZRenderer* hiz_ = nullptr;
  OcclusionQueryRenderer* occlusionQuery_ = nullptr;
  InstanceCollisionFeedback* collisionFeedback_ = nullptr;
  DepthHeightQuery* depthHeight_ = nullptr;
  VolumeFog* volumeFog_ = nullptr;
  ParticleFogManager* particleFog_ = nullptr;
  int32_t volumetricQuality_ = 0;
  // The field of view and aspect the cluster planes were built for (none at first).
  float clusterFov_ = 0.0f;
  float clusterAspect_ = 0.0f;
  const LightProbeRecord* pickedProbes_[kMaxPickedProbes] = {};
  uint32_t pickedCount_ = 0;
  uint32_t pointClampSampler_ = 0xFFFFFFFFu;
  uint32_t depthAlwaysState_ = 0xFFFFFFFFu;

  uint32_t renderWidth_ = 0;
  uint32_t renderHeight_ = 0;
  int32_t shadowQuality_ = 0;
  float frameTime_ = 1.0f / 30.0f;
  bool colorFilterActive_ = false;
  bool initialized_ = false;
  // The last Render drew the scene into the frame (not the capture filter or nothing in its place).
  bool sceneDrawn_ = false;
  ShadowSlotReader shadowSlotReader_ = nullptr;
  void* shadowSlotContext_ = nullptr;
};

}  // namespace tenvo::graphics
