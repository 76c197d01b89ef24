/*
 * Keeps numbered slots for portraits, which are textured sprites, and for whole layouts; the same
 * id may hold one of each. Add builds a portrait without showing it, and Show hangs its sprites on
 * a shared host layout that is hidden again once a removal leaves no entries. Sprites are deleted
 * here and not by the host, so they are detached before they are deleted and before the host is
 * released. The calls that change a portrait look it up by id first, and log and return false if
 * the slot is empty. Scaling takes effect in Update, which has to run each frame.
 */
#include "ui/staging/ui_portrait_manager.h"

#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "ui/manager/ui_manager.h"
#include "ui/staging/ui_staging.h"

namespace tenvo::ui {
namespace {

constexpr char kMessagePortraitMissing[] = "ポートレートが見つかりません(id = %d)";
constexpr char kMessagePortraitInUse[] = "指定したIDのポートレートは既に使用されています(id = %d)";
constexpr char kMessagePortraitLayoutMissing[] = "レイアウトが見つかりません(id = %d)";
constexpr char kMessagePortraitLayoutPath[] = "指定したレイアウト名が見つかりません(%s)";
// How close to -1 a coordinate counts as "centred".
constexpr float kPortraitCentreEpsilon = 1.2e-7f;

void PortraitMoveAtOnce(vrx::ui::Item* item, float x, float y) {
  item->translation.Set(vmath::Vector3(x, y, 0.0f));
}

}  // namespace

PortraitManager::PortraitManager() { Host(); }

PortraitManager::~PortraitManager() {
  Clear();
  if (host_ != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(host_);
    host_ = nullptr;
  }
}

// Portraits and layouts are counted separately, so an id that holds both adds 2.
uint32_t PortraitManager::GetEntryCount() const {
  uint32_t count = 0;
  for (uint32_t id = 0; id < kCount; ++id) {
    if (portraits_[id].sprite != nullptr) ++count;
    if (layouts_[id] != nullptr) ++count;
  }
  return count;
}

// A failed lookup is logged as an error, which is why code that merely wants to know whether a
// slot is used, such as Add and Clear, reads the array itself.
PortraitManager::Portrait* PortraitManager::Find(uint32_t id) {
  if (id < kCount && portraits_[id].sprite != nullptr) return &portraits_[id];
  VRX_LOG(3, kMessagePortraitMissing, static_cast<int32_t>(id));
  return nullptr;
}

vrx::ui::Layout* PortraitManager::FindLayout(uint32_t id) {
  if (id < kCount && layouts_[id] != nullptr) return layouts_[id];
  VRX_LOG(3, kMessagePortraitLayoutMissing, static_cast<int32_t>(id));
  return nullptr;
}

// Creates the host on first need and tries again on later calls while there is none, so a manager
// constructed before the UI manager exists can still get its host.
vrx::ui::Layout* PortraitManager::Host() {
  if (host_ == nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) host_ = ui->CreateLayout(0, kHostGroupMask, false);
    if (host_ != nullptr && host_->root != nullptr) host_->root->widescreenAnchor = kHostAnchor;
  }
  return host_;
}

// Falls back to the standard design size while there is no host, so positions can still be worked
// out.
float PortraitManager::DesignWidth() const {
  return static_cast<float>(host_ != nullptr ? host_->designWidth : vrx::ui::kLayoutDesignWidth);
}

float PortraitManager::DesignHeight() const {
  return static_cast<float>(host_ != nullptr ? host_->designHeight : vrx::ui::kLayoutDesignHeight);
}

void PortraitManager::HideHostWhenEmpty() {
  if (host_ != nullptr && GetEntryCount() == 0) host_->visible = 0;
}

// Strips that fill the fitted screen outside the design area, black and transparent until the
// portrait fades in.
void PortraitManager::CreateBorders(Portrait& portrait) {
  const vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  vrx::Texture* white = device != nullptr ? device->GetWhiteTexture() : nullptr;
  const float fittedWidth = static_cast<float>(host_ != nullptr ? host_->width : vrx::ui::kLayoutDesignWidth);
  const float fittedHeight = static_cast<float>(host_ != nullptr ? host_->height : vrx::ui::kLayoutDesignHeight);
  // Top and bottom strips span the fitted width and are as high as the extra height; left and
  // right strips do the same the other way round. With a design area of 1280 by 720 fitted to 1280
  // by 800, top and bottom are 1280 by 80 and the side strips have a width of 0.
  for (uint32_t side = 0; side < kBorderCount; ++side) {
    auto* border = new vrx::ui::Sprite;
    if (white != nullptr) border->SetTexture(white, false);
    border->spriteFlags &= ~vrx::ui::kSpriteFlagSizeFromRect;
    const bool horizontal = side == kBorderTop || side == kBorderBottom;
    border->width = horizontal ? fittedWidth : fittedWidth - DesignWidth();
    border->height = horizontal ? fittedHeight - DesignHeight() : fittedHeight;
    border->color.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
    border->alpha.Set(0.0f);
    portrait.borders[side] = border;
  }
}

