// The menu tree: creating and opening children by id, the depth-first tick that reaps finished
// children, the destructor's release of layouts and layout ids, and load jobs that outlive their
// menu or are cancelled.
#include "menu/menu_menubase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/ui_manager.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/menu/menu_test_menu.h"
#include "tenvo/support/loading_thread_harness.h"
#include "tenvo/support/sample_content.h"
#include "vrx/core/resource/resource_fixture.h"

namespace menu_menubase_test {
namespace {

using menu_test::TestMenu;
using tenvo::menu::MenuBase;

constexpr int32_t kRootLayoutId = 900;

// A UI manager over a folder holding "layout/menu0.lay", a started loading thread, and a root
// whose children are test menus with layout id 900 + menu id.
class MenuBaseTest : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::WriteSampleLayout("menu0", &error)) << error;
    vrx::ui::Manager::SetInstance(&ui_);
    loading_ = new tenvo::LoadingThread;
    tenvo::LoadingThread::SetInstance(loading_);
    ASSERT_TRUE(loading_->Start());
    root_ = MakeMenu(0, kRootLayoutId);
  }
  void TearDown() override {
    harness_.Release();
    delete root_;
    delete loading_;
    tenvo::LoadingThread::SetInstance(nullptr);
    ui_.DestroyReleasedLayouts();
    vrx::ui::Manager::SetInstance(nullptr);
    ResourceFixture::TearDown();
  }

  TestMenu* MakeMenu(int32_t id, int32_t layoutId) {
    auto* menu = new TestMenu(id, layoutId, &journal_);
    menu->factory = [this](int32_t child) { return child < 0 ? nullptr : MakeMenu(child, kRootLayoutId + child); };
    return menu;
  }
  TestMenu* Child(MenuBase* parent, uint64_t index) {
    return static_cast<TestMenu*>(parent->GetChildren()[index]);
  }
  std::vector<int32_t> ChildIds(MenuBase* parent) {
    std::vector<int32_t> ids;
    for (MenuBase* child : parent->GetChildren()) ids.push_back(child->GetMenuId());
    return ids;
  }
  void Drain() { test::LoadingThreadHarness::Drain(*loading_); }
  // Loads every queued menu and runs frames until the opened ones have their layouts.
  void LoadAndRun(int frames = 2) {
    Drain();
    for (int i = 0; i < frames; ++i) root_->UpdateMenus(1.0f / 30.0f);
  }

  vrx::ui::Manager ui_;
  test::LoadingThreadHarness harness_;
  tenvo::LoadingThread* loading_ = nullptr;
  TestMenu::Journal journal_;
  TestMenu* root_ = nullptr;
};

TEST_F(MenuBaseTest, CreatingAnIdTwiceLogsOnceAndKeepsTheFirstChild) {
  MenuBase* first = root_->CreateMenu(3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetParent(), root_);
  capture_.Clear();
  EXPECT_EQ(root_->CreateMenu(3), first);
  EXPECT_EQ(root_->GetChildren().GetCount(), 1u);
  const std::string logged = Logged();
  const std::string message = "指定IDのメニューは既に生成されています(3)";
  ASSERT_NE(logged.find(message), std::string::npos) << logged;
  EXPECT_EQ(logged.find(message, logged.find(message) + 1), std::string::npos) << logged;

  // An id the menu does not know is silent.
  capture_.Clear();
  EXPECT_EQ(root_->CreateMenu(-1), nullptr);
  EXPECT_FALSE(root_->OpenMenu(-1));
  EXPECT_EQ(Logged(), "");
  EXPECT_EQ(root_->GetChildren().GetCount(), 1u);
}

TEST_F(MenuBaseTest, OpenMenuCreatesOpensBeforeLoadingAndRefusesASecondOpenUnlessReopenable) {
  harness_.Hold(*loading_);
  ASSERT_TRUE(root_->OpenMenu(5));
  ASSERT_EQ(root_->GetChildren().GetCount(), 1u);
  TestMenu* child = Child(root_, 0);
  EXPECT_EQ(child->opens, 1);
  EXPECT_NE(child->GetFlags() & MenuBase::kFlagOpened, 0u);
  EXPECT_FALSE(child->IsLoaded());  // its load is queued behind the held job
  root_->UpdateMenus(0.0f);
  EXPECT_EQ(child->machine.GetCurrentState(), TestMenu::kStateLoad);
  EXPECT_EQ(child->GetLayout(), nullptr);

  EXPECT_FALSE(root_->OpenMenu(5));
  EXPECT_EQ(child->opens, 1);

  harness_.Release();
  LoadAndRun();
  EXPECT_EQ(child->loads.load(), 1);
  EXPECT_EQ(child->machine.GetCurrentState(), TestMenu::kStateRun);
  EXPECT_NE(child->GetLayout(), nullptr);

  child->SetFlags(MenuBase::kFlagKeep | MenuBase::kFlagMayReopen);
  EXPECT_TRUE(root_->OpenMenu(5));
  EXPECT_EQ(child->opens, 2);
  EXPECT_EQ(root_->GetChildren().GetCount(), 1u);
}

