// The portrait manager: the borders of textures larger than the design area and where they stand
// (also under the cinema frame), centring, repeated shows, the host's visibility as entries come
// and go, layout portraits under id + 96, entries acting by their kind, and unknown ids.
#include "ui/staging/ui_portrait_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "tenvo/support/game_fixture.h"
#include "ui/manager/ui_manager.h"
#include "ui/staging/ui_staging.h"

namespace ui_portrait_manager_test {
namespace {

using tenvo::ui::PortraitManager;

// PlayLayoutClip finds its clip by name, and "in" is the only one here, so its player is
// players[0]. The empty root is enough for checks on hiding, groups and clip time.
constexpr const char* kSceneLayout = R"({"Layout": {"width": 1920, "height": 1080}, "Root": {},
    "AnimationClips": [{"name": "in", "end_time": 0.5}]})";

// Counts matches that do not overlap, since the search resumes after the whole match: "aa" is
// found once in "aaa". The part must not be empty, or the search would never move on.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class PortraitManagerTest : public game_test::GameFixture {
 protected:
  void DestroyGameObjects() override { gameUi_.DestroyStaging(); }
  PortraitManager& Portraits() { return *gameUi_.GetPortraitManager(); }
  vrx::ui::Layout& Host() { return *Portraits().GetLayer(); }
  // Dereferences what Get returns, which is null for an unknown id, so the tests assert that Add
  // succeeded before they call this.
  const PortraitManager::Portrait& Entry(uint32_t id) { return *Portraits().Get(id); }
};

TEST_F(PortraitManagerTest, TexturesLargerThanTheDesignAreaGetFourBordersOutsideIt) {
  // A screen twice as wide as the design area: the side strips fill the half outside it.
  ui_->screenScaleX = 2.0;
  // Both scales are set before the test first touches the portraits. The host then measures 1920 *
  // 2 = 3840 across.
  ui_->screenScaleY = 1.0;
  ASSERT_EQ(Host().width, 3840);
  ASSERT_EQ(Host().groupMask, PortraitManager::kHostGroupMask);
  ASSERT_EQ(Host().root->widescreenAnchor, 8);
  EXPECT_EQ(Host().visible, 0);
  // The limits themselves still fit: 1920 x 1080 gets no borders, while one pixel more in either
  // direction brings the full set of four, not just the pair on the side that overflows.
  struct Case {
    const char* texture;
    uint32_t width, height;
    bool borders;
  } cases[] = {{"fits", 1920, 1080, false}, {"small", 64, 64, false}, {"wide", 1921, 1080, true}, {"tall", 1920, 1081, true}};
  // Ids follow the order of the cases, so entry 2 is "wide" and entry 3 is "tall" in the checks
  // further down.
  uint32_t id = 0;
  for (const Case& c : cases) {
    WriteTexture(c.texture, c.width, c.height);
    // Asserted rather than expected, because Entry(id) on the next line would dereference null if
    // the entry had not been added.
    ASSERT_TRUE(Portraits().Add(id, c.texture, -1.0f, -1.0f, -1.0f, -1.0f, 0)) << c.texture;
    for (const vrx::ui::Sprite* border : Entry(id).borders) EXPECT_EQ(border != nullptr, c.borders) << c.texture;
    ++id;
  }

  const PortraitManager::Portrait& wide = Entry(2);
  const auto& borders = wide.borders;
  // A side strip covers half of what the screen has beyond the design area: (3840 - 1920) / 2 =
  // 1920 wide. The top strip spans the full 3840, but has height 0 because the vertical scale of 1
  // leaves nothing outside.
  EXPECT_FLOAT_EQ(borders[PortraitManager::kBorderTop]->width, 3840.0f);
  EXPECT_FLOAT_EQ(borders[PortraitManager::kBorderTop]->height, 0.0f);
  EXPECT_FLOAT_EQ(borders[PortraitManager::kBorderLeft]->width, 1920.0f);
  EXPECT_FLOAT_EQ(borders[PortraitManager::kBorderLeft]->height, 1080.0f);
  // Before the portrait is shown the borders are black and fully transparent, so adding one draws
  // nothing yet.
  for (const vrx::ui::Sprite* border : borders) {
    EXPECT_FLOAT_EQ(border->alpha.current, 0.0f);
    EXPECT_FLOAT_EQ(border->color.current.x, 0.0f);
  }
  EXPECT_TRUE(Portraits().Show(2));
  EXPECT_EQ(Host().visible, 1);
  // The sprite and its four borders are separate children of the host root, which makes five for
  // one shown portrait.
  EXPECT_EQ(Host().root->children.GetCount(), 5u);
  // The strips reach one pixel into the design area. Left stands at -1920 + 1 = -1919 and top at
  // -0 + 1 = 1, both counted back from their own size; right stands at 1920 - 1 = 1919 and bottom
  // at 1080 - 1 = 1079.
  struct Place {
    uint32_t side;
    float x, y;
  } places[] = {{PortraitManager::kBorderTop, 0.0f, 1.0f},
                {PortraitManager::kBorderBottom, 0.0f, 1079.0f},
                {PortraitManager::kBorderLeft, -1919.0f, 0.0f},
                {PortraitManager::kBorderRight, 1919.0f, 0.0f}};
  for (const Place& place : places) {
    EXPECT_FLOAT_EQ(borders[place.side]->translation.current.x, place.x) << place.side;
    EXPECT_FLOAT_EQ(borders[place.side]->translation.current.y, place.y) << place.side;
  }
  // The sprite and its borders fade together.
  EXPECT_TRUE(Portraits().SetAlpha(2, 0.5f, 0.0f, -1));
  // A duration of 0 puts the value into current at once, so no UI update is needed before reading
  // it.
  EXPECT_FLOAT_EQ(wide.sprite->alpha.current, 0.5f);
  for (const vrx::ui::Sprite* border : borders) EXPECT_FLOAT_EQ(border->alpha.current, 0.5f);

  // Under the shown cinema frame the top and bottom borders stand 32 further in.
  gameUi_.OpenCinemaFrame();
  // The frame needs two updates to reach kShown. The assert below guards the offsets, which apply
  // to the shown frame.
  gameUi_.cinemaFrame->Update();
  gameUi_.cinemaFrame->Update();
  ASSERT_EQ(gameUi_.cinemaFrame->GetState(), tenvo::ui::CinemaFrame::kShown);
  // Entry 3 was added before the cinema frame opened, so the shifted positions cannot date from
  // Add.
  EXPECT_TRUE(Portraits().Show(3));
  // Top moves down from 1 to 1 + 32 = 33, and bottom moves up from 1079 to 1079 - 32 = 1047.
  EXPECT_FLOAT_EQ(Entry(3).borders[PortraitManager::kBorderTop]->translation.current.y, 33.0f);
  EXPECT_FLOAT_EQ(Entry(3).borders[PortraitManager::kBorderBottom]->translation.current.y, 1047.0f);
}

