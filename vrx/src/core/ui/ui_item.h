// The base of every element of a UI layout: a node of a tree with a name, an id, flags, a render
// layer and the translation, colour and alpha tweens that the per-frame update advances. Layout
// files describe trees of items and game code finds them by name. NullItem is the grouping node
// that roots every layout.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_string.h"
#include "core/vrx_tween.h"

namespace vrx {
struct JSON;
}

namespace vrx::ui {

class Layout;

// Item flags (layout key "flag").
inline constexpr uint32_t kItemFlagHidden = 0x1;              // the subtree is skipped
inline constexpr uint32_t kItemFlagAlphaFromParent = 0x10;    // world alpha x the parent's
inline constexpr uint32_t kItemFlagColorFromParent = 0x20;    // world colour := the parent's
inline constexpr uint32_t kItemFlagInheritRenderLayer = 0x80;  // the parent's render layer
inline constexpr uint32_t kItemFlagColorTimesParent = 0x4000;  // world colour x the parent's
// Translation, rotation and scale from the parent, its render layer and its depth-test bit.
inline constexpr uint32_t kItemDefaultFlags = 0x28E;

// The depth of Find that searches a whole subtree.
inline constexpr int32_t kFindWholeTree = 0x7FFFFFFE;

// The most a layout file builds below one item.
inline constexpr int32_t kMaxTreeDepth = 64;
inline constexpr uint32_t kMaxTreeItems = 65536;

inline constexpr uint32_t kNullItemTypeHash = 0xA5030F94;  // the name hash of "NullItem"

class Item {
 public:
  Item();
  // A deep copy: every value, and every child copied through the UI manager's factory entry of
  // its own type. Not copied: the parent, the updated flag and the resource-skip flag.
  Item(const Item& other);
  Item& operator=(const Item&) = delete;
  // Deletes the children. The parent is not told: owners remove the item first, or delete the root.
  virtual ~Item();

  // Called by Update once the item's own values are current.
  virtual void OnUpdate(float dt, Layout* layout);
  virtual uint32_t GetTypeHash() const = 0;
  virtual const char* GetTypeName() const = 0;
  // Drawing kinds rebuild their materials here.
  virtual void UpdateMaterial();
  // Reads the item's keys from a layout node; kinds read the base keys first.
  virtual void ReadProperties(const JSON& node);

  // Depth-first, pre-order: with includeSelf the item itself first; a depth of 0 or less
  // searches no further, each level below costs one. Null when no item has the name.
  Item* Find(const char* name, int32_t depth, bool includeSelf);
  Item* FindById(int32_t itemId);
  // Nothing when the child already has a parent; otherwise inserts it before `before` when that
  // is a child, else appends, and clears its updated flag.
  void AddChild(Item* child, Item* before);
  // Removes every occurrence and clears the child's parent; the child is not deleted.
  void RemoveChild(Item* child);
  Item* GetRoot();
  static void UpdateMaterialRecursive(Item* item);

  // The per-frame step: nothing for a hidden item; otherwise the tweens, the world colour and
  // alpha, OnUpdate, the updated flag, then the children that are not hidden.
  void Update(float dt, Layout* layout);
  // Reads the node's properties and builds its children through the UI manager's factory. A tree
  // deeper than kMaxTreeDepth levels below the item or of more than kMaxTreeItems child entries
  // (those of kinds the factory does not make among them) is cut there with a message.
  void BuildFromJSON(const JSON& node, bool skipResourceLoads);

  // A new translation leg from the current value; a duration of 0 or less lands at once.
  void StartTranslation(const vmath::Vector3& target, float duration, int32_t easing);
  // Puts the item on the render layer with this id and stops it inheriting its parent's.
  void SetRenderLayer(int32_t layerId);
  void SetHidden(bool hidden);
  bool IsHidden() const { return (flags & kItemFlagHidden) != 0; }

  // Computed by Update.
  vmath::Vector3 worldColor{1.0f, 1.0f, 1.0f};
  float worldAlpha = 1.0f;

  int32_t id = 0;
  Item* parent = nullptr;
  StaticString<64> name;
  uint32_t flags = kItemDefaultFlags;
  // The render layer's id; its index among the UI manager's render layers is resolved by the
  // drawing side, which keeps the default layer (index 0) until it is there.
  int32_t renderLayerId = 0;
  int32_t renderLayerIndex = 0;
  Tween<vmath::Vector3> translation;
  Tween<vmath::Vector3> color;
  Tween<float> alpha;
  // Owned, in drawing and search order.
  Array<Item*> children;
  // Set by Update, cleared by AddChild: a freshly attached item is not drawn before it was placed.
  uint8_t updated = 0;
  // Kinds that load textures while reading their properties skip the load when set.
  uint8_t skipResources = 0;
};

// The grouping node: draws nothing. Every layout root is one.
class NullItem final : public Item {
 public:
  NullItem() = default;
  NullItem(const NullItem& other) = default;
  uint32_t GetTypeHash() const override { return kNullItemTypeHash; }
  const char* GetTypeName() const override { return "Null"; }
};

// The factory's creator: a new item, or a deep copy of `source` (a NullItem) when given.
Item* CreateNullItem(const Item* source);

}  // namespace vrx::ui
