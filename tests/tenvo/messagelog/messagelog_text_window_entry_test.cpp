// The rows of the message log's pages over the template layout: the text and window placed by the
// name's presence and the text's lines, the kind-1 sizes, logged colours, messages joined over
// entries, the active-voice separator and missing rows, the voice button's looks, and Clear.
#include "messagelog/messagelog_text_window_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "tenvo/support/ui/messagelog_fixture.h"

namespace messagelog_text_window_entry_test {
namespace {

using messagelog_fixture::TextWindow;
using Entry = TextWindow::Entry;

// Each test builds its rows from one item of a freshly created template layout, so a row can be
// bound to the save data directly, without a text window around it.
class RowTest : public messagelog_fixture::MessageLogFixture {
 protected:
  // The base set-up runs first because it provides the manager used here. When an ASSERT fails in
  // SetUp, GoogleTest skips the test body, so the tests use both pointers unchecked.
  void SetUp() override {
    MessageLogFixture::SetUp();
    template_ = manager_.CreateLayout(TextWindow::kTemplateLayoutId, 64, false);
    ASSERT_NE(template_, nullptr);
    rowTemplate_ = template_->root->Find("item_template", vrx::ui::kFindWholeTree, false);
    ASSERT_NE(rowTemplate_, nullptr);
  }
  // The rows go before the base fixture is torn down; left in the vector they would live until the
  // fixture object itself is destroyed, after TearDown.
  void TearDown() override {
    rows_.clear();
    MessageLogFixture::TearDown();
  }

  // The vector holds pointers, so a returned reference stays valid when a later call grows it.
  // Tests with two rows at once depend on this.
  Entry& Row(int32_t kind) {
    rows_.push_back(std::make_unique<Entry>(rowTemplate_, kind));
    return *rows_.back();
  }
  static float TextY(const Entry& row) { return row.text->translation.current.y; }

