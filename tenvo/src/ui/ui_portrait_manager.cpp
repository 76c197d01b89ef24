/*
 * Keeps pictures and picture layouts in two separate arrays of slots, both addressed by the
 * caller's id. A picture begins with Add, which loads the texture and builds the sprite, and ends
 * with Remove, which gives both back; in between, Show and Hide attach the sprite to one shared
 * layer or take it off. A picture slot counts as taken while its sprite is not null, and the calls
 * that change a portrait look it up through that test. Scaling is the animation stepped here, so
 * Update has to keep running for it, and it overwrites the sprite's size.
 */
#include "ui/ui_portrait_manager.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/file/file_path_check.h"
#include "core/graphics/render_resource.h"
#include "core/resource_cache.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"

namespace tenvo::ui {
namespace {

constexpr float kScreenWidth = 1920.0f;
constexpr float kScreenHeight = 1080.0f;

}  // namespace

PortraitManager::~PortraitManager() {
  // The layer goes last because Remove detaches a shown sprite from its parent, the root item of
  // that layer. The null tests keep free slots from being logged as missing.
  for (uint32_t id = 0; id < kCount; ++id) {
    if (portraits_[id].sprite != nullptr) Remove(id);
    if (layouts_[id] != nullptr) RemoveLayout(id);
  }
  if (layer_ != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layer_);
    layer_ = nullptr;
  }
}

PortraitManager::Portrait* PortraitManager::Find(uint32_t id) {
  if (id < kCount && portraits_[id].sprite != nullptr) return &portraits_[id];
  VRX_LOG(3, "ポートレートが見つかりません(id = %d)", static_cast<int32_t>(id));
  return nullptr;
}

vrx::ui::Layout* PortraitManager::Layer() {
  if (layer_ == nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) layer_ = ui->CreateLayout(0, 1, true);
  }
  return layer_;
}

// Without a layer the portrait stays marked as not shown, so a later Show tries again.
void PortraitManager::Attach(Portrait& portrait) {
  vrx::ui::Layout* layer = Layer();
  if (layer == nullptr || layer->root == nullptr) return;
  layer->root->AddChild(portrait.sprite, nullptr);
  portrait.shown = 1;
}

// The sprite stays alive with its texture and size, so Attach can bring it back. A portrait that
// is already hidden has no parent, and detaching it again changes nothing.
void PortraitManager::Detach(Portrait& portrait) {
  if (portrait.sprite->parent != nullptr) portrait.sprite->parent->RemoveChild(portrait.sprite);
  portrait.shown = 0;
}

bool PortraitManager::Add(uint32_t id, const char* textureName, float x, float y, float width, float height,
                          uint32_t options) {
  if (id >= kCount) return false;
  if (portraits_[id].sprite != nullptr) {
    VRX_LOG(3, "指定したIDのポートレートは既に使用されています(id = %d)", static_cast<int32_t>(id));
    return false;
  }
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  vrx::Texture* texture = cache != nullptr ? cache->LoadTexture(textureName, 0) : nullptr;
  if (texture == nullptr) return false;
  const bool svis = std::strncmp(textureName, "svis", 4) == 0;
  if (width < 0.0f) width = svis ? kSvisWidth : static_cast<float>(texture->GetDesc().width);
  if (height < 0.0f) height = svis ? kSvisHeight : static_cast<float>(texture->GetDesc().height);
  // Negative positions are raised to 0 before the centring, so a centred picture can still end up
  // with a negative corner. With x = 960 and a width of 400 the left edge lands on 760; with x =
  // -5 it lands on -200.
  x = x < 0.0f ? 0.0f : x;
  y = y < 0.0f ? 0.0f : y;
  if ((options & kOptionCentred) != 0) {
    x -= width * 0.5f;
    y -= height * 0.5f;
  }
  Portrait& portrait = portraits_[id];
  portrait = Portrait{};
  portrait.texture = texture;
  portrait.options = options;
  portrait.baseSize = vmath::Vector3(width, height, 0.0f);
  const vmath::Vector3 one(1.0f, 1.0f, 1.0f);
  // Update multiplies the base size by this value, so start, target and current all begin at 1 and
  // the picture keeps its size until Scale is called.
  portrait.scale.start = portrait.scale.target = portrait.scale.current = one;
  portrait.sprite = new vrx::ui::Sprite;
  portrait.sprite->SetTexture(texture, false);
  portrait.sprite->width = width;
  portrait.sprite->height = height;
  portrait.sprite->StartTranslation(vmath::Vector3(x, y, 0.0f), 0.0f, vrx::kKeepEasing);
  Attach(portrait);
  return true;
}

void PortraitManager::Remove(uint32_t id) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr) return;
  Detach(*portrait);
  // Deleted after the detach, so that the layer holds no pointer to it, and before the texture it
  // draws is released. Clearing the slot then frees the id for another Add.
  delete portrait->sprite;
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(portrait->texture);
  *portrait = Portrait{};
}

void PortraitManager::Show(uint32_t id) {
  Portrait* portrait = Find(id);
  if (portrait != nullptr && portrait->shown == 0) Attach(*portrait);
}

void PortraitManager::Hide(uint32_t id) {
  if (Portrait* portrait = Find(id)) Detach(*portrait);
}

