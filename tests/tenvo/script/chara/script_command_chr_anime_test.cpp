// The character group's animation slot commands on a bench chara: bad slots, frame waits in both
// directions, the additive mode's slots, weight fades over injected frames, and the waits that end
// when their clip goes or their chara is frozen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_animation_controller.h"
#include "core/graphics/model/model_animation.h"
#include "core/script/script_value.h"
#include "script/chara/script_command_chr.h"
#include "tenvo/support/field/chara_fixture.h"
#include "tenvo/support/script_command_fixture.h"

namespace script_command_chr_anime_test {
namespace {

using tenvo::chara::Actor;
using tenvo::script::CommandChr;

constexpr uint32_t kChara = 1;

class ChrAnimeCommandTest : public script_test::CharaCommandFixture {
 protected:
  void SetUp() override {
    CharaCommandFixture::SetUp();
    Make({{.chrId = kChara}});
    chara_test::WriteClipFile("anim_a", 1.0f);  // 30 frames
    Chara(kChara).AddClip(0, "anim_a", "A", "", "", true);
    Start(CommandChr::kLoadAnimeClip, {Id(), "\"anim_a\"", "\"A\"", "\"\"", "\"\""});
    capture_.Clear();
  }
  static std::string Id() { return std::to_string(kChara); }
  // Plays "A" in the slot with the flags, blend 0.
  void Play(uint32_t slot, uint32_t flags = 0) {
    Start(CommandChr::kPlayAnimeClip, {Id(), "\"A\"", "0.0", std::to_string(flags), std::to_string(slot)});
  }
  vrx::ModelAnimation::Clip* SlotClip(uint32_t slot) {
    tenvo::AnimationController* controller = Chara(kChara).animationController;
    return controller->GetAnimation()->GetClip(controller->GetClipIndex(slot));
  }
};

// Every getter given slot -1 or the slot count logs the slot message and stores 0.
TEST_F(ChrAnimeCommandTest, BadSlotsAreLoggedAndTheGettersStoreZero) {
  Play(0);
  const uint32_t getters[] = {CommandChr::kGetAnimeFrame, CommandChr::kGetAnimeRate, CommandChr::kGetAnimeSpeed,
                              CommandChr::kGetAnimeLength, CommandChr::kGetAnimeWeight};
  for (const char* slot : {"-1", "5"}) {
    const std::string message = std::string("アニメスロット番号が不正(") + slot + ")\n";
    for (uint32_t index : getters) {
      SCOPED_TRACE(std::to_string(index) + " " + slot);
      const vrx::script::Value result = Result(Start(index, {Id(), slot}));
      EXPECT_TRUE(result.IsFloat());
      EXPECT_EQ(result.GetFloat(), 0.0f);
      EXPECT_EQ(LogText(), message);
      ClearLog();
    }
    EXPECT_EQ(Result(Start(CommandChr::kIsAnimeClipPlaying, {Id(), "\"A\"", slot})).GetInt(), 0);
    EXPECT_EQ(LogText(), message);
    ClearLog();
  }
  EXPECT_EQ(Result(Start(CommandChr::kIsAnimeClipPlaying, {Id(), "\"A\"", "0"})).GetInt(), 1);
  EXPECT_FLOAT_EQ(Result(Start(CommandChr::kGetAnimeLength, {Id(), "0"})).GetFloat(), 1.0f);
  EXPECT_TRUE(Untouched(Start(CommandChr::kGetAnimeFrame, {"0xFFFF", "0"})));
}

// A frame beyond the clip goes on at once; backwards, a frame is reached once the time has fallen
// to it; from the end, a frame larger than the clip means time 0.
TEST_F(ChrAnimeCommandTest, FrameWaitsFollowTheDirectionOfTheClip) {
  Play(0, tenvo::AnimationController::kPlayLoop);
  tenvo::script::Thread* beyond = Start(CommandChr::kWaitAnimeFrame, {Id(), "45.0", "0"});
  EXPECT_TRUE(Finished(beyond));
  EXPECT_EQ(std::string(beyond->GetLastScriptError()),
            "到達不能なフレーム数が指定されています(" + std::string(Chara(kChara).GetDisplayName()) + ", chrid=1)");
  EXPECT_TRUE(Finished(Start(CommandChr::kWaitAnimeFrameFromEnd, {Id(), "90.0", "0"})));

  Start(CommandChr::kSetAnimeFrame, {Id(), "15.0", "0"});
  Start(CommandChr::kSetAnimeSpeed, {Id(), "-1.0", "0"});
  EXPECT_FLOAT_EQ(Result(Start(CommandChr::kGetAnimeSpeed, {Id(), "0"})).GetFloat(), -1.0f);
  EXPECT_TRUE(Finished(Start(CommandChr::kWaitAnimeFrame, {Id(), "20.0", "0"})));
  tenvo::script::Thread* below = Start(CommandChr::kWaitAnimeFrame, {Id(), "10.0", "0"});
  EXPECT_TRUE(Waiting(below));
  Frames(2);
  EXPECT_TRUE(Waiting(below));
  Frames(20);  // a third of a second back from frame 15
  EXPECT_TRUE(Finished(below));
  EXPECT_EQ(LogText(), "");
}

// The additive mode takes slots 0 to 3 only; a weight fade reads half way at half its time.
TEST_F(ChrAnimeCommandTest, AdditiveModesAndWeightFades) {
  Play(4);
  Start(CommandChr::kSetAnimeAdditive, {Id(), "2", "4"});
  EXPECT_EQ(SlotClip(4)->mode, vrx::ModelAnimation::kModeNormal);
  Play(0);
  Start(CommandChr::kSetAnimeAdditive, {Id(), "2", "0"});
  EXPECT_EQ(SlotClip(0)->mode, 2);

  Start(CommandChr::kFadeAnimeWeight, {Id(), "0.0", "0.5", "0"});
  Frames(15);  // 0.25 s
  EXPECT_NEAR(Result(Start(CommandChr::kGetAnimeWeight, {Id(), "0"})).GetFloat(), 0.5f, 1e-4f);
  Start(CommandChr::kFadeAnimeWeight, {Id(), "0.75", "0.0", "0"});
  EXPECT_FLOAT_EQ(Result(Start(CommandChr::kGetAnimeWeight, {Id(), "0"})).GetFloat(), 0.75f);
}

// A play range of no length gives a rate of 0.0; a loop wait waits for the wrap; a frozen chara's
// wait lasts one frame; a wait on a clip that a release frees ends at the next run.
TEST_F(ChrAnimeCommandTest, WaitsEndWhenTheirClipGoesOrTheCharaIsFrozen) {
  Play(0, tenvo::AnimationController::kPlayLoop);
  vrx::ModelAnimation::Clip* clip = SlotClip(0);
  const float start = clip->playStart;
  const float end = clip->playEnd;
  clip->playStart = clip->playEnd = 0.5f;
  const vrx::script::Value rate = Result(Start(CommandChr::kGetAnimeRate, {Id(), "0"}));
  EXPECT_TRUE(rate.IsFloat());
  EXPECT_EQ(rate.GetFloat(), 0.0f);
  clip->playStart = start;
  clip->playEnd = end;

  tenvo::script::Thread* loop = Start(CommandChr::kWaitAnimeLoop, {Id(), "0"});
  Frames(10);
  EXPECT_TRUE(Waiting(loop));
  Frames(60);
  EXPECT_TRUE(Finished(loop));
  // A loop wait on a bad slot (logged), an empty one or a clip that plays once ends: no loop
  // will ever come.
  EXPECT_TRUE(Finished(Start(CommandChr::kWaitAnimeLoop, {Id(), "7"})));
  EXPECT_EQ(LogText(), "アニメスロット番号が不正(7)\n");
  ClearLog();
  EXPECT_TRUE(Finished(Start(CommandChr::kWaitAnimeLoop, {Id(), "3"})));
  Play(2);
  tenvo::script::Thread* once = Start(CommandChr::kWaitAnimeLoop, {Id(), "2"});
  Frames(10);
  EXPECT_TRUE(Waiting(once));
  Frames(60);
  EXPECT_TRUE(Finished(once));
  Play(0, tenvo::AnimationController::kPlayLoop);  // the one clip moved to slot 2

  Actor& chara = Chara(kChara);
  chara.modelTimeScale.start = chara.modelTimeScale.target = chara.modelTimeScale.current = 0.0f;
  tenvo::script::Thread* frozen = Start(CommandChr::kWaitAnimeClip, {Id(), "0"});
  EXPECT_TRUE(Waiting(frozen));
  Frames(1);
  EXPECT_TRUE(Finished(frozen));
  chara.modelTimeScale.start = chara.modelTimeScale.target = chara.modelTimeScale.current = 1.0f;

  tenvo::script::Thread* released = Start(CommandChr::kWaitAnimeClip, {Id(), "0"});
  Frames(2);
  EXPECT_TRUE(Waiting(released));
  Start(CommandChr::kReleaseAnimeClip, {Id(), "\"A\""});
  Frames(1);
  EXPECT_TRUE(Finished(released));
  EXPECT_EQ(chara.animationController->GetClipIndex(0), -1);
  EXPECT_EQ(LogText(), "");
}

}  // namespace
}  // namespace script_command_chr_anime_test
