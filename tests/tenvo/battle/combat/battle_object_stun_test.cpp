// Stun, drops and overdrive over scripted draws: the gauge step by battle kind, the stun's length
// and count, the run-down after an action, sepith and item drops into the battle record, and the
// overdrive points held while overdrive runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "support/output_capture.h"
#include "tenvo/support/battle_rules_fixture.h"

namespace battle_object_stun_test {
namespace {

using table_test::Row;
using tenvo::battle::Object;

// The id links the status record to the name row and is written out as a plain 30 in the expected
// script calls and in the missing-function message, so changing it means changing those literals
// too.
constexpr uint32_t kMonsterId = 30;

// The entity the fake battle flow names as having felled the dropper.
Object*& Felled() {
  // The callback that reads this pointer is a lambda without captures and cannot reach the test's
  // own entities, so the pointer lives in a function-level static. It has to be set before the
  // drop that asks who felled the chara.
  static Object* felled = nullptr;
  return felled;
}

tenvo::battle::CharaInfo PlainInfo(const tenvo::battle::Chara*) { return tenvo::battle::CharaInfo{}; }
// Differs from PlainInfo only in the hidden mark, so a pair of runs with the two shows the effect
// of that mark alone.
tenvo::battle::CharaInfo HiddenInfo(const tenvo::battle::Chara*) {
  tenvo::battle::CharaInfo info;
  info.hidden = true;
  return info;
}

// Base of the tests below. The target is the chara being stunned or dropping things, the attacker
// is the one acting on it, and a threshold of 100 lets gauge values be read as percentages.
class StunTest : public battle_rules_test::RulesFixture {
 protected:
  void SetUp() override {
    // The base sets up first, so the values written below are the ones the tests see.
    RulesFixture::SetUp();
    targetStatus_.chrId = kMonsterId;
    skill_.value128 = 100.0f;  // the gauge takes the amount as it is
    targetStatus_.stunThreshold = 100.0f;
  }
  // The monster's status row: stun threshold 10 % of max HP and two drop entries.
  void LoadMonsterRow(uint8_t chance1, uint8_t chance2) {
    // The name row ties the id to the string "mon", and the status row carries the same string at
    // its start. The two must agree for the target's record to lead to its status row.
    Load(tenvo::datatable::kHolderName,
         {{"NameTableData", sizeof(tenvo::datatable::NameTableData), {Row().U16(0, kMonsterId).Str(64, "mon")}, {}}});
    // Ten percent of the target's 1000 max HP is 100, the same threshold SetUp writes, so tests
    // that load this row keep the same scale.
    Row status = Row().Str(0, "mon").Flags(8, "").I32(200, 10);
    // The two drop entries lie 8 bytes apart, each with its item id first and its chance 6 bytes
    // in. Both always exist; a test turns one off by giving it a chance of 0.
    status.U32(380, 501).U8(384, 1).U8(385, 1).U8(386, chance1);
    status.U32(388, 502).U8(392, 2).U8(393, 2).U8(394, chance2);
    Load(tenvo::datatable::kHolderStatus, {{"StatusParam", sizeof(tenvo::datatable::StatusParam), {status}, {}}});
  }

