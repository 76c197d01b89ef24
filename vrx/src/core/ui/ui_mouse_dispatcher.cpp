/*
 * Once per frame, Update reads the mouse, walks the item tree of each visible layout and collects
 * hit nodes for the items under the pointer, along with one press and one hover target. The nodes
 * are sorted front to back, then each item's callback is called with its state bits, and an item
 * that lost the press gets a release last. A recursive mutex guards the shared state but is
 * dropped around the callbacks, so they may call back into the dispatcher or destroy items.
 * Layouts and items are held as raw pointers: RemoveLayout and OnItemDestroyed must run before the
 * objects go away.
 */
#include "core/ui/ui_mouse_dispatcher.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "platform/window/plat_cursor.h"

namespace vrx::ui {
namespace {

using Lock = plat::ScopedLock<plat::RecursiveMutex>;

// Both times are in the unit of the dt given to Update, which is what builds up a target's
// holdTime.
constexpr float kPulseDelay = 0.25f;
constexpr float kPulseInterval = 0.05f;
// The press-frame answer of TestControl and its bits: hover, press, eligible.
constexpr int32_t kHitHover = 1;
constexpr int32_t kHitPress = 2;
// Set alone when the item could take the mouse but the pointer misses it; that is enough to raise
// mouseItemVisible.
constexpr int32_t kHitEligible = 4;
constexpr int32_t kCursorShapeCount = 4;

// A hidden ancestor hides the whole subtree, so the walk goes up to the root. A null item counts
// as not hidden.
bool IsHiddenUp(const Item* item) {
  for (const Item* at = item; at != nullptr; at = at->parent) {
    if (at->IsHidden()) return true;
  }
  return false;
}

// Needs a record that is not disabled, no hidden ancestor, and a world alpha at or above the
// layout's threshold, so an item fading out stops taking the mouse before it is fully transparent.
bool IsEligible(const Item* item, const Item::MouseControl* record, const Layout* layout) {
  if (record == nullptr || (record->flags & kMouseControlDisabled) != 0 || IsHiddenUp(item)) return false;
  const float activeAlpha = layout != nullptr ? layout->mouseActiveAlpha : kLayoutDefaultMouseActiveAlpha;
  return item->worldAlpha >= activeAlpha;
}

// Searches by id the subtree of `owner`, the owner itself included.
Item* FindInSubtree(Item* owner, int32_t kind, uint32_t itemId, const char* itemName) {
  if (kind == Item::kReferenceById) return owner->FindById(static_cast<int32_t>(itemId));
  if (kind == Item::kReferenceByName && itemName[0] != '\0') return owner->Find(itemName, kFindWholeTree, false);
  return nullptr;
}

// Calls visit(sub-item, index) for each sub-item of a list control, as its record lists them.
template <typename Visit>
void ForEachSubItem(Item* owner, const Item::MouseControl& record, Visit&& visit) {
  // The index is the position in itemIds, not a running count: if the second of three ids is not
  // found, the visitor sees indexes 0 and 2.
  if ((record.flags & kMouseControlItemListRoot) == 0) {
    for (uint64_t i = 0; i < record.itemIds.GetCount(); ++i) {
      if (Item* sub = owner->FindById(record.itemIds[i])) visit(sub, static_cast<int32_t>(i), false);
    }
    return;
  }
  Item* root = FindInSubtree(owner, record.itemListRootKind, record.itemListRootId, record.itemListRootName.CStr());
  if (root == nullptr) return;
  Item* holder = root;
  // The sub-items may sit one level deeper: the first unnamed child that has children of its own
  // replaces the root as their holder.
  for (Item* child : root->children) {
    if (child->name.IsEmpty() && !child->children.IsEmpty()) {
      holder = child;
      break;
    }
  }
  for (uint64_t i = 0; i < holder->children.GetCount(); ++i) visit(holder->children[i], static_cast<int32_t>(i), true);
}

// The pivot offsets of a block of size (w, h) inside a box of size (bw, bh).
vmath::Vector3 BlockInBox(int32_t pivot, float bw, float bh, float w, float h) {
  // Pivots 1, 3 and 5 align right and 6, 7 and 8 centre horizontally; 2, 3 and 7 align to the
  // bottom and 4, 5 and 8 centre vertically; otherwise the offset is 0. The vertical centre halves
  // the height as an integer: pivot 8 with an 80 x 31 block in a 200 x 100 box gives x = 100 - 40
  // = 60 and y = 50 - 15 = 35.
  float x = 0.0f;
  if (pivot == 1 || pivot == 3 || pivot == 5) x = bw - w;
  if (pivot == 6 || pivot == 7 || pivot == 8) x = bw * 0.5f - w * 0.5f;
  float y = 0.0f;
  if (pivot == 2 || pivot == 3 || pivot == 7) y = bh - h;
  if (pivot == 4 || pivot == 5 || pivot == 8) y = bh * 0.5f - static_cast<float>(static_cast<int32_t>(h) / 2);
  return vmath::Vector3(x, y, 0.0f);
}

float BoundsSpan(int32_t low, int32_t high) {
  if (low > high) return 0.0f;  // nothing laid out
  // Widened to 64 bits before subtracting, since the distance between two int32_t values may not
  // fit in 32 bits.
  return static_cast<float>(std::llabs(static_cast<int64_t>(high) - static_cast<int64_t>(low)));
}

// The rectangle and the matrix of an item's hit box.
struct HitBox {
  vmath::Vector3 min;
  vmath::Vector3 max;
  vmath::Matrix4 matrix;
};

// Starts from the item's local rectangle, fits it to the item type, lets the record replace it,
// and adds the record's margins last. For a sub-item of a list the record is the owner's, so one
// bounding size and one set of margins serve all the sub-items, each placed by its own matrix.
HitBox GetItemHitBox(const Item* item, const Item::MouseControl* record, const Layout* layout) {
  HitBox box;
  item->GetLocalRect(&box.min, &box.max, &box.matrix);
  const uint32_t type = item->GetTypeHash();
  if (type == kTextTypeHash) {
    const Text* text = static_cast<const Text*>(item);
    const float w = BoundsSpan(text->textBounds[0], text->textBounds[2]);
    const float h = BoundsSpan(text->textBounds[1], text->textBounds[3]);
    // Text is hit on its laid-out block and not on its full box: the matrix moves to where the
    // pivot puts the block, and the size becomes the block's span.
    box.matrix = box.matrix * vmath::Matrix4::Translation(BlockInBox(text->pivot, text->width, text->height, w, h));
    box.max = box.min + vmath::Vector3(w, h, 0.0f);
  } else if (type == kNumberTypeHash) {
    const Number* number = static_cast<const Number*>(item);
    const Number::Bounds& bounds = number->GetBounds();
    const float w = BoundsSpan(bounds.minX, bounds.maxX);
    const float h = BoundsSpan(bounds.minY, bounds.maxY);
    box.matrix = box.matrix * vmath::Matrix4::Translation(BlockInBox(number->pivot, number->width, number->height, w, h));
    box.max = box.min + vmath::Vector3(w, h, 0.0f);
  } else if (type == kWindowTypeHash) {
    const Window* window = static_cast<const Window*>(item);
    // Subtracting a negative offset enlarges the box: an offset of -8 moves the right edge 8 units
    // further out.
    if (window->textureOffset.x < 0.0f) box.max.x -= window->textureOffset.x;
    if (window->textureOffset.y < 0.0f) box.max.y -= window->textureOffset.y;
  }
  if (record != nullptr) {
    // The whole-layout flag wins over the own-rectangle flag. With neither set, the record's
    // bounding size replaces the rectangle computed above, so the type-specific fitting counts
    // only for kMouseControlOwnRect, or when there is no record.
    if ((record->flags & kMouseControlWholeLayout) != 0 && layout != nullptr) {
      box.min = vmath::Vector3(0.0f, 0.0f, 0.0f);
      box.max = vmath::Vector3(static_cast<float>(layout->width), static_cast<float>(layout->height), 0.0f);
      box.matrix = item->worldMatrix;
    } else if ((record->flags & kMouseControlOwnRect) == 0) {
      box.min = vmath::Vector3(0.0f, 0.0f, 0.0f);
      box.max = vmath::Vector3(record->boundingWidth, record->boundingHeight, 0.0f);
      box.matrix = item->worldMatrix;
    }
    // Positive margins grow the box outwards: entries 0 and 1 on the low sides, 2 and 3 on the
    // high sides.
    box.min -= vmath::Vector3(record->boundingMargin[0], record->boundingMargin[1], 0.0f);
    box.max += vmath::Vector3(record->boundingMargin[2], record->boundingMargin[3], 0.0f);
  }
  return box;
}

// The point in the plane of the box, bounds included. The box lies in its matrix's x-y plane: the
// point is taken back through the matrix's 2 x 2 part and its translation.
bool BoxContains(const HitBox& box, float x, float y) {
  const vmath::Matrix4& m = box.matrix;
  const float a = m.col[0].x;
  const float b = m.col[1].x;
  const float c = m.col[0].y;
  const float d = m.col[1].y;
  const float det = a * d - b * c;
  // A matrix that flattens the box, such as a zero scale, has no inverse, so such an item cannot
  // be hit and the divisions below never see zero.
  if (det == 0.0f) return false;
  const float px = x - m.col[3].x;
  const float py = y - m.col[3].y;
  // Inverse of the 2 x 2 part applied to the offset. With scale 2 and translation (100, 50), the
  // point (130, 70) gives px = 30, py = 20, det = 4, and so the local point (15, 10).
  const float lx = (d * px - b * py) / det;
  const float ly = (a * py - c * px) / det;
  return lx >= box.min.x && lx <= box.max.x && ly >= box.min.y && ly <= box.max.y;
}

// Uses the plain local rectangle with the wheel margins; the control record and the text fitting
// of GetItemHitBox play no part here.
bool PointInWheelRect(const Item* item, const float margin[4], float x, float y) {
  HitBox box;
  item->GetLocalRect(&box.min, &box.max, &box.matrix);
  box.min -= vmath::Vector3(margin[0], margin[1], 0.0f);
  box.max += vmath::Vector3(margin[2], margin[3], 0.0f);
  return BoxContains(box, x, y);
}

}  // namespace

// A position in the units of one layout, as GetPointerInLayout computes it, so it must not be
// reused for another layout.
struct MouseDispatcher::Pointer {
  float x = 0.0f;
  float y = 0.0f;
};

// ---- Layout cache ----

Layout* MouseDispatcher::LayoutCache::Find(const Item* root) {
  for (uint32_t i = 0; i < count; ++i) {
    if (roots[i] != root) continue;
    Item* foundRoot = roots[i];
    Layout* found = layouts[i];
    // The found entry moves to the front and those before it slide down one place: looking up C in
    // A, B, C leaves C, A, B. The last entry is therefore the least recently used.
    for (uint32_t j = i; j > 0; --j) {
      roots[j] = roots[j - 1];
      layouts[j] = layouts[j - 1];
    }
    roots[0] = foundRoot;
    layouts[0] = found;
    return found;
  }
  return nullptr;
}

// Inserts at the front; when the cache is full, the last entry is dropped to make room. It does
// not look for an existing entry, so it is meant to follow a Find that missed.
void MouseDispatcher::LayoutCache::Put(Item* root, Layout* layout) {
  const uint32_t kept = count < kLayoutCacheCapacity ? count : kLayoutCacheCapacity - 1;
  for (uint32_t j = kept; j > 0; --j) {
    roots[j] = roots[j - 1];
    layouts[j] = layouts[j - 1];
  }
  roots[0] = root;
  layouts[0] = layout;
  count = kept + 1;
}

// Closes the gaps in place, keeping the order of the remaining entries, and nulls the freed tail
// so that no pointer to the removed layout stays behind.
void MouseDispatcher::LayoutCache::Remove(const Layout* layout) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (layouts[i] == layout) continue;
    roots[kept] = roots[i];
    layouts[kept] = layouts[i];
    ++kept;
  }
  for (uint32_t i = kept; i < count; ++i) {
    roots[i] = nullptr;
    layouts[i] = nullptr;
  }
  count = kept;
}