TEST_F(PortraitManagerTest, SvisTexturesStretchOverTheirSizeAndMinusOneCentres) {
  WriteTexture("svis_sky", 1024, 512);
  WriteTexture("face", 100, 50);
  ASSERT_TRUE(Portraits().Add(0, "svis_sky", 0.0f, 0.0f, -1.0f, -1.0f, 0));
  const vrx::ui::Sprite& sky = *Entry(0).sprite;
  // The sprite is twice the texture on both axes, 1024 x 512 becoming 2048 x 1024, and the texture
  // scale of 2 is the same ratio.
  EXPECT_FLOAT_EQ(sky.width, 2048.0f);
  EXPECT_FLOAT_EQ(sky.height, 1024.0f);
  EXPECT_FLOAT_EQ(sky.textureScale.current.x, 2.0f);
  EXPECT_FLOAT_EQ(sky.textureScale.current.y, 2.0f);

  // A coordinate of -1 means the middle of the 1920 x 1080 area and is resolved per axis, as the
  // third case shows with x = 100 and y centred. Without kOptionCentred half of the 100 x 50
  // sprite is taken off: 960 - 50 = 910 and 540 - 25 = 515. With the option the position stays at
  // 960, 540.
  struct Case {
    uint32_t options;
    float x, y;
    float left, top;
  } cases[] = {{PortraitManager::kOptionCentred, -1.0f, -1.0f, 960.0f, 540.0f},
               {0, -1.0f, -1.0f, 910.0f, 515.0f},
               {PortraitManager::kOptionCentred, 100.0f, -1.0f, 100.0f, 540.0f},
               {0, 100.0f, 200.0f, 100.0f, 200.0f}};
  uint32_t id = 1;
  for (const Case& c : cases) {
    // The portrait is added at 0, 0, so the positions checked below can only come from Move.
    ASSERT_TRUE(Portraits().Add(id, "face", 0.0f, 0.0f, -1.0f, -1.0f, c.options));
    EXPECT_TRUE(Portraits().Move(id, c.x, c.y, 0.0f, -1));
    EXPECT_FLOAT_EQ(Entry(id).sprite->translation.current.x, c.left) << id;
    EXPECT_FLOAT_EQ(Entry(id).sprite->translation.current.y, c.top) << id;
    ++id;
  }
  // A glide keeps its time and easing; the borders are not moved.
  EXPECT_TRUE(Portraits().Move(1, 0.0f, 0.0f, 2.0f, 2));
  // Zero is an ordinary coordinate, unlike -1, even for entry 1 with its centring option. With a
  // duration of 2 the new place is the target to glide to.
  EXPECT_FLOAT_EQ(Entry(1).sprite->translation.target.x, 0.0f);
  EXPECT_FLOAT_EQ(Entry(1).sprite->translation.duration, 2.0f);
}

