// The retry restore: a battle written and snapshotted comes back as it was, stored charas are
// restored in place, bad stored indices are logged and skipped while the rest is restored, and
// stored values pass the parameter clamp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_retry_block.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_color_layers.h"
#include "core/text/vrx_hash.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_field_monster_record.h"
#include "savedata/savedata_manager.h"
#include "tenvo/battleflow/battleflow_fixture.h"

namespace battleflow_manager_retry_test {
namespace {

namespace rb = tenvo::battle::retry_block;
using tenvo::battle::Chara;
using tenvo::battle::Manager;

class BattleManagerRetry : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    LoadAiRows({""});
    member_ = Make(1, tenvo::chara::kCharaKindPartyMember, 80, 1.0f);
    first_ = Make(5, tenvo::chara::kCharaKindMonster, 60, 2.0f);
    second_ = Make(6, tenvo::chara::kCharaKindMonster, 40, 3.0f);
    // Entries list the monsters first.
    for (const Chara* chara : {second_, first_, member_}) {
      Manager::EntryRecord entry;
      entry.chrId = chara->actor->chrId;
      entry.kind = chara->actor->kind;
      battles_.entryRecords.Add(entry);
    }
  }
  Chara* Make(uint32_t chrId, uint32_t kind, int32_t hp, float x) {
    Chara* chara = MakeChara(chrId, "Ai0", kind);
    EXPECT_NE(chara, nullptr);
    tenvo::battle::Status& status = *chara->GetObject()->GetStatus();
    status.maxHp = 100;
    status.hp = hp;
    status.level = 10;
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, 0.0f);
    chara->atDelay = x * 10.0f;
    return chara;
  }
  // The retry image built from the live play data with the battle's records written into it, as
  // the battle's begin takes it.
  uint8_t* Snapshot() {
    EXPECT_TRUE(save_->BuildSaveImage(save_->GetRetryImage(), 0));
    battles_.retryRegions = battles_.WriteRetryRecords(save_->GetRetryBlock());
    return save_->GetRetryBlock();
  }
  // A field manager without a scene, for the party lists and the player.
  tenvo::fieldmap::Manager* UseField() {
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    tenvo::fieldmap::Manager::SetInstance(field_.get());
    return field_.get();
  }
  // The party list holds the members in order, led by the one at `leader`.
  static void SetParty(tenvo::fieldmap::Party& party, const std::vector<int32_t>& members, int32_t leader) {
    party.count = 0;
    for (int32_t chrId : members) party.entries[party.count++] = tenvo::fieldmap::PartyMember{chrId, 0};
    party.leaderIndex = leader;
    party.memberLimit = static_cast<int32_t>(members.size());
  }
  uint8_t* Record(uint8_t* block, uint32_t index) { return block + rb::kCharaRecords + index * rb::kCharaRecordSize; }
  static int32_t Hp(const Chara* chara) { return chara->GetObject()->GetStatus()->hp; }

  Chara* member_ = nullptr;
  Chara* first_ = nullptr;
  Chara* second_ = nullptr;
};

