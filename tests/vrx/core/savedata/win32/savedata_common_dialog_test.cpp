/*
 * Plays the save, load and delete dialogs frame by frame against small layouts written by the
 * tests themselves, with key states and sounds passed through two callbacks. A test writes the
 * layouts, puts saves into slots, opens a dialog on the accessor and steps frames with Settle
 * until the list or the grid takes input. Press then feeds one frame of keys, and the test reads
 * cursor, lines, texts and sounds back from the dialog. A dialog has to be closed and the accessor
 * idle before the next one is opened.
 */
#include "core/savedata/win32/savedata_common_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/savedata/win32/savedata_accessor_win32.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/memory/vrx_memory.h"
#include "core/resource/vrx_png.h"
#include "support/output_capture.h"
#include "tests/vrx/core/savedata/win32/savedata_accessor_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "vrx/core/graphics/dx11_test_device.h"

namespace savedata_common_dialog_test {

using savedata_accessor_fixture::AccessorTest;
using savedata_accessor_fixture::MakeImage;
using vrx::savedata::AccessorCommonDialog;
using vrx::savedata::CommonDialogLayoutParam;
using vrx::savedata::SlotListParam;
using vrx::savedata::SlotRange;

constexpr float kFrame = 1.0f / 60.0f;

// The callbacks are free functions that get no context, so sounds and keys pass through globals.
// The fixture's constructor resets both, which keeps one test's state out of the next.
std::vector<int32_t> g_sounds;
vrx::savedata::KeyboardDialogControlParam g_keys;

void RecordSound(int32_t operation) { g_sounds.push_back(operation); }
void ReadKeys(vrx::savedata::KeyboardDialogControlParam& keys) { keys = g_keys; }

// Builds one layout item as a JSON object. The type is inserted bare, as a number, while the name
// is quoted; extra is pasted in after a comma and must itself be valid JSON members, such as a pos
// object.
std::string Node(const char* type, const char* name, const std::string& extra = "") {
  return std::string(R"({"type": )") + type + R"(, "name": ")" + name + R"(", "flag": 654, "alpha": 1)" +
         (extra.empty() ? "" : ", " + extra) + "}";
}
// Kept as text because Node splices them into JSON. The tests cast the items they find to Text or
// Sprite without a check, so an item's type here must agree with the cast.
constexpr const char* kNull = "-1526526060";
constexpr const char* kSprite = "-850496169";
constexpr const char* kText = "1682372358";

std::string Clips(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ", ";
    // The two fades end at 0.2 and the other clips at 1. For Fade and SelectLoop the result is
    // {"name": "Fade", "end_time": 0.2}, {"name": "SelectLoop", "end_time": 1, "flag": 1}.
    const bool fade = name == "Fade" || name == "InitialFade";
    out += R"({"name": ")" + name + R"(", "end_time": )" + (fade ? "0.2" : "1") +
           (name == "SelectLoop" ? R"(, "flag": 1)" : "") + "}";
  }
  return out;
}

// Puts the finished items side by side as children of one root on a 1920 x 1080 canvas and adds
// the clips by name. An empty list of either gives an empty JSON array.
std::string LayoutJson(const std::vector<std::string>& items, const std::vector<std::string>& clips) {
  std::string children;
  for (const std::string& item : items) children += (children.empty() ? "" : ", ") + item;
  return R"({"Layout": {"width": 1920, "height": 1080}, "Root": {"flag": 0, "alpha": 1, "children": [)" + children +
         R"(]}, "AnimationClips": [)" + Clips(clips) + "]}";
}

// The row and the confirmation both show a save by these same four names, so they share the list.
std::vector<std::string> LineItems() {
  return {Node(kSprite, "Icon"), Node(kText, "TitleText"), Node(kText, "SubTitleText"), Node(kText, "DateText")};
}