  vrx::ui::Layout* template_ = nullptr;
  vrx::ui::Item* rowTemplate_ = nullptr;
  std::vector<std::unique_ptr<Entry>> rows_;
};

TEST_F(RowTest, AMessageRowPlacesItsTextByTheNameAndSizesItsWindowToNameAndText) {
  const struct {
    const char* name;
    const char* text;
    float textY;
    float nameHeight;
    float textHeight;
    float window;
  } cases[] = {
      {"", "A", 14.0f, 0.0f, 49.0f, 49.0f + 34.0f},               // no name: 3 less than with one
      {"AB", "A", 48.0f, 33.0f, 49.0f, 33.0f + 49.0f + 37.0f},
      {"A\nA", "A\nA", 48.0f, 66.0f, 98.0f, 66.0f + 98.0f + 37.0f},  // two lines each
      {"AB", "", 48.0f, 33.0f, 0.0f, 33.0f + 37.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new manager per case puts the message in entry 0, the index bound below. The assignment
    // destroys the previous manager, so the new one has to be registered as the instance before it
    // is used.
    save_ = std::make_unique<tenvo::savedata::Manager>();
    tenvo::savedata::Manager::SetInstance(save_.get());
    save_->AddMessageLog(c.text, c.name, 0, 0);
    Entry& row = Row(TextWindow::kKindMessages);
    row.SetLogIndex(0);
    EXPECT_STREQ(row.text->GetText(), c.text);
    EXPECT_STREQ(row.name->GetText(), c.name);
    EXPECT_FLOAT_EQ(row.text->translation.current.x, 111.0f);
    EXPECT_FLOAT_EQ(TextY(row), c.textY);
    EXPECT_FLOAT_EQ(row.nameMetrics.height, c.nameHeight);
    EXPECT_FLOAT_EQ(row.textMetrics.height, c.textHeight);
    EXPECT_FLOAT_EQ(row.window->height, c.window);
    // The window measures every line with the same rule: the row is 5 higher than its window.
    EXPECT_FLOAT_EQ(Entry::RowHeight(TextWindow::kKindMessages, row.nameMetrics, row.textMetrics), c.window + 5.0f);
    // The separator sits 6 above the window's lower edge: the first case has a window 83 high and
    // a separator at y 77.
    EXPECT_FLOAT_EQ(row.separator->translation.current.y, c.window - 6.0f);
    EXPECT_FLOAT_EQ(row.separator->translation.current.x, 5.0f);
  }
}

TEST_F(RowTest, LoggedColoursDrawTheTextAndZeroDrawsTheDefault) {
  // Colours are logged as 0xRRGGBB, so 0x204060 gives 32, 64 and 96 over 255. Because 0 selects
  // the default, a logged pure black is drawn as (16, 2, 0).
  const struct {
    uint32_t color;
    float rgb[3];
  } cases[] = {
      {0x00FF0000u, {1.0f, 0.0f, 0.0f}},
      {0, {16.0f / 255.0f, 2.0f / 255.0f, 0.0f}},
      {0x00204060u, {32.0f / 255.0f, 64.0f / 255.0f, 96.0f / 255.0f}},
  };
  Entry& row = Row(TextWindow::kKindMessages);
  for (const auto& c : cases) {
    save_->AddMessageLog("A", "AB", 0, c.color);
    // One row serves all cases, so it is cleared before it is bound to the entry just added.
    row.Clear();
    row.SetLogIndex(save_->FindNewestMessageLogEntry());
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(row.text->textColor[i], c.rgb[i]) << c.color << " " << i;
    // Name and shadow colours stay the same whatever colour was logged for the text.
    EXPECT_FLOAT_EQ(row.name->textColor[0], 119.0f / 255.0f);
    EXPECT_FLOAT_EQ(row.text->shadowColor[1], 146.0f / 255.0f);
  }
  // The rows take no tag parser of their own: the UI manager's default one reads the game's tags.
  EXPECT_EQ(row.text->tagParser, nullptr);
  EXPECT_NE(row.text->textFlag & vrx::ui::Text::WhiteIcons, 0u);
}

TEST_F(RowTest, AMessageOverSeveralEntriesShowsJoinedAlsoAcrossTheRingsEnd) {
  // An entry takes 286 of these characters, so the 592 here fill two entries and put the last 20
  // in a third.
  const std::string message = std::string(286, 'A') + std::string(286, 'B') + std::string(20, 'A');
  // Marking entry 1597 of 1600 as the newest makes the message start at 1598 and run over 1599
  // into 0.
  save_->messageLog[tenvo::savedata::kMessageLogEntryCount - 3].flags = tenvo::savedata::kMessageLogNewest;
  save_->AddMessageLog(message.c_str(), "AB", 7, 0);
  ASSERT_EQ(save_->FindNewestMessageLogEntry(), 0);
  // The mark goes on the newest entry, which is why the row bound to 0 shows a separator and the
  // one bound to 1598 does not.
  save_->MarkMessageLogConversationEnd();
  Entry& row = Row(TextWindow::kKindMessages);
  // A joined message is bound by its last entry; the row collects the earlier parts from there.
  row.SetLogIndex(0);
  EXPECT_EQ(std::string(row.text->GetText()), message);
  EXPECT_FALSE(row.separator->IsHidden());
  EXPECT_EQ(row.voiceId, 7);
  // The row of an entry that begins a message shows that entry alone.
  Entry& first = Row(TextWindow::kKindMessages);
  first.SetLogIndex(static_cast<int32_t>(tenvo::savedata::kMessageLogEntryCount - 2));
  EXPECT_EQ(std::string(first.text->GetText()), std::string(286, 'A'));
  EXPECT_TRUE(first.separator->IsHidden());
}

TEST_F(RowTest, AnActiveVoiceRowLaysItsTextOutBesideTheFaceByItsLines) {
  LoadActiveVoices({messagelog_fixture::VoiceRow(5, {3}, "avf_rean", {77}, "A\nA\nA"),
                    messagelog_fixture::VoiceRow(6, {4}, "", {}, "A\nA")});
  // The history counts from the newest record, so voice 6, pushed first, ends up at index 1 and
  // voice 5 at index 0.
  save_->PushActiveVoiceRecord(6, 0, "avf_own");
  save_->PushActiveVoiceRecord(5, 0, "avf_other");
  const struct {
    int32_t index;
    uint32_t size;
    int32_t spacing;
    float y;
    const char* face;
    int32_t voice;
  } cases[] = {
      {0, 23, 3, 18.0f, "avf_rean", 77},  // three lines: the small size, higher up
      {1, 26, 9, 33.0f, "avf_own", 0},    // the row names no face: the record's own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Entry& row = Row(TextWindow::kKindActiveVoices);
    EXPECT_FALSE(row.activeVoice->IsHidden());
    row.SetLogIndex(c.index);
    EXPECT_EQ(row.text->fontSize, c.size);
    EXPECT_EQ(row.text->lineSpacing, c.spacing);
    // The text starts 112 further right than in a message row (223 against 111), and its width
    // shrinks by the same 112.
    EXPECT_FLOAT_EQ(row.text->translation.current.x, 223.0f);
    EXPECT_FLOAT_EQ(TextY(row), c.y);
    EXPECT_FLOAT_EQ(row.text->width, 1200.0f - 112.0f);
    // Unlike message rows, these have a fixed height: two and three lines both give a window of
    // 143 and a row of 148.
    EXPECT_FLOAT_EQ(row.window->height, 143.0f);
    EXPECT_FLOAT_EQ(Entry::RowHeight(TextWindow::kKindActiveVoices, row.nameMetrics, row.textMetrics), 148.0f);
    EXPECT_STREQ(row.faceName.CStr(), c.face);
    EXPECT_EQ(row.voiceId, c.voice);
    EXPECT_EQ(row.playVoice->IsHidden(), c.voice == 0);
    EXPECT_STREQ(row.name->GetText(), "");
  }
  // A message row keeps its active-voice part hidden.
  EXPECT_TRUE(Row(TextWindow::kKindMessages).activeVoice->IsHidden());
}

TEST_F(RowTest, TheNewestActiveVoiceShowsASeparatorOnlyOnceItsLastLineIsInTheHistory) {
  // Voice 5 has three lines, voice 8 one.
  auto line = [](int32_t key) { return messagelog_fixture::VoiceRow(key, {3}, "", {}, "A"); };
  LoadActiveVoices({line(5), line(5), line(5), line(8)});
  Entry& row = Row(TextWindow::kKindActiveVoices);
  const struct {
    int32_t key;
    int32_t line;
    bool newestSeparated;
  } pushes[] = {{5, 0, false}, {5, 1, false}, {8, 0, true}, {5, 2, true}};
  // Index 0 means a different record after each push, so the row is cleared and bound again every
  // time.
  for (const auto& push : pushes) {
    save_->PushActiveVoiceRecord(push.key, push.line, "");
    row.Clear();
    row.SetLogIndex(0);
    EXPECT_EQ(!row.separator->IsHidden(), push.newestSeparated) << push.key << " " << push.line;
  }
  // Older records: a separator where the next newer record is of another voice.
  // (8, 0) under (5, 2), (5, 1) under (8, 0), (5, 0) under (5, 1).
  const bool separated[] = {true, true, false};
  for (int32_t index = 1; index <= 3; ++index) {
    row.Clear();
    row.SetLogIndex(index);
    EXPECT_EQ(!row.separator->IsHidden(), separated[index - 1]) << index;
  }
}

TEST_F(RowTest, ARecordWithoutItsRowShowsNoTextNoVoiceAndNoFace) {
  LoadActiveVoices({messagelog_fixture::VoiceRow(5, {3}, "avf_rean", {77}, "A"),
                    messagelog_fixture::VoiceRow(7, {}, "avf_rean", {77}, "A")});
  // Voice 7 has a row without a speaker, while key 9 has no row at all. Key 9 is pushed last and
  // so is index 0.
  save_->PushActiveVoiceRecord(7, 0, "avf_own");
  save_->PushActiveVoiceRecord(9, 0, "avf_lost");
  Entry& row = Row(TextWindow::kKindActiveVoices);
  row.SetLogIndex(0);
  EXPECT_STREQ(row.text->GetText(), "");
  EXPECT_EQ(row.voiceId, 0);
  EXPECT_TRUE(row.playVoice->IsHidden());
  EXPECT_EQ(row.chrId, Entry::kNoChara);
  EXPECT_STREQ(row.faceName.CStr(), "");
  // A row naming no speaker also shows no face, whatever its face name.
  row.Clear();
  row.SetLogIndex(1);
  EXPECT_STREQ(row.faceName.CStr(), "");
  // Only the face depends on a speaker; the voice can still be replayed.
  EXPECT_EQ(row.voiceId, 77);
}

TEST_F(RowTest, TheVoiceButtonShowsPlayWhileFocusedAndTheIconsLooks) {
  save_->AddMessageLog("A", "AB", 42, 0);
  save_->AddMessageLog("A", "AB", 0, 0);
  Entry& voiced = Row(TextWindow::kKindMessages);
  voiced.SetLogIndex(0);
  EXPECT_FALSE(voiced.playVoice->IsHidden());
  // The button is centred on the window's height: one line each of name and text give 33 + 49 + 37
  // = 119, so y is 59.5.
  EXPECT_FLOAT_EQ(voiced.playVoice->translation.current.y, voiced.window->height / 2.0f);
  EXPECT_FLOAT_EQ(voiced.playVoice->translation.current.x, 1300.0f);
  EXPECT_TRUE(voiced.play->IsHidden());
  voiced.Focus();
  EXPECT_FALSE(voiced.play->IsHidden());
  voiced.Unfocus();
  EXPECT_TRUE(voiced.play->IsHidden());
  voiced.ShowVoicePlaying();
  // The horizontal texture scroll selects the icon's look: 0 while the voice plays, 1 otherwise.
  EXPECT_FLOAT_EQ(voiced.icon->textureScroll.current.x, 0.0f);
  voiced.ResetVoiceIcon();
  EXPECT_FLOAT_EQ(voiced.icon->textureScroll.current.x, 1.0f);

  Entry& silent = Row(TextWindow::kKindMessages);
  silent.SetLogIndex(1);
  EXPECT_TRUE(silent.playVoice->IsHidden());
  // Focus must not bring up the button on a row whose voice ID is 0.
  silent.Focus();
  EXPECT_TRUE(silent.playVoice->IsHidden());

  // Clear frees and hides the row; -1 binds nothing.
  voiced.Clear();
  EXPECT_EQ(voiced.logIndex, -1);
  EXPECT_TRUE(voiced.root->IsHidden());
  // The current alpha is checked, not the target: the row disappears at once instead of fading.
  EXPECT_FLOAT_EQ(voiced.root->alpha.current, 0.0f);
  EXPECT_TRUE(voiced.playVoice->IsHidden());
  EXPECT_STREQ(voiced.text->GetText(), "");
  voiced.SetLogIndex(-1);
  EXPECT_TRUE(voiced.root->IsHidden());
}

}  // namespace
}  // namespace messagelog_text_window_entry_test
