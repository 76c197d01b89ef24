// The subtitle belt over a layout 7 built in the test, with the balloon tests' font so that lines
// and names have a width, the camera manager's default camera (eye at z 10 looking at the origin)
// and a live off-screen renderer: sizes and places by text size, the name's places and cross-fade,
// the faces chosen per speaker and side, disabled speakers, and the belt's end by close, reset and
// chara removal.
#include <gtest/gtest.h>

#include <string>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/text/font.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tenvo/support/field/fake_event_link.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/popup_layout.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/message/ui_subtitle_face.h"

namespace ui_message_subtitle_test {
namespace {

using tenvo::chara::Actor;
using tenvo::graphics::OffScreenRenderer;
using tenvo::ui::MessageBase;
using tenvo::ui::Subtitle;
using tenvo::ui::SubtitleFace;
using tenvo::ui::WindowState;

constexpr float kStep = 0.1f;
constexpr float kIconY = 950.0f;
constexpr float kNameY = 840.0f;

// Layout 7: the belt, the line, the page icon with its loop, and the two name texts.
void RegisterSubtitleLayout(vrx::ui::Manager& ui) {
  const std::string text = game_test::kTextType;
  const std::string null = game_test::kNullType;
  const std::string layout = R"({"Layout": {"width": 1920, "height": 1080},
 "Root": {"flag": 1, "alpha": 1, "children": [
   {"type": )" + null + R"(, "name": "belt", "flag": 0, "alpha": 1},
   {"type": )" + text + R"(, "name": "text", "flag": 0, "alpha": 1, "width": 1600, "height": 400},
   {"type": )" + null + R"(, "name": "okuri_icon", "flag": 0, "alpha": 1, "pos": {"x": 1000, "y": 950, "z": 0}},
   {"type": )" + text + R"(, "name": "name_text", "flag": 0, "alpha": 1, "width": 600, "height": 60,
    "pos": {"x": 0, "y": 840, "z": 0}},
   {"type": )" + text + R"(, "name": "prev_name_text", "flag": 0, "alpha": 1, "width": 600, "height": 60}]},
 "AnimationClips": [{"name": "send_icon_loop", "end_time": 1, "flag": 1}]})";
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("layout/subtitle.lay", layout, {}, &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout("layout/subtitle.lay", Subtitle::kLayoutId));
}

float Width(const vrx::ui::Text* text) {
  return text->textBounds[2] > text->textBounds[0] ? static_cast<float>(text->textBounds[2] - text->textBounds[0])
                                                   : 0.0f;
}

class SubtitleTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    popup_test::WritePopupFont();
    vrx::Font::SetInstance(&font_);
    ASSERT_EQ(font_.Initialize(), 0);
    RegisterSubtitleLayout(*ui_);
    cameras_.camera.Update();
    tenvo::camera::Manager::SetInstance(&cameras_);
    OffScreenRenderer::SetInstance(&renderer_);
    for (uint32_t i = 0; i < 2; ++i) {
      speakers_[i].chrId = 5 + i;
      speakers_[i].displayName = i == 0 ? "Rean" : "Alisa";
    }
    subtitle_ = gameUi_.GetSubtitle();
  }
  void DestroyGameObjects() override {
    gameUi_.Finalize();
    for (Actor& speaker : speakers_) {
      delete speaker.subChara;
      speaker.subChara = nullptr;
    }
    OffScreenRenderer::SetInstance(nullptr);
    tenvo::camera::Manager::SetInstance(nullptr);
    font_.Finalize();
    vrx::Font::SetInstance(nullptr);
  }
  // A line as the subtitle command opens it.
  void Show(Actor* speaker, const char* text, uint32_t flags = 0) {
    subtitle_->ResetFlags();
    subtitle_->SetFlags(flags);
    subtitle_->SetText("");
    subtitle_->SetText(text);
    subtitle_->Open(speaker);
  }
  // Frames of the game UI, the framework's step (tweens) first.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      ui_->Update(kStep);
      gameUi_.Update(kStep);
    }
  }
  void GiveFace(Actor& speaker) {
    if (speaker.subChara == nullptr) speaker.subChara = new Actor();
  }
  void SetTextSize(uint8_t size) { save_.GetSystemData().GetSettings()[tenvo::ui::Manager::kSettingTextSize] = size; }
  static vmath::Vector3 At(const vrx::ui::Item* item) { return item->translation.current; }

  vrx::Font font_;
  tenvo::camera::Manager cameras_;
  OffScreenRenderer renderer_;
  test::FakeEventLink event_;
  Actor speakers_[2];
  Subtitle* subtitle_ = nullptr;
};

