// What the rows of the camp's slot, candidate and wearer lists share (the equipment and costume
// pages) beyond the item operations of ui_item_ops.h: their colours, the focus slide, the grey
// cover of an item icon, the wearer row's look and the scroll bar and arrow of a list.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/list/ui_item_ops.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ItemTableData;
}
namespace tenvo::ui {
class ListMenuBase;
}

namespace tenvo::campmenu::rows {

// Text colours of candidate rows: owned, none held, and greyed (also the cover's specular).
inline constexpr ui::Rgb kOwnedText = {26, 1, 1};
inline constexpr ui::Rgb kNotOwnedText = {236, 86, 52};
inline constexpr ui::Rgb kGreyedText = {168, 162, 145};
// Slot-row names of a chara outside the party list, and of a member.
inline constexpr ui::Rgb kOutsidePartyText = {255, 236, 150};
inline constexpr ui::Rgb kWhite = {255, 255, 255};
// A remove or back row's name sits this far left of an item row's.
inline constexpr float kNameShift = -30.0f;

// The text of a key hash, the hash kept on the item for a language change.
void SetKeyHashText(vrx::ui::Item* item, uint32_t keyHash);
// Moves the item's x by `by` at once.
void ShiftX(vrx::ui::Item* item, float by);
// Slides the item's x, its y and z kept (easing 2).
void SlideX(vrx::ui::Item* item, float x, float seconds);
void SetSpecular(vrx::ui::Item* item, float value, float seconds);
// A hidden grey copy of the icon named "cover", added as the icon's child; null without the UI
// manager or an icon.
vrx::ui::Item* AddIconCover(vrx::ui::Item* itemIcon, uint32_t icon);
// A wearer row: the back row ("TXT_CAMP_BACK" moved left) for a null item, else the item's icon,
// name and worn mark and the wearer's face, whose texture reference the row keeps and gives back
// with ReleaseFace. `faceIcon` receives the row's "face_icon".
vrx::Texture* FillWearerRow(vrx::ui::Item* root, const datatable::ItemTableData* item, int32_t chrId,
                            vrx::ui::Item** faceIcon);
void ReleaseFace(vrx::Texture*& face);
// Binds the list's scroll bar at the bar item's place and its "bar" child's length.
void SetupScrollBar(ui::ListMenuBase& list, vrx::ui::Item* scrollBar, float minThumb);
// Gives the arrow root's "arrow" its cursor motion and hides the root.
void SetupScrollArrow(vrx::ui::Item* arrowRoot);
void Notify(const std::function<void()>& callback);

}  // namespace tenvo::campmenu::rows