// ---- Live list and bookkeeping ----

void MouseDispatcher::SetLink(const MouseDispatcherLink& newLink) {
  Lock lock(mutex_);
  // Update reaches both hooks with the mutex held: simulateKey during hit testing and selectCursor
  // during the cursor update.
  link_ = newLink;
}

// Null is ignored. Duplicates are not filtered, but RemoveLayout takes out all copies of a layout.
void MouseDispatcher::AddLayout(Layout* layout) {
  if (layout == nullptr) return;
  Lock lock(mutex_);
  layouts_.Add(layout);
}

void MouseDispatcher::RemoveLayout(Layout* layout) {
  Lock lock(mutex_);
  for (uint64_t i = 0; i < layouts_.GetCount();) {
    if (layouts_[i] == layout) {
      // The index stays put after an erase, because the next element has moved into this position.
      layouts_.Erase(layouts_.GetData() + i);
    } else {
      ++i;
    }
  }
  // The cache would otherwise go on returning the removed layout from FindLayoutOfItem.
  cache_.Remove(layout);
}

uint64_t MouseDispatcher::GetLayoutCount() {
  Lock lock(mutex_);
  return layouts_.GetCount();
}

// A node goes when the item is either its hit item or the list control owning it, since both
// pointers would dangle.
void MouseDispatcher::ClearIn(Array<HitNode>& list, const Item* item) {
  for (uint64_t i = 0; i < list.GetCount();) {
    if (list[i].item == item || list[i].owner == item) {
      list.Erase(list.GetData() + i);
    } else {
      ++i;
    }
  }
}

