// The battle chara's inserted actions: the AI interrupts and the kept interrupt a chara queues,
// and the death camera.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/audio/battleflow_battle_voice.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"

namespace {

using tenvo::battle::ActionFlags;
using tenvo::battle::BattleAI;
using tenvo::battle::Chara;
using tenvo::battle::Manager;
using tenvo::datatable::SkillParam;

// Puts a party chara and a monster 1.0 apart and checks how extra actions get into the battle's
// insert queue and how a chara then performs them. The queueing tests call a method such as
// TryInsertAction and read battles_.insertQueue. The performing tests push a state onto the
// chara's state machine, step it with Update, and read insertDone and the stack depth to see
// whether it finished and returned. Charas and battles_ are shared through the fixture, so
// pointers to a test's locals and static hooks have to be reset before that test returns.
class BattleCharaInsertTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    // Numbers come out in the order they were put into draws_, and 0 once it is empty. As 0 is
    // below any positive rate, a test that sets no draws gets a counter whenever nothing else
    // forbids it.
    battles_.randomSource = [this] {
      if (draws_.empty()) return 0u;
      const uint32_t draw = draws_.front();
      draws_.pop_front();
      return draw;
    };
    // Row 62, the attack, reaches 1.5 on the other side; row 66 is the generic counter. The charas
    // have no collider, so the mob stands 1.0 from the hero's surface.
    table_test::Row attack = SkillRowOf(62, 1, 0, 0x1);
    attack.Flags(8, "E").F32(36, 1.5f);
    LoadTable(tenvo::datatable::kHolderSkill, "SkillParam", 176, {attack, SkillRowOf(66, 1, 0, 0x1)});
    hero_ = MakeActing(1, "Hero", kParty);
    mob_ = MakeActing(2, "Mob", kMonster);
    Place(mob_, 1.0f);
    hero_->counterTarget = mob_;
    // A draw counts modulo 100, so it is at most 99 and passes at this rate. A refusal in a later
    // test therefore comes from the chara's condition and not from chance.
    hero_->GetObject()->counterRate = 100;
  }
  void TearDown() override {
    // The source captures this fixture, and the queue entries hold raw pointers to charas and
    // skill rows, so both are dropped before the base class tears down.
    battles_.randomSource = nullptr;
    battles_.insertQueue.Clear();
    ActionFixture::TearDown();
  }
  // Puts the chara on the x axis with y and z at 0. The position is written straight into the
  // transform, so RefreshTransform has to follow before a distance is measured.
  static void Place(Chara* chara, float x) {
    chara->actor->GetTransform()->position = vmath::Vector3(x, 0.0f, 0.0f);
    chara->actor->RefreshTransform();
  }
  std::deque<uint32_t> draws_;
  Chara* hero_ = nullptr;
  Chara* mob_ = nullptr;
};

