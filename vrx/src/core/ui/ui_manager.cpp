#include "core/ui/ui_manager.h"

#include <bit>
#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/mesh/primitive_mesh.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_vertex_sprite.h"
#include "core/ui/ui_window.h"

namespace vrx::ui {
namespace {

using Lock = plat::ScopedLock<plat::RecursiveMutex>;

// Removes every occurrence of `layout`; true when there was one.
bool RemoveAll(Array<Layout*>& list, const Layout* layout) {
  bool removed = false;
  for (uint64_t i = 0; i < list.GetCount();) {
    if (list[i] == layout) {
      list.Erase(list.GetData() + i);
      removed = true;
    } else {
      ++i;
    }
  }
  return removed;
}

// The last layout of the list, taken out of it; null when the list is empty. Layouts leave their
// list before they are destroyed, so that no walk over the list meets a half-destroyed one.
Layout* TakeLast(Array<Layout*>& list) {
  if (list.IsEmpty()) return nullptr;
  Layout* layout = list[list.GetCount() - 1];
  list.Erase(list.GetData() + list.GetCount() - 1);
  return layout;
}

}  // namespace

Manager::Manager() {
  ApplyTextDefaults(TextDefaults());
  cameraSlots_.Resize(kInitialCameraSlots);
  for (Tween<float>& fade : groupFades) fade.Start(1.0f, 0.0f, kEasingLinear);
  layoutToWorld = vmath::Matrix4::Scale(layoutToWorldScale);
  worldToLayout = vmath::Matrix4::Scale(worldToLayoutScale);
  RegisterItemTypes();
  mouseDispatcher = new (std::nothrow) MouseDispatcher();
}

Manager::~Manager() {
  {
    Lock lock(mutex_);
    while (Layout* layout = TakeLast(layouts)) {
      NoteLayoutSwitchChange();
      if (mouseDispatcher != nullptr) mouseDispatcher->RemoveLayout(layout);
      DestroyLayout(layout);
    }
  }
  Finalize();
  delete mouseDispatcher;
  mouseDispatcher = nullptr;
}

MaterialInstance* Manager::Initialize(const ManagerConfig& config) {
  if (initialized_) return defaultMaterial_;
  RegisterItemTypes();
  AddRenderLayer(0, "default", config.defaultLayerCapacity, 1);
  LoadShaders(config.shaderNames);
  planeMeshes_[0] = CreatePlaneMesh(0, 0.0f, 0.0f, 1.0f, 1.0f, -0.5f, 0.5f, -0.5f, 0.5f);
  planeMeshes_[1] = CreatePlaneMesh(0, -0.5f, -0.5f, 1.5f, 1.5f, -1.0f, 1.0f, -1.0f, 1.0f);
  ApplyTextDefaults(config);
  if (defaultMaterial_ == nullptr) defaultMaterial_ = AcquireMaterial(MaterialKey{});
  initialized_ = true;
  return defaultMaterial_;
}

void Manager::Finalize() {
  Lock lock(mutex_);
  while (Layout* layout = TakeLast(released_)) DestroyLayout(layout);
  while (Layout* layout = TakeLast(templates_)) RetireTemplate(layout);
  while (Layout* layout = TakeLast(presets_)) layout->Destroy();
  ReleaseRenderResources();
  initialized_ = false;
}

void Manager::RegisterItemType(uint32_t typeHash, const char* typeName, ItemCreator create) {
  for (const ItemFactoryEntry& entry : factory_) {
    if (entry.typeHash == typeHash) return;
  }
  factory_.Add(ItemFactoryEntry{typeHash, typeName, create});
}

void Manager::RegisterItemTypes() {
  RegisterItemType(kNullItemTypeHash, "Null", CreateNullItem);
  RegisterItemType(kSpriteTypeHash, "Sprite", CreateSprite);
  RegisterItemType(kTextTypeHash, "Text", CreateText);
  RegisterItemType(kWindowTypeHash, "Window", CreateWindow);
  RegisterItemType(kNumberTypeHash, "Number", CreateNumber);
  RegisterItemType(kCircleTypeHash, "Circle", CreateCircle);
  RegisterItemType(kVertexSpriteTypeHash, "VertexSprite", CreateVertexSprite);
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

void Manager::DestroyLayout(Layout* layout) {
  Layout* source = layout->instance != 0 ? layout->source : nullptr;
  layout->Destroy();
  if (source == nullptr) return;
  if (source->instanceCount > 0) --source->instanceCount;
  if (source->instanceCount == 0 && source->retired) source->Destroy();
}

void Manager::RetireTemplate(Layout* layout) {
  if (layout->instanceCount == 0) {
    layout->Destroy();
  } else {
    layout->retired = true;
  }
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
    if (layout != nullptr) layout->Destroy();
    return false;
  }
  Lock lock(mutex_);
  // Another thread may have registered the id while the file was read.
  if (FindTemplate(id) != nullptr) {
    VRX_LOG(3, "UIのIDが重複しています(%d)", id);
    layout->Destroy();
    return false;
  }
  const uint64_t count = templates_.GetCount();
  if (templates_.Add(layout) != count) return true;
  layout->Destroy();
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
    if (layout == nullptr) return;
    if (layout->instanceCount != 0) {
      layout->retired = true;  // its instances still play its clips
      return;
    }
  }
  layout->Destroy();
}