TEST_F(SubtitleTest, TheLineTakesItsFontPlaceAndSpacingFromTheTextSizeAndItsLines) {
  const struct {
    uint8_t textSize;
    const char* text;
    uint32_t flags;
    uint32_t fontSize;
    float iconX;
    float y;
    int32_t spacing;
  } cases[] = {
      {0, "ab", 0, 31, 1340.0f, 897.0f, 8},
      {1, "ab", 0, 33, 1365.0f, 896.0f, 8},
      {2, "ab", 0, 35, 1390.0f, 895.0f, 8},
      // Another size keeps the icon where it is.
      {7, "ab", 0, 33, 1390.0f, 896.0f, 8},
      {2, "a\nb\nc", 0, 35, 1390.0f, 895.0f, 8},
      // Four lines or more move up by 15 and close their lines.
      {2, "a\nb\nc\nd", 0, 35, 1390.0f, 880.0f, -6},
      {0, "a\nb\nc\nd\ne", 0, 31, 1340.0f, 882.0f, -6},
      // The middle line flag puts the line at 896 whatever the size.
      {0, "a\nb\nc\nd", Subtitle::kOptionMiddleLine, 31, 1340.0f, 896.0f, -6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    SCOPED_TRACE(static_cast<int>(c.textSize));
    SetTextSize(c.textSize);
    Show(&speakers_[0], c.text, c.flags);
    const vrx::ui::Text* text = subtitle_->GetTextItem();
    EXPECT_EQ(text->fontSize, c.fontSize);
    EXPECT_EQ(text->lineSpacing, c.spacing);
    ASSERT_GT(Width(text), 0.0f);
    EXPECT_EQ(At(text).x, (1920.0f - Width(text)) / 2.0f);
    EXPECT_EQ(At(text).y, c.y);
    EXPECT_EQ(At(subtitle_->GetSendIcon()).x, c.iconX);
    EXPECT_EQ(At(subtitle_->GetSendIcon()).y, kIconY);
    EXPECT_FALSE(subtitle_->GetBelt()->IsHidden());
  }
  // The page icon is drawn over the faces.
  vrx::ui::Item* root = subtitle_->GetLayout()->root;
  EXPECT_EQ(root->children[root->children.GetCount() - 1], subtitle_->GetSendIcon());
  Show(&speakers_[0], "ab", Subtitle::kOptionNoBelt);
  EXPECT_TRUE(subtitle_->GetBelt()->IsHidden());
  EXPECT_NE(subtitle_->GetTextItem()->textFlag & vrx::ui::Text::Outline, 0u);
}

TEST_F(SubtitleTest, TheNameSitsByTheNamePositionAndIsHiddenWithoutASpeakerOrWithTheNoNameFlag) {
  const struct {
    float position;
    uint32_t flags;
    bool fromRight;
    float edge;  // -1: centred
  } cases[] = {
      {0.0f, 0, false, 744.0f},
      {1.0f, 0, true, 744.0f},
      {0.5f, 0, false, -1.0f},
      {0.0f, Subtitle::kOptionNameCentred, false, -1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    subtitle_->namePosition = c.position;
    Show(&speakers_[0], "hello", c.flags);
    const vrx::ui::Text* name = subtitle_->GetNameText();
    EXPECT_STREQ(name->GetText(), "Rean");
    EXPECT_FALSE(name->IsHidden());
    const float n = Width(name);
    ASSERT_GT(n, 0.0f);
    const float expected = c.edge < 0.0f ? (1920.0f - n) / 2.0f : c.fromRight ? 1920.0f - n - c.edge : c.edge;
    EXPECT_FLOAT_EQ(At(name).x, expected);
    EXPECT_EQ(At(name).y, kNameY);
    EXPECT_FLOAT_EQ(name->textColor[1], 0.9764706f);
  }
  Show(nullptr, "hello");
  EXPECT_TRUE(subtitle_->GetNameText()->IsHidden());
  Show(&speakers_[0], "hello", Subtitle::kOptionNoName);
  EXPECT_TRUE(subtitle_->GetNameText()->IsHidden());
  EXPECT_STREQ(subtitle_->GetPreviousName(), "");
}

TEST_F(SubtitleTest, ANewSpeakerCrossFadesTheNamesAndTheSameSpeakerDoesNot) {
  Show(&speakers_[0], "one");
  Run(4);  // faded in and showing
  ASSERT_EQ(subtitle_->GetState(), WindowState::kShowing);
  vrx::ui::Text* previous = subtitle_->GetPreviousNameText();
  vrx::ui::Text* name = subtitle_->GetNameText();
  const vmath::Vector3 oldPlace = At(name);

  // The same speaker again: nothing fades.
  Show(&speakers_[0], "two");
  EXPECT_EQ(previous->alpha.current, 0.0f);
  EXPECT_EQ(name->alpha.current, 1.0f);
  EXPECT_EQ(subtitle_->GetLayout()->root->alpha.current, 1.0f);
  Run(2);
  EXPECT_EQ(subtitle_->GetState(), WindowState::kShowing);  // no fade-in: the belt was shown already

  // Another speaker: the old name shows where it was and fades out while the new one fades in.
  Show(&speakers_[1], "three");
  EXPECT_STREQ(previous->GetText(), "Rean");
  EXPECT_EQ(At(previous).x, oldPlace.x);
  EXPECT_EQ(At(previous).y, oldPlace.y);
  EXPECT_EQ(previous->alpha.current, 1.0f);
  EXPECT_EQ(name->alpha.current, 0.0f);
  EXPECT_STREQ(name->GetText(), "Alisa");
  Run(1);
  EXPECT_FLOAT_EQ(previous->alpha.duration, Subtitle::kFadeSeconds);
  EXPECT_FLOAT_EQ(name->alpha.target, 1.0f);
  Run(2);
  EXPECT_EQ(previous->alpha.current, 0.0f);
  EXPECT_EQ(name->alpha.current, 1.0f);
  EXPECT_STREQ(subtitle_->GetPreviousName(), "Alisa");
}

TEST_F(SubtitleTest, ADisabledSpeakerSpeaksShownAndGetsItsFlagsBackWhateverEndsTheLine) {
  enum End { kClose, kReset, kRemoved, kNextSpeaker };
  for (End end : {kClose, kReset, kRemoved, kNextSpeaker}) {
    SCOPED_TRACE(static_cast<int>(end));
    Actor& speaker = speakers_[0];
    speaker.SetCharaFlags(0x1 | 0x100);
    Show(&speaker, "hello");
    EXPECT_EQ(speaker.charaFlags, 0x2u | 0x4u | 0x100u);
    Run(3);
    switch (end) {
      case kClose:
        subtitle_->Close();
        Run(1);
        EXPECT_NE(speaker.charaFlags & 0x2u, 0u);  // still fading out
        Run(3);
        EXPECT_EQ(subtitle_->GetState(), WindowState::kClosed);
        break;
      case kReset:
        subtitle_->Reset();
        break;
      case kRemoved:
        gameUi_.ForgetChara(&speaker);
        EXPECT_EQ(subtitle_->GetState(), WindowState::kClosed);
        break;
      case kNextSpeaker:
        Show(&speakers_[1], "next");
        break;
    }
    EXPECT_EQ(speaker.charaFlags, 0x1u | 0x100u);
    EXPECT_EQ(subtitle_->GetSavedCharaFlags(), 0u);
    subtitle_->Reset();
  }
  // A speaker that is not disabled keeps its flags as they are.
  speakers_[1].SetCharaFlags(0x100);
  Show(&speakers_[1], "hi");
  EXPECT_EQ(speakers_[1].charaFlags, 0x100u);
}

TEST_F(SubtitleTest, TheBeltIsBusyUntilItsCloseAndTheMadeCharasGoWhenItHasClosed) {
  Show(&speakers_[0], "hello");
  EXPECT_TRUE(gameUi_.IsMessageBusy());
  Run(4);
  EXPECT_TRUE(gameUi_.IsMessageBusy());
  subtitle_->Close();
  EXPECT_FALSE(gameUi_.IsMessageBusy());
  EXPECT_NE(subtitle_->options & Subtitle::kOptionCloseRequested, 0u);
  Run(2);
  EXPECT_EQ(subtitle_->GetState(), WindowState::kClosing);
  EXPECT_EQ(event_.createdCharasDestroyed, 0);
  Run(2);
  EXPECT_EQ(subtitle_->GetState(), WindowState::kClosed);
  EXPECT_EQ(subtitle_->options & (MessageBase::kOptionOpen | Subtitle::kOptionCloseRequested), 0u);
  EXPECT_TRUE(subtitle_->GetLayout()->root->IsHidden());
  EXPECT_EQ(subtitle_->GetSpeaker(), nullptr);
  EXPECT_EQ(event_.createdCharasDestroyed, 1);
  // A close of a belt that is not open does nothing.
  subtitle_->Close();
  EXPECT_EQ(subtitle_->options & Subtitle::kOptionCloseRequested, 0u);
}

TEST_F(SubtitleTest, FacesAreReusedPerSpeakerAndSideAndNoneIsShownWhenAllHoldScreens) {
  for (Actor& speaker : speakers_) GiveFace(speaker);
  Show(&speakers_[0], "<K>one");
  SubtitleFace* first = subtitle_->GetCurrentFace();
  ASSERT_EQ(first, subtitle_->GetFace(0));
  EXPECT_EQ(first->actor, &speakers_[0]);
  EXPECT_EQ(first->faceType, 0);
  const int32_t screen = first->screen;
  ASSERT_GE(screen, 0);
  Run(4);

  // The same speaker on the same side: the same face, its screen kept.
  Show(&speakers_[0], "<K>two");
  EXPECT_EQ(subtitle_->GetCurrentFace(), first);
  EXPECT_EQ(first->screen, screen);
  Run(1);
  EXPECT_EQ(first->GetState(), SubtitleFace::kStateOpening);

  // The other side: a new face, the first one closes.
  Show(&speakers_[0], "<KR>three");
  SubtitleFace* right = subtitle_->GetCurrentFace();
  ASSERT_EQ(right, subtitle_->GetFace(1));
  EXPECT_EQ(right->faceType, 1);
  Run(1);
  EXPECT_EQ(first->GetState(), SubtitleFace::kStateClosing);
  Run(3);
  EXPECT_EQ(first->screen, -1);

  // A line without the tag shows no face.
  Show(&speakers_[0], "four");
  EXPECT_EQ(subtitle_->GetCurrentFace(), nullptr);

  // All four faces holding screens: the line goes without one and still shows.
  subtitle_->Reset();
  for (int32_t i = 0; i < Subtitle::kFaceCount; ++i) subtitle_->GetFace(i)->Open(&speakers_[1], 2, false);
  Show(&speakers_[0], "<K>five");
  EXPECT_EQ(subtitle_->GetCurrentFace(), nullptr);
  EXPECT_EQ(subtitle_->GetState(), WindowState::kOpening);

  // Reset lets every screen go at once.
  subtitle_->Reset();
  for (int32_t i = 0; i < Subtitle::kFaceCount; ++i) EXPECT_EQ(subtitle_->GetFace(i)->screen, -1);
}

TEST_F(SubtitleTest, TheAutomaticFaceTagShowsAFaceOnlyForASpeakerFacingTheCamera) {
  GiveFace(speakers_[0]);
  const struct {
    float yawDegrees;
    float namePosition;
    const char* text;
    bool face;
    int32_t side;
  } cases[] = {
      {0.0f, 0.5f, "<k>hi", true, 0},
      {0.0f, 0.5f, "<kR>hi", true, 1},
      {0.0f, 1.0f, "<k>hi", true, 1},
      {180.0f, 0.5f, "<k>hi", false, 0},
      {100.0f, 0.5f, "<k>hi", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yawDegrees);
    SCOPED_TRACE(c.text);
    speakers_[0].GetTransform()->rotation = vmath::Quat::RotationY(c.yawDegrees * 3.14159265f / 180.0f);
    subtitle_->namePosition = c.namePosition;
    Show(&speakers_[0], c.text);
    EXPECT_EQ(subtitle_->ShowsFace(), c.face);
    if (c.face) {
      ASSERT_NE(subtitle_->GetCurrentFace(), nullptr);
      EXPECT_EQ(subtitle_->GetCurrentFace()->faceType, c.side);
    } else {
      EXPECT_EQ(subtitle_->GetCurrentFace(), nullptr);
    }
    subtitle_->Reset();
  }
}

TEST_F(SubtitleTest, ARemovedCharaIsForgottenByTheFacesAndEndsTheLineItSpeaks) {
  for (Actor& speaker : speakers_) GiveFace(speaker);
  Show(&speakers_[0], "<K>one");
  SubtitleFace* face = subtitle_->GetCurrentFace();
  ASSERT_NE(face, nullptr);
  Show(&speakers_[1], "<KR>two");
  // The first speaker's face is closing while the second speaks.
  gameUi_.ForgetChara(&speakers_[0]);
  EXPECT_EQ(face->actor, nullptr);
  EXPECT_TRUE(subtitle_->IsOpen());
  gameUi_.ForgetChara(&speakers_[1]);
  EXPECT_EQ(subtitle_->GetState(), WindowState::kClosed);
  EXPECT_EQ(subtitle_->GetSpeaker(), nullptr);
}

}  // namespace
}  // namespace ui_message_subtitle_test
