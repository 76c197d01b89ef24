// The leader meeting trouble on the field bench: which states a field hit interrupts and how the
// leader flinches, the knock-back of a battle contact and the battle it starts, the incapacitated
// leader handing over, and the battle's free movement.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/scene/scene_actor.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_tween.h"
#include "tenvo/support/field/field_bench.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/player/fieldmap_player.h"
#include "fieldmap/scene/fieldmap_scene.h"

namespace fieldmap_player_contact_test {
namespace {

using field_bench::CharaDecl;
using tenvo::battle::Object;
using tenvo::chara::Actor;
using tenvo::fieldmap::Manager;
using tenvo::fieldmap::Player;
using vmath::Vector3;

// The same ids serve the bench's MakeChara and, cast to int32_t, the party's Join and Find, so a
// chara and its party entry share one number.
constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kMonsterId = 2;
constexpr uint32_t kMemberId = 3;

// Given to the leader and the member but not to the monster. The names the tests look up with
// Plays come from this list, so a new expected animation belongs here too.
const std::vector<std::string> kHurtAnis = {"AniDamage",      "AniBtlDamage",       "AniBtlDamageWeak",
                                            "AniBtlFieldKnockDown", "AniBtlKnockDown", "AniBtlKnockDownEnd",
                                            "AniBtlDead",     "AniDead",            "AniBtlDash",
                                            "AniBtlWalk"};

// One recorded call. The fields stand in the callback's argument order, because RecordVibration
// fills them by position.
struct Vibration {
  float left, right, duration, fadeIn, fadeOut;
};
// At namespace scope because the field's vibrate link takes a plain function, which cannot carry a
// pointer to the fixture. It therefore outlives a test: SetUp empties it, and the contact test
// empties it again for each case before counting.
std::vector<Vibration> g_vibrations;
void RecordVibration(float left, float right, float duration, float fadeIn, float fadeOut) {
  g_vibrations.push_back({left, right, duration, fadeIn, fadeOut});
}

// Lands a contact and the skill effects' reactions on the leader during the scene's update, where
// the hit test delivers them in play.
class ContactLander : public vrx::Actor {
 public:
  const char* GetTypeName() const override { return "ContactLander"; }
  uint32_t GetTypeHash() const override { return 0x4c414e44u; }
  uint32_t GetTypeId() const override { return 0; }
  // Only stores the contact; the next Update delivers it. A second call before that Update
  // replaces the first.
  void Land(uint32_t effects, bool byHit) {
    armed_ = true;
    effects_ = effects;
    byHit_ = byHit;
  }
  // Disarms before delivering, so one Land gives one contact and later frames leave contactTarget
  // alone. The contact test relies on this when it sets the target by hand later in the same case.
  // The effects replace frameFlags rather than being added to them.
  void Update(float) override {
    if (!armed_) return;
    armed_ = false;
    Manager* field = Manager::GetInstance();
    field->player.contactTarget = monster;
    field->player.contactByHit = byHit_;
    entity->frameFlags = effects_;
  }
  // Borrowed pointers, set by the test before it calls Land; Update writes through entity as soon
  // as the lander is armed.
  tenvo::chara::Actor* monster = nullptr;
  Object* entity = nullptr;

