// The character group's footstep triggers and overhead markers on bench charas: a trigger kept
// once that sounds once per loop of a walk and goes with another clip; markers that replace each
// other, a marker wait that lasts while a marker shows and ends at once without one; and the event
// marker that the second talk function hides.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_animation_controller.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/model_instance.h"
#include "core/ui/ui_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_scene.h"
#include "datatable/world/datatable_sound.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/field/chara_fixture.h"
#include "tenvo/support/ui/chara_icon_layout.h"
#include "tenvo/support/script_command_fixture.h"
#include "ui/manager/ui_chara_icon.h"
#include "ui/manager/ui_manager.h"

namespace script_command_chr_marker_test {
namespace {

using tenvo::chara::Actor;
using tenvo::script::CommandChr;
using tenvo::ui::CharaIcon;

constexpr uint32_t kWalker = 1;
constexpr uint32_t kOther = 2;
// The ground material the bench's floor is given and the footstep sound of its set 0.
constexpr int32_t kMaterial = 7;
constexpr int32_t kStepSound = 101;

class ChrMarkerCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    framework_ = std::make_unique<vrx::ui::Manager>();
    vrx::ui::Manager::SetInstance(framework_.get());
    gameUi_ = std::make_unique<tenvo::ui::Manager>();
    tenvo::ui::Manager::SetInstance(gameUi_.get());
    chara_icon_layout::RegisterMarkerLayouts(*framework_);
    Make({{.chrId = kWalker}, {.chrId = kOther, .position = {3.0f, 0.0f, 0.0f}}});
    ClearLog();
  }
  void TearDown() override {
    tenvo::ui::Manager::SetInstance(nullptr);
    gameUi_.reset();
    vrx::ui::Manager::SetInstance(nullptr);
    framework_.reset();
    CharaCommandFixture::TearDown();
  }

  // Frames of the bench with the UI's layouts and markers stepped first.
  void UiFrames(int count) {
    for (int i = 0; i < count; ++i) {
      framework_->Update(field_bench::kFrame);
      gameUi_->UpdateCharaIcons(field_bench::kFrame);
      Frames(1);
    }
  }
  // The chara's markers that are still opening or shown.
  std::vector<const CharaIcon*> LiveMarkers(uint32_t chrId) const {
    std::vector<const CharaIcon*> live;
    for (const CharaIcon* icon : gameUi_->GetCharaIcons()) {
      if (icon->chrId == chrId && icon->IsActive()) live.push_back(icon);
    }
    return live;
  }
  // The floor sounds kStepSound under every foot; the walker plays a one-second walk in a loop.
  void WalkOnSoundingFloor() {
    LoadRows(tenvo::datatable::kHolderSE, "SETableData", sizeof(tenvo::datatable::SETableData),
             {table_test::Row().U32(0, kStepSound).Str(8, "se_" + std::to_string(kStepSound))});
    LoadRows(tenvo::datatable::kHolderCollisionInfo, "CollisionFootStepInfo",
             sizeof(tenvo::datatable::CollisionFootStepInfo),
             {table_test::Row().I32(0, kMaterial).I32(4, 0).Str(8, std::to_string(kStepSound)).I32(16, 1)});
    Actor& walker = Chara(kWalker);
    float height = 0.0f;
    walker.ProbeGround(walker.GetTransform()->position, &height, 1.0f, &walker.groundHit);
    ASSERT_NE(walker.groundHit.groundCollider, nullptr);
    walker.groundHit.groundCollider->attribute = kMaterial;
    for (const char* clip : {"anim_walk", "anim_run"}) chara_test::WriteClipFile(clip, 1.0f);
    ASSERT_GE(walker.AddClip(0, "anim_walk", "AniWalk", "", "", true), 0);
    ASSERT_GE(walker.AddClip(0, "anim_run", "AniRun", "", "", true), 0);
    ASSERT_TRUE(walker.animationController->Play("AniWalk", 0.0f, tenvo::AnimationController::kPlayLoop, 0, true));
  }

  std::unique_ptr<vrx::ui::Manager> framework_;
  std::unique_ptr<tenvo::ui::Manager> gameUi_;
};