// The list spans 100..500 and a row is 100 high: four rows a page.
void WriteLayouts(bool withItem) {
  // The paths are relative, so the working directory must already be the test's folder, which the
  // fixture's constructor sees to. Without the row layout the dialog falls back to the grid.
  std::string error;
  // These two corners also bound the list for the pointer: from 100 to 1100 across, so x 200 is
  // inside it and x 1500 is not.
  std::vector<std::string> base = {Node(kNull, "LeftTop", R"("pos": {"x": 100, "y": 100, "z": 0})"),
                                   Node(kNull, "RightBottom", R"("pos": {"x": 1100, "y": 500, "z": 0})"),
                                   Node(kNull, "ScrollBar"),     Node(kText, "DetailText"),
                                   Node(kText, "DetailText2"),   Node(kText, "DetailText3"),
                                   Node(kText, "SlotNoText"),    Node(kText, "DebugSlotNoText")};
  ASSERT_TRUE(tools::WriteJSONBinary("layout/savemenu_base.lay",
                                     LayoutJson(base, {"Fade", "SetSaveMode", "SetLoadMode", "SetDeleteMode",
                                                       "ShowDataNothingText", "ScrollBarPosRatio", "ScrollBarSizeRatio"}),
                                     {}, &error))
      << error;
  std::vector<std::string> row = LineItems();
  // The row's own corner sets its height. The list is 500 - 100 = 400 high, and 400 / 100 gives
  // the four rows a page that the paging tests count on.
  row.push_back(Node(kNull, "RightBottom", R"("pos": {"x": 1000, "y": 100, "z": 0})"));
  if (withItem) {
    ASSERT_TRUE(tools::WriteJSONBinary(
        "layout/savemenu_item.lay",
        LayoutJson(row, {"InitialFade", "ShowNewSaveDataText", "SelectOn", "SelectOff", "SelectLoop"}), {}, &error))
        << error;
  }
  std::vector<std::string> yesNo = LineItems();
  yesNo.push_back(Node(kNull, "YesButton"));
  yesNo.push_back(Node(kNull, "NoButton"));
  ASSERT_TRUE(tools::WriteJSONBinary("layout/savemenu_yesno.lay",
                                     LayoutJson(yesNo, {"Fade", "SelectLoop", "SelectYesToNo", "SelectNoToYes",
                                                        "SetSaveNewText", "SetSaveOverwriteText", "SetLoadText",
                                                        "SetDeleteText", "ShowNewSaveDataText"}),
                                     {}, &error))
      << error;
}

// A 4 x 4 PNG picture, the thumbnail of a save.
std::string TinyIcon() {
  const uint8_t pixels[4 * 4 * 4] = {};
  uint64_t pngSize = 0;
  // The fourth argument is the byte length of one row: 4 pixels of 4 bytes are 16.
  uint8_t* png = vrx::EncodePNG(pixels, 4, 4, 16, pngSize);
  if (png == nullptr) return {};
  // Copied with an explicit length, since PNG data holds zero bytes that would cut a C string
  // short. The encoder's buffer belongs to the caller and is freed once copied. An empty string
  // tells the caller that encoding failed.
  const std::string icon(reinterpret_cast<const char*>(png), pngSize);
  vrx::FreeMemory(png);
  return icon;
}

