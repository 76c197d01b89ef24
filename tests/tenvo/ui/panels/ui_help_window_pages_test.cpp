// The help window's page kinds over layout 85 built in the test: the ruled lines of a normal page,
// the picture-list and controller rows cloned from their templates, the pictures over the page
// picture, the keyboard players' pictures in help texts and the redraw on a device switch.
#include "ui/panels/ui_help_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "savedata/savedata_manager.h"
#include "tenvo/support/ui/help_window_fixture.h"
#include "ui/panels/ui_icon_data_finder.h"

namespace ui_help_window_pages_test {
namespace {

using help_window_test::ControllerRow;
using help_window_test::HelpRows;
using help_window_test::IconRow;
using help_window_test::OverlayRow;
using help_window_test::Page;
using help_window_test::Title;
using tenvo::ui::HelpWindow;

// An index into the bytes returned by Settings(), not an offset into the whole save data.
constexpr uint32_t kTextLanguage = 47;
// Both offsets count from the start of the save data; their difference is the index that
// Settings() takes.
constexpr uint32_t kOptionByte = tenvo::savedata::SystemSaveData::kMenuOptionsOffset -
                                 tenvo::savedata::SystemSaveData::kSettingsOffset;

class HelpPagesTest : public help_window_test::HelpWindowFixture {
 protected:
  // As the cases below show, 0 follows the player's device, 1 always gives keyboard pictures and 2
  // always pad pictures.
  void SetButtonIcons(uint8_t setting) { Settings()[tenvo::ui::IconDataFinder::kSettingButtonIcons] = setting; }
  // Gives one entry per child in child order, hidden ones included, so comparing the result also
  // checks how many children the holder has.
  static std::vector<bool> Shown(vrx::ui::Item* holder) {
    std::vector<bool> shown;
    for (vrx::ui::Item* child : holder->children) shown.push_back(!child->IsHidden());
    return shown;
  }
};

// Two lines of text show two of the four rules, and six lines show all four without adding more.
// The shorter text and its rules both stand 48 lower, which keeps them at the bottom. Language 1
// draws no rules but leaves the positions unchanged.
TEST_F(HelpPagesTest, ANormalPageRulesAsManyLinesAsItsTextHoldsAtTheBottomOfTheArea) {
  HelpRows rows;
  rows.titles = {Title(1, 0, 0), Title(2, 0, 0)};
  rows.pages = {Page(1, 1, 0, "pic_a", "A\nB"), Page(2, 1, 0, "pic_a", "A\nB\nC\nA\nB\nC")};
  LoadHelp(rows);
  const struct {
    uint32_t id;
    uint8_t language;
    std::vector<bool> lines;
    float textY, linesY;
  } cases[] = {
      {1, 0, {true, true, false, false}, 733.0f, 48.0f},
      {1, 1, {false, false, false, false}, 733.0f, 48.0f},
      {2, 0, {true, true, true, true}, 685.0f, 0.0f},
  };
  for (const auto& c : cases) {
    // Page and language together make the trace unique: 10, 11 and 20.
    SCOPED_TRACE(c.id * 10 + c.language);
    // Set before Show, because the checks read the page as Show leaves it.
    Settings()[kTextLanguage] = c.language;
    HelpWindow* window = Show(c.id);
    EXPECT_EQ(Shown(Find(window, "help_contents", "ruled_lines")), c.lines);
    EXPECT_FLOAT_EQ(Y(Find(window, "help_contents", "text")), c.textY);
    EXPECT_FLOAT_EQ(Y(Find(window, "help_contents", "ruled_lines")), c.linesY);
    EXPECT_FLOAT_EQ(Y(window->image), 153.0f);
    EXPECT_FALSE(window->image->IsHidden());
    EXPECT_STREQ(TextOf(Find(window, "help_contents", "title")), "title");
    // One page: no page numbers.
    EXPECT_TRUE(Find(window, "help_contents", "page_info")->IsHidden());
  }
}

// Each page gets fifteen rows, more than fit, so the surplus has to be dropped. The sub text moves
// the list and its top rule down by one row height of 46 (0 to 46, 142 to 188), which costs the
// twelfth row.
TEST_F(HelpPagesTest, APictureListShowsTwelveRowsOrElevenBelowASubText) {
  HelpRows rows;
  rows.titles = {Title(1, 0, 0), Title(2, 0, 0)};
  rows.pages = {Page(1, 1, 1, "", "main"), Page(2, 1, 1, "", "main", "sub")};
  for (uint16_t id : {1, 2}) {
    rows.icons.push_back(IconRow(id, 1, 0, "none"));
    rows.icons.push_back(IconRow(id, 1, 5, "bonus", "A"));  // no battle-system row for it
    for (int i = 2; i < 15; ++i) rows.icons.push_back(IconRow(id, 1, 7, "row"));
  }
  LoadHelp(rows);
  const std::vector<bool> twelve(12, true);
  std::vector<bool> eleven(12, true);
  // The row that no longer fits is hidden, not removed: the holder keeps its twelve children.
  eleven[11] = false;
  const struct {
    uint32_t id;
    std::vector<bool> shown;
    float holderY, ruleY;
  } cases[] = {{1, twelve, 0.0f, 142.0f}, {2, eleven, 46.0f, 188.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    HelpWindow* window = Show(c.id);
    vrx::ui::Item* holder = Find(window, "icon_list_contents", "item_holder");
    EXPECT_EQ(Shown(holder), c.shown);
    EXPECT_FLOAT_EQ(Y(holder), c.holderY);
    EXPECT_FLOAT_EQ(Y(Find(window, "icon_list_contents", "top_ruled_line")), c.ruleY);
    EXPECT_TRUE(window->image->IsHidden());
    // Rows stand 46 apart from the template.
    EXPECT_FLOAT_EQ(Y(holder->children[3]), help_window_test::kTemplateY + 3 * 46.0f);
    // Picture 0: no picture, the text at the left edge; a bonus picture without its row hidden.
    vrx::ui::Item* none = holder->children[0];
    EXPECT_TRUE(none->Find("icon", 1, false)->IsHidden());
    EXPECT_FLOAT_EQ(X(none->Find("text_1", 1, false)), 0.0f);
    EXPECT_STREQ(TextOf(none->Find("text_1", 1, false)), "none");
    vrx::ui::Item* bonus = holder->children[1];
    EXPECT_TRUE(bonus->Find("at_icon", 1, false)->IsHidden());
    EXPECT_TRUE(bonus->Find("icon", 1, false)->IsHidden());
    vrx::ui::Item* plain = holder->children[2];
    EXPECT_FALSE(plain->Find("icon", 1, false)->IsHidden());
    // Beside a picture the text starts at 67; compare the 0 of the row without one.
    EXPECT_FLOAT_EQ(X(plain->Find("text_1", 1, false)), 67.0f);
    EXPECT_FLOAT_EQ(X(plain->Find("text_3", 1, false)), 800.0f);
    EXPECT_STREQ(TextOf(plain->Find("text_2", 1, false)), "two");
  }
}

// The 22 slots are two columns of eleven. Slot 12 is 12 - 11 = 1, the second row of the right
// column, hence one step of 835 across and one of 42 down. Slot 10 is the last of the left column
// and keeps the template's x.
TEST_F(HelpPagesTest, ControllerRowsStandInTwoColumnsAndShowOnlyTheirSlots) {
  HelpRows rows;
  rows.titles = {Title(44, 0, 0)};
  rows.pages = {Page(44, 1, 2, "pad", "main")};
  // The slot decides where a row stands, not its order in the table, so 12 comes before 0 on
  // purpose. The row of page 2 must leave slot 3 hidden.
  rows.controllers = {ControllerRow(44, 1, 12, "jump <I1030>"), ControllerRow(44, 1, 0, "walk"),
                      ControllerRow(44, 2, 3, "other page")};
  LoadHelp(rows);
  Settings()[kTextLanguage] = 1;
  HelpWindow* window = Show(44);
  vrx::ui::Item* holder = Find(window, "controller_contents", "item_holder");
  // Stops the test here if slots are missing, since the checks below index up to child 12.
  ASSERT_EQ(holder->children.GetCount(), 22u);
  std::vector<bool> expected(22, false);
  expected[0] = expected[12] = true;
  EXPECT_EQ(Shown(holder), expected);
  EXPECT_FLOAT_EQ(X(holder->children[12]), help_window_test::kTemplateX + 835.0f);
  EXPECT_FLOAT_EQ(Y(holder->children[12]), help_window_test::kTemplateY + 42.0f);
  EXPECT_FLOAT_EQ(X(holder->children[10]), help_window_test::kTemplateX);
  // Row texts go through the picture replacement too, not just the page's main text.
  EXPECT_STREQ(TextOf(holder->children[12]->Find("text", 1, false)), "jump <I1509>");
  EXPECT_TRUE(Find(window, "controller_contents", "text_ruled_line")->IsHidden());
  // On a controller page the picture stands 42 lower than the 153 of a normal page.
  EXPECT_FLOAT_EQ(Y(window->image), 195.0f);
}

// The id chooses the rule. For 44 only the first <I1030> is replaced. For 0 and 9 the text from
// <I1537> up to the next matching code is cut: <I1541> for 0, <I1543> or <I1569> for 9. Option bit
// 0x4 turns the cut off, and so does a code that stands before <I1537>. For 3 one picture becomes
// four keys.
TEST_F(HelpPagesTest, KeyboardPlayersSeeKeyboardPicturesInHelpTexts) {
  HelpRows rows;
  rows.titles = {Title(1, 0, 0)};
  rows.pages = {Page(1, 1)};
  LoadHelp(rows);
  // The text grows from 1999 characters to 2020, as seven characters become 28, and the tail "yz"
  // must survive that.
  const std::string longText = std::string(1990, 'x') + "<I1021>" + "yz";
  const struct {
    bool keyboard;
    uint8_t setting, option;
    uint32_t id;
    std::string text, expected;
  } cases[] = {
      {true, 0, 0, 44, "a<I1030>b<I1030>", "a<I1509>b<I1030>"},
      {false, 0, 0, 44, "a<I1030>b", "a<I1030>b"},
      {false, 1, 0, 44, "a<I1030>b", "a<I1509>b"},
      {true, 2, 0, 44, "a<I1030>b", "a<I1030>b"},
      {true, 0, 0, 0, "A<I1537>B<I1541>C", "A<I1541>C"},
      {true, 0, 0x4, 0, "A<I1537>B<I1541>C", "A<I1537>B<I1541>C"},
      {true, 0, 0, 9, "A<I1537>B<I1543>C<I1541>", "A<I1543>C<I1541>"},
      {true, 0, 0, 9, "A<I1537>B<I1569>C", "A<I1569>C"},
      {true, 0, 0, 7, "A<I1537>B<I1541>C", "A<I1537>B<I1541>C"},
      {true, 0, 0, 0, "A<I1541>B<I1537>C", "A<I1541>B<I1537>C"},  // nothing to cut after it
      {true, 0, 0, 0, "go <I1022>", "go <I1355>"},
      {true, 0, 0, 3, "move <I1021> now", "move <I1500><I1503><I1501><I1502> now"},
      {true, 0, 0, 3, longText, std::string(1990, 'x') + "<I1500><I1503><I1501><I1502>yz"},
  };
  // One window serves all cases: FormatHelpText reads the device and the settings on each call, so
  // the page need not be shown again.
  HelpWindow* window = Show(1);
  for (const auto& c : cases) {
    // Shortened to keep the long text out of the failure message.
    SCOPED_TRACE(c.text.substr(0, 24));
    window->device = c.keyboard ? HelpWindow::kDeviceKeyboard : HelpWindow::kDevicePad;
    SetButtonIcons(c.setting);
    // Written for every case, so the 0x4 of one does not reach the next.
    Settings()[kOptionByte] = c.option;
    EXPECT_STREQ(window->FormatHelpText(c.text.c_str(), c.id).CStr(), c.expected.c_str());
  }
}

TEST_F(HelpPagesTest, PicturesOverThePagePictureAndTheirRedrawOnADeviceSwitch) {
  WriteTexture("pic_a", 32, 16);
  HelpRows rows;
  rows.titles = {Title(44, 0, 0)};
  rows.pages = {Page(44, 1, 0, "pic_a", "press <I1030>")};
  // The third number picks the kind: 0 shows the text, 1 a copy at half size, 2 a copy at half
  // brightness. The row of page 2 must not appear.
  rows.overlays = {OverlayRow(44, 1, "<I1034>", 10.0f, 0), OverlayRow(44, 1, "", 50.0f, 1),
                   OverlayRow(44, 1, "", 90.0f, 2), OverlayRow(44, 2, "<I7>", 0.0f, 0)};
  LoadHelp(rows);
  for (const uint8_t setting : {0, 1}) {
    SCOPED_TRACE(setting);
    SetButtonIcons(setting);
    // Set before Show, so that the first drawing already uses the keyboard.
    KeyboardPlayer(true);
    HelpWindow* window = Show(44);
    vrx::ui::Item* overlay = window->overlay;
    ASSERT_EQ(overlay->children.GetCount(), 4u);  // the stick as two keys, then the two copies
    EXPECT_STREQ(TextOf(overlay->children[0]), "<I1511>");
    EXPECT_STREQ(TextOf(overlay->children[1]), "<I1510>");
    // The second key stands 17 to the right of the row's own x of 10.
    EXPECT_FLOAT_EQ(X(overlay->children[1]), 27.0f);
    EXPECT_FLOAT_EQ(overlay->children[2]->translation.current.z, 1.0f);
    EXPECT_FLOAT_EQ(overlay->children[2]->scale.current.x, 0.5f);
    EXPECT_FLOAT_EQ(overlay->children[3]->color.current.x, 0.5f);
    EXPECT_FLOAT_EQ(overlay->children[2]->color.current.x, 1.0f);
    EXPECT_STREQ(TextOf(Find(window, "help_contents", "text")), "press <I1509>");
    // The player takes the pad: only the automatic setting draws the page again.
    KeyboardPlayer(false);
    // The window takes up the changed device in its step. It records the pad under both settings,
    // but with setting 1 the pictures do not depend on the device and the page stays as it is.
    Step(window);
    const bool redrawn = setting == 0;
    EXPECT_EQ(window->device, HelpWindow::kDevicePad);
    // A redraw has to clear the old pictures first: one stick picture and two copies make 3,
    // whereas adding them to the old four would make 7.
    EXPECT_EQ(overlay->children.GetCount(), redrawn ? 3u : 4u);
    EXPECT_STREQ(TextOf(overlay->children[0]), redrawn ? "<I1034>" : "<I1511>");
    EXPECT_STREQ(TextOf(Find(window, "help_contents", "text")), redrawn ? "press <I1030>" : "press <I1509>");
  }
}

}  // namespace
}  // namespace ui_help_window_pages_test
