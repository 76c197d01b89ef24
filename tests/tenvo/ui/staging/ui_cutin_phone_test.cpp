// The phone cut-in: its layout loaded on the loading thread, the frames by character count and
// side (pivots, ghost windows, priorities, names), the scale, the scroll clips' random start times,
// the monotone copies, the popup-face camera, the close that waits for every frame's screen, and
// the screens given back when it closes or is deleted.
#include "ui/staging/ui_cutin_phone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/text/datatable_name.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "shell/shell_async_loader.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/loading_thread_harness.h"

namespace ui_cutin_phone_test {
namespace {

using tenvo::graphics::OffScreenRenderer;
using tenvo::ui::CutinFrame;
using tenvo::ui::CutinList;
using tenvo::ui::CutinPhone;

constexpr float kPi = 3.14159265f;

// "frame" > "inner_frame" > "inner_frame0" to "inner_frame2" (sprites, each with a "name" text);
// the open clips last 0.25 s, the scroll clips loop over 5 s, "close" lasts `closeTime`.
std::string PhoneLayout(float closeTime) {
  const std::string null = game_test::kNullType;
  std::string inner;
  for (int i = 0; i < 3; ++i) {
    inner += std::string(i > 0 ? "," : "") + R"({"type": )" + game_test::kSpriteType + R"(, "name": "inner_frame)" +
             std::to_string(i) + R"(", "flag": 0, "alpha": 1, "children": [{"type": )" + game_test::kTextType +
             R"(, "name": "name", "flag": 0, "alpha": 1}]})";
  }
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [
    {"type": )" + null + R"(, "name": "frame", "flag": 0, "alpha": 1, "children": [
      {"type": )" + null + R"(, "name": "inner_frame", "flag": 0, "alpha": 1, "children": [)" + inner + R"(]}]}]},
    "AnimationClips": [{"name": "default", "end_time": 0.1}, {"name": "open_1", "end_time": 0.25},
      {"name": "open_2", "end_time": 0.25}, {"name": "open_3", "end_time": 0.25},
      {"name": "scroll_0", "end_time": 5, "flag": 1}, {"name": "scroll_1", "end_time": 5, "flag": 1},
      {"name": "scroll_2", "end_time": 5, "flag": 1}, {"name": "close", "end_time": )" +
         std::to_string(closeTime) + "}]}";
}

// Charas 10, 11 and 12 on the field, named by their rows; a started loading thread and the loader.
class PhoneTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    OffScreenRenderer::SetInstance(&renderer_);
    tenvo::LoadingThread::SetInstance(&loading_);
    ASSERT_TRUE(loading_.Start());
    tenvo::ASyncLoader::SetInstance(&loader_);
    WriteLayout("layout/cutin.lay", PhoneLayout(0.5f));
    static const char* const kNames[3] = {"Aria", "Bren", "Cato"};
    for (uint32_t i = 0; i < 3; ++i) {
      rows_[i] = {};
      rows_[i].id = static_cast<uint16_t>(10 + i);
      rows_[i].name = kNames[i];
      charas_[i] = new tenvo::chara::Actor;
      charas_[i]->chrId = 10 + i;
      charas_[i]->nameRow = &rows_[i];
      field_.charas.PushBack(charas_[i]);
    }
  }
  // The cut-ins go while the loader and the UI live; the loader gives the layout back.
  void DestroyGameObjects() override {
    list_.DeleteAll();
    loading_.RequestStop();
    loading_.JoinAndFlush();
    tenvo::ASyncLoader::SetInstance(nullptr);
    loader_.DestroyReleasedRequests();
    tenvo::LoadingThread::SetInstance(nullptr);
    OffScreenRenderer::SetInstance(nullptr);
  }

  // A phone of the ids opened, its layout loaded and built (the phone is then in its open state).
  CutinPhone* OpenPhone(int32_t id, std::vector<uint32_t> ids, float scale = 1.0f, bool mono = false) {
    if (!list_.Create(id, 0, 0, -1)) return nullptr;
    auto* phone = static_cast<CutinPhone*>(list_.Find(id));
    for (uint32_t chrId : ids) phone->charas[phone->charaCount++] = chrId;
    phone->scale = scale;
    phone->monotone = mono;
    EXPECT_TRUE(phone->Open(0.0f));
    list_.Update(0.0f);  // queues the load
    test::LoadingThreadHarness::Drain(loading_);
    list_.Update(0.0f);  // builds the frames
    return phone;
  }
  // One frame: the cut-ins, then the UI's clips and tweens.
  void Frame(float dt) {
    list_.Update(dt);
    ui_->Update(dt);
  }
  const OffScreenRenderer::Screen& Screen(int32_t screen) const {
    return *renderer_.GetScreen(static_cast<uint32_t>(screen));
  }

