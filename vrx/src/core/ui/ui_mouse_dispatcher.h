// The UI's mouse dispatcher: turns the pointer and the left button into mouse events for the
// items of the visible layouts once per frame. The application tells it where the layouts are
// shown in the window and asks it whether a mouse item is visible (the cursor shows then); game
// widgets ask it for an item's mouse state during their own update.
#pragma once

#include <cstdint>

#include "core/ui/ui_mouse_action.h"
#include "core/templates/vrx_array.h"
#include "platform/plat_sync.h"

namespace vrx::ui {

class Item;
class Layout;

// What the dispatcher asks of the application, which installs it (the engine's UI sits below the
// application). A hook left null answers "nothing there".
struct MouseDispatcherLink {
  // The cursor handle the application holds for shape `id` (0 when none); when there is one the
  // application makes `id` its current shape.
  uintptr_t (*selectCursor)(int32_t id) = nullptr;
  // Presses the input code on the user's behalf (the application's key-simulation hook).
  void (*simulateKey)(int32_t code) = nullptr;
};

class MouseDispatcher {
 public:
  static constexpr uint32_t kLayoutCacheCapacity = 10;
  // The input code of the left mouse button, and the simulated codes of the confirm and the
  // cancel pad button (whichever of 264 and 265 the input's setting makes them).
  static constexpr int32_t kLeftButtonCode = 256;
  static constexpr int32_t kSimulateConfirm = 10000;
  static constexpr int32_t kSimulateCancel = 10001;
  // Mouse-control flags only the dispatcher reads.
  static constexpr uint32_t kFlagWheelAreaOnly = 0x20;
  static constexpr uint32_t kFlagSimulateThroughHook = 0x40;
  static constexpr uint32_t kFlagKeepCursor = 0x80;
  static constexpr uint32_t kFlagNeverPressTarget = 0x200;
  // The order of the node KeepPress appends for a press that survives.
  static constexpr int32_t kKeptPressOrder = 10000;

  struct HitNode {
    Item* item = nullptr;
    Item* owner = nullptr;  // the list control of a sub-item, else null
    int32_t order = 0;
  };
  struct Target {
    Item* owner = nullptr;
    Item* item = nullptr;
    int32_t subIndex = -1;
    float holdTime = 0.0f;
  };
  // Layout root -> layout, most recently used first; entries hold layout pointers, never
  // positions in the live list.
  struct LayoutCache {
    Item* roots[kLayoutCacheCapacity] = {};
    Layout* layouts[kLayoutCacheCapacity] = {};
    uint32_t count = 0;
    // The cached layout of the root, moved to the front; null when it is not cached.
    Layout* Find(const Item* root);
    // Puts the pair at the front; the least recently used entry goes when all are taken.
    void Put(Item* root, Layout* layout);
    void Remove(const Layout* layout);
  };

  MouseDispatcher() = default;
  MouseDispatcher(const MouseDispatcher&) = delete;
  MouseDispatcher& operator=(const MouseDispatcher&) = delete;

  // The per-frame step of the frame loop (main thread, before the application's update). The
  // targets and the hit list are built under the lock; the item callbacks run after it was let
  // go, over a copy of the list, so that a callback may destroy items or release layouts.
  void Update(float dt);

  // The state bits of a plain item in the latest list; 0 when it is not there.
  MouseAction GetItemMouseState(const Item* item);
  // The combined state of a list control's sub-items and wheel area; `outIndex` (may be null)
  // receives the index of the last sub-item that was hit, -1 when none.
  MouseAction GetItemMouseStateAt(Item* listControl, int32_t* outIndex);
  // The visible live layout whose root is the item's root; null when none.
  Layout* FindLayoutOfItem(const Item* item);
  // The pointer in the layout's coordinates; (0, 0) while the viewport has no area.
  void GetPointerInLayout(float out[2], const Layout* layout) const;
  // Whether the point (layout coordinates) lies in the item's hit box under the mouse-control
  // record of `recordOwner` (the item's own when null; a list control's for its sub-items); with
  // flags 0x02 and 0x10 the visible children count too.
  bool IsPointInItem(const Item* item, const float point[2], const Item* recordOwner, const Layout* layout) const;

  // The live list, which the UI manager keeps through these (under the dispatcher's lock).
  void AddLayout(Layout* layout);
  void RemoveLayout(Layout* layout);
  uint64_t GetLayoutCount();
  // Clears every target naming the item and drops the nodes whose item or owner it is.
  void OnItemDestroyed(const Item* item);

  void SetLink(const MouseDispatcherLink& newLink);
  bool IsEnabled() const { return enabled; }
  // Readable state used by the game.
  Item* GetPressTargetItem();
  Item* GetHoverTargetItem();
  const LayoutCache& GetLayoutCache() const { return cache_; }

  // Mouse UI on: set by the game; while off nothing is hit and every query answers 0.
  bool enabled = false;
  // The area the layouts are shown in, in window pixels: its size and its letterbox offset.
  uint32_t viewportWidth = 0;
  uint32_t viewportHeight = 0;
  int32_t viewportX = 0;
  int32_t viewportY = 0;
  // At least one item that takes mouse input is visible this frame.
  bool mouseItemVisible = false;
  // The cursor shape in use and the shapes for nothing hovered and an item hovered (-1: leave
  // the cursor alone).
  int32_t cursorId = -1;
  int32_t defaultCursorId = -1;
  int32_t hoverCursorId = -1;

 private:
  struct Pointer;
  void HitTestItem(Item* item, Layout* layout, const Pointer& pointer);
  // 0, 4 (eligible, not under the pointer), 5 (under it) or 7 (pressed on it this frame).
  int32_t TestControl(Item* item, const Item* recordOwner, const Layout* layout, const Pointer& pointer);
  void KeepPress(Item* item, const Layout* layout);
  void Simulate(int32_t code, uint32_t flags);
  void OfferPress(Item* owner, Item* item, int32_t subIndex);
  void OfferHover(Item* owner, Item* item, int32_t subIndex);
  bool HasNodeForItem(const Item* item) const;
  bool HasNodeForOwner(const Item* owner) const;
  void AppendNode(Item* item, Item* owner, int32_t order);
  bool IsPulse(const Target& target) const;
  void UpdateCursor();
  void ReadInput();
  void ClearIn(Array<HitNode>& list, const Item* item);

  plat::RecursiveMutex mutex_;
  MouseDispatcherLink link_;
  Array<Layout*> layouts_;
  Target press_;
  Target previousPress_;
  Target hover_;
  Target previousHover_;
  LayoutCache cache_;
  Array<HitNode> lists_[2];
  uint32_t current_ = 0;
  // The copy of the hit list whose callbacks run; destroyed items are cleared from it too.
  Array<HitNode> dispatch_;
  // This frame's input: movement, button and wheel bits, and whether the button is held.
  uint32_t inputBits_ = 0;
  uint32_t wheelBits_ = 0;
  bool buttonDown_ = false;
  bool buttonHeld_ = false;
  bool pointerActive_ = false;
  float pointerX_ = 0.0f;
  float pointerY_ = 0.0f;
};

}  // namespace vrx::ui
