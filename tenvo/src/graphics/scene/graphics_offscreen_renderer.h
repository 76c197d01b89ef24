// The off-screen renderer: eight screens that draw chosen characters into textures of their own
// for menus, cut-ins, pop-up faces and scripts. Each screen has its own size, camera and camera
// controller, key-light angle, light colour and clear colour. Callers take and release screens,
// list the actors they show and read the screen's texture; the render flow (Impl) prepares the
// active screens once a frame and renders them while the next frame's update runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "camera/camera_controller.h"
#include "core/graphics/camera.h"
#include "core/graphics/render_flow.h"
#include "core/graphics/render_resource.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/math/vrx_tween.h"
#include "graphics/manager/graphics_dynamic_resolution.h"
#include "graphics/scene/graphics_scene_accumulator.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace vrx {
class Actor;
class ConstantBuffer;
class GPUBuffer;
class IndexBuffer;
class MeshBatch;
class ModelInstance;
class VertexBuffer;
namespace vfx {
class Manager;
}
}  // namespace vrx

namespace tenvo::graphics {

class FXAARenderer;
class OutLineRenderer;
class SceneRenderer;
class SSAORenderer;

class OffScreenRenderer : public vrx::Singleton<OffScreenRenderer> {
 public:
  static constexpr uint32_t kScreenCount = 8;
  // Explicit slots a caller may ask for; lower slots are only given out as free ones.
  static constexpr uint32_t kFirstExplicitSlot = 4;
  static constexpr uint32_t kAnySlot = 0xFFFFFFFFu;
  // The camera is driven directly by its user (an event camera slot borrowed it): the camera
  // data is not copied into the camera.
  static constexpr uint32_t kOptionDirectCamera = 8;
  static constexpr int32_t kDrawModeActor = 0;
  static constexpr int32_t kDrawModeChara = 1;
  static constexpr uint32_t kSceneConstantBytes = 1184;
  static constexpr uint32_t kSceneConstantFloats = kSceneConstantBytes / 4;
  static constexpr uint32_t kScaleConstantBytes = 16;
  // The screen's batch: instances, bones, instances per draw, and the passes it draws.
  static constexpr uint32_t kBatchInstances = 500;
  static constexpr uint32_t kBatchBones = 1500;
  static constexpr uint32_t kBatchLimit = 128;
  static constexpr uint32_t kBatchPassMask = 15;
  // The light colour of a new screen: 1.1 times (255, 250, 238) / 255.
  static const vmath::Vector3 kDefaultLightColor;

  struct Screen {
    Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Created with the size: defaults, camera, GPU objects. False when a GPU object cannot be
    // made; the caller releases the screen again.
    bool Setup(int32_t newWidth, int32_t newHeight);
    // Back to free: lists emptied, GPU objects given to the device's deferred release.
    void Release();
    // The chara's display row pitch, the controller's step and the camera's matrices.
    void UpdateCamera(float dt);
    bool InUse() const { return created != 0; }
    // The share of the full size drawn this frame (current over full width, times the render
    // scale) and the size it gives.
    float DrawnScale() const;
    void DrawnSize(int32_t* outWidth, int32_t* outHeight) const;

    vrx::Camera camera;
    camera::Controller controller;
    camera::CameraData cameraData;
    vmath::Vector4 clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    // (elevation, azimuth) of the key light in radians.
    vrx::Tween<vrx::Vector2> lightAngle;
    vrx::Tween<vmath::Vector3> lightColor;
    vrx::MeshBatch* batch = nullptr;
    // Format 8 at the screen's size.
    vrx::RenderTarget* target = nullptr;
    vrx::ConstantBuffer* sceneConstants = nullptr;
    vrx::ConstantBuffer* scaleConstants = nullptr;
    vrx::Array<chara::Actor*> drawList;
    vrx::Array<vrx::ModelInstance*> modelList;
    // Owned; made by Setup, released by Release.
    OutLineRenderer* outline = nullptr;
    SSAORenderer* occlusion = nullptr;
    FXAARenderer* fxaa = nullptr;
    int32_t variant = 0;
    vrx::VertexBuffer* quad = nullptr;
    DynamicResolution resolution;
    int32_t width = 0;
    int32_t height = 0;
    float renderScale = 1.0f;
    float renderSecond = 1.0f;
    float effectiveScale = 1.0f;
    uint32_t options = 0;
    int32_t drawMode = kDrawModeActor;
    uint8_t created = 0;
    uint8_t active = 0;
    uint8_t releaseRequested = 0;
    uint8_t paused = 0;
    std::atomic<uint8_t> pausedSeen{0};
    // What the last preparation wrote into the scene constants (kept for the render and tests).
    float sceneFloats[kSceneConstantFloats] = {};
  };

  // {0, 0, width, height, texture}; all zero for a screen that is not in use.
  struct ScreenTexture {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    vrx::Texture* texture = nullptr;
  };