  // Installed by address and destroyed with the fixture, so each test that installs it must
  // install nullptr again before it ends.
  tenvo::battle::FlowLink link_;
};

TEST_F(StunTest, TheGaugeStepByBattleKind) {
  struct Case {
    const char* name;
    bool turn;
    uint32_t attackerKind;
    float gauge;
    int32_t amount;
    float expected;
    uint32_t objectFlags = 0;
  };
  const Case cases[] = {
      {"turn hit", true, 3, 80.0f, 30, 100.0f},
      {"follower field hit stops short", false, Object::kKindPartyMember, 80.0f, 30, 99.0f},
      {"player field hit completes", false, Object::kKindPlayer, 80.0f, 30, 100.0f},
      // A gauge that may not fill stops a point short and never steps back.
      {"held short", true, 3, 50.0f, 80, 99.0f, 0x200000},
      {"held short, never back", true, 3, 99.5f, 80, 99.5f, 0x200000},
  };
  // The entities live through all cases, so gauge, turns and flags are written anew each time. In
  // a turn battle the test step answers the gain after capping: 80 plus 30 stops at 100 and gives
  // 20, while 99.5 held short gives 0. In the field it answers 0 even where the real step moves
  // the gauge.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    battles_.turnBattleActive = c.turn ? 1 : 0;
    attacker_.charaKind = c.attackerKind;
    targetStatus_.stunGauge = c.gauge;
    targetStatus_.stunTurns = 0;
    target_.flags = c.objectFlags;
    // Other modes answer without touching the gauge.
    EXPECT_FLOAT_EQ(target_.AddStunGauge(&attacker_, &skill_, c.amount, 1), c.turn ? c.expected - c.gauge : 0.0f);
    EXPECT_FLOAT_EQ(targetStatus_.stunGauge, c.gauge);
    target_.AddStunGauge(&attacker_, &skill_, c.amount, 0);
    EXPECT_FLOAT_EQ(targetStatus_.stunGauge, c.expected);
    // Only a full gauge stuns: for 3 turns in a turn battle, for 1 in the field. A gauge held at
    // 99 or 99.5 leaves the turns at 0.
    EXPECT_EQ(targetStatus_.stunTurns, c.expected >= 100.0f ? (c.turn ? 3 : 1) : 0);
  }
}

TEST_F(StunTest, TheInstantStunFlagFillsTheGaugeAtTheFirstStep) {
  // With the flag set the amount no longer matters: a step of 1 on an empty gauge answers the
  // whole 100.
  tenvo::scenario::SetFlag(73);
  // A hit of almost no stun power still stuns; a test step tells the fill without stunning.
  EXPECT_FLOAT_EQ(target_.AddStunGauge(&attacker_, &skill_, 1, 1), 100.0f);
  EXPECT_EQ(targetStatus_.stunTurns, 0);
  target_.AddStunGauge(&attacker_, &skill_, 1, 0);
  EXPECT_EQ(targetStatus_.stunTurns, 3);
}

TEST_F(StunTest, CountedStunsStopAtTenAndTheRunDownEndsThem) {
  LoadMonsterRow(0, 0);
  targetStatus_.stunCount = 9;
  // The count starts at 9, so the first stun brings it to 10 and the second must leave it there.
  for (const int32_t expected : {10, 10}) {
    targetStatus_.stunTurns = 0;
    targetStatus_.stunGauge = 0.0f;
    target_.AddStunGauge(&attacker_, &skill_, 200, 0);
    ASSERT_EQ(targetStatus_.stunTurns, 3);
    // Three turns of its own run the stun down without a recovery roll (constant 30 absent: 60 %
    // for the last two turns; draws of 99 miss).
    draws_ = {99, 99};
    // Two draws serve three actions. The first action takes 3 turns to 2 and rolls, the second
    // takes 2 to 1 and rolls, and the third ends the stun by count without a roll.
    for (int turn = 0; turn < 3; ++turn) target_.OnActionEnd(&target_);
    EXPECT_EQ(targetStatus_.stunTurns, 0);
    EXPECT_EQ(targetStatus_.stunCount, expected);
    EXPECT_FLOAT_EQ(targetStatus_.stunGauge, 0.0f);
    EXPECT_FLOAT_EQ(targetStatus_.stunThreshold, 100.0f);  // 10 % of 1000
  }
  // Another chara's action leaves the stun alone; a recovery draw ends it early.
  targetStatus_.stunTurns = 3;
  target_.OnActionEnd(&attacker_);
  EXPECT_EQ(targetStatus_.stunTurns, 3);
  // A draw below the chance succeeds, so 59 is the highest that still recovers at 60 %.
  draws_ = {59};
  target_.OnActionEnd(&target_);
  EXPECT_EQ(targetStatus_.stunTurns, 0);
}

TEST_F(StunTest, ADefeatDropOfHalfOfOneSepithStillGivesOne) {
  LoadMonsterRow(0, 0);
  targetStatus_.sepithDrop[2] = 1;
  // The third argument is a percentage. Half of one piece would round down to 0, so the expected 1
  // shows that a kind the chara holds yields at least one piece.
  target_.DropSepith(0, 0, 50, false);
  tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->battleRecord.sepithGains[2], 1);
  EXPECT_EQ(target_.lastSepith[2], 1);
  // A defeat drops once.
  target_.DropSepith(0, 0, 50, false);
  // dropFlags is deliberately not cleared between the two calls; tests that want a further drop
  // from the same entity set it to 0 first.
  EXPECT_EQ(save->battleRecord.sepithGains[2], 1);
}

