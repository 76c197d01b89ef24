// The blackjack table's flow over the sample table and layout, loaded and set up as the manager
// does: the stake at the main menu, the player's stands, a bust, the hit/stand buttons and the
// pause menu, the dealer's balloon, a hand played without a dealer, and the music with the table
// left from its main menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "core/templates/vrx_array.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/world/datatable_minigame.h"
#include "datatable/world/datatable_sound.h"
#include "minigame/cards/minigame_blackjack.h"
#include "savedata/savedata_game_data.h"
#include "script/manager/script_manager.h"
#include "sound/sound_music.h"
#include "support/output_capture.h"
#include "tenvo/sound/sound_music_fixture.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tenvo/support/ui/popup_layout.h"
#include "tools/table_writer/table_writer.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"

namespace minigame_blackjack_states_test {
namespace {

using tenvo::minigame::BlackJack;
using tenvo::minigame::CardTableInput;

constexpr float kFrame = 1.0f / 60.0f;
constexpr uint32_t kAce = 0;
constexpr uint32_t kKing = 12;
uint32_t Pips(uint32_t value) { return value - 1; }

// Static, because the sound and input hooks capture nothing and cannot reach the fixture. It
// outlives a test, so SetUp clears it.
std::vector<int32_t>& Sounds() {
  static std::vector<int32_t> sounds;
  return sounds;
}

// Input for the next read only; TakeInput empties it, so a test sets it again for each key press.
CardTableInput& NextInput() {
  static CardTableInput input;
  return input;
}

// While set, every frame confirms (hit after hit).
bool& HoldConfirm() {
  static bool hold = false;
  return hold;
}

// Hands over the waiting input once and then clears it. A held confirm is added afterwards, so it
// survives the clearing and can go along with a cursor move.
CardTableInput TakeInput() {
  CardTableInput input = NextInput();
  NextInput() = CardTableInput();
  if (HoldConfirm()) input.confirm = true;
  return input;
}

class BlackJackStatesTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    const std::filesystem::path source =
        std::filesystem::path(tenvo_test::SampleTablesFolder()) / "t_minigame_blackjack.txt";
    std::string error;
    std::filesystem::create_directories("table");
    // The sample's text table is turned into the binary file that the game's Load opens.
    ASSERT_TRUE(tools::table::WriteTableFile(source.string(), "table/t_minigame_blackjack.tbl", {}, &error)) << error;
    tables_.CreateHolders();
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "blackjack", BlackJack::kLayoutId, &error)) << error;
    // Taken out again, so the id is free when the table is loaded.
    ui_->UnregisterLayout(BlackJack::kLayoutId);
    Sounds().clear();
    NextInput() = CardTableInput();
    HoldConfirm() = false;
  }
  void DestroyGameObjects() override {
    // Also runs after tests that have released and reset the game themselves, hence the null
    // check.
    if (game_ != nullptr) game_->Release();
    game_.reset();
    gameUi_.Finalize();
  }

  void Open(uint32_t medals) {
    Medals() = medals;
    vrx::Array<uint32_t> words;
    words.PushBack(vrx::script::Value::FromInt(BlackJack::kNoDealer).GetWord());
    words.PushBack(vrx::script::Value::FromInt(0).GetWord());
    game_ = std::make_unique<BlackJack>(words, &engine_);
    // Records the table's own sounds. The counters' sound is silenced below, so counting does not
    // mix into the list.
    game_->playSound = [](int32_t id) { Sounds().push_back(id); };
    game_->counters.playSound = [](int32_t) {};
    // The hook must be in place before the first Step, as the states read their input through it.
    game_->inputSource = &TakeInput;
    ASSERT_TRUE(game_->Load());
    game_->Setup();
    ASSERT_NE(game_->table, nullptr);
    ASSERT_NE(game_->layout, nullptr);
  }
  void Step() {
    // The game runs first, so changes it makes to the layout, menus or balloons are processed by
    // the two managers within the same frame.
    game_->Update(kFrame);
    ui_->Update(kFrame);
    gameUi_.Update(kFrame);
  }
  // Checks before stepping and returns as soon as the state is entered, when that state may not
  // have run a frame yet. Callers that need its menu or buttons therefore Step once more. The
  // default limit of 900 frames is 15 seconds.
  bool RunUntil(int32_t state, int limit = 900) {
    for (int frame = 0; frame < limit; ++frame) {
      if (game_->machine.GetCurrentState() == state) return true;
      Step();
    }
    // Catches a state reached by the very last step.
    return game_->machine.GetCurrentState() == state;
  }
  // The player's seven cards; the dealer's plan is left as dealt.
  void GivePlayer(const std::vector<uint32_t>& cards) {
    // Replaces the ids and keeps the slots' bits. It has to follow Open, whose deal would
    // overwrite the cards.
    for (uint32_t i = 0; i < cards.size(); ++i) game_->player[i].card = cards[i];
  }
  // From the deal to the dealer's first line after the player's turn.
  void PlayToStand() {
    // Enters at the deal, past the main menu and the stake, so a hand played this way costs no
    // medals.
    game_->machine.Reset(BlackJack::kStateDeal);
    ASSERT_TRUE(RunUntil(BlackJack::kStateHitOrStand, 600));
    ASSERT_TRUE(RunUntil(BlackJack::kStateDealerSpeaks, 1200));
  }
  uint32_t& Medals() { return save_.counters[tenvo::savedata::kCounterMedals]; }
  // Read from the loaded sample table, so the tests follow its stake instead of fixing a number.
  uint32_t Stake() const { return game_->table->GetMedal()->stake; }

  // The default seed, fresh in each test, makes the deal and the dealer's plan repeat from run to
  // run.
  std::mt19937 engine_;
  std::unique_ptr<BlackJack> game_;
};