  // The render flow of the screens: the resources they share and the per-frame steps.
  class Impl : public vrx::RenderFlow {
   public:
    static constexpr uint32_t kLightCapacity = 64;
    static constexpr uint32_t kShadowSplitCount = 4;
    static constexpr uint32_t kLightIndexBytes = 576;
    // Edge-fade meshes: left fade, left and bottom fade, right fade, right and bottom fade.
    static constexpr uint32_t kEdgeFadeMeshCount = 4;
    static constexpr uint32_t kEdgeFadeVertexCount = 24;
    static constexpr uint32_t kEdgeFadeVertexFloats = 5;  // x, y, u, v, alpha
    static constexpr uint32_t kEdgeFadeIndexCount = 36;
    // The pooled targets a screen renders through: colour, depth and three G-buffer targets.
    static constexpr int32_t kColorFormat = 8;
    static constexpr int32_t kDepthFormat = 12;
    static constexpr int32_t kGBufferFormats[3] = {4, 9, 11};
    // The direction of the main directional light every screen is lit with.
    static const vmath::Vector3 kFixedLightDirection;
    // Nine float4 rows of spherical-harmonic coefficients (RGB, 0).
    static const float kFixedHarmonics[36];

    explicit Impl(OffScreenRenderer& owner) : owner_(owner) {}
    ~Impl() override;
    // The render flow without a batch of its own, with room for 64 lights and four shadow
    // splits; the empty light-index buffer, the fixed exposure texture (1 x 1, two floats of
    // 1.0) and the four edge-fade meshes with their shared index buffer. False when the device
    // cannot make them.
    bool Initialize();
    void Finalize() override;
    // Under lock A: each screen in use advances its light tweens and its camera.
    void Update(float dt) override;
    // Under lock A: pending releases, activation, and for each active screen that is drawn the
    // drawn size, key light and scene constants.
    void PrepareScreens(vrx::Renderer* renderer);
    // Under lock B: every active screen that is not paused, under the marker "OffScreen".
    void Render(vrx::Renderer* renderer) override;
    // Lists the chara in chara mode with the variant; false for a bad screen, one not in use, no
    // chara, or one already listed.
    bool AddCharaActor(uint32_t screen, chara::Actor* actor, int32_t variant);
    // The screen's camera and controller while the screen is in use, else null.
    vrx::Camera* GetCamera(uint32_t screen);
    camera::Controller* GetCameraController(uint32_t screen);
    // The field's scene renderer whose frame constants the screens start from; not owned.
    void SetFieldRenderer(SceneRenderer* renderer) { fieldRenderer_ = renderer; }
    int32_t GetActiveCount() const { return activeCount_; }
    // The key-light direction of angles (elevation, azimuth) seen from the camera's inverse view.
    static vmath::Vector3 KeyLightDirection(float elevation, float azimuth, const vmath::Matrix4& inverseView);
    // The x of the occlusion light for a variant: the right-fade variants light from the left.
    static float OcclusionLightX(int32_t variant);
    // The edge-fade mesh a variant draws with (GetEdgeFadeMesh), or -1 for the binary alpha.
    static int32_t EdgeFadeMeshOf(int32_t variant);

    // One edge-fade mesh's vertices (kEdgeFadeVertexCount x kEdgeFadeVertexFloats floats).
    static void BuildEdgeFadeVertices(bool rightFade, bool bottomFade, float* out);
    static void BuildEdgeFadeIndices(uint16_t* out);

    vrx::GPUBuffer* GetLightIndexBuffer() const { return lightIndexBuffer_; }
    vrx::Texture* GetExposureTexture() const {
      return exposureTarget_ != nullptr ? exposureTarget_->GetTexture() : nullptr;
    }
    vrx::VertexBuffer* GetEdgeFadeMesh(uint32_t index) const {
      return index < kEdgeFadeMeshCount ? edgeFadeMeshes_[index] : nullptr;
    }
    vrx::IndexBuffer* GetEdgeFadeIndices() const { return edgeFadeIndices_; }

   private:
    friend class OffScreenRenderer;
    void PrepareScreen(vrx::Renderer* renderer, Screen& screen);
    void WriteSceneConstants(Screen& screen, const vmath::Vector3& keyLight, float scale);
    void RenderScreen(vrx::Renderer* renderer, uint32_t index, Screen& screen);
    // Everything listed on the screen into its batch, built and uploaded.
    void GatherScreen(vrx::Renderer* renderer, Screen& screen);
    // The screen's batch for one pass over the geometry targets (pass 0 opaque, others transparent).
    void DrawBatchPass(vrx::Renderer* renderer, Screen& screen, uint32_t pass, uint32_t unbindCount);
    // The field's common scene resources with the screens' empty light indices and fixed exposure.
    void BindSceneResources(vrx::Renderer* renderer);
    void RenderEdgeComposite(vrx::Renderer* renderer, Screen& screen, vrx::RenderTarget* colorA, int32_t width,
                             int32_t height);
    // A chara of the releasing screen whose id another chara-mode screen lists keeps its variant.
    bool IsCharaIdListedInChara(const Screen& releasing, int32_t charaId) const;

