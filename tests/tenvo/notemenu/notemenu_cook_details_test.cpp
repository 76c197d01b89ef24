// The cooking page's panels: the ruled lines by text language, the summary's counts per category,
// the ingredient lines and their colours, the cook button's three looks, the failure dish never
// made and made, and the dish picture's requests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "item/item_manager.h"
#include "notemenu/notemenu_cook_note.h"
#include "savedata/savedata_manager.h"
#include "shell/shell_async_loader.h"
#include "tenvo/notemenu/notemenu_cook_fixture.h"

namespace notemenu_cook_details_test {
namespace {

using tenvo::notemenu::CookNote;
using tenvo::notemenu::NoteChild;
using tenvo::notemenu::NoteText;
using namespace notemenu_test;

// Index of the byte in the save's system settings that the ruled line test switches between 0 and
// 1.
constexpr uint32_t kTextLanguageSetting = 47;

// The tests open the page through the base fixture, then find its items by child name and compare
// what they hold as strings. Each change to the save or to the global works has to come before the
// call that shows it, Open or ShowRecipe.
class CookDetailsTest : public CookFixture {
 protected:
  vrx::ui::Item* Normal(const char* name) const { return NoteChild(Page()->GetNormalContents(), name); }
  static std::string TextOf(vrx::ui::Item* item) {
    const vrx::ui::Text* text = NoteText(item);
    return text != nullptr ? text->GetText() : "<none>";
  }
  static std::string NumberOf(vrx::ui::Item* item) {
    const vrx::ui::Number* number = tenvo::notemenu::NoteNumber(item);
    return number != nullptr ? number->text.CStr() : "<none>";
  }
  // A null item counts as not shown, so a false result alone does not prove that the item exists.
  static bool Shown(vrx::ui::Item* item) { return item != nullptr && !item->IsHidden(); }
  // The lines a block's "lines_root" holds besides its template.
  static uint64_t RuledLines(vrx::ui::Item* block) {
    const vrx::ui::Item* lines = NoteChild(block, "lines_root");
    // The template is a child as well, hence the minus one. A block without "lines_root" gives 0,
    // but an empty one would wrap to a huge count.
    return lines != nullptr ? lines->children.GetCount() - 1 : 0;
  }
  // A frame of the page and the UI without the per-frame clean-up of released requests.
  void FrameWithoutLoads() {
    // Released requests stay in the loader's list after this frame, which lets the picture test
    // read back their names and states.
    notebook_->UpdateMenus(kFrame);
    ui_.Update(kFrame);
    ReleaseAll();
  }
};

TEST_F(CookDetailsTest, TheRuledLinesFollowTheTextLanguage) {
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 0, {0}, {{501, 1}}}});
  Know({11});
  // The setting is written before the page opens and the notebook is dropped after each pass, so
  // each value is tested on a page opened under it.
  for (uint8_t language : {0, 1}) {
    // As a plain uint8_t the value would print as a control character.
    SCOPED_TRACE(int{language});
    save_->GetSystemData().GetSettings()[kTextLanguageSetting] = language;
    Open(11);
    // Value 1 takes one line from the success block (2 to 1) and one from the failure block (3 to
    // 2); the other two blocks keep their counts.
    EXPECT_EQ(RuledLines(Normal("success_info")), language == 0 ? 2u : 1u);
    EXPECT_EQ(RuledLines(Normal("failure_info")), language == 0 ? 3u : 2u);
    EXPECT_EQ(RuledLines(Normal("first_effect_info")), 1u);
    EXPECT_EQ(RuledLines(Normal("need_item_info")), 8u);
    const vrx::ui::Item* holder = NoteChild(Normal("need_item_info"), "item_holder");
    const vrx::ui::Item* lineTemplate = NoteChild(Normal("need_item_info"), "item_template");
    ASSERT_EQ(holder->children.GetCount(), 8u);
    for (uint64_t i = 0; i < 8; ++i) {
      EXPECT_FLOAT_EQ(holder->children[i]->translation.current.y,
                      lineTemplate->translation.current.y + 40.0f * static_cast<float>(i));
    }
    notebook_.reset();
  }
}

