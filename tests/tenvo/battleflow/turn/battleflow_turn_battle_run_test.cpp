// A turn battle started and ended on the field bench: the entries of a contact start, the first
// AT delays, an event battle without monsters, starts refused without residue, refused battle
// script names, the charas that tag along with a battle chara, the event battle's camera aim and
// ground, and the end that clears the battle and returns to the field.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/turn/battleflow_turn_battle_start.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_option_controller.h"
#include "core/scene/scene.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "sound/sound_manager.h"
#include "tenvo/battleflow/battleflow_fixture.h"
#include "tenvo/support/field/monster_area_fixture.h"
#include "tools/navigation_writer/navigation_writer.h"

namespace battleflow_turn_battle_run_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::Manager;
using tenvo::fieldmap::MonsterAreaActor;
using vmath::Vector3;

// The ids tie the charas declared in SetUp to the actors made from them. The monsters have 2, 3
// and 5, because 4 is the NPC, so they do not form one run.
constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kFirstMonsterId = 2;
constexpr uint32_t kSecondMonsterId = 3;
constexpr uint32_t kNpcId = 4;
constexpr uint32_t kThirdMonsterId = 5;
// The draw every monster gets: halfway between 10 and 20.
constexpr uint32_t kHalfDraw = 0x80000000u;
// Scenario flags a start clears, and an end clears or sets.
constexpr uint32_t kStartClearedFlag = 81;
// These flags live in the script manager and outlast a single battle, so a test that runs several
// battles sets or clears them itself before it relies on them.
constexpr uint32_t kQuietEncounterFlag = 36;
constexpr uint32_t kKeepMusicFlag = 59;
constexpr uint32_t kFastFollowFlag = 4;
constexpr uint32_t kSaveBattleFlagCleared = tenvo::savedata::GameState::kBattleFlagStartCleared;

// The escaped marks the end hands each monster, through a copy of the field's link.
std::vector<bool> g_returns;
// Null except while a test has put a spy in front of the field's link. The spy forwards through
// this pointer, and TearDown reads it to know whether the real link has to be installed again.
const tenvo::battle::FieldMonsterLink* g_fieldLink = nullptr;

// Sets up a flat field with a player's chara, two registered monsters, an NPC and two monster
// areas, one of which keeps no monster. The leader stands at the areas' position with each of the
// monsters 3 units away, so the tests differ only in the start's arguments and in what they watch
// or flag beforehand.
class TurnBattleRunTest : public monster_area_test::MonsterAreaFixture {
 protected:
  // The order matters: charas are declared before any is made, the navigation path and the areas
  // exist before OnMapLoaded, monsters are registered after it, and Initialize comes after the
  // area actor's type is registered. A new area added later needs OnMapLoaded again.
  void SetUp() override {
    MonsterAreaFixture::SetUp();
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {20.0f, 0.0f, 20.0f}},
                   {kFirstMonsterId, tenvo::chara::kCharaKindMonster, {23.0f, 0.0f, 20.0f}},
                   {kSecondMonsterId, tenvo::chara::kCharaKindMonster, {20.0f, 0.0f, 23.0f}},
                   {kNpcId, tenvo::chara::kCharaKindNpc, {15.0f, 0.0f, 15.0f}},
                   {kThirdMonsterId, tenvo::chara::kCharaKindMonster, {17.0f, 0.0f, 20.0f}}});
    LoadFlatMap();
    path_ = AddPath("navi", tools::nav::FlatGrid(40, 40), Vector3(20.0f, 0.0f, 20.0f), Vector3(40.0f));
    Field().navigationPaths.PushBack(path_);
    // Both areas share position, size and navigation map. They differ in name and in that only
    // this one gets monsters, which lets a test tell by the pointer which of them a start chose.
    area_ = Area("area");
    empty_ = Area("empty");
    battles_.OnMapLoaded();
    leader_ = MakeChara(kLeaderId);
    first_ = MakeChara(kFirstMonsterId);
    second_ = MakeChara(kSecondMonsterId);
    npc_ = MakeChara(kNpcId);
    ASSERT_NE(npc_, nullptr);
    Field().player.SetChara(leader_);
    // The leader joins with flags 0, as an ordinary member. The guest test joins the NPC to the
    // same party with 0x1 instead.
    Field().parties[Field().partyIndex].Join(static_cast<int32_t>(kLeaderId), 0);
    // The monsters are registered but not yet watched, so a field start would not find them until
    // a test calls Watch. An event battle needs no Watch, as it takes the monsters from the area.
    firstMonster_ = battles_.RegisterMonster(area_, first_, nullptr);
    secondMonster_ = battles_.RegisterMonster(area_, second_, nullptr);
    ASSERT_NE(firstMonster_, nullptr);
    ASSERT_NE(secondMonster_, nullptr);
    // The area actors are made through the actor type the battle chara registers.
    registered_ = !battleflow_test::RegisterTurnAreaType();
    // The battle's data parts (the field battle watch among them) before the flow's link.
    ASSERT_TRUE(battles_.Initialize());
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    // A fixed draw makes the delays exact, and the counter shows how many charas drew one. The
    // lambda captures this fixture, so TearDown has to remove it.
    battles_.randomSource = [this] {
      ++draws_;
      return kHalfDraw;
    };
  }
  // Also runs after a fatal assertion has left a test halfway, so it cannot expect the battle to
  // be over or the hooks to be gone.
  void TearDown() override {
    // A battle still running is ended first, while everything it may use is in place. With a spy
    // installed, this end calls through g_fieldLink, which therefore may be cleared only
    // afterwards.
    if (battles_.turnBattleActive != 0) battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
    tenvo::battle::turnStartStepHook = nullptr;
    battles_.randomSource = nullptr;
    if (g_fieldLink != nullptr) tenvo::battle::InstallFieldMonsterLink(g_fieldLink);
    g_fieldLink = nullptr;
    // The player lets go of its chara before the base fixture is torn down.
    Field().player.SetChara(nullptr);
    MonsterAreaFixture::TearDown();
    if (!registered_) vrx::Actor::ReleaseTypes();
  }
  // The navigation name matches the path added in SetUp. An area that names a path the field does
  // not have is refused as a battle place, which the "lost" area further down relies on.
  MonsterAreaActor* Area(const char* name) {
    return AddArea(Vector3(20.0f, 0.0f, 20.0f), Vector3(1.0f),
                   [](vrx::JSONImpl& w) {
                     w.WriteString("navi_name", "navi");
                     w.WriteString("btl_radius", "L");
                   },
                   0.0f, name);
  }
  // The battle charas of the actor, however often listed.
  int Listed(const tenvo::chara::Actor* actor) const {
    // A count rather than a yes or no: a chara entered by two routes would give 2, so an expected
    // 1 also proves that there is no duplicate.
    int found = 0;
    for (const Chara* chara : battles_.charas) found += chara->actor == actor ? 1 : 0;
    return found;
  }
  // Fills one slot of the field battle by hand, in place of the field's own encounter watch, so
  // that a start without an actor finds its enemies. The slot is overwritten, so two monsters need
  // two slots. A failed assertion here leaves only this helper, not the calling test.
  void Watch(tenvo::fieldmap::monster::Monster* monster, tenvo::chara::Actor* actor, uint32_t slot) {
    ASSERT_NE(battles_.fieldBattle, nullptr);
    // Watched again, the monster stands on the field anew: a battle won before left it dying.
    monster->dying = false;
    battles_.fieldBattle->combatants[slot].monster = monster;
    battles_.fieldBattle->combatants[slot].actor = actor;
    battles_.fieldBattle->combatants[slot].chrId = actor->chrId;
  }

  tenvo::fieldmap::NavigationPathActor* path_ = nullptr;
  MonsterAreaActor* area_ = nullptr;
  MonsterAreaActor* empty_ = nullptr;
  tenvo::chara::Actor* leader_ = nullptr;
  tenvo::chara::Actor* first_ = nullptr;
  tenvo::chara::Actor* second_ = nullptr;
  tenvo::chara::Actor* npc_ = nullptr;
  tenvo::fieldmap::monster::Monster* firstMonster_ = nullptr;
  tenvo::fieldmap::monster::Monster* secondMonster_ = nullptr;
  // The negated result of RegisterTurnAreaType: TearDown releases the actor types only if that
  // call returned true, and otherwise leaves them registered.
  bool registered_ = false;
  uint32_t draws_ = 0;
};