bool PortraitManager::Add(uint32_t id, const char* textureName, float x, float y, float width, float height,
                          uint32_t options) {
  if (id >= kCount) return false;
  // An id in use is refused rather than replaced. The caller has to Remove the old portrait first.
  if (portraits_[id].sprite != nullptr) {
    VRX_LOG(3, kMessagePortraitInUse, static_cast<int32_t>(id));
    return false;
  }
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::Texture* texture = cache != nullptr && textureName != nullptr ? cache->LoadTexture(textureName, 0) : nullptr;
  // Nothing in the slot has changed up to here, so a failed load leaves it empty. From here on the
  // slot holds the cache's texture, which DeletePortrait gives back.
  if (texture == nullptr) return false;
  // The host has to exist before the design size is compared with the texture below, since
  // DesignWidth and DesignHeight read it.
  Host();
  const float textureWidth = static_cast<float>(texture->GetDesc().width);
  const float textureHeight = static_cast<float>(texture->GetDesc().height);
  const bool svis = std::strncmp(textureName, "svis", 4) == 0;
  // Negative values ask for defaults: the corner becomes 0, and a negative size becomes the whole
  // texture, or the fixed size for names that begin with "svis". For an ordinary 1024 by 512
  // texture, -1 in all four gives the rectangle 0, 0, 1024, 512. A size of 0 is taken as given.
  x = x < 0.0f ? 0.0f : x;
  y = y < 0.0f ? 0.0f : y;
  if (width < 0.0f) width = svis ? kSvisWidth : textureWidth;
  if (height < 0.0f) height = svis ? kSvisHeight : textureHeight;
  Portrait& portrait = portraits_[id];
  portrait = Portrait{};
  // The test uses the whole texture and not the part cut from it, and one axis larger than the
  // design area is enough to create all four strips.
  if (DesignWidth() < textureWidth || DesignHeight() < textureHeight) CreateBorders(portrait);
  portrait.texture = texture;
  portrait.options = options;
  portrait.baseSize = vmath::Vector3(width, height, 0.0f);
  const vmath::Vector3 one(1.0f, 1.0f, 1.0f);
  // All three values of the scale are set to 1, so the first Update leaves the sprite at its base
  // size.
  portrait.scale.start = portrait.scale.target = portrait.scale.current = one;
  auto* sprite = new vrx::ui::Sprite;
  sprite->textureRect = vmath::Vector4(x, y, width, height);
  sprite->width = width;
  sprite->height = height;
  // The scale is the fixed size divided by the real one, for each axis by itself: a texture twice
  // as wide as kSvisWidth gets 0.5 across. The test for sizes above 0 keeps the division valid.
  if (svis && textureWidth > 0.0f && textureHeight > 0.0f) {
    sprite->textureScale.Set(vrx::Vector2(kSvisWidth / textureWidth, kSvisHeight / textureHeight));
  }
  sprite->SetTexture(texture, true);
  if ((options & kOptionCentred) != 0) sprite->pivot = kCentrePivot;
  // A sprite in the slot is what marks it as used for Find, GetEntryCount and Update.
  portrait.sprite = sprite;
  return true;
}

// Without a host root nothing is attached and shown stays 0, so a later Show tries again.
void PortraitManager::Attach(Portrait& portrait) {
  vrx::ui::Layout* host = Host();
  if (host == nullptr || host->root == nullptr) return;
  host->root->AddChild(portrait.sprite, nullptr);
  for (vrx::ui::Sprite* border : portrait.borders) {
    if (border != nullptr) host->root->AddChild(border, nullptr);
  }
  portrait.shown = 1;
}

// Needs a portrait with a sprite. Parents are tested one by one, so it may be called on a portrait
// that is not shown, as DeletePortrait does.
void PortraitManager::Detach(Portrait& portrait) {
  if (portrait.sprite->parent != nullptr) portrait.sprite->parent->RemoveChild(portrait.sprite);
  for (vrx::ui::Sprite* border : portrait.borders) {
    if (border != nullptr && border->parent != nullptr) border->parent->RemoveChild(border);
  }
  portrait.shown = 0;
}

// The sprites are detached first so that the host keeps no pointer to them, and they are deleted
// before the texture they use is given back to the cache. The blank Portrait then frees the slot.
void PortraitManager::DeletePortrait(Portrait& portrait) {
  Detach(portrait);
  delete portrait.sprite;
  for (vrx::ui::Sprite* border : portrait.borders) delete border;
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(portrait.texture);
  portrait = Portrait{};
}

