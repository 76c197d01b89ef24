// The poker table's flow over the sample table and layout, loaded and set up as the manager does:
// the start of a run against the bet, the hold phase's input, the questions, the round's end by
// its judgement, the dealer's balloon, and the table's music with the table left from its main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/math/vrx_math.h"
#include "core/script/script_value.h"
#include "core/templates/vrx_array.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/world/datatable_minigame.h"
#include "datatable/world/datatable_sound.h"
#include "minigame/cards/minigame_cards.h"
#include "minigame/cards/minigame_poker.h"
#include "savedata/savedata_game_data.h"
#include "sound/sound_music.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/popup_layout.h"
#include "tenvo/sound/sound_music_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tools/table_writer/table_writer.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/staging/ui_portrait_manager.h"

namespace minigame_poker_states_test {
namespace {

using tenvo::minigame::Poker;
using tenvo::minigame::WagerCounters;

constexpr float kFrame = 1.0f / 60.0f;

std::vector<int32_t>& Sounds() {
  static std::vector<int32_t> sounds;
  return sounds;
}

Poker::Input& NextInput() {
  static Poker::Input input;
  return input;
}

// One frame's input, then nothing.
Poker::Input TakeInput() {
  const Poker::Input input = NextInput();
  NextInput() = Poker::Input();
  return input;
}

class PokerStatesTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    const std::filesystem::path source =
        std::filesystem::path(tenvo_test::SampleTablesFolder()) / "t_minigame_poker.txt";
    std::string error;
    std::filesystem::create_directories("table");
    ASSERT_TRUE(tools::table::WriteTableFile(source.string(), "table/t_minigame_poker.tbl", {}, &error)) << error;
    tables_.CreateHolders();
    // The layout file as the build writes it; the game registers it itself.
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "poker", Poker::kLayoutId, &error)) << error;
    ui_->UnregisterLayout(Poker::kLayoutId);
    Sounds().clear();
    NextInput() = Poker::Input();
  }
  void DestroyGameObjects() override {
    if (game_ != nullptr) game_->Release();
    game_.reset();
    gameUi_.Finalize();
  }

  // Made, loaded and set up as the manager does; the stake is set first.
  void Open(uint32_t medals) {
    Medals() = medals;
    vrx::Array<uint32_t> words;
    words.PushBack(vrx::script::Value::FromInt(Poker::kNoDealer).GetWord());
    words.PushBack(vrx::script::Value::FromInt(0).GetWord());
    game_ = std::make_unique<Poker>(words, &engine_);
    game_->playSound = [](int32_t id) { Sounds().push_back(id); };
    game_->counters.playSound = [](int32_t) {};
    game_->inputSource = &TakeInput;
    ASSERT_TRUE(game_->Load());
    game_->Setup();
    ASSERT_NE(game_->table, nullptr);
    ASSERT_NE(game_->layout, nullptr);
  }

  void Step() {
    game_->Update(kFrame);
    ui_->Update(kFrame);
    gameUi_.Update(kFrame);
  }
  // Frames until the machine's current state is `state`; false after `limit` frames.
  bool RunUntil(int32_t state, int limit = 900) {
    for (int frame = 0; frame < limit; ++frame) {
      if (game_->mainMachine.GetCurrentState() == state) return true;
      Step();
    }
    return game_->mainMachine.GetCurrentState() == state;
  }
  // Puts the machine into `state` at level 0 and runs its first frame.
  void Enter(int32_t state) {
    game_->mainMachine.Reset(state);
    Step();
  }

  uint32_t& Medals() { return save_.counters[tenvo::savedata::kCounterMedals]; }
  const tenvo::datatable::PokerMedal& Medal() const { return *game_->table->GetMedal(); }

  std::mt19937 engine_;
  std::unique_ptr<Poker> game_;
};

