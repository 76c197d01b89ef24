// The battle HUD's gauges over a HUD record with the sample HP gauge layout: the pinch warning's
// levels, alphas and announcements, the plate watcher's swing as the plates read it, the pool of
// 16 field gauges running out and freed by an actor's release, and the field gauges bound to the
// monsters near the leader, shown while they fight, faded under the target cursor and bound at
// once when a turn battle no script started ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/combat/battle_object.h"
#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/hud/battleflow_hud_plates.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "support/output_capture.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"

namespace battleflow_hud_gauges_test {
namespace {

using tenvo::battle::HPGauge;
using tenvo::battle::Hud;

// The field monsters of the gauge tests: tokens the battle's lists hold, each answered through
// the monster link by the chara and engagement the test set.
struct FieldMonsters {
  static constexpr uint32_t kCount = Hud::kHpGaugeCount + 1;
  int tokens[kCount] = {};
  tenvo::chara::Actor charas[kCount];
  std::unique_ptr<tenvo::battle::Object> objects[kCount];
  bool engaging[kCount] = {};
  tenvo::battle::Status status;
};
FieldMonsters* gMonsters = nullptr;

uint32_t IndexOf(const tenvo::fieldmap::monster::Monster* monster) {
  return static_cast<uint32_t>(reinterpret_cast<const int*>(monster) - gMonsters->tokens);
}

tenvo::fieldmap::monster::Monster* Listed(uint32_t i) {
  return reinterpret_cast<tenvo::fieldmap::monster::Monster*>(&gMonsters->tokens[i]);
}

const tenvo::battle::FieldMonsterLink kMonsterLink = [] {
  tenvo::battle::FieldMonsterLink link;
  link.monsterChara = [](const tenvo::fieldmap::monster::Monster* monster) -> const tenvo::chara::Actor* {
    return &gMonsters->charas[IndexOf(monster)];
  };
  link.monsterObject = [](tenvo::fieldmap::monster::Monster* monster) -> tenvo::battle::Object* {
    return gMonsters->objects[IndexOf(monster)].get();
  };
  link.monsterState = [](const tenvo::fieldmap::monster::Monster*) -> uint32_t {
    return tenvo::battle::FieldMonsterLink::kActive | tenvo::battle::FieldMonsterLink::kTargetable;
  };
  link.monsterFacts = [](const tenvo::fieldmap::monster::Monster* monster) {
    tenvo::battle::FieldMonsterFacts facts;
    facts.engaging = gMonsters->engaging[IndexOf(monster)];
    return facts;
  };
  return link;
}();

constexpr char kPinchMissing[] = "スクリプト関数名が不正 (btlcom.AniBtlPinchEffect)";

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class HudGaugesTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "btl_hp_gauge", HPGauge::kLayoutId, &error)) << error;
    pinch_ = std::make_unique<vrx::ui::NullItem>();
    hud_.pinchItem = pinch_.get();
    // As the HUD's reset leaves it.
    pinch_->SetHidden(true);
    pinch_->alpha.Set(0.0f);
    leaderStatus_.hp = leaderStatus_.maxHp = 100;
    leader_.kind = tenvo::chara::kCharaKindPlayer;
    leaderObject_ = std::make_unique<tenvo::battle::Object>(&leaderStatus_, &leader_);
    leader_.battleObject = leaderObject_.get();
    field_.player.chara = &leader_;
  }
  void DestroyGameObjects() override {
    if (gMonsters != nullptr) {
      tenvo::battle::InstallFieldMonsterLink(nullptr);
      battles_.monsterAreas.Clear();
      for (tenvo::chara::Actor& chara : gMonsters->charas) chara.battleObject = nullptr;
      battles_.targetCursor.target = nullptr;
      delete battles_.fieldBattle;
      battles_.fieldBattle = nullptr;
      delete gMonsters;
      gMonsters = nullptr;
    }
    for (uint32_t i = 0; i < hud_.hpGaugeCount; ++i) delete hud_.hpGauges[i];
    hud_.hpGaugeCount = 0;
    field_.player.chara = nullptr;
    leader_.battleObject = nullptr;
    battles_.hud = nullptr;
  }
  void MakeGauges() {
    battles_.hud = &hud_;
    for (uint32_t i = 0; i < Hud::kHpGaugeCount; ++i) {
      hud_.hpGauges[i] = new HPGauge();
      ASSERT_TRUE(hud_.hpGauges[i]->Create());
      hud_.hpGaugeCount = i + 1;
    }
  }
  // `count` field monsters of 80 HP in one group, standing `distance` from the leader along x;
  // the engaged ones fill the field battle's slots.
  void PlaceMonsters(uint32_t count, float distance) {
    gMonsters = new FieldMonsters();
    gMonsters->status.hp = gMonsters->status.maxHp = 80;
    tenvo::battle::InstallFieldMonsterLink(&kMonsterLink);
    battles_.fieldBattle = new tenvo::battle::FieldBattle;
    battles_.monsterAreas.PushBack(tenvo::battle::MonsterAreaRecord{});
    for (uint32_t i = 0; i < count; ++i) {
      tenvo::chara::Actor& chara = gMonsters->charas[i];
      chara.kind = tenvo::chara::kCharaKindMonster;
      gMonsters->objects[i] = std::make_unique<tenvo::battle::Object>(&gMonsters->status, &chara);
      chara.battleObject = gMonsters->objects[i].get();
      chara.GetTransform()->position = vmath::Vector3(distance, 0.0f, 0.0f);
      battles_.monsterAreas[0].monsters.PushBack(Listed(i));
    }
  }
  void Engage(uint32_t i) {
    gMonsters->engaging[i] = true;
    tenvo::battle::FieldBattle::Combatant& slot = battles_.fieldBattle->combatants[0];
    slot.monster = Listed(i);
    slot.actor = &gMonsters->charas[i];
  }
  HPGauge* GaugeOf(const tenvo::chara::Actor* chara) const {
    for (uint32_t i = 0; i < hud_.hpGaugeCount; ++i) {
      if (hud_.hpGauges[i]->chara == chara) return hud_.hpGauges[i];
    }
    return nullptr;
  }
  // One HUD frame of the field gauges: binding and showing, the gauges' own step, then the UI's
  // (which runs the fades).
  void GaugeFrame(float dt) {
    hud_.UpdateFieldGauges();
    for (uint32_t i = 0; i < hud_.hpGaugeCount; ++i) {
      if (hud_.hpGauges[i]->chara != nullptr && hud_.hpGauges[i]->IsShown()) hud_.hpGauges[i]->Update(dt);
    }
    ui_->Update(dt);
  }

  // The pinch step at `hp` of 100, its fade run out.
  void PinchAt(int32_t hp) {
    leaderStatus_.hp = hp;
    hud_.UpdatePinch(false);
    pinch_->alpha.Update(1.0f);
  }

  std::unique_ptr<vrx::ui::NullItem> pinch_;
  tenvo::battle::Status leaderStatus_;
  tenvo::chara::Actor leader_;
  std::unique_ptr<tenvo::battle::Object> leaderObject_;
  Hud hud_;
};