 private:
  bool armed_ = false;
  uint32_t effects_ = 0;
  bool byHit_ = false;
};

// Tests call Begin first, since the leader, the monster and the leader's combat entity do not
// exist before it. Table-driven tests that run whole frames call Reset between rows, so that one
// row's battle, hits, position and state do not leak into the next.
class PlayerContactTest : public field_bench::FieldBench {
 protected:
  // Declares the charas without keeping any of them; Begin makes the leader and the monster. The
  // monster stands 3 units along +x and the leader faces +z, so facing it takes a quarter turn and
  // a knock-back away from it runs along -x.
  void SetUp() override {
    FieldBench::SetUp();
    g_vibrations.clear();
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, kHurtAnis,
                    "global is_armed\n"},
                   {kMonsterId, tenvo::chara::kCharaKindMonster, {3.0f, 0.0f, 0.0f}},
                   {kMemberId, tenvo::chara::kCharaKindPartyMember, {-3.0f, 0.0f, 0.0f}, false, false, kHurtAnis,
                    "global is_armed\n"}});
  }
  // Undoes what the tests changed on the field, the battles and the input before the bench takes
  // itself down, because the vibrate link is reached through field_.
  void TearDown() override {
    field_->shellLink.vibrate = nullptr;
    battles_.TurnBattleEnd();
    battles_.refuseTurnBattleStart = false;
    battles_.targetCursor.target = nullptr;
    input_.leftStick = vrx::InputVector{};
    FieldBench::TearDown();
  }
  // The map, the leader (at the origin, facing +z, with a combat entity of 100 HP) and the monster.
  void Begin(const field_bench::MapDecl& map = {}) {
    LoadFlatMap(map);
    leader_ = MakeChara(kLeaderId);
    monster_ = MakeChara(kMonsterId);
    // A fatal assertion in a helper returns from the helper alone. That is why the tests wrap
    // Begin in ASSERT_NO_FATAL_FAILURE; without it they would run on with null pointers.
    ASSERT_NE(leader_, nullptr);
    ASSERT_NE(monster_, nullptr);
    EnterField();
    // Linked after the field is entered, so the recording starts with the test's own frames.
    field_->shellLink.vibrate = &RecordVibration;
    leader_->CreateBattleObject(nullptr);
    entity_ = leader_->battleObject;
    ASSERT_NE(entity_, nullptr);
    // With a maximum of 100, the HP values in the tests read directly as percentages.
    entity_->GetStatus()->maxHp = 100;
    entity_->GetStatus()->hp = 100;
    player().SetChara(leader_);
    player().ResetState();
    player().SetControlEnabled(true);
    Step();
  }
  Player& player() { return field_->player; }
  // The state being run, not the one asked for. Where a request may still be pending, the tests
  // read GetRequestedState instead.
  int32_t State() { return player().states.GetCurrentState(); }
  // Returns a copy, so a position saved before a movement stays put while the leader moves on.
  Vector3 Position() const { return leader_->GetTransform()->position; }
  bool Plays(const char* name) const { return leader_->IsAniRunning(Actor::ANI_THREAD_0, name); }
  // Writes slot 0 and sets the count to 1, so repeated calls still leave one hit. The effects are
  // overwritten as well: Hit(0) turns an earlier knock-down into a plain hit.
  void Hit(uint32_t fieldEffects) {
    entity_->receivedHits[0] = Object::ReceivedHit{Object::kHitAttack, nullptr};
    entity_->receivedHitCount = 1;
    entity_->frameFlags = fieldEffects;
  }
  void ClearHits() {
    entity_->receivedHitCount = 0;
    entity_->frameFlags = 0;
  }
  // The leader back at the origin facing +z, idle, with no contact.
  void Reset() {
    // HP and mode are not assigned in this helper, so a row that depends on them sets them after
    // calling it.
    battles_.TurnBattleEnd();
    ClearHits();
    EndAniFunctions(false);
    vrx::Transform* transform = leader_->GetTransform();
    // Both positions are set, so that the jump back to the origin does not look like a distance
    // covered in one frame.
    transform->position = transform->previousPosition = Vector3(0.0f, 0.0f, 0.0f);
    transform->rotation = vmath::Quat::Identity();
    player().ResetState();
    Step();
  }

  Actor* leader_ = nullptr;
  Actor* monster_ = nullptr;
  ContactLander* lander_ = nullptr;  // owned by the field's scene
  // The leader's battleObject as Begin created it. It is cached, so creating another for the
  // leader would require setting this again.
  Object* entity_ = nullptr;
  // A status row with move and turn values, which the bench's rows leave at 0.
  tenvo::datatable::StatusParam row_{};
};