TEST_F(StunTest, ItemDropChancesTakeTheBonusAndSaturate) {
  // The felling entity carries equipment effect 1042 of 20.
  attackerStatus_.equip[3] = 503;
  link_.charaInfo = [](const tenvo::battle::Chara*) {
    tenvo::battle::CharaInfo info;
    info.defeatedBy = Felled();
    return info;
  };
  Felled() = &attacker_;
  tenvo::battle::InstallFlowLink(&link_);
  // Just a non-null address that stands for a chara. Nothing may read through it; the fake
  // callbacks ignore it too.
  target_.battleChara = reinterpret_cast<tenvo::battle::Chara*>(0x20);
  Load(tenvo::datatable::kHolderItem, {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData),
                                        {Row().U32(0, 501).Str(200, "first"), Row().U32(0, 502).Str(200, "second"),
                                         Row().U32(0, 503).U16(44, 1042).I32(48, 20)},
                                        {}}});
  struct Case {
    uint8_t chance1;
    uint8_t chance2;
    uint32_t draw;
    int32_t item;  // 0 none
  };
  // 40 and 20 with the bonus of 20 shared become 50 and 30; 250 and 250 stop at 255 each (a
  // wrapped 4 and 4 would drop nothing at draw 255).
  const Case cases[] = {{40, 20, 0, 501},  {40, 20, 49, 501},   {40, 20, 50, 502},   {40, 20, 79, 502},
                        {40, 20, 80, 0},   {40, 20, 99, 0},     {250, 0, 254, 501},  {250, 250, 254, 501},
                        {250, 250, 255, 502}, {250, 250, 509, 502}};
  // A single draw runs over both chances laid end to end. With 50 and 30, draws 0 to 49 give 501,
  // 50 to 79 give 502 and 80 or more give nothing. With 255 and 255 the second item covers 255 to
  // 509.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.draw << " of " << int(c.chance1) << "/" << int(c.chance2));
    LoadMonsterRow(c.chance1, c.chance2);
    tenvo::savedata::Manager::GetInstance()->battleRecord.Reset();
    // Record and flags are both cleared, so every case drops afresh and its item can only land in
    // the first slot.
    target_.dropFlags = 0;
    draws_ = {c.draw, 0};
    target_.DropItems();
    EXPECT_EQ(tenvo::savedata::Manager::GetInstance()->battleRecord.items[0].itemId, c.item);
  }
  tenvo::battle::InstallFlowLink(nullptr);
}

TEST_F(StunTest, DroppedItemsJoinTheirEntryOrAreRefusedByAFullList) {
  Load(tenvo::datatable::kHolderItem,
       {{"ItemTableData", sizeof(tenvo::datatable::ItemTableData), {Row().U32(0, 501).Str(200, "first")}, {}}});
  LoadMonsterRow(100, 0);
  auto& record = tenvo::savedata::Manager::GetInstance()->battleRecord;
  record.Reset();
  // The matching entry sits behind empty slots on purpose. The drop must find it there, taking 2
  // to 3, instead of opening a new entry in slot 0.
  record.items[3] = {501, 2};
  target_.DropItems();
  EXPECT_EQ(record.items[3].count, 3);
  EXPECT_EQ(record.items[0].itemId, 0);
  // Sixty-four other items leave no room.
  for (auto& drop : record.items) drop = {900, 1};
  target_.dropFlags = 0;
  // Capture starts just before the second drop, so the message found can only come from the
  // refusal.
  test::OutputCapture capture;
  target_.DropItems();
  EXPECT_NE(capture.Debugger().find("リザルト：これ以上倒した敵を登録出来ません。"), std::string::npos);
  for (const auto& drop : record.items) EXPECT_EQ(drop.itemId, 900);
}

