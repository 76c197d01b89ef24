// The least of the screen bars' operation that the message log needs: all four bars shown or
// hidden together.
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/vrx_tween.h"
#include "ui/ui_manager.h"

namespace tenvo::ui {
namespace {

constexpr int32_t kAllScreenBars = 2;

}  // namespace

void Manager::SetScreenBars(bool show, float time, int32_t type, float) {
  if (type != kAllScreenBars || screenBars == nullptr || screenBars->root == nullptr) return;
  for (vrx::ui::Item* bar : screenBars->root->children) {
    bar->alpha.Start(show ? 1.0f : 0.0f, time, vrx::kKeepEasing);
  }
}

}  // namespace tenvo::ui
