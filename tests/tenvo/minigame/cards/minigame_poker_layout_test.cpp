// The poker table's sample layout holds every item the game binds, and a layout that lacks them is
// reported once per item and played without them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/script/script_value.h"
#include "core/templates/vrx_array.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "minigame/cards/minigame_poker.h"
#include "support/output_capture.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"

namespace minigame_poker_layout_test {
namespace {

using tenvo::minigame::Poker;

vrx::Array<uint32_t> Words() {
  vrx::Array<uint32_t> words;
  words.PushBack(vrx::script::Value::FromInt(Poker::kNoDealer).GetWord());
  words.PushBack(vrx::script::Value::FromInt(0).GetWord());
  return words;
}

class PokerLayoutTest : public game_test::GameFixture {
 protected:
  void DestroyGameObjects() override {
    if (layout_ != nullptr) ui_->ReleaseLayout(layout_);
    ui_->UnregisterLayout(86);
  }

  std::mt19937 engine_;
  vrx::ui::Layout* layout_ = nullptr;
};

TEST_F(PokerLayoutTest, TheSampleLayoutHoldsEveryItemTheTableBinds) {
  std::string error;
  ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "poker", 86, &error)) << error;
  layout_ = ui_->CreateLayout(86, 4, true);
  ASSERT_NE(layout_, nullptr);
  test::OutputCapture output;
  Poker game(Words(), &engine_);
  EXPECT_TRUE(game.BindLayout(layout_));
  EXPECT_EQ(output.Debugger(), "");
  for (uint32_t i = 0; i < Poker::kSlotCount; ++i) EXPECT_NE(game.slots[i].sprite, nullptr) << i;
  for (const vrx::ui::Sprite* button : game.buttons) EXPECT_NE(button, nullptr);
  for (const vrx::ui::Sprite* star : game.stars) EXPECT_NE(star, nullptr);
  uint32_t markersUnderRoot = 0;
  for (const vrx::ui::Item* marker : game.holdMarkers) {
    ASSERT_NE(marker, nullptr);
    markersUnderRoot += marker->parent == layout_->root ? 1 : 0;
    EXPECT_STREQ(marker->name.CStr(), "hold");
  }
  EXPECT_EQ(markersUnderRoot, 6u);
  EXPECT_NE(game.dealerFrame, nullptr);
  EXPECT_NE(game.roundNumber, nullptr);

  // The deal shows its cards through the bound sprites.
  game.NewDeal();
  game.StartTurning(12);
  game.SetCardSelected(1, true);
  EXPECT_EQ(game.slots[1].selected, true);
  EXPECT_FLOAT_EQ(game.holdMarkers[1]->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(game.holdMarkers[1]->scale.current.x, 1.1f);
  game.UpdateHoldCursor(true);
  EXPECT_EQ(game.slots[1].sprite->translation.current.y, 714.0f);
  EXPECT_EQ(game.slots[0].sprite->translation.current.y, 734.0f);
  EXPECT_EQ(game.holdMarkers[2]->translation.current.x, 107.0f + 380.0f);
}

TEST_F(PokerLayoutTest, MissingItemsAreLoggedOnceAndTheirWritesSkipped) {
  WriteLayout("layout/poker_bare.lay",
              R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [
                  {"type": -1526526060, "name": "dealer", "flag": 670, "alpha": 1}]}})");
  ASSERT_TRUE(ui_->RegisterLayout("layout/poker_bare.lay", 86));
  layout_ = ui_->CreateLayout(86, 4, true);
  ASSERT_NE(layout_, nullptr);
  test::OutputCapture output;
  Poker game(Words(), &engine_);
  EXPECT_FALSE(game.BindLayout(layout_));
  const std::string log = output.Debugger();
  for (const char* name : {"frame", "medal_num", "help", "card_player0", "card_field2", "star6", "hold"}) {
    const std::string line = std::string("minigame: the layout has no item \"") + name + "\"";
    const size_t at = log.find(line);
    EXPECT_NE(at, std::string::npos) << name << "\n" << log;
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << name;
  }
  // The table plays on without its items.
  game.NewDeal();
  game.SetCardSelected(0, true);
  game.UpdateHoldCursor(true);
  game.UpdateChooseCursor();
  game.ShowHands();
  EXPECT_EQ(game.deck.position, 9u);
}

}  // namespace
}  // namespace minigame_poker_layout_test
