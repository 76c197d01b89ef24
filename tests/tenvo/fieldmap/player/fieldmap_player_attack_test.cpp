// The leader's field attacks and rolls on the field bench: the attack button that would talk, the
// target search with its monsters and breakable objects, the charge and combination attacks with
// the gauges they pay, the windows the attack scripts open, and the roll with its just avoid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "chara/motion/chara_move_controller.h"
#include "core/graphics/model/model_info.h"
#include "core/input/input_records.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/player/fieldmap_player.h"
#include "chara/model/chara_model_extra_info.h"
#include "savedata/savedata_manager.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_manager.h"
#include "tenvo/support/field/stand_in_monster.h"
#include "tenvo/support/tactical_bonus_rows.h"

namespace fieldmap_player_attack_test {
namespace {

using tenvo::chara::Actor;
using tenvo::fieldmap::Follower;
using tenvo::fieldmap::Manager;
using tenvo::fieldmap::ObjectActor;
using tenvo::fieldmap::Player;
using vmath::Vector3;
using Link = stand_in_monster::Link;

constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kMemberId = 2;
constexpr uint32_t kMonsterId = 100;
constexpr uint32_t kNpcId = 3;
// Constants: the just-avoid window and its follow-up, the avoid window (thousandths of a second),
// the combination attack's cost.
constexpr int32_t kJustAvoidWindow = 300;
constexpr int32_t kJustAvoidAfter = 500;
constexpr int32_t kAvoidWindow = 600;
constexpr int32_t kCombiCost = 200;
// Registered in SetUp so that it can be heard. The charge test expects it when the gauge is short,
// and silence when a lock or a held button refuses the attack.
constexpr int32_t kChargeRefused = 10003;
constexpr uint32_t kAniEnd = field_bench::kAniEndFlag;

// The functions the leader's script has. AniBtlAvoidSuccess is not among them: the just-avoid test
// recognises that call by the log line saying it was not found.
const std::vector<std::string> kLeaderAnis = {
    "AniFieldAttackEntry", "AniChargeAttackEntry", "AniFieldChargeAttack", "AniFieldCombiAttack",
    "AniFieldCombiAttackSingle", "AniBtlRolling", "AniBtlBackRolling", "GetCombiAttackPartner"};

// The chr id the leader's partner function answers.
int32_t g_partnerId = -1;
// Reports success for whatever function is called, but writes a result for the partner query
// alone; other callers keep the value they passed in.
bool AnswerPartner(vrx::script::Script*, const char* name, const int32_t*, uint32_t, int32_t* result) {
  if (std::strcmp(name, "GetCombiAttackPartner") == 0 && result != nullptr) *result = g_partnerId;
  return true;
}
// Has static lifetime because the field keeps just a pointer to it. The remaining members stay as
// ScriptLink sets them by default.
const Manager::ScriptLink kPartnerLink = [] {
  Manager::ScriptLink link;
  link.callFunction = &AnswerPartner;
  return link;
}();

// The field attack's action (0) held down, for the chain's held-button test.
uint8_t AttackHeld(int32_t action) { return action == 0 ? vrx::kKeyStateHeld : 0; }

using TestMonster = stand_in_monster::StandInMonster;

// Sets up one leader, one follower, one NPC, one monster and two crates, all out of the way until
// a test moves them. Tests drive the player directly or through script commands and advance frames
// with Step; a start call only requests a state, and the next frame enters it.
class PlayerAttackTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    vrx::ModelInfo::SetExtraInfoFactory(&tenvo::ModelExtraInfo::Create);
    achievements_.Initialize();
    tenvo::achievement::Manager::SetInstance(&achievements_);
    // The gauges live in the HUD: the charge attack pays from chargeGauge and the combination
    // attack from bravePoints, so without it there would be nothing to pay from.
    battles_.hud = &hud_;
    g_partnerId = -1;
    // The times come back in seconds, 300 as 0.3, 500 as 0.5 and 600 as 0.6, while the cost stays
    // in gauge points.
    LoadConstantValues({{81, kJustAvoidWindow}, {82, kJustAvoidAfter}, {84, kAvoidWindow}, {86, kCombiCost}});
    LoadSoundEffects({kChargeRefused});
    // The crates name this model as their model_path, so it has to exist before the map is loaded.
    WriteNodeModel("prop", {"body"}, {}, "{}");
    // The leader stands at the origin, the follower and the NPC 4 units to either side, and the
    // monster 30 ahead, far beyond its attack reach.
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, kLeaderAnis,
                    "global is_armed\n"},
                   {kMemberId, tenvo::chara::kCharaKindPartyMember, {-4.0f, 0.0f, 0.0f}},
                   {kNpcId, tenvo::chara::kCharaKindNpc, {4.0f, 0.0f, 0.0f}},
                   {kMonsterId, tenvo::chara::kCharaKindMonster, {0.0f, 0.0f, 30.0f}}});
    field_bench::MapDecl map;
    for (int i = 0; i < 2; ++i) {
      map.actors.push_back(R"({"type": "MapObject", "id": )" + std::to_string(100 + i) + R"(, "name": "crate)" +
                           std::to_string(i) + R"(", "model_path": "prop", "obj_type": 2, "flags": 0})");
    }
    Field().currentMapName = "m";
    LoadFlatMap(map);
    // The objects declared in the map can be looked up by name after this call.
    Field().SetupLoadedMap();
    for (int i = 0; i < 2; ++i) {
      crates_[i] = Field().FindObject(("crate" + std::to_string(i)).c_str());
      ASSERT_NE(crates_[i], nullptr);
      crates_[i]->ChangeObjectFlags(0, 0xE00);
      // Parked far off, so that a crate is no candidate until a test places it. Crate 1 stays here
      // throughout.
      PlaceCrate(i, Vector3(100.0f, 0.0f, 100.0f));
      // Registered as the map's break objects without their table rows.
      Field().breakObjects.PushBack(crates_[i]);
    }
    leader_ = MakeChara(kLeaderId);
    member_ = MakeChara(kMemberId);
    npc_ = MakeChara(kNpcId);
    monster_ = MakeChara(kMonsterId);
    ASSERT_NE(leader_, nullptr);
    ASSERT_NE(member_, nullptr);
    ASSERT_NE(monster_, nullptr);
    // Reach 3: monsters count within 5 of the surfaces, objects within 4.
    for (Actor* chara : {leader_, monster_}) {
      // Each chara gets its own copy of its row, so the new reach and radius do not alter the
      // loaded table. rows_ owns the copies and must live as long as the charas point to them.
      rows_.push_back(std::make_unique<tenvo::datatable::StatusParam>(*chara->statusParam));
      rows_.back()->attackReach = 3.0f;
      rows_.back()->radius = 0.5f;
      chara->statusParam = rows_.back().get();
      chara->GetTransform()->scale = Vector3(1.0f, 1.0f, 1.0f);
    }
    // The leader needs a battle object to receive hits and to carry the guard bit. The monster
    // gets none here; the slow-down test makes one when it needs hit points.
    leader_->CreateBattleObject(nullptr);
    EnterField();

    // The link is a static of Manager and outlives the fixture, so the old one is kept and put
    // back in TearDown.
    previousLink_ = Manager::scriptLink;
    Manager::scriptLink = &kPartnerLink;
    // Owned through the field's follower array and deleted in TearDown. Slot and count have to be
    // set together, or the partner search would not see the follower.
    follower_ = new Follower(0);
    field_->followers[0] = follower_;
    field_->followerCount = 1;
    follower_->SetChara(member_);
    tenvo::battle::InstallFieldMonsterLink(&stand_in_monster::kLink);
    monsterAi_ = std::make_unique<TestMonster>(monster_);
    monsterAi_->state = Link::kActive | Link::kTargetable;
    // One empty area must exist from the start because PutMonster writes to area 0 without
    // checking.
    battles_.monsterAreas.PushBack(tenvo::battle::MonsterAreaRecord{});

    player().SetChara(leader_);
    player().ResetState();
    player().SetControlEnabled(true);
    // One frame turns the requested idle into the current state, so the tests begin at rest.
    Step();
  }
  void TearDown() override {
    battles_.monsterAreas.Clear();
    tenvo::battle::InstallFieldMonsterLink(nullptr);
    Manager::scriptLink = previousLink_;
    // Deleted while the field still exists, and set to null so that the base teardown does not
    // meet dangling followers.
    for (Follower*& follower : field_->followers) {
      delete follower;
      follower = nullptr;
    }
    field_->followerCount = 0;
    // hud_ is a member of this fixture, so the battle manager must let go of it here.
    battles_.hud = nullptr;
    battles_.flags = 0;
    input_.states.clear();
    tenvo::achievement::Manager::SetInstance(nullptr);
    vrx::ModelInfo::SetExtraInfoFactory(nullptr);
    FieldBench::TearDown();
  }

  Player& player() { return field_->player; }
  // The state being run, not the requested one. Right after a start call it is still the old
  // state.
  int32_t State() { return player().states.GetCurrentState(); }
  // Frames until the leader runs `state`, at most `limit`; whether it got there.
  bool StepUntil(int32_t state, int limit = 4) {
    // The state is tested before each step, so a leader already there uses no frame, and the
    // default limit allows four.
    for (int i = 0; i < limit && State() != state; ++i) Step();
    return State() == state;
  }
  // The monster in the battle's lists (or out of them) at a place.
  void PutMonster(bool listed, const Vector3& at) {
    // Emptied first so that repeated calls do not list the monster twice. An unlisted monster
    // still stands in the field, but the target search passes over it.
    battles_.monsterAreas[0].monsters.RemoveAll();
    if (listed) battles_.monsterAreas[0].monsters.PushBack(stand_in_monster::Listed(monsterAi_.get()));
    monster_->GetTransform()->position = at;
  }
  void PlaceCrate(int index, const Vector3& at) { crates_[index]->SetPosition(at.x, at.y, at.z); }
  // The pad button option of a basic action.
  void BindPad(uint32_t action, uint8_t option) {
    // The save keeps one option byte per action, so the action number is simply the offset into
    // the block.
    save_->GetSystemData().body[tenvo::savedata::SystemSaveData::kPadButtonsOffset + action] = option;
  }
  // A skill whose first effect is of that kind.
  static tenvo::datatable::SkillParam SkillOfKind(uint16_t kind) {
    // Cleared to zero so that the remaining effects carry no id and just the first one decides how
    // a hit is treated.
    tenvo::datatable::SkillParam skill;
    std::memset(&skill, 0, sizeof skill);
    skill.effects[0].id = kind;
    return skill;
  }
  // One hit of that kind in the leader's received hits of this frame.
  void ReceiveHit(int32_t kind) {
    tenvo::battle::Object* entity = leader_->battleObject;
    // Fills the first slot and sets the count to 1, so a second call replaces the hit. The tests
    // set the count back to 0 after the frame that reads it.
    entity->receivedHits[0] = {kind, nullptr};
    entity->receivedHitCount = 1;
  }
  static Vector3 AtAngle(float degrees, float distance) {
    // Angles run from +z, where the leader faces, toward +x: AtAngle(60, 3) is about (2.6, 0,
    // 1.5).
    const float radians = degrees * vrx::kPi / 180.0f;
    return Vector3(std::sin(radians) * distance, 0.0f, std::cos(radians) * distance);
  }

  tenvo::battle::Hud hud_;
  tenvo::achievement::Manager achievements_;
  Actor* leader_ = nullptr;
  Actor* member_ = nullptr;
  Actor* npc_ = nullptr;
  Actor* monster_ = nullptr;
  ObjectActor* crates_[2] = {};
  Follower* follower_ = nullptr;
  std::unique_ptr<TestMonster> monsterAi_;
  std::vector<std::unique_ptr<tenvo::datatable::StatusParam>> rows_;
  const Manager::ScriptLink* previousLink_ = nullptr;
};

