// A small full-screen menu on the menu base, in the pattern every screen follows: the owner or
// parent constructs it, LoadRequest registers its layout on the loading thread, Open requests
// state 1, state 1 waits for the loaded flag and creates the layout instance, Close finishes it.
// Screen tests copy it; the base's own tests drive trees of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/ui/ui_manager.h"
#include "core/templates/vrx_state_machine.h"
#include "menu/menu_menubase.h"

namespace menu_test {

class TestMenu : public tenvo::menu::MenuBase {
 public:
  enum State : int32_t { kStateIdle, kStateLoad, kStateRun, kStateFinished, kStateCount };
  // Every tick and deletion of the menus of one tree, by menu id, in order.
  struct Journal {
    std::vector<int32_t> ticks;
    std::vector<int32_t> deleted;
  };
  using Factory = std::function<TestMenu*(int32_t id)>;

  // `fileLayoutId` is the id LoadResources registers "layout/menu0.lay" under (0: none).
  TestMenu(int32_t id, int32_t fileLayoutId, Journal* journal) : MenuBase(id), fileLayoutId_(fileLayoutId),
                                                                  journal_(journal) {
    machine.user = this;
    machine.states[kStateLoad] = &StateLoad;
    machine.Reset(kStateIdle);
  }
  ~TestMenu() override {
    DetachLoadJobs();  // LoadResources reads this class's members
    if (journal_ != nullptr) journal_->deleted.push_back(menuId);
  }

  bool Open() override {
    ++opens;
    machine.ChangeState(kStateLoad);
    return true;
  }
  bool Close() override {
    machine.ChangeState(kStateFinished);
    return true;
  }
  bool IsFinished() override { return machine.GetCurrentState() == kStateFinished; }
  void Update(float dt) override {
    if (journal_ != nullptr) journal_->ticks.push_back(menuId);
    if (finishInUpdate) machine.ChangeState(kStateFinished);
    machine.Update(dt);
  }
  void LoadResources() override {
    ++loads;
    if (fileLayoutId_ == 0) return;
    vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    if (ui != nullptr && ui->RegisterLayout("layout/menu0.lay", fileLayoutId_)) layoutId = fileLayoutId_;
  }
  MenuBase* NewMenu(int32_t id) override { return factory ? factory(id) : nullptr; }

  void SetFlags(uint32_t bits) { flags |= bits; }
  int32_t GetLayoutId() const { return layoutId; }

  vrx::StateMachine<TestMenu, kStateCount> machine;
  Factory factory;
  bool finishInUpdate = false;
  int opens = 0;
  std::atomic<int> loads{0};

 private:
  static void StateLoad(TestMenu* menu, float) {
    if (!menu->IsLoaded()) return;
    vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    if (ui != nullptr && menu->layoutId != 0) menu->layout = ui->CreateLayout(menu->layoutId, kLayoutGroupMask, true);
    menu->machine.ChangeState(kStateRun);
  }

  int32_t fileLayoutId_ = 0;
  Journal* journal_ = nullptr;
};

}  // namespace menu_test
