// The application's input services: pad codes, icons and key glyphs from their tables, the
// confirm and cancel swap, the pause switch and the vibration request.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "tenvo/support/application_fixture.h"
#include "core/audio/engine/audio.h"
#include "core/input/input.h"
#include "core/input/input_keyboard_device.h"
#include "core/ui/ui_manager.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "shell/shell_button_icons.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/ui/message_layout.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_quest_manager.h"
#include "platform/input/plat_keyboard_layout.h"
#include "platform/pad/plat_pad.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "support/audio_test_engine.h"
#include "ui/list/ui_list_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/list/ui_menu.h"
#include "ui/message/ui_message.h"

namespace application_input_test {
namespace {

using application_test::ApplicationTest;
using tenvo::Application;

// Checks how the application turns an action into a key, a pad button and an icon, and how it
// passes pauses and vibration on. The plain tables are checked first, without an application. The
// other tests run on a started application with a save manager whose settings bytes they write
// directly: the byte at 20 plus the action holds a button index, the index gives a pad code, and
// the code gives an icon. Several tests swap global instances or register local objects, and they
// undo this before those objects go out of scope.
TEST(ButtonIconTablesTest, EveryLookupAnswersItsTableOrItsFailureValue) {
  using namespace tenvo::input;
  // Indices 0 to 14 have codes, so 15 is the first to fail. 255 is included because the index
  // comes from a settings byte, which can hold any value up to that.
  const std::pair<int32_t, int32_t> padCodes[] = {{0, 264}, {1, 265}, {4, 268}, {8, 274}, {11, 259},
                                                  {14, 260}, {15, -1}, {-1, -1}, {255, -1}};
  for (const auto& [index, code] : padCodes) EXPECT_EQ(PadCodeOfButtonIndex(index), code) << index;
  // A missing icon is 0, not -1 as for a missing code. 258 and 277 lie just outside the codes that
  // have icons, next to 259 and 276.
  const std::pair<int32_t, int32_t> padIcons[] = {{259, 1029}, {264, 1000}, {265, 1001}, {273, 1036},
                                                  {276, 1010}, {258, 0},     {277, 0},     {-1, 0}};
  for (const auto& [code, icon] : padIcons) EXPECT_EQ(PadIconOfCode(code), icon) << code;
  // Different codes may share a glyph: 16 and 160 both give 1226, and 1 and 256 both give 1331. A
  // code without an entry gives 1300, so callers get an icon even for -1 or 100000.
  const std::pair<int32_t, int32_t> glyphs[] = {
      {112, 1100}, {123, 1111}, {49, 1121}, {48, 1130}, {'Q', 1142}, {'P', 1151}, {'A', 1163}, {'L', 1171},
      {'Z', 1184}, {'M', 1190}, {32, 1191},  {192, 1205}, {191, 1215}, {160, 1226}, {16, 1226}, {44, 1237},
      {37, 1247},  {34, 1256},  {97, 1268}, {96, 1277},  {144, 1295}, {58, 1310}, {61, 1313}, {151, 1320},
      {1, 1331},   {256, 1331}, {258, 1333}, {6, 1335},  {289, 1337}, {291, 1358}, {292, 1359},
      // Keys without a glyph of their own.
      {3, 1300},   {255, 1300}, {-1, 1300}, {100000, 1300},
  };
  for (const auto& [code, glyph] : glyphs) EXPECT_EQ(KeyGlyphOfCode(code), glyph) << code;
  // The actions don't follow the placeholders in one run: 900 and 901 map to 20 and 21, 902
  // restarts at 0, and 909 and 912 have no action although 908 and 913 do.
  const std::pair<int32_t, int32_t> basic[] = {{900, 20}, {901, 21}, {902, 0}, {904, 3}, {908, 2},
                                               {909, -1}, {912, -1}, {913, 7}, {919, 13}, {920, -1}, {899, -1}};
  for (const auto& [placeholder, action] : basic) EXPECT_EQ(BasicActionOfPlaceholder(placeholder), action);
  // Placeholders 1500 to 1569 map to extended actions, but not in order: 1500 gives 34 and 1515
  // gives 33. 1516 and 1517 give 24 and 25, the extended confirm and cancel.
  const std::pair<int32_t, int32_t> extended[] = {{1500, 34}, {1503, 36}, {1515, 33}, {1516, 24}, {1517, 25},
                                                  {1528, 49}, {1546, 73}, {1549, 53}, {1557, 38}, {1569, 89},
                                                  {1570, -1}, {1499, -1}};
  for (const auto& [placeholder, action] : extended) EXPECT_EQ(ExtendedActionOfPlaceholder(placeholder), action);
}

// Owns the save manager that the application reaches through the global instance, so tests can
// change an option by writing one settings byte.
class ApplicationInputTest : public ApplicationTest {
 protected:
  // If Start fails, the assertion leaves SetUp with save_ still null. The test body is then
  // skipped but TearDown still runs, where deleting a null pointer does nothing.
  void SetUp() override {
    ApplicationTest::SetUp();
    ASSERT_EQ(Start(), 0);
    save_ = new tenvo::savedata::Manager();
    tenvo::savedata::Manager::SetInstance(save_);
    // Settings() goes through save_, so the manager must exist before the defaults are written.
    // Tests then override single bytes on top of these defaults.
    Application::SetDefaultSystemSettings(Settings());
  }
  // The instance is cleared before the delete so that nothing can reach the deleted manager
  // through it, and the base class tears the application down with no save manager installed.
  void TearDown() override {
    tenvo::savedata::Manager::SetInstance(nullptr);
    delete save_;
    ApplicationTest::TearDown();
  }
  // Goes through save_ and not the global instance, so it also works while a test has the instance
  // set to null.
  uint8_t* Settings() { return save_->GetSystemData().GetSettings(); }

