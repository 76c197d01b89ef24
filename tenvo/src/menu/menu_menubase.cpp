#include "menu/menu_menubase.h"

#include "core/debug/debug_print.h"
#include "core/ui/ui_manager.h"
#include "platform/plat_sync.h"
#include "shell/shell_loading_thread.h"

namespace tenvo::menu {

struct MenuBase::LoadTicket {
  plat::Mutex mutex;
  MenuBase* menu = nullptr;
};

MenuBase::MenuBase(int32_t id) : menuId(id), ticket_(std::make_shared<LoadTicket>()) {
  ticket_->menu = this;
}

MenuBase::~MenuBase() {
  DetachLoadJobs();
  DeleteChildren();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (layout != nullptr) {
    if (ui != nullptr) ui->ReleaseLayout(layout);
    layout = nullptr;
  }
  if (layoutId != 0 && ui != nullptr) ui->UnregisterLayout(layoutId);
  loaded.exchange(false);
  layoutId = 0;
}

void MenuBase::DeleteChildren() {
  for (MenuBase*& child : children) {
    // A child's load job must be done with it before its own destructor starts.
    if (child != nullptr) child->DetachLoadJobs();
    delete child;
    child = nullptr;
  }
  children.Clear();
}

MenuBase* MenuBase::NewMenu(int32_t) { return nullptr; }

void MenuBase::DetachLoadJobs() {
  // Taking the lock waits for a job that is inside LoadResources; afterwards every job finds no
  // menu. layoutId written by a job that ran is seen here through the same lock.
  plat::ScopedLock<plat::Mutex> lock(ticket_->mutex);
  ticket_->menu = nullptr;
}

void MenuBase::RunLoad(LoadTicket& ticket) {
  plat::ScopedLock<plat::Mutex> lock(ticket.mutex);
  MenuBase* menu = ticket.menu;
  if (menu == nullptr) return;
  menu->LoadResources();
  menu->loaded.exchange(true);
}

void MenuBase::LoadRequest() {
  std::shared_ptr<LoadTicket> ticket = ticket_;
  LoadingThread* loading = LoadingThread::GetRunning();
  if (loading == nullptr) {
    // Nothing would ever run a queued job, and the menu would wait for its flag for ever.
    RunLoad(*ticket);
    return;
  }
  // The cancelled flag is ignored: a cancelled load still registers the layouts and sets the flag,
  // so the menu's first state never waits for ever.
  loading->AddJob([ticket](bool) { RunLoad(*ticket); }, kLoadGroupMask, kLoadPriority);
}

void MenuBase::UpdateMenus(float dt) {
  Update(dt);
  // The count is read at every step: a finished child leaves the array and the next one moves
  // into its index.
  for (uint64_t i = 0; i < children.GetCount();) {
    MenuBase* child = children[i];
    if (!child->IsFinished()) child->UpdateMenus(dt);
    if (child->IsFinished() && (child->flags & kFlagKeep) == 0) {
      // Its load job must be done with it before the derived destructor starts: the job calls
      // the menu's own LoadResources.
      child->DetachLoadJobs();
      delete child;
      children.Erase(children.begin() + i);
      continue;
    }
    ++i;
  }
}

MenuBase* MenuBase::FindChild(int32_t id) const {
  for (MenuBase* child : children) {
    if (child->menuId == id) return child;
  }
  return nullptr;
}

MenuBase* MenuBase::CreateMenu(int32_t id) {
  if (MenuBase* existing = FindChild(id)) {
    VRX_LOG(3, kMessageDuplicateId, id);
    return existing;
  }
  MenuBase* child = NewMenu(id);
  if (child == nullptr) return nullptr;
  const uint64_t count = children.GetCount();
  if (children.Add(child) == count) {
    delete child;  // no room in the array: a child nobody owns would never be reaped
    return nullptr;
  }
  child->parent = this;
  child->LoadRequest();
  return child;
}

bool MenuBase::OpenMenu(int32_t id) {
  MenuBase* child = FindChild(id);
  if (child != nullptr) {
    if ((child->flags & kFlagOpened) != 0 && (child->flags & kFlagMayReopen) == 0) return false;
  } else {
    child = CreateMenu(id);
    if (child == nullptr) return false;
  }
  child->flags |= kFlagOpened;
  child->Open();
  return true;
}

}  // namespace tenvo::menu