void MouseDispatcher::OnItemDestroyed(const Item* item) {
  if (item == nullptr) return;
  Lock lock(mutex_);
  // The previous targets are cleared too: Update reads previousPress_ after the callbacks to send
  // the release, and a callback may have destroyed that item.
  for (Target* target : {&press_, &previousPress_, &hover_, &previousHover_}) {
    if (target->item == item || target->owner == item) *target = Target();
  }
  ClearIn(lists_[0], item);
  ClearIn(lists_[1], item);
  // The list whose callbacks are running keeps its positions: the node is only emptied.
  for (HitNode& node : dispatch_) {
    if (node.item == item || node.owner == item) node = HitNode();
  }
  for (uint32_t i = 0; i < cache_.count; ++i) {
    if (cache_.roots[i] == item) cache_.Remove(cache_.layouts[i]);
  }
}

Item* MouseDispatcher::GetPressTargetItem() {
  Lock lock(mutex_);
  return press_.item;
}

Item* MouseDispatcher::GetHoverTargetItem() {
  Lock lock(mutex_);
  return hover_.item;
}

// ---- Pointer ----

void MouseDispatcher::GetPointerInLayout(float out[2], const Layout* layout) const {
  // Maps window coordinates through the viewport to layout units: with a viewport at x = 0 and
  // 1920 wide and a layout 1280 wide, a pointer at 960 gives 640. The output stays (0, 0) when
  // there is no layout, no viewport area or no active pointer.
  out[0] = 0.0f;
  out[1] = 0.0f;
  if (layout == nullptr || viewportWidth == 0 || viewportHeight == 0 || !pointerActive_) return;
  out[0] = (pointerX_ - static_cast<float>(viewportX)) / static_cast<float>(viewportWidth) *
           static_cast<float>(layout->width);
  out[1] = (pointerY_ - static_cast<float>(viewportY)) / static_cast<float>(viewportHeight) *
           static_cast<float>(layout->height);
}