TEST_F(PokerStatesTest, TheOpeningGreetsAndARunStartsOnlyWithTheWholeBet) {
  Open(0);
  // Without a dealer's balloon the greeting leads on at once to the main menu.
  ASSERT_TRUE(RunUntil(Poker::kStateMainMenu));
  ASSERT_NE(game_->menu, nullptr);
  const int32_t bet = Medal().bet;
  for (const int32_t stake : {bet - 1, bet}) {
    SCOPED_TRACE(stake);
    Medals() = static_cast<uint32_t>(stake);
    game_->DecideMenu(false, 0);
    Step();
    EXPECT_EQ(game_->messageId, stake < bet ? 19 : 17);
    if (stake < bet) {
      ASSERT_TRUE(RunUntil(Poker::kStateMainMenu, 5));
      EXPECT_EQ(Medals(), static_cast<uint32_t>(stake));
      continue;
    }
    // The bet's count, then the deal.
    ASSERT_TRUE(RunUntil(Poker::kStateDeal, 60));
    EXPECT_EQ(Medals(), 0u);
    EXPECT_EQ(game_->counters.Current(WagerCounters::kBalance), 0);
    EXPECT_EQ(game_->round, 1);
    // The cards are dealt and turned, and the hold phase begins with the cursor on the first card.
    ASSERT_TRUE(RunUntil(Poker::kStateHold, 300));
    for (uint32_t slot : {0u, 1u, 2u, 12u, 13u, 14u}) EXPECT_EQ(game_->slots[slot].face, 1) << slot;
    EXPECT_EQ(game_->context, Poker::kContextHold);
  }
}

TEST_F(PokerStatesTest, TheHoldCursorSkipsAUsedFoldAndCancelOnAButtonGoesToTheFirstCard) {
  Open(100);
  const struct {
    bool folded;
    uint32_t from;
    int32_t move;
    uint32_t to;
  } cases[] = {{false, 5, 1, 6}, {true, 5, 1, 0}, {true, 0, -1, 5}, {false, 0, -1, 6}, {false, 6, 1, 0}, {false, 2, 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.folded << " " << c.from << " " << c.move);
    game_->folded = c.folded;
    game_->cursor = c.from;
    Sounds().clear();
    Poker::Input input;
    input.move = c.move;
    game_->HandleHoldInput(input);
    EXPECT_EQ(game_->cursor, c.to);
    EXPECT_EQ(Sounds(), std::vector<int32_t>{10002});
  }
  Enter(Poker::kStateHold);
  Poker::Input cancel;
  cancel.cancel = true;
  game_->cursor = 4;
  game_->HandleHoldInput(cancel);
  EXPECT_EQ(game_->cursor, 0u);
  EXPECT_EQ(game_->mainMachine.GetRequestedState(), Poker::kStateHold);
  // On a card the cancel opens the round menu.
  game_->HandleHoldInput(cancel);
  EXPECT_EQ(game_->mainMachine.GetRequestedState(), Poker::kStateRoundMenu);
}