TEST_F(StunTest, StolenSepithSpawnsPickUpsUnlessTheCharaIsHidden) {
  tenvo::battle::Hud hud;
  // The manager holds a bare pointer to this local object, so it is set back to null before the
  // test returns.
  battles_.hud = &hud;
  targetStatus_.sepithDrop[1] = 5;
  target_.battleChara = reinterpret_cast<tenvo::battle::Chara*>(0x20);
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    link_.charaInfo = hidden ? &HiddenInfo : &PlainInfo;
    tenvo::battle::InstallFlowLink(&link_);
    hud.sepithSpawns.Clear();
    target_.dropFlags = 0;
    // All 5 pieces of kind 1 are taken, yet the spawn shows 3, the limit on pick-ups.
    target_.DropSepith(3, 0, 100, true);
    // A fatal check, because the lines below read the first element.
    ASSERT_EQ(hud.sepithSpawns.GetCount(), hidden ? 0u : 1u);
    if (!hidden) {
      // At most three pick-ups of a kind.
      EXPECT_EQ(hud.sepithSpawns[0].kind, 1);
      EXPECT_EQ(hud.sepithSpawns[0].count, 3);
    }
  }
  tenvo::battle::InstallFlowLink(nullptr);
  battles_.hud = nullptr;
}

// What the fake battle flow heard of the stunned chara: its script calls and its records.
struct StunHeard {
  // Holds the arguments of each script call as a copy, since the callback is handed only a pointer
  // and a count.
  std::vector<std::vector<int32_t>> aniCalls;
  std::vector<int32_t> records;
  bool hasFunction = true;
};
StunHeard& Heard() {
  // Static because the callbacks capture nothing. It outlives a test, so the test that uses it
  // assigns a fresh value first.
  static StunHeard heard;
  return heard;
}

TEST_F(StunTest, AStunPlaysItsScriptAndRecordsTheStunner) {
  link_.charaFunction = [](tenvo::battle::Chara*, const char* name, const int32_t* args, uint32_t count) {
    // False tells the caller that the function does not exist, which is how the second half of the
    // test provokes the message.
    if (std::string(name) != "btlcom.AniBtlConditionStun" || !Heard().hasFunction) return false;
    Heard().aniCalls.emplace_back(args, args + count);
    return true;
  };
  link_.onHit = [](tenvo::battle::Chara*, Object*, int32_t kind, uint32_t, int32_t) { Heard().records.push_back(kind); };
  tenvo::battle::InstallFlowLink(&link_);
  Heard() = StunHeard{};
  target_.battleChara = reinterpret_cast<tenvo::battle::Chara*>(0x20);
  // Filling the gauge calls the script with 30, 0, 0 and ending the stun calls it with 30, 1, 1;
  // the leading 30 is the chara id. The two steps together leave a single record of kind 46.
  target_.AddStunGauge(&attacker_, &skill_, 100, 0);
  target_.EndStun(1);
  EXPECT_EQ(Heard().aniCalls, (std::vector<std::vector<int32_t>>{{30, 0, 0}, {30, 1, 1}}));
  EXPECT_EQ(Heard().records, std::vector<int32_t>{46});
  // Without the function the stun still starts, and says what is missing.
  Heard().hasFunction = false;
  test::OutputCapture capture;
  target_.AddStunGauge(&attacker_, &skill_, 100, 0);
  EXPECT_EQ(targetStatus_.stunTurns, 3);
  EXPECT_NE(capture.Debugger().find("Ani関数が見つかりません (chrid=30)(btlcom.AniBtlConditionStun)"), std::string::npos);
  tenvo::battle::InstallFlowLink(nullptr);
}

TEST_F(StunTest, EnteringOverdriveEndsAilmentsAndSpendsThePoints) {
  auto condition = [](int32_t id) { return Row().I32(0, id).Str(8, "c").I32(16, 1).U32(20, 2).I32(24, 3).Flags(80, ""); };
  // The second value separates the two groups: type 1 with 0 is ended by overdrive, type 27 with 1
  // survives it.
  auto group = [](uint8_t type, uint8_t listed) { return Row().U8(0, type).U8(4, listed); };
  Load(tenvo::datatable::kHolderConditionInfo,
       {{"ConditionInfoTableData", 88, {condition(1), condition(27), condition(52), condition(53)}, {}},
        {"ConditionTypeParam", 8, {group(1, 0), group(27, 1)}, {}}});
  // Type 52 has no group row, yet it must go as well, so its removal does not hang on the listing
  // that spares type 27.
  for (const uint32_t type : {1u, 27u, 52u}) target_.conditions.Add(type, 100, 3, 0);
  target_.odPoints = 100;
  EXPECT_TRUE(target_.EnterOverdrive());
  EXPECT_TRUE(target_.conditions.Has(53));
  EXPECT_FALSE(target_.conditions.Has(52));
  EXPECT_FALSE(target_.conditions.Has(1));
  EXPECT_TRUE(target_.conditions.Has(27));  // a buff stays
  EXPECT_EQ(target_.odPoints, 0);
}

