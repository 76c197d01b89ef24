/*
 * Follows a battle chara through its life in the manager: creation with its HUD slot, turn areas,
 * AI and look-at driver, the resets on entering a battle, the start of the turn battle, leaving
 * and release. Charas from MakeChara are listed in the manager and go through RemoveListed or
 * RemoveAllCharas, while one built by hand must be initialized and released by the test. State
 * changes are requested first and become current in a later update, which is why many checks read
 * the requested state. Some tests install pointers or flags in shared objects and must take them
 * back before they end.
 */
#include "battleflow/chara/battleflow_chara.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud_slot.h"
#include "battleflow/chara/battleflow_chara_ui.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/combat/battle_support_ability.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battleflow/ai/battleflow_ai.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/manager/battleflow_link.h"
#include "battleflow/manager/battleflow_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "tenvo/battleflow/battleflow_fixture.h"

namespace {

using battleflow_test::AlgoLine;
using battleflow_test::Function;
using tenvo::battle::Chara;
using tenvo::battle::TurnAreaActor;

// Gives every test an AI script with one routine of one algorithm line. Charas whose status row
// names testfile load it, and that is what lets tests reach routines[0] and algos[0] without
// building an AI of their own.
class BattleCharaTest : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    WriteScript("ai/ai_testfile", Function("Routine00", AlgoLine(60, "", 21)));
  }
  // Constant rows of (id, value).
  void LoadConstants(const std::vector<std::pair<int32_t, int32_t>>& rows) {
    std::vector<table_test::Row> built;
    for (const auto& [id, value] : rows) {
      // The id sits at byte 0 and the value at byte 4 of a 12-byte row. The casts keep the bits of
      // a negative number.
      built.push_back(table_test::Row().U32(0, static_cast<uint32_t>(id)).U32(4, static_cast<uint32_t>(value)));
    }
    LoadTable(tenvo::datatable::kHolderConstantValue, "ConstantValue", 12, built);
  }
  // Finds slots by the chara they name, not by what the chara points at, so a slot left claimed
  // after a release still shows up.
  static int CountHudSlotsOf(const tenvo::battle::Manager& manager, const Chara* chara) {
    int count = 0;
    for (const tenvo::battle::HudSlot& slot : manager.charaUi->slots) count += slot.chara == chara ? 1 : 0;
    return count;
  }
};

TEST_F(BattleCharaTest, TemporaryCharasLoadNoAiFile) {
  LoadAiRows({"testfile"});
  const struct {
    uint32_t chrId;
    bool loads;
  } cases[] = {{59899, true}, {59900, false}, {59928, false}, {59929, true}};
  // The cases stand on both sides of the range 59900 to 59928, whose two ends belong to it. Charas
  // inside still get an AI object, just with no script and no routines, so code may use the AI but
  // must not count on a routine.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chrId);
    Chara* chara = MakeChara(c.chrId, "Ai0");
    ASSERT_NE(chara, nullptr);
    ASSERT_NE(chara->ai, nullptr);
    EXPECT_EQ(chara->actor->aiScript != nullptr, c.loads);
    EXPECT_EQ(chara->ai->routines.GetCount(), c.loads ? 1u : 0u);
  }
}