TEST_F(BattleManagerRetry, ASnapshotRestoredGivesBackTheBattleItWasTakenOf) {
  // The party's records of the play data as the battle begins: a roster HP, an item count, mira
  // and a sepith counter.
  save_->roster[3].hp = 250;
  save_->GetItemRecord(42)->count = 6;
  save_->counters[tenvo::savedata::kCounterMira] = 500;
  save_->counters[tenvo::savedata::kCounterSepith + 2] = 12;
  const std::vector<uint8_t> liveMonsters(save_->GetPlayData() + rb::kCharaRecords,
                                          save_->GetPlayData() + rb::kCharaRecords + rb::kCharaRecordSize * 4);
  Snapshot();
  // The battle's records went into the retry image only.
  EXPECT_TRUE(std::equal(liveMonsters.begin(), liveMonsters.end(), save_->GetPlayData() + rb::kCharaRecords));
  EXPECT_EQ(save_->GetRetryBlock()[rb::kCharaRecords + rb::kCharaRecordFlags], 1);
  // The battle goes on: hits, moves, turns and a new order, an item used, sepith and mira spent.
  save_->roster[3].hp = 10;
  save_->GetItemRecord(42)->count = 5;
  save_->counters[tenvo::savedata::kCounterMira] = 100;
  save_->counters[tenvo::savedata::kCounterSepith + 2] = 0;
  first_->GetObject()->GetStatus()->hp = 0;
  second_->GetObject()->GetStatus()->level = 30;
  first_->actor->GetTransform()->position = vmath::Vector3(9.0f, 9.0f, 9.0f);
  first_->atDelay = 999.0f;
  save_->GetPlayData()[rb::kCharaRecords + rb::kCharaRecordFlags] = 0;

  battles_.RestoreRetryState();
  // Restored in place: no second monster for a stored chr id that is a battle chara.
  ASSERT_EQ(battles_.charas.GetCount(), 3u);
  EXPECT_EQ(battles_.charas[0], second_);
  EXPECT_EQ(battles_.charas[1], first_);
  EXPECT_EQ(battles_.charas[2], member_);
  EXPECT_EQ(Hp(first_), 60);
  EXPECT_EQ(Hp(second_), 40);
  // With no weaken count the monsters keep the restored levels.
  EXPECT_EQ(second_->GetObject()->GetStatus()->level, 10);
  EXPECT_FLOAT_EQ(first_->actor->GetTransform()->position.x, 2.0f);
  EXPECT_FLOAT_EQ(first_->actor->GetTransform()->position.y, 0.0f);
  EXPECT_FLOAT_EQ(first_->atDelay, 20.0f);
  // The live play data is the snapshot again, the party's records with it.
  EXPECT_EQ(save_->GetPlayData()[rb::kCharaRecords + rb::kCharaRecordFlags], 1);
  EXPECT_EQ(save_->roster[3].hp, 250);
  EXPECT_EQ(save_->GetItemRecord(42)->count, 6);
  EXPECT_EQ(save_->GetMira(), 500u);
  EXPECT_EQ(save_->counters[tenvo::savedata::kCounterSepith + 2], 12u);
}

TEST_F(BattleManagerRetry, BadStoredValuesAreLoggedAndSkippedAndTheRestIsRestored) {
  // The party lists are part of the snapshot with a field.
  UseField();
  struct Case {
    const char* name;
    void (*spoil)(uint8_t* block);
    const char* logged;  // null: nothing to log
  };
  const Case cases[] = {
      {"party list 7", [](uint8_t* b) { rb::Write<uint32_t>(b, rb::kCurrentPartyList, 7); }, "(7)"},
      {"leader 64", [](uint8_t* b) { rb::Write<uint32_t>(b, rb::kPartyLists + rb::kPartyLeader, 64); }, "(64)"},
      {"unknown chr id",
       [](uint8_t* b) { rb::Write<int32_t>(b, rb::kCharaRecords + 2 * rb::kCharaRecordSize + rb::kCharaRecordChrId, 70000); },
       "chrid:70000"},
      {"empty AT record", [](uint8_t* b) { rb::Write<uint16_t>(b, rb::kAtDelays + rb::kAtDelaySize, rb::kNoChara); },
       nullptr},
  };
  for (const Case& c : cases) {
    uint8_t* block = Snapshot();
    // The previous case's spoilt party list came back into the live play data with its restore.
    rb::Write<uint32_t>(block, rb::kCurrentPartyList, 0);
    // A third record, a copy of the first, for the unknown-chr-id case to spoil.
    std::memcpy(Record(block, 2), Record(block, 0), rb::kCharaRecordSize);
    c.spoil(block);
    first_->GetObject()->GetStatus()->hp = 1;
    second_->GetObject()->GetStatus()->hp = 1;
    first_->atDelay = 500.0f;
    battles_.RestoreRetryState();
    EXPECT_EQ(Hp(first_), 60) << c.name;
    EXPECT_EQ(Hp(second_), 40) << c.name;
    // The record of the first monster's delay was emptied in one case only.
    EXPECT_FLOAT_EQ(first_->atDelay, std::string(c.name) == "empty AT record" ? 500.0f : 20.0f) << c.name;
    EXPECT_EQ(battles_.charas.GetCount(), 3u) << c.name;
  }
  const std::string log = Log();
  for (const Case& c : cases) {
    if (c.logged != nullptr) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << c.name;
    }
  }
}

