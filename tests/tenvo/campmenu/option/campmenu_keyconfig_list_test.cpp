// The key-binding list on the option screen's sample layout: rebinding a main and a sub key, the
// keys refused on decide and cancel, the conflict dialog's edit and revert answers, the pad page's
// button swaps and reset, and the option list hosting the list with decide locked.
#include "campmenu/option/campmenu_keyconfig_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "core/input/input_records.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_render_quality.h"
#include "savedata/savedata_game_data.h"
#include "tenvo/campmenu/option/option_layout_fixture.h"
#include "tenvo/support/fake_input.h"
#include "tenvo/support/ui/menu_layout_fixture.h"
#include "tenvo/support/ui/menu_sound_fixture.h"
#include "tenvo/support/ui/message_layout.h"
#include "tenvo/support/pressed_ext_action.h"
#include "tenvo/support/sample_content.h"
#include "ui/list/ui_menu.h"
#include "ui/message/ui_message.h"

namespace campmenu_keyconfig_list_test {
namespace {

using tenvo::KeyBinding;
using tenvo::KeyConfig;
using tenvo::campmenu::OptionMenu;
using tenvo::campmenu::OptionParam;
using KeyList = OptionMenu::KeyConfigListMenu;
using List = OptionMenu::OptionListMenu;

// Time step handed to each update in Frame(), in seconds, so the loops capped at 30 or 40 frames
// allow a little over one second of list time.
constexpr float kDt = 1.0f / 30.0f;
// General tab rows: the heading, decide, cancel, menu up.
constexpr int32_t kRowDecide = 1;
constexpr int32_t kRowCancel = 2;
constexpr int32_t kRowMenuUp = 3;
constexpr int32_t kActionMenuUp = 26;
// Two numberings meet in these tests: the input reports a code, while a binding stores a key
// number, and KeyList::WaitKeys() pairs them. Pressing code 65 is therefore expected to store key
// 20, and code 123 to store key 84.
constexpr int32_t kCodeA = 65;  // key 20
constexpr int32_t kKeyA = 20;
constexpr int32_t kCodeF12 = 123;  // key 84

KeyConfig* gBindings = nullptr;

// Compares the four fields of each action's binding, so a change to a sub key, pad button or alias
// counts as much as one to the main key. The counts are checked first. The records are then
// dereferenced without a null check, so both configs need a record for every action below
// kActionCount.
bool SameBindings(const KeyConfig& a, const KeyConfig& b) {
  if (a.basic.GetCount() != b.basic.GetCount() || a.extended.GetCount() != b.extended.GetCount()) return false;
  for (int32_t action = 0; action < KeyConfig::kActionCount; ++action) {
    const KeyBinding* x = a.GetRecord(action);
    const KeyBinding* y = b.GetRecord(action);
    if (x->key != y->key || x->keySub != y->keySub || x->padButton != y->padButton || x->alias != y->alias) return false;
  }
  return true;
}

OptionParam PadRow(const char* label) {
  OptionParam param;
  param.kind = OptionParam::kKeyBinding;
  param.textKey = vrx::ComputeNameHash(label);
  return param;
}

class KeyConfigListTest : public menu_sound_test::MenuSoundFixtureOver<option_test::OptionLayoutFixture> {
 protected:
  // The bindings are reset to their defaults before the link points at them, so a test that wants
  // another starting state changes bindings_ after this and before Open(), by which time the list
  // has its own working copy.
  void SetUp() override {
    MenuSoundFixtureOver::SetUp();
    menu_layout_test::RegisterMenuLayouts(ui_.get());
    message_test::RegisterMessageLayout(*ui_);
    vrx::Input::SetInstance(&input_);
    bindings_.ResetKeyConfig();
    gBindings = &bindings_;
    tenvo::campmenu::OptionLink link;
    link.renderQuality = quality_;
    link.displayChanged = [] { return false; };
    link.keyBindings = &bindings_;
    tenvo::campmenu::InstallOptionLink(&link);
    // The order fixes the row numbers used in pad mode: decide is row 0, field attack 1, avoid 2
    // and action 3. The swap test picks its rows by these numbers.
    for (const char* label : {"TXT_STEAM_OPT_TEXT_DECIDE", "TXT_OPT_TEXT_FIELD_ATTACK", "TXT_OPT_TEXT_AVOID",
                              "TXT_OPT_TEXT_ACTION", "TXT_OPT_TEXT_LOG_MENU", "TXT_OPT_TEXT_MAP_MENU"}) {
      padRows_.PushBack(PadRow(label));
    }
  }
  // The key list goes first because it may have been built on a pointer to a page of list_, as in
  // the field page test. Both lists are gone before the staging, the option link and the input are
  // taken away. Default member destruction would release list_ before keys_, so the explicit
  // resets matter.
  void DestroyGameObjects() override {
    keys_.reset();
    list_.reset();
    gameUi_.DestroyStaging();
    tenvo::campmenu::InstallOptionLink(nullptr);
    vrx::Input::SetInstance(nullptr);
    gBindings = nullptr;
    OptionLayoutFixture::DestroyGameObjects();
  }

