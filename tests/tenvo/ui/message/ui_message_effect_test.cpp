// The effect message over a layout 70 that the loader registers from the test's folder, with the
// balloon tests' font so that lines have a size and a sound recorder for the typing sound: the
// centred or commanded place, the speed prefix, the hold counted from the last letter, lines
// refused while one shows, and a layout that cannot be had or lacks its clip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/text/font.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/world/datatable_sound.h"
#include "shell/shell_async_loader.h"
#include "shell/shell_loading_thread.h"
#include "sound/sound_manager.h"
#include "support/audio_test_engine.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/loading_thread_harness.h"
#include "tenvo/support/ui/popup_layout.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "ui/message/ui_message.h"
#include "vrx/core/datatable/table_fixture.h"

namespace ui_message_effect_test {
namespace {

using tenvo::ui::EffectMessage;

constexpr float kStep = 0.25f;

void WriteEffectLayout(bool withClip) {
  const std::string layout = std::string(R"({"Layout": {"width": 1920, "height": 1080},
 "Root": {"flag": 1, "alpha": 1, "children": [
   {"type": )") + game_test::kTextType + R"(, "name": "Text", "flag": 0, "alpha": 1, "width": 1600, "height": 200,
    "text_flag": 4, "font_size": 48},
   {"type": )" + game_test::kNullType + R"(, "name": "wait1", "flag": 0, "alpha": 1}]},
 "AnimationClips": [)" + (withClip ? R"({"name": "blinking", "end_time": 1, "flag": 1})" : "") + "]}";
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary(EffectMessage::kLayoutPath, layout, {}, &error)) << error;
}

float Extent(const vrx::ui::Text* text, int axis) {
  return static_cast<float>(text->textBounds[axis + 2] - text->textBounds[axis]);
}

class EffectMessageTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    popup_test::WritePopupFont();
    vrx::Font::SetInstance(&font_);
    ASSERT_EQ(font_.Initialize(), 0);
    loading_ = std::make_unique<tenvo::LoadingThread>();
    tenvo::LoadingThread::SetInstance(loading_.get());
    ASSERT_TRUE(loading_->Start());
    loader_ = std::make_unique<tenvo::ASyncLoader>();
    tenvo::ASyncLoader::SetInstance(loader_.get());
    tables_.CreateHolders();
    WriteFile("table/t_se.tbl", table_test::TableBytes({{"SETableData", sizeof(tenvo::datatable::SETableData),
                                                          {table_test::Row().U32(0, EffectMessage::kSoundLetter).Str(8, "se_effect")},
                                                          {}}}));
    tables_.GetHolder(tenvo::datatable::kHolderSE)->Load("table/t_se.tbl");
    engine_ = new test::AudioTestEngine();
    audio_.SetImpl(engine_);
    vrx::audio::Audio::SetInstance(&audio_);
    tenvo::sound::Manager::SetInstance(&sounds_);
  }
  void DestroyGameObjects() override {
    effect_.reset();
    loader_.reset();
    tenvo::ASyncLoader::SetInstance(nullptr);
    loading_.reset();
    tenvo::LoadingThread::SetInstance(nullptr);
    tenvo::sound::Manager::SetInstance(nullptr);
    vrx::audio::Audio::SetInstance(nullptr);
    audio_.DestroyImpl();
    font_.Finalize();
    vrx::Font::SetInstance(nullptr);
  }
  // The sounds played since the last call, by name.
  std::vector<std::string> TakeSounds() {
    std::vector<std::string> names;
    for (vrx::audio::AudioCommand* command : engine_->commands) {
      if (const vrx::audio::PlayParam* play = test::AudioTestEngine::PlayOf(command)) names.emplace_back(play->name);
      vrx::audio::Audio::FreeCommand(command);
    }
    engine_->commands.clear();
    return names;
  }
  // One frame: the line's step, the loads it queued, then the layouts' tweens.
  void Step() {
    effect_->Update(kStep);
    test::LoadingThreadHarness::Drain(*loading_);
    ui_->Update(kStep);
  }
  // Steps until the line reaches `state`; the frames it took.
  int RunUntil(int32_t state) {
    for (int frames = 1; frames < 200; ++frames) {
      Step();
      if (effect_->GetState() == state) return frames;
    }
    ADD_FAILURE() << "state " << state << " never came";
    return 0;
  }

  vrx::Font font_;
  std::unique_ptr<tenvo::LoadingThread> loading_;
  std::unique_ptr<tenvo::ASyncLoader> loader_;
  vrx::audio::Audio audio_;
  test::AudioTestEngine* engine_ = nullptr;
  tenvo::sound::Manager sounds_;
  std::unique_ptr<EffectMessage> effect_ = std::make_unique<EffectMessage>();
};