TEST_F(HudGaugesTest, ThePinchWarningRisesWithLowHpAndAnnouncesOnlyUpwardOrDownToLow) {
  struct Step {
    int32_t hp;
    int32_t level;
    bool shown;
    float alpha;
    bool announced;
  };
  const Step steps[] = {
      {41, 0, false, 0.0f, false},  {40, 1, true, 0.5f, true},  {20, 2, true, 0.75f, true},
      {40, 1, true, 0.5f, true},    {41, 0, true, 0.0f, false}, {41, 0, false, 0.0f, false},
  };
  test::OutputCapture capture;
  size_t announced = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.hp);
    PinchAt(step.hp);
    EXPECT_EQ(hud_.pinchLevel, step.level);
    EXPECT_EQ(!pinch_->IsHidden(), step.shown);
    EXPECT_FLOAT_EQ(pinch_->alpha.current, step.alpha);
    // No script defines the hook here: each announcement is refused and logged, the level kept.
    const size_t now = Count(capture.StandardOutput() + capture.Debugger(), kPinchMissing);
    EXPECT_EQ(now > announced, step.announced);
    announced = now;
  }
  // A maximum of 0 reads as full HP; a forced update warns at once.
  leaderStatus_.maxHp = 0;
  PinchAt(0);
  EXPECT_EQ(hud_.pinchLevel, 0);
  leaderStatus_.maxHp = 100;
  leaderStatus_.hp = 100;
  hud_.UpdatePinch(true);
  EXPECT_EQ(hud_.pinchLevel, 2);
}

