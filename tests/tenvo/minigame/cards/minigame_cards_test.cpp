// The card games' shared pieces: sheet cells, the shuffle's order, the currency's arithmetic, the
// counters' accounting, the help rows of the sample table and the dealer's portrait.
#include "minigame/cards/minigame_cards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/world/datatable_minigame.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "savedata/savedata_game_data.h"
#include "support/output_capture.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tools/table_writer/table_writer.h"

namespace minigame_cards_test {
namespace {

using namespace tenvo::minigame;
using tenvo::graphics::OffScreenRenderer;

// The id is part of the text, so it matches only for the 5000 used below.
constexpr const char* kInvalidItem = "不正なアイテムIDでセーブデータにアクセスしようとしています(5000)";

// The sheet has a row per suit and a column per rank, in cells of 268 by 418. Card 51 is row 3,
// column 12, so u is 12 * 268 = 3216 and v is 3 * 418 = 1254.
TEST(CardsTest, FacesAndBacksTakeTheirSheetCells) {
  const struct {
    uint32_t card;
    float u, v;
  } cases[] = {{0, 0.0f, 0.0f}, {12, 3216.0f, 0.0f}, {13, 0.0f, 418.0f}, {51, 3216.0f, 1254.0f}};
  vrx::ui::Sprite sprite;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    ShowCardFace(&sprite, c.card);
    EXPECT_EQ(sprite.textureRect.x, c.u);
    EXPECT_EQ(sprite.textureRect.y, c.v);
    EXPECT_EQ(sprite.textureRect.z, 268.0f);
    EXPECT_EQ(sprite.textureRect.w, 418.0f);
  }
  // The back keeps the row of the face last shown.
  ShowCardFace(&sprite, 40);
  // The back is the fourteenth column, 13 * 268 = 3484. Only u is set for it: card 40 is 3 * 13 +
  // 1, so v stays at row 3.
  ShowCardBack(&sprite);
  EXPECT_EQ(sprite.textureRect.x, 3484.0f);
  EXPECT_EQ(sprite.textureRect.y, 1254.0f);
  EXPECT_EQ(sprite.textureRect.z, 268.0f);
  EXPECT_EQ(sprite.textureRect.w, 418.0f);
}

TEST(CardsTest, TheShuffleIsFixedByTheEngineAndStartsFromTheCurrentOrder) {
  std::mt19937 engine;  // the default seed
  Deck deck;
  ShuffleDeck(deck, engine);
  const std::vector<uint32_t> first(deck.cards, deck.cards + 5);
  // Pins both the engine's numbers and the way the shuffle uses them; an extra draw or another
  // swap order changes these cards and with them the deals of a seed.
  EXPECT_EQ(first, (std::vector<uint32_t>{12, 14, 1, 22, 20}));
  std::vector<bool> seen(kCardCount, false);
  for (uint32_t card : deck.cards) seen[card] = true;
  // The deck has as many places as there are cards, so all of them seen also means none twice.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), int{kCardCount});

  // A second shuffle works on the shuffled order: not what a fresh 0..51 gives for the same state.
  std::mt19937 again = engine;
  // The engine was copied just before, so both shuffles get the same numbers and differ only in
  // the order they start from.
  ShuffleDeck(deck, engine);
  Deck fresh;
  ShuffleDeck(fresh, again);
  EXPECT_NE(std::vector<uint32_t>(deck.cards, deck.cards + kCardCount),
            std::vector<uint32_t>(fresh.cards, fresh.cards + kCardCount));
}

class CardsGameTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Stands in for the item table: a limit of 99 for every item, with id 0 and ids past the
    // records reported as unknown.
    save_.tableLookups.itemLimit = [](uint32_t id, uint32_t* limit) {
      *limit = 99;
      return id > 0 && id < tenvo::savedata::kItemRecordCount;
    };
    // The portrait finds the renderer through this instance. It is unset again in
    // DestroyGameObjects, before the member itself goes.
    OffScreenRenderer::SetInstance(&renderer_);
    layout_.CreateRoot();
  }
  void DestroyGameObjects() override { OffScreenRenderer::SetInstance(nullptr); }

  // The name matters: binding and the portrait look items up by it.
  vrx::ui::Text* AddText(vrx::ui::Item* parent, const char* name) {
    auto* text = new vrx::ui::Text();
    text->name = name;
    parent->AddChild(text, nullptr);
    return text;
  }
  vrx::ui::Item* AddNull(vrx::ui::Item* parent, const char* name) {
    auto* item = new vrx::ui::NullItem();
    item->name = name;
    parent->AddChild(item, nullptr);
    return item;
  }
  uint32_t& Medals() { return save_.counters[tenvo::savedata::kCounterMedals]; }

  OffScreenRenderer renderer_;
  vrx::ui::Layout layout_{86};
};