void MouseDispatcher::ReadInput() {
  // Everything is reset first, so a frame without an Input instance reports no motion, wheel or
  // button.
  inputBits_ = 0;
  wheelBits_ = 0;
  buttonDown_ = false;
  buttonHeld_ = false;
  pointerActive_ = false;
  const Input* input = Input::GetInstance();
  if (input == nullptr) return;
  const MouseDevice* mouse = input->mouse;
  // With keyboard and mouse input turned off, the mouse still counts as long as no pad is present.
  pointerActive_ = mouse != nullptr && (input->keyboardMouseEnabled != 0 || !input->HasPad());
  if (pointerActive_) {
    pointerX_ = mouse->position.x;
    pointerY_ = mouse->position.y;
    if (mouse->wheel < 0) wheelBits_ = kMouseWheelDown;
    if (mouse->wheel > 0) wheelBits_ = kMouseWheelUp;
  } else {
    pointerX_ = 0.0f;
    pointerY_ = 0.0f;
  }
  const InputVector motion = input->GetMouseMotion();
  if (motion.x * motion.x + motion.y * motion.y != 0.0f) inputBits_ |= kMouseMoved;
  const uint8_t button = input->GetKeyState(kLeftButtonCode, false);
  // buttonDown_ starts a press, while buttonHeld_ only lets KeepPress carry on an existing one.
  buttonDown_ = (button & kKeyStatePressed) != 0;
  buttonHeld_ = (button & kKeyStateHeld) != 0;
  if (buttonDown_) inputBits_ |= kMouseButtonDown;
}

// ---- Hit testing ----

bool MouseDispatcher::IsPointInItem(const Item* item, const float point[2], const Item* recordOwner,
                                    const Layout* layout) const {
  if (item == nullptr) return false;
  // A sub-item of a list is tested with its owner's record; a plain item uses its own.
  const Item::MouseControl* record = (recordOwner != nullptr ? recordOwner : item)->mouseControl;
  if (record == nullptr || (record->flags & kMouseControlDisabled) != 0) return false;
  if (BoxContains(GetItemHitBox(item, record, layout), point[0], point[1])) return true;
  // Children extend the hit area only when both flags are set. They are tested with the same
  // record, one level deep, and hidden ones are skipped.
  const uint32_t withChildren = kMouseControlOwnRect | kMouseControlWithChildren;
  if ((record->flags & withChildren) != withChildren) return false;
  for (const Item* child : item->children) {
    if (!child->IsHidden() && BoxContains(GetItemHitBox(child, record, layout), point[0], point[1])) return true;
  }
  return false;
}