TEST_F(PlayerAttackTest, TheFieldAttackButtonDoesNotAttackWhileItWouldTalk) {
  const struct {
    const char* what;
    bool talk;
    uint8_t attackOption;  // 0 is pad code 264, 1 is 265
    uint32_t flag;
    bool attacks;
  } cases[] = {
      {"the button talks", true, 0, 0, false},
      {"another button", true, 1, 0, true},
      {"nobody to talk to", false, 0, 0, true},
      {"an event runs", false, 1, 4, false},
  };
  // Makes pad code 264 the talk button. Attack option 0 then shares it and option 1 (265) does
  // not, which is the difference between the first two cases.
  input_.confirmPadCode = 264;
  for (const auto& c : cases) {
    // An accepted attack leaves a request and the armed mode behind, so each case starts again
    // from the idle.
    player().ResetState();
    Step();
    ASSERT_EQ(State(), Player::kStateWait) << c.what;
    BindPad(0, c.attackOption);
    player().talkTarget = c.talk ? npc_ : nullptr;
    // This case uses the other button and has nobody to talk to, so the flag alone must be what
    // stops the attack.
    if (c.flag != 0) scripts_->SetScenarioFlag(c.flag);
    player().fieldAttackPressed = true;
    EXPECT_EQ(player().HandleAttackInput(0x1BF), c.attacks) << c.what;
    // No frame has run since the call, so the request is what shows the outcome; a refusal must
    // also leave the mode untouched.
    EXPECT_EQ(player().states.GetRequestedState(), c.attacks ? Player::kStateFieldAttack : Player::kStateWait)
        << c.what;
    EXPECT_EQ(player().mode, c.attacks ? Player::kModeArmed : Player::kModeField) << c.what;
    player().fieldAttackPressed = false;
    player().talkTarget = nullptr;
    if (c.flag != 0) scripts_->ClearScenarioFlag(c.flag);
  }
}