TEST_F(PlayerContactTest, AFieldHitInterruptsOnlyTheStatesThatTakeHitsAndNeverDuringAContactOrInvulnerability) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  // The first eight rows are states that take a hit and the next eight are states that do not. The
  // last four all use the wait state, which does take hits, so their results come from the
  // contact, the invulnerability and the flag that bypasses it.
  const struct {
    int32_t state;
    bool contact;
    float invulnerable;
    bool ignoresInvulnerability;
    bool reacts;
  } cases[] = {
      {Player::kStateWait, false, 0.0f, false, true},
      {Player::kStateRun, false, 0.0f, false, true},
      {Player::kStateDash, false, 0.0f, false, true},
      {Player::kStateBtlWait, false, 0.0f, false, true},
      {Player::kStateBtlWalk, false, 0.0f, false, true},
      {Player::kStateBtlRun, false, 0.0f, false, true},
      {Player::kStateBtlDash, false, 0.0f, false, true},
      {Player::kStateFieldAttack, false, 0.0f, false, true},
      {Player::kStateStopRun, false, 0.0f, false, false},
      {Player::kStateBtlArmed, false, 0.0f, false, false},
      {11, false, 0.0f, false, false},  // a further attack
      {13, false, 0.0f, false, false},  // a roll
      {Player::kStateCombiAttack, false, 0.0f, false, false},
      {Player::kStateLadderUp, false, 0.0f, false, false},
      {Player::kStateKnockBack, false, 0.0f, false, false},
      {Player::kStateBattleIdle, false, 0.0f, false, false},
      {Player::kStateWait, true, 0.0f, false, false},
      {Player::kStateWait, false, 0.5f, false, false},
      {Player::kStateWait, false, 0.5f, true, true},
      {Player::kStateWait, true, 0.5f, true, false},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.state) + (c.contact ? " contact" : "") +
                             (c.invulnerable > 0.0f ? " invulnerable" : "") + (c.ignoresInvulnerability ? " 0x10" : "");
    // Current and requested are written straight into the state stack, so no state is entered or
    // left and no other request is pending when the check runs.
    player().states.stack[0].current = c.state;
    player().states.stack[0].requested = c.state;
    player().contactStarted = c.contact;
    player().staggerTime = c.invulnerable;
    // kAvoiding is set in every row so that the later check can show that reading the bypass flag
    // clears that bit and leaves its neighbour.
    entity_->avoidFlags = Object::kAvoiding | (c.ignoresInvulnerability ? Object::kHitIgnoresInvulnerability : 0u);
    Hit(0);
    EXPECT_EQ(player().CheckFieldDamage(), c.reacts) << what;
    EXPECT_EQ(player().states.GetRequestedState(), c.reacts ? Player::kStateDamage : c.state) << what;
    EXPECT_EQ(entity_->avoidFlags, Object::kAvoiding) << what << ": 0x10 is read once";
    // A knock-down hit asks for the knock-down instead; no hit asks for nothing.
    player().states.stack[0].requested = c.state;
    Hit(Object::kKnockDownHit);
    // The first check has used up the bypass flag. In the row with 0.5 of invulnerability and the
    // flag, the first hit gets through, but this second one meets the 0.5 still remaining and is
    // refused.
    EXPECT_EQ(player().CheckFieldDamage(), c.reacts && !c.ignoresInvulnerability) << what;
    ClearHits();
    player().states.stack[0].requested = c.state;
    EXPECT_FALSE(player().CheckFieldDamage()) << what;
  }
  // The last row leaves a contact and 0.5 of invulnerability behind, and either one would block
  // the hit below.
  player().contactStarted = false;
  player().staggerTime = 0.0f;
  // A hit requested while the leader starts running counts by the requested state.
  player().states.stack[0].current = Player::kStateStopRun;
  // The table shows that the stop-run state refuses a hit, so a reaction here can come only from
  // the requested run.
  player().states.stack[0].requested = Player::kStateRun;
  Hit(Object::kKnockDownHit);
  EXPECT_TRUE(player().CheckFieldDamage());
  EXPECT_EQ(player().states.GetRequestedState(), Player::kStateFieldKnockDown);
  ClearHits();
}

