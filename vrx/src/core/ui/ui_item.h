// The base of every element of a UI layout: a node of a tree with a name, an id, flags, a
// transform, colour, specular and alpha with their tweens, the rules by which it inherits from its
// parent, depth-sorting data, plug-ins and an optional mouse-control record. Layout files describe
// trees of items and game code finds them by name. NullItem is the grouping node that roots every
// layout.
//
// Matrices act on column vectors: an item's world matrix is parent · local with
// local = translation · rotation · scale, so a point p of the item lands at world · p.
#pragma once

#include <cstdint>
#include <functional>

#include "core/ui/ui_mouse_action.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"

namespace vrx {
struct JSON;
class JSONImpl;
class Renderer;
}  // namespace vrx

namespace vrx::ui {

class Item;
class Layout;
struct RenderLayer;

// Item flags (layout key "flag").
inline constexpr uint32_t kItemFlagHidden = 0x1;                 // the subtree is skipped
inline constexpr uint32_t kItemFlagInheritTranslation = 0x2;
inline constexpr uint32_t kItemFlagInheritRotation = 0x4;        // else the root's rotation
inline constexpr uint32_t kItemFlagInheritScale = 0x8;           // else the root's scale
inline constexpr uint32_t kItemFlagAlphaFromParent = 0x10;       // world alpha x the parent's
inline constexpr uint32_t kItemFlagColorFromParent = 0x20;       // world colour := the parent's
inline constexpr uint32_t kItemFlagSpecularFromParent = 0x40;    // world specular := the parent's
inline constexpr uint32_t kItemFlagInheritRenderLayer = 0x80;    // the parent's render layer
inline constexpr uint32_t kItemFlagDepthTest = 0x100;            // the material tests depth
inline constexpr uint32_t kItemFlagInheritDepthTest = 0x200;     // 0x100 of the nearest ancestor without 0x200
inline constexpr uint32_t kItemFlagBillboard = 0x400;            // faces the layout camera (modes 1, 2)
inline constexpr uint32_t kItemFlagFarFade = 0x800;
inline constexpr uint32_t kItemFlagAddParentDepthOffset = 0x1000;
inline constexpr uint32_t kItemFlagShareDepth = 0x2000;          // mode 0: the layer's counter stays
inline constexpr uint32_t kItemFlagColorTimesParent = 0x4000;    // world colour x the parent's
inline constexpr uint32_t kItemFlagSpecularPlusParent = 0x8000;  // world specular + the parent's
inline constexpr uint32_t kItemFlagWorldUnits = 0x10000;         // translation in 3D units
inline constexpr uint32_t kItemFlagDistanceScale = 0x20000;      // mode 2 only
inline constexpr uint32_t kItemFlagDepthFadeFromParent = 0x40000;
inline constexpr uint32_t kItemFlagNearFade = 0x80000;
inline constexpr uint32_t kItemFlagEulerRotation = 0x100000;     // animation target 1 takes Euler angles
inline constexpr uint32_t kItemFlagOnParentRect = 0x200000;      // origin on a point of the parent's rectangle
inline constexpr uint32_t kItemFlag3DRoot = 0x80000000u;         // root of a mode-2 layout
// Translation, rotation and scale from the parent, its render layer and its depth-test bit.
inline constexpr uint32_t kItemDefaultFlags = 0x28E;

// Mouse-control flags the item itself reads (the rest belong to the mouse dispatcher).
inline constexpr uint32_t kMouseControlDisabled = 0x1;
inline constexpr uint32_t kMouseControlOwnRect = 0x2;
inline constexpr uint32_t kMouseControlNoWheelArea = 0x4;
inline constexpr uint32_t kMouseControlItemListRoot = 0x8;
inline constexpr uint32_t kMouseControlWithChildren = 0x10;
inline constexpr uint32_t kMouseControlWholeLayout = 0x100;
// Control type 2: a list with a wheel area and sub-items.
inline constexpr uint8_t kMouseControlList = 2;

// The animation targets of SetAnimationValue.
enum AnimationTarget : uint32_t {
  kTargetTranslation = 0,
  kTargetRotation = 1,
  kTargetScale = 2,
  kTargetColor = 3,
  kTargetAlpha = 4,
  kTargetSpecular = 5,
  kTargetUserValue = 100,
  kTargetMouseEnabled = 101,
  kTargetMouseWithChildren = 102,
  kTargetMouseBoundingSize = 103,
  kTargetMouseBoundingMargin = 104,
};

// The depth of Find that searches a whole subtree.
inline constexpr int32_t kFindWholeTree = 0x7FFFFFFE;

// The most a layout file builds below one item.
inline constexpr int32_t kMaxTreeDepth = 64;
inline constexpr uint32_t kMaxTreeItems = 65536;

inline constexpr uint32_t kNullItemTypeHash = 0xA5030F94;  // the name hash of "NullItem"

// Handed down the tree by UpdateDepth: what is being drawn and one depth counter per render layer
// (mode 0 numbers the items of a layer in pre-order through it).
struct RenderContext {
  Renderer* renderer = nullptr;
  Layout* layout = nullptr;
  const Array<RenderLayer>* renderLayers = nullptr;
  float* depthCounters = nullptr;
  uint32_t depthCounterCount = 0;
  // The layers (a bit per index) whose batches take submissions; the others keep what they hold
  // from an earlier frame.
  uint64_t submitLayers = ~0ull;
  // Filled by the walk (a bit per layer index below 64): the layers of the items it reached, those
  // it drew on, and whether an item writes GPU data while it is walked, so that its tree is walked
  // every frame.
  uint64_t reachedLayers = 0;
  uint64_t drawnLayers = 0;
  bool walkWrites = false;
};

// A per-item behaviour, owned by its item.
class ItemPlugin {
 public:
  virtual ~ItemPlugin();
  virtual void PreUpdate(float dt, Item* item, Layout* layout);
  virtual void PostUpdate(float dt, Item* item, Layout* layout);
  virtual void OnUpdateDepth(Item* item, RenderContext& context);
  virtual int32_t GetType() const = 0;
};

class Item {
 public:
  // How a mouse-control record names another item.
  enum ReferenceKind : int32_t { kReferenceNone = 0, kReferenceById = 1, kReferenceByName = 2 };