// The first monster is both watched and touched, and must still be listed once. The second belongs
// to the same area but is neither, so it stays out.
TEST_F(TurnBattleRunTest, AContactStartEntersTheTouchedMonsterOnceAndStartsAtItsDrawnDelays) {
  Watch(firstMonster_, first_, 0);
  ASSERT_TRUE(battles_.TurnBattleStart(first_, 0, Manager::TurnBattleStartFlag::kContact));
  EXPECT_EQ(battles_.turnBattleActive, 1);
  // The start only requests the encounter state. Nothing here steps the state machine, so the
  // request is what can be checked.
  EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateEncounter);
  EXPECT_EQ(battles_.battleMonsterArea, area_);
  EXPECT_EQ(Listed(leader_), 1);
  EXPECT_EQ(Listed(first_), 1);
  EXPECT_EQ(Listed(second_), 0);
  ASSERT_NE(battles_.battleArea, nullptr);
  EXPECT_STREQ(battles_.battleArea->GetName(), "TurnBattleArea");
  ASSERT_NE(battles_.moveArea, nullptr);
  ASSERT_NE(battles_.skillRange, nullptr);
  EXPECT_STREQ(battles_.moveArea->GetName(), "MoveArea");
  EXPECT_STREQ(battles_.skillRange->GetName(), "SkillRange");
  // The battle area stands on the flat grid's ground; the move area takes no hits yet.
  const auto* battleArea = static_cast<const tenvo::battle::TurnAreaActor*>(battles_.battleArea);
  EXPECT_FLOAT_EQ(battleArea->GetBottom(), battleArea->GetTop());
  EXPECT_EQ(battles_.moveArea->GetFlags() & vrx::kActorCollide, 0u);
  // The same navigation path object, not a copy: it was found through the area's navigation name,
  // and the later checks for blocked nodes look at this very mesh.
  EXPECT_EQ(battles_.turnAreaInfo.path, path_->navigationPath);
}

// Three charas enter: the leader and two watched monsters. The leader gets the base of 10 alone. A
// monster adds its draw, which at half of the range from 10 to 20 is 15, and so starts at 10 + 15
// = 25.
TEST_F(TurnBattleRunTest, WithoutContactThePlayersCharaStartsAtTheBaseAndTheOthersAtADraw) {
  Watch(firstMonster_, first_, 0);
  Watch(secondMonster_, second_, 1);
  ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount));
  ASSERT_EQ(battles_.charas.GetCount(), 3u);
  for (const Chara* chara : battles_.charas) {
    EXPECT_FLOAT_EQ(chara->atDelay, chara->actor == leader_ ? 10.0f : 25.0f) << chara->actor->chrId;
    // The field's event boxes hear of its moves from where the battle put it.
    const Vector3 at = chara->actor->GetTransform()->position;
    EXPECT_FLOAT_EQ(vmath::Length(chara->triggerPosition - at), 0.0f) << chara->actor->chrId;
  }
  // One draw for each of the two monsters. A third would mean that the leader used up a random
  // number although its delay does not depend on one.
  EXPECT_EQ(draws_, 2u);
}

