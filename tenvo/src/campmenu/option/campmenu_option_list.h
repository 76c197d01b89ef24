// The option screen's list: every player setting as a row of a scrolling list. Leaving it marks
// the settings dirty and writes the settings file.
#pragma once

#include <cstdint>

#include "campmenu/option/campmenu_option_menu.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
}

namespace tenvo::campmenu {

class OptionMenu::OptionListMenu : public ui::ListMenuBase {
 public:
  static constexpr int32_t kVisibleRows = 14;
  static constexpr float kRowPitch = 44.0f;

  OptionListMenu() = default;
  ~OptionListMenu() override;

  // Binds the list to the option layout's root; `isTitle` when opened from the title screen.
  void Initialize(vrx::ui::Item* layoutRoot, bool title, float dt);
  void Update(float dt) override;
  void OnNotify(int32_t kind) override;
  // The way out: the settings are marked dirty and the settings file is written, once.
  void Commit();

  vrx::ui::Item* layout = nullptr;
  bool isTitle = false;

 private:
  bool committed = false;
};

}  // namespace tenvo::campmenu