  // The hit area and list set-up the mouse dispatcher reads (layout key "mouse_control").
  struct MouseControl {
    uint8_t controlType = 0;
    float boundingWidth = 0.0f;
    float boundingHeight = 0.0f;
    // Left, top, right, bottom; widens the hit area.
    float boundingMargin[4] = {};
    int32_t wheelAreaKind = kReferenceNone;
    uint32_t wheelAreaId = 0;
    StaticString<64> wheelAreaName;
    float wheelAreaMargin[4] = {};
    int32_t itemListRootKind = kReferenceNone;
    uint32_t itemListRootId = 0;
    StaticString<64> itemListRootName;
    Array<int32_t> itemIds;
    int32_t simulateButton = -1;  // an input button code, -1 for none
    uint32_t flags = 0;
    MouseCallback callback;
    const void* userData = nullptr;
  };

  Item();
  // A deep copy: every value, and every child copied through the UI manager's factory entry of
  // its own type, with the mouse-control record (its callback and ids too). Not copied: the
  // parent, the plug-ins, the user-value callback, the preset name, the updated flag and the
  // resource-skip flag; the distance scale starts at 1.
  Item(const Item& other);
  Item& operator=(const Item&) = delete;
  // Deletes the plug-ins, the mouse-control record and the children, tells the UI manager (clip
  // bindings to the item are cleared) and takes the item out of its parent's children.
  virtual ~Item();

  // Called by Update once the world values are known.
  virtual void OnUpdate(float dt, Layout* layout);
  // The sort depth by the layout's mode, then the plug-ins and the children. Drawing kinds add
  // their meshes after the base.
  virtual void UpdateDepth(RenderContext& context);
  virtual uint32_t GetTypeHash() const = 0;
  virtual const char* GetTypeName() const = 0;
  // Drawing kinds rebuild their materials here.
  virtual void UpdateMaterial();
  // Sets one value at once: targets 0 to 5 (tweens), 100 (user value) and 101 to 104 (mouse
  // control); drawing kinds add their own. `value` holds four floats.
  virtual void SetAnimationValue(uint32_t target, const float value[4]);
  // The four world points of the local rectangle: min, (max.x, min.y, 0), (min.x, max.y, 0), max.
  virtual void GetWorldQuad(vmath::Vector3* corner0, vmath::Vector3* corner1, vmath::Vector3* corner2,
                            vmath::Vector3* corner3) const;
  // The local rectangle and the matrix that places it: an empty one at the origin and the world
  // matrix for the base.
  virtual void GetLocalRect(vmath::Vector3* min, vmath::Vector3* max, vmath::Matrix4* matrix) const;
  // Reads the item's keys from a layout node; kinds read the base keys first.
  virtual void ReadProperties(const JSON& node);
  // Writes the same keys into the writer's open object (rotation as "euler").
  virtual void WriteProperties(JSONImpl& writer) const;
  // Kinds copy their own properties from a preset item of the same kind.
  virtual void CopyProperties(const Item& preset);

