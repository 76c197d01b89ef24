// The map menu over the sample layout: the spot and destination lists (which entries each lists,
// their rows' texts, icons and greys, the window sized to the rows, the cursor and its callback),
// the menu's open and close with the layout's fade, and the travel's check script deciding between
// the field's travel and the jump after the close.
#include "minimap/menu/minimap_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/menu/minimap_spot_list.h"
#include "minimap/scene/minimap_map_change.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"
#include "ui/list/ui_item_size.h"

namespace minimap_menu_test {
namespace {

using tenvo::minimap::Menu;
using tenvo::minimap::SpotEntry;

SpotEntry Spot(int32_t id, const char* name, int32_t area = 0, uint32_t rowFlags = 0) {
  SpotEntry entry;
  entry.kind = SpotEntry::kKindSpot;
  entry.id = id;
  entry.name = name;
  entry.areaId = area;
  entry.rowFlags = rowFlags;
  return entry;
}

SpotEntry Area(int32_t id, const char* name) {
  SpotEntry entry;
  entry.kind = SpotEntry::kKindArea;
  entry.id = id;
  entry.name = name;
  return entry;
}

vrx::Array<SpotEntry> Entries(const std::vector<SpotEntry>& list) {
  vrx::Array<SpotEntry> out;
  for (const SpotEntry& entry : list) out.PushBack(entry);
  return out;
}

std::vector<float> Colour(const vrx::ui::Text* text) {
  return {text->textColor[0], text->textColor[1], text->textColor[2]};
}

std::vector<float> Colour(const float (&colour)[3]) { return {colour[0], colour[1], colour[2]}; }

std::vector<float> At(const vrx::ui::Item* item) {
  const vmath::Vector3 at = item->translation.current;
  return {at.x, at.y, at.z};
}

// The script calls the menu makes, with the check's answer.
struct ScriptCall {
  std::string name;
  std::vector<int32_t> arguments;
  uint32_t thread = 0;
};
std::vector<ScriptCall> g_calls;
int32_t g_checkAnswer = 0;

bool CallFunction(vrx::script::Script*, const char* name, const int32_t* arguments, uint32_t count, int32_t* result) {
  g_calls.push_back({name, std::vector<int32_t>(arguments, arguments + count), 0});
  if (result != nullptr) *result = std::strcmp(name, "system.MapJumpCallScript") == 0 ? g_checkAnswer : 0;
  return true;
}

bool RunOnThread(uint32_t thread, const char* name, tenvo::chara::Actor*, const uint32_t* arguments, uint32_t count) {
  ScriptCall call{name, {}, thread};
  for (uint32_t i = 0; i < count; ++i) call.arguments.push_back(static_cast<int32_t>(arguments[i]));
  g_calls.push_back(call);
  return true;
}

class MinimapMenuTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "minimap_menu", Menu::kLayoutId, &error)) << error;
    layout_ = ui_->CreateLayout(Menu::kLayoutId, Menu::kLayoutGroupMask, true);
    ASSERT_NE(layout_, nullptr);
    previousLink_ = tenvo::fieldmap::Manager::scriptLink;
    link_.callFunction = &CallFunction;
    link_.runOnThread = &RunOnThread;
    tenvo::fieldmap::Manager::scriptLink = &link_;
    g_calls.clear();
    g_checkAnswer = 0;
  }
  void DestroyGameObjects() override {
    tenvo::fieldmap::Manager::scriptLink = previousLink_;
    spots_.reset();
    destinations_.reset();
    if (layout_ != nullptr) ui_->ReleaseLayout(layout_);
  }
  vrx::ui::Item* Root(const char* name) { return layout_->root->Find(name, vrx::ui::kFindWholeTree, false); }
  Menu::SpotListMenu& Spots(std::function<void()> callback = {}) {
    spots_ = std::make_unique<Menu::SpotListMenu>(Root("spot_list"), nullptr, std::move(callback));
    return *spots_;
  }
  Menu::DestinationSpotListMenu& Destinations() {
    destinations_ = std::make_unique<Menu::DestinationSpotListMenu>(Root("destination_spot_list"), nullptr, nullptr);
    return *destinations_;
  }
  static Menu::SpotListItem& Row(Menu::SpotListBase& list, uint64_t index) {
    return *static_cast<Menu::SpotListItem*>(list.rows[index]);
  }
  // Steps the menu and the layouts `frames` times at 60 a second.
  void Run(Menu& menu, int frames) {
    for (int i = 0; i < frames; ++i) {
      menu.Update(1.0f / 60.0f);
      ui_->Update(1.0f / 60.0f);
    }
  }

  vrx::ui::Layout* layout_ = nullptr;
  std::unique_ptr<Menu::SpotListMenu> spots_;
  std::unique_ptr<Menu::DestinationSpotListMenu> destinations_;
  tenvo::fieldmap::Manager::ScriptLink link_;
  const tenvo::fieldmap::Manager::ScriptLink* previousLink_ = nullptr;
};