bool PortraitManager::Remove(uint32_t id) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr) return false;
  DeletePortrait(*portrait);
  HideHostWhenEmpty();
  return true;
}

bool PortraitManager::Show(uint32_t id) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr) return false;
  if (portrait->shown != 0) return true;
  Attach(*portrait);
  // The strips are created as a set of four, so the top one stands for all of them.
  if (portrait->borders[kBorderTop] != nullptr) {
    const Manager* gameUi = Manager::GetInstance();
    // The cinema frame is looked at on this call alone. A frame that appears or leaves later does
    // not move the strips until the portrait is hidden and shown again.
    const bool framed = gameUi != nullptr && gameUi->cinemaFrame != nullptr &&
                        gameUi->cinemaFrame->GetState() == CinemaFrame::kShown;
    const float inset = framed ? kCinemaFrameInset : 0.0f;
    vrx::ui::Sprite* const* borders = portrait->borders;
    // Each strip overlaps the design area by one unit so that no gap shows at the edge. A top
    // strip 40 high goes to -39 and ends at 1; with a design height of 720 the bottom strip starts
    // at 719. The inset moves these two further inwards and leaves the side strips alone.
    PortraitMoveAtOnce(borders[kBorderTop], 0.0f, 1.0f - borders[kBorderTop]->GetDrawnSize().y + inset);
    PortraitMoveAtOnce(borders[kBorderBottom], 0.0f, DesignHeight() - 1.0f - inset);
    PortraitMoveAtOnce(borders[kBorderLeft], 1.0f - borders[kBorderLeft]->GetDrawnSize().x, 0.0f);
    PortraitMoveAtOnce(borders[kBorderRight], DesignWidth() - 1.0f, 0.0f);
  }
  if (host_ != nullptr) host_->visible = 1;
  return true;
}

// The portrait keeps its slot, texture and settings, so Show can bring it back. The host is left
// visible.
bool PortraitManager::Hide(uint32_t id) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr) return false;
  Detach(*portrait);
  return true;
}

bool PortraitManager::BringToFront(uint32_t id) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr) return false;
  // The order is changed by taking the sprites off the host and adding them again. A hidden
  // portrait needs nothing, since Show will add it anew.
  if (portrait->shown != 0) {
    Detach(*portrait);
    Attach(*portrait);
  }
  return true;
}

bool PortraitManager::SetColor(uint32_t id, const vmath::Vector3& color, float time, int32_t easing) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr) return false;
  // The colour applies to the portrait alone; its strips stay black.
  portrait->sprite->color.Start(color, time, easing);
  return true;
}

bool PortraitManager::SetAlpha(uint32_t id, float alpha, float time, int32_t easing) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr) return false;
  portrait->sprite->alpha.Start(alpha, time, easing);
  // The strips were created with an alpha of 0, so they come into view through this call, in step
  // with the portrait.
  for (vrx::ui::Sprite* border : portrait->borders) {
    if (border != nullptr) border->alpha.Start(alpha, time, easing);
  }
  return true;
}

bool PortraitManager::Move(uint32_t id, float x, float y, float time, int32_t easing) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr) return false;
  const vrx::ui::Sprite& sprite = *portrait->sprite;
  // A centre-pivot sprite stands on its middle; any other on its corner.
  const bool centrePivot = sprite.pivot == kCentrePivot;
  const vrx::Vector2 size = sprite.GetDrawnSize();
  // A coordinate of -1 means centred, for each axis by itself. With a design width of 1280 and a
  // drawn width of 400, a corner pivot gives 640 - 200 = 440 and a centre pivot gives 640. The
  // drawn size is the one at the time of the call, so a scale still running is not allowed for.
  if (std::fabs(x + 1.0f) <= kPortraitCentreEpsilon) x = DesignWidth() * 0.5f - (centrePivot ? 0.0f : size.x * 0.5f);
  if (std::fabs(y + 1.0f) <= kPortraitCentreEpsilon) y = DesignHeight() * 0.5f - (centrePivot ? 0.0f : size.y * 0.5f);
  portrait->sprite->StartTranslation(vmath::Vector3(x, y, 0.0f), time, easing);
  return true;
}

bool PortraitManager::Scale(uint32_t id, float x, float y, float time, int32_t easing) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr) return false;
  // Starts the change but does not touch the sprite. Update multiplies the base size by the
  // current scale, so repeated calls do not build on one another: a base of 400 by 600 with 0.5
  // and 2 ends at 200 by 1200.
  portrait->scale.Start(vmath::Vector3(x, y, 0.0f), time, easing);
  return true;
}