class CommonDialogTest : public AccessorTest {
 protected:
  // The working directory moves into the test's folder so that the relative layout paths are
  // written and opened there. The UI manager is made current before the accessor is set up.
  CommonDialogTest() {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.Path());
    vrx::ui::Manager::SetInstance(&ui_);
    accessor_.Setup(nullptr, 0);
    g_sounds.clear();
    g_keys = {};
    vrx::savedata::SetSaveMenuLayouts(layout_);
    layout_.soundCallback = RecordSound;
    layout_.keyboardCallback = ReadKeys;
    // %2d pads with a space, so January shows as " 1" in the expected dates.
    layout_.dateFormat = "%04d/%2d/%2d/%2d:%02d:%02d";
  }
  ~CommonDialogTest() override {
    // Released while the UI still stands.
    accessor_.ReleaseSlotData();
    vrx::ui::Manager::SetInstance(nullptr);
    // Windows does not remove a directory that is a process's current one, so the process leaves
    // the folder before the base class and its folder_ are destroyed.
    std::filesystem::current_path(previous_);
  }

  // One frame of the accessor and of the UI that plays the dialog's clips.
  void Step() {
    accessor_.Update(kFrame);
    ui_.Update(kFrame);
  }
  // One frame with the game's key state.
  void Press(uint8_t vrx::savedata::KeyboardDialogControlParam::*key, uint8_t bits = 3) {
    // The tests pass 3 for a key that went down in this frame and 2 for one that is held. The
    // difference matters at the ends of a list, where a fresh press wraps and a held key stops.
    // The keys are cleared after the one frame, so later steps see none.
    g_keys.*key = bits;
    Step();
    g_keys = {};
  }
  // Frames until the dialog is browsing (or the accessor leaves its dialog); false when never.
  bool Settle() {
    // The directory search runs on a worker: frames are stepped until it is done.
    for (int i = 0; i < 10'000'000; ++i) {
      // An accessor that has gone idle also counts as settled. A test that needs the dialog still
      // open must check for it, as the saving test does with GetState.
      if (accessor_.IsIdle()) return true;
      // Both states are compared because the current one can still be the dialog while a change to
      // another is already requested. Stopping there would hand the test a dialog that is about to
      // be left.
      const bool inDialog = accessor_.GetState() == vrx::savedata::AccessorWin32::kStateDialog &&
                            accessor_.GetRequestedState() == vrx::savedata::AccessorWin32::kStateDialog;
      // The grid is ready as soon as it is shown, while the list must also have reached browsing.
      if (inDialog && (accessor_.IsGridShown() || dialog().IsBrowsing())) return true;
      Step();
      std::this_thread::yield();
    }
    return false;
  }
  bool Idle() {
    // Unlike Settle this does not stop at an open dialog. Call it after a cancel or a confirmed
    // load; with a dialog left browsing it would step through all ten million frames and return
    // false. The yield gives the worker time to run.
    for (int i = 0; i < 10'000'000 && !accessor_.IsIdle(); ++i) {
      Step();
      std::this_thread::yield();
    }
    return accessor_.IsIdle();
  }
  // A save written straight to a slot, with its title and detail.
  void Save(int32_t slot, const char* title, const std::string* icon = nullptr) {
    // The image is kept in a member because the request goes on pointing at it after this method
    // returns, and a later save from a dialog reads it again.
    image_ = MakeImage(3000, static_cast<uint8_t>(slot));
    Prepare(image_, title, icon);
    ASSERT_EQ(accessor_.ExecSave(slot, nullptr, accessor_.GetCurrentRequest(), false), vrx::savedata::kAccessSuccess);
  }
  void Ranges(std::initializer_list<SlotRange> ranges) {
    // With this sort key and ranges the list has a line for each slot in them, saved or not: {0,
    // 19} gives 20 lines with no save at all. The count is reset first, so a second call replaces
    // the ranges and does not add to them.
    param_.sortKey = 2;
    param_.rangeCount = 0;
    for (const SlotRange& range : ranges) param_.ranges[param_.rangeCount++] = range;
  }
  // Decides on the cursor's line and answers Yes.
  void DecideYes() {
    // Expects a browsing dialog with the cursor on a line that can be accepted.
    Press(&vrx::savedata::KeyboardDialogControlParam::decide);
    ASSERT_EQ(dialog().GetState(), AccessorCommonDialog::kStateConfirm);
    // Which answer is preselected depends on yesPreselected, so left is pressed only when the
    // choice stands on No. After the last press a save or delete returns to the list, to be
    // awaited with Settle, while a load closes the dialog, to be awaited with Idle.
    if (!dialog().IsYesChosen()) Press(&vrx::savedata::KeyboardDialogControlParam::left);
    Press(&vrx::savedata::KeyboardDialogControlParam::decide);
  }
  const AccessorCommonDialog& dialog() const { return accessor_.GetDialog(); }
  std::string BaseText(const char* name) const {
    // The search takes any item of that name and the cast is unchecked, so pass only names that
    // the base layout declares as text.
    vrx::ui::Item* item = dialog().GetBaseLayout()->root->Find(name, vrx::ui::kFindWholeTree, false);
    return static_cast<vrx::ui::Text*>(item)->GetText();
  }

  std::filesystem::path previous_;
  // Destroyed before accessor_, which belongs to the base class. Whatever the accessor holds of
  // the UI must therefore be released in this class's destructor body, before members go.
  vrx::ui::Manager ui_;
  CommonDialogLayoutParam layout_;
  SlotListParam param_;
  std::vector<uint8_t> image_;
};

// The date is one decimal number, year first: 20250131235958 is 31 January 2025, 23:59:58. The
// second argument of a case is a bit mask of the parts to show. 63 has all six bits set; 7 keeps
// year, month and day and passes the time as zeros, giving " 0:00:00".
TEST(SlotDateTest, SixPartsAlwaysPassedAndUnselectedOnesAreZero) {
  struct Case {
    const char* format;
    uint32_t parts;
    const char* shown;
  };
  const Case cases[] = {
      {"%04d/%2d/%2d/%2d:%02d:%02d", 63, "2025/ 1/31/23:59:58"},
      {"%04d/%2d/%2d/%2d:%02d:%02d", 7, "2025/ 1/31/ 0:00:00"},
      {nullptr, 63, "2025/ 1/31 23:59:58"},
      // A data format with a conversion of another kind prints it as it stands.
      {"%d %s %n", 63, "2025 %s %n"},
  };
  for (const Case& c : cases) {
    char out[64];
    vrx::savedata::FormatSlotDate(out, sizeof out, c.format, c.parts, 20250131235958LL);
    EXPECT_STREQ(out, c.shown) << (c.format != nullptr ? c.format : "default") << " " << c.parts;
  }
}