    OffScreenRenderer& owner_;
    vrx::VertexBuffer* edgeFadeMeshes_[kEdgeFadeMeshCount] = {};
    vrx::IndexBuffer* edgeFadeIndices_ = nullptr;
    vrx::GPUBuffer* lightIndexBuffer_ = nullptr;
    vrx::RenderTarget* exposureTarget_ = nullptr;  // 1 x 1, two floats
    SceneRenderer* fieldRenderer_ = nullptr;
    // Shared by the screens: each preparation gathers one screen at a time.
    SceneAccumulator accumulator_;
    int32_t activeCount_ = 0;
  };

  OffScreenRenderer();
  // Releases the screens and deletes the render flow.
  ~OffScreenRenderer() override;
  OffScreenRenderer(const OffScreenRenderer&) = delete;
  OffScreenRenderer& operator=(const OffScreenRenderer&) = delete;

  // Takes a screen of the size: kAnySlot the first one not in use, an explicit slot must be 4-7
  // and not in use. The slot taken, or -1 (also for a size of 0 or less, or when the screen's
  // GPU objects cannot be made).
  int32_t CreateScreen(int32_t width, int32_t height, uint32_t slot);
  // Asks for the screen's release at the next preparation; nothing for a screen not in use.
  void ReleaseScreen(uint32_t screen);
  // Lists the actor in actor mode (variant 0); false for a bad screen, one not in use, no actor,
  // or one already listed.
  bool AddChara(uint32_t screen, chara::Actor* actor);
  // Takes the actor out of every screen's draw list (it is being destroyed).
  void RemoveChara(const chara::Actor* actor);
  // Start the light tweens (at once for a time of 0 or less; easing -1 keeps the stored one);
  // false for a bad screen or one not in use.
  bool SetLightAngle(uint32_t screen, float elevation, float azimuth, float time, int32_t easing);
  bool SetLightColor(uint32_t screen, const float* rgba, float time, int32_t easing);
  // The light angles at rest on 55 and 320 degrees with linear easing (under both locks); false
  // for a bad screen or one not in use.
  bool ResetLightAngle(uint32_t screen);
  void PauseScreen(uint32_t screen);
  void ResumeScreen(uint32_t screen);
  ScreenTexture GetScreenTexture(uint32_t screen);
  bool IsCharaIdInUse(int32_t charaId);
  // Whether the screen's draw list holds a chara of the id (under both locks).
  bool ScreenListsCharaId(uint32_t screen, int32_t charaId);
  // The lowest screen listing the actor (in the draw mode), or -1.
  int32_t FindScreenOfChara(const chara::Actor* actor);
  int32_t FindScreenOfCharaInMode(const chara::Actor* actor, int32_t mode);
  void SetClearColor(uint32_t screen, const float* rgba);
  // False while a screen whose pause the renderer has not seen lists the actor.
  bool IsCharaUnused(const chara::Actor* actor);
  // The minimum size steps between the full size (scale 1) and the main view's minimum ratio
  // (scale 0); the frame-time budget of the screen's resolution steps.
  void SetResolutionScale(uint32_t screen, float scale, float budget);
  void SetRenderScale(uint32_t screen, float scale, float second);
  // Sets or clears option bits of a screen in use under both locks.
  void SetOptions(uint32_t screen, uint32_t bits, bool on);
  // The field map's scene clean-up: every screen released at once.
  void ReleaseAllScreens();
  // The main view's resolution record, whose minimum ratio bounds SetResolutionScale; not owned.
  void SetMainResolution(const DynamicResolution* resolution);
  // The common resources' cube every screen lights its charas with; not owned, may be null.
  void SetDefaultEnvironment(vrx::Texture* texture);

  camera::Controller* GetCameraController(uint32_t screen) { return impl_->GetCameraController(screen); }
  // The screen record for reading on the calling thread (tests, the render flow); null for 8 or
  // more. Not locked.
  const Screen* GetScreen(uint32_t screen) const { return screen < kScreenCount ? &screens_[screen] : nullptr; }
  Impl& GetImpl() { return *impl_; }
  // Effect camera slots 1 to 8 become the eight screens' cameras, assigned under both locks.
  void AssignEffectCameras(vrx::vfx::Manager& effects);

 private:
  friend class Impl;
  Screen* InUse(uint32_t screen);

  Screen screens_[kScreenCount];
  // Always taken A before B: operations hold both, the update and preparation A, the render B,
  // so that one frame's render overlaps the next frame's update.
  plat::RecursiveMutex lockA_;
  plat::RecursiveMutex lockB_;
  const DynamicResolution* mainResolution_ = nullptr;
  vrx::Texture* defaultEnvironment_ = nullptr;
  Impl* impl_ = nullptr;
};

}  // namespace tenvo::graphics
