// The party on the field: the application of the current party list to the field's charas (leader
// check, followers keeping their places, NPCs with a member's id, the rebuild only when needed)
// and the two leader changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/minimap_manager.h"

namespace fieldmap_party_apply_test {
namespace {

using field_bench::CharaDecl;
using tenvo::chara::Actor;
using tenvo::fieldmap::Manager;
using tenvo::fieldmap::Party;
using vmath::Vector3;

// The numbers must be low ids: the pass gives 22003, a local id, no chara. kA is also what the
// leader messages print as chrid=11, and kB as chrid=12.
constexpr uint32_t kA = 11;
constexpr uint32_t kB = 12;
constexpr uint32_t kC = 13;
constexpr uint32_t kD = 14;
// kPartyApplyWhenChanged is left out, so the tests add it where the check for a changed list is
// what they look at.
constexpr uint32_t kRebuild = Manager::kPartyApplyFaceLeader | Manager::kPartyApplyNoFadeIn;

class PartyApplyTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    // The kinds declared here are not the final ones: the pass makes its leader a kCharaKindPlayer
    // and its followers kCharaKindPartyMember.
    DeclareCharas({{kA, tenvo::chara::kCharaKindNpc}, {kB}, {kC}, {kD}});
    LoadFlatMap();
    EnterField();
    // No leader chara exists yet, so the first pass takes the leader's place from here; the first
    // test reads x = 5 back from the new leader.
    field_->player.lastPosition = Vector3(5.0f, 0.0f, 5.0f);
    field_->player.lastYaw = 0.0f;
  }
  Party& CurrentParty() { return *field_->GetCurrentParty(); }
  // Joins with no flags, so the members are regulars in the order given. The results are dropped;
  // a refused join shows up in the ids a test compares later.
  void Join(std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) CurrentParty().Join(static_cast<int32_t>(id), 0);
  }
  // Reads the slots below followerCount in order, so the result also proves which slot a member
  // holds. A follower without a chara gives 0xFFFF instead of being skipped, and the slot pointers
  // themselves must be set.
  std::vector<uint32_t> FollowerIds() const {
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < field_->followerCount; ++i) {
      const Actor* chara = field_->followers[i]->GetChara();
      ids.push_back(chara != nullptr ? chara->chrId : 0xFFFFu);
    }
    return ids;
  }
  uint32_t LeaderId() const { return field_->player.chara != nullptr ? field_->player.chara->chrId : 0xFFFFu; }
};

TEST_F(PartyApplyTest, ALeaderThatMayNotLeadGivesWayToTheFirstPlayableMember) {
  Join({kA, kB, kC});
  // The flag is written into the entry directly so that kA keeps index 0. Had kA joined with
  // kReserve, the later regulars would have been placed in front of it.
  CurrentParty().entries[0].flags = Party::kReserve;
  CurrentParty().leaderIndex = 0;
  ClearLog();
  field_->ApplyPartyCharas(kRebuild);
  EXPECT_TRUE(Logged("パーティリーダーが非プレイアブルです。自動でパーティリーダーを設定します。（chrid=11 -> chrid=12）"))
      << ::testing::PrintToString(LogLines());
  EXPECT_EQ(LeaderId(), kB);
  EXPECT_EQ(field_->player.chara->kind, tenvo::chara::kCharaKindPlayer);
  // The replacement leader stands at the player's last position, not at a place of its own.
  EXPECT_EQ(field_->player.chara->GetTransform()->position.x, 5.0f);
  EXPECT_EQ(FollowerIds(), std::vector<uint32_t>{kC});
  EXPECT_EQ(field_->FindChara(kA), nullptr);  // benched: no chara
  // No member at all: said once, nothing made.
  CurrentParty().Clear();
  ClearLog();
  field_->ApplyPartyCharas(kRebuild);
  // 65535 is 0xFFFF, the id reported when the list holds nobody to fall back on.
  EXPECT_TRUE(Logged("パーティリーダーが非プレイアブルです。パーティリーダーを設定できません。（chrid=65535）"));
}