TEST_F(CommonDialogTest, GroupedRangesListEverySlotAndAnEmptyLoadLineIsRefused) {
  WriteLayouts(true);
  Save(170, "Auto");
  Save(5, "Five");
  Save(172, "Chapter");
  Ranges({{170, 170, 1}, {0, 169, 1}, {171, 174, 1}});
  param_.groupByRanges = 1;
  param_.initialSlotRule = 1;
  layout_.yesPreselected = 1;
  ASSERT_TRUE(accessor_.OpenLoadDialog(layout_, &param_));
  ASSERT_TRUE(Settle());
  ASSERT_FALSE(accessor_.IsGridShown());
  ASSERT_EQ(dialog().GetLineCount(), 175u);
  EXPECT_EQ(dialog().GetLine(0).slot, 170);
  for (uint32_t i = 1; i <= 170; ++i) ASSERT_EQ(dialog().GetLine(i).slot, static_cast<int32_t>(i - 1));
  for (uint32_t i = 171; i < 175; ++i) EXPECT_EQ(dialog().GetLine(i).slot, static_cast<int32_t>(i));
  // A line's save is an index into the saves found, not a slot number, and -1 marks a slot without
  // one.
  EXPECT_GE(dialog().GetLine(6).save, 0);   // slot 5
  EXPECT_EQ(dialog().GetLine(7).save, -1);  // slot 6, empty

  // An empty line: the refused sound and no confirmation.
  accessor_.GetDialog().SelectSlot(6, 0);
  g_sounds.clear();
  Press(&vrx::savedata::KeyboardDialogControlParam::decide);
  EXPECT_EQ(g_sounds, std::vector<int32_t>{CommonDialogLayoutParam::kDecideRefused});
  EXPECT_EQ(dialog().GetState(), AccessorCommonDialog::kStateBrowsing);
  // A save: accepted, the confirmation opens on Yes as asked and shows the save.
  accessor_.GetDialog().SelectSlot(5, 0);
  g_sounds.clear();
  Press(&vrx::savedata::KeyboardDialogControlParam::decide);
  EXPECT_EQ(g_sounds, std::vector<int32_t>{CommonDialogLayoutParam::kDecideAccepted});
  EXPECT_EQ(dialog().GetState(), AccessorCommonDialog::kStateConfirm);
  EXPECT_TRUE(dialog().IsYesChosen());
  vrx::ui::Item* title = dialog().GetYesNoLayout()->root->Find("TitleText", vrx::ui::kFindWholeTree, false);
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(title)->GetText(), "Five");
  vrx::ui::Item* date = dialog().GetYesNoLayout()->root->Find("DateText", vrx::ui::kFindWholeTree, false);
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(date)->GetText(), "2025/ 1/31/23:59:58");
  // Cancel answers No and goes back to the list; nothing was loaded.
  Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  EXPECT_EQ(g_sounds.back(), CommonDialogLayoutParam::kAnsweredNo);
  ASSERT_TRUE(Settle());
  // The dialog is still open and has run no operation, so there is no result yet. Cancelled is
  // reported only when it closes.
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessNone);
}