TEST_F(BattleCharaTest, OnlyCharasWiderThanThreeShowTheirSize) {
  // The limit is strict: 3.0 shows nothing and 3.01 does. When the first width is 0 the second one
  // counts, so 3.5 qualifies the last row.
  LoadStatus({{"Edge", "", "", "", "", 3.0f}, {"Wide", "", "", "", "", 3.01f}, {"Mapped", "", "", "", "", 0.0f, 3.5f}});
  const struct {
    const char* row;
    bool sized;
  } cases[] = {{"Edge", false}, {"Wide", true}, {"Mapped", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Chara* chara = MakeChara(10, c.row);
    ASSERT_NE(chara, nullptr);
    // The skill area and the move point don't depend on the width; only the size marker does.
    EXPECT_NE(chara->skillArea, nullptr);
    EXPECT_NE(chara->movePoint, nullptr);
    EXPECT_EQ(chara->charaSize != nullptr, c.sized);
    // The next round uses id 10 again, so this chara has to leave first.
    RemoveListed(chara);
  }
}

TEST_F(BattleCharaTest, ResetForBattleAddsInnateConditionsAndClearsTheAisBattleCounts) {
  // These constants supply the values of the two innate conditions: type 17 takes the 7 of row 110
  // and type 18 the 9 of row 111.
  LoadConstants({{110, 7}, {111, 9}});
  LoadStatus({{"Both", "PA", "", "", "testfile"}, {"None", "", "", "", "testfile"}});
  Chara* both = MakeChara(10, "Both");
  Chara* none = MakeChara(11, "None");
  ASSERT_NE(both, nullptr);
  ASSERT_NE(none, nullptr);
  tenvo::battle::BattleAI::Algo& algo = both->ai->routines[0]->algos[0];
  // Leftovers of an earlier battle. The reset clears the use count, the last stamp and the hostile
  // turns, but keeps the elapsed count of 2 and the 5 wait turns, so it isn't a full reset of the
  // AI.
  algo.uses = 3;
  algo.lastUseStamp = 8;
  algo.elapsed = 2;
  both->ai->hostileTurns = 4;
  both->ai->waitTurns = 5;
  both->ResetForBattle();
  none->ResetForBattle();
  const auto& entries = both->GetObject()->conditions.entries;
  ASSERT_EQ(entries.GetCount(), 2u);
  EXPECT_EQ(entries[0].type, 17u);
  EXPECT_EQ(entries[0].value, 7);
  EXPECT_EQ(entries[1].type, 18u);
  EXPECT_EQ(entries[1].value, 9);
  for (const tenvo::battle::ConditionEntry& entry : entries) {
    EXPECT_EQ(entry.rate, 100);
    EXPECT_EQ(entry.turns, 255);
    // Tested through the mask, so other flags on the entry wouldn't matter.
    EXPECT_EQ(entry.flags & tenvo::battle::ConditionEntry::kInnate, tenvo::battle::ConditionEntry::kInnate);
  }
  // A status row without the letters gets no conditions, even though the constants are loaded.
  EXPECT_TRUE(none->GetObject()->conditions.entries.IsEmpty());
  EXPECT_EQ(algo.uses, 0);
  EXPECT_EQ(algo.lastUseStamp, 0);
  EXPECT_EQ(algo.elapsed, 2);
  EXPECT_EQ(both->ai->hostileTurns, 0);
  EXPECT_EQ(both->ai->waitTurns, 5);
}

TEST_F(BattleCharaTest, ReleaseGivesBackTheHudSlotAreasAiAndLookAtDriver) {
  LoadAiRows({"testfile"});
  tenvo::chara::Actor* actor = MakeActor(10, "Ai0");
  Chara chara;
  // Initialize links both ways: the chara takes the actor, and the actor points back at the chara.
  // This chara never enters the manager's list, so the test has to release it.
  chara.Initialize(actor, 0);
  EXPECT_EQ(actor->battleChara, &chara);
  EXPECT_EQ(CountHudSlotsOf(battles_, &chara), 1);
  ASSERT_NE(chara.hpGauge, nullptr);
  // The gauge is part of the HUD slot and is bound to the actor, not to the battle chara.
  EXPECT_EQ(chara.hpGauge->chara, actor);
  EXPECT_TRUE(chara.conditionIcons->rootVisible);
  ASSERT_NE(chara.ai, nullptr);
  ASSERT_NE(chara.lookAtDriver, nullptr);
  chara.Release();
  EXPECT_EQ(actor->battleChara, nullptr);
  EXPECT_EQ(CountHudSlotsOf(battles_, &chara), 0);
  // The slot belongs to the manager's pool and outlives the chara. Release must therefore unbind
  // and hide its parts, or the next user of the slot would inherit them.
  EXPECT_EQ(battles_.charaUi->slots[0].hpGauge.chara, nullptr);
  EXPECT_FALSE(battles_.charaUi->slots[0].hpGauge.IsShown());
  EXPECT_FALSE(battles_.charaUi->slots[0].conditionIcons.rootVisible);
  EXPECT_EQ(chara.hpGauge, nullptr);
  EXPECT_EQ(chara.ai, nullptr);
  EXPECT_EQ(chara.lookAtDriver, nullptr);
  EXPECT_EQ(chara.skillArea, nullptr);
  EXPECT_EQ(chara.movePoint, nullptr);
  chara.Release();  // twice is harmless
}

TEST_F(BattleCharaTest, DummiesAndCharasWithoutAFreeSlotHaveNoGauges) {
  LoadAiRows({"testfile"});
  // A dummy still has its combat entity, but gets no gauge, AI, look-at driver or skill area. Code
  // that walks over all charas has to allow for these being null.
  Chara* dummy = battles_.AddChara(MakeActor(1, "Ai0"), Chara::kInitDummy);
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(dummy->hpGauge, nullptr);
  EXPECT_EQ(dummy->ai, nullptr);
  EXPECT_EQ(dummy->lookAtDriver, nullptr);
  EXPECT_EQ(dummy->skillArea, nullptr);
  EXPECT_NE(dummy->GetObject(), nullptr);
  // Every slot but the last is taken.
  for (uint32_t i = 0; i + 1 < tenvo::battle::CharaUiPool::kSlotCount; ++i) battles_.charaUi->slots[i].chara = dummy;
  // Takes the last free slot, so the chara made after it finds the pool full.
  Chara* chara = MakeChara(100, "Ai0");
  ASSERT_NE(chara, nullptr);
  EXPECT_NE(chara->hpGauge, nullptr);
  EXPECT_NE(chara->scriptSelection, nullptr);
  Chara* late = MakeChara(200, "Ai0");
  // Running out of slots doesn't stop a chara from being made. The pointers it would borrow from a
  // slot stay null instead, and each use of them needs a check.
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->hpGauge, nullptr);
  EXPECT_EQ(late->conditionIcons, nullptr);
  EXPECT_EQ(late->counterSkillBuffer, nullptr);
  EXPECT_EQ(late->hudSlotItem, nullptr);
  EXPECT_EQ(late->scriptSelection, nullptr);
  // The slots were claimed by hand, so they are freed by hand; otherwise they would still name the
  // dummy after the fixture has let it go.
  for (tenvo::battle::HudSlot& slot : battles_.charaUi->slots) {
    if (slot.chara == dummy) slot.chara = nullptr;
  }
}