TEST_F(PokerStatesTest, ARaiseAndAFoldAreTakenWithExactlyTheirCostAndARaiseAtSixStarsIsRefused) {
  Open(0);
  Enter(Poker::kStateHold);
  Poker::Input confirm;
  confirm.confirm = true;
  // The raise with exactly its cost: message 1; one medal less: message 22.
  for (const int32_t less : {1, 0}) {
    Medals() = static_cast<uint32_t>(Medal().raiseCost - less);
    game_->raised = false;
    game_->cursor = 5;
    game_->HandleHoldInput(confirm);
    EXPECT_EQ(game_->messageId, less != 0 ? 22 : 1);
    EXPECT_EQ(game_->raised, less == 0);
    EXPECT_EQ(game_->mainMachine.GetRequestedState(), Poker::kStateDealerMessage);
  }
  // The raise's count charges it; withdrawing it gives the cost back.
  game_->ApplyMessage(1);
  Step();
  ASSERT_TRUE(RunUntil(Poker::kStateHold, 60));
  EXPECT_EQ(Medals(), 0u);
  game_->cursor = 5;
  game_->HandleHoldInput(confirm);
  EXPECT_EQ(game_->messageId, 2);
  EXPECT_FALSE(game_->raised);
  game_->ApplyMessage(2);
  Step();
  ASSERT_TRUE(RunUntil(Poker::kStateHold, 60));
  EXPECT_EQ(Medals(), static_cast<uint32_t>(Medal().raiseCost));

  // At six stars the ladder has no further step: the raise is refused and nothing changes.
  game_->streak = 6;
  game_->messageId = 0;
  Sounds().clear();
  game_->HandleHoldInput(confirm);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{10019});
  EXPECT_FALSE(game_->raised);
  EXPECT_EQ(game_->messageId, 0);
  EXPECT_EQ(game_->mainMachine.GetRequestedState(), Poker::kStateHold);

  // The fold with exactly its cost asks its question; with less it is refused.
  game_->cursor = 6;
  Medals() = static_cast<uint32_t>(Medal().foldCost);
  game_->HandleHoldInput(confirm);
  EXPECT_EQ(game_->questionKind, Poker::kQuestionFold);
  EXPECT_EQ(game_->mainMachine.GetRequestedState(), Poker::kStateQuestion);
  Medals() = static_cast<uint32_t>(Medal().foldCost - 1);
  Sounds().clear();
  game_->HandleHoldInput(confirm);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{10019});
  EXPECT_EQ(game_->messageId, 22);
}

