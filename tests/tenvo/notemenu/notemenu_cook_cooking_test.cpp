// The cooking page's cooking: the draws by aptitude with a fixed seed, the stock's room in the
// maximum count, the save data's change and the capped counters, the result window's rows, the
// first-cooking bonus and support level-up messages, the scene's skip and, over the sample
// content, the known dish cooked once.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "notemenu/notemenu_cook_note.h"
#include "notemenu/notemenu_note_menu.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "ui/list/ui_item_size.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/staging/ui_fade_manager.h"
#include "tenvo/notemenu/notemenu_cook_fixture.h"

namespace notemenu_cook_cooking_test {
namespace {

using tenvo::notemenu::CookNote;
using tenvo::notemenu::NoteMenu;
using namespace notemenu_test;

// Seeds whose first two draws are the rolls 70, 71 and 30, 31.
constexpr uint32_t kSeedRolls70And71 = 5037;
constexpr uint32_t kSeedRolls30And31 = 34965;
// Leaves the page's seed to the field's generator.
constexpr uint32_t kFieldsGenerator = 0xFFFFFFFFu;

// The cooking scene runs until work 6 is 0 and writes its cook to work 3; a voice writes its kind
// to work 0.
constexpr char kCookScript[] = R"(function CookPlay
  param chara
  push_local -4
  push 3
  command 0 13 2
  drop_values 2
cook_wait:
  push 6
  command 0 12 1
  drop_values 1
  push_reg 0
  push 0
  gt
  jump_if_false cook_end
  push 1
  command 0 7 1
  drop_values 1
  jump cook_wait
cook_end:
  drop_values 1
  return
function PlayCookVoice
  param chara
  param kind
  push_local -8
  push 0
  command 0 13 2
  drop_values 2
  drop_values 2
  return
)";

// The page's bottom level has Main requested: the cooking and its messages are over.
bool AsksForMain(const CookNote* page) {
  return page->GetMachine().depth == 0 && page->GetMachine().GetRequestedState() == CookNote::kStateMain;
}

class CookingTest : public CookFixture {
 protected:
  void SetUp() override {
    CookFixture::SetUp();
    tenvo::ui::Manager::SetInstance(&gameUi_);
    Scripts()->application.speedOverride = speed_;
    LoadSoundEffects({40385, 40427, 40364});
  }
  void TearDown() override {
    // The page ends a running skip as it goes.
    notebook_.reset();
    Scripts()->application.speedOverride = nullptr;
    tenvo::ui::Manager::SetInstance(nullptr);
    CookFixture::TearDown();
  }
  // From Main over the cursor's dish: the cook `cook` (after the first), a count, the cooking.
  void StartCooking(int32_t cook, uint32_t count, uint32_t seed) {
    if (seed != kFieldsGenerator) Page()->seedSource = [seed] { return seed; };
    Decide();
    ASSERT_EQ(Page()->GetState(), CookNote::kStateSelectCook);
    for (int32_t i = 0; i < cook; ++i) Press(260);
    Decide();
    ASSERT_EQ(Page()->GetState(), CookNote::kStateSelectCount);
    Page()->GetCountInput()->value = count;
    Action(20, kFresh);
    Frame();
  }
  // Confirms, one a frame, until the page has asked for Main again (a confirm in Main's first
  // frame would be the list's decide), then a frame to enter it.
  void ConfirmUntilMain(int limit = 30) {
    for (int i = 0; i < limit && !AsksForMain(Page()); ++i) {
      Action(20, kFresh);
      Frame();
    }
    Frame();
    ASSERT_EQ(Page()->GetState(), CookNote::kStateMain);
  }
  // A cooking from the first frame of Main to Main again.
  CookNote::CookResult Cook(int32_t cook, uint32_t count, uint32_t seed) {
    StartCooking(cook, count, seed);
    Frame(2);
    EXPECT_EQ(Page()->GetState(), CookNote::kStateResult);
    const CookNote::CookResult result = Page()->GetResult();
    ConfirmUntilMain();
    return result;
  }
  uint32_t Count(uint32_t item) { return save_->GetItemCount(item); }
  // The message window's texts as they change, frame by frame, until the page is back in Main.
  std::vector<std::string> MessagesUntilMain(int limit = 30) {
    std::vector<std::string> texts;
    for (int i = 0; i < limit && Page()->GetState() != CookNote::kStateMain; ++i) {
      Frame();
      const tenvo::ui::Message* message = gameUi_.FindMessage();
      const std::string text = message != nullptr ? message->GetText() : "";
      if (!text.empty() && (texts.empty() || texts.back() != text)) texts.push_back(text);
    }
    return texts;
  }