// The same trigger added twice is kept once; at frame 10 of a looping one-second walk it sounds
// once a loop; another clip in the slot takes the triggers away at the next frame; a bad slot is
// logged and keeps none.
TEST_F(ChrMarkerCommandTest, FootstepTriggersSoundOncePerLoopAndGoWithTheirClip) {
  WalkOnSoundingFloor();
  Actor& walker = Chara(kWalker);
  const std::vector<std::string> trigger = {"1", "10", "0", "\"\"", "1", "0"};
  Start(CommandChr::kAddFootstep, trigger);
  Start(CommandChr::kAddFootstep, trigger);
  ASSERT_EQ(walker.animationEvents.GetCount(), 1u);
  EXPECT_EQ(walker.animationEvents[0].node, walker.modelInstance->GetRoot());
  ClearSoundEffects();
  Frames(125);  // two loops and a little, at 60 frames a second
  EXPECT_EQ(SoundEffects(), (std::vector<int32_t>{kStepSound, kStepSound}));

  ASSERT_TRUE(walker.animationController->Play("AniRun", 0.0f, 0, 0, true));
  Frames(1);
  EXPECT_TRUE(walker.animationEvents.IsEmpty());

  Start(CommandChr::kAddFootstep, {"1", "10", "9", "\"\"", "1", "0"});
  EXPECT_TRUE(walker.animationEvents.IsEmpty());
  EXPECT_NE(LogText().find("アニメスロット番号が不正(9)"), std::string::npos);
  Start(CommandChr::kAddFootstep, trigger);
  Start(CommandChr::kClearFootsteps, {"1"});
  EXPECT_TRUE(walker.animationEvents.IsEmpty());
}

// A second marker replaces the first, also when the script asks for the portrait-screen bit, which
// the command never passes on.
TEST_F(ChrMarkerCommandTest, ASecondMarkerReplacesTheFirst) {
  Start(CommandChr::kShowMarker, {"26", "2", "0.0", "0.5", "0.0", "1.0", "2"});
  ASSERT_EQ(LiveMarkers(kOther).size(), 1u);
  Start(CommandChr::kShowMarker, {"27", "2", "0.0", "0.5", "0.0", "1.0", "6"});
  const std::vector<const CharaIcon*> live = LiveMarkers(kOther);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0]->iconId, 27);
  EXPECT_FALSE(live[0]->secondary);
  EXPECT_TRUE(LiveMarkers(kWalker).empty());
}

// The wait returns at once without markers and for an id that names nobody; with a marker it
// lasts until the marker has run its course, and ends there.
TEST_F(ChrMarkerCommandTest, TheMarkerWaitLastsWhileAMarkerIsBusy) {
  EXPECT_TRUE(Finished(Start(CommandChr::kWaitMarkers, {"2"})));
  EXPECT_TRUE(Finished(Start(CommandChr::kWaitMarkers, {"999"})));
  Start(CommandChr::kShowMarker, {"26", "2", "0.0", "0.5", "0.0", "1.0", "2"});
  tenvo::script::Thread* wait = Start(CommandChr::kWaitMarkers, {"2"});
  EXPECT_TRUE(Waiting(wait));
  UiFrames(10);
  EXPECT_TRUE(Waiting(wait));
  for (int i = 0; i < 120 && !Finished(wait); ++i) UiFrames(1);
  EXPECT_TRUE(Finished(wait));
  EXPECT_TRUE(LiveMarkers(kOther).empty());
}

// While the second talk function is set the chara shows no event marker; setting the talk
// function alone empties it, and the marker shows again.
TEST_F(ChrMarkerCommandTest, TheEventMarkerShowsAgainWithoutTheSecondTalkFunction) {
  Actor& npc = Chara(kOther);
  Start(CommandChr::kSetTalkFunction, {"2", "\"npc.Talk\"", "\"npc.Second\""});
  npc.UpdateEventMarker();
  EXPECT_EQ(npc.eventMarker, nullptr);
  Start(CommandChr::kSetTalkFunction, {"2", "\"npc.Talk\""});
  npc.UpdateEventMarker();
  EXPECT_NE(npc.eventMarker, nullptr);
}

}  // namespace
}  // namespace script_command_chr_marker_test
