// The chara icon over the talk layout 11 and the emotion layout 75 built in the test: the rows it
// can be set up with, the layout instance and intro clip a row brings, the event marker's clips by
// map icon id, and the fade-and-clip states stepped through the game UI's icon list.
#include "ui/manager/ui_chara_icon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "sound/sound_manager.h"
#include "support/output_capture.h"
#include "tenvo/support/ui/chara_icon_layout.h"
#include "tenvo/support/game_fixture.h"
#include "ui/manager/ui_manager.h"

namespace ui_chara_icon_test {
namespace {

using tenvo::ui::CharaIcon;

// Compares axis by axis, so a failure names the coordinate that is off. The float comparison
// allows for rounding, which the sums of head position and offset need.
void ExpectSamePoint(const vmath::Vector3& actual, const vmath::Vector3& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.z, expected.z);
}

class CharaIconTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Needs ui_ from the base SetUp. Layout 12 is left unregistered, and the first test relies on
    // that for row 10.
    chara_icon_layout::RegisterMarkerLayouts(*ui_);
    tenvo::sound::Manager::SetInstance(&sounds_);
    actor_.chrId = 7;
  }
  // Runs while actor_ and sounds_ are still alive. Both are members of this derived class and die
  // before the base fixture's members, so icons that point at the actor must leave gameUi_ first,
  // and the sound instance must not outlast sounds_.
  void DestroyGameObjects() override {
    gameUi_.ForgetChara(&actor_);
    gameUi_.ForgetChara(nullptr);
    tenvo::sound::Manager::SetInstance(nullptr);
  }

  // One frame: the layouts' tweens and clips, then the icons' states.
  void Step(float dt) {
    // The clips move before the states look at them, so an intro that ends inside dt is seen as
    // ended in the same Step. The other order would put each expected state one Step later.
    ui_->Update(dt);
    gameUi_.UpdateCharaIcons(dt);
  }
  // A successful show appends its icon, so the last list entry is the new one. The list owns it:
  // the pointer is good until an update deletes the icon after its fade-out or ForgetChara drops
  // it. Null means that the show was refused.
  CharaIcon* ShowOnActor(int32_t id, int32_t flags) {
    if (!gameUi_.ShowCharaMarker(&actor_, id, vmath::Vector3(0.0f, 0.5f, 0.0f), 1.0f, flags)) return nullptr;
    return gameUi_.GetCharaIcons()[gameUi_.GetCharaIcons().GetCount() - 1];
  }
  // Counts overlapping matches too, since the search resumes one character after the last hit:
  // "aa" is found twice in "aaa".
  static size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  tenvo::sound::Manager sounds_;
  tenvo::chara::Actor actor_;
};