TEST_F(PlayerAttackTest, ThePeriodicSearchWaitsHalfASecondAndRestsDuringAttacks) {
  PutMonster(true, Vector3(0.0f, 0.0f, 3.0f));
  // 20 frames at 60 a second are 0.33 s, too early for a search. The 11 that follow make 31
  // frames, or 0.52 s, just past the half second.
  Step(20);
  EXPECT_EQ(player().attackTarget, nullptr) << "a third of a second";
  Step(11);
  EXPECT_EQ(player().attackTarget, monster_) << "half a second";

  // The attack's forced search picks the target at once; the periodic one does not count on.
  player().attackTarget = nullptr;
  // An odd starting value for the timer: if the forced search reset it, or the attack's frames
  // counted it on, the check below would no longer read 0.25.
  player().attackHomeCheckTime = 0.25f;
  // With false the call leads to the plain field attack; the charge test passes true and gets
  // kStateChargeAttack.
  ASSERT_TRUE(player().StartChargeAttack(false));
  Step();
  ASSERT_EQ(State(), Player::kStateFieldAttack);
  EXPECT_EQ(player().attackTarget, monster_);
  EXPECT_EQ(player().attackTargetAtStart, monster_);
  // 40 frames are longer than the search period, so a timer still running would have come round by
  // now.
  Step(40);
  EXPECT_EQ(State(), Player::kStateFieldAttack);
  EXPECT_FLOAT_EQ(player().attackHomeCheckTime, 0.25f);

  EndAniFunctions(true);
  EXPECT_TRUE(StepUntil(Player::kStateBtlWait)) << "the attack ended";
}

TEST_F(PlayerAttackTest, TheSearchPrefersMonstersAndTheCandidateNearestTheInput) {
  enum Choice { kNone, kMonster, kCrate };
  // Heights are taken from where the leader stands.
  const float y = leader_->GetTransform()->position.y;
  // With no input an object counts at 60 degrees off the facing but not at 80, and a monster 30
  // degrees off still beats an object straight ahead. With input the angle to it decides: at 80
  // degrees the crate at 90 is 10 off and the monster at 0 is 80 off, so the crate wins. A height
  // difference of 10 rules a candidate out, 9.5 does not.
  const struct {
    const char* what;
    bool monster;
    Vector3 monsterAt;
    Vector3 crateAt;
    Vector3 input;  // zero: none
    Choice expected;
  } cases[] = {
      {"no input, object 60 degrees off", false, {}, AtAngle(60.0f, 3.0f), {}, kCrate},
      {"no input, object 80 degrees off", false, {}, AtAngle(80.0f, 3.0f), {}, kNone},
      {"no input, monster and object ahead", true, AtAngle(30.0f, 3.0f), AtAngle(0.0f, 3.0f), {}, kMonster},
      {"no input, object beyond its reach", false, {}, AtAngle(0.0f, 4.5f), {}, kNone},
      {"input toward the object", true, AtAngle(0.0f, 3.0f), AtAngle(90.0f, 3.0f), AtAngle(80.0f, 1.0f), kCrate},
      {"input toward the monster", true, AtAngle(0.0f, 3.0f), AtAngle(90.0f, 3.0f), AtAngle(10.0f, 1.0f), kMonster},
      {"monster 10 units above", true, Vector3(0.0f, y + 10.0f, 3.0f), {100.0f, 0.0f, 100.0f}, {}, kNone},
      {"monster 9.5 units above", true, Vector3(0.0f, y + 9.5f, 3.0f), {100.0f, 0.0f, 100.0f}, {}, kMonster},
      {"object 10 units above", false, {}, Vector3(0.0f, y + 10.0f, 3.0f), AtAngle(0.0f, 1.0f), kNone},
  };
  for (const auto& c : cases) {
    // Cases without a monster put it at the origin, on top of the leader, and it must still not be
    // picked because it is not listed.
    PutMonster(c.monster, c.monsterAt);
    PlaceCrate(0, c.crateAt);
    player().moveInput = c.input;
    // Kept in step with the vector by hand, because the search is called directly and no frame
    // derives it.
    player().hasMoveInput = vmath::LengthSqr(c.input) > 0.0f;
    player().FindAttackTarget(0.0f, true);
    // Both targets are checked in each case, since choosing one kind has to leave the other empty.
    EXPECT_EQ(player().attackTarget, c.expected == kMonster ? monster_ : nullptr) << c.what;
    EXPECT_EQ(player().attackObjectTarget, c.expected == kCrate ? crates_[0] : nullptr) << c.what;
  }
}

