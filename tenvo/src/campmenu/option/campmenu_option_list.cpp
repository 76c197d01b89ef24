#include "campmenu/option/campmenu_option_list.h"

#include "campmenu/option/campmenu_option_link.h"
#include "core/ui/ui_item.h"
#include "savedata/savedata_manager.h"

namespace tenvo::campmenu {

OptionMenu::OptionListMenu::~OptionListMenu() { ClearItems(); }

void OptionMenu::OptionListMenu::Initialize(vrx::ui::Item* layoutRoot, bool title, float dt) {
  layout = layoutRoot;
  isTitle = title;
  vrx::ui::Item* itemList = layout != nullptr ? layout->Find("item_list", 1, false) : nullptr;
  SetupList(itemList, kVisibleRows, kRowPitch);
  Open(kOpenCancellable);
  ListMenuBase::Update(dt);
}

void OptionMenu::OptionListMenu::Update(float dt) { ListMenuBase::Update(dt); }

void OptionMenu::OptionListMenu::OnNotify(int32_t kind) {
  if (kind != kNotifyCancelled) return;
  Commit();
  finished = true;
}

void OptionMenu::OptionListMenu::Commit() {
  if (committed) return;
  committed = true;
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->systemDataDirty = true;
  OptionSaveSettings();
}

}  // namespace tenvo::campmenu
