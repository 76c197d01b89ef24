// The brave-attack cut-in over a layout written here: the loading job handed over through its
// byte, the plates the flags offer and who may pick them, the time limit with and without the
// hook script, the costs on both gauges, the release of a load that never ran, and the face
// discs' texture coordinates.
#include "battleflow/brave/battleflow_brave_cutin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/manager/battle_hud.h"
#include "battle/combat/battle_object.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/model/chara_effect_controller.h"
#include "core/vfx/vfx_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "core/ui/ui_vertex_sprite.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "ui/panels/ui_plugin.h"
#include "core/input/input_records.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "script/manager/script_thread.h"
#include "shell/shell_key_config.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tenvo/support/graphics/bench_effects.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/game_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "ui/staging/ui_speed_up_indicator.h"

namespace battleflow_cutin_test {
namespace {

using tenvo::battle::BraveAttack;
using tenvo::battle::Chara;
using tenvo::battle::Cutin;

// Loaded as constant rows 50 and 51 in SetUp; the cases use the values to stand on a limit or one
// below it.
constexpr int32_t kRushCost = 100;
constexpr int32_t kBurstCost = 200;
// One update is about 33.3 ms. The frame counts in the time-limit and decision tests are worked
// out from this.
constexpr float kFrame = 1.0f / 30.0f;

// Builds the JSON text of one layout node. `children` is a ready list of nodes joined by commas,
// and the key is left out when it is empty; the name goes in unescaped, so it must not hold
// quotes.
std::string CutinNode(const std::string& name, const std::string& children = "") {
  std::string node = std::string(R"({"type": )") + game_test::kNullType + R"(, "name": ")" + name +
                     R"(", "flag": 0, "alpha": 1)";
  if (!children.empty()) node += R"(, "children": [)" + children + "]";
  return node + "}";
}

// Each plate carries the two children that the cut-in reaches as the plate's select and plate
// items.
std::string CutinPlate(const std::string& name) { return CutinNode(name, CutinNode("select") + ", " + CutinNode("plate")); }

// Item type hash of the vertex sprites as layout files store it.
constexpr const char* kVertexSpriteType = "-303882014";

// The discs have to be vertex sprites because the cut-in fills in their vertices and texture
// coordinates itself; a null item would have none.
std::string CutinDisc(const std::string& name) {
  return std::string(R"({"type": )") + kVertexSpriteType + R"(, "name": ")" + name +
         R"(", "flag": 0, "alpha": 1, "width": 200, "height": 200})";
}

// One face: two discs, and the pivot that gets the spin.
std::string CutinHolder(const std::string& name) {
  return CutinNode(name, CutinDisc("back") + ", " + CutinDisc("face") + ", " + CutinNode("pivot"));
}

// The jobs handed to the queue wait until the test runs them; finishing one that has not run
// calls it cancelled, as the loading thread does.
struct HeldJobs {
  // `called` makes sure a job runs once, whether the test runs it or the cut-in finishes it first.
  struct Job {
    void (*run)(void* user, bool cancelled);
    void* user;
    bool called;
  };
  // The list is static because the queue takes plain functions without an object. It therefore
  // outlives a test, and SetUp empties it.
  static std::vector<Job>& Jobs() {
    static std::vector<Job> jobs;
    return jobs;
  }
  static uint32_t Queue(void (*run)(void*, bool), void* user) {
    Jobs().push_back({run, user, false});
    // Ids are the place in the list plus one, so the first job is 1 and 0 is not handed out.
    return static_cast<uint32_t>(Jobs().size());
  }
  // Finishing a job that has already run does nothing; one still waiting is called with cancelled
  // set, which lets it clean up.
  static void Finish(uint32_t id) { Call(id, true); }
  static void Call(uint32_t id, bool cancelled) {
    Job& job = Jobs()[id - 1];
    if (job.called) return;
    // Marked before the call, so a job that is finished again from within its own run returns at
    // once.
    job.called = true;
    job.run(job.user, cancelled);
  }
};