// The view's pitch in degrees, from its current rotation about X.
float PitchOf(const Menu& menu) { return 2.0f * std::asin(menu.pitch.current.x) * 57.29578f; }

// The world map over the sample layout's picture (1920 x 1080 at the layout's middle): a zoom step
// is 3.5 % of the scale within [0.5, 1], a frame of full pan at scale 1 moves the picture by 15
// pixels, and a pan while the picture glides from a centring does nothing.
TEST_F(MinimapMenuTest, TheWorldMapZoomsWithinItsLimitsAndPansOnlyOnceACentringHasEnded) {
  Menu menu;
  menu.worldMap = Root("world_map");
  menu.worldMapSprite = Root("world_map_sprite");
  ASSERT_NE(menu.worldMap, nullptr);
  ASSERT_NE(menu.worldMapSprite, nullptr);
  menu.CenterWorldMap(0.0f, false);
  EXPECT_EQ(menu.worldMap->scale.current.x, 1.0f);
  menu.ZoomWorldMap(false);
  EXPECT_NEAR(menu.worldMap->scale.current.x, 0.965f, 1e-6f);
  EXPECT_EQ(menu.worldMap->scale.current.y, menu.worldMap->scale.current.x);
  for (int i = 0; i < 100; ++i) menu.ZoomWorldMap(false);
  EXPECT_EQ(menu.worldMap->scale.current.x, 0.5f);
  for (int i = 0; i < 100; ++i) menu.ZoomWorldMap(true);
  EXPECT_EQ(menu.worldMap->scale.current.x, 1.0f);

  const float x = menu.worldMapSprite->translation.current.x;
  menu.PanWorldMap(1.0f / 60.0f, 1.0f, 0.0f);
  EXPECT_NEAR(menu.worldMapSprite->translation.current.x, x - 15.0f, 1e-4f);
  // The picture never leaves its frame: a long pan stops at half its width.
  for (int i = 0; i < 600; ++i) menu.PanWorldMap(1.0f / 60.0f, 1.0f, 0.0f);
  EXPECT_EQ(menu.worldMapSprite->translation.current.x, -960.0f);

  menu.CenterWorldMap(0.3f, false);
  const vmath::Vector3 gliding = menu.worldMapSprite->translation.target;
  menu.PanWorldMap(1.0f / 60.0f, 1.0f, 1.0f);
  EXPECT_EQ(menu.worldMapSprite->translation.target.x, gliding.x);
  EXPECT_EQ(menu.worldMapSprite->translation.target.y, gliding.y);
  // Leaving zooms in by half over the same time.
  menu.CenterWorldMap(0.3f, true);
  EXPECT_EQ(menu.worldMap->scale.target.x, 1.5f);
  EXPECT_EQ(menu.worldMap->scale.duration, 0.3f);
}

