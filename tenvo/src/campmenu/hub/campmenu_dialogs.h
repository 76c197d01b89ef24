// What the camp pages share around their target choices on the party's status list: the cursor
// copies that mark every status row while a whole-party art or item is used (the message window
// and the yes/no menu are campmenu_page_dialog.h's).
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::ui {
class StatusList;
}

namespace tenvo::campmenu {

// Copies of `cursor` under every status row from the second on, at the list cursor's place on its
// row, fading in; the old copies go first.
void PlaceStatusCursorCopies(const ui::StatusList* list, const vrx::ui::Item* cursor, vrx::Array<vrx::ui::Item*>& copies);
void DeleteCursorCopies(vrx::Array<vrx::ui::Item*>& copies);
// The status list as a target choice: for one member its input on and only the cursor row
// focused; for the whole party its cursor on row 0, input off, every row focused and marked by a
// cursor copy. Leaving it: input off, every row unfocused, the copies gone.
void BeginStatusTargetChoice(ui::StatusList* list, bool singleTarget, const vrx::ui::Item* cursor,
                             vrx::Array<vrx::ui::Item*>& copies);
void EndStatusTargetChoice(ui::StatusList* list, vrx::Array<vrx::ui::Item*>& copies);

}  // namespace tenvo::campmenu
