// UI animation clips: players advanced, clamped, wrapped, held, paused and reversed, the poses
// their key curves push into the items, the start flags of a new instance, the operations by name
// and the key lookup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "ui_fixture.h"

namespace ui_animationclip_test {
namespace {

using vrx::ui::AnimationClipPlayer;
using vrx::ui::Item;
using vrx::ui::Layout;

// Each clip moves its own item: x equals the curve time, so an item's x says at which time its
// clip was last evaluated.
std::string ClipLayout() {
  // Each row holds a clip's name, start time and flag as text for the JSON below. The row order
  // fixes the player indices the tests use: 0 is "in", 3 "last", 4 "last_hold", 5 "first".
  const char* clips[][3] = {
      {"in", "1", "0"},        {"loop", "1", "1"},       {"hold", "1", "2"},      {"last", "1", "16"},
      {"last_hold", "1", "18"}, {"first", "1", "8"},     {"still_loop", "2", "1"},
  };
  std::string items;
  std::string list;
  int id = 0;
  for (const auto& clip : clips) {
    ++id;
    // The running id ties each item to its clip: the curve in the second list names its item by
    // this number.
    items += std::string(id > 1 ? "," : "") + R"({"type": -1526526060, "name": ")" + clip[0] +
             R"(", "id": )" + std::to_string(id) + R"(, "alpha": 1})";
    // Clips end at 3, but "still_loop" starts and ends at 2 and so has no length. The keys span 0
    // to 10, wider than any clip, so a time that escapes the clip's range shows up in x. The
    // constant y of 7 tells a written pose from an untouched item.
    list += std::string(id > 1 ? "," : "") + R"({"name": ")" + clip[0] + R"(", "start_time": )" + clip[1] +
            R"(, "end_time": )" + (std::string(clip[0]) == "still_loop" ? "2" : "3") + R"(, "flag": )" + clip[2] +
            R"(, "Curves": [{"item": )" + std::to_string(id) +
            R"(, "target": 0, "Curve": {"Keys": [{"time": 0, "value": [0, 7, 0]}, {"time": 10, "value": [10, 7, 0]}]}}]})";
  }
  return R"({"Layout": {"width": 100, "height": 100}, "Root": {"alpha": 1, "children": [)" + items +
         R"(]}, "AnimationClips": [)" + list + "]}";
}

class UiClipTest : public ui_fixture::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    layout_ = Instance(ClipLayout(), 9);
    ASSERT_NE(layout_, nullptr);
  }
  void TearDown() override {
    // Released first, while the base fixture has not yet begun its own teardown.
    manager_.ReleaseLayout(layout_);
    UiFixture::TearDown();
  }

  // The name must belong to a row of ClipLayout, since the result of Find is used without a check.
  float X(const char* name) const { return layout_->root->Find(name, 1, false)->translation.current.x; }
  AnimationClipPlayer& Player(int index) { return layout_->players[static_cast<uint64_t>(index)]; }

  Layout* layout_ = nullptr;
};

TEST_F(UiClipTest, APlayedClipRunsFromItsStartTimeAndStopsAtItsEnd) {
  layout_->PlayAnimationClip("in");
  // Player time counts from the clip's start: 1 + 0.5 gives curve time 1.5.
  manager_.Update(0.5f);
  EXPECT_FLOAT_EQ(X("in"), 1.5f);
  EXPECT_FLOAT_EQ(layout_->root->Find("in", 1, false)->translation.current.y, 7.0f);
  // 0.5 + 2.0 passes the length of 2, so the time is held at the end, curve time 3.
  manager_.Update(2.0f);
  EXPECT_FLOAT_EQ(X("in"), 3.0f);  // the finishing update writes the last pose
  EXPECT_FALSE(layout_->IsAnimationClipPlaying("in"));
  EXPECT_EQ(Player(0).flags, 0u);
  // Moves the item by hand; a player that still wrote its pose would bring x back to 3.
  layout_->root->Find("in", 1, false)->StartTranslation(vmath::Vector3(50.0f, 0.0f, 0.0f), 0.0f, vrx::kKeepEasing);
  manager_.Update(0.5f);
  EXPECT_FLOAT_EQ(X("in"), 50.0f);  // an idle player applies nothing

  // Backwards from the end to the start; a holding clip stays active there.
  layout_->PlayAnimationClip("hold");
  // Longer than the clip, so it rests at 3 before it is reversed; 0.5 backwards then gives 2.5.
  manager_.Update(5.0f);
  layout_->PlayAnimationClipReverse("hold");
  manager_.Update(0.5f);
  EXPECT_FLOAT_EQ(X("hold"), 2.5f);
  manager_.Update(5.0f);
  EXPECT_FLOAT_EQ(X("hold"), 1.0f);
  EXPECT_TRUE(layout_->IsAnimationClipPlaying("hold"));
}