TEST_F(BattleManagerRetry, AStoredRecordPassesTheParameterClamp) {
  uint8_t* block = Snapshot();
  uint8_t* status = Record(block, 0) + rb::kCharaRecordStatus;
  tenvo::battle::Status stored;
  std::memcpy(&stored, status, sizeof(stored));
  stored.hp = 5000;
  stored.level = 1000;
  std::memcpy(status, &stored, sizeof(stored));
  battles_.RestoreRetryState();
  EXPECT_EQ(Hp(first_), 100);
  EXPECT_LE(first_->GetObject()->GetStatus()->level, 120);
}

TEST_F(BattleManagerRetry, ThePopRecordsGoBackIntoTheirAreasEntries) {
  using Layout = tenvo::savedata::AreaEntryRecordLayout;
  tenvo::fieldmap::MonsterAreaActor area;
  area.SetName("area0");
  area.entries.PushBack(tenvo::fieldmap::MonsterAreaActor::Entry{});
  area.entries.PushBack(tenvo::fieldmap::MonsterAreaActor::Entry{});
  tenvo::battle::MonsterAreaRecord listed;
  listed.area = &area;
  battles_.monsterAreas.PushBack(std::move(listed));
  struct Pop {
    uint32_t hash;
    int16_t index;
    uint8_t flags;
  };
  const uint32_t hash = area.GetNameHash();
  const Pop pops[] = {{hash, 1, Layout::kFlagPending | Layout::kFlagSpecial},
                      {hash, 2, 0},          // past the area's entries
                      {hash + 1, 0, 0}};     // no such area
  uint8_t* block = Snapshot();
  for (uint32_t i = 0; i < 3; ++i) {
    uint8_t* record = block + rb::kPopRecords + i * rb::kPopRecordSize;
    rb::Write<uint32_t>(record, Layout::kAreaHash, pops[i].hash);
    rb::Write<int16_t>(record, Layout::kEntryIndex, pops[i].index);
    rb::Write<uint16_t>(record, Layout::kAlive, 3);
    rb::Write<uint16_t>(record, Layout::kDefeated, 4);
    record[Layout::kFlags] = pops[i].flags;
    rb::Write<uint32_t>(record, Layout::kTarget, 5);
  }
  battles_.RestoreRetryState();
  const tenvo::fieldmap::MonsterAreaActor::Entry& restored = area.entries[1];
  EXPECT_EQ(restored.alive, 3);
  EXPECT_EQ(restored.defeated, 4);
  EXPECT_EQ(restored.target, 5);
  EXPECT_TRUE(restored.pending);
  EXPECT_TRUE(area.hasSpecial);
  EXPECT_EQ(area.entries[0].alive, 0);
  const std::string log = Log();
  EXPECT_NE(log.find("pop_id = 2 hash = " + std::to_string(static_cast<int>(hash))), std::string::npos);
  EXPECT_NE(log.find("リトライ：モンスターエリアが見つかりません。pop_id = 0 hash = " +
                     std::to_string(static_cast<int>(hash + 1))),
            std::string::npos);
  battles_.monsterAreas.Clear();
}

