// The pieces the option list and the key-binding list share on the option layout: their tab strip,
// the list's wheel window and scroll bar, and the first row the cursor may rest on.
#pragma once

#include <cstdint>

namespace vrx::ui {
class Item;
}

namespace tenvo::ui {
class ListMenuBase;
class TabControll;
}  // namespace tenvo::ui

namespace tenvo::campmenu {

// Sets up the strip on `tab` with one tab per entry of `tabIndices` from the tab template below
// it, its shoulder buttons ("l_button", "r_button") placed around the strip's half width, the
// first tab focused. `operation` names the caller in the not-found log. Null without a strip.
ui::TabControll* SetupOptionTabStrip(ui::ListMenuBase& list, vrx::ui::Item* tab, const int32_t* tabIndices,
                                     int32_t tabCount, const char* operation, vrx::ui::Item** lButton,
                                     vrx::ui::Item** rButton);
// Binds the list to `listRoot` with its "window" as the wheel area.
void SetupOptionListWindow(ui::ListMenuBase& list, vrx::ui::Item* listRoot, int32_t visibleRows, float rowPitch);
// The scroll bar below `listRoot`, its track as long as its "bar".
void SetupOptionScrollBar(ui::ListMenuBase& list, vrx::ui::Item* listRoot);
// The first row that is not skipped; 0 when every row is.
int32_t FirstOptionRow(const ui::ListMenuBase& list);

}  // namespace tenvo::campmenu
