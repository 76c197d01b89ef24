// The pages' common operations: the life cycle and its Wait, the close rule on the close hook's
// own answer, the looks of tabs and rows, the cursor item, the page-turn clips and ruled lines.
#include "notemenu/notemenu_note_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "notemenu/notemenu_note_menu.h"
#include "script/manager/script_thread.h"
#include "shell/shell_async_loader.h"
#include "tenvo/notemenu/notemenu_fixture.h"

namespace notemenu_note_page_test {
namespace {

using tenvo::notemenu::NoteMenu;
using tenvo::notemenu::NotePage;
using namespace notemenu_test;

// A page whose states only walk the life cycle: Setup builds at once, In runs the open hook, Main
// the close rule, Out finishes.
class FakePage : public NotePage {
 public:
  explicit FakePage(NoteMenu* notebook) : NotePage(NoteMenu::kPageBattle, notebook) {
    machine.states[tenvo::notemenu::kNoteSetup] = [](NotePage* page, float) {
      static_cast<FakePage*>(page)->built = true;
      static_cast<FakePage*>(page)->machine.ChangeState(tenvo::notemenu::kNoteIn);
    };
    machine.states[tenvo::notemenu::kNoteIn] = [](NotePage* page, float) {
      auto* self = static_cast<FakePage*>(page);
      self->machine.ChangeState(tenvo::notemenu::kNoteMain);
      if (self->GetNotebook()->RunOpenHook(NoteMenu::kHookBattle)) self->PushWait();
    };
    machine.states[tenvo::notemenu::kNoteMain] = [](NotePage* page, float) {
      auto* self = static_cast<FakePage*>(page);
      ++self->mainFrames;
      self->RunCloseRule(NoteMenu::kHookBattle);
    };
    machine.states[tenvo::notemenu::kNoteOut] = [](NotePage* page, float) {
      static_cast<FakePage*>(page)->machine.ChangeState(tenvo::notemenu::kNoteFinished);
    };
  }
  void Update(float dt) override { machine.Update(dt); }
  bool IsBuilt() const override { return built; }
  bool Push(int32_t state) { return machine.PushState(state); }
  int32_t Depth() const { return GetMachine().depth; }

  bool built = false;
  int mainFrames = 0;
};

class NotePageTest : public NoteFixture {
 protected:
  // The notebook's thread reaches the script manager's command groups: made once the manager is.
  void SetUp() override {
    NoteFixture::SetUp();
    notebookObject_ = std::make_unique<NoteMenu>(NoteMenu::kTypeBattle, -1);
    pageObject_ = std::make_unique<FakePage>(notebookObject_.get());
    notebook_ = notebookObject_.get();
    page_ = pageObject_.get();
  }
  void DestroyPages() override {
    pageObject_.reset();
    notebookObject_.reset();
  }
  // The page opened on the notebook and run into Main with the open hook answering at once.
  void OpenToMain() {
    page_->Open();
    for (int i = 0; i < 10 && page_->GetState() != tenvo::notemenu::kNoteMain; ++i) Frame();
    ASSERT_EQ(page_->GetState(), tenvo::notemenu::kNoteMain);
  }
  // One frame: the page, then the notebook's thread; the input is let go afterwards.
  void Frame() {
    page_->Update(kFrame);
    notebook_->Update(kFrame);
    ReleaseAll();
  }
  void Cancel() { Action(tenvo::notemenu::kNoteActionCancel, kFresh); }

