#include "battleflow/audio/battleflow_battle_music.h"

#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/field/battle_field_battle.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "tenvo/sound/sound_music_fixture.h"
#include "tenvo/support/field/stand_in_monster.h"

namespace battleflow_battle_music_test {
namespace {

using sound_music_fixture::Calls;
using sound_music_fixture::GameMusicTest;
using tenvo::battle::BattleMusicChoice;
using tenvo::battle::Manager;
using tenvo::sound::BGMSet;
using tenvo::sound::Music;

using BattleMusicTest = GameMusicTest;

// The battle keeps the map music as the game music holds it, through the hook the game installs.
TEST_F(BattleMusicTest, TheInstalledHookReadsThePublishedMapMusic) {
  tenvo::battle::InstallBattleMusic();
  Manager::SavedMusicState state;
  EXPECT_FALSE(Manager::readMapMusic(&state));  // no music published
  Music::SetInstance(&music);
  music.PlayMapBGM(BGMSet{{5, 7, 0}, 41}, 1, 0.0f, 0);
  ASSERT_TRUE(Manager::readMapMusic(&state));
  EXPECT_EQ(state.ids[0], 5u);
  EXPECT_EQ(state.ids[1], 7u);
  EXPECT_EQ(state.ids[2], 0u);
  EXPECT_EQ(state.priority, 41u);
  EXPECT_EQ(state.variant, 1);
  EXPECT_FALSE(state.IsEmpty());
  // Without music the record reads as empty.
  music.StopMapBGM(0.0f);
  ASSERT_TRUE(Manager::readMapMusic(&state));
  EXPECT_TRUE(state.IsEmpty());
  Music::SetInstance(nullptr);
  tenvo::battle::RemoveBattleMusic();
  EXPECT_EQ(Manager::readMapMusic, nullptr);
}

TEST_F(BattleMusicTest, TheFieldBattleMusicIsTheMapMusicElseTheFirstBattleSet) {
  EXPECT_EQ(tenvo::battle::GetFieldBattleMusic(music).tracks[1], 7);  // the table's first battle set
  EXPECT_EQ(tenvo::battle::GetFieldBattleMusic(music).extra, 77);
  music.PlayMapBGM(BGMSet{{6, 1, 0}, 12}, 0, 0.0f, 0);
  EXPECT_EQ(tenvo::battle::GetFieldBattleMusic(music).tracks[0], 6);
  EXPECT_EQ(tenvo::battle::GetFieldBattleMusic(music).extra, 12);
}

// Each case starts from the map music {6, 1, 7} at variant 0 (or from silence).
TEST_F(BattleMusicTest, ABattleTurnPicksItsSetAndVariantWithTheGivenFade) {
  struct Case {
    const char* name;
    bool mapMusic;
    BattleMusicChoice choice;
    int32_t variant;  // the variant after the update, -1 none
    int32_t extra;    // the set's extra word after it
  };
  flags.SetScenarioFlag(90);  // the battle set 3 {5, 7, 8} / 77 may play
  const Case cases[] = {
      {"map music goes to variant 1", true, {}, 1, 12},
      {"the monsters' set", true, {3, false, false, false}, 1, 77},
      {"an unknown monster set falls back", true, {4, false, false, false}, 1, 12},
      {"pinch", true, {0, false, false, true}, 2, 12},
      {"pinch held", true, {0, false, true, true}, 1, 12},
      {"silence: the first battle set", false, {}, 1, 77},
      {"silence with the field music held", false, {0, true, false, false}, -1, BGMSet::kNoExtra},
  };
  for (const Case& c : cases) {
    sound_music_fixture::RecordingEngine lines;
    Music game{&lines};
    game.SetTables(bgm.get(), sets.get());
    if (c.mapMusic) game.PlayMapBGM(BGMSet{{6, 1, 7}, 12}, 0, 0.0f, 0);
    tenvo::battle::UpdateBattleMusic(game, 0.25f, c.choice);
    for (int i = 0; i < 20; ++i) game.Update(0.1f);
    EXPECT_EQ(game.GetCurrentVariant(), c.variant) << c.name;
    EXPECT_EQ(game.GetCurrentSet().extra, c.extra) << c.name;
  }
}

TEST_F(BattleMusicTest, TheVariantCrossFadesOverTheGivenFade) {
  music.PlayMapBGM(BGMSet{{5, 7, 8}, 12}, 0, 0.0f, 0);
  engine.Take();
  tenvo::battle::UpdateBattleMusic(music, 1.0f, {});
  EXPECT_EQ(engine.Take(), (Calls{"volume 1 -4 1", "volume 0 -120 1"}));
  tenvo::battle::UpdateBattleMusic(music, 1.0f, {});
  EXPECT_TRUE(engine.Take().empty());
}

// A chara's turn moves the published music to its battle variant over a second.
TEST_F(BattleMusicTest, EachTurnTheMusicFollowsTheBattleOverASecond) {
  Manager battles;
  tenvo::battle::Chara chara;
  music.PlayMapBGM(BGMSet{{5, 7, 8}, 12}, 0, 0.0f, 0);
  engine.Take();
  battles.BeginCharaTurn(&chara);  // no music published: nothing asked
  EXPECT_TRUE(engine.Take().empty());
  Music::SetInstance(&music);
  battles.BeginCharaTurn(&chara);
  Music::SetInstance(nullptr);
  EXPECT_EQ(engine.Take(), (Calls{"volume 1 -4 1", "volume 0 -120 1"}));
}

// A retried battle plays the map music its first attempt kept, variant included; nothing was kept,
// nothing plays.
TEST_F(BattleMusicTest, TheKeptMapMusicPlaysAgainForARetry) {
  tenvo::battle::ReplaySavedMusic(music, Manager::SavedMusicState{});
  EXPECT_TRUE(music.GetCurrentSet().IsEmpty());
  Manager::SavedMusicState kept;
  kept.ids[0] = 5;
  kept.ids[1] = 7;
  kept.priority = 41;
  kept.variant = 1;
  tenvo::battle::ReplaySavedMusic(music, kept);
  EXPECT_EQ(music.GetCurrentSet().tracks[0], 5);
  EXPECT_EQ(music.GetCurrentSet().tracks[1], 7);
  EXPECT_EQ(music.GetCurrentVariant(), 1);
}

// The battle area's two monsters, each with its own setting row, over the stand-in monster link.
class TurnMusicTest : public GameMusicTest {
 protected:
  void SetUp() override {
    GameMusicTest::SetUp();
    flags.SetScenarioFlag(90);  // the battle set 3 {5, 7, 8} / 77 may play
    tenvo::battle::InstallFieldMonsterLink(&stand_in_monster::kLink);
    for (int i = 0; i < 2; ++i) {
      actors[i].monsterSetting = &rows[i];
      battles.monsterAreas.PushBack(tenvo::battle::MonsterAreaRecord{});
    }
    // The first group is another area's; the battle's holds both monsters.
    battles.monsterAreas[0].area = Area(1);
    battles.monsterAreas[1].area = Area(0);
    for (stand_in_monster::StandInMonster& monster : monsters) {
      battles.monsterAreas[1].monsters.PushBack(stand_in_monster::Listed(&monster));
    }
    battles.battleMonsterArea = Area(0);
    battles.turnBattleActive = 1;
  }
  void TearDown() override {
    for (tenvo::battle::MonsterAreaRecord& group : battles.monsterAreas) group.monsters.Clear();
    tenvo::battle::InstallFieldMonsterLink(nullptr);
    Music::SetInstance(nullptr);
    GameMusicTest::TearDown();
  }
  tenvo::fieldmap::MonsterAreaActor* Area(int i) {
    return reinterpret_cast<tenvo::fieldmap::MonsterAreaActor*>(&areas[i]);
  }