TEST_F(BattleCharaTest, ALeaderTakesOnlyItsUnlistedFollowersWithIt) {
  LoadAiRows({"testfile"});
  Chara* leader = MakeChara(1, "Ai0");
  Chara* listed = MakeChara(2, "Ai0");
  // Not deleted in this test: it is outside the manager's list, so its leader's removal disposes
  // of it.
  auto* unlisted = new Chara;
  unlisted->Initialize(MakeActor(3, "Ai0"), Chara::kInitDummy);
  // Both kinds of follower hang on the same leader, so its removal has to look each one up in the
  // manager's list. Taking the listed one along would leave the manager with a pointer to a
  // released chara.
  leader->followers.PushBack(listed);
  leader->followers.PushBack(unlisted);
  leader->targets.Add({listed, 0, 1});
  RemoveListed(leader);
  ASSERT_EQ(battles_.charas.GetCount(), 1u);
  EXPECT_EQ(battles_.charas[0], listed);
  EXPECT_EQ(listed->actor->battleChara, listed);
  // The released follower's actor is no longer in a battle.
  EXPECT_EQ(actors_[2]->battleChara, nullptr);
}

TEST_F(BattleCharaTest, AReleasedActorLeavesFollowersTargetsAndSavedContexts) {
  LoadAiRows({"testfile"});
  Chara* chara = MakeChara(1, "Ai0");
  Chara* a = MakeChara(2, "Ai0");
  Chara* b = MakeChara(3, "Ai0");
  Chara* c = MakeChara(4, "Ai0");
  chara->targets.Add({a, 0, 1});
  // The chara to be removed stands between two others, so removal must close the gap, keep the
  // order and move c's side value of 4 along with it.
  chara->targets.Add({b, 0, 2});
  chara->targets.Add({c, 1, 4});
  chara->subTargets.Add({b, 0, 0});
  chara->savedContexts[0].targets.Add({b, 0, 0});
  chara->savedContexts[0].targetActor = b->actor;
  chara->targetActor = b->actor;
  chara->partner = b;
  chara->counterTarget = b;
  chara->followers.PushBack(b);
  // Both the chara and its actor are passed because the references differ: target lists, followers
  // and partner hold charas, while the target fields hold actors. The call only clears references
  // to b; it doesn't release it.
  chara->OnCharaRemoved(b, b->actor);
  ASSERT_EQ(chara->targets.GetCount(), 2u);
  EXPECT_EQ(chara->targets[0].chara, a);
  EXPECT_EQ(chara->targets[1].chara, c);
  EXPECT_EQ(chara->targets[1].side, 4u);
  EXPECT_TRUE(chara->subTargets.IsEmpty());
  EXPECT_TRUE(chara->savedContexts[0].targets.IsEmpty());
  EXPECT_EQ(chara->savedContexts[0].targetActor, nullptr);
  EXPECT_EQ(chara->targetActor, nullptr);
  EXPECT_EQ(chara->partner, nullptr);
  EXPECT_EQ(chara->counterTarget, nullptr);
  EXPECT_TRUE(chara->followers.IsEmpty());
  // Still listed, so still alive.
  EXPECT_EQ(b->actor->battleChara, b);
}

