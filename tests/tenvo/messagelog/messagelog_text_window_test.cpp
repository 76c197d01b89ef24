// The message log's text window over the template and a page written by the fixture: the lines
// built from the ring and the history, the opening and closing slides, the cursor's keys, jumps,
// pages, wheel, drag and pointer, the scroll's bounds, the row pool, the voice icons and faces,
// pages the layout leaves incomplete, and a corrupt ring.
#include "messagelog/messagelog_text_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/resource/resource_cache.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "core/text/vrx_hash.h"
#include "messagelog/messagelog_input.h"
#include "savedata/savedata_message_log.h"
#include "tenvo/support/ui/messagelog_fixture.h"

namespace messagelog_text_window_test {
namespace {

using messagelog_fixture::kBottom;
using messagelog_fixture::kMessageRowHeight;
using messagelog_fixture::kTop;
using messagelog_fixture::TextWindow;
using tenvo::savedata::kMessageLogEntryCount;

constexpr uint8_t kPressed = 0x1 | 0x2 | 0x4;  // pressed, repeat pulse, held
constexpr uint8_t kHeld = 0x2 | 0x4;           // held, repeat pulse

class TextWindowTest : public messagelog_fixture::MessageLogFixture {
 protected:
  float HolderY() const { return window_->GetRowHolder()->translation.current.y; }
  float HolderTarget() const { return window_->GetRowHolder()->translation.target.y; }
  // Runs frames until the row holder's and the cursor's glides have ended.
  void Settle() {
    for (int i = 0; i < 10; ++i) Frame(0.05f);
  }
  // A message page of `count` nameless one-line messages, open and active with its first line at
  // the top of the view.
  TextWindow& OpenAtTop(int count) {
    LogMessages(count);
    TextWindow& window = Window(TextWindow::kKindMessages);
    OpenAndSettle();
    window.JumpToEdge(-1);
    Settle();
    return window;
  }
  // One frame with the pad code in the state, then all keys up.
  void Input(int32_t padCode, uint8_t bits) {
    Press(padCode, bits);
    Frame();
    ReleaseAll();
  }
  // The lines on screen (0 to the layout's height) as the holder and list stand now.
  std::vector<int32_t> LinesOnScreen() const {
    std::vector<int32_t> lines;
    const float y0 = HolderY() + window_->GetList()->translation.current.y;
    for (int32_t i = 0; i < window_->GetLineCount(); ++i) {
      const TextWindow::LineLayout& line = window_->GetLayouts()[static_cast<uint64_t>(i)];
      if (y0 + line.y + line.height >= 0.0f && y0 + line.y <= 1080.0f) lines.push_back(i);
    }
    return lines;
  }
  std::vector<int32_t> LinesWithRows() const {
    std::vector<int32_t> lines;
    for (int32_t i = 0; i < window_->GetLineCount(); ++i) {
      if (window_->FindRowOfLine(i) != nullptr) lines.push_back(i);
    }
    return lines;
  }
};

TEST_F(TextWindowTest, AFullRingListsEveryEntryFromTheOneAfterTheNewest) {
  LogMessages(static_cast<int>(kMessageLogEntryCount) + 10);  // the newest is entry 9
  TextWindow& window = Window(TextWindow::kKindMessages);
  ASSERT_EQ(window.GetLineCount(), 1600);
  EXPECT_EQ(window.GetLayouts()[0].logIndex, 10);
  EXPECT_EQ(window.GetLayouts()[1599].logIndex, 9);
  for (uint64_t i = 0; i < 1600; ++i) {
    const TextWindow::LineLayout& line = window.GetLayouts()[i];
    ASSERT_FLOAT_EQ(line.y, static_cast<float>(i) * kMessageRowHeight) << i;
    ASSERT_FLOAT_EQ(line.height, kMessageRowHeight) << i;
    ASSERT_FLOAT_EQ(line.width, 1400.0f);
  }
  EXPECT_FLOAT_EQ(window.GetMaxScroll(), 1600.0f * kMessageRowHeight - (kBottom - kTop));
  // The strings were needed for measuring only.
  EXPECT_TRUE(window.GetLines().IsEmpty());
}

TEST_F(TextWindowTest, AMessageOfThreeEntriesIsOneLineAlsoAcrossTheRingsEnd) {
  const std::string message = std::string(286, 'A') + std::string(286, 'B') + std::string(28, 'A');
  const struct {
    uint32_t lastBefore;  // the entry of the last one-entry message before it
    int32_t newest;
    int32_t lines;
  } cases[] = {
      {2, 5, 4},
      // Entries 1599, 0 and 1; the first two one-entry messages were written over.
      {kMessageLogEntryCount - 2, 1, static_cast<int32_t>(kMessageLogEntryCount - 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastBefore);
    save_ = std::make_unique<tenvo::savedata::Manager>();
    tenvo::savedata::Manager::SetInstance(save_.get());
    for (uint32_t i = 0; i <= c.lastBefore; ++i) save_->AddMessageLog("A", nullptr, 0, 0);
    save_->AddMessageLog(message.c_str(), "AB", 0, 0);
    ASSERT_EQ(save_->FindNewestMessageLogEntry(), c.newest);
    TextWindow& window = Window(TextWindow::kKindMessages);
    ASSERT_EQ(window.GetLineCount(), c.lines);
    EXPECT_EQ(window.GetLayouts()[static_cast<uint64_t>(c.lines - 1)].logIndex, c.newest);
    OpenAndSettle();
    TextWindow::Entry* row = window.FindRowOfLine(window.GetLineCount() - 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::string(row->text->GetText()), message);
    EXPECT_STREQ(row->name->GetText(), "AB");
  }
}

TEST_F(TextWindowTest, OpeningSlidesTheListInClosingSlidesItOutAndOnlyTheActiveStateTakesInput) {
  LogMessages(30);
  TextWindow& window = Window(TextWindow::kKindMessages);
  vrx::ui::Item* list = window.GetList();
  EXPECT_FLOAT_EQ(list->alpha.current, 0.0f);
  EXPECT_EQ(window.stateMachine.GetRequestedState(), TextWindow::kStateClosed);
  window.Open();
  Press(tenvo::messagelog::kPadMenuUp, kPressed);
  window.Update(0.0f);
  EXPECT_EQ(window.stateMachine.GetCurrentState(), TextWindow::kStateOpen);
  EXPECT_FLOAT_EQ(list->translation.target.y, 200.0f);
  EXPECT_FLOAT_EQ(list->translation.current.y, 0.0f);
  EXPECT_FLOAT_EQ(list->translation.duration, 0.2f);
  EXPECT_EQ(list->translation.easing, vrx::kEasingQuadraticOut);
  EXPECT_FLOAT_EQ(list->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(list->alpha.duration, 0.2f);
  EXPECT_EQ(list->alpha.easing, vrx::kEasingQuadraticOut);
  EXPECT_FLOAT_EQ(window.GetScrollBar()->translation.current.x, -100.0f);
  EXPECT_FLOAT_EQ(window.GetScrollBar()->alpha.target, 1.0f);
  // The first opening jumps to the newest line; the held key moves nothing while opening.
  EXPECT_EQ(window.GetCursor(), 29);
  manager_.Update(0.1f);
  window.Update(0.1f);
  EXPECT_EQ(window.GetCursor(), 29);
  EXPECT_FALSE(window.IsActive());
  manager_.Update(0.1f);
  window.Update(0.1f);  // the slide has ended: active from the next frame
  window.Update(0.0f);
  EXPECT_TRUE(window.IsActive());
  EXPECT_EQ(window.stateMachine.GetCurrentState(), TextWindow::kStateActive);
  EXPECT_EQ(window.GetCursor(), 28);
  ReleaseAll();

  window.Close();
  window.Update(0.0f);
  EXPECT_EQ(window.stateMachine.GetCurrentState(), TextWindow::kStateClose);
  EXPECT_FLOAT_EQ(list->translation.current.y, 200.0f);
  EXPECT_FLOAT_EQ(list->translation.target.y, 0.0f);
  EXPECT_FLOAT_EQ(list->translation.duration, 0.15f);
  EXPECT_FLOAT_EQ(list->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(list->alpha.duration, 0.15f);
  EXPECT_FLOAT_EQ(window.GetScrollBar()->translation.target.x, -100.0f);
  Press(tenvo::messagelog::kPadMenuUp, kPressed);
  for (int i = 0; i < 6; ++i) Frame(0.05f);
  EXPECT_EQ(window.stateMachine.GetCurrentState(), TextWindow::kStateClosed);
  EXPECT_FALSE(window.IsActive());
  EXPECT_FLOAT_EQ(list->alpha.current, 0.0f);
  EXPECT_EQ(window.GetCursor(), 28);
  // Reopened, the cursor and scroll stay where they were.
  ReleaseAll();
  OpenAndSettle();
  EXPECT_EQ(window.GetCursor(), 28);
}

TEST_F(TextWindowTest, ALogOfOneLineFocusesItOnTheFirstOpening) {
  save_->AddMessageLog("A", "AB", 5, 0);
  TextWindow& window = Window(TextWindow::kKindMessages);
  ASSERT_EQ(window.GetLineCount(), 1);
  TextWindow::Entry* row = window.FindRowOfLine(0);
  ASSERT_NE(row, nullptr);
  row->Unfocus();
  OpenAndSettle();
  EXPECT_EQ(row->focused, 1);
  EXPECT_FALSE(row->play->IsHidden());
  EXPECT_EQ(CursorSounds(), 0);  // the jump moved nothing
  // Everything fits: the scroll bar stays hidden.
  EXPECT_TRUE(window.GetScrollBar()->IsHidden());
}

TEST_F(TextWindowTest, UpPressedOnTheFirstLineJumpsToTheLastAndHeldStopsAtTheFirst) {
  LogMessages(40);
  TextWindow& window = Window(TextWindow::kKindMessages);
  OpenAndSettle();
  int sounds = CursorSounds();
  const struct {
    int32_t padCode;
    uint8_t bits;
    int32_t cursor;
    bool sound;
  } steps[] = {
      {tenvo::messagelog::kPadMenuDown, kHeld, 39, false},    // held on the last line: stays
      {tenvo::messagelog::kPadMenuDown, kPressed, 0, true},   // pressed: wraps to the first
      {tenvo::messagelog::kPadMenuUp, kHeld, 0, false},
      {tenvo::messagelog::kPadMenuUp, kPressed, 39, true},
      {tenvo::messagelog::kPadMenuUp, kHeld, 38, true},
      {tenvo::messagelog::kPadMenuZoomOut, 0x1, 0, true},
      {tenvo::messagelog::kPadMenuZoomIn, 0x1, 39, true},
      {tenvo::messagelog::kPadMenuZoomIn, kHeld, 39, false},      // zooms act on a press only
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.padCode * 100 + step.bits);
    Input(step.padCode, step.bits);
    EXPECT_EQ(window.GetCursor(), step.cursor);
    EXPECT_EQ(CursorSounds() - sounds, step.sound ? 1 : 0);
    sounds = CursorSounds();
    Settle();
  }
}

TEST_F(TextWindowTest, AJumpOverFiveHundredLinesSnapsTwentyShortThenScrollsTheRest) {
  LogMessages(600);
  TextWindow& window = Window(TextWindow::kKindMessages);
  const float maxScroll = window.GetMaxScroll();
  ASSERT_FLOAT_EQ(maxScroll, 600.0f * kMessageRowHeight - 600.0f);
  window.Open();
  window.Update(0.0f);  // the first opening's jump to the newest line
  EXPECT_EQ(window.GetCursor(), 599);
  // Line 579's bottom sits on the view's bottom at once (the list's slide ends at y 200).
  EXPECT_FLOAT_EQ(200.0f + HolderY() + 580.0f * kMessageRowHeight, kBottom);
  EXPECT_FLOAT_EQ(HolderTarget(), -maxScroll);
  EXPECT_FLOAT_EQ(window.GetRowHolder()->translation.duration, 0.2f);
  manager_.Update(0.1f);
  EXPECT_GT(HolderY(), -maxScroll);
  manager_.Update(0.1f);
  EXPECT_FLOAT_EQ(HolderY(), -maxScroll);
  // The cursor glides to the middle of the last line.
  EXPECT_FLOAT_EQ(window.GetCursorItem()->translation.target.y, -maxScroll + 599.5f * kMessageRowHeight);

  // Back to the top the same way.
  Settle();
  window.JumpToEdge(-1);
  EXPECT_EQ(window.GetCursor(), 0);
  EXPECT_FLOAT_EQ(200.0f + HolderY() + 20.0f * kMessageRowHeight, kTop);
  EXPECT_FLOAT_EQ(HolderTarget(), 0.0f);
}

TEST_F(TextWindowTest, TheScrollStaysBetweenTheFirstLineAndTheLast) {
  LogMessages(100);
  TextWindow& window = Window(TextWindow::kKindMessages);
  OpenAndSettle();
  const float maxScroll = window.GetMaxScroll();
  // The thumb is as much of the bar as the view is of the log.
  EXPECT_FLOAT_EQ(window.GetThumb()->height, 600.0f / (100.0f * kMessageRowHeight) * messagelog_fixture::kBarHeight);
  const struct {
    const char* what;
    void (*act)(TextWindow&);
  } steps[] = {
      {"scroll down at the end", [](TextWindow& w) { w.ScrollBy(-5); }},
      {"page down at the end", [](TextWindow& w) { w.MovePage(+1); }},
      {"to the top", [](TextWindow& w) { w.JumpToEdge(-1); }},
      {"scroll up at the top", [](TextWindow& w) { w.ScrollBy(+7); }},
      {"page up at the top", [](TextWindow& w) { w.MovePage(-1); }},
      {"up at the top", [](TextWindow& w) { w.MoveCursor(-3, false); }},
      {"pages down", [](TextWindow& w) { for (int i = 0; i < 30; ++i) w.MovePage(+1); }},
      {"scroll down", [](TextWindow& w) { for (int i = 0; i < 30; ++i) w.ScrollBy(-4); }},
      {"scroll up", [](TextWindow& w) { for (int i = 0; i < 200; ++i) w.ScrollBy(+3); }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(window);
    EXPECT_LE(window.GetScroll(), 0.0f);
    EXPECT_GE(window.GetScroll(), -maxScroll);
    EXPECT_FLOAT_EQ(HolderTarget(), window.GetScroll());
    Settle();
    const float thumbY = window.GetThumb()->translation.current.y;
    EXPECT_GE(thumbY, 0.0f);
    EXPECT_LE(thumbY, messagelog_fixture::kBarHeight - window.GetThumb()->height + 0.01f);
  }
  EXPECT_FLOAT_EQ(window.GetScroll(), 0.0f);
}

TEST_F(TextWindowTest, AtMostTwentyRowsExistAndOnlyLinesOnScreenHoldOne) {
  LogMessages(300);
  TextWindow& window = Window(TextWindow::kKindMessages);
  EXPECT_EQ(window.GetRowCount(), TextWindow::kRowCount);
  window.Open();
  for (int frame = 0; frame < 80; ++frame) {
    // Glide through the log: jumps, pages and lines in both directions.
    if (frame == 10) window.JumpToEdge(-1);
    if (frame >= 20 && frame < 40) window.MovePage(+1);
    if (frame >= 50 && frame < 60) window.MoveCursor(-7, false);
    // The UI moves the list first, so that the binding sees where the lines now are.
    manager_.Update(0.03f);
    window.Update(0.03f);
    ASSERT_LE(BoundRows().size(), TextWindow::kRowCount) << frame;
    const std::vector<int32_t> onScreen = LinesOnScreen();
    for (int32_t line : LinesWithRows()) {
      const bool focused = window.FindRowOfLine(line)->focused != 0;
      ASSERT_TRUE(std::find(onScreen.begin(), onScreen.end(), line) != onScreen.end() || focused)
          << frame << " " << line;
    }
    for (int32_t line : onScreen) ASSERT_NE(window.FindRowOfLine(line), nullptr) << frame << " " << line;
  }
}

TEST_F(TextWindowTest, DraggingTheThumbToAnEndAlwaysScrollsAndElsewhereByWholeSteps) {
  TextWindow& window = OpenAtTop(600);
  // Cursor on line 2 with lines 0 and 1 above the view.
  window.MoveCursor(+2, false);
  window.ScrollBy(-2);
  Settle();
  ASSERT_EQ(window.GetCursor(), 2);
  ASSERT_FLOAT_EQ(window.GetScroll(), -2.0f * kMessageRowHeight);
  vrx::ui::Window* thumb = window.GetThumb();
  const float range = window.GetBar()->height - thumb->height;
  // The thumb is at least as high as its frame.
  EXPECT_FLOAT_EQ(thumb->height, messagelog_fixture::kThumbFrameHeight);
  ASSERT_GT(range, 0.0f);
  auto drag = [&](float from, float to) {
    PointAt(from, 0.0f);
    thumb->mouseControl->callback(thumb, vrx::ui::kMouseButtonDown, nullptr);
    PointAt(to, to - from);
    thumb->mouseControl->callback(thumb, vrx::ui::kMouseHeld, nullptr);
  };
  // A few pixels move less than one step (the bar's height over the thumb's, 75 lines).
  drag(500.0f, 505.0f);
  EXPECT_EQ(window.GetPendingDrag(), 0);
  // Halfway: many lines, taken.
  drag(500.0f, 500.0f + range / 2.0f + 0.5f - thumb->translation.current.y);
  EXPECT_EQ(window.GetPendingDrag(), 2 - 300);
  // To the top: two lines only, still taken, and the next active frame scrolls them.
  drag(500.0f, 0.0f);
  EXPECT_EQ(window.GetPendingDrag(), 2);
  Frame();
  EXPECT_EQ(window.GetPendingDrag(), 0);
  EXPECT_FLOAT_EQ(window.GetScroll(), 0.0f);
  // Held without moving the mouse changes nothing.
  PointAt(900.0f, 0.0f);
  thumb->mouseControl->callback(thumb, vrx::ui::kMouseHeld, nullptr);
  EXPECT_EQ(window.GetPendingDrag(), 0);
}

TEST_F(TextWindowTest, WithNothingToScrollTheThumbFillsTheBarStaysAtTheTopAndDoesNotDrag) {
  LogMessages(4);
  TextWindow& window = Window(TextWindow::kKindMessages);
  OpenAndSettle();
  EXPECT_FLOAT_EQ(window.GetMaxScroll(), 0.0f);
  vrx::ui::Window* thumb = window.GetThumb();
  EXPECT_FLOAT_EQ(thumb->height, window.GetBar()->height);
  EXPECT_TRUE(window.GetScrollBar()->IsHidden());
  window.MoveCursor(-2, false);
  Settle();
  EXPECT_FLOAT_EQ(thumb->translation.current.y, 0.0f);
  PointAt(100.0f, 0.0f);
  thumb->mouseControl->callback(thumb, vrx::ui::kMouseButtonDown, nullptr);
  PointAt(0.0f, -100.0f);
  thumb->mouseControl->callback(thumb, vrx::ui::kMouseHeld, nullptr);
  EXPECT_EQ(window.GetPendingDrag(), 0);
}

TEST_F(TextWindowTest, TheWheelScrollsByLinesAndAPressedRowTakesTheCursorUnderThePointer) {
  TextWindow& window = OpenAtTop(50);
  const int sounds = CursorSounds();
  input_.states[{vrx::kInputWheelBackward, true}] = 0x4;
  Frame();
  ReleaseAll();
  EXPECT_FLOAT_EQ(window.GetScroll(), -kMessageRowHeight);
  input_.states[{vrx::kInputWheelForward, true}] = 0x4;
  Frame();
  ReleaseAll();
  EXPECT_FLOAT_EQ(window.GetScroll(), 0.0f);
  EXPECT_EQ(CursorSounds(), sounds);
  Settle();

  // The pointer on line 3: nothing until a row was pressed this frame.
  PointAt(kTop + 3.5f * kMessageRowHeight, 0.0f);
  window.SelectLineUnderPointer();
  EXPECT_EQ(window.GetCursor(), 0);
  TextWindow::Entry* row = window.FindRowOfLine(5);
  ASSERT_NE(row, nullptr);
  row->window->mouseControl->callback(row->window, vrx::ui::kMouseButtonDown, nullptr);
  window.SelectLineUnderPointer();
  EXPECT_EQ(window.GetCursor(), 3);
  EXPECT_EQ(window.FindRowOfLine(3)->focused, 1);
  EXPECT_EQ(window.FindRowOfLine(0)->focused, 0);
  // The press is forgotten at the end of the frame.
  Frame();
  PointAt(kTop + 1.5f * kMessageRowHeight, 0.0f);
  window.SelectLineUnderPointer();
  EXPECT_EQ(window.GetCursor(), 3);
}

TEST_F(TextWindowTest, ThePointerMovedOverARowTakesTheCursorAndRowsCutByTheViewTakeNoPointer) {
  TextWindow& window = OpenAtTop(50);
  // Line 5 ends 72 above the view's bottom, line 6 crosses it.
  for (int32_t line = 0; line <= 6; ++line) {
    const TextWindow::Entry* row = window.FindRowOfLine(line);
    ASSERT_NE(row, nullptr);
    const bool disabled = (row->window->mouseControl->flags & vrx::ui::kMouseControlDisabled) != 0;
    EXPECT_EQ(disabled, line == 6) << line;
    EXPECT_EQ((row->playVoice->mouseControl->flags & vrx::ui::kMouseControlDisabled) != 0, line == 6) << line;
  }
  // Still, the pointer only reads as moved over a row that it moved over.
  PointAt(kTop + 4.5f * kMessageRowHeight, 0.0f);
  Frame();
  EXPECT_EQ(window.GetCursor(), 0);
  const int sounds = CursorSounds();
  PointAt(kTop + 4.5f * kMessageRowHeight, 5.0f);
  Frame();
  EXPECT_EQ(window.GetCursor(), 4);
  EXPECT_EQ(CursorSounds(), sounds + 1);
}

TEST_F(TextWindowTest, TheReplayedLineShowsThePlayingIconWhileTheMenusVoicePlays) {
  for (int32_t voice : {11, 12, 13}) save_->AddMessageLog("A", "AB", voice, 0);
  TextWindow& window = Window(TextWindow::kKindMessages);
  OpenAndSettle();
  menu_.replayVoiceHandle = 4;
  window.playingLine = 1;
  Frame();
  for (int32_t line = 0; line < 3; ++line) {
    EXPECT_FLOAT_EQ(window.FindRowOfLine(line)->icon->textureScroll.current.x, line == 1 ? 0.0f : 1.0f) << line;
  }
  menu_.replayVoiceHandle = -1;
  Frame();
  EXPECT_EQ(window.playingLine, -1);
  EXPECT_FLOAT_EQ(window.FindRowOfLine(1)->icon->textureScroll.current.x, 1.0f);
}

TEST_F(TextWindowTest, ActiveVoiceLinesListTheHistoryWithTheirFaces) {
  LoadActiveVoices({messagelog_fixture::VoiceRow(5, {3}, "avf_rean", {77}, "A"),
                    messagelog_fixture::VoiceRow(6, {4}, "", {}, "A\nA")});
  save_->PushActiveVoiceRecord(6, 0, "avf_unloaded");
  save_->PushActiveVoiceRecord(5, 0, "");
  save_->PushActiveVoiceRecord(9, 0, "avf_rean");  // no row: no text
  WriteTexture("avf_rean", 8, 8);
  vrx::Texture* face = cache_->LoadTexture("avf_rean", 0);
  ASSERT_NE(face, nullptr);
  menu_.faceTextures.Add({face, vrx::ComputeNameHash("avf_rean")});
  TextWindow& window = Window(TextWindow::kKindActiveVoices);
  ASSERT_EQ(window.GetLineCount(), 3);
  // Oldest at the top: the history's last used record first.
  EXPECT_EQ(window.GetLayouts()[0].logIndex, 2);
  EXPECT_EQ(window.GetLayouts()[2].logIndex, 0);
  for (const TextWindow::LineLayout& line : window.GetLayouts()) EXPECT_FLOAT_EQ(line.height, 148.0f);
  OpenAndSettle();
  EXPECT_EQ(window.FindRowOfLine(1)->face->texture, face);
  EXPECT_NE(window.FindRowOfLine(0)->face->texture, face);  // its face was never loaded
  EXPECT_STREQ(window.FindRowOfLine(2)->text->GetText(), "");
  EXPECT_EQ(window.FindFaceTexture(""), nullptr);
  EXPECT_EQ(window.FindFaceTexture("avf_rean"), face);
  window_.reset();
  menu_.faceTextures.Clear();
  cache_->Release(face);
}

TEST_F(TextWindowTest, APageWithoutAnItemItNeedsIsLoggedOnceAndStaysEmpty) {
  LogMessages(10);
  for (const char* missing : {"items", "top_line", "bottom_line"}) {
    SCOPED_TRACE(missing);
    capture_.Clear();
    TextWindow& window = Window(TextWindow::kKindMessages, missing);
    const std::string expected = std::string("messagelog: the layout item \"") + missing + "\" is missing";
    const std::string log = Logged();
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    EXPECT_EQ(log.find(expected), log.rfind(expected));
    EXPECT_EQ(window.GetLineCount(), 0);
    EXPECT_EQ(window.GetRowCount(), 0u);
    window.Open();
    Press(tenvo::messagelog::kPadMenuUp, kPressed);
    for (int i = 0; i < 5; ++i) Frame(0.1f);
    ReleaseAll();
    EXPECT_EQ(window.stateMachine.GetCurrentState(), TextWindow::kStateClosed);
    EXPECT_EQ(CursorSounds(), 0);
  }
  // The template's row missing.
  window_.reset();
  manager_.UnregisterLayout(TextWindow::kTemplateLayoutId);
  std::string broken = messagelog_fixture::TemplateLayout();
  broken.replace(broken.find("item_template"), std::strlen("item_template"), "some_template");
  WriteLayout("layout/broken.lay", broken);
  ASSERT_TRUE(manager_.RegisterLayout("layout/broken.lay", TextWindow::kTemplateLayoutId));
  capture_.Clear();
  EXPECT_EQ(Window(TextWindow::kKindMessages).GetLineCount(), 0);
  EXPECT_NE(Logged().find("\"item_template\" is missing"), std::string::npos);
}

TEST_F(TextWindowTest, AnEmptyLogBuildsNothingAndTheWindowLeavesThePagesOwnItems) {
  TextWindow& empty = Window(TextWindow::kKindMessages);
  EXPECT_EQ(empty.GetLineCount(), 0);
  EXPECT_EQ(empty.GetScrollBar(), nullptr);
  LogMessages(3);
  TextWindow& window = Window(TextWindow::kKindMessages);
  vrx::ui::Item* items = window.GetList();
  vrx::ui::Item* slot = page_->root->Find("scroll_bar", vrx::ui::kFindWholeTree, false);
  EXPECT_EQ(items->children.GetCount(), 3u);  // its own, the row holder, the cursor
  EXPECT_EQ(slot->children.GetCount(), 2u);
  window_.reset();
  ASSERT_EQ(items->children.GetCount(), 1u);
  EXPECT_STREQ(items->children[0]->name.CStr(), "frame");
  ASSERT_EQ(slot->children.GetCount(), 1u);
  EXPECT_STREQ(slot->children[0]->name.CStr(), "bar_frame");
}

TEST_F(TextWindowTest, ARingWhoseEntriesAllContinueBuildsOneBoundedLineAndEnds) {
  // Names and texts without a NUL; the texts of bytes that start no character, so that the text
  // items lay out nothing of them.
  for (tenvo::savedata::MessageLogEntry& entry : save_->messageLog) {
    std::memset(entry.name, 'x', sizeof entry.name);
    std::memset(entry.text, 0xFF, sizeof entry.text);
    entry.flags = tenvo::savedata::kMessageLogContinues;
  }
  TextWindow& window = Window(TextWindow::kKindMessages);
  ASSERT_EQ(window.GetLineCount(), 1);
  OpenAndSettle();
  TextWindow::Entry* row = window.FindRowOfLine(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(std::strlen(row->text->GetText()), size_t{kMessageLogEntryCount} * 288u);
  EXPECT_EQ(std::string(row->name->GetText()), std::string(96, 'x'));
}

}  // namespace
}  // namespace messagelog_text_window_test