TEST_F(PlayerAttackTest, AChargeAttackNeedsHalfTheGaugeAndPaysOncePerAttack) {
  // The full gauge is 200, so 100 is enough and 99 is not. The lock and the held pad button refuse
  // at 200 too, and without the sound.
  const struct {
    const char* what;
    int32_t gauge;
    uint32_t flag;
    bool padHeld;
    bool starts;
    bool refusedSound;
  } cases[] = {
      {"a full half", 100, 0, false, true, false},
      {"one short", 99, 0, false, false, true},
      {"locked", 200, 42, false, false, false},
      {"pad 268 held", 200, 0, true, false, false},
  };
  for (const auto& c : cases) {
    player().ResetState();
    Step();
    ClearSoundEffects();
    hud_.chargeGauge = c.gauge;
    if (c.flag != 0) scripts_->SetScenarioFlag(c.flag);
    if (c.padHeld) input_.states[{268, false}] = vrx::kKeyStateHeld;
    EXPECT_EQ(player().StartChargeAttack(true), c.starts) << c.what;
    // The frame turns an accepted request into the running state; after a refusal it must leave
    // the leader idle.
    Step();
    EXPECT_EQ(State(), c.starts ? Player::kStateChargeAttack : Player::kStateWait) << c.what;
    EXPECT_EQ(player().mode, c.starts ? Player::kModeArmed : Player::kModeField) << c.what;
    EXPECT_EQ(SoundEffects(), c.refusedSound ? std::vector<int32_t>{kChargeRefused} : std::vector<int32_t>{})
        << c.what;
    if (c.flag != 0) scripts_->ClearScenarioFlag(c.flag);
    input_.states.clear();
  }

  // Two hits of one charge attack pay once (through the hook the chara's hit handling calls);
  // each counts its tactical bonus.
  hud_.chargeGauge = 150;
  // Entered directly, without StartChargeAttack, so the gauge is not tested here. Starting the
  // state anew also makes the next hit pay.
  player().RestartState(Player::kStateChargeAttack);
  Step();
  const tenvo::datatable::SkillParam charge = SkillOfKind(8);
  // The bonus counts below depend on these rows, so they are loaded before the first hit.
  LoadRows(tenvo::datatable::kHolderBattleSys, tactical_bonus_test::kSection, tactical_bonus_test::kRowSize,
           tactical_bonus_test::Rows());
  const uint32_t bonuses = save_->tacticalBonuses[12].times;
  ASSERT_NE(tenvo::chara::GetCombatLink().playerAttackLanded, nullptr);
  // The first hit takes 100 and leaves 50. If the second paid as well, the gauge would read 0
  // below.
  tenvo::chara::GetCombatLink().playerAttackLanded(&charge);
  tenvo::chara::GetCombatLink().playerAttackLanded(&charge);
  EXPECT_EQ(hud_.chargeGauge, 50);
  // The displayed gauge runs toward the new value over time, so its target is checked and not what
  // it shows now.
  EXPECT_FLOAT_EQ(hud_.chargeGaugeShown.target, 50.0f);
  EXPECT_FLOAT_EQ(hud_.chargeGaugeShown.duration, tenvo::battle::Hud::kGaugeDisplayTime);
  EXPECT_EQ(save_->tacticalBonuses[12].times, bonuses + 2);
  EXPECT_EQ(player().fieldHitChara, leader_);
  // A new charge attack pays again, never below 0; the record flag only stops the bonus.
  battles_.flags = tenvo::battle::Manager::kFlagNoTacticalBonus;
  // Starting the state again clears the paid mark, and the cost of 100 against the remaining 50
  // has to stop at 0.
  player().RestartState(Player::kStateChargeAttack);
  Step();
  player().OnAttackHit(leader_, &charge);
  EXPECT_EQ(hud_.chargeGauge, 0);
  EXPECT_EQ(save_->tacticalBonuses[12].times, bonuses + 2);
  // A plain hit only marks the attack.
  const tenvo::datatable::SkillParam plain = SkillOfKind(24);
  player().OnAttackHit(leader_, &plain);
  EXPECT_NE(player().attackEffectFlags & Player::kEffectPlainHit, 0);
}

