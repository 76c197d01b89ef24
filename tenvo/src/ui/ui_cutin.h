// Cut-ins of the game UI: small windows over the scene. A phone cut-in shows up to three
// characters for a while; a vertex-sprite cut-in shows a screen of the off-screen renderer (or a
// movie) on a sprite of four movable, coloured corners under a layout root that moves and turns.
#pragma once

#include <cstdint>

#include "core/vrx_math.h"
#include "core/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::ui {

class Cutin {
 public:
  enum Kind : int32_t { kPhone = 0, kVertexSprite = 1 };

  explicit Cutin(int32_t newId) : id(newId) {}
  Cutin(const Cutin&) = delete;
  Cutin& operator=(const Cutin&) = delete;
  virtual ~Cutin() = default;

  // Fades in over the time (0 or less: at once).
  virtual void Open(float fadeTime);
  // Fades out; the cut-in is closed once the fade has ended.
  virtual void Close(float fadeTime);
  virtual void Update(float dt);
  virtual bool IsClosed() const { return state_ == kStateClosed; }
  virtual bool IsOpen() const { return state_ == kStateOpen; }
  virtual int32_t GetKind() const = 0;
  virtual bool ContainsChara(uint32_t /*chrId*/) const { return false; }
  virtual void SetScreenActive(bool /*on*/) {}
  virtual void SetResolution(float /*scale*/, float /*second*/) {}

  int32_t id = 0;
  vrx::Tween<float> fade;

 protected:
  static constexpr int32_t kStateClosed = 0;
  static constexpr int32_t kStateOpen = 1;
  static constexpr int32_t kStateClosing = 2;
  int32_t state_ = kStateClosed;
};

class CutinPhone final : public Cutin {
 public:
  static constexpr uint32_t kMaxCharas = 3;
  using Cutin::Cutin;

  int32_t GetKind() const override { return kPhone; }
  bool ContainsChara(uint32_t chrId) const override;
  void Open(float fadeTime) override;
  // Closes by itself once its time has passed (a time of 0 or less keeps it open).
  void Update(float dt) override;

  uint8_t flag = 0;
  uint32_t charas[kMaxCharas] = {};
  uint32_t charaCount = 0;
  float time = 0.0f;

 private:
  float openFade_ = 0.0f;
  float shown_ = 0.0f;
};

class CutinVertexSprite final : public Cutin {
 public:
  static constexpr uint32_t kCornerCount = 4;

  // Takes an off-screen screen of the size type in the slot (-1: the first free one); when the
  // slot is taken, the first free one with a warning. The screen clears to opaque black.
  CutinVertexSprite(int32_t newId, int32_t sizeType, int32_t slot);
  // Frees the screen and closes the movie.
  ~CutinVertexSprite() override;

  int32_t GetKind() const override { return kVertexSprite; }
  void Update(float dt) override;
  void SetScreenActive(bool on) override;
  void SetResolution(float scale, float second) override;
  // False when a movie is already set; otherwise starts it and shows its frames over the cut-in.
  bool PlayMovie(const char* name);
  // The screen size of a size type: 1 512 x 512, 2 1024 x 1024, 3 the window's 1080 rows, any
  // other 256 x 256.
  static void GetScreenSize(int32_t sizeType, int32_t* width, int32_t* height);

  int32_t screen = -1;
  int32_t movieHandle = -1;
  vrx::Tween<vrx::Vector2> corners[kCornerCount];
  vmath::Vector4 cornerColors[kCornerCount];
  uint8_t rebuild = 0;
  vrx::Tween<vmath::Vector3> rootPosition;
  vrx::Tween<float> rootRotationZ;
  vrx::Tween<vmath::Vector3> color;
  vrx::Tween<float> alpha;
};

// Messages of the cut-ins, byte for byte.
inline constexpr char kMessageScreenInUse[] =
    "指定したスクリーンは既に使用されています。カットインのカメラを動かしたい場合は別IDを指定してください。(OFFSCREEN_ID_%d)";

}  // namespace tenvo::ui