TEST_F(PokerStatesTest, AFoldPaysItsCostAndDealsNineFreshCardsFaceDownFromTheDeckPosition) {
  Open(100);
  ASSERT_TRUE(RunUntil(Poker::kStateMainMenu));
  game_->DecideMenu(false, 0);
  ASSERT_TRUE(RunUntil(Poker::kStateHold, 400));
  const uint32_t afterBet = Medals();
  ASSERT_EQ(game_->deck.position, 9u);
  // A run two stars in with a prize built, and the first card held when the fold is asked for.
  game_->streak = 2;
  game_->counters.Set(WagerCounters::kPrize, 40);
  game_->SetCardSelected(1, true);
  for (int frame = 0; frame < 30; ++frame) Step();
  game_->cursor = 6;
  NextInput().confirm = true;
  ASSERT_TRUE(RunUntil(Poker::kStateQuestion, 5));
  EXPECT_EQ(game_->questionKind, Poker::kQuestionFold);
  Step();
  ASSERT_NE(game_->menu, nullptr);
  game_->menu->cursorIndex = 0;
  game_->menu->decided = true;
  Sounds().clear();
  // Yes: message 3 (no balloon without a dealer), the fold cost's count, then the fold itself.
  ASSERT_TRUE(RunUntil(Poker::kStateFold, 120));
  EXPECT_EQ(game_->messageId, 3);
  EXPECT_EQ(Medals(), afterBet - static_cast<uint32_t>(Medal().foldCost));
  EXPECT_EQ(game_->deck.position, 9u);
  // The fold shuffles the whole deck with the table's engine but deals on from where it stood.
  tenvo::minigame::Deck expected = game_->deck;
  std::mt19937 engine = engine_;
  tenvo::minigame::ShuffleDeck(expected, engine);
  ASSERT_TRUE(RunUntil(Poker::kStateDeal, 120));
  EXPECT_EQ(std::count(Sounds().begin(), Sounds().end(), 43080), 3);
  EXPECT_TRUE(std::equal(std::begin(expected.cards), std::end(expected.cards), std::begin(game_->deck.cards)));
  EXPECT_EQ(game_->deck.position, 18u);
  const uint32_t order[9] = {0, 12, 6, 1, 13, 7, 2, 14, 8};
  for (uint32_t j = 0; j < 9; ++j) EXPECT_EQ(game_->slots[order[j]].card, expected.cards[9 + j]) << order[j];
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(game_->slots[3 + i].card, game_->slots[12 + i].card);
    EXPECT_EQ(game_->slots[9 + i].card, game_->slots[12 + i].card);
  }
  // The player's hand and the field lie face down (the back cell keeps the row of the face last
  // shown); nothing of the folded hand stays held, its marker included.
  for (uint32_t slot : {0u, 1u, 2u, 3u, 4u, 5u, 12u, 13u, 14u}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(game_->slots[slot].face, 2);
    ASSERT_NE(game_->slots[slot].sprite, nullptr);
    const vmath::Vector4 cell = game_->slots[slot].sprite->textureRect;
    EXPECT_FLOAT_EQ(cell.x, 3484.0f);
    EXPECT_FLOAT_EQ(cell.z, 268.0f);
    EXPECT_FLOAT_EQ(cell.w, 418.0f);
  }
  for (uint32_t slot = 0; slot < 6; ++slot) EXPECT_FALSE(game_->slots[slot].selected) << slot;
  ASSERT_NE(game_->holdMarkers[1], nullptr);
  EXPECT_FLOAT_EQ(game_->holdMarkers[1]->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(game_->slots[1].sprite->translation.current.y, 734.0f);
  EXPECT_TRUE(game_->folded);
  EXPECT_EQ(game_->cursor, 0u);
  // What the run built stays: the stars, the prize and the round; only the cost was paid.
  EXPECT_EQ(game_->streak, 2);
  EXPECT_EQ(game_->counters.Current(WagerCounters::kPrize), 40);
  EXPECT_EQ(game_->round, 1);
  EXPECT_EQ(Medals(), afterBet - static_cast<uint32_t>(Medal().foldCost));

  // The new cards turn up and the hold phase offers no second fold.
  ASSERT_TRUE(RunUntil(Poker::kStateHold, 300));
  for (int frame = 0; frame < 30; ++frame) Step();
  for (uint32_t slot : {0u, 1u, 2u, 12u, 13u, 14u}) {
    EXPECT_EQ(game_->slots[slot].face, 1) << slot;
    EXPECT_FLOAT_EQ(game_->slots[slot].sprite->textureRect.x,
                    tenvo::minigame::CardFaceRect(game_->slots[slot].card).x) << slot;
    EXPECT_FLOAT_EQ(game_->slots[slot].sprite->textureRect.y,
                    tenvo::minigame::CardFaceRect(game_->slots[slot].card).y) << slot;
  }
  ASSERT_NE(game_->buttons[3], nullptr);
  EXPECT_FLOAT_EQ(game_->buttons[3]->textureRect.y, 1934.0f);
  game_->cursor = 5;
  NextInput().move = 1;
  Step();
  EXPECT_EQ(game_->cursor, 0u);
  NextInput().move = -1;
  Step();
  EXPECT_EQ(game_->cursor, 5u);
  // A draw deals the next round of the run at once: its hold phase still shows the fold used.
  game_->playerClass = game_->dealerClass = Poker::kOnePair;
  Enter(Poker::kStateReset);
  ASSERT_TRUE(RunUntil(Poker::kStateHold, 400));
  Step();
  EXPECT_TRUE(game_->folded);
  EXPECT_FLOAT_EQ(game_->buttons[3]->textureRect.y, 1934.0f);
}

TEST_F(PokerStatesTest, GivingUpARunIsAskedAndNoGoesBackToTheRound) {
  Open(100);
  for (const int32_t context : {Poker::kContextHold, Poker::kContextChoose}) {
    game_->context = context;
    game_->questionKind = Poker::kQuestionGiveUp;
    game_->AnswerQuestion(false);
    EXPECT_EQ(game_->mainMachine.GetRequestedState(), context == Poker::kContextHold ? Poker::kStateHold
                                                                                    : Poker::kStateChooseFive);
  }
  // Yes: the prize built so far is gone, the round starts afresh and the main menu shows.
  game_->counters.Set(WagerCounters::kPrize, 40);
  game_->streak = 2;
  game_->AnswerQuestion(true);
  EXPECT_EQ(game_->messageId, 21);
  Enter(Poker::kStateNone);
  game_->ApplyMessage(21);
  ASSERT_TRUE(RunUntil(Poker::kStateMainMenu, 60));
  EXPECT_EQ(game_->counters.Current(WagerCounters::kPrize), 0);
  EXPECT_EQ(game_->counters.Current(WagerCounters::kNextPrize), Medal().prize[0]);
  EXPECT_EQ(game_->streak, 0);
  EXPECT_EQ(game_->mainMachine.depth, 0);
}

