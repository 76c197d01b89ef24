// The option rows and tabs on the option screen's sample layout: separator titles, choice colours
// with and without the greyed flag, the gauge's bar and knob, the carousel's first slide, key glyphs
// and the key-binding label's place, and the tabs' focus moves.
#include "campmenu/option/campmenu_option_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "campmenu/option/campmenu_option_link.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "savedata/savedata_game_data.h"
#include "tenvo/campmenu/option/option_layout_fixture.h"

namespace campmenu_option_item_test {
namespace {

using Item = tenvo::campmenu::OptionMenu::OptionItem;
using Param = tenvo::campmenu::OptionMenu::OptionItemParam;
using Tab = tenvo::campmenu::OptionMenu::TabItem;

// One step of a colour channel is 1/255, about 0.0039, so this tolerance absorbs rounding but
// still catches a channel that is off by one.
constexpr float kEps = 1e-3f;

// Two steps are needed because names such as "text_0" occur under several elements of the same
// row. A missing element or text gives null, and ColourIs reads its argument without a check.
vrx::ui::Text* TextAt(vrx::ui::Item* root, const char* element, const char* text) {
  vrx::ui::Item* parent = root->Find(element, 1, false);
  return parent != nullptr ? static_cast<vrx::ui::Text*>(parent->Find(text, 1, false)) : nullptr;
}

// Takes channels from 0 to 255 and compares them with the stored 0 to 1 values. Alpha is left out.
bool ColourIs(const vrx::ui::Text* text, float r, float g, float b) {
  return std::abs(text->textColor[0] - r / 255.0f) < kEps && std::abs(text->textColor[1] - g / 255.0f) < kEps &&
         std::abs(text->textColor[2] - b / 255.0f) < kEps;
}

// Added to each glyph number the fake link returns. Changing it makes the same placeholder resolve
// to another glyph, as a change of pad would.
int32_t gGlyph = 0;

// Builds single rows and tabs from the layout's templates without a list around them. Tests
// therefore call the setters themselves and advance the animations by hand.
class OptionItemTest : public option_test::OptionLayoutFixture {
 protected:
  void SetUp() override {
    OptionLayoutFixture::SetUp();
    tenvo::campmenu::OptionLink link;
    // The secondary key's glyph is moved by 1000, so a test can tell from the number which of the
    // two was asked for.
    link.buttonIcon = [](int32_t placeholder, const tenvo::KeyConfig*, int32_t, bool primary) {
      return placeholder + (primary ? 0 : 1000) + gGlyph;
    };
    link.buttonIconForAction = [](int32_t placeholder) { return placeholder + gGlyph; };
    tenvo::campmenu::InstallOptionLink(&link);
    gGlyph = 0;
  }
  void DestroyGameObjects() override {
    // Rows and tabs are built on the layout's templates, so they go before the base takes the
    // layout down.
    rows_.clear();
    tabs_.clear();
    tenvo::campmenu::InstallOptionLink(nullptr);
    OptionLayoutFixture::DestroyGameObjects();
  }

  // The reference stays good when more rows are made: rows_ holds pointers, so a growing vector
  // moves those and not the rows.
  Item& Make(int32_t kind, uint32_t textKey = 0, bool mouseKeyboard = false) {
    Param param;
    param.kind = kind;
    param.textKey = textKey;
    // The two separator kinds have templates of their own. The other kinds share the row template,
    // which holds the elements for choices, gauge, carousel and keys together.
    vrx::ui::Item* source = kind == Param::kSeparator      ? SeparatorTemplate()
                            : kind == Param::kKeySeparator ? KeySeparatorTemplate()
                                                           : RowTemplate();
    rows_.push_back(std::make_unique<Item>(param, source, mouseKeyboard, nullptr));
    return *rows_.back();
  }

