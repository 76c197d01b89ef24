// The charas that stand in the shop: who is picked from the party (the field's generator seeded),
// the places of their pattern, the preview screen's size, and a load job cancelled before it ran.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "datatable/items/datatable_shop.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/shop/shop_fixture.h"

namespace shop_menu_charas_test {
namespace {

using shop_test::Menu;
using tenvo::shop::ShopChara;
namespace shop = tools::table::shop;

class ShopCharasTest : public shop_test::ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    namespace shop = tools::table::shop;
    auto place = [](uint16_t pattern) { return table_test::Row().U16(0, pattern); };
    LoadSections(tenvo::datatable::kHolderShop,
                 {{"ShopInfo", shop::kInfoRowSize, {shop::InfoRow(shop_test::kShopId, "Village Store", 1, 100)}, {}},
                  {"ShopTypeDesc", shop::kTypeRowSize, {shop::TypeRow(1, {1, 2})}, {}},
                  {"CharaSettingInfo",
                   shop::kSettingRowSize,
                   {place(2), place(0), place(0), place(1), place(1), place(1)},
                   {}}});
  }
  // The current party of the chr ids, no flags.
  void SetParty(const std::vector<uint32_t>& ids) {
    tenvo::fieldmap::Party* party = Field().GetCurrentParty();
    ASSERT_NE(party, nullptr);
    party->count = static_cast<uint32_t>(ids.size());
    party->memberLimit = 4;
    for (uint32_t i = 0; i < ids.size(); ++i) party->entries[i] = tenvo::fieldmap::PartyMember{};
    for (uint32_t i = 0; i < ids.size(); ++i) party->entries[i].chrId = ids[i];
  }
  std::vector<uint32_t> Shown() {
    return std::vector<uint32_t>(Shop()->shownCharas.begin(), Shop()->shownCharas.end());
  }
  // The pattern all the shown charas' places belong to; -1 for none or a mix.
  int Pattern() {
    int pattern = -1;
    for (const tenvo::datatable::CharaSettingInfo* place : Shop()->charaPlaces) {
      if (pattern != -1 && pattern != place->pattern) return -2;
      pattern = place->pattern;
    }
    return pattern;
  }
  void Close() {
    Shop()->Close();
    for (int i = 0; i < 60 && !Shop()->IsFinished(); ++i) Frame();
  }
};

TEST_F(ShopCharasTest, TheMainCharasComeInADrawnOrderThenOthersAndThePatternFollowsTheCount) {
  struct Case {
    std::vector<uint32_t> party;
    std::set<std::vector<uint32_t>> allowed;
    int pattern;
    size_t places;
  };
  const Case cases[] = {
      {{0, 1, 4, 6}, {{0, 1, 4}, {0, 1, 6}, {1, 0, 4}, {1, 0, 6}}, 1, 3},
      {{0, 4, 6}, {{0, 4, 6}, {0, 6, 4}}, 1, 3},
      {{4}, {{4}}, 2, 1},
      {{1, 0}, {{0, 1}, {1, 0}}, 0, 2},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(SetParty(c.party));
    std::set<std::vector<uint32_t>> seen;
    for (uint32_t seed = 1; seed <= 16; ++seed) {
      Field().random.seed(seed);
      ASSERT_TRUE(OpenScreen()) << LogText();
      const std::vector<uint32_t> shown = Shown();
      EXPECT_EQ(c.allowed.count(shown), 1u) << c.party.size() << " seed " << seed;
      seen.insert(shown);
      EXPECT_EQ(Pattern(), c.pattern);
      EXPECT_EQ(Shop()->charaPlaces.GetCount(), c.places);
      // The shown charas, then the orbment model.
      ASSERT_EQ(Shop()->charaRecords.GetCount(), shown.size() + 1);
      EXPECT_EQ(Shop()->charaRecords[shown.size()]->chrId, Menu::kOrbmentChara);
      // The same seed draws the same.
      Field().random.seed(seed);
      Shop()->LoadCharas();
      EXPECT_EQ(Shown(), shown);
      Close();
    }
    // Every order and choice the party allows comes up.
    EXPECT_EQ(seen, c.allowed) << c.party.size();
  }
}

TEST_F(ShopCharasTest, ThePreviewScreenIsSixteenByNineWithinTheClient) {
  struct Case {
    int32_t width, height, expectedWidth, expectedHeight;
  };
  const Case cases[] = {{1920, 1200, 1920, 1080}, {2560, 1080, 1920, 1080}, {1920, 1080, 1920, 1080}, {1280, 1024, 1280, 720}};
  for (const Case& c : cases) {
    int32_t width = 0;
    int32_t height = 0;
    Menu::PreviewScreenSize(c.width, c.height, &width, &height);
    EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height;
  }
}

