#include "core/ui/ui_manager.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"

namespace vrx::ui {
namespace {

using Lock = plat::ScopedLock<plat::RecursiveMutex>;

// Removes every occurrence of `layout`.
void RemoveAll(Array<Layout*>& list, const Layout* layout) {
  for (uint64_t i = 0; i < list.GetCount();) {
    if (list[i] == layout) {
      list.Erase(list.GetData() + i);
    } else {
      ++i;
    }
  }
}

void DestroyAll(Array<Layout*>& list) {
  for (Layout* layout : list) delete layout;
  list.Clear();
}

}  // namespace

Manager::Manager() {
  for (float(&preset)[3] : textColorPresets) preset[0] = preset[1] = preset[2] = 1.0f;
  for (Tween<float>& alpha : groupAlphas_) alpha.start = alpha.target = alpha.current = 1.0f;
  RegisterItemType(kNullItemTypeHash, "Null", CreateNullItem);
  RegisterItemType(kSpriteTypeHash, "Sprite", CreateSprite);
  RegisterItemType(kTextTypeHash, "Text", CreateText);
}

Manager::~Manager() {
  DestroyAll(released_);
  DestroyAll(templates_);
  DestroyAll(layouts);
  delete mouseDispatcher;
  mouseDispatcher = nullptr;
}

void Manager::RegisterItemType(uint32_t typeHash, const char* typeName, ItemCreator create) {
  for (const ItemFactoryEntry& entry : factory_) {
    if (entry.typeHash == typeHash) return;
  }
  factory_.Add(ItemFactoryEntry{typeHash, typeName, create});
}

Item* Manager::CreateItem(uint32_t typeHash, const Item* source) {
  for (const ItemFactoryEntry& entry : factory_) {
    if (entry.typeHash == typeHash) return entry.create(source);
  }
  return nullptr;
}

Item* Manager::CloneItem(const Item* source, bool rebuildMaterials) {
  if (source == nullptr) return nullptr;
  Item* copy = CreateItem(source->GetTypeHash(), source);
  if (copy != nullptr && rebuildMaterials) Item::UpdateMaterialRecursive(copy);
  return copy;
}

Layout* Manager::FindTemplate(int32_t id) const {
  for (Layout* layout : templates_) {
    if (layout->id == id) return layout;
  }
  return nullptr;
}

bool Manager::RegisterLayout(const char* path, int32_t id) {
  if (id == 0) return false;
  {
    Lock lock(mutex_);
    if (FindTemplate(id) != nullptr) {
      VRX_LOG(3, "UIのIDが重複しています(%d)", id);
      return false;
    }
  }
  Layout* layout = new (std::nothrow) Layout(id);
  if (layout == nullptr || !layout->Load(path, false)) {
    VRX_LOG(3, "UIレイアウトがロードできませんでした(%s)", path != nullptr ? path : "");
    delete layout;
    return false;
  }
  Lock lock(mutex_);
  // Another thread may have registered the id while the file was read.
  if (FindTemplate(id) != nullptr) {
    VRX_LOG(3, "UIのIDが重複しています(%d)", id);
    delete layout;
    return false;
  }
  const uint64_t count = templates_.GetCount();
  if (templates_.Add(layout) != count) return true;
  delete layout;
  return false;
}

void Manager::UnregisterLayout(int32_t id) {
  Layout* layout = nullptr;
  {
    Lock lock(mutex_);
    for (Layout*& entry : templates_) {
      if (entry->id == id) {
        layout = entry;
        templates_.Erase(&entry);
        break;
      }
    }
  }
  delete layout;
}

Layout* Manager::CreateLayout(int32_t id, uint32_t groupMask, bool visible) {
  Layout* layout = nullptr;
  if (id != 0) {
    const Layout* source = nullptr;
    {
      Lock lock(mutex_);
      source = FindTemplate(id);
    }
    if (source == nullptr) {
      VRX_LOG(3, "UIレイアウトが生成できませんでした(id = %d)", id);
      return nullptr;
    }
    layout = Layout::Clone(*source);
  } else {
    layout = new (std::nothrow) Layout(0);
    if (layout != nullptr && layout->root == nullptr) {
      delete layout;
      layout = nullptr;
    }
    if (layout != nullptr) layout->instance = 1;
  }
  if (layout == nullptr) {
    VRX_LOG(3, "UIレイアウトが生成できませんでした(id = %d)", id);
    return nullptr;
  }
  layout->groupMask = groupMask;
  layout->visible = visible ? 1 : 0;
  layout->FitToScreen();

  Lock lock(mutex_);
  const uint64_t count = layouts.GetCount();
  if (layouts.Add(layout) == count) {
    VRX_LOG(3, "UIレイアウトが生成できませんでした(id = %d)", id);
    delete layout;
    return nullptr;
  }
  return layout;
}

void Manager::ReleaseLayout(Layout* layout) {
  if (layout == nullptr) return;
  {
    Lock lock(mutex_);
    RemoveAll(layouts, layout);
  }
  Lock lock(mutex_);
  const uint64_t count = released_.GetCount();
  if (released_.Add(layout) == count) delete layout;  // no room to queue it: nothing else holds it
}

void Manager::DestroyReleasedLayouts() {
  Lock lock(mutex_);
  DestroyAll(released_);
}

void Manager::SetGroupAlpha(uint32_t mask, float alpha, float time) {
  Lock lock(mutex_);
  for (uint32_t bit = 0; bit < kGroupCount; ++bit) {
    if ((mask & (1u << bit)) != 0) groupAlphas_[bit].Start(alpha, time, kEasingLinear);
  }
}

float Manager::GetGroupAlpha(uint32_t bit) const {
  return bit < kGroupCount ? groupAlphas_[bit].current : 1.0f;
}

void Manager::Update(float dt) {
  Lock lock(mutex_);
  for (Tween<float>& alpha : groupAlphas_) alpha.Update(dt);
  const uint32_t skipped = hiddenGroupMask | pausedGroupMask;
  for (Layout* layout : layouts) {
    if ((layout->groupMask & skipped) != 0) continue;
    if (layout->visible == 0) continue;
    AnimationClipPlayer::UpdatePlayers(layout->players, dt);
    if (layout->root != nullptr) layout->root->Update(dt, layout);
  }
}

void Manager::PrepareRender(Renderer*) { DestroyReleasedLayouts(); }

namespace {

uint32_t CountLayerItems(const Item* item, int32_t layerId) {
  if (item->IsHidden()) return 0;
  uint32_t count = item->renderLayerId == layerId ? 1 : 0;
  for (const Item* child : item->children) count += CountLayerItems(child, layerId);
  return count;
}

}  // namespace

uint32_t Manager::DrawRenderLayer(Renderer*, int32_t layerId) {
  Lock lock(mutex_);
  uint32_t count = 0;
  for (const Layout* layout : layouts) {
    if ((layout->groupMask & hiddenGroupMask) != 0 || layout->visible == 0 || layout->root == nullptr) continue;
    count += CountLayerItems(layout->root, layerId);
  }
  return count;
}

uint32_t Manager::GetTextColorRGB(int32_t preset) const {
  if (preset < 0) return 0;
  if (preset >= kTextColorPresetCount) {
    VRX_LOG(3, kMessageTextColorPresetOver, preset);
    preset = 0;
  }
  uint32_t rgb = 0;
  for (float channel : textColorPresets[preset]) {
    // Truncated as a conversion would; values outside 0..1 are held to a channel.
    const float scaled = channel * 255.0f;
    const uint32_t byte = scaled <= 0.0f ? 0u : scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
    rgb = (rgb << 8) | byte;
  }
  return rgb;
}

}  // namespace vrx::ui
