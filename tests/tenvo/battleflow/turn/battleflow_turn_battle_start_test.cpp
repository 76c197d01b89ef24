// A turn battle's start: the touched monster entered once, the joining monsters' agreement on
// their settings, the battle script's path, the first AT delays and the event battle's order.
#include "battleflow/turn/battleflow_turn_battle_start.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "datatable/manager/datatable_progress.h"
#include "support/output_capture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace battleflow_turn_start_test {
namespace {

using namespace tenvo::battle;

// The search resumes one character after each match's start, so overlapping matches count
// separately.
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// Draws handed out in order; each taken one is counted.
struct ScriptedDraws {
  std::vector<uint32_t> values;
  size_t taken = 0;
  // The returned function captures this struct by address, so the struct has to outlive it and
  // stay where it is. Sources made from one struct share the position and the counter. Past the
  // end a draw yields 0 and still counts, so taken can exceed the number of scripted values.
  std::function<uint32_t()> Source() {
    return [this] { return taken < values.size() ? values[taken++] : (++taken, 0u); };
  }
};

TEST(TurnBattleStartEntries, AContactAlreadyEnteredIsNotAddedTwiceAndAFullListRefusesANewOne) {
  // One more element than the list can hold, so that an address is left over for the refusal. Only
  // the addresses serve as entries; the zeros carry no meaning.
  int monsters[kTurnStartMaxEntries + 1] = {};
  const void* entries[kTurnStartMaxEntries] = {&monsters[0], &monsters[1]};
  uint32_t count = 2;
  EXPECT_TRUE(AddTurnStartContact(entries, &count, kTurnStartMaxEntries, &monsters[1]));
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(AddTurnStartContact(entries, &count, kTurnStartMaxEntries, &monsters[2]));
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(entries[2], &monsters[2]);

  // After this fill every slot i holds &monsters[i], which leaves the last array element as the
  // one address not entered. The refusal below therefore comes from the full list and not from a
  // duplicate.
  for (uint32_t i = count; i < kTurnStartMaxEntries; ++i) entries[i] = &monsters[i];
  count = kTurnStartMaxEntries;
  test::OutputCapture capture;
  EXPECT_FALSE(AddTurnStartContact(entries, &count, kTurnStartMaxEntries, &monsters[kTurnStartMaxEntries]));
  EXPECT_EQ(count, kTurnStartMaxEntries);
  EXPECT_NE(capture.StandardOutput().find(kMessageTurnStartEntryOverflow), std::string::npos);
}

TEST(TurnBattleStartSettings, TheFirstNonZeroValueWinsAndEachLaterDifferentOneIsLogged) {
  // m0 is all empty or zero and must decide nothing. m1 settles the script, BGM and flags but
  // leaves the AT bonus at 0, so m2's 3 settles that one.
  const TurnStartSetting settings[] = {
      {"", 0, 0, 0, "m0"},
      {"boss", 0, 7, 0x20, "m1"},
      {"boss", 3, 8, 0x20, "m2"},
      {"other", 4, 9, 0x40, "m3"},
  };
  test::OutputCapture capture;
  const TurnStartAgreement agreed = AgreeTurnStartSettings(settings, 4, nullptr);
  const std::string log = capture.StandardOutput();
  EXPECT_STREQ(agreed.scriptName, "boss");
  EXPECT_EQ(agreed.atBonusSet, 3);
  EXPECT_EQ(agreed.bgmSet, 7);
  EXPECT_EQ(agreed.flagWord, 0x20u);
  // The agreed 7 is contradicted by m2's 8 and again by m3's 9, hence two messages. m0's 0 adds
  // none.
  EXPECT_EQ(Occurrences(log, "BGMセットの指定が食い違っています"), 2u) << log;
  EXPECT_NE(log.find("BGMセットの指定が食い違っています 7 != 8。t_mon_????のm2を確認してください。"), std::string::npos);
  EXPECT_NE(log.find("ATボーナスの指定が食い違っています 3 != 4。t_mon_????のm3を確認してください。"), std::string::npos);
  EXPECT_NE(log.find("フラグが食い違っています 0x20 != 0x40。t_mon_????のm3を確認してください。"), std::string::npos);
  EXPECT_NE(log.find("戦闘設定スクリプトの指定が食い違っています boss != other。"), std::string::npos);

  // A name the script gives overrides the rows' names without a mismatch message.
  capture.Clear();
  EXPECT_STREQ(AgreeTurnStartSettings(settings, 4, "given").scriptName, "given");
  EXPECT_EQ(capture.StandardOutput().find("戦闘設定スクリプト"), std::string::npos);
}

TEST(TurnBattleStartSettings, OnlyAShortDataPathBecomesTheBattleScript) {
  struct Case {
    const char* name;
    const char* path;  // null: refused
    bool logged;
  };
  // The two strings stand on either side of the length limit: 31 characters pass and 32 are
  // refused. With "battle/" and the terminator even the longer one needs only 40 bytes of the 64
  // below, so the buffer's size is not what refuses it. The case rows keep pointers into both
  // strings, which must stay alive and unchanged through the loop.
  const std::string longest(31, 'a');
  const std::string tooLong(32, 'a');
  const Case cases[] = {
      {"b0101", "battle/b0101", false},
      {longest.c_str(), nullptr, false},
      {"", nullptr, false},
      {nullptr, nullptr, false},
      {"../x", nullptr, true},
      {"/abs", nullptr, true},
      {tooLong.c_str(), nullptr, true},
  };
  for (const Case& c : cases) {
    const std::string name = c.name != nullptr ? c.name : "(null)";
    test::OutputCapture capture;
    // The old content makes the empty-string comparison below meaningful: a refusal has to clear
    // the buffer, not merely return false.
    char path[64] = "stale";
    const bool made = MakeBattleScriptPath(c.name, path, sizeof(path));
    // This row is recognised by its pointer. Its null path does not mean a refusal; the expected
    // path is built here from the string.
    if (c.name == longest.c_str()) {
      EXPECT_TRUE(made) << name;
      EXPECT_EQ(std::string(path), "battle/" + longest);
      continue;
    }
    EXPECT_EQ(made, c.path != nullptr) << name;
    EXPECT_STREQ(path, c.path != nullptr ? c.path : "") << name;
    EXPECT_EQ(capture.StandardOutput().find("battle setting name refused") != std::string::npos, c.logged) << name;
  }
}

TEST(TurnBattleStartDelays, NoContactStartsTheFieldPlayerWithoutADrawAndTheOthersAtADraw) {
  // A draw is scaled as a fraction of 2^32 over the range, and a fixed 10 is added. 0x80000000 is
  // a half: 10 + 15 = 25. 0x40000000 is a quarter: 10 + 12.5 = 22.5.
  ScriptedDraws draws{{0x80000000u, 0x40000000u}};
  // Without the constant table the range is 10..20; a half draw lands at 15.
  EXPECT_FLOAT_EQ(DrawFirstAtDelay({true, true, false}, kTurnStartNoContact, nullptr, draws.Source()), 10.0f);
  EXPECT_EQ(draws.taken, 0u);
  EXPECT_FLOAT_EQ(DrawFirstAtDelay({false, true, false}, kTurnStartNoContact, nullptr, draws.Source()), 25.0f);
  EXPECT_FLOAT_EQ(DrawFirstAtDelay({false, false, false}, kTurnStartNoContact, nullptr, draws.Source()), 22.5f);
  EXPECT_EQ(draws.taken, 2u);
  // Without flag 0x01 the field player's chara draws as well.
  EXPECT_FLOAT_EQ(DrawFirstAtDelay({true, true, false}, 0, nullptr, draws.Source()), 20.0f);
  // Only two draws were scripted, so the third was the 0 handed out past the end: 10 + 10 = 20.
  EXPECT_EQ(draws.taken, 3u);
}

TEST(TurnBattleStartDelays, TheFlagsAndSideChooseTheConstantRow) {
  using table_test::Row;
  std::vector<Row> rows;
  // Row id, then minimum and maximum: each row's range starts at its id so the chosen row shows.
  for (int32_t id = 24; id <= 29; ++id) rows.push_back(Row().I32(0, id).I32(4, id).I32(8, id));
  auto table = table_test::BuildTable<tenvo::datatable::ConstantValueTable>(
      table_test::TableBytes({{"ConstantValue", 12, rows, {}}}));
  ASSERT_NE(table, nullptr);
  struct Case {
    uint32_t flags;
    // The second value is the side, true for the party. The third moves a touch start from row 26
    // to row 29, yet changes nothing when no flag is set.
    TurnStartDelayChara chara;
    int32_t row;
  };
  const Case cases[] = {
      {0, {false, true, false}, 24},
      {0, {false, false, false}, 24},
      {kTurnStartTouch | kTurnStartFirstStrike, {false, true, false}, 25},
      {kTurnStartTouch, {false, false, false}, 26},
      {kTurnStartFirstStrike, {false, true, false}, 27},
      {kTurnStartFirstStrike, {false, false, false}, 28},
      {kTurnStartTouch, {false, false, true}, 29},
      {0, {false, true, true}, 24},
  };
  for (const Case& c : cases) {
    ScriptedDraws draws{{12345u}};
    // Minimum and maximum are equal, so the draw cannot move the result: row 27 gives 10 + 27 = 37
    // whatever the generator returns.
    EXPECT_FLOAT_EQ(DrawFirstAtDelay(c.chara, c.flags, table.get(), draws.Source()), c.row + 10.0f)
        << c.flags << " row " << c.row;
    // An empty range still takes its draw.
    EXPECT_EQ(draws.taken, 1u);
  }
}

TEST(TurnBattleStartDelays, ATouchStartPutsAPartyCharaJustBehindTheChosenEnemy) {
  struct Case {
    std::vector<float> enemies;
    uint32_t pick;
    float expected;  // the chosen party chara's delay
  };
  // The chosen delay is an enemy's plus 0.1. Positions count from 0 in descending order and stop
  // at the last: pick 2 gives k 3, whose next position 4 falls back to 3. With two enemies both
  // picks therefore end at the 12. Without enemies the base is 0.
  const Case cases[] = {
      {{30.0f, 12.0f}, 0, 12.1f},
      {{30.0f, 12.0f}, 1, 12.1f},
      {{12.0f, 30.0f, 20.0f, 25.0f}, 0, 20.1f},  // sorted 30, 25, 20, 12: k 1 takes position 2
      {{12.0f, 30.0f, 20.0f, 25.0f}, 2, 12.1f},  // k 3 takes position 3
      {{18.0f}, 0, 18.1f},
      {{}, 0, 0.1f},
  };
  for (const Case& c : cases) {
    std::vector<float> enemies = c.enemies;
    std::vector<float*> enemyPointers;
    // The pointers refer into the local vector, so it must not grow after this loop.
    for (float& delay : enemies) enemyPointers.push_back(&delay);
    float party[3] = {40.0f, 41.0f, 42.0f};
    float* partyPointers[3] = {&party[0], &party[1], &party[2]};
    // The second draw picks the party chara: 4 modulo 3 is index 1. The case without enemies
    // relies on the first draw being taken even then, or its 0 would choose index 0.
    ScriptedDraws draws{{c.pick, 4u}};
    ApplyTouchStartDelay(enemyPointers.data(), static_cast<uint32_t>(enemies.size()), partyPointers, 3,
                         draws.Source());
    EXPECT_FLOAT_EQ(party[1], c.expected) << c.enemies.size() << " enemies, pick " << c.pick;
    EXPECT_FLOAT_EQ(party[0], 40.0f);
    EXPECT_FLOAT_EQ(party[2], 42.0f);
    // The pointer list may be reordered for the ranking, but the enemies' own delays have to stay
    // as they were.
    EXPECT_EQ(enemies, c.enemies);
  }
  // Without a party chara only the first draw is taken.
  float enemy = 5.0f;
  float* enemyPointer = &enemy;
  ScriptedDraws draws{{0u, 0u}};
  ApplyTouchStartDelay(&enemyPointer, 1, nullptr, 0, draws.Source());
  EXPECT_EQ(draws.taken, 1u);
}

TEST(TurnBattleStartOrder, EqualKeysKeepTheirListOrder) {
  const int32_t keys[] = {2, -100, 0, -1, 2, -98, 0, -1};
  uint32_t order[8] = {};
  OrderEventBattleCharas(keys, 8, order);
  // The result lists indices, not ranks: 1 comes first because keys[1] is -100, the smallest. Keys
  // compare as signed values, so the negative ones precede 0 and 2. The two -1 keys stay as 3 then
  // 7, the zeros as 2 then 6.
  const std::vector<uint32_t> expected = {1, 5, 3, 7, 2, 6, 0, 4};
  EXPECT_EQ(std::vector<uint32_t>(order, order + 8), expected);
}

}  // namespace
}  // namespace battleflow_turn_start_test
