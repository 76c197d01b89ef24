// Casting arts from the orbment page: the cost against the caster's EP, a single target and the
// whole party, the rows the cast refreshes, and the voice line naming a member brought back from
// low HP, picked by a generator seeded from the injected clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "campmenu/orbment/campmenu_orbment_arts_lists.h"
#include "campmenu/orbment/campmenu_orbment_menu.h"
#include "tenvo/campmenu/orbment/orbment_menu_fixture.h"
#include "ui/list/ui_chara_select_tab.h"
#include "ui/panels/ui_status_list.h"

namespace campmenu_orbment_cast_test {
namespace {

using orbment_menu_test::Art;
using orbment_menu_test::kDown;
using orbment_menu_test::kHero;
using orbment_menu_test::kMage;
using table_test::Row;
using tenvo::battle::Object;
using tenvo::campmenu::OrbmentMenu;

constexpr uint16_t kHealOne = 50;    // 300 HP to one member, 10 EP
constexpr uint16_t kHealAll = 51;    // 300 HP to the party, 30 EP
constexpr uint16_t kCostly = 52;     // 500 EP
constexpr uint16_t kHealEffect = 122;
constexpr uint32_t kSeed = 12345;

class OrbmentCastTest : public orbment_menu_test::OrbmentMenuFixture {
 protected:
  void SetUp() override {
    OrbmentMenuFixture::SetUp();
    for (tenvo::battle::Status* record : {&Hero(), &Mage()}) record->maxHp = 99;
  }
  std::vector<Row> Arts() const override {
    return {Art(kHealOne, "M", 10, 257, kHealEffect, 300), Art(kHealAll, "M", 30, 1, kHealEffect, 300),
            Art(kCostly, "M", 500, 257, kHealEffect, 300)};
  }
  std::vector<uint16_t> ArtIds() const override { return {kHealOne, kHealAll, kCostly}; }

  // The page on the arts sub-menu with the clock injected.
  void Open() {
    OpenOnOrbment(3, OrbmentMenu::kStateArts);
    Orbment()->SetSecondsClock([] { return kSeed; });
  }
  // Decides the art on have-arts row `row` and waits for the target choice.
  void ChooseArt(int32_t row) {
    for (int32_t i = 0; i < row; ++i) Press(kDown);
    Confirm();
    ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateTarget));
    ClearSoundEffects();
  }
  void Confirm() {
    Action(campmenu_test::kConfirm, kFresh);
    Frame();
  }
  tenvo::ui::StatusListItem* StatusRow(int32_t index) const { return Orbment()->statusList->GetRow(index); }
  std::vector<int32_t> Voice() const { return {Work(14), Work(15), Work(16), Work(17)}; }
};