  tenvo::datatable::NameTableData rows_[3];
  tenvo::chara::Actor* charas_[3] = {};  // owned by the field
  OffScreenRenderer renderer_;
  tenvo::LoadingThread loading_;
  tenvo::ASyncLoader loader_;
  CutinList list_;
};

TEST_F(PhoneTest, FramesFollowTheCharacterCountWithTheirSidesPivotsAndGhostWindows) {
  struct Want {
    const char* item;
    int32_t side;
    int32_t pivot;
    const char* name;
  };
  struct Case {
    std::vector<uint32_t> ids;
    std::vector<Want> frames;
  } cases[] = {
      {{10}, {{"inner_frame1", 1, 8, "Aria"}}},
      {{10, 11}, {{"inner_frame0", 0, 5, "Aria"}, {"inner_frame2", 2, 4, "Bren"}}},
      // An id without a chara gets no frame; the others keep the places of their index.
      {{12, 99, 11}, {{"inner_frame0", 0, 5, "Cato"}, {"inner_frame2", 2, 4, "Bren"}}},
  };
  int32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(id);
    CutinPhone* phone = OpenPhone(id++, c.ids);
    ASSERT_NE(phone, nullptr);
    ASSERT_NE(phone->layout, nullptr);
    ASSERT_EQ(phone->frameCount, c.frames.size());
    EXPECT_TRUE(phone->IsActive());
    for (uint32_t i = 0; i < phone->frameCount; ++i) {
      const CutinFrame& frame = *phone->frames[i];
      const Want& want = c.frames[i];
      EXPECT_STREQ(frame.frameItem->name.CStr(), want.item);
      EXPECT_EQ(frame.side, want.side);
      EXPECT_EQ(frame.portrait->pivot, want.pivot);
      EXPECT_EQ(frame.ghost->pivot, want.pivot);
      auto* name = static_cast<vrx::ui::Text*>(frame.frameItem->Find("name", vrx::ui::kFindWholeTree, false));
      EXPECT_STREQ(name->GetText(), want.name);
      // Each frame renders on a 1024-square screen of its own; the ghost goes before the portrait.
      ASSERT_GE(frame.screen, 0);
      EXPECT_EQ(Screen(frame.screen).width, 1024);
      EXPECT_EQ(Screen(frame.screen).drawList.GetCount(), 1u);
      const vrx::Array<vrx::ui::Item*>& children = frame.frameItem->children;
      ASSERT_EQ(children.GetCount(), 3u);  // name, ghost, portrait
      EXPECT_EQ(children[1], frame.ghost);
      EXPECT_EQ(children[2], frame.portrait);
      EXPECT_FLOAT_EQ(frame.ghost->depthOffset, 7.0f);
      EXPECT_FLOAT_EQ(frame.portrait->depthOffset, 8.0f);
      // The portrait: 397 x 554 from the bottom centre; the ghost 50 texels off at 165 or 15 degrees.
      const vmath::Vector4 rect = frame.portrait->textureRect;
      EXPECT_FLOAT_EQ(rect.x, 313.5f);
      EXPECT_FLOAT_EQ(rect.y, 470.0f);
      EXPECT_FLOAT_EQ(rect.z, 397.0f);
      EXPECT_FLOAT_EQ(rect.w, 554.0f);
      const float angle = (want.side == 0 ? 165.0f : 15.0f) * kPi / 180.0f;
      EXPECT_NEAR(frame.ghost->textureRect.x, 313.5f - 50.0f * std::cos(angle), 1e-3f);
      EXPECT_NEAR(frame.ghost->textureRect.y, 470.0f - 50.0f * std::sin(angle), 1e-3f);
      EXPECT_FLOAT_EQ(frame.ghost->alpha.current, 0.15f);
      EXPECT_FLOAT_EQ(frame.ghost->specular.current.x, 0.749f);
      EXPECT_FLOAT_EQ(frame.ghost->specular.current.y, 0.918f);
      EXPECT_FLOAT_EQ(frame.ghost->specular.current.z, 1.0f);
    }
    // The phone's image is that of its first frame's screen.
    EXPECT_EQ(phone->GetTexture(), renderer_.GetScreenTexture(static_cast<uint32_t>(phone->frames[0]->screen)).texture);
    EXPECT_TRUE(phone->UsesChara(charas_[1]) == (c.ids.size() > 1));
  }
}