TEST_F(PokerStatesTest, TheRoundsEndKeepsTheRunOnADrawAndEndsItOnALoss) {
  Open(100);
  for (const bool draw : {true, false}) {
    SCOPED_TRACE(draw);
    game_->streak = 2;
    game_->round = 3;
    game_->folded = true;
    game_->raised = true;
    game_->counters.Set(WagerCounters::kPrize, 40);
    game_->playerClass = Poker::kOnePair;
    game_->dealerClass = draw ? Poker::kOnePair : Poker::kTwoPairs;
    const uint32_t medals = Medals();
    Enter(Poker::kStateReset);
    ASSERT_TRUE(RunUntil(draw ? Poker::kStateDeal : Poker::kStateMainMenu, 300));
    EXPECT_FALSE(game_->raised);
    EXPECT_EQ(game_->folded, draw);
    EXPECT_EQ(game_->round, draw ? 4 : 0);
    EXPECT_EQ(game_->deck.position, 9u);
    // The stars are the judgement's: a draw leaves them, the loss's reset darkens any left.
    EXPECT_EQ(game_->streak, draw ? 2 : 0);
    EXPECT_EQ(game_->counters.Current(WagerCounters::kPrize), 40);
    EXPECT_EQ(Medals(), medals);
  }
  // A win asks whether to play on, or gives the whole prize at the seventh star.
  for (const int32_t streak : {3, 7}) {
    game_->streak = streak;
    game_->playerClass = Poker::kTwoPairs;
    game_->dealerClass = Poker::kOnePair;
    Enter(Poker::kStateReset);
    ASSERT_TRUE(RunUntil(Poker::kStateDealerMessage, 300));
    EXPECT_EQ(game_->messageId, streak == 7 ? 14 : 20);
  }
}

TEST_F(PokerStatesTest, TheDealersBalloonOpensAtTheRightEdgeAndConfirmLeadsOn) {
  Open(100);
  popup_test::RegisterPopupLayout(*ui_);
  // The sample dealer, whose balloon the message state makes.
  tenvo::chara::Actor dealer;
  dealer.chrId = 103;
  game_->dealer = &dealer;
  game_->dealerChrId = 103;
  game_->messageId = 0;
  Enter(Poker::kStateDealerMessage);
  tenvo::ui::Popup* popup = game_->FindDealerPopup();
  ASSERT_NE(popup, nullptr);
  const vrx::ui::Text* text = popup->GetTextItem();
  ASSERT_NE(text, nullptr);
  EXPECT_FLOAT_EQ(gameUi_.popupPosition[0], 1720.0f - text->width);
  EXPECT_FLOAT_EQ(gameUi_.popupPosition[1], 235.0f);
  EXPECT_STREQ(popup->GetText(), game_->table->FindMessage(103, 0)->text);
  EXPECT_EQ(gameUi_.scriptWaiting, 1);
  // The whole line shown, the confirm closes it and message 0 leads to the main menu.
  for (int frame = 0; frame < 300 && !popup->IsOpen(); ++frame) Step();
  for (int frame = 0; frame < 300; ++frame) Step();
  EXPECT_EQ(game_->mainMachine.GetCurrentState(), Poker::kStateDealerMessage);
  NextInput().confirm = true;
  ASSERT_TRUE(RunUntil(Poker::kStateMainMenu, 5));
  EXPECT_EQ(gameUi_.scriptWaiting, 0);
  EXPECT_EQ(Sounds().back(), 10003);
  game_->Release();
  game_.reset();
  EXPECT_TRUE(gameUi_.GetPopups().IsEmpty() || gameUi_.GetPopups()[0]->IsCloseRequested());
}

