// The poker table's sample layout holds every item the game binds, and a layout that lacks them is
// reported once per item and played without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/script/script_value.h"
#include "core/templates/vrx_array.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "minigame/cards/minigame_poker.h"
#include "support/output_capture.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"

namespace minigame_poker_layout_test {
namespace {

using tenvo::minigame::Poker;

// Returned by value, so each table gets an array of its own.
vrx::Array<uint32_t> Words() {
  vrx::Array<uint32_t> words;
  words.PushBack(vrx::script::Value::FromInt(Poker::kNoDealer).GetWord());
  words.PushBack(vrx::script::Value::FromInt(0).GetWord());
  return words;
}

// Gives each test a UI manager from the base fixture and one poker layout under id 86, which the
// test creates itself.
class PokerLayoutTest : public game_test::GameFixture {
 protected:
  // The layout goes before its registration. It may still be null here, when an assertion stopped
  // the test before the layout was created.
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
  // Starts before BindLayout so that every complaint about an item is caught; an empty log then
  // means that all were found.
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
    // The markers share the name "hold", so the name cannot tell them apart. Counting those
    // directly under the root shows that six were bound there and the rest inside other items.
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
  // Alpha is checked by its target, as it fades in over later frames, while the scale is checked
  // by its current value, which has to change at once.
  EXPECT_FLOAT_EQ(game.holdMarkers[1]->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(game.holdMarkers[1]->scale.current.x, 1.1f);
  game.UpdateHoldCursor(true);
  // The selected card 1 stands 20 higher than the unselected card 0 beside it.
  EXPECT_EQ(game.slots[1].sprite->translation.current.y, 714.0f);
  EXPECT_EQ(game.slots[0].sprite->translation.current.y, 734.0f);
  // Markers follow the cards' spacing of 190, so marker 2 stands 380 to the right of the first.
  EXPECT_EQ(game.holdMarkers[2]->translation.current.x, 107.0f + 380.0f);
}

// Runs the exchange machine from `step` with the layout's frames until it is done; the frames run.
int RunExchange(Poker& game, vrx::ui::Manager& ui, int32_t step) {
  game.StartExchange(step);
  int frames = 0;
  // At most 600 frames, ten seconds of play, so a step that never ends cannot hang the test. The
  // caller has to check IsExchangeDone, since the frame count alone does not tell success.
  while (!game.IsExchangeDone() && frames < 600) {
    // Both updates are needed: the first moves the machine from step to step, and the second
    // advances the layout's animations, which its steps wait for.
    game.UpdateExchange(1.0f / 60.0f);
    ui.Update(1.0f / 60.0f);
    ++frames;
  }
  return frames;
}

// Outlives the tables whose callbacks write to it, and is cleared at the start of each case.
std::vector<int32_t>& Sounds() {
  static std::vector<int32_t> sounds;
  return sounds;
}

// Plays the exchange and then the showdown for 0 to 3 discarded cards. The dealer's own discards
// vary with the deal, so the deck position is checked against the number the game reports.
TEST_F(PokerLayoutTest, TheExchangeRefillsFromTheDeckAndTheShowdownJudges) {
  std::string error;
  ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "poker", 86, &error)) << error;
  layout_ = ui_->CreateLayout(86, 4, true);
  ASSERT_NE(layout_, nullptr);
  const struct {
    std::vector<bool> kept;
    uint32_t taken;
  } cases[] = {{{false, false, true}, 2}, {{true, false, true}, 1}, {{true, true, true}, 0}, {{false, false, false}, 3}};
  for (const auto& c : cases) {
    // Each case gets a new table but binds the same layout, so sprites still carry the state the
    // previous case left them in.
    Poker game(Words(), &engine_);
    game.playSound = [](int32_t id) { Sounds().push_back(id); };
    Sounds().clear();
    ASSERT_TRUE(game.BindLayout(layout_));
    game.NewDeal();
    // Read before the exchange, because closing up and refilling overwrite these slots.
    const uint32_t own2 = game.slots[2].card;
    const uint32_t own0 = game.slots[0].card;
    for (uint32_t i = 0; i < 3; ++i) {
      game.slots[i].selected = c.kept[i];
      // As the opening leaves them: face up and flat.
      game.slots[i].sprite->scale.Set(vmath::Vector3(0.7f, 0.7f, 1.0f));
      game.slots[i].face = 1;
    }
    const int frames = RunExchange(game, *ui_, Poker::kExchangeHideDiscards);
    ASSERT_TRUE(game.IsExchangeDone()) << frames;
    EXPECT_EQ(game.newPlayerCards, c.taken);
    // Nine dealt cards and at most three new ones for each side make 15.
    EXPECT_LE(game.deck.position, 15u);
    EXPECT_EQ(game.deck.position, 9 + c.taken + game.newDealerCards);
    if (c.kept == std::vector<bool>{false, false, true}) {
      EXPECT_EQ(game.slots[0].card, own2);
      // The player draws first, straight after the nine dealt cards, so the new cards are at deck
      // indices 9 and 10 whatever the dealer takes.
      EXPECT_EQ(game.slots[1].card, game.deck.cards[9]);
      EXPECT_EQ(game.slots[2].card, game.deck.cards[10]);
    }
    if (c.kept == std::vector<bool>{true, false, true}) {
      EXPECT_EQ(game.slots[0].card, own0);
      EXPECT_EQ(game.slots[1].card, own2);
      EXPECT_EQ(game.slots[2].card, game.deck.cards[9]);
    }
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(game.slots[i].face, 1) << i;
    for (uint32_t i = 3; i < 6; ++i) EXPECT_EQ(game.slots[i].face, 1) << i;
    // Each turned own card sounded once; the dealer's turn sounded its cue.
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), 43081), 2 * int(c.taken) + 0);
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), 43083), 1);

    // The showdown: the player's first five, the dealer's choice, the cleared table and the cells.
    game.StopExchange();
    // The showdown needs five selected player cards, so the sixth slot is left out by hand; the
    // dealer's five are chosen by the machine.
    for (uint32_t i = 0; i < 6; ++i) game.slots[i].selected = i < 5;
    RunExchange(game, *ui_, Poker::kExchangeDealerChooseFive);
    ASSERT_TRUE(game.IsExchangeDone());
    uint32_t dealerSelected = 0;
    for (uint32_t i = 6; i < 12; ++i) dealerSelected += game.slots[i].selected ? 1 : 0;
    EXPECT_EQ(dealerSelected, 5u);
    EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), 43087), 1);
    // The table is cleared in opposite directions, the player's cards downwards and the dealer's
    // upwards.
    EXPECT_EQ(game.slots[0].sprite->translation.current.y, 1300.0f);
    EXPECT_EQ(game.slots[6].sprite->translation.current.y, -600.0f);
    // Dividing y by the cell height gives the row: 0 for a win, 1 for a loss, 2 for a draw.
    const float resultRow = game.playerResult->textureRect.y / game.playerResult->textureRect.w;
    EXPECT_EQ(resultRow, game.playerClass > game.dealerClass ? 0.0f : game.playerClass < game.dealerClass ? 1.0f : 2.0f);
  }
}

