#include "core/ui/ui_item.h"

#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/json_impl.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/vrx_sorted.h"

namespace vrx::ui {
namespace {

// The member `key` of a node; a handle that is not valid when there is none.
JSON Member(const JSON& node, const char* key) {
  if (node.impl == nullptr) return JSON{};
  return node.impl->Find(node, key);
}

// Sets start, target and current at once, with no leg running.
template <typename T>
void SetTweenValue(Tween<T>& tween, const T& value) {
  tween.start = value;
  tween.target = value;
  tween.current = value;
  tween.duration = 0.0f;
  tween.elapsed = 0.0f;
  tween.easing = kEasingLinear;
}

// An object {x, y, z} (or {r, g, b}); a missing member reads as 0.
vmath::Vector3 ReadTriple(const JSON& object, const char* a, const char* b, const char* c) {
  return vmath::Vector3(JSON::GetFloat(object, a, 0.0f), JSON::GetFloat(object, b, 0.0f),
                        JSON::GetFloat(object, c, 0.0f));
}

// What one layout file may build: nodes are offsets in the file, so a broken file can nest
// without end or name one node from many places (or from inside itself). Every child entry read
// counts, also one of a kind the factory does not make, so that entries repeated without end
// cannot keep the reader busy either.
struct TreeBudget {
  uint32_t itemsLeft = kMaxTreeItems;
  bool reported = false;
};

void BuildTree(Item* item, const JSON& node, bool skipResourceLoads, int32_t depth, TreeBudget& budget) {
  item->skipResources = skipResourceLoads ? 1 : 0;
  item->ReadProperties(node);
  const JSON list = Member(node, "children");
  if (!list.IsValid()) return;
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) {
    VRX_LOG(3, "ui::Item: no UI manager to build the children of %s", item->name.CStr());
    return;
  }
  const uint32_t count = list.impl->GetCount(list);
  for (uint32_t i = 0; i < count; ++i) {
    if (depth >= kMaxTreeDepth || budget.itemsLeft == 0) {
      if (!budget.reported) {
        VRX_LOG(3, "ui::Item: the tree below %s is deeper than %d levels or larger than %u items; the rest is left out",
                item->name.CStr(), kMaxTreeDepth, kMaxTreeItems);
      }
      budget.reported = true;
      return;
    }
    --budget.itemsLeft;
    const JSON element = list.impl->GetElement(list, i);
    // The hash is stored as a 32-bit integer: hashes from 0x80000000 up read as negative numbers.
    const uint32_t typeHash = static_cast<uint32_t>(JSON::GetInt(element, "type", 0));
    Item* child = manager->CreateItem(typeHash, nullptr);
    if (child == nullptr) {
      VRX_LOG(3, "ui::Item: no item type 0x%08X for a child of %s", typeHash, item->name.CStr());
      continue;
    }
    BuildTree(child, element, skipResourceLoads, depth + 1, budget);
    item->AddChild(child, nullptr);
  }
}

}  // namespace

Item::Item() {
  SetTweenValue(color, vmath::Vector3(1.0f, 1.0f, 1.0f));
  SetTweenValue(alpha, 1.0f);
}

Item::Item(const Item& other)
    : worldColor(other.worldColor),
      worldAlpha(other.worldAlpha),
      id(other.id),
      name(other.name),
      flags(other.flags),
      renderLayerId(other.renderLayerId),
      renderLayerIndex(other.renderLayerIndex),
      translation(other.translation),
      color(other.color),
      alpha(other.alpha) {
  if (other.children.IsEmpty()) return;
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) {
    VRX_LOG(3, "ui::Item: no UI manager to copy the children of %s", other.name.CStr());
    return;
  }
  children.Reserve(other.children.GetCount());
  for (const Item* child : other.children) {
    Item* copy = manager->CreateItem(child->GetTypeHash(), child);
    if (copy != nullptr) AddChild(copy, nullptr);
  }
}

Item::~Item() {
  for (Item* child : children) delete child;
  children.Clear();
}

void Item::OnUpdate(float, Layout*) {}

void Item::UpdateMaterial() {}