TEST_F(PortraitManagerTest, ShowTwiceChangesNothingAndTheHostFollowsTheEntries) {
  WriteTexture("face", 16, 16);
  WriteLayout("layout/scene.lay", kSceneLayout);
  ASSERT_TRUE(Portraits().Add(0, "face", 0.0f, 0.0f, -1.0f, -1.0f, 0));
  ASSERT_TRUE(Portraits().Add(1, "face", 0.0f, 0.0f, -1.0f, -1.0f, 0));
  // Add only creates the entry; its sprite joins the host's children when it is shown.
  EXPECT_EQ(Host().root->children.GetCount(), 0u);
  EXPECT_TRUE(Portraits().Show(0));
  EXPECT_TRUE(Portraits().Show(1));
  EXPECT_TRUE(Portraits().Show(0));
  // The second Show(0) neither adds the sprite again nor moves it to the end: there are still two
  // children and entry 0 is still first.
  ASSERT_EQ(Host().root->children.GetCount(), 2u);
  EXPECT_EQ(Host().root->children[0], Entry(0).sprite);
  EXPECT_TRUE(Portraits().BringToFront(0));
  // The front is the end of the child list, so bringing entry 0 forward swaps the two.
  EXPECT_EQ(Host().root->children[1], Entry(0).sprite);

  // One of two goes: the host stays; a layout portrait counts as an entry too.
  EXPECT_TRUE(Portraits().Remove(0));
  EXPECT_EQ(Host().visible, 1);
  // No clip of this layout is ever played, yet its entry alone keeps the host visible once the
  // last texture portrait is removed. Only when the count falls to 0 does the host hide.
  ASSERT_TRUE(Portraits().AddLayout(5, "layout/scene.lay"));
  EXPECT_TRUE(Portraits().Remove(1));
  EXPECT_EQ(Host().visible, 1);
  EXPECT_TRUE(Portraits().RemoveLayout(5));
  EXPECT_EQ(Host().visible, 0);
  EXPECT_EQ(Portraits().GetEntryCount(), 0u);
}