TEST_F(PokerStatesTest, TheTutorialShowsAsPortraitLayoutZeroUntilConfirmedAndGoesBackToItsMenu) {
  std::string error;
  ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "poker_tutorial", 96, &error)) << error;
  ui_->UnregisterLayout(96);
  Open(100);
  for (const int32_t context : {Poker::kContextIdle, Poker::kContextHold}) {
    game_->context = context;
    Enter(Poker::kStateTutorialOpen);
    tenvo::ui::PortraitManager* portraits = gameUi_.GetPortraitManager();
    ASSERT_TRUE(portraits->IsLayoutClipPlaying(0, "open"));
    for (int frame = 0; frame < 30; ++frame) Step();
    EXPECT_EQ(game_->mainMachine.GetCurrentState(), Poker::kStateTutorialOpen);
    NextInput().confirm = true;
    ASSERT_TRUE(RunUntil(context == Poker::kContextIdle ? Poker::kStateMainMenu : Poker::kStateRoundMenu, 120));
    // The portrait layout is gone, so that the next opening can add it again.
    EXPECT_FALSE(portraits->IsLayoutClipPlaying(0, "close"));
  }
}

// The table holds the field's input, followers, boxes and talks by scenario flags while it is open.
TEST_F(PokerStatesTest, TheTablePlaysItsMusicAndLeavingFromTheMainMenuGivesTheFieldsBack) {
  sound_music_fixture::RecordingEngine engine;
  tenvo::sound::Music music(&engine);
  const auto bgm = table_test::BuildSections<tenvo::datatable::BGMTable>(
      {{"",
        sizeof(tenvo::datatable::BGMTableData),
        {sound_music_fixture::Bgm(5, "bgm1/field", -2.0f), sound_music_fixture::Bgm(400, "bgm1/poker", -3.0f)},
        {}}});
  ASSERT_NE(bgm, nullptr);
  music.SetTables(bgm.get(), nullptr);
  tenvo::sound::Music::SetInstance(&music);
  struct Unset {
    ~Unset() { tenvo::sound::Music::SetInstance(nullptr); }
  } unset;
  music.PlayBGM(5, 0.0f);
  engine.Take();
  Open(100);
  for (const uint32_t flag : {1u, 2u, 3u, 10u, 11u, 13u}) EXPECT_TRUE(scripts_.GetScenarioFlag(flag)) << flag;
  ASSERT_TRUE(RunUntil(Poker::kStateMainMenu));
  // The table's piece fades in over 1 s in place of the field's.
  const sound_music_fixture::Calls opening = engine.Take();
  EXPECT_NE(std::find(opening.begin(), opening.end(), "volume 0 -3 1"), opening.end()) << opening.size();
  // The menu's last row leaves the table.
  ASSERT_NE(game_->menu, nullptr);
  game_->menu->cursorIndex = 3;
  game_->menu->decided = true;
  ASSERT_TRUE(RunUntil(Poker::kStateClosing, 5));
  EXPECT_EQ(game_->menu, nullptr);
  ASSERT_TRUE(RunUntil(Poker::kStateFinished, 60));
  EXPECT_TRUE(game_->IsFinished());
  EXPECT_FLOAT_EQ(game_->layout->root->alpha.current, 0.0f);
  // The field's piece comes back with a fade of 0.5 s.
  const sound_music_fixture::Calls closing = engine.Take();
  EXPECT_NE(std::find(closing.begin(), closing.end(), "volume 0 -2 0.5"), closing.end()) << closing.size();
  game_->Release();
  EXPECT_EQ(game_->layout, nullptr);
  EXPECT_EQ(game_->table, nullptr);
  for (const uint32_t flag : {1u, 2u, 3u, 10u, 11u, 13u}) EXPECT_FALSE(scripts_.GetScenarioFlag(flag)) << flag;
  game_.reset();
}

}  // namespace
}  // namespace minigame_poker_states_test