TEST_F(BlackJackStatesTest, PlayNeedsTheWholeStakeAndThenPaysItAndDeals) {
  Open(0);
  // Without a dealer the greeting leads on to the main menu, its rows at y 690.
  ASSERT_TRUE(RunUntil(BlackJack::kStateMainMenu));
  // One frame inside the main menu, so that its menu exists before the test presses it.
  Step();
  // The two sides of the limit: one medal short is refused, the exact stake is enough.
  for (const uint32_t balance : {Stake() - 1, Stake()}) {
    SCOPED_TRACE(balance);
    Medals() = balance;
    ASSERT_NE(game_->menu, nullptr);
    // Stands in for the player's choice of the first row by writing the result straight into the
    // menu.
    game_->menu->cursorIndex = 0;
    game_->menu->decided = true;
    ASSERT_TRUE(RunUntil(BlackJack::kStateDealerSpeaks, 5));
    // Message 23 turns the player away and leads back to the menu; 20 goes on to the payment and
    // the deal.
    EXPECT_EQ(game_->message, balance < Stake() ? 23 : 20);
    if (balance < Stake()) {
      ASSERT_TRUE(RunUntil(BlackJack::kStateMainMenu, 5));
      Step();
      // A refusal takes nothing, not even part of the stake, and does not count as a round.
      EXPECT_EQ(Medals(), balance);
      EXPECT_EQ(game_->round, 0);
      continue;
    }
    ASSERT_TRUE(RunUntil(BlackJack::kStateDeal, 60));
    // By the time the deal starts, the stake has left the save and the counter has finished moving
    // to 0.
    EXPECT_EQ(Medals(), 0u);
    EXPECT_EQ(game_->counters.Current(tenvo::minigame::WagerCounters::kBalance), 0);
    EXPECT_EQ(game_->round, 1);
  }
}