TEST_F(PlayerContactTest, TheLeaderFlinchesByStanceAndHealthAndAKnockDownFacesTheStoredYaw) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  // The effects choose the state and the mode chooses the animation: an unarmed knock-down enters
  // the knock-down state yet plays the plain AniDamage. The two armed rows at 21 and 20 of 100 HP
  // pin the weak flinch's limit, with 20 already counting as weak.
  const struct {
    const char* what;
    int32_t mode;
    int32_t hp;
    uint32_t effects;
    const char* animation;
    int32_t after;
  } cases[] = {
      {"unarmed", Player::kModeField, 100, 0, "AniDamage", Player::kStateWait},
      {"unarmed knock-down", Player::kModeField, 100, Object::kKnockDownHit, "AniDamage", Player::kStateWait},
      {"armed", Player::kModeArmed, 21, 0, "AniBtlDamage", Player::kStateBtlWait},
      {"armed and weak", Player::kModeArmed, 20, 0, "AniBtlDamageWeak", Player::kStateBtlWait},
      {"armed knock-down", Player::kModeArmed, 100, Object::kKnockDownHit, "AniBtlFieldKnockDown",
       Player::kStateBtlWait},
  };
  for (const auto& c : cases) {
    Reset();
    player().mode = c.mode;
    entity_->GetStatus()->hp = c.hp;
    // Stored in every row, although only the armed knock-down should turn to it. The others must
    // keep the yaw of 0 that Reset gave them.
    entity_->knockDownYaw = 2.0f;
    Hit(c.effects);
    Step();
    // The hit is answered once: kept, it would flinch the leader again after the reaction; the
    // effects' reactions last one frame, so a later plain hit does not knock down.
    EXPECT_EQ(entity_->receivedHitCount, 0u) << c.what;
    EXPECT_EQ(entity_->frameFlags, 0u) << c.what;
    ClearHits();
    EXPECT_EQ(State(), c.effects != 0 ? Player::kStateFieldKnockDown : Player::kStateDamage) << c.what;
    EXPECT_TRUE(Plays(c.animation)) << c.what;
    EXPECT_EQ(player().inputMask, 0) << c.what;
    // Wrapped in std::string because comparing two const char pointers would compare addresses
    // rather than text.
    const bool turned = std::string(c.animation) == "AniBtlFieldKnockDown";
    EXPECT_EQ(std::fabs(leader_->GetYaw() - 2.0f) < 1e-4f, turned) << c.what;
    // Further frames alone must not end the reaction. It lasts until its animation finishes, which
    // EndAniFunctions(true) brings about below.
    Step(3);
    EXPECT_EQ(State(), c.effects != 0 ? Player::kStateFieldKnockDown : Player::kStateDamage) << c.what;
    EndAniFunctions(true);
    Step(6);
    EXPECT_EQ(State(), c.after) << c.what;
  }
}

TEST_F(PlayerContactTest, AContactStartsTheBattleAtTheLeaderOrKnocksItBackAndPlacesTheBattleBehindIt) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  // Allocated with new and handed to the scene, so the test must not delete it.
  lander_ = new ContactLander();
  lander_->monster = monster_;
  lander_->entity = entity_;
  field_->GetScene()->AddActor(lander_, 0);
  // 0x34 is 0x14 with 0x20 added, and only the contact forced by a hit carries that bit. The
  // field-only skill also knocks the leader back but keeps 0x14, so the flags do not tell whether
  // there is a knock-back.
  const struct {
    const char* what;
    bool byHit;
    uint32_t effects;
    uint32_t flags;
    bool knockBack;
  } cases[] = {
      {"plain contact", false, 0, 0x14, false},
      {"field effect 4", false, 4, 0x14, false},
      {"forced by a hit", true, 0, 0x34, true},
      {"field-only skill", false, Object::kFieldOnlySkillEffect, 0x14, true},
  };
  for (const auto& c : cases) {
    Reset();
    g_vibrations.clear();
    // The counter runs on across the rows, so each row compares against its own starting value.
    const uint32_t calls = battles_.turnBattleStartCalls;
    // The contact and the skill's reaction land in the scene's hit test, after the battle objects
    // have cleared the frame before's reactions.
    lander_->Land(c.effects, c.byHit);
    Step();
    // Still set after the frame, unlike the effects in the flinch test, which are set before the
    // step and are gone after it.
    EXPECT_EQ(entity_->frameFlags, c.effects) << c.what;
    ASSERT_EQ(battles_.turnBattleStartCalls, calls + 1) << c.what;
    ASSERT_EQ(battles_.turnBattleActive, 1) << c.what;
    EXPECT_EQ(battles_.lastTurnBattleStart.contact, monster_) << c.what;
    EXPECT_EQ(battles_.lastTurnBattleStart.arg, 0) << c.what;
    EXPECT_EQ(battles_.lastTurnBattleStart.flags, c.flags) << c.what;
    // The field drops the contact after the frame; the leader turned to the monster (along +x).
    EXPECT_EQ(player().contactTarget, nullptr) << c.what;
    EXPECT_FALSE(player().contactByHit) << c.what;
    EXPECT_NEAR(leader_->GetFacing().x, 1.0f, 1e-4f) << c.what;
    EXPECT_EQ(player().contactStarted, c.knockBack) << c.what;
    // Read as a request, because the contact asks for the knock-back during the frame and the
    // state need not have been entered yet.
    EXPECT_EQ(player().states.GetRequestedState(), c.knockBack ? Player::kStateKnockBack : Player::kStateWait) << c.what;
    const Vector3 placed = battles_.lastTurnBattlePosition;
    // The leader faces +x from the origin, so 2.4 units backward ends at x = -2.4. The battle is
    // placed at that end point after a single frame, long before the 0.8 s slide could have
    // carried the leader there.
    EXPECT_NEAR(placed.x, c.knockBack ? -2.4f : 0.0f, 1e-4f) << c.what;
    EXPECT_NEAR(placed.z, 0.0f, 1e-4f) << c.what;
    ASSERT_EQ(g_vibrations.size(), c.knockBack ? 1u : 0u) << c.what;
    if (c.knockBack) {
      const Vibration& v = g_vibrations[0];
      EXPECT_EQ(std::vector<float>({v.left, v.right, v.duration, v.fadeIn, v.fadeOut}),
                std::vector<float>({0.9f, 0.1f, 0.5f, 0.0f, 0.0f}))
          << c.what;
    }
    // While the battle runs, and while the knock-back's contact is under way, a contact does nothing.
    player().contactTarget = monster_;
    player().contactByHit = true;
    Step();
    EXPECT_EQ(battles_.turnBattleStartCalls, calls + 1) << c.what;
    if (c.knockBack) {
      // Ending the battle leaves the contact under way as the one thing that can block a start.
      // The target has to be set again because the field dropped it after the previous frame.
      battles_.TurnBattleEnd();
      player().contactTarget = monster_;
      Step();
      EXPECT_EQ(battles_.turnBattleStartCalls, calls + 1) << c.what << ": contact under way";
    }
  }
}

