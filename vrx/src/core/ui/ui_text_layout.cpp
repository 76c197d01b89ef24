// The text item's layout engine: the letter loop with its cut and overflow look-ahead, the text
// commands, ruby, emphasis marks, line alignment, and the head tags of messages. Every scan of the
// string stops at its terminator, whatever the commands in it claim.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_utf8.h"

namespace vrx::ui {
namespace {

// Walks a UTF-8 string from a context's cursor and turns it into pen positions, bounds and letter
// or icon callbacks, running the inline commands it meets on the way. LayoutLetters is the centre:
// it hands "<" to ExecuteCommand, asks WouldOverflow whether the line must be cut, and calls
// itself through MeasureWidth and LayoutOverPen with scratch contexts for ruby and emphasis marks.
// The pass state lives in the UpdateContext, so a pass stopped by its letter limit can be
// continued by a later call. A measuring pass fills the line table first; drawing passes then read
// those records to align lines and make room for ruby. Head tags of messages are parsed separately
// and share only the character stepping.
constexpr uint16_t kQuestionMark = 63;
constexpr uint16_t kSpace = 32;
// A <c> digit d gives d x this / 255: 9 is full.
constexpr float kColorDigitStep = 28.333334f;
// Nine digits give at most 999999999, which fits an int32_t; a tenth could overflow the sum in
// ParseDigits.
constexpr int32_t kMaxArgumentDigits = 9;
constexpr uint32_t kHeadTagArgumentMax = 100;

// Bytes of the character at `at`, never past the terminator; a byte that starts no character
// counts as one.
uint32_t CharacterBytes(const char* at) {
  const int length = GetUTF8CharLength(static_cast<uint8_t>(*at));
  if (length <= 1) return 1;
  for (int i = 1; i < length; ++i) {
    // A character truncated by the terminator counts only its existing bytes, so the next step
    // lands on the terminator and not behind it.
    if (at[i] == '\0') return static_cast<uint32_t>(i);
  }
  return static_cast<uint32_t>(length);
}

// Moves the cursor to `to` (never past the string's end), counting the code points passed.
void AdvanceCursor(Text::UpdateContext& context, const char* to) {
  // Positions come from commands and tag parsers, so they are clamped first. A target at or before
  // the cursor moves nothing. The cursor steps by whole characters to keep index in step with
  // length, which is also in code points; a target in the middle of a character ends up behind
  // that character.
  if (to > context.end) to = context.end;
  while (context.cursor < to) {
    context.cursor += CharacterBytes(context.cursor);
    ++context.index;
  }
}

void AdvanceOneCharacter(Text::UpdateContext& context) {
  if (*context.cursor != '\0') AdvanceCursor(context, context.cursor + CharacterBytes(context.cursor));
}

// The position of the first `stop` character from `at`, or of the terminator.
const char* FindByte(const char* at, char stop) {
  while (*at != '\0' && *at != stop) ++at;
  return at;
}

// Past the pending icon's command (its ">"), and the icon dropped.
void SkipIconCommand(Text::UpdateContext& context) {
  // The command's own characters are counted into index as well. Without a ">" the cursor goes to
  // the terminator, which ends the layout loop.
  const char* close = FindByte(context.cursor, '>');
  AdvanceCursor(context, *close == '>' ? close + 1 : close);
  context.icon = -1;
}

// A float as an int by truncation, held to the int range (NaN gives 0).
int32_t TruncateToInt(float value) {
  if (!(value == value)) return 0;
  // This is the largest float below 2 to the power of 31. Converting an out-of-range float to an
  // int is undefined, so both ends are caught before the cast.
  if (value >= 2147483520.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int32_t>(value);
}

// Takes one point. LayoutLetters sets the four bounds to 0 at the start of a pass, so from then on
// the block includes the origin.
void GrowBounds(Text::UpdateContext& context, int32_t x, int32_t y) {
  context.bounds[0] = std::min(context.bounds[0], x);
  context.bounds[1] = std::min(context.bounds[1], y);
  context.bounds[2] = std::max(context.bounds[2], x);
  context.bounds[3] = std::max(context.bounds[3], y);
}

// The record measuring passes write: the last one appended.
Text::LineInfo* MeasuredLine(Text::UpdateContext& context) {
  // Scratch contexts have no line table, so measuring a ruby base or a mark cannot overwrite the
  // record of the real line.
  if (!context.measuring || context.lineTable == nullptr || context.lineTable->IsEmpty()) return nullptr;
  return &(*context.lineTable)[context.lineTable->GetCount() - 1];
}

// The record of the context's line, which drawing passes read.
const Text::LineInfo* RecordOfLine(const Text::UpdateContext& context) {
  // The index counts from the front of the table, so when a shrinking pass has appended records of
  // its own, drawing still reads those of the first pass. Their right edges are therefore
  // unshrunk.
  if (context.lineTable == nullptr || context.line < 0 ||
      static_cast<uint64_t>(context.line) >= context.lineTable->GetCount()) {
    return nullptr;
  }
  return &(*context.lineTable)[static_cast<uint64_t>(context.line)];
}

void AppendLineRecord(Text::UpdateContext& context) {
  if (context.measuring && context.lineTable != nullptr) context.lineTable->Add(Text::LineInfo{});
}

// Digits 0-9 from `at` as a number; null when there is none or more than kMaxArgumentDigits.
const char* ParseDigits(const char* at, int32_t* value) {
  int32_t result = 0;
  int32_t digits = 0;
  while (*at >= '0' && *at <= '9') {
    // On failure *value keeps what it held, so callers must test the returned pointer before using
    // it.
    if (++digits > kMaxArgumentDigits) return nullptr;
    result = result * 10 + (*at - '0');
    ++at;
  }
  if (digits == 0) return nullptr;
  *value = result;
  return at;
}

// The ratio of a size to the font's base size; false for a size of 0.
bool SizeRatioOf(int32_t size, float baseSize, float* ratio) {
  // Written as a negated comparison so that a base size of 0 or NaN is refused as well; the caller
  // then keeps its old ratio.
  if (size <= 0 || !(baseSize > 0.0f)) return false;
  *ratio = static_cast<float>(size) / baseSize;
  return true;
}

// A new size ratio that keeps the pass's horizontal shrink.
void ApplySizeRatio(Text::UpdateContext& context, float ratio) {
  // scale divided by sizeRatio is the shrink. With scale 0.8 and ratio 1.0, a new ratio of 2.0
  // gives scale 1.6, so the line stays squeezed to 80 percent at the new size.
  const float keptShrink = context.sizeRatio != 0.0f ? context.scale / context.sizeRatio : 1.0f;
  context.sizeRatio = ratio;
  context.scale = ratio * keptShrink;
}

bool PushColor(Text::UpdateContext& context, const Text::ColorEntry& entry, const char* command) {
  // A full stack is left as it is and the new colour is dropped; the command itself is still
  // consumed by ExecuteCommand.
  if (context.colorCount >= Text::kMaxColors) {
    VRX_LOG(3, kMessageTextTooManyColors, command);
    return false;
  }
  context.colors[context.colorCount++] = entry;
  return true;
}

void CopyColors(const Text::UpdateContext& from, Text::UpdateContext& to) {
  to.colorCount = from.colorCount;
  for (uint32_t i = 0; i < from.colorCount; ++i) to.colors[i] = from.colors[i];
}

// The ratio of ruby and emphasis letters: the ruby letter size over font 0's base size; false
// without font 0.
bool RubyRatio(const Font* font, float* ratio) {
  const Manager* manager = Manager::GetInstance();
  // The ratio refers to font 0 whatever font the item uses: a ruby size of 24 over a base size of
  // 48 gives 0.5.
  const Font::Entry* first = font != nullptr ? font->GetEntry(0) : nullptr;
  if (manager == nullptr || first == nullptr || first->fontSize == 0) return false;
  *ratio = static_cast<float>(manager->textDefaults.rubyLetterSize) / static_cast<float>(first->fontSize);
  return true;
}

}  // namespace

const Font::LetterInfo* Text::FindLetter(const TextFont& font, uint16_t code) {
  if (font.font == nullptr) return nullptr;
  // Tries the letter, then "?". On null the layout loop skips the character without moving the pen
  // or counting a letter, and the look-ahead reports no overflow.
  if (const Font::LetterInfo* glyph = font.font->FindGlyph(code, font.index)) return glyph;
  if (const Font::LetterInfo* question = font.font->FindGlyph(kQuestionMark, font.index)) return question;
  if (!missingGlyphLogged_) {
    VRX_LOG(3, "ui::Text: font %u has neither U+%04X nor \"?\"; the letter is left out (%s)", font.index, code,
            text.CStr());
    missingGlyphLogged_ = true;
  }
  return nullptr;
}

int32_t Text::GetLetterAdvance(const Font::LetterInfo& glyph) const {
  const Manager* manager = Manager::GetInstance();
  const bool mono = monoSpace == 1 || (monoSpace != 2 && manager != nullptr && manager->textDefaults.monoSpaceSwitch != 0);
  if (!mono || manager == nullptr) return glyph.advance;
  int32_t cell = manager->textDefaults.monoSpaceCellWidth;
  if ((glyph.flags & Font::kLetterHalfWidth) != 0) cell /= 2;
  const Font* font = Font::GetInstance();
  const int32_t margin = font != nullptr ? font->GetGlyphMargin() : 0;
  // A glyph wider than its cell widens the cell instead of overlapping its neighbour. The texture
  // margin on both sides does not count: a cell of 40 halved to 20, with a glyph 30 wide and a
  // margin of 2, gives max(20, 26) = 26.
  return std::max(cell, static_cast<int32_t>(glyph.width) - 2 * margin);
}

int32_t Text::GetLetterCenter(const Font::LetterInfo& glyph) const {
  const Manager* manager = Manager::GetInstance();
  const bool mono = monoSpace == 1 || (monoSpace != 2 && manager != nullptr && manager->textDefaults.monoSpaceSwitch != 0);
  const int32_t half = glyph.width / 2;
  // In proportional mode the glyph sits at its bearing. In fixed pitch the bearing is ignored and
  // the glyph is placed inside the cell: with advance 40 and width 20 the centre is 10 for a left
  // glyph, 30 for a right one and 20 otherwise.
  if (!mono || manager == nullptr) return half + glyph.bearingX;
  const int32_t advance = GetLetterAdvance(glyph);
  if ((glyph.flags & Font::kLetterLeftInCell) != 0) return half;
  if ((glyph.flags & Font::kLetterRightInCell) != 0) return half + (advance - glyph.width);
  return half + (advance - glyph.width) / 2;
}

void Text::GetIconSize(const TextFont& font, int32_t icon, float scale, float* w, float* h) const {
  *w = 0.0f;
  *h = 0.0f;
  const Manager* manager = Manager::GetInstance();
  IconDataFinder* finder = manager != nullptr ? manager->iconDataFinder : nullptr;
  if (finder == nullptr || font.font == nullptr) return;
  float rect[4] = {};
  finder->GetIconRect(rect, icon);
  // Guards the division by the cell height below; such an icon keeps size 0. Otherwise the height
  // follows the font and the width the cell's proportions: base size 48, scale 1, a 64 x 32 cell
  // and an icon scale of 1 give 96 x 48.
  if (!(rect[3] > 0.0f)) return;
  *h = font.baseSize * scale;
  *w = rect[2] * manager->textDefaults.iconScale * *h / rect[3];
}

float Text::GetRubyOffset() const {
  // 0 means "not set", so an item cannot ask for a ruby offset of exactly 0 when the manager's
  // default differs.
  if (rubyOffset != 0.0f) return rubyOffset;
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->textDefaults.defaultRubyOffset : 0.0f;
}

float Text::MeasureWidth(const char* string, uint32_t count, float scale, float sizeRatio, bool measuring) {
  // The scratch pass has no callbacks, so measuring makes no quads, and no line table, so it is
  // not aligned. Its pen starts at 0.
  UpdateContext scratch;
  scratch.Reset(string, count, scale, sizeRatio, 0.0f, 0.0f);
  // With the cut on, a base or mark near the box width would be measured shortened.
  scratch.cutEnabled = false;
  scratch.measuring = measuring;
  LayoutLetters(scratch);
  // Without a usable font LayoutLetters returns before it touches the bounds, which then still
  // hold their empty INT_MAX/INT_MIN start values.
  if (scratch.bounds[0] > scratch.bounds[2]) return 0.0f;
  return static_cast<float>(static_cast<int64_t>(scratch.bounds[2]) - scratch.bounds[0]);
}

void Text::ApplyLineAlign(UpdateContext& context) {
  // The right edges that alignment needs are only being collected during a measuring pass.
  if (context.measuring) return;
  const LineInfo* record = RecordOfLine(context);
  // Passes without a line table, such as those for ruby and emphasis marks, keep the x they were
  // started with.
  if (record == nullptr) return;
  const float block = textBounds[0] <= textBounds[2]
                          ? static_cast<float>(static_cast<int64_t>(textBounds[2]) - textBounds[0])
                          : 0.0f;
  if (align == 0) {
    context.penX = 0.0f;
  } else if (align == 1) {
    // The record holds the unshrunk right edge, so it is scaled here. With a block of 200, a right
    // edge of 300 and a shrink of 0.5 the line is 150 wide: centring starts it at 25, right
    // alignment at 50.
    context.penX = (block - record->rightEdge * shrink) * 0.5f;
  } else if (align == 2) {
    context.penX = block - record->rightEdge * shrink;
  }
  context.lineAligned = true;
}

void Text::ApplyRubyLineSpace(UpdateContext& context) {
  // A drawing pass must move the line before its first letter, because the base letters are
  // already placed when the ruby command is reached. It knows about the ruby from the record the
  // measuring pass left.
  if (context.measuring || context.insideRuby || (textFlag & NoRuby) != 0) return;
  const LineInfo* record = RecordOfLine(context);
  if (record == nullptr || !record->hasRuby) return;
  if (context.line > 0) {
    context.penY += rubyLineGap;
  } else if ((textFlag & NoRubyLift) == 0) {
    // Ruby is placed at the pen's y plus the ruby offset, so with an offset of -20 the first line
    // moves down to 20 and its ruby lands at 0, the top of the block.
    context.penY -= GetRubyOffset();
  }
  // Tells AdjustLineForRuby that the room is already made, so that the ruby end does not move the
  // line again.
  context.rubyLineAdjusted = true;
}

void Text::AdjustLineForRuby(UpdateContext& context) {
  // Set before the early return, so that the record is marked whatever the line's adjustment
  // state.
  if (LineInfo* record = MeasuredLine(context)) record->hasRuby = true;
  // A line is moved once, however many rubies and marks it carries.
  if (context.rubyLineAdjusted) return;
  float extra = rubyLineGap;
  if (context.line == 0) extra = (textFlag & NoRubyLift) != 0 ? 0.0f : -GetRubyOffset();
  context.penY += extra;
  // The letters measured so far grew the bounds at the old pen height, so the bottom is moved
  // along with the pen.
  GrowBounds(context, 0, TruncateToInt(static_cast<float>(context.bounds[3]) + extra));
  context.rubyLineAdjusted = true;
}

void Text::DrawEmphasisMark(UpdateContext& context) {
  // The mark's own pass draws no marks, and NoRuby keeps lines from moving for marks.
  if (context.insideRuby || (textFlag & NoRuby) != 0) return;
  const Manager* manager = Manager::GetInstance();
  const char* mark = manager != nullptr ? manager->emphasisMarkText : nullptr;
  float ratio = 0.0f;
  if (mark == nullptr || *mark == '\0' || !RubyRatio(Font::GetInstance(), &ratio)) return;
  // The cursor and the pen must still be on the letter just emitted; LayoutLetters therefore calls
  // this before it advances either.
  const float letterWidth = MeasureWidth(context.cursor, 1, context.scale, context.sizeRatio, context.measuring);
  const float markWidth = MeasureWidth(mark, 1, ratio, ratio, context.measuring);
  // Centres the mark over the letter: pen 100, letter width 40 and mark width 10 start the mark at
  // 115.
  LayoutOverPen(context, mark, 1, ratio, context.penX + letterWidth * 0.5f - markWidth * 0.5f);
}

void Text::LayoutOverPen(UpdateContext& context, const char* string, uint32_t count, float ratio, float x) {
  UpdateContext pass;
  pass.Reset(string, count, ratio, ratio, x, GetRubyOffset() + context.penY);
  pass.cutEnabled = false;
  pass.letterCallback = context.letterCallback;
  // The colours are copied, so a colour command inside the ruby does not change the stack of the
  // main text.
  CopyColors(context, pass);
  // Stops ruby inside ruby and marks on marks, and keeps the nested pass from moving its own line.
  pass.insideRuby = true;
  pass.measuring = context.measuring;
  LayoutLetters(pass);
  // The nested pass's bounds are not merged into the caller's. The line gets its room here, and
  // only after the ruby position was taken from the unmoved pen.
  AdjustLineForRuby(context);
}

void Text::ExecuteRubyEnd(UpdateContext& context, const char* command, const char* rubyText) {
  const char* close = FindByte(rubyText, '>');
  if (context.rubyStart < 0) {
    VRX_LOG(3, kMessageTextNoRubyBase, command);
    AdvanceCursor(context, rubyText);
    return;
  }
  if (close == rubyText) {
    VRX_LOG(3, kMessageTextNoRubyText, command);
    context.rubyStart = -1;
    AdvanceCursor(context, rubyText);
    return;
  }
  // The base: the code points between <R> and </R, walked back over continuation bytes, never
  // before the string.
  const int64_t baseCount = std::max<int64_t>(0, static_cast<int64_t>(context.index) - context.rubyStart);
  // In "<R>漢字</Rかんじ>" at the start of a string, rubyStart is 3 and index 5 at "</R", so the walk
  // goes back two code points, here six bytes. Commands inside the base count too, since index
  // counts their characters.
  const char* base = command;
  int64_t walked = 0;
  while (walked < baseCount && base > context.begin) {
    --base;
    while (base > context.begin && (static_cast<uint8_t>(*base) & 0xC0) == 0x80) --base;
    ++walked;
  }
  // The base is laid out again from its text, with the size in force at the ruby end, because the
  // pen position at its start was not kept.
  const float baseWidth = MeasureWidth(base, static_cast<uint32_t>(walked), context.scale, context.sizeRatio,
                                       context.measuring);
  float ratio = 0.0f;
  if (!context.insideRuby && (textFlag & NoRuby) == 0 && RubyRatio(Font::GetInstance(), &ratio)) {
    uint32_t rubyCount = 0;
    // LayoutLetters limits a pass by code points, not bytes; this count is what keeps the ruby
    // pass from reading the closing ">" as a letter.
    for (const char* at = rubyText; at < close; at += CharacterBytes(at)) ++rubyCount;
    const float rubyWidth = MeasureWidth(rubyText, rubyCount, ratio, ratio, context.measuring);
    // The pen stands behind the base, so it is taken back by the base width first. Pen 180, base
    // 80 and ruby 60 start the ruby at 180 - 80 + 40 - 30 = 110.
    LayoutOverPen(context, rubyText, rubyCount, ratio, context.penX - baseWidth + baseWidth * 0.5f - rubyWidth * 0.5f);
  }
  context.rubyStart = -1;
  // Leaves the cursor on the ">" (or the terminator) for the caller's finish step. This also
  // happens when NoRuby is set, so the ruby text is never shown as ordinary letters.
  AdvanceCursor(context, close);
}

const char* Text::ReadCommandNumber(const char* at, int32_t* value) {
  const char* after = ParseDigits(at, value);
  if (after == nullptr) VRX_LOG(3, kMessageTextArgument, at);
  return after;
}

// With kDone the cursor has moved past at least the "<", which guarantees that the layout loop
// makes progress. With kIcon and kLiteral it is still on the "<", and the loop's letter step has
// to move it.
Text::CommandResult Text::ExecuteCommand(UpdateContext& context) {
  const char* command = context.cursor;  // on "<"
  const char* letter = command + 1;
  Manager* manager = Manager::GetInstance();
  // Closes the command at `at`: its ">" is consumed; any other character there is skipped as if
  // it were one (never the terminator).
  const auto finish = [&](const char* at) {
    AdvanceCursor(context, at);
    if (*context.cursor == '>') {
      AdvanceOneCharacter(context);
      return;
    }
    VRX_LOG(3, kMessageTextNotClosed, command);
    AdvanceOneCharacter(context);
  };

  if (*letter == '/') {
    const char kind = letter[1];
    const char* after = letter + 2;
    switch (kind) {
      case 'C':
      case 'c':
        if (context.colorCount == 0) {
          VRX_LOG(3, kMessageTextPopEmpty, command);
        } else {
          // Uncovers the colour pushed before; on an empty stack the count stays at 0 and does not
          // wrap.
          --context.colorCount;
        }
        finish(after);
        return CommandResult::kDone;
      case 'B':
        if (!context.emphasis) VRX_LOG(3, kMessageTextEmphasisEnd, command);
        context.emphasis = false;
        finish(after);
        return CommandResult::kDone;
      case 'R':
        ExecuteRubyEnd(context, command, after);
        // ExecuteRubyEnd has already moved the cursor, so closing starts from there and not from
        // the position after "</R".
        finish(context.cursor);
        return CommandResult::kDone;
      default:
        VRX_LOG(3, kMessageTextInvalid, command);
        AdvanceCursor(context, letter + 1);
        return CommandResult::kDone;
    }
  }

  const TextFont font = GetFont();
  const char* argument = letter + 1;
  int32_t value = 0;
  switch (*letter) {
    case 'S':
    case 's': {
      const char* after = ReadCommandNumber(argument, &value);
      if (after == nullptr) return CommandResult::kLiteral;
      // A preset number past the presets takes preset 0 (logged by the manager).
      const int32_t size = *letter == 's' ? value : (manager != nullptr ? manager->GetFontSizePreset(value) : 0);
      float ratio = 0.0f;
      // With a base size of 48, <s72> gives a ratio of 1.5. A size of 0 is logged and the current
      // size stays.
      if (SizeRatioOf(size, font.baseSize, &ratio)) {
        ApplySizeRatio(context, ratio);
      } else {
        VRX_LOG(3, kMessageTextArgument, command);
      }
      finish(after);
      return CommandResult::kDone;
    }
    case 'C': {
      const char* after = ReadCommandNumber(argument, &value);
      if (after == nullptr) return CommandResult::kLiteral;
      // ParseDigits accepts no sign, so only the upper end needs a check before the table is
      // indexed.
      if (value >= kTextColorPresetCount) {
        VRX_LOG(3, kMessageTextColorPreset, command);
      } else {
        PushColor(context, manager != nullptr ? manager->textColorPresets[value] : ColorEntry{}, command);
      }
      finish(after);
      return CommandResult::kDone;
    }
    case 'c': {
      const char* after = ReadCommandNumber(argument, &value);
      if (after == nullptr) return CommandResult::kLiteral;
      // The number of digits decides, not the value, so leading zeros matter: <c090> is three
      // channels 0, 1, 0. The digits are read from the text again for that reason.
      const auto digits = after - argument;
      if (digits != 3 && digits != 4) {
        VRX_LOG(3, kMessageTextArgument, command);
      } else {
        ColorEntry entry;
        for (int i = 0; i < 4; ++i) entry.letter[i] = 1.0f;
        // Digit 9 gives 1.0 and digit 5 about 0.556. With three digits the fourth channel keeps
        // the 1.0 set above.
        for (int i = 0; i < digits; ++i) entry.letter[i] = static_cast<float>(argument[i] - '0') * kColorDigitStep / 255.0f;
        for (float& channel : entry.outline) channel = 0.0f;
        entry.outline[3] = 1.0f;
        entry.outlineThickness = 0.0f;
        PushColor(context, entry, command);
      }
      finish(after);
      return CommandResult::kDone;
    }
    case 'B':
      context.emphasis = true;
      finish(argument);
      return CommandResult::kDone;
    case 'R':
      finish(argument);
      // Taken after the command is closed, so that the base starts behind the ">". Taken earlier,
      // the walk back in ExecuteRubyEnd would include characters of <R> itself.
      context.rubyStart = static_cast<int32_t>(context.index);
      return CommandResult::kDone;
    case 'I': {
      if (ReadCommandNumber(argument, &value) == nullptr) return CommandResult::kLiteral;
      // The letter step places it: the cursor stays on "<".
      context.icon = value;
      return CommandResult::kIcon;
    }
    case 'W': {
      const char* after = ReadCommandNumber(argument, &value);
      if (after == nullptr) return CommandResult::kLiteral;
      // The argument is in thousandths: <W500> halves the factor and <W1000> restores 1.
      context.speedFactor = static_cast<float>(value) / 1000.0f;
      finish(after);
      return CommandResult::kDone;
    }
    case 'w': {
      const char* after = ReadCommandNumber(argument, &value);
      if (after == nullptr) return CommandResult::kLiteral;
      if (context.pauseCount >= kMaxPauses) {
        VRX_LOG(3, kMessageTextTooManyPauses, command);
      } else {
        // Stores how many letters precede the pause: "ab<w500>c" records 2. The layout loop does
        // not stop for a pause itself; it only records it for the code that drives the pass.
        context.pauseLetters[context.pauseCount++] = context.lettersEmitted;
        if (!context.measuring) context.pause = static_cast<float>(value) / 1000.0f;
      }
      finish(after);
      return CommandResult::kDone;
    }
    default:
      break;
  }
  TextTagParser* parser = tagParser != nullptr ? tagParser : (manager != nullptr ? manager->defaultTagParser : nullptr);
  if (parser != nullptr && *letter != '\0') {
    // The parser is called in measuring and in drawing passes, so one command can reach it several
    // times; the flag lets it tell them apart.
    const char* close = parser->Parse(letter, letter, context.measuring);
    // Only a position inside the rest of the string is followed.
    if (close != nullptr && close > letter && close <= context.end) {
      finish(close);
      return CommandResult::kDone;
    }
  }
  VRX_LOG(3, kMessageTextInvalid, command);
  // Only the "<" is consumed, so the rest of an unknown command appears as ordinary letters.
  AdvanceCursor(context, letter);
  return CommandResult::kDone;
}

// Tells whether the letter after the current one would leave the box. The current letter is then
// the last one with room, and LayoutLetters puts the cut mark in its place.
bool Text::WouldOverflow(const UpdateContext& context, const TextFont& font, float advance) {
  // First steps over the current character, or over the whole command when it is an icon.
  const char* next = context.cursor;
  if (*next == '<') {
    while (*next != '\0' && *next != '>' && *next != '\n') ++next;
    if (*next == '>') ++next;
  } else if (*next != '\0') {
    next += CharacterBytes(next);
  }
  // Only the size commands before the next letter change how wide it will be.
  float scale = context.scale;
  float sizeRatio = context.sizeRatio;
  const Manager* manager = Manager::GetInstance();
  while (next[0] == '<' && next[1] != 'I') {
    int32_t value = 0;
    float ratio = 0.0f;
    // ParseDigits is used directly because this runs for nearly each letter; going through
    // ReadCommandNumber would log a bad argument here and again when the command is executed.
    if ((next[1] == 'S' || next[1] == 's') && ParseDigits(next + 2, &value) != nullptr) {
      const int32_t size = next[1] == 's' ? value : (manager != nullptr ? manager->GetFontSizePreset(value < 10 ? value : 0) : 0);
      if (SizeRatioOf(size, font.baseSize, &ratio)) {
        scale = ratio * (sizeRatio != 0.0f ? scale / sizeRatio : 1.0f);
        sizeRatio = ratio;
      }
    }
    while (*next != '\0' && *next != '>' && *next != '\n') ++next;
    if (*next != '>') break;
    ++next;
  }
  // Nothing follows on this line, so no mark is needed. An unclosed command also ends here, since
  // the scan above stops at the terminator or newline.
  if (*next == '\0' || *next == '\n') return false;
  float reach = 0.0f;
  float iconWidth = 0.0f;
  float iconHeight = 0.0f;
  int32_t icon = 0;
  if (next[0] == '<' && next[1] == 'I' && ParseDigits(next + 2, &icon) != nullptr) {
    GetIconSize(font, icon, scale, &iconWidth, &iconHeight);
    reach = iconWidth;
  } else {
    const Font::LetterInfo* glyph = FindLetter(font, DecodeUTF8Char(next));
    if (glyph == nullptr) return false;
    // The right side of the letter's cell, centre plus half an advance, computed as in the cut
    // test of LayoutLetters so that both agree on what fits.
    reach = (static_cast<float>(GetLetterCenter(*glyph)) + static_cast<float>(GetLetterAdvance(*glyph)) * 0.5f) * scale;
  }
  float step = (advance + letterSpacing) * context.scale;
  // An icon has no glyph advance; its displayed width takes that place.
  if (context.icon >= 0) {
    GetIconSize(font, context.icon, context.scale, &iconWidth, &iconHeight);
    step = letterSpacing * context.scale + iconWidth;
  }
  // Rounding down lets a letter end up to just under one unit past the width. With width 300, pen
  // 250, step 30 and reach 24 the sum is 304, so the line is cut; 300.9 would still fit.
  return width < std::floor(context.penX + step + reach);
}

void Text::LayoutLetters(UpdateContext& context) {
  context.letterEmitted = false;
  const TextFont font = GetFont();
  if (font.font == nullptr || context.cursor == nullptr) return;
  // True for the first call of a pass only; a continued pass keeps its bounds and line record.
  // Later lines are opened in the newline branch below.
  if (context.atLineStart) {
    AppendLineRecord(context);
    for (int32_t& bound : context.bounds) bound = 0;
    ApplyRubyLineSpace(context);
    context.atLineStart = false;
  }
  // The flag keeps a continued drawing pass from throwing its pen back to the line's start.
  if (!context.lineAligned) ApplyLineAlign(context);
  const Manager* manager = Manager::GetInstance();
  int32_t lowestBottom = 0;

  while (context.index < context.length) {
    const char current = *context.cursor;
    if (current == '\0') break;

    if (current == '\n') {
      if (context.lettersOnLine == 0) {
        // An empty line is as high as a space; without a space glyph it has no height.
        const Font::LetterInfo* space = font.font->FindGlyph(kSpace, font.index);
        const float top = space != nullptr ? space->offsetY * context.sizeRatio + context.penY : context.penY;
        const float bottom =
            space != nullptr ? (space->height + space->offsetY) * context.sizeRatio + context.penY : context.penY;
        GrowBounds(context, TruncateToInt(context.penX), TruncateToInt(top));
        GrowBounds(context, TruncateToInt(context.penX), TruncateToInt(bottom));
        lowestBottom = context.bounds[3];
      }
      context.penX = 0.0f;
      if ((textFlag & FixedPitch) != 0) {
        // The pitch ignores what is on the line: font size 48 and line spacing 4 always step by
        // 52. Otherwise the next line starts below the lowest bottom reached so far.
        context.penY += static_cast<float>(fontSize) + static_cast<float>(lineSpacing);
      } else {
        context.penY = static_cast<float>(lowestBottom) + static_cast<float>(lineSpacing);
      }
      // The line number has to change before the calls below, which look their record up by it.
      // The flags are cleared before those calls too, because the calls set them again.
      ++context.line;
      AdvanceOneCharacter(context);
      context.rubyLineAdjusted = false;
      context.lineAligned = false;
      context.lettersOnLine = 0;
      AppendLineRecord(context);
      ApplyRubyLineSpace(context);
      ApplyLineAlign(context);
      context.lineCut = false;
      continue;
    }

    if (current == '<') {
      const CommandResult result = ExecuteCommand(context);
      // A ruby end may have moved the bottom of the bounds, and the next line has to start below
      // it.
      lowestBottom = context.bounds[3];
      if (result == CommandResult::kDone) continue;
      // kIcon: the icon is pending; kLiteral: the "<" shows as a letter.
    }

    // A cut line drops everything up to its newline; commands still run above.
    if (context.lineCut) {
      if (context.icon >= 0) {
        // Also clears the pending icon; left set, the next letter after the newline would be
        // handled as an icon.
        SkipIconCommand(context);
      } else {
        AdvanceOneCharacter(context);
      }
      continue;
    }

    const bool icon = context.icon >= 0;
    const Font::LetterInfo* glyph = nullptr;
    int32_t advance = 0;
    if (!icon) {
      glyph = FindLetter(font, DecodeUTF8Char(context.cursor));
      if (glyph == nullptr) {
        AdvanceOneCharacter(context);
        continue;
      }
      advance = GetLetterAdvance(*glyph);
    }

    bool cutMark = false;
    if (context.cutEnabled && (textFlag & Cut) != 0) {
      float reach = 0.0f;
      if (icon) {
        float iconHeight = 0.0f;
        GetIconSize(font, context.icon, context.scale, &reach, &iconHeight);
      } else {
        reach = (static_cast<float>(advance) * 0.5f + static_cast<float>(GetLetterCenter(*glyph))) * context.scale;
      }
      // The look-ahead normally cuts one letter earlier. This catches what it could not see, for
      // example a first letter wider than the box, and drops the rest of the line without a mark.
      if (width < std::floor(reach + context.penX)) {
        context.lineCut = true;
        if (icon) {
          SkipIconCommand(context);
        } else {
          AdvanceOneCharacter(context);
        }
        continue;
      }
      cutMark = WouldOverflow(context, font, static_cast<float>(advance));
    }

    // Tested after newlines, commands and dropped letters: with a limit of 3, "abc\nd" stops on
    // "d" with the pen already on the second line. A pending icon is not lost, because the cursor
    // is still on its "<" and the command runs again on the next call. A negative limit means
    // none.
    if (context.letterLimit >= 0 && context.lettersEmitted >= context.letterLimit) break;

    if (cutMark) {
      context.lineCut = true;
      const char* markText = manager != nullptr ? manager->cutMarkText : nullptr;
      // Only the first character of the mark text is used, since it replaces a single letter.
      glyph = markText != nullptr && *markText != '\0' ? FindLetter(font, DecodeUTF8Char(markText)) : nullptr;
      if (glyph == nullptr) {
        // No mark to show: the line is cut here all the same.
        if (icon) {
          SkipIconCommand(context);
        } else {
          AdvanceOneCharacter(context);
        }
        continue;
      }
      advance = GetLetterAdvance(*glyph);
    } else if (icon) {
      float iconWidth = 0.0f;
      float iconHeight = 0.0f;
      GetIconSize(font, context.icon, context.scale, &iconWidth, &iconHeight);
      const Font::LetterInfo* question = font.font->FindGlyph(kQuestionMark, font.index);
      const float questionHeight = question != nullptr ? static_cast<float>(question->height) : 0.0f;
      const float questionOffset = question != nullptr ? static_cast<float>(question->offsetY) : 0.0f;
      // The icon's bottom edge: the icon is centred on the middle of the "?" glyph, so that it
      // lines up with the letters of the current size.
      const float y = (questionHeight * 0.5f + questionOffset) * context.sizeRatio + context.penY + iconHeight * 0.5f;
      GrowBounds(context, TruncateToInt(context.penX + iconWidth), TruncateToInt(y));
      if (LineInfo* record = MeasuredLine(context)) {
        record->rightEdge = context.penX + iconWidth;
        record->maxSizeRatio = std::max(record->maxSizeRatio, context.sizeRatio);
      }
      // Called before the count and the pen change, so the callback sees the pen at the icon's
      // left edge and lettersEmitted as its zero-based number. Letters follow the same order.
      if (context.iconCallback) context.iconCallback(context);
      ++context.lettersEmitted;
      ++context.lettersOnLine;
      context.penX += letterSpacing * context.scale + iconWidth;
      SkipIconCommand(context);
      continue;
    }

    // A letter, or the cut mark in place of one.
    const int32_t left = TruncateToInt(static_cast<float>(glyph->bearingX) * context.scale + context.penX);
    const int32_t right = TruncateToInt(context.scale * static_cast<float>(advance) + context.penX);
    // Vertical positions use sizeRatio and horizontal ones scale, so shrinking squeezes a line in
    // width but keeps its height.
    const int32_t top = TruncateToInt(static_cast<float>(glyph->offsetY) * context.sizeRatio + context.penY);
    const int32_t bottom =
        TruncateToInt(static_cast<float>(glyph->height + glyph->offsetY) * context.sizeRatio + context.penY);
    // A glyph that overhangs to the left of the pen origin does not move the block's start.
    GrowBounds(context, std::max(left, 0), top);
    // The right side is the advance, not the glyph's drawn edge, so trailing space in a cell
    // belongs to the block.
    GrowBounds(context, right, bottom);
    if (LineInfo* record = MeasuredLine(context)) {
      // Overwritten by each letter, so the last one on the line remains; ApplyLineAlign reads it.
      record->rightEdge = static_cast<float>(right);
      record->maxSizeRatio = std::max(record->maxSizeRatio, context.sizeRatio);
    }
    if (context.letterCallback) context.letterCallback(context, glyph, !cutMark);
    ++context.lettersEmitted;
    ++context.lettersOnLine;
    if (context.emphasis) DrawEmphasisMark(context);
    lowestBottom = context.bounds[3];
    // Rounding down keeps each letter's start on a whole unit: advance 30 and spacing 1 at scale
    // 0.75 from pen 10 give 33.25, so the pen moves to 33.
    context.penX = std::floor(static_cast<float>(advance + letterSpacing) * context.scale + context.penX);
    // Still pending here only when the cut mark took the icon's place; the whole command has to be
    // passed then, not one character.
    if (icon) {
      SkipIconCommand(context);
    } else {
      AdvanceOneCharacter(context);
    }
  }
}

const char* TextTagParser::ParseHeadTags(const char* text, const std::function<void(int, const char*, bool)>& handler) {
  if (text == nullptr) return nullptr;
  const char* at = text;
  while (*at == '#') {
    const char tag = at[1];
    if (tag == '\0') return at + 1;
    // The cast keeps tag bytes above 127 positive.
    const int tagCode = static_cast<uint8_t>(tag);
    if (at[2] == '_') {
      const char* value = at + 3;
      if (handler) handler(tagCode, value, true);
      // The value is one character long, although the handler's pointer runs on to the end of the
      // text. In "#a_3#b_1Hi" the handler gets "3#b_1Hi" and then "1Hi", and "Hi" is returned.
      at = *value != '\0' ? value + CharacterBytes(value) : value;
      continue;
    }
    // A "#" that starts no tag belongs to the message and is returned as its first character.
    if (at[2] != '[') break;
    char argument[kHeadTagArgumentMax + 1];
    uint32_t length = 0;
    int32_t depth = 1;
    const char* scan = at + 3;
    bool tooLong = false;
    for (;;) {
      const char c = *scan;
      // An unclosed tag ends the text: nothing is delivered.
      if (c == '\0') return scan;
      // Brackets may nest: "#a[x[1]]Hi" delivers "x[1]". This test comes before the length test,
      // so an argument of exactly 100 characters is still accepted.
      if (c == ']' && depth == 1) break;
      if (length == kHeadTagArgumentMax) {
        tooLong = true;
        break;
      }
      if (c == '[') ++depth;
      if (c == ']') --depth;
      argument[length++] = c;
      ++scan;
    }
    if (tooLong) {
      // Past 100 characters the tag is skipped: parsing goes on 104 characters after the "#".
      const char* resume = at + 4 + kHeadTagArgumentMax;
      while (scan < resume && *scan != '\0') ++scan;
      // The loop goes on from here, so a "#" at this position is read as the next tag; anything
      // else is returned as the start of the message.
      at = scan;
      continue;
    }
    argument[length] = '\0';
    // The argument lives in a buffer of this loop step, so a handler that keeps it must copy it.
    if (handler) handler(tagCode, argument, false);
    at = scan + 1;
  }
  return at;
}

}  // namespace vrx::ui