  std::unique_ptr<NoteMenu> notebookObject_;
  std::unique_ptr<FakePage> pageObject_;
  NoteMenu* notebook_ = nullptr;
  FakePage* page_ = nullptr;
};

TEST_F(NotePageTest, TheCloseHooksOwnAnswerDecidesOnceTheWaitHasPopped) {
  struct Case {
    const char* what;
    int32_t openAnswer;  // left in register 0 by the open hook
    int32_t closeFrames;
    int32_t closeAnswer;
    bool leaves;
  };
  const Case cases[] = {
      {"answer 0 after two frames", 0, 2, 0, false},
      {"answer 1 after two frames", 0, 2, 1, true},
      {"the open hook's 1 never decides", 1, 2, 0, false},
      {"answer 1 at once", 0, 0, 1, true},
      {"answer 0 at once", 1, 0, 0, false},
  };
  LoadHooks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NoteMenu notebook(NoteMenu::kTypeBattle, -1);
    FakePage page(&notebook);
    SetOpenHook(0, c.openAnswer);
    SetCloseHook(c.closeFrames, c.closeAnswer);
    auto frame = [&] {
      page.Update(kFrame);
      notebook.Update(kFrame);
      ReleaseAll();
    };
    page.Open();
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(page.GetState(), tenvo::notemenu::kNoteMain);
    ASSERT_EQ(notebook.GetScriptResult(), c.openAnswer);
    Cancel();
    frame();
    EXPECT_EQ(Work(2), NoteMenu::kHookBattle);
    // A hook that waits is waited for on a level of its own.
    EXPECT_EQ(page.Depth(), c.closeFrames > 0 ? 1 : 0);
    for (int i = 0; i < 8; ++i) frame();
    EXPECT_EQ(page.Depth(), 0);
    EXPECT_EQ(page.GetState(), c.leaves ? tenvo::notemenu::kNoteFinished : tenvo::notemenu::kNoteMain);
  }
}

TEST_F(NotePageTest, WithoutACloseHookCancelLeavesThePage) {
  LoadHooks(kOpenHookOnly);
  OpenToMain();
  notebook_->GetThread()->SetRegister(0, vrx::script::Value::FromInt(0));
  Cancel();
  Frame();
  EXPECT_EQ(page_->Depth(), 0);
  Frame();
  EXPECT_EQ(page_->GetState(), tenvo::notemenu::kNoteOut);
  Frame();
  EXPECT_TRUE(page_->IsFinished());
}

TEST_F(NotePageTest, AWaitAtTheTopLevelIsNotPushedAndMainDecidesOnceTheHookHasEnded) {
  LoadHooks();
  OpenToMain();
  ASSERT_TRUE(page_->Push(tenvo::notemenu::kNoteMain));
  ASSERT_TRUE(page_->Push(tenvo::notemenu::kNoteMain));
  ASSERT_TRUE(page_->Push(tenvo::notemenu::kNoteMain));
  Frame();
  ASSERT_EQ(page_->Depth(), 3);
  SetCloseHook(3, 1);
  Cancel();
  Frame();
  // Nothing was pushed: the page stays in Main on its level while the hook runs.
  EXPECT_EQ(page_->Depth(), 3);
  EXPECT_EQ(page_->GetState(), tenvo::notemenu::kNoteMain);
  Frame();
  EXPECT_EQ(page_->GetState(), tenvo::notemenu::kNoteMain);
  // The hook ends with the next frame's thread update; the frame after decides, then Out runs.
  Frame();
  Frame();
  EXPECT_EQ(page_->GetMachine().GetRequestedState(), tenvo::notemenu::kNoteOut);
  Frame();
  Frame();
  EXPECT_EQ(page_->GetState(), tenvo::notemenu::kNoteFinished);
}

TEST_F(NotePageTest, TheWaitPopsOnlyOnceTheNotebookThreadIsIdle) {
  LoadHooks();
  // The open hook waits four frames.
  SetOpenHook(4, 0);
  page_->Open();
  Frame();  // Setup
  Frame();  // In: the hook starts and Wait is pushed over it
  EXPECT_EQ(page_->Depth(), 1);
  ASSERT_TRUE(notebook_->IsScriptRunning());
  int waited = 0;
  while (notebook_->IsScriptRunning() && waited < 20) {
    Frame();
    EXPECT_EQ(page_->GetState(), tenvo::notemenu::kNoteWait);
    EXPECT_EQ(page_->Depth(), 1);
    ++waited;
  }
  EXPECT_EQ(waited, 3);
  EXPECT_EQ(page_->mainFrames, 0);
  // The thread is idle: the Wait pops, and Main runs from the frame after.
  Frame();
  EXPECT_EQ(page_->Depth(), 0);
  EXPECT_EQ(page_->mainFrames, 0);
  Frame();
  EXPECT_EQ(page_->mainFrames, 1);
}

TEST_F(NotePageTest, CloseBeforeSetupHasBuiltFinishesAtOnceAndAfterItPlaysOut) {
  FakePage early(notebook_);
  early.Open();
  EXPECT_TRUE(early.Close());
  early.Update(kFrame);
  EXPECT_TRUE(early.IsFinished());
  // A second close of a finished page changes nothing.
  early.Close();
  early.Update(kFrame);
  EXPECT_TRUE(early.IsFinished());

  LoadHooks();
  OpenToMain();
  page_->Close();
  Frame();
  EXPECT_EQ(page_->GetState(), tenvo::notemenu::kNoteOut);
  Frame();
  EXPECT_TRUE(page_->IsFinished());
}

// ---- Layout operations ----

void ExpectRect(const vrx::ui::Sprite* sprite, float x, float y, float w, float h) {
  EXPECT_FLOAT_EQ(sprite->textureRect.x, x);
  EXPECT_FLOAT_EQ(sprite->textureRect.y, y);
  EXPECT_FLOAT_EQ(sprite->textureRect.z, w);
  EXPECT_FLOAT_EQ(sprite->textureRect.w, h);
}

class NoteLayoutTest : public NoteFixture {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    const std::string tab = Node(kNull, "tab",
                                 Node(kSprite, "sprite") + ", " + Node(kText, "text", "", 0, 20) + ", " +
                                     Node(kText, "ruby", "", 0, 40),
                                 100, 200);
    const std::string row = Node(kNull, "row", Node(kSprite, "sprite"));
    const std::string lines = Node(kNull, "lines", Node(kSprite, "ruled_line_00", "", 12, 100), 0, 0);
    const std::string list = Node(kNull, "list", Node(kNull, "items") + ", " + Node(kNull, "cursor"));
    RegisterLayout("layout/note_test.lay", LayoutJson(tab + ", " + row + ", " + lines + ", " + list, PageTurnClips()),
                   90);
    layout_ = ui_.CreateLayout(90, 4, true);
    ASSERT_NE(layout_, nullptr);
  }
  void DestroyPages() override {
    if (layout_ != nullptr) ui_.ReleaseLayout(layout_);
    layout_ = nullptr;
    ui_.DestroyReleasedLayouts();
  }
  vrx::ui::Item* Find(const char* name) { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  const vrx::ui::AnimationClipPlayer& Player(int index) {
    return layout_->players[static_cast<uint64_t>(index)];
  }

  vrx::ui::Layout* layout_ = nullptr;
};

TEST_F(NoteLayoutTest, TabFocusSetsRectColourAndHeightsAtOnceAndUnfocusRestores) {
  tenvo::notemenu::NoteTabItem tab(Find("tab"));
  auto* sprite = static_cast<vrx::ui::Sprite*>(Find("sprite"));
  auto* text = static_cast<vrx::ui::Text*>(tab.item->Find("text", 1, false));
  tab.OnFocus();
  ExpectRect(sprite, 1617.0f, 1245.0f, 157.0f, 82.0f);
  EXPECT_FLOAT_EQ(text->textColor[0], 31.0f / 255.0f);
  EXPECT_FLOAT_EQ(text->textColor[1], 81.0f / 255.0f);
  EXPECT_FLOAT_EQ(text->textColor[2], 112.0f / 255.0f);
  EXPECT_TRUE(text->dirty);
  EXPECT_FLOAT_EQ(tab.item->translation.current.y, 194.0f);
  EXPECT_FLOAT_EQ(tab.item->translation.target.y, 194.0f);
  EXPECT_FLOAT_EQ(text->translation.current.y, 15.0f);
  EXPECT_FLOAT_EQ(tab.item->Find("ruby", 1, false)->translation.current.y, 35.0f);
  text->dirty = false;
  // The same colour again re-renders nothing.
  text->SetTextColor(31.0f / 255.0f, 81.0f / 255.0f, 112.0f / 255.0f);
  EXPECT_FALSE(text->dirty);
  tab.OnUnfocus();
  ExpectRect(sprite, 1460.0f, 1260.0f, 157.0f, 62.0f);
  EXPECT_FLOAT_EQ(text->textColor[0], 69.0f / 255.0f);
  EXPECT_FLOAT_EQ(text->textColor[2], 87.0f / 255.0f);
  EXPECT_FLOAT_EQ(tab.item->translation.current.y, 200.0f);
  EXPECT_FLOAT_EQ(text->translation.current.y, 20.0f);
  // The tab owns its item.
  tab.item->parent->RemoveChild(tab.item);
}

TEST_F(NoteLayoutTest, RowLooksKeepXAndHeight) {
  tenvo::notemenu::NoteListRow row(Find("row"));
  auto* sprite = static_cast<vrx::ui::Sprite*>(row.item->Find("sprite", 1, false));
  sprite->textureRect = vmath::Vector4(7.0f, 1.0f, 2.0f, 55.0f);
  row.OnFocus();
  ExpectRect(sprite, 7.0f, 1065.0f, 360.0f, 55.0f);
  row.OnUnfocus();
  ExpectRect(sprite, 7.0f, 1005.0f, 315.0f, 55.0f);
  row.item->parent->RemoveChild(row.item);
}

TEST_F(NoteLayoutTest, RuledLinesAreCopiesBelowTheTemplateAndTheCursorItemGlidesToItsRow) {
  vrx::ui::Item* lines = Find("lines");
  tenvo::notemenu::AddRuledLines(lines, 13, 48.0f);
  ASSERT_EQ(lines->children.GetCount(), 14u);
  for (uint64_t i = 1; i <= 13; ++i) {
    const vmath::Vector3 at = lines->children[i]->translation.current;
    EXPECT_FLOAT_EQ(at.x, 12.0f);
    EXPECT_FLOAT_EQ(at.y, 100.0f + 48.0f * static_cast<float>(i)) << i;
    EXPECT_STREQ(lines->children[i]->name.CStr(), "ruled_line_00");
  }
  // A container without the template gets nothing.
  tenvo::notemenu::AddRuledLines(Find("row"), 3, 40.0f);
  EXPECT_EQ(Find("row")->children.GetCount(), 1u);

  struct List : tenvo::ui::ListMenuBase {};
  List list;
  ASSERT_TRUE(list.SetupList(Find("list"), 14, 55.0f));
  vrx::ui::Item* cursor = Find("cursor");
  tenvo::notemenu::MoveCursorItem(list, cursor);
  EXPECT_FLOAT_EQ(cursor->translation.target.y, list.GetCursorOffsetY() + 30.0f);
  EXPECT_FLOAT_EQ(cursor->translation.target.x, 0.0f);
  EXPECT_FLOAT_EQ(cursor->translation.duration, 0.1f);
  EXPECT_EQ(cursor->translation.easing, vrx::kEasingQuadraticOut);
}

TEST_F(NoteLayoutTest, APageTurnTakesTheFirstIdleClipElseTheLastAndSkipsAQuarterSecond) {
  ASSERT_EQ(layout_->players.GetCount(), 6u);
  for (int i = 0; i < 5; ++i) layout_->PlayAnimationClip(("page_anime" + std::to_string(i)).c_str());
  tenvo::notemenu::PlayPageTurn(layout_, false);
  EXPECT_NE(Player(5).flags & vrx::ui::kClipPlaying, 0u);
  EXPECT_FLOAT_EQ(Player(5).time, 0.25f);
  EXPECT_FLOAT_EQ(Player(5).speed, 1.0f);
  // All six playing: the last is taken again, now backwards.
  tenvo::notemenu::PlayPageTurn(layout_, true);
  EXPECT_FLOAT_EQ(Player(5).time, 0.75f);
  EXPECT_FLOAT_EQ(Player(5).speed, -1.0f);
  EXPECT_NE(Player(5).flags & vrx::ui::kClipPlaying, 0u);
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(Player(i).time, 0.0f) << i;
  // Snapped: every clip at its end, stopped, forward.
  tenvo::notemenu::SnapPageTurns(layout_);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Player(i).flags & vrx::ui::kClipPlaying, 0u) << i;
    EXPECT_FLOAT_EQ(Player(i).time, 1.0f) << i;
    EXPECT_FLOAT_EQ(Player(i).speed, 1.0f) << i;
  }
  // Idle again: the first one turns.
  tenvo::notemenu::PlayPageTurn(layout_, false);
  EXPECT_NE(Player(0).flags & vrx::ui::kClipPlaying, 0u);
  EXPECT_FLOAT_EQ(Player(0).time, 0.25f);
}

