// What the camp's pages share around the game UI's message window and yes/no menu (the take-over
// question of the equipment and costume pages), and the point a page's common cursor aims at while
// a list slides in with a clip.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui
namespace tenvo::datatable {
struct ItemTableData;
}

namespace tenvo::campmenu {

// The game UI's choice slot the pages' menus use.
inline constexpr uint32_t kPageChoiceSlot = 0;

// Shows `text` (null: empty) in the game UI's message window at (-1, y); true when a window opened.
bool ShowPageMessage(const char* text, float y, uint32_t flags);
// The y just below the message window (truncated); 0 without the game UI.
float GetBelowPageMessageY();
// Closes the choice menu and the message window the page opened.
void ClosePageDialogs();
// Whether the message window is still up.
bool IsPageMessageOpen();

// The answer of the yes/no menu: kKeep for a decision on another row (the question stays, its
// input back on); a decision without a focused row, cancel or no menu count as no.
enum class YesNoAnswer { kWaiting, kYes, kNo, kKeep };
YesNoAnswer PollYesNo();
// Opens the take-over question for the item worn by `wearerChrId`: "TXT_CAMP_EQUIP_CHANGE_CHOICES"
// filled with (wearer name, icon number, item name), flags 0x801D, the yes/no menu below it.
void OpenTakeOverQuestion(int32_t wearerChrId, const datatable::ItemTableData* item);

// The list's cursor point plus its root's destination; while a clip that moves the root plays, the
// root's place at the clip's end instead (the last such clip in the layout's order).
vmath::Vector3 GetListCursorTarget(vrx::ui::Layout* layout, const vrx::ui::Item* root,
                                   const vmath::Vector3& cursor);

}  // namespace tenvo::campmenu
