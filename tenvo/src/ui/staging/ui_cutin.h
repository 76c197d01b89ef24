// Cut-ins of the game UI: overlays that show characters an off-screen screen renders live. The
// phone-call window frames up to three portraits (its frames live in ui_cutin_phone.h); the
// vertex-sprite cut-in draws one screen on a free quadrilateral whose corners and corner colours
// scripts move, optionally over a movie. The game UI manager keeps them in a CutinList, steps them
// every frame and deletes the closed ones.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Texture;
namespace ui {
class Item;
class Layout;
class Sprite;
class VertexSprite;
}  // namespace ui
}  // namespace vrx

namespace tenvo {
struct ASyncLoadRequest;
}

namespace tenvo::chara {
class Actor;
}

namespace tenvo::ui {

class Cutin {
 public:
  explicit Cutin(int32_t newId) : id(newId) {}
  Cutin(const Cutin&) = delete;
  Cutin& operator=(const Cutin&) = delete;
  virtual ~Cutin() = default;

  // Begins showing; false when refused.
  virtual bool Open(float fadeTime) = 0;
  // Begins hiding; only while active.
  virtual void Close(float fadeTime) = 0;
  // Drops the screens and ends at once.
  virtual void Release() = 0;
  virtual void Update(float dt) = 0;
  // Finished: the list deletes it.
  virtual bool IsClosed() const = 0;
  // Between a successful open and the next close.
  virtual bool IsActive() const = 0;
  virtual bool IsVertexSprite() const = 0;
  virtual bool UsesChara(const chara::Actor* chara) const = 0;
  // The image of its screen; the render device's default texture without one.
  virtual vrx::Texture* GetTexture() const = 0;
  // Stops or resumes rendering its screen.
  virtual void SetPaused(bool paused) = 0;
  virtual void SetResolutionScale(float scale, float budget) = 0;

  int32_t id = 0;
};

// The display values a cut-in sizes its screen by: the output's width over height and the render
// scale (render resolution over 1920 x 1080). An output aspect or render scale of 0 is unknown.
struct CutinDisplay {
  float aspect = 0.0f;
  float renderScaleX = 1.0f;
  float renderScaleY = 1.0f;
};
// The display as the framework's UI manager keeps it (its render area against 1920 x 1080).
CutinDisplay GetCutinDisplay();
// The render device's default texture, which a cut-in without a screen hands out.
vrx::Texture* GetCutinDefaultTexture();
// An off-screen screen of the size on the requested one (-1: any free one); a requested screen in
// use falls back to any free one with the in-use warning. -1 when there is none.
int32_t TakeCutinScreen(int32_t width, int32_t height, int32_t requested);

class CutinFrame;

// The phone-call window: layout 83 ("layout/cutin.lay", loaded on the loading thread) with one
// framed portrait per character found on the field. Opened by the open command, closed by the
// close commands; it reports closed once its "close" clip and every frame's fade-out are over.
class CutinPhone final : public Cutin {
 public:
  static constexpr uint32_t kMaxCharas = 3;
  static constexpr int32_t kLayoutId = 83;
  enum State : int32_t { kIdle = 0, kLoad = 1, kOpen = 2, kShown = 3, kClose = 4, kClosed = 5, kStateCount = 6 };

  CutinPhone(int32_t newId, int32_t requested);
  // Releases the frames and the layout instance, and hands the load request back.
  ~CutinPhone() override;

  // Refused while open or shown; the fade time is not used.
  bool Open(float fadeTime) override;
  void Close(float fadeTime) override;
  void Release() override;
  void Update(float dt) override;
  bool IsClosed() const override { return stateMachine.GetCurrentState() == kClosed; }
  bool IsActive() const override { return active; }
  bool IsVertexSprite() const override { return false; }
  bool UsesChara(const chara::Actor* chara) const override;
  // The texture of the screen the first frame holds (which may be a fall-back screen).
  vrx::Texture* GetTexture() const override;
  void SetPaused(bool) override {}
  void SetResolutionScale(float scale, float budget) override;

  // The inner frame of character index i of `count`: "inner_frame1" alone, else "inner_frame%d"
  // with 0 and 2 for two, 0, 1 and 2 for three; that number is the frame's side.
  static int32_t GetSide(uint32_t index, uint32_t count);

  vrx::StateMachine<CutinPhone, kStateCount> stateMachine;
  ASyncLoadRequest* loadRequest = nullptr;
  vrx::ui::Layout* layout = nullptr;  // owned
  // Monotone copies of the inner frames, made on demand under them (the layout owns them).
  vrx::ui::Sprite* monoFrames[kMaxCharas] = {};
  uint32_t charas[kMaxCharas] = {};
  uint32_t charaCount = 0;
  CutinFrame* frames[kMaxCharas] = {};  // owned
  uint32_t frameCount = 0;
  float scale = 1.0f;
  bool active = false;
  bool monotone = false;
  int32_t requestedScreen = -1;