TEST_F(BattleCharaTest, TargetHighlightWritesOnlyOnAChange) {
  LoadAiRows({"testfile"});
  Chara* chara = MakeChara(1, "Ai0");
  tenvo::chara::Actor::BattleLook& look = chara->actor->battleLook;
  chara->SetTargetHighlight(Chara::kHighlightTarget);
  EXPECT_FLOAT_EQ(look.highlightTarget[0], 3.2f);
  EXPECT_FLOAT_EQ(look.highlightTimes[1], 4.0f);
  // The flag is cleared and a value spoiled on purpose. If the second identical request wrote
  // anything, one of them would change back.
  look.highlightDirty = 0;
  look.highlightCurrent[0] = 1.0f;
  chara->SetTargetHighlight(Chara::kHighlightTarget);
  EXPECT_EQ(look.highlightDirty, 0);
  EXPECT_FLOAT_EQ(look.highlightCurrent[0], 1.0f);
  chara->SetTargetHighlight(Chara::kHighlightArea);
  EXPECT_FLOAT_EQ(look.highlightCurrent[2], 4.0f);
  chara->SetTargetHighlight(Chara::kHighlightOff);
  look.highlightDirty = 0;
  // Switching off is the exception to the rule: a repeated request is written again and marks the
  // look dirty once more.
  chara->SetTargetHighlight(Chara::kHighlightOff);
  EXPECT_EQ(look.highlightDirty, 1);
  EXPECT_FLOAT_EQ(look.highlightCurrent[2], 0.0f);
  // A pointed chara pulses with the cursor's blend.
  chara->SetTargetHighlight(Chara::kHighlightArea);
  // The blend runs the pulse between two ends: 1 gives 3.0 and 0 gives 0.75. Updating with a time
  // of 0 leaves the blend as the only thing that changes.
  battles_.targetCursor.blink.current = 1.0f;
  chara->Update(0.0f);
  EXPECT_FLOAT_EQ(look.highlightCurrent[1], 3.0f);
  battles_.targetCursor.blink.current = 0.0f;
  chara->Update(0.0f);
  EXPECT_FLOAT_EQ(look.highlightCurrent[1], 0.75f);
}