// Currency 0 is the medals and any other value an item id. Paying stops at 0 and winning at the
// limit.
TEST_F(CardsGameTest, PayingAndWinningKeepTheMedalsAndItemsInTheirBounds) {
  Medals() = 40;
  PayBalance(0, 100);
  // 40 less 100 stops at 0; the count is unsigned and would otherwise wrap to a huge balance.
  EXPECT_EQ(ReadBalance(0), 0u);
  Medals() = 9999995;
  WinBalance(0, 10);
  // The sum would be 10000005, one digit more than the counters show.
  EXPECT_EQ(ReadBalance(0), 9999999u);
  Medals() = 9999990;
  WinBalance(0, 100);
  EXPECT_EQ(ReadBalance(0), 9999999u);

  // An item stake goes through its count and its limit.
  WinBalance(7, 120);
  EXPECT_EQ(ReadBalance(7), 99u);
  PayBalance(7, 30);
  EXPECT_EQ(ReadBalance(7), 69u);
  PayBalance(7, 500);
  EXPECT_EQ(ReadBalance(7), 0u);

  // An id of 5000 or more logs on every read, reads 0 and is never written.
  test::OutputCapture output;
  EXPECT_EQ(ReadBalance(5000), 0u);
  // Read a second time on purpose, to show that the message is not limited to its first
  // occurrence.
  EXPECT_EQ(ReadBalance(5000), 0u);
  const std::string log = output.Debugger();
  size_t reads = 0;
  // Counts the occurrences by searching on from one past the last match.
  for (size_t at = log.find(kInvalidItem); at != std::string::npos; at = log.find(kInvalidItem, at + 1)) ++reads;
  EXPECT_EQ(reads, 2u) << log;
  // The medals are compared as well, so a bad item id cannot end up paying or charging them.
  const uint32_t before = Medals();
  WinBalance(5000, 10);
  PayBalance(5000, 10);
  EXPECT_EQ(Medals(), before);
}

TEST_F(CardsGameTest, CountersMoveOverTheirTimeWithTheSoundEveryFrame) {
  // The prize items sit one level down in the panel, so Bind has to search below the root's direct
  // children.
  vrx::ui::Text* medal = AddText(layout_.root, "medal_num");
  vrx::ui::Item* panel = AddNull(layout_.root, "panel");
  vrx::ui::Text* prize = AddText(panel, "prize_num");
  AddText(panel, "new_prize_num");
  AddNull(panel, "no_new_prize");
  SetCounterText(medal, 123);
  // Padded with zeros to seven digits, the width of the largest balance, 9999999.
  EXPECT_STREQ(medal->text.CStr(), "0000123");

  // Static so that the captureless hook can reach it, and set to 0 by hand because it keeps its
  // value if the test is repeated.
  static int sounds;
  sounds = 0;
  WagerCounters counters;
  counters.playSound = [](int32_t id) { sounds += id == WagerCounters::kSoundCount ? 1 : 0; };
  counters.Bind(layout_.root);
  ASSERT_EQ(counters.items[WagerCounters::kPrize], prize);
  counters.Set(WagerCounters::kBalance, 0);
  counters.Set(WagerCounters::kPrize, 40);
  counters.Set(WagerCounters::kNextPrize, 80);
  counters.MoveTo(WagerCounters::kBalance, 500);
  int frames = 0;
  bool done = false;
  // The limit of ten frames keeps a counter that never ends from looping for good.
  while (!done && frames < 10) {
    // Steps of 0.125 are exact in binary: three make 0.375, still short of 0.4, and the fourth
    // passes it.
    done = counters.Step(0.125f);
    ++frames;
  }
  EXPECT_EQ(frames, 4);  // 0.4 s have passed, and the state ends in that frame
  // The sound plays in each moving frame, the last one included, so it is once per Step and not
  // once per move.
  EXPECT_EQ(sounds, 4);
  EXPECT_STREQ(medal->text.CStr(), "0000500");
  // Only the balance was moved; the prize keeps what Set wrote.
  EXPECT_STREQ(prize->text.CStr(), "0000040");
}

