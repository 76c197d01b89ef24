// The help window over layout 85 built in the test: its opening on the start page with arrows,
// hints and placement, the confirm delay, paging by the directions, confirm and cancel, the
// embedded window's hand-over past the ends, the read flag, the last-help records, the page
// picture's loads and the redraw when the player switches device.
#include "ui/panels/ui_help_window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ui/ui_sprite.h"
#include "core/text/vrx_hash.h"
#include "savedata/savedata_manager.h"
#include "tenvo/support/ui/help_window_fixture.h"

namespace ui_help_window_test {
namespace {

using help_window_test::HelpRows;
using help_window_test::Page;
using help_window_test::Title;
using tenvo::ui::HelpWindow;

constexpr int32_t kPadRight = 260;
constexpr int32_t kPadLeft = 262;
constexpr int32_t kConfirm = 20;
constexpr int32_t kExtCancel = 25;

// Entry 1 of three pages, entry 2 of one page, entry 3 of one page with a flag out of range.
HelpRows ThreeEntries() {
  HelpRows rows;
  rows.titles = {Title(1, 500, 4), Title(2, 0, 7), Title(3, 0x8000, 1)};
  rows.pages = {Page(1, 2), Page(1, 1), Page(1, 3), Page(2, 1), Page(3, 1)};
  return rows;
}

class HelpWindowTest : public help_window_test::HelpWindowFixture {
 protected:
  static uint32_t KeyOf(vrx::ui::Item* item) {
    return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item)->strKeyHash
                                                                            : 0;
  }
  // Steps until the window has closed (or 40 frames).
  void StepUntilClosed(HelpWindow* window) {
    for (int i = 0; i < 40 && !window->IsClosed(); ++i) Step(window);
  }
};

TEST_F(HelpWindowTest, OpensOnItsStartPageWithTheArrowsAndHintsOfItsPages) {
  LoadHelp(ThreeEntries());
  const struct {
    uint32_t id, startPage, page;
    bool leftHidden, rightHidden, crossHidden;
    const char* closeKey;
  } cases[] = {
      {1, 0, 1, true, false, false, "TXT_KEY_HELP_NEXT"},
      {1, 3, 3, false, true, false, "TXT_KEY_HELP_CLOSE"},
      {2, 1, 1, true, true, true, "TXT_KEY_HELP_CLOSE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.startPage);
    HelpWindow* window = Show(c.id, c.startPage);
    EXPECT_EQ(window->page, c.page);
    EXPECT_EQ(Find(window, "l_arrow")->IsHidden(), c.leftHidden);
    EXPECT_EQ(Find(window, "r_arrow")->IsHidden(), c.rightHidden);
    EXPECT_EQ(Find(window, "key_help_cross")->IsHidden(), c.crossHidden);
    EXPECT_EQ(KeyOf(Find(window, "key_help_close_icon", "text")), vrx::NameHash(c.closeKey));
    EXPECT_EQ(window->layout->visible, 1);
    // Centred on the 1920 x 1080 layout by the frame less its margin.
    EXPECT_FLOAT_EQ(X(window->layout->root), 960.0f - (help_window_test::kFrameWidth - 60.0f) * 0.5f);
    EXPECT_FLOAT_EQ(Y(window->layout->root), 540.0f - help_window_test::kFrameHeight * 0.5f);
  }
  // A keyboard player's cross hint, and a position given as it is.
  HelpWindow* placed = NewWindow();
  ASSERT_TRUE(placed->Open(1, false, 100.0f, 200.0f, false, false));
  for (int i = 0; i < 5; ++i) Step(placed);
  EXPECT_FLOAT_EQ(X(placed->layout->root), 100.0f);
  EXPECT_FLOAT_EQ(Y(placed->layout->root), 200.0f);
  EXPECT_EQ(placed->crossIcon->strKeyHash, vrx::NameHash("TXT_STEAM_BUTTON_MENU_RIGHT"));
  EXPECT_FALSE(placed->keyLeftIcon->IsHidden());
}

TEST_F(HelpWindowTest, ConfirmWaitsForTheDelayAndCancelTurnsThePageThenCloses) {
  LoadHelp(ThreeEntries());
  HelpWindow* single = Show(2);
  EXPECT_GT(single->inputDelay, 0.0f);
  PressAction(single, kConfirm);
  EXPECT_EQ(single->GetState(), HelpWindow::kShown);
  for (int i = 0; i < 10; ++i) Step(single);  // the 0.5 s run out
  PressAction(single, kConfirm);
  StepUntilClosed(single);
  EXPECT_TRUE(single->IsClosed());
  EXPECT_FLOAT_EQ(single->layout->root->alpha.current, 0.0f);

  HelpWindow* window = Show(1, 2);
  for (int i = 0; i < 10; ++i) Step(window);
  const size_t soundsBefore = PlayedSounds().size();
  PressExt(window, kExtCancel);
  EXPECT_EQ(window->page, 3u);
  EXPECT_EQ(PlayedSounds().size(), soundsBefore + 1);
  EXPECT_EQ(PlayedSounds().back(), "page");
  PressExt(window, kExtCancel);
  StepUntilClosed(window);
  EXPECT_TRUE(window->IsClosed());
  EXPECT_EQ(window->page, 3u);
  // The directions page both ways and stop at the ends of a script window.
  HelpWindow* paged = Show(1, 2);
  PressPad(paged, kPadLeft);
  EXPECT_EQ(paged->page, 1u);
  PressPad(paged, kPadLeft);
  EXPECT_EQ(paged->page, 1u);
  PressPad(paged, kPadRight);
  EXPECT_EQ(paged->page, 2u);
  EXPECT_EQ(paged->GetState(), HelpWindow::kShown);
}

TEST_F(HelpWindowTest, AnEmbeddedWindowHandsPagingPastItsEndsToItsOwner) {
  LoadHelp(ThreeEntries());
  std::vector<std::pair<int, bool>> calls;
  HelpWindow* window = Show(1, 1, true, [&calls](int direction, bool byDirection) {
    calls.emplace_back(direction, byDirection);
  });
  EXPECT_TRUE(Find(window, "key_help_cross")->IsHidden());
  EXPECT_TRUE(window->closeIcon->IsHidden());
  PressAction(window, kConfirm);  // no delay when embedded
  EXPECT_EQ(window->page, 2u);
  PressPad(window, kPadRight);
  EXPECT_EQ(window->page, 3u);
  PressPad(window, kPadRight);
  PressAction(window, kConfirm);
  PressExt(window, kExtCancel);  // cancel is the owner's
  EXPECT_EQ(window->page, 3u);
  window->page = 1;
  PressPad(window, kPadLeft);
  const std::vector<std::pair<int, bool>> expected = {{+1, true}, {+1, false}, {-1, true}};
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(window->GetState(), HelpWindow::kShown);

  // Without a handler paging past the ends does nothing.
  HelpWindow* bare = Show(2, 1, true);
  PressAction(bare, kConfirm);
  PressPad(bare, kPadLeft);
  EXPECT_EQ(bare->page, 1u);
  EXPECT_EQ(bare->GetState(), HelpWindow::kShown);
}

TEST_F(HelpWindowTest, ClosingWritesTheRecordOfTheWindowsKindOnly) {
  LoadHelp(ThreeEntries());
  LoadTips({{6, "first"}, {9, "second"}});
  const struct {
    uint32_t id;
    bool battle, tips;
    uint32_t startPage;
    tenvo::savedata::LastHelpRecord record;
  } cases[] = {
      {1, true, false, 2, {2, 4, {}, 1}},
      {1, false, false, 3, {3, 4, {}, 1}},
      {1, false, true, 1, {1, 9, {}, 1}},
  };
  for (const auto& c : cases) {
    save_.lastHelp[0] = {};
    save_.lastHelp[1] = {};
    HelpWindow* window = Show(c.id, c.startPage, false, {}, c.battle, c.tips);
    window->RequestClose();
    StepUntilClosed(window);
    const tenvo::savedata::LastHelpRecord& written = save_.lastHelp[c.battle ? 1 : 0];
    const tenvo::savedata::LastHelpRecord& other = save_.lastHelp[c.battle ? 0 : 1];
    EXPECT_EQ(written.page, c.record.page);
    EXPECT_EQ(written.category, c.record.category);
    EXPECT_EQ(written.id, c.record.id);
    EXPECT_EQ(other.id, 0);
    EXPECT_EQ(other.page, 0);
  }
  // A tip shows the tips group alone, without picture or paging.
  HelpWindow* tip = Show(0, 1, false, {}, false, true);
  EXPECT_FALSE(Find(tip, "tips_contents")->IsHidden());
  EXPECT_TRUE(Find(tip, "help_contents")->IsHidden());
  EXPECT_TRUE(tip->image->IsHidden());
  EXPECT_STREQ(TextOf(Find(tip, "tips_contents", "title")), "first");

  // Never opened, refused or out of the tips table: closed at once without a record.
  save_.lastHelp[0] = {};
  HelpWindow* never = NewWindow();
  never->RequestClose();
  Step(never);
  Step(never);
  EXPECT_TRUE(never->IsClosed());
  HelpWindow* missing = NewWindow();
  EXPECT_FALSE(missing->Open(99, false, -1.0f, -1.0f, false, false));
  Step(missing);
  EXPECT_TRUE(missing->IsClosed());
  HelpWindow* noTip = NewWindow();
  EXPECT_FALSE(noTip->Open(2, false, -1.0f, -1.0f, true, false));
  Step(noTip);
  EXPECT_TRUE(noTip->IsClosed());
  EXPECT_EQ(save_.lastHelp[0].id, 0);
  EXPECT_EQ(save_.lastHelp[0].page, 0);
}

TEST_F(HelpWindowTest, ShowingMarksTheEntryReadAndAFlagOutOfRangeIsLogged) {
  LoadHelp(ThreeEntries());
  Show(1);
  EXPECT_TRUE(scripts_.GetScenarioFlag(500));
  capture_.Clear();
  HelpWindow* window = Show(3);
  EXPECT_NE(Logged().find("シナリオフラグ範囲外アクセス"), std::string::npos);
  EXPECT_FALSE(Find(window, "help_contents")->IsHidden());
}

TEST_F(HelpWindowTest, TheSamePictureLoadsOnceAndFadesInAgain) {
  WriteTexture("pic_a", 32, 16);
  const std::string stem(70, 'p');
  HelpRows rows = ThreeEntries();
  rows.titles.push_back(Title(4, 0, 0));
  rows.pages.push_back(Page(4, 1, 0, stem + "1"));
  rows.pages.push_back(Page(4, 2, 0, stem + "2"));
  LoadHelp(rows);
  HelpWindow* window = Show(1, 1, true);
  for (int i = 0; i < 6; ++i) Step(window);
  EXPECT_EQ(TextureRequests(), 1u);
  EXPECT_EQ(window->image->texture, window->imageRequest->texture);
  EXPECT_FLOAT_EQ(window->image->width, 32.0f);
  EXPECT_FLOAT_EQ(window->image->alpha.current, 1.0f);
  PressPad(window, kPadRight);  // page 2 has the same picture
  EXPECT_EQ(TextureRequests(), 1u);
  EXPECT_FALSE(window->image->alpha.IsFinished());
  // Opened again on the entry: the picture was cleared and comes back from the same load.
  ASSERT_TRUE(window->Open(1, false, -1.0f, -1.0f, false, true));
  for (int i = 0; i < 6; ++i) Step(window);
  EXPECT_EQ(window->GetState(), HelpWindow::kShown);
  EXPECT_EQ(TextureRequests(), 1u);
  EXPECT_EQ(window->image->texture, window->imageRequest->texture);
  EXPECT_STREQ(window->imagePath.CStr(), "pic_a");

  // Long names that differ only past 63 bytes are two pictures.
  HelpWindow* longNames = Show(4, 1, true);
  const uint32_t before = TextureRequests();
  PressPad(longNames, kPadRight);
  EXPECT_EQ(TextureRequests(), before + 1);
  EXPECT_STREQ(longNames->imagePath.CStr(), (stem + "2").c_str());
}

}  // namespace
}  // namespace ui_help_window_test