TEST_F(NoteLayoutTest, ALayoutWithoutPageClipsOnlyLogsTheMissingClip) {
  RegisterLayout("layout/note_bare.lay", LayoutJson(Node(kNull, "empty")), 91);
  vrx::ui::Layout* bare = ui_.CreateLayout(91, 4, true);
  ASSERT_NE(bare, nullptr);
  ClearLog();
  tenvo::notemenu::PlayPageTurn(bare, true);
  tenvo::notemenu::PlayPageTurn(bare, false);
  EXPECT_TRUE(Logged("UIアニメーションクリップが見つかりません(page_anime0)"));
  ui_.ReleaseLayout(bare);
}

// A picture without a name asks the loader for nothing and leaves the sprite cleared.
TEST_F(NoteLayoutTest, APictureWithoutANameIsNotRequested) {
  tenvo::ASyncLoader loader;
  tenvo::ASyncLoader::SetInstance(&loader);
  vrx::ui::Sprite sprite;
  tenvo::notemenu::NoteImageLoader pictures;
  EXPECT_FALSE(pictures.Request(&sprite, ""));
  EXPECT_TRUE(pictures.Poll(&sprite, 0.0f));
  EXPECT_FLOAT_EQ(sprite.alpha.current, 0.0f);
  tenvo::ASyncLoader::SetInstance(nullptr);
}

}  // namespace
}  // namespace notemenu_note_page_test