// The NPC is neither watched nor a monster, so only its place in the party can bring it in. Being
// in charas, it takes turns, unlike a follower, which gets a battle chara but no entry there.
TEST_F(TurnBattleRunTest, AGuestOfThePartyJoinsFromTheReserveAndTakesTurns) {
  Watch(firstMonster_, first_, 0);
  Field().parties[Field().partyIndex].Join(static_cast<int32_t>(kNpcId), 0x1);
  ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount));
  ASSERT_EQ(Listed(npc_), 1);
  ASSERT_EQ(battles_.joinedCharas.GetCount(), 1u);
  EXPECT_EQ(battles_.joinedCharas[0]->actor, npc_);
  EXPECT_EQ(npc_->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
  battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
  // The end has to empty this list, or a chara that joined for one battle would still be on it at
  // the next.
  EXPECT_TRUE(battles_.joinedCharas.IsEmpty());
}

// Both monsters are watched, so only the dying mark set below separates them. The mark has to come
// after Watch, because Watch clears it.
TEST_F(TurnBattleRunTest, AFieldStartEntersOnlyTheWatchedMonstersThatCanJoin) {
  Watch(firstMonster_, first_, 0);
  Watch(secondMonster_, second_, 1);
  // The second is on its way out of the field: it stays out of the battle.
  secondMonster_->dying = true;
  ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount));
  EXPECT_EQ(Listed(first_), 1);
  EXPECT_EQ(Listed(second_), 0);
  battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kEscape);
  secondMonster_->dying = false;
}

// A start on the field whose every entry would stay out (hidden or leaving) is refused and leaves
// nothing behind: no battle goes on without an enemy.
TEST_F(TurnBattleRunTest, AFieldStartWhoseEntriesCannotJoinIsRefused) {
  Watch(firstMonster_, first_, 0);
  // The flags are kept so that the same start can be tried again with the monster visible. Its
  // success then proves that the hidden monster was the reason for the refusal.
  const uint32_t flags = first_->charaFlags;
  first_->SetCharaFlags(flags | tenvo::chara::CharaFlags::kDisabled);
  ClearLog();
  EXPECT_FALSE(battles_.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount));
  EXPECT_TRUE(Logged("battle: no enemy of the encounter can join, the turn battle at area is refused")) << LogText();
  EXPECT_EQ(battles_.turnBattleActive, 0);
  EXPECT_TRUE(battles_.charas.IsEmpty());
  EXPECT_EQ(battles_.battleArea, nullptr);
  // This node stands for the mesh as a whole: were it still blocked, the refused start would have
  // left its battle area's blocking behind on the field's navigation path.
  EXPECT_FALSE(path_->navigationPath->FindNode(0, 0.0f, 0, -1.0f)->IsBlocked());
  first_->SetCharaFlags(flags);
  EXPECT_TRUE(battles_.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount));
  EXPECT_EQ(Listed(first_), 1);
  battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kEscape);
}

// The area is given by name, once with a position and once with null, and both must work. Without
// an enemy the battle is still started, unlike a field start, which is refused; only the log tells
// of the empty area.
TEST_F(TurnBattleRunTest, AnEventBattleWithoutAMonsterLogsAndStarts) {
  const Vector3 at(20.0f, 0.0f, 20.0f);
  for (const Vector3* position : {&at, static_cast<const Vector3*>(nullptr)}) {
    ClearLog();
    // Bit 0x08 makes it an event battle, which takes its area by name. Bit 0x100 keeps the NPCs on
    // the field, which the last check of the loop relies on.
    ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, 0x08 | 0x100, "empty", position, nullptr));
    EXPECT_TRUE(Logged("イベントバトル開始出来ません（敵が一体もいない）(empty)")) << LogText();
    EXPECT_EQ(battles_.battleMonsterArea, empty_);
    EXPECT_EQ(Listed(leader_), 1);
    // The first monster stands within reach but belongs to the other area, so an event battle in
    // "empty" does not take it.
    EXPECT_EQ(Listed(first_), 0);
    // NPCs stay under flag 0x100.
    EXPECT_EQ(npc_->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
    battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
  }
}

// The second call differs from the first in actor and flags, so any part of it that ran before the
// refusal would show in the lists, the area pointer or startFlags. The running battle is left to
// TearDown to end.
TEST_F(TurnBattleRunTest, ASecondStartDuringTheBattleIsRefusedWithTheListsUntouched) {
  Watch(firstMonster_, first_, 0);
  ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount));
  const uint32_t listed = battles_.charas.GetCount();
  vrx::Actor* area = battles_.battleArea;
  EXPECT_FALSE(battles_.TurnBattleStart(second_, 0, Manager::TurnBattleStartFlag::kContact));
  EXPECT_EQ(battles_.charas.GetCount(), listed);
  EXPECT_EQ(Listed(second_), 0);
  EXPECT_EQ(battles_.battleArea, area);
  EXPECT_EQ(battles_.startFlags, Manager::TurnBattleStartFlag::kEncount);
}

