// The condition list of a combat entity: infliction against resistance and chance conditions,
// stacking and opposite levels, the countdown and its delay, the one-turn status letter and
// regeneration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "tenvo/support/battle_rules_fixture.h"

namespace battle_condition_test {
namespace {

using tenvo::battle::ConditionEntry;
using tenvo::battle::ConditionList;
using tools::table::Row;

// The ids double as keys into the rows SetUp loads: a type used with AddCondition or AddEntry
// below has a ConditionInfo row there, and its limits and opposite come from that row.
constexpr uint32_t kPoison = 1;       // group 0, resistance index 0
constexpr uint32_t kHpRegen = 20;
constexpr uint32_t kChanceScale = 43;
constexpr uint32_t kOverdrive = 53;
constexpr uint32_t kStack = 60;       // maximum level 3
constexpr uint32_t kDown = 61;        // opposite of kUp
constexpr uint32_t kUp = 62;
// Having no ConditionTypeParam row is what makes this type useful: resistance bytes and the
// one-turn letter, which work through the group, pass it by.
constexpr uint32_t kPlain = 63;       // no group: rolled at rate 100
constexpr uint32_t kFrozen = 2;
constexpr uint32_t kStone = 3;
constexpr uint32_t kCarried = 23;
constexpr uint32_t kOwnerChrId = 1;

// Builds one 88-byte ConditionInfo row by byte offset, so the offsets must follow the table's
// layout. Levels 1 to 4 get the values 10, 20, 30, 40 from offset 28 and -1, -2, -3, -4 from
// offset 44, which lets a test tell from an entry's values which level was looked up.
Row CondRow(uint32_t id, int32_t maxLevel, uint32_t flags, int32_t turns, int32_t opposite = 0) {
  Row row;
  row.I32(0, static_cast<int32_t>(id)).Str(8, "cond" + std::to_string(id)).I32(16, maxLevel).U32(20, flags);
  row.I32(24, turns).I32(72, opposite).Flags(80, "");
  for (int32_t level = 1; level <= 4; ++level) {
    row.I32(28 + 4 * (level - 1), 10 * level).I32(44 + 4 * (level - 1), -level);
  }
  return row;
}

Row GroupRow(uint32_t type, uint8_t group) { return Row().U8(0, static_cast<uint8_t>(type)).U8(4, group); }

// Each ani call as "name" followed by " argument" per argument; each look as its mode.
std::vector<std::string>& AniCalls() {
  // The link's callbacks capture nothing and so cannot reach the fixture; they record into
  // function statics instead. These outlive a test, which is why SetUp empties all three lists.
  static std::vector<std::string> calls;
  return calls;
}
std::vector<int32_t>& Looks() {
  static std::vector<int32_t> looks;
  return looks;
}
std::vector<std::pair<uint32_t, uint32_t>>& EndedConditions() {
  static std::vector<std::pair<uint32_t, uint32_t>> ended;
  return ended;
}

// Runs a condition list on the target of the rules fixture, with small condition tables and a flow
// link that records what the list asks of the battle chara. Tests reach the list through List(),
// script random draws in draws_ and read queued results from target_.results.
class ConditionTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    RulesFixture::SetUp();
    LoadStatus("");
    Load(tenvo::datatable::kHolderConditionInfo,
         {{"ConditionInfoTableData",
           88,
           {CondRow(kPoison, 1, 2, 3), CondRow(kHpRegen, 1, 2, 3), CondRow(kChanceScale, 1, 2, 3),
            CondRow(kOverdrive, 1, 2, 3), CondRow(kStack, 3, 2, 2), CondRow(kDown, 4, 2, 3, kUp),
            CondRow(kUp, 4, 2, 3, kDown), CondRow(kPlain, 1, 2, 3), CondRow(kFrozen, 1, 2, 3),
            CondRow(kStone, 1, 2, 3), CondRow(kCarried, 1, 2, 3)},
           {}},
          {"ConditionTypeParam", 8, {GroupRow(kPoison, 0)}, {}}});
    targetStatus_.chrId = kOwnerChrId;
    // A made-up, non-null address, so that the list takes the target to have a battle chara. It
    // must never be dereferenced; the callbacks below ignore the pointer.
    target_.battleChara = reinterpret_cast<tenvo::battle::Chara*>(0x20);
    AniCalls().clear();
    Looks().clear();
    EndedConditions().clear();
    link_.charaFunction = [](tenvo::battle::Chara*, const char* name, const int32_t* args, uint32_t count) {
      std::string call = name;
      for (uint32_t i = 0; i < count; ++i) call.append(" ").append(std::to_string(args[i]));
      AniCalls().push_back(call);
      return true;
    };
    // The length of the blend is only held to the range 0 to 0.5 seconds; the tests compare the
    // modes and their order.
    link_.charaVisual = [](tenvo::battle::Chara*, int32_t mode, float seconds) {
      EXPECT_GE(seconds, 0.0f);
      EXPECT_LE(seconds, 0.5f);
      Looks().push_back(mode);
    };
    link_.conditionEnded = [](tenvo::battle::Chara*, uint32_t type, uint32_t source) {
      EndedConditions().emplace_back(type, source);
    };
    link_.charaInfo = [](const tenvo::battle::Chara*) { return tenvo::battle::CharaInfo{}; };
    tenvo::battle::InstallFlowLink(&link_);
  }
  void TearDown() override {
    // The link is a member of the fixture, so it is uninstalled before the fixture goes away;
    // otherwise the installed pointer would dangle into the next test.
    tenvo::battle::InstallFlowLink(nullptr);
    RulesFixture::TearDown();
  }
  // The owner's status row with `letters` and a poison resistance byte of `poisonRate`.
  void LoadStatus(const std::string& letters, uint8_t poisonRate = 100) {
    // The status row is found by name and not by id: the name table turns chrId 1 into "owner",
    // and the status row carries that same string. Both must agree, or the letters and resistances
    // would not reach the target.
    Load(tenvo::datatable::kHolderName,
         {{"NameTableData", sizeof(tenvo::datatable::NameTableData), {Row().U16(0, kOwnerChrId).Str(64, "owner")}, {}}});
    Row status = Row().Str(0, "owner").Flags(8, letters);
    // Thirteen resistance bytes from offset 336 start at 100, full chance. Index 0, the one
    // poison's group points to, is then overwritten with the rate under test.
    for (uint32_t index = 0; index < 13; ++index) status.U8(336 + index, 100);
    status.U8(336, poisonRate);
    Load(tenvo::datatable::kHolderStatus, {{"StatusParam", sizeof(tenvo::datatable::StatusParam), {status}, {}}});
  }
  ConditionList& List() { return target_.conditions; }
  bool HasResult(int32_t kind) const {
    for (const auto& entry : target_.results) {
      if (entry.result.kind == kind) return true;
    }
    return false;
  }