 private:
  // Whether the layout load has come to an end, loaded or not.
  bool LoadEnded() const;
  void Instantiate();
  void BuildFrames();
  void UpdateMonoFrames();
  void ReleaseFrames();
  vrx::ui::Item* FindInnerFrame(uint32_t index) const;
  static void StateIdle(CutinPhone* self, float dt);
  static void StateLoad(CutinPhone* self, float dt);
  static void StateOpen(CutinPhone* self, float dt);
  static void StateShown(CutinPhone* self, float dt);
  static void StateClose(CutinPhone* self, float dt);
  static void StateClosed(CutinPhone* self, float dt);
};

class CutinVertexSprite final : public Cutin {
 public:
  static constexpr uint32_t kCornerCount = 4;
  enum State : int32_t { kIdle = 0, kOpening = 1, kOpen = 2, kClosing = 3, kClosed = 4, kStateCount = 5 };

  // Takes an off-screen screen of the size kind on the requested screen (-1: any free one); a
  // requested screen in use falls back to a free one with a warning.
  CutinVertexSprite(int32_t newId, int32_t sizeKind, int32_t requested);
  // Releases the screen and the movie, then the layout instance.
  ~CutinVertexSprite() override;

  bool Open(float fadeTime) override;
  void Close(float fadeTime) override;
  void Release() override;
  void Update(float dt) override;
  bool IsClosed() const override { return stateMachine.GetCurrentState() == kClosed; }
  bool IsActive() const override { return active; }
  bool IsVertexSprite() const override { return true; }
  bool UsesChara(const chara::Actor* chara) const override;
  vrx::Texture* GetTexture() const override;
  void SetPaused(bool paused) override;
  void SetResolutionScale(float scale, float budget) override;
  // False when a movie is set already or cannot be played; otherwise the movie plays behind the
  // characters, whose screen then clears to transparent.
  bool PlayMovie(const char* name);

  // The screen size of a size kind on the display: 1 512², 2 1024², 3 1920 x 1080, else 256²;
  // the side across the output's aspect widened to it, then times the render scale.
  static void GetScreenSize(int32_t sizeKind, const CutinDisplay& display, int32_t* width, int32_t* height);

  vrx::Tween<vmath::Vector3> corners[kCornerCount];
  vmath::Vector4 cornerColors[kCornerCount];
  vrx::StateMachine<CutinVertexSprite, kStateCount> stateMachine;
  vrx::ui::Layout* layout = nullptr;  // owned
  vrx::ui::VertexSprite* screenSprite = nullptr;
  vrx::ui::VertexSprite* movieSprite = nullptr;
  int32_t movieHandle = -1;
  int32_t screen = -1;
  bool meshDirty = true;
  bool active = false;
  int32_t requestedScreen = -1;

 private:
  void ReleaseResources();
  void RebuildMesh();
  static void StateIdle(CutinVertexSprite* self, float dt);
  static void StateOpening(CutinVertexSprite* self, float dt);
  static void StateOpen(CutinVertexSprite* self, float dt);
  static void StateClosing(CutinVertexSprite* self, float dt);
  static void StateClosed(CutinVertexSprite* self, float dt);
};

// The game UI manager's cut-ins, owned, in creation order, ids unique.
class CutinList {
 public:
  CutinList() = default;
  CutinList(const CutinList&) = delete;
  CutinList& operator=(const CutinList&) = delete;
  ~CutinList() { DeleteAll(); }

  // False when the id is in use. Kind 0 adds a phone, kind 1 a vertex-sprite cut-in, any other
  // kind nothing.
  bool Create(int32_t id, int32_t kind, int32_t sizeKind, int32_t requestedScreen);
  Cutin* Find(int32_t id) const;
  void DeleteAll();
  // Places the screen camera of a vertex-sprite cut-in at the chara's position plus the offset,
  // turned by the angles (radians; the yaw added to the chara's), at once. False without such a
  // cut-in.
  bool SetCamera(int32_t id, chara::Actor* chara, const vmath::Vector3& offset, const vmath::Vector3& angles,
                 float distance);
  // Deletes every cut-in that shows the chara, so that none keeps a pointer to it.
  void DeleteUsing(const chara::Actor* chara);
  // Steps every cut-in; one that reports closed is deleted.
  void Update(float dt);
  uint32_t GetCount() const { return items_.GetCount(); }
  // The cut-in at a position of the creation order; null past the end.
  Cutin* GetAt(uint32_t i) const { return i < items_.GetCount() ? items_[i] : nullptr; }

 private:
  vrx::Array<Cutin*> items_;
};

// Messages of the cut-ins, byte for byte.
inline constexpr char kMessageScreenInUse[] =
    "指定したスクリーンは既に使用されています。カットインのカメラを動かしたい場合は別IDを指定してください。(OFFSCREEN_ID_%d)";

}  // namespace tenvo::ui
