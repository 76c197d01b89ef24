// The battle manager's services of the battle scripts: scripted hits, the camera and HUD of
// scripted staging and the per-chara UI pool.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_script_command.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "core/math/vrx_tween.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/chara/battleflow_chara_ui.h"
#include "battleflow/manager/battleflow_link.h"
#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "datatable/chara/datatable_skill.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "support/output_capture.h"
#include "tenvo/battleflow/battleflow_action_fixture.h"
#include "tenvo/support/sample_content.h"
#include "tenvo/support/tactical_bonus_rows.h"

namespace battleflow_manager_script_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::Manager;

// Runs scripted hits with real HP gauges. The gauges need a UI manager holding their layout, so
// SetUp builds one on top of the action fixture, and each test then sets a skill on the attacker
// and calls ApplyScriptAttack.
class ScriptAttackTest : public battleflow_test::ActionFixture {
 protected:
  void SetUp() override {
    ActionFixture::SetUp();
    tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
    // The charas' HP gauges draw from the sample layout.
    ui_ = std::make_unique<vrx::ui::Manager>();
    // The manager has to be the current instance and hold the gauge layout before CreateWidgets
    // builds the gauges at the end of the set-up.
    vrx::ui::Manager::SetInstance(ui_.get());
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "btl_hp_gauge", tenvo::battle::HPGauge::kLayoutId, &error)) << error;
    battles_.charaUi->CreateWidgets();
  }
  void TearDown() override {
    // The charas hold pointers to their gauges, so they go first. The gauges follow while the UI
    // manager that their items belong to is still alive, and only then is the manager released.
    battles_.RemoveAllCharas();
    for (tenvo::battle::HudSlot& slot : battles_.charaUi->slots) slot.hpGauge.Destroy();
    ui_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    tenvo::battle::InstallFlowLink(nullptr);
    ActionFixture::TearDown();
  }
  // Builds a skill with a single effect; the value initialisation leaves the other effect entries
  // at zero. A chara's currentSkill only points at a skill, so the caller has to keep the returned
  // copy alive while it is set.
  static tenvo::datatable::SkillParam SkillOf(uint32_t effect, int32_t amount, uint32_t letters = 0) {
    tenvo::datatable::SkillParam skill{};
    skill.id = 900;
    skill.kind = 2;
    skill.letters = letters;
    skill.effects[0].id = effect;
    skill.effects[0].a = amount;
    return skill;
  }

  std::unique_ptr<vrx::ui::Manager> ui_;
};

