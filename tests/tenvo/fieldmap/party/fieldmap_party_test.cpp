// The party list: where joins and inserts place members, the leader and limit rules, benching,
// the two sorts, the out-of-party flags and the save record.
#include "fieldmap/party/fieldmap_party.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "application/links/application_party_table_link.h"
#include "script/manager/script_manager.h"
#include "savedata/savedata_party_record.h"
#include "support/output_capture.h"
#include "tools/field_save_writer/field_save_writer.h"
#include "vrx/core/datatable/table_fixture.h"
#include "vrx/core/resource/resource_fixture.h"

namespace fieldmap_party_test {
namespace {

using tenvo::fieldmap::Party;
using tenvo::fieldmap::PartyMember;
using tenvo::savedata::PartySaveRecord;

constexpr uint32_t kGuest = Party::kGuest;
constexpr uint32_t kCompanion = Party::kCompanion;
constexpr uint32_t kReserve = Party::kReserve;
constexpr uint32_t kNeverReserve = Party::kNeverReserve;

Party Make(std::initializer_list<PartyMember> members, int32_t limit = 8) {
  Party party;
  for (const PartyMember& member : members) party.entries[party.count++] = member;
  party.memberLimit = limit;
  return party;
}

std::vector<int32_t> Ids(const Party& party) {
  std::vector<int32_t> ids;
  for (uint32_t i = 0; i < party.count; ++i) ids.push_back(party.entries[i].chrId);
  return ids;
}

TEST(PartyList, JoinsPlaceMembersByTheirFlags) {
  Party party = Make({{1, 0}, {2, 0}, {3, kReserve}, {4, kGuest}}, 8);
  EXPECT_TRUE(party.Join(5, 0));             // after the active run
  EXPECT_TRUE(party.Join(6, kReserve));      // at the reserve boundary (before the guest)
  EXPECT_TRUE(party.Join(7, kCompanion));    // at the end, even with regular slots free
  EXPECT_TRUE(party.Join(8, kNeverReserve)); // after the active run, whatever else it has
  EXPECT_EQ(Ids(party), (std::vector<int32_t>{1, 2, 5, 8, 3, 6, 4, 7}));
  // Already a member: refused, flags kept.
  EXPECT_FALSE(party.Join(3, 0));
  EXPECT_EQ(party.entries[4].flags, kReserve);
  test::OutputCapture capture;
  EXPECT_FALSE(party.Join(Party::kNoChara, 0));
  EXPECT_NE(capture.Debugger().find("CHR_NULLをパーティに加入させようとしてます"), std::string::npos);
  // A full list takes no one; an empty one resets the leader.
  Party full;
  for (int32_t id = 0; id < 64; ++id) ASSERT_TRUE(full.Join(100 + id, 0));
  EXPECT_FALSE(full.Join(500, 0));
  // Nor does an insert; a member still moves within it.
  EXPECT_FALSE(full.JoinAt(500, 2, 0));
  EXPECT_EQ(full.count, 64u);
  EXPECT_EQ(full.Find(500), -1);
  EXPECT_TRUE(full.JoinAt(163, 0, 0));
  EXPECT_EQ(full.entries[0].chrId, 163);
  EXPECT_EQ(full.count, 64u);
  Party empty;
  empty.leaderIndex = 3;
  EXPECT_TRUE(empty.Join(9, kReserve));
  EXPECT_EQ(empty.leaderIndex, 0);
}

TEST(PartyList, JoinAtStopsAtTheReserveBoundaryAndRefusesGuests) {
  Party party = Make({{1, 0}, {2, 0}, {3, 0}, {4, kGuest}, {5, 0}});
  EXPECT_TRUE(party.JoinAt(9, 10, 0));  // past the boundary: at it
  EXPECT_EQ(Ids(party), (std::vector<int32_t>{1, 2, 3, 9, 4, 5}));
  EXPECT_TRUE(party.JoinAt(1, 2, kReserve));  // a member moves, its flags combined
  EXPECT_EQ(Ids(party), (std::vector<int32_t>{2, 1, 3, 9, 4, 5}));
  EXPECT_EQ(party.entries[1].flags, kReserve);
  EXPECT_TRUE(party.JoinAt(2, 0, 0));  // already there
  EXPECT_TRUE(party.JoinAt(7, -9, 0));  // a negative place is the front
  EXPECT_EQ(party.entries[0].chrId, 7);
  const struct {
    uint32_t flags;
    int32_t position;
    const char* message;
  } refusals[] = {{Party::kForcedAttacker, 4, "強制アタッカーフラグが付いているキャラのパーティ番号を4番以降にはできません"},
                  {kGuest, 0, "ゲストや同行者はパーティの並びを変更できません"},
                  {kCompanion, 1, "ゲストや同行者はパーティの並びを変更できません"}};
  for (const auto& refusal : refusals) {
    test::OutputCapture capture;
    EXPECT_FALSE(party.JoinAt(20, refusal.position, refusal.flags));
    EXPECT_NE(capture.Debugger().find(refusal.message), std::string::npos) << refusal.message;
  }
  EXPECT_FALSE(party.Contains(20));
}

TEST(PartyList, TheLeaderStaysOnAnActiveRegularOfTheFirstFour) {
  // The leader leaves: the index clamps to the list, lands on the guest and moves to the first
  // active regular.
  Party party = Make({{1, 0}, {2, 0}, {3, kGuest}, {4, 0}});
  party.leaderIndex = 3;
  ASSERT_TRUE(party.Leave(4));
  EXPECT_EQ(party.leaderIndex, 0);
  // An active regular moving into the leader's place keeps the index.
  Party shift = Make({{1, 0}, {2, 0}, {3, 0}});
  shift.leaderIndex = 1;
  ASSERT_TRUE(shift.Leave(2));
  EXPECT_EQ(shift.leaderIndex, 1);
  EXPECT_FALSE(shift.Leave(2));
  ASSERT_TRUE(shift.Leave(1));
  ASSERT_TRUE(shift.Leave(3));
  EXPECT_EQ(shift.leaderIndex, 0);

  Party five = Make({{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
  test::OutputCapture capture;
  five.SetLeaderIndex(7);
  EXPECT_EQ(five.leaderIndex, 3);
  EXPECT_NE(capture.Debugger().find("（index=7 -> index=3）"), std::string::npos) << capture.Debugger();
  Party guestAtThree = Make({{1, 0}, {2, 0}, {3, 0}, {4, kGuest}, {5, 0}});
  guestAtThree.SetLeaderIndex(7);
  EXPECT_EQ(guestAtThree.leaderIndex, 0);
  // A requested index inside the range stays, whoever stands there.
  guestAtThree.SetLeaderIndex(3);
  EXPECT_EQ(guestAtThree.leaderIndex, 3);
  guestAtThree.SetLeaderIndex(-2);
  EXPECT_EQ(guestAtThree.leaderIndex, 0);
}

TEST(PartyList, ALowerLimitClosesGapsAndBenchingFillsTheFreedSlot) {
  Party party = Make({{1, 0}, {2, kReserve}, {3, 0}, {4, kGuest}, {5, 0}});
  EXPECT_FALSE(party.SetMemberLimit(9));
  EXPECT_EQ(party.memberLimit, 8);
  EXPECT_EQ(Ids(party), (std::vector<int32_t>{1, 3, 5, 2, 4}));
  EXPECT_TRUE(party.SetMemberLimit(2));
  EXPECT_TRUE(party.IsActiveMember(3));
  EXPECT_FALSE(party.IsActiveMember(5));
  EXPECT_TRUE(party.IsReserveMember(5));  // a regular past the limit
  EXPECT_TRUE(party.IsReserveMember(2));
  EXPECT_TRUE(party.IsActiveMember(4));  // a guest is active wherever it stands
  EXPECT_FALSE(party.IsReserveMember(4));

  // Benching an active member: it goes behind the others and the next regular moves into the
  // lineup.
  Party bench = Make({{1, 0}, {3, 0}, {5, 0}, {6, 0}}, 2);
  ASSERT_TRUE(bench.MoveMember(1, true));
  EXPECT_EQ(Ids(bench), (std::vector<int32_t>{3, 5, 6, 1}));
  EXPECT_EQ(bench.entries[3].flags, kReserve);
  EXPECT_TRUE(bench.IsActiveMember(5));
  ASSERT_TRUE(bench.MoveMember(1, false));
  EXPECT_EQ(bench.entries[3].flags, 0u);
  EXPECT_FALSE(bench.MoveMember(99, true));
  // A guest cannot be benched.
  Party guest = Make({{4, kGuest}});
  EXPECT_FALSE(guest.MoveMember(4, true));
}

TEST(PartyList, SortModeZeroOrdersLineupThenLateActivesThenReserve) {
  Party party = Make({{1, kReserve}, {2, 0}, {3, kGuest}, {4, 0}, {5, 0}, {6, 0}, {7, 0}});
  party.SortMembers(0);
  // The lineup of the first four and the guest, then the actives past slot 4, then the reserve.
  const std::vector<int32_t> sorted = {2, 3, 4, 5, 6, 7, 1};
  EXPECT_EQ(Ids(party), sorted);
  party.SortMembers(7);  // other modes do nothing
  EXPECT_EQ(Ids(party), sorted);
}

class PartyTableTest : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    auto chara = [](uint16_t id, uint16_t joinFlag, uint16_t order) {
      table_test::Row row;
      row.U16(0, id).U16(42, joinFlag).U16(44, order);
      return row;
    };
    WriteFile("table/t_chrdata.tbl",
              table_test::TableBytes({{"ChrDataParam", sizeof(tenvo::datatable::ChrDataParam),
                                       {chara(1, 101, 30), chara(2, 102, 10), chara(3, 0x8000, 20), chara(4, 0, 5)},
                                       {}}}));
    tables_ = std::make_unique<tenvo::datatable::Manager>();
    tenvo::datatable::Manager::SetInstance(tables_.get());
    tables_->CreateHolders();
    tables_->GetHolder(tenvo::datatable::kHolderChrData)->Load("table/t_chrdata.tbl");
    ASSERT_NE(tables_->GetChrDataTable(), nullptr);
    tenvo::script::Manager::SetInstance(&flags_);
    tenvo::InstallPartyTableLink();
  }
  void TearDown() override {
    Party::InstallTableLink(nullptr);
    tenvo::script::Manager::SetInstance(nullptr);
    tenvo::datatable::Manager::SetInstance(nullptr);
    tables_.reset();
    ResourceFixture::TearDown();
  }

  std::unique_ptr<tenvo::datatable::Manager> tables_;
  tenvo::script::Manager flags_;
};

TEST_F(PartyTableTest, ModeOneSortsTheMiddleByTableOrderAndOutOfPartyFlagsFollowTheList) {
  // Limit 1: 9 is the lineup; 1, 2, 3, 77 sit between it and the never-reserve member.
  Party party = Make({{9, 0}, {1, 0}, {2, kReserve}, {3, 0}, {77, 0}, {4, kNeverReserve}, {5, 0}}, 1);
  party.SortMembers(1);
  // Keys: 1 -> 30, 2 -> 10 + 9999, 3 -> 20, 77 (no row) -> 9999.
  EXPECT_EQ(Ids(party), (std::vector<int32_t>{9, 3, 1, 77, 2, 4, 5}));

  test::OutputCapture capture;
  party.ApplyPartyTable();
  EXPECT_FALSE(flags_.GetScenarioFlag(101));  // member, not benched: cleared again
  EXPECT_TRUE(flags_.GetScenarioFlag(102));   // benched: stays set
  EXPECT_NE(capture.Debugger().find("シナリオフラグ範囲外アクセス"), std::string::npos);
}

// The record as the save image holds it, written by the save writer.
PartySaveRecord WriteRecord(const tools::field_save::PartyRecord& record, tools::field_save::PartyDamage damage) {
  const std::vector<uint8_t> bytes = tools::field_save::WritePartyRecord(record, damage);
  PartySaveRecord out;
  EXPECT_EQ(bytes.size(), sizeof out);
  std::memcpy(&out, bytes.data(), sizeof out);
  return out;
}

TEST(PartyList, TheSaveRecordRebuildsTheList) {
  using tools::field_save::PartyDamage;
  tools::field_save::PartyRecord saved;
  saved.leaderIndex = 1;
  saved.memberLimit = 3;
  saved.members = {{5, 0}, {0xFFFF, 0}, {0xFFFF, 0}, {6, static_cast<int32_t>(kReserve)}, {7, 0}};
  struct Case {
    PartyDamage damage;
    std::vector<int32_t> ids;
    int32_t leaderIndex;  // the first member's unless the saved one is taken; never the old list's 2
    int32_t memberLimit;
  };
  const Case cases[] = {
      {PartyDamage::None, {5, 6, 7}, 1, 3},
      {PartyDamage::LimitOver, {5, 6, 7}, 1, 8},
      {PartyDamage::LeaderNegative, {5, 6, 7}, 0, 3},
      {PartyDamage::LeaderPastFour, {5, 6, 7}, 0, 3},
      {PartyDamage::AllEmpty, {}, 0, 3},
      {PartyDamage::DuplicateMember, {5, 6, 7}, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tools::field_save::PartyDamageName(c.damage));
    Party party = Make({{1, 0}, {2, 0}, {3, 0}});
    party.leaderIndex = 2;
    party.LoadFromSaveData(WriteRecord(saved, c.damage));
    EXPECT_EQ(Ids(party), c.ids);
    if (!c.ids.empty()) {
      EXPECT_EQ(party.entries[1].flags, kReserve);
    }
    EXPECT_EQ(party.leaderIndex, c.leaderIndex);
    EXPECT_EQ(party.memberLimit, c.memberLimit);
  }
  // A short record whose leader index lies past its members, over a longer list led from its
  // last slot: the first member leads, not the slot the old list's leader stood in.
  tools::field_save::PartyRecord single;
  single.leaderIndex = 9;
  single.memberLimit = 8;
  single.members = {{8, 0}};
  Party longer = Make({{1, 0}, {2, 0}, {3, 0}, {4, 0}});
  longer.leaderIndex = 3;
  longer.LoadFromSaveData(WriteRecord(single, PartyDamage::None));
  ASSERT_EQ(Ids(longer), (std::vector<int32_t>{8}));
  EXPECT_EQ(longer.leaderIndex, 0);
  EXPECT_EQ(longer.entries[longer.leaderIndex].chrId, 8);

  // A negative limit is no limit below zero.
  PartySaveRecord record = WriteRecord(saved, PartyDamage::None);
  record.memberLimit = -5;
  Party party;
  party.LoadFromSaveData(record);
  EXPECT_EQ(party.memberLimit, 0);
}

}  // namespace
}  // namespace fieldmap_party_test