// Taking the sprite off the layer and adding it again changes its place among the layer's
// children. A hidden portrait is left alone, since Attach would make it visible.
void PortraitManager::BringToFront(uint32_t id) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr || portrait->shown == 0) return;
  Detach(*portrait);
  Attach(*portrait);
}

void PortraitManager::SetColor(uint32_t id, const vmath::Vector3& color, float time, int32_t easing) {
  if (Portrait* portrait = Find(id)) portrait->sprite->color.Start(color, time, easing);
}

void PortraitManager::SetAlpha(uint32_t id, float alpha, float time, int32_t easing) {
  if (Portrait* portrait = Find(id)) portrait->sprite->alpha.Start(alpha, time, easing);
}

void PortraitManager::Move(uint32_t id, float x, float y, float time, int32_t easing) {
  Portrait* portrait = Find(id);
  if (portrait == nullptr) return;
  // The sprite is placed by its top-left corner; a centred portrait stands on its middle.
  const bool centred = (portrait->options & kOptionCentred) != 0;
  // Works on the sprite's present size, including the scale applied by the last Update. For a
  // width of 400, -1 gives 960 - 200 = 760 whatever the options, and 500 gives 300 for a centred
  // portrait or 500 for one placed by its corner.
  auto edge = [centred](float at, float screen, float size) {
    if (at == -1.0f) return screen * 0.5f - size * 0.5f;
    return centred ? at - size * 0.5f : at;
  };
  x = edge(x, kScreenWidth, portrait->sprite->width);
  y = edge(y, kScreenHeight, portrait->sprite->height);
  portrait->sprite->StartTranslation(vmath::Vector3(x, y, 0.0f), time, easing);
}

void PortraitManager::Scale(uint32_t id, float x, float y, float time, int32_t easing) {
  if (Portrait* portrait = Find(id)) portrait->scale.Start(vmath::Vector3(x, y, 0.0f), time, easing);
}

void PortraitManager::SetRenderLayer(uint32_t id, int32_t layer) {
  if (Portrait* portrait = Find(id)) portrait->sprite->SetRenderLayer(layer);
}

// Derives the size from the unscaled base instead of the previous frame's size, so scales do not
// pile up: a base width of 400 at scale 1.5 is 600 on every frame. Hidden portraits are scaled
// too; the corner position is not touched.
void PortraitManager::Update(float dt) {
  for (Portrait& portrait : portraits_) {
    if (portrait.sprite == nullptr) continue;
    portrait.scale.Update(dt);
    portrait.sprite->width = portrait.baseSize.x * portrait.scale.current.x;
    portrait.sprite->height = portrait.baseSize.y * portrait.scale.current.y;
  }
}

bool PortraitManager::AddLayout(uint32_t id, const char* path) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (id >= kCount || ui == nullptr) return false;
  const int32_t layoutId = kLayoutIdBase + static_cast<int32_t>(id);
  // The order matters: a taken slot or a rejected path ends the test before anything is
  // registered. Id 5 registers as layout 101.
  if (layouts_[id] != nullptr || !vrx::CheckDataPath(path) || !ui->RegisterLayout(path, layoutId)) {
    VRX_LOG(3, "指定したレイアウト名が見つかりません(%s)", path);
    return false;
  }
  layouts_[id] = ui->CreateLayout(layoutId, 1, false);
  if (layouts_[id] == nullptr) {
    // Takes the registration back, so that a failed call leaves nothing behind under this layout
    // id.
    ui->UnregisterLayout(layoutId);
    VRX_LOG(3, "指定したレイアウト名が見つかりません(%s)", path);
    return false;
  }
  return true;
}

void PortraitManager::RemoveLayout(uint32_t id) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (id >= kCount || layouts_[id] == nullptr || ui == nullptr) {
    VRX_LOG(3, "レイアウトが見つかりません(id = %d)", static_cast<int32_t>(id));
    return;
  }
  ui->ReleaseLayout(layouts_[id]);
  layouts_[id] = nullptr;
  // The released instance has to be destroyed before the template it was made from is
  // unregistered.
  ui->DestroyReleasedLayouts();
  ui->UnregisterLayout(kLayoutIdBase + static_cast<int32_t>(id));
}

void PortraitManager::PlayLayoutClip(uint32_t id, const char* clip, float startTime) {
  vrx::ui::Layout* layout = GetLayout(id);
  if (layout == nullptr) {
    VRX_LOG(3, "レイアウトが見つかりません(id = %d)", static_cast<int32_t>(id));
    return;
  }
  layout->visible = 1;
  layout->PlayAnimationClip(clip);
  // PlayAnimationClip takes no start time, so the time is written into the first player that holds
  // the clip of this name, after the clip was started.
  for (vrx::ui::AnimationClipPlayer& player : layout->players) {
    if (player.clip != nullptr && std::strcmp(player.clip->name.CStr(), clip) == 0) {
      player.time = startTime;
      break;
    }
  }
}

bool PortraitManager::IsLayoutClipPlaying(uint32_t id, const char* clip) {
  vrx::ui::Layout* layout = GetLayout(id);
  return layout != nullptr && layout->IsAnimationClipPlaying(clip);
}

}  // namespace tenvo::ui