TEST_F(UiClipTest, ALoopingClipWrapsBothWaysAndAnEmptyOneStaysAtItsStart) {
  layout_->PlayAnimationClip("loop");
  // 2.5 on a length of 2 wraps to 0.5, which is curve time 1.5.
  manager_.Update(2.5f);
  EXPECT_FLOAT_EQ(X("loop"), 1.5f);
  layout_->SetAnimationClipSpeed("loop", -1.0f);
  // From 0.5, one second at speed -1 reaches -0.5, which wraps to 1.5 and so to x = 2.5.
  layout_->SetAnimationClipTime("loop", 0.5f);
  manager_.Update(1.0f);
  EXPECT_FLOAT_EQ(layout_->GetAnimationClipTime("loop"), 1.5f);
  EXPECT_FLOAT_EQ(X("loop"), 2.5f);

  layout_->PlayAnimationClip("still_loop");
  // With a length of zero there is nothing to wrap around: the time must stay 0 and the pose at
  // the start time, 2, while the clip still counts as playing.
  manager_.Update(0.7f);
  EXPECT_FLOAT_EQ(layout_->GetAnimationClipTime("still_loop"), 0.0f);
  EXPECT_FLOAT_EQ(X("still_loop"), 2.0f);
  EXPECT_TRUE(layout_->IsAnimationClipPlaying("still_loop"));
}

TEST_F(UiClipTest, StartFlagsShowAPoseOnTheFirstVisibleUpdate) {
  // Before any update nothing is applied.
  EXPECT_FLOAT_EQ(X("last"), 0.0f);
  // The player is already active although its pose has not been written yet.
  EXPECT_EQ(Player(3).flags, vrx::ui::kClipPlayingClamped);
  // An update of a hidden layout must not use up the start pose; it has to appear once the layout
  // is shown.
  layout_->visible = 0;
  manager_.Update(1.0f);
  EXPECT_FLOAT_EQ(X("last"), 0.0f);
  layout_->visible = 1;
  manager_.Update(1.0f);
  EXPECT_FLOAT_EQ(X("last"), 3.0f);
  EXPECT_EQ(Player(3).flags, 0u);                              // idle
  EXPECT_FLOAT_EQ(X("last_hold"), 3.0f);
  EXPECT_EQ(Player(4).flags, vrx::ui::kClipPlayingClamped);   // the hold keeps it active
  EXPECT_FLOAT_EQ(X("first"), 1.0f);
  EXPECT_EQ(Player(5).flags, 0u);
}

TEST_F(UiClipTest, APausedClipReappliesItsPoseAndStopClearsOnlyPlaying) {
  layout_->PlayAnimationClip("in");
  manager_.Update(0.5f);
  layout_->PauseAnimationClip("in");
  Item* item = layout_->root->Find("in", 1, false);
  // Displaces the item so that x = 1.5 afterwards proves the paused player wrote its pose again,
  // not merely that nothing moved.
  item->StartTranslation(vmath::Vector3(99.0f, 0.0f, 0.0f), 0.0f, vrx::kKeepEasing);
  manager_.Update(0.5f);
  EXPECT_FLOAT_EQ(X("in"), 1.5f);
  EXPECT_FLOAT_EQ(layout_->GetAnimationClipTime("in"), 0.5f);

  layout_->StopAnimationClip("in");
  EXPECT_FALSE(layout_->IsAnimationClipPlaying("in"));
  // The pause flag survives the stop, yet a player without the playing flag writes nothing, so the
  // item keeps its 99 below.
  EXPECT_EQ(Player(0).flags, vrx::ui::kClipPaused);
  item->StartTranslation(vmath::Vector3(99.0f, 0.0f, 0.0f), 0.0f, vrx::kKeepEasing);
  manager_.Update(0.5f);
  EXPECT_FLOAT_EQ(X("in"), 99.0f);

  // Showing a pose replaces the flags, the pause included.
  layout_->ShowAnimationClipEnd("in");
  EXPECT_TRUE(layout_->IsAnimationClipAtEnd("in"));
  // The call above only sets the player up; the pose reaches the item with this update.
  manager_.Update(0.1f);
  EXPECT_FLOAT_EQ(X("in"), 3.0f);
  layout_->ShowAnimationClipStart("in");
  EXPECT_FALSE(layout_->IsAnimationClipAtEnd("in"));
  manager_.Update(0.1f);
  EXPECT_FLOAT_EQ(X("in"), 1.0f);
  EXPECT_EQ(Player(0).flags, 0u);
}

