// The battle chara registry: an actor added twice keeps one entry and a full list takes no more,
// the selection by mask, the next chara to act, the party's defeat with a frozen, a held or an
// escorted member, the pinch over the party line-up, the reacting party, the nearest chara of the
// other side, releasing charas and summons, the fallen, and an actor the field destroys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud_slot.h"
#include "battleflow/chara/battleflow_chara_ui.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/atbar/battleflow_at_bar.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_link.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "minimap/minimap_manager.h"
#include "savedata/savedata_manager.h"
#include "tenvo/battleflow/battleflow_fixture.h"

namespace battleflow_manager_charas_test {
namespace {

using tenvo::battle::Chara;

// The condition the tests add to freeze a chara. A frozen member does not count as standing for
// the defeat, and its reaction is not waited for.
constexpr uint32_t kHeld = 23;
constexpr uint32_t kParty = tenvo::chara::kCharaKindPartyMember;
constexpr uint32_t kMonster = tenvo::chara::kCharaKindMonster;
constexpr uint32_t kReserve = tenvo::chara::kCharaKindReserve;

// A global, because the manager's log hook is a plain function pointer and can carry no state of
// its own.
std::string g_battleLog;
uint32_t g_escortId = 0;

void RecordBattleLog(int32_t, const char* text) { g_battleLog += std::string(text) + "\n"; }

// Only the escort's party entry carries the escort bit.
bool EscortEntry(uint32_t chrId, uint32_t* flags) {
  *flags = chrId == g_escortId ? 0x100u : 0u;
  // True for any id, so a chara that is not the escort still has a party entry, one with no bits
  // set.
  return true;
}

// The tests fill the manager's two lists, the charas that take part in the battle (charas) and
// those made for it (createdCharas), and check which of them a call changes. The log hook and the
// flow link are global, so they are set for each test and taken back after it.
class BattleManagerCharas : public battleflow_test::BattleFixture {
 protected:
  void SetUp() override {
    BattleFixture::SetUp();
    LoadAiRows({""});
    // The text outlives a test, so lines of an earlier one could otherwise satisfy a search.
    g_battleLog.clear();
    tenvo::battle::Manager::battleLogHook = &RecordBattleLog;
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  }
  void TearDown() override {
    tenvo::battle::InstallFlowLink(nullptr);
    tenvo::battle::Manager::battleLogHook = nullptr;
    BattleFixture::TearDown();
  }
  // A chara of the field (which destroys it), with the status row.
  tenvo::chara::Actor* FieldActor(tenvo::fieldmap::Manager& field, uint32_t chrId, uint32_t kind,
                                  const char* row = "Ai0") {
    auto* actor = new tenvo::chara::Actor();
    actor->chrId = chrId;
    actor->kind = kind;
    actor->SetStatusParam(tables_.GetStatusTable()->FindParam(row));
    field.charas.PushBack(actor);
    return actor;
  }
  // The ids come in the order of the field's list, so comparing them also checks that the
  // remaining actors keep their order.
  static std::vector<uint32_t> FieldIds(const tenvo::fieldmap::Manager& field) {
    std::vector<uint32_t> ids;
    for (const tenvo::chara::Actor* actor : field.charas) ids.push_back(actor->chrId);
    return ids;
  }
  // Writes the HP directly instead of dealing damage, so the defeat stays unhandled until the test
  // calls the manager.
  static void Kill(Chara* chara) {
    chara->GetObject()->GetStatus()->maxHp = 100;
    chara->GetObject()->GetStatus()->hp = 0;
  }
  // Compares pointers alone and does not look into the charas.
  static bool Listed(const vrx::FixedArray<Chara*, tenvo::battle::Manager::kMaxCharas>& list, const Chara* chara) {
    for (const Chara* listed : list) {
      if (listed == chara) return true;
    }
    return false;
  }
  // The maximum is fixed at 100, so `hp` can be read as a percentage; 0 makes a fallen chara.
  Chara* Member(uint32_t chrId, int32_t hp, uint32_t kind = tenvo::chara::kCharaKindPartyMember) {
    Chara* chara = MakeChara(chrId, "Ai0", kind);
    EXPECT_NE(chara, nullptr);
    tenvo::battle::Status& status = *chara->GetObject()->GetStatus();
    status.maxHp = 100;
    status.hp = hp;
    return chara;
  }
};

TEST_F(BattleManagerCharas, AnActorAddedAgainKeepsItsOneEntry) {
  Chara* first = Member(1, 100);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(battles_.AddChara(first->actor, 0), first);
  EXPECT_EQ(battles_.charas.GetCount(), 1u);
  EXPECT_TRUE(battles_.IsBattleActor(first->actor));
  EXPECT_FALSE(battles_.IsBattleActor(nullptr));
  // A chara made outside the battle is the battle's actor too, and joins as itself.
  tenvo::chara::Actor* dummy = MakeActor(59900, "Ai0");
  // CreateChara links the chara to its actor and enters it in createdCharas, but not in the battle
  // list, whose count stays at 1.
  Chara* made = battles_.CreateChara(dummy, Chara::kInitDummy);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(battles_.charas.GetCount(), 1u);
  EXPECT_TRUE(battles_.IsBattleActor(dummy));
  // AddChara finds the chara the actor already has and lists that one. A second chara would raise
  // the created count to 3.
  EXPECT_EQ(battles_.AddChara(dummy, 0), made);
  EXPECT_EQ(battles_.createdCharas.GetCount(), 2u);
}

TEST_F(BattleManagerCharas, AMonsterAddedAgainIsWeakenedAgain) {
  Chara* monster = Member(1, 100, kMonster);
  // A monster's row: its level is set up again from it.
  const_cast<tenvo::datatable::StatusParam*>(monster->actor->statusParam)->kind = 1;
  tenvo::battle::Status& status = *monster->GetObject()->GetStatus();
  for (const int32_t weaken : {0, 2}) {
    battles_.enemyWeakenCount = weaken;
    // 77 is a marker: it survives the first pass with a weaken count of 0, and is overwritten in
    // the second with a count of 2. It is set again in each pass so that they do not affect one
    // another.
    status.level = 77;
    EXPECT_EQ(battles_.AddChara(monster->actor, 0), monster);
    EXPECT_EQ(status.level != 77, weaken != 0) << weaken;
  }
  EXPECT_EQ(battles_.charas.GetCount(), 1u);
}

TEST_F(BattleManagerCharas, AFullBattleListTakesNoMore) {
  // This one member is repeated until the list is full. Adding to the list directly does not look
  // for duplicates, while AddChara would keep the single entry.
  Chara* listed = Member(1, 100);
  while (!battles_.charas.IsFull()) battles_.charas.Add(listed);
  tenvo::chara::Actor* late = MakeActor(2, "Ai0", kParty);
  Chara* made = battles_.AddChara(late, 0);
  // A full list does not stop the chara from being made: it is linked to its actor and kept in
  // createdCharas, and only its place in the battle is refused.
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(late->battleChara, made);
  EXPECT_EQ(battles_.charas.GetCount(), tenvo::battle::Manager::kMaxCharas);
  EXPECT_FALSE(Listed(battles_.charas, made));
  EXPECT_TRUE(Listed(battles_.createdCharas, made));
}

TEST_F(BattleManagerCharas, SelectingByMaskFollowsTheFlagRulesInOrder) {
  Chara* member = Member(1, 100);
  Chara* reserve = Member(2, 100, kReserve);
  Chara* monster = Member(3, 100, kMonster);
  Chara* fallen = Member(4, 0, kMonster);
  Chara* summon = Member(5, 100, kMonster);
  Chara* copy = Member(6, 0, kMonster);
  // Made but not added to the battle, so it can be selected only as somebody's target.
  Chara* stranger = battles_.CreateChara(MakeActor(7, "Ai0", kParty), Chara::kInitDummy);
  summon->summoner = monster;
  // Equal to the turn count set below, which is what the 0x400 row asks for. The copy has no turn
  // set and is not selected there.
  summon->summonTurn = 3;
  copy->summoner = monster;
  copy->summonType = Chara::kSummonCopy;
  // The targets are one fallen monster and one chara outside the battle, the two that the other
  // rules would leave out.
  member->targets.Add({fallen, 0, 0});
  member->targets.Add({stranger, 0, 0});
  battles_.turnCount = 3;
  struct Case {
    const Chara* given;
    uint32_t mask;
    std::vector<const Chara*> selected;
  };
  // 0x8 takes the whole battle list but leaves out the given chara unless 0x20 is set too. 0x4
  // takes monsters, fallen ones included; 0x80 alone takes the living ones. 0x200 means the given
  // chara's summons and 0x800 the copies. Adding 0x8000 or 0x100 to 0x4 drops those with 0 HP.
  // 0x10 adds the given chara's targets after the rest, and there a fallen one or one outside the
  // battle stays in. Without a given chara it selects nobody.
  const Case cases[] = {
      {nullptr, 0x8, {member, reserve, monster, fallen, summon, copy}},
      {stranger, 0x20, {}},
      {monster, 0x20 | 0x8, {monster, fallen, summon, copy}},
      {monster, 0x8, {fallen, summon, copy}},
      {nullptr, 0x1, {member}},
      {nullptr, 0x2, {reserve}},
      {nullptr, 0x4 | 0x80, {monster, fallen, summon, copy}},
      {nullptr, 0x80, {monster, summon}},
      {monster, 0x80 | 0x200, {monster, summon}},
      {monster, 0x200, {summon, copy}},
      {monster, 0x400, {summon}},
      {nullptr, 0x800, {copy}},
      {nullptr, 0x4 | 0x8000, {monster, summon}},
      {nullptr, 0x4 | 0x100, {monster, summon}},
      {member, 0x10, {fallen, stranger}},
      {member, 0x10 | 0x4 | 0x8000, {monster, summon, fallen, stranger}},
      {nullptr, 0x10, {}},
  };
  vrx::FixedArray<Chara*, tenvo::battle::Manager::kMaxCharas> out;
  for (const Case& c : cases) {
    // SelectCharas adds to what the list holds, so the result of the row before must go.
    out.Clear();
    EXPECT_EQ(battles_.SelectCharas(c.given, out, c.mask), c.selected.size()) << std::hex << c.mask;
    EXPECT_EQ(std::vector<const Chara*>(out.begin(), out.end()), c.selected) << std::hex << c.mask;
  }
  // The list is added to, each chara once.
  out.Clear();
  battles_.SelectCharas(nullptr, out, 0x1);
  // Six charas match and one of them is in the list already, so the 6 is not the number of new
  // entries. The member selected first keeps its place at the front.
  EXPECT_EQ(battles_.SelectCharas(nullptr, out, 0x8), 6u);
  EXPECT_EQ(out[0], member);
}

TEST_F(BattleManagerCharas, TheNextToActIsTheFirstUsableOnTheBarElseTheSoonestDelay) {
  Chara* frozen = Member(1, 100);
  Chara* leaving = Member(2, 100);
  Chara* fallen = Member(3, 0);
  Chara* able = Member(4, 100, kMonster);
  Chara* stunned = Member(5, 100, kMonster);
  frozen->GetObject()->conditions.Add(kHeld, 100, 3, 0);
  leaving->actionFlags |= 0x2;
  stunned->GetObject()->GetStatus()->stunTurns = 1;
  // The delays run against the order on the bar: the fallen chara has the smallest and the able
  // one the largest, so a choice by the wrong rule gives another chara.
  frozen->atDelay = 1.0f;
  leaving->atDelay = 2.0f;
  fallen->atDelay = 0.0f;
  able->atDelay = 9.0f;
  stunned->atDelay = 3.0f;
  tenvo::battle::TurnATBar bar;
  tenvo::battle::TurnATBar::Icon icons[5];
  Chara* const onBar[] = {frozen, leaving, fallen, stunned, able};
  for (uint32_t i = 0; i < 5; ++i) {
    icons[i].chara = onBar[i];
    bar.order.Add(&icons[i]);
  }
  battles_.atBar = &bar;
  // The bar's front is taken as it is: frozen, leaving and fallen charas are passed over.
  EXPECT_EQ(battles_.GetNextTurnChara(true), stunned);
  // Without a usable entry the smallest delay wins among the charas on the bar, stunned ones
  // passed over.
  stunned->actionFlags |= 0x2;
  stunned->atDelay = 0.5f;
  able->GetObject()->conditions.Add(kHeld, 100, 3, 0);
  Member(6, 100)->atDelay = 0.1f;  // not on the bar
  // The fallen chara (0.0) and the stunned one (0.5) are passed over and 0.1 is not on the bar,
  // which leaves 1.0, 2.0 and 9.0. Being frozen or leaving does not rule a chara out here.
  EXPECT_EQ(battles_.GetNextTurnChara(true), frozen);
  frozen->GetObject()->GetStatus()->stunTurns = 1;
  leaving->GetObject()->GetStatus()->stunTurns = 1;
  able->GetObject()->GetStatus()->stunTurns = 1;
  // Four charas are stunned and one has fallen, so there is nobody left to choose, and the result
  // is null.
  EXPECT_EQ(battles_.GetNextTurnChara(true), nullptr);
  // The bar and its icons are locals, so the manager gives up its pointer before they go.
  battles_.atBar = nullptr;
  for (auto& icon : icons) icon.chara = nullptr;
}

TEST_F(BattleManagerCharas, ThePartyFallsWhenNobodyStandsButAHeldFallenMemberKeepsIt) {
  struct Case {
    bool secondDead;
    bool secondHeld;     // frozen
    bool firstHolds;     // the fallen first member keeps the party (flag 0x10)
    int32_t expected;
  };
  // The first member has fallen in all rows. A second one at 50 HP keeps the party up (0), but not
  // when frozen (1), and with both down the party is lost (1) unless the first carries the holding
  // flag (0).
  const Case cases[] = {{false, false, false, 0}, {false, true, false, 1}, {true, false, false, 1},
                        {true, false, true, 0}};
  for (const Case& c : cases) {
    battles_.RemoveAllCharas();
    Chara* first = Member(1, 0);
    Chara* second = Member(2, c.secondDead ? 0 : 50);
    // A living monster must not keep the party up, so there is one in each row.
    Member(3, 50, tenvo::chara::kCharaKindMonster);
    if (c.secondHeld) second->GetObject()->conditions.Add(kHeld, 100, 3, 0);
    if (c.firstHolds) first->actionFlags |= 0x10;
    EXPECT_EQ(battles_.CheckPartyDefeat(), c.expected) << c.secondDead << c.secondHeld << c.firstHolds;
  }
  battles_.RemoveAllCharas();
  // A battle without any charas counts as a defeat, not as undecided.
  EXPECT_EQ(battles_.CheckPartyDefeat(), 1);
}

TEST_F(BattleManagerCharas, APinchNeedsHalfTheLineUpLowOrOneOfItDown) {
  struct Case {
    std::vector<int32_t> hp;
    bool pinch;
  };
  // Low means at most 20 of 100 HP: 20 counts and 21 does not. Half of three members rounds down
  // to one, so a single low member is enough there, while four members need two: 20 and 20 make a
  // pinch, a lone 19 does not. One member at 0 is enough by itself.
  const Case cases[] = {{{100, 100, 20}, true}, {{100, 100, 21}, false}, {{100, 100, 0}, true},
                        {{100, 20, 20, 100}, true}, {{100, 19, 100, 100}, false}};
  battles_.turnBattleActive = 1;
  for (const Case& c : cases) {
    battles_.RemoveAllCharas();
    // The ids count up from 1, and the monster takes the first one after the members, so no two
    // charas in a row share an id.
    uint32_t id = 1;
    for (const int32_t hp : c.hp) Member(id++, hp);
    // The other side does not count.
    Member(id, 0, tenvo::chara::kCharaKindMonster);
    EXPECT_EQ(battles_.IsPartyInPinch(), c.pinch) << c.hp.size() << " " << c.hp[1] << " " << c.hp[2];
  }
}

TEST_F(BattleManagerCharas, OnlyTheLineUpsReactionsHoldTheDefeat) {
  Chara* member = Member(1, 0);
  Chara* monster = Member(2, 0, tenvo::chara::kCharaKindMonster);
  // The monster's knock-down comes first and alone, to show that a reaction of the other side does
  // not count.
  monster->reactionMachine.stack[0].current = Chara::kReactionKnockDown;
  EXPECT_FALSE(battles_.IsPartyCharaReacting());
  // The member has 0 HP, and its getting up still counts as a reaction.
  member->reactionMachine.stack[0].current = Chara::kReactionGetUp;
  EXPECT_TRUE(battles_.IsPartyCharaReacting());
  // Freezing the member ends the wait although its reaction state is still set.
  member->GetObject()->conditions.Add(kHeld, 100, 3, 0);
  EXPECT_FALSE(battles_.IsPartyCharaReacting());
}

TEST_F(BattleManagerCharas, TheNearestEnemyIsOfTheOtherSideFallenOrNot) {
  Chara* member = Member(1, 100);
  Chara* ally = Member(2, 100);
  Chara* far = Member(3, 100, tenvo::chara::kCharaKindMonster);
  Chara* nearFallen = Member(4, 0, tenvo::chara::kCharaKindMonster);
  // Seen from the member, the ally at 3 is closest but on its own side, and the fallen monster at
  // 10 comes before the living one at 20. Seen from the far monster at x = 20, the ally is 17 away
  // and the member 20.
  member->actor->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 0.0f);
  ally->actor->GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 0.0f);
  far->actor->GetTransform()->position = vmath::Vector3(20.0f, 0.0f, 0.0f);
  nearFallen->actor->GetTransform()->position = vmath::Vector3(0.0f, 0.0f, 10.0f);
  EXPECT_EQ(battles_.FindNearestEnemy(member), nearFallen);
  EXPECT_EQ(battles_.FindNearestEnemy(far), ally);
  // Without a chara to measure from there is no nearest one.
  EXPECT_EQ(battles_.FindNearestEnemy(nullptr), nullptr);
}