TEST_F(StunTest, OverdrivePointsHoldWhileOverdriveRuns) {
  target_.AddODPoints(30);
  EXPECT_EQ(target_.odPoints, 30);
  // Type 53 is the condition EnterOverdrive adds. Added directly, it leaves the points alone, so
  // the 30 must be kept and not merely stop growing.
  target_.conditions.Add(53, 100, 3, 0);
  target_.AddODPoints(30);
  EXPECT_EQ(target_.odPoints, 30);
}

// The fake battle flow of the after-action points: the acting chara, the one it targets (with
// its side flags) and what the target's hit records say.
struct OdScene {
  tenvo::battle::Chara* actor = nullptr;
  tenvo::battle::Chara* target = nullptr;
  Object* actorObject = nullptr;
  Object* targetObject = nullptr;
  const tenvo::datatable::SkillParam* skill = nullptr;
  uint8_t targetFlags = 0;
  tenvo::battle::HitRecordSummary records;
};
// Points into the running fixture. The callbacks use it without a null check, so they may only be
// installed while it is set.
OdScene* gOdScene = nullptr;
tenvo::battle::Chara* OdFakeChara(int index) {
  // Two static ints lend their addresses as chara identities. The pointers are compared and passed
  // on, never read as a chara.
  static int storage[2] = {};
  return reinterpret_cast<tenvo::battle::Chara*>(&storage[index]);
}
tenvo::battle::CharaInfo OdInfo(const tenvo::battle::Chara* chara) {
  tenvo::battle::CharaInfo info;
  // Any chara other than the actor is answered as the target, and only the actor has a current
  // skill.
  info.object = chara == gOdScene->actor ? gOdScene->actorObject : gOdScene->targetObject;
  if (chara == gOdScene->actor) info.currentSkill = gOdScene->skill;
  return info;
}
uint32_t OdTargets(const tenvo::battle::Chara*, tenvo::battle::CharaTarget* out, uint32_t) {
  // Writes one entry without looking at the capacity, so the caller must offer room for at least
  // one.
  out[0] = tenvo::battle::CharaTarget{gOdScene->target, gOdScene->targetFlags};
  return 1;
}
// Gives the same summary whichever pair is asked about. The tests keep apart by field:
// damageThisTurn for the chara that was hit, hitBy for the actor.
tenvo::battle::HitRecordSummary OdRecords(const tenvo::battle::Chara*, const Object*) { return gOdScene->records; }

class OverdriveAfterActionTest : public StunTest {
 protected:
  void SetUp() override {
    StunTest::SetUp();
    // Both entities read the same row, which may overdrive.
    Load(tenvo::datatable::kHolderName,
         {{"NameTableData", sizeof(tenvo::datatable::NameTableData), {Row().U16(0, kMonsterId).Str(64, "mon")}, {}}});
    Load(tenvo::datatable::kHolderStatus,
         {{"StatusParam", sizeof(tenvo::datatable::StatusParam), {Row().Str(0, "mon").Flags(8, "D")}, {}}});
    std::vector<Row> constants;
    // Each value differs, so a total shows which constants went into it. The actor's are powers of
    // two: 36 attack, 38 craft, 39 side, 40 behind, 43 art, so 10 can only be 2 plus 8. For a
    // chara that was hit, 46 pays for a sixtieth, 47 for the larger shares and 48 for less.
    for (const auto& [id, value] : std::vector<std::pair<int32_t, int32_t>>{
             {36, 1}, {38, 2}, {39, 4}, {40, 8}, {43, 16}, {46, 3}, {47, 5}, {48, 7}}) {
      constants.push_back(Row().I32(0, id).I32(4, value));
    }
    Load(tenvo::datatable::kHolderConstantValue, {{"ConstantValue", 8, constants, {}}});
    // The attacker takes the same id as the target, so both are led to the row that permits
    // overdrive.
    attackerStatus_.chrId = kMonsterId;
    scene_.actor = OdFakeChara(0);
    scene_.target = OdFakeChara(1);
    scene_.actorObject = &attacker_;
    scene_.targetObject = &target_;
    scene_.skill = &skill_;
    attacker_.battleChara = scene_.actor;
    target_.battleChara = scene_.target;
    battles_.actingChara = scene_.actor;
    gOdScene = &scene_;
    link_.charaInfo = &OdInfo;
    link_.charaTargets = &OdTargets;
    link_.hitRecords = &OdRecords;
    tenvo::battle::InstallFlowLink(&link_);
  }
  void TearDown() override {
    // The link goes first, because its callbacks read gOdScene, which is cleared next.
    tenvo::battle::InstallFlowLink(nullptr);
    battles_.actingChara = nullptr;
    gOdScene = nullptr;
    StunTest::TearDown();
  }
  OdScene scene_;
};