TEST_F(BattleCharaTest, LeavingTheBattleFadesOnlyCharasThatJoinedDuringIt) {
  LoadStatus({{"Plain", "", "", "", "testfile"}, {"Stays", "E", "", "", "testfile"}});
  Chara* resident = MakeChara(1, "Plain");
  Chara* joined = MakeChara(2, "Plain");
  Chara* kept = MakeChara(3, "Plain");
  Chara* stays = MakeChara(4, "Stays");
  Chara* removed = MakeChara(5, "Plain");
  // Only the resident is left out, so it stands for a chara that was there before the battle.
  for (Chara* chara : {joined, kept, stays, removed}) battles_.joinedCharas.Add(chara);
  // Joined during the battle like the others, but this partner flag exempts it from fading.
  kept->partnerFlags = 0x2;
  removed->stateMachine.ChangeState(Chara::kStateRemoved);
  // The update makes the removed state current before the battle ends. Leaving must then not
  // replace it, or a chara already taken away would be given a new state.
  removed->Update(0.0f);
  for (Chara* chara : {resident, joined, kept, stays, removed}) {
    chara->SetTargetHighlight(Chara::kHighlightTarget);
    chara->LeaveBattle(true);
    // The end mark and the cleared highlight apply to all five, whatever state each one is sent
    // to.
    EXPECT_EQ(chara->battleEnded, 1);
    EXPECT_EQ(chara->highlightMode, Chara::kHighlightOff);
  }
  // Fading out takes three things together: having joined during the battle, no partner flag and
  // no letter E on the status row. The remaining charas that haven't been removed are merely
  // emptied of their state.
  EXPECT_EQ(resident->stateMachine.GetRequestedState(), Chara::kStateEmpty);
  EXPECT_EQ(joined->stateMachine.GetRequestedState(), Chara::kStateFadeOut);
  EXPECT_EQ(kept->stateMachine.GetRequestedState(), Chara::kStateEmpty);
  EXPECT_EQ(stays->stateMachine.GetRequestedState(), Chara::kStateEmpty);
  EXPECT_EQ(removed->stateMachine.GetRequestedState(), Chara::kStateRemoved);
}

TEST_F(BattleCharaTest, TurnAreasStandInTheFieldSceneWhichKeepsThemWhileItChanges) {
  LoadStatus({{"Wide", "", "", "", "testfile", 4.0f}});
  // The scene has to be in place before the chara is made, because the areas enter it during
  // creation. The width of 4 is over the limit of 3, hence three actors and not two.
  tenvo::fieldmap::Scene* scene = UseFieldScene();
  Chara* chara = MakeChara(10, "Wide");
  ASSERT_EQ(scene->GetActors().GetCount(), 3u);
  EXPECT_EQ(scene->GetActors()[0], chara->skillArea);
  EXPECT_EQ(chara->skillArea->GetTypeHash(), TurnAreaActor::kTypeHash);
  EXPECT_STREQ(chara->skillArea->GetName(), "SkillArea");
  EXPECT_STREQ(chara->movePoint->GetName(), "MovePoint");
  EXPECT_STREQ(chara->charaSize->GetName(), "CharaSize");
  for (const TurnAreaActor* area : {chara->skillArea, chara->movePoint, chara->charaSize}) {
    // The areas begin faded out, with a target of 0, and stay invisible until something asks for
    // them. The move point is also hidden by its flags, which the skill area is not.
    EXPECT_FLOAT_EQ(area->fade.target, 0.0f);
    EXPECT_FLOAT_EQ(area->fade.duration, 0.1f);
  }
  EXPECT_TRUE(chara->movePoint->IsHiddenByFlags());
  EXPECT_FALSE(chara->skillArea->IsHiddenByFlags());
  RemoveListed(chara);
  EXPECT_TRUE(scene->GetActors().IsEmpty());

  // A scene cleaned up before its charas go (a map change) has deleted their areas itself.
  Chara* early = MakeChara(11, "Wide");
  EXPECT_EQ(scene->GetActors().GetCount(), 3u);
  scene->Cleanup();
  // The areas this chara had were deleted by the cleanup, so its removal must not delete or unlist
  // them a second time.
  RemoveListed(early);
  EXPECT_TRUE(scene->GetActors().IsEmpty());
  // While the field rewrites its scene the areas are left to it.
  Chara* late = MakeChara(12, "Wide");
  // With this bit set, removal leaves the scene's list alone, and the three actors remain although
  // their chara is gone.
  field_->busy |= tenvo::fieldmap::Manager::kBusyMapLoad;
  RemoveListed(late);
  EXPECT_EQ(scene->GetActors().GetCount(), 3u);
  field_->busy = 0;
}