// A refused start at each of its later checkpoints leaves the flags, counters, area, mesh and
// NPCs as they were.
uint32_t g_refusedStep = 0;
TEST_F(TurnBattleRunTest, AStartRefusedAfterTheAreaStepLeavesNoResidue) {
  // The hook is asked at each checkpoint, and false refuses the start there. The lambda captures
  // nothing, which is why the step to refuse is kept in a global.
  tenvo::battle::turnStartStepHook = [](uint32_t step) { return step != g_refusedStep; };
  const uint32_t npcFlags = npc_->charaFlags;
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  scripts->SetScenarioFlag(kStartClearedFlag);
  // Two bits are set: the one a start clears and an unrelated one. A refused start must leave
  // both, and the successful one at the end leaves 0x1, so it clears just its own bit.
  save->gameState.battleFlags = kSaveBattleFlagCleared | 0x1;
  for (uint32_t step : {tenvo::battle::kTurnStartStepEntries, tenvo::battle::kTurnStartStepClip,
                        tenvo::battle::kTurnStartStepHeight}) {
    // The values set below are deliberately not the defaults. With zeros, a start that reset the
    // fields and then failed would look the same as one that put them back; with 5, 3, 2 and a
    // radius of 7 it does not.
    g_refusedStep = step;
    battles_.startFlags = 0x2;
    battles_.turnCount = 5;
    battles_.ownTurnCount = 3;
    battles_.enemyWeakenCount = 2;
    battles_.battleMonsterArea = nullptr;
    battles_.turnAreaInfo = tenvo::battle::TurnAreaInfo{};
    battles_.turnAreaInfo.radius = 7.0f;
    EXPECT_FALSE(battles_.TurnBattleStart(nullptr, 0, 0x08, "area", nullptr, nullptr)) << step;
    EXPECT_EQ(battles_.startFlags, 0x2u) << step;
    EXPECT_EQ(battles_.turnCount, 5) << step;
    EXPECT_EQ(battles_.ownTurnCount, 3) << step;
    EXPECT_EQ(battles_.enemyWeakenCount, 2) << step;
    EXPECT_EQ(battles_.battleMonsterArea, nullptr) << step;
    EXPECT_EQ(battles_.turnAreaInfo.radius, 7.0f) << step;
    EXPECT_EQ(battles_.battleArea, nullptr) << step;
    EXPECT_TRUE(battles_.charas.IsEmpty()) << step;
    EXPECT_EQ(battles_.turnBattleActive, 0) << step;
    // By these checkpoints an event battle without 0x100 could already have hidden the NPC, so its
    // whole flag word is compared, not only the disabled bit.
    EXPECT_EQ(npc_->charaFlags, npcFlags) << step;
    EXPECT_FALSE(path_->navigationPath->FindNode(0, 0.0f, 0, -1.0f)->IsBlocked()) << step;
    EXPECT_TRUE(scripts->GetScenarioFlag(kStartClearedFlag)) << step;
    EXPECT_EQ(save->gameState.battleFlags, kSaveBattleFlagCleared | 0x1) << step;
  }
  // Without the refusal the same event battle hides the NPC and clears the start's flags.
  tenvo::battle::turnStartStepHook = nullptr;
  // The counterpart to the loop: with the hook gone, the same call does change the NPC and the
  // flags. Without it the checks above would also pass if a start never touched them.
  ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, 0x08, "area", nullptr, nullptr));
  EXPECT_NE(npc_->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
  EXPECT_FALSE(scripts->GetScenarioFlag(kStartClearedFlag));
  EXPECT_EQ(save->gameState.battleFlags, 0x1u);
}

// Two ways for a start to fail early: a name that belongs to no area, and an area that is found
// but whose navigation name leads nowhere. The second must not leave the found area behind as
// battleMonsterArea.
TEST_F(TurnBattleRunTest, AnAreaOrNavigationMapThatIsNotThereRefusesTheStart) {
  MonsterAreaActor* lost = AddArea(Vector3(20.0f, 0.0f, 20.0f), Vector3(1.0f),
                                   [](vrx::JSONImpl& w) { w.WriteString("navi_name", "nowhere"); }, 0.0f, "lost");
  // The new area was added after SetUp's call, so the manager is told of the map again before a
  // start can find it by name. The first monster is then registered anew.
  battles_.OnMapLoaded();
  battles_.RegisterMonster(area_, first_, nullptr);
  EXPECT_FALSE(battles_.TurnBattleStart(nullptr, 0, 0x08, "unknown", nullptr, nullptr));
  ClearLog();
  EXPECT_FALSE(battles_.TurnBattleStart(nullptr, 0, 0x08, "lost", nullptr, nullptr));
  EXPECT_TRUE(Logged("ナビゲーションマップがありません(lost)")) << LogText();
  EXPECT_EQ(battles_.battleMonsterArea, nullptr);
  EXPECT_NE(lost, nullptr);
}

// A refused setting name costs the battle only its own script. The start still succeeds, and the
// resident system script's BattleInit still runs, which shows as its global 0 turning from 0 to 1.
TEST_F(TurnBattleRunTest, ARefusedBattleSettingNameLoadsNoScriptAndTheSystemHooksStillRun) {
  WriteScript("battle/btlsys", "global ran\nfunction BattleInit\n  push 1\n  pop_global 0\n  return\n");
  vrx::script::Script* system = tenvo::script::Manager::GetInstance()->LoadScript(
      "battle/btlsys", tenvo::script::kOwnerKeyAny, tenvo::script::ScriptKind::kResident, false);
  ASSERT_NE(system, nullptr);
  const Vector3 at(20.0f, 0.0f, 20.0f);
  // One name steps out of its folder and the other is 32 characters long; neither may reach the
  // script loader.
  for (const std::string& name : {std::string("../x"), std::string(32, 'a')}) {
    // Set back before each start, so that the 1 read afterwards comes from this battle and not
    // from the one before.
    system->GetGlobalValues()[0] = vrx::script::Value::FromInt(0).GetWord();
    ClearLog();
    ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, 0x08 | 0x100, "area", &at, name.c_str())) << name;
    EXPECT_EQ(battles_.battleScript, nullptr) << name;
    EXPECT_TRUE(Logged("TurnBattleStart: battle setting name refused(" + name + ")")) << LogText();
    EXPECT_EQ(vrx::script::Value(system->GetGlobalValues()[0]).GetInt(), 1) << name;
    battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
  }
}

