// The title screen's parts that stand on their own or on the data: the row choice by title
// progress (random among matches, row 0 without one, none for an empty table), the continue
// question built from a save's texts (bounded, valid UTF-8, no picture commands, non-empty detail
// lines), a new game's stores on the decided difficulty and the logo's place on the screen.
#include "title/title_menu.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "datatable/manager/datatable_progress.h"
#include "notemenu/notemenu_quest_manager.h"
#include "tenvo/support/ui/ui_command_fixture.h"

namespace title_menu_test {
namespace {

using tenvo::title::Menu;
using ui_test::Row;

TEST(TitleContinueText, SaveTextsAreBoundedCleanedAndSplitIntoLines) {
  struct Case {
    const char* name;
    std::string title;
    std::string detail;
    std::string expected;
  };
  const std::string longTitle(300, 'a');
  for (const Case& c : {
           // The empty line between Meadow and House is dropped, as is the newline that ends the
           // detail in the next case.
           Case{"lines", "Chapter 1", "Meadow\n\nHouse\nLevel 3", "Q\nChapter 1\nSub\nMeadow\nHouse\nLevel 3"},
           Case{"trailing newline", "T", "One\n", "Q\nT\nSub\nOne"},
           Case{"picture commands", "A<I12>B", "<I9>x<Iopen", "Q\nAB\nSub\nx"},
           Case{"invalid utf-8", "a\xC3(b\xFF", "\xE3\x81\x82", "Q\na\xEF\xBF\xBD(b\xEF\xBF\xBD\nSub\n\xE3\x81\x82"},
           Case{"bounded", longTitle, "", "Q\n" + std::string(256, 'a') + "\nSub"},
           Case{"format text kept as text", "%s%n", "", "Q\n%s%n\nSub"},
       }) {
    EXPECT_EQ(Menu::BuildContinueText("Q", c.title.c_str(), "Sub", c.detail.c_str()), c.expected) << c.name;
  }
  // Null texts count as empty. The question, title and subtitle keep their two separators even
  // then.
  EXPECT_EQ(Menu::BuildContinueText(nullptr, nullptr, nullptr, nullptr), "\n\n");
}

TEST(TitleLogo, ThePointOfAFullHdLayoutLandsOnTheScreenAtHalfScale) {
  float position[3] = {};
  float scale = 0.0f;
  Menu::ComputeLogoTransform(960.0f, 300.0f, 1920.0f, 1080.0f, 1280.0f, 720.0f, position, &scale);
  EXPECT_NEAR(position[0], 0.0f, 1e-5f);
  // Layout y runs downwards and screen y upwards from the middle: 1 - 2 * 300 / 1080 = 0.4444.
  EXPECT_NEAR(position[1], 0.4444f, 1e-4f);
  EXPECT_FLOAT_EQ(position[2], 0.0f);
  EXPECT_FLOAT_EQ(scale, 0.5f);
  // A screen narrower than 16:9 shrinks the logo and pulls it towards the middle.
  Menu::ComputeLogoTransform(1920.0f, 0.0f, 1920.0f, 1080.0f, 1024.0f, 768.0f, position, &scale);
  // The layout's right edge lands at the screen's aspect, 1024 / 768 = 1.3333, and the scale falls
  // to 0.5 * 1.3333 / 1.7778 = 0.375.
  EXPECT_NEAR(position[0], 4.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(position[1], 1.0f, 1e-5f);
  EXPECT_NEAR(scale, 0.5f * (4.0f / 3.0f) / 1.7777778f, 1e-5f);
}

class TitleMenuTest : public ui_test::UiCommandFixture {
 protected:
  void SetUp() override {
    UiCommandFixture::SetUp();
    tenvo::quest::Manager::SetInstance(&quests_);
  }
  void DestroyGameObjects() override {
    tenvo::quest::Manager::SetInstance(nullptr);
    UiCommandFixture::DestroyGameObjects();
  }
  // Rows keep the given order and may share a key. The picture name is the same in all of them, so
  // the tests tell rows apart by their intro clip.
  void LoadTitles(const std::vector<std::pair<uint16_t, const char*>>& rows) {
    std::vector<Row> built;
    for (const auto& [key, clip] : rows) built.push_back(Row().U16(0, key).Str(16, clip).Str(24, "pic"));
    LoadTable(tenvo::datatable::kHolderTitle, {{"", sizeof(tenvo::datatable::TitleTableData), built, {}}});
  }
  void SetProgress(uint8_t progress) {
    save_.GetSystemData().body[tenvo::savedata::SystemSaveData::kTitleProgressOffset] = progress;
  }
  static std::string Clip(const Menu& menu) {
    return menu.GetRow() != nullptr ? menu.GetRow()->introClip : "<none>";
  }

  tenvo::quest::Manager quests_;
};

TEST_F(TitleMenuTest, TheRowIsDrawnAmongTheProgressKeysRowsElseTheFirst) {
  LoadTitles({{0, "zero"}, {5, "first"}, {7, "other"}, {5, "second"}});
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SetProgress(5);
    std::mt19937 random(seed);
    std::mt19937 copy(seed);
    Menu menu;
    menu.Initialize(random);
    // `copy` has the same seed, so its first number is the one the menu draws. Two rows have key
    // 5, and the number modulo 2 picks between them in table order.
    EXPECT_EQ(Clip(menu), copy() % 2 == 0 ? "first" : "second") << seed;
    EXPECT_EQ(menu.stateMachine.GetRequestedState(), Menu::kStateWaitIdle);
  }
  // No row has key 9, so the choice falls back to row 0, whatever its key.
  SetProgress(9);
  std::mt19937 random(1);
  Menu none;
  none.Initialize(random);
  EXPECT_EQ(Clip(none), "zero");
}

TEST_F(TitleMenuTest, AnEmptyTableLeavesTheTitleWithoutAVariant) {
  // The table is loaded but has no rows, so there is no row 0 to fall back on: the row stays null
  // and a message is logged.
  LoadTitles({});
  std::mt19937 random(1);
  Menu menu;
  menu.Initialize(random);
  EXPECT_EQ(menu.GetRow(), nullptr);
  EXPECT_NE(Logged().find(tenvo::title::kMessageTitleTableEmpty), std::string::npos);
}

TEST_F(TitleMenuTest, ANewGameClearsTheStoresAndKeepsTheDifficultyAsATaggedInteger) {
  struct Case {
    int32_t difficulty;
    uint32_t stored;
  };
  // Bit 30 marks an integer and the value fills the bits below: 2 gives 0x40000002, while -1 sets
  // all of them and gives 0x7FFFFFFF.
  for (const Case& c : {Case{2, 0x40000002u}, Case{3, 0x40000003u}, Case{-1, 0x7FFFFFFFu}}) {
    // Every store gets a value other than its cleared one, again for each case, because the
    // previous SetupNewGame has emptied them.
    scripts_.SetScenarioFlag(40);
    scripts_.talkFlags[100] = 3;
    scripts_.globalWork[11] = 7;
    quests_.SetQuestState(1, 1);
    Menu menu;
    menu.SetupNewGame(c.difficulty);
    EXPECT_FALSE(scripts_.GetScenarioFlag(40));
    EXPECT_TRUE(scripts_.GetScenarioFlag(302));
    // Flag 302 is bit 6 of byte 37 (37 * 8 + 6), hence 0x40; comparing the whole byte also shows
    // its other flags clear.
    EXPECT_EQ(scripts_.scenarioFlags[37], 0x40);
    EXPECT_EQ(scripts_.talkFlags[100], 0);
    EXPECT_EQ(scripts_.globalWork[11], 0u);
    EXPECT_EQ(scripts_.globalWork[10], c.stored) << c.difficulty;
    // The quest's record stays in the list and just its state returns to 0.
    ASSERT_NE(quests_.quests.Find(1), nullptr);
    EXPECT_EQ(quests_.quests.Find(1)->state, 0);
  }
}

}  // namespace
}  // namespace title_menu_test