  tenvo::ui::Manager gameUi_;
  float speed_[4] = {-1.0f, -1.0f, -1.0f, 0.0f};
};

TEST_F(CookingTest, TheDrawsFollowTheCooksAptitude) {
  struct Case {
    uint8_t aptitude;
    uint32_t seed;
    uint32_t specialty, success, failure;
  };
  // 70 is a skilled cook's last success, 30 a normal cook's.
  for (const Case& c : {Case{1, kSeedRolls70And71, 0, 1, 1}, Case{0, kSeedRolls30And31, 0, 1, 1},
                        Case{0, kSeedRolls70And71, 0, 0, 2}}) {
    SCOPED_TRACE(testing::Message() << "aptitude " << int{c.aptitude} << " seed " << c.seed);
    LoadCooking({0, 1}, {0}, {{1, 11, 14, 0, {c.aptitude}, {{501, 1}}}});
    Know({11});
    Give(501, 2);
    Open(11);
    const CookNote::CookResult result = Cook(0, 2, c.seed);
    EXPECT_EQ(result.specialty, c.specialty);
    EXPECT_EQ(result.success, c.success);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(Count(11), c.success);
    EXPECT_EQ(Count(14), c.failure);
    notebook_.reset();
    save_->SetItemCount(11, 0);
    save_->SetItemCount(14, 0);
  }
}

// Without a fixed seed the batch is seeded by one draw of the field's generator, which a recorded
// play seeds: the same generator state cooks the same batch.
TEST_F(CookingTest, TheFieldsGeneratorSeedsTheBatch) {
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 0, {0}, {{501, 1}}}});
  Know({11});
  Give(501, 24);
  std::mt19937 reference(7);
  const uint32_t expectedSeed = reference();
  CookNote::CookResult results[3];
  for (uint32_t run = 0; run < 3; ++run) {
    Field().random.seed(7);
    Open(11);
    results[run] = Cook(0, 8, run < 2 ? kFieldsGenerator : expectedSeed);
    if (run < 2) {
      EXPECT_EQ(Field().random(), reference()) << "one draw per batch";
    }
    reference.seed(7);
    reference();
    notebook_.reset();
  }
  for (const CookNote::CookResult& result : results) {
    EXPECT_EQ(result.success + result.failure, 8u);
    EXPECT_EQ(result.success, results[2].success);
  }
  EXPECT_GT(results[2].success, 0u);
  EXPECT_GT(results[2].failure, 0u);
}

TEST_F(CookingTest, ASpecialtyCookMakesTheUnknownSpecialtyOnceThenOnlyTheDish) {
  // The second cook is the specialist.
  LoadCooking({0, 1}, {0, 1}, {{1, 11, 14, 12, {0, 2}, {{501, 1}}}});
  Know({11});
  Give(501, 6);
  Open(11);
  CookNote::CookResult result = Cook(1, 3, 1);
  EXPECT_EQ(result.specialty, 1u);
  EXPECT_EQ(result.success, 2u);
  EXPECT_EQ(result.failure, 0u);
  EXPECT_EQ(Count(12), 1u);
  EXPECT_EQ(Count(11), 2u);
  EXPECT_TRUE(save_->IsItemCooked(12));
  EXPECT_TRUE(save_->IsItemFirstCookDone(12));
  result = Cook(1, 3, 1);
  EXPECT_EQ(result.specialty, 0u);
  EXPECT_EQ(result.success, 3u);
  EXPECT_EQ(Count(12), 1u);
  EXPECT_EQ(Count(11), 5u);
  EXPECT_EQ(Count(501), 0u);
}

TEST_F(CookingTest, TheCountersAreCappedAndOnlyTheTwoCooksHaveTheirOwn) {
  // A specialist without a specialty dish always succeeds.
  LoadCooking({0, 1}, {0, 5}, {{1, 11, 14, 0, {2, 0}, {{501, 1}}}});
  Know({11});
  Give(501, 22);
  for (uint32_t work : {183u, 184u, 185u, 186u}) Scripts()->SetGlobalWork(work, Int(99990));
  Open(11);
  Cook(0, 20, 1);
  EXPECT_EQ(Work(183), 99999);
  EXPECT_EQ(Work(184), 99990);
  EXPECT_EQ(Work(185), 99999);
  EXPECT_EQ(Work(186), 99990);
  for (uint32_t work : {183u, 184u, 185u, 186u}) Scripts()->SetGlobalWork(work, Int(0));
  // Chara 5 cooks normally: two draws, the counters of the made and the failed move.
  Cook(1, 2, kSeedRolls30And31);
  EXPECT_EQ(Work(183), 1);
  EXPECT_EQ(Work(184), 1);
  EXPECT_EQ(Work(185), 0);
  EXPECT_EQ(Work(186), 0);
}

