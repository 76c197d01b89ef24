// The small layout operations the game's windows and lists do on the items they find by name:
// lookups of direct children and of whole subtrees, texts, text keys, numbers, icons, colours,
// fades and placements, each doing nothing for an item that is missing or of another kind.
#pragma once

#include <cstdint>

#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Number;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo::ui {

// An 8-bit RGB colour.
struct Rgb {
  uint8_t r, g, b;
};

// The direct child of the name; null when `parent` is null or has none.
vrx::ui::Item* FindChildItem(vrx::ui::Item* parent, const char* name);
// The first item of the name in the subtree below `parent`.
vrx::ui::Item* FindItemBelow(vrx::ui::Item* parent, const char* name);
vrx::ui::Text* AsText(vrx::ui::Item* item);
vrx::ui::Sprite* AsSprite(vrx::ui::Item* item);
vrx::ui::Number* AsNumber(vrx::ui::Item* item);

void ShowItem(vrx::ui::Item* item, bool shown);
// A text's string, set as text (never as a format).
void SetItemText(vrx::ui::Item* item, const char* text);
// The current language's text of a "TXT_" key, the key's hash kept on the item.
void SetKeyText(vrx::ui::Item* item, const char* key);
// A number shows the value; a text its digits.
void SetItemNumber(vrx::ui::Item* item, int64_t value);
// The direct children `name` and `shadow` of `parent`: a number and its drop shadow, shown or set
// together.
void ShowPair(vrx::ui::Item* parent, const char* name, const char* shadow, bool shown);
void SetNumberPair(vrx::ui::Item* parent, const char* name, const char* shadow, int64_t value);
// One cell of the UI icon sheet at the sprite's size.
void SetItemIcon(vrx::ui::Item* item, uint32_t icon);
// A text takes the colour as its text colour, other kinds as their own colour, at once.
void SetItemColor(vrx::ui::Item* item, Rgb rgb);
// The alpha from its current value to `alpha` over `time` (at once for 0 or less).
void FadeItem(vrx::ui::Item* item, float alpha, float time, int32_t easing);
void SetItemAlpha(vrx::ui::Item* item, float alpha);
// The item's position at once.
void PlaceItem(vrx::ui::Item* item, const vmath::Vector3& at);
// The item's x or y at once, the other values kept.
void PlaceItemX(vrx::ui::Item* item, float x);
void PlaceItemY(vrx::ui::Item* item, float y);
// The item's current position; the origin for none.
vmath::Vector3 ItemPosition(const vrx::ui::Item* item);

}  // namespace tenvo::ui
