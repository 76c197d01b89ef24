// The note shortcut panel over the field bench: its show and hide turns with their sounds, the
// requests in each state, the page and first-person keys read from the shown panel, the arms'
// colours and the fold-away of a map load.
#include "notemenu/notemenu_note_shortcut.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "application/links/application_note_menu_link.h"
#include "core/input/input_records.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_note_menu.h"
#include "scenario/scenario_flags.h"
#include "tenvo/notemenu/notemenu_fixture.h"

namespace notemenu_note_shortcut_test {
namespace {

using tenvo::fieldmap::CameraController;
using tenvo::notemenu::NoteShortcut;

// Both bits are set, as on the first frame of a press, so a reader that tests either one sees the
// key as down.
constexpr uint8_t kDown = vrx::kKeyStatePressed | vrx::kKeyStateHeld;
constexpr float kStep = 1.0f / 60.0f;

// Kept at namespace scope because the input link takes plain function pointers, which cannot carry
// a fixture. An action missing from the map reads as 0, so clearing the map releases every key.
std::map<int32_t, uint8_t> g_actions;
uint8_t ActionBits(int32_t action) {
  const auto found = g_actions.find(action);
  return found != g_actions.end() ? found->second : 0;
}

class NoteShortcutTest : public notemenu_test::NoteFixture {
 protected:
  void SetUp() override {
    NoteFixture::SetUp();
    g_actions.clear();
    const tenvo::fieldmap::CameraInputLink input = {&ActionBits, &ActionBits, nullptr, &ActionBits};
    tenvo::fieldmap::InstallCameraInputLink(&input);
    tenvo::InstallNoteMenuLink();
    LoadSoundEffects({10019, 10027});
    // The layout has to be registered before the panel is constructed: the first test finds the
    // pivot set before any Update has run.
    RegisterLayout("layout/note_shortcut.lay", notemenu_test::LayoutJson(PanelItems()), NoteShortcut::kLayoutId);
    EnterField();
    Field().player.SetControlEnabled(true);
    Field().setPause = [](uint32_t, uint32_t) {};
    panel_ = std::make_unique<NoteShortcut>();
    ClearSoundEffects();
  }
  // The notebook pages go first, while setPause and the links are still installed. The panel is
  // then released ahead of DestroyReleasedLayouts, so that its layout can go in the same sweep.
  void DestroyPages() override {
    Field().DestroyMenus();
    Field().setPause = nullptr;
    panel_.reset();
    ui_.DestroyReleasedLayouts();
    tenvo::RemoveNoteMenuLink();
    tenvo::fieldmap::InstallCameraInputLink(nullptr);
  }
  static std::string PanelItems() {
    using notemenu_test::kNull;
    using notemenu_test::Node;
    // The four arms are children of the pivot, so one rotation of the pivot carries them all.
    return Node(kNull, "pivot",
                Node(kNull, "up") + ", " + Node(kNull, "down") + ", " + Node(kNull, "left") + ", " + Node(kNull, "right"));
  }
  // Frames of the panel and the UI that turns its pivot.
  void Run(int frames, uint32_t pauseFlags = 0) {
    for (int i = 0; i < frames; ++i) {
      // The panel runs before the UI, so a turn it starts already advances in the same frame.
      panel_->Update(kStep, pauseFlags);
      ui_.Update(kStep);
    }
  }
  void Show() {
    panel_->RequestShow();
    // 13 frames at 1/60 s make about 0.217 s, just past the 0.2 s turn; 12 frames would land on
    // its very end and depend on rounding.
    Run(13);
    ClearSoundEffects();
  }
  // The actions down for one panel frame.
  void Press(const std::vector<int32_t>& actions) {
    for (int32_t action : actions) g_actions[action] = kDown;
    Run(1);
    g_actions.clear();
  }
  int32_t OpenNoteType() const {
    const auto* notebook = static_cast<const tenvo::notemenu::NoteMenu*>(field_->noteMenu);
    // -1 stands for no open menu, because 0 is a real page type.
    return notebook != nullptr ? notebook->GetType() : -1;
  }
  uint32_t& CameraFlags() { return Field().fieldCamera.controlFlags; }

  std::unique_ptr<NoteShortcut> panel_;
};

TEST_F(NoteShortcutTest, ShowingTurnsThePivotOutWithItsSoundAndHidingTurnsItBack) {
  ASSERT_NE(panel_->pivot, nullptr);
  EXPECT_EQ(panel_->layout->visible, 0);
  EXPECT_FLOAT_EQ(panel_->pivot->eulerAngles.z, NoteShortcut::kFoldedAngle);
  panel_->RequestShow();
  Run(1);
  EXPECT_EQ(panel_->GetState(), NoteShortcut::kStateShown);
  EXPECT_EQ(panel_->layout->visible, 1);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10027});
  // The angle reads its final 0 after a single frame although the turn is still running:
  // eulerAngles holds the target, and rotation holds the progress.
  EXPECT_FLOAT_EQ(panel_->pivot->eulerAngles.z, 0.0f);
  EXPECT_FLOAT_EQ(panel_->pivot->rotation.duration, 0.2f);
  EXPECT_TRUE(panel_->IsTurning());
  Run(12);
  EXPECT_FALSE(panel_->IsTurning());