// The monster's calls each add at most one entry: skill 500 from the AI, then the kept row 62,
// then its death camera, and the fourth call finds nothing. Skills go ahead of cameras already
// waiting, and within a kind the earlier entry stays first, so the queue ends as 500, 62, the
// hero's camera, the mob's camera.
TEST_F(BattleCharaInsertTest, AiInterruptsKeptInterruptsAndTheDeathCameraQueueInKindOrder) {
  // The monster's AI offers skill 500 after every turn while its algorithm has uses left.
  BattleAI::SkillTexts texts;
  texts.texts[0] = "AniSkill";
  texts.texts[1] = "burst";
  SkillParam row{};
  row.id = 500;
  row.chrId = 0xFFFF;
  row.kind = 2;
  mob_->ai->AddSkill(row, texts);
  // The letters are set on the entry the AI holds, not on the local row, so the hero's AI needs
  // the same write again after its own AddSkill below.
  mob_->ai->skills[0]->row.letters = 0x4000;
  BattleAI::Algo algo;
  algo.skillId = 500;
  algo.percent = 100;
  algo.maxUses = 1;
  algo.useCondition = BattleAI::Use::kAfterAllTurns;
  algo.targetKind = BattleAI::Target::kSelf;
  ASSERT_TRUE(mob_->ai->AddAlgo(0, algo, ""));
  const SkillParam* kept = Row(62);
  mob_->aiInterruptSkill = kept;
  mob_->actionFlags |= tenvo::battle::ActionFlags::kDeathCameraWanted;
  // Queued ahead of all the others, so the checks below can tell ordering by kind from plain order
  // of arrival.
  battles_.insertQueue.Add(Manager::InsertEntry{hero_, nullptr, Manager::kInsertDeathCamera, nullptr});

  EXPECT_TRUE(mob_->TryInsertAction(hero_->actor, 3));
  ASSERT_EQ(battles_.insertQueue.GetCount(), 2u);
  EXPECT_EQ(battles_.insertQueue[0].kind, Manager::kInsertSkill);
  EXPECT_EQ(battles_.insertQueue[0].skill->id, 500u);
  EXPECT_NE(battleLog().find("0:技挿入("), std::string::npos) << battleLog();
  // The AI's use is spent: the kept interrupt goes once, then the death camera once.
  EXPECT_TRUE(mob_->TryInsertAction(hero_->actor, 3));
  EXPECT_EQ(battles_.insertQueue[1].skill, kept);
  EXPECT_TRUE(mob_->TryInsertAction(hero_->actor, 3));
  EXPECT_NE(battleLog().find("0:死亡カメラ演出挿入("), std::string::npos) << battleLog();
  EXPECT_FALSE(mob_->TryInsertAction(hero_->actor, 3));
  ASSERT_EQ(battles_.insertQueue.GetCount(), 4u);
  EXPECT_EQ(battles_.insertQueue[2].chara, hero_);  // the earlier death camera keeps its place
  EXPECT_EQ(battles_.insertQueue[3].chara, mob_);

  // A player-controlled chara gets no AI inserts, but its kept interrupt goes once.
  battles_.insertQueue.Clear();
  hero_->ai->AddSkill(row, texts);
  hero_->ai->skills[0]->row.letters = 0x4000;
  // One call follows with these uses, so the refusal cannot come from a spent count as it could
  // with the monster's single use; it comes from the hero being under the player's control.
  algo.maxUses = 255;
  ASSERT_TRUE(hero_->ai->AddAlgo(0, algo, ""));
  EXPECT_FALSE(hero_->TryInsertAction(mob_->actor, 3));
  hero_->aiInterruptSkill = kept;
  EXPECT_TRUE(hero_->TryInsertAction(mob_->actor, 3));
  EXPECT_FALSE(hero_->TryInsertAction(mob_->actor, 3));
  ASSERT_EQ(battles_.insertQueue.GetCount(), 1u);
  EXPECT_EQ(battles_.insertQueue[0].skill, kept);
}

// PrepareInterruptSkill returns true while the chara is still busy, and has stored nothing by
// then. False means the preparation is over, whether or not an interrupt was kept: the monster
// gets false with skill 501 stored, the hero false with a null pointer. A caller must look at
// aiInterruptSkill to tell these apart.
TEST_F(BattleCharaInsertTest, PreparingTheFallKeepsTheAisDeathInterrupt) {
  BattleAI::SkillTexts texts;
  texts.texts[0] = "AniSkill";
  SkillParam row{};
  row.id = 501;
  row.chrId = 0xFFFF;
  row.kind = 2;
  mob_->ai->AddSkill(row, texts);
  mob_->ai->skills[0]->row.letters = 0x4000;
  BattleAI::Algo algo;
  algo.skillId = 501;
  algo.percent = 100;
  algo.maxUses = 255;
  algo.useCondition = BattleAI::Use::kTurnEndDie;
  algo.targetKind = BattleAI::Target::kSelf;
  ASSERT_TRUE(mob_->ai->AddAlgo(0, algo, ""));
  mob_->actionFlags |= tenvo::battle::ActionFlags::kBusy;
  StatusOf(mob_).hp = 0;
  EXPECT_TRUE(mob_->PrepareInterruptSkill());
  EXPECT_EQ(mob_->aiInterruptSkill, nullptr);
  mob_->actionFlags &= ~tenvo::battle::ActionFlags::kBusy;
  EXPECT_FALSE(mob_->PrepareInterruptSkill());
  ASSERT_NE(mob_->aiInterruptSkill, nullptr);
  EXPECT_EQ(mob_->aiInterruptSkill->id, 501u);
  // The player's side keeps none.
  StatusOf(hero_).hp = 0;
  // The hero gets the same skill and algorithm as the monster, so the null result below is due to
  // its side and not to an AI with nothing to offer.
  hero_->ai->AddSkill(row, texts);
  hero_->ai->skills[0]->row.letters = 0x4000;
  ASSERT_TRUE(hero_->ai->AddAlgo(0, algo, ""));
  EXPECT_FALSE(hero_->PrepareInterruptSkill());
  EXPECT_EQ(hero_->aiInterruptSkill, nullptr);
}