TEST_F(CommonDialogTest, KeysWheelAndScrollBarMoveByLines) {
  WriteLayouts(true);
  Ranges({{0, 19, 1}});
  ASSERT_TRUE(accessor_.OpenLoadDialog(layout_, &param_));
  ASSERT_TRUE(Settle());
  AccessorCommonDialog& list = accessor_.GetDialog();
  ASSERT_EQ(list.GetRowsPerPage(), 4);
  ASSERT_EQ(list.GetLineCount(), 20u);
  list.SelectSlot(-1, 0);
  g_sounds.clear();
  // Held: stays on line 0 silently; pressed anew: wraps to the last line and its page.
  Press(&vrx::savedata::KeyboardDialogControlParam::up, 2);
  EXPECT_EQ(list.GetCursor(), 0);
  EXPECT_TRUE(g_sounds.empty());
  Press(&vrx::savedata::KeyboardDialogControlParam::up, 3);
  EXPECT_EQ(list.GetCursor(), 19);
  EXPECT_EQ(list.GetFirstLine(), 16);
  EXPECT_EQ(list.GetLastLine(), 19);
  // The wrap turns the page and moves the cursor in one press, yet it makes just one sound.
  EXPECT_EQ(g_sounds, std::vector<int32_t>{CommonDialogLayoutParam::kPageTurned});
  // Down held at the end stops; left goes to the page's first line, then a page up.
  Press(&vrx::savedata::KeyboardDialogControlParam::down, 2);
  EXPECT_EQ(list.GetCursor(), 19);
  Press(&vrx::savedata::KeyboardDialogControlParam::left, 2);
  EXPECT_EQ(list.GetCursor(), 16);
  Press(&vrx::savedata::KeyboardDialogControlParam::left, 2);
  EXPECT_EQ(list.GetCursor(), 12);
  EXPECT_EQ(list.GetFirstLine(), 12);
  EXPECT_EQ(list.GetSelectedSlot(), 12);

  // The wheel: a notch up scrolls a line up and moves the cursor with it; a step past the end
  // does nothing.
  AccessorCommonDialog::Pointer pointer;
  pointer.active = true;
  pointer.x = 200.0f;
  pointer.y = 200.0f;
  pointer.wheel = 1;
  g_sounds.clear();
  for (int i = 0; i < 30; ++i) Step();  // the scroll tween settles
  list.HandlePointer(pointer);
  EXPECT_EQ(list.GetFirstLine(), 11);
  EXPECT_EQ(list.GetCursor(), 11);
  EXPECT_EQ(g_sounds, std::vector<int32_t>{CommonDialogLayoutParam::kPageTurned});
  // With 20 lines and four to a page the first line can be at most 16. Six down from 11 would be
  // 17, and the whole step is dropped instead of being cut to fit; five down lands exactly on 16.
  pointer.wheel = -6;
  list.HandlePointer(pointer);
  EXPECT_EQ(list.GetFirstLine(), 11);
  pointer.wheel = -5;
  list.HandlePointer(pointer);
  EXPECT_EQ(list.GetFirstLine(), 16);
  EXPECT_EQ(list.GetCursor(), 16);
  // Outside the list the wheel does nothing.
  pointer.x = 1500.0f;
  pointer.wheel = 1;
  list.HandlePointer(pointer);
  EXPECT_EQ(list.GetFirstLine(), 16);

  // The bar: half the list's height from the top of the list moves half of the 19 steps; the
  // cursor keeps its distance from the first line.
  list.SelectSlot(-1, 0);
  Press(&vrx::savedata::KeyboardDialogControlParam::down, 2);
  ASSERT_EQ(list.GetFirstLine(), 0);
  ASSERT_EQ(list.GetCursor(), 1);
  g_sounds.clear();
  list.OnScrollBarPointer(vrx::ui::kMouseButtonDown, 100.0f);
  list.OnScrollBarPointer(vrx::ui::kMouseMoved, 300.0f);
  // The list runs from 100 to 500, so 300 is (300 - 100) / 400 = 0.5 of its height, and 0.5 * 19 =
  // 9.5. The first line is rounded to 10, and the cursor, one line below the first, goes from 1 to
  // 11. Ten lines passed in one move make a single sound.
  EXPECT_FLOAT_EQ(list.GetScrollPosition(), 9.5f);
  EXPECT_EQ(list.GetFirstLine(), 10);
  EXPECT_EQ(list.GetLastLine(), 13);
  EXPECT_EQ(list.GetCursor(), 11);
  EXPECT_EQ(g_sounds, std::vector<int32_t>{CommonDialogLayoutParam::kCursorMoved});
  // Past the end it holds the last page.
  list.OnScrollBarPointer(vrx::ui::kMouseMoved, 900.0f);
  // The bar is scaled by 19 steps but held at 20 - 4 = 16, so the last page is reached before the
  // pointer is at the bottom of the list.
  EXPECT_FLOAT_EQ(list.GetScrollPosition(), 16.0f);
  list.OnScrollBarPointer(vrx::ui::kMouseReleased, 900.0f);
  // After the release the drag is over and a move to the top changes nothing.
  list.OnScrollBarPointer(vrx::ui::kMouseMoved, 100.0f);
  EXPECT_EQ(list.GetFirstLine(), 16);
}