TEST_F(PhoneTest, TheScaleStretchesTheFramesAndAPhoneOnShowRefusesToOpen) {
  CutinPhone* phone = OpenPhone(1, {10, 11}, 0.8f);
  ASSERT_NE(phone->layout, nullptr);
  vrx::ui::Item* root = phone->layout->root;
  const vmath::Vector3 frame = root->Find("frame", 1, false)->scale.current;
  const vmath::Vector3 inner = root->Find("inner_frame", 2, false)->scale.current;
  EXPECT_FLOAT_EQ(frame.x, 0.8f);
  EXPECT_FLOAT_EQ(frame.y, 1.0f);
  EXPECT_FLOAT_EQ(inner.x, 0.8f);
  EXPECT_FLOAT_EQ(inner.y, 0.8f);
  EXPECT_FLOAT_EQ(inner.z, 1.0f);

  Frame(0.0f);
  EXPECT_EQ(phone->stateMachine.GetCurrentState(), CutinPhone::kOpen);
  EXPECT_FALSE(phone->Open(0.0f));
  for (int i = 0; i < 4; ++i) Frame(0.125f);
  EXPECT_EQ(phone->stateMachine.GetCurrentState(), CutinPhone::kShown);
  EXPECT_FALSE(phone->Open(0.0f));
  // The frames have faded in over 0.2 s.
  EXPECT_FLOAT_EQ(phone->frames[0]->frameItem->alpha.current, 1.0f);
  EXPECT_EQ(phone->frames[0]->stateMachine.GetCurrentState(), CutinFrame::kShown);
}

TEST_F(PhoneTest, TheScrollClipsStartAtTimesBelowFiveSecondsFromTheFieldsGenerator) {
  const auto startTimes = [&](int32_t id) {
    field_.random.seed(2024);
    CutinPhone* phone = OpenPhone(id, {10});
    list_.Update(0.0f);  // the open state's first frame
    std::vector<float> times;
    for (const char* clip : {"scroll_0", "scroll_1", "scroll_2"}) {
      EXPECT_TRUE(phone->layout->IsAnimationClipPlaying(clip)) << clip;
      times.push_back(phone->layout->GetAnimationClipTime(clip));
    }
    return times;
  };
  std::mt19937 expected(2024);
  const std::vector<float> first = startTimes(1);
  for (float time : first) {
    EXPECT_FLOAT_EQ(time, static_cast<float>(expected()) / (4294967296.0f / 5.0f));
    EXPECT_GE(time, 0.0f);
    EXPECT_LT(time, 5.0f);
  }
  EXPECT_NE(first[0], first[1]);
  EXPECT_EQ(startTimes(2), first);
}

// The close waits for the later of the "close" clip and the frames' fades, whose screens must all
// have been given back.
TEST_F(PhoneTest, AClosedPhoneReportsClosedOnceCloseHasEndedAndEveryFrameGaveItsScreenBack) {
  struct Case {
    float closeTime;
    int leastFrames;  // frames of 0.05 s until both have ended: the clip's or the 0.2 s fades'
  } cases[] = {{0.5f, 10}, {0.05f, 4}};
  int32_t id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.closeTime);
    ui_->UnregisterLayout(CutinPhone::kLayoutId);
    WriteLayout("layout/cutin.lay", PhoneLayout(c.closeTime));
    CutinPhone* phone = OpenPhone(id, {10, 11, 12});
    ASSERT_EQ(phone->frameCount, 3u);
    for (int i = 0; i < 8; ++i) Frame(0.05f);
    ASSERT_EQ(phone->stateMachine.GetCurrentState(), CutinPhone::kShown);
    int32_t screens[3];
    for (int i = 0; i < 3; ++i) screens[i] = phone->frames[i]->screen;

    phone->Close(0.0f);
    EXPECT_FALSE(phone->IsActive());
    int frames = 0;
    int endedAt = -1;  // the frame after which the clip had ended and no frame held a screen
    while (frames < 40) {
      Frame(0.05f);
      ++frames;
      if (list_.Find(id) == nullptr) break;
      bool held = false;
      for (uint32_t i = 0; i < phone->frameCount; ++i) held |= phone->frames[i]->HoldsScreen();
      if (frames == 1) {
        // The fades have begun: the screens pause, none is given back yet.
        for (int32_t screen : screens) EXPECT_EQ(Screen(screen).paused, 1);
        for (int32_t screen : screens) EXPECT_EQ(Screen(screen).releaseRequested, 0);
      }
      if (endedAt < 0 && !held && !phone->layout->IsAnimationClipPlaying("close")) endedAt = frames;
      if (endedAt < 0) {
        EXPECT_FALSE(phone->IsClosed()) << frames;
      }
    }
    EXPECT_EQ(list_.Find(id), nullptr);
    EXPECT_GE(endedAt, c.leastFrames);
    EXPECT_LE(frames - endedAt, 2);
    for (int32_t screen : screens) EXPECT_EQ(Screen(screen).releaseRequested, 1);
    renderer_.GetImpl().PrepareScreens(nullptr);
    for (int32_t screen : screens) EXPECT_FALSE(Screen(screen).InUse());
    ++id;
  }
}

