#include "core/ui/ui_text.h"

#include <cstring>
#include <new>

namespace vrx::ui {

void Text::SetText(const char* newText) {
  if (newText == nullptr || std::strcmp(newText, text.CStr()) == 0) return;
  text = newText;
}

Item* CreateText(const Item* source) {
  if (source == nullptr) return new (std::nothrow) Text();
  return new (std::nothrow) Text(static_cast<const Text&>(*source));
}

}  // namespace vrx::ui