TEST_F(CookDetailsTest, EachSummaryLineCountsTheRecipesOfItsOwnCategory) {
  // Category 0 has no recipes of its own and gets no line, so three categories give two lines. Of
  // 21 to 24 only 22 is known, giving 1 / 4; both 51 and 52 are known, giving 2 / 2.
  LoadCooking({0, 2, 5}, {0},
              {{2, 21, 14}, {2, 22, 14}, {2, 23, 14}, {2, 24, 14}, {5, 51, 14}, {5, 52, 14}});
  Know({22, 51, 52});
  save_->SetItemFirstCookDone(51);
  Scripts()->SetGlobalWork(183, Int(7));
  // A work may hold a float. 3.75 has to show as 3, so the fraction is cut off; rounding would
  // give 4.
  Scripts()->SetGlobalWork(184, vrx::script::Value::FromFloat(3.75f).GetWord());
  Open();
  ASSERT_EQ(CurrentCategory(), 0);
  const vrx::ui::Item* holder = NoteChild(NoteChild(Page()->GetTopContents(), "get_recipe_root"), "item_holder");
  ASSERT_EQ(holder->children.GetCount(), 2u);
  std::vector<std::string> lines;
  for (vrx::ui::Item* line : holder->children) {
    lines.push_back(TextOf(NoteChild(line, "name")) + ": " + NumberOf(NoteChild(line, "get_num")) + " / " +
                    NumberOf(NoteChild(line, "max_num")));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"category 2: 1 / 4", "category 5: 2 / 2"}));
  vrx::ui::Item* numbers = NoteChild(Page()->GetTopContents(), "num_info_root");
  EXPECT_EQ(NumberOf(NoteChild(numbers, "success_first")), "1");
  EXPECT_EQ(NumberOf(NoteChild(numbers, "success_total")), "7");
  EXPECT_EQ(NumberOf(NoteChild(numbers, "failed_total")), "3");
}

TEST_F(CookDetailsTest, TheIngredientLinesShowWhatIsNeededAndWhatIsShort) {
  // Item 501 is short with 2 of 3, while 502 has more than enough with 5 of 3.
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 0, {0}, {{501, 3}, {502, 3}, {503, 1}}}});
  Know({11});
  Give(501, 2);
  Give(502, 5);
  Give(503, 1);
  Open(11);
  const vrx::ui::Item* holder = NoteChild(Normal("need_item_info"), "item_holder");
  // The eight lines exist whatever the recipe needs; those past its three ingredients are hidden.
  for (uint64_t k = 0; k < 8; ++k) EXPECT_EQ(Shown(holder->children[k]), k < 3) << k;
  vrx::ui::Item* shortLine = holder->children[0];
  EXPECT_EQ(TextOf(NoteChild(shortLine, "item_name")), "item 501");
  EXPECT_EQ(NumberOf(NoteChild(shortLine, "need_num")), "3");
  EXPECT_EQ(NumberOf(NoteChild(shortLine, "have_num")), "2");
  const float* shortColor = NoteText(NoteChild(shortLine, "item_name"))->textColor;
  // Colour channels are fractions of one, so they are scaled by 255 and compared with a small
  // tolerance.
  EXPECT_NEAR(shortColor[0] * 255.0f, 220.0f, 0.01f);
  EXPECT_NEAR(shortColor[1] * 255.0f, 65.0f, 0.01f);
  const float* plainColor = NoteText(NoteChild(holder->children[1], "item_name"))->textColor;
  EXPECT_NEAR(plainColor[0] * 255.0f, 31.0f, 0.01f);
  EXPECT_NEAR(plainColor[2] * 255.0f, 112.0f, 0.01f);
}

