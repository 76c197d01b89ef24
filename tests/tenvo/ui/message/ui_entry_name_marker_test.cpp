// The entry-name marker over a field built here: the plate comes within 3.5 units of an exit and
// goes beyond 4.0, only from the front, never for an exit flagged 0x4, fades out for events, turn
// battles and scenario flag 1, and takes its name from the place id or the destination's place.
#include "ui/message/ui_entry_name_marker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "tenvo/support/field/fake_event_link.h"
#include "tenvo/support/game_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace ui_entry_name_marker_test {
namespace {

using tenvo::fieldmap::EventBox;
using tenvo::ui::EntryNameMarker;

constexpr float kFrame = 1.0f / 60.0f;

// Drives a marker of its own, without the game UI manager, over one exit, one player and one
// camera. A test moves the player or the camera, or changes the exit or the event state, then runs
// some frames and reads the marker's state, alpha and text.
class EntryNameMarkerTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    tables_.CreateHolders();
    // The numbers are byte offsets into PlaceTableData: the place id at 0, the map name at 8 and
    // the displayed name at 96. A change to that struct's layout has to be repeated here.
    const std::vector<table_test::Row> places = {
        table_test::Row().U32(0, 7).Str(8, "t01").Str(16, "").Str(96, "Harbour"),
        table_test::Row().U32(0, 9).Str(8, "f02").Str(16, "").Str(96, "Forest"),
    };
    WriteFile("table/places.tbl",
              table_test::TableBytes({{"PlaceTableData", sizeof(tenvo::datatable::PlaceTableData), places, {}}}));
    tables_.GetHolder(tenvo::datatable::kHolderPlace)->Load("table/places.tbl");
    ASSERT_NE(tables_.GetPlaceTable(), nullptr);
    // The marker needs a text item called "name". The "in" clip lasts 1 second, so it is still
    // playing when a test looks at it after 0.4.
    WriteLayout("layout/entry_name.lay",
                std::string(R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)") +
                    R"({"type": )" + game_test::kTextType + R"(, "name": "name", "flag": 0, "alpha": 1}]},)" +
                    R"( "AnimationClips": [{"name": "in", "end_time": 1, "flag": 0}]})");
    ASSERT_TRUE(ui_->RegisterLayout("layout/entry_name.lay", EntryNameMarker::kLayoutId));
    marker_.Initialize();
    ASSERT_NE(marker_.root, nullptr);
    ASSERT_NE(marker_.nameText, nullptr);

    // The exit stands at the origin; its entry point lies 2 units along -z, so the plate faces a
    // camera looking along +z.
    exit_.event_type = EventBox::kTypeEntry;
    exit_.exit.entry_z = -2.0f;
    exit_.exit.place = 7;
    exit_.RefreshTransform();
    field_.eventBoxes.PushBack(&exit_);
    // Both values are set, so no state change is pending and the field stays in its normal state.
    field_.stateMachine.stack[0].current = field_.stateMachine.stack[0].requested = tenvo::fieldmap::Manager::kStateField;
    field_.player.chara = &player_;
    LookAlong(1.0f);
    tenvo::camera::Manager::SetInstance(&cameras_);
  }
  void DestroyGameObjects() override {
    // The marker, player, exit and cameras are members of this class and are destroyed before
    // those of the base fixture, so the field and the global camera pointer must let go of them
    // here.
    marker_.Reset();
    field_.player.chara = nullptr;
    field_.eventBoxes.Clear();
    tenvo::camera::Manager::SetInstance(nullptr);
    tables_.GetHolder(tenvo::datatable::kHolderPlace)->Release();
  }
  // The camera looks along +z (1) or -z (-1).
  void LookAlong(float z) {
    // The eye stands 10 units from the origin, opposite to the view direction and level with the
    // target: for z = 1 it is at -10 and looks towards 0.
    cameras_.camera.eye = vmath::Vector3(0.0f, 2.0f, -10.0f * z);
    cameras_.camera.target = vmath::Vector3(0.0f, 2.0f, 0.0f);
    cameras_.camera.Update();
  }
  // The exit is at the origin, so x is the distance to it and can be compared directly with 3.5
  // and 4.0.
  void PlayerAt(float x) { player_.GetTransform()->position = vmath::Vector3(x, 0.0f, 0.0f); }
  void Run(float seconds) {
    // The small margin absorbs rounding in the summed time. Run(2 * kFrame) therefore makes two
    // steps and not a third.
    for (float t = 0.0f; t < seconds - 1e-4f; t += kFrame) {
      ui_->Update(kFrame);
      marker_.Update(kFrame);
    }
  }
  bool Visible() const {
    // A plate that is still fading in counts as visible; a test that needs full opacity checks the
    // alpha itself.
    return marker_.GetState() == EntryNameMarker::kShown && !marker_.root->IsHidden() && marker_.root->alpha.current > 0.0f;
  }

  test::FakeEventLink event_;
  tenvo::camera::Manager cameras_;
  EventBox exit_;
  tenvo::chara::Actor player_;
  EntryNameMarker marker_;
};