TEST_F(MenuBaseTest, FinishedChildrenAreDeletedAfterTheirOwnUpdateAndTheRestKeepTheirOrder) {
  for (int32_t id : {1, 2, 3}) ASSERT_TRUE(root_->OpenMenu(id));
  LoadAndRun();
  journal_.ticks.clear();

  Child(root_, 0)->finishInUpdate = true;
  root_->UpdateMenus(0.0f);
  EXPECT_EQ(journal_.ticks, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(journal_.deleted, (std::vector<int32_t>{1}));
  EXPECT_EQ(ChildIds(root_), (std::vector<int32_t>{2, 3}));

  // Two finishing in one frame: the last and the first.
  ASSERT_TRUE(root_->OpenMenu(4));
  LoadAndRun();
  journal_.ticks.clear();
  Child(root_, 0)->finishInUpdate = true;
  Child(root_, 2)->finishInUpdate = true;
  root_->UpdateMenus(0.0f);
  EXPECT_EQ(journal_.ticks, (std::vector<int32_t>{0, 2, 3, 4}));
  EXPECT_EQ(journal_.deleted, (std::vector<int32_t>{1, 2, 4}));
  EXPECT_EQ(ChildIds(root_), (std::vector<int32_t>{3}));
}

TEST_F(MenuBaseTest, AKeptFinishedChildSleepsWithItsSubtree) {
  ASSERT_TRUE(root_->OpenMenu(1));
  ASSERT_TRUE(root_->OpenMenu(2));
  TestMenu* kept = Child(root_, 0);
  ASSERT_TRUE(kept->OpenMenu(7));
  LoadAndRun();
  kept->SetFlags(MenuBase::kFlagKeep);
  kept->Close();
  root_->UpdateMenus(0.0f);  // the kept menu runs its close, then sleeps
  ASSERT_TRUE(kept->IsFinished());
  journal_.ticks.clear();

  root_->UpdateMenus(0.0f);
  root_->UpdateMenus(0.0f);
  EXPECT_EQ(journal_.ticks, (std::vector<int32_t>{0, 2, 0, 2}));
  EXPECT_TRUE(journal_.deleted.empty());
  EXPECT_EQ(ChildIds(root_), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(ChildIds(kept), (std::vector<int32_t>{7}));
}

TEST_F(MenuBaseTest, DeletingARootReleasesEveryLayoutAndUnregistersEveryLayoutId) {
  ASSERT_TRUE(root_->OpenMenu(1));
  ASSERT_TRUE(root_->OpenMenu(2));
  ASSERT_TRUE(Child(root_, 0)->OpenMenu(3));
  root_->Open();
  root_->LoadRequest();
  LoadAndRun(3);
  ASSERT_NE(root_->GetLayout(), nullptr);
  ASSERT_EQ(ui_.layouts.GetCount(), 4u);
  // A taken layout id cannot be registered again.
  ASSERT_FALSE(ui_.RegisterLayout("layout/menu0.lay", kRootLayoutId + 3));

  delete root_;
  root_ = nullptr;
  EXPECT_EQ(journal_.deleted, (std::vector<int32_t>{0, 1, 3, 2}));  // each menu logs before its children go
  EXPECT_EQ(ui_.layouts.GetCount(), 0u);
  ui_.DestroyReleasedLayouts();
  for (int32_t id : {0, 1, 2, 3}) {
    EXPECT_TRUE(ui_.RegisterLayout("layout/menu0.lay", kRootLayoutId + id)) << id;
    ui_.UnregisterLayout(kRootLayoutId + id);
  }
}

TEST_F(MenuBaseTest, ALoadJobOutlivingItsMenuRunsWithoutTouchingIt) {
  harness_.Hold(*loading_);
  ASSERT_NE(root_->CreateMenu(1), nullptr);
  ASSERT_NE(root_->CreateMenu(2), nullptr);
  delete root_;  // both children go while their load jobs wait
  root_ = nullptr;
  harness_.Release();
  Drain();
  // Had a job run, its layout id would be taken now.
  EXPECT_TRUE(ui_.RegisterLayout("layout/menu0.lay", kRootLayoutId + 1));
  EXPECT_TRUE(ui_.RegisterLayout("layout/menu0.lay", kRootLayoutId + 2));
}

TEST_F(MenuBaseTest, ACancelledLoadStillLoadsAndSetsTheFlag) {
  harness_.Hold(*loading_);
  TestMenu* child = static_cast<TestMenu*>(root_->CreateMenu(1));
  ASSERT_NE(child, nullptr);
  loading_->CancelGroup(MenuBase::kLoadGroupMask);
  harness_.Release();
  Drain();
  EXPECT_EQ(child->loads.load(), 1);
  EXPECT_TRUE(child->IsLoaded());
  EXPECT_EQ(child->GetLayoutId(), kRootLayoutId + 1);
}

TEST_F(MenuBaseTest, WithoutARunningLoadingThreadTheLoadRunsAtOnce) {
  delete loading_;
  loading_ = nullptr;
  tenvo::LoadingThread::SetInstance(nullptr);
  TestMenu* child = static_cast<TestMenu*>(root_->CreateMenu(1));
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->IsLoaded());
  EXPECT_EQ(child->loads.load(), 1);
}

}  // namespace
}  // namespace menu_menubase_test