  // The whole object of a kind whose step reads nothing of its own outside these bytes besides
  // what IsSteady checks; null and 0 for kinds that always step.
  struct StepState {
    const void* bytes = nullptr;
    uint32_t size = 0;
  };
  virtual StepState GetStepState() const { return {}; }
  // Every tween has finished, so that a step leaves the values as they are; kinds add their own
  // tweens and the outside values their step reads.
  virtual bool IsSteady() const;

  // Depth-first, pre-order: with includeSelf the item itself first; a depth of 0 or less
  // searches no further, each level below costs one. Null when no item has the name.
  Item* Find(const char* name, int32_t depth, bool includeSelf);
  Item* FindById(int32_t itemId);
  // Nothing when the child already has a parent; otherwise inserts it before `before` when that
  // is a child, else appends, and clears its updated flag.
  void AddChild(Item* child, Item* before);
  // Removes every occurrence; the child's parent is cleared only when it was a child. The child
  // is not deleted.
  void RemoveChild(Item* child);
  Item* GetRoot();
  static void UpdateMaterialRecursive(Item* item);
  // Bit 0x100 of the item, or with 0x200 of the nearest ancestor without 0x200 (the topmost one
  // when all carry it).
  uint32_t GetInheritedMaterialFlag() const;

  // The item owns its plug-ins.
  void AddPlugin(ItemPlugin* plugin);
  ItemPlugin* FindPlugin(int32_t type) const;
  // Takes every plug-in of the type out of the list without deleting it: the caller owns it again.
  void RemovePlugin(int32_t type);
  void DeleteAllPlugins();

  // The per-frame step: nothing for a hidden item; otherwise the plug-ins, the tweens, the world
  // matrix, colour, specular and alpha with what the flags take from the parent, billboard, fades
  // and distance scale, OnUpdate, the updated flag, then the children that are not hidden.
  void Update(float dt, Layout* layout);
  // The same step for the UI manager, which passes `parentKept` when nothing the items read
  // outside themselves has moved since the last step (the layout's RecordStepInputs). An item
  // then keeps what its last step computed when that step would compute it again: a kind that
  // takes part (GetStepState), no plug-ins, every tween finished (IsSteady) and its bytes as its
  // last step left them. Its children are kept by the same test; below an item that steps, all
  // step.
  // True when an item of the subtree was stepped anew or has been hidden since its last step.
  bool Step(float dt, Layout* layout, bool parentKept);
  // Reads the node's properties, copies a preset's and builds its children through the UI
  // manager's factory. A tree deeper than kMaxTreeDepth levels below the item or of more than
  // kMaxTreeItems child entries (those of kinds the factory does not make among them) is cut there
  // with a message.
  void BuildFromJSON(const JSON& node, bool skipResourceLoads);

  // New legs from the current value; a duration of 0 or less lands at once, an easing of -1
  // keeps the stored one.
  void StartTranslation(const vmath::Vector3& target, float duration, int32_t easing);
  void StartScale(const vmath::Vector3& target, float duration, int32_t easing);
  // A turn about z to `angle` radians; the Euler angles become (0, 0, angle).
  void StartRotationZ(float angle, float duration, int32_t easing);
  // Puts the item on the render layer with this id and stops it inheriting its parent's.
  void SetRenderLayer(int32_t layerId);
  void SetHidden(bool hidden);
  bool IsHidden() const { return (flags & kItemFlagHidden) != 0; }