  // Column 0 takes the text key and column 8 the text. Tests call this before Open(), so that the
  // texts are there when the rows and the help line are first set up. The map hands the rows over
  // sorted by key.
  void LoadTexts(const std::map<std::string, std::string>& texts) {
    std::vector<table_test::Row> rows;
    for (const auto& [key, text] : texts) rows.push_back(table_test::Row().Str(0, key).Str(8, text));
    LoadTable(tenvo::datatable::kHolderText, {{"TextTableData", 16, rows, {}}});
  }
  // Brings up a fresh list and drops the sounds of its opening, so the next Played() holds only
  // what the test itself caused. The new list is constructed before the assignment releases an old
  // one, so a test that opens twice resets keys_ first to keep two lists off the same layout.
  KeyList& Open(bool mouseKeyboard, bool decideLocked = false) {
    keys_ = std::make_unique<KeyList>(layout_, &padRows_, mouseKeyboard, decideLocked);
    keys_->Initialize(0.0f);
    keys_->PlayOpenClip();
    Played();
    return *keys_;
  }
  // Whichever lists exist are updated before the menus and the layouts. Key states are cleared at
  // the end, so a Press() lasts for exactly one frame and has to be made right before the frame
  // that should see it.
  void Frame() {
    if (keys_ != nullptr) keys_->Update(kDt);
    if (list_ != nullptr) list_->Update(kDt);
    gameUi_.Update(kDt);
    ui_->Update(kDt);
    input_.states.clear();
  }
  void Press(int32_t code) { input_.states[{code, false}] = vrx::kKeyStatePressed | vrx::kKeyStateHeld; }
  // Decides the cursor row and answers the key wait with the key of `code`.
  void Bind(int32_t row, bool main, int32_t code) {
    // The row is set before the column, and both before Decide(), which acts on the current pair.
    // A failed assertion in here only leaves Bind(), not the calling test.
    keys_->SetCursorIndex(row, -1, false);
    keys_->mainColumn = main;
    ASSERT_TRUE(keys_->Decide());
    Press(code);
    Frame();
    // Idle frames let the key wait close. A state depth of 0 means the list is back to plain row
    // selection, and the limit of 30 keeps a stuck state from hanging the test.
    for (int i = 0; i < 30 && keys_->stateMachine.depth != 0; ++i) Frame();
  }
  // Runs frames until the state runs, then decides the row of `id` in menu slot 0.
  bool Answer(int32_t state, int32_t id) {
    // Returns false if the state is not reached within 40 frames or no menu is in slot 0. The id
    // has to belong to one of the menu's rows: without a match the cursor stays put and the
    // current row is decided.
    for (int i = 0; i < 40 && keys_->stateMachine.GetCurrentState() != state; ++i) Frame();
    tenvo::ui::Menu* menu = gameUi_.GetMenu(0);
    if (menu == nullptr || keys_->stateMachine.GetCurrentState() != state) return false;
    for (int32_t row = 0; row < menu->GetRowCount(); ++row) {
      if (menu->rows[row]->id == id) menu->SetCursorIndex(row, -1, false);
    }
    // Sets the menu's decision directly instead of pressing a key. The list reacts to it in a
    // later Frame(), so callers keep running frames after this returns.
    menu->decided = true;
    return true;
  }
  std::string HelpText() const {
    const auto* text = static_cast<const vrx::ui::Text*>(At("help>text"));
    return text != nullptr ? text->GetText() : "";
  }
  // Points into the live save data, so values a test reads through it after a choice or a reset
  // are the ones the list has written.
  uint8_t* Pad() { return save_.GetSystemData().Config().pad_buttons; }