  tenvo::battle::FlowLink link_;
};

// A draw wins when it is not above the chance, so 50 passes at 50 and 51 fails. Resistance and
// condition 43 scale the chance as percentages: 100 at a rate of 50 leaves 50, which a draw of 51
// loses. A chance of 1000 is exempt, since at a rate of 1 it would shrink to 10 and lose to 99. A
// forced chance ignores condition 43 but still yields to an immune byte or overdrive.
TEST_F(ConditionTest, ChanceResistanceAndNullifiersDecideInfliction) {
  struct Case {
    const char* name;
    int32_t chance;
    uint8_t poisonRate;
    uint32_t draw;
    // As 0 stands for no such condition, the case that needs a scale with nothing left passes -1.
    int32_t scale;  // value of an active condition 43; 0 none
    bool overdrive;
    int32_t expected;  // kInflicted, kNullified or kResistedByChance
  };
  const Case cases[] = {
      {"chance 0 is 100", 0, 100, 99, 0, false, ConditionList::kInflicted},
      {"roll above the chance", 50, 100, 51, 0, false, ConditionList::kResistedByChance},
      {"roll at the chance", 50, 100, 50, 0, false, ConditionList::kInflicted},
      {"resistance halves", 100, 50, 51, 0, false, ConditionList::kResistedByChance},
      {"1000 never lost", 1000, 1, 99, 0, false, ConditionList::kInflicted},
      {"immune byte", 100, 0, 0, 0, false, ConditionList::kNullified},
      {"immune byte forced", ConditionList::kForcedChance, 0, 0, 0, false, ConditionList::kNullified},
      {"overdrive forced", ConditionList::kForcedChance, 100, 0, 0, true, ConditionList::kNullified},
      {"43 scales", 100, 100, 60, 50, false, ConditionList::kResistedByChance},
      {"forced skips 43", ConditionList::kForcedChance, 100, 60, 50, false, ConditionList::kInflicted},
      {"43 at 0 nullifies", 100, 100, 0, -1, false, ConditionList::kNullified},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadStatus("", c.poisonRate);
    List().entries.Clear();
    List().resisted.Clear();
    target_.results.Clear();
    if (c.scale != 0) List().AddEntry(nullptr, nullptr, kChanceScale, 1, 3, c.scale, 0, 0, 2);
    if (c.overdrive) List().AddEntry(nullptr, nullptr, kOverdrive, 1, 3, 0, 0, 0, 2);
    // Adding the helper entries can queue results of its own, so the list is emptied again before
    // the call under test.
    target_.results.Clear();
    draws_ = {c.draw};
    ConditionEntry* entry = List().AddCondition(&attacker_, nullptr, kPoison, 1, c.chance, 3, 0, 0, 0, 2, nullptr);
    EXPECT_EQ(entry != nullptr, c.expected == ConditionList::kInflicted);
    // Both ways of failing are noted in the resisted list, but only a nullified condition also
    // queues result 13. That is how the two are told apart here.
    EXPECT_EQ(HasResult(13), c.expected == ConditionList::kNullified);
    EXPECT_EQ(List().resisted.GetCount(), c.expected == ConditionList::kInflicted ? 0u : 1u);
  }
}