TEST_F(CookingTest, TheMaximumKeepsWithinTheStocksRoom) {
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 0, {0}, {{60, 2}}}});
  Know({11});
  Give(60, 9);
  Give(11, 98);
  CookNote* page = Open(11);
  EXPECT_EQ(page->GetMaxCookCount(11), 1u);
  StartCooking(0, 1, kSeedRolls70And71);
  EXPECT_EQ(page->GetCountInput()->maximum, 1u);
  Frame(2);
  ConfirmUntilMain();
  EXPECT_EQ(Count(60), 7u);
  EXPECT_EQ(Count(11) - 98 + Count(14), 1u);
}

TEST_F(CookingTest, AFullFailureStockOrAFullUnknownSpecialtyStopsTheCount) {
  LoadCooking({0, 1}, {0, 1}, {{1, 11, 14, 12, {0, 2}, {{60, 1}}}}, {{14, 5}, {12, 1}});
  Know({11});
  Give(60, 9);
  Give(14, 5);
  Give(12, 1);
  CookNote* page = Open(11);
  // The normal cook may fail into a full stock; the specialist may make the unknown specialty.
  EXPECT_EQ(page->GetMaxCookCount(11), 0u);
  Decide();
  Press(260);
  ASSERT_EQ(page->GetSelectedCook(), 1);
  EXPECT_EQ(page->GetMaxCookCount(11), 0u);
  Know({12});
  EXPECT_EQ(page->GetMaxCookCount(11), 9u);
}

TEST_F(CookingTest, TheResultWindowShowsOneRowPerOutcomeSizedToThem) {
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 12, {0}, {{501, 1}}}});
  Know({11});
  Give(501, 1);
  CookNote* page = Open(11);
  CookNote::ResultWindow* window = page->GetResultWindow();
  ASSERT_NE(window, nullptr);
  const tenvo::datatable::NoteCookItem* row = tenvo::notemenu::GetNoteTable()->FindCookItem(11);
  ASSERT_NE(row, nullptr);
  vrx::ui::Item* frame = tenvo::notemenu::NoteChild(window->root, "window");
  ASSERT_NE(frame, nullptr);
  const float y = window->templateAt.y;
  struct Case {
    CookNote::CookResult result;
    uint32_t shown;
    float height;
  };
  for (const Case& c : {Case{{0, 2, 0}, 1, 170.0f}, Case{{0, 1, 1}, 2, 210.0f}, Case{{1, 1, 1}, 3, 280.0f}}) {
    window->Show(c.result, *row);
    EXPECT_EQ(window->shown, c.shown);
    EXPECT_FLOAT_EQ(tenvo::ui::GetItemHeight(frame), c.height);
    EXPECT_FLOAT_EQ(window->sendIcon->translation.current.y, frame->translation.current.y + c.height - 25.0f);
  }
  // All three: the rows stand 45 apart and only the first shows until confirmed.
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(window->GetRow(i)->translation.current.y, y + 45.0f * static_cast<float>(i));
  }
  EXPECT_FALSE(window->GetRow(0)->IsHidden());
  EXPECT_TRUE(window->GetRow(1)->IsHidden());
  window->RevealNext();
  EXPECT_FALSE(window->GetRow(1)->IsHidden());
  EXPECT_TRUE(window->GetRow(2)->IsHidden());
}

TEST_F(CookingTest, EachRowIsRevealedWithItsVoice) {
  LoadHooks(kCookScript);
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 0, {0}, {{501, 1}}}});
  Know({11});
  Give(501, 2);
  Open(11);
  StartCooking(0, 2, kSeedRolls30And31);
  Frame(3);
  ASSERT_EQ(Page()->GetState(), CookNote::kStateResult);
  // The success row with its voice; the failure's on confirm.
  EXPECT_EQ(Work(0), 1);
  Action(20, kFresh);
  Frame();
  EXPECT_EQ(Work(0), 4);
  ConfirmUntilMain();
}

