// The off-screen renderer: eight screens that draw chosen characters into textures of their own
// (the cut-ins of the game UI show them). This is the part the script commands drive: taking and
// releasing a screen, its draw list, clear colour, light colour, camera, resolution and whether it
// renders. The drawing itself comes with the game scene renderer.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_singleton.h"
#include "core/vrx_tween.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::chara {
class Actor;
}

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
  };

  OffScreenRenderer();
  OffScreenRenderer(const OffScreenRenderer&) = delete;
  OffScreenRenderer& operator=(const OffScreenRenderer&) = delete;

  // Takes a screen of the size: slot -1 the first free one, an explicit slot must be 4-7 and free.
  // The slot taken, or -1. A new screen renders, clears to opaque black and has a white light.
  int32_t CreateScreen(int32_t width, int32_t height, int32_t slot);
  // Frees the screen and forgets its characters; nothing for a free or bad slot.
  void ReleaseScreen(int32_t screen);
  // Adds the character to the screen's draw list once.
  void AddChara(int32_t screen, chara::Actor* actor);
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

 private:
  Screen* Find(int32_t screen);

  Screen screens_[kScreenCount];
  // Taken in this order against the rendering thread: the screen lock guards which screens exist,
  // the parameter lock their values.
  plat::Mutex screenLock_;
  plat::Mutex parameterLock_;
};

}  // namespace tenvo::graphics
