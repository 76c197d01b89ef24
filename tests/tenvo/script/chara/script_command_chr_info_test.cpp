// The character group's information query on bench charas outside a battle: what an id that names
// nobody answers, the codes that store nothing, positions of charas and of battle target codes,
// the HP codes of a combat entity (a monster's through its field monster), the chara's own facts,
// and the party tests read from the party list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "fieldmap/party/fieldmap_party.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/script_command_fixture.h"
#include "tenvo/support/field/stand_in_monster.h"

namespace script_command_chr_info_test {
namespace {

using tenvo::script::CommandChr;

constexpr uint32_t kNpc = 1;
constexpr uint32_t kOther = 2;
constexpr uint32_t kMonster = 3;
constexpr uint32_t kNobody = 999;

class ChrInfoCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kNpc, .position = {1.0f, 0.0f, 3.0f}},
          {.chrId = kOther, .position = {5.0f, 0.0f, 0.0f}},
          {.chrId = kMonster, .kind = tenvo::chara::kCharaKindMonster, .position = {0.0f, 0.0f, 8.0f}}});
  }
  void TearDown() override {
    battles_.monsterAreas.Clear();
    battles_.battleArea = nullptr;
    tenvo::battle::InstallFieldMonsterLink(nullptr);
    CharaCommandFixture::TearDown();
  }

  // Register 0 after the query of `code` on the chr id, as the thread's owner asks it.
  vrx::script::Value Info(uint32_t chrId, uint32_t code, tenvo::chara::Actor* owner = nullptr) {
    return Result(Start(CommandChr::kGetInfo, {std::to_string(chrId), std::to_string(code)}, {.owner = owner}));
  }
  // A combat entity of the chara's own with the HP given.
  tenvo::battle::Status& GiveEntity(uint32_t chrId, int32_t hp, int32_t maxHp) {
    tenvo::chara::Actor& chara = Chara(chrId);
    if (chara.battleObject == nullptr) chara.CreateBattleObject(nullptr);
    tenvo::battle::Status& status = *chara.battleObject->GetStatus();
    status.hp = hp;
    status.maxHp = maxHp;
    return status;
  }
};

// An id that names nobody answers 0xFFFF for code 0 and 0 for any other code; on a chara the codes
// that store nothing, and those past 40, leave register 0.
TEST_F(ChrInfoCommandTest, CodesThatStoreNothingAndIdsThatNameNobody) {
  EXPECT_EQ(Info(kNobody, CommandChr::kInfoChrId).GetInt(), 0xFFFF);
  for (uint32_t code : {5u, 10u, 17u, 41u, 200u}) {
    SCOPED_TRACE(code);
    const vrx::script::Value value = Info(kNobody, code);
    ASSERT_TRUE(value.IsInt());
    EXPECT_EQ(value.GetInt(), 0);
  }
  for (uint32_t code : {12u, 13u, 22u, 27u, 33u, 39u, 41u, 0xFFFFu}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(Untouched(Start(CommandChr::kGetInfo, {std::to_string(kNpc), std::to_string(code)})));
  }
  EXPECT_EQ(Info(kNpc, CommandChr::kInfoChrId).GetInt(), static_cast<int32_t>(kNpc));
}