// The spot window opens on the first selected spot, stays open from spot to spot (a locked spot's
// infos grey, its name on one line) and closes without one; the key help offers the region map
// on a field map of a region and the world map on the region map, bright only in the main state.
TEST_F(MinimapMenuTest, TheSpotWindowFollowsTheSelectionAndTheKeyHelpTheShownMap) {
  tenvo::minimap::MapData map;
  map.placeFound = true;
  map.place.regionId = 1;
  tenvo::datatable::PlaceTableData here{};
  here.regionId = 1;
  field_.currentPlace = &here;
  Menu menu(nullptr, &map);
  menu.spotWindow = Root("spot_window");
  menu.mapChangeKeyHelp = Root("map_change_keyhelp");
  menu.mapBackKeyHelp = Root("map_back_keyhelp");
  menu.spotWindow->alpha.Set(0.0f);
  const SpotEntry first = Spot(1, "Meadow");
  SpotEntry second = Spot(2, "Old\nMill");
  second.locked = true;
  menu.selectedSpot = &first;
  menu.UpdateSpotWindow();
  EXPECT_TRUE(menu.spotWindowOpen);
  EXPECT_EQ(menu.spotWindow->alpha.target, 1.0f);
  menu.spotWindow->alpha.Update(1.0f);
  menu.selectedSpot = &second;
  menu.UpdateSpotWindow();
  EXPECT_TRUE(menu.spotWindow->alpha.IsFinished());  // not opened again
  const auto* name = static_cast<const vrx::ui::Text*>(menu.spotWindow->Find("spot_name", vrx::ui::kFindWholeTree, false));
  EXPECT_STREQ(name->GetText(), "Old Mill");
  EXPECT_EQ(menu.spotWindow->Find("infos", vrx::ui::kFindWholeTree, false)->color.current.x, 0.5f);
  menu.selectedSpot = nullptr;
  menu.UpdateSpotWindow();
  EXPECT_FALSE(menu.spotWindowOpen);
  EXPECT_EQ(menu.spotWindow->alpha.target, 0.0f);

  const auto keyText = [&] {
    return std::string(static_cast<const vrx::ui::Text*>(
                           menu.mapChangeKeyHelp->Find("text", vrx::ui::kFindWholeTree, false))->GetText());
  };
  menu.ResetState(Menu::kStateMain);
  Run(menu, 1);
  menu.UpdateKeyHelp();
  EXPECT_FALSE(menu.mapChangeKeyHelp->IsHidden());
  EXPECT_EQ(keyText(), "TXT_MAPJUMP_KEYHELP_REGION_MAP");
  EXPECT_TRUE(menu.mapBackKeyHelp->IsHidden());
  EXPECT_EQ(menu.mapChangeKeyHelp->color.target.x, 1.0f);
  map.place.letters = 0x20;
  menu.ResetState(Menu::kStateWorldMapOut);
  Run(menu, 1);
  menu.UpdateKeyHelp();
  EXPECT_EQ(keyText(), "TXT_MAPJUMP_KEYHELP_WORLD_MAP");
  EXPECT_EQ(menu.mapChangeKeyHelp->color.target.x, 0.5f);
  // Without the current place's region there is no map to change to.
  here.regionId = 0;
  menu.UpdateKeyHelp();
  EXPECT_TRUE(menu.mapChangeKeyHelp->IsHidden());
  field_.currentPlace = nullptr;
}

