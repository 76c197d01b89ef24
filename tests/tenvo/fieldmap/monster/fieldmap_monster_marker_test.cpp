// The engagement line of a field monster: shown with its sound when the monster takes a
// combatant slot, faded out after its hold, restarted by a fresh press of the line key and faded
// back in while the key is held, and stopped at once outside free play.
#include "fieldmap/monster/fieldmap_monster_marker.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/vfx/vfx_manager.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "chara/model/chara_effect_controller.h"
#include "scenario/scenario_event_kind_link.h"
#include "tenvo/support/field/field_bench.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "savedata/savedata_manager.h"

namespace fieldmap_monster_marker_test {
namespace {

using tenvo::fieldmap::MonsterMarker;
using tenvo::fieldmap::monster::Monster;

constexpr uint32_t kLeaderId = 1;
constexpr uint32_t kMonsterId = 30;
constexpr float kFrame = field_bench::kFrame;

uint32_t gEventKind = 0;
const tenvo::eventlink::Hooks kEventHooks = {[](const void*) { return gEventKind; }};

class MonsterMarkerTest : public field_bench::FieldBench {
 protected:
  void SetUp() override {
    FieldBench::SetUp();
    ASSERT_TRUE(battles_.Initialize());
    DeclareCharas({{kLeaderId, tenvo::chara::kCharaKindPlayer, {0.0f, 0.0f, 0.0f}, false, false, {}, ""},
                   {kMonsterId, tenvo::chara::kCharaKindMonster, {0.0f, 0.0f, 6.0f}, false, false, {}, ""}});
    LoadFlatMap();
    LoadSoundEffects({MonsterMarker::kSound});
    leader_ = MakeChara(kLeaderId);
    tenvo::chara::Actor* chara = MakeChara(kMonsterId);
    ASSERT_NE(chara, nullptr);
    EnterField();
    field_->player.chara = leader_;
    // The line plays from a bench effect file.
    ASSERT_TRUE(StartBenchEffects(vfx_, 64, {MonsterMarker::kEffectId}));
    monster_ = Monster::NewMonster(chara, nullptr);
    ASSERT_NE(monster_, nullptr);
    marker_ = monster_->marker;
    gEventKind = 0;
    tenvo::eventlink::Install(&gEventKind, &kEventHooks);
  }
  void TearDown() override {
    tenvo::eventlink::Uninstall(&gEventKind);
    battles_.fieldBattle->combatants[0] = {};
    delete monster_;
    field_->effects->ReleaseAll();
    FieldBench::TearDown();
    vrx::vfx::Manager::SetInstance(nullptr);
  }

  void Engage(bool on) { battles_.fieldBattle->combatants[0].monster = on ? monster_ : nullptr; }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) marker_->Update(kFrame);
  }
  const tenvo::EffectController::Instance* Line() const {
    return monster_->chara->effectController->FindInstance(marker_->effectHandle);
  }

  vrx::vfx::Manager vfx_;
  tenvo::chara::Actor* leader_ = nullptr;
  Monster* monster_ = nullptr;
  MonsterMarker* marker_ = nullptr;
};

TEST_F(MonsterMarkerTest, TakingASlotShowsTheLineWithItsSoundForItsHoldThenItFadesOut) {
  Frames(1);
  EXPECT_EQ(marker_->effectHandle, -1);
  ClearSoundEffects();
  Engage(true);
  Frames(1);
  ASSERT_NE(Line(), nullptr);
  EXPECT_TRUE(marker_->engaged);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{MonsterMarker::kSound});
  // Stretched from the leader's chest to the monster, along its own z.
  EXPECT_NEAR(Line()->transform.position.y,
              leader_->GetTransform()->position.y +
                  leader_->statusParam->height * leader_->GetTransform()->scale.y * 0.5f,
              1e-4f);
  EXPECT_GT(Line()->transform.scale.z, 4.0f);
  Frames(106);
  EXPECT_FALSE(marker_->fading);
  Frames(3);
  EXPECT_TRUE(marker_->fading);
  EXPECT_EQ(Line()->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(Line()->alpha.duration, MonsterMarker::kFadeTime);
  // Leaving the field battle keeps the line's record until it is stopped.
  Engage(false);
  Frames(1);
  EXPECT_FALSE(marker_->engaged);
}

TEST_F(MonsterMarkerTest, AFreshPressRestartsAnEngagedLineAndHoldingFadesAFadedLineBackIn) {
  Engage(true);
  Frames(120);
  ASSERT_TRUE(marker_->fadedOnce);
  const int32_t first = marker_->effectHandle;
  ClearSoundEffects();
  field_->player.contactLineHeld = true;
  Frames(1);
  // The press restarts it: a new line, with its sound.
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{MonsterMarker::kSound});
  EXPECT_NE(Line(), nullptr);
  EXPECT_NE(marker_->effectHandle, first);
  // Held, it stays shown, fading in to full.
  Frames(10);
  EXPECT_FALSE(marker_->fading);
  EXPECT_EQ(Line()->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(marker_->holdTime, MonsterMarker::kHoldAfterFadeIn);
  // Released, it fades out shortly after.
  field_->player.contactLineHeld = false;
  Frames(4);
  EXPECT_TRUE(marker_->fading);
}

TEST_F(MonsterMarkerTest, EveryLineStopsAtOnceOutsideFreePlay) {
  int32_t& leaderState = field_->player.states.stack[field_->player.states.depth].current;
  const int32_t freeState = leaderState;
  uint8_t& option = tenvo::savedata::Manager::GetInstance()
                        ->GetSystemData()
                        .body[tenvo::savedata::SystemSaveData::kContactLinesHiddenOffset];
  const struct {
    const char* what;
    int32_t* value;
    int32_t on;
    int32_t off;
  } cases[] = {
      {"combination attack", &leaderState, tenvo::fieldmap::Player::kStateCombiAttackFollow, freeState},
      {"event", reinterpret_cast<int32_t*>(&gEventKind), 1, 0},
  };
  Engage(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frames(1);
    ASSERT_NE(Line(), nullptr);
    *c.value = c.on;
    Frames(1);
    EXPECT_EQ(marker_->effectHandle, -1);
    EXPECT_FALSE(marker_->engaged);
    *c.value = c.off;
  }
  for (bool battle : {true, false}) {
    SCOPED_TRACE(battle ? "turn battle" : "option");
    Frames(1);
    ASSERT_NE(Line(), nullptr);
    (battle ? battles_.turnBattleActive : option) = 1;
    Frames(1);
    EXPECT_EQ(marker_->effectHandle, -1);
    (battle ? battles_.turnBattleActive : option) = 0;
  }
}

}  // namespace
}  // namespace fieldmap_monster_marker_test