// The outcome is certain for these chances, yet one draw is consumed each time. Skipping it would
// shift every later random result in a battle.
TEST_F(ConditionTest, SureChancesStillTakeTheirDrawSoLaterDrawsKeepTheirOrder) {
  LoadStatus("");
  for (const int32_t chance : {100, 1000, ConditionList::kForcedChance}) {
    SCOPED_TRACE(chance);
    List().entries.Clear();
    drawCount_ = 0;
    draws_ = {99};
    EXPECT_NE(List().AddCondition(&attacker_, nullptr, kPoison, 1, chance, 3, 0, 0, 0, 2, nullptr), nullptr);
    EXPECT_EQ(drawCount_, 1u);
  }
}

// A bool passed as the last argument turns the call into a question. Poison is immune here, so the
// answer is resisted, and the target's entries, results and the random sequence stay as they were.
TEST_F(ConditionTest, PredictionAnswersWithoutDrawingOrAdding) {
  LoadStatus("", 0);
  bool resisted = false;
  EXPECT_EQ(List().AddCondition(nullptr, nullptr, kPoison, 1, 100, 3, 0, 0, 0, 2, &resisted), nullptr);
  EXPECT_TRUE(resisted);
  EXPECT_EQ(drawCount_, 0u);
  EXPECT_TRUE(List().entries.IsEmpty());
  EXPECT_EQ(target_.results.GetCount(), 0u);
}

TEST_F(ConditionTest, StackingReachesTheMaximumLevelAndKeepsTheLargestTurns) {
  // Three inflictions merge into one entry: the level climbs 1, 2, 3 while the turns go 2, 5, 5,
  // since the shorter 3 does not replace the 5. The values then come from the row's third level,
  // 30 and -3, and a fourth infliction cannot pass the maximum of 3.
  for (const int32_t turns : {2, 5, 3}) List().AddCondition(nullptr, nullptr, kStack, 1, 100, turns, 0, 0, 0, 2, nullptr);
  ASSERT_EQ(List().entries.GetCount(), 1u);
  const ConditionEntry& entry = List().entries[0];
  EXPECT_EQ(entry.level, 3);
  EXPECT_EQ(entry.turns, 5);
  EXPECT_EQ(entry.value, 30);
  EXPECT_EQ(entry.value2, -3);
  List().AddCondition(nullptr, nullptr, kStack, 1, 100, 1, 0, 0, 0, 2, nullptr);
  EXPECT_EQ(List().entries[0].level, 3);
}

TEST_F(ConditionTest, AnOppositeConditionAbsorbsLevels) {
  struct Case {
    int32_t oppositeLevel;
    int32_t level;
    int32_t oppositeAfter;  // 0 removed
    int32_t addedLevel;     // 0 nothing added
  };
  // Equal levels cancel out. Level 2 against 1 removes the opposite and adds the remaining 1;
  // level 1 against 2 adds nothing and lowers the opposite to 1. Level 4 against 3 leaves neither,
  // so the outcome is not simply the difference in every case.
  const Case cases[] = {{1, 1, 0, 0}, {1, 2, 0, 1}, {2, 3, 0, 1}, {3, 4, 0, 0}, {2, 1, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " against " << c.oppositeLevel);
    List().entries.Clear();
    // AddEntry puts the entry in directly, with no roll and no absorption, so the opposite starts
    // at exactly the level given.
    List().AddEntry(nullptr, nullptr, kDown, c.oppositeLevel, 3, 0, 0, 0, 2);
    ConditionEntry* added = List().AddCondition(nullptr, nullptr, kUp, c.level, 100, 3, 0, 0, 0, 2, nullptr);
    const ConditionEntry* opposite = List().FindFirst(kDown);
    EXPECT_EQ(opposite != nullptr ? opposite->level : 0, c.oppositeAfter);
    EXPECT_EQ(added != nullptr ? added->level : 0, c.addedLevel);
  }
}