TEST_F(BattleManagerRetry, TheSnapshotKeepsThePartyThePlayerAndThePopsAsTheBattleBegan) {
  tenvo::fieldmap::Manager* field = UseField();
  // Party list 2 holds members 5 and 1, led by the second, who is the player at x = 1.
  SetParty(field->parties[2], {5, 1}, 1);
  SetParty(field->parties[0], {1}, 0);
  field->partyIndex = 2;
  field->player.SetChara(member_->actor);
  tenvo::fieldmap::MonsterAreaActor area;
  area.SetName("area0");
  area.entries.PushBack(tenvo::fieldmap::MonsterAreaActor::Entry{nullptr, 3, 4, 5, true, true});
  tenvo::battle::MonsterAreaRecord listed;
  listed.area = &area;
  battles_.monsterAreas.PushBack(std::move(listed));
  Snapshot();

  // The battle goes on and the field changes under it.
  SetParty(field->parties[2], {1}, 0);
  SetParty(field->parties[0], {}, 0);
  field->partyIndex = 0;
  field->player.SetChara(first_->actor);
  member_->actor->GetTransform()->position = vmath::Vector3(9.0f, 9.0f, 9.0f);
  second_->actor->GetTransform()->position = vmath::Vector3(7.0f, 7.0f, 7.0f);
  area.entries[0] = tenvo::fieldmap::MonsterAreaActor::Entry{};
  member_->actor->colorLayers.alphaTween.Set(0.25f);
  member_->actor->partSetDirty = 0;
  member_->defeatHandled = 1;

  battles_.RestoreRetryState();
  ASSERT_EQ(field->parties[2].count, 2u);
  EXPECT_EQ(field->parties[2].entries[0].chrId, 5);
  EXPECT_EQ(field->parties[2].leaderIndex, 1);
  EXPECT_EQ(field->parties[2].memberLimit, 2);
  ASSERT_EQ(field->parties[0].count, 1u);
  EXPECT_EQ(field->parties[0].entries[0].chrId, 1);
  // The stored leader is the member, a battle chara: it leads and stands where the player stood.
  EXPECT_EQ(field->player.chara, member_->actor);
  EXPECT_FLOAT_EQ(member_->actor->GetTransform()->position.x, 1.0f);
  EXPECT_FLOAT_EQ(member_->actor->GetTransform()->position.y, 0.0f);
  EXPECT_FLOAT_EQ(member_->actor->GetTransform()->previousPosition.x, 1.0f);
  // Every battle chara's placement comes back.
  EXPECT_FLOAT_EQ(second_->actor->GetTransform()->position.x, 3.0f);
  EXPECT_EQ(area.entries[0].alive, 3);
  EXPECT_EQ(area.entries[0].defeated, 4);
  EXPECT_EQ(area.entries[0].target, 5);
  EXPECT_TRUE(area.entries[0].pending);
  EXPECT_FLOAT_EQ(member_->actor->colorLayers.alphaTween.current, 1.0f);
  // Its model takes the full fade on its next frame, and a new fall of it is handled again.
  EXPECT_NE(member_->actor->partSetDirty & tenvo::chara::ColorLayerSet::kPartDirtyAlphaFade, 0u);
  EXPECT_EQ(member_->defeatHandled, 0);
  battles_.monsterAreas.Clear();
}

TEST_F(BattleManagerRetry, ARegionTheSnapshotDidNotWriteIsLeftAlone) {
  // Taken without a field: no party lists and no player position in the snapshot.
  Snapshot();
  tenvo::fieldmap::Manager* field = UseField();
  SetParty(field->parties[0], {1, 5}, 1);
  field->player.SetChara(member_->actor);
  member_->actor->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 6.0f);
  first_->GetObject()->GetStatus()->hp = 1;
  battles_.RestoreRetryState();
  ASSERT_EQ(field->parties[0].count, 2u);
  EXPECT_EQ(field->parties[0].entries[0].chrId, 1);
  EXPECT_EQ(field->parties[0].leaderIndex, 1);
  EXPECT_EQ(field->player.chara, member_->actor);
  // The member's battle placement was written: it stands where the battle began.
  EXPECT_FLOAT_EQ(member_->actor->GetTransform()->position.x, 1.0f);
  EXPECT_FLOAT_EQ(member_->actor->GetTransform()->position.z, 0.0f);
  EXPECT_EQ(Hp(first_), 60);
  // Nothing was written at all: nothing is restored.
  battles_.retryRegions = 0;
  first_->GetObject()->GetStatus()->hp = 1;
  SetParty(field->parties[0], {5}, 0);
  battles_.RestoreRetryState();
  EXPECT_EQ(Hp(first_), 1);
  ASSERT_EQ(field->parties[0].count, 1u);
  EXPECT_EQ(field->parties[0].entries[0].chrId, 5);
}

}  // namespace
}  // namespace battleflow_manager_retry_test