TEST_F(CommonDialogTest, DetailLinesPageCounterAndAnEmptyList) {
  WriteLayouts(true);
  ASSERT_TRUE(accessor_.OpenDeleteDialog(layout_, nullptr));
  ASSERT_TRUE(Settle());
  // No saves: nothing listed, the page counter reads 0 / 0.
  EXPECT_EQ(dialog().GetLineCount(), 0u);
  // Settle can return as soon as the list is browsing, so one more frame is run before the texts
  // are read.
  Step();
  EXPECT_EQ(BaseText("SlotNoText"), "0 / 0");
  EXPECT_EQ(BaseText("DetailText"), "");
  EXPECT_TRUE(dialog().GetBaseLayout()->root->Find("DebugSlotNoText", vrx::ui::kFindWholeTree, false)->IsHidden());
  Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(Idle());

  struct Case {
    const char* detail;
    const char* lines[3];
  };
  // A closing line break adds no further line, texts without a line are emptied, and a fourth line
  // is dropped because the layout has three detail texts.
  const Case cases[] = {{"a\nb\n", {"a", "b", ""}}, {"1\n2\n3\n4", {"1", "2", "3"}}, {"one", {"one", "", ""}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    image_ = MakeImage(3000, 1);
    Prepare(image_, "Title", nullptr);
    accessor_.GetCurrentRequest().detail.detail = c.detail;
    // Each case overwrites slot 3, so there is one save throughout and the counter reads 1 / 1.
    ASSERT_EQ(accessor_.ExecSave(3, nullptr, accessor_.GetCurrentRequest(), false), vrx::savedata::kAccessSuccess);
    ASSERT_TRUE(accessor_.OpenDeleteDialog(layout_, nullptr));
    ASSERT_TRUE(Settle());
    Step();
    EXPECT_EQ(BaseText("DetailText"), c.lines[0]);
    EXPECT_EQ(BaseText("DetailText2"), c.lines[1]);
    EXPECT_EQ(BaseText("DetailText3"), c.lines[2]);
    EXPECT_EQ(BaseText("SlotNoText"), "1 / 1");
    Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
    ASSERT_TRUE(Idle());
  }
}

TEST_F(CommonDialogTest, ThumbnailsAreHandedOverPastASaveWithout) {
  test::DX11TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  WriteLayouts(true);
  const std::string icon = TinyIcon();
  ASSERT_FALSE(icon.empty());
  // Slot 2 is saved without a picture in the middle of the others. The search for the next line to
  // fill must pass over it; if it stopped there, slots 3 to 9 would stay without thumbnails.
  for (int32_t slot = 0; slot < 10; ++slot) Save(slot, "Save", slot == 2 ? nullptr : &icon);
  Ranges({{0, 9, 1}});
  ASSERT_TRUE(accessor_.OpenLoadDialog(layout_, &param_));
  ASSERT_TRUE(Settle());
  // Pictures are handed over while frames run, and -1 means that none is waiting. The bound of ten
  // frames turns a line that stays pending into a failed check instead of an endless loop.
  for (int frame = 0; frame < 10 && dialog().NextThumbnailLine() >= 0; ++frame) Step();
  EXPECT_EQ(dialog().NextThumbnailLine(), -1);
  for (int32_t line = 0; line < 10; ++line) {
    // Thumbnails are looked up by save index, so the line is translated first.
    const int32_t save = dialog().GetLine(static_cast<uint32_t>(line)).save;
    EXPECT_EQ(dialog().GetThumbnail(save) != nullptr, line != 2) << line;
  }
  Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(Idle());
}

TEST_F(CommonDialogTest, SavingTwiceThenCancellingReportsSuccessAndDeletingTheLoadedSlotForgetsIt) {
  WriteLayouts(true);
  image_ = MakeImage(3000, 9);
  Prepare(image_, "Saved", nullptr);
  Ranges({{0, 9, 1}});
  ASSERT_TRUE(accessor_.OpenSaveDialog(layout_, &param_));
  ASSERT_TRUE(Settle());
  // Both saves are made in one opening of the dialog. The second shows that the list takes input
  // again after the first.
  for (int32_t slot : {0, 1}) {
    accessor_.GetDialog().SelectSlot(slot, 0);
    DecideYes();
    ASSERT_TRUE(Settle());
    // The dialog stays open, the line holds the new save with the cursor on it.
    ASSERT_EQ(accessor_.GetState(), vrx::savedata::AccessorWin32::kStateDialog);
    EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessSuccess);
    const AccessorCommonDialog::Line line = dialog().GetLine(static_cast<uint32_t>(dialog().GetCursor()));
    EXPECT_EQ(line.slot, slot);
    ASSERT_NE(dialog().GetSave(line.save), nullptr);
    EXPECT_STREQ(dialog().GetSave(line.save)->title.CStr(), "Saved");
    EXPECT_STREQ(dialog().GetSaveName(line.save), slot == 0 ? "save000" : "save001");
  }
  Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(Idle());
  // Cancel only closes the dialog here: the result of the last operation outlives it. The next
  // opening starts afresh, so closing that one without an operation gives cancelled.
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessSuccess);
  EXPECT_TRUE(plat::IsFile(SlotFolder("save001/user.dat")));

  // Closed without an operation: cancelled.
  ASSERT_TRUE(accessor_.OpenSaveDialog(layout_, &param_));
  ASSERT_TRUE(Settle());
  Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  EXPECT_EQ(g_sounds.back(), CommonDialogLayoutParam::kCancelled);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessCancelled);

  // Load slot 1 through the dialog, then delete it: the selected slot is forgotten and the line
  // leaves a list ordered by time, the cursor moving back from the end.
  std::vector<uint8_t> back(image_.size());
  // The request pointed at image_ for the saves. It is turned to a separate buffer so that the
  // load can be compared with what was saved.
  accessor_.GetCurrentRequest().data = back.data();
  ASSERT_TRUE(accessor_.OpenLoadDialog(layout_, &param_));
  ASSERT_TRUE(Settle());
  accessor_.GetDialog().SelectSlot(1, 0);
  DecideYes();
  // A confirmed load ends the dialog by itself, with no cancel needed.
  ASSERT_TRUE(Idle());
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessSuccess);
  EXPECT_EQ(accessor_.GetSelectedSlot(), 1);
  EXPECT_EQ(back, image_);

  SlotListParam byName;
  byName.sortKey = 0;
  byName.ascending = 1;
  ASSERT_TRUE(accessor_.OpenDeleteDialog(layout_, &byName));
  ASSERT_TRUE(Settle());
  ASSERT_EQ(dialog().GetLineCount(), 2u);
  accessor_.GetDialog().SelectSlot(1, 0);
  ASSERT_EQ(dialog().GetCursor(), 1);
  DecideYes();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(accessor_.GetSelectedSlot(), -1);
  EXPECT_FALSE(plat::IsDirectory(SlotFolder("save001")));
  EXPECT_EQ(dialog().GetLineCount(), 1u);
  EXPECT_EQ(dialog().GetCursor(), 0);
  EXPECT_EQ(dialog().GetSelectedSlot(), 0);
  Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessSuccess);
}