TEST_F(OverdriveAfterActionTest, OverdriveIsForThePartyWithoutGuestsAndForMonsters) {
  const struct {
    uint32_t kind;
    bool guest;
    bool can;
  } cases[] = {{Object::kKindPlayer, false, true}, {Object::kKindPartyMember, false, true},
               {Object::kKindPartyMember, true, false}, {3, false, true}, {5, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << (c.guest ? " guest" : ""));
    target_.charaKind = c.kind;
    target_.guest = c.guest;
    EXPECT_EQ(target_.CanOverDrive(), c.can);
  }
  // An owner that is no chara never overdrives.
  Object mapObject{&targetStatus_, nullptr};
  // Kind 3 passes in the table above and the record is the same, so the null owner alone decides
  // the refusal.
  mapObject.charaKind = 3;
  EXPECT_FALSE(mapObject.CanOverDrive());
}

TEST_F(OverdriveAfterActionTest, AHitCharaEarnsByTheShareOfItsHpTakenThisTurn) {
  // The target fights on the player's side against the acting monster; max HP 1000.
  struct Case {
    const char* name;
    int64_t damage;
    uint32_t targetKind;
    int32_t expected;
  };
  // The limits follow whole-number division: 1000 / 30 is 33 and 1000 / 60 is 16, so 33 and 16
  // just reach their share and 15 falls below. Zero damage earns nothing, not the 7 of the lowest
  // share.
  const Case cases[] = {
      {"a third of max HP", 334, Object::kKindPartyMember, 5},
      {"a thirtieth", 33, Object::kKindPartyMember, 5},
      {"a sixtieth", 16, Object::kKindPartyMember, 3},
      {"less", 15, Object::kKindPartyMember, 7},
      {"no damage", 0, Object::kKindPartyMember, 0},
      {"both monsters", 334, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    target_.charaKind = c.targetKind;
    // Points add up from call to call, so each case starts from 0 to show its own gain.
    target_.odPoints = 0;
    scene_.records.damageThisTurn = c.damage;
    // Called on the target while the other chara is acting, which selects the gain for being hit;
    // the next test calls the same method on the actor.
    target_.AddODPointsAfterAction();
    EXPECT_EQ(target_.odPoints, c.expected);
  }
}

TEST_F(OverdriveAfterActionTest, TheActorEarnsBySkillKindAndHowItsHitsLanded) {
  struct Case {
    const char* name;
    uint8_t skillKind;
    uint16_t effect;
    uint8_t targetFlags;
    bool landed;
    int32_t expected;
  };
  // The bonus needs effect and position to match: 13 with flag 0x2, 14 with flag 0x4. Effect 13
  // from behind therefore earns just the 2 of a craft. Skill kinds 2 and 3 share that base.
  const Case cases[] = {
      {"attack", 1, 12, 0, true, 1},
      {"craft", 2, 12, 0, true, 2},
      {"craft from the side", 2, 13, 0x2, true, 2 + 4},
      {"craft from behind", 3, 14, 0x4, true, 2 + 8},
      {"side type from behind", 2, 13, 0x4, true, 2},
      {"art", 4, 15, 0, true, 16},
      {"missed", 2, 12, 0, false, 0},
      {"item", 5, 12, 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    skill_.kind = c.skillKind;
    skill_.effects[0].id = c.effect;
    scene_.targetFlags = c.targetFlags;
    // Whether the hit landed comes from the target's records, so a miss earns nothing even though
    // the skill was used.
    scene_.records.hitBy = c.landed;
    attacker_.odPoints = 0;
    battles_.actingChara = scene_.actor;
    attacker_.AddODPointsAfterAction();
    EXPECT_EQ(attacker_.odPoints, c.expected);
  }
}

}  // namespace
}  // namespace battle_object_stun_test
