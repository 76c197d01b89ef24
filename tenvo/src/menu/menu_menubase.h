// The base of every full-screen menu: a layout registered on the loading thread, a menu id inside
// a tree of menus, a per-frame tick that walks the tree depth first and reaps finished children,
// and child creation and opening by id. Subclasses run their screens from Update.
//
// The base stands on the shell and the engine only, so that it sits below every module whose
// full-screen menus derive from it (the camp pages, the notebook and the shop, above the field)
// and below the field that holds them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/templates/vrx_array.h"

namespace vrx::ui {
class Layout;
}

namespace tenvo::menu {

class MenuBase {
 public:
  // Flag bits.
  static constexpr uint32_t kFlagKeep = 0x1;       // UpdateMenus leaves it alive once finished
  static constexpr uint32_t kFlagMayReopen = 0x2;  // OpenMenu opens it again although opened
  static constexpr uint32_t kFlagOpened = 0x4;     // set by OpenMenu
  // The load job's layout group and priority on the loading thread.
  static constexpr uint32_t kLoadGroupMask = 4;
  static constexpr float kLoadPriority = 10000.0f;
  // The layout group of a menu's layout instance.
  static constexpr uint32_t kLayoutGroupMask = 4;
  static constexpr char kMessageDuplicateId[] = "指定IDのメニューは既に生成されています(%d)";

  explicit MenuBase(int32_t id);
  MenuBase(const MenuBase&) = delete;
  MenuBase& operator=(const MenuBase&) = delete;
  // Deletes the children, releases the layout instance, unregisters the layout id. A load job
  // still queued or running never touches the menu afterwards.
  virtual ~MenuBase();

  virtual bool Open() { return true; }
  virtual bool Close() { return true; }
  virtual bool IsFinished() = 0;
  virtual void Update(float dt) = 0;
  // Runs on the loading thread: registers the menu's layout file(s) and sets layoutId.
  virtual void LoadResources() {}
  // Constructs the child menu of an id, or null for an id this menu does not know.
  virtual MenuBase* NewMenu(int32_t id);

  // One frame of this menu, then of its children depth first in creation order; a finished child
  // that is not kept is deleted right after its update.
  void UpdateMenus(float dt);
  // Queues LoadResources on the loading thread; the loaded flag is set after it, cancelled or not.
  // Without a running loading thread the resources are loaded at once.
  void LoadRequest();
  // The child of `id`, created (and its load queued) when absent; null for an unknown id.
  MenuBase* CreateMenu(int32_t id);
  // Opens the child of `id`, creating it first when absent. False when it cannot be created or is
  // opened already and may not reopen.
  bool OpenMenu(int32_t id);
  bool IsLoaded() const { return loaded.load(); }

  int32_t GetMenuId() const { return menuId; }
  uint32_t GetFlags() const { return flags; }
  MenuBase* GetParent() const { return parent; }
  const vrx::Array<MenuBase*>& GetChildren() const { return children; }
  vrx::ui::Layout* GetLayout() const { return layout; }

 protected:
  // Keeps every load job of this menu away from it from now on, waiting for one that runs. The
  // base destructor calls it first; a subclass whose LoadResources reads its own members calls it
  // first in its destructor, before those members go.
  void DetachLoadJobs();
  // Deletes every child menu (each kept away from its load jobs first); a menu that frees a visit
  // while its own life goes on calls it.
  void DeleteChildren();

  vrx::ui::Layout* layout = nullptr;
  int32_t menuId = 0;
  uint32_t flags = 0;
  int32_t layoutId = 0;
  MenuBase* parent = nullptr;
  vrx::Array<MenuBase*> children;
  std::atomic<bool> loaded{false};

 private:
  struct LoadTicket;
  // Shared with the load jobs: the menu under a lock, cleared by DetachLoadJobs.
  std::shared_ptr<LoadTicket> ticket_;

  MenuBase* FindChild(int32_t id) const;
  static void RunLoad(LoadTicket& ticket);
};

}  // namespace tenvo::menu