TEST_F(ScriptAttackTest, AnAppliedHitFacesSpeaksAndBringsTheGaugeIntoSight) {
  struct Case {
    const char* what;
    uint32_t effect;  // 24 fixed damage, 122 fixed recovery (a face skill), 127 a revival (one too)
    int32_t amount;
    int32_t hpBefore;
    bool self;
    int32_t hpAfter;
    bool voice;
    bool rallied;
  };
  // The maximum HP is 100, so a fifth is 20. Going from 15 to 25 crosses it and counts as rallied;
  // 15 to 20 only meets it, and 30 to 40 starts above it. A revival to 10 counts although it stays
  // below the fifth. In the last two rows nobody turns to a healer, so no voice is asked for.
  const Case cases[] = {
      {"a heal over a fifth of the HP", 122, 10, 15, false, 25, true, true},
      {"exactly a fifth is not above it", 122, 5, 15, false, 20, true, false},
      {"a heal above a fifth already", 122, 10, 30, false, 40, true, false},
      {"back from death", 127, 10, 0, false, 10, true, true},
      {"damage keeps the face", 24, 10, 50, false, 40, false, false},
      {"a chara healing itself keeps its face", 122, 10, 15, true, 25, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chara* healer = MakeActing(1, "Hero", kParty);
    // In the self case one chara plays both parts, so attacker and target are the same pointer.
    Chara* target = c.self ? healer : MakeActing(2, "Hero", kParty);
    StatusOf(target).hp = c.hpBefore;
    const tenvo::datatable::SkillParam skill = SkillOf(c.effect, c.amount);
    healer->currentSkill = &skill;
    ASSERT_NE(target->hpGauge, nullptr);
    tenvo::battle::HPGauge& gauge = *target->hpGauge;
    ASSERT_NE(gauge.root, nullptr);
    // Half faded in with its side marker up, then hidden.
    gauge.Show(tenvo::battle::HPGauge::kShow | tenvo::battle::HPGauge::kSideMarker, 1.0f);
    // A quarter of the opacity and a hidden root are the state that the hit has to undo; a gauge
    // already in full view would prove nothing.
    gauge.root->alpha.current = 0.25f;
    gauge.root->SetHidden(true);
    // Emptied in each round, so that entry 0 can only be the request made by this hit.
    hud_.voiceRequests.Clear();
    battles_.ApplyScriptAttack(healer, target, 0, 0);
    EXPECT_EQ(StatusOf(target).hp, c.hpAfter);
    // This one has to stop the test on failure, because the checks below read the first request.
    ASSERT_EQ(hud_.voiceRequests.IsEmpty(), !c.voice);
    if (c.voice) {
      const tenvo::battle::Hud::VoiceRequest& request = hud_.voiceRequests[0];
      EXPECT_EQ(request.type, 11);
      // The healed chara is the one who speaks, and the healer is passed as the other by its id,
      // 1. The flag tells an ordinary thank-you from a rally.
      EXPECT_EQ(request.actor, target->actor);
      EXPECT_EQ(request.otherChrId, 1);
      EXPECT_EQ(request.flag, c.rallied);
    }
    // The gauge comes up at once, without finishing the fade, and both markers go, also in the
    // rows that request no voice.
    EXPECT_FLOAT_EQ(gauge.root->alpha.current, 1.0f);
    EXPECT_TRUE(gauge.IsShown());
    EXPECT_TRUE(gauge.sideMarker->IsHidden());
    EXPECT_TRUE(gauge.backMarker->IsHidden());
    // The skill dies with this round, so the pointer to it is dropped first. Removing the charas
    // lets the next round use the ids 1 and 2 again.
    healer->currentSkill = nullptr;
    battles_.RemoveAllCharas();
  }
}

TEST_F(ScriptAttackTest, AHitFromBehindCountsTheTacticalBonusOnlyForThePlayerSide) {
  struct Case {
    const char* what;
    uint32_t attackerKind;
    uint32_t letters;
    uint32_t managerFlags;
    uint32_t counted;
  };
  // Letter 0x2 marks a hit from behind and 0x4 one from the side; both count for the party. No
  // letter, a monster as the attacker, or the manager flag each keep the count at 0.
  const Case cases[] = {
      {"the party from behind", kParty, 0x2, 0, 1},
      {"the party from the side", kParty, 0x4, 0, 1},
      {"the party from the front", kParty, 0, 0, 0},
      {"a monster from behind", kMonster, 0x2, 0, 0},
      {"bonuses switched off", kParty, 0x2, Manager::kFlagNoTacticalBonus, 0},
  };
  LoadTable(tenvo::datatable::kHolderBattleSys, tactical_bonus_test::kSection, tactical_bonus_test::kRowSize,
            tactical_bonus_test::Rows());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tenvo::savedata::Manager* save = tenvo::savedata::Manager::GetInstance();
    ASSERT_NE(save, nullptr);
    // The save data outlives a round, so the counter is put back to 0; otherwise the second row
    // would read 2.
    save->tacticalBonuses[9].times = 0;
    battles_.flags = c.managerFlags;
    Chara* attacker = MakeActing(1, c.attackerKind == kParty ? "Hero" : "Mob", c.attackerKind);
    // The target is always taken from the side opposing the attacker, so the rows differ in who
    // attacks and not in whether the hit is a hostile one.
    Chara* target = MakeActing(2, c.attackerKind == kParty ? "Mob" : "Hero", c.attackerKind == kParty ? kMonster : kParty);
    const tenvo::datatable::SkillParam skill = SkillOf(tenvo::battle::Object::kEffectFixedDamage, 10, c.letters);
    attacker->currentSkill = &skill;
    battles_.ApplyScriptAttack(attacker, target, 0, 0);
    // Fixed damage takes 100 to 90 in each row: the tactical bonus is counted in the save data but
    // does not change the damage.
    EXPECT_EQ(StatusOf(target).hp, 90);
    EXPECT_EQ(save->tacticalBonuses[9].times, c.counted);
    attacker->currentSkill = nullptr;
    battles_.RemoveAllCharas();
  }
  battles_.flags = 0;
}