// A shown map's fresh camera looks north as its north_dir says; a map name that would be cut is
// refused and leaves the request as it was.
TEST_F(MinimapMenuTest, TheCameraResetFacesTheMapsNorthAndALongMapNameIsRefused) {
  tenvo::minimap::MapData map;
  map.settings = new tenvo::minimap::MapSettings();
  map.settings->northDir = 0.0f;
  map.settings->scale = 2.0f;
  Menu menu(nullptr, &map);
  menu.ResetCamera();
  // The rotation about Y by -pi: (0, sin(-pi / 2), 0, cos(-pi / 2)).
  EXPECT_NEAR(menu.yaw.current.y, -1.0f, 1e-6f);
  EXPECT_NEAR(menu.yaw.current.w, 0.0f, 1e-6f);
  EXPECT_NEAR(menu.northOffset, 3.14159265f, 1e-6f);
  EXPECT_NEAR(PitchOf(menu), 45.0f, 0.01f);
  EXPECT_EQ(menu.distance.current, menu.defaultDistance);

  menu.mapChange = std::make_shared<Menu::MapChangeHelper>(&menu, nullptr);
  ASSERT_TRUE(menu.SetMapName("a0001"));
  EXPECT_STREQ(menu.mapChange->sceneName.CStr(), "a0001");
  const std::string longName(32, 'a');
  EXPECT_FALSE(menu.SetMapName(longName.c_str()));
  EXPECT_TRUE(menu.SetMapName(longName.substr(0, 31).c_str()));
  EXPECT_EQ(std::string(menu.mapChange->sceneName.CStr()).size(), 31u);
}


TEST_F(MinimapMenuTest, TheWindowFitsTheRowsUpToTheVisibleCount) {
  std::vector<SpotEntry> nine;
  std::vector<SpotEntry> twenty;
  for (int32_t i = 1; i <= 20; ++i) (i <= 9 ? nine : twenty).push_back(Spot(i, "spot", 1));
  twenty.insert(twenty.end(), nine.begin(), nine.end());
  for (SpotEntry& entry : twenty) entry.viewFlags = SpotEntry::kViewAreaNotSelectable;
  std::vector<SpotEntry> nineListed = nine;
  for (SpotEntry& entry : nineListed) entry.viewFlags = SpotEntry::kViewAreaNotSelectable;

  Menu::SpotListMenu& spots = Spots();
  spots.BuildList(Entries(nineListed));
  EXPECT_EQ(spots.GetRowCount(), 9);
  EXPECT_EQ(tenvo::ui::GetItemWidth(spots.window), 500.0f);
  EXPECT_EQ(tenvo::ui::GetItemHeight(spots.window), 435.0f);
  spots.BuildList(Entries(twenty));
  EXPECT_EQ(spots.GetRowCount(), 20);
  EXPECT_EQ(tenvo::ui::GetItemHeight(spots.window), 705.0f);

  Menu::DestinationSpotListMenu& destinations = Destinations();
  destinations.BuildList(Entries(nine), 1);
  EXPECT_EQ(destinations.GetRowCount(), 9);
  EXPECT_EQ(tenvo::ui::GetItemWidth(destinations.window), 460.0f);
  EXPECT_EQ(tenvo::ui::GetItemHeight(destinations.window), 390.0f);
}