// Ace and king make 21 and end the turn with no input at two cards. Four aces and three twos reach
// only 10, since the aces fall to 1 together, so holding confirm goes on to the seventh card. Ten,
// six and king make 26, a bust on the third card.
TEST_F(BlackJackStatesTest, ThePlayerStandsAtTwentyOneAtSevenCardsAndWhenBust) {
  const struct {
    std::vector<uint32_t> cards;
    bool hits;
    int32_t message;
    uint32_t dealt;
  } cases[] = {
      {{kAce, kKing, Pips(2), Pips(2), Pips(2), Pips(2), Pips(2)}, false, 0, 2},
      {{kAce, kAce, kAce, kAce, Pips(2), Pips(2), Pips(2)}, true, 2, 7},
      {{Pips(10), Pips(6), kKing, Pips(2), Pips(2), Pips(2), Pips(2)}, true, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Open(100);
    GivePlayer(c.cards);
    // The cursor starts on hit, so a held confirm draws card after card.
    HoldConfirm() = c.hits;
    PlayToStand();
    // Let go before the dealer's part, which would otherwise be confirmed along with it.
    HoldConfirm() = false;
    EXPECT_EQ(game_->message, c.message);
    EXPECT_EQ(game_->playerDealt, c.dealt);
    if (c.message == 1) {
      // Bust at 26: no further dealer card, the hole card still turned, and the hand lost.
      ASSERT_TRUE(RunUntil(BlackJack::kStateResult, 600));
      // A player's bust settles the hand, so the dealer stays at two cards whatever was planned.
      EXPECT_EQ(game_->dealerDealt, 2u);
      for (uint32_t i = 0; i < 2; ++i) EXPECT_NE(game_->dealerHand[i].bits & BlackJack::kFaceShown, 0u) << i;
      ASSERT_TRUE(RunUntil(BlackJack::kStateDealerSpeaks, 120));
      EXPECT_EQ(game_->message, 11);
    }
    game_->Release();
    game_.reset();
  }
}

TEST_F(BlackJackStatesTest, TheButtonsFollowTheCursorAndThePauseMenuReturnsToHit) {
  Open(100);
  // Two and three make 5, far enough from 21 for the turn to wait for input.
  GivePlayer({Pips(2), Pips(3), Pips(2), Pips(2), Pips(2), Pips(2), Pips(2)});
  game_->machine.Reset(BlackJack::kStateDeal);
  ASSERT_TRUE(RunUntil(BlackJack::kStateHitOrStand, 600));
  Step();
  ASSERT_NE(game_->buttons[0], nullptr);
  ASSERT_NE(game_->buttons[1], nullptr);
  const auto rect = [](const vrx::ui::Sprite* s) {
    return std::vector<float>{s->textureRect.x, s->textureRect.y, s->textureRect.z, s->textureRect.w};
  };
  // The column tells the cursor: u 825 is the button under it, u 565 the other one, 260 to the
  // left. The row, v 1129 or 1199, belongs to the button and does not change.
  EXPECT_EQ(rect(game_->buttons[0]), (std::vector<float>{825, 1129, 260, 70}));
  EXPECT_EQ(rect(game_->buttons[1]), (std::vector<float>{565, 1199, 260, 70}));
  // Drops the sounds of the deal, so the list below holds just the cursor move and the cancel.
  Sounds().clear();
  NextInput().move = 1;
  Step();
  EXPECT_EQ(game_->cursor, 1);
  EXPECT_EQ(rect(game_->buttons[1]), (std::vector<float>{825, 1199, 260, 70}));
  NextInput().cancel = true;
  ASSERT_TRUE(RunUntil(BlackJack::kStatePauseMenu, 5));
  EXPECT_EQ(Sounds(), (std::vector<int32_t>{10002, 10001}));
  Step();
  ASSERT_NE(game_->menu, nullptr);
  // The third row of the pause menu goes back to the hand.
  game_->menu->cursorIndex = 2;
  game_->menu->decided = true;
  ASSERT_TRUE(RunUntil(BlackJack::kStateHitOrStand, 5));
  Step();
  // The cursor stood on stand before the pause; coming back puts it on hit again.
  EXPECT_EQ(game_->cursor, 0);
}

TEST_F(BlackJackStatesTest, TheDealersBalloonOpensAtTheRightEdgeAndConfirmLeadsOn) {
  Open(100);
  popup_test::RegisterPopupLayout(*ui_);
  // Lives on this test's stack while the game keeps a pointer to it, which is why the game is
  // released inside the test and not left to the fixture.
  tenvo::chara::Actor dealer;
  dealer.chrId = 104;
  game_->dealer = &dealer;
  game_->dealerChrId = 104;
  game_->message = 3;
  game_->machine.Reset(BlackJack::kStateDealerSpeaks);
  Step();
  ASSERT_EQ(gameUi_.GetPopups().GetCount(), 1u);
  tenvo::ui::Popup* popup = gameUi_.GetPopups()[0];
  const vrx::ui::Text* text = popup->GetTextItem();
  ASSERT_NE(text, nullptr);
  // The balloon is placed by its right edge at 1720, so a wider text starts further left.
  EXPECT_FLOAT_EQ(gameUi_.popupPosition[0], 1720.0f - text->width);
  EXPECT_FLOAT_EQ(gameUi_.popupPosition[1], 235.0f);
  EXPECT_STREQ(popup->GetText(), game_->table->FindMessage(104, 3)->text);
  // Five seconds without input: with a dealer present the line waits for a confirm and does not
  // time out.
  for (int frame = 0; frame < 300; ++frame) Step();
  EXPECT_EQ(game_->machine.GetCurrentState(), BlackJack::kStateDealerSpeaks);
  NextInput().confirm = true;
  ASSERT_TRUE(RunUntil(BlackJack::kStateMainMenu, 5));
  EXPECT_EQ(Sounds().back(), 10003);
  // Closing the balloon puts the position back to -1, so the dealer's place does not carry over to
  // later popups.
  EXPECT_FLOAT_EQ(gameUi_.popupPosition[0], -1.0f);
  game_->Release();
  game_.reset();
  // The popup may still be playing its closing, so a requested close counts as much as an empty
  // list.
  EXPECT_TRUE(gameUi_.GetPopups().IsEmpty() || gameUi_.GetPopups()[0]->IsCloseRequested());
}

TEST_F(BlackJackStatesTest, ATableWithoutADealerLogsTheBalloonAndPlaysAHandToItsEnd) {
  test::OutputCapture output;
  Open(100);
  GivePlayer({kKing, Pips(9), Pips(2), Pips(2), Pips(2), Pips(2), Pips(2)});
  // Stays in NextInput until the table first asks for input, which is the first frame of the
  // hit/stand state.
  NextInput().move = 1;  // stand on 19
  game_->machine.Reset(BlackJack::kStateDeal);
  ASSERT_TRUE(RunUntil(BlackJack::kStateHitOrStand, 600));
  Step();
  NextInput().confirm = true;
  ASSERT_TRUE(RunUntil(BlackJack::kStateResult, 900));
  // Shows that the confirm stood: a hit would have added the two and made 21.
  EXPECT_EQ(game_->playerTotal, 19u);
  // The hand's end: the next hand is dealt, or the main menu or the play-on question shows.
  bool ended = false;
  for (int frame = 0; frame < 900 && !ended; ++frame) {
    const int32_t state = game_->machine.GetCurrentState();
    // Which of the three comes depends on how the dealer's hand turned out, so any of them counts
    // as the end.
    ended = state == BlackJack::kStateMainMenu || state == BlackJack::kStateQuestion || state == BlackJack::kStateDeal;
    Step();
  }
  EXPECT_TRUE(ended) << game_->machine.GetCurrentState();
  const std::string log = output.Debugger();
  EXPECT_NE(log.find("ディーラーのポップアップが見つかりません。"), std::string::npos) << log;
}

TEST_F(BlackJackStatesTest, TheTablePlaysItsMusicAndLeavingRestoresItAndReleasesTheTable) {
  sound_music_fixture::RecordingEngine engine;
  tenvo::sound::Music music(&engine);
  // Two tracks with different volumes, -2 and -3, so the recorded volume calls tell which one was
  // being set.
  const auto bgm = table_test::BuildSections<tenvo::datatable::BGMTable>(
      {{"",
        sizeof(tenvo::datatable::BGMTableData),
        {sound_music_fixture::Bgm(5, "bgm1/field", -2.0f), sound_music_fixture::Bgm(400, "bgm1/cards", -3.0f)},
        {}}});
  ASSERT_NE(bgm, nullptr);
  music.SetTables(bgm.get(), nullptr);
  tenvo::sound::Music::SetInstance(&music);
  // Clears the instance on every way out, including a failed ASSERT. Declared after the music, it
  // is destroyed first, so the instance never points to a dead object.
  struct Unset {
    ~Unset() { tenvo::sound::Music::SetInstance(nullptr); }
  } unset;
  // The field track must be playing before the table opens, or there would be nothing to restore
  // on leaving.
  music.PlayBGM(5, 0.0f);
  // Empties the record, so the later search sees only calls made since the table was opened.
  engine.Take();
  Open(100);
  // Opening the table sets these scenario flags, and Release has to clear the same ones.
  for (const uint32_t flag : {1u, 2u, 3u, 10u, 11u, 13u}) EXPECT_TRUE(scripts_.GetScenarioFlag(flag)) << flag;
  EXPECT_FLOAT_EQ(game_->layout->root->alpha.current, 0.0f);
  ASSERT_TRUE(RunUntil(BlackJack::kStateMainMenu));
  const sound_music_fixture::Calls opening = engine.Take();
  // The -3 is the volume of track 400, the table's own.
  EXPECT_NE(std::find(opening.begin(), opening.end(), "volume 0 -3 1"), opening.end()) << opening.size();
  Step();
  ASSERT_NE(game_->menu, nullptr);
  game_->menu->cursorIndex = 2;
  game_->menu->decided = true;
  ASSERT_TRUE(RunUntil(BlackJack::kStateLeave, 5));
  ASSERT_TRUE(RunUntil(BlackJack::kStateFinished, 60));
  EXPECT_TRUE(game_->IsFinished());
  EXPECT_FLOAT_EQ(game_->layout->root->alpha.current, 0.0f);
  const sound_music_fixture::Calls closing = engine.Take();
  // The -2 is the volume of track 5, so the field music is back at its own level.
  EXPECT_NE(std::find(closing.begin(), closing.end(), "volume 0 -2 0.5"), closing.end()) << closing.size();
  game_->Release();
  for (const uint32_t flag : {1u, 2u, 3u, 10u, 11u, 13u}) EXPECT_FALSE(scripts_.GetScenarioFlag(flag)) << flag;
  EXPECT_EQ(game_->layout, nullptr);
  EXPECT_EQ(ui_->CreateLayout(BlackJack::kLayoutId, 4, true), nullptr);  // template 87 is gone
  // Destroyed here, while the music it used still exists; the fixture's clean-up comes after the
  // locals are gone.
  game_.reset();
}

}  // namespace
}  // namespace minigame_blackjack_states_test
