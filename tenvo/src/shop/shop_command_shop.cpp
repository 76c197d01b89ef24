/*
 * Binds ten script commands to the field map's shop screen and the shop table. The two waiting
 * commands, ScpShopMenu and ScpShopWaitClose, are written to run repeatedly: the first pass sets
 * the thread's command-wait state, and later passes poll the screen and clear it. The others
 * finish in one pass. Each handler looks the screen up afresh through ShopMenu and copes with
 * null, so no pointer is kept between passes.
 */
#include "shop/shop_command_shop.h"

#include "core/math/vrx_math.h"
#include "core/math/vrx_tween.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/items/datatable_shop.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_manager.h"
#include "shop/shop_menu.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;
using vrx::script::command::CommandFlag;

}  // namespace

CommandShop::CommandShop() {
  // The indices run from 0 to 9 and match the count of 10 given to the Command base; a new command
  // needs both changed.
  SetHandler(0, &CommandShop::ScpShopOpen, CommandFlag::kNormal);
  SetHandler(1, &CommandShop::ScpShopMenu, CommandFlag::kNormal);
  SetHandler(2, &CommandShop::ScpShopClose, CommandFlag::kNormal);
  SetHandler(3, &CommandShop::ScpShopWaitClose, CommandFlag::kNormal);
  SetHandler(4, &CommandShop::ScpShopSetCamera, CommandFlag::kNormal);
  SetHandler(5, &CommandShop::ScpShopSetVoice, CommandFlag::kNormal);
  SetHandler(6, &CommandShop::ScpShopGetFlags, CommandFlag::kNormal);
  SetHandler(7, &CommandShop::ScpShopGetChara, CommandFlag::kNormal);
  SetHandler(8, &CommandShop::ScpShopGetWork, CommandFlag::kNormal);
  SetHandler(9, &CommandShop::ScpShopAddWork, CommandFlag::kNormal);
}

// The cast is unchecked, so whatever is stored as the field's shop screen must really be a
// shop::Menu.
shop::Menu* CommandShop::ShopMenu() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // The field's shop screen is made through the shop link, which makes this screen.
  return field != nullptr ? static_cast<shop::Menu*>(field->shopMenu) : nullptr;
}

void CommandShop::ScpShopOpen(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  const uint32_t shopId = static_cast<uint32_t>(thread->GetArgInt(1));
  chara::Actor* owner = thread->GetActor(ChrId::kSelf);
  // Any nonzero third argument selects mode 4; zero selects mode 1.
  field->OpenShopMenu(owner, static_cast<int32_t>(shopId), thread->GetArgInt(2),
                      thread->GetArgInt(3) != 0 ? kModeOption : kModeNormal);
}

void CommandShop::ScpShopMenu(Thread* thread) {
  shop::Menu* menu = ShopMenu();
  // Without the wait state this is the first pass: the screen is opened, and the thread waits only
  // if Open succeeds. The system log is closed before that, even when Open then fails.
  if ((thread->GetRunState() & ThreadState::kCommandWait) == 0) {
    if (menu == nullptr) return;
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->GetSystemLog()->Close();
    if (menu->Open()) thread->AddRunState(ThreadState::kCommandWait);
    return;
  }
  const int32_t state = menu != nullptr ? menu->GetState() : shop::Menu::kStateNone;
  // The wait ends as soon as the screen enters its close state, not when closing is done; a script
  // that needs the screen finished follows with ScpShopWaitClose. A screen that has disappeared
  // counts as kStateNone, so the thread cannot hang on it.
  const bool inShop = state != shop::Menu::kStateNone && state != shop::Menu::kStateClose && state != shop::Menu::kStateEnd;
  if (!inShop) thread->ClearRunState(ThreadState::kCommandWait);
}

void CommandShop::ScpShopClose(Thread*) {
  // The log layout comes back even when there is no shop screen to close.
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->GetSystemLog()->ShowLayout();
  if (shop::Menu* menu = ShopMenu()) menu->Close();
}

void CommandShop::ScpShopWaitClose(Thread* thread) {
  // The first pass only starts the wait, so even a finished or absent screen is noticed on the
  // next pass at the earliest.
  if ((thread->GetRunState() & ThreadState::kCommandWait) == 0) {
    thread->AddRunState(ThreadState::kCommandWait);
    return;
  }
  shop::Menu* menu = ShopMenu();
  if (menu == nullptr || menu->IsFinished()) thread->ClearRunState(ThreadState::kCommandWait);
}

void CommandShop::ScpShopSetCamera(Thread*) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const shop::Menu* menu = ShopMenu();
  const datatable::ShopInfo* row = menu != nullptr ? menu->shopRow : nullptr;
  if (field == nullptr || row == nullptr) return;
  fieldmap::CameraController& camera = field->fieldCamera;
  // The camera takes radians while the row holds degrees, so rotation and field of view are
  // converted and position and distance are not. All four moves last 0 seconds.
  const float* at = row->cameraPosition;
  const float* turn = row->cameraRotation;
  camera.MoveTo(vmath::Vector3(at[0], at[1], at[2]), 0.0f, vrx::kEasingLinear);
  camera.Rotate(vmath::Vector3(turn[0], turn[1], turn[2]) * vrx::kDegreesToRadians, 0.0f, vrx::kEasingLinear);
  camera.SetDistance(row->cameraDistance, 0.0f, vrx::kEasingLinear);
  camera.SetFov(row->cameraFov * vrx::kDegreesToRadians, 0.0f, vrx::kEasingLinear);
}

void CommandShop::ScpShopSetVoice(Thread* thread) {
  shop::Menu* menu = ShopMenu();
  // The voice comes from argument 2, and it is stored only once the screen has a shop row.
  if (menu != nullptr && menu->shopRow != nullptr) menu->closeVoice = static_cast<uint32_t>(thread->GetArgInt(2));
}

void CommandShop::ScpShopGetFlags(Thread* thread) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ShopTable* shops = tables != nullptr ? tables->GetShopTable() : nullptr;
  // Reads the table by shop id, so it works without an open shop screen. The id is cut to 16 bits:
  // 65537 would look up shop 1.
  const datatable::ShopInfo* row =
      shops != nullptr ? shops->FindShopInfo(static_cast<uint16_t>(thread->GetArgInt(1))) : nullptr;
  thread->SetResultInt(row != nullptr ? static_cast<int32_t>(row->flags) : 0);
}

void CommandShop::ScpShopGetChara(Thread* thread) {
  const shop::Menu* menu = ShopMenu();
  thread->SetResultInt(static_cast<int32_t>(menu != nullptr ? menu->GetThirdShownChara() : ChrId::kNull));
}

void CommandShop::ScpShopGetWork(Thread* thread) {
  const shop::Menu* menu = ShopMenu();
  thread->SetResultInt(menu != nullptr ? static_cast<int32_t>(menu->scriptFlags) : 0);
}

void CommandShop::ScpShopAddWork(Thread* thread) {
  // Bits are only ever added here: with 5 stored, adding 2 gives 7, and adding 4 leaves 5.
  if (shop::Menu* menu = ShopMenu()) menu->scriptFlags |= static_cast<uint32_t>(thread->GetArgInt(1));
}

}  // namespace tenvo::script