TEST_F(BattleCharaInsertTest, CounterDrawsBelowTheRateAndNeverFromABlockedChara) {
  // A draw r counters when r < rate: rate 30 for 30 draws of 100.
  struct Case {
    int32_t rate;
    uint32_t draw;
    bool counters;
  };
  // The draw is reduced modulo 100 before the comparison: 129 becomes 29, which is below 30 and
  // counters, while 30 itself does not. At rate 0 even a draw of 0 fails, since 0 is not below 0.
  for (const Case& c : {Case{30, 0, true}, Case{30, 29, true}, Case{30, 30, false}, Case{30, 129, true},
                        Case{0, 0, false}, Case{100, 99, true}}) {
    battles_.insertQueue.Clear();
    hero_->GetObject()->counterRate = c.rate;
    // Assigned, not appended, so a draw that an earlier case left unused cannot shift the numbers
    // of this one.
    draws_ = {c.draw};
    EXPECT_EQ(hero_->TryCounterAttack(), c.counters) << c.rate << " " << c.draw;
    ASSERT_EQ(battles_.insertQueue.GetCount(), c.counters ? 1u : 0u);
    if (c.counters) {
      EXPECT_EQ(battles_.insertQueue[0].kind, Manager::kInsertCounter);
    }
  }

  // Blocked charas draw nothing at rate 100: stunned, covering, ending a cover, charging, or out
  // of reach.
  battles_.insertQueue.Clear();
  hero_->GetObject()->counterRate = 100;
  // Each obstacle is taken away again before the next is set, so every refusal has a single cause.
  StatusOf(hero_).stunTurns = 1;
  EXPECT_FALSE(hero_->TryCounterAttack());
  StatusOf(hero_).stunTurns = 0;
  for (const int32_t state : {Chara::kStateCovering, Chara::kStateCoverEnd}) {
    hero_->stateMachine.Reset(state);
    // Reset alone does not bring the chara into the state; an Update does, and with zero time
    // nothing else moves on.
    hero_->Update(0.0f);
    EXPECT_FALSE(hero_->TryCounterAttack()) << state;
  }
  hero_->stateMachine.Reset(Chara::kStateIdle);
  hero_->Update(0.0f);
  hero_->chargedSkill = Row(62);
  EXPECT_FALSE(hero_->TryCounterAttack());
  hero_->chargedSkill = nullptr;
  // At 6.0 the mob is well past the attack's reach of 1.5.
  Place(mob_, 6.0f);
  EXPECT_FALSE(hero_->TryCounterAttack());
  EXPECT_TRUE(battles_.insertQueue.IsEmpty());
  Place(mob_, 1.0f);
  // With all obstacles gone the same chara counters again, which shows that the refusals above
  // were not caused by a set-up left broken. No draw is waiting, so the source gives 0.
  EXPECT_TRUE(hero_->TryCounterAttack());
}

// A support-ability row as the table lays it out: the script's argument, the ability kind, the flag
// word and the names of its script function and of the ability.
std::vector<uint8_t> AbilityRow(uint8_t kind, uint32_t flags, const char* script, const char* name) {
  // The row stores the addresses of the two strings, not their text, so the strings must outlive
  // it; the callers pass literals. The returned vector must live as long as a chara's
  // supportAbility points at its bytes. Two 8-byte pointers at 40 and 48 fill the 56 bytes
  // exactly.
  std::vector<uint8_t> row(56, 0);
  row[0] = 9;
  row[3] = kind;
  std::memcpy(row.data() + 32, &flags, sizeof flags);
  std::memcpy(row.data() + 40, &script, sizeof script);
  std::memcpy(row.data() + 48, &name, sizeof name);
  return row;
}

// The target hooks below capture nothing, so they read their candidates from this static list. It
// outlives a test and would still hold the last test's charas, so a test that installs the hook
// must assign the list first.
std::vector<Chara*>& SupportCandidates() {
  static std::vector<Chara*> candidates;
  return candidates;
}

