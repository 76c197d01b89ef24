// The off-screen renderer: eight screens that draw chosen characters into textures of their own
// (the cut-ins of the game UI show them). The script commands drive taking and releasing a
// screen, its draw list, clear colour, light colour, camera, resolution and whether it renders.
// Its render flow (Impl) holds what the screens share and renders each screen's target every
// frame; the scene passes that draw the characters into it come with the game scene renderer.
#pragma once

#include <cstdint>

#include "core/graphics/camera.h"
#include "core/graphics/render_flow.h"
#include "core/graphics/render_resource.h"
#include "core/vrx_array.h"
#include "core/vrx_singleton.h"
#include "core/vrx_tween.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

namespace vrx {
class GPUBuffer;
class IndexBuffer;
class VertexBuffer;
namespace vfx {
class Manager;
}
}  // namespace vrx

namespace tenvo::graphics {

class OffScreenRenderer : public vrx::Singleton<OffScreenRenderer> {
 public:
  static constexpr int32_t kScreenCount = 8;
  // Explicit slots a caller may ask for; lower slots are only given out as free ones.
  static constexpr int32_t kFirstExplicitSlot = 4;

  struct Screen {
    uint8_t active = 0;
    uint8_t paused = 0;
    int32_t width = 0;
    int32_t height = 0;
    vmath::Vector4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    vrx::Tween<vmath::Vector3> lightColor;
    float resolutionScale = 1.0f;
    float resolutionSecond = 0.0f;
    // The camera: a point, Euler angles in radians and the distance it keeps back from the point.
    vmath::Vector3 cameraPosition{0.0f, 0.0f, 0.0f};
    vmath::Vector3 cameraRotation{0.0f, 0.0f, 0.0f};
    float cameraDistance = 0.0f;
    vrx::Array<chara::Actor*> charas;
    // The mode the last character was added with.
    int32_t mode = 0;
    // The effect manager draws the screen's effect layers with this camera.
    vrx::Camera camera;
    // Format 8 at the screen's size, made with the screen; owned (a copy from GetScreen is not).
    vrx::RenderTarget* target = nullptr;
  };

  // The render flow of the screens: the resources they share and the per-frame render.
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

    explicit Impl(OffScreenRenderer& owner) : owner_(owner) {}
    ~Impl() override;
    // The render flow without a batch of its own, with room for 64 lights and four shadow
    // splits; the empty light-index buffer, the fixed exposure texture (1 x 1, two floats of
    // 1.0) and the four edge-fade meshes with their shared index buffer. False when the device
    // cannot make them.
    bool Initialize();
    void Finalize() override;
    // Under the parameter lock: every screen that is active, not paused and has characters
    // takes its temporary targets from the graphics manager's pool, clears them (depth to 0),
    // clears its own target to its clear colour and gives the targets back.
    void Render(vrx::Renderer* renderer) override;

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
    void RenderScreen(vrx::Renderer* renderer, Screen& screen);

    OffScreenRenderer& owner_;
    vrx::VertexBuffer* edgeFadeMeshes_[kEdgeFadeMeshCount] = {};
    vrx::IndexBuffer* edgeFadeIndices_ = nullptr;
    vrx::GPUBuffer* lightIndexBuffer_ = nullptr;
    vrx::RenderTarget* exposureTarget_ = nullptr;  // 1 x 1, two floats
  };

  OffScreenRenderer();
  // Releases the screens' targets and deletes the render flow.
  ~OffScreenRenderer() override;
  OffScreenRenderer(const OffScreenRenderer&) = delete;
  OffScreenRenderer& operator=(const OffScreenRenderer&) = delete;

  // Takes a screen of the size: slot -1 the first free one, an explicit slot must be 4-7 and free.
  // The slot taken, or -1. A new screen renders, clears to opaque black and has a white light.
  int32_t CreateScreen(int32_t width, int32_t height, int32_t slot);
  // Frees the screen and forgets its characters; nothing for a free or bad slot.
  void ReleaseScreen(int32_t screen);
  // Adds the character to the screen's draw list once, records the mode on the screen and shows
  // the character in that mode (its off-screen variant cleared first). False for a bad or free
  // screen, no character, or one already listed.
  bool AddChara(int32_t screen, chara::Actor* actor, int32_t mode);
  // Takes the character out of every screen's draw list (it is being destroyed).
  void RemoveChara(const chara::Actor* actor);
  void PauseScreen(int32_t screen);
  void ResumeScreen(int32_t screen);
  void SetClearColor(int32_t screen, float red, float green, float blue, float alpha);
  // Eases the light colour; false for a screen number of 8 or more.
  bool SetLightColor(uint32_t screen, const vmath::Vector3& color, float time, int32_t easing);
  // Eases an active screen's light colour back to the default light (at once for a time of 0 or
  // less; easing -1 keeps the screen's easing); false for a free or bad slot.
  bool ResetLightColor(int32_t screen, float time, int32_t easing);
  // The scale is clamped to 0..1.
  void SetResolutionScale(int32_t screen, float scale, float second);
  void SetCamera(int32_t screen, const vmath::Vector3& position, const vmath::Vector3& rotation, float distance);
  // Advances the light tweens.
  void Update(float dt);

  // A copy of the screen's values under the locks; false for a free or bad slot.
  bool GetScreen(int32_t screen, Screen* out);
  bool IsScreenActive(int32_t screen);

  Impl& GetImpl() { return *impl_; }
  // Effect camera slots 1 to 8 become the eight screens' cameras, assigned under both locks.
  void AssignEffectCameras(vrx::vfx::Manager& effects);

 private:
  Screen* Find(int32_t screen);
  // Drops the screen's target and resets the screen to free.
  static void Clear(Screen& screen);

  Screen screens_[kScreenCount];
  // Taken in this order against the rendering thread: the screen lock guards which screens exist,
  // the parameter lock their values.
  plat::Mutex screenLock_;
  plat::Mutex parameterLock_;
  Impl* impl_ = nullptr;
};

}  // namespace tenvo::graphics