// Passes the code either to the link's hook or straight into the pad's key records, where it looks
// like a real button. The hook gets the code as it is; confirm and cancel are resolved only on the
// pad path.
void MouseDispatcher::Simulate(int32_t code, uint32_t flags) {
  if ((flags & kFlagSimulateThroughHook) != 0) {
    if (link_.simulateKey != nullptr) link_.simulateKey(code);
    return;
  }
  Input* input = Input::GetInstance();
  if (input == nullptr) return;
  if (code == kSimulateConfirm) code = input->confirmPadCode;
  // Cancel is whichever of A and B is not confirm; a confirm button other than A gives A.
  if (code == kSimulateCancel) code = input->confirmPadCode == kPadA ? kPadB : kPadA;
  // Runs after confirm and cancel are resolved and keeps the two array indexes below in range:
  // codes from kPadLeftStickUp on go to stickDirections, lower ones to buttons.
  if (code < kPadCodeFirst || code > kPadCodeLast || input->pad == nullptr || input->padCount == 0) return;
  KeyRecord& record = code >= kPadLeftStickUp ? input->pad->stickDirections[code - kPadLeftStickUp]
                                              : input->pad->buttons[code - kPadCodeFirst];
  record.down = 1;
  // Continues from the previous held time, so a simulated key held over several frames ages like a
  // real one.
  record.heldTime = record.prevHeldTime + record.frameTime;
}

// Returns 0 for an ineligible item, 4 for an eligible one the pointer misses, 5 for a hover and 7
// for a hover on the press frame. The layout must not be null. As a side effect, a hit may
// simulate the record's pad button.
int32_t MouseDispatcher::TestControl(Item* item, const Item* recordOwner, const Layout* layout,
                                     const Pointer& pointer) {
  const Item::MouseControl* record = recordOwner != nullptr ? recordOwner->mouseControl : nullptr;
  if (!enabled || !IsEligible(item, record, layout)) return 0;
  const float point[2] = {pointer.x, pointer.y};
  const bool inLayout = pointer.x >= 0.0f && pointer.y >= 0.0f && pointer.x <= static_cast<float>(layout->width) &&
                        pointer.y <= static_cast<float>(layout->height);
  if (!inLayout || !IsPointInItem(item, point, recordOwner, layout)) return kHitEligible;
  // While the button is held, the simulation goes on only for the item that was last frame's press
  // target; sliding onto another item with the button down does not trigger it.
  if (record->simulateButton != -1 && (buttonDown_ || (buttonHeld_ && previousPress_.item == item))) {
    Simulate(record->simulateButton, record->flags);
  }
  // An item flagged as never a press target still reports the hover, so it gets a node and can
  // become the hover target.
  if (buttonDown_ && (record->flags & kFlagNeverPressTarget) == 0) return kHitEligible | kHitPress | kHitHover;
  return kHitEligible | kHitHover;
}

// Update empties press_ every frame, so a held press survives only through this method. The
// pointer need not be over the item, which lets a drag leave it; an item that becomes ineligible
// loses the press and is sent the release.
void MouseDispatcher::KeepPress(Item* item, const Layout* layout) {
  if (!buttonHeld_ || !IsEligible(item, item->mouseControl, layout)) return;
  // For a press on a sub-item it is the owning list control that restores it, because the walk
  // meets the record on the owner.
  const bool mine = previousPress_.owner == nullptr ? previousPress_.item == item : previousPress_.owner == item;
  if (!mine || previousPress_.item == nullptr) return;
  press_ = previousPress_;
  AppendNode(previousPress_.item, previousPress_.owner, kKeptPressOrder);
}

bool MouseDispatcher::HasNodeForItem(const Item* item) const {
  for (const HitNode& node : lists_[current_]) {
    if (node.item == item) return true;
  }
  return false;
}

// Hit testing adds a node for a list control only when this is false, so overlapping sub-items do
// not make the list's callback run once for each of them.
bool MouseDispatcher::HasNodeForOwner(const Item* owner) const {
  for (const HitNode& node : lists_[current_]) {
    if (node.owner == owner) return true;
  }
  return false;
}

void MouseDispatcher::AppendNode(Item* item, Item* owner, int32_t order) {
  lists_[current_].Add(HitNode{item, owner, order});
}

namespace {

// Whether an offered item takes a target held by `current`: a higher render layer, or the same
// layer and a depth no greater (within FLT_EPSILON), so that the item visited later wins ties.
bool TakesTarget(const Item* offered, const Item* current) {
  // Layer 3 takes the target from layer 2 whatever the depths; within one layer, depth 0.2 takes
  // it from 0.5, and a second item at 0.5 takes it from the first.
  if (current == nullptr || offered->renderLayerId > current->renderLayerId) return true;
  return offered->renderLayerId == current->renderLayerId && offered->sortDepth <= current->sortDepth + FLT_EPSILON;
}

}  // namespace