TEST_F(CookingTest, AFirstCookingAnnouncesItsBonusAndEachSupportLevelItRaises) {
  LoadTexts({{"TXT_NOTE_COOK_BONUS_BSN4PS0", "+%d support"}, {"TXT_NOTE_COOK_SUPPORT_LV_UP", "[%s:%s]"}});
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 0, {2}, {{501, 1}}, 40, 100}}, {}, {2, 1, 3});
  // Chara 2 reaches its level 2 at 50 points, chara 1 at 100; chara 3 is not in the party.
  auto level = [](uint16_t chr, uint8_t lv, int32_t points, uint8_t ability) {
    return table_test::Row().U16(0, chr).U8(2, lv).I32(4, points).U8(8, ability).U8(11, 0);
  };
  LoadSections(tenvo::datatable::kHolderSupportAbility,
               {{"SupportAbilityParam", 64,
                 {table_test::Row().U8(0, 7).Str(40, "").Str(48, "Guard \t\n").Str(56, ""),
                  table_test::Row().U8(0, 8).Str(40, "").Str(48, "Rally").Str(56, "")},
                 {}},
                {"SupportLevelData", 12,
                 {level(1, 1, 0, 0), level(1, 2, 100, 7), level(2, 1, 0, 0), level(2, 2, 50, 8), level(3, 1, 0, 0),
                  level(3, 2, 10, 8)},
                 {}}});
  tenvo::fieldmap::Party* party = Field().GetCurrentParty();
  ASSERT_NE(party, nullptr);
  for (uint16_t chr : {1, 2}) ASSERT_TRUE(party->Join(chr, 0));
  for (uint16_t chr : {1, 2, 3}) save_->roster[chr].chrId = chr;
  Know({11});
  Give(501, 1);
  Open(11);
  StartCooking(0, 1, 1);
  Frame(2);
  ASSERT_EQ(Page()->GetState(), CookNote::kStateResult);
  Action(20, kFresh);
  Frame();
  // The bonus, then the level-ups in the bonus characters' order, then Main.
  const std::vector<std::string> texts = MessagesUntilMain();
  EXPECT_EQ(texts, (std::vector<std::string>{"+100 support\n", "[:Rally]", "[:Guard]"}));
  EXPECT_EQ(Page()->GetState(), CookNote::kStateMain);
  // The bonus reaches every bonus character, each up to its last level's points.
  EXPECT_EQ(save_->FindCharaRecord(1)->supportPoints, 100);
  EXPECT_EQ(save_->FindCharaRecord(2)->supportPoints, 50);
  EXPECT_EQ(save_->FindCharaRecord(3)->supportPoints, 10);
  EXPECT_TRUE(save_->IsItemFirstCookDone(11));
  EXPECT_EQ(Count(11), 1u);
  EXPECT_EQ(Count(501), 0u);
}

TEST_F(CookingTest, ABonusTextIsAFormatOfItsOneNumber) {
  LoadTexts({{"TXT_NOTE_COOK_BONUS_FA9SXV8", "%s%n"}, {"TXT_NOTE_COOK_BONUS_BIWR5LY", "STR +%d"}});
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 12, {2}, {{501, 1}}, 30, 5}, {1, 12, 14, 0, {0}, {{501, 1}}, 31, 2}});
  Know({11});
  Give(501, 2);
  Open(11);
  StartCooking(0, 2, 1);
  Frame(2);
  // Two rows: the second revealed, then the window closed.
  for (int i = 0; i < 2; ++i) {
    Action(20, kFresh);
    Frame();
  }
  // The specialty's line first; a text whose conversions do not fit prints as it stands.
  EXPECT_EQ(MessagesUntilMain(), (std::vector<std::string>{"STR +2\n%s%n\n"}));
}