TEST_F(BattleCharaTest, TurnBattleReadySettlesEveryCharaButTheBraveAttacksInitiator) {
  LoadAiRows({"testfile"});
  Chara* hero = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPlayer);
  Chara* near = MakeChara(2, "Ai0");
  Chara* far = MakeChara(3, "Ai0");
  // Distances of 2 and 8 from the hero make the nearest opponent unambiguous.
  near->actor->GetTransform()->position = vmath::Vector3(2.0f, 0.0f, 0.0f);
  far->actor->GetTransform()->position = vmath::Vector3(8.0f, 0.0f, 0.0f);
  // Made charas have not finished an action: the turn loop's first end of a turn would wait.
  EXPECT_FALSE(tenvo::battle::IsBattleSettled(battles_));
  tenvo::battle::BraveAttack brave;
  brave.active = true;
  brave.initiator = hero;
  // The manager only borrows this pointer to a local, so it is taken out again further down.
  battles_.braveAttack = &brave;
  for (Chara* chara : {far, near, hero}) chara->OnTurnBattleReady(false);
  EXPECT_EQ(near->actionFinished, 1);
  EXPECT_EQ(far->actionFinished, 1);
  // The initiator without a target of its own takes the nearest opponent and opens the attack.
  EXPECT_EQ(hero->actionFinished, 0);
  ASSERT_EQ(hero->targets.GetCount(), 1u);
  EXPECT_EQ(hero->targets[0].chara, near);
  EXPECT_EQ(hero->stateMachine.GetRequestedState(), Chara::kStateBraveAttack);
  EXPECT_FALSE(tenvo::battle::IsBattleSettled(battles_));
  // Without a brave attack every chara is settled at once.
  battles_.braveAttack = nullptr;
  hero->OnTurnBattleReady(false);
  EXPECT_EQ(hero->actionFinished, 1);
  EXPECT_TRUE(tenvo::battle::IsBattleSettled(battles_));
}