TEST_F(ShopCharasTest, ALoadCancelledBeforeItRanIsSkippedAndTheShopStillOpens) {
  ASSERT_NO_FATAL_FAILURE(SetParty({0, 1}));
  tenvo::LoadingThread* loading = tenvo::LoadingThread::GetRunning();
  ASSERT_NE(loading, nullptr);
  // The worker waits behind a gate until the first chara's job was cancelled.
  std::atomic<bool> gate{false};
  loading->AddJob([&gate](bool) { gate.wait(false); }, 4, 20000.0f);
  ASSERT_TRUE(OpenScreen()) << LogText();
  ASSERT_EQ(Shop()->charaRecords.GetCount(), 3u);
  ShopChara* first = Shop()->charaRecords[0];
  ASSERT_NE(first->jobId.load(), 0u);
  loading->CancelJob(first->jobId.load());
  gate.store(true);
  gate.notify_all();
  ASSERT_TRUE(RunUntil(Menu::kStateTopMenu)) << LogText();
  EXPECT_EQ(first->state.load(), ShopChara::kSkip);
  EXPECT_TRUE(Shop()->IsCharaReady(first->chrId));
  EXPECT_EQ(Shop()->FindLoadedChara(first->chrId), nullptr);
  // The jobs behind it ran: the second chara and the orbment model are loaded.
  EXPECT_EQ(Shop()->charaRecords[1]->state.load(), ShopChara::kLoaded);
  EXPECT_EQ(Shop()->charaRecords[2]->state.load(), ShopChara::kLoaded);
  // Asking again for a skipped chara loads nothing; a loaded one reloads.
  Shop()->CreateChara(first->chrId, nullptr);
  EXPECT_EQ(first->state.load(), ShopChara::kSkip);
  int reloaded = 0;
  Shop()->CreateChara(Shop()->charaRecords[1]->chrId, [&reloaded](tenvo::chara::Actor*) { ++reloaded; });
  Frame();
  Frame();
  EXPECT_EQ(reloaded, 1);
  EXPECT_EQ(Shop()->charaRecords[1]->state.load(), ShopChara::kLoaded);
  Close();
  EXPECT_TRUE(Shop()->charaRecords.IsEmpty());
}


// The voice hooks: work 10 to 12 take the open hook's shop, first and third chara, work 13 the
// guest hook's chara, work 14 and 15 the OK hook's speaker and customised flag; each answers the
// voice in work 9.
constexpr char kVoiceHooks[] = R"(function GetShopOpenVoice
  param shop
  param first
  param third
  push_local -4
  push 10
  command 0 13 2
  drop_values 2
  push_local -8
  push 11
  command 0 13 2
  drop_values 2
  push_local -12
  push 12
  command 0 13 2
  drop_values 2
  push 9
  command 0 12 1
  drop_values 1
  return
function GetShopOpenVoiceGuest
  param guest
  push_local -4
  push 13
  command 0 13 2
  drop_values 2
  push 9
  command 0 12 1
  drop_values 1
  return
function GetShopOKVoice
  param speaker
  param customized
  push_local -4
  push 14
  command 0 13 2
  drop_values 2
  push_local -8
  push 15
  command 0 13 2
  drop_values 2
  push 9
  command 0 12 1
  drop_values 1
  return
)";

class ShopVoicesTest : public ShopCharasTest {
 protected:
  std::string SystemScript() const override { return std::string(shop_test::kSystemScript) + kVoiceHooks; }
  void SetUp() override {
    ShopCharasTest::SetUp();
    for (uint32_t work = 10; work <= 15; ++work) Scripts()->SetGlobalWork(work, Int(shop_test::kUntouched));
    // No voice row: the charas stay silent, the hooks' answers are kept.
    Scripts()->SetGlobalWork(9, Int(0));
  }
};

TEST_F(ShopVoicesTest, TheScriptsAreAskedForTheOpenGuestAndOkVoices) {
  ASSERT_NO_FATAL_FAILURE(SetParty({4, 0, 1}));
  Field().random.seed(3);
  ASSERT_TRUE(OpenScreen()) << LogText();
  ASSERT_EQ(Shop()->shownCharas.GetCount(), 3u);
  EXPECT_EQ(Work(10), static_cast<int32_t>(shop_test::kShopId));
  EXPECT_EQ(Work(11), static_cast<int32_t>(Shop()->shownCharas[0]));
  EXPECT_EQ(Work(12), 4);
  EXPECT_EQ(Work(13), 4);
  // After a deal one of the two main charas is asked for its line.
  ASSERT_TRUE(RunUntil(Menu::kStateTopMenu)) << LogText();
  Shop()->PlayOkVoice(true);
  EXPECT_TRUE(Work(14) == 0 || Work(14) == 1) << Work(14);
  EXPECT_EQ(Work(15), 1);
  Close();
  // Two shown: no guest is asked, and the open hook hears no third chara.
  Scripts()->SetGlobalWork(13, Int(shop_test::kUntouched));
  ASSERT_NO_FATAL_FAILURE(SetParty({0, 1}));
  ASSERT_TRUE(OpenScreen()) << LogText();
  EXPECT_EQ(Work(12), 0xFFFF);
  EXPECT_EQ(Work(13), shop_test::kUntouched);
  EXPECT_EQ(Shop()->guestVoice, 0u);
  Close();
}

}  // namespace
}  // namespace shop_menu_charas_test
