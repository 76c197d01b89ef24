// The game UI manager's staging widgets: made on first use, stepped once per frame and deleted
// once they have closed.
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "core/ui/ui_sprite.h"
#include "ui/staging/ui_cutin.h"
#include "ui/list/ui_list_menu.h"
#include "ui/staging/ui_map_name_effect.h"
#include "ui/manager/ui_manager.h"
#include "ui/list/ui_menu.h"
#include "ui/staging/ui_name_visual.h"
#include "ui/staging/ui_portrait_manager.h"
#include "ui/staging/ui_time_limit.h"

namespace tenvo::ui {
namespace {

// Holds the staging widgets as plain pointers in which null means that the widget does not exist.
// The calls that show or fetch something create it when needed, while the closing ones test for
// null and do nothing. UpdateStaging steps each widget and drops the closed ones directly
// afterwards, so a widget that closes during its step is gone in the same frame. The close icon is
// the exception: only its fade is stepped here, and Manager::Update deletes it.
constexpr float kCloseIconFadeSeconds = 0.1f;
constexpr int32_t kCloseIconLayoutId = 80;

// The pointer is taken by reference so that the manager's member becomes null with the delete, and
// the next request makes a new widget.
template <typename T>
void DeleteClosed(T*& widget) {
  if (widget != nullptr && widget->IsClosed()) {
    delete widget;
    widget = nullptr;
  }
}

// Erase returns the position after the removed entry, so the iterator advances by itself only when
// nothing was deleted.
template <typename T>
void DeleteClosedFrom(vrx::Array<T*>& list) {
  for (T** it = list.begin(); it != list.end();) {
    if ((*it)->IsClosed()) {
      delete *it;
      it = list.Erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

// Unlike DeleteOnDemandWidgets, this also removes the choice menus, the system log and the
// portraits, and it deletes the calender outright. The item dialog and the movie display are not
// handled here.
void Manager::DestroyStaging() {
  for (NameVisual* visual : nameVisuals) delete visual;
  nameVisuals.Clear();
  cutins.DeleteAll();
  for (ListMenuBase*& menu : choiceMenus) {
    delete menu;
    menu = nullptr;
  }
  delete calender;
  calender = nullptr;
  delete cinemaFrame;
  cinemaFrame = nullptr;
  if (closeIcon != nullptr) ReleaseAcquiredLayout(closeIcon->layout);
  delete closeIcon;
  closeIcon = nullptr;
  delete helpWindow;
  helpWindow = nullptr;
  delete timeLimit;
  timeLimit = nullptr;
  delete systemLog;
  systemLog = nullptr;
  delete mapNameEffect;
  mapNameEffect = nullptr;
  delete portraits;
  portraits = nullptr;
}

Menu* Manager::CreateMenu(uint32_t slot, int32_t visibleRows, int32_t width, int32_t type) {
  if (slot >= kChoiceMenuSlots) return nullptr;
  // A menu still in the slot is deleted, so a pointer kept from an earlier CreateMenu for this
  // slot is no longer valid.
  delete choiceMenus[slot];
  Menu* menu = new Menu(visibleRows, width, type);
  choiceMenus[slot] = menu;
  return menu;
}

// Null stands for a slot out of range, an empty slot or a list menu of another kind.
Menu* Manager::GetMenu(uint32_t slot) const {
  // Only CreateMenu fills the slots with menus of scripts.
  return slot < kChoiceMenuSlots ? dynamic_cast<Menu*>(choiceMenus[slot]) : nullptr;
}

PortraitManager* Manager::GetPortraitManager() {
  if (portraits == nullptr) portraits = new PortraitManager;
  return portraits;
}

NameVisual* Manager::FindNameVisual(int32_t id) const {
  for (NameVisual* visual : nameVisuals) {
    if (visual->id == id) return visual;
  }
  return nullptr;
}

// A null result means that the id is taken; the existing visual is not changed. A new visual
// belongs to the list, and the caller only borrows it.
NameVisual* Manager::CreateNameVisual(int32_t id) {
  if (FindNameVisual(id) != nullptr) {
    VRX_LOG(3, "そのＩＤのネームビジュアルは既に使用しています。");
    return nullptr;
  }
  NameVisual* visual = new NameVisual;
  visual->id = id;
  nameVisuals.PushBack(visual);
  return visual;
}

void Manager::ApplyMonoTone(vrx::ui::Sprite* sprite) {
  if (sprite == nullptr) return;
  sprite->shader = kUiShaderMono;
  // Follows the shader change so that the material is refreshed with the mono shader.
  sprite->UpdateMaterial();
  // The mono shader blends towards grey by this amount; a copy left at 0 keeps its colours.
  sprite->mono.Set(1.0f);
  sprite->color.Set(vmath::Vector3(1.0f, 0.91f, 0.8f));
  sprite->specular.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  sprite->alpha.Set(0.65f);
}

// An icon that is still fading out is reused: it takes the new place and text and fades back in.
void Manager::ShowCloseIcon(float x, float y, const char* text) {
  if (closeIcon == nullptr) {
    closeIcon = new CloseIcon;
    closeIcon->layout = AcquireLayout("layout/close_icon.lay", kCloseIconLayoutId);
  }
  closeIcon->x = x;
  closeIcon->y = y;
  const char* shown = text;
  if (shown == nullptr || shown[0] == '\0') {
    shown = datatable::Manager::FindText(vrx::NameHash("TXT_KEY_HELP_CLOSE"));
  }
  // The text is copied into the icon's own buffer, bounded by its capacity, so the caller's string
  // need not outlive the call.
  CopyText(closeIcon->text, CloseIcon::kTextCapacity, shown);
  closeIcon->alpha.Start(1.0f, kCloseIconFadeSeconds, vrx::kKeepEasing);
  closeIcon->shown = 1;
}

void Manager::HideCloseIcon() {
  if (closeIcon == nullptr) return;
  closeIcon->alpha.Start(0.0f, kCloseIconFadeSeconds, vrx::kKeepEasing);
  closeIcon->shown = 0;
}

void Manager::ShowMapNameEffect(const char* text, float x, float y, float time) {
  if (mapNameEffect == nullptr) mapNameEffect = new MapNameEffect;
  mapNameEffect->Show(text, x, y, time);
}

void Manager::OpenCinemaFrame() {
  if (cinemaFrame == nullptr) cinemaFrame = new CinemaFrame;
  cinemaFrame->Open();
}

void Manager::CloseCinemaFrame() {
  if (cinemaFrame != nullptr) cinemaFrame->Close();
}

SystemLog* Manager::GetSystemLog() {
  if (systemLog == nullptr) systemLog = new SystemLog;
  return systemLog;
}

void Manager::UpdateStaging(float dt) {
  if (systemLog != nullptr) systemLog->Update(dt);
  for (NameVisual* visual : nameVisuals) visual->Update(dt);
  DeleteClosedFrom(nameVisuals);
  cutins.Update(dt);
  if (calender != nullptr) calender->Update(dt);
  // A calender asked to release itself by Reset also ends here, once it reports that it has
  // closed.
  DeleteClosed(calender);
  if (cinemaFrame != nullptr) cinemaFrame->Update();
  DeleteClosed(cinemaFrame);
  if (closeIcon != nullptr) closeIcon->alpha.Update(dt);
  if (helpWindow != nullptr) helpWindow->Update(dt);
  DeleteClosed(helpWindow);
  if (timeLimit != nullptr) timeLimit->Update(dt);
  DeleteClosed(timeLimit);
  if (mapNameEffect != nullptr) mapNameEffect->Update(dt);
  DeleteClosed(mapNameEffect);
  if (portraits != nullptr) portraits->Update(dt);
}

}  // namespace tenvo::ui
