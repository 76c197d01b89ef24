#include "campmenu/hub/campmenu_top_menu.h"

#include "ui/list/ui_list_input.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kActionCancel = 21;
constexpr int32_t kExtActionCancel = 25;

}  // namespace

TopMenu::TopMenu(CampMenu* camp) : PageMenu(kPageId, camp, kStateClosing, "top") {
  flags |= kFlagKeep | kFlagMayReopen;
  stateMachine.states[kStateIdle] = &StateIdle;
}

bool TopMenu::IsDecided(int32_t pageId) const {
  const int32_t state = GetState();
  return state == kStateIdle && decidedPage >= 0 && decidedPage == pageId;
}

bool TopMenu::CanOpenPage(int32_t pageId) const {
  return pageId < 0 || pageId >= 32 || (lockedPages & (1u << pageId)) == 0;
}

void TopMenu::Update(float dt) {
  PageMenu::Update(dt);
  decidedPage = -1;
}

void TopMenu::StateIdle(PageMenu* self, float) {
  // Without its tab strip the page has nothing to offer and leaves at once, as the other pages do.
  if (static_cast<TopMenu*>(self)->strip == nullptr) {
    self->Close();
    return;
  }
  const bool cancel = (ui::ReadAction(kActionCancel) & ui::kKeyPressed) != 0 ||
                      (ui::ReadExtAction(kExtActionCancel, ui::kExtKeysOnly) & ui::kKeyPressed) != 0;
  if (cancel) self->Close();
}

}  // namespace tenvo::campmenu
