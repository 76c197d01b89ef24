/*
 * Works on layout items through three checked casts that compare the type hash before a
 * static_cast, so the text, number and icon setters leave an item of another kind alone. The
 * lookups hand null on and the setters accept it, so a lookup can be nested straight into a
 * setter, as the pair functions do. No state is kept here between calls.
 */
#include "ui/list/ui_item_ops.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_tween.h"
#include "datatable/manager/datatable_manager.h"

namespace tenvo::ui {

// The depth of 1 keeps the search to direct children, so an item of the same name inside a nested
// group is not picked up.
vrx::ui::Item* FindChildItem(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, 1, false) : nullptr;
}

vrx::ui::Item* FindItemBelow(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

// The hash must match exactly; null and every other kind give null, which callers use as their
// only test.
vrx::ui::Text* AsText(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

vrx::ui::Sprite* AsSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                             : nullptr;
}

vrx::ui::Number* AsNumber(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kNumberTypeHash ? static_cast<vrx::ui::Number*>(item)
                                                                             : nullptr;
}

void ShowItem(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

void SetItemText(vrx::ui::Item* item, const char* text) {
  if (vrx::ui::Text* shown = AsText(item)) shown->SetText(text != nullptr ? text : "");
}

void SetKeyText(vrx::ui::Item* item, const char* key) {
  vrx::ui::Text* text = AsText(item);
  if (text == nullptr) return;
  // The hash goes onto the item first because the lookup below reads it back from there; a null
  // key stores 0 and empties the text.
  text->strKeyHash = key != nullptr ? vrx::NameHash(key) : 0;
  text->SetText(key != nullptr ? datatable::Manager::FindText(text->strKeyHash) : "");
}

void SetItemNumber(vrx::ui::Item* item, int64_t value) {
  if (vrx::ui::Number* number = AsNumber(item)) {
    // A number cell holds 32 bits; a larger count shows as the largest it can.
    number->SetValue(static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)));
  } else {
    // The digits are not clamped here: 3000000000 appears in full in a text, while a number item
    // stops at 2147483647.
    SetItemText(item, std::to_string(value).c_str());
  }
}

// Each half is looked up on its own, so a layout without the shadow still gets its main item shown
// or hidden.
void ShowPair(vrx::ui::Item* parent, const char* name, const char* shadow, bool shown) {
  ShowItem(FindChildItem(parent, name), shown);
  ShowItem(FindChildItem(parent, shadow), shown);
}

void SetNumberPair(vrx::ui::Item* parent, const char* name, const char* shadow, int64_t value) {
  SetItemNumber(FindChildItem(parent, name), value);
  SetItemNumber(FindChildItem(parent, shadow), value);
}

void SetItemIcon(vrx::ui::Item* item, uint32_t icon) {
  // Passing the sprite's own width and height keeps the size the layout gave it.
  if (vrx::ui::Sprite* sprite = AsSprite(item)) sprite->SetIcon(icon, sprite->width, sprite->height);
}

void SetItemColor(vrx::ui::Item* item, Rgb rgb) {
  // Channels go from 0..255 to 0..1, so 51 becomes 0.2 and 255 becomes 1.
  const float r = rgb.r / 255.0f;
  const float g = rgb.g / 255.0f;
  const float b = rgb.b / 255.0f;
  if (vrx::ui::Text* text = AsText(item)) {
    text->SetTextColor(r, g, b);
  } else if (item != nullptr) {
    item->color.Set(vmath::Vector3(r, g, b));
  }
}

void FadeItem(vrx::ui::Item* item, float alpha, float time, int32_t easing) {
  if (item == nullptr) return;
  if (time <= 0.0f) {
    item->alpha.Set(alpha);
  } else {
    item->alpha.Start(alpha, time, easing);
  }
}

void SetItemAlpha(vrx::ui::Item* item, float alpha) {
  if (item != nullptr) item->alpha.Set(alpha);
}

void PlaceItem(vrx::ui::Item* item, const vmath::Vector3& at) {
  if (item != nullptr) item->translation.Set(at);
}

void PlaceItemX(vrx::ui::Item* item, float x) {
  if (item == nullptr) return;
  // The kept y and z are the current values, which during a running move are the ones in between,
  // not its target.
  const vmath::Vector3 at = item->translation.current;
  item->translation.Set(vmath::Vector3(x, at.y, at.z));
}

void PlaceItemY(vrx::ui::Item* item, float y) {
  if (item == nullptr) return;
  const vmath::Vector3 at = item->translation.current;
  item->translation.Set(vmath::Vector3(at.x, y, at.z));
}

vmath::Vector3 ItemPosition(const vrx::ui::Item* item) {
  return item != nullptr ? item->translation.current : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

}  // namespace tenvo::ui
