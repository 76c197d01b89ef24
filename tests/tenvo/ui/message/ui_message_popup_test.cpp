// The speech balloon over a layout 6 built in the test, with a test font so that pages have a size,
// the camera manager's default camera (eye at z 10 looking at the origin) and a live off-screen
// renderer: tags, tail and side, skins, placement and clamping, the face portrait's screen, the
// stay flag, the glides, the look-ahead run by the popup command, the pause under the message log
// and the camera step taken at opening.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "core/text/font.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "script/manager/script_command_groups.h"
#include "script/manager/script_thread.h"
#include "script/menu/script_command_message.h"
#include "tenvo/support/field/fake_event_link.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/ui/popup_layout.h"
#include "tools/script_assembler/script_assembler.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace ui_message_popup_test {
namespace {

using tenvo::chara::Actor;
using tenvo::graphics::OffScreenRenderer;
using tenvo::ui::Popup;
using tenvo::ui::WindowState;

// Four frames of this step, as in Run(4), take a new balloon from its opening to kShowing with
// full alpha.
constexpr float kStep = 0.1f;
// The call records in the look-ahead test name their speaker by this number, so a record with 5
// belongs to speaker_ and one with 6 to somebody else.
constexpr uint32_t kSpeakerId = 5;

// The managers, the font and the speaker are plain members handed out by pointer, so
// DestroyGameObjects has to withdraw each of them before the fixture's members are destroyed.
class PopupTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    popup_test::WritePopupFont();
    vrx::Font::SetInstance(&font_);
    ASSERT_EQ(font_.Initialize(), 0);
    popup_test::RegisterPopupLayout(*ui_);
    // The camera is brought up to date once before any balloon opens, because the choice of side
    // and the screen anchor are both worked out from its view.
    cameras_.camera.Update();
    tenvo::camera::Manager::SetInstance(&cameras_);
    OffScreenRenderer::SetInstance(&renderer_);
    speaker_.chrId = kSpeakerId;
    speaker_.displayName = "Rean";
    // The popup command receives only an id, so the speaker must be in the field's list for the
    // look-ahead test to reach this same actor.
    field_.charas.PushBack(&speaker_);
  }
  void DestroyGameObjects() override {
    // The game UI goes first, while the speaker, the font and the off-screen renderer its balloons
    // use still exist. The list of characters is emptied because it points at a member of this
    // fixture.
    gameUi_.Finalize();
    threads_.clear();
    field_.charas.RemoveAll();
    OffScreenRenderer::SetInstance(nullptr);
    tenvo::camera::Manager::SetInstance(nullptr);
    font_.Finalize();
    vrx::Font::SetInstance(nullptr);
  }

  // The speaker gets a portrait double, so that a face tag shows its face.
  void GiveFace() {
    // Tests may call this again in a loop; a double that exists is kept. Having one shows nothing
    // by itself: the page also needs a face tag such as <K>.
    if (speaker_.subChara == nullptr) speaker_.subChara = new Actor();
  }
  // Depth stays 0, so the speaker stands 10 units from the default eye. Yaw 0 faces the camera,
  // and -90 degrees becomes about -1.571 radians.
  void PlaceSpeaker(float x, float y, float yawDegrees = 0.0f) {
    speaker_.GetTransform()->position = vmath::Vector3(x, y, 0.0f);
    speaker_.GetTransform()->rotation = vmath::Quat::RotationY(yawDegrees * 3.14159265f / 180.0f);
  }
  // A page as the popup command opens it.
  Popup* Show(Actor* speaker, const char* text, uint32_t flags = 0) {
    // A speaker whose balloon is still open gets that same balloon back, so a second Show without
    // Clear is a later line in it, not a new balloon. The flags are reset first so that those of
    // the page before don't carry over.
    Popup* popup = gameUi_.GetPopup(speaker);
    popup->ResetFlags();
    popup->SetFlags(flags);
    popup->SetText(text);
    popup->Open();
    return popup;
  }
  // Frames of the game UI, the framework's step (tweens) first.
  void Run(int frames, float dt = kStep) {
    for (int i = 0; i < frames; ++i) {
      // A tween that the game UI starts in one frame therefore first moves in the next one.
      ui_->Update(dt);
      gameUi_.Update(dt);
    }
  }
  // Every popup ended and deleted.
  void Clear() {
    // Reset only marks the end; the frame after it lets the game UI delete the balloons. Popup
    // pointers taken before this call must not be used afterwards.
    for (Popup* popup : gameUi_.GetPopups()) popup->Reset();
    Run(1);
    ASSERT_TRUE(gameUi_.GetPopups().IsEmpty());
  }
  static vmath::Vector3 At(const vrx::ui::Item* item) { return item->translation.current; }
  static vrx::ui::Item* Root(const Popup* popup) { return popup->GetLayout()->root; }

  // Runs the popup command from function Main of a new script whose call records are `records`
  // (native records "record 3 - GROUP COMMAND ARGS...", calls "record 0 INDEX").
  void RunPopupCommand(const std::vector<std::string>& arguments, const std::string& records) {
    // Counting across calls gives each script a file name of its own, so a later case loads its
    // own records and not those of an earlier one.
    static int counter = 0;
    std::string body = "function Main\n" + records;
    // Arguments are pushed from last to first, which leaves the first on top: {"5", "\"Hi\""}
    // becomes push "Hi", then push 5.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) body += "  push " + *it + "\n";
    // The argument count appears twice, once for the command and once to take the same number of
    // values off the stack again; for two arguments both are 2.
    body += "  command 5 0 " + std::to_string(arguments.size()) + "\n  drop_values " +
            std::to_string(arguments.size()) + "\n  return\n";
    tools::script::ScriptAssembler assembler;
    tools::script::ScriptImage image;
    std::string error;
    ASSERT_TRUE(tools::script::AssembleText(body, &assembler, &error)) << error;
    ASSERT_TRUE(assembler.Build(&image, &error)) << error;
    const std::string name = "t/popup" + std::to_string(counter++);
    WriteFile("script/" + name + ".dat", image.bytes);
    vrx::script::Script* script = scripts_.LoadScript(name.c_str(), 0xFFFF, tenvo::script::ScriptKind::kChara, true);
    ASSERT_NE(script, nullptr);
    // The thread is kept in the fixture so that it outlives this helper; teardown releases it
    // after the game UI.
    threads_.push_back(std::make_unique<tenvo::script::Thread>("test"));
    // Slot 5 is the group that both "command 5 0" in the body and "record 3 - 5 0" in the call
    // records refer to.
    groups_[5] = &mes_;
    threads_.back()->SetCommandGroups(groups_, tenvo::script::kCommandGroupCount);
    // The caller reads the balloon's size without running a frame, so the command has to execute
    // within this call.
    ASSERT_TRUE(threads_.back()->CallByName(script, "Main", nullptr, 0));
  }

  vrx::Font font_;
  tenvo::camera::Manager cameras_;
  OffScreenRenderer renderer_;
  Actor speaker_;
  tenvo::script::CommandMes mes_;
  // Every slot starts null and only the message group is filled in, so the scripts of this test
  // can use no other group.
  vrx::script::command::CommandBase* groups_[tenvo::script::kCommandGroupCount] = {};
  std::vector<std::unique_ptr<tenvo::script::Thread>> threads_;
};