  tenvo::savedata::Manager* save_ = nullptr;
};

TEST_F(ApplicationInputTest, ConfirmAndCancelSwapWithTheConfirmButtonOption) {
  vrx::Input* input = vrx::Input::GetInstance();
  struct Case {
    int32_t confirmCode;
    int32_t confirm;
    int32_t cancel;
    int32_t confirmIcon;
    int32_t cancelIcon;
  };
  // Cancel is whichever of 264 and 265 confirm does not use. With confirm on 265, cancel becomes
  // 264, and the icons change places with them: 1001 for confirm and 1000 for cancel.
  const Case cases[] = {{264, 264, 265, 1000, 1001}, {265, 265, 264, 1001, 1000}};
  for (const Case& c : cases) {
    input->confirmPadCode = c.confirmCode;
    EXPECT_EQ(application_->GetPadButtonForAction(20), c.confirm);
    EXPECT_EQ(application_->GetPadButtonForAction(21), c.cancel);
    EXPECT_EQ(application_->GetButtonIconForAction(900), c.confirmIcon);
    EXPECT_EQ(application_->GetButtonIconForAction(901), c.cancelIcon);
    // The extended placeholders of confirm and cancel show the same buttons on the pad.
    EXPECT_EQ(application_->GetButtonIcon(1516, nullptr, 2, true), c.confirmIcon);
    EXPECT_EQ(application_->GetButtonIcon(1517, nullptr, 2, true), c.cancelIcon);
  }
}

TEST_F(ApplicationInputTest, PadButtonOptionsOutsideTheTableGiveNoButton) {
  // Action 3 reads settings byte 23. Index 4 there gives code 268, and that code gives icon 1006.
  Settings()[20 + 3] = 4;
  EXPECT_EQ(application_->GetPadButtonForAction(3), 268);
  EXPECT_EQ(application_->GetPadIconForAction(3), 1006);
  // 15 is one past the last button index. The lookup then gives code -1, which has no icon, so the
  // icon is 0.
  for (uint8_t index : {uint8_t{15}, uint8_t{200}}) {
    Settings()[20 + 3] = index;
    EXPECT_EQ(application_->GetPadButtonForAction(3), -1);
    EXPECT_EQ(application_->GetPadIconForAction(3), 0);
  }
  // Actions outside the tables.
  for (int32_t action : {-1, 22, 1000}) {
    // 22 is the first action after cancel, 21, and has no pad button of its own. An unknown action
    // reads as no input, 0, and not as -1.
    EXPECT_EQ(application_->GetPadButtonForAction(action), -1);
    EXPECT_EQ(application_->GetActionInput(action, 0), 0);
  }
  // Extended actions run from 20 to 89, so 19 and 90 are the nearest values on either side.
  for (int32_t action : {-1, 19, 90, 1000}) EXPECT_EQ(application_->GetExtActionInput(action, 0), 0);
  // 1570 is past the last extended placeholder and 910 lies in the gap of the basic ones. Neither
  // has an action, so there is no icon.
  EXPECT_EQ(application_->GetButtonIcon(1570, nullptr, 0, true), 0);
  EXPECT_EQ(application_->GetButtonIcon(910, nullptr, 0, true), 0);
  // Without the save data no basic action has a pad button.
  tenvo::savedata::Manager::SetInstance(nullptr);
  EXPECT_EQ(application_->GetPadButtonForAction(3), -1);
  tenvo::savedata::Manager::SetInstance(save_);
}

TEST_F(ApplicationInputTest, KeyGlyphsShowWhatTheLayoutPrints) {
  vrx::Input* input = vrx::Input::GetInstance();
  ASSERT_NE(input->keyboard, nullptr);
  // Q's key prints A on the French layout; mouse buttons are never translated.
  plat::input::SetKeyboardLayoutForTests(plat::input::kLayoutFrench);
  // 1163 is the table's glyph for 'A': the key code is translated by the layout first and the
  // glyph is looked up afterwards. Code 256 keeps its table glyph 1331.
  EXPECT_EQ(tenvo::input::LayoutKeyGlyph('Q'), 1163);
  EXPECT_EQ(tenvo::input::LayoutKeyGlyph(256), 1331);
  plat::input::SetKeyboardLayoutForTests(plat::input::kLayoutUnitedStates);
  EXPECT_EQ(tenvo::input::LayoutKeyGlyph('Q'), 1142);
  // A second key left unbound, or stored outside the key table, shows the unbound icon.
  tenvo::KeyConfig bindings = application_->keyConfig;
  // Placeholder 902 stands for action 0 and 1500 for action 34, so the loop changes exactly the
  // records those two lookups read. It works on a copy, and the application's own bindings stay as
  // they were.
  for (int32_t stored : {tenvo::KeyConfig::kNoKey, 200, -3}) {
    bindings.basic[0].keySub = stored;
    bindings.GetRecord(34)->keySub = stored;
    EXPECT_EQ(application_->GetButtonIcon(902, &bindings, 1, false), tenvo::input::kUnboundKeyIcon) << stored;
    EXPECT_EQ(application_->GetButtonIcon(1500, &bindings, 1, false), tenvo::input::kUnboundKeyIcon) << stored;
  }
}

// An effect that keeps its play speed.
class Effect : public vrx::vfx::Instance {
 public:
  // The group decides which pause flag stops the effect, so it has to be set before the effect is
  // added and a pause is applied.
  explicit Effect(uint32_t group) { groupId = group; }
  bool Update(float, bool) override { return true; }
  void UpdatePaused() override {}
};

TEST_F(ApplicationInputTest, PauseAndResumeReachEffectsVoicesAndUiGroups) {
  auto* engine = new test::AudioTestEngine();
  vrx::audio::Audio::GetInstance()->SetImpl(engine);
  Effect group0(0);
  Effect group1(1);
  vrx::vfx::Manager* effects = vrx::vfx::Manager::GetInstance();
  // The manager is given pointers to local objects. They must be removed again before the test
  // returns, or it would be left with pointers to destroyed effects.
  effects->AddInstance(&group0);
  effects->AddInstance(&group1);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();

  // 0x77 is 0111 0111 in binary, so bit 0x08 is clear: group 0 stops while group 1 keeps its
  // speed.
  application_->SetPause(0x77, 1);
  EXPECT_EQ(application_->pauseFlags, 0x77u);
  EXPECT_EQ(group0.playSpeed, 0.0f);
  EXPECT_EQ(group1.playSpeed, 1.0f);  // 0x08 is not among 0x77
  EXPECT_EQ(ui->pausedGroupMask & 1u, 1u);
  // The flags replace the earlier ones and are not added to them, so passing 0 after 0x77 clears
  // them all and resumes what had stopped.
  application_->SetPause(0, 1);
  EXPECT_EQ(application_->pauseFlags, 0u);
  EXPECT_EQ(group0.playSpeed, 1.0f);
  EXPECT_EQ(group1.playSpeed, 1.0f);
  EXPECT_EQ(ui->pausedGroupMask & 1u, 0u);

  // One command for each of the two changes. The count is asserted because the next lines index
  // the list.
  ASSERT_EQ(engine->commands.size(), 2u);
  const vrx::audio::AudioCommand* pause = engine->commands[0];
  const vrx::audio::AudioCommand* resume = engine->commands[1];
  EXPECT_EQ(pause->code, vrx::audio::kCommandPauseSe);
  EXPECT_EQ(resume->code, vrx::audio::kCommandResumeSe);
  const auto block = test::AudioTestEngine::BlockOf<vrx::audio::SeSelectorFadeBlock>(resume);
  EXPECT_EQ(block.selector.tagCount, 2u);
  EXPECT_EQ(block.selector.tags[0], 70010u);
  EXPECT_EQ(block.selector.tags[1], 70015u);
  EXPECT_EQ(block.fade, 0.2f);
  effects->RemoveInstance(&group0);
  effects->RemoveInstance(&group1);
  vrx::audio::Audio::GetInstance()->DestroyImpl();
}

TEST_F(ApplicationInputTest, TimePauseZeroesTheFieldsPendingRecordAfterItsFirstMember) {
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  ASSERT_NE(field, nullptr);
  // Gives each member a nonzero value, so that a member the pause zeroes can be told from one it
  // leaves alone.
  auto fill = [&] {
    field->pending.first = 7;
    field->pending.value0 = 1;
    field->pending.value1 = 2;
    for (uint64_t& value : field->pending.values) value = 3;
  };
  fill();
  // 0x76 is 0x77 without bit 0x01, so that bit is the time pause. The record must come through
  // this call unchanged.
  application_->SetPause(0x76, 1);  // every flag but the time pause
  EXPECT_EQ(field->pending.value0, 1u);
  EXPECT_EQ(field->pending.values[3], 3u);
  // Going from 0x76 to 0x77 adds only the time pause, so the zeroing that follows comes from that
  // flag alone.
  application_->SetPause(0x77, 1);
  EXPECT_EQ(field->pending.first, 7u);
  EXPECT_EQ(field->pending.value0, 0u);
  EXPECT_EQ(field->pending.value1, 0u);
  for (uint64_t value : field->pending.values) EXPECT_EQ(value, 0u);
  application_->SetPause(0, 1);
}

TEST_F(ApplicationInputTest, KeyBindingsAreCopiedWholeOrAsThePadPage) {
  // Marks the last record of each table, 20 basic and 70 extended, so a copy that stops short
  // would be noticed.
  application_->keyConfig.basic[19].keySub = 42;
  application_->keyConfig.extended[69].padButton = 270;
  tenvo::KeyConfig copy;
  copy.basic.Clear();
  copy.extended.Clear();
  Application::CopyKeyBindings(application_.get(), &copy, true);
  ASSERT_EQ(copy.basic.GetCount(), 20u);
  ASSERT_EQ(copy.extended.GetCount(), 70u);
  EXPECT_EQ(copy.basic[19].keySub, 42);
  EXPECT_EQ(copy.extended[69].padButton, 270);

  // The pad page: each basic action's pad-button option as key 1, key 2 unbound; the extended
  // table is not touched.
  for (uint32_t i = 0; i < 20; ++i) Settings()[20 + i] = static_cast<uint8_t>(i == 19 ? 14 : i % 15);
  Application::CopyKeyBindings(application_.get(), &copy, false);
  ASSERT_EQ(copy.basic.GetCount(), 20u);
  for (uint32_t i = 0; i < 20; ++i) {
    // Taking i modulo 15 keeps each option inside the button table: action 15 gets 0 and action 18
    // gets 3. Action 19 would get 4 but is set to 14, the highest index.
    EXPECT_EQ(copy.basic[i].key, i == 19 ? 14 : static_cast<int32_t>(i % 15)) << i;
    EXPECT_EQ(copy.basic[i].keySub, tenvo::KeyConfig::kNoKey) << i;
  }
  // Still the value from the whole copy above.
  EXPECT_EQ(copy.extended[69].padButton, 270);
}

// A held left click confirms into a message or the quest board's own clicks, and on a list-menu
// row only when the row is one a click decides.
TEST_F(ApplicationInputTest, AHeldLeftClickConfirmsOnlyWhereAClickDecides) {
  vrx::Input* realInput = vrx::Input::GetInstance();
  test::FakeInput input;
  // The fake starts with its own confirm code, and the confirm lookup reads that code from
  // whichever input is installed.
  input.confirmPadCode = realInput->confirmPadCode;
  vrx::Input::SetInstance(&input);
  constexpr int32_t kMouseLeftCode = 1;  // the code of key index 15, confirm's first key
  // Action 24 is the extended confirm. The cases mean nothing unless its first key is the left
  // mouse button, so the test stops here if the default binding differs.
  ASSERT_EQ(tenvo::KeyConfig::KeyIndexToKeyCode(application_->keyConfig.GetBinding(24).key), kMouseLeftCode);
  // The fake reports 4 for this code. A confirm that is let through returns the same 4, and a
  // filtered click returns 0.
  input.states[{kMouseLeftCode, true}] = 4;
  application_->cursorShown = true;
  tenvo::fieldmap::Manager* field = tenvo::fieldmap::Manager::GetInstance();
  tenvo::ui::Manager* gameUi = tenvo::ui::Manager::GetInstance();
  auto* quests = new tenvo::quest::Manager();
  tenvo::quest::Manager::SetInstance(quests);
  tenvo::ui::ListMenuBase menu;
  menu.AddItem(new tenvo::ui::Menu::ListItem("row", 0, 27, 0, 0));

  struct Case {
    const char* label;
    int32_t fieldState;
    bool message, board, activeMenu;
    int32_t itemId;
    uint32_t itemFlags;
    bool confirms;
  };
  // Field state 5 blocks the click for a message but not for a menu row. An active menu takes
  // precedence over the board, so its row with id 0 refuses the click. Flag 0x40 works both ways:
  // id 24 needs it, and id 10000 must not have it.
  const Case cases[] = {
      {"nothing open", 2, false, false, false, 0, 0, false},
      {"a message", 2, true, false, false, 0, 0, true},
      {"a message behind the message log", 5, true, false, false, 0, 0, false},
      {"the quest board", 2, false, true, false, 0, 0, true},
      {"the quest board under a list menu", 2, false, true, true, 0, 0, false},
      {"a row a click decides", 2, false, false, true, 10000, 0, true},
      {"a row a click decides in the message log", 5, false, false, true, 10000, 0, true},
      {"a confirm row", 2, false, false, true, 24, 0x40, true},
      {"id 24 without the flag", 2, false, false, true, 24, 0, false},
      {"id 10000 with the flag", 2, false, false, true, 10000, 0x40, false},
  };
  message_test::RegisterMessageLayout(*vrx::ui::Manager::GetInstance());
  for (const Case& c : cases) {
    field->stateMachine.stack[0].current = c.fieldState;
    if (c.message) gameUi->GetMessage()->Open(nullptr);
    if (c.board) quests->OpenBoard("m");
    menu.rows[0]->id = c.itemId;
    menu.rows[0]->flags = c.itemFlags;
    gameUi->activeListMenu = c.activeMenu ? &menu : nullptr;
    EXPECT_EQ(application_->GetActionInput(20, 0), c.confirms ? 4 : 0) << c.label;
    gameUi->activeListMenu = nullptr;
    gameUi->Finalize();
    // A board opened in one case would still be open in the next and confirm there, so each case
    // gets a new quest manager.
    delete quests;
    quests = new tenvo::quest::Manager();
    tenvo::quest::Manager::SetInstance(quests);
  }
  // Without the cursor shown the held click counts as any key does.
  application_->cursorShown = false;
  EXPECT_EQ(application_->GetActionInput(20, 0), 4);
  tenvo::quest::Manager::SetInstance(nullptr);
  delete quests;
  field->stateMachine.stack[0].current = 2;
  // The fake is a local object, so the real input must be installed again before the test returns.
  vrx::Input::SetInstance(realInput);
}

TEST_F(ApplicationInputTest, VibrationIsScaledByItsOptionAndNeverWraps) {
  vrx::Input* input = vrx::Input::GetInstance();
  ASSERT_NE(input->pad, nullptr);
  plat::pad::SetRecordingForTests(true);
  plat::pad::SetStateForTests(0, plat::pad::PadState{});
  input->Update(1.0f / 64.0f);
  input->lastInputDevice = vrx::kLastInputPad;
  Settings()[Application::kSettingVibration] = 1;
  struct Case {
    uint8_t strength;
    float left;
    float right;
    uint16_t leftSpeed;
    uint16_t rightSpeed;
  };
  // Strength counts in tenths, and the motor speed is cut to a whole number: 0.5 at strength 5 is
  // 0.25, and 0.25 times 65535 is 16383.75, sent as 16383. At strength 20, 0.75 becomes 1.5, or
  // about 98302, which would wrap to 32766 in 16 bits without the limit.
  const Case cases[] = {
      {0, 1.0f, 0.5f, 0, 0},
      {10, 1.0f, 0.5f, 65535, 32767},
      {5, 1.0f, 0.5f, 32767, 16383},
      // Scaled past 1: full speed, not a wrapped one.
      {20, 1.0f, 0.75f, 65535, 65535},
  };
  for (const Case& c : cases) {
    Settings()[Application::kSettingVibrationStrength] = c.strength;
    application_->Vibrate(c.left, c.right, 1.0f, 0.0f, 0.0f);
    // Vibrate only stores the strengths in the pad object. The update sends them to the motors and
    // so fills the log.
    input->Update(1.0f / 64.0f);
    // The last apply sends to all four users; only the active one gets the strengths.
    const auto log = plat::pad::GetVibrationLogForTests();
    // Asserted because the loop below starts at size minus 4, which would wrap around to a huge
    // index for a shorter log.
    ASSERT_GE(log.size(), 4u);
    uint16_t left = 0;
    uint16_t right = 0;
    // Taking the largest speed of the last four entries finds the active user's values without
    // knowing which entry is theirs.
    for (size_t i = log.size() - 4; i < log.size(); ++i) {
      left = std::max(left, log[i].vibration.leftMotorSpeed);
      right = std::max(right, log[i].vibration.rightMotorSpeed);
    }
    EXPECT_EQ(left, c.leftSpeed) << int(c.strength);
    EXPECT_EQ(right, c.rightSpeed) << int(c.strength);
  }
  // Nothing while the option is off.
  Settings()[Application::kSettingVibration] = 0;
  // The last case left a strength here. It is cleared by hand so that a remaining 0 proves the
  // call wrote nothing.
  input->pad->leftMotor = 0.0f;
  application_->Vibrate(1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(input->pad->leftMotor, 0.0f);
  plat::pad::SetRecordingForTests(false);
}

TEST_F(ApplicationInputTest, TheScriptsVibrateThePadThroughTheApplicationsGate) {
  const tenvo::script::Manager* scripts = tenvo::script::Manager::GetInstance();
  ASSERT_NE(scripts, nullptr);
  ASSERT_NE(scripts->application.vibrate, nullptr);
  vrx::Input* input = vrx::Input::GetInstance();
  ASSERT_NE(input->pad, nullptr);
  input->lastInputDevice = vrx::kLastInputPad;
  Settings()[Application::kSettingVibrationStrength] = 5;
  Settings()[Application::kSettingVibration] = 0;
  // Called with the option off first, while the motor is still 0, so the strength seen after the
  // second call can only come from that call.
  scripts->application.vibrate(1.0f, 0.5f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(input->pad->leftMotor, 0.0f);
  Settings()[Application::kSettingVibration] = 1;
  scripts->application.vibrate(1.0f, 0.5f, 1.0f, 0.0f, 0.0f);
  // The pad object holds the scaled fraction, before it becomes a 16-bit speed: 1.0 at strength 5
  // is 0.5, and 0.5 is 0.25.
  EXPECT_FLOAT_EQ(input->pad->leftMotor, 0.5f);
  EXPECT_FLOAT_EQ(input->pad->rightMotor, 0.25f);
}

}  // namespace
}  // namespace application_input_test