TEST_F(MinimapMenuTest, RowsShowTheirEntryAndTheListsSplitAreasFromTheirSpots) {
  SpotEntry locked = Spot(3, "a\nb\nc");
  locked.locked = true;
  SpotEntry events = Spot(4, "events");
  events.mainEvent = events.questEvent = true;
  SpotEntry quest = Spot(6, "quest");
  quest.questEvent = true;
  const vrx::Array<SpotEntry> all = Entries({Area(1, "area"), Spot(2, "in area", 1), Spot(5, "kept back", 1, 0x8),
                                             Spot(7, "apart", 0, 0x8), locked, events, quest});
  Menu::SpotListMenu& spots = Spots();
  spots.BuildList(all);
  // The area's spots and the spots kept to the destinations are not in the spot list.
  ASSERT_EQ(spots.GetRowCount(), 4);
  EXPECT_STREQ(Row(spots, 0).areaText->GetText(), ">>");
  EXPECT_STRNE(Row(spots, 1).areaText->GetText(), ">>");
  EXPECT_STREQ(Row(spots, 1).spotName->GetText(), "a b c");
  EXPECT_EQ(Row(spots, 1).flags & Menu::SpotListItem::kFlagLocked, Menu::SpotListItem::kFlagLocked);
  EXPECT_EQ(Colour(Row(spots, 1).spotName), Colour(Menu::SpotListItem::kTextGrey));
  // Icons: both events side by side, one alone on the row's place, none shows the triangle.
  const Menu::SpotListItem& both = Row(spots, 2);
  ASSERT_NE(both.mainEventIcon, nullptr);
  ASSERT_NE(both.questEventIcon, nullptr);
  EXPECT_EQ(At(both.mainEventIcon), (std::vector<float>{0.0f, -15.0f, 0.0f}));
  EXPECT_EQ(At(both.questEventIcon), (std::vector<float>{15.0f, -0.5f, 0.0f}));
  EXPECT_EQ(both.questEventIcon->scale.current.x, 0.5f);
  EXPECT_TRUE(both.triangle->IsHidden());
  EXPECT_EQ(Row(spots, 3).mainEventIcon, nullptr);
  EXPECT_EQ(At(Row(spots, 3).questEventIcon), (std::vector<float>{0.0f, -15.0f, 0.0f}));
  EXPECT_FALSE(Row(spots, 0).triangle->IsHidden());

  // Dimming all rows but the chosen one greys them; undimmed texts are dark red, and the locked
  // row stays grey throughout.
  spots.SetRowsDimmed(true, spots.rows[0]);
  EXPECT_EQ(Colour(Row(spots, 2).spotName), Colour(Menu::SpotListItem::kTextGrey));
  EXPECT_EQ(both.mainEventIcon->color.current.x, 0.5f);
  spots.SetRowsDimmed(false, nullptr);
  EXPECT_EQ(Colour(Row(spots, 2).spotName), Colour(Menu::SpotListItem::kTextNormal));
  EXPECT_EQ(Colour(Row(spots, 0).areaText), Colour(Menu::SpotListItem::kTextNormal));
  EXPECT_EQ(Colour(Row(spots, 1).spotName), Colour(Menu::SpotListItem::kTextGrey));

  // The area's destinations hold its spots, those kept back among them.
  Menu::DestinationSpotListMenu& destinations = Destinations();
  destinations.BuildList(all, 1);
  ASSERT_EQ(destinations.GetRowCount(), 2);
  EXPECT_STREQ(Row(destinations, 0).spotName->GetText(), "in area");
  EXPECT_STREQ(Row(destinations, 1).spotName->GetText(), "kept back");
}

TEST_F(MinimapMenuTest, OnlyAKeyMoveCallsBackAndSlidesTheCursor) {
  int calls = 0;
  Menu::SpotListMenu& spots = Spots([&calls] { ++calls; });
  spots.BuildList(Entries({Spot(1, "one"), Spot(2, "two")}));
  EXPECT_EQ(calls, 1);  // the build selects row 0
  spots.cursorIndex = 1;
  spots.OnNotify(Menu::SpotListBase::kNotifyPointerMoved);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(spots.cursor->translation.IsFinished());
  spots.OnNotify(tenvo::ui::ListMenuBase::kNotifyCursorMoved);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(spots.cursor->translation.duration, 0.1f);
  EXPECT_EQ(spots.cursor->translation.target.y, spots.GetCursorOffsetY() - 18.0f);
  // A list without a callback moves all the same.
  Menu::SpotListMenu& quiet = Spots();
  quiet.BuildList(Entries({Spot(1, "one")}));
  quiet.OnNotify(tenvo::ui::ListMenuBase::kNotifyCursorMoved);
}