// A monster row with its battle columns: setting script at 168, start flags at 44, music set at
// 60, AT-bonus set at 76, the flag letters at 32 and the exclusion byte at 91.
table_test::Row BattleRow(const std::string& name, const std::string& script, uint32_t startFlags, int32_t bgm,
                          int32_t atBonus, const std::string& letters, uint8_t exclusion) {
  table_test::Row row;
  row.Str(0, name).U16(8, 0xFFFF).Flags(32, letters).U32(44, startFlags).I32(60, bgm).I32(76, atBonus);
  row.Str(80, "area").U8(91, exclusion).Str(168, script);
  return row;
}

TEST_F(TurnBattleRunTest, TheJoiningMonstersRowsSettleTheBattleSettings) {
  // The rows are made to disagree. The first sets only the music, 5. It leaves script and AT bonus
  // empty, so the second row settles these with "boss" and 9. The third differs in all of them and
  // is only logged.
  LoadMonsterSettings({BattleRow("first", "", 0, 5, 0, "", 0), BattleRow("second", "boss", 0x40, 6, 9, "E", 0),
                       BattleRow("third", "other", 0x80, 7, 4, "", 0)});
  const tenvo::datatable::MonsterSettingTable* rows =
      tenvo::datatable::Manager::GetInstance()->GetMonsterSettingTable();
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->GetParamCount(), 3u);
  tenvo::chara::Actor* third = MakeChara(kThirdMonsterId);
  ASSERT_NE(third, nullptr);
  // Registered last, the third monster also comes last in the area's order, and so cannot settle a
  // value that an earlier row has already given.
  ASSERT_NE(battles_.RegisterMonster(area_, third, nullptr), nullptr);
  first_->monsterSetting = rows->GetParam(0);
  second_->monsterSetting = rows->GetParam(1);
  third->monsterSetting = rows->GetParam(2);
  ClearLog();
  // An event battle enters every monster of the area, in the area's order.
  ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, 0x08 | 0x10 | 0x100, "area", nullptr, nullptr));
  // The first value that is set wins and later ones are compared with it: 5 stays, while 6 and 7
  // are each logged against it, naming the row that differs.
  EXPECT_EQ(battles_.bgmSetId, 5);
  EXPECT_EQ(battles_.atBonusSetId, 9);
  EXPECT_STREQ(battles_.battleSettingName.CStr(), "boss");
  EXPECT_TRUE(Logged("戦闘に参加する敵に設定されているBGMセットの指定が食い違っています 5 != 6。t_mon_????のsecondを確認してください。")) << LogText();
  EXPECT_TRUE(Logged("戦闘に参加する敵に設定されているBGMセットの指定が食い違っています 5 != 7。t_mon_????のthirdを確認してください。")) << LogText();
  EXPECT_TRUE(Logged("戦闘に参加する敵に設定されているATボーナスの指定が食い違っています 9 != 4。t_mon_????のthirdを確認してください。")) << LogText();
  EXPECT_TRUE(Logged("戦闘に参加する敵に設定されている戦闘設定スクリプトの指定が食い違っています boss != other。t_mon_????のthirdを確認してください。")) << LogText();
  // The first flag word joins the start flags; the row that forbids escape clears 0x10.
  EXPECT_NE(battles_.startFlags & 0x40, 0u);
  // Only the first row with a flag word counts. The second row's 0x40 is taken, so the third row's
  // 0x80 is not added to it.
  EXPECT_EQ(battles_.startFlags & 0x80, 0u);
  // The start was called with 0x10, so a clear bit here means that it was taken away, by the
  // letter E in the second row.
  EXPECT_EQ(battles_.startFlags & 0x10, 0u);
}

// Both areas lie at the same place, so distance cannot decide. With exclusion 0 the battle takes
// the monster's own area; with 1 that area drops out and "empty" is chosen, though the monster
// does not belong to it.
TEST_F(TurnBattleRunTest, AnAreaAMonsterRowExcludesIsNotChosenForAFieldStart) {
  for (uint8_t exclusion : {0, 1}) {
    Watch(firstMonster_, first_, 0);
    LoadMonsterSettings({BattleRow("first", "", 0, 0, 0, "", exclusion)});
    ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount)) << int{exclusion};
    EXPECT_EQ(battles_.battleMonsterArea, exclusion != 0 ? empty_ : area_) << int{exclusion};
    battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
  }
}

TEST_F(TurnBattleRunTest, TheEndTellsTheAreasThePlaceThePlayerReachedDuringTheBattle) {
  Watch(firstMonster_, first_, 0);
  ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount));
  // The field gets a pointer to this local, so currentPlace is set back to null before the test
  // returns.
  tenvo::datatable::PlaceTableData place{};
  place.id = 7;
  Field().currentPlace = &place;
  // During the battle the area keeps its place.
  area_->OnPlaceChanged(7, false);
  EXPECT_NE(area_->placeId, 7);
  battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
  // Both areas learn the place at the end, not only the one fought in. The call during the battle
  // had no effect, so the 7 comes from the field's current place as the end reads it.
  EXPECT_EQ(area_->placeId, 7);
  EXPECT_EQ(empty_->placeId, 7);
  Field().currentPlace = nullptr;
}