// Saving over a save, or deleting it, releases its old picture: the confirmation, which showed it
// and fades out after the answer, shows the new one or none.
TEST_F(CommonDialogTest, TheConfirmationLetsGoOfThePictureASaveOverItOrADeleteReleases) {
  test::DX11TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  WriteLayouts(true);
  const std::string icon = TinyIcon();
  ASSERT_FALSE(icon.empty());
  Save(0, "Old", &icon);
  Ranges({{0, 9, 1}});
  const auto confirmPicture = [this] {
    const vrx::ui::Item* item = dialog().GetYesNoLayout()->root->Find("Icon", vrx::ui::kFindWholeTree, false);
    // Read as a plain pointer and only compared. The tests below never look into the texture,
    // which may be gone by then.
    return static_cast<const vrx::ui::Sprite*>(item)->texture;
  };
  const auto handOver = [this] {
    // A thumbnail can still be null right after Settle, so the tests run this before they note
    // which picture a line shows.
    for (int frame = 0; frame < 10 && dialog().NextThumbnailLine() >= 0; ++frame) Step();
  };
  // Saving over slot 0 with a picture of its own.
  ASSERT_TRUE(accessor_.OpenSaveDialog(layout_, &param_));
  ASSERT_TRUE(Settle());
  handOver();
  accessor_.GetDialog().SelectSlot(0, 0);
  const int32_t line = dialog().GetCursor();
  // Kept as an address for comparison: saving over the slot releases this texture. The dialog
  // saves with the request that Save prepared, whose icon is the same data, so a new texture is
  // made from equal pixels and only the pointer tells them apart.
  const vrx::Texture* old = dialog().GetThumbnail(dialog().GetLine(static_cast<uint32_t>(line)).save);
  ASSERT_NE(old, nullptr);
  DecideYes();
  ASSERT_TRUE(Settle());
  // Looked up again through the cursor, since the save's index need not be the one it had before.
  const vrx::Texture* saved = dialog().GetThumbnail(dialog().GetLine(static_cast<uint32_t>(dialog().GetCursor())).save);
  ASSERT_NE(saved, nullptr);
  EXPECT_NE(saved, old);
  EXPECT_EQ(confirmPicture(), saved);
  Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(Idle());

  // Deleting it.
  ASSERT_TRUE(accessor_.OpenDeleteDialog(layout_, &param_));
  ASSERT_TRUE(Settle());
  handOver();
  accessor_.GetDialog().SelectSlot(0, 0);
  const vrx::Texture* shown = dialog().GetThumbnail(dialog().GetLine(static_cast<uint32_t>(dialog().GetCursor())).save);
  ASSERT_NE(shown, nullptr);
  DecideYes();
  ASSERT_TRUE(Settle());
  // The thumbnail noted above went with the save, so the confirmation, still fading, must not hold
  // it any longer.
  EXPECT_NE(confirmPicture(), shown);
  Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(Idle());
}