TEST_F(MinimapMenuTest, TheMenuFadesInAndClosesWithoutAJump) {
  int closed = 0;
  auto menu = std::make_unique<Menu>(nullptr, nullptr, [&closed] { ++closed; });
  Run(*menu, 2);
  ASSERT_EQ(menu->GetState(), Menu::kStateOpen);
  ASSERT_NE(menu->layout, nullptr);
  EXPECT_TRUE(menu->running);
  // The open hook ran when the fade began; the view comes once the root is in.
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls.back().name, "sound.MenuOpenSound");
  Run(*menu, 12);
  EXPECT_EQ(menu->layout->root->alpha.current, 1.0f);
  Run(*menu, 1);
  EXPECT_EQ(menu->GetState(), Menu::kStateMain);

  // Four levels at most.
  for (int i = 0; i < 5; ++i) menu->states.PushState(Menu::kStateMain);
  EXPECT_EQ(menu->states.depth, 3);

  menu->ResetState(Menu::kStateClose);
  Run(*menu, 1);
  EXPECT_EQ(closed, 1);
  Run(*menu, 13);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(menu->GetState(), Menu::kStateClosed);
  EXPECT_FALSE(menu->running);
  EXPECT_EQ(menu->jumped, 0);
  menu.reset();
  EXPECT_EQ(g_calls.back().name, "sound.MenuCloseSound");
}

TEST_F(MinimapMenuTest, TheCheckScriptLetsTheFieldTravelOrLeavesTheJumpForAfterTheClose) {
  const SpotEntry spot = Spot(2, "Meadow's Edge");
  for (const int32_t answer : {1, 0}) {
    SCOPED_TRACE(answer);
    g_calls.clear();
    g_checkAnswer = answer;
    Menu menu;
    menu.selectedSpot = &spot;
    menu.ResetState(Menu::kStateMapJumpCheck);
    Run(menu, 8);
    ASSERT_EQ(menu.GetState(), Menu::kStateClosed);
    std::vector<std::vector<int32_t>> checks;
    for (const ScriptCall& call : g_calls) {
      if (call.name == "system.MapJumpCallScript") checks.push_back(call.arguments);
    }
    if (answer != 0) {
      EXPECT_EQ(checks, (std::vector<std::vector<int32_t>>{{0, 2, 0}}));
      EXPECT_EQ(menu.jumped, 1);
      EXPECT_EQ(menu.jumpSpotId, 2);
    } else {
      // The second call runs on SCP_THREAD_1 after the close.
      EXPECT_EQ(checks, (std::vector<std::vector<int32_t>>{{0, 2, 0}, {0, 2, 1}}));
      EXPECT_EQ(g_calls.back().thread, 17u);
      EXPECT_EQ(menu.jumped, 0);
    }
  }
}

// The view's pitch in degrees, from its target rotation about X.
float PitchDegrees(const Menu& menu) { return 2.0f * std::asin(menu.pitch.target.x) * 57.29578f; }

TEST(MinimapMenuViewTest, TheTurnStopsAt30And70DegreesAndTheZoomStaysInItsLimits) {
  Menu menu;
  Menu::ViewInput turn;
  for (const float up : {1.0f, -1.0f}) {
    turn.turnY = up;
    for (int i = 0; i < 180; ++i) menu.StepView(1.0f / 60.0f, turn);
    EXPECT_NEAR(PitchDegrees(menu), up > 0.0f ? 70.0f : 30.0f, 0.01f);
  }
  for (const float fps : {30.0f, 144.0f}) {
    SCOPED_TRACE(fps);
    for (const bool in : {true, false}) {
      Menu::ViewInput zoom;
      (in ? zoom.zoomInHeld : zoom.zoomOutHeld) = true;
      (in ? zoom.wheelIn : zoom.wheelOut) = true;
      for (int i = 0; i < static_cast<int>(fps) * 3; ++i) menu.StepView(1.0f / fps, zoom);
      EXPECT_EQ(menu.distance.target, in ? menu.minDistance : menu.maxDistance);
    }
  }
  // The wheel zooms four times as far as the zoom action in the same time.
  const float start = menu.defaultDistance;
  float moved[2] = {};
  for (int wheel = 0; wheel < 2; ++wheel) {
    Menu fresh;
    Menu::ViewInput zoom;
    (wheel != 0 ? zoom.wheelIn : zoom.zoomInHeld) = true;
    for (int i = 0; i < 6; ++i) fresh.StepView(1.0f / 60.0f, zoom);
    moved[wheel] = start - fresh.distance.target;
  }
  EXPECT_GT(moved[0], 0.0f);
  EXPECT_NEAR(moved[1], 4.0f * moved[0], 0.01f);
}