  ClearSoundEffects();
  EXPECT_TRUE(panel_->RequestHide());
  EXPECT_EQ(panel_->GetState(), NoteShortcut::kStateHiding);
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10027});
  Run(4);
  // A second hide lets the turn run on; a show waits for the hidden state.
  const float elapsed = panel_->pivot->rotation.elapsed;
  // A hide already under way still returns true; only the hidden state returns false, as checked
  // at the end.
  EXPECT_TRUE(panel_->RequestHide());
  panel_->RequestShow();
  EXPECT_FLOAT_EQ(panel_->pivot->rotation.elapsed, elapsed);
  // With the 4 frames before, this again makes 13, enough for the turn back to finish.
  Run(9);
  EXPECT_EQ(panel_->GetState(), NoteShortcut::kStateHidden);
  EXPECT_EQ(panel_->layout->visible, 0);
  EXPECT_FLOAT_EQ(panel_->pivot->eulerAngles.z, NoteShortcut::kFoldedAngle);
  EXPECT_FALSE(panel_->RequestHide());
  EXPECT_EQ(panel_->GetState(), NoteShortcut::kStateHidden);
}

TEST_F(NoteShortcutTest, HidingOutsideFreePlayIsSilent) {
  tenvo::scenario::SetFlag(1);
  Show();
  EXPECT_TRUE(panel_->RequestHide());
  // Show() has already dropped the opening sound, so an empty list speaks for the hide alone.
  EXPECT_TRUE(SoundEffects().empty());
}

TEST_F(NoteShortcutTest, TheFirstPersonKeyGoesBeforeThePagesAndTheFirstPageKeyWins) {
  for (uint32_t flag : {63u, 64u, 65u}) tenvo::scenario::SetFlag(flag);
  Show();
  // Both keys fall in one frame: the camera bit comes on and no page opens.
  Press({89, 68});
  EXPECT_NE(CameraFlags() & CameraController::kFirstPerson, 0u);
  EXPECT_EQ(field_->noteMenu, nullptr);
  // Moving keeps it from turning on, never from turning off.
  Field().player.hasMoveInput = true;
  Press({89});
  EXPECT_EQ(CameraFlags() & CameraController::kFirstPerson, 0u);
  // The bit is off by now, so this press would turn it on, and the move input prevents that.
  Press({89});
  EXPECT_EQ(CameraFlags() & CameraController::kFirstPerson, 0u);
  Field().player.hasMoveInput = false;

  // Action 65 opens type 1 and action 68 opens type 0, so type 1 here means 65 is tested first.
  Press({65, 68});
  EXPECT_EQ(OpenNoteType(), 1);
}

TEST_F(NoteShortcutTest, ArmsGreyUnderFlag88AndAClosedPageBuzzes) {
  tenvo::scenario::SetFlag(63);
  tenvo::scenario::SetFlag(64);
  Show();
  EXPECT_FLOAT_EQ(panel_->arms[0]->color.current.x, 1.0f);  // up: the monster page is open
  EXPECT_FLOAT_EQ(panel_->arms[1]->color.current.x, 0.5f);  // down: the books are not
  tenvo::scenario::SetFlag(88);
  Run(1);
  for (vrx::ui::Item* arm : panel_->arms) EXPECT_FLOAT_EQ(arm->color.current.x, 0.5f);

  Press({67});
  EXPECT_EQ(SoundEffects(), std::vector<int32_t>{10019});
  EXPECT_EQ(field_->noteMenu, nullptr);
  EXPECT_EQ(panel_->GetState(), NoteShortcut::kStateShown);
  // Flag 88 is still set and the arms are grey, yet the page opens: the flag changes the colour
  // without locking this page.
  Press({68});
  EXPECT_EQ(OpenNoteType(), 0);
}

TEST_F(NoteShortcutTest, NoInputWhilePausedOrOutOfControl) {
  tenvo::scenario::SetFlag(64);
  Show();
  // Set directly, since Press() would release the key after one frame and it must stay down
  // through both checks.
  g_actions[65] = kDown;
  Run(1, 0x1);
  EXPECT_EQ(field_->noteMenu, nullptr);
  Field().player.SetControlEnabled(false);
  // No pause flags this time, so the lost control alone holds the input back.
  Run(1);
  EXPECT_EQ(field_->noteMenu, nullptr);
}

TEST_F(NoteShortcutTest, AMapLoadFoldsThePanelAwayMidTurn) {
  panel_->RequestShow();
  // 3 frames are 0.05 s of the 0.2 s turn.
  Run(3);
  panel_->Reset();
  EXPECT_EQ(panel_->GetState(), NoteShortcut::kStateHidden);
  EXPECT_EQ(panel_->layout->visible, 0);
  EXPECT_FLOAT_EQ(panel_->pivot->eulerAngles.z, NoteShortcut::kFoldedAngle);
  EXPECT_TRUE(panel_->pivot->rotation.IsFinished());
  // One more frame shows that the interrupted show request does not come back after the reset.
  Run(1);
  EXPECT_EQ(panel_->GetState(), NoteShortcut::kStateHidden);
}

}  // namespace
}  // namespace notemenu_note_shortcut_test