  // Replaces the record with the given one, whose callback and ids move into the item.
  void SetMouseControl(MouseControl& record);
  // ORs bits into the record's flags; nothing without a record.
  void AddMouseControlFlags(uint32_t bits);
  // Lets the mouse dispatcher hit the item or not (kMouseControlDisabled); nothing without a
  // record.
  void SetMouseControlEnabled(bool enabled);

  // The world point of the parent's quad that `pivot` names: 0 to 3 its corners, 4 to 7 the
  // left, right, top and bottom edge centres, 8 the centre, any other the parent's current
  // translation. The origin without a parent.
  vmath::Vector3 GetParentRectPoint(int32_t pivot) const;
  // The parent's world matrix as the flags take it (translation, rotation and scale each from the
  // parent or the root).
  vmath::Matrix4 GetParentMatrix() const;

  // Computed by Update.
  vmath::Matrix4 worldMatrix = vmath::Matrix4::Identity();
  vmath::Vector3 worldColor{1.0f, 1.0f, 1.0f};
  vmath::Vector3 worldSpecular{0.0f, 0.0f, 0.0f};
  float worldAlpha = 1.0f;

  int32_t id = 0;
  Item* parent = nullptr;
  StaticString<64> name;
  uint32_t flags = kItemDefaultFlags;
  float nearFadeBegin = 0.0f;
  float nearFadeEnd = 100.0f;
  float farFadeBegin = 0.0f;
  float farFadeEnd = 100.0f;
  // The render layer's id; its index among the UI manager's render layers is resolved by the
  // drawing side, which keeps the default layer (index 0) until it is there.
  int32_t renderLayerId = 0;
  int32_t renderLayerIndex = 0;
  float sortDepth = 0.0f;  // computed by UpdateDepth
  float depthOffset = 0.0f;
  float effectiveDepthOffset = 0.0f;  // computed by Update
  float depthFadeStart = 0.0f;
  float depthFadeWidth = 1.0f;
  Tween<vmath::Vector3> translation;
  Tween<vmath::Quat> rotation;
  // The rotation as last set by Euler angles or derived from a quaternion (x applied first).
  vmath::Vector3 eulerAngles{0.0f, 0.0f, 0.0f};
  Tween<vmath::Vector3> scale;
  Tween<vmath::Vector3> color;
  Tween<vmath::Vector3> specular;
  Tween<float> alpha;
  float minDistanceScale = 1.0f;
  float maxDistanceScale = 1.0f;
  float scaleBeginDistance = 0.0f;
  float scaleEndDistance = 100.0f;
  float distanceScale = 1.0f;  // computed by Update
  // Owned, in drawing and search order.
  Array<Item*> children;
  Array<ItemPlugin*> plugins;  // owned
  // Set through animation target 100; the callback hears each change.
  int32_t userValue = 0;
  std::function<void(int)> userValueCallback;
  int32_t parentRectPivot = 0;
  int32_t widescreenAnchor = 0;
  // Set by Update, cleared by AddChild: a freshly attached item is not drawn before it was placed.
  uint8_t updated = 0;
  MouseControl* mouseControl = nullptr;  // owned
  StaticString<64> presetName;
  // Kinds that load textures while reading their properties skip the load when set.
  uint8_t skipResources = 0;

 private:
  // The step of the item itself, without its children.
  void StepSelf(float dt, Layout* layout);
  bool KeepsLastStep() const;
  // Copies the bytes a step left, or marks that there is no copy to match.
  void RememberStep();

  // The object's bytes as its last step left them (GetStepState's size); owned.
  uint8_t* lastStep_ = nullptr;
  // Set while lastStep_ holds the last step's bytes; it is among them, so that a step that was not
  // remembered never matches an older copy.
  bool stepRemembered_ = false;
  // The item was shown at its last step: hiding it changes what is drawn.
  bool shownAtLastStep_ = false;
};

// The grouping node: draws nothing. Every layout root is one.
class NullItem final : public Item {
 public:
  NullItem() = default;
  NullItem(const NullItem& other) = default;
  uint32_t GetTypeHash() const override { return kNullItemTypeHash; }
  const char* GetTypeName() const override { return "Null"; }
  StepState GetStepState() const override { return {this, sizeof(NullItem)}; }
};

// The factory's creator: a new item, or a deep copy of `source` (a NullItem) when given.
Item* CreateNullItem(const Item* source);

}  // namespace vrx::ui