TEST_F(BattleCharaInsertTest, CountersStrikeWithTheAttacksRangeAndOnlyItsDamagingEffects) {
  // Effect 1 deals damage (type bit 0x20); effects 40 and 2 do not, or not both ways.
  struct Case {
    uint16_t counterOwner;
    float reach;
    uint16_t firstEffect;
    uint16_t secondEffect;
  };
  // The attack has reach 1.5 and effects 1 and 40; the counter row has reach 4.0 and effects 40
  // and 3. With owner 0xFFFF the counter takes the attack's values, giving 1.5 and effects 1, 0.
  // With owner 1, the hero's own id, the row keeps its own, giving 4.0 and effects 0, 3.
  for (const Case& c : {Case{0xFFFF, 1.5f, 1, 0}, Case{1, 4.0f, 3, 0}}) {
    table_test::Row attack = SkillRowOf(62, 1, 0, 0x1);
    attack.Flags(8, "E").F32(36, 1.5f).U16(48, 1).U16(64, 40);
    table_test::Row counter = SkillRowOf(66, 1, 0, 0x1);
    counter.U16(2, c.counterOwner).F32(36, 4.0f).U16(48, 40).U16(64, 3);
    LoadTable(tenvo::datatable::kHolderSkill, "SkillParam", 176, {attack, counter});
    ASSERT_NE(hero_->counterSkillBuffer, nullptr);
    // Looked up after the load, so that it points into the table of this pass. The counter has to
    // put this very pointer back into currentSkill when it ends.
    const SkillParam* before = Row(62);
    hero_->currentSkill = before;
    hero_->insertDone = 0;
    hero_->stateMachine.Reset(Chara::kStateIdle);
    hero_->Update(0.1f);
    ASSERT_TRUE(hero_->stateMachine.PushState(Chara::kStateCounter));
    hero_->Update(0.1f);
    const SkillParam* used = hero_->currentSkill;
    // The skill in use is built in the chara's own buffer, so dropping effects and changing the
    // reach leaves the table rows alone.
    ASSERT_EQ(used, hero_->counterSkillBuffer) << c.counterOwner;
    EXPECT_EQ(used->value36, c.reach);
    EXPECT_EQ(used->effects[0].id, c.firstEffect == 1 ? 1 : 0) << c.counterOwner;
    // A dropped effect leaves 0 in its slot and the others do not move up: effect 3 stays second
    // although the first slot is empty.
    EXPECT_EQ(used->effects[1].id, c.counterOwner == 0xFFFF ? 0 : 3) << c.counterOwner;
    ASSERT_EQ(hero_->targets.GetCount(), 1u);
    EXPECT_EQ(hero_->targets[0].chara, mob_);
    EXPECT_TRUE(Plays(hero_, "AniSkill"));

    // The battle command that ends an action ends the counter on the next frame, running or not.
    hero_->Update(0.1f);
    EXPECT_EQ(hero_->GetState(), Chara::kStateCounter);
    hero_->actionFlags |= ActionFlags::kEndedByScript;
    hero_->Update(0.1f);
    EXPECT_EQ(hero_->insertDone, 1);
    EXPECT_EQ(hero_->stateMachine.depth, 0);
    // Ending the counter uses up the script's end flag and leaves the one-time replay flag set.
    // The mask keeps the chara's other flags out of the comparison.
    EXPECT_EQ(hero_->actionFlags & (ActionFlags::kEndedByScript | ActionFlags::kReplayWaitOnce),
              ActionFlags::kReplayWaitOnce);
    EXPECT_EQ(hero_->currentSkill, before);
    // Stops the animation so that the next pass's Plays check answers for its own counter.
    EndAni(hero_);
  }
}

// The chara has no HP in both passes, and insertSkill is set in both; what differs is
// aiInterruptSkill. With it the state plays the skill and lasts until the animation ends. Without
// it the state ends on its first frame, still setting insertDone so that whoever waits for the
// insert can go on.
TEST_F(BattleCharaInsertTest, ADefeatedCharaPerformsItsInterruptOnlyWhenItsAiChoseIt) {
  for (const bool chosen : {true, false}) {
    StatusOf(mob_).hp = 0;
    mob_->insertSkill = Row(62);
    mob_->aiInterruptSkill = chosen ? Row(62) : nullptr;
    mob_->insertDone = 0;
    mob_->stateMachine.Reset(Chara::kStateDeadHold);
    mob_->Update(0.1f);
    ASSERT_TRUE(mob_->stateMachine.PushState(Chara::kStateInterruptSkill));
    mob_->Update(0.1f);
    EXPECT_EQ(mob_->insertDone, chosen ? 0 : 1) << chosen;
    EXPECT_EQ(mob_->stateMachine.depth, chosen ? 1 : 0) << chosen;
    EXPECT_EQ(Plays(mob_, "AniSkill"), chosen);
    if (chosen) {
      EndAni(mob_);
      mob_->Update(0.1f);
      EXPECT_EQ(mob_->insertDone, 1);
      // The kept interrupt is cleared once performed, so it cannot be used a second time.
      EXPECT_EQ(mob_->aiInterruptSkill, nullptr);
      EXPECT_EQ(mob_->stateMachine.depth, 0);
    }
  }
}