class BraveCutinTest : public battleflow_test::TurnFixture {
 protected:
  void SetUp() override {
    TurnFixture::SetUp();
    // The cut-in creates its layout through the manager instance, so this has to stand before any
    // test opens one.
    ui_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(ui_.get());
    vrx::Input::SetInstance(&input_);
    keys_.ResetKeyConfig();
    scripts_->application.keyConfig = &keys_;
    // The application gets the address of a pointer and not the indicator itself, which is why the
    // fixture keeps speedUpPointer_ as a member of its own.
    scripts_->application.speedUpIndicator = &speedUpPointer_;
    battles_.braveAttack = &brave_;
    LoadConstants({{50, kRushCost}, {51, kBurstCost}});
    // The names are those the cut-in looks up: two face holders under the gear, the gauge, and a
    // plate for each of the four modes. Plates that are not offered are in the layout as well.
    const std::string root = CutinNode("gear", CutinHolder("up") + ", " + CutinHolder("down")) + ", " +
                             CutinNode("brave_gauge") + ", " +
                             CutinNode("plates", CutinPlate("chase") + ", " + CutinPlate("rush") + ", " +
                                                     CutinPlate("burst") + ", " + CutinPlate("full_burst"));
    std::string error;
    // The layout is written as a binary file, so the tests go through the real loading path. It
    // has no clips, and events that a clip would send are raised by hand.
    ASSERT_TRUE(tools::WriteJSONBinary(
        "layout/btl_brave_cutin.lay",
        std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
            root + R"(]}, "AnimationClips": []})",
        {}, &error))
        << error;
    // Ids start at 1 again, which the tests with held jobs rely on.
    HeldJobs::Jobs().clear();
    hero_ = MakeTurnTaker(1, kParty, 10.0f);
    mate_ = MakeTurnTaker(2, kParty, 20.0f);
    MakeTurnTaker(3, kMonster, 30.0f);
    // Start is not called in these tests, so the initiator and the partner are set here.
    brave_.initiator = hero_;
    brave_.partner = mate_;
  }
  void TearDown() override {
    // The cut-in must go while the queue it was loaded through, the layout manager and the key
    // settings are still in place, since its release uses them.
    brave_.DestroyCutin();
    // The queue is static. Left swapped, it would hold back the loading in the tests that follow.
    Cutin::jobQueue = savedQueue_;
    battles_.braveAttack = nullptr;
    battles_.battleScript = nullptr;
    scripts_->application.keyConfig = nullptr;
    scripts_->application.speedUpIndicator = nullptr;
    vrx::Input::SetInstance(nullptr);
    ui_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    TurnFixture::TearDown();
  }