TEST_F(PlayerAttackTest, ACombinationAttackHandsItsYawToThePartnerAndPaysOnce) {
  g_partnerId = kMemberId;
  hud_.bravePoints = kCombiCost;
  const struct {
    const char* what;
    int32_t gauge;
    int32_t partner;
    uint32_t flag;
  } refusals[] = {
      {"gauge below the cost", kCombiCost - 1, kMemberId, 0},
      {"no such follower", kCombiCost, 77, 0},
      {"locked", kCombiCost, kMemberId, 51},
  };
  // Each row breaks a single condition and keeps the others good: 199 points against a cost of
  // 200, a partner id that no follower has, or the scenario flag.
  for (const auto& r : refusals) {
    hud_.bravePoints = r.gauge;
    g_partnerId = r.partner;
    if (r.flag != 0) scripts_->SetScenarioFlag(r.flag);
    EXPECT_FALSE(player().StartCombiAttack()) << r.what;
    if (r.flag != 0) scripts_->ClearScenarioFlag(r.flag);
  }
  // A refused start must not have pulled the follower out of its field behaviour.
  EXPECT_EQ(follower_->actionMode, Follower::kActionField);

  // 300 points in all, so that one payment leaves 100 and a second would be noticed.
  hud_.bravePoints = kCombiCost + 100;
  g_partnerId = kMemberId;
  // Equal x and z put the monster at 45 degrees, which is the quarter of pi expected as the yaw
  // below.
  PutMonster(true, Vector3(3.0f, 0.0f, 3.0f));
  player().combiAttackPressed = true;
  // Goes through the button handling this time and not through StartCombiAttack, so the pressed
  // flag has to lead to the combination attack.
  ASSERT_TRUE(player().HandleAttackInput(0x1BF));
  player().combiAttackPressed = false;
  // Checked before the next frame: the partner is taken over and put on standby by the start call
  // itself, ahead of the leader's own state change.
  EXPECT_EQ(follower_->actionMode, Follower::kActionFieldBattle);
  EXPECT_EQ(follower_->stateMachine.GetRequestedState(), Follower::kStateCombiStandby);
  EXPECT_EQ(player().combiPartnerChara, member_);
  Step();
  ASSERT_EQ(State(), Player::kStateCombiAttack);
  EXPECT_FALSE(player().StartCombiAttack()) << "one at a time";
  EXPECT_NEAR(player().combiYaw, 0.25f * vrx::kPi, 1e-5f) << "toward the monster";

  // The end of the entry animation brings on the follow-up state, and that is where the yaw passes
  // to the partner.
  EndAniFunctions(true);
  ASSERT_TRUE(StepUntil(Player::kStateCombiAttackFollow));
  EXPECT_FLOAT_EQ(follower_->combiYaw, player().combiYaw);
  // Whether the follower has entered its attack or just been asked to depends on who is updated
  // first in the frame, so both are accepted.
  const int32_t partnerState = follower_->stateMachine.GetCurrentState();
  const int32_t partnerRequest = follower_->stateMachine.GetRequestedState();
  EXPECT_TRUE(partnerState == Follower::kStateCombiAttack || partnerRequest == Follower::kStateCombiAttack)
      << partnerState << " / " << partnerRequest;
  EXPECT_NEAR(leader_->GetYaw(), 0.25f * vrx::kPi, 1e-4f) << "the leader faces the combination yaw";

  // The work value is read before the hits because only the increase matters. Two hits of one
  // attack add 1, in step with the single payment.
  const int32_t work = tenvo::achievement::ReadWork(85);
  const tenvo::datatable::SkillParam combi = SkillOfKind(7);
  // The first hit pays 200 of the 300 points; the second finds the attack already paid and leaves
  // the 100.
  player().OnAttackHit(leader_, &combi);
  player().OnAttackHit(leader_, &combi);
  EXPECT_EQ(hud_.bravePoints, 100);
  EXPECT_TRUE(hud_.bravePointsChanged);
  EXPECT_EQ(tenvo::achievement::ReadWork(85), work + 1);
  EXPECT_TRUE(StepUntil(Player::kStateBtlWait));
}

TEST_F(PlayerAttackTest, APartnerGoneBeforeTheHandOverLeavesTheLeaderToStrikeAlone) {
  g_partnerId = kMemberId;
  hud_.bravePoints = kCombiCost;
  ASSERT_TRUE(player().StartCombiAttack());
  Step();
  ASSERT_EQ(State(), Player::kStateCombiAttack);
  // Drops the player's hold on the partner while the follower itself lives on, so a yaw written to
  // it by mistake would still be seen.
  player().RemoveActorReferences(member_);
  // A marker outside the range of a yaw between minus pi and pi, so it cannot be mistaken for one
  // handed over.
  follower_->combiYaw = 9.0f;
  EndAniFunctions(true);
  // The leader must still reach the follow-up state, or the loss of the partner would leave the
  // attack stuck.
  EXPECT_TRUE(StepUntil(Player::kStateCombiAttackFollow));
  EXPECT_FLOAT_EQ(follower_->combiYaw, 9.0f);
}

TEST_F(PlayerAttackTest, ACombinationAttackSlowsTheStandingMonstersToATenthUntilItsHitLands) {
  // The monster walks on at a steady speed; how far it gets in a frame.
  using MoveController = tenvo::chara::MoveController;
  // 30 units away at 3 a second gives ten seconds of walking, so the monster does not arrive
  // during the few frames measured.
  monster_->moveController->target = Vector3(-30.0f, 0.0f, 30.0f);
  monster_->moveController->Move(3.0f, 0.0f, MoveController::kAniModeNone,
                                 MoveController::MoveFlags::CHR_MOVE_FLAG_POINT |
                                     MoveController::MoveFlags::CHR_MOVE_FLAG_NO_ACCEL);
  // Runs one frame and returns the distance covered. The monster walks toward negative x, so old
  // minus new is positive.
  const auto stride = [this] {
    const float before = monster_->GetTransform()->position.x;
    Step();
    return before - monster_->GetTransform()->position.x;
  };
  const float walking = stride();
  ASSERT_NEAR(walking, 3.0f * field_bench::kFrame, 1e-4f);
  // Kept for comparison, since the slow-down must not reach a chara that is not a monster.
  const float npcBefore = npc_->GetTimeFactor();

  g_partnerId = kMemberId;
  hud_.bravePoints = kCombiCost;
  player().fieldAttackHold = true;  // left over from an earlier combination attack's hit
  ASSERT_TRUE(player().StartCombiAttack());
  Step();
  ASSERT_EQ(State(), Player::kStateCombiAttack);
  EXPECT_FALSE(player().fieldAttackHold) << "a new combination attack slows the monsters again";
  // The monster still has no battle object here, so one without hit points to look at counts as
  // standing.
  EXPECT_NEAR(stride(), 0.1f * walking, 1e-5f);
  EXPECT_FLOAT_EQ(npc_->GetTimeFactor(), npcBefore) << "only monsters";

  // Created now because defeat is read from the battle object's hit points: 0 of 100 makes IsDead
  // true and gives the monster its normal speed back.
  monster_->CreateBattleObject(nullptr);
  monster_->battleObject->GetStatus()->maxHp = 100;
  monster_->battleObject->GetStatus()->hp = 0;
  ASSERT_TRUE(monster_->battleObject->IsDead());
  EXPECT_NEAR(stride(), walking, 1e-5f) << "a defeated monster";
  monster_->battleObject->GetStatus()->hp = monster_->battleObject->GetStatus()->maxHp;
  EXPECT_NEAR(stride(), 0.1f * walking, 1e-5f) << "standing again";

  // The slow-down belongs to field combat, so a running battle suspends it; the flag goes back to
  // 0 so that the last check does not pass because of it.
  battles_.running = 1;
  EXPECT_NEAR(stride(), walking, 1e-5f) << "in a battle";
  battles_.running = 0;

  // A hit of the combination attack ends the slow-down.
  player().fieldAttackHold = true;
  EXPECT_NEAR(stride(), walking, 1e-5f);
}