TEST_F(PokerLayoutTest, MissingItemsAreLoggedOnceAndTheirWritesSkipped) {
  // A layout with the single item "dealer", so the other items looked up by BindLayout are not
  // found.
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
    // Searching on from just after the first match finds a repeat. "hold" matters most here:
    // several markers share that name, yet one line is allowed. If the first search failed, at + 1
    // wraps to 0 and the search simply fails again.
    EXPECT_EQ(log.find(line, at + 1), std::string::npos) << name;
  }
  // The table plays on without its items; without clips the exchange runs straight through.
  game.NewDeal();
  game.StartExchange(Poker::kExchangeHideDiscards);
  // With no animation to wait for, 20 frames are enough for the whole exchange.
  for (int frame = 0; frame < 20 && !game.IsExchangeDone(); ++frame) game.UpdateExchange(1.0f / 60.0f);
  EXPECT_TRUE(game.IsExchangeDone());
  EXPECT_EQ(game.deck.position, 9u + game.newPlayerCards + game.newDealerCards);
  // These calls have no expectations of their own; the test passes if they return with no items
  // bound.
  game.SetCardSelected(0, true);
  game.UpdateHoldCursor(true);
  game.UpdateChooseCursor();
  game.ShowHands();
}

}  // namespace
}  // namespace minigame_poker_layout_test