// Item 700 sits in equip slots 1 and 3 and quartz slots 0 and 2. One revival empties slot 1 and
// slot 0, the first match in each list, and leaves 3 and 2. It also sets defeatTurn from 2 to -1.
TEST_F(BattleCharaInsertTest, AOnceReviveItemWornTwiceLeavesOnlyTheFirstSlotOfEachList) {
  tenvo::datatable::ItemTableData item{};
  LoadTable(tenvo::datatable::kHolderItem, "ItemTableData", sizeof item,
            {table_test::Row().U32(0, 700).U16(44, 1046).Str(200, "Charm")});
  tenvo::battle::Status& status = StatusOf(hero_);
  status.equip[1] = status.equip[3] = 700;
  status.quartz[0] = status.quartz[2] = 700;
  status.hp = 0;
  hero_->defeatTurn = 2;
  hero_->stateMachine.Reset(Chara::kStateResurrectItem);
  hero_->Update(0.1f);
  hero_->Update(0.1f);
  EXPECT_EQ(status.equip[1], 0u);
  EXPECT_EQ(status.equip[3], 700u);
  EXPECT_EQ(status.quartz[0], 0u);
  EXPECT_EQ(status.quartz[2], 700u);
  EXPECT_EQ(hero_->insertDone, 1);
  EXPECT_EQ(hero_->defeatTurn, -1);
  hero_->Update(0.1f);
  EXPECT_EQ(hero_->GetState(), Chara::kStateIdle);

  // The insert queue asks every wearer, alive or not, for a revival.
  battles_.QueueEquipmentRevives();
  // Two copies are still worn, one in each list, yet the chara is queued once.
  ASSERT_EQ(battles_.insertQueue.GetCount(), 1u);
  EXPECT_EQ(battles_.insertQueue[0].chara, hero_);
  EXPECT_EQ(battles_.insertQueue[0].kind, Manager::kInsertRevive);
}

TEST_F(BattleCharaInsertTest, AScriptedFallPlaysTheDeathAndReleasesTheDeadWait) {
  StatusOf(mob_).hp = 0;
  mob_->stateMachine.Reset(Chara::kStateDeadWait);
  mob_->Update(0.1f);
  ASSERT_TRUE(mob_->stateMachine.PushState(Chara::kStateDeathInterrupt));
  mob_->Update(0.1f);
  EXPECT_TRUE(Plays(mob_, "AniBtlDead"));
  mob_->Update(0.1f);
  // The animation is still running, so the defeat does not count as shown yet. The flag comes with
  // the animation's end, together with insertDone and the return to the waiting state underneath.
  EXPECT_EQ(mob_->actionFlags & ActionFlags::kDefeatShown, 0u);
  EndAni(mob_);
  mob_->Update(0.1f);
  EXPECT_NE(mob_->actionFlags & ActionFlags::kDefeatShown, 0u);
  EXPECT_EQ(mob_->insertDone, 1);
  EXPECT_EQ(mob_->stateMachine.depth, 0);
}