TEST_F(PhoneTest, APhoneDeletedOrReleasedWhileShownGivesItsScreensBack) {
  CutinPhone* deleted = OpenPhone(1, {10, 11});
  CutinPhone* released = OpenPhone(2, {12});
  const int32_t deletedScreens[2] = {deleted->frames[0]->screen, deleted->frames[1]->screen};
  const int32_t releasedScreen = released->frames[0]->screen;
  released->Release();
  EXPECT_EQ(released->frameCount, 0u);
  EXPECT_EQ(Screen(releasedScreen).releaseRequested, 1);
  EXPECT_EQ(released->GetTexture(), tenvo::ui::GetCutinDefaultTexture());
  list_.Update(0.0f);
  EXPECT_EQ(list_.Find(2), nullptr);
  list_.DeleteAll();
  for (int32_t screen : deletedScreens) EXPECT_EQ(Screen(screen).releaseRequested, 1);
}

TEST_F(PhoneTest, AFrameOnAFallBackScreenHandsOutThatScreensTexture) {
  const int32_t taken = renderer_.CreateScreen(64, 64, 5);
  ASSERT_EQ(taken, 5);
  ASSERT_TRUE(list_.Create(1, 0, 0, 5));
  auto* phone = static_cast<CutinPhone*>(list_.Find(1));
  phone->charas[phone->charaCount++] = 10;
  phone->Open(0.0f);
  list_.Update(0.0f);
  test::LoadingThreadHarness::Drain(loading_);
  list_.Update(0.0f);
  ASSERT_EQ(phone->frameCount, 1u);
  const int32_t screen = phone->frames[0]->screen;
  ASSERT_GE(screen, 0);
  EXPECT_NE(screen, 5);
  EXPECT_NE(Logged().find("(OFFSCREEN_ID_1)"), std::string::npos);
  EXPECT_EQ(phone->GetTexture(), renderer_.GetScreenTexture(static_cast<uint32_t>(screen)).texture);
  EXPECT_NE(phone->GetTexture(), renderer_.GetScreenTexture(5).texture);
  // The resolution scale goes to the screen the phone holds, not to the one it asked for.
  phone->SetResolutionScale(1.0f, 0.25f);
  EXPECT_FLOAT_EQ(Screen(screen).resolution.frameBudget, 0.25f);
  EXPECT_NE(Screen(5).resolution.frameBudget, 0.25f);
}

TEST_F(PhoneTest, MonotoneCopiesFollowTheInnerFramesAndThePortraits) {
  CutinPhone* phone = OpenPhone(1, {10, 11}, 1.0f, true);
  Frame(0.0f);  // the open state copies the inner frames
  for (uint32_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    vrx::ui::Sprite* copy = phone->monoFrames[i];
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->parent->name.CStr(), i == 0 ? "inner_frame0" : "inner_frame2");
    EXPECT_FLOAT_EQ(copy->depthOffset, 6.0f);
    EXPECT_EQ(copy->shader, 2);
    EXPECT_FLOAT_EQ(copy->alpha.current, 0.65f);
    EXPECT_FALSE(copy->IsHidden());

    const CutinFrame& frame = *phone->frames[i];
    ASSERT_NE(frame.monoCopy, nullptr);
    EXPECT_FLOAT_EQ(frame.monoCopy->depthOffset, 9.0f);
    EXPECT_EQ(frame.monoCopy->shader, 2);
    EXPECT_EQ(frame.monoCopy->texture, frame.portrait->texture);
    EXPECT_EQ(frame.monoCopy->pivot, frame.portrait->pivot);
    EXPECT_FLOAT_EQ(frame.monoCopy->textureRect.y, frame.portrait->textureRect.y);
    EXPECT_FLOAT_EQ(frame.monoCopy->width, 397.0f);
  }
  EXPECT_EQ(phone->monoFrames[2], nullptr);

  // Without the flag the copies are hidden.
  phone->monotone = false;
  phone->stateMachine.Reset(CutinPhone::kOpen);
  Frame(0.0f);
  EXPECT_TRUE(phone->monoFrames[0]->IsHidden());
  EXPECT_TRUE(phone->monoFrames[1]->IsHidden());
}