// Codes 1-3 read a chara's position, the owner's for CHR_SELF, the point a battle target code
// resolves to although no chara has that id, and 0.0 when neither reading gives one.
TEST_F(ChrInfoCommandTest, PositionsOfCharasAndOfBattleTargetCodes) {
  tenvo::battle::TurnAreaActor area;
  battles_.battleArea = &area;
  battles_.turnAreaCenter = vmath::Vector3(4.0f, 5.0f, 6.0f);
  const struct {
    uint32_t id;
    float expected[3];
  } cases[] = {
      {kNpc, {1.0f, 0.0f, 3.0f}},
      {0xFFFE, {5.0f, 0.0f, 0.0f}},  // the owner
      {0xFFD0, {4.0f, 5.0f, 6.0f}},  // the turn area's centre
      {kNobody, {0.0f, 0.0f, 0.0f}},
      {0xFFFF, {0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    for (uint32_t axis = 0; axis < 3; ++axis) {
      SCOPED_TRACE(std::to_string(c.id) + " axis " + std::to_string(axis));
      const vrx::script::Value value = Info(c.id, CommandChr::kInfoX + axis, &Chara(kOther));
      ASSERT_TRUE(value.IsFloat());
      EXPECT_NEAR(value.GetFloat(), c.expected[axis], 1e-5f);
    }
  }
}

// Code 4's low bit holds at exactly 20 % and not above it, and never for a maximum of 0, which
// reads 1.0 on code 10; a monster's share comes from its field monster, 1 HP of 1000 reading
// 0.01, and without one it is 1.0.
TEST_F(ChrInfoCommandTest, HealthCodesOfACombatEntity) {
  EXPECT_EQ(Info(kNpc, CommandChr::kInfoHealthBits).GetInt(), 0);
  EXPECT_FLOAT_EQ(Info(kNpc, CommandChr::kInfoHpRatio).GetFloat(), 1.0f);
  const struct {
    int32_t hp, maxHp;
    int32_t bits;
    float ratio;
  } cases[] = {
      {200, 1000, CommandChr::kHealthLow, 0.2f}, {201, 1000, 0, 0.2f}, {0, 0, 0, 1.0f},
      {1, 1000, CommandChr::kHealthLow, 0.0f},   {1000, 1000, 0, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hp) + "/" + std::to_string(c.maxHp));
    GiveEntity(kNpc, c.hp, c.maxHp);
    EXPECT_EQ(Info(kNpc, CommandChr::kInfoHealthBits).GetInt(), c.bits);
    EXPECT_FLOAT_EQ(Info(kNpc, CommandChr::kInfoHpRatio).GetFloat(), c.ratio);
  }
  tenvo::battle::Status& status = GiveEntity(kNpc, 500, 1000);
  status.stunTurns = 2;
  Chara(kNpc).battleObject->stateFlags = 0x8;
  EXPECT_EQ(Info(kNpc, CommandChr::kInfoHealthBits).GetInt(), CommandChr::kHealthStunned | CommandChr::kHealthStateBit);
  EXPECT_EQ(Info(kNpc, CommandChr::kInfoStunned).GetInt(), 1);

  GiveEntity(kMonster, 1, 1000);
  EXPECT_FLOAT_EQ(Info(kMonster, CommandChr::kInfoHpRatio).GetFloat(), 1.0f);  // no field monster
  tenvo::battle::InstallFieldMonsterLink(&stand_in_monster::kLink);
  stand_in_monster::StandInMonster monster(&Chara(kMonster));
  battles_.monsterAreas.PushBack(tenvo::battle::MonsterAreaRecord{});
  battles_.monsterAreas[0].monsters.PushBack(stand_in_monster::Listed(&monster));
  EXPECT_FLOAT_EQ(Info(kMonster, CommandChr::kInfoHpRatio).GetFloat(), 0.01f);
  GiveEntity(kMonster, 0, 1000);
  EXPECT_FLOAT_EQ(Info(kMonster, CommandChr::kInfoHpRatio).GetFloat(), 0.0f);
  EXPECT_EQ(Info(kMonster, CommandChr::kInfoDead).GetInt(), 1);
}

// What the chara itself tells: kinds, radius, height, yaw in degrees, its rows, its owner's side,
// its controllers and its move.
TEST_F(ChrInfoCommandTest, TheCharasOwnFacts) {
  tenvo::chara::Actor& npc = Chara(kNpc);
  npc.GetTransform()->rotation = vmath::Quat::RotationY(1.5707963f);
  tenvo::datatable::MonsterSettingParam setting{};
  setting.eventId = 12;
  Chara(kMonster).monsterSetting = &setting;
  const struct {
    uint32_t chrId;
    uint32_t code;
    float expected;
    bool isFloat;
  } cases[] = {
      {kNpc, CommandChr::kInfoRadius, npc.GetCollisionRadius(), true},
      {kNpc, CommandChr::kInfoHeight, 1.7f, true},
      {kNpc, CommandChr::kInfoYaw, 90.0f, true},
      {kNpc, CommandChr::kInfoPathPosition, 0.0f, true},
      {kNpc, CommandChr::kInfoLeader, 0, false},
      {kNpc, CommandChr::kInfoMonster, 0, false},
      {kMonster, CommandChr::kInfoMonster, 1, false},
      {kNpc, CommandChr::kInfoStatusKind, 0, false},
      {kMonster, CommandChr::kInfoEventId, 12, false},
      {kNpc, CommandChr::kInfoLocal, 0, false},
      {kNpc, CommandChr::kInfoOwnersSide, 1, false},  // asked by kOther, no monster either
      {kMonster, CommandChr::kInfoOwnersSide, 0, false},
      {kNpc, CommandChr::kInfoVoiceChrId, 0xFFFF, false},
      {kNpc, CommandChr::kInfoPlacedNpc, 0, false},
      {kNpc, CommandChr::kInfoMoving, 0, false},
      {kNpc, CommandChr::kInfoMenuChara, 0, false},
      {kNpc, CommandChr::kInfoLoaded, 1, false},
      {kNpc, CommandChr::kInfoLookIK, npc.lookIK != nullptr ? 1.0f : 0.0f, false},
      {kNpc, CommandChr::kInfoDead, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.chrId) + " code " + std::to_string(c.code));
    const vrx::script::Value value = Info(c.chrId, c.code, &Chara(kOther));
    ASSERT_EQ(value.IsFloat(), c.isFloat);
    if (c.isFloat) {
      EXPECT_NEAR(value.GetFloat(), c.expected, 1e-4f);
    } else {
      EXPECT_EQ(value.GetInt(), static_cast<int32_t>(c.expected));
    }
  }
  EXPECT_EQ(Info(kNpc, CommandChr::kInfoOwnersSide).GetInt(), 0);  // no owner
  Start(CommandChr::kMove, {std::to_string(kNpc), "8.0", "0.0", "3.0", "2.0", "0", "0"});
  EXPECT_EQ(Info(kNpc, CommandChr::kInfoMoving).GetInt(), 1);
  Chara(kMonster).monsterSetting = nullptr;
}