TEST_F(HudGaugesTest, WithNothingChangingThePlatesSwingBetweenShieldAndHpEveryTwoSeconds) {
  battles_.hud = &hud_;
  float sum = 0.0f;
  int phase = -1;
  int swings = 0;
  for (int frame = 1; frame <= 100; ++frame) {  // 10 s at 0.1 s
    hud_.StepPlateWatcher(0.1f);
    const float share = tenvo::battle::PlateWorld::Read().shieldShare;
    sum += share;
    const int now = share >= 1.0f ? 1 : (share <= 0.0f ? 0 : phase);
    if (now != phase) {
      if (phase != -1) ++swings;
      phase = now;
    }
    // Shield at 1.5 s, HP at 3.5 s, shield again at 5.5 s.
    if (frame == 15 || frame == 35 || frame == 55) {
      EXPECT_FLOAT_EQ(share, frame == 35 ? 0.0f : 1.0f) << frame;
    }
  }
  EXPECT_GE(swings, 4);
  EXPECT_GT(sum, 0.0f);
}

TEST_F(HudGaugesTest, SixteenFieldGaugesServeSixteenMonstersUntilOneIsReleased) {
  battles_.hud = &hud_;
  for (uint32_t i = 0; i < Hud::kHpGaugeCount; ++i) {
    hud_.hpGauges[i] = new HPGauge();
    ASSERT_TRUE(hud_.hpGauges[i]->Create());
    hud_.hpGaugeCount = i + 1;
  }
  tenvo::battle::Status status;
  status.hp = status.maxHp = 80;
  tenvo::chara::Actor monsters[Hud::kHpGaugeCount + 1];
  std::unique_ptr<tenvo::battle::Object> objects[Hud::kHpGaugeCount + 1];
  for (uint32_t i = 0; i <= Hud::kHpGaugeCount; ++i) {
    monsters[i].kind = tenvo::chara::kCharaKindMonster;
    objects[i] = std::make_unique<tenvo::battle::Object>(&status, &monsters[i]);
    monsters[i].battleObject = objects[i].get();
  }
  auto gaugeOf = [this](const tenvo::chara::Actor* chara) -> HPGauge* {
    for (uint32_t i = 0; i < hud_.hpGaugeCount; ++i) {
      if (hud_.hpGauges[i]->chara == chara) return hud_.hpGauges[i];
    }
    return nullptr;
  };
  for (uint32_t i = 0; i < Hud::kHpGaugeCount; ++i) hud_.ShowFieldGauge(&monsters[i]);
  HPGauge* first = gaugeOf(&monsters[0]);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsShown());
  EXPECT_FLOAT_EQ(first->hideTimer, 1.25f);
  EXPECT_FLOAT_EQ(first->GetHpTarget(), 80.0f);
  hud_.ShowFieldGauge(&monsters[Hud::kHpGaugeCount]);
  EXPECT_EQ(gaugeOf(&monsters[Hud::kHpGaugeCount]), nullptr);
  // The first monster's chara goes: its gauge is free for the last one.
  hud_.ForgetActorWidgets(&monsters[0]);
  EXPECT_EQ(gaugeOf(&monsters[0]), nullptr);
  hud_.ShowFieldGauge(&monsters[Hud::kHpGaugeCount]);
  EXPECT_EQ(gaugeOf(&monsters[Hud::kHpGaugeCount]), first);
  for (tenvo::chara::Actor& monster : monsters) monster.battleObject = nullptr;
  for (uint32_t i = 0; i < hud_.hpGaugeCount; ++i) hud_.hpGauges[i]->Clear();
}