Layout* Manager::CreateLayout(int32_t id, uint32_t groupMask, bool visible) {
  Layout* layout = nullptr;
  if (id != 0) {
    Layout* source = nullptr;
    {
      Lock lock(mutex_);
      source = FindTemplate(id);
      // Counted before the lock is left, so that the template outlives the copying.
      if (source != nullptr) ++source->instanceCount;
    }
    if (source == nullptr) {
      VRX_LOG(3, "UIレイアウトが生成できませんでした(id = %d)", id);
      return nullptr;
    }
    layout = Layout::Clone(*source);
    if (layout == nullptr) {
      Lock lock(mutex_);
      if (--source->instanceCount == 0 && source->retired) source->Destroy();
    } else {
      layout->source = source;
    }
  } else {
    layout = new (std::nothrow) Layout(0);
    if (layout != nullptr && layout->root == nullptr) {
      layout->Destroy();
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
    DestroyLayout(layout);
    return nullptr;
  }
  NoteLayoutSwitchChange();
  if (mouseDispatcher != nullptr) mouseDispatcher->AddLayout(layout);
  return layout;
}

void Manager::ReleaseLayout(Layout* layout) {
  if (layout == nullptr) return;
  {
    Lock lock(mutex_);
    if (!RemoveAll(layouts, layout)) {
      // Released already (perhaps destroyed since) or a template: the pointer is not followed.
      VRX_LOG(3, "ui::Manager::ReleaseLayout: %p is not a live layout; nothing is released",
              static_cast<const void*>(layout));
      return;
    }
    NoteLayoutSwitchChange();
    if (mouseDispatcher != nullptr) mouseDispatcher->RemoveLayout(layout);
  }
  Lock lock(mutex_);
  const uint64_t count = released_.GetCount();
  if (released_.Add(layout) == count) {
    // No room to queue it: nothing else holds it, and the frame that drew it is over once the lock
    // is held.
    DestroyLayout(layout);
  }
}

void Manager::DestroyReleasedLayouts() {
  Lock lock(mutex_);
  while (Layout* layout = TakeLast(released_)) DestroyLayout(layout);
}

bool Manager::AddPresetLayout(const char* path) {
  Layout* layout = new (std::nothrow) Layout(kPresetLayoutId);
  if (layout == nullptr || !layout->Load(path, true)) {
    VRX_LOG(3, "UIレイアウトがロードできませんでした(%s)", path != nullptr ? path : "");
    if (layout != nullptr) layout->Destroy();
    return false;
  }
  Lock lock(mutex_);
  const uint64_t count = presets_.GetCount();
  if (presets_.Add(layout) != count) return true;
  layout->Destroy();
  return false;
}

const Item* Manager::FindPreset(uint32_t typeHash, const char* name) const {
  if (name == nullptr) return nullptr;
  Lock lock(mutex_);
  for (const Layout* preset : presets_) {
    if (preset->root == nullptr) continue;
    for (const Item* item : preset->root->children) {
      if (item->GetTypeHash() == typeHash && std::strcmp(item->name.CStr(), name) == 0) return item;
    }
  }
  return nullptr;
}

void Manager::SetGroupAlpha(uint32_t groupMask, float alpha, float time) {
  for (int32_t i = 0; i < kLayoutGroupCount; ++i) {
    if ((groupMask & (1u << i)) != 0) groupFades[i].Start(alpha, time, kEasingLinear);
  }
}

uint32_t Manager::GetItemMouseState(const Item* item) const {
  return mouseDispatcher != nullptr ? static_cast<uint32_t>(mouseDispatcher->GetItemMouseState(item)) : 0u;
}

bool Manager::IsMouseEnabled() const { return mouseDispatcher != nullptr && mouseDispatcher->IsEnabled(); }

void Manager::OnItemDestroyed(const Item* item) {
  NoteDrawChange();
  // The manager's lock first, then the dispatcher's: the dispatcher never takes the manager's.
  Lock lock(mutex_);
  if (mouseDispatcher != nullptr) mouseDispatcher->OnItemDestroyed(item);
  for (Layout* layout : layouts) AnimationClipPlayer::ForgetItem(layout->players, item);
  for (Layout* layout : released_) AnimationClipPlayer::ForgetItem(layout->players, item);
}

void Manager::UpdateLayout(Layout* layout, float dt, uint32_t skipped) {
  if ((layout->groupMask & skipped) != 0) return;
  // Only the groups the layout belongs to, lowest first; most frames no fade moves, and the
  // product of the last frame stands.
  if (layout->alphaEpoch != fadesEpoch_ || layout->alphaGroups != layout->groupMask) {
    float alpha = 1.0f;
    for (uint32_t groups = layout->groupMask; groups != 0; groups &= groups - 1) {
      alpha *= groupFades[std::countr_zero(groups)].current;
    }
    layout->alphaProduct = alpha;
    layout->alphaGroups = layout->groupMask;
    layout->alphaEpoch = fadesEpoch_;
  }
  layout->alpha = layout->alphaProduct;
  if (layout->visible == 0) return;
  AnimationClipPlayer::UpdatePlayers(layout->players, dt);
  if (layout->mode == 2) layout->SetupCamera();
  const bool steady = layout->RecordStepInputs();
  const bool changed = layout->root != nullptr && layout->root->Step(dt, layout, steady);
  const uint8_t steps = changed ? Layout::kStepsChanged : Layout::kStepsKept;
  if (layout->stepsSinceDraw < steps) layout->stepsSinceDraw = steps;
}

void Manager::ListSteppedLayouts(uint32_t changes, uint32_t skipped) {
  stepped_.RemoveAll();
  steppedValid_ = false;
  bool settled = true;
  for (uint64_t i = 0; i < layouts.GetCount(); ++i) {
    Layout* layout = layouts[i];
    if ((layout->groupMask & skipped) != 0) continue;
    if (layout->visible == 0) {
      // A layout left out must hold what its step would set while no fade moves: one changed
      // during the walk after its step, or never stepped, waits for a whole walk.
      settled = settled && layout->alphaEpoch == fadesEpoch_ && layout->alphaGroups == layout->groupMask &&
                std::memcmp(&layout->alpha, &layout->alphaProduct, sizeof layout->alpha) == 0;
      continue;
    }
    const uint64_t count = stepped_.GetCount();
    if (stepped_.Add(SteppedLayout{layout, i}) == count) return;
  }
  if (!settled) return;
  steppedChanges_ = changes;
  steppedSkipped_ = skipped;
  steppedValid_ = true;
}

void Manager::Update(float dt) {
  Lock lock(mutex_);
  bool fadesMoved = false;
  for (int32_t i = 0; i < kLayoutGroupCount; ++i) {
    groupFades[i].Update(dt);
    // Also a fade written from outside since the last frame.
    if (std::memcmp(&groupFades[i].current, &fadesSeen_[i], sizeof(float)) != 0) {
      fadesSeen_[i] = groupFades[i].current;
      fadesMoved = true;
    }
  }
  if (fadesMoved) ++fadesEpoch_;
  const uint32_t skipped = hiddenGroupMask | pausedGroupMask;
  const uint32_t changes = layoutSwitchChanges.load(std::memory_order_acquire);
  // Where the walk over the whole live list starts; past its end when the listed layouts sufficed.
  uint64_t from = 0;
  if (!fadesMoved && steppedValid_ && changes == steppedChanges_ && skipped == steppedSkipped_) {
    // Every layout left out holds the product of this fade count for its groups already.
    from = ~0ull;
    for (const SteppedLayout& stepped : stepped_) {
      UpdateLayout(stepped.layout, dt, skipped);
      // An item's callback changed the list or a switch: the walk goes on as the whole walk would.
      if (layoutSwitchChanges.load(std::memory_order_acquire) != changes) {
        from = stepped.index + 1;
        break;
      }
    }
  }
  // By index: an item's callback may create or release layouts during the walk.
  for (uint64_t i = from; i < layouts.GetCount(); ++i) UpdateLayout(layouts[i], dt, skipped);
  const uint32_t after = layoutSwitchChanges.load(std::memory_order_acquire);
  if (!steppedValid_ || after != steppedChanges_ || skipped != steppedSkipped_) ListSteppedLayouts(after, skipped);
}

}  // namespace vrx::ui
