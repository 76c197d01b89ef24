/*
 * Keeps the cut-ins in an owning list and runs the vertex-sprite kind, which draws the image of an
 * off-screen screen on a quad with movable corners. Its constructor takes the screen and hangs a
 * sprite under a new layout; its Update advances the corner tweens, refills the mesh if it is
 * marked dirty, then steps the state machine. Open and Close start a fade of the layout root's
 * alpha, and the opening and closing states wait for that fade. When closing ends, screen and
 * movie are let go and the state becomes closed, which makes CutinList::Update delete the object.
 */
#include "ui/staging/ui_cutin.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_vertex_sprite.h"
#include "core/video/video_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"

namespace tenvo::ui {
namespace {

using graphics::OffScreenRenderer;

constexpr float kCutinWideAspect = 1.7777778f;
constexpr float kCutinDesignWidth = 1920.0f;
constexpr float kCutinDesignHeight = 1080.0f;
constexpr uint32_t kLayoutGroupMask = 1;
// The quad's vertices 0 to 3 are corners 2, 3, 1 and 0.
constexpr uint32_t kVertexCorner[CutinVertexSprite::kCornerCount] = {2, 3, 1, 0};
// Through kVertexCorner the two triangles are corners 2, 0, 3 and 3, 0, 1: they share the diagonal
// from corner 0 to corner 3.
constexpr uint16_t kQuadIndices[6] = {0, 3, 1, 1, 3, 2};
constexpr int32_t kVertexColorShader = 3;
constexpr int32_t kPivotCentre = 8;

// The requested screen as the in-use warning numbers it.
int32_t WarnedScreenNumber(int32_t requested) { return requested == -1 ? -5 : requested - 4; }

// A fresh sprite of the cut-in's quad: unit size, alpha from the root, centred, mesh of the flags.
vrx::ui::VertexSprite* NewQuadSprite(uint32_t meshFlags) {
  auto* sprite = new vrx::ui::VertexSprite;
  sprite->width = 1.0f;
  sprite->height = 1.0f;
  sprite->flags |= vrx::ui::kItemFlagAlphaFromParent;
  sprite->spriteFlags &= ~vrx::ui::kSpriteFlagSizeFromRect;
  sprite->pivot = kPivotCentre;
  // Sixteen floats cover the largest attribute, four colours of four floats. The quad is collapsed
  // to a point until RebuildMesh writes real corners.
  const float zeros[4 * 4] = {};
  sprite->SetMesh(CutinVertexSprite::kCornerCount, 6, meshFlags, zeros, zeros, zeros, kQuadIndices);
  return sprite;
}

// Shows the texture, or clears (with the framework's warning) when there is none.
void ShowTexture(vrx::ui::Sprite* sprite, vrx::Texture* texture) { sprite->SetTexture(texture, false); }

// A new alpha leg from the current value: at once for a time of 0 or less.
void FadeAlpha(vrx::Tween<float>& alpha, float target, float time) {
  // The jump comes before start is read, so start and target are then equal. Otherwise the leg
  // begins at the value reached so far: closing at alpha 0.4 fades from 0.4, not from 1.
  if (time <= 0.0f) alpha.current = target;
  alpha.start = alpha.current;
  alpha.target = target;
  alpha.duration = time;
  alpha.elapsed = 0.0f;
  alpha.easing = vrx::kEasingLinear;
}

}  // namespace

CutinDisplay GetCutinDisplay() {
  CutinDisplay display;
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Without a manager the aspect stays 0, which GetScreenSize takes as unknown.
  if (ui == nullptr) return display;
  display.renderScaleX = static_cast<float>(ui->screenScaleX);
  display.renderScaleY = static_cast<float>(ui->screenScaleY);
  if (ui->screenScaleY > 0.0) {
    // Screen scales of 1 and 1.25 give 1920 / 1350, about 1.422; equal scales give 16:9.
    display.aspect = static_cast<float>((kCutinDesignWidth * ui->screenScaleX) / (kCutinDesignHeight * ui->screenScaleY));
  }
  return display;
}

vrx::Texture* GetCutinDefaultTexture() {
  const vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  // Null without a device, so a cut-in's GetTexture can return null too.
  return device != nullptr ? device->GetWhiteTexture() : nullptr;
}

int32_t TakeCutinScreen(int32_t width, int32_t height, int32_t requested) {
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  if (renderer == nullptr) return -1;
  int32_t screen = renderer->CreateScreen(width, height, static_cast<uint32_t>(requested));
  // A negative index is a refusal. The warning is logged whether or not the second attempt finds a
  // slot, and that attempt's result is returned as it is.
  if (screen < 0) {
    screen = renderer->CreateScreen(width, height, OffScreenRenderer::kAnySlot);
    VRX_LOG(2, kMessageScreenInUse, WarnedScreenNumber(requested));
  }
  return screen;
}

// ---------------------------------------------------------------------------------------------
// The list.

bool CutinList::Create(int32_t id, int32_t kind, int32_t sizeKind, int32_t requestedScreen) {
  // Find stops at the first match, so a second cut-in with the same id could not be reached by id.
  if (Find(id) != nullptr) return false;
  if (kind == 0) {
    items_.PushBack(new CutinPhone(id, requestedScreen));
  } else if (kind == 1) {
    items_.PushBack(new CutinVertexSprite(id, sizeKind, requestedScreen));
  }
  // True says that the id was free, not that something was added: kind 2 returns true and a later
  // Find still gives null.
  return true;
}

Cutin* CutinList::Find(int32_t id) const {
  for (Cutin* cutin : items_) {
    if (cutin->id == id) return cutin;
  }
  return nullptr;
}

void CutinList::DeleteAll() {
  for (Cutin* cutin : items_) delete cutin;
  // Clearing drops the pointers just deleted; the list stays usable afterwards.
  items_.Clear();
}

void CutinList::DeleteUsing(const chara::Actor* chara) {
  // The index moves on only past an element that stays. When item 0 of three is erased, the old
  // item 1 slides to position 0 and is tested there next.
  for (uint64_t i = 0; i < items_.GetCount();) {
    if (items_[i]->UsesChara(chara)) {
      delete items_[i];
      items_.Erase(items_.GetData() + i);
    } else {
      ++i;
    }
  }
}

bool CutinList::SetCamera(int32_t id, chara::Actor* chara, const vmath::Vector3& offset,
                          const vmath::Vector3& angles, float distance) {
  Cutin* cutin = Find(id);
  // The type test has to precede the cast below: a phone has no single screen member to read.
  if (cutin == nullptr || !cutin->IsVertexSprite()) return false;
  const int32_t screen = static_cast<CutinVertexSprite*>(cutin)->screen;
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  camera::Controller* controller =
      renderer != nullptr && screen >= 0 ? renderer->GetImpl().GetCameraController(static_cast<uint32_t>(screen))
                                         : nullptr;
  // The result tells whether such a cut-in exists, not whether its camera moved, so a missing
  // screen, controller or chara still gives true.
  if (controller == nullptr || chara == nullptr) return true;
  controller->SetDistance(distance, 0.0f, 0);
  // The offset is added along the world axes; it does not turn with the chara, unlike the yaw
  // below.
  controller->MoveTo(chara->GetTransform()->position + offset, 0.0f, 0);
  const float yaw = angles.y + chara->GetYaw();
  // Each angle becomes a quaternion about one axis from its half angle: a pitch of pi / 2 gives
  // (0.707, 0, 0, 0.707).
  controller->RotatePitchTo(vmath::Quat(std::sin(angles.x * 0.5f), 0.0f, 0.0f, std::cos(angles.x * 0.5f)), 0.0f, 0);
  controller->RotateYawTo(vmath::Quat(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)), 0.0f, 0);
  controller->RotateRollTo(vmath::Quat(0.0f, 0.0f, std::sin(angles.z * 0.5f), std::cos(angles.z * 0.5f)), 0.0f, 0);
  return true;
}