TEST_F(PlayerAttackTest, TheScriptWindowsStoreTheirValuesAndTheChainTriesTheBufferedInputsInOrder) {
  // The angle is given in degrees and stored in radians, so 90 becomes half of pi.
  player().SetHomingFixedAngle(90.0f);
  EXPECT_FLOAT_EQ(player().homingFixedAngle, 0.5f * vrx::kPi);
  // A negative maximum stands for a half turn, whereas the turn rate below is stored as given.
  player().SetHomingMaxAngle(-1.0f);
  player().SetHomingTurnRate(0.25f);
  EXPECT_FLOAT_EQ(player().homingMaxAngle, vrx::kPi);
  EXPECT_FLOAT_EQ(player().homingTurnRate, 0.25f);
  // Opening the window for the field attack opens it for the combination attack as well.
  player().SetInputBufferWindow(Player::kBufferedFieldAttack);
  EXPECT_EQ(player().inputBufferWindow, Player::kBufferedFieldAttack | Player::kBufferedCombiAttack);

  // The bits here are 1 for the field attack, 2 for the roll and 4 for the charge, so 5 buffers
  // attack and charge together. Charge is tried first, and when the gauge refuses it, its bit goes
  // and 5 becomes 1. A roll held up by the cool-down keeps its bit, and an input that shares no
  // bit with the window is left alone.
  const struct {
    const char* what;
    int32_t buffered;
    int32_t chain;
    int32_t gauge;
    float cooldown;
    int32_t expectedRequest;  // the idle: none
    int32_t bufferedAfter;
  } cases[] = {
      {"charge before the field attack", 5, 5, 100, 0.0f, Player::kStateChargeAttack, 5},
      {"charge refused drops its bit", 5, 4, 0, 0.0f, Player::kStateWait, 1},
      {"field attack", 1, 1, 0, 0.0f, Player::kStateFieldAttack, 1},
      {"roll", 2, 2, 0, 0.0f, Player::kStateBackRolling, 2},
      {"roll in the cooldown", 2, 2, 0, 1.0f, Player::kStateWait, 2},
      {"outside the window", 2, 1, 0, 0.0f, Player::kStateWait, 2},
  };
  for (const auto& c : cases) {
    player().ResetState();
    Step();
    hud_.chargeGauge = c.gauge;
    player().encountCooldown = c.cooldown;
    player().bufferedInput = c.buffered;
    // Opening the window tries the buffered inputs at once, which is why the request can be read
    // without a frame in between.
    player().SetChainWindow(c.chain);
    EXPECT_EQ(player().states.GetRequestedState(), c.expectedRequest) << c.what;
    EXPECT_EQ(player().bufferedInput, c.bufferedAfter) << c.what;
  }
}

TEST_F(PlayerAttackTest, TheLeadersAttackScriptsReachThePlayerThroughTheFieldActionCommands) {
  using tenvo::script::CommandChr;
  // The character commands (group 1) on a thread of `owner` (chr id 0xFFFE: the owner).
  const auto run = [this](Actor* owner, uint32_t index, const std::vector<std::string>& arguments) {
    RunCommand(owner, 1, index, arguments);
  };
  // The third argument of kSetFieldAttackParam picks the setting: 0 the input mask, 1 the fixed
  // angle in degrees, 2 whether that angle is used, and 3 the maximum angle, with the turn rate as
  // fourth argument.
  const auto settings = [&](Actor* owner) {
    run(owner, CommandChr::kSetFieldAttackParam, {"0xFFFE", "6", "0", "0.0"});
    run(owner, CommandChr::kSetFieldAttackParam, {"0xFFFE", "90.0", "1", "0.0"});
    run(owner, CommandChr::kSetFieldAttackParam, {"0xFFFE", "1", "2", "0.0"});
    run(owner, CommandChr::kSetFieldAttackParam, {"0xFFFE", "45.0", "3", "-1.0"});
    run(owner, CommandChr::kSetFieldAttackMask, {"0xFFFE", "1"});
    run(owner, CommandChr::kSetAvoidCooldown, {"0xFFFE", "1.5"});
  };
  Player& p = player();
  p.ResetState();
  Step();
  // Another chara's scripts leave the player as it is.
  const int32_t maskBefore = p.inputMask;
  // The follower is tried along with the NPC: being in the party is not enough, the script must
  // belong to the leader.
  for (Actor* other : {npc_, member_}) {
    settings(other);
    EXPECT_EQ(p.inputMask, maskBefore);
    EXPECT_FLOAT_EQ(p.homingFixedAngle, 0.0f);
    EXPECT_FALSE(p.useFixedHoming);
    EXPECT_EQ(p.inputBufferWindow, 0);
    EXPECT_FLOAT_EQ(p.encountCooldown, 0.0f);
  }
  settings(leader_);
  // The same commands as before with a different owner, so the changes below come from the owner
  // alone.
  EXPECT_EQ(p.inputMask, 6);
  EXPECT_FLOAT_EQ(p.homingFixedAngle, 0.5f * vrx::kPi);
  EXPECT_TRUE(p.useFixedHoming);
  EXPECT_FLOAT_EQ(p.homingMaxAngle, 0.25f * vrx::kPi);
  EXPECT_FLOAT_EQ(p.homingTurnRate, vrx::kPi);  // negative: a half turn
  // The attack bit of the mask also opens the combination attack's.
  EXPECT_EQ(p.inputBufferWindow, Player::kBufferedFieldAttack | Player::kBufferedCombiAttack);
  EXPECT_FLOAT_EQ(p.encountCooldown, 1.5f);

  // The entry runs the buffered follow-up its mask accepts: the roll waits out the cool-down.
  p.bufferedInput = Player::kBufferedAvoid;
  // The settings above left a cool-down of 1.5 s, and that holds the roll back though its bit is
  // both buffered and in the mask.
  run(leader_, CommandChr::kFieldAttackEntry, {"0xFFFE", "2"});
  EXPECT_EQ(p.states.GetRequestedState(), Player::kStateWait);
  p.encountCooldown = 0.0f;
  // The cool-down is gone now, so the NPC's entry can fail because of its owner and for no other
  // reason.
  run(npc_, CommandChr::kFieldAttackEntry, {"0xFFFE", "2"});
  EXPECT_EQ(p.states.GetRequestedState(), Player::kStateWait);
  // bufferedInput was not set again, so this works only because the two failed entries kept the
  // roll's bit.
  run(leader_, CommandChr::kFieldAttackEntry, {"0xFFFE", "2"});
  EXPECT_EQ(p.states.GetRequestedState(), Player::kStateBackRolling);
}