TEST_F(BattleCharaInsertTest, ACoverReplacesTheCoveredCharaUnlessTheChargedArtLostItsTargets) {
  Chara* guard = MakeActing(3, "Bare", kParty);
  const std::vector<uint8_t> cover = AbilityRow(2, 0, "btlsupport.Cover", "Cover");
  battles_.actingChara = mob_;
  // Replaces the battle's own search for support targets with the list above, so the tests do not
  // depend on its rules.
  Manager::supportTargetsHook = [](const Chara*, const void*, vrx::FixedArray<Chara*, Manager::kMaxCharas>& out) {
    for (Chara* chara : SupportCandidates()) out.Add(chara);
  };
  SupportCandidates() = {hero_};

  // The mob's charged art now reaches nobody: nothing to cover.
  SkillParam art{};
  // The art lives on this test's stack, so the mob's pointer to it is set back to null before the
  // second half.
  art.kind = Chara::kKindArts;
  mob_->chargedSkill = &art;
  // The hero is entered by hand, but the cover collects the charged art's targets afresh. That
  // leaves the list empty and sets kChargeTargetsCollected, and the guard is done within one
  // Update.
  mob_->targets.Add(tenvo::battle::TargetEntry{hero_, 0, 0});
  guard->supportAbility = cover.data();
  ASSERT_TRUE(guard->stateMachine.PushState(Chara::kStateSupportAbility));
  guard->Update(0.0f);
  EXPECT_EQ(guard->insertDone, 1);
  EXPECT_EQ(guard->stateMachine.depth, 0);
  EXPECT_TRUE(mob_->targets.IsEmpty());
  EXPECT_NE(mob_->actionFlags & ActionFlags::kChargeTargetsCollected, 0u);

  // An attack on the hero: the guard takes its place, speaks its cover line (voice kind 2) and
  // covers once its script is over.
  tenvo::battle::BattleVoice voices;
  battles_.battleVoice = &voices;
  LoadTable(tenvo::datatable::kHolderBtlVoice, "BtlVoiceTableData", sizeof(tenvo::datatable::BtlVoiceTableData),
            {table_test::Row().U32(0, 3).U32(4, 0xFFFF).U32(12, 26).U32Array(48, 56, {20001})});
  mob_->chargedSkill = nullptr;
  mob_->targets.Add(tenvo::battle::TargetEntry{hero_, 0, 0});
  guard->insertDone = 0;
  guard->supportAbility = cover.data();
  auto* collider = new vrx::SphereCollider();
  guard->actor->SetMainCollider(collider);
  ASSERT_TRUE(guard->stateMachine.PushState(Chara::kStateSupportAbility));
  guard->Update(0.0f);
  // Stepping in, the guard pushes the others aside; done, it takes a party member's priority back.
  EXPECT_EQ(collider->priority, 100);
  // The guard takes over the hero's entry; it is not added beside it, so the attack still hits one
  // chara.
  ASSERT_EQ(mob_->targets.GetCount(), 1u);
  EXPECT_EQ(mob_->targets[0].chara, guard);
  EXPECT_NE(battleLog().find("0:サポートアビリティ「かばう」(Bare > Hero)"), std::string::npos) << battleLog();
  // The ability's script cannot be run here, and the log says so. The cover still has to go
  // through to its end, or the battle would wait on the guard.
  EXPECT_NE(Log().find("サポートアビリティスクリプトが実行できません(btlsupport.Cover)"), std::string::npos) << Log();
  ASSERT_EQ(voices.playing.GetCount(), 1u);
  EXPECT_EQ(voices.playing[0].chrId, 3u);
  EXPECT_EQ(voices.playing[0].voiceId, 20001u);
  battles_.battleVoice = nullptr;
  guard->Update(0.1f);
  // The first frame merely requests the end state, so the request is checked here; the two frames
  // after it carry the guard through that state into covering.
  EXPECT_EQ(guard->stateMachine.GetRequestedState(), Chara::kStateSupportAbilityEnd);
  guard->Update(0.1f);
  guard->Update(0.1f);
  EXPECT_EQ(guard->GetState(), Chara::kStateCovering);
  EXPECT_EQ(collider->priority, -10);
  EXPECT_EQ(guard->insertDone, 1);
  EXPECT_EQ(battles_.lastSupportActor, guard);
  // The hook is a static member and would otherwise stay installed for the tests that follow.
  Manager::supportTargetsHook = nullptr;
  battles_.actingChara = nullptr;
}