TEST_F(BattleManagerCharas, ADeadEscortLosesTheBattleWhileOthersStand) {
  tenvo::chara::FieldLink link = tenvo::chara::GetFieldLink();
  link.partyEntryFlags = &EscortEntry;
  tenvo::chara::InstallFieldLink(&link);
  // From here on the flag callback reports the escort bit for chara 2.
  g_escortId = 2;
  Member(1, 100);
  Chara* escort = Member(2, 100);
  EXPECT_EQ(battles_.CheckPartyDefeat(), 0);
  Kill(escort);
  // 2 tells a lost escort from the ordinary defeat, which is 1: member 1 still stands with full
  // HP.
  EXPECT_EQ(battles_.CheckPartyDefeat(), 2);
  EXPECT_NE(g_battleLog.find("ターンバトル：護衛失敗"), std::string::npos) << g_battleLog;
  g_escortId = 0;
}

TEST_F(BattleManagerCharas, ARemovedCharaIsForgottenByAllButTheBattleListItsCallerEmpties) {
  Chara* removed = Member(1, 100);
  Chara* other = Member(2, 100, kMonster);
  // From here the chara is entered wherever the manager or another chara can point at it, so that
  // a reference left behind shows up in the checks below.
  other->targets.Add({removed, 0, 0});
  other->summoner = removed;
  battles_.summonedCharas.Add(removed);
  battles_.actingChara = removed;
  battles_.partnerChara = removed;
  tenvo::battle::TurnState turn;
  turn.chara = removed;
  battles_.turnState = &turn;
  battles_.RemoveChara(removed);
  // The turn state is a local and is taken out of the manager here; its own chara field is still
  // read below.
  battles_.turnState = nullptr;
  EXPECT_EQ(battles_.actingChara, nullptr);
  EXPECT_EQ(battles_.partnerChara, nullptr);
  EXPECT_EQ(turn.chara, nullptr);
  EXPECT_TRUE(other->targets.IsEmpty());
  EXPECT_EQ(other->summoner, nullptr);
  EXPECT_TRUE(battles_.summonedCharas.IsEmpty());
  ASSERT_EQ(battles_.createdCharas.GetCount(), 1u);
  EXPECT_EQ(battles_.createdCharas[0], other);
  // RemoveChara leaves the battle list alone, so the count is still 2 and the caller has to take
  // the entry out.
  ASSERT_EQ(battles_.charas.GetCount(), 2u);
  // The removed chara was added first, so its entry is the front one. It is erased by position,
  // without reading the chara behind it.
  battles_.charas.Erase(battles_.charas.GetData());
}