// The attack button still held when the chain comes drops the buffered attack and starts nothing;
// with both attack and roll buffered under mask 3 the attack goes first.
TEST_F(PlayerAttackTest, TheChainTriesTheAttackFirstButNotWithItsButtonStillHeld) {
  using tenvo::script::CommandChr;
  Player& p = player();
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held);
    p.ResetState();
    Step();
    // Answers the key state alone and leaves the other callbacks null. It lives inside the loop
    // body, so it must be uninstalled before the pass ends.
    const tenvo::fieldmap::CameraInputLink link = {&AttackHeld, nullptr, nullptr, nullptr};
    if (held) tenvo::fieldmap::InstallCameraInputLink(&link);
    p.bufferedInput = Player::kBufferedFieldAttack | Player::kBufferedAvoid;
    RunCommand(leader_, 1, CommandChr::kFieldAttackEntry, {"0xFFFE", "3"});
    tenvo::fieldmap::InstallCameraInputLink(nullptr);
    // With the button held the roll does not step in for the attack, although it is buffered and
    // allowed by the mask.
    EXPECT_EQ(p.states.GetRequestedState(), held ? Player::kStateWait : Player::kStateFieldAttack);
    // A started attack keeps its bit; the held button is what removes it. The roll's bit survives
    // in both passes.
    EXPECT_EQ(p.bufferedInput & Player::kBufferedFieldAttack, held ? 0 : Player::kBufferedFieldAttack);
    EXPECT_EQ(p.bufferedInput & Player::kBufferedAvoid, Player::kBufferedAvoid);
  }
}

// Kind 0 guards the leader against field hits for its two seconds (its battle object refuses them
// meanwhile), kind 1 sets the stagger time, other kinds and other charas change nothing; the bit
// set without a guard is not the guard's to clear.
TEST_F(PlayerAttackTest, TheFieldTimersGuardTheLeaderForTheirTimeAndSetTheStagger) {
  using tenvo::script::CommandChr;
  using tenvo::battle::Object;
  Player& p = player();
  Object* entity = leader_->battleObject;
  ASSERT_NE(entity, nullptr);
  const tenvo::datatable::SkillParam skill = SkillOfKind(Object::kEffectFixedDamage);
  constexpr int kSecond = 60;

  // The wrong owner with a valid kind, then the right owner with an unknown kind; neither may
  // start a timer.
  RunCommand(npc_, 1, CommandChr::kSetFieldTimer, {"0xFFFE", "0", "2.0"});
  RunCommand(leader_, 1, CommandChr::kSetFieldTimer, {"0xFFFE", "2", "2.0"});
  EXPECT_FLOAT_EQ(p.protectionTime, 0.0f);
  EXPECT_FLOAT_EQ(p.staggerTime, 0.0f);
  EXPECT_EQ(entity->flags & Object::kFlagCannotBeHit, 0u);

  RunCommand(leader_, 1, CommandChr::kSetFieldTimer, {"0xFFFE", "0", "2.0"});
  EXPECT_NE(entity->flags & Object::kFlagCannotBeHit, 0u);
  // The 7 is the hit id. A refused hit must not be entered among the cool-downs either, or the
  // same hit would be held back after the guard ends.
  EXPECT_EQ(entity->ApplySkillHit(nullptr, &skill, 0, 7, 1.0f, 100, 0), Object::kHitMissed);
  for (const Object::HitCooldown& cooldown : entity->hitCooldowns) EXPECT_NE(cooldown.hitId, 7);
  // 117 frames are 1.95 s and still guarded; 5 more make 122, or 2.03 s, and the guard is over.
  // The margins absorb rounding in the summed frame times.
  for (int i = 0; i < 2 * kSecond - 3; ++i) Step();
  EXPECT_NE(entity->flags & Object::kFlagCannotBeHit, 0u);
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(entity->flags & Object::kFlagCannotBeHit, 0u);
  EXPECT_FLOAT_EQ(p.protectionTime, 0.0f);

  // Set by hand with protectionTime at 0, like a guard from elsewhere. The update may clear the
  // bit when its own timer runs out, not whenever the timer is 0.
  entity->flags |= Object::kFlagCannotBeHit;
  Step();
  EXPECT_NE(entity->flags & Object::kFlagCannotBeHit, 0u);
  // Taken away again so that the last check can show that the stagger kind does not set it.
  entity->flags &= ~Object::kFlagCannotBeHit;

  RunCommand(leader_, 1, CommandChr::kSetFieldTimer, {"0xFFFE", "1", "0.5"});
  EXPECT_FLOAT_EQ(p.staggerTime, 0.5f);
  EXPECT_EQ(entity->flags & Object::kFlagCannotBeHit, 0u);
}