  char areas[2] = {};
  tenvo::datatable::MonsterSettingParam rows[2] = {};
  tenvo::chara::Actor actors[2];
  stand_in_monster::StandInMonster monsters[2] = {stand_in_monster::StandInMonster(&actors[0]),
                                                  stand_in_monster::StandInMonster(&actors[1])};
  Manager battles;
};

TEST_F(TurnMusicTest, TheMonstersSetIsTheLastOneTheBattleAreasVisibleMonstersNameThatPlays) {
  struct Case {
    const char* name;
    int32_t first;
    int32_t second;
    bool secondHidden;
    bool active;
    int32_t set;
  };
  const Case cases[] = {
      {"the second names it", 0, 3, false, true, 3},
      {"the first names it, the second none", 3, 0, false, true, 3},
      {"a set the table lacks", 0, 4, false, true, 0},
      {"the last known one wins", 3, 4, false, true, 3},
      {"a hidden monster's set", 0, 3, true, true, 0},
      {"outside a turn battle", 3, 3, false, false, 0},
  };
  for (const Case& c : cases) {
    rows[0].bgmSetId = c.first;
    rows[1].bgmSetId = c.second;
    actors[1].charaFlags = c.secondHidden ? tenvo::chara::CharaFlags::kDisabled : 0u;
    battles.turnBattleActive = c.active ? 1 : 0;
    EXPECT_EQ(tenvo::battle::FindTurnBattleMusicSet(battles, music), c.set) << c.name;
  }
  // A monster of the field battle watch that names a set above the map music's priority leads the
  // field battle's music.
  rows[0].bgmSetId = 3;
  music.PlayMapBGM(BGMSet{{6, 1, 7}, 12}, 0, 0.0f, 0);
  tenvo::battle::FieldBattle watch;
  battles.fieldBattle = &watch;
  EXPECT_EQ(tenvo::battle::GetFieldBattleMusic(music, &battles).extra, 12);
  watch.combatants[0].monster = stand_in_monster::Listed(&monsters[0]);
  watch.combatants[0].actor = &actors[0];
  EXPECT_EQ(tenvo::battle::GetFieldBattleMusic(music, &battles).extra, 77);
  battles.fieldBattle = nullptr;
}

// The start plays the set of the battle's monsters; every turn plays it again at its battle
// variant, whatever played in between (here the encounter's own music), the pinch aside.
TEST_F(TurnMusicTest, TheBattleSetPlaysFromTheStartThroughEveryTurn) {
  rows[1].bgmSetId = 3;
  ASSERT_TRUE(music.PlayMapBGMByPlace(10));
  Run(1.0f);
  Music::SetInstance(&music);
  tenvo::battle::UpdateTurnBattleMusic(battles, 0.25f);
  Run(1.0f);
  EXPECT_EQ(music.GetCurrentSet().extra, 77);
  music.PlayMapBGM(BGMSet{{6, 1, 7}, 12}, 0, 0.25f, 0);
  Run(1.0f);
  tenvo::battle::Chara chara;
  for (int turn = 0; turn < 2; ++turn) {
    battles.BeginCharaTurn(&chara);
    Run(2.0f);
    EXPECT_EQ(music.GetCurrentSet().extra, 77) << turn;
    EXPECT_EQ(music.GetCurrentSet().tracks[0], 5) << turn;
    EXPECT_EQ(music.GetCurrentVariant(), 1) << turn;
  }
}

}  // namespace
}  // namespace battleflow_battle_music_test