void CutinList::Update(float dt) {
  for (Cutin** it = items_.begin(); it != items_.end();) {
    (*it)->Update(dt);
    // Tested after the step, so a cut-in that reports closed at the end of its own step goes in
    // this same pass. Erase hands back the next position, hence no increment on that path.
    if ((*it)->IsClosed()) {
      delete *it;
      it = items_.Erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The vertex-sprite cut-in.

void CutinVertexSprite::GetScreenSize(int32_t sizeKind, const CutinDisplay& display, int32_t* width,
                                      int32_t* height) {
  int32_t w = 256;
  int32_t h = 256;
  switch (sizeKind) {
    case 1: w = h = 512; break;
    case 2: w = h = 1024; break;
    case 3: w = 1920; h = 1080; break;
    default: break;
  }
  // Without a known output or render scale the size kind's own size stands (no division by 0).
  if (display.aspect > 0.0f && display.renderScaleX > 0.0f && display.renderScaleY > 0.0f) {
    // One side is replaced whatever the size kind gave it: an aspect of 1.6 sets the height to
    // 1920 / 1.6 = 1200, an aspect of 2 sets the width to 2 * 1080 = 2160.
    if (display.aspect < kCutinWideAspect) {
      h = static_cast<int32_t>(kCutinDesignWidth / display.aspect);
    } else {
      w = static_cast<int32_t>(display.aspect * kCutinDesignHeight);
    }
    // From design units to render pixels, fractions dropped: kind 3 on a 16:9 output with both
    // scales at 0.5 ends as 960 x 540.
    w = static_cast<int32_t>(static_cast<float>(w) * display.renderScaleX);
    h = static_cast<int32_t>(static_cast<float>(h) * display.renderScaleY);
  }
  *width = w;
  *height = h;
}

CutinVertexSprite::CutinVertexSprite(int32_t newId, int32_t sizeKind, int32_t requested)
    : Cutin(newId), requestedScreen(requested) {
  for (uint32_t i = 0; i < kCornerCount; ++i) {
    // Bit 0 of the index picks x and bit 1 picks y: corners 0 to 3 start at (0, 0), (1024, 0), (0,
    // 1024) and (1024, 1024).
    corners[i].Set(vmath::Vector3((i & 1) != 0 ? 1024.0f : 0.0f, (i & 2) != 0 ? 1024.0f : 0.0f, 0.0f));
    cornerColors[i] = vmath::Vector4(1.0f, 1.0f, 1.0f, 1.0f);
  }
  stateMachine.user = this;
  stateMachine.states[kIdle] = StateIdle;
  stateMachine.states[kOpening] = StateOpening;
  stateMachine.states[kOpen] = StateOpen;
  stateMachine.states[kClosing] = StateClosing;
  stateMachine.states[kClosed] = StateClosed;
  stateMachine.Reset(kIdle);

  OffScreenRenderer::ScreenTexture image;
  int32_t width = 0;
  int32_t height = 0;
  GetScreenSize(sizeKind, GetCutinDisplay(), &width, &height);
  screen = TakeCutinScreen(width, height, requested);
  // If no screen was to be had, the sprite and layout are still made, so opening and closing run
  // their course with no live image.
  if (OffScreenRenderer* renderer = OffScreenRenderer::GetInstance(); renderer != nullptr && screen >= 0) {
    static constexpr float kOpaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Opaque, so the screen hides what lies behind the quad; PlayMovie changes this to
    // transparent.
    renderer->SetClearColor(static_cast<uint32_t>(screen), kOpaqueBlack);
    image = renderer->GetScreenTexture(static_cast<uint32_t>(screen));
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(0, kLayoutGroupMask, false) : nullptr;
  screenSprite = NewQuadSprite(vrx::ui::kVertexSpriteTexcoords | vrx::ui::kVertexSpriteColors);
  screenSprite->shader = kVertexColorShader;
  screenSprite->UpdateMaterial();
  ShowTexture(screenSprite, image.texture);
  screenSprite->textureRect = vmath::Vector4(image.x, image.y, image.width, image.height);
  if (layout != nullptr) {
    layout->root->AddChild(screenSprite, nullptr);
  }
  meshDirty = true;
}

CutinVertexSprite::~CutinVertexSprite() {
  // Has to come first: it clears textures through the sprite pointers, which are no longer valid
  // once the layout has taken its tree down.
  ReleaseResources();
  if (layout != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
  } else {
    // Without a layout the sprites were never adopted by a tree.
    delete screenSprite;
    delete movieSprite;
  }
  layout = nullptr;
}

bool CutinVertexSprite::Open(float fadeTime) {
  if (layout != nullptr) {
    // The fade starts from 0 even if the cut-in is already showing, so a repeated Open restarts it
    // instead of being refused.
    layout->root->alpha.Set(0.0f);
    FadeAlpha(layout->root->alpha, 1.0f, fadeTime);
  }
  stateMachine.Reset(kOpening);
  active = true;
  return true;
}

void CutinVertexSprite::Close(float fadeTime) {
  // Before an Open, or on a second Close, nothing happens; a running fade-out is not started anew.
  if (!active) return;
  active = false;
  if (layout != nullptr) FadeAlpha(layout->root->alpha, 0.0f, fadeTime);
  stateMachine.ChangeState(kClosing);
}

void CutinVertexSprite::Release() {
  // No fade here: the screen goes at once, and the destructor's own call to ReleaseResources later
  // finds nothing left to free.
  ReleaseResources();
  stateMachine.ChangeState(kClosed);
}

void CutinVertexSprite::Update(float dt) {
  for (vrx::Tween<vmath::Vector3>& corner : corners) {
    // The step that ends a tween still marks the mesh, so the final position gets drawn. A corner
    // or colour written without a running tween marks nothing: the writer has to set meshDirty.
    if (corner.elapsed < corner.duration) {
      corner.Update(dt);
      meshDirty = true;
    }
  }
  // Done before the state step, since that step may release the screen whose size the mesh is
  // computed from.
  if (meshDirty) {
    RebuildMesh();
    meshDirty = false;
  }
  stateMachine.Update(dt);
}

bool CutinVertexSprite::UsesChara(const chara::Actor* chara) const {
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  if (chara == nullptr || renderer == nullptr || screen < 0 ||
      screen >= static_cast<int32_t>(OffScreenRenderer::kScreenCount)) {
    return false;
  }
  // Matched by id in the renderer's own list for the screen. Once the screen is released the
  // answer is false, so DeleteUsing passes this cut-in over.
  return renderer->ScreenListsCharaId(static_cast<uint32_t>(screen), static_cast<int32_t>(chara->chrId));
}

vrx::Texture* CutinVertexSprite::GetTexture() const {
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  if (renderer == nullptr || screen < 0) return GetCutinDefaultTexture();
  return renderer->GetScreenTexture(static_cast<uint32_t>(screen)).texture;
}

void CutinVertexSprite::SetPaused(bool paused) {
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  if (renderer == nullptr || screen < 0) return;
  if (paused) {
    renderer->PauseScreen(static_cast<uint32_t>(screen));
  } else {
    renderer->ResumeScreen(static_cast<uint32_t>(screen));
  }
}

void CutinVertexSprite::SetResolutionScale(float scale, float budget) {
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  if (renderer != nullptr && screen >= 0) renderer->SetResolutionScale(static_cast<uint32_t>(screen), scale, budget);
}

bool CutinVertexSprite::PlayMovie(const char* name) {
  // One movie at a time: the handle stays taken until ReleaseResources, even if playback has
  // ended.
  if (movieHandle != -1) return false;
  vrx::video::Manager* video = vrx::video::Manager::GetInstance();
  if (video == nullptr) return false;
  // Kept in a local until it is known to be valid, so a failed start leaves movieHandle at -1 and
  // another movie can be tried.
  const int32_t handle = video->Play(name, 1);
  if (handle < 0) return false;
  movieHandle = handle;
  if (movieSprite == nullptr) {
    movieSprite = NewQuadSprite(vrx::ui::kVertexSpriteTexcoords);
    movieSprite->UpdateMaterial();
    if (layout != nullptr) layout->root->AddChild(movieSprite, screenSprite);
    // The new sprite's mesh is still all zeros; the next Update fills it with the same quad as the
    // screen sprite.
    meshDirty = true;
  }
  vrx::video::Player* player = video->GetPlayer(movieHandle);
  vrx::Texture* movieTexture = player != nullptr ? player->GetTexture() : nullptr;
  ShowTexture(movieSprite, movieTexture);
  movieSprite->textureRect = vmath::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
  if (movieTexture != nullptr) {
    const vrx::TextureDesc& desc = movieTexture->GetDesc();
    movieSprite->textureRect = vmath::Vector4(0.0f, 0.0f, static_cast<float>(desc.width), static_cast<float>(desc.height));
  }
  if (OffScreenRenderer* renderer = OffScreenRenderer::GetInstance(); renderer != nullptr && screen >= 0) {
    static constexpr float kTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // With the opaque clear colour the screen image would cover the movie; now the movie shows
    // wherever no character is drawn.
    renderer->SetClearColor(static_cast<uint32_t>(screen), kTransparent);
  }
  if (player != nullptr) player->Play();
  return true;
}

void CutinVertexSprite::ReleaseResources() {
  // Textures are dropped before the screen and the movie that provide them. Each handle goes back
  // to -1, so this may run several times, as it does when closing is followed by the destructor.
  if (screenSprite != nullptr) screenSprite->ClearTexture();
  if (movieSprite != nullptr) movieSprite->ClearTexture();
  if (screen >= 0) {
    if (OffScreenRenderer* renderer = OffScreenRenderer::GetInstance()) {
      renderer->ReleaseScreen(static_cast<uint32_t>(screen));
    }
    screen = -1;
  }
  if (movieHandle != -1) {
    if (vrx::video::Manager* video = vrx::video::Manager::GetInstance()) video->Close(movieHandle);
    movieHandle = -1;
  }
}

void CutinVertexSprite::RebuildMesh() {
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  if (renderer == nullptr || screen < 0) return;
  const OffScreenRenderer::ScreenTexture image = renderer->GetScreenTexture(static_cast<uint32_t>(screen));
  const CutinDisplay display = GetCutinDisplay();
  // A texture or render scale of 0 would divide by zero: the mesh stays as it was.
  if (image.width <= 0.0f || image.height <= 0.0f || display.renderScaleX <= 0.0f || display.renderScaleY <= 0.0f) {
    return;
  }
  // The texture's size in design units: 960 pixels at a render scale of 0.5 span 1920. The quad is
  // thus a window onto the image and does not squeeze all of it in; a quad 1024 wide shows 1024 /
  // 1920, about 53 percent, of the width.
  const float dx = image.width / display.renderScaleX;
  const float dy = image.height / display.renderScaleY;
  float minX = corners[0].current.x;
  float minY = corners[0].current.y;
  for (const vrx::Tween<vmath::Vector3>& corner : corners) {
    minX = std::fmin(minX, corner.current.x);
    minY = std::fmin(minY, corner.current.y);
  }
  float positions[kCornerCount * 3];
  float coordinates[kCornerCount * 2];
  float colors[kCornerCount * 4];
  float meanU = 0.0f;
  float meanV = 0.0f;
  for (uint32_t v = 0; v < kCornerCount; ++v) {
    const vmath::Vector3& p = corners[kVertexCorner[v]].current;
    const vmath::Vector4& c = cornerColors[kVertexCorner[v]];
    positions[v * 3 + 0] = p.x;
    positions[v * 3 + 1] = p.y;
    positions[v * 3 + 2] = p.z;
    coordinates[v * 2 + 0] = (p.x - minX) / dx;
    // V runs against y: the corner with the smallest y gets v = 1.
    coordinates[v * 2 + 1] = 1.0f - (p.y - minY) / dy;
    meanU += coordinates[v * 2 + 0];
    meanV += coordinates[v * 2 + 1];
    colors[v * 4 + 0] = c.x;
    colors[v * 4 + 1] = c.y;
    colors[v * 4 + 2] = c.z;
    colors[v * 4 + 3] = c.w;
  }
  // Keeps the screen's centre at the quad's centre whatever its shape.
  const float shiftU = 0.5f - meanU / static_cast<float>(kCornerCount);
  const float shiftV = 0.5f - meanV / static_cast<float>(kCornerCount);
  // The starting 1024 x 1024 quad on a 1920 x 1080 image at scale 1 has u from 0 to 0.533, mean
  // 0.267; the shift of 0.233 makes it 0.233 to 0.767, centred on 0.5.
  for (uint32_t v = 0; v < kCornerCount; ++v) {
    coordinates[v * 2 + 0] += shiftU;
    coordinates[v * 2 + 1] += shiftV;
  }
  // Both sprites get the same positions and texture coordinates, so the movie stays aligned with
  // the screen image. The movie's mesh was made without colours, hence the test below.
  for (vrx::ui::VertexSprite* sprite : {screenSprite, movieSprite}) {
    if (sprite == nullptr) continue;
    if (float* out = sprite->GetPositions()) std::copy(positions, positions + kCornerCount * 3, out);
    if (float* out = sprite->GetTexcoords()) std::copy(coordinates, coordinates + kCornerCount * 2, out);
    if (sprite == screenSprite) {
      if (float* out = sprite->GetColors()) std::copy(colors, colors + kCornerCount * 4, out);
    }
    sprite->verticesDirty = true;
  }
}

void CutinVertexSprite::StateIdle(CutinVertexSprite*, float) {}

void CutinVertexSprite::StateOpening(CutinVertexSprite* self, float) {
  if (self->layout == nullptr) {
    self->stateMachine.ChangeState(kOpen);
    return;
  }
  // The layout becomes visible here and not in Open, so a Close that arrives before the first step
  // leaves it unseen; StateClosing allows for that.
  if (self->stateMachine.GetFramesInState() == 0) self->layout->visible = 1;
  if (self->layout->root->alpha.IsFinished()) self->stateMachine.ChangeState(kOpen);
}

void CutinVertexSprite::StateOpen(CutinVertexSprite*, float) {}

void CutinVertexSprite::StateClosing(CutinVertexSprite* self, float) {
  // A layout never shown (closed before its opening ran) is not stepped, so its fade would never end.
  if (self->layout == nullptr || self->layout->visible == 0 || self->layout->root->alpha.IsFinished()) {
    self->ReleaseResources();
    self->stateMachine.ChangeState(kClosed);
  }
}

void CutinVertexSprite::StateClosed(CutinVertexSprite*, float) {}

}  // namespace tenvo::ui