  test::FakeInput input_;
  KeyConfig bindings_;
  tenvo::graphics::RenderQuality quality_[2];
  // The key list is given the address of this array, so it must stay in place for as long as keys_
  // exists.
  vrx::Array<OptionParam> padRows_;
  std::unique_ptr<KeyList> keys_;
  std::unique_ptr<List> list_;
};

TEST_F(KeyConfigListTest, TheTablesHoldEveryRowAndALabelOutsideThemHasNoAction) {
  KeyList& keys = Open(true);
  int32_t used = 0;
  // A text key of 0 marks an unused slot of the action table, so only labelled entries are
  // counted.
  for (const KeyList::ActionEntry& entry : keys.actionTable) used += entry.textKey != 0 ? 1 : 0;
  EXPECT_EQ(used, 78);
  EXPECT_EQ(keys.generalRows.GetCount(), 22u);
  EXPECT_EQ(keys.battleRows.GetCount(), 23u);
  EXPECT_EQ(keys.FindAction(vrx::NameHash("TXT_STEAM_OPT_TEXT_MENU_ACTION3")), 76);
  EXPECT_EQ(keys.FindAction(vrx::NameHash("TXT_OPT_TEXT_ARTS_MENU")), 13);
  EXPECT_EQ(keys.FindAction(vrx::NameHash("TXT_OPT_TEXT_NOT_AN_ACTION")), -1);
  EXPECT_EQ(keys.generalRows[1].infoKey, vrx::NameHash("TXT_STEAM_OPT_INFO_DECIDE"));
  EXPECT_EQ(KeyList::WaitKeys()[KeyList::kWaitKeyCount - 1].code, 151);
  // The general tab is the one shown on opening, 22 rows against the battle tab's 23. The cursor
  // starts on row 1 because row 0 is a heading.
  EXPECT_EQ(keys.GetRowCount(), 22);
  EXPECT_EQ(keys.cursorIndex, kRowDecide);

  // A decided row without an action binds nothing and writes nothing.
  keys.generalRows[kRowMenuUp].textKey = vrx::NameHash("TXT_OPT_TEXT_NOT_AN_ACTION");
  // The rows have to be built again from the changed array before Bind() can decide the one with
  // the unknown label.
  keys.SetupOptionItem(keys.generalRows);
  Bind(kRowMenuUp, true, kCodeA);
  EXPECT_TRUE(SameBindings(keys.workingConfig, bindings_));
  EXPECT_TRUE(keys.inputEnabled);
}

TEST_F(KeyConfigListTest, PressingTheBoundSubKeyAgainUnbindsItWhileTheMainKeyStays) {
  // Set before Open() so that the working copy starts with key 20 as the sub key. Code 65 then
  // answers the wait with that same key, which clears the sub key to kNoKey.
  bindings_.GetRecord(kActionMenuUp)->keySub = kKeyA;
  KeyList& keys = Open(true);
  Bind(kRowMenuUp, false, kCodeA);
  EXPECT_EQ(keys.workingConfig.GetRecord(kActionMenuUp)->keySub, KeyConfig::kNoKey);
  // One sound comes from deciding the row and one from the accepted key. A refused key gives 10019
  // in second place instead.
  EXPECT_EQ(Played(), (std::vector<int32_t>{10000, 10000}));

  keys.workingConfig.GetRecord(kActionMenuUp)->key = kKeyA;
  Bind(kRowMenuUp, true, kCodeA);
  EXPECT_EQ(keys.workingConfig.GetRecord(kActionMenuUp)->key, kKeyA);
  // Nothing reaches the bindings in use before the list closes.
  EXPECT_EQ(bindings_.GetRecord(kActionMenuUp)->keySub, kKeyA);
}

// The two refusals happen at different points. In the sub column Decide() still returns true, but
// it plays 10019 and opens no key wait, so the depth stays 0 and input stays on. In the main
// column the wait does open, and Enter, code 13, is turned down there, leaving action 24 with its
// old key.
TEST_F(KeyConfigListTest, DecideAndCancelRefuseTheSubColumnAndDecideRefusesEnter) {
  KeyList& keys = Open(true);
  for (int32_t row : {kRowDecide, kRowCancel}) {
    keys.SetCursorIndex(row, -1, false);
    keys.mainColumn = false;
    EXPECT_TRUE(keys.Decide());
    EXPECT_EQ(Played(), std::vector<int32_t>{10019});
    EXPECT_TRUE(keys.inputEnabled);
    EXPECT_EQ(keys.stateMachine.depth, 0);
  }
  const KeyBinding before = *keys.workingConfig.GetRecord(24);
  keys.SetCursorIndex(kRowDecide, -1, false);
  keys.mainColumn = true;
  ASSERT_TRUE(keys.Decide());
  Press(13);
  Frame();
  Frame();
  EXPECT_EQ(keys.stateMachine.GetCurrentState(), KeyList::kStateEnterKeyLocked);
  EXPECT_EQ(Played(), (std::vector<int32_t>{10000, 10019}));
  EXPECT_EQ(keys.workingConfig.GetRecord(24)->key, before.key);
}

TEST_F(KeyConfigListTest, WithDecideLockedTheDecideRowIsGreyAndItsHelpSaysSo) {
  LoadTexts({{"TXT_STEAM_OPT_INFO_DECIDE", "decide"}, {"TXT_STEAM_OPT_INFO_DECIDE_LOCKED", "locked"}});
  KeyList& keys = Open(true, true);
  // Action 24 belongs to the decide row, and its main key is 15 in the locked list. The hosting
  // test at the end finds the same key in the bindings after a locked exit.
  EXPECT_EQ(keys.workingConfig.GetRecord(24)->key, 15);
  ASSERT_EQ(keys.cursorIndex, kRowDecide);
  EXPECT_EQ(keys.rows[kRowDecide]->flags & 0x3, 0x3u);
  EXPECT_EQ(HelpText(), "locked");
  // A locked row makes Decide() return false, unlike the sub column refusal, which returns true
  // with the same sound.
  EXPECT_FALSE(keys.Decide());
  EXPECT_EQ(Played(), std::vector<int32_t>{10019});

  // Released first so that the unlocked list is not built while the locked one still holds the
  // layout.
  keys_.reset();
  KeyList& open = Open(true, false);
  EXPECT_EQ(open.rows[kRowDecide]->flags & 0x3, 0u);
  EXPECT_EQ(HelpText(), "decide");
  save_.GetSystemData().Config().control_flags |= 0x1;  // mouse menu control on
  // Rebuilding the rows picks up the save flag, so the decide row turns grey even in a list opened
  // without the lock. Either condition is enough.
  open.SetupOptionItem(open.generalRows);
  EXPECT_EQ(open.rows[kRowDecide]->flags & 0x3, 0x3u);
}

TEST_F(KeyConfigListTest, TheKeyWaitFormatsItsTextTableStringSafely) {
  // The templates hold more specifiers than there are values. Only the first %s is replaced, here
  // by the row's label, so "%s%s%n" becomes "Up%s%n". The sub key line follows after a line break,
  // with its %n likewise kept as plain text.
  LoadTexts({{"TXT_STEAM_OPT_TEXT_INPUT_DESIRED_KEY", "%s%s%n"},
             {"TXT_STEAM_OPT_TEXT_SUB_KEY_REMOVABLE", "[%d%n]"},
             {"TXT_STEAM_OPT_TEXT_MENU_UP", "Up"}});
  bindings_.GetRecord(kActionMenuUp)->keySub = kKeyA;
  KeyList& keys = Open(true);
  keys.SetCursorIndex(kRowMenuUp, -1, false);
  keys.mainColumn = false;
  ASSERT_TRUE(keys.Decide());
  Frame();
  ASSERT_EQ(keys.stateMachine.GetCurrentState(), KeyList::kStateWaitKey);
  const tenvo::ui::Message* message = gameUi_.FindMessage();
  ASSERT_NE(message, nullptr);
  const std::string text = message->GetText();
  EXPECT_EQ(text.rfind("Up%s%n\n[", 0), 0u) << text;
  EXPECT_NE(text.find("%n]"), std::string::npos) << text;
  // The override is on only while the wait is open: it reads 1 here and 0 again in the frame that
  // takes F12.
  EXPECT_EQ(input_.keyboardOverride, 1);
  Press(kCodeF12);
  Frame();
  EXPECT_EQ(input_.keyboardOverride, 0);
}

TEST_F(KeyConfigListTest, TheSampleKeyWaitTextsShowTheKeysGlyph) {
  std::string error;
  ASSERT_TRUE(tenvo_test::WriteSampleTexts(&error)) << error;
  tables_.GetHolder(tenvo::datatable::kHolderText)->Load("table/t_text.tbl");
  bindings_.GetRecord(kActionMenuUp)->keySub = kKeyA;
  KeyList& keys = Open(true);
  for (const bool main : {true, false}) {
    keys.SetCursorIndex(kRowMenuUp, -1, false);
    keys.mainColumn = main;
    ASSERT_TRUE(keys.Decide());
    Frame();
    ASSERT_EQ(keys.stateMachine.GetCurrentState(), KeyList::kStateWaitKey);
    const tenvo::ui::Message* message = gameUi_.FindMessage();
    ASSERT_NE(message, nullptr);
    const std::string text = message->GetText();
    EXPECT_EQ(text.find("%s"), std::string::npos) << text;
    EXPECT_EQ(text.find("%d"), std::string::npos) << text;
    EXPECT_NE(text.find("<I"), std::string::npos) << text;
    // The sub column names the bound key a second time, for the press that removes it.
    size_t glyphs = 0;
    // Counts the glyph tags by their opening "<I". The main column's text is expected to hold one,
    // the sub column's two.
    for (size_t at = text.find("<I"); at != std::string::npos; at = text.find("<I", at + 1)) ++glyphs;
    EXPECT_EQ(glyphs, main ? 1u : 2u) << text;
    Press(kCodeF12);
    Frame();
    for (int i = 0; i < 30 && keys.stateMachine.depth != 0; ++i) Frame();
  }
}

TEST_F(KeyConfigListTest, LeftAndRightOnlySwitchTheKeyColumn) {
  // The menu directions: ext actions 28 left, 29 right.
  test::PressedExtAction pressed;
  KeyList& keys = Open(true);
  ASSERT_GT(keys.GetRowCount(), 17);
  bool main = keys.mainColumn;
  // Either direction flips the column, so right, left, right ends on the opposite of the starting
  // column. A frame runs with the action released between presses, and the cursor has to stay on
  // row 3 throughout.
  for (const int32_t action : {29, 28, 29}) {
    keys.SetCursorIndex(kRowMenuUp, -1, false);
    Frame();
    pressed.Press(action);
    Frame();
    pressed.Release();
    Frame();
    main = !main;
    EXPECT_EQ(keys.cursorIndex, kRowMenuUp) << action;
    EXPECT_EQ(keys.mainColumn, main) << action;
  }
  EXPECT_TRUE(SameBindings(keys.workingConfig, bindings_));
}

TEST_F(KeyConfigListTest, LeavingWithConflictsAsksAndEditThenACleanExitWritesTheBindings) {
  const KeyConfig original = bindings_;
  const int32_t downKey = bindings_.GetBinding(27).key;
  int32_t downCode = -1;
  // Looks up the code that produces the key bound to action 27, since Bind() presses codes, not
  // keys. A result of -1 means the wait table has no entry for that key.
  for (int32_t i = 0; i < KeyList::kWaitKeyCount; ++i) {
    if (KeyList::WaitKeys()[i].key == downKey) downCode = KeyList::WaitKeys()[i].code;
  }
  ASSERT_GE(downCode, 0);
  KeyList& keys = Open(true);
  Bind(kRowMenuUp, true, downCode);
  ASSERT_FALSE(keys.conflicts.IsEmpty());
  ASSERT_TRUE(keys.Cancel());
  // Row id 0 is the edit answer: the dialog closes, the list stays open, and the bindings in use
  // are untouched. Binding F12 then removes the clash, so the second Cancel() finishes without a
  // dialog and copies the working config out.
  ASSERT_TRUE(Answer(KeyList::kStateConflict, 0));
  for (int i = 0; i < 40 && keys.stateMachine.depth != 0; ++i) Frame();
  EXPECT_EQ(keys.stateMachine.depth, 0);
  EXPECT_FALSE(keys.IsFinished());
  EXPECT_TRUE(SameBindings(bindings_, original));

  Bind(kRowMenuUp, true, kCodeF12);
  ASSERT_TRUE(keys.conflicts.IsEmpty());
  ASSERT_TRUE(keys.Cancel());
  for (int i = 0; i < 5 && !keys.IsFinished(); ++i) Frame();
  EXPECT_TRUE(keys.IsFinished());
  EXPECT_EQ(bindings_.GetRecord(kActionMenuUp)->key, 84);
  EXPECT_TRUE(SameBindings(bindings_, keys.workingConfig));
  // The finished list writes nothing more.
  bindings_.GetRecord(kActionMenuUp)->key = 1;
  Frame();
  EXPECT_EQ(bindings_.GetRecord(kActionMenuUp)->key, 1);
}

TEST_F(KeyConfigListTest, RevertingAConflictLeavesTheBindingsInUseAsTheyWere) {
  const KeyConfig original = bindings_;
  KeyList& keys = Open(true);
  keys.workingConfig.GetRecord(kActionMenuUp)->key = keys.workingConfig.GetBinding(27).key;
  // Writing to the working config alone does not refresh the conflicts. Setting up the rows again
  // does, and without a conflict Cancel() would not open the dialog.
  keys.SetupOptionItem(keys.generalRows);
  ASSERT_FALSE(keys.conflicts.IsEmpty());
  ASSERT_TRUE(keys.Cancel());
  // Row id 1 is the revert answer. Unlike edit, it finishes the list as well, and the clashing key
  // never reaches the bindings in use.
  ASSERT_TRUE(Answer(KeyList::kStateConflict, 1));
  for (int i = 0; i < 40 && !keys.IsFinished(); ++i) Frame();
  EXPECT_TRUE(keys.IsFinished());
  EXPECT_TRUE(SameBindings(bindings_, original));
}

TEST_F(KeyConfigListTest, APadFieldActionSwapsWithTheOneHoldingTheButtonAndTheActionRowShares) {
  uint8_t* pad = Pad();
  // Slot 0 belongs to field attack, 1 to avoid and 9 to the action row. From 0, 1, 10, giving
  // avoid button 0 hands its old button 1 to field attack. Giving the action row button 0
  // afterwards changes slot 9 alone, so avoid and the action row end up sharing it.
  pad[0] = 0;
  pad[1] = 1;
  pad[9] = 10;
  KeyList& keys = Open(false);
  const auto choose = [&](int32_t row, int32_t value) {
    keys.SetCursorIndex(row, -1, false);
    ASSERT_TRUE(keys.Decide());
    ASSERT_TRUE(Answer(KeyList::kStateKeyConfig, value));
    for (int i = 0; i < 10 && keys.stateMachine.depth != 0; ++i) Frame();
  };
  choose(2, 0);  // avoid takes field attack's button
  EXPECT_EQ(pad[1], 0);
  EXPECT_EQ(pad[0], 1);
  choose(3, 0);  // the action row takes it too, without a swap
  EXPECT_EQ(pad[9], 0);
  EXPECT_EQ(pad[1], 0);
  EXPECT_EQ(pad[0], 1);
  EXPECT_TRUE(keys.inputEnabled);
}

TEST_F(KeyConfigListTest, APadResetWritesTheDefaultsAndPutsDecideOnA) {
  uint8_t* pad = Pad();
  // Every slot, the control flags and the confirm button start away from the values expected
  // later, so a match shows that the reset wrote them.
  for (int i = 0; i < 14; ++i) pad[i] = 14;
  save_.GetSystemData().Config().control_flags = 0;
  input_.confirmPadCode = vrx::kPadB;
  KeyList& keys = Open(false);
  // The test enters the reset state directly instead of going through the list's own input, so it
  // switches input off itself first.
  keys.SetInputEnable(false);
  keys.stateMachine.PushState(KeyList::kStateResetOpen);
  ASSERT_TRUE(Answer(KeyList::kStateReset, 0));
  Frame();
  const uint8_t expected[14] = {0, 1, 3, 2, 5, 7, 6, 9, 10, 1, 11, 12, 13, 14};
  EXPECT_EQ(std::memcmp(pad, expected, sizeof(expected)), 0);
  EXPECT_EQ(save_.GetSystemData().Config().control_flags & 0x2, 0x2);
  EXPECT_EQ(input_.confirmPadCode, vrx::kPadA);
}

// Pad choices go straight to the save data, so there is no working copy to settle on leaving: no
// conflict dialog appears, and one frame after the cancel sound the list is finished.
TEST_F(KeyConfigListTest, InPadModeCancelClosesAtOnceAndWritesNothingBack) {
  const KeyConfig original = bindings_;
  KeyList& keys = Open(false);
  ASSERT_TRUE(keys.Cancel());
  EXPECT_EQ(Played(), std::vector<int32_t>{10001});
  Frame();
  EXPECT_TRUE(keys.IsFinished());
  EXPECT_TRUE(SameBindings(bindings_, original));
}

TEST_F(KeyConfigListTest, WithoutTheBindingsLinkedTheListOpensEmptyAndWritesNothing) {
  tenvo::campmenu::OptionLink link;
  // Replaces the fixture's link with one that has no key bindings, and does so before Open(), when
  // the list sets itself up.
  tenvo::campmenu::InstallOptionLink(&link);
  KeyList& keys = Open(true);
  EXPECT_EQ(keys.GetRowCount(), 0);
  ASSERT_TRUE(keys.Cancel());
  Frame();
  Frame();
  EXPECT_TRUE(keys.IsFinished());
}

TEST_F(KeyConfigListTest, TheOptionListHostsTheListAndTurnsMouseMenuControlOnAfterACleanLockedExit) {
  list_ = std::make_unique<List>();
  list_->layoutInstance = layout_;
  list_->Initialize(layout_->root, false, 0.0f);
  // Follows Initialize(), which fills the page with its own rows, so that the six sample rows are
  // the ones handed to the key list.
  list_->paramLists[List::kListGeneralKey] = padRows_;
  list_->keyListIsMouseKeyboard = true;
  list_->keyListDecideLocked = true;
  save_.GetSystemData().Config().control_flags = 0;
  list_->SetInputEnable(false);
  ASSERT_TRUE(list_->PushWindowState(List::kStateKeyBindingListOpen));
  Frame();
  KeyList* keys = list_->keyBindingList;
  ASSERT_NE(keys, nullptr);
  EXPECT_TRUE(keys->isMouseKeyboard);
  EXPECT_TRUE(keys->decideLocked);
  ASSERT_TRUE(keys->conflicts.IsEmpty());
  // Only one frame has run since the list was opened, so the test turns input on itself before
  // cancelling.
  keys->SetInputEnable(true);
  ASSERT_TRUE(keys->Cancel());
  for (int i = 0; i < 40 && list_->stateMachine.depth != 0; ++i) Frame();
  EXPECT_EQ(list_->stateMachine.depth, 0);
  // The host drops its key list when the state ends, so the local pointer taken above must not be
  // used from here on.
  EXPECT_EQ(list_->keyBindingList, nullptr);
  EXPECT_TRUE(list_->inputEnabled);
  EXPECT_FALSE(list_->keyListDecideLocked);
  // The host sets this flag itself after the clean exit. The flags were cleared at the start, and
  // the lock request is used up at the same time.
  EXPECT_EQ(save_.GetSystemData().Config().control_flags & 0x1, 0x1);
  EXPECT_EQ(bindings_.GetRecord(24)->key, 15);
}

TEST_F(KeyConfigListTest, TheFieldPageTakesTheGeneralKeyRowsInTheirPlaces) {
  list_ = std::make_unique<List>();
  list_->layoutInstance = layout_;
  list_->Initialize(layout_->root, false, 0.0f);
  // Built here rather than with Open() because the rows come from the option list's own general
  // key page. The key list keeps to that page's address, so list_ has to outlive it.
  keys_ = std::make_unique<KeyList>(layout_, &list_->paramLists[List::kListGeneralKey], true, false);
  keys_->Initialize(0.0f);
  const vrx::Array<OptionParam>& field = keys_->fieldRows;
  ASSERT_EQ(field.GetCount(), 38u);
  const std::pair<uint32_t, const char*> expected[] = {
      {0, "TXT_STEAM_OPT_TEXT_KEY_CONFIG_FIELD"}, {1, "TXT_STEAM_OPT_TEXT_MOVE_FORWARD"},
      {10, "TXT_STEAM_OPT_TEXT_TOGGLE_FIRST_PERSON_MODE"}, {11, "TXT_OPT_TEXT_FIELD_CONTROL"},
      {12, "TXT_OPT_TEXT_FIELD_ATTACK"}, {19, "TXT_OPT_TEXT_CAMERA_RESET"},
      {20, "TXT_STEAM_OPT_TEXT_TARGET_NEXT_FIELD"}, {21, "TXT_STEAM_OPT_TEXT_TARGET_PREV_FIELD"},
      {22, "TXT_OPT_TEXT_TARGET_LOCK"}, {23, "TXT_STEAM_OPT_TEXT_OPEN_CONTACT_LINE"},
      {24, "TXT_OPT_TEXT_ACTION"}, {25, "TXT_OPT_TEXT_BASIC_CONTROL"},
      {29, "TXT_OPT_TEXT_ARTS_MENU"}, {30, "TXT_STEAM_OPT_TEXT_OPEN_MAIN_MENU"},
      {37, "TXT_STEAM_OPT_TEXT_OPEN_SHOP"}};
  for (const auto& [at, label] : expected) EXPECT_EQ(field[at].textKey, vrx::ComputeNameHash(label)) << at;
  int32_t own = 0;
  // Counts the rows whose action number is 20 or higher. Rows without an action give -1 and drop
  // out, as do lower-numbered ones such as the arts menu, action 13.
  for (const OptionParam& row : field) own += keys_->FindAction(row.textKey) >= 20 ? 1 : 0;
  EXPECT_EQ(own, 21);
  EXPECT_EQ(field[12].infoKey, vrx::NameHash("TXT_OPT_INFO_FIELD_ATTACK"));
  EXPECT_EQ(field[37].infoKey, vrx::NameHash("TXT_STEAM_OPT_INFO_OPEN_SHOP"));
  EXPECT_EQ(keys_->battleRows[22].infoKey, vrx::NameHash("TXT_STEAM_OPT_INFO_COMMAND_BATTLE_SUB_COMMAND"));
}

TEST_F(KeyConfigListTest, GeneralKeyRowsStoreTheirKeyGroupAndDecideAndCancelKeepIt) {
  list_ = std::make_unique<List>();
  list_->layoutInstance = layout_;
  list_->Initialize(layout_->root, false, 0.0f);
  const vrx::Array<OptionParam>& page = list_->paramLists[List::kListGeneralKey];
  ASSERT_EQ(page.GetCount(), 20u);
  // Runs the row's callback directly, gives the list up to three frames to settle and returns the
  // stored group. A label missing from the page, or a row without a callback, would simply return
  // the previous group.
  const auto decide = [&](const char* label) {
    for (const OptionParam& row : page) {
      if (row.textKey == vrx::ComputeNameHash(label) && row.onDecide) row.onDecide();
    }
    for (int i = 0; i < 3 && list_->stateMachine.depth != 0; ++i) Frame();
    return list_->keyGroup;
  };
  EXPECT_EQ(decide("TXT_OPT_TEXT_FIELD_ATTACK"), 1);
  // Deciding this row leaves group 1 from the field attack row in place. Cancel likewise keeps the
  // 2 set by the arts menu, although PadGroupOf() gives 5 for its label.
  EXPECT_EQ(decide("TXT_STEAM_OPT_TEXT_DECIDE"), 1);
  EXPECT_EQ(decide("TXT_OPT_TEXT_ARTS_MENU"), 2);
  EXPECT_EQ(decide("TXT_STEAM_OPT_TEXT_CANCEL"), 2);
  EXPECT_TRUE(list_->inputEnabled);
  EXPECT_EQ(KeyList::PadGroupOf(vrx::NameHash("TXT_OPT_TEXT_ACTION")), 1);
  EXPECT_EQ(KeyList::PadGroupOf(vrx::NameHash("TXT_STEAM_OPT_TEXT_CANCEL")), 5);
}

}  // namespace
}  // namespace campmenu_keyconfig_list_test