TEST_F(PlayerContactTest, AKnockBackStopsAtAWallAndTheBattleIsPlacedThere) {
  // A wall 1.5 behind the leader once it faces the monster.
  field_bench::MapDecl map;
  // The wall is 1 thick and centred on x = -2, so its near face lies at -2 + 0.5 = -1.5. An
  // unhindered knock-back would reach -2.4, beyond the wall.
  map.walls.push_back({Vector3(-2.0f, 1.0f, 0.0f), Vector3(1.0f, 2.0f, 10.0f)});
  ASSERT_NO_FATAL_FAILURE(Begin(map));
  player().contactTarget = monster_;
  player().contactByHit = true;
  Step();
  ASSERT_EQ(battles_.turnBattleActive, 1);
  const Vector3 placed = battles_.lastTurnBattlePosition;
  // Strictly in front of the wall's face, and, by the next check, not pushed forward past the
  // starting point.
  EXPECT_GT(placed.x, -1.5f);
  EXPECT_LE(placed.x, 0.0f);
  EXPECT_TRUE(std::isfinite(placed.y));
}

TEST_F(PlayerContactTest, TheKnockBackCoversTwoPointFourUnitsInEightTenthsAndThenHandsTheLeaderOn) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  for (bool turnBattle : {false, true}) {
    Reset();
    // A refused start leaves the frame's input alone; the knock-back it asked for still plays.
    battles_.refuseTurnBattleStart = true;
    player().contactTarget = monster_;
    player().contactByHit = true;
    // Both inputs get values other than their cleared ones, so that a refused start that wiped
    // them would show.
    player().hasMoveInput = true;
    player().bufferedInput = 3;
    // Called directly instead of through a frame, so nothing else touches the input before it is
    // checked. For the same reason the target is cleared by hand afterwards.
    EXPECT_FALSE(player().UpdateContactBattle());
    EXPECT_TRUE(player().hasMoveInput);
    EXPECT_EQ(player().bufferedInput, 3);
    player().contactTarget = nullptr;
    battles_.refuseTurnBattleStart = false;
    // Set without going through a start. It makes no difference to the distance checked below and
    // decides which state follows the knock-back.
    if (turnBattle) battles_.turnBattleActive = 1;
    ASSERT_TRUE(player().contactStarted);
    const Vector3 start = Position();
    // The distance is measured along the leader's own backward direction, so the check does not
    // depend on which way it was turned.
    const Vector3 back = -leader_->GetFacing();
    Step(48);  // 0.8 s
    ASSERT_EQ(State(), Player::kStateKnockBack);
    EXPECT_TRUE(Plays("AniBtlKnockDown"));
    EXPECT_NEAR(vmath::Dot(Position() - start, back), 2.4f, 1e-3f) << turnBattle;
    // The slide is over, but the state holds until the knock-down animation ends; these frames
    // show that the leader does not drift meanwhile.
    Step(10);
    EXPECT_NEAR(vmath::Dot(Position() - start, back), 2.4f, 1e-3f) << "at rest";
    EndAniFunctions(true);
    Step(10);
    EXPECT_FALSE(player().contactStarted);
    EXPECT_EQ(State(), turnBattle ? Player::kStateBattleIdle : Player::kStateBtlWait);
    if (turnBattle) {
      EXPECT_EQ(player().mode, Player::kModeTurnBattle);
    }
  }
}