TEST_F(PopupTest, WithoutASpeakerThereIsNoTailNoPlateAndTheBalloonSitsAtThePopupPlacement) {
  gameUi_.popupPosition[0] = 300.0f;
  gameUi_.popupPosition[1] = 200.0f;
  Popup* popup = Show(nullptr, "Hello");
  EXPECT_EQ(popup->GetTail(), 0);
  EXPECT_NE(popup->options & Popup::kOptionNoTail, 0u);
  // The placement is used as it stands: the balloon's root lands on exactly 300, 200, neither
  // centred nor shifted by a tail.
  EXPECT_EQ(At(Root(popup)).x, 300.0f);
  EXPECT_EQ(At(Root(popup)).y, 200.0f);
  Run(1);
  EXPECT_TRUE(popup->GetNamePlate()->IsHidden());
  // The tail's pieces are the last ones in the piece array, so the loop runs from the first of
  // them to the end.
  for (int32_t i = Popup::kFirstTailPiece; i < Popup::kPieceCount; ++i)
    EXPECT_TRUE(popup->GetPiece(i)->IsHidden()) << i;
  // One step of 0.1 is not enough to finish the opening.
  EXPECT_EQ(popup->GetState(), WindowState::kOpening);
}

TEST_F(PopupTest, TheDarkSkinMovesEveryPieceDownAndTurnsTheTextWhiteUnlessTheSpeakerHasAColour) {
  const struct {
    uint32_t flags;
    // Packed as 0xRRGGBB, with 0 meaning no colour of its own: 0x336699 splits into 51, 102 and
    // 153, which over 255 give 0.2, 0.4 and 0.6.
    uint32_t speakerColor;
    float pieceY;
    float text[3];
    float shadow[3];
  } cases[] = {
      {0,
       0,
       popup_test::kPieceRectY,
       {58.0f / 255.0f, 59.0f / 255.0f, 63.0f / 255.0f},
       {199.0f / 255.0f, 196.0f / 255.0f, 186.0f / 255.0f}},
      {Popup::kOptionDarkSkin, 0, popup_test::kPieceRectY + 190.0f, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
      {Popup::kOptionDarkSkin, 0x336699, popup_test::kPieceRectY + 190.0f, {0.2f, 0.4f, 0.6f}, {0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    speaker_.messageColor = c.speakerColor;
    Popup* popup = Show(&speaker_, "Hello", c.flags);
    for (int32_t i = 0; i < Popup::kPieceCount; ++i) {
      EXPECT_EQ(popup->GetPiece(i)->textureRect.y, c.pieceY) << i;
      // The test layout puts piece i at 100 * i in the texture; a skin may change the row but not
      // the column.
      EXPECT_EQ(popup->GetPiece(i)->textureRect.x, 100.0f * static_cast<float>(i));
    }
    const vrx::ui::Text* text = popup->GetTextItem();
    for (int k = 0; k < 3; ++k) {
      EXPECT_FLOAT_EQ(text->textColor[k], c.text[k]) << c.flags << " " << k;
      // The shadow is compared only for speakers without a colour of their own, so the third row's
      // shadow values are not checked.
      if (c.speakerColor == 0) {
        EXPECT_FLOAT_EQ(text->shadowColor[k], c.shadow[k]) << c.flags << " " << k;
      }
    }
    // The next case must start from a fresh balloon, since the same speaker would otherwise
    // continue in this one.
    Clear();
  }
}

TEST_F(PopupTest, TagsSetThePositionTheTailAndTheFaceSideAndABalloonBelowAFaceHasNoTail) {
  GiveFace();
  PlaceSpeaker(0.0f, 0.0f);
  // In these rows odd positions put the face on the left (side 0) and even ones on the right (side
  // 1). Where there is a tail it is 4 for odd and 2 for even positions. It is 0 with <T>, and with
  // a face at 3, 4, 7 and 8. <KR8> asks for the face and position 8 in a single tag.
  const struct {
    const char* text;
    int32_t position;
    int32_t tail;
    int32_t faceSide;
  } cases[] = {
      {"<P1>Hi", 1, 4, 0},    {"<P6>Hi", 6, 2, 1},    {"<T><P2>Hi", 2, 0, 1},
      {"<K><P2>Hi", 2, 2, 1}, {"<K><P5>Hi", 5, 4, 0}, {"<K><P3>Hi", 3, 0, 0},
      {"<K><P4>Hi", 4, 0, 1}, {"<K><P7>Hi", 7, 0, 0}, {"<KR8>Hi", 8, 0, 1},
  };
  for (const auto& c : cases) {
    Popup* popup = Show(&speaker_, c.text);
    EXPECT_EQ(popup->GetBalloonPosition(), c.position) << c.text;
    EXPECT_EQ(popup->GetTail(), c.tail) << c.text;
    EXPECT_EQ(popup->GetFaceSide(), c.faceSide) << c.text;
    Clear();
  }
  // A position of 9 or more is ignored: the automatic choice decides.
  Popup* popup = Show(&speaker_, "<P9>Hi");
  // The speaker stands at x 0 and faces the camera; the exact middle counts as the right half,
  // which gives 2.
  EXPECT_EQ(popup->GetBalloonPosition(), 2);
}

TEST_F(PopupTest, TheAutomaticSideFollowsTheFacingAndAFacingSpeakerTheHalfOfTheScreen) {
  // Positions 1 and 2 lie above the speaker, 3 and 4 below. The rows with a face use <K> without a
  // position tag, so that the choice stays automatic.
  const struct {
    float x;
    float yaw;
    bool face;
    int32_t position;
  } cases[] = {
      {-2.0f, 0.0f, false, 1},                             // facing the camera, on the left half
      {2.0f, 0.0f, false, 2},   {-2.0f, 0.0f, true, 3},    // with a face the balloon goes below
      {2.0f, 0.0f, true, 4},    {2.0f, -90.0f, false, 1},  // turned to its left: the camera sees it face left
      {-2.0f, 100.0f, true, 2},                            // turned away: not facing the camera, a face stays above
  };
  for (const auto& c : cases) {
    // The double stays once it is given, so the fifth row runs with one as well; it still counts
    // as faceless because its text has no <K>.
    if (c.face) GiveFace();
    PlaceSpeaker(c.x, 0.0f, c.yaw);
    Popup* popup = Show(&speaker_, c.face ? "<K>Hi" : "Hi");
    EXPECT_EQ(popup->GetBalloonPosition(), c.position) << c.x << " " << c.yaw << " " << c.face;
    Clear();
  }
  // A camera whose eye sits on its target gives no direction: the position stays automatic and the
  // balloon opens above with the tail it starts with.
  cameras_.camera.eye = cameras_.camera.target;
  Popup* popup = Show(&speaker_, "Hi");
  EXPECT_EQ(popup->GetBalloonPosition(), 0);
  EXPECT_EQ(popup->GetTail(), 2);
}

TEST_F(PopupTest, ASpeakerAtTheRightEdgeClampsTheBalloonAndTheTailStaysInsideTheCorner) {
  PlaceSpeaker(7.0f, 0.0f);
  Popup* popup = Show(&speaker_, "Hello there");
  Run(1);
  ASSERT_EQ(popup->GetTail(), 2);
  // The target is the width the balloon is heading for, and the clamping works with that rather
  // than with a width in mid-glide.
  const float w = popup->GetWidthGlide().target;
  EXPECT_GT(popup->GetAnchorScreenX(), 1800.0f);
  // The right edge may reach 99% of the screen, 1900.8 pixels, and the result is rounded down to a
  // whole pixel: a width of 400 would give 1500.
  EXPECT_EQ(At(Root(popup)).x, std::floor(1920.0f * 0.99f - w));
  const vrx::ui::Sprite* tail = popup->GetPiece(12);
  EXPECT_FALSE(tail->IsHidden());
  // This is where the right corner begins. The anchor lies further right than that, so the tail is
  // held with its right side against the corner.
  const float xr = w - popup_test::kCorner;
  EXPECT_EQ(At(tail).x, xr - popup_test::kTailWidth);
  // Pieces 5 and 7 fill the bottom edge left and right of the tail. With the tail against the
  // right corner, 5 takes all the remaining width and 7 shrinks to 0.
  EXPECT_EQ(popup->GetPiece(5)->width, xr - popup_test::kTailWidth - popup_test::kCorner);
  EXPECT_EQ(popup->GetPiece(7)->width, 0.0f);
  // The bottom row sits under the inner height.
  EXPECT_EQ(At(popup->GetPiece(1)).y, popup->GetHeightGlide().current - popup_test::kCorner);

  // In the middle the tail points 56 pixels right of the anchor.
  Clear();
  PlaceSpeaker(0.0f, 0.0f);
  popup = Show(&speaker_, "<P2>Hello there, friend");
  // The anchor is a screen coordinate while the tail is placed inside the balloon, hence the
  // subtraction of the root's x.
  EXPECT_EQ(At(popup->GetPiece(12)).x, popup->GetAnchorScreenX() - At(Root(popup)).x + 56.0f);
}

TEST_F(PopupTest, WithAFaceAShortBalloonNearTheTopIsPushedDownByThePortrait) {
  GiveFace();
  // The double is present in both passes; only the <K> tag decides whether the portrait counts.
  for (const bool face : {false, true}) {
    PlaceSpeaker(0.0f, 4.0f);  // near the top of the screen
    Popup* popup = Show(&speaker_, face ? "<K><P2>Hi" : "<P2>Hi");
    const float h = popup->GetHeightGlide().target;
    // With a face h is 200, so this is 200 - 38 - 384 + 50 = -172: the portrait reaches 172 pixels
    // above the balloon's top for the clamp. The root then sits at floor(10.8 + 15 + 172) = 197,
    // against floor(25.8) = 25 without a face.
    const float portrait = face ? h - 38.0f - 384.0f + 50.0f : 0.0f;
    // The face imposes a minimum height of 200, which the short line stays below; without one the
    // height is the text's plus 120, of which 60 lie above it.
    EXPECT_EQ(h, face ? 200.0f : popup->height + 120.0f);
    EXPECT_EQ(At(Root(popup)).y, std::floor(1080.0f * 0.01f + 15.0f - portrait)) << face;
    Clear();
  }
}

TEST_F(PopupTest, TheTextAndThePortraitSitByTheFaceSideAndTheMonoCopyStaysLeft) {
  GiveFace();
  PlaceSpeaker(0.0f, 0.0f);
  const struct {
    const char* text;
    uint32_t flags;
    float textX;
    bool faceRight;
    bool mono;
    // The expected variant of the face's off-screen picture, 1 normally and 2 with the mono
    // option; -1 marks the row in which no face is shown, although it sets the mono option.
    int32_t kind;
  } cases[] = {
      {"<K><P3>Hello there, friend", 0, 304.0f, false, false, 1},
      {"<K><P2>Hello there, friend", Popup::kOptionMonoFace, 60.0f, true, true, 2},
      {"Hello there, friend", Popup::kOptionMonoFace, 60.0f, false, false, -1},
  };
  for (const auto& c : cases) {
    Popup* popup = Show(&speaker_, c.text, c.flags);
    EXPECT_EQ(At(popup->GetTextItem()).x, c.textX) << c.text;
    EXPECT_EQ(At(popup->GetTextItem()).y, 60.0f) << c.text;
    EXPECT_EQ(popup->GetFaceSprite()->IsHidden(), c.kind < 0) << c.text;
    EXPECT_EQ(popup->GetMonoFaceSprite()->IsHidden(), !c.mono) << c.text;
    if (c.kind >= 0) {
      // Without a screen the index is -1, which the unsigned casts below would turn into a huge
      // number, so the test has to stop here.
      ASSERT_GE(popup->GetFaceScreen(), 0) << c.text;
      const OffScreenRenderer::Screen* screen = renderer_.GetScreen(static_cast<uint32_t>(popup->GetFaceScreen()));
      EXPECT_EQ(screen->variant, c.kind);
      EXPECT_EQ(screen->drawList.GetCount(), 1u);
      EXPECT_EQ(screen->renderScale, 1.0f);
      EXPECT_FLOAT_EQ(screen->renderSecond, 0.6666667f);
      const OffScreenRenderer::ScreenTexture image =
          renderer_.GetScreenTexture(static_cast<uint32_t>(popup->GetFaceScreen()));
      ASSERT_NE(image.texture, nullptr);
      EXPECT_EQ(popup->GetFaceSprite()->texture, image.texture);
      EXPECT_EQ(popup->GetFaceSprite()->textureRect.z, image.width);
      const float w = popup->GetWidthGlide().current;
      const float h = popup->GetHeightGlide().current;
      // The portrait sticks out 50 pixels past the balloon on its own side. At a width of 600 a
      // face on the right spans 266 to 650, and one on the left starts at -50.
      EXPECT_EQ(At(popup->GetFaceSprite()).x, c.faceRight ? w - 384.0f + 50.0f : -50.0f) << c.text;
      EXPECT_EQ(At(popup->GetFaceSprite()).y, h - 38.0f);
      if (c.mono) {
        // The mono copy keeps to the left edge even though this row's coloured face is on the
        // right.
        EXPECT_EQ(At(popup->GetMonoFaceSprite()).x, -50.0f);
        EXPECT_EQ(popup->GetMonoFaceSprite()->shader, tenvo::ui::kUiShaderMono);
        EXPECT_EQ(popup->GetMonoFaceSprite()->mono.current, 1.0f);
      }
      // Face room: 304 + 50 beside the text and at least 200 high.
      EXPECT_EQ(popup->GetWidthGlide().target, popup->width + 354.0f);
    } else {
      EXPECT_EQ(popup->GetFaceScreen(), -1);
      // Without a face the extra width is the 60 pixels before the text plus 50 after it.
      EXPECT_EQ(popup->GetWidthGlide().target, popup->width + 110.0f);
    }
    Clear();
  }
}

TEST_F(PopupTest, ALaterLineKeepsTheFaceScreenASideChangeRemakesItAndNoFreeScreenLeavesNone) {
  GiveFace();
  PlaceSpeaker(0.0f, 0.0f);
  Popup* popup = Show(&speaker_, "<K><P2>A");
  const int32_t first = popup->GetFaceScreen();
  ASSERT_GE(first, 0);
  Run(4);
  ASSERT_EQ(popup->GetState(), WindowState::kShowing);
  EXPECT_EQ(Root(popup)->alpha.current, 1.0f);

  // The same speaker and the same face side: the open balloon takes the new line and goes on using
  // its picture.
  Show(&speaker_, "<K><P2>B");
  EXPECT_EQ(popup->GetFaceScreen(), first);
  EXPECT_EQ(Root(popup)->alpha.current, 1.0f);  // no second fade-in
  Run(4);

  Show(&speaker_, "<K><P3>C");  // the face moves to the left
  // The old screen is only asked to be released and still occupies its slot, which is why the new
  // picture gets a different index.
  EXPECT_EQ(renderer_.GetScreen(static_cast<uint32_t>(first))->releaseRequested, 1);
  EXPECT_NE(popup->GetFaceScreen(), first);
  EXPECT_GE(popup->GetFaceScreen(), 0);
  // Unlike a plain later line, a change of side starts the fade-in over from 0.
  EXPECT_EQ(Root(popup)->alpha.current, 0.0f);
  Run(4);
  EXPECT_EQ(Root(popup)->alpha.current, 1.0f);
  Clear();

  // Every screen taken: no portrait, the balloon works all the same.
  for (uint32_t i = 0; i < OffScreenRenderer::kScreenCount; ++i) {
    // As many screens are requested as there are slots, so whichever were still free are used up,
    // no matter how many earlier balloons left occupied.
    renderer_.CreateScreen(64, 64, OffScreenRenderer::kAnySlot);
  }
  popup = Show(&speaker_, "<K><P2>A");
  EXPECT_EQ(popup->GetFaceScreen(), -1);
  EXPECT_FALSE(popup->GetFaceSprite()->IsHidden());
  Run(4);
  EXPECT_EQ(popup->GetState(), WindowState::kShowing);
}

TEST_F(PopupTest, WithTheStayFlagCloseEndsTheWaitButTheBalloonStays) {
  Popup* popup = Show(&speaker_, "Hi", Popup::kOptionStay);
  Run(4);
  EXPECT_TRUE(gameUi_.IsMessageBusy());
  popup->Close();
  EXPECT_FALSE(gameUi_.IsMessageBusy());
  // Ten frames are well beyond the four that suffice further down for a balloon without the flag
  // to fade and be deleted.
  Run(10);
  ASSERT_EQ(gameUi_.GetPopups().GetCount(), 1u);
  EXPECT_EQ(popup->GetState(), WindowState::kShowing);
  EXPECT_FALSE(Root(popup)->IsHidden());
  EXPECT_EQ(Root(popup)->alpha.current, 1.0f);

  // Without it the balloon fades out and goes.
  popup->options &= ~Popup::kOptionStay;
  popup->Close();
  Run(4);
  EXPECT_TRUE(gameUi_.GetPopups().IsEmpty());
}

TEST_F(PopupTest, WithAFaceTheBalloonNeverShrinksWhileOpenAndGlidesToItsNextSize) {
  GiveFace();
  PlaceSpeaker(0.0f, 0.0f);
  Popup* popup = Show(&speaker_, "<K><P2>A much longer line\nover two lines");
  Run(4);
  const float wide = popup->GetWidthGlide().target;
  const float tall = popup->GetHeightGlide().target;
  Show(&speaker_, "<K><P2>Hi");
  // "Hi" alone would need less room in both directions, but the open balloon keeps the larger
  // targets of the line before.
  EXPECT_EQ(popup->GetWidthGlide().target, wide);
  EXPECT_EQ(popup->GetHeightGlide().target, tall);
  EXPECT_EQ(popup->GetWidthGlide().duration, 0.2f);
  EXPECT_EQ(popup->GetWidthGlide().easing, vrx::kEasingQuadraticOut);
  // The root's move lasts as long as the size glide, two frames of kStep, so position and size
  // arrive together.
  EXPECT_EQ(Root(popup)->translation.duration, 0.2f);
}

TEST_F(PopupTest, ThePageIconFadesInWithoutItsClipAndFaceTagsGoToTheSpeakersFace) {
  gameUi_.scriptWaiting = 1;
  Popup* popup = Show(&speaker_, "Hi", tenvo::ui::MessageBase::kOptionNoSequence);
  // Cleared after the page is opened, so the message looked for below has to come from the frames
  // that follow.
  capture_.Clear();
  Run(4);
  ASSERT_EQ(popup->GetState(), WindowState::kShowing);
  // The logged text says that the UI animation clip okuri_icon_loop was not found; the icon must
  // still fade in without it.
  EXPECT_NE(Logged().find("UIアニメーションクリップが見つかりません(okuri_icon_loop)"), std::string::npos) << Logged();
  EXPECT_EQ(popup->GetSendIcon()->alpha.target, 1.0f);
  gameUi_.scriptWaiting = 0;
  Clear();

  speaker_.faceController = new tenvo::chara::FaceController(&speaker_, nullptr);
  std::vector<std::string> codes;
  speaker_.faceController->onFaceCode = [&codes](int letter, const char* text, bool automatic) {
    // Each code is written as its letter, an underscore if it is automatic, and the first
    // character of its text: <#M_A> arrives as 'M', automatic, "A" and is stored as "M_A".
    codes.push_back(std::string(1, static_cast<char>(letter)) + (automatic ? "_" : "") + text[0]);
  };
  Show(&speaker_, "<#M_A>Hi<#fXYZ>");
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes[0], "M_A");
  // Of the three letters after f the mouth takes the second. No frame has run since Show, so even
  // this tag behind the text has already been applied.
  EXPECT_EQ(speaker_.faceController->parts[tenvo::chara::kFaceMouth]->codeChar, 'Y');
}

// The popup command's look-ahead over a real balloon: the line "Hi" of speaker 5 opens at the size
// of what the speaker says next.
TEST_F(PopupTest, WhileTheMessageLogIsOpenAShowingBalloonStopsTypingAndItsPageIconStandsStill) {
  // The layout from SetUp has no page icon clip, so it is replaced before the balloon opens by one
  // that does; otherwise there would be no player to watch.
  ui_->UnregisterLayout(Popup::kLayoutId);
  popup_test::RegisterPopupLayout(*ui_, true);
  test::FakeEventLink event;
  Popup* popup = Show(&speaker_, "Hello there, my good friend");
  Run(4);
  ASSERT_EQ(popup->GetState(), WindowState::kShowing);
  const vrx::ui::Text* text = popup->GetTextItem();
  // The line must be long enough to be still typing after four frames, or a pause could not be
  // told from a finished page.
  ASSERT_NE(text->textFlag & vrx::ui::Text::Sequence, 0u);
  ASSERT_EQ(popup->GetLayout()->players.GetCount(), 1u);
  const vrx::ui::AnimationClipPlayer& pageIconLoop = popup->GetLayout()->players[0];

  // The frame that sees the log open pauses the balloon; this test's frames step the framework
  // (which types) before the game UI.
  event.messageLogOpen = true;
  Run(1);
  // Read after the frame and not before it, because letters typed in its first half, before the
  // game UI saw the log, still count.
  const float typed = text->shownLetters;
  ASSERT_GT(typed, 0.0f);
  ASSERT_LT(typed, static_cast<float>(text->letterTotal));
  Run(3);
  EXPECT_NE(text->textFlag & vrx::ui::Text::SequenceHold, 0u);
  EXPECT_EQ(pageIconLoop.speed, 0.0f);
  EXPECT_EQ(text->shownLetters, typed);

  event.messageLogOpen = false;
  Run(1);
  EXPECT_EQ(text->textFlag & vrx::ui::Text::SequenceHold, 0u);
  EXPECT_EQ(pageIconLoop.speed, 1.0f);
  // The frame that lifts the hold had already done its typing step while held, so letters move
  // again only in this second frame.
  Run(1);
  EXPECT_GT(text->shownLetters, typed);
}

TEST_F(PopupTest, OpeningTakesAPendingCameraStepSoTheBalloonUsesThisFramesView) {
  const vmath::Vector3 before = cameras_.camera.eye;
  const vmath::Vector3 moved(3.0f, 1.0f, 8.0f);
  cameras_.slots[0].eye.Set(moved);
  cameras_.slots[0].lookAt.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  const struct {
    uint32_t flags;
    vmath::Vector3 eye;
  } cases[] = {{0, before}, {tenvo::camera::Manager::kFlagUpdateEnabled, moved}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    cameras_.flags = c.flags;
    // The eye is compared with no frame in between, so only the opening itself can have taken the
    // step.
    Show(&speaker_, "Hi");
    EXPECT_FLOAT_EQ(cameras_.camera.eye.x, c.eye.x);
    EXPECT_FLOAT_EQ(cameras_.camera.eye.y, c.eye.y);
    EXPECT_FLOAT_EQ(cameras_.camera.eye.z, c.eye.z);
    Clear();
  }
}

TEST_F(PopupTest, TheFirstLineOpensAtTheSizeOfTheLongerLineThatFollows) {
  PlaceSpeaker(0.0f, 0.0f);
  const auto sizeOf = [this](const char* text) {
    Popup* alone = Show(&speaker_, text);
    // The sizes are copied out before Clear, which deletes the balloon they are read from.
    const float size[2] = {alone->GetWidthGlide().target, alone->GetHeightGlide().target};
    Clear();
    return std::vector<float>(size, size + 2);
  };
  const std::vector<float> shortSize = sizeOf("Hi");
  const std::vector<float> longSize = sizeOf("A much longer line");
  const std::vector<float> twoLines = sizeOf("Hi\nHi");
  // If the longer texts did not measure larger, the cases below would pass without any look-ahead.
  ASSERT_GT(longSize[0], shortSize[0]);
  ASSERT_GT(twoLines[1], shortSize[1]);
  const struct {
    const char* what;
    std::string later;
    std::vector<float> size;
  } cases[] = {
      {"a longer line", "  record 3 - 5 0 5 \"A much longer line\"\n", longSize},
      {"10 breaks the line", "  record 3 - 5 0 5 \"Hi\" 10 \"Hi\"\n", twoLines},
      {"another speaker's line stops", "  record 3 - 5 0 6 \"A much longer line\"\n", shortSize},
  };
  for (const auto& c : cases) {
    // The first record stands for the command's own line and the later one for what follows it.
    // For the line of speaker 6 the expected size stays that of "Hi" alone, although its text is
    // longer.
    RunPopupCommand({"5", "\"Hi\""}, "  record 3 - 5 0 5 \"Hi\"\n" + c.later);
    const Popup* popup = gameUi_.GetPopup(&speaker_);
    EXPECT_EQ(popup->GetWidthGlide().target, c.size[0]) << c.what;
    EXPECT_EQ(popup->GetHeightGlide().target, c.size[1]) << c.what;
    Clear();
  }
}

}  // namespace
}  // namespace ui_message_popup_test