TEST_F(PhoneTest, ThePopupFaceRowPlacesEachFramesCameraAtOnce) {
  tenvo::datatable::PopupFaceParam row{};
  row.id = 10;
  row.heightOffsetA = 0.25f;
  row.popupCameraDistance = 2.5f;
  row.yaw1 = 10.0f;
  row.yaw2 = 20.0f;
  row.yaw3 = 30.0f;
  for (tenvo::chara::Actor* chara : charas_) chara->popupFaceParam = &row;
  const float charaYaw = 0.5f;
  charas_[1]->GetTransform()->position = vmath::Vector3(1.0f, 2.0f, 3.0f);
  charas_[1]->GetTransform()->rotation = vmath::Quat(0.0f, std::sin(charaYaw * 0.5f), 0.0f, std::cos(charaYaw * 0.5f));

  CutinPhone* phone = OpenPhone(1, {10, 11, 12});
  const float sideYaw[3] = {10.0f, 20.0f, 30.0f};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CutinFrame& frame = *phone->frames[i];
    const tenvo::camera::CameraData& camera = *renderer_.GetCameraController(static_cast<uint32_t>(frame.screen))->data;
    const tenvo::chara::Actor& chara = *charas_[i];
    const float theta = (sideYaw[i] + 180.0f) * kPi / 180.0f + chara.GetYaw();
    EXPECT_FLOAT_EQ(camera.distance.current, 2.5f);
    EXPECT_TRUE(camera.distance.IsFinished());
    // An unloaded chara is framed at its position.
    const vmath::Vector3 position = const_cast<tenvo::chara::Actor&>(chara).GetTransform()->position;
    EXPECT_FLOAT_EQ(camera.lookAt.current.x, position.x);
    EXPECT_FLOAT_EQ(camera.lookAt.current.y, position.y + 0.25f);
    EXPECT_FLOAT_EQ(camera.lookAt.current.z, position.z);
    EXPECT_NEAR(std::fabs(camera.yaw.current.y), std::fabs(std::sin(theta * 0.5f)), 1e-5f);
    EXPECT_NEAR(std::fabs(camera.yaw.current.w), std::fabs(std::cos(theta * 0.5f)), 1e-5f);
    EXPECT_TRUE(camera.yaw.IsFinished());
  }
}

TEST_F(PhoneTest, ALayoutThatCannotLoadStillOpensAndClosesThePhone) {
  ui_->UnregisterLayout(CutinPhone::kLayoutId);
  std::remove("layout/cutin.lay");
  CutinPhone* phone = OpenPhone(1, {10});
  EXPECT_EQ(phone->layout, nullptr);
  EXPECT_EQ(phone->frameCount, 0u);
  EXPECT_TRUE(phone->IsActive());
  EXPECT_NE(Logged().find("layout/cutin.lay could not be loaded"), std::string::npos);
  EXPECT_EQ(phone->GetTexture(), tenvo::ui::GetCutinDefaultTexture());
  Frame(0.0f);
  Frame(0.0f);
  phone->Close(0.0f);
  for (int i = 0; i < 3 && list_.Find(1) != nullptr; ++i) Frame(0.0f);
  EXPECT_EQ(list_.Find(1), nullptr);
}

// A chara destroyed while its frame shows is let go without being touched.
TEST_F(PhoneTest, ACharaDestroyedDuringTheCallIsNotTouchedByTheFadeOut) {
  CutinPhone* phone = OpenPhone(1, {10, 11});
  for (int i = 0; i < 8; ++i) Frame(0.05f);
  tenvo::chara::Actor* gone = charas_[0];
  renderer_.RemoveChara(gone);
  field_.charas.Erase(field_.charas.begin());
  delete gone;
  charas_[0] = nullptr;
  const int32_t screen = phone->frames[0]->screen;
  phone->Close(0.0f);
  for (int i = 0; i < 12 && list_.Find(1) != nullptr; ++i) Frame(0.05f);
  EXPECT_EQ(list_.Find(1), nullptr);
  EXPECT_EQ(Screen(screen).releaseRequested, 1);
}

}  // namespace
}  // namespace ui_cutin_phone_test