TEST_F(BattleCharaTest, ResetForBattleRebuildsTheSupportAbilitiesAndStartsAFirstStrikersOverdrive) {
  LoadConstants({{33, 25}});
  LoadAiRows({"testfile"});
  const struct {
    const char* name;
    uint32_t kind;
    uint32_t startFlags;
    // Points are granted only when both conditions meet. The player who strikes first gets the 25
    // of constant 33; a party member doing the same, or a player who was merely touched, gets 0.
    int32_t points;
  } cases[] = {
      {"the player striking first", tenvo::chara::kCharaKindPlayer, tenvo::battle::TurnBattleStartFlag::kFirstStrike, 25},
      {"a party member striking first", tenvo::chara::kCharaKindPartyMember,
       tenvo::battle::TurnBattleStartFlag::kFirstStrike, 0},
      {"the player met", tenvo::chara::kCharaKindPlayer, tenvo::battle::TurnBattleStartFlag::kTouch, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset reads how the battle started, so the flags must be set before ResetForBattle is
    // called.
    battles_.startFlags = c.startFlags;
    Chara* chara = MakeChara(20, "Ai0", c.kind);
    tenvo::battle::Object* object = chara->GetObject();
    object->overdriveHolder = object;
    // This flag, the pinch trigger and the activation below are leftovers of an earlier battle.
    // They must be gone in each case, whether or not points are granted.
    object->flags |= 0x20;
    object->odPoints = 0;
    object->passive.pinchTriggers.Add(7, 0);
    tenvo::battle::SupportActivation fired;
    fired.targets.Add(20);
    object->support.activations.PushBack(fired);
    chara->ResetForBattle();
    EXPECT_EQ(object->odPoints, c.points);
    EXPECT_EQ(object->flags & 0x20u, 0u);
    EXPECT_EQ(object->passive.pinchTriggers.count, 0u);
    EXPECT_TRUE(object->support.activations.IsEmpty());
    RemoveListed(chara);
  }
  battles_.startFlags = 0;
}

TEST_F(BattleCharaTest, LeavingTheBattleResetsTheCombatEntitysBattleState) {
  LoadAiRows({"testfile"});
  Chara* chara = MakeChara(1, "Ai0", tenvo::chara::kCharaKindPartyMember);
  tenvo::battle::Object* object = chara->GetObject();
  object->GetStatus()->stunTurns = 2;
  tenvo::battle::ConditionEntry* kept = object->conditions.Add(17, 100, 255, 0);
  ASSERT_NE(kept, nullptr);
  // Marked to be kept, and yet gone after leaving the battle: the mark doesn't protect a condition
  // from this reset.
  kept->keep = 1;
  object->forcedValues.PushBack(5);
  chara->LeaveBattle(true);
  EXPECT_TRUE(object->conditions.entries.IsEmpty());
  EXPECT_EQ(object->GetStatus()->stunTurns, 0);
  // The stun turns are back at 0, but the pending flag is set, so the two must not be read as the
  // same thing.
  EXPECT_NE(object->flags & tenvo::battle::Object::kFlagStunPending, 0u);
  EXPECT_TRUE(object->forcedValues.IsEmpty());
}

TEST_F(BattleCharaTest, EnteringTheBattleResetsTheActionAndLogsAMissingStartFunction) {
  LoadAiRows({"testfile"});
  Chara* chara = MakeChara(12, "Ai0");
  // Stale values of a previous action, among them the chara as its own target, so that each check
  // below proves a real reset.
  chara->counters[1] = 4;
  chara->actionFlags = 0x20;
  chara->targets.Add({chara, 0, 0});
  chara->ai->routines[0]->algos[0].uses = 2;
  // Drops what making the chara logged, leaving only the messages of EnterBattle.
  capture_.Clear();
  chara->EnterBattle();
  EXPECT_EQ(chara->counters[1], 0);
  EXPECT_EQ(chara->actionFlags, 0u);
  EXPECT_TRUE(chara->targets.IsEmpty());
  EXPECT_EQ(chara->ai->routines[0]->algos[0].uses, 0);
  // A missing start function is reported with the chara's id and the function's name. It doesn't
  // stop the entry, as the resets checked above have all taken place.
  EXPECT_NE(Log().find("Ani関数が見つかりません (chrid=12)(btlcom.AniBtlStartChr)"), std::string::npos) << Log();
}

TEST_F(BattleCharaTest, EveryStateButTheThreeNeverAskedForHasItsFunction) {
  LoadAiRows({"testfile"});
  const Chara* chara = MakeChara(1, "Ai0");
  for (int32_t state = 0; state < static_cast<int32_t>(Chara::kStateCount); ++state) {
    // The comparison works both ways: states 5, 32 and 33 must have no function and every other
    // state must have one. A new state without a function fails here with its number.
    const bool unused = state == 5 || state == 32 || state == 33;
    EXPECT_EQ(chara->stateMachine.states[state] == nullptr, unused) << state;
  }
}

TEST_F(BattleCharaTest, TheManagersFrameRunsItsCharasOnlyWhileABattleRuns) {
  LoadAiRows({"testfile"});
  Chara* chara = MakeChara(1, "Ai0");
  // The link is installed for the whole program and not for this fixture, so it is removed at the
  // end of the test.
  tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  chara->ai->states.ChangeState(tenvo::battle::BattleAI::kStateThink);
  battles_.Update(0.1f);
  // The requested AI state is still waiting after this update, because the manager leaves its
  // charas alone while no battle runs. The same call with the running flag set makes the state
  // current.
  EXPECT_NE(chara->ai->states.GetCurrentState(), tenvo::battle::BattleAI::kStateThink);
  battles_.running = 1;
  battles_.Update(0.1f);
  EXPECT_EQ(chara->ai->states.GetCurrentState(), tenvo::battle::BattleAI::kStateThink);
  battles_.running = 0;
  tenvo::battle::InstallFlowLink(nullptr);
}

TEST_F(BattleCharaTest, InATurnBattleACharasTargetIsTheTargetOfItsCurrentAction) {
  LoadAiRows({"testfile"});
  Chara* chara = MakeChara(1, "Ai0");
  Chara* other = MakeChara(2, "Ai0");
  tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  chara->targetActor = other->actor;
  // With this flag up, the manager answers from the chara's current action, and without a target
  // there it returns null instead of looking elsewhere.
  battles_.turnBattleActive = 1;
  EXPECT_EQ(battles_.GetTargetOf(chara->actor), other->actor);
  chara->targetActor = nullptr;
  EXPECT_EQ(battles_.GetTargetOf(chara->actor), nullptr);
  battles_.turnBattleActive = 0;
  tenvo::battle::InstallFlowLink(nullptr);
}

TEST_F(BattleCharaTest, TurnBattleReadyTakesTheHomePlaceAndClearsTheSBreakMarksWhenResumed) {
  LoadAiRows({"testfile"});
  Chara* chara = MakeChara(1, "Ai0");
  chara->actor->GetTransform()->position = vmath::Vector3(1.0f, 2.0f, 3.0f);
  // The argument tells a fresh start from a resumed battle. A fresh start records the home place
  // and sets the defeat turn to -1 but keeps the two S-break marks; only the resumed call clears
  // them.
  chara->sbreakTurn = 1;
  chara->sbreakInserted = 1;
  chara->defeatTurn = 5;
  chara->OnTurnBattleReady(false);
  EXPECT_FLOAT_EQ(chara->homePos.z, 3.0f);
  EXPECT_EQ(chara->defeatTurn, -1);
  EXPECT_EQ(chara->sbreakTurn, 1);
  chara->OnTurnBattleReady(true);
  EXPECT_EQ(chara->sbreakTurn, 0);
  EXPECT_EQ(chara->sbreakInserted, 0);
}

TEST_F(BattleCharaTest, TheBattleColliderWordsFollowHowTheCharaStandsAndGoWithTheBattle) {
  LoadAiRows({"testfile"});
  const struct {
    const char* name;
    bool fixedInPlace;
    bool choosing;  // stands in StateCommand
    uint32_t category;
    uint32_t extraWord;
    uint32_t colliderFlags;
  } cases[] = {
      {"fixed in place", true, false, vrx::Collider::kCategoryNoPush, 0, 0},
      {"fixed in place, choosing", true, true, vrx::Collider::kCategoryNoPush, 0, 0},
      {"free", false, false, vrx::Collider::kCategoryActor, 0x08000000, 0},
      {"free, choosing", false, true, vrx::Collider::kCategoryActor, 0x18000000, 0x02000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chara* chara = MakeChara(1, "Ai0");
    auto* collider = new vrx::SphereCollider();
    // Starts with one bit that must disappear and the horizontal push flag that must survive, so
    // the checks tell a selective change from a plain overwrite.
    collider->flags = 0x01000000 | vrx::Collider::kFlagHorizontalPush;
    chara->actor->SetMainCollider(collider);
    if (c.fixedInPlace) chara->actor->charaFlags |= 0x10000;
    // Written straight into the state stack, so the chara counts as choosing a command without the
    // state's function having run.
    if (c.choosing) chara->stateMachine.stack[0].current = Chara::kStateCommand;
    chara->OnTurnBattleReady(false);
    EXPECT_EQ(collider->category, c.category);
    // Choosing adds 0x10000000 to the word of a free chara, turning 0x08000000 into 0x18000000,
    // and also sets 0x02000000 on the collider. For a chara fixed in place, choosing makes no
    // difference and the word stays 0.
    EXPECT_EQ(chara->actor->extraColliderWord, c.extraWord);
    EXPECT_EQ(collider->flags, c.colliderFlags | vrx::Collider::kFlagHorizontalPush);
    // The chara flags keep their meaning: none of the extra word's bits land there.
    EXPECT_EQ(chara->actor->charaFlags & 0x18000000u, 0u);
    // Set again by hand, so leaving the battle has to clear this bit itself, along with the one
    // that choosing a command added.
    collider->flags |= 0x01000000;
    chara->LeaveBattle(true);
    EXPECT_EQ(chara->actor->extraColliderWord, 0u);
    EXPECT_EQ(collider->flags, vrx::Collider::kFlagHorizontalPush);
    battles_.RemoveAllCharas();
  }
}

}  // namespace