TEST_F(EntryNameMarkerTest, ThePlateShowsFromItsReachAndHidesOnlyBeyondTheWiderOne) {
  PlayerAt(3.6f);
  Run(0.5f);
  EXPECT_EQ(marker_.GetState(), EntryNameMarker::kHidden);
  // Exactly 3.5 is enough, so the limit for showing is inclusive.
  PlayerAt(3.5f);
  Run(0.4f);
  EXPECT_TRUE(Visible());
  EXPECT_FLOAT_EQ(marker_.root->alpha.current, 1.0f);
  EXPECT_STREQ(marker_.nameText->GetText(), "Harbour");
  EXPECT_TRUE(marker_.layout->IsAnimationClipPlaying("in"));
  // Beside the exit, turned half round along its direction: (0, 1.7, 1) becomes (0, 1.7, -1).
  const vmath::Vector3 at = marker_.root->translation.current;
  EXPECT_NEAR(at.x, 0.0f, 1e-5f);
  EXPECT_NEAR(at.y, 1.7f, 1e-5f);
  EXPECT_NEAR(at.z, -1.0f, 1e-5f);
  // Between the two limits a shown plate stays, though a hidden one would not appear. The gap
  // keeps it from flickering when the player stands near the edge.
  PlayerAt(3.9f);
  Run(0.5f);
  EXPECT_TRUE(Visible());
  PlayerAt(4.1f);
  Run(0.1f);
  EXPECT_EQ(marker_.GetState(), EntryNameMarker::kHiding);
  // Together with the 0.1 before it this makes 0.3 seconds, by which time the fade has ended.
  Run(0.2f);
  EXPECT_EQ(marker_.GetState(), EntryNameMarker::kHidden);
  EXPECT_EQ(marker_.root->alpha.current, 0.0f);
}

TEST_F(EntryNameMarkerTest, SeenFromBehindItWaitsUntilTheCameraTurns) {
  // The player is well within reach at 1 unit, so the view direction is all that holds the plate
  // back.
  LookAlong(-1.0f);
  PlayerAt(1.0f);
  Run(0.5f);
  EXPECT_EQ(marker_.GetState(), EntryNameMarker::kHidden);
  LookAlong(1.0f);
  Run(0.1f);
  EXPECT_EQ(marker_.GetState(), EntryNameMarker::kShown);
  // Turning away again hides a shown plate.
  LookAlong(-1.0f);
  Run(0.3f);
  EXPECT_EQ(marker_.GetState(), EntryNameMarker::kHidden);
}

TEST_F(EntryNameMarkerTest, NamesComeFromThePlaceOrTheDestinationsPlaceAndAnExcludedExitNeverShows) {
  // In the first case place 7 wins although map "f02" would give "Forest". With place 0 the map
  // decides: "f02" is found in the second row, and "x99" in none, so there is no plate.
  const struct {
    const char* what;
    int32_t place;
    const char* map;
    uint32_t flag;
    const char* name;  // null: no plate
  } cases[] = {
      {"place id", 7, "f02", 0, "Harbour"},
      {"destination's place", 0, "f02", 0, "Forest"},
      {"destination without a place row", 0, "x99", 0, nullptr},
      {"flag 0x4", 7, "f02", EventBox::kFlagNoExitLabel, nullptr},
  };
  PlayerAt(1.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    marker_.Reset();
    // Clears the text, so a name left by the case before cannot satisfy the check.
    marker_.nameText->SetText("");
    exit_.exit.place = c.place;
    exit_.exit.entry_map = c.map;
    exit_.flag = c.flag;
    Run(0.5f);
    if (c.name == nullptr) {
      EXPECT_EQ(marker_.GetState(), EntryNameMarker::kHidden);
      EXPECT_TRUE(marker_.root->IsHidden());
    } else {
      EXPECT_TRUE(Visible());
      EXPECT_STREQ(marker_.nameText->GetText(), c.name);
    }
  }
}

TEST_F(EntryNameMarkerTest, AnEventATurnBattleOrScenarioFlagOneFadesAShownPlateOut) {
  const char* const causes[] = {"event", "turn battle", "scenario flag 1"};
  PlayerAt(1.0f);
  for (const char* cause : causes) {
    SCOPED_TRACE(cause);
    // Also brings the plate back on the second and third pass, once the cause before has been
    // cleared.
    Run(0.5f);
    ASSERT_TRUE(Visible());
    const std::string what = cause;
    if (what == "event") event_.kind = 1;
    if (what == "turn battle") battles_.turnBattleActive = 1;
    if (what == "scenario flag 1") scripts_.SetScenarioFlag(EntryNameMarker::kScenarioFlagNoEntryName);
    // Two frames are enough to start hiding but not to finish it; the alpha still above 0 shows a
    // fade, not a cut.
    Run(2 * kFrame);
    EXPECT_EQ(marker_.GetState(), EntryNameMarker::kHiding);
    EXPECT_GT(marker_.root->alpha.current, 0.0f);
    Run(0.2f);
    EXPECT_EQ(marker_.GetState(), EntryNameMarker::kHidden);
    EXPECT_EQ(marker_.root->alpha.current, 0.0f);
    // The causes are cleared together whichever one was set, so each pass starts with none of them
    // active.
    event_.kind = 0;
    battles_.turnBattleActive = 0;
    scripts_.ClearScenarioFlag(EntryNameMarker::kScenarioFlagNoEntryName);
  }
}

}  // namespace
}  // namespace ui_entry_name_marker_test