// Runs a won and an escaped battle through the same checks. They differ in the mark handed to the
// monsters: true, back to the field, after a victory and false after an escape.
TEST_F(TurnBattleRunTest, TheEndReleasesTheBattleReturnsToTheFieldAndSavesOrMarksAnEscape) {
  g_fieldLink = tenvo::battle::GetFieldMonsterLink();
  ASSERT_NE(g_fieldLink, nullptr);
  // Static because the manager side keeps using the installed pointer after the test body returns,
  // up to the moment TearDown puts the real link back.
  static tenvo::battle::FieldMonsterLink spy;
  spy = *g_fieldLink;
  spy.leaveTurnBattle = [](tenvo::fieldmap::monster::Monster* monster, bool returnToField) {
    g_returns.push_back(returnToField);
    // The real link still does its work; the spy only notes the mark first. Without this call the
    // monsters would not leave the battle.
    g_fieldLink->leaveTurnBattle(monster, returnToField);
  };
  tenvo::battle::InstallFieldMonsterLink(&spy);
  tenvo::savedata::Manager* kept = tenvo::savedata::Manager::GetInstance();
  struct Case {
    int32_t result;
    bool returnToField;
    bool saves;
  };
  for (const Case& c : {Case{tenvo::battle::TurnBattleResult::kVictory, true, true},
                        Case{tenvo::battle::TurnBattleResult::kEscape, false, true}}) {
    // A new save manager for each pass starts without a request, so the one found after the end
    // was raised by this battle. The kept instance goes back in before the local one is destroyed.
    tenvo::savedata::Manager fresh;
    tenvo::savedata::Manager::SetInstance(&fresh);
    Watch(firstMonster_, first_, 0);
    ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount)) << c.result;
    vrx::Actor* area = battles_.battleArea;
    ASSERT_NE(area, nullptr);
    g_returns.clear();
    battles_.TurnBattleEnd(c.result);
    EXPECT_EQ(battles_.turnBattleActive, 0) << c.result;
    EXPECT_TRUE(battles_.charas.IsEmpty()) << c.result;
    EXPECT_EQ(battles_.battleArea, nullptr) << c.result;
    EXPECT_EQ(battles_.moveArea, nullptr) << c.result;
    EXPECT_EQ(battles_.skillRange, nullptr) << c.result;
    EXPECT_EQ(battles_.battleMonsterArea, nullptr) << c.result;
    EXPECT_EQ(battles_.startFlags, 0u) << c.result;
    EXPECT_EQ(battles_.stateMachine.GetRequestedState(), Manager::kStateField) << c.result;
    EXPECT_FALSE(path_->navigationPath->FindNode(0, 0.0f, 0, -1.0f)->IsBlocked()) << c.result;
    EXPECT_EQ(fresh.IsAutoSaveRequested(), c.saves) << c.result;
    tenvo::savedata::Manager::SetInstance(kept);
    // Two marks although only the first monster fought: the end also calls the link for the
    // second, which is registered but was never watched.
    ASSERT_EQ(g_returns.size(), 2u) << c.result;
    for (bool back : g_returns) EXPECT_EQ(back, c.returnToField) << c.result;
    // The voices the battle's end raises are their own (the escape line's tests are theirs): none
    // waits in the HUD.
    ASSERT_NE(battles_.hud, nullptr);
    EXPECT_TRUE(battles_.hud->voiceRequests.IsEmpty()) << c.result;
  }
}

// Without 0x100 the event battle hides the NPC and remembers it in hiddenNpcs. The end shows it
// again only if nothing has taken hold of it meanwhile, and the list is emptied either way.
TEST_F(TurnBattleRunTest, AnEventBattlesEndShowsTheNpcsItHidAndQueuesNoSave) {
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, 0x08, "area", nullptr, nullptr));
  EXPECT_NE(npc_->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
  EXPECT_EQ(Listed(first_) + Listed(second_), 2);
  battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
  EXPECT_EQ(npc_->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
  EXPECT_TRUE(battles_.hiddenNpcs.IsEmpty());
  EXPECT_FALSE(save->IsAutoSaveRequested());

  // An NPC that took to following a chara during the battle is left as the battle left it.
  ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, 0x08, "area", nullptr, nullptr));
  // A local controller lent to the NPC. The pointer is taken back right after the end, before the
  // controller goes out of scope.
  tenvo::chara::OptionController follow(npc_);
  npc_->optionController = &follow;
  battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
  npc_->optionController = nullptr;
  EXPECT_NE(npc_->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
  EXPECT_TRUE(battles_.hiddenNpcs.IsEmpty());

  // So is one that took to tagging along with a chara.
  npc_->SetCharaFlags(npc_->charaFlags & ~tenvo::chara::CharaFlags::kDisabled);
  ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, 0x08, "area", nullptr, nullptr));
  npc_->follow.leader = leader_;
  battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
  npc_->follow = {};
  EXPECT_NE(npc_->charaFlags & tenvo::chara::CharaFlags::kDisabled, 0u);
}