// Ordered by time, newest first: the new-save line leads, and a slot saved again moves to the
// front of the saves.
TEST_F(CommonDialogTest, ASaveOrderedByTimeMovesToTheFront) {
  WriteLayouts(true);
  // The fixture's clock is set by hand so that the saves differ in time: slot 0 at minute 10, slot
  // 1 at 20, and the save made through the dialog at 30.
  savedata_accessor_fixture::g_now.minute = 10;
  Save(0, "Older");
  savedata_accessor_fixture::g_now.minute = 20;
  Save(1, "Newer");
  savedata_accessor_fixture::g_now.minute = 30;
  ASSERT_TRUE(accessor_.OpenSaveDialog(layout_, nullptr));
  ASSERT_TRUE(Settle());
  auto slots = [this] {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < dialog().GetLineCount(); ++i) out.push_back(dialog().GetLine(i).slot);
    return out;
  };
  // Slot 2 is the lowest free slot and stands for the new save, with -1 as its save index. Behind
  // it come slot 1 from minute 20 and slot 0 from minute 10.
  EXPECT_EQ(slots(), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(dialog().GetLine(0).save, -1);
  accessor_.GetDialog().SelectSlot(0, 0);
  DecideYes();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(slots(), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(dialog().GetCursor(), 1);
  EXPECT_EQ(dialog().GetSelectedSlot(), 0);
  Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(Idle());
}

TEST_F(CommonDialogTest, WithoutTheRowLayoutTheGridSavesOnDecide) {
  WriteLayouts(false);
  test::OutputCapture capture;
  image_ = MakeImage(3000, 5);
  Prepare(image_, "Grid", nullptr);
  // Shown as the title of a slot without a save; once slot 6 is saved, its own title takes over.
  accessor_.GetCurrentRequest().newDataTitle = "New";
  ASSERT_TRUE(accessor_.OpenSaveDialog(layout_, nullptr));
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(accessor_.IsGridShown());
  EXPECT_NE(capture.StandardOutput().find("layout/savemenu_item.lay"), std::string::npos);
  // The grid's layouts are gone again; only the built-in one is live.
  EXPECT_EQ(ui_.layouts.GetCount(), 1u);
  EXPECT_STREQ(accessor_.GetGrid().GetHeaderText()->GetText(), "セーブ");
  EXPECT_STREQ(accessor_.GetGrid().GetSlotText()->GetText(), "スロット 0");
  EXPECT_STREQ(accessor_.GetGrid().GetTitleText()->GetText(), "New");
  // Down a row, right a column: slot 6; up held stops at row 0, a fresh press wraps to row 59.
  Press(&vrx::savedata::KeyboardDialogControlParam::down, 2);
  Press(&vrx::savedata::KeyboardDialogControlParam::right, 2);
  // The grid has five slots to a row: row 1, column 1 is 1 * 5 + 1 = 6.
  EXPECT_STREQ(accessor_.GetGrid().GetSlotText()->GetText(), "スロット 6");
  g_sounds.clear();
  // The grid asks for no confirmation, so this one press writes the save, and it plays no sounds.
  Press(&vrx::savedata::KeyboardDialogControlParam::decide);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(g_sounds.empty());
  EXPECT_TRUE(plat::IsFile(SlotFolder("save006/user.dat")));
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessSuccess);
  EXPECT_STREQ(accessor_.GetGrid().GetTitleText()->GetText(), "Grid");
  Press(&vrx::savedata::KeyboardDialogControlParam::up, 2);
  Press(&vrx::savedata::KeyboardDialogControlParam::up, 2);
  // The first press goes from row 1 to row 0 and the second, held, stays there; the column is
  // kept, which leaves slot 1.
  EXPECT_EQ(accessor_.GetGrid().GetSlot(), 1);
  Press(&vrx::savedata::KeyboardDialogControlParam::up, 3);
  // Row 59, column 1 is 59 * 5 + 1 = 296. With row 54 as the first in view, rows 54 to 59 are
  // shown, six at a time.
  EXPECT_EQ(accessor_.GetGrid().GetSlot(), 296);
  EXPECT_EQ(accessor_.GetGrid().GetFirstRow(), 54);
  Press(&vrx::savedata::KeyboardDialogControlParam::cancel);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(accessor_.GetResult(), vrx::savedata::kAccessSuccess);
}

}  // namespace savedata_common_dialog_test