void MouseDispatcher::OfferPress(Item* owner, Item* item, int32_t subIndex) {
  // The hold time starts at 0 here; Update restores it after the walk if the final target is the
  // same item as last frame.
  if (TakesTarget(item, press_.item)) press_ = Target{owner, item, subIndex, 0.0f};
}

void MouseDispatcher::OfferHover(Item* owner, Item* item, int32_t subIndex) {
  if (TakesTarget(item, hover_.item)) hover_ = Target{owner, item, subIndex, 0.0f};
}

// Visits a parent before its children and siblings in order, which gives later items the higher
// node order and the ties in TakesTarget. An item without a record, or one that fails its test,
// does not stop the walk into its children.
void MouseDispatcher::HitTestItem(Item* item, Layout* layout, const Pointer& pointer) {
  if (Item::MouseControl* record = item->mouseControl) {
    if ((record->flags & kMouseControlWholeLayout) != 0) {
      const AnchorOffset anchor = layout->GetWidescreenAnchorOffset(item->widescreenAnchor);
      const vmath::Vector3 position = item->worldMatrix.GetTranslation();
      record->boundingWidth = static_cast<float>(layout->width);
      record->boundingHeight = static_cast<float>(layout->height);
      // Rewritten every frame, since the item may move. GetItemHitBox subtracts this margin from a
      // box placed at the item, which brings the low edge back towards the layout's origin: an
      // unscaled item at x = 100 with anchor 0 gets a local minimum of -100, which is layout x =
      // 0.
      record->boundingMargin[0] = static_cast<float>(anchor.x) + position.x;
      record->boundingMargin[1] = static_cast<float>(anchor.y) + position.y;
    }
    // Must come before the tests: the kept node stops them from adding a second one, and a new
    // press can still take the target from the kept one.
    KeepPress(item, layout);
    if (record->controlType == kMouseControlList) {
      ForEachSubItem(item, *record, [&](Item* sub, int32_t index, bool) {
        const int32_t result = TestControl(sub, item, layout, pointer);
        if ((result & (kHitHover | kHitPress)) != 0 && !HasNodeForOwner(item)) {
          AppendNode(sub, item, static_cast<int32_t>(lists_[current_].GetCount()));
        }
        // Made for every hit sub-item, even when the list already has its node, so the target can
        // be a different sub-item from the one in the node.
        if ((result & kHitPress) != 0) OfferPress(item, sub, index);
        if ((result & kHitHover) != 0) OfferHover(item, sub, index);
        if ((result & kHitEligible) != 0) mouseItemVisible = true;
      });
    } else {
      const int32_t result = TestControl(item, item, layout, pointer);
      if ((result & (kHitHover | kHitPress)) != 0 && !HasNodeForItem(item)) {
        AppendNode(item, nullptr, static_cast<int32_t>(lists_[current_].GetCount()));
      }
      if ((result & kHitPress) != 0) OfferPress(nullptr, item, -1);
      if ((result & kHitHover) != 0) OfferHover(nullptr, item, -1);
      if ((result & kHitEligible) != 0) mouseItemVisible = true;
    }
  }
  // By index: nothing here changes the tree, but the count is read once per step.
  for (uint64_t i = 0; i < item->children.GetCount(); ++i) HitTestItem(item->children[i], layout, pointer);
}

void MouseDispatcher::UpdateCursor() {
  // The default cursor is used when nothing is hovered, or when the hovered item or its owning
  // list asks to keep the cursor.
  const bool keep = hover_.item == nullptr ||
                    (hover_.item->mouseControl != nullptr && (hover_.item->mouseControl->flags & kFlagKeepCursor) != 0) ||
                    (hover_.owner != nullptr && hover_.owner->mouseControl != nullptr &&
                     (hover_.owner->mouseControl->flags & kFlagKeepCursor) != 0);
  const int32_t id = keep ? defaultCursorId : hoverCursorId;
  // An id of -1 leaves the present cursor alone, and an unchanged id avoids selecting the same
  // cursor each frame.
  if (id == -1 || id == cursorId) return;
  if (id >= 0 && id < kCursorShapeCount && link_.selectCursor != nullptr) {
    const uintptr_t handle = link_.selectCursor(id);
    const Input* input = Input::GetInstance();
    if (handle != 0 && input != nullptr && input->keyboardMouseEnabled != 0) plat::window::SetCursor(handle);
  }
  cursorId = id;
}

// ---- Queries ----