TEST_F(CharaIconTest, OnlyIdsWithARowSetUpAndARowBringsItsLayoutAndIntroClip) {
  CharaIcon icon;
  // 11 and 42 come straight after the existing rows 10 and 41, so they catch a lookup that rounds
  // to a neighbour or runs over the end.
  for (int32_t id : {-1, 11, 21, 42, 1000}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(CharaIcon::FindIconParam(id), nullptr);
    EXPECT_FALSE(icon.Setup(id));
    EXPECT_EQ(icon.instance, nullptr);
    EXPECT_EQ(icon.row, nullptr);
  }
  // A sample of rows. Row 26 has both clips, row 33 has a loop but no intro, and row 24 has an
  // intro but no loop, which covers the combinations the state tests depend on.
  const struct {
    int32_t id;
    int32_t layout;
    const char* intro;
    const char* loop;
    float scale;
    float yOffset;
    int32_t se;
    uint32_t group;
  } rows[] = {
      {0, 11, "talk_0", "", 1.0f, 0.0f, 0, 0x201},
      {10, 12, "loop", "", 1.0f, 0.0f, 0, 0x201},
      {24, 75, "emo_bikhate", "", 0.8f, -0.05f, 40314, 0x1},
      {26, 75, "emo_ten", "emo_ten_loop", 0.8f, -0.03f, 0, 0x1},
      {33, 75, "", "emo_moya", 0.8f, -0.03f, 40324, 0x1},
      {41, 75, "emo_zzz", "emo_zzz_loop", 0.8f, -0.03f, 0, 0x1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    const CharaIcon::IconParam* row = CharaIcon::FindIconParam(r.id);
    // Fatal, because the lines below dereference the row.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->layout, r.layout);
    // An absent clip is an empty string here, not null, and EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(row->introClip, r.intro);
    EXPECT_STREQ(row->loopClip, r.loop);
    EXPECT_EQ(row->scale, r.scale);
    EXPECT_EQ(row->yOffset, r.yOffset);
    EXPECT_EQ(row->se, r.se);
    EXPECT_EQ(row->group, r.group);
  }

  // The talk prompt: its instance in the HUD group, the intro playing, the marker and the mark.
  ASSERT_TRUE(icon.Setup(1));
  ASSERT_NE(icon.instance, nullptr);
  // The instance carries the row's group plus the bit 0x800: 0x201 becomes 0xA01, and the
  // emotion's 0x1 below becomes 0x801.
  EXPECT_EQ(icon.instance->groupMask, 0x201u | 0x800u);
  EXPECT_TRUE(icon.instance->IsAnimationClipPlaying("talk_1"));
  EXPECT_NE(icon.evMarker, nullptr);
  EXPECT_NE(icon.newMark, nullptr);
  // An id without a row keeps the row it had and makes no layout.
  EXPECT_FALSE(icon.Setup(15));
  EXPECT_EQ(icon.iconId, 1);
  // The instance of id 1 is gone although the setup failed, so a set iconId does not prove that
  // there is a layout to use.
  EXPECT_EQ(icon.instance, nullptr);
  // An emotion has neither.
  ASSERT_TRUE(icon.Setup(27));
  EXPECT_EQ(icon.instance->groupMask, 0x1u | 0x800u);
  EXPECT_TRUE(icon.instance->IsAnimationClipPlaying("emo_bikkuri"));
  // The same icon had both pointers from the talk layout. They have to be cleared on the new
  // setup, or they would point into an instance the icon no longer holds.
  EXPECT_EQ(icon.evMarker, nullptr);
  EXPECT_EQ(icon.newMark, nullptr);
  // A row whose layout is not loaded keeps its states without one.
  ASSERT_TRUE(icon.Setup(10));
  // Setup answers true here, so its result speaks for the row alone. Code that goes on to the
  // layout has to test the instance as well.
  EXPECT_EQ(icon.instance, nullptr);
}

TEST_F(CharaIconTest, TheEventMarkerPlaysTheClipOfItsMapIconAndHidesForAnyOther) {
  CharaIcon icon;
  ASSERT_TRUE(icon.Setup(1));
  const struct {
    int32_t id;
    const char* clip;  // null: hidden
  } cases[] = {{426, "ev_main"}, {427, "ev_quest"}, {428, "ev_sub"}, {429, nullptr}, {-1, nullptr}, {0, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // One instance serves all the cases, so a clip started by the case before would still count as
    // playing. Stopping the three first also makes the null cases prove that nothing was started.
    for (const char* clip : {"ev_main", "ev_quest", "ev_sub"}) icon.instance->StopAnimationClip(clip);
    icon.SetEventMarker(c.id);
    EXPECT_EQ(icon.evMarker->IsHidden(), c.clip == nullptr);
    for (const char* clip : {"ev_main", "ev_quest", "ev_sub"}) {
      // For 427 this expects "ev_quest" to play and the other two to be still. The null test comes
      // first because strcmp must not get a null clip.
      EXPECT_EQ(icon.instance->IsAnimationClipPlaying(clip), c.clip != nullptr && std::strcmp(clip, c.clip) == 0)
          << clip;
    }
  }
  // An emotion has no event marker: nothing happens.
  CharaIcon emotion;
  ASSERT_TRUE(emotion.Setup(27));
  emotion.SetEventMarker(427);
  EXPECT_EQ(emotion.evMarker, nullptr);
}

TEST_F(CharaIconTest, AnEmotionWithoutTheLoopBitSoundsFadesInRunsItsClipFadesOutAndIsDeleted) {
  // Has to exist before the icon is shown, since the sound is played inside the show call and not
  // in a later Step.
  test::OutputCapture output;
  CharaIcon* icon = ShowOnActor(27, 0);
  ASSERT_NE(icon, nullptr);
  // The sound table is empty here: the play of the row's sound shows as the missing row.
  EXPECT_EQ(CountOf(output.Debugger(), "id = 40314"), 1u);
  vrx::ui::Item* root = icon->instance->root;
  ExpectSamePoint(root->translation.current, actor_.GetHeadPosition() + vmath::Vector3(0.0f, 0.5f, 0.0f));
  // A step of no length runs the state without letting time pass: the fade has its target and
  // duration, but the alpha is still 0.
  Step(0.0f);
  EXPECT_EQ(root->alpha.current, 0.0f);
  EXPECT_EQ(root->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(root->alpha.duration, CharaIcon::kFadeInTime);
  // The fade is over after 0.2 s while the intro is not. Opening therefore ends with the clip and
  // not with the fade.
  Step(0.2f);
  EXPECT_EQ(root->alpha.current, 1.0f);
  EXPECT_EQ(icon->state, CharaIcon::kStateOpening) << "the intro clip still runs";
  // 1.1 s in total, by which time the intro has run out.
  Step(0.9f);
  EXPECT_EQ(icon->state, CharaIcon::kStateShown);
  // A change of state takes a step of its own: this one leads from shown to closing, and the next
  // one starts the fade-out.
  Step(0.0f);
  EXPECT_EQ(icon->state, CharaIcon::kStateClosing) << "without the loop bit it dismisses itself";
  Step(0.0f);
  EXPECT_EQ(root->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(root->alpha.duration, CharaIcon::kEmotionFadeOutTime);
  // After 0.1 s the fade still keeps the icon in the list; after 0.2 s it is deleted. From then on
  // neither icon nor root may be used, so the last check asks the list.
  Step(0.1f);
  EXPECT_EQ(gameUi_.GetCharaIcons().GetCount(), 1u);
  Step(0.1f);
  EXPECT_EQ(gameUi_.GetCharaIcons().GetCount(), 0u);
}

TEST_F(CharaIconTest, WithTheLoopBitAnEmotionStaysOnItsLoopClipUntilDismissed) {
  test::OutputCapture output;
  CharaIcon* ten = ShowOnActor(26, CharaIcon::kFlagLoop);
  ASSERT_NE(ten, nullptr);
  // 2.5 s, far longer than the 1.3 s in which the emotion without the loop bit came and went.
  for (int i = 0; i < 5; ++i) Step(0.5f);
  EXPECT_EQ(ten->state, CharaIcon::kStateShown);
  EXPECT_FALSE(ten->instance->IsAnimationClipPlaying("emo_ten"));
  EXPECT_TRUE(ten->instance->IsAnimationClipPlaying("emo_ten_loop"));
  ten->Close();
  // Lets the closing state start its fade, so that the 0.2 s of the next step count towards it.
  Step(0.0f);
  Step(0.2f);
  EXPECT_EQ(gameUi_.GetCharaIcons().GetCount(), 0u);

  // No intro clip: the empty name is reported missing once, then the loop clip plays.
  output.Clear();
  CharaIcon* moya = ShowOnActor(33, CharaIcon::kFlagLoop);
  ASSERT_NE(moya, nullptr);
  // Several steps, so that a state asking for the empty clip again each frame would push the count
  // below past one.
  for (int i = 0; i < 5; ++i) Step(0.1f);
  EXPECT_EQ(moya->state, CharaIcon::kStateShown);
  EXPECT_EQ(CountOf(output.Debugger(), "UIアニメーションクリップが見つかりません()"), 1u);
  EXPECT_TRUE(moya->instance->IsAnimationClipPlaying("emo_moya"));
}

TEST_F(CharaIconTest, TheFlagsSilenceTheSoundAndFollowTheHeadHidingWhileCulled) {
  test::OutputCapture output;
  CharaIcon* icon = ShowOnActor(27, CharaIcon::kFlagSilent | CharaIcon::kFlagFollowHead | CharaIcon::kFlagLoop);
  ASSERT_NE(icon, nullptr);
  // The same id without the silent bit logs this line once, so zero is the flag's doing.
  EXPECT_EQ(CountOf(output.Debugger(), "id = 40314"), 0u);
  // The actor moves after the icon was placed, so the new position can come from nothing but
  // following the head.
  actor_.GetTransform()->position = vmath::Vector3(3.0f, 0.0f, 4.0f);
  actor_.culled = true;
  Step(0.0f);
  EXPECT_TRUE(icon->instance->root->IsHidden());
  // The place is kept up to date while the icon is hidden, so it does not reappear at the spot
  // where the actor was culled.
  ExpectSamePoint(icon->instance->root->translation.current,
                  actor_.GetHeadPosition() + vmath::Vector3(0.0f, 0.5f, 0.0f));
  actor_.culled = false;
  Step(0.0f);
  EXPECT_FALSE(icon->instance->root->IsHidden());
}

TEST_F(CharaIconTest, ADismissedTalkIconFadesOutFasterThanAnEmotion) {
  const struct {
    int32_t id;
    float fadeOut;
  } cases[] = {{1, CharaIcon::kFadeOutTime}, {27, CharaIcon::kEmotionFadeOutTime}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    CharaIcon* icon = ShowOnActor(c.id, CharaIcon::kFlagLoop);
    ASSERT_NE(icon, nullptr);
    if (c.id < 22) icon->emotion = false;  // a talk prompt is opened by the chara, not shown
    // Two seconds take both icons past their intro, and the loop bit then holds them in the shown
    // state.
    for (int i = 0; i < 4; ++i) Step(0.5f);
    ASSERT_EQ(icon->state, CharaIcon::kStateShown);
    icon->Close();
    Step(0.0f);
    EXPECT_FLOAT_EQ(icon->instance->root->alpha.duration, c.fadeOut);
    // Drops this case's icon, so the next one starts with no marker left on the actor.
    gameUi_.ForgetChara(&actor_);
  }
}

TEST_F(CharaIconTest, OnAPortraitScreenTheIconTakesTheScreensLayerCameraAndTheRowsPlace) {
  tenvo::graphics::OffScreenRenderer renderer;
  // Has to be set before the icon is shown, because the portrait screen is found through this
  // instance.
  tenvo::graphics::OffScreenRenderer::SetInstance(&renderer);
  const int32_t screen = renderer.CreateScreen(64, 64, tenvo::graphics::OffScreenRenderer::kAnySlot);
  // A negative index would turn into a huge slot number in the unsigned casts below.
  ASSERT_GE(screen, 0);
  ASSERT_TRUE(renderer.GetImpl().AddCharaActor(static_cast<uint32_t>(screen), &actor_, 0));
  ASSERT_TRUE(ui_->AddRenderLayer(CharaIcon::kPortraitLayerBase + screen, "portrait", 16, 0));
  CharaIcon* icon = ShowOnActor(27, CharaIcon::kFlagSecondary);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(icon->onPortraitScreen);
  vrx::ui::Item* root = icon->instance->root;
  // Without a sub chara the head is the screen's origin.
  ExpectSamePoint(root->translation.current, vmath::Vector3(0.0f, -0.03f, 0.0f));
  // The row's scale 0.8 times the 1.0 passed by ShowOnActor. The place above likewise shows the
  // row's offset of -0.03 and not the 0.5 that was passed.
  ExpectSamePoint(root->scale.current, vmath::Vector3(0.8f, 0.8f, 0.8f));
  EXPECT_EQ(root->renderLayerId, CharaIcon::kPortraitLayerBase + screen);
  EXPECT_EQ(icon->instance->camera, renderer.GetImpl().GetCamera(static_cast<uint32_t>(screen)));
  // The icon goes first because it holds the screen's camera. The instance is cleared last, before
  // the local renderer dies and ahead of the fixture's own teardown.
  gameUi_.ForgetChara(&actor_);
  renderer.RemoveChara(&actor_);
  tenvo::graphics::OffScreenRenderer::SetInstance(nullptr);
}

}  // namespace
}  // namespace ui_chara_icon_test