TEST_F(CookDetailsTest, TheCookButtonSaysWhetherTheDishCanBeCookedNow) {
  // The last list limits the stock of dishes 11 and 14 to one each, so a single dish fills it.
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 0, {0}, {{501, 1}}}}, {{11, 1}, {14, 1}});
  Know({11});
  CookNote* page = Open(11);
  vrx::ui::Item* button = NoteChild(Normal("specialty_info"), "cook_button");
  struct Case {
    int32_t ingredients, dishes;
    const char* shown;
  };
  // In the first case the ingredient is missing and the stocks are full too: the missing
  // ingredient decides the text. With the ingredient, full stocks give "full_text", and only empty
  // ones give the button.
  for (const Case& c : {Case{0, 1, "cant_text"}, Case{1, 1, "full_text"}, Case{1, 0, "text"}}) {
    SCOPED_TRACE(c.shown);
    save_->SetItemCount(501, c.ingredients);
    save_->SetItemCount(11, c.dishes);
    save_->SetItemCount(14, c.dishes);
    // The counts were changed directly in the save, so the recipe is shown again before the button
    // is read.
    page->ShowRecipe(11, false);
    for (const char* part : {"cant_text", "full_text", "base_sprite", "button_icon", "text"}) {
      // The "text" case shows three parts together, the sprite, the icon and the text; the other
      // two cases show their one text alone.
      const bool button_part = std::string(c.shown) == "text" && std::string(part) != "cant_text" &&
                               std::string(part) != "full_text";
      EXPECT_EQ(Shown(NoteChild(button, part)), button_part || std::string(part) == c.shown) << part;
    }
  }
}

TEST_F(CookDetailsTest, AFailureDishNeverMadeIsUnknownUntilMade) {
  LoadTexts({{"TXT_NOTE_COOK_UNKNOWN", "???"}});
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 0, {0}, {{501, 1}}}});
  Know({11});
  CookNote* page = Open(11);
  // The real icon is expected even while the name is unknown; only the name after the icon tag
  // changes.
  const uint32_t icon = items_.GetIconId(tenvo::notemenu::FindNoteItem(14));
  vrx::ui::Item* failure = Normal("failure_info");
  EXPECT_EQ(TextOf(NoteChild(failure, "item_name")), "<I" + std::to_string(icon) + ">???");
  EXPECT_FALSE(Shown(NoteChild(failure, "text")));
  EXPECT_NE(NoteText(NoteChild(failure, "item_name"))->textFlag & 0x200u, 0u);
  // The failure dish becomes known by its own first-cook mark, not by that of dish 11.
  save_->SetItemFirstCookDone(14);
  page->ShowRecipe(11, false);
  EXPECT_EQ(TextOf(NoteChild(failure, "item_name")), "<I" + std::to_string(icon) + ">item 14");
  EXPECT_TRUE(Shown(NoteChild(failure, "text")));
}

TEST_F(CookDetailsTest, OnlyTheLastDishsPictureOfAQuickMoveIsLoadedAndABadPathNone) {
  LoadCooking({0, 1}, {0},
              {{1, 11, 14, 0, {0}, {}, 0, 0, "", "dish_a"},
               {1, 12, 14, 0, {0}, {}, 0, 0, "", "dish_b"},
               {1, 13, 14, 0, {0}, {}, 0, 0, "", "dish_c"},
               {1, 15, 14, 0, {0}, {}, 0, 0, "", "../x"}});
  Know({11, 12, 13, 15});
  Open(11);
  // From dish 11 two presses pass 12 and stop on 13, so "dish_a" and "dish_b" are requested and
  // given up on the way.
  for (int i = 0; i < 2; ++i) {
    Pad(261, kFresh);
    FrameWithoutLoads();
    FrameWithoutLoads();
  }
  // Each move gives the request it held back; only the last dish's is kept.
  std::vector<std::string> held;
  std::vector<std::string> released;
  for (const tenvo::ASyncLoadRequest* request : loader_->GetRequests()) {
    const bool gone = request->state.load() == tenvo::ASyncLoadRequest::kReleased;
    (gone ? released : held).emplace_back(request->name.CStr());
  }
  EXPECT_EQ(held, std::vector<std::string>{"dish_c"});
  EXPECT_EQ(released, (std::vector<std::string>{"dish_a", "dish_b"}));
  // The refused path asks for nothing.
  const uint64_t before = loader_->GetRequests().GetCount();
  Pad(261, kFresh);
  FrameWithoutLoads();
  FrameWithoutLoads();
  // The log line proves that the cursor reached dish 15. Without it, the missing request would
  // also fit a press that did nothing.
  EXPECT_EQ(CountLogged("Refused data path(../x)"), 1);
  for (const tenvo::ASyncLoadRequest* request : loader_->GetRequests()) {
    EXPECT_STRNE(request->name.CStr(), "../x");
  }
  // The list may shrink when the move gives up "dish_c", but it must not grow.
  EXPECT_LE(loader_->GetRequests().GetCount(), before);
}

}  // namespace
}  // namespace notemenu_cook_details_test
