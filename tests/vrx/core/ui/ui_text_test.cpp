// The text item's layout engine: sizes, bounds and the shrink, the text commands with their
// messages, ruby and emphasis marks, the cut, fixed-pitch letters, line alignment, the fonts it
// cannot use, malformed strings, the head tags of messages, the layout properties and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/datatable/datatable_text_table.h"
#include "core/file/json/json_impl_text.h"
#include "core/text/vrx_hash.h"
#include "ui_text_fixture.h"
#include "vrx/core/datatable/table_fixture.h"

namespace ui_text_test {
namespace {

using vrx::ui::Text;
using vrx::ui::TextTagParser;
using TextLayoutTest = ui_text_fixture::TextFixture;

// With the font's base size equal to the item's, glyph sizes pass through unscaled. "A" is 30 wide
// with a bearing of -2, so its quad runs from -2 to 28 and its centre is at 13. "B" starts at pen
// 32, the advance of "A". The bounds follow the pens, 0 to 64, and not the quad edges.
TEST_F(TextLayoutTest, LettersAtTheBaseSizeStartAtTheOriginAndAWideLineShrinksOnlyHorizontally) {
  Text* text = NewText(0, "AB");
  // A step of zero seconds still lays the text out and fills the quads, so the expectations below
  // don't depend on timing.
  text->UpdateSequence(0.0f);
  // "A" overhangs the pen to the left by its bearing; the block still starts at the origin.
  EXPECT_EQ(std::vector<int32_t>(text->textBounds, text->textBounds + 4), (std::vector<int32_t>{0, 0, 64, 48}));
  EXPECT_EQ(text->letterTotal, 2u);
  std::vector<Text::ItemRenderer*> quads = Quads(*text);
  ASSERT_EQ(quads.size(), 2u);
  EXPECT_FLOAT_EQ(Width(*quads[0]), 30.0f);  // size ratio 1
  EXPECT_FLOAT_EQ(Height(*quads[0]), 40.0f);
  EXPECT_FLOAT_EQ(CentreX(*quads[0]), 13.0f);  // width / 2 + bearing
  EXPECT_FLOAT_EQ(CentreX(*quads[1]), 32.0f + 16.0f);
  EXPECT_FLOAT_EQ(CentreY(*quads[0]), 28.0f);

  // The wanted shrink is box width over block width, 40 / 64 = 0.625, with minLineScale as its
  // lower limit: 0.5 lets 0.625 through, while 0.75 holds the shrink at 0.75 and the line stays
  // wider than its box.
  const struct {
    float minLineScale;
    float shrink;
  } cases[] = {{0.5f, 0.625f}, {0.75f, 0.75f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minLineScale);
    Text* wide = NewText(0);
    wide->width = 40.0f;
    wide->minLineScale = c.minLineScale;
    wide->SetText("AB\nAB");
    wide->UpdateSequence(0.0f);
    EXPECT_FLOAT_EQ(wide->shrink, c.shrink);
    quads = Quads(*wide);
    ASSERT_EQ(quads.size(), 4u);
    EXPECT_FLOAT_EQ(Width(*quads[0]), 30.0f * c.shrink);
    EXPECT_FLOAT_EQ(Height(*quads[0]), 40.0f);
    // The second line is as far down as without the shrink.
    EXPECT_FLOAT_EQ(CentreY(*quads[2]), 48.0f + 28.0f);
  }
}

TEST_F(TextLayoutTest, LinesAreAsHighAsTheirLettersOrTheFixedPitch) {
  // With a line spacing of 4, a half-size first line is 24 high, so the second "A" has its centre
  // at 24 + 4 + 14 = 42. Under FixedPitch the first line counts as the full 48 whatever its
  // letters, which gives 66. The 14 is half of the usual centre offset 28, because the size
  // command stays in force across the newline.
  const struct {
    uint32_t flags;
    const char* text;
    float secondLineY;  // centre of the last letter
  } cases[] = {
      {0, "<s24>A\nA", 24.0f + 4.0f + 14.0f},                 // the half-size letters' bottom
      {Text::FixedPitch, "<s24>A\nA", 48.0f + 4.0f + 14.0f},  // font_size + line_spaing
      {0, "\nA", 48.0f + 4.0f + 28.0f},                        // an empty line is a space high
      {0, "A\n\nA", 48.0f + 4.0f + 48.0f + 4.0f + 28.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Text* text = NewText(c.flags);
    text->lineSpacing = 4;
    text->SetText(c.text);
    // Drawn twice: a second pass lays out the same lines as the first.
    for (int pass = 0; pass < 2; ++pass) {
      text->UpdateSequence(0.0f);
      const std::vector<Text::ItemRenderer*> quads = Quads(*text);
      // Stops the test before back() is called on an empty vector.
      ASSERT_FALSE(quads.empty());
      EXPECT_FLOAT_EQ(CentreY(*quads.back()), c.secondLineY) << pass;
    }
  }
}

TEST_F(TextLayoutTest, ThePivotPlacesTheBoxAtTheOriginAndTheBlockInsideTheBox) {
  // The item is 300 x 100 and the block 64 x 48. The pivot moves the box back by none, half or all
  // of its size, and moves the block inside the box by the same share of the free space. For pivot
  // 8 that is -150 and (300 - 64) / 2 = 118. A pivot of 9 gives the same result as 0.
  const struct {
    int32_t pivot;
    float box[2];
    float block[2];
  } cases[] = {
      {0, {0.0f, 0.0f}, {0.0f, 0.0f}},
      {3, {-300.0f, -100.0f}, {236.0f, 52.0f}},  // free space 300 - 64, 100 - 48
      {8, {-150.0f, -50.0f}, {118.0f, 26.0f}},
      {9, {0.0f, 0.0f}, {0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pivot);
    Text* text = NewText(0);
    text->pivot = c.pivot;
    // A translation other than zero shows that the pivot offset is added to the world matrix and
    // does not replace it.
    text->worldMatrix = vmath::Matrix4::Translation(vmath::Vector3(10.0f, 20.0f, 0.0f));
    text->SetText("AB");
    text->UpdateSequence(0.0f);
    vmath::Vector3 min;
    vmath::Vector3 max;
    vmath::Matrix4 matrix;
    text->GetLocalRect(&min, &max, &matrix);
    EXPECT_FLOAT_EQ(max.x, 300.0f);
    EXPECT_FLOAT_EQ(max.y, 100.0f);
    EXPECT_FLOAT_EQ(matrix.col[3].x, 10.0f + c.box[0]);
    EXPECT_FLOAT_EQ(matrix.col[3].y, 20.0f + c.box[1]);
    vmath::Vector3 corners[4];
    text->GetWorldQuad(&corners[0], &corners[1], &corners[2], &corners[3]);
    const float x = 10.0f + c.box[0] + c.block[0];
    const float y = 20.0f + c.box[1] + c.block[1];
    // Corner order is top left, top right, bottom left, bottom right, with y growing downwards.
    // For pivot 3 the first corner is at x = 10 - 300 + 236 = -54 and y = 20 - 100 + 52 = -28.
    const float expected[4][2] = {{x, y}, {x + 64.0f, y}, {x, y + 48.0f}, {x + 64.0f, y + 48.0f}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(corners[i].x, expected[i][0]) << i;
      EXPECT_FLOAT_EQ(corners[i].y, expected[i][1]) << i;
    }
    // Letters sit in the block.
    EXPECT_FLOAT_EQ(CentreX(*Quads(*text)[0]), c.block[0] + 13.0f);
  }
}

TEST_F(TextLayoutTest, SetTextAndSetTextColorMarkOnlyRealChanges) {
  Text* text = NewText(0, "AB");
  EXPECT_TRUE(text->dirty);
  text->UpdateSequence(0.0f);
  EXPECT_FALSE(text->dirty);
  // Setting an equal string or a null pointer is ignored: the old string stays and no new layout
  // is asked for.
  text->SetText("AB");
  text->SetText(nullptr);
  EXPECT_FALSE(text->dirty);
  EXPECT_STREQ(text->GetText(), "AB");
  text->SetTextColor(1.0f, 1.0f, 0.9999f);  // 1e-8 squared: not a change, but stored
  EXPECT_FALSE(text->dirty || text->relayout);
  EXPECT_FLOAT_EQ(text->textColor[2], 0.9999f);
  // A real colour change sets both flags, since the colour is stored in each quad and the quads
  // must be filled again; the next update does that and clears the flags.
  text->SetTextColor(1.0f, 1.0f, 0.5f);
  EXPECT_TRUE(text->dirty && text->relayout);
  text->OnUpdate(0.0f, nullptr);
  EXPECT_FALSE(text->dirty || text->relayout);
  EXPECT_FLOAT_EQ(Quads(*text)[0]->color[2], 0.5f);

  // In Sequence mode the caller starts the sequence: the shown letters start again.
  Text* sequence = NewText(Text::Sequence, "AAAA");
  sequence->StartSequence();
  // Half a second in five steps is enough to show all four letters, so the reset checked below
  // starts from a finished sequence.
  for (int i = 0; i < 5; ++i) sequence->OnUpdate(0.1f, nullptr);
  EXPECT_EQ(sequence->quadsUsed, 4u);
  sequence->SetText("BB");
  EXPECT_EQ(sequence->quadsUsed, 0u);
  EXPECT_FLOAT_EQ(sequence->shownLetters, 0.0f);
  // The new total is known before any update because SetText itself runs the measuring pass; only
  // the showing of letters waits for the sequence.
  EXPECT_EQ(sequence->letterTotal, 2u);
}

TEST_F(TextLayoutTest, AlignmentPlacesEachLineByTheFirstPassWidthsTimesTheShrink) {
  const struct {
    int32_t align;
    float width;
    float minLineScale;
    float secondLineX;  // pen x of "A" on line 2
  } cases[] = {
      {0, 300.0f, 1.0f, 0.0f},
      {1, 300.0f, 1.0f, 16.0f},  // (64 - 32) / 2
      {2, 300.0f, 1.0f, 32.0f},
      // Shrunk to 0.625: the block is 40 wide and line 2 measured 32 in the first pass.
      {2, 40.0f, 0.5f, 40.0f - 32.0f * 0.625f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align);
    Text* text = NewText(0);
    text->align = c.align;
    text->width = c.width;
    text->minLineScale = c.minLineScale;
    text->SetText("AB\nA");
    text->UpdateSequence(0.0f);
    const std::vector<Text::ItemRenderer*> quads = Quads(*text);
    ASSERT_EQ(quads.size(), 3u);
    // The bearing and half width shrink with the line too. In the last case the centre is 20 + 13
    // x 0.625 = 28.125.
    EXPECT_FLOAT_EQ(CentreX(*quads[2]), c.secondLineX + 13.0f * text->shrink);
  }
}

TEST_F(TextLayoutTest, EveryCommandActsOrIsRefusedWithItsMessage) {
  const char* const argument = "テキストコマンドの引数が不正です (";
  // A refused command is either swallowed whole, as with "<s0>", or part of it is drawn as plain
  // text. In "<S3x>A" the "x" is consumed where the closing bracket was expected, so drawing
  // resumes at ">". Limits show in the repeated commands: eight waits are accepted and the ninth
  // is reported.
  const struct {
    const char* text;
    std::string logged;  // by the measuring pass
    // Letters the font lacks appear here as "?". For "<s1234567890>A" the "s" and the ten digits
    // make the eleven question marks between "<" and ">A".
    std::u16string drawn;
  } cases[] = {
      {"<S12>A", "文字サイズ番号がプリセットの最大数を超えています (12)\n", u"A"},
      {"<C32>A", "指定された文字色番号がプリセットの最大数を超えています (<C32>A)\n", u"A"},
      {"<c12345>A", std::string(argument) + "<c12345>A)\n", u"A"},
      {"</C>A", "文字色を変更していないのに文字色変更の解除処理が呼ばれています (</C>A)\n", u"A"},
      {"</c>A", "文字色を変更していないのに文字色変更の解除処理が呼ばれています (</c>A)\n", u"A"},
      {"</X>", "テキストコマンドが不正です (</X>)\n", u"X>"},
      {"<S3x>A", "テキストコマンドが閉じられていないか、引数が不正です (<S3x>A)\n", u">A"},
      {"<I>", std::string(argument) + ">)\n", u"<I>"},
      {"<SX>", std::string(argument) + "X>)\n", u"<?X>"},  // no "S" in the font
      {"<s0>A", std::string(argument) + "<s0>A)\n", u"A"},
      {"<s1234567890>A", std::string(argument) + "1234567890>A)\n", u"<" + std::u16string(11, u'?') + u">A"},
      {"<c900>A</C>B", "", u"AB"},
      {"<B>A</B></B>", "強調を開始していないのに強調終了処理が呼ばれています (</B>)\n", u"A・"},
      {"</R>A", "ルビを振る文字が設定されていません (</R>A)\n", u"A"},
      {"</Rかんじ>",
       "ルビを振る文字が設定されていません (</Rかんじ>)\nテキストコマンドが閉じられていないか、引数が不正です (</Rかんじ>)\n",
       u"んじ>"},
      {"<R>漢</R>", "ルビとして振る文字が設定されていません (</R>)\n", u"漢"},
      {"<Q>", "テキストコマンドが不正です (<Q>)\n", u"Q>"},
      {"A<", "テキストコマンドが不正です (<)\n", u"A"},
      {"<w1><w1><w1><w1><w1><w1><w1><w1><w1>A",
       "文字表示の指定時間停止用のテキストコマンドの呼び出しが多すぎます (<w1>A)\n", u"A"},
      {"<W500>A", "", u"A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Text* text = NewText(0);
    // A line too wide for its box would be measured again and could log its messages twice; 1000
    // is wider than every string in the table.
    text->width = 1000.0f;  // one measuring pass
    // The capture is emptied before SetText and read before UpdateSequence, because the drawing
    // pass can report the same command once more.
    capture_.Clear();
    text->SetText(c.text);
    EXPECT_EQ(Logged(), c.logged);
    text->UpdateSequence(0.0f);
    EXPECT_EQ(Drawn(*text), c.drawn);
  }
}

TEST_F(TextLayoutTest, SizeCommandsSetTheRatioAndARefusedSizeChangesNothing) {
  // The ratio is the size in force divided by the base size 48. A preset number out of range is
  // not ignored but falls back to preset 0, so "<S12>" gives 16 / 48. A refused "<s...>" keeps the
  // size set before it, here 24.
  const struct {
    const char* text;
    float ratio;  // of the letter after the commands
  } cases[] = {
      {"<S12>A", 16.0f / 48.0f},  // preset 0: 48 + 0 - 32
      {"<S5>A", 56.0f / 48.0f},
      {"<s24>A", 0.5f},
      {"<s24><s0>A", 0.5f},
      {"<s24><s1234567890>A", 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Text* text = NewText(0, c.text);
    text->UpdateSequence(0.0f);
    const std::vector<Text::ItemRenderer*> quads = Quads(*text);
    ASSERT_FALSE(quads.empty());
    // The last quad is used because the refused ten-digit command draws its own characters ahead
    // of the "A".
    EXPECT_FLOAT_EQ(Height(*quads.back()), 40.0f * c.ratio);
    EXPECT_FLOAT_EQ(Width(*quads.back()), 30.0f * c.ratio);
  }
}

TEST_F(TextLayoutTest, ColourCommandsPushDigitsAndPresetsUpToEightEntries) {
  for (int32_t i = 0; i < 10; ++i) {
    // Only red differs between the presets, so the red value of a drawn letter tells which preset
    // was used: 0.3 means preset 3.
    manager_.textColorPresets[i].letter[0] = static_cast<float>(i) / 10.0f;
  }
  // One digit is worth a ninth of the full range: 9 x 28.333334 / 255 is 1.0, and 5 gives about
  // 0.556.
  const float step = 28.333334f / 255.0f;
  // Three digits are red, green and blue with full alpha; a fourth digit sets alpha. Colours form
  // a stack: "</C>" removes the "<c900>" entry and uncovers preset 3. With eight entries on the
  // stack the ninth push is refused, so the letter keeps preset 8 and its red of 0.8.
  const struct {
    const char* text;
    float rgba[4];
    std::string logged;
  } cases[] = {
      {"<c900>A", {9 * step, 0.0f, 0.0f, 1.0f}, ""},
      {"<c9005>A", {9 * step, 0.0f, 0.0f, 5 * step}, ""},
      {"<c900><C3>A", {0.3f, 1.0f, 1.0f, 1.0f}, ""},
      {"<C3><c900></C>A", {0.3f, 1.0f, 1.0f, 1.0f}, ""},
      {"<C1><C2><C3><C4><C5><C6><C7><C8><C9>A", {0.8f, 1.0f, 1.0f, 1.0f},
       "文字色変更用のテキストコマンドの呼び出しが多すぎます (<C9>A)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Text* text = NewText(0);
    capture_.Clear();
    text->SetText(c.text);
    EXPECT_EQ(Logged(), c.logged);
    text->UpdateSequence(0.0f);
    const std::vector<Text::ItemRenderer*> quads = Quads(*text);
    ASSERT_EQ(quads.size(), 1u);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(quads[0]->color[i], c.rgba[i]) << i;
  }
  // Without a colour command: the text colour, opaque.
  Text* plain = NewText(0);
  plain->SetTextColor(0.25f, 0.5f, 0.75f);
  plain->SetText("A");
  plain->UpdateSequence(0.0f);
  EXPECT_FLOAT_EQ(Quads(*plain)[0]->color[0], 0.25f);
  EXPECT_FLOAT_EQ(Quads(*plain)[0]->color[3], 1.0f);
}

TEST_F(TextLayoutTest, RubyIsCentredOverItsBaseAtTheRubySizeAboveByTheRubyOffset) {
  // Ruby is drawn at size 14 against the base size 48, so a glyph 40 high becomes about 11.67.
  const float r = 14.0f / 48.0f;
  Text* text = NewText(0, "<R>漢字</Rかんじ>");
  text->UpdateSequence(0.0f);
  EXPECT_EQ(Drawn(*text), u"漢字かんじ");
  std::vector<Text::ItemRenderer*> quads = Quads(*text);
  ASSERT_EQ(quads.size(), 5u);
  // The first line moves down by the ruby offset (-7) so that the ruby stays inside the block.
  EXPECT_FLOAT_EQ(CentreY(*quads[0]), 28.0f + 7.0f);
  EXPECT_FLOAT_EQ(CentreX(*quads[0]), 20.0f);
  // Base 88 wide; ruby pens 0, 12, 24 and right edge 36: it starts at 44 - 18.
  for (int i = 2; i < 5; ++i) EXPECT_FLOAT_EQ(Height(*quads[i]), 40.0f * r);
  // A kana advance of 44 scales to 12.83, but the pens step by 12: the fraction is dropped. The
  // glyph itself keeps the exact scale, so its half width is 20 x 14 / 48, about 5.83.
  EXPECT_FLOAT_EQ(CentreX(*quads[2]), 26.0f + 20.0f * r);
  EXPECT_FLOAT_EQ(CentreX(*quads[4]), 26.0f + 24.0f + 20.0f * r);
  // The two sevens cancel: the line was moved down by 7 and the ruby sits 7 above it, which leaves
  // the ruby's top edge inside the block.
  EXPECT_FLOAT_EQ(CentreY(*quads[2]), 28.0f * r + 7.0f - 7.0f);
  EXPECT_EQ(text->textBounds[3], 48 + 7);

  // Without the lift the base letters stay where plain text would be and the ruby reaches above
  // the block: its centre is about 8.17 - 7 = 1.17 and its top edge about -4.67.
  Text* unlifted = NewText(Text::NoRubyLift, "<R>漢字</Rかんじ>");
  unlifted->UpdateSequence(0.0f);
  EXPECT_FLOAT_EQ(CentreY(*Quads(*unlifted)[0]), 28.0f);
  EXPECT_FLOAT_EQ(CentreY(*Quads(*unlifted)[2]), 28.0f * r - 7.0f);

  // With ruby turned off the line must not be moved down either, since there is nothing to make
  // room for.
  Text* bare = NewText(Text::NoRuby, "<R>漢字</Rかんじ>");
  bare->UpdateSequence(0.0f);
  EXPECT_EQ(Drawn(*bare), u"漢字");
  EXPECT_FLOAT_EQ(CentreY(*Quads(*bare)[0]), 28.0f);

  // A second line with ruby moves down by the ruby line gap instead.
  Text* twoLines = NewText(0, "A\n<R>漢</Rか>");
  twoLines->UpdateSequence(0.0f);
  quads = Quads(*twoLines);
  ASSERT_EQ(quads.size(), 3u);
  // The gap of 7 is added once, between the lines: 48 + 7 + 28 = 83. The first line has no ruby
  // and does not move.
  EXPECT_FLOAT_EQ(CentreY(*quads[1]), 48.0f + 7.0f + 28.0f);
}

TEST_F(TextLayoutTest, EmphasisMarksSitAboveEachLetterUntilTheyEnd) {
  // Each mark is emitted straight after its letter, so while emphasis is on, letters have even
  // quad indexes and marks odd ones. The last "A" comes after the end command and has no mark,
  // hence five quads.
  Text* text = NewText(0, "<B>AB</B>A");
  text->UpdateSequence(0.0f);
  EXPECT_EQ(Drawn(*text), u"A・B・A");
  const std::vector<Text::ItemRenderer*> quads = Quads(*text);
  ASSERT_EQ(quads.size(), 5u);
  const float r = 14.0f / 48.0f;
  // Over the middle of "A" (measured alone: 32 wide from 0), the mark 12 wide.
  EXPECT_FLOAT_EQ(CentreX(*quads[1]), 16.0f - 6.0f + 20.0f * r);
  EXPECT_FLOAT_EQ(Height(*quads[1]), 40.0f * r);
}

TEST_F(TextLayoutTest, ACutLineEndsWithTheCutMarkAndDropsTheRestUpToItsNewline) {
  const struct {
    const char* mark;
    std::u16string drawn;
  } cases[] = {{"…", u"AA…B"}, {"", u"AAB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mark);
    manager_.cutMarkText = c.mark;
    // At 32 per letter, three letters take 96 of the 100 units and a fourth would need 128. The
    // third place is given to the mark, so "AA…" is drawn; the rest is skipped up to the newline
    // and "B" opens the next line.
    Text* text = NewText(Text::Cut);
    text->width = 100.0f;
    // Pens 0, 32, 64: the letter at 64 fits, the next one would not.
    text->SetText("AAAAA<c900>AA\nB");
    text->UpdateSequence(0.0f);
    EXPECT_EQ(Drawn(*text), c.drawn);
    const std::vector<Text::ItemRenderer*> quads = Quads(*text);
    ASSERT_FALSE(quads.empty());
    EXPECT_FLOAT_EQ(CentreX(*quads.back()), 15.0f + 1.0f);  // "B" starts the next line
    EXPECT_FLOAT_EQ(quads.back()->color[1], 0.0f);  // the colour command on the cut part ran
  }
  // The look-ahead sees the size command and the icon before the next letter.
  struct Icons : vrx::ui::IconDataFinder {
    void GetIconRect(float rect[4], int32_t) override {
      rect[0] = rect[1] = 0.0f;
      rect[2] = 32.0f;
      rect[3] = 16.0f;
    }
    uint32_t GetIconTexture(int32_t) override { return 0; }
  } icons;
  manager_.iconDataFinder = &icons;
  manager_.cutMarkText = "…";
  // In each string the second "A" gives its place to the mark, because what follows it at pen 64
  // does not fit. For "<s96>" the next "A" is twice as wide, 64 + 64 = 128 against 100. A
  // look-ahead that took the next letter at the current size would get 96 and wrongly keep the
  // line whole.
  for (const char* string : {"AA<s96>A", "AA<I1>", "AA<c900><I1>"}) {
    SCOPED_TRACE(string);
    Text* text = NewText(Text::Cut);
    text->width = 100.0f;
    text->SetText(string);
    text->UpdateSequence(0.0f);
    EXPECT_EQ(Drawn(*text), u"A…");
  }
  // The finder is a local object while the manager belongs to the fixture and outlives this body,
  // so the pointer must be cleared here.
  manager_.iconDataFinder = nullptr;
  // Without Cut the line runs on.
  Text* whole = NewText(0, "AAAAA");
  whole->width = 100.0f;
  whole->UpdateSequence(0.0f);
  EXPECT_EQ(Drawn(*whole), u"AAAAA");
}

TEST_F(TextLayoutTest, FixedPitchLettersTakeACellOrTheirWidthLessTheMargins) {
  // The font is closed, its file rewritten with a margin of 4, and then opened again; the order
  // matters because the new file is only read by Initialize.
  font_.Finalize();
  WriteFont(Letters(), 4);
  ASSERT_EQ(font_.Initialize(), 0);
  // monoSpace 1 turns fixed pitch on, 2 turns it off even when the manager's switch is on, and 0
  // follows that switch. With fixed pitch the pens are 0, 22 and 22 + 52 = 74; without it they are
  // 0, 22 and 84, as "W" then takes its full advance of 62.
  const struct {
    int32_t monoSpace;
    int32_t managerSwitch;
    float centres[3];
  } cases[] = {
      // "h" half a cell (22) centred: 11; "W" 60 - 2 x 4 = 52 wide, centred: 30 - 4.
      {1, 0, {11.0f, 22.0f + 26.0f, 74.0f + 11.0f}},
      {0, 1, {11.0f, 22.0f + 26.0f, 74.0f + 11.0f}},
      {2, 1, {10.0f, 22.0f + 30.0f, 84.0f + 10.0f}},
      {0, 0, {10.0f, 22.0f + 30.0f, 84.0f + 10.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.monoSpace);
    manager_.textDefaults.monoSpaceSwitch = c.managerSwitch;
    Text* text = NewText(0);
    text->monoSpace = c.monoSpace;
    text->SetText("hWh");
    text->UpdateSequence(0.0f);
    const std::vector<Text::ItemRenderer*> quads = Quads(*text);
    ASSERT_EQ(quads.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(CentreX(*quads[i]), c.centres[i]) << i;
  }
}

TEST_F(TextLayoutTest, FontsThatCannotBeUsedLayOutNothing) {
  Text* outOfRange = NewText(0);
  // A font type outside the valid range must stop the layout before a font is looked up, so
  // neither letters nor quads are counted.
  outOfRange->fontType = 3;
  outOfRange->SetText("AB");
  outOfRange->UpdateSequence(0.0f);
  EXPECT_EQ(outOfRange->letterTotal, 0u);
  EXPECT_EQ(outOfRange->quadsUsed, 0u);

  font_.Finalize();
  tools::font::Description zero;
  // The base size is the divisor of the size ratio, so a zero cannot be scaled from. The item has
  // to give up on such a font as a whole.
  zero.defaultSize = 0;
  zero.glyphs.push_back(tools::font::MakeGlyph(Letter('A', 30, 32)));
  WriteFile("asset/common/font/main.fnt", tools::font::WriteFont(zero));
  // Loading succeeds, so the empty result below comes from the text item's own check and not from
  // a font that failed to open.
  ASSERT_EQ(font_.Initialize(), 0);
  Text* baseZero = NewText(0, "AB");
  baseZero->UpdateSequence(0.0f);
  EXPECT_EQ(baseZero->letterTotal, 0u);
  EXPECT_EQ(baseZero->quadsUsed, 0u);

  // The font is left closed this time. The string and the Cut flag lead through the look-ahead and
  // the ruby measuring as well, which must also cope with having no font.
  font_.Finalize();
  Text* none = NewText(Text::Cut, "AB<R>漢</Rか>");
  none->UpdateSequence(0.0f);
  EXPECT_EQ(none->quadsUsed, 0u);
}

TEST_F(TextLayoutTest, MissingLettersShowAsQuestionMarksOrAreLeftOutOncePerRelayout) {
  Text* text = NewText(0, "AZB");
  text->UpdateSequence(0.0f);
  EXPECT_EQ(Drawn(*text), u"A?B");

  font_.Finalize();
  WriteFont({Letter('A', 30, 32), Letter('B', 30, 32)}, 0);  // no "?", no space
  ASSERT_EQ(font_.Initialize(), 0);
  Text* bare = NewText(0);
  capture_.Clear();
  bare->SetText("AZZB\n\nA");
  // Two "Z" are missing but one line is logged for the whole relayout, naming U+005A, the first
  // letter that could not be shown. The missing space glyph, which the empty line would use for
  // its height, is not reported.
  EXPECT_EQ(Logged(), "ui::Text: font 0 has neither U+005A nor \"?\"; the letter is left out (AZZB\n\nA)\n");
  bare->UpdateSequence(0.0f);
  EXPECT_EQ(Drawn(*bare), u"ABA");
  const std::vector<Text::ItemRenderer*> quads = Quads(*bare);
  EXPECT_FLOAT_EQ(CentreX(*quads[1]), 32.0f + 15.0f);  // "Z" took no room
  // The empty line has no height without a space glyph: the third line starts where it did.
  EXPECT_FLOAT_EQ(CentreY(*quads[2]), 48.0f + 28.0f);
}

TEST_F(TextLayoutTest, AGameParserTakesTheCommandsItKnows) {
  struct Parser : TextTagParser {
    // The parser receives the text just after "<". Returning that same pointer means the command
    // is not its own, and the built-in handling goes on; returning the closing ">" means it was
    // taken, and layout continues behind that bracket.
    const char* Parse(const char* tag, const char*, bool measuring) override {
      (measuring ? measured : drawn) += 1;
      if (*tag != 'P') return tag;
      return std::strchr(tag, '>');
    }
    int measured = 0;
    int drawn = 0;
  };
  Parser own;
  Parser shared;
  manager_.defaultTagParser = &shared;
  Text* text = NewText(0);
  capture_.Clear();
  text->SetText("<Pabc>A<Y>");
  text->UpdateSequence(0.0f);
  // "<Pabc>" leaves no trace. "<Y>" is refused by the parser and then by the built-in commands, so
  // "Y>" is drawn, with "?" for the "Y" the font lacks.
  EXPECT_EQ(Drawn(*text), u"A?>");
  // The refused command is reported once by the measuring pass in SetText and once by the drawing
  // pass. The counters below agree: two commands seen in each pass.
  EXPECT_EQ(Logged(), "テキストコマンドが不正です (<Y>)\nテキストコマンドが不正です (<Y>)\n");
  EXPECT_EQ(shared.measured, 2);
  EXPECT_EQ(shared.drawn, 2);
  // An item's own parser goes before the manager's default; without that, own.measured would stay
  // at zero.
  text->tagParser = &own;
  text->SetText("<Pxyz>B");
  text->UpdateSequence(0.0f);
  EXPECT_EQ(Drawn(*text), u"B");
  EXPECT_EQ(own.measured, 1);
  manager_.defaultTagParser = nullptr;
}

// Exactly as long as the string: the sanitizers see any read past it.
std::unique_ptr<char[]> Exact(const char* text) {
  const size_t size = std::strlen(text) + 1;
  auto copy = std::make_unique<char[]>(size);
  std::memcpy(copy.get(), text, size);
  return copy;
}

TEST_F(TextLayoutTest, MalformedStringsNeverStopLayoutOrReadOutsideTheString) {
  // Besides commands that break off at each stage, the list has broken UTF-8: a three-byte letter
  // cut after one or two bytes, lone continuation bytes, and the invalid lead byte F8. A decoder
  // that trusts the lead byte for the length would step over the terminator.
  const char* const strings[] = {
      "<", "</", "<S", "<S1", "<s99999999999999999999>", "<C", "<c", "<c9", "<c90000>", "</R", "</Rか",
      "<R>", "<R>漢", "<R><R>漢</R</R>", "<I", "<I7", "<I7x", "<W", "<w", "<w99>", "<B>", "<B><B>漢",
      "\xE6\xBC", "\xE6\xBC<", "A\xF8", "\x80\x80", "漢\xE5", "<R>\xE6</R\xE3>", "<\n>", "\n\n<S3\n", "<B>\xE6",
      "A<I1>", "<I1><I2><I3>", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA<I1>A", "<c900><c900><c900>",
      "<R>AAAAAAAAAAAAAAAAAAAAAAAAAA</Rかかかかかかかかかかかかかか>", "</>", "<>", "<<<<>>>>", "<S9><s1>A\nA",
  };
  struct Finder : vrx::ui::IconDataFinder {
    void GetIconRect(float rect[4], int32_t) override {
      rect[0] = 0.0f;
      rect[1] = 0.0f;
      rect[2] = 32.0f;
      rect[3] = 32.0f;
    }
    // Icons get different textures, 200 for icon 1 and 400 for icon 2, so a single item has to
    // deal with quads from several textures.
    uint32_t GetIconTexture(int32_t icon) override { return static_cast<uint32_t>(icon * 200); }
  } finder;
  manager_.iconDataFinder = &finder;
  const uint32_t flagSets[] = {0u, Text::Cut | Text::Shadow, Text::Sequence, Text::Cut | Text::Sequence | Text::Outline};
  for (const uint32_t flags : flagSets) {
    for (const char* string : strings) {
      SCOPED_TRACE(string);
      const std::unique_ptr<char[]> exact = Exact(string);
      Text* text = NewText(flags);
      // A narrow box with a low shrink limit sends the long strings through the shrink and, with
      // Cut set, through the cut as well.
      text->width = 120.0f;
      text->minLineScale = 0.5f;
      text->SetText(exact.get());
      text->StartSequence();
      for (int frame = 0; frame < 40; ++frame) text->OnUpdate(0.1f, nullptr);
      // The emitted count may pass the measured total by one at most, even for strings that the
      // two passes could read differently.
      EXPECT_LE(static_cast<float>(text->GetLiveContext().lettersEmitted), static_cast<float>(text->letterTotal) + 1);
    }
  }
  manager_.iconDataFinder = nullptr;
}

TEST(TextHeadTags, TagsAreDeliveredAndTheTextAfterThemReturned) {
  using Call = std::tuple<int, std::string, bool>;
  // One hundred characters is the longest bracketed value that is delivered. With "#F[" and "]"
  // the text after it starts at 3 + 100 + 1 = 104.
  const std::string hundred(100, 'a');
  const std::string tooLong = "#F[" + hundred + "bcd]XYZ";  // resumes 104 past the "#"
  const struct {
    std::string text;
    std::vector<Call> calls;
    // A bracketed tag is skipped through its matching "]", nested pairs included. A tag with "_"
    // is skipped with the one character after it, though its value is the whole remaining text. So
    // "#F[smile]#E_2Hello" goes 9 for the first tag, then 4 for "#E_2", and the rest at 13 is
    // "Hello". Something that is no tag is left in place, as with "#Fx" and offset 0.
    size_t rest;  // offset of the result
  } cases[] = {
      {"#F[smile]#E_2Hello", {{'F', "smile", false}, {'E', "2Hello", true}}, 13},
      {"#", {}, 1},
      {"#Fx", {}, 0},
      {"Plain", {}, 0},
      {"#F[abc", {}, 6},
      {"#F[a[b]c]X", {{'F', "a[b]c", false}}, 9},
      {"#F[" + hundred + "]X", {{'F', hundred, false}}, 104},
      {tooLong, {}, 104},
      {"#F[" + hundred + "bc", {}, 104},
      {"#F[" + hundred + "a", {}, 104},
      {"#E_", {{'E', "", true}}, 3},
      {"#A_1#B[]Z", {{'A', "1#B[]Z", true}, {'B', "", false}}, 8},
      // An automatic eye code and mouth code, then the words.
      {"#E_1#M_2Hello", {{'E', "1#M_2Hello", true}, {'M', "2Hello", true}}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::unique_ptr<char[]> exact = Exact(c.text.c_str());
    std::vector<Call> calls;
    const std::function<void(int, const char*, bool)> handler = [&](int tag, const char* value, bool inText) {
      // The value is copied into a string at once, so the comparison after the call does not rely
      // on the pointer staying valid.
      calls.emplace_back(tag, value, inText);
    };
    const char* rest = TextTagParser::ParseHeadTags(exact.get(), handler);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(rest, exact.get() + c.rest);
    // Without a handler the same text is skipped.
    EXPECT_EQ(TextTagParser::ParseHeadTags(exact.get(), {}), exact.get() + c.rest);
  }
}

// What an item writes, as the text of a saved document.
std::string Written(const Text& text) {
  vrx::JSONImplText document;
  // EXPECT is used instead of ASSERT because a fatal assertion needs a function that returns void.
  EXPECT_EQ(document.BeginObject(nullptr), 0);
  text.WriteProperties(document);
  EXPECT_EQ(document.EndObject(), 0);
  EXPECT_EQ(document.Save("written.json", 0), 0);
  std::ifstream file("written.json");
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(TextLayoutTest, PropertiesReadTheStringFromTheTextTableAndWriteInTheirOrder) {
  // The string is given only as the hash of its key, written as a signed number. font_type 5 is
  // out of range on purpose, and shadow_offset is left out so that the manager's default has to
  // fill it.
  const std::string json = R"({"Layout": {"mode": 0, "width": 1920, "height": 1080}, "Root": {"name": "root", "flag": 0,
    "children": [{"type": 1682372358, "name": "text", "width": 120, "height": 30, "pivot": 8, "font_type": 5,
      "shader": 2, "text_flag": 3, "str_key_hash": )" +
                           std::to_string(static_cast<int32_t>(vrx::ComputeNameHash("TXT_HELLO"))) +
                           R"(, "line_spaing": 4, "font_size": 24, "min_line_scale": 0.5, "blend": 5,
      "mono_space": 1, "align": 2, "monotone_alpha": 0.5, "outline_thickness": 2,
      "text_color": {"r": 0.5, "g": 0.25, "b": 1}, "shadow_color": {"r": 0.1, "g": 0.2, "b": 0.3}}]}})";
  tools::table::Row row;
  row.Str(0, "TXT_HELLO").Str(8, "AB");
  const auto table = table_test::BuildTable<vrx::datatable::TextTable>(
      table_test::TableBytes({{"TextTableData", 16, {row}, {}}}));
  ASSERT_NE(table, nullptr);
  // The table must be set before the layout is instanced, because the item looks its string up
  // while it reads its properties.
  manager_.textDefaults.textTable = table.get();
  capture_.Clear();
  vrx::ui::Layout* layout = Instance(json, 3);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(Logged(), "フォントタイプが不正です(5)\n");
  auto* text = static_cast<Text*>(layout->root->Find("text", 1, false));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->GetText(), "AB");
  // The bad font type is reported and replaced by 0, so the item stays usable.
  EXPECT_EQ(text->fontType, 0u);
  EXPECT_EQ(text->pivot, 8);
  EXPECT_EQ(text->lineSpacing, 4);
  EXPECT_FLOAT_EQ(text->textColor[1], 0.25f);
  EXPECT_FLOAT_EQ(text->shadowOffset[0], 1.0f);  // the manager's default

  const std::string written = Written(*text);
  std::vector<size_t> positions;
  // The keys are searched with their quotes, so "str_key" cannot match inside "str_key_hash". The
  // separate npos check is needed: a missing last key would have the largest position and still
  // pass the sorted test.
  for (const char* key : {"\"width\"", "\"height\"", "\"pivot\"", "\"shader\"", "\"text_flag\"", "\"str_key_hash\"",
                          "\"line_spaing\"", "\"font_type\"", "\"font_size\"", "\"min_line_scale\"", "\"blend\"",
                          "\"mono_space\"", "\"align\"", "\"monotone_alpha\"", "\"outline_thickness\"",
                          "\"text_color\"", "\"shadow_color\"", "\"shadow_offset\"", "\"str_key\""}) {
    positions.push_back(written.rfind(key));
    EXPECT_NE(positions.back(), std::string::npos) << key;
  }
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << written;
  EXPECT_NE(written.find("\"AB\""), std::string::npos) << written;

  // Without a table no key can be written for the string, so only the hash remains; the closing
  // quote in the search keeps "str_key_hash" from matching. Clearing the pointer also keeps the
  // manager from holding a table that is freed at the end of this test.
  manager_.textDefaults.textTable = nullptr;
  EXPECT_EQ(Written(*text).find("str_key\""), std::string::npos);
}

TEST_F(TextLayoutTest, ACopyTakesTheLayoutValuesAndStringButNoCallbacksAndIsLaidOut) {
  struct Parser : TextTagParser {
    const char* Parse(const char* tag, const char*, bool) override { return tag; }
  } parser;
  Text* source = NewText(Text::Shadow);
  source->width = 50.0f;
  source->align = 2;
  source->fontSize = 24;
  // The parser and the callback belong to whoever set them on the source, so the copy must start
  // with neither, while plain layout values and the string carry over.
  source->tagParser = &parser;
  source->notificationCallback = [](Text::NotifyMessage) {};
  source->SetText("AB");
  auto* copy = static_cast<Text*>(vrx::ui::CreateText(source));
  texts_.push_back(copy);
  EXPECT_STREQ(copy->GetText(), "AB");
  EXPECT_FLOAT_EQ(copy->width, 50.0f);
  EXPECT_EQ(copy->align, 2);
  EXPECT_EQ(copy->tagParser, nullptr);
  EXPECT_FALSE(copy->notificationCallback);
  // The copy has a holder of its own; sharing the source's would tie the two items together.
  EXPECT_NE(copy->GetHolder(), source->GetHolder());
  EXPECT_EQ(copy->letterTotal, 2u);
  EXPECT_EQ(copy->quadsUsed, 4u);  // laid out and updated once: two letters with shadows
  // The copied font size is in effect: 40 x 24 / 48 = 20.
  EXPECT_FLOAT_EQ(Height(*Quads(*copy)[0]), 20.0f);
}

}  // namespace
}  // namespace ui_text_test