TEST_F(PlayerContactTest, AnIncapacitatedLeaderHandsOverAfterOnePointTwoSecondsOrWaitsToBeRevived) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  tenvo::fieldmap::Party& party = *field_->GetCurrentParty();
  party.Join(static_cast<int32_t>(kLeaderId), 0);
  party.Join(static_cast<int32_t>(kMemberId), 0);
  field_->ApplyPartyCharas(Manager::kPartyApplyFaceLeader | Manager::kPartyApplyNoFadeIn);
  // Applying the party must keep the same chara as leader, or leader_ and entity_ would no longer
  // belong to the one being played.
  ASSERT_EQ(player().chara, leader_);
  ASSERT_EQ(field_->followerCount, 1u);
  Actor* member = field_->followers[0]->GetChara();
  ASSERT_NE(member, nullptr);
  player().SetControlEnabled(true);

  // The member cannot lead, being held in reserve (a fallen party chara does not stay down on
  // the field): the leader stays down until it is revived.
  party.entries[party.Find(static_cast<int32_t>(kMemberId))].flags = tenvo::fieldmap::Party::kReserve;
  member->CreateBattleObject(nullptr);
  member->battleObject->GetStatus()->maxHp = 50;
  entity_->GetStatus()->hp = 0;
  // 90 frames are 1.5 s, longer than the 1.2 s after which a handover would happen, so it is the
  // reserve flag that prevents it.
  Step(90);
  EXPECT_EQ(player().chara, leader_);
  EXPECT_EQ(State(), Player::kStateDeadWait);
  entity_->GetStatus()->hp = 10;
  Step(2);
  EXPECT_EQ(State(), Player::kStateWait);

  // With a member that can lead, it takes over once 1.2 s have passed.
  party.entries[party.Find(static_cast<int32_t>(kMemberId))].flags = 0;
  member->battleObject->GetStatus()->hp = 50;
  entity_->GetStatus()->hp = 0;
  Step();
  ASSERT_EQ(State(), Player::kStateDead);
  // Together with the frame that entered the dead state this stays short of 1.2 s. The 12 frames
  // that follow bring the wait to 1.3 s, so the handover is bracketed between the two checks.
  Step(66);  // 1.1 s
  EXPECT_EQ(player().chara, leader_);
  Step(12);
  EXPECT_EQ(player().chara, member);
  EXPECT_NE(State(), Player::kStateDead);
}