TEST_F(ScriptAttackTest, AHitThatStunsRunsTheCriticalStagingUnlessTheBraveAttackRuns) {
  constexpr uint32_t kInstantStunFlag = 73;
  tenvo::scenario::SetFlag(kInstantStunFlag);
  for (const bool braveRunning : {false, true}) {
    SCOPED_TRACE(braveRunning);
    Chara* attacker = MakeActing(1, "Hero", kParty);
    Chara* target = MakeActing(2, "Mob", kMonster);
    // The hit takes 10, a tenth of the maximum HP, against a threshold of 10. The target is
    // therefore stunned in both rounds, and only the staging depends on the brave attack.
    StatusOf(target).stunThreshold = 10.0f;
    const tenvo::datatable::SkillParam skill = SkillOf(20, 10);  // a tenth of the maximum HP
    attacker->currentSkill = &skill;
    brave_.active = braveRunning;
    // A fresh capture for each round, so that a message logged in the first round cannot be found
    // in the second.
    test::OutputCapture capture;
    battles_.ApplyScriptAttack(attacker, target, 0, 0);
    EXPECT_GT(StatusOf(target).stunTurns, 0);
    // No script defines the staging here, so its run is refused and logged.
    EXPECT_EQ(capture.StandardOutput().find("スクリプト関数名が不正 (btlcom.AttackCritical)") != std::string::npos,
              !braveRunning);
    brave_.active = false;
    attacker->currentSkill = nullptr;
    battles_.RemoveAllCharas();
  }
}

TEST_F(ScriptAttackTest, WithoutASkillNothingLandsButTheGaugeStillComesIntoSight) {
  Chara* attacker = MakeActing(1, "Hero", kParty);
  Chara* target = MakeActing(2, "Mob", kMonster);
  // Shown without kShow the gauge is out of sight, so the check below can only pass if the call
  // brings it back although no skill lands.
  target->hpGauge->Show(0, 0.0f);
  battles_.ApplyScriptAttack(attacker, target, 0, 0);
  EXPECT_EQ(StatusOf(target).hp, 100);
  EXPECT_TRUE(target->hpGauge->IsShown());
  // A missing attacker or target has to be tolerated; there is no result to check.
  battles_.ApplyScriptAttack(nullptr, target, 0, 0);
  battles_.ApplyScriptAttack(attacker, nullptr, 0, 0);
}

class ScriptStagingTest : public battleflow_test::TurnFixture {};