TEST_F(PartyApplyTest, AnUnchangedPartyIsNotRebuiltButFollowersThatStayKeepTheirPlaces) {
  Join({kA, kB});
  field_->ApplyPartyCharas(kRebuild);
  ASSERT_EQ(LeaderId(), kA);
  ASSERT_EQ(FollowerIds(), std::vector<uint32_t>{kB});
  // Both pointers are kept because ids alone could not tell a follower that stayed from one
  // deleted and made again.
  Actor* member = field_->followers[0]->GetChara();
  tenvo::fieldmap::Follower* follower = field_->followers[0];
  // A place the pass would not pick itself, so x = -3 survives only if the follower is not placed
  // again.
  member->GetTransform()->position = Vector3(-3.0f, 0.0f, 1.0f);
  const uint64_t charas = field_->charas.GetCount();
  // The minimap's pending refresh ends with the pass, rebuilt or not.
  tenvo::minimap::Manager minimap;
  minimap.pendingRefresh = true;
  field_->ApplyPartyCharas(Manager::kPartyApplyWhenChanged);
  EXPECT_EQ(field_->followers[0], follower);
  EXPECT_EQ(field_->charas.GetCount(), charas);
  EXPECT_EQ(member->GetTransform()->position.x, -3.0f);
  EXPECT_FALSE(minimap.pendingRefresh);

  // A new member: the old follower keeps its slot and place, the new one appears beside the leader.
  Join({kC});
  // The list now differs from the applied one, so the same changed check that stopped the pass
  // above lets it through.
  field_->ApplyPartyCharas(Manager::kPartyApplyWhenChanged | kRebuild);
  EXPECT_EQ(FollowerIds(), (std::vector<uint32_t>{kB, kC}));
  EXPECT_EQ(field_->followers[0]->GetChara(), member);
  EXPECT_EQ(member->GetTransform()->position.x, -3.0f);
  Actor* added = field_->followers[1]->GetChara();
  // The bound is loose on purpose: it proves the newcomer is near the leader at (5, 0, 5) without
  // fixing the exact spot.
  EXPECT_LT(vmath::Length(added->GetTransform()->position - field_->player.chara->GetTransform()->position), 5.0f);
  // A member that leaves loses its chara.
  CurrentParty().Leave(static_cast<int32_t>(kB));
  field_->ApplyPartyCharas(Manager::kPartyApplyWhenChanged | kRebuild);
  // kC moves up from slot 1 to slot 0, as the slots follow the list without gaps.
  EXPECT_EQ(FollowerIds(), std::vector<uint32_t>{kC});
  EXPECT_EQ(field_->FindChara(kB), nullptr);
}

TEST_F(PartyApplyTest, AnNpcWithAMembersIdIsReplacedAndLocalIdsAreSkipped) {
  // Made before the join, so the pass meets a chara that already has a member's id.
  Actor* npc = MakeChara(kB);
  ASSERT_EQ(npc->kind, tenvo::chara::kCharaKindNpc);
  Join({kA, kB});
  CurrentParty().Join(22003, 0);
  ClearLog();
  field_->ApplyPartyCharas(kRebuild);
  const Actor* member = field_->FindChara(kB);
  ASSERT_NE(member, nullptr);
  // The kind is compared and not the pointer, since the old chara may be gone and its address used
  // again. npc must not be read after the pass.
  EXPECT_EQ(member->kind, tenvo::chara::kCharaKindPartyMember);
  EXPECT_EQ(FollowerIds(), std::vector<uint32_t>{kB});
  EXPECT_TRUE(Logged("fieldmap: the party member 22003 has a local id; it gets no chara"));
}

TEST_F(PartyApplyTest, LeaderChangesNeedAnotherLeadingMemberAndSwapPlaces) {
  Join({kA});
  // A guest may not lead, so with kA leading there is nobody to hand over to and both kinds of
  // change are refused.
  CurrentParty().Join(static_cast<int32_t>(kB), Party::kGuest);
  field_->ApplyPartyCharas(kRebuild);
  ASSERT_EQ(LeaderId(), kA);
  EXPECT_FALSE(field_->SwitchLeaderToNext());
  EXPECT_FALSE(field_->ChangeLeader(kB, true));
  EXPECT_EQ(LeaderId(), kA);
  EXPECT_EQ(CurrentParty().leaderIndex, 0);

  // A regular takes the guest's place, which makes a change possible; the pass must run again
  // before kC has a chara to lead with.
  CurrentParty().Leave(static_cast<int32_t>(kB));
  Join({kC});
  field_->ApplyPartyCharas(kRebuild);
  // The actors are held across the change to show that the same two swap roles and no new ones are
  // made.
  Actor* leader = field_->player.chara;
  Actor* follower = field_->followers[0]->GetChara();
  // Two different x values make the swap visible: kC must end at 1 and kA at -4.
  leader->GetTransform()->position = Vector3(1.0f, 0.0f, 0.0f);
  follower->GetTransform()->position = Vector3(-4.0f, 0.0f, 2.0f);
  ClearLog();
  // Naming the member who already leads is refused, even though another could lead now.
  EXPECT_FALSE(field_->ChangeLeader(kA, true));
  ASSERT_TRUE(field_->SwitchLeaderToNext());
  EXPECT_EQ(LeaderId(), kC);
  EXPECT_EQ(CurrentParty().leaderIndex, 1);
  EXPECT_EQ(follower->kind, tenvo::chara::kCharaKindPlayer);
  EXPECT_EQ(leader->kind, tenvo::chara::kCharaKindPartyMember);
  EXPECT_EQ(field_->followers[0]->GetChara(), leader);
  EXPECT_EQ(follower->GetTransform()->position.x, 1.0f);
  EXPECT_EQ(leader->GetTransform()->position.x, -4.0f);
  // The bench's charas have no "AniVoiceFieldChange".
  EXPECT_TRUE(Logged("Ani関数が見つかりません (chrid=13)(AniVoiceFieldChange)"));
}

}  // namespace
}  // namespace fieldmap_party_apply_test