TEST_F(PlayerContactTest, TheBattlesFreeMovementWalksAtFiveTimesTheMoveValueAndDashesAtSeven) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  ASSERT_NE(leader_->statusParam, nullptr);
  // The leader is pointed at an altered copy, which leaves the table's own row untouched. The copy
  // is a fixture member because it has to outlive the test body while the leader still refers to
  // it.
  row_ = *leader_->statusParam;
  row_.moveSpeed = 1.5f;
  row_.turnSpeed = 1.0f;
  leader_->statusParam = &row_;
  const float move = row_.moveSpeed;
  battles_.turnBattleActive = 1;
  // A quarter of 10 is 2.5, so the rows' allowances of 2 and 3 fall on either side of the limit.
  // The middle row dashes even at 2, because nothing is locked.
  battles_.freeMoveAllowanceMax = 10.0f;
  player().mode = Player::kModeTurnBattle;
  const struct {
    const char* what;
    bool opponent;
    float allowance;
    int32_t state;
    float speed;
  } cases[] = {
      {"toward a locked monster", true, 2.0f, Player::kStateBattleWalk, 5.0f},
      {"nothing locked", false, 2.0f, Player::kStateBattleDash, 7.0f},
      {"allowance above a quarter", true, 3.0f, Player::kStateBattleDash, 7.0f},
  };
  for (const auto& c : cases) {
    battles_.targetCursor.target = c.opponent ? monster_ : nullptr;
    battles_.freeMoveAllowance = c.allowance;
    // The wait state is restarted without input and given an update of zero length, so each row
    // sets off from standing and not from the previous row's movement.
    player().hasMoveInput = false;
    player().RestartState(Player::kStateBattleWait);
    player().states.Update(0.0f);
    // Sideways input, below the walk's run threshold.
    player().moveInput = Vector3(0.0f, 0.0f, 0.5f);
    player().hasMoveInput = true;
    // Drives the state machine alone for 0.2 s, without the scene's contacts and hits. That is
    // long enough for the speed to reach its full value: 5 x 1.5 = 7.5 walking and 7 x 1.5 = 10.5
    // dashing.
    for (int i = 0; i < 12; ++i) player().states.Update(field_bench::kFrame);
    EXPECT_EQ(State(), c.state) << c.what;
    EXPECT_NEAR(player().speed.current, c.speed * move, 1e-4f) << c.what;
  }
  // A dead leader does nothing in these states.
  entity_->GetStatus()->hp = 0;
  // The last row leaves the leader dashing with the input still held, so standing still from here
  // on is due to the lost HP.
  const Vector3 at = Position();
  player().states.Update(field_bench::kFrame);
  player().states.Update(field_bench::kFrame);
  EXPECT_EQ(State(), Player::kStateBattleDash);
  EXPECT_NEAR(vmath::Length(Position() - at), 0.0f, 1e-6f);
  player().hasMoveInput = false;
}

TEST_F(PlayerContactTest, TheFreeMovementTurnsAStatusRowOfKindTwoAtHalfTheDashRateAndWithoutEasing) {
  ASSERT_NO_FATAL_FAILURE(Begin());
  ASSERT_NE(leader_->statusParam, nullptr);
  ASSERT_NE(leader_->turnController, nullptr);
  row_ = *leader_->statusParam;
  row_.moveSpeed = 1.5f;
  row_.turnSpeed = 1.0f;
  leader_->statusParam = &row_;
  battles_.turnBattleActive = 1;
  battles_.freeMoveAllowanceMax = 10.0f;
  player().mode = Player::kModeTurnBattle;
  const struct {
    uint8_t kind;
    float dashTurn;  // the share of a quarter turn toward the input taken in one frame
    int32_t turnEasing;
  } cases[] = {
      {0, 0.2f, vrx::kEasingQuadraticOut},
      {1, 0.2f, vrx::kEasingQuadraticOut},
      {2, 0.1f, vrx::kEasingLinear},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // The leader's statusParam points at row_, so changing the kind here takes effect without
    // assigning the pointer again.
    row_.kind = c.kind;
    // Dashing with nothing locked: facing +z, the stick toward +x.
    battles_.targetCursor.target = nullptr;
    leader_->GetTransform()->rotation = vmath::Quat::Identity();
    player().moveInput = Vector3(1.0f, 0.0f, 0.0f);
    player().hasMoveInput = true;
    player().RestartState(Player::kStateBattleDash);
    player().states.Update(field_bench::kFrame);
    ASSERT_EQ(State(), Player::kStateBattleDash);
    // From +z to +x is a quarter turn, about 1.571 rad. One frame covers 0.2 of it, about 0.314
    // rad, for kinds 0 and 1, and 0.1, about 0.157 rad, for kind 2.
    EXPECT_NEAR(leader_->GetYaw(), c.dashTurn * 0.5f * vrx::kPi, 1e-3f);
    // The stick let go with the monster locked beside: the turn toward it.
    battles_.targetCursor.target = monster_;
    // Turned back to +z because the dash has already moved the yaw toward the monster's side.
    leader_->GetTransform()->rotation = vmath::Quat::Identity();
    player().hasMoveInput = false;
    player().RestartState(Player::kStateBattleTurn);
    player().states.Update(field_bench::kFrame);
    // Checked before the easing is read, since the tween's setting says something about this turn
    // only if the turn has begun.
    ASSERT_TRUE(leader_->turnController->IsTurning());
    EXPECT_EQ(static_cast<int32_t>(leader_->turnController->rotationTween.easing), c.turnEasing);
  }
  battles_.targetCursor.target = nullptr;
}

}  // namespace
}  // namespace fieldmap_player_contact_test