  std::vector<std::unique_ptr<Item>> rows_;
  std::vector<std::unique_ptr<Tab>> tabs_;
};

// For a separator the text key is a small number, not a hash. 0, 1 and 14 all give the difficulty
// title, and 0 hides it as well.
TEST_F(OptionItemTest, SeparatorNumbersMapToTheirTitlesAndZeroShowsNone) {
  const uint32_t difficulty = vrx::NameHash("TXT_OPT_SEPARATE_DIFFICULTY");
  const uint32_t expected[15] = {difficulty, difficulty, 0x3133B3BB, 0xE3A132BC, 0xEDE9D08B,
                                 0xD022CD47, 0x3AC5E65D, 0x8D78F04B, 0xA3A56F52, 0x8CEFA01F,
                                 0xCF3AD4EE, 0x9FAEAFB2, 0x665E5442, 0x04505277, difficulty};
  for (uint32_t number = 0; number < 15; ++number) {
    Item& row = Make(Param::kSeparator, number);
    auto* title = static_cast<vrx::ui::Text*>(row.GetItem()->Find("text", vrx::ui::kFindWholeTree, false));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->strKeyHash, expected[number]) << number;
    EXPECT_EQ(title->IsHidden(), number == 0) << number;
    // Separators are 49 high and ordinary rows 44, so a page's height depends on the kinds of rows
    // in it.
    EXPECT_FLOAT_EQ(row.GetHeight(), 49.0f);
  }
  EXPECT_FLOAT_EQ(Make(Param::kChoice2).GetHeight(), 44.0f);
}

// The two setters treat the greyed flag differently: with two choices it paints both grey, with
// three the selected flags still decide.
TEST_F(OptionItemTest, AGreyedTwoChoiceRowIgnoresItsFlagsAndAThreeChoiceRowFollowsThem) {
  const uint32_t keys[3] = {1, 2, 3};
  const bool selected[3] = {true, false, true};
  Item& two = Make(Param::kChoice2);
  two.flags |= Item::kFlagGreyed;
  two.SetSelect2(keys, selected);
  EXPECT_FALSE(two.GetItem()->Find("select_2", 1, false)->IsHidden());
  // text_0 is selected here and still gets the grey 133, 147, 160. Once the flag is cleared, the
  // same call gives it the selected colour 16, 2, 0.
  EXPECT_TRUE(ColourIs(TextAt(two.GetItem(), "select_2", "text_0"), 133, 147, 160));
  EXPECT_TRUE(ColourIs(TextAt(two.GetItem(), "select_2", "text_1"), 133, 147, 160));
  two.flags = 0;
  two.SetSelect2(keys, selected);
  EXPECT_TRUE(ColourIs(TextAt(two.GetItem(), "select_2", "text_0"), 16, 2, 0));

  Item& three = Make(Param::kChoice3);
  three.flags |= Item::kFlagGreyed;
  three.SetSelect3(keys, selected);
  EXPECT_TRUE(ColourIs(TextAt(three.GetItem(), "select_3", "text_0"), 16, 2, 0));
  EXPECT_TRUE(ColourIs(TextAt(three.GetItem(), "select_3", "text_1"), 133, 147, 160));
  EXPECT_TRUE(ColourIs(TextAt(three.GetItem(), "select_3", "text_2"), 16, 2, 0));
  EXPECT_FLOAT_EQ(TextAt(three.GetItem(), "select_3", "text_2")->shadowColor[0], 156.0f / 255.0f);

  // The label follows the greyed flag through Refresh.
  three.Refresh();
  auto* label = static_cast<vrx::ui::Text*>(three.GetItem()->Find("text", vrx::ui::kFindWholeTree, false));
  EXPECT_TRUE(ColourIs(label, 133, 147, 160));
  // The label's colour is checked after another Refresh, because changing the flags field by
  // itself is just a write to a number.
  three.flags = 0;
  three.Refresh();
  EXPECT_TRUE(ColourIs(label, 79, 58, 9));
}

// The knob stands at 26 + width / steps * value. With a width of 300 and 5 of 10 steps that is 26
// + 30 * 5 = 176, and the bar's texture scale is 5 / 10 = 0.5.
TEST_F(OptionItemTest, TheGaugeKnobStandsAtWidthOverStepsTimesValueAndZeroStepsCountAsTen) {
  Item& row = Make(Param::kGauge);
  ASSERT_FLOAT_EQ(row.gaugeWidth, 300.0f);
  vrx::ui::Item* gauge = row.GetItem()->Find("gauge", 1, false);
  vrx::ui::Item* knob = gauge->Find("cursor", 1, false);
  auto* bar = static_cast<vrx::ui::Sprite*>(gauge->Find("gauge", 1, false));

  row.SetGauge(5, 10, 0.0f);
  EXPECT_FALSE(gauge->IsHidden());
  EXPECT_FLOAT_EQ(knob->translation.current.x, 176.0f);
  EXPECT_FLOAT_EQ(bar->textureScale.current.x, 0.5f);
  // Back to zero first, so that the next call has to move the knob itself. Zero steps would divide
  // by zero, and counting them as ten gives 176 again.
  row.SetGauge(0, 10, 0.0f);
  row.SetGauge(5, 0, 0.0f);
  EXPECT_FLOAT_EQ(knob->translation.current.x, 176.0f);
  EXPECT_FLOAT_EQ(bar->textureScale.current.x, 0.5f);

  row.SetGauge(0, 10, 0.0f);
  // A duration above zero makes the knob travel: halfway through the 0.05 seconds it is still
  // short of 176, and at the end it is exactly there.
  row.SetGauge(5, 10, 0.05f);
  knob->translation.Update(0.025f);
  EXPECT_LT(knob->translation.current.x, 176.0f);
  knob->translation.Update(0.025f);
  EXPECT_FLOAT_EQ(knob->translation.current.x, 176.0f);

  // The base mark uses the same formula and the same rule for zero steps: 26 + 30 * 3 = 116.
  row.SetGaugeBaseIndex(3, 0);
  EXPECT_FLOAT_EQ(gauge->Find("base_index", 1, false)->translation.current.x, 116.0f);
  // Without a width each step is 0 long, so the knob stays at its left end of 26 whatever the
  // value.
  row.gaugeWidth = 0.0f;
  row.SetGauge(7, 10, 0.0f);
  EXPECT_FLOAT_EQ(knob->translation.current.x, 26.0f);
}

// text_0 shows the current choice and text_1 is the copy that leaves. On a fresh row text_1 holds
// nothing of use yet, so the slide must first copy the text over.
TEST_F(OptionItemTest, TheFirstCarouselSlideOnAFreshRowSlidesACopyOfTheCurrentTextOut) {
  Item& row = Make(Param::kCarousel);
  vrx::ui::Text* current = TextAt(row.GetItem(), "select_multiple", "text_0");
  vrx::ui::Text* previous = TextAt(row.GetItem(), "select_multiple", "text_1");
  current->SetText("High");
  row.AnimateSelectMultiple(260);
  // The copy starts at 250, fully visible, and heads for 200. The current text waits at 300,
  // invisible, and comes in from that side.
  EXPECT_STREQ(previous->GetText(), "High");
  EXPECT_FLOAT_EQ(previous->translation.current.x, 250.0f);
  EXPECT_FLOAT_EQ(previous->translation.target.x, 200.0f);
  EXPECT_FLOAT_EQ(current->translation.current.x, 300.0f);
  EXPECT_FLOAT_EQ(previous->alpha.current, 1.0f);
  EXPECT_FLOAT_EQ(current->alpha.current, 0.0f);
  // Position and alpha are separate animations, and no layout update runs here, so each is
  // advanced by the full 0.1 seconds.
  previous->translation.Update(0.1f);
  previous->alpha.Update(0.1f);
  EXPECT_FLOAT_EQ(previous->translation.current.x, 200.0f);
  EXPECT_FLOAT_EQ(previous->alpha.current, 0.0f);

  // The other direction mirrors the slide: the copy leaves towards 300 and the current text enters
  // from 200.
  row.AnimateSelectMultiple(262);
  EXPECT_FLOAT_EQ(previous->translation.target.x, 300.0f);
  EXPECT_FLOAT_EQ(current->translation.current.x, 200.0f);
}

// The number in the tag is 2097152 plus the placeholder plus whatever the fake link adds. 906
// gives 2098058 while gGlyph is 0.
TEST_F(OptionItemTest, KeyGlyphsAreLaidOutOnlyWhenTheyChangeAndKeyLabelsStandFurtherRight) {
  Item& pad = Make(Param::kKeyBinding, vrx::NameHash("TXT_OPT_TEXT_DASH"));
  pad.SetKeyConfigIcon(906);
  vrx::ui::Text* icon = TextAt(pad.GetItem(), "key_config", "icon");
  EXPECT_STREQ(icon->GetText(), "<I2098058>");
  // Cleared by hand, so the flag comes back only if the setter really lays the text out again. The
  // same glyph must leave it clear.
  icon->dirty = false;
  pad.SetKeyConfigIcon(906);
  EXPECT_FALSE(icon->dirty);
  gGlyph = 1;
  pad.SetKeyConfigIcon(906);
  EXPECT_TRUE(icon->dirty);

  // With keyboard and mouse the pad icon is hidden and two others are filled. gGlyph is still 1,
  // so 1500 gives 2098653, and the secondary key's 1000 more gives 2099653.
  Item& keys = Make(Param::kKeyBinding, 0, true);
  keys.SetKeyConfigIcon(1500);
  EXPECT_TRUE(TextAt(keys.GetItem(), "key_config", "icon")->IsHidden());
  EXPECT_STREQ(TextAt(keys.GetItem(), "key_config", "icon_mkb")->GetText(), "<I2098653>");
  EXPECT_STREQ(TextAt(keys.GetItem(), "key_config", "icon_mkb_sub")->GetText(), "<I2099653>");

  Item& plain = Make(Param::kChoice2);
  const float plainX = plain.GetItem()->Find("text", vrx::ui::kFindWholeTree, false)->translation.current.x;
  const float keyX = pad.GetItem()->Find("text", vrx::ui::kFindWholeTree, false)->translation.current.x;
  // The label of a key-binding row stands 100 units further right than that of a plain row.
  EXPECT_FLOAT_EQ(keyX - plainX, 100.0f);
}

// The handler runs once while the row is built and again for each RefreshValue, and it gets the
// live save data, not a copy. Whatever it captures must therefore exist before the row does.
TEST_F(OptionItemTest, TheDisplayHandlerRunsOnBuildWithTheSettingsAndPadActionsIndexTheirBytes) {
  Param param;
  param.kind = Param::kChoice2;
  int calls = 0;
  param.onDisplay = [&](Item*, const tenvo::savedata::SystemSaveData& data) {
    EXPECT_EQ(&data, &save_.GetSystemData());
    ++calls;
  };
  Item row(param, RowTemplate(), false, nullptr);
  EXPECT_EQ(calls, 1);
  row.RefreshValue();
  EXPECT_EQ(calls, 2);

  EXPECT_EQ(tenvo::campmenu::OptionMenu::GetPadActionIndex(vrx::NameHash("TXT_OPT_TEXT_FIELD_ATTACK")), 0);
  EXPECT_EQ(tenvo::campmenu::OptionMenu::GetPadActionIndex(vrx::NameHash("TXT_OPT_TEXT_CAMERA_RESET")), 7);
  EXPECT_EQ(tenvo::campmenu::OptionMenu::GetPadActionIndex(vrx::NameHash("TXT_OPT_TEXT_ARTS_MENU")), 13);
  // This key gives 0 just as the field attack does, so an index of 0 doesn't prove that the key
  // belongs to a pad action.
  EXPECT_EQ(tenvo::campmenu::OptionMenu::GetPadActionIndex(vrx::NameHash("TXT_OPT_TEXT_BGM")), 0);
}

// The picture's texture scroll picks its cell: y is the tab's index, here 3, and x is 1 while
// focused and 0 otherwise.
TEST_F(OptionItemTest, ATabLiftsItsPictureWhenFocusedAndShowsTheFocusedCell) {
  tabs_.push_back(std::make_unique<Tab>(TabTemplate(), 3));
  Tab& tab = *tabs_.back();
  auto* picture = static_cast<vrx::ui::Sprite*>(tab.GetPicture());
  ASSERT_NE(picture, nullptr);
  EXPECT_FLOAT_EQ(picture->textureScroll.current.x, 0.0f);
  EXPECT_FLOAT_EQ(picture->textureScroll.current.y, 3.0f);
  // Runs out any movement left from building the tab, so that the lift is measured from rest.
  picture->translation.Update(0.1f);

  tab.OnFocus();
  EXPECT_FLOAT_EQ(picture->textureScroll.current.x, 1.0f);
  EXPECT_FLOAT_EQ(picture->translation.target.y, 12.0f);
  // The lift to 12 takes 0.1 seconds: after the first half it is still short, after the second it
  // is exact.
  picture->translation.Update(0.05f);
  EXPECT_LT(picture->translation.current.y, 12.0f);
  picture->translation.Update(0.05f);
  EXPECT_FLOAT_EQ(picture->translation.current.y, 12.0f);

  tab.OnUnfocus();
  EXPECT_FLOAT_EQ(picture->textureScroll.current.x, 0.0f);
  picture->translation.Update(0.1f);
  EXPECT_FLOAT_EQ(picture->translation.current.y, 0.0f);
}

}  // namespace
}  // namespace campmenu_option_item_test