// The status row read at its offsets: the voice chr id at 72, the radius at 76 with its fallback at
// 80, the height at 84, each length scaled by the chara's scale.
TEST_F(ChrInfoCommandTest, TheStatusRowIsReadAtItsOffsets) {
  uint8_t bytes[sizeof(tenvo::datatable::StatusParam)] = {};
  const auto put = [&bytes](size_t at, auto value) { std::memcpy(bytes + at, &value, sizeof(value)); };
  put(72, uint16_t{42});
  put(76, 0.5f);
  put(80, 0.25f);
  put(84, 1.75f);
  tenvo::datatable::StatusParam row;
  std::memcpy(static_cast<void*>(&row), bytes, sizeof(row));
  tenvo::chara::Actor& npc = Chara(kNpc);
  const tenvo::datatable::StatusParam* kept = npc.statusParam;
  npc.statusParam = &row;
  npc.GetTransform()->scale = vmath::Vector3(2.0f, 3.0f, 2.0f);
  EXPECT_FLOAT_EQ(Info(kNpc, CommandChr::kInfoRadius).GetFloat(), 1.0f);
  EXPECT_FLOAT_EQ(Info(kNpc, CommandChr::kInfoHeight).GetFloat(), 5.25f);
  EXPECT_EQ(Info(kNpc, CommandChr::kInfoVoiceChrId).GetInt(), 42);
  row.radius = 0.0f;
  EXPECT_FLOAT_EQ(Info(kNpc, CommandChr::kInfoRadius).GetFloat(), 0.5f);
  npc.statusParam = kept;
  npc.GetTransform()->scale = vmath::Vector3(1.0f, 1.0f, 1.0f);
}

// Without a battle chara the party tests read the current party list: the first four members of
// the lineup are active, those behind them within the member limit in reserve, a guest neither
// (its entry's guest bit is code 19), and a chara outside the list neither.
TEST_F(ChrInfoCommandTest, PartyTestsWithoutABattleCharaReadThePartyList) {
  tenvo::fieldmap::Party& party = *Field().GetCurrentParty();
  party.Clear();
  for (int32_t id : {10, 11, 12, static_cast<int32_t>(kNpc), 13, static_cast<int32_t>(kOther)}) {
    ASSERT_TRUE(party.Join(id, 0));
  }
  ASSERT_TRUE(party.Join(static_cast<int32_t>(kMonster), tenvo::fieldmap::Party::kGuest));
  const struct {
    uint32_t chrId;
    int32_t active, reserve, guest;
  } cases[] = {{kNpc, 1, 0, 0}, {kOther, 0, 1, 0}, {kMonster, 0, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chrId);
    EXPECT_EQ(Info(c.chrId, CommandChr::kInfoActiveMember).GetInt(), c.active);
    EXPECT_EQ(Info(c.chrId, CommandChr::kInfoReserveMember).GetInt(), c.reserve);
    EXPECT_EQ(Info(c.chrId, CommandChr::kInfoReserveMark).GetInt(), c.guest);
  }
  party.SetMemberLimit(5);
  EXPECT_EQ(Info(kOther, CommandChr::kInfoReserveMember).GetInt(), 0);  // behind the member limit
  party.Clear();
  EXPECT_EQ(Info(kNpc, CommandChr::kInfoActiveMember).GetInt(), 0);
}

}  // namespace
}  // namespace script_command_chr_info_test