bool PortraitManager::SetRenderLayer(uint32_t id, int32_t layer) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr) return false;
  portrait->sprite->flags &= ~vrx::ui::kItemFlagInheritRenderLayer;
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // An unknown layer is not set, yet the result is still true: false is kept for a missing
  // portrait.
  if (ui == nullptr || ui->FindRenderLayerIndex(layer) < 0) return true;
  portrait->sprite->SetRenderLayer(layer);
  for (vrx::ui::Sprite* border : portrait->borders) {
    if (border != nullptr) border->SetRenderLayer(layer);
  }
  return true;
}

void PortraitManager::Update(float dt) {
  for (Portrait& portrait : portraits_) {
    // Empty slots have no sprite to size. Hidden portraits are still stepped, so a scale started
    // while hidden runs on.
    if (portrait.sprite == nullptr) continue;
    portrait.scale.Update(dt);
    portrait.sprite->width = portrait.baseSize.x * portrait.scale.current.x;
    portrait.sprite->height = portrait.baseSize.y * portrait.scale.current.y;
  }
}

bool PortraitManager::AddLayout(uint32_t id, const char* path) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (id >= kCount || ui == nullptr) return false;
  if (layouts_[id] != nullptr) {
    VRX_LOG(3, kMessagePortraitInUse, static_cast<int32_t>(id));
    return false;
  }
  // Each slot has its own template id, the base plus the slot number, so layouts in different
  // slots do not share a registration.
  const int32_t layoutId = kLayoutIdBase + static_cast<int32_t>(id);
  if (path == nullptr || !vrx::CheckDataPath(path) || !ui->RegisterLayout(path, layoutId)) {
    VRX_LOG(3, kMessagePortraitLayoutPath, path != nullptr ? path : "");
    return false;
  }
  vrx::ui::Layout* layout = ui->CreateLayout(layoutId, kHostGroupMask, true);
  // The template was registered just above, so a failed instance has to take the registration
  // back, or the id would stay taken with nothing in the slot.
  if (layout == nullptr || layout->root == nullptr) {
    if (layout != nullptr) ui->ReleaseLayout(layout);
    ui->UnregisterLayout(layoutId);
    VRX_LOG(3, kMessagePortraitLayoutPath, path);
    return false;
  }
  // The layout stays hidden until PlayLayoutClip shows its root.
  layout->root->SetHidden(true);
  layouts_[id] = layout;
  return true;
}

// The slot must hold a layout, which both callers check beforehand. The pointer is cleared even
// when the UI manager is gone.
void PortraitManager::ReleaseLayoutOf(uint32_t id) {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    layouts_[id]->visible = 0;
    // The template goes with the instance once the frame that may draw it is over.
    ui->UnregisterLayout(kLayoutIdBase + static_cast<int32_t>(id));
    ui->ReleaseLayout(layouts_[id]);
  }
  layouts_[id] = nullptr;
}

bool PortraitManager::RemoveLayout(uint32_t id) {
  if (FindLayout(id) == nullptr) return false;
  ReleaseLayoutOf(id);
  HideHostWhenEmpty();
  return true;
}

bool PortraitManager::PlayLayoutClip(uint32_t id, const char* clip, float startTime) {
  vrx::ui::Layout* layout = FindLayout(id);
  if (layout == nullptr) return false;
  // The root is shown before the clip is looked up, so the layout appears even if the clip is not
  // found and the call returns false.
  if (layout->root != nullptr) layout->root->SetHidden(false);
  vrx::ui::AnimationClipPlayer* player = FindClipPlayer(*layout, clip, true);
  if (player == nullptr) return false;
  StartClipPlayer(*player, startTime);
  return true;
}

// False may mean a clip that has ended, a missing clip or an empty slot. The missing ones are
// logged on each call, so polling with a wrong name fills the log.
bool PortraitManager::IsLayoutClipPlaying(uint32_t id, const char* clip) {
  vrx::ui::Layout* layout = FindLayout(id);
  if (layout == nullptr) return false;
  const vrx::ui::AnimationClipPlayer* player = FindClipPlayer(*layout, clip, true);
  return player != nullptr && (player->flags & vrx::ui::kClipPlaying) != 0;
}

void PortraitManager::Clear() {
  // Both arrays are read directly, so empty slots are passed over without an error in the log. The
  // host is hidden but kept for portraits added later.
  for (uint32_t id = 0; id < kCount; ++id) {
    if (portraits_[id].sprite != nullptr) DeletePortrait(portraits_[id]);
    if (layouts_[id] != nullptr) ReleaseLayoutOf(id);
  }
  if (host_ != nullptr) host_->visible = 0;
}

}  // namespace tenvo::ui
