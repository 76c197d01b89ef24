// The chara icon over the talk layout 11 and the emotion layout 75 built in the test: the rows it
// can be set up with, the layout instance and intro clip a row brings, and the event marker's
// clips by map icon id.
#include "ui/ui_chara_icon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "tenvo/support/game_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace ui_chara_icon_test {
namespace {

using tenvo::ui::CharaIcon;

void RegisterIconLayout(vrx::ui::Manager& ui, int32_t id, const std::string& children, const std::string& clips) {
  const std::string path = "layout/icon" + std::to_string(id) + ".lay";
  const std::string json = R"({"Layout": {"width": 1920, "height": 1080},
 "Root": {"flag": 1, "alpha": 1, "children": [)" + children + R"(]}, "AnimationClips": [)" + clips + "]}";
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary(path, json, {}, &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout(path.c_str(), id));
}

std::string Clip(const char* name) { return std::string(R"({"name": ")") + name + R"(", "end_time": 1, "flag": 0})"; }

class CharaIconTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    const std::string null = game_test::kNullType;
    RegisterIconLayout(*ui_, CharaIcon::kLayoutTalk,
                       "{\"type\": " + null + R"(, "name": "ev_marker", "flag": 0, "alpha": 1}, )" + "{\"type\": " +
                           null + R"(, "name": "new", "flag": 0, "alpha": 1})",
                       Clip("talk_1") + ", " + Clip("ev_main") + ", " + Clip("ev_quest") + ", " + Clip("ev_sub"));
    RegisterIconLayout(*ui_, 75, "", Clip("emo_bikkuri"));
  }
};

TEST_F(CharaIconTest, OnlyIdsWithARowSetUpAndARowBringsItsLayoutAndIntroClip) {
  CharaIcon icon;
  for (int32_t id : {-1, 11, 21, 42, 1000}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(CharaIcon::FindIconParam(id), nullptr);
    EXPECT_FALSE(icon.Setup(id));
    EXPECT_EQ(icon.instance, nullptr);
    EXPECT_EQ(icon.row, nullptr);
  }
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
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->layout, r.layout);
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
  EXPECT_EQ(icon.instance->groupMask, 0x201u | 0x800u);
  EXPECT_TRUE(icon.instance->IsAnimationClipPlaying("talk_1"));
  EXPECT_NE(icon.evMarker, nullptr);
  EXPECT_NE(icon.newMark, nullptr);
  // An id without a row keeps the row and the instance it had.
  EXPECT_FALSE(icon.Setup(15));
  EXPECT_EQ(icon.iconId, 1);
  EXPECT_NE(icon.instance, nullptr);
  // An emotion has neither.
  ASSERT_TRUE(icon.Setup(27));
  EXPECT_EQ(icon.instance->groupMask, 0x1u | 0x800u);
  EXPECT_TRUE(icon.instance->IsAnimationClipPlaying("emo_bikkuri"));
  EXPECT_EQ(icon.evMarker, nullptr);
  EXPECT_EQ(icon.newMark, nullptr);
  // A row whose layout is not loaded keeps its states without one.
  ASSERT_TRUE(icon.Setup(10));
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
    for (const char* clip : {"ev_main", "ev_quest", "ev_sub"}) icon.instance->StopAnimationClip(clip);
    icon.SetEventMarker(c.id);
    EXPECT_EQ(icon.evMarker->IsHidden(), c.clip == nullptr);
    for (const char* clip : {"ev_main", "ev_quest", "ev_sub"}) {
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

}  // namespace
}  // namespace ui_chara_icon_test