TEST_F(OrbmentCastTest, TheCostIsReadFromTheCastersRecordAndPaidOnlyOnSuccess) {
  Open();
  OrbmentMenu* page = Orbment();
  // EP below the cost: refused before any effect, nothing paid.
  Mage().hp = 10;
  Hero().ep = 9;
  EXPECT_EQ(page->UseSkill(kHealOne, kMage), 2);
  EXPECT_EQ(Hero().ep, 9);
  EXPECT_EQ(Mage().hp, 10);
  EXPECT_EQ(page->UseSkill(kCostly, kMage), 2);
  // With the EP it needs: each answer, and the cost paid on success alone (10 of 10 leaves 0).
  const struct {
    const char* name;
    uint32_t skill;
    uint32_t target;
    int32_t result;
    int32_t ep;
  } cases[] = {
      {"healed", kHealOne, kMage, 0, 0},
      {"at full HP", kHealOne, kMage, 1, 10},
      {"no member", kHealOne, 0xFFFF, 3, 10},
      {"no such art", 99, kMage, 3, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Hero().ep = 10;
    EXPECT_EQ(page->UseSkill(c.skill, c.target), c.result);
    EXPECT_EQ(Hero().ep, c.ep);
  }
  EXPECT_EQ(Mage().hp, 99);
}

TEST_F(OrbmentCastTest, ASingleTargetCastOnALowMemberPaysOnceAndNamesIt) {
  Mage().hp = 19;  // 19 of 99 is low
  Hero().ep = 15;
  Open();
  OrbmentMenu* page = Orbment();
  ChooseArt(0);
  EXPECT_TRUE(page->statusList->menu->inputEnabled);
  EXPECT_TRUE(page->cursorClones.IsEmpty());
  // The caster's tab is marked while the target choice is open.
  ASSERT_NE(page->charaTab, nullptr);
  EXPECT_TRUE(page->charaTab->IsSelectedMarked());
  Press(kDown);
  ASSERT_EQ(page->statusList->menu->cursorIndex, 1);
  ClearSoundEffects();
  Confirm();
  EXPECT_EQ(page->stateMachine.depth, 1);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{1055});
  EXPECT_EQ(Voice(), (std::vector<int32_t>{kMage, 0, 0, 1}));
  EXPECT_EQ(Mage().hp, 99);
  EXPECT_EQ(Hero().ep, 5);
  Frame();
  EXPECT_EQ(page->GetState(), OrbmentMenu::kStateTarget);
  EXPECT_EQ(page->stateMachine.depth, 0);
  EXPECT_TRUE(page->statusList->menu->inputEnabled);
  // The art now costs more than the caster holds: its row greys.
  EXPECT_NE(page->haveArtsList->rows[0]->flags & tenvo::ui::ListMenuItem::kFlagGreyed, 0u);

  // Again on the mage, now at full HP: refused, nothing paid, the choice still open.
  Hero().ep = 50;
  ClearSoundEffects();
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(Hero().ep, 50);
  EXPECT_TRUE(page->statusList->menu->inputEnabled);
  EXPECT_EQ(page->GetState(), OrbmentMenu::kStateTarget);

  // Cancel goes back to the arts sub-menu with the strip's input on.
  Key(campmenu_test::kEscapeKey, kFresh);
  Frame();
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{10019, 10001}));
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateArts));
  EXPECT_TRUE(page->haveArtsList->inputEnabled);
  EXPECT_FALSE(page->charaTab->IsSelectedMarked());
}

TEST_F(OrbmentCastTest, APartyCastLiftingTwoNamesOneByTheSeededGenerator) {
  Hero().hp = 19;
  Mage().hp = 10;
  Open();
  OrbmentMenu* page = Orbment();
  ChooseArt(1);
  // A copy of the cursor over every row after the first; the list takes no input.
  EXPECT_EQ(page->cursorClones.GetCount(), 1u);
  EXPECT_EQ(page->cursorClones[0]->parent, StatusRow(1)->rowRoot);
  EXPECT_FALSE(page->statusList->menu->inputEnabled);
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{1055});
  std::mt19937 generator(kSeed);
  const int32_t lifted[2] = {kHero, kMage};
  EXPECT_EQ(Voice(), (std::vector<int32_t>{lifted[generator() % 2], 0, 0, 1}));
  EXPECT_EQ(Hero().ep, 70);
  EXPECT_EQ(Hero().hp, 99);
  EXPECT_EQ(Mage().hp, 99);
}

TEST_F(OrbmentCastTest, APartyCastLiftingNobodyStillAsksForTheVoiceAndRefreshesOnlyItsTargets) {
  Hero().hp = 20;  // 20 of 99 is not low
  Open();
  OrbmentMenu* page = Orbment();
  ChooseArt(1);
  // The mage's record changes behind its row; the cast does not touch the mage.
  Mage().ep = 3;
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{1055});
  EXPECT_EQ(Voice(), (std::vector<int32_t>{0xFFFF, 0, 0, 0}));
  EXPECT_EQ(Hero().hp, 99);
  EXPECT_FLOAT_EQ(StatusRow(0)->hpGauge.target, 99.0f);
  EXPECT_FLOAT_EQ(StatusRow(1)->epGauge.target, 100.0f);
  // Nobody to heal: refused, nothing paid, the clones stay.
  ClearSoundEffects();
  Frame();
  Confirm();
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(Hero().ep, 70);
  EXPECT_EQ(page->cursorClones.GetCount(), 1u);
  Key(campmenu_test::kEscapeKey, kFresh);
  Frame();
  ASSERT_TRUE(RunUntilPage(OrbmentMenu::kStateArts));
  EXPECT_TRUE(page->cursorClones.IsEmpty());
}

}  // namespace
}  // namespace campmenu_orbment_cast_test