TEST_F(CardsGameTest, HelpRowsComeFromTheSamplePokerTable) {
  const std::filesystem::path source = std::filesystem::path(tenvo_test::SampleTablesFolder()) / "t_minigame_poker.txt";
  std::string error;
  std::filesystem::create_directories("table");
  ASSERT_TRUE(tools::table::WriteTableFile(source.string(), "table/t_minigame_poker.tbl", {}, &error)) << error;
  tables_.CreateHolders();
  // Loaded through the holder directly, with no game running, so the test has to release it itself
  // at the end.
  tables_.GetHolder(tenvo::datatable::kHolderMinigamePoker)->Load("table/t_minigame_poker.tbl");
  const auto* table =
      dynamic_cast<const tenvo::datatable::MinigamePokerTable*>(tables_.GetTable(tenvo::datatable::kHolderMinigamePoker));
  ASSERT_NE(table, nullptr);
  for (uint16_t id = 0; id <= 5; ++id) {
    const tenvo::datatable::MinigameTextRow* row = FindHelpRow(table, id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_NE(row->text, nullptr);
  }
  // One past the last id gives null, as does a null table, so a caller can look up without testing
  // the table first.
  EXPECT_EQ(FindHelpRow(table, 6), nullptr);
  EXPECT_EQ(FindHelpRow(nullptr, 0), nullptr);
  ASSERT_NE(table->GetMedal(), nullptr);
  EXPECT_GT(table->GetMedal()->bet, 0);
  ASSERT_NE(table->GetTrickLevel(), nullptr);
  tables_.GetHolder(tenvo::datatable::kHolderMinigamePoker)->Release();
}

// Runs at two display scales, as the screen's pixel size must grow with the scale while the
// sprite's place in the layout stays the same.
TEST_F(CardsGameTest, ThePortraitTakesAScreenByTheDisplayScaleAndFadesIn) {
  vrx::ui::Item* frame = AddNull(AddNull(layout_.root, "dealer"), "frame");
  tenvo::chara::Actor dealer;
  for (const double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ui_->screenScaleX = ui_->screenScaleY = scale;
    // On the heap, so the test can delete it within the loop and then look at what is left in the
    // frame.
    auto* portrait = new DealerPortrait(&layout_, "dealer", "frame");
    ASSERT_EQ(portrait->holder->parent, frame);
    // Attached but hidden until Open, so an empty portrait is not drawn.
    EXPECT_TRUE(portrait->holder->IsHidden());
    portrait->Open(&dealer);
    ASSERT_GE(portrait->GetScreen(), 0);
    const OffScreenRenderer::Screen& screen = *renderer_.GetScreen(static_cast<uint32_t>(portrait->GetScreen()));
    // 512 pixels at scale 1, 1024 at scale 2.
    EXPECT_EQ(screen.width, static_cast<int32_t>(512 * scale));
    EXPECT_EQ(screen.height, static_cast<int32_t>(512 * scale));
    EXPECT_EQ(portrait->sprite->translation.current.x, 20.0f);
    EXPECT_EQ(portrait->sprite->translation.current.y, -28.0f);
    EXPECT_NE(portrait->sprite->texture, nullptr);
    // Fourteen frames are about 0.23 seconds, enough for the fade to end. The portrait and the
    // layout both advance in each one.
    for (int frameIndex = 0; frameIndex < 14; ++frameIndex) {
      portrait->Update(1.0f / 60.0f, false);
      layout_.root->Update(1.0f / 60.0f, &layout_);
    }
    EXPECT_FALSE(portrait->holder->IsHidden());
    EXPECT_FLOAT_EQ(portrait->holder->alpha.current, 1.0f);
    EXPECT_EQ(portrait->GetState(), DealerPortrait::kStateShown);
    // Kept because Close sets the portrait's own number back to -1.
    const int32_t slot = portrait->GetScreen();
    portrait->Close();
    EXPECT_EQ(portrait->GetScreen(), -1);
    EXPECT_TRUE(portrait->holder->IsHidden());
    // Close only asks for the release; the screen still exists here and can be inspected.
    EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(slot))->releaseRequested, 1);
    delete portrait;
    // Deleting the portrait also takes its holder out of the layout, so the frame has no child
    // pointing to freed memory.
    EXPECT_TRUE(frame->children.GetCount() == 0);
    // Frees the slots, so the second scale starts with all screens available.
    renderer_.ReleaseAllScreens();
  }
}

TEST_F(CardsGameTest, WithEveryScreenTakenThePortraitStillFadesIn) {
  AddNull(AddNull(layout_.root, "dealer"), "frame");
  // Uses up every slot, so the portrait's own request has to fail.
  for (uint32_t i = 0; i < OffScreenRenderer::kScreenCount; ++i) renderer_.CreateScreen(64, 64, OffScreenRenderer::kAnySlot);
  tenvo::chara::Actor dealer;
  test::OutputCapture output;
  DealerPortrait portrait(&layout_, "dealer", "frame");
  portrait.Open(&dealer);
  // Without a screen the number stays -1 and the sprite has no texture, yet the fade below must
  // still reach the shown state, or whatever waits for it would hang.
  EXPECT_EQ(portrait.GetScreen(), -1);
  EXPECT_EQ(portrait.sprite->texture, nullptr);
  for (int frameIndex = 0; frameIndex < 14; ++frameIndex) {
    portrait.Update(1.0f / 60.0f, false);
    layout_.root->Update(1.0f / 60.0f, &layout_);
  }
  EXPECT_EQ(portrait.GetState(), DealerPortrait::kStateShown);
  // A layout without the face item leaves the holder detached; its fade still ends.
  renderer_.ReleaseAllScreens();
  // Neither name exists in this layout, so there is no item to attach the holder to.
  DealerPortrait detached(&layout_, "dealer_face", "dealer_frame");
  EXPECT_EQ(detached.holder->parent, nullptr);
  detached.Open(&dealer);
  // Only the portrait is updated: the holder is outside the tree, so the root's update would not
  // reach it.
  for (int frameIndex = 0; frameIndex < 14; ++frameIndex) detached.Update(1.0f / 60.0f, false);
  EXPECT_EQ(detached.GetState(), DealerPortrait::kStateShown);
  EXPECT_FLOAT_EQ(detached.holder->alpha.current, 1.0f);
}

}  // namespace
}  // namespace minigame_cards_test