TEST_F(ScriptStagingTest, TheCameraIsKeptAndGivenBackAtOnceAndTheHudFadesOutAndIn) {
  tenvo::camera::CameraData record;
  tenvo::fieldmap::CameraController field;
  // The battle camera drives the field camera, which works on this record. All three are locals,
  // so battles_.camera is cleared at the end of the test before they go.
  field.data = &record;
  tenvo::battle::CameraController camera;
  camera.camera = &field;
  battles_.camera = &camera;
  record.yaw.Set(vmath::Quat::RotationY(0.5f));
  record.distance.Set(7.0f);
  record.fov.Set(0.8f);

  Manager::StagingView saved;
  // Begin copies the present view into the caller's struct and starts the HUD fade. The same
  // struct has to be handed to the matching End, which reads the view back from it.
  battles_.BeginScriptStaging(Manager::kStagingCamera | Manager::kStagingMark, &saved);
  EXPECT_NEAR(saved.angles.y, 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(saved.distance, 7.0f);
  EXPECT_FLOAT_EQ(saved.fov, 0.8f);
  for (const vrx::Tween<float>& fade : hud_.fades) {
    EXPECT_FLOAT_EQ(fade.target, 0.0f);
    EXPECT_FLOAT_EQ(fade.duration, Manager::kStagingHudFadeTime);
    // Eased in and out (easing 3): a quarter of the way it has gone 0.146 of the fade.
    EXPECT_EQ(fade.easing, vrx::kEasingCosineInOut);
    // A copy is advanced, so the HUD's own fades stay where they are for the checks that follow.
    vrx::Tween<float> sampled = fade;
    sampled.Update(Manager::kStagingHudFadeTime * 0.25f);
    // The cosine easing at a quarter gives (1 - cos(45 degrees)) / 2 = 0.1464466, where a linear
    // fade would have gone 0.25.
    EXPECT_NEAR(sampled.current, fade.start - (fade.start - fade.target) * 0.1464466f, 1e-4f);
  }

  // The staging turns and pulls the camera away; its end puts the view back at once.
  field.Rotate(vmath::Vector3(0.0f, 2.0f, 0.0f), 0.0f, 0);
  // A time of 0 makes the change take effect at once, so the view really differs from the saved
  // one before the staging ends.
  field.SetDistance(20.0f, 0.0f, 0);
  field.SetFov(0.3f, 0.0f, 0);
  battles_.EndScriptStaging(Manager::kStagingCamera | Manager::kStagingMark, &saved);
  EXPECT_NEAR(field.GetEulerAngles().y, 0.5f, 1e-5f);
  // The current values are compared, not the targets: a camera still easing back to the saved view
  // would fail here. The HUD is different, and only its targets have to be 1 again.
  EXPECT_FLOAT_EQ(record.distance.current, 7.0f);
  EXPECT_FLOAT_EQ(record.fov.current, 0.8f);
  for (const vrx::Tween<float>& fade : hud_.fades) EXPECT_FLOAT_EQ(fade.target, 1.0f);

  // While the brave attack shows, the HUD stays faded; without the camera flag the view stays.
  tenvo::battle::BraveAttack brave;
  brave.active = true;
  battles_.braveAttack = &brave;
  battles_.BeginScriptStaging(Manager::kStagingMark, &saved);
  field.SetDistance(20.0f, 0.0f, 0);
  battles_.EndScriptStaging(Manager::kStagingMark, &saved);
  // Begin set the targets to 0 and End has to leave them there, since the running brave attack
  // still wants the HUD out of the way.
  for (const vrx::Tween<float>& fade : hud_.fades) EXPECT_FLOAT_EQ(fade.target, 0.0f);
  EXPECT_FLOAT_EQ(record.distance.current, 20.0f);
  battles_.braveAttack = nullptr;
  battles_.camera = nullptr;
}

TEST_F(ScriptStagingTest, ThePoolHasSeventySlotsWhoseSelectionAnswersItsGroupCode) {
  Chara* chara = MakeTurnTaker(1, kParty, 1.0f);
  Chara* other = MakeTurnTaker(2, kMonster, 1.0f);
  ASSERT_NE(battles_.charaUi, nullptr);
  EXPECT_EQ(battles_.charaUi->FindOf(chara), &battles_.charaUi->slots[0]);
  ASSERT_EQ(chara->scriptSelection, &battles_.charaUi->slots[0].selection);
  // The other chara is added before the owner, so the order of the resolved group shows that it
  // was read from this list and not gathered from the battle.
  chara->scriptSelection->charas.Add(other);
  chara->scriptSelection->charas.Add(chara);
  tenvo::battle::ScriptCommand::ActorGroup group;
  // Code 0xFFE2 stands for the selection of the actor that asks, so the answer depends on the
  // first argument.
  ASSERT_TRUE(tenvo::battle::ScriptCommand::ResolveActorGroup(chara->actor, 0xFFE2, group));
  ASSERT_EQ(group.GetCount(), 2u);
  EXPECT_EQ(group[0], other->actor);
  EXPECT_EQ(group[1], chara->actor);
  // A released chara's slot serves the next chara with an empty selection.
  battles_.RemoveAllCharas();
  EXPECT_EQ(battles_.charaUi->FindOf(chara), nullptr);
  // The new chara gets slot 0 again. Its list has to be emptied on the way, or it would start with
  // the two charas selected by the previous owner.
  Chara* next = MakeTurnTaker(3, kParty, 1.0f);
  EXPECT_EQ(next->scriptSelection, &battles_.charaUi->slots[0].selection);
  EXPECT_TRUE(next->scriptSelection->charas.IsEmpty());
  // Making the pool again keeps the one there is.
  tenvo::battle::CharaUiPool* pool = battles_.charaUi;
  // A second call reports success and leaves the pointer alone, so the slots that charas already
  // point into stay valid.
  EXPECT_TRUE(battles_.CreateCharaUiPool());
  EXPECT_EQ(battles_.charaUi, pool);
}

}  // namespace
}  // namespace battleflow_manager_script_test