TEST_F(EffectMessageTest, ALineIsCentredTypedAtItsSpeedWithItsSoundAndHeldFromItsLastLetter) {
  WriteEffectLayout(true);
  const struct {
    int32_t speed;
    float factor;
  } cases[] = {{500, 0.5f}, {1000, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    ASSERT_TRUE(effect_->Show(("<s36><W" + std::to_string(c.speed) + ">Chapter one").c_str()));
    EXPECT_EQ(effect_->GetState(), EffectMessage::kStateLoad);
    RunUntil(EffectMessage::kStateType);
    const vrx::ui::Text* text = effect_->GetTextItem();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetText(), effect_->GetText());
    EXPECT_EQ(text->translation.current.x, (1920.0f - Extent(text, 0)) / 2.0f);
    EXPECT_EQ(text->translation.current.y, (1080.0f - Extent(text, 1)) / 2.0f);
    EXPECT_EQ(effect_->position[0], -1.0f);
    EXPECT_EQ(effect_->GetLayout()->root->alpha.current, 1.0f);
    // The mark waits where the first letter goes, drawn for letters of 36.
    EXPECT_EQ(effect_->GetWaitMark()->translation.current.x, text->translation.current.x);
    EXPECT_FALSE(effect_->GetWaitMark()->IsHidden());
    EXPECT_FLOAT_EQ(effect_->GetWaitMark()->scale.current.x, 48.0f / 36.0f);
    EXPECT_EQ(effect_->GetWaitMark()->scale.current.z, 1.0f);
    TakeSounds();
    Step();
    EXPECT_FLOAT_EQ(effect_->GetTextItem()->GetLiveContext().speedFactor, c.factor);
    const int typing = RunUntil(EffectMessage::kStateHold);
    EXPECT_GT(typing, 2);  // the letters took frames of their own
    const std::vector<std::string> sounds = TakeSounds();
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.front(), "se_effect");
    EXPECT_GT(effect_->GetWaitMark()->translation.current.x, text->translation.current.x);
    EXPECT_TRUE(effect_->GetLayout()->IsAnimationClipPlaying("blinking"));
    // Held for the display time from the frame the last letter showed.
    EXPECT_EQ(RunUntil(EffectMessage::kStateFadeOut), 10);
    EXPECT_EQ(RunUntil(EffectMessage::kStateDone), 3);
    EXPECT_EQ(effect_->GetLayout(), nullptr);
    EXPECT_TRUE(effect_->IsIdle());
  }
}

TEST_F(EffectMessageTest, APositionCommandPlacesOneLineAndLinesAreRefusedWhileOneShows) {
  WriteEffectLayout(true);
  effect_->position[0] = 300.0f;
  effect_->position[1] = 200.0f;
  effect_->displayTime = 0.5f;
  ASSERT_TRUE(effect_->Show("<s36><W1000>A"));
  RunUntil(EffectMessage::kStateType);
  EXPECT_EQ(effect_->GetTextItem()->translation.current.x, 300.0f);
  EXPECT_EQ(effect_->GetTextItem()->translation.current.y, 200.0f);
  for (int32_t state : {EffectMessage::kStateType, EffectMessage::kStateHold, EffectMessage::kStateFadeOut}) {
    SCOPED_TRACE(state);
    if (effect_->GetState() != state) RunUntil(state);
    EXPECT_FALSE(effect_->Show("<s36><W1000>B"));
  }
  EXPECT_EQ(RunUntil(EffectMessage::kStateDone), 3);
  ASSERT_TRUE(effect_->Show("<s36><W1000>B"));
  RunUntil(EffectMessage::kStateType);
  const vrx::ui::Text* text = effect_->GetTextItem();
  EXPECT_EQ(text->translation.current.x, (1920.0f - Extent(text, 0)) / 2.0f);
}

TEST_F(EffectMessageTest, ALineWithoutItsLayoutEndsWithOneMessageAndAMissingClipOnlyLogs) {
  // No layout file: the line ends and the wait is over.
  capture_.Clear();
  ASSERT_TRUE(effect_->Show("<s36><W1000>A"));
  RunUntil(EffectMessage::kStateDone);
  EXPECT_NE(Logged().find("no instance of layout/message_effect.lay"), std::string::npos) << Logged();
  EXPECT_TRUE(effect_->IsIdle());

  // Without "blinking" the line still holds and fades.
  WriteEffectLayout(false);
  effect_->displayTime = 0.2f;
  ASSERT_TRUE(effect_->Show("<s36><W1000>A"));
  RunUntil(EffectMessage::kStateHold);
  EXPECT_NE(Logged().find("blinking"), std::string::npos) << Logged();
  RunUntil(EffectMessage::kStateFadeOut);
  RunUntil(EffectMessage::kStateDone);
}

}  // namespace
}  // namespace ui_message_effect_test