TEST_F(PortraitManagerTest, LayoutPortraitsLiveUnderIdPlus96AndEntriesActByTheirKind) {
  WriteLayout("layout/scene.lay", kSceneLayout);
  WriteTexture("face", 16, 16);
  ASSERT_TRUE(Portraits().AddLayout(3, "layout/scene.lay"));
  vrx::ui::Layout* layout = Portraits().GetLayout(3);
  ASSERT_NE(layout, nullptr);
  // Layout ids are offset by 96, so portrait 3 uses template and layout id 3 + 96 = 99.
  EXPECT_EQ(layout->id, 99);
  EXPECT_EQ(layout->groupMask, PortraitManager::kHostGroupMask);
  EXPECT_EQ(layout->visible, 1);
  // The layout itself is visible, but its root stays hidden until a clip is first asked for.
  EXPECT_TRUE(layout->root->IsHidden());
  EXPECT_FALSE(Portraits().AddLayout(3, "layout/scene.lay"));
  EXPECT_EQ(Count(Logged(), "指定したIDのポートレートは既に使用されています(id = 3)"), 1u);

  // Clips: a missing one is logged and refused, and the root shows either way.
  EXPECT_FALSE(Portraits().PlayLayoutClip(3, "absent", 0.0f));
  EXPECT_EQ(Count(Logged(), "UIアニメーションクリップが見つかりません(absent)"), 1u);
  EXPECT_FALSE(layout->root->IsHidden());
  EXPECT_TRUE(Portraits().PlayLayoutClip(3, "in", 0.25f));
  EXPECT_TRUE(Portraits().IsLayoutClipPlaying(3, "in"));
  // The start time goes straight into the clip's player, and no UI update runs before this check,
  // so the value is exact.
  EXPECT_FLOAT_EQ(layout->players[0].time, 0.25f);

  // A texture portrait of the same id is another entry: removing it leaves the layout alone.
  ASSERT_TRUE(Portraits().Add(3, "face", 0.0f, 0.0f, -1.0f, -1.0f, 0));
  EXPECT_TRUE(Portraits().Remove(3));
  // The same pointer comes back, so the instance was kept and not made anew.
  EXPECT_EQ(Portraits().GetLayout(3), layout);
  EXPECT_TRUE(Portraits().RemoveLayout(3));
  EXPECT_EQ(Portraits().GetLayout(3), nullptr);
  // Creating from a template id that is not registered gives null, which is how the test sees that
  // RemoveLayout also dropped the template.
  EXPECT_EQ(ui_->CreateLayout(99, 1, false), nullptr);  // template 99 is gone
  EXPECT_FALSE(Portraits().RemoveLayout(3));
  EXPECT_EQ(Count(Logged(), "レイアウトが見つかりません(id = 3)"), 1u);

  // Clear takes the layouts of layout entries only: a template 99 of someone else stays.
  ASSERT_TRUE(ui_->RegisterLayout("layout/scene.lay", 99));
  // Texture entry 3 would map to 99 if Clear applied the offset without looking at the kind, and
  // the foreign template would be lost. Layout entry 4 owns template 4 + 96 = 100, which must go.
  ASSERT_TRUE(Portraits().Add(3, "face", 0.0f, 0.0f, -1.0f, -1.0f, 0));
  ASSERT_TRUE(Portraits().AddLayout(4, "layout/scene.lay"));
  Portraits().Clear();
  EXPECT_EQ(Portraits().GetEntryCount(), 0u);
  EXPECT_EQ(ui_->CreateLayout(100, 1, false), nullptr);
  vrx::ui::Layout* other = ui_->CreateLayout(99, 1, false);
  EXPECT_NE(other, nullptr);
  // This instance was made by the test and belongs to no portrait entry, so the test releases it.
  ui_->ReleaseLayout(other);

  // A path outside the data folders is refused before it is registered.
  EXPECT_FALSE(Portraits().AddLayout(6, "../scene.lay"));
  EXPECT_EQ(Count(Logged(), "指定したレイアウト名が見つかりません(../scene.lay)"), 1u);
}

TEST_F(PortraitManagerTest, EveryOperationOnAnUnknownIdIsLoggedAndRefused) {
  PortraitManager& portraits = Portraits();
  // Wrapping the calls lets one loop run them, and the expected number of log lines follows from
  // the size of the array when an operation is added.
  const std::function<bool()> calls[] = {
      [&] { return portraits.Remove(7); },
      [&] { return portraits.Show(7); },
      [&] { return portraits.Hide(7); },
      [&] { return portraits.BringToFront(7); },
      [&] { return portraits.SetAlpha(7, 1.0f, 0.0f, -1); },
      [&] { return portraits.SetColor(7, vmath::Vector3(1.0f, 1.0f, 1.0f), 0.0f, -1); },
      [&] { return portraits.Move(7, 0.0f, 0.0f, 0.0f, -1); },
      [&] { return portraits.Scale(7, 1.0f, 1.0f, 0.0f, -1); },
      [&] { return portraits.SetRenderLayer(7, 95); },
  };
  for (const auto& call : calls) EXPECT_FALSE(call());
  // One line per refused call: fewer means a silent refusal, more means a call that logs twice.
  EXPECT_EQ(Count(Logged(), "ポートレートが見つかりません(id = 7)"), std::size(calls));
  EXPECT_FALSE(portraits.PlayLayoutClip(7, "in", 0.0f));
  EXPECT_FALSE(portraits.IsLayoutClipPlaying(7, "in"));
  // The message names the portrait id 7 as the caller gave it, not the offset layout id 103.
  // Asking whether a clip plays is logged just like playing one.
  EXPECT_EQ(Count(Logged(), "レイアウトが見つかりません(id = 7)"), 2u);
  // A texture that cannot be loaded adds nothing, silently.
  EXPECT_FALSE(portraits.Add(1, "absent", 0.0f, 0.0f, -1.0f, -1.0f, 0));
  EXPECT_EQ(portraits.Get(1), nullptr);
}

}  // namespace
}  // namespace ui_portrait_manager_test