bool MouseDispatcher::IsPulse(const Target& target) const {
  // A pulse comes on the press frame, then whenever the time past the delay enters a new interval.
  // Going from 0.29 to 0.31 takes the interval number from 0 to 1 and pulses; from 0.31 to 0.33 it
  // stays 1 and does not. A long frame that crosses several intervals gives one pulse.
  if (target.holdTime == 0.0f) return true;
  if (target.holdTime <= kPulseDelay) return false;
  const int64_t now = static_cast<int64_t>((target.holdTime - kPulseDelay) / kPulseInterval);
  const int64_t before = static_cast<int64_t>((previousPress_.holdTime - kPulseDelay) / kPulseInterval);
  return now - before >= 1;
}

MouseAction MouseDispatcher::GetItemMouseState(const Item* item) {
  Lock lock(mutex_);
  // The node is the proof that the item was hit, or kept its press, in the current frame; without
  // one there is nothing to report.
  if (!enabled || item == nullptr || item->IsHidden() || item->mouseControl == nullptr || !HasNodeForItem(item)) {
    return static_cast<MouseAction>(0);
  }
  uint32_t bits = inputBits_ | wheelBits_;
  if (press_.item == item) {
    bits |= kMouseHeld | wheelBits_;
    // An item whose press was dragged off it stays held but gets no pulses until the pointer is
    // back over it.
    if (IsPulse(press_)) {
      float point[2];
      GetPointerInLayout(point, FindLayoutOfItem(item));
      if (IsPointInItem(item, point, nullptr, FindLayoutOfItem(item))) bits |= kMousePressPulse;
    }
  }
  return static_cast<MouseAction>(bits);
}

MouseAction MouseDispatcher::GetItemMouseStateAt(Item* listControl, int32_t* outIndex) {
  Lock lock(mutex_);
  if (outIndex != nullptr) *outIndex = -1;
  // The list needs a node of its own, so even the wheel reaches it only while one of its sub-items
  // is hit or holds the press.
  if (!enabled || listControl == nullptr || !HasNodeForOwner(listControl) || listControl->mouseControl == nullptr) {
    return static_cast<MouseAction>(0);
  }
  const Layout* layout = FindLayoutOfItem(listControl);
  if (layout == nullptr) return static_cast<MouseAction>(0);
  const Item::MouseControl& record = *listControl->mouseControl;
  if (record.controlType != kMouseControlList) return static_cast<MouseAction>(0);
  uint32_t bits = 0;
  int32_t hitIndex = -1;
  ForEachSubItem(listControl, record, [&](Item* sub, int32_t index, bool fromListRoot) {
    // Sub-items found under a list root are filtered here by visibility and alpha; those listed by
    // id are not.
    if (fromListRoot && (sub->IsHidden() || sub->worldAlpha < layout->mouseActiveAlpha)) return;
    bool hasNode = false;
    for (const HitNode& node : lists_[current_]) hasNode = hasNode || (node.item == sub && node.owner == listControl);
    if (hasNode) {
      // The wheel is the list's own: added below by flag 0x04 or the wheel area.
      bits |= inputBits_;
      hitIndex = index;
    }
    if (press_.item == sub) {
      bits |= kMouseHeld;
      if (IsPulse(press_)) {
        float point[2];
        GetPointerInLayout(point, layout);
        if (IsPointInItem(sub, point, listControl, layout)) bits |= kMousePressPulse;
      }
    }
  });
  // With this flag the wheel counts wherever the pointer is. Otherwise the pointer must be over
  // the wheel area or, unless kFlagWheelAreaOnly is set, over one of its direct children; if no
  // area is found, the wheel is not reported.
  if ((record.flags & kMouseControlNoWheelArea) != 0) {
    bits |= wheelBits_;
  } else if (Item* area = FindInSubtree(listControl, record.wheelAreaKind, record.wheelAreaId, record.wheelAreaName.CStr())) {
    float point[2];
    GetPointerInLayout(point, layout);
    bool hit = PointInWheelRect(area, record.wheelAreaMargin, point[0], point[1]);
    if ((record.flags & kFlagWheelAreaOnly) == 0) {
      for (uint64_t i = 0; !hit && i < area->children.GetCount(); ++i) {
        hit = PointInWheelRect(area->children[i], record.wheelAreaMargin, point[0], point[1]);
      }
    }
    if (hit) bits |= wheelBits_;
  }
  if (outIndex != nullptr) *outIndex = hitIndex;
  return static_cast<MouseAction>(bits);
}