TEST_F(CookingTest, ASkipWhitensRunsFastAndEndsWithTheScene) {
  tenvo::FadeManager fades;
  tenvo::FadeManager::SetInstance(&fades);
  fades.Initialize();
  LoadHooks(kCookScript);
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 0, {2}, {{501, 1}}}});
  Know({11});
  Give(501, 2);
  Open(11);
  Scripts()->SetGlobalWork(6, Int(1));
  StartCooking(0, 1, 1);
  Frame(2);
  ASSERT_EQ(Page()->GetState(), CookNote::kStateCook);
  EXPECT_EQ(Work(3), 0);
  Action(20, kFresh);
  Frame(2);
  ASSERT_EQ(Page()->GetSkip().GetState(), CookNote::SkipControl::kFlash);
  vrx::ui::Sprite* white = fades.layers[1].sprite;
  ASSERT_NE(white, nullptr);
  EXPECT_FLOAT_EQ(white->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(white->alpha.duration, 0.3f);
  Frame(24);
  ASSERT_EQ(Page()->GetSkip().GetState(), CookNote::SkipControl::kFastForward);
  EXPECT_EQ(std::vector<float>(speed_, speed_ + 4), (std::vector<float>{50.0f, 50.0f, 50.0f, 0.0f}));
  Frame(3);
  EXPECT_FLOAT_EQ(speed_[2], 50.0f);
  // The scene ends: the speed comes back and the white fades out.
  Scripts()->SetGlobalWork(6, Int(0));
  Frame(3);
  EXPECT_EQ(Page()->GetState(), CookNote::kStateResult);
  EXPECT_EQ(std::vector<float>(speed_, speed_ + 4), (std::vector<float>{-1.0f, -1.0f, -1.0f, 0.0f}));
  EXPECT_FLOAT_EQ(white->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(white->alpha.duration, 0.3f);
  ConfirmUntilMain();
  EXPECT_EQ(Count(11), 1u);
  notebook_.reset();
  tenvo::FadeManager::SetInstance(nullptr);
}

TEST_F(CookingTest, LeavingMidSkipRestoresTheSpeedAndADrawnBatchIsAppliedOnce) {
  LoadHooks(kCookScript);
  LoadCooking({0, 1}, {0}, {{1, 11, 14, 0, {2}, {{501, 1}}}});
  Know({11});
  Give(501, 4);
  // The page closed mid-skip, and the notebook deleted mid-skip.
  for (bool deleteNotebook : {false, true}) {
    SCOPED_TRACE(deleteNotebook ? "notebook deleted" : "page closed");
    Open(11);
    Scripts()->SetGlobalWork(6, Int(1));
    StartCooking(0, 1, 1);
    Frame(2);
    Action(20, kFresh);
    Frame(4);
    ASSERT_EQ(Page()->GetSkip().GetState(), CookNote::SkipControl::kFastForward);
    ASSERT_FLOAT_EQ(speed_[2], 50.0f);
    if (deleteNotebook) {
      notebook_.reset();
    } else {
      Page()->Close();
      EXPECT_FALSE(Page()->GetSkip().IsSkipping());
      EXPECT_TRUE(RunUntilClosed<CookNote>());
    }
    EXPECT_FLOAT_EQ(speed_[2], -1.0f);
    // Nothing was drawn: nothing is taken.
    EXPECT_EQ(Count(501), 4u);
    EXPECT_EQ(Count(11), 0u);
    notebook_.reset();
  }
  // A batch shown in the result and left is applied once.
  Scripts()->SetGlobalWork(6, Int(0));
  for (bool deleteNotebook : {false, true}) {
    SCOPED_TRACE(deleteNotebook ? "notebook deleted" : "page closed");
    Open(11);
    StartCooking(0, 1, 1);
    Frame(3);
    ASSERT_EQ(Page()->GetState(), CookNote::kStateResult);
    if (deleteNotebook) {
      notebook_.reset();
    } else {
      Page()->Close();
      EXPECT_TRUE(RunUntilClosed<CookNote>());
      notebook_.reset();
    }
  }
  EXPECT_EQ(Count(501), 2u);
  EXPECT_EQ(Count(11), 2u);
}

class CookingContentTest : public NoteContentFixture {};

TEST_F(CookingContentTest, TheSampleDishIsCookedOnceFromThePage) {
  scripts_->SetScenarioFlag(65);
  save_->SetItemCooked(611);
  ASSERT_TRUE(save_->AddItem(621, 4));
  ASSERT_TRUE(save_->AddItem(623, 3));
  for (uint32_t work : {183u, 184u, 185u, 186u}) Scripts()->SetGlobalWork(work, Int(0));
  ASSERT_TRUE(Field().OpenNoteMenu(NoteMenu::kTypeCook, 611));
  CookNote* page = RunUntilFieldPage<CookNote>();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->GetList()->GetCursorRow()->dishId, 611u);
  auto confirm = [this] {
    Action(20, kFresh);
    for (int i = 0; i < 3; ++i) FieldFrame();
  };
  confirm();
  ASSERT_EQ(page->GetState(), CookNote::kStateSelectCook);
  confirm();
  ASSERT_EQ(page->GetState(), CookNote::kStateSelectCount);
  for (int i = 0; i < 40 && !AsksForMain(page); ++i) {
    Action(20, kFresh);
    FieldFrame();
  }
  FieldFrame();
  ASSERT_EQ(page->GetState(), CookNote::kStateMain);
  EXPECT_EQ(save_->GetItemCount(621), 3u);
  EXPECT_EQ(save_->GetItemCount(623), 2u);
  EXPECT_EQ(save_->GetItemCount(611) + save_->GetItemCount(614), 1u);
  EXPECT_EQ(Work(183) + Work(184), 1);
  EXPECT_EQ(Work(185), 1);
  EXPECT_TRUE(CloseToTheField());
}

}  // namespace
}  // namespace notemenu_cook_cooking_test