TEST_F(ConditionTest, CountdownDelayExpiryAndPermanence) {
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t turns;
    std::vector<int32_t> turnsAfterEachCountdown;  // an entry at 0 goes with the following RemoveExpired
  };
  // Without kPhaseNoDelay the first countdown only uses up the delay, so one turn reads 1 and then
  // 0. A count of 255 or the permanent flag keeps the turns from falling at all.
  const Case cases[] = {
      {"no delay", 2 | ConditionList::kPhaseNoDelay, 1, {0}},
      {"delay first", 2, 1, {1, 0}},
      {"two turns", 2 | ConditionList::kPhaseNoDelay, 2, {1, 0}},
      {"255 permanent", 2 | ConditionList::kPhaseNoDelay, 255, {255, 255}},
      {"flag permanent", 2 | ConditionList::kPhaseNoDelay | ConditionList::kPhasePermanent, 4, {4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List().entries.Clear();
    ASSERT_NE(List().AddEntry(nullptr, nullptr, kPlain, 1, c.turns, 0, 0, 0, c.flags), nullptr);
    for (const int32_t expected : c.turnsAfterEachCountdown) {
      // The battle chara clears the counted bit at the start of its owner's turn.
      for (ConditionEntry& entry : List().entries) entry.flags &= ~ConditionEntry::kCounted;
      List().CountDown(2, 0);
      // Reaching 0 does not remove an entry: CountDown leaves it in the list and RemoveExpired
      // takes it out, so the turns can still be read in between.
      ASSERT_NE(List().FindFirst(kPlain), nullptr);
      EXPECT_EQ(List().FindFirst(kPlain)->turns, expected);
      List().RemoveExpired(0);
      EXPECT_EQ(List().FindFirst(kPlain) != nullptr, expected != 0);
    }
  }
  // A mask the entry does not carry, or a second countdown in the same turn, leaves it alone.
  List().entries.Clear();
  List().AddEntry(nullptr, nullptr, kPlain, 1, 3, 0, 0, 0, 2 | ConditionList::kPhaseNoDelay);
  List().CountDown(4, 0);
  EXPECT_EQ(List().entries[0].turns, 3);
  // The first call marks the entry as counted and takes 3 to 2. The second finds the mark still
  // set, because nothing has cleared it as the loop above does, and changes nothing.
  List().CountDown(2, 0);
  List().CountDown(2, 0);
  EXPECT_EQ(List().entries[0].turns, 2);
}

// The letter cuts the 5 turns of poison to 1 because poison belongs to a group. The plain
// condition has none and keeps its 5. Each infliction uses one of the two scripted draws.
TEST_F(ConditionTest, TheOneTurnLetterShortensGroupedConditions) {
  LoadStatus("O");
  draws_ = {0, 0};
  ASSERT_NE(List().AddCondition(nullptr, nullptr, kPoison, 1, 100, 5, 0, 0, 0, 2, nullptr), nullptr);
  ASSERT_NE(List().AddCondition(nullptr, nullptr, kPlain, 1, 100, 5, 0, 0, 0, 2, nullptr), nullptr);
  EXPECT_EQ(List().FindFirst(kPoison)->turns, 1);
  EXPECT_EQ(List().FindFirst(kPlain)->turns, 5);
}

TEST_F(ConditionTest, RegenerationHealsOnceTheConditionIsNoLongerNew) {
  targetStatus_.hp = 500;
  List().AddEntry(nullptr, nullptr, kHpRegen, 1, 3, 10, 0, 0, 2);
  EXPECT_TRUE(HasResult(43));
  target_.results.Clear();
  // The entry is still new, so this call heals nothing. The countdown that follows ends its
  // newness, and the same call then raises HP from 500 to 600.
  List().ApplyRegeneration(2, 0);
  EXPECT_EQ(targetStatus_.hp, 500);
  List().CountDown(2, 0);
  List().ApplyRegeneration(2, 0);
  EXPECT_EQ(targetStatus_.hp, 600);
  ASSERT_EQ(target_.results.GetCount(), 1u);
  EXPECT_EQ(target_.results[0].result.kind, tenvo::battle::DamageResult::kKindHpRecovery);
  EXPECT_EQ(target_.results[0].result.value, 100);
  EXPECT_NE(std::find(AniCalls().begin(), AniCalls().end(), "btlcom.AniBtlRegene 0"), AniCalls().end());
}

// Type 6 bars the owner from joining an action but leaves its turn, while type 23 takes the turn
// as well. The move modifier sums over conditions: 2 from type 32 and -3 from type 12 make -1.
TEST_F(ConditionTest, TurnAndJoinPredicatesAndMoveModifier) {
  EXPECT_TRUE(List().CanTakeTurn());
  List().Add(6, 100, 3, 0);
  EXPECT_TRUE(List().CanTakeTurn());
  EXPECT_FALSE(List().CanJoinAction());
  List().Add(32, 100, 3, 2);
  List().Add(12, 100, 3, 0)->value2 = -3;
  EXPECT_EQ(List().GetMoveModifier(), -1);
  List().Add(23, 100, 3, 0);
  EXPECT_FALSE(List().CanTakeTurn());
  EXPECT_FALSE(List().LacksType23());
}

// Looks are sent in the order model, material, animation. When several stopping conditions are
// active one look wins: carried over stone, stone over frozen.
TEST_F(ConditionTest, VisualsFollowTheStoppingConditions) {
  using tenvo::battle::CharaLook;
  struct Case {
    const char* name;
    std::vector<uint32_t> types;
    std::vector<int32_t> looks;
  };
  const Case cases[] = {
      {"none", {kPlain}, {tenvo::battle::kLookUnfrozenModel, tenvo::battle::kLookMaterialNone, tenvo::battle::kLookAnimationRun}},
      {"frozen", {kFrozen}, {tenvo::battle::kLookUnfrozenModel, tenvo::battle::kLookMaterialIce, tenvo::battle::kLookAnimationStop}},
      {"stone over frozen", {kFrozen, kStone}, {tenvo::battle::kLookUnfrozenModel, tenvo::battle::kLookMaterialStone, tenvo::battle::kLookAnimationStop}},
      {"carried over stone", {kStone, kCarried}, {tenvo::battle::kLookFrozenModel, tenvo::battle::kLookMaterialNone, tenvo::battle::kLookAnimationRun}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    List().entries.Clear();
    for (const uint32_t type : c.types) List().AddEntry(nullptr, nullptr, type, 1, 3, 0, 0, 0, 2);
    AniCalls().clear();
    Looks().clear();
    List().UpdateVisuals();
    EXPECT_EQ(Looks(), c.looks);
    ASSERT_FALSE(AniCalls().empty());
    EXPECT_EQ(AniCalls().front(), "btlcom.AniBtlConditionReset");
    // Every entry plays its effect with type, level, previous level and newness.
    EXPECT_EQ(AniCalls()[1], "btlcom.AniBtlConditionEffect " + std::to_string(c.types[0]) + " 1 0 1");
    EXPECT_EQ(List().changed, 0);
    Looks().clear();
    // The first update cleared the changed mark, so a second one with no change in between sends
    // no looks.
    List().UpdateVisuals();
    EXPECT_TRUE(Looks().empty());
  }
  Looks().clear();
  // Reset sends the neutral looks in the reverse order of an update: animation, material, then
  // model.
  List().Reset();
  EXPECT_EQ(Looks(), (std::vector<int32_t>{tenvo::battle::kLookAnimationRun, tenvo::battle::kLookMaterialNone,
                                           tenvo::battle::kLookUnfrozenModel}));
}

TEST_F(ConditionTest, EndingAConditionTellsTheBattleCharaAndPlaysTheEndEffect) {
  // The source passed on when a condition ends is the chrId of whoever inflicted it, so the
  // attacker gets an id that can be recognised.
  attackerStatus_.chrId = 7;
  for (const uint32_t type : {kFrozen, kCarried, kPlain}) {
    SCOPED_TRACE(type);
    EndedConditions().clear();
    AniCalls().clear();
    List().AddEntry(&attacker_, nullptr, type, 1, 3, 0, 0, 0, 2);
    ASSERT_TRUE(List().Remove(type, true));
    EXPECT_EQ(List().FindFirst(type), nullptr);
    // Only the stopping and carrying conditions are the battle chara's business.
    const std::vector<std::pair<uint32_t, uint32_t>> expected =
        type == kPlain ? std::vector<std::pair<uint32_t, uint32_t>>{}
                       : std::vector<std::pair<uint32_t, uint32_t>>{{type, 7u}};
    EXPECT_EQ(EndedConditions(), expected);
    EXPECT_NE(std::find(AniCalls().begin(), AniCalls().end(), "btlcom.AniBtlConditionEndEffect " + std::to_string(type)),
              AniCalls().end());
  }
  // The loop's last pass already removed the plain condition, so there is nothing left to end and
  // Remove says so.
  EXPECT_FALSE(List().Remove(kPlain, true));
}

}  // namespace
}  // namespace battle_condition_test