Layout* MouseDispatcher::FindLayoutOfItem(const Item* item) {
  if (item == nullptr) return nullptr;
  Lock lock(mutex_);
  const Item* root = item;
  while (root->parent != nullptr) root = root->parent;
  // The cache is keyed by the root item, so all items of one tree share an entry and the list is
  // searched only on a miss.
  if (Layout* cached = cache_.Find(root)) return cached;
  for (Layout* layout : layouts_) {
    if (layout->visible != 0 && layout->root == root) {
      cache_.Put(layout->root, layout);
      return layout;
    }
  }
  return nullptr;
}

// ---- The frame ----

void MouseDispatcher::Update(float dt) {
  {
    Lock lock(mutex_);
    // The old targets must be saved before the walk: KeepPress, the simulated buttons, the pulses
    // and the final release all compare against them.
    previousPress_ = press_;
    press_ = Target();
    previousHover_ = hover_;
    hover_ = Target();
    mouseItemVisible = false;
    dispatch_.Clear();
    // While the dispatcher is disabled the frame ends here, with both targets empty and no
    // callback run.
    if (!enabled) return;
    current_ ^= 1u;
    lists_[current_].Clear();
    // Must precede the walk, which uses the pointer position and button state read here.
    ReadInput();
    // By index: the list does not change here, but a layout may be appended by another thread
    // between frames only.
    for (uint64_t i = 0; i < layouts_.GetCount(); ++i) {
      Layout* layout = layouts_[i];
      if (layout->visible == 0 || layout->root == nullptr) continue;
      float point[2];
      GetPointerInLayout(point, layout);
      HitTestItem(layout->root, layout, Pointer{point[0], point[1]});
    }
    UpdateCursor();
    // Front to back: higher layer first, then smaller depth, then the later visited, so of two
    // items equal in layer and depth, order 5 is called before order 2.
    std::stable_sort(lists_[current_].begin(), lists_[current_].end(), [](const HitNode& a, const HitNode& b) {
      if (a.item->renderLayerId != b.item->renderLayerId) return a.item->renderLayerId > b.item->renderLayerId;
      if (std::fabs(a.item->sortDepth - b.item->sortDepth) > FLT_EPSILON) return a.item->sortDepth < b.item->sortDepth;
      return a.order > b.order;
    });
    // Only now is the press target final. Staying on the same item adds dt; a different item keeps
    // the 0 it was offered with, which IsPulse takes as the first pulse.
    if (press_.item != nullptr && press_.item == previousPress_.item) press_.holdTime = previousPress_.holdTime + dt;
    // The callbacks work from a copy, whose positions OnItemDestroyed leaves in place, so the
    // index below stays valid when items die midway.
    for (const HitNode& node : lists_[current_]) dispatch_.Add(node);
  }

  for (uint64_t i = 0;; ++i) {
    MouseCallback callback;
    Item* target = nullptr;
    MouseAction state = static_cast<MouseAction>(0);
    const void* userData = nullptr;
    {
      Lock lock(mutex_);
      // The count and the node are read again under the lock at each step, because the callback
      // before may have changed them.
      if (i >= dispatch_.GetCount()) break;
      const HitNode node = dispatch_[i];
      Item* source = node.owner != nullptr ? node.owner : node.item;
      if (source == nullptr || source->mouseControl == nullptr || !source->mouseControl->callback) continue;
      // Computed just before the call, so it reflects what earlier callbacks did. Both methods
      // lock the mutex again, which is why it must be recursive.
      state = node.owner != nullptr ? GetItemMouseStateAt(node.owner, nullptr) : GetItemMouseState(node.item);
      // A copy: the callback may destroy the item that holds it.
      callback = source->mouseControl->callback;
      userData = source->mouseControl->userData;
      target = node.item;
    }
    // Called without the mutex. For a list control, the callback is the owner's but the item
    // passed is the sub-item.
    callback(target, state, userData);
  }

  MouseCallback callback;
  Item* target = nullptr;
  const void* userData = nullptr;
  {
    Lock lock(mutex_);
    dispatch_.Clear();
    // A release is due when last frame's press target is no longer the press target: the button
    // went up, the item became ineligible or another item took the press. If a callback destroyed
    // the item, OnItemDestroyed has emptied previousPress_ and nothing is sent.
    if (previousPress_.item == nullptr || previousPress_.item == press_.item) return;
    Item* source = previousPress_.owner != nullptr ? previousPress_.owner : previousPress_.item;
    if (source->mouseControl == nullptr || !source->mouseControl->callback) return;
    callback = source->mouseControl->callback;
    userData = source->mouseControl->userData;
    target = previousPress_.item;
  }
  // The release arrives alone, with no other bits, after all the frame's state callbacks.
  callback(target, kMouseReleased, userData);
}

}  // namespace vrx::ui