// Types 5, 6 and 7 belong to groups 0, 2 and 1. Mode 2 leaves all three conditions; mode 4 ends 5
// and 6 and leaves 7. In both modes the hero waits while the brave attack is active, then goes
// back to its earlier state and skill.
TEST_F(BattleCharaInsertTest, ABurstEndsTheConditionsOfGroupsZeroAndTwoAndAPartnerResumesItsState) {
  table_test::Row infos[3];
  const uint32_t types[3] = {5, 6, 7};
  for (int i = 0; i < 3; ++i) {
    infos[i].I32(0, static_cast<int32_t>(types[i])).Str(8, "cond").I32(16, 1).I32(24, 3).Flags(80, "");
  }
  LoadSections(tenvo::datatable::kHolderConditionInfo,
               {{"ConditionInfoTableData", 88, {infos[0], infos[1], infos[2]}, {}},
                {"ConditionTypeParam", 8,
                 {table_test::Row().U8(0, 5).U8(4, 0), table_test::Row().U8(0, 6).U8(4, 2),
                  table_test::Row().U8(0, 7).U8(4, 1)},
                 {}}});
  for (const int32_t mode : {2, 4}) {
    tenvo::battle::ConditionList& conditions = hero_->GetObject()->conditions;
    conditions.entries.Clear();
    for (const uint32_t type : types) {
      tenvo::battle::ConditionEntry entry;
      entry.type = type;
      entry.level = 1;
      entry.turns = 3;
      conditions.entries.Add(entry);
    }
    // Another chara is acting, which makes the hero a partner that has to wait. The last part of
    // the test makes the hero the acting one, and then no state is pushed.
    battles_.actingChara = mob_;
    // Charging is used because it differs from idle: coming back to it shows that the old state
    // was resumed and not merely replaced by a default.
    hero_->stateMachine.Reset(Chara::kStateCharging);
    hero_->chargedSkill = Row(62);
    hero_->Update(0.1f);
    const SkillParam* before = hero_->currentSkill;
    brave_.active = 1;
    // Set to a value other than 0 on both charas, so the zeros below show a real change, also on
    // the mob, which was not itself prepared.
    hero_->actor->battleLook.visibility = 3;
    mob_->actor->battleLook.visibility = 3;
    hero_->PrepareBraveAttackAction(mode);
    // Every chara's model shows whole for the attack.
    EXPECT_EQ(hero_->actor->battleLook.visibility, 0u);
    EXPECT_EQ(mob_->actor->battleLook.visibility, 0u);
    EXPECT_EQ(conditions.Has(5), mode == 2) << mode;
    EXPECT_EQ(conditions.Has(6), mode == 2) << mode;
    EXPECT_TRUE(conditions.Has(7)) << mode;
    EXPECT_EQ(hero_->currentSkill, &hero_->insertSkillCopy);
    hero_->Update(0.1f);
    hero_->Update(0.1f);
    EXPECT_EQ(hero_->GetState(), Chara::kStateBraveAttackWait);
    // The wait state watches this value: it holds for as long as the value is 1 and lets the chara
    // go once it is 0.
    brave_.active = 0;
    hero_->Update(0.1f);
    hero_->Update(0.1f);
    EXPECT_EQ(hero_->GetState(), Chara::kStateCharging) << mode;
    EXPECT_EQ(hero_->currentSkill, before);
    hero_->chargedSkill = nullptr;
  }
  // The acting chara pushes nothing.
  battles_.actingChara = hero_;
  hero_->stateMachine.Reset(Chara::kStateIdle);
  hero_->Update(0.1f);
  hero_->PrepareBraveAttackAction(2);
  EXPECT_EQ(hero_->stateMachine.depth, 0);
  battles_.actingChara = nullptr;
}

// The hero is still in kStateNone, so one Update that leads to kStateDying shows that a fall does
// not need the chara to have gone idle first. ForceDefeat empties the hold list as well as the HP,
// and IsDead then answers true.
TEST_F(BattleCharaInsertTest, AScriptDefeatEndsTheHpAndFellsAPartyCharaThatHasNotBegun) {
  hero_->stateMachine.Reset(Chara::kStateNone);
  hero_->Update(0.1f);
  // The script's fall goes through the battle script's hold on the HP.
  hero_->GetObject()->AddHoldHp(1, 0);
  hero_->ForceDefeat();
  EXPECT_TRUE(hero_->GetObject()->holdHp.IsEmpty());
  EXPECT_EQ(StatusOf(hero_).hp, 0);
  EXPECT_TRUE(hero_->GetObject()->IsDead());
  EXPECT_NE(hero_->actionFlags & ActionFlags::kNoDyingAnimation, 0u);
  hero_->Update(0.1f);
  EXPECT_EQ(hero_->GetState(), Chara::kStateDying);
  // After the battle's end only the mark is set.
  mob_->battleEnded = 1;
  mob_->ForceDefeat();
  EXPECT_EQ(StatusOf(mob_).hp, 100);
  EXPECT_NE(mob_->GetObject()->flags & 0x2000u, 0u);
}