TEST_F(BattleManagerCharas, SummonsLeaveTheBattleWithTheirActorsUnlessKept) {
  tenvo::fieldmap::Manager field;
  tenvo::fieldmap::Manager::SetInstance(&field);
  Chara* member = Member(1, 100);
  Chara* kept = battles_.AddChara(FieldActor(field, 10, kMonster), 0);
  Chara* gone = battles_.AddChara(FieldActor(field, 11, kMonster), 0);
  Chara* staying = battles_.AddChara(FieldActor(field, 12, kMonster), 0);
  tenvo::chara::Actor* keptActor = kept->actor;
  // The first pass releases the charas and leaves all actors on the field; the second also
  // destroys the actors, except that of the chara marked to keep it.
  for (bool destroy : {false, true}) {
    // Set in both passes, because the second works on a chara made anew for the same actor.
    kept->summonFlags = Chara::kSummonKeepActor;
    battles_.summonedCharas.Clear();
    battles_.summonedCharas.Add(kept);
    battles_.summonedCharas.Add(gone);
    battles_.ReleaseSummonedCharas(destroy);
    if (!destroy) {
      EXPECT_EQ(FieldIds(field), (std::vector<uint32_t>{10, 11, 12}));
      // The first pass released both charas, so the old pointers must not be used again and are
      // replaced by what AddChara returns.
      kept = battles_.AddChara(keptActor, 0);
      gone = battles_.AddChara(field.charas[1], 0);
    }
  }
  // Actor 11 was destroyed with its chara. 10 was kept by its flag, and 12 was not a summon.
  EXPECT_EQ(FieldIds(field), (std::vector<uint32_t>{10, 12}));
  // The kept actor must not go on pointing at the chara that was released.
  EXPECT_EQ(keptActor->battleChara, nullptr);
  EXPECT_EQ(std::vector<Chara*>(battles_.charas.begin(), battles_.charas.end()),
            (std::vector<Chara*>{member, staying}));
  EXPECT_TRUE(battles_.summonedCharas.IsEmpty());
  EXPECT_EQ(battles_.createdCharas.GetCount(), 2u);
  // The charas go first, while the field and its actors still exist; the field is a local and ends
  // with the test.
  battles_.RemoveAllCharas();
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

TEST_F(BattleManagerCharas, DummyCharasGoWithTheirActors) {
  tenvo::fieldmap::Manager field;
  tenvo::fieldmap::Manager::SetInstance(&field);
  // 59900 and 59928 are the first and last ids that are destroyed, and 59899 and 59929 lie just
  // outside them. All five charas are made with the same dummy flag, so the actor's id decides,
  // not the way the chara was made.
  for (const uint32_t id : {59899u, 59900u, 59928u, 59929u, 5u}) {
    tenvo::chara::Actor* actor = FieldActor(field, id, tenvo::chara::kCharaKindNpc);
    ASSERT_NE(battles_.CreateChara(actor, Chara::kInitDummy), nullptr);
  }
  battles_.DestroyDummyCharas();
  EXPECT_EQ(FieldIds(field), (std::vector<uint32_t>{59899, 59929, 5}));
  ASSERT_EQ(battles_.createdCharas.GetCount(), 3u);
  // A chara whose actor was destroyed must have gone with it; none may remain in the list without
  // an actor.
  for (const Chara* chara : battles_.createdCharas) EXPECT_NE(chara->actor, nullptr);
  battles_.RemoveAllCharas();
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

TEST_F(BattleManagerCharas, TheFallenAreHandledOnceAndDefeatedMonstersLeaveUnlessTheyStay) {
  // Apart from the name, the E is the sole difference between the rows, and it makes a defeated
  // monster stay on the field.
  LoadStatus({chara_test::StatusRow("Ai0", "", "", "", "", 1.0f), chara_test::StatusRow("Stay", "E", "", "", "", 1.0f)});
  tenvo::fieldmap::Manager field;
  tenvo::fieldmap::Manager::SetInstance(&field);
  tenvo::minimap::Manager minimap;
  tenvo::minimap::Manager::SetInstance(&minimap);
  Chara* member = Member(1, 100);
  Chara* fallen = battles_.AddChara(FieldActor(field, 10, kMonster), 0);
  Chara* stays = battles_.AddChara(FieldActor(field, 11, kMonster, "Stay"), 0);
  // The copy uses the staying row as well, which shows that a summoned copy leaves in spite of it.
  Chara* copy = battles_.AddChara(FieldActor(field, 12, kMonster, "Stay"), 0);
  copy->summonType = Chara::kSummonCopy;
  tenvo::battle::FieldBattle watch;
  int monsterTag = 0;
  // The address of an int stands in for the monster: the test needs no more than a non-null
  // pointer that it can see being cleared.
  watch.combatants[0].monster = reinterpret_cast<tenvo::fieldmap::monster::Monster*>(&monsterTag);
  watch.combatants[0].actor = fallen->actor;
  battles_.fieldBattle = &watch;
  tenvo::minimap::Marker marker;
  // The marker belongs to the monster that stays, so its change of state comes from the defeat and
  // not from the actor leaving.
  marker.chara = stays->actor;
  minimap.markers.PushBack(marker);
  member->targets.Add({fallen, 0, 0});
  for (Chara* chara : {fallen, stays, copy}) {
    Kill(chara);
    // Kill changes the HP alone, so the state at the current depth of the stack is set by hand to
    // show a fall that has run to its end.
    chara->stateMachine.stack[chara->stateMachine.depth].current = Chara::kStateRemoved;
  }
  battles_.ProcessDefeated();
  EXPECT_EQ(stays->defeatHandled, 1);
  EXPECT_EQ(watch.combatants[0].monster, nullptr);
  EXPECT_EQ(minimap.markers[0].state, tenvo::minimap::Marker::kStateRemoved);
  // The fallen monster and the summoned copy left with their actors; the one that stays is kept.
  EXPECT_EQ(std::vector<Chara*>(battles_.charas.begin(), battles_.charas.end()),
            (std::vector<Chara*>{member, stays}));
  EXPECT_EQ(FieldIds(field), (std::vector<uint32_t>{11}));
  EXPECT_TRUE(member->targets.IsEmpty());
  // Handled once: a second pass finds nothing new.
  minimap.markers[0].state = tenvo::minimap::Marker::kStateNew;
  battles_.ProcessDefeated();
  EXPECT_EQ(minimap.markers[0].state, tenvo::minimap::Marker::kStateNew);
  EXPECT_EQ(battles_.charas.GetCount(), 2u);
  // The battle record lists each fallen monster once.
  const tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
  ASSERT_NE(save, nullptr);
  std::vector<uint32_t> listed;
  for (const auto& enemy : save->battleRecord.defeatedEnemies) {
    // Entries with the id 0 are unused places in the record.
    if (enemy.chrId != 0) listed.push_back(enemy.chrId);
  }
  // All three are listed, whether they left, stayed or were a summoned copy, and the second pass
  // has added none of them again.
  EXPECT_EQ(listed, (std::vector<uint32_t>{10, 11, 12}));
  battles_.fieldBattle = nullptr;
  battles_.RemoveAllCharas();
  tenvo::minimap::Manager::SetInstance(nullptr);
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

TEST_F(BattleManagerCharas, TheFollowersFollowTheBattlesPartyMembersOnly) {
  tenvo::fieldmap::Manager field;
  tenvo::fieldmap::Manager::SetInstance(&field);
  Chara* followed = Member(1, 100);
  Chara* joining = Member(2, 100);
  Chara* npc = Member(3, 100, tenvo::chara::kCharaKindNpc);
  Chara* another = Member(4, 100);
  field.followers[0] = new tenvo::fieldmap::Follower(0);
  field.followers[0]->SetChara(followed->actor);
  // This follower follows a chara of the battle that is no party member, which is the case that
  // SyncFollowers has to clear.
  field.followers[1] = new tenvo::fieldmap::Follower(1);
  field.followers[1]->SetChara(npc->actor);
  // The remaining places are filled with followers that have no chara, so the list is full and a
  // new one fits only where one is removed.
  for (uint32_t i = 2; i < tenvo::fieldmap::Manager::kMaxFollowers; ++i) field.followers[i] = new tenvo::fieldmap::Follower(i);
  field.followerCount = tenvo::fieldmap::Manager::kMaxFollowers;
  // The NPC's follower goes; its place takes the first member without one, the next finds none.
  battles_.SyncFollowers();
  ASSERT_EQ(field.followerCount, tenvo::fieldmap::Manager::kMaxFollowers);
  EXPECT_EQ(field.followers[0]->GetChara(), followed->actor);
  // The new follower is found at index 4 and not at 1, where the removed one was, so the list
  // position of a follower can change in this call.
  EXPECT_EQ(field.followers[4]->GetChara(), joining->actor);
  EXPECT_EQ(field.FindCharaInterface(npc->actor), nullptr);
  // Just one place came free and the member before took it, so this one goes without a follower.
  EXPECT_EQ(field.FindCharaInterface(another->actor), nullptr);
  // The saved positions are the actors' own.
  joining->actor->GetTransform()->position = vmath::Vector3(1.0f, 2.0f, 3.0f);
  battles_.SaveCharaPositions();
  EXPECT_FLOAT_EQ(joining->savedPos.z, 3.0f);
  for (tenvo::chara::Actor* actor : {followed->actor, joining->actor}) field.RemoveFollowerOfChara(actor);
  field.RemoveFollowerOfChara(nullptr);
  tenvo::fieldmap::Manager::SetInstance(nullptr);
}

TEST_F(BattleManagerCharas, AnActorTheFieldDestroysLeavesNoReferenceBehind) {
  Chara* acting = Member(1, 100);
  Chara* other = Member(2, 100, kMonster);
  tenvo::chara::Actor* actor = acting->actor;
  // As in the removal test, references to one chara and its actor are planted wherever they can be
  // held. Here the actor goes away while the chara stays.
  other->targets.Add({acting, 0, 0});
  other->targetActor = actor;
  battles_.actingChara = acting;
  battles_.partnerChara = acting;
  tenvo::battle::TurnState turn;
  turn.chara = acting;
  battles_.turnState = &turn;
  tenvo::battle::FieldBattle watch;
  int monsterTag = 0;
  watch.combatants[0].monster = reinterpret_cast<tenvo::fieldmap::monster::Monster*>(&monsterTag);
  watch.combatants[0].actor = actor;
  battles_.fieldBattle = &watch;
  // Called while the actor still exists: the references have to be cut before the field frees it.
  battles_.OnActorReleased(actor);
  battles_.OnActorReleased(nullptr);
  battles_.turnState = nullptr;
  battles_.fieldBattle = nullptr;
  EXPECT_EQ(battles_.actingChara, nullptr);
  EXPECT_EQ(battles_.partnerChara, nullptr);
  EXPECT_EQ(turn.chara, nullptr);
  // The chara stays in the lists with a null actor, which the queries below have to cope with.
  EXPECT_EQ(acting->actor, nullptr);
  EXPECT_EQ(other->targetActor, nullptr);
  EXPECT_EQ(watch.combatants[0].monster, nullptr);
  // The gauges of the HUD refer to the actor rather than the chara, so they are checked
  // separately.
  for (const tenvo::battle::HudSlot& slot : battles_.charaUi->slots) EXPECT_NE(slot.hpGauge.chara, actor);
  // The field frees the actor; every query afterwards runs clean under the sanitizer.
  for (auto& owned : actors_) {
    if (owned.get() == actor) owned.reset();
  }
  vrx::FixedArray<Chara*, tenvo::battle::Manager::kMaxCharas> out;
  // Both charas are still selected, the one without an actor included, so a caller that goes
  // through such a list must expect a null actor.
  EXPECT_EQ(battles_.SelectCharas(nullptr, out, 0xFFFF), 2u);
  EXPECT_EQ(battles_.GetNextTurnChara(false), other);
  EXPECT_TRUE(battles_.EnemiesRemain());
  // The member still has 100 HP, but without an actor it does not count as standing, so the party
  // is lost.
  EXPECT_EQ(battles_.CheckPartyDefeat(), 1);
  EXPECT_FALSE(battles_.IsPartyInPinch());
  EXPECT_FALSE(battles_.IsBattleActor(actor));
  // The one chara of the other side has no actor and so no position to measure.
  EXPECT_EQ(battles_.FindNearestEnemy(other), nullptr);
  battles_.ProcessDefeated();
  battles_.RemoveAllCharas();
  // The chara that lost its actor is released here like the others, so none is left behind.
  EXPECT_TRUE(battles_.createdCharas.IsEmpty());
}

}  // namespace
}  // namespace battleflow_manager_charas_test