TEST(MinimapMenuViewTest, ARegionMapZoomsFartherThanAnyOtherMap) {
  tenvo::minimap::MapData map;
  map.placeFound = true;
  const struct {
    uint32_t letters;
    float start, max, min;
  } cases[] = {{0x20, 1300.0f, 4000.0f, 400.0f}, {0, 875.0f, 1600.0f, 450.0f}};
  for (const auto& c : cases) {
    map.place.letters = c.letters;
    const Menu menu(nullptr, &map);
    EXPECT_EQ(menu.defaultDistance, c.start);
    EXPECT_EQ(menu.distance.current, c.start);
    EXPECT_EQ(menu.maxDistance, c.max);
    EXPECT_EQ(menu.minDistance, c.min);
  }
  const Menu none;
  EXPECT_EQ(none.maxDistance, 1600.0f);
}

// From the centre of a 1920 x 1080 layout, "up" prefers a spot 100 px straight above (score 40) to
// one 50 px above and 50 px aside (about 85.4); of two equal scores the later spot wins; nothing
// lies below, and the selected spot itself is never picked.
TEST(MinimapMenuViewTest, DirectionSnappingPrefersTheStraighterSpotAndTheLaterOfATie) {
  using Point = Menu::ScreenPoint;
  const Point centre{0.5f, 0.5f};
  const auto pick = [&](const std::vector<Point>& points, int32_t direction, int32_t skip = -1) {
    return Menu::PickSpotInDirection(points.data(), static_cast<uint32_t>(points.size()), skip, centre, direction,
                                     1920.0f, 1080.0f);
  };
  const Point straight{0.5f, 0.5f - 100.0f / 1080.0f};
  const Point aside{0.5f + 50.0f / 1920.0f, 0.5f - 50.0f / 1080.0f};
  EXPECT_EQ(pick({aside, straight}, Menu::kDirectionUp), 1);
  EXPECT_EQ(pick({straight, aside}, Menu::kDirectionUp), 0);
  // Points a binary fraction apart score exactly alike.
  const Point left{0.5f - 0.03125f, 0.4375f};
  const Point right{0.5f + 0.03125f, 0.4375f};
  EXPECT_EQ(pick({left, right}, Menu::kDirectionUp), 1);
  EXPECT_EQ(pick({right, left}, Menu::kDirectionUp), 1);
  EXPECT_EQ(pick({straight, aside}, Menu::kDirectionDown), -1);
  EXPECT_EQ(pick({straight, aside}, Menu::kDirectionRight), 1);
  EXPECT_EQ(pick({straight, aside}, Menu::kDirectionUp, 0), 1);
  EXPECT_EQ(pick({Point{0.5f, -0.1f}}, Menu::kDirectionUp), -1);  // off the screen
  EXPECT_EQ(pick({straight}, Menu::kDirectionNone), -1);
}

TEST(MinimapMenuViewTest, TwoQuickTapsOfTheZoomKeyZoomAllTheWay) {
  const struct {
    const char* name;
    int firstHold;  // frames at 60 a second
    int gap;
    bool full;
  } cases[] = {{"quick", 6, 6, true}, {"long first hold", 8, 6, false}, {"slow second tap", 6, 8, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Menu menu;
    Menu::ViewInput key;
    Menu::ViewInput none;
    key.zoomInKey = true;
    for (int i = 0; i < c.firstHold; ++i) menu.StepView(1.0f / 60.0f, key);
    for (int i = 0; i < c.gap; ++i) menu.StepView(1.0f / 60.0f, none);
    menu.StepView(1.0f / 60.0f, key);
    EXPECT_EQ(menu.distance.target == menu.minDistance && menu.distance.duration == 0.2f, c.full);
  }
}

}  // namespace
}  // namespace minimap_menu_test