TEST_F(BattleCharaInsertTest, ACounterOrAReflectionWithoutItsRowEndsOnTheNextFrame) {
  // Only the attack is in the skill table: no counter row 66, no reflection row 67.
  table_test::Row attack = SkillRowOf(62, 1, 0, 0x1);
  // Replaces the table from SetUp, which does contain row 66.
  LoadTable(tenvo::datatable::kHolderSkill, "SkillParam", 176, {attack});
  for (const int32_t state : {Chara::kStateCounter, Chara::kStateReflect}) {
    hero_->insertDone = 0;
    hero_->stateMachine.Reset(Chara::kStateIdle);
    hero_->Update(0.1f);
    // Any running animation is ended before the push, so AniIdle below shows that the state itself
    // started none.
    EndAni(hero_);
    ASSERT_TRUE(hero_->stateMachine.PushState(state));
    hero_->Update(0.1f);
    EXPECT_TRUE(AniIdle(hero_)) << state;
    // The frame that enters the state does not end it; insertDone and the pop come one Update
    // later, so a caller must allow for two frames.
    EXPECT_EQ(hero_->insertDone, 0) << state;
    hero_->Update(0.1f);
    EXPECT_EQ(hero_->insertDone, 1) << state;
    EXPECT_EQ(hero_->stateMachine.depth, 0) << state;
  }
}

TEST_F(BattleCharaInsertTest, AStrikeOrFinishingBlowUsesItsHoldersOwnSkillsAndMayTakeTheView) {
  UseFieldScene();
  using tenvo::fieldmap::CameraController;
  Chara* striker = MakeActing(3, "Bare", kParty);
  tenvo::battle::Object* holder = striker->GetObject();
  // The ids tell the two skills apart, but the checks compare addresses: currentSkill must point
  // at the holder's own member, not at a copy.
  holder->support.strikeSkill.id = 901;
  holder->support.finishingSkill.id = 902;
  battles_.actingChara = mob_;
  Manager::supportTargetsHook = [](const Chara*, const void*, vrx::FixedArray<Chara*, Manager::kMaxCharas>& out) {
    for (Chara* chara : SupportCandidates()) out.Add(chara);
  };
  SupportCandidates() = {mob_};
  // The strike row carries flag 0x2 and is the one that takes the camera; the other two have no
  // flags and leave it as it was. The cover has no skill of its own, so its currentSkill is not
  // checked.
  const struct {
    const char* name;
    uint8_t kind;
    uint32_t flags;
    const SkillParam* skill;
    bool cameraTaken;
  } cases[] = {{"strike", 3, 0x2, &holder->support.strikeSkill, true},
               {"finishing blow", 1, 0, &holder->support.finishingSkill, false},
               {"cover", 2, 0, nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> row = AbilityRow(c.kind, c.flags, "btlsupport.Strike", "Strike");
    // The camera starts out fitting one target. Taking it sets kInactive, clears kFitting and
    // brings the target count to 0, so the three checks below must agree for every case.
    field_->fieldCamera.controlFlags = CameraController::kFitting;
    field_->fieldCamera.fitTargetCount = 1;
    striker->actor->battleLook.displayMode = 2;
    mob_->targets.Clear();
    mob_->targets.Add(tenvo::battle::TargetEntry{mob_, 0, 0});
    striker->insertDone = 0;
    striker->supportAbility = row.data();
    ASSERT_TRUE(striker->stateMachine.PushState(Chara::kStateSupportAbility));
    striker->Update(0.0f);
    EXPECT_EQ(striker->actor->battleLook.displayMode, 0);
    if (c.kind != 2) {
      EXPECT_EQ(striker->currentSkill, c.skill);
    }
    EXPECT_EQ((field_->fieldCamera.controlFlags & CameraController::kInactive) != 0, c.cameraTaken);
    EXPECT_EQ((field_->fieldCamera.controlFlags & CameraController::kFitting) == 0, c.cameraTaken);
    EXPECT_EQ(field_->fieldCamera.fitTargetCount == 0, c.cameraTaken);
    // Takes the striker out of the support state before row, which supportAbility points into,
    // goes out of scope at the end of the pass.
    striker->stateMachine.Reset(Chara::kStateIdle);
    striker->Update(0.0f);
  }
  Manager::supportTargetsHook = nullptr;
  battles_.actingChara = nullptr;
}

}  // namespace
