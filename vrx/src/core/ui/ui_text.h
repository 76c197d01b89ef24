// The text item of a UI layout: shows a UTF-8 string in a box. Game code sets the string; the
// letter layout and drawing come with the font side of the UI.
#pragma once

#include <cstdint>

#include "core/ui/ui_item.h"
#include "core/vrx_string.h"

namespace vrx::ui {

inline constexpr uint32_t kTextTypeHash = 0x6446F706;  // the name hash of "Text"

class Text : public Item {
 public:
  Text() = default;
  Text(const Text& other) = default;

  uint32_t GetTypeHash() const override { return kTextTypeHash; }
  const char* GetTypeName() const override { return "Text"; }

  // Copies the string; the same string changes nothing and a null pointer keeps the old one.
  void SetText(const char* newText);
  const char* GetText() const { return text.CStr(); }

  // The text box in layout units.
  float width = 300.0f;
  float height = 100.0f;
  String text;
};

Item* CreateText(const Item* source);

}  // namespace vrx::ui