  // Opens the cut-in and runs it into the selection.
  Cutin* Open() {
    brave_.OpenCutin();
    // One update takes the load as far as asking for the selection. The selection itself is
    // entered by the next update, so frame counts after Open begin with that one.
    Step(1);
    EXPECT_EQ(brave_.cutin->stateMachine.GetRequestedState(), Cutin::kStateSelect);
    return brave_.cutin;
  }
  void Step(int frames) {
    // The cut-in is driven directly. brave_ is not updated, so its own states stand still in these
    // tests.
    for (int i = 0; i < frames; ++i) brave_.cutin->Update(kFrame);
  }
  // The second part of the key is false for a pad button and true for a keyboard key. The button
  // stays down until states is cleared.
  void Press(int32_t pad) { input_.states[{pad, false}] = 1; }
  std::vector<int32_t> Modes() const {
    std::vector<int32_t> modes;
    for (uint32_t i = 0; i < brave_.cutin->plateCount; ++i) modes.push_back(brave_.cutin->plates[i]->mode);
    return modes;
  }
  // A battle script whose hook runs until stopped.
  void UseLongHook() {
    // The script jumps back to its label each time round and does not get to its return, so the
    // hook lasts until StopHook stops the thread.
    battles_.battleScript = AssembleScript(
        "function BattleBraveAttack\nloop_Hook:\n  push 1.0\n  command 0 7 1\n  drop_values 1\n  jump loop_Hook\n"
        "  return\n");
  }
  void StopHook() {
    // Without a running hook no thread is found and nothing happens, so rows that have no hook may
    // call this too.
    if (tenvo::script::Thread* thread = scripts_->FindNamedThread(Cutin::kHookThread)) thread->Stop();
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
  test::FakeInput input_;
  tenvo::KeyConfig keys_;
  tenvo::SpeedUpIndicator speedUp_;
  tenvo::SpeedUpIndicator* speedUpPointer_ = &speedUp_;
  BraveAttack brave_;
  Chara* hero_ = nullptr;
  Chara* mate_ = nullptr;
  // Taken when the fixture is built, before a test can swap the queue, so it is the queue to go
  // back to.
  tenvo::battle::CutinJobQueue savedQueue_ = Cutin::jobQueue;
};

TEST_F(BraveCutinTest, TheJobsResultsAreReadOnlyOnceItHasHandedOver) {
  Cutin::jobQueue = {&HeldJobs::Queue, &HeldJobs::Finish};
  brave_.OpenCutin();
  Cutin* cutin = brave_.cutin;
  // Several updates pass with the job held: the load must be queued once and not once a frame, and
  // nothing of its results may be touched yet.
  for (int frame = 0; frame < 5; ++frame) cutin->Update(kFrame);
  ASSERT_EQ(HeldJobs::Jobs().size(), 1u);
  EXPECT_EQ(cutin->GetState(), Cutin::kStateLoad);
  EXPECT_FALSE(cutin->loaded.load());
  EXPECT_EQ(cutin->layout, nullptr);
  EXPECT_EQ(cutin->plateCount, 0u);
  // Nothing registered the layout before the job ran.
  EXPECT_EQ(ui_->CreateLayout(Cutin::kLayoutId, 1, false), nullptr);

  // Runs the job as the loading thread would. It sets the loaded mark, but building the layout is
  // left to the next update.
  HeldJobs::Call(1, false);
  EXPECT_TRUE(cutin->loaded.load());
  cutin->Update(kFrame);
  ASSERT_NE(cutin->layout, nullptr);
  EXPECT_NE(cutin->upperFace, nullptr);
  EXPECT_NE(cutin->lowerFace, nullptr);
  EXPECT_EQ(Modes(), (std::vector<int32_t>{tenvo::battle::kBraveModeChase, tenvo::battle::kBraveModeRush}));
  EXPECT_EQ(cutin->stateMachine.GetRequestedState(), Cutin::kStateSelect);

  // Finished, the cut-in lets go of the layout and its registration.
  cutin->RequestState(Cutin::kStateFinish);
  // Finishing also takes back the registration, so the layout id can no longer be created from.
  cutin->Update(kFrame);
  EXPECT_EQ(cutin->layout, nullptr);
  EXPECT_EQ(cutin->plateCount, 0u);
  EXPECT_EQ(ui_->CreateLayout(Cutin::kLayoutId, 1, false), nullptr);
}

TEST_F(BraveCutinTest, ReleaseAfterACancelledLoadFreesEverythingOnce) {
  Cutin::jobQueue = {&HeldJobs::Queue, &HeldJobs::Finish};
  brave_.OpenCutin();
  brave_.cutin->Update(kFrame);
  // The job is still waiting, so the release has to finish it. HeldJobs then calls it as
  // cancelled, and nothing may stay registered afterwards.
  brave_.cutin->Release();
  ASSERT_TRUE(HeldJobs::Jobs()[0].called);
  EXPECT_EQ(brave_.cutin->layout, nullptr);
  EXPECT_EQ(ui_->CreateLayout(Cutin::kLayoutId, 1, false), nullptr);
  // Again, and once more by the brave attack that frees it.
  brave_.cutin->Release();
  brave_.DestroyCutin();
  EXPECT_EQ(brave_.cutin, nullptr);

  // A cut-in freed in the middle of its selection gives the speed-up back.
  Cutin::jobQueue = savedQueue_;
  // The saved queue is back, so this cut-in loads fully and the next step enters the selection,
  // which holds the speed-up.
  Open();
  Step(1);
  EXPECT_EQ(speedUp_.suspended, 1);
  brave_.DestroyCutin();
  // suspended is compared as a number, so a hold that is given back twice would show up as well as
  // one that is not given back.
  EXPECT_EQ(speedUp_.suspended, 0);
}

TEST_F(BraveCutinTest, TheFlagsPickTheOfferedPlates) {
  using tenvo::battle::kBraveModeBurst;
  using tenvo::battle::kBraveModeChase;
  using tenvo::battle::kBraveModeFullBurst;
  using tenvo::battle::kBraveModeRush;
  struct Case {
    std::vector<uint32_t> flags;
    std::vector<int32_t> modes;
    const char* clip;
  };
  // Flag 15 offers the burst, flag 35 the full burst in its place, and flag 56 leaves nothing but
  // the chase whatever else is set. In each row the clip is named after the last plate offered.
  const Case cases[] = {
      {{}, {kBraveModeChase, kBraveModeRush}, "rush"},
      {{15}, {kBraveModeChase, kBraveModeRush, kBraveModeBurst}, "burst"},
      {{35}, {kBraveModeChase, kBraveModeRush, kBraveModeFullBurst}, "full_burst"},
      // Burst and full burst share their key: never both.
      {{15, 35}, {kBraveModeChase, kBraveModeRush, kBraveModeFullBurst}, "full_burst"},
      {{56, 15, 35}, {kBraveModeChase}, "chase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    for (const uint32_t flag : {15u, 35u, 56u}) scripts_->ClearScenarioFlag(flag);
    for (const uint32_t flag : c.flags) scripts_->SetScenarioFlag(flag);
    // The modes are written into an array of the caller's with room for kMaxPlates; entries from
    // the returned count on are not to be read.
    int32_t modes[Cutin::kMaxPlates] = {};
    const char* clip = "";
    const uint32_t count = Cutin::OfferedPlates(modes, &clip);
    EXPECT_EQ(std::vector<int32_t>(modes, modes + count), c.modes);
    EXPECT_STREQ(clip, c.clip);
  }
  EXPECT_EQ(Cutin::Plate::ActionOf(tenvo::battle::kBraveModeBurst),
            Cutin::Plate::ActionOf(tenvo::battle::kBraveModeFullBurst));
}

TEST_F(BraveCutinTest, APlateNeedsItsPartnerOrAnAbleParty_ThePointsAndForAChaseFlag70Clear) {
  using tenvo::battle::kBraveModeBurst;
  using tenvo::battle::kBraveModeChase;
  using tenvo::battle::kBraveModeRush;
  struct Case {
    const char* name;
    int32_t points;
    bool partnerDisabled;
    bool partyMemberGone;
    bool chaseLocked;
    bool chase;
    bool rush;
    bool burst;
  };
  // Chase and rush hang on the partner, the burst on the whole party. The chase costs nothing, so
  // it is still there at 99 points, where the rush at 100 is not. Condition 2 on the partner stops
  // chase and rush but not the burst, whereas condition 23 on any one member tested here stops the
  // burst.
  const Case cases[] = {
      {"all", 500, false, false, false, true, true, true},
      {"points below the burst", kBurstCost - 1, false, false, false, true, true, false},
      {"points below the rush", kRushCost - 1, false, false, false, true, false, false},
      {"partner cannot join", 500, true, false, false, false, false, true},
      {"a party member gone", 500, false, true, false, true, true, false},
      {"chase locked", 500, false, false, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hud_.bravePoints = c.points;
    // The charas are kept from row to row, so the conditions of the last row have to be removed.
    mate_->GetObject()->conditions.Reset();
    hero_->GetObject()->conditions.Reset();
    if (c.partnerDisabled) mate_->GetObject()->conditions.Add(2, 100, 3, 0);
    if (c.partyMemberGone) hero_->GetObject()->conditions.Add(23, 100, 3, 0);
    scripts_->ClearScenarioFlag(BraveAttack::kFlagChaseLocked);
    if (c.chaseLocked) scripts_->SetScenarioFlag(BraveAttack::kFlagChaseLocked);
    EXPECT_EQ(Cutin::Plate::IsAvailable(kBraveModeChase), c.chase);
    EXPECT_EQ(Cutin::Plate::IsAvailable(kBraveModeRush), c.rush);
    EXPECT_EQ(Cutin::Plate::IsAvailable(kBraveModeBurst), c.burst);
  }
  // A dead party member keeps the burst back; no partner keeps chase and rush back.
  hero_->GetObject()->conditions.Reset();
  StatusOf(hero_).hp = 0;
  EXPECT_FALSE(Cutin::Plate::IsAvailable(kBraveModeBurst));
  // With no partner at all the answer must be no, without reaching through the null pointer.
  brave_.partner = nullptr;
  EXPECT_FALSE(Cutin::Plate::IsAvailable(kBraveModeChase));
}

TEST_F(BraveCutinTest, TheTimeLimitDeclinesOnlyAfterTheHookAndNotUnderFlag69) {
  struct Case {
    const char* name;
    int32_t limitMs;  // 0: the constant row is missing
    bool noLimit;
    int hookFrames;   // -1: no hook script
    int framesToDecline;  // frames after the selection began; 0: never within the run
  };
  hud_.bravePoints = 500;
  // The update that enters the selection adds no time, so update n stands at (n - 1) x 33.3 ms.
  // Without a limit the decline comes at update 2; with 90 ms, update 3 is at 67 ms and update 4
  // at 100 ms. The long hook holds the decline back until it stops at update 21, but the time has
  // been running meanwhile, so it then comes at once.
  const Case cases[] = {
      {"no constant, no hook", 0, false, -1, 2},
      {"limit of 90 ms", 90, false, -1, 4},
      {"long hook past the limit", 90, false, 20, 21},
      {"flag 69", 90, true, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<int32_t, int32_t>> constants = {{50, kRushCost}, {51, kBurstCost}};
    // Row 49 is the limit in milliseconds. It is left out for 0, which makes the limit pass at the
    // first chance and does not switch it off.
    if (c.limitMs != 0) constants.push_back({49, c.limitMs});
    LoadConstants(constants);
    scripts_->ClearScenarioFlag(BraveAttack::kFlagNoTimeLimit);
    if (c.noLimit) scripts_->SetScenarioFlag(BraveAttack::kFlagNoTimeLimit);
    if (c.hookFrames >= 0) UseLongHook();
    // Frees the cut-in of the last row before a new one is opened.
    brave_.DestroyCutin();
    Cutin* cutin = Open();
    int declinedAt = 0;
    for (int frame = 1; frame <= 60 && declinedAt == 0; ++frame) {
      // The hook is stopped ahead of the update, so with 20 hook frames update 21 is the first
      // without it. For -1 this would be frame 0, which the loop does not have.
      if (frame == c.hookFrames + 1) StopHook();
      cutin->Update(kFrame);
      // A mode of 0 means that nothing has been decided, and declining is a mode of its own.
      if (cutin->chosenMode != 0) declinedAt = frame;
    }
    EXPECT_EQ(declinedAt, c.framesToDecline);
    if (declinedAt != 0) {
      EXPECT_EQ(cutin->chosenMode, tenvo::battle::kBraveModeDeclined);
      EXPECT_EQ(cutin->stateMachine.GetRequestedState(), Cutin::kStateClose);
      // The speed-up is given back with the decision, not when the cut-in has closed.
      EXPECT_EQ(speedUp_.suspended, 0);
    } else {
      // Without a limit the cut-in waits for a press, the speed-up held meanwhile.
      EXPECT_EQ(cutin->GetState(), Cutin::kStateSelect);
      EXPECT_EQ(speedUp_.suspended, 1);
      Press(vrx::kPadY);
      cutin->Update(kFrame);
      EXPECT_EQ(cutin->chosenMode, tenvo::battle::kBraveModeRush);
      EXPECT_EQ(speedUp_.suspended, 0);
      input_.states.clear();
    }
    StopHook();
    // Takes the hook script away, so a following row gets one only if it asks for it.
    battles_.battleScript = nullptr;
  }
}

TEST_F(BraveCutinTest, AChoicePaysItsCostOnBothGaugesAndSendsTheOtherPlatesAway) {
  // No limit row is loaded here, so the selection would decline at its second update, before the
  // press. The flag prevents that.
  scripts_->SetScenarioFlag(BraveAttack::kFlagNoTimeLimit);
  struct Case {
    int32_t points;
    int32_t pad;
    int32_t mode;
    int32_t after;
  };
  // The chase adds 100, and 570 is held at 500. The rush is paid with exactly its cost and leaves
  // 0.
  for (const Case& c : {Case{470, vrx::kPadB, tenvo::battle::kBraveModeChase, 500},
                        Case{kRushCost, vrx::kPadY, tenvo::battle::kBraveModeRush, 0}}) {
    SCOPED_TRACE(c.mode);
    hud_.bravePoints = c.points;
    brave_.DestroyCutin();
    Cutin* cutin = Open();
    // Enters the selection and lets the gauge take up the points before anything is pressed.
    Step(2);
    EXPECT_EQ(cutin->gauge->GetPoints(), c.points);
    Press(c.pad);
    // The record of the HUD and the gauge in the cut-in must both change in the update that takes
    // the press.
    Step(1);
    input_.states.clear();
    EXPECT_EQ(cutin->chosenMode, c.mode);
    EXPECT_EQ(hud_.bravePoints, c.after);
    EXPECT_EQ(cutin->gauge->GetPoints(), c.after);
    Step(1);
    EXPECT_EQ(cutin->GetState(), Cutin::kStateDecided);
    // The decided state lasts 0.15 s: five updates make 167 ms and ask for the close, and the
    // sixth enters it.
    Step(6);  // past 0.15 s
    EXPECT_EQ(cutin->GetState(), Cutin::kStateClose);
    for (uint32_t i = 0; i < cutin->plateCount; ++i) {
      const Cutin::Plate* plate = cutin->plates[i];
      // The two sides must agree for each plate: one that was not chosen is leaving, and the
      // chosen one is not.
      EXPECT_EQ(plate->stateMachine.GetCurrentState() == Cutin::Plate::kStateLeave, plate->mode != c.mode) << plate->mode;
    }
    Step(2);
    EXPECT_TRUE(cutin->IsFinished());
    EXPECT_EQ(cutin->layout, nullptr);
  }
}

TEST_F(BraveCutinTest, TheFirstPlateWinsASharedKeyAndUnofferedOrUnavailablePlatesIgnorePresses) {
  scripts_->SetScenarioFlag(BraveAttack::kFlagNoTimeLimit);
  hud_.bravePoints = 500;
  // The rush takes the chase's keyboard key; both are pressed through it.
  keys_.GetRecord(61)->key = keys_.GetRecord(60)->key;
  // The settings keep an index for each key, while the input is asked by key code, so the index
  // has to be converted.
  const int32_t sharedKey = tenvo::KeyConfig::KeyIndexToKeyCode(keys_.GetRecord(60)->key);
  Cutin* cutin = Open();
  // A burst key with only chase and rush offered.
  Press(vrx::kPadX);
  Step(3);
  EXPECT_EQ(cutin->chosenMode, 0);
  input_.states.clear();
  input_.states[{sharedKey, true}] = 1;
  Step(1);
  // Both plates see the key in the same update, and the chase is first in the list.
  EXPECT_EQ(cutin->chosenMode, tenvo::battle::kBraveModeChase);
  input_.states.clear();

  // With the chase locked its plate is greyed and its key passes to the rush behind it.
  scripts_->SetScenarioFlag(BraveAttack::kFlagChaseLocked);
  // The first cut-in has already made its choice, so a new one is opened to see the flag.
  brave_.DestroyCutin();
  cutin = Open();
  const Cutin::Plate* chase = cutin->plates[0];
  ASSERT_FALSE(chase->available);
  ASSERT_NE(chase->item, nullptr);
  EXPECT_FLOAT_EQ(chase->item->color.current.x, 0.3f);
  // The greyed plate also loses the flag by which it would take on the specular of its parent.
  EXPECT_EQ(chase->item->flags & vrx::ui::kItemFlagSpecularPlusParent, 0u);
  // A plate that cannot be picked moves 100 in the positive y direction and one that can moves 100
  // the other way. Both are measured from the start of the move, so their places in the layout do
  // not matter.
  EXPECT_FLOAT_EQ(chase->item->translation.target.y, chase->item->translation.start.y + 100.0f);
  EXPECT_FLOAT_EQ(cutin->plates[1]->item->translation.target.y, cutin->plates[1]->item->translation.start.y - 100.0f);
  // The chase's own button must not pick it, even though no other plate answers to it.
  Press(vrx::kPadB);
  Step(2);
  EXPECT_EQ(cutin->chosenMode, 0);
  input_.states[{sharedKey, true}] = 1;
  Step(1);
  EXPECT_EQ(cutin->chosenMode, tenvo::battle::kBraveModeRush);
}

TEST_F(BraveCutinTest, TheChosenPlateSwellsThenSettlesAndTheOthersLeaveTheirWay) {
  scripts_->SetScenarioFlag(BraveAttack::kFlagNoTimeLimit);
  // Adds a third plate, so there is one on either side of the rush: 0 is the chase and 2 the
  // burst.
  scripts_->SetScenarioFlag(BraveAttack::kFlagBurstUnlocked);
  hud_.bravePoints = 500;
  Cutin* cutin = Open();
  Press(vrx::kPadY);
  Step(2);
  input_.states.clear();
  Cutin::Plate* rush = cutin->plates[1];
  ASSERT_EQ(rush->mode, tenvo::battle::kBraveModeRush);
  ASSERT_NE(rush->plate, nullptr);
  ASSERT_EQ(rush->stateMachine.GetCurrentState(), Cutin::Plate::kStateChosen);
  EXPECT_FLOAT_EQ(rush->plate->scale.target.x, 1.5f);
  EXPECT_FLOAT_EQ(rush->plate->specular.target.x, 0.5f);
  // The move is brought to its end by hand, because the settling waits for the swell to be over
  // and not for a number of frames.
  rush->plate->scale.elapsed = rush->plate->scale.duration;  // the swell has ended
  Step(2);
  EXPECT_EQ(rush->stateMachine.GetCurrentState(), Cutin::Plate::kStateSettle);
  EXPECT_FLOAT_EQ(rush->select->alpha.target, 1.0f);
  // Settling takes the size and the shine back to normal and brings up the select item.
  EXPECT_FLOAT_EQ(rush->plate->scale.target.x, 1.0f);
  EXPECT_FLOAT_EQ(rush->plate->specular.target.x, 0.0f);
  // Together with the two steps before, these are five updates or 167 ms in the decided state. The
  // other plates have been sent off, and the close is not entered until one update later.
  Step(3);  // past 0.15 s in the decided state
  ASSERT_EQ(cutin->GetState(), Cutin::kStateDecided);
  for (const uint32_t i : {0u, 2u}) {
    const vrx::ui::Item* item = cutin->plates[i]->item;
    EXPECT_EQ(cutin->plates[i]->stateMachine.GetCurrentState(), Cutin::Plate::kStateLeave) << i;
    // Leaving plates go 1000 in the negative y direction, whichever side of the chosen one they
    // are on.
    EXPECT_FLOAT_EQ(item->translation.target.y, item->translation.start.y - 1000.0f) << i;
  }
  EXPECT_EQ(rush->stateMachine.GetCurrentState(), Cutin::Plate::kStateSettle);
}

// The cut-in over the field's common effects, with the two effect files in place.
class BraveCutinEffectsTest : public BraveCutinTest {
 protected:
  void SetUp() override {
    BraveCutinTest::SetUp();
    test::SetUpBenchEffects(vfx_, {"vfx/battle_sys/br_cutin_spark.vfx", "vfx/battle_sys/br_cutin_button.vfx"});
    // A fatal failure in the helper returns from the helper alone, so it has to be checked here
    // before the field is built on effects that are not there.
    if (HasFatalFailure()) return;
    vrx::vfx::Manager::SetInstance(&vfx_);
    field_ = std::make_unique<tenvo::fieldmap::Manager>();
    // The cut-in loads its two effects into slots of this controller, so it needs room for the
    // field's common slots.
    field_->effects = new tenvo::EffectController(1, tenvo::fieldmap::Manager::kCommonEffectSlots);
    tenvo::fieldmap::Manager::SetInstance(field_.get());
  }
  void TearDown() override {
    // Done before the base class does it, since the cut-in unloads its effects from the field's
    // controller, which is freed a few lines below. The second call in the base finds no cut-in.
    brave_.DestroyCutin();
    tenvo::fieldmap::Manager::SetInstance(nullptr);
    field_.reset();
    vrx::vfx::Manager::SetInstance(nullptr);
    BraveCutinTest::TearDown();
  }
  // A negative data id marks a slot without a loaded effect.
  bool Loaded(uint32_t id) const { return field_->effects->GetSlot(id)->dataId >= 0; }
  // Whether an instance of the loaded effect `id` plays.
  bool Playing(uint32_t id) const {
    const int32_t dataId = field_->effects->GetSlot(id)->dataId;
    for (const tenvo::EffectController::Instance* instance : field_->effects->instances) {
      // The check on dataId keeps an unloaded slot from matching an instance that has a negative
      // id too.
      if (dataId >= 0 && instance->dataId == dataId) return true;
    }
    return false;
  }

  vrx::vfx::Manager vfx_;
  std::unique_ptr<tenvo::fieldmap::Manager> field_;
};

TEST_F(BraveCutinEffectsTest, TheJobLoadsBothEffectsClipEventsAndPressesPlayThemAndTheFinishUnloadsThem) {
  scripts_->SetScenarioFlag(BraveAttack::kFlagNoTimeLimit);
  hud_.bravePoints = 500;
  Cutin* cutin = Open();
  ASSERT_TRUE(Loaded(Cutin::kSparkEffect));
  ASSERT_TRUE(Loaded(Cutin::kButtonEffect));
  ASSERT_NE(cutin->layout, nullptr);
  EXPECT_NE(cutin->upperChara, nullptr);
  EXPECT_NE(cutin->lowerChara, nullptr);
  EXPECT_FALSE(Playing(Cutin::kSparkEffect));
  // The layout has no clips that could send an event, so the callback is called directly. The
  // spark must not have played before it.
  cutin->layout->root->userValueCallback(7);
  EXPECT_TRUE(Playing(Cutin::kSparkEffect));
  Press(vrx::kPadB);
  // One update would pick the plate; the second lets the plate's chosen state start, where its
  // effect is looked for.
  Step(2);
  EXPECT_TRUE(Playing(Cutin::kButtonEffect));
  cutin->RequestState(Cutin::kStateFinish);
  // The finish has to undo the whole load: both effect slots, and the charas shown in the faces.
  cutin->Update(kFrame);
  EXPECT_FALSE(Loaded(Cutin::kSparkEffect));
  EXPECT_FALSE(Loaded(Cutin::kButtonEffect));
  EXPECT_EQ(cutin->upperChara, nullptr);
  EXPECT_EQ(cutin->lowerChara, nullptr);
}

TEST_F(BraveCutinEffectsTest, ACancelledLoadLeavesEffectsOthersLoadedInPlace) {
  // Someone else holds the spark's slot: the cut-in neither takes nor unloads it.
  ASSERT_TRUE(field_->effects->LoadEffect(Cutin::kSparkEffect, "battle_sys/br_cutin_spark", false));
  Cutin::jobQueue = {&HeldJobs::Queue, &HeldJobs::Finish};
  brave_.OpenCutin();
  brave_.cutin->Update(kFrame);
  // The job has not run, so this cancels it. The button effect was not loaded, and the spark
  // belongs to the test and must not be unloaded on the way.
  brave_.DestroyCutin();
  EXPECT_TRUE(Loaded(Cutin::kSparkEffect));
  EXPECT_FALSE(Loaded(Cutin::kButtonEffect));
  Cutin::jobQueue = savedQueue_;
  brave_.OpenCutin();
  brave_.cutin->Update(kFrame);
  // This time the load goes through: the cut-in takes the free button slot and passes over the
  // spark's. It has to remember which one it loaded, because the release may give back that one
  // alone.
  EXPECT_TRUE(Loaded(Cutin::kButtonEffect));
  brave_.DestroyCutin();
  EXPECT_TRUE(Loaded(Cutin::kSparkEffect));
  EXPECT_FALSE(Loaded(Cutin::kButtonEffect));
  // The test loaded the spark, so the test releases it.
  field_->effects->ReleaseEffect(Cutin::kSparkEffect, 0, true);
}

// The cut-in with off-screen screens of a 1280 x 720 render size.
class BraveCutinScreensTest : public BraveCutinTest {
 protected:
  void SetUp() override {
    BraveCutinTest::SetUp();
    // Smaller than the 1920 x 1080 layout on purpose, so a mix-up of layout size and render size
    // shows in the texture scale.
    graphics_.SetRenderSize(1280, 720);
    tenvo::graphics::Manager::SetInstance(&graphics_);
    tenvo::graphics::OffScreenRenderer::SetInstance(&renderer_);
  }
  void TearDown() override {
    // The faces give their screens back to the renderer, so the cut-in goes before the renderer's
    // instance is cleared.
    brave_.DestroyCutin();
    tenvo::graphics::OffScreenRenderer::SetInstance(nullptr);
    tenvo::graphics::Manager::SetInstance(nullptr);
    BraveCutinTest::TearDown();
  }
  tenvo::graphics::Manager graphics_;
  tenvo::graphics::OffScreenRenderer renderer_;
};

TEST_F(BraveCutinScreensTest, EachFaceSpinsItsWayAndShowsItsOwnScreenUntilReleased) {
  Cutin* cutin = Open();
  int32_t screens[2] = {};
  int index = 0;
  for (const Cutin::Face* face : {cutin->upperFace, cutin->lowerFace}) {
    SCOPED_TRACE(index);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->back, nullptr);
    ASSERT_NE(face->face, nullptr);
    EXPECT_FALSE(face->back->IsHidden());
    EXPECT_EQ(face->back->GetVertexCount(), face->face->GetVertexCount());
    // A disc of kDiscSegments pieces needs more vertices than pieces.
    EXPECT_GT(face->face->GetVertexCount(), static_cast<uint32_t>(Cutin::Face::kDiscSegments));
    const vrx::ui::Item* pivot = face->back->parent->Find("pivot", vrx::ui::kFindWholeTree, false);
    const auto* spin = static_cast<const tenvo::ui::plugin::Rotate*>(pivot->FindPlugin(tenvo::ui::plugin::kTypeRotate));
    ASSERT_NE(spin, nullptr);
    // The two pivots turn at the same speed in opposite directions.
    EXPECT_FLOAT_EQ(spin->speed, face->upper ? Cutin::Face::kSpinSpeed : -Cutin::Face::kSpinSpeed);
    screens[index] = face->screen;
    ASSERT_GE(face->screen, 0);
    EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(face->screen))->width, 1280);
    EXPECT_NE(face->face->texture, nullptr);
    // The scale leads from layout units to the screen's pixels: 1920 / 1280 and 1080 / 720 both
    // give 1.5.
    EXPECT_FLOAT_EQ(face->face->textureScale.current.x, 1920.0f / 1280.0f);
    EXPECT_FLOAT_EQ(face->face->textureScale.current.y, 1080.0f / 720.0f);
    // The face disc's coordinates follow its place on screen.
    const float* position = face->face->GetPositions();
    const vrx::Vector2 size = face->face->GetDrawnSize();
    const vmath::Vector3 p =
        (face->face->worldMatrix * vmath::Vector4(position[3] * size.x, position[4] * size.y, position[5], 1.0f)).GetXYZ();
    const vrx::Vector2 uv =
        Cutin::Face::FaceCoordinate(p, face->upper ? Cutin::Face::kUpperFaceOffset : Cutin::Face::kLowerFaceOffset);
    EXPECT_FLOAT_EQ(face->face->GetTexcoords()[2], uv.x);
    EXPECT_FLOAT_EQ(face->face->GetTexcoords()[3], uv.y);
    ++index;
  }
  // Each face needs a screen of its own, or both would show the same chara.
  EXPECT_NE(screens[0], screens[1]);
  brave_.DestroyCutin();
  for (const int32_t screen : screens) {
    // The release is a request: the screen can still be looked up afterwards and just carries the
    // mark.
    EXPECT_NE(renderer_.GetScreen(static_cast<uint32_t>(screen))->releaseRequested, 0) << screen;
  }
}

TEST(BraveCutinFaces, DiscCoordinatesFollowThePlaceOnScreenWidenedBelow16By9) {
  EXPECT_FLOAT_EQ(Cutin::Face::WideFactor(16.0f / 9.0f), 1.0f);
  EXPECT_FLOAT_EQ(Cutin::Face::WideFactor(21.0f / 9.0f), 1.0f);
  // For 4:3 the factor is 1.778 / 1.333, about 1.333. From 16:9 upwards it stays at 1, and an
  // aspect of 0 gives 1 as well instead of a division by zero.
  EXPECT_FLOAT_EQ(Cutin::Face::WideFactor(4.0f / 3.0f), (16.0f / 9.0f) / (4.0f / 3.0f));
  EXPECT_FLOAT_EQ(Cutin::Face::WideFactor(0.0f), 1.0f);
  struct Case {
    vmath::Vector3 p;
    float offset;
    float u;
    float v;
  };
  // A 64 x 1024 backdrop in a 1920 x 1080 layout.
  const Case cases[] = {
      {vmath::Vector3(0.0f, -50.0f, 0.0f), -50.0f, 5.0f / 64.0f, 1.0f - 100.0f / 1024.0f},
      {vmath::Vector3(1920.0f, 490.0f, 0.0f), -50.0f, 30.0f / 64.0f, 1.0f - 710.0f / 1024.0f},
      {vmath::Vector3(960.0f, 870.0f, 0.0f), 600.0f, 17.5f / 64.0f, 1.0f - 405.0f / 1024.0f},
  };
  for (const Case& c : cases) {
    const vrx::Vector2 uv = Cutin::Face::BackCoordinate(c.p, 64.0f, 1024.0f, 1920.0f, 1080.0f, c.offset);
    EXPECT_NEAR(uv.x, c.u, 1e-6f);
    EXPECT_NEAR(uv.y, c.v, 1e-6f);
  }
  // The face keeps x as it is and turns y round: -1000 + 1400 = 400, and 1 - 400 = -399. These are
  // layout units, which the texture scale of the disc brings down later.
  const vrx::Vector2 face = Cutin::Face::FaceCoordinate(vmath::Vector3(300.0f, -1000.0f, 0.0f), 1400.0f);
  EXPECT_FLOAT_EQ(face.x, 300.0f);
  EXPECT_FLOAT_EQ(face.y, -399.0f);
}

}  // namespace
}  // namespace battleflow_cutin_test