TEST_F(TurnBattleRunTest, AnEventBattleLeftByEscapeTakesItsAreasMonstersOffTheField) {
  LoadMonsterSettings({BattleRow("first", "", 0, 0, 0, "", 0), BattleRow("second", "", 0, 0, 0, "", 0)});
  const tenvo::datatable::MonsterSettingTable* rows =
      tenvo::datatable::Manager::GetInstance()->GetMonsterSettingTable();
  ASSERT_NE(rows, nullptr);
  first_->monsterSetting = rows->GetParam(0);
  // Both monsters share the first row, whatever the second row's name suggests, so that the escape
  // takes two away from a single entry.
  second_->monsterSetting = rows->GetParam(0);
  // The escape empties the first row; the second keeps no monster and wants none.
  MonsterAreaActor::Entry emptied;
  emptied.row = rows->GetParam(0);
  emptied.alive = 2;
  emptied.defeated = 1;
  emptied.target = 3;
  MonsterAreaActor::Entry idle;
  idle.row = rows->GetParam(1);
  area_->entries.PushBack(emptied);
  area_->entries.PushBack(idle);
  ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, 0x08 | 0x100, "area", nullptr, nullptr));
  battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kEscape);
  EXPECT_EQ(battles_.FindMonster(first_), nullptr);
  EXPECT_EQ(battles_.FindMonster(second_), nullptr);
  EXPECT_TRUE(battles_.monsterAreas[0].monsters.IsEmpty());
  // The entry began with 2 alive and both monsters left, so 2 - 2 = 0. That is below its target of
  // 3, so it is marked pending. The idle entry also has 0 alive but wants none, and is not marked.
  EXPECT_EQ(area_->entries[0].alive, 0);
  EXPECT_TRUE(area_->entries[0].pending);
  EXPECT_EQ(area_->entries[1].alive, 0);
  EXPECT_FALSE(area_->entries[1].pending);
}

// The test first puts the player, camera, sound and flags into the state a battle could leave them
// in, then checks that the end undoes it. It runs once for each follow rate, 7 without the
// fast-follow flag and 16 with it.
TEST_F(TurnBattleRunTest, TheEndHandsTheLeaderTheCameraAndTheSoundBackToTheField) {
  using tenvo::fieldmap::CameraController;
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  CameraController& camera = Field().fieldCamera;
  // The bench makes the battle's data parts only; the voices' record is the flow's.
  tenvo::battle::BattleVoice voices;
  ASSERT_EQ(battles_.battleVoice, nullptr);
  // The manager only borrows this local record. It must be null again before the test returns,
  // which the last line sees to.
  battles_.battleVoice = &voices;
  struct Case {
    bool fastFollow;
    float rate;  // the field camera's follow rate after the battle
  };
  for (const Case& c : {Case{false, 7.0f}, Case{true, 16.0f}}) {
    Watch(firstMonster_, first_, 0);
    ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount)) << c.rate;
    // The battle has handed the player another chara, remembers a lock-on, steers the camera and
    // blocks the sound effects.
    Field().player.SetChara(npc_);
    Field().player.lockOnChrId = kFirstMonsterId;
    camera.controlFlags |= CameraController::kLookAtFrozen | CameraController::kInactive |
                           CameraController::kNoUserRotation;
    // The end does not jump to the new rate but blends: it starts from the current 3 and reaches 7
    // or 16 over a duration of 2.
    camera.followSpeed.Set(3.0f);
    sounds_.SetSECaptureMode(tenvo::sound::Manager::kCaptureBlock);
    scripts->SetScenarioFlag(kQuietEncounterFlag);
    if (c.fastFollow) {
      scripts->SetScenarioFlag(kFastFollowFlag);
    } else {
      scripts->ClearScenarioFlag(kFastFollowFlag);
    }
    battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
    EXPECT_EQ(Field().player.chara, leader_) << c.rate;
    EXPECT_EQ(Field().player.lockOnChrId, tenvo::fieldmap::Player::kNoLockOn) << c.rate;
    // The end clears the two flags that stop the field camera, but keeps the one that forbids the
    // user to turn it. An exact comparison catches both a bit left over and one cleared too many.
    EXPECT_EQ(camera.controlFlags, CameraController::kNoUserRotation) << c.rate;
    EXPECT_FLOAT_EQ(camera.followSpeed.start, 3.0f) << c.rate;
    EXPECT_FLOAT_EQ(camera.followSpeed.target, c.rate);
    EXPECT_FLOAT_EQ(camera.followSpeed.duration, 2.0f) << c.rate;
    EXPECT_EQ(sounds_.GetFlags() & tenvo::sound::Manager::kFlagBlocked, 0u) << c.rate;
    EXPECT_FALSE(scripts->GetScenarioFlag(kQuietEncounterFlag)) << c.rate;
    EXPECT_FALSE(scripts->GetScenarioFlag(kKeepMusicFlag)) << c.rate;
    EXPECT_EQ(Field().busy, 0u) << c.rate;
    // The voices start afresh for the chara the player had at the end, which the scripts learn as
    // the victory's speaker; the field's command prompt waits a second.
    EXPECT_EQ(voices.victorySpeaker, kNpcId) << c.rate;
    EXPECT_TRUE(voices.resultLinesEnabled) << c.rate;
    EXPECT_FLOAT_EQ(voices.postBattleTimer, 1.0f) << c.rate;
    EXPECT_EQ(vrx::script::Value(scripts->GetGlobalWork(24)).GetInt(), static_cast<int32_t>(kNpcId)) << c.rate;
  }
  scripts->ClearScenarioFlag(kFastFollowFlag);
  battles_.battleVoice = nullptr;
}