TEST_F(PlayerAttackTest, AJustAvoidDuringARollFillsTheChargeGauge) {
  const struct {
    const char* what;
    uint32_t flag;
    uint32_t recordFlags;
    int32_t hitKind;
    bool justAvoid;
    bool bonus;
  } cases[] = {
      {"an avoided hit", 0, 0, tenvo::battle::Object::kHitAvoided, true, true},
      {"without tactical bonuses", 0, tenvo::battle::Manager::kFlagNoTacticalBonus,
       tenvo::battle::Object::kHitAvoided, true, false},
      {"just avoid off", 45, 0, tenvo::battle::Object::kHitAvoided, false, false},
      {"a hit taken", 0, 0, tenvo::battle::Object::kHitAttack, false, false},
  };
  // Lengthens the just-avoid window to 0.3 * 1.5 = 0.45 s; the plain avoid window stays at 0.6.
  leader_->battleObject->avoidScalePercent = 150;
  LoadRows(tenvo::datatable::kHolderBattleSys, tactical_bonus_test::kSection, tactical_bonus_test::kRowSize,
           tactical_bonus_test::Rows());
  for (const auto& c : cases) {
    player().ResetState();
    Step();
    // The same messages appear in several cases, so an old line would make a later case pass or
    // fail wrongly.
    ClearLog();
    ASSERT_TRUE(player().StartRolling()) << c.what;
    Step();
    ASSERT_EQ(State(), Player::kStateBackRolling) << c.what;
    EXPECT_FLOAT_EQ(player().avoidWindow, 0.6f) << c.what;
    EXPECT_FLOAT_EQ(player().justAvoidWindow, 0.3f * 1.5f) << c.what;
    // Low enough to tell filling from adding: a just avoid takes the gauge straight to 200, other
    // hits leave it at 20.
    hud_.chargeGauge = 20;
    battles_.flags = c.recordFlags;
    if (c.flag != 0) scripts_->SetScenarioFlag(c.flag);
    // Both counters run on from case to case, so each case compares with its own starting values.
    const uint32_t bonuses = save_->tacticalBonuses[11].times;
    const int32_t work = tenvo::achievement::ReadWork(90);
    // Placed before the frame, because the roll looks at the hits received in the frame it is
    // updating.
    ReceiveHit(c.hitKind);
    Step();
    leader_->battleObject->receivedHitCount = 0;
    EXPECT_EQ(hud_.chargeGauge, c.justAvoid ? 200 : 20) << c.what;
    // The window counted down by the frame before the roll checked it.
    EXPECT_EQ(Logged("フィールド：ジャスト回避 (0.43/0.45s)"), c.justAvoid) << c.what;
    EXPECT_EQ(Logged("Ani関数が見つかりません (chrid=1)(btlcom.AniBtlAvoidSuccess)"), c.justAvoid) << c.what;
    EXPECT_FLOAT_EQ(player().justAvoidAfterTime, c.justAvoid ? 0.5f : 0.0f) << c.what;
    // kFlagNoTacticalBonus stops this count but not the gauge, the follow-up time or the
    // achievement work.
    EXPECT_EQ(save_->tacticalBonuses[11].times, bonuses + (c.bonus ? 1 : 0)) << c.what;
    EXPECT_EQ(tenvo::achievement::ReadWork(90), work + (c.justAvoid ? 1 : 0)) << c.what;
    if (c.flag != 0) scripts_->ClearScenarioFlag(c.flag);
  }

  // Without a window left nothing counts; the roll ends with its animation.
  hud_.chargeGauge = 20;
  // Closed by hand while the last case's roll still runs, so an avoided hit that would have
  // counted now does nothing.
  player().justAvoidWindow = 0.0f;
  ReceiveHit(tenvo::battle::Object::kHitAvoided);
  Step();
  leader_->battleObject->receivedHitCount = 0;
  EXPECT_EQ(hud_.chargeGauge, 20);
  EndAniFunctions(true);
  EXPECT_TRUE(StepUntil(Player::kStateBtlWait));
}

TEST_F(PlayerAttackTest, ARollGoesForwardOnlyWithInputAhead) {
  // The leader faces +z. The first input is about 11 degrees off that and gives a forward roll; no
  // input is treated like input from behind.
  const struct {
    const char* what;
    Vector3 input;
    int32_t expected;
  } cases[] = {
      {"input ahead", {0.2f, 0.0f, 1.0f}, Player::kStateRolling},
      {"input behind", {0.0f, 0.0f, -1.0f}, Player::kStateBackRolling},
      {"no input", {0.0f, 0.0f, 0.0f}, Player::kStateBackRolling},
  };
  for (const auto& c : cases) {
    player().ResetState();
    // Set after ResetState so that the reset cannot wipe the input the roll is to read.
    player().moveInput = c.input;
    player().hasMoveInput = vmath::LengthSqr(c.input) > 0.0f;
    ASSERT_TRUE(player().StartRolling()) << c.what;
    // No frame runs here: the direction is settled in the start call, together with the change to
    // the armed mode.
    EXPECT_EQ(player().states.GetRequestedState(), c.expected) << c.what;
    EXPECT_EQ(player().mode, Player::kModeArmed) << c.what;
  }
}

}  // namespace
}  // namespace fieldmap_player_attack_test