TEST_F(UiClipTest, AnUnknownClipNameIsLoggedAndChangesNoPlayer) {
  struct Snapshot {
    float time;
    float speed;
    uint32_t flags;
  };
  // Copies the values out of the players, so later changes to them cannot alter the first
  // snapshot.
  auto snapshot = [this] {
    std::vector<Snapshot> players;
    for (const AnimationClipPlayer& player : layout_->players) players.push_back({player.time, player.speed, player.flags});
    return players;
  };
  // Puts one player in motion, so that a call reaching the wrong player would disturb more than
  // resting values.
  layout_->PlayAnimationClip("loop");
  manager_.Update(0.25f);
  const std::vector<Snapshot> before = snapshot();
  capture_.Clear();
  layout_->PlayAnimationClip("none");
  layout_->PlayAnimationClipReverse("none");
  layout_->ShowAnimationClipStart("none");
  layout_->ShowAnimationClipEnd("none");
  layout_->PauseAnimationClip("none");
  layout_->StopAnimationClip("none");
  layout_->SetAnimationClipTime("none", 2.0f);
  layout_->SetAnimationClipSpeed("none", 2.0f);
  EXPECT_FALSE(layout_->IsAnimationClipPlaying("none"));
  EXPECT_FALSE(layout_->IsAnimationClipAtEnd("none"));
  EXPECT_FLOAT_EQ(layout_->GetAnimationClipTime("none"), 0.0f);
  EXPECT_FLOAT_EQ(vrx::ui::GetAnimationClipLength(*layout_, "none"), 0.0f);
  const std::vector<Snapshot> after = snapshot();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    // Exact comparison is intended: an untouched float keeps its very value.
    EXPECT_EQ(after[i].time, before[i].time);
    EXPECT_EQ(after[i].speed, before[i].speed);
    EXPECT_EQ(after[i].flags, before[i].flags);
  }
  const std::string logged = Logged();
  size_t count = 0;
  // Continues one position past each hit, so every occurrence is counted once.
  for (size_t at = logged.find("UIアニメーションクリップが見つかりません(none)"); at != std::string::npos;
       at = logged.find("UIアニメーションクリップが見つかりません(none)", at + 1)) {
    ++count;
  }
  // One message per call above: eight operations, two state queries, the time and the length.
  EXPECT_EQ(count, 12u);
  // End time 3 minus start time 1.
  EXPECT_FLOAT_EQ(vrx::ui::GetAnimationClipLength(*layout_, "in"), 2.0f);
}

TEST_F(UiClipTest, TheKeyLookupReadsATranslationKeyAtItsTimeAndAnswersZeroSilentlyOtherwise) {
  const Item* item = layout_->root->Find("in", 1, false);
  capture_.Clear();
  // The lookup goes by the curve's own keys, not by the clip's range: time 10 is found although
  // the clip ends at 3. Time 5 lies between two keys and gives zero, where interpolation would
  // give (5, 7, 0).
  const struct {
    const char* clip;
    float time;
    const Item* item;
    vmath::Vector3 value;
  } cases[] = {
      {"in", 10.0f, item, vmath::Vector3(10.0f, 7.0f, 0.0f)},
      {"in", 5.0f, item, vmath::Vector3(0.0f, 0.0f, 0.0f)},
      {"loop", 10.0f, item, vmath::Vector3(0.0f, 0.0f, 0.0f)},  // that clip drives another item
      {"none", 10.0f, item, vmath::Vector3(0.0f, 0.0f, 0.0f)},
      {"in", 10.0f, nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    const vmath::Vector3 value = vrx::ui::GetAnimationClipKeyValue(*layout_, c.clip, c.time, c.item);
    EXPECT_FLOAT_EQ(value.x, c.value.x);
    EXPECT_FLOAT_EQ(value.y, c.value.y);
  }
  // Unlike the operations by name, this lookup logs nothing even for the unknown clip.
  EXPECT_EQ(Logged(), "");
}

}  // namespace
}  // namespace ui_animationclip_test