// After a defeat the choice decides the way out: 1 loads the saved map, here "m07", and 2 goes to
// the title without naming a next map. Both mark the field busy with a map jump, keep the music
// and request no save.
TEST_F(TurnBattleRunTest, AGameOverChoiceLeavesForTheSavedMapOrTheTitleAndKeepsTheMusic) {
  using tenvo::fieldmap::MapLoadMode;
  tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  std::snprintf(save->field.mapName, sizeof save->field.mapName, "%s", "m07");
  struct Case {
    int32_t choice;
    MapLoadMode loadMode;
    const char* nextMap;  // null: no map change
  };
  const Case cases[] = {
      {1, MapLoadMode::FromSaveData, "m07"},
      {2, MapLoadMode::Title, nullptr},
  };
  for (const Case& c : cases) {
    // The previous pass leaves the field busy, its load mode changed and the music flag set. All
    // are put back, so that what is checked below comes from this pass.
    Field().busy = 0;
    Field().loadMode = MapLoadMode::Normal;
    Field().nextMapName = "";
    scripts->ClearScenarioFlag(kKeepMusicFlag);
    Watch(firstMonster_, first_, 0);
    ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, Manager::TurnBattleStartFlag::kEncount)) << c.choice;
    battles_.gameOverChoice = c.choice;
    battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kDefeat);
    EXPECT_EQ(Field().busy, tenvo::fieldmap::Manager::kBusyMapJump) << c.choice;
    EXPECT_EQ(Field().loadMode, c.loadMode) << c.choice;
    if (c.nextMap != nullptr) {
      EXPECT_STREQ(Field().nextMapName.CStr(), c.nextMap);
    }
    EXPECT_TRUE(scripts->GetScenarioFlag(kKeepMusicFlag)) << c.choice;
    EXPECT_FALSE(save->IsAutoSaveRequested()) << c.choice;
  }
  Field().busy = 0;
  Field().loadMode = MapLoadMode::Normal;
  scripts->ClearScenarioFlag(kKeepMusicFlag);
}

// Tagging along needs two things at once: the battle flag in the follow record and a leader that
// is itself in the battle. The first two cases lack one each and the third has both.
TEST_F(TurnBattleRunTest, ACharaTaggingAlongWithABattleCharaIntoBattleFightsAtItsSideUntilTheEnd) {
  using Follow = tenvo::chara::Actor::FollowRecord;
  Watch(firstMonster_, first_, 0);
  // The NPC keeps near the leader through a follow controller, one step to its side.
  auto* option = new tenvo::chara::OptionController(npc_);
  option->parent = leader_;
  option->offset = Vector3(1.0f, 0.0f, 0.0f);
  npc_->optionController = option;
  const struct {
    tenvo::chara::Actor* leader;
    uint32_t flags;
    bool joins;
  } cases[] = {
      {leader_, 0, false},
      {npc_, Follow::kFlagBattle, false},  // follows no battle chara
      {leader_, Follow::kFlagBattle, true},
  };
  for (const auto& c : cases) {
    npc_->follow = {c.leader, c.flags};
    // Back to the starting place before each start, about 7.07 units from the leader's declared
    // position. A case that does not join must stay more than 5 away, while one that joins is
    // moved to the controller's offset of 1.
    npc_->GetTransform()->position = Vector3(15.0f, 0.0f, 15.0f);
    npc_->RefreshTransform();
    ASSERT_TRUE(battles_.TurnBattleStart(first_, 0, Manager::TurnBattleStartFlag::kContact));
    const Chara* leader = leader_->battleChara;
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(npc_->battleChara != nullptr, c.joins) << c.flags;
    // The follower has a battle chara and hangs on its leader's followers list, yet is missing
    // from charas, the list the turns are taken from.
    EXPECT_EQ(Listed(npc_), 0) << "a follower takes no turns";
    const float apart = vmath::Length(npc_->GetTransform()->position - leader_->GetTransform()->position);
    if (c.joins) {
      ASSERT_EQ(leader->followers.GetCount(), 1u);
      EXPECT_EQ(leader->followers[0], npc_->battleChara);
      EXPECT_NEAR(apart, 1.0f, 1e-3f) << "the followers are put in their places";
    } else {
      EXPECT_TRUE(leader->followers.IsEmpty()) << c.flags;
      EXPECT_GT(apart, 5.0f);
    }
    battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
    EXPECT_EQ(npc_->battleChara, nullptr);
    // The end must also release the battle charas made outside the turn list, or the follower
    // would still point to one from a battle that is over.
    EXPECT_TRUE(battles_.createdCharas.IsEmpty());
  }
  npc_->follow = {};
}

// Slot 1 stands for the event camera. Under it the offset of (0, 1, 2), about 2.24 long, survives
// an event battle's start; under slot 0 it is set to zero.
TEST_F(TurnBattleRunTest, AnEventBattleKeepsTheEventsCameraAimOnlyUnderTheEventCameraAndRetakesTheGround) {
  const Vector3 offset(0.0f, 1.0f, 2.0f);
  tenvo::fieldmap::CameraController& camera = Field().fieldCamera;
  for (const bool eventCamera : {false, true}) {
    cameras_.currentSlot = eventCamera ? 1 : 0;
    camera.eventOffset = offset;
    // Put in the air first, so that a chara found on the ground afterwards shows that the start
    // probed the flat map again rather than keeping the old result.
    leader_->groundHit.onGround = false;
    ASSERT_TRUE(battles_.TurnBattleStart(nullptr, 0, 0x08 | 0x100, "area", nullptr, nullptr));
    EXPECT_FLOAT_EQ(vmath::Length(camera.eventOffset), eventCamera ? vmath::Length(offset) : 0.0f) << eventCamera;
    EXPECT_TRUE(leader_->groundHit.onGround) << eventCamera;
    battles_.TurnBattleEnd(tenvo::battle::TurnBattleResult::kVictory);
  }
  // Any other battle leaves the aim alone.
  cameras_.currentSlot = 0;
  camera.eventOffset = offset;
  Watch(firstMonster_, first_, 0);
  ASSERT_TRUE(battles_.TurnBattleStart(first_, 0, Manager::TurnBattleStartFlag::kContact));
  EXPECT_FLOAT_EQ(vmath::Length(camera.eventOffset), vmath::Length(offset));
  camera.eventOffset = Vector3(0.0f, 0.0f, 0.0f);
}

}  // namespace
}  // namespace battleflow_turn_battle_run_test