TEST_F(HudGaugesTest, AMonsterJustInsideFiftyIsBoundHiddenAndShownOnlyOnceItFights) {
  MakeGauges();
  struct Case {
    float distance;
    bool bound;
  };
  for (const Case& c : {Case{49.9f, true}, Case{50.0f, false}}) {
    SCOPED_TRACE(c.distance);
    PlaceMonsters(1, c.distance);
    const tenvo::chara::Actor* monster = &gMonsters->charas[0];
    for (int frame = 0; frame < 3; ++frame) GaugeFrame(0.1f);
    HPGauge* gauge = GaugeOf(monster);
    EXPECT_EQ(gauge != nullptr, c.bound);
    if (gauge != nullptr) {
      EXPECT_FALSE(gauge->IsShown());
      EXPECT_FLOAT_EQ(gauge->GetHpTarget(), 80.0f);
      Engage(0);
      GaugeFrame(0.1f);
      EXPECT_EQ(GaugeOf(monster), gauge);
      EXPECT_TRUE(gauge->IsShown());
    }
    DestroyGameObjects();
    MakeGauges();
  }
}

// Leaving a turn battle binds the near monsters' gauges at once, unless a script started it.
TEST_F(HudGaugesTest, LeavingATurnBattleBindsTheNearMonstersGaugesUnlessAScriptStartedIt) {
  MakeGauges();
  PlaceMonsters(1, 10.0f);
  const tenvo::chara::Actor* monster = &gMonsters->charas[0];
  battles_.startFlags = tenvo::battle::TurnBattleStartFlag::kEventBattle;
  hud_.EndTurnBattle(0);
  EXPECT_EQ(GaugeOf(monster), nullptr);
  battles_.startFlags = tenvo::battle::TurnBattleStartFlag::kTouch;
  hud_.EndTurnBattle(0);
  EXPECT_NE(GaugeOf(monster), nullptr);
  battles_.startFlags = 0;
}

TEST_F(HudGaugesTest, TheSeventeenthNearMonsterWaitsForAGaugeUntilOneIsLetGo) {
  MakeGauges();
  PlaceMonsters(FieldMonsters::kCount, 10.0f);
  GaugeFrame(0.1f);
  const tenvo::chara::Actor* last = &gMonsters->charas[FieldMonsters::kCount - 1];
  for (uint32_t i = 0; i + 1 < FieldMonsters::kCount; ++i) EXPECT_NE(GaugeOf(&gMonsters->charas[i]), nullptr) << i;
  // Further frames do not hand a hidden gauge from one near monster to another.
  GaugeFrame(0.1f);
  EXPECT_EQ(GaugeOf(last), nullptr);
  HPGauge* first = GaugeOf(&gMonsters->charas[0]);
  // The first walks away: its gauge goes free and the last one takes it in the same frame.
  gMonsters->charas[0].GetTransform()->position = vmath::Vector3(80.0f, 0.0f, 0.0f);
  GaugeFrame(0.1f);
  EXPECT_EQ(GaugeOf(&gMonsters->charas[0]), nullptr);
  EXPECT_EQ(GaugeOf(last), first);
}

TEST_F(HudGaugesTest, TheTargetedMonstersGaugeFadesOutAndReturnsWhenTheCursorLeaves) {
  MakeGauges();
  PlaceMonsters(1, 5.0f);
  tenvo::chara::Actor* monster = &gMonsters->charas[0];
  Engage(0);
  GaugeFrame(0.1f);
  GaugeFrame(0.2f);
  HPGauge* gauge = GaugeOf(monster);
  ASSERT_NE(gauge, nullptr);
  ASSERT_TRUE(gauge->IsShown());
  EXPECT_FLOAT_EQ(gauge->root->alpha.current, 1.0f);
  battles_.targetCursor.target = monster;
  GaugeFrame(0.1f);
  EXPECT_FLOAT_EQ(gauge->root->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(gauge->root->alpha.duration, 0.2f);
  EXPECT_NEAR(gauge->root->alpha.current, 0.5f, 1e-4f);
  GaugeFrame(0.1f);
  GaugeFrame(0.1f);
  EXPECT_FLOAT_EQ(gauge->root->alpha.current, 0.0f);
  EXPECT_FALSE(gauge->IsShown());
  // Still targeted and fighting: it stays faded.
  GaugeFrame(0.1f);
  EXPECT_FALSE(gauge->IsShown());
  battles_.targetCursor.target = nullptr;
  GaugeFrame(0.1f);
  ASSERT_EQ(GaugeOf(monster), gauge);
  EXPECT_TRUE(gauge->IsShown());
  EXPECT_FLOAT_EQ(gauge->root->alpha.target, 1.0f);
}

}  // namespace
}  // namespace battleflow_hud_gauges_test
