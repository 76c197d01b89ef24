// What the camp screens' lists share (the equipment, orbment, item and costume screens, and the
// shop's lists, the achievement lists): where a list's cursor item goes for each of the three list
// shapes, the point a screen's shared cursor aims at, the look of a strip tab's image, and whether
// the item of a list row is out of stock.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ItemTableData;
}
namespace tenvo::ui {
class ListMenuBase;
}

namespace tenvo::campmenu {

// A slot list keeps its cursor 40 below the cursor row's offset and has no scroll arrow; candidate
// and wearer lists keep it at the offset and show their scroll arrow while rows remain below the
// window.
enum class ListShape : int32_t { kSlot, kCandidate, kWearer };

inline constexpr float kSlotListCursorOffset = 40.0f;

// Glides the list's cursor item to the cursor row over `seconds` (at once for 0 or less), its x
// and z kept, and shows or hides the scroll arrow of the shapes that have one (either item may be
// null).
void MoveCursorItem(const ui::ListMenuBase& list, ListShape shape, vrx::ui::Item* cursor, vrx::ui::Item* scrollArrow,
                    float seconds);
// Where the cursor item stands once its tweens end, in its layout's space; the origin for none.
vmath::Vector3 GetListCursorPoint(const vrx::ui::Item* cursor);
// The same point plus the local position of the cursor's "pivot" child.
vmath::Vector3 GetPivotListCursorPoint(const vrx::ui::Item* cursor);
// A strip tab's image: its sheet cell at once (column 0 focused, 1 idle; `row` the tab's row of
// the sheet) and a glide over 0.1 s to its home, lifted by `lift` while focused, at z 0.
void ShowTabImage(vrx::ui::Item* image, const vmath::Vector3& home, bool focused, float row, float lift);
// False for a row without an item (a remove row); true, logged by the save data, for an id of
// 5000 or more; else whether none is held (the counter for sepith).
bool IsItemOutOfStock(const datatable::ItemTableData* item);

}  // namespace tenvo::campmenu