void Item::ReadProperties(const JSON& node) {
  id = JSON::GetInt(node, "id", 0);
  const JSON nameValue = Member(node, "name");
  if (nameValue.IsValid()) {
    const char* text = nameValue.impl->GetString(nameValue);
    name = text != nullptr ? text : "";
  }
  flags = static_cast<uint32_t>(JSON::GetInt(node, "flag", 0));
  renderLayerId = JSON::GetInt(node, "render_layer", 0);
  const JSON position = Member(node, "pos");
  if (position.IsValid()) SetTweenValue(translation, ReadTriple(position, "x", "y", "z"));
  const JSON colorValue = Member(node, "color");
  if (colorValue.IsValid()) SetTweenValue(color, ReadTriple(colorValue, "r", "g", "b"));
  SetTweenValue(alpha, JSON::GetFloat(node, "alpha", 0.0f));
}

Item* Item::Find(const char* itemName, int32_t depth, bool includeSelf) {
  if (itemName == nullptr) return nullptr;
  if (includeSelf && std::strcmp(name.CStr(), itemName) == 0) return this;
  if (depth <= 0) return nullptr;
  for (Item* child : children) {
    if (Item* found = child->Find(itemName, depth - 1, true)) return found;
  }
  return nullptr;
}

Item* Item::FindById(int32_t itemId) {
  if (id == itemId) return this;
  for (Item* child : children) {
    if (Item* found = child->FindById(itemId)) return found;
  }
  return nullptr;
}

void Item::AddChild(Item* child, Item* before) {
  if (child == nullptr || child->parent != nullptr) return;
  child->updated = 0;
  const uint64_t count = children.GetCount();
  uint64_t at = count;
  for (uint64_t i = 0; i < count; ++i) {
    if (before != nullptr && children[i] == before) {
      at = i;
      break;
    }
  }
  if (children.Add(child) == count) {
    VRX_LOG(3, "ui::Item::AddChild: no memory for a child of %s", name.CStr());
    return;
  }
  MoveLastTo(children.GetData(), children.GetCount(), at);
  child->parent = this;
}

void Item::RemoveChild(Item* child) {
  if (child == nullptr) return;
  for (uint64_t i = 0; i < children.GetCount();) {
    if (children[i] == child) {
      children.Erase(children.GetData() + i);
    } else {
      ++i;
    }
  }
  child->parent = nullptr;
}

Item* Item::GetRoot() {
  Item* item = this;
  while (item->parent != nullptr) item = item->parent;
  return item;
}

void Item::UpdateMaterialRecursive(Item* item) {
  if (item == nullptr) return;
  item->UpdateMaterial();
  for (Item* child : item->children) UpdateMaterialRecursive(child);
}

void Item::Update(float dt, Layout* layout) {
  if (IsHidden()) return;
  translation.Update(dt);
  color.Update(dt);
  alpha.Update(dt);

  worldColor = color.current;
  worldAlpha = (layout != nullptr ? layout->alpha : 1.0f) * alpha.current;
  if (parent != nullptr) {
    if ((flags & kItemFlagAlphaFromParent) != 0) worldAlpha *= parent->worldAlpha;
    if ((flags & kItemFlagColorTimesParent) != 0) {
      worldColor = vmath::Vector3(worldColor.x * parent->worldColor.x, worldColor.y * parent->worldColor.y,
                                  worldColor.z * parent->worldColor.z);
    } else if ((flags & kItemFlagColorFromParent) != 0) {
      worldColor = parent->worldColor;
    }
    if ((flags & kItemFlagInheritRenderLayer) != 0) {
      renderLayerId = parent->renderLayerId;
      renderLayerIndex = parent->renderLayerIndex;
    }
  }

  OnUpdate(dt, layout);
  updated = 1;
  for (Item* child : children) {
    if (!child->IsHidden()) child->Update(dt, layout);
  }
}

void Item::BuildFromJSON(const JSON& node, bool skipResourceLoads) {
  TreeBudget budget;
  BuildTree(this, node, skipResourceLoads, 0, budget);
}

void Item::StartTranslation(const vmath::Vector3& target, float duration, int32_t easing) {
  translation.Start(target, duration, easing);
}

void Item::SetRenderLayer(int32_t layerId) {
  flags &= ~kItemFlagInheritRenderLayer;
  renderLayerId = layerId;
}

void Item::SetHidden(bool hidden) {
  if (hidden) {
    flags |= kItemFlagHidden;
  } else {
    flags &= ~kItemFlagHidden;
  }
}

Item* CreateNullItem(const Item* source) {
  if (source == nullptr) return new (std::nothrow) NullItem();
  return new (std::nothrow) NullItem(static_cast<const NullItem&>(*source));
}

}  // namespace vrx::ui
