/*
 * Shows one log line in a cloned template row and supplies the measuring rules that also work on
 * text items outside a row. The constructor clones the template, looks up its items and leaves the
 * row cleared. SetLogIndex then reads the saved record into scratch strings and lays out name,
 * text, window and voice button in that order, because each step uses metrics stored by the ones
 * before it. Clear drops the binding and marks the row with log index -1. Lookups may yield null,
 * and the layout steps skip an item that was not found.
 */
#include "messagelog/messagelog_text_window_entry.h"

#include <cstdint>
#include <cstdlib>

#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "core/math/vrx_math.h"
#include "messagelog/messagelog_log_reader.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_message_log.h"

namespace tenvo::messagelog {
namespace {

using vrx::ui::kFindWholeTree;

// Colours of the row, 0-255.
constexpr float kNameColor[3] = {119.0f, 113.0f, 56.0f};
constexpr float kShadowColor[3] = {156.0f, 146.0f, 136.0f};
constexpr float kDefaultTextColor[3] = {16.0f, 2.0f, 0.0f};
// The window is this much higher than its name and text (less kNoNameSaving without a name).
constexpr float kWindowMargin = 37.0f;
// A message without a name gets 34 instead of 37 on top of its text height.
constexpr float kNoNameSaving = 3.0f;
constexpr float kSeparatorAboveBottom = 6.0f;
// Where the text goes: kind 0 below the name or at the top, kind 1 beside the face.
constexpr float kMessageTextX = 111.0f;
constexpr float kMessageTextYWithName = 48.0f;
constexpr float kMessageTextYWithoutName = 14.0f;
constexpr float kActiveVoiceTextX = 223.0f;
// Active-voice texts of kLongTextLines or more lines take the small size.
constexpr uint32_t kLongTextLines = 3;
constexpr float kShortTextY = 33.0f;
constexpr int32_t kShortTextSpacing = 9;
constexpr uint32_t kShortTextSize = 26;
constexpr float kLongTextY = 18.0f;
constexpr int32_t kLongTextSpacing = 3;
constexpr uint32_t kLongTextSize = 23;
// The line count that active-voice metrics report, whatever the text really wrapped to.
constexpr uint32_t kActiveVoiceTextLines = 2;
// A box change smaller than this (squared) leaves the layout alone.
constexpr float kBoxChangeThreshold = 0.001f;
// Compared with a squared distance between colours scaled to 0-1. One step of 1/255 in a single
// channel gives about 0.000015, so even that counts as a change.
constexpr float kColorChangeThreshold = 1.1920929e-7f;

// Accepts a null parent, so lookups can be chained: if "play_voice" is missing, the searches for
// "play" and "icon" under it also give null.
vrx::ui::Item* FindRowItem(vrx::ui::Item* under, const char* name) {
  return under != nullptr ? under->Find(name, kFindWholeTree, false) : nullptr;
}

// The type hash is compared before the static_cast; an item with the right name but another type
// is treated as missing.
template <typename Kind>
Kind* FindRowItemOfKind(vrx::ui::Item* under, const char* name, uint32_t typeHash) {
  vrx::ui::Item* item = FindRowItem(under, name);
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<Kind*>(item) : nullptr;
}

void SetRowItemHidden(vrx::ui::Item* item, bool hidden) {
  if (item != nullptr) item->SetHidden(hidden);
}

// The text's place in the row, at once.
void PlaceRowTextAtOnce(vrx::ui::Item* item, float x, float y) {
  if (item != nullptr) item->translation.Set(vmath::Vector3(x, y, 0.0f));
}

// A new y at once, keeping x and z.
void PlaceRowItemYAtOnce(vrx::ui::Item* item, float y) {
  if (item == nullptr) return;
  const vmath::Vector3 at = item->translation.current;
  item->translation.Set(vmath::Vector3(at.x, y, at.z));
}

// LayOutRowText tests the relayout flag, so a setter that marks the text here gets it measured
// again even if the string stays the same.
void MarkRowTextForLayout(vrx::ui::Text* text) {
  text->relayout = true;
  text->dirty = true;
}

// The distance is taken against the old colour, so the comparison has to finish before the second
// loop overwrites it. The new colour is stored even when the change is too small to mark the text.
void SetRowShadowColor(vrx::ui::Text* text, const float (&rgb)[3]) {
  float distance = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float d = rgb[i] / 255.0f - text->shadowColor[i];
    distance += d * d;
  }
  if (distance > kColorChangeThreshold) MarkRowTextForLayout(text);
  for (int i = 0; i < 3; ++i) text->shadowColor[i] = rgb[i] / 255.0f;
}

void SetRowTextColor(vrx::ui::Text* text, const float (&rgb)[3]) {
  text->SetTextColor(rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f);
}

void SetRowRubyGap(vrx::ui::Text* text, float gap) {
  if (text->rubyLineGap != gap) MarkRowTextForLayout(text);
  text->rubyLineGap = gap;
}

// The threshold applies to the squared change: moving one side by 0.03 gives 0.0009 and marks
// nothing, while 0.04 gives 0.0016 and does.
void SetRowTextBox(vrx::ui::Text* text, float width, float height) {
  const float dw = width - text->width;
  const float dh = height - text->height;
  if (dw * dw + dh * dh > kBoxChangeThreshold) MarkRowTextForLayout(text);
  text->width = width;
  text->height = height;
}

void SetRowTextSize(vrx::ui::Text* text, uint32_t size, int32_t spacing) {
  if (text->fontSize != size || text->lineSpacing != spacing) MarkRowTextForLayout(text);
  text->fontSize = size;
  text->lineSpacing = spacing;
}

// The height the row gives a text of `lines` line records: that count plus its bounds' height.
float RowTextHeight(const vrx::ui::Text* text, uint32_t lines) {
  // Empty text counts as no height at all, not as one blank line. Otherwise two lines with bounds
  // from 10 to 70 give 2 + 60 = 62. The bounds are widened to 64 bits before the subtraction so
  // that it cannot overflow.
  if (text->letterTotal == 0) return 0.0f;
  const int64_t span = std::llabs(int64_t{text->textBounds[3]} - int64_t{text->textBounds[1]});
  return static_cast<float>(lines) + static_cast<float>(span);
}

// Sets the string and measures it now, also when only the item's settings changed.
void LayOutRowText(vrx::ui::Text* text, const char* string) {
  text->SetText(string);
  if (text->relayout) text->Relayout();
}

// Horizontal texture scroll picks the look: 1 is the normal icon, 0 the playing one. Only the icon
// is unhidden here; "play_voice" above it keeps its own hidden state.
void ShowRowVoiceIcon(vrx::ui::Sprite* icon, float scrollX) {
  if (icon == nullptr) return;
  icon->SetHidden(false);
  icon->textureScroll.Set(vrx::Vector2(scrollX, 0.0f));
}

}  // namespace

// Without a UI manager the root stays null, every lookup gives null, and the row can still be
// bound and cleared without showing anything.
TextWindow::Entry::Entry(const vrx::ui::Item* rowTemplate, int32_t newKind) : kind(newKind) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  root = ui != nullptr ? ui->CloneItem(rowTemplate, true) : nullptr;
  if (root != nullptr) root->SetHidden(false);
  window = FindRowItemOfKind<vrx::ui::Window>(root, "window", vrx::ui::kWindowTypeHash);
  separator = FindRowItem(root, "separate_line");
  SetRowItemHidden(separator, true);
  name = FindRowItemOfKind<vrx::ui::Text>(root, "name", vrx::ui::kTextTypeHash);
  text = FindRowItemOfKind<vrx::ui::Text>(root, "text", vrx::ui::kTextTypeHash);
  activeVoice = FindRowItem(root, "active_voice");
  face = FindRowItemOfKind<vrx::ui::Sprite>(activeVoice, "face", vrx::ui::kSpriteTypeHash);
  playVoice = FindRowItem(root, "play_voice");
  play = FindRowItem(playVoice, "play");
  icon = FindRowItemOfKind<vrx::ui::Sprite>(playVoice, "icon", vrx::ui::kSpriteTypeHash);
  // Gap, flag and colours are set before the first layout below, so that layout already uses them.
  PrepareTextItems(name, text);
  if (name != nullptr) LayOutRowText(name, "");
  if (text != nullptr) {
    LayOutRowText(text, "");
    // The template's box size is saved before Clear, which calls SetText: that writes the saved
    // size back into the item and would otherwise set a width of 0 or less.
    textBoxWidth = text->width;
    textBoxHeight = text->height;
  }
  SetRowItemHidden(activeVoice, kind != kKindActiveVoices);
  SetRowItemHidden(playVoice, true);
  Clear();
  focused = 0;
  ResetVoiceIcon();
}

// The other item pointers were found inside root's tree and are borrowed, so only root is deleted.
TextWindow::Entry::~Entry() { delete root; }

void TextWindow::Entry::PrepareTextItems(vrx::ui::Text* nameItem, vrx::ui::Text* textItem) {
  if (nameItem != nullptr) {
    SetRowRubyGap(nameItem, 0.0f);
    SetRowTextColor(nameItem, kNameColor);
    SetRowShadowColor(nameItem, kShadowColor);
  }
  if (textItem != nullptr) {
    SetRowRubyGap(textItem, 0.0f);
    // Marked only when the flag is newly set; preparing the same item again does not force a
    // layout for it.
    if ((textItem->textFlag & vrx::ui::Text::WhiteIcons) == 0) MarkRowTextForLayout(textItem);
    textItem->textFlag |= vrx::ui::Text::WhiteIcons;
    SetRowTextColor(textItem, kDefaultTextColor);
    SetRowShadowColor(textItem, kShadowColor);
  }
}

// Lays the string out first, because letter total and line records are only meaningful afterwards.
// Two lines give 2 * 33 = 66; an empty name gives height 0 and letter total 0, which SetText and
// WindowHeight read as "no name".
TextWindow::Entry::TextMetrics TextWindow::Entry::SetName(vrx::ui::Text* nameItem, const char* string) {
  TextMetrics metrics;
  if (nameItem == nullptr) return metrics;
  LayOutRowText(nameItem, string);
  metrics.letterTotal = nameItem->letterTotal;
  metrics.lineCount = nameItem->GetLineRecordCount();
  if (metrics.letterTotal != 0) metrics.height = static_cast<float>(metrics.lineCount) * kNameLineHeight;
  return metrics;
}

TextWindow::Entry::TextMetrics TextWindow::Entry::MeasureText(const vrx::ui::Text* textItem) {
  TextMetrics metrics;
  if (textItem == nullptr) return metrics;
  metrics.letterTotal = textItem->letterTotal;
  metrics.lineCount = textItem->GetLineRecordCount();
  metrics.height = RowTextHeight(textItem, metrics.lineCount);
  return metrics;
}

// For a message, a one-line name (33) and a text of height 62 give 33 + 62 + 37 = 132; without the
// name it is 62 + 37 - 3 = 96. An active-voice window is 143 whatever its texts measure. Changing
// a rule here changes both the rows and the positions computed through RowHeight.
float TextWindow::Entry::WindowHeight(int32_t lineKind, const TextMetrics& nameMetrics,
                                      const TextMetrics& textMetrics) {
  if (lineKind == kKindActiveVoices) return kActiveVoiceWindowHeight;
  const float height = nameMetrics.height + textMetrics.height + kWindowMargin;
  return nameMetrics.letterTotal == 0 ? height - kNoNameSaving : height;
}

// Passing -1 leaves the current binding as it is; Clear is what unbinds.
void TextWindow::Entry::SetLogIndex(int32_t index) {
  if (index == -1) return;
  if (root != nullptr) {
    root->SetHidden(false);
    root->alpha.Set(1.0f);
  }
  logIndex = index;
  // Everything the readers fill is reset first, because they can return early. A binding whose
  // record cannot be read then shows empty strings, no separator and no voice button instead of
  // the previous line's data.
  textScratch_.Resize(0);
  nameScratch_.Resize(0);
  faceName.Resize(0);
  chrId = kNoChara;
  uint32_t color = 0;
  bool separated = false;
  int32_t voice = 0;
  activeVoiceKey = 0;
  activeVoiceLine = 0;
  if (kind == kKindMessages) {
    ReadMessage(index, &color, &separated, &voice);
  } else {
    ReadActiveVoice(index, &separated, &voice);
  }
  // The order matters: SetText places the text by nameMetrics, LayoutWindow needs both metrics,
  // and SetVoice centres its button on the window height just computed.
  nameMetrics = SetName(name, nameScratch_.CStr());
  SetText(textScratch_.CStr(), color);
  LayoutWindow();
  SetRowItemHidden(separator, !separated);
  SetVoice(voice);
}

// The index names the message's last ring entry. When its flag says it continues others, the
// earlier pieces are counted and joined into one text, while name, colour, voice and separator
// come from this entry alone. An index outside the ring leaves the reset values in place.
void TextWindow::Entry::ReadMessage(int32_t index, uint32_t* color, bool* separated, int32_t* voice) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || index < 0 || static_cast<uint32_t>(index) >= savedata::kMessageLogEntryCount) return;
  const savedata::MessageLogEntry* ring = save->messageLog;
  const savedata::MessageLogEntry& entry = ring[index];
  const auto at = static_cast<uint32_t>(index);
  const uint32_t continuations = (entry.flags & savedata::kMessageLogContinues) != 0
                                     ? CountContinuations(ring, at, savedata::kMessageLogEntryCount)
                                     : 0;
  JoinMessageText(ring, at, continuations, savedata::kMessageLogEntryCount, &textScratch_);
  CopyBounded(entry.name, sizeof entry.name, &nameScratch_);
  *separated = (entry.flags & savedata::kMessageLogConversationEnd) != 0;
  *color = entry.color;
  *voice = entry.voiceId;
}

void TextWindow::Entry::ReadActiveVoice(int32_t index, bool* separated, int32_t* voice) {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr) return;
  const savedata::ActiveVoiceRecord& record = save->GetActiveVoiceRecord(static_cast<uint32_t>(index));
  ActiveVoiceLine line;
  const bool found = FindActiveVoiceLine(record.key, record.line, &line);
  CopyBounded(line.text, SIZE_MAX, &textScratch_);
  chrId = line.chrId;
  *voice = line.voiceId;
  // The face name found for the line wins; the one saved in the record is used when the line was
  // not found or names no face.
  if (found && line.faceName[0] != '\0') {
    CopyBounded(line.faceName, SIZE_MAX, &faceName);
  } else {
    CopyBounded(record.faceName, sizeof record.faceName, &faceName);
  }
  // Without a character the face name is dropped, even if the record carried one.
  if (chrId == kNoChara) faceName.Resize(0);
  if (index == 0) {
    // The newest record ends its voice when the voice's last line has been shown.
    const int32_t lastLine = CountActiveVoiceLines(record.key) - 1;
    for (uint32_t i = 0; i < savedata::kActiveVoiceRecordCount && !*separated; ++i) {
      const savedata::ActiveVoiceRecord& other = save->GetActiveVoiceRecord(i);
      *separated = other.key == record.key && other.line == lastLine;
    }
  } else {
    *separated = save->GetActiveVoiceRecord(static_cast<uint32_t>(index - 1)).key != record.key;
  }
  activeVoiceKey = record.key;
  activeVoiceLine = record.line;
}

// Needs nameMetrics of the same binding. Resets the box, lays out, places, measures and colours
// the text; for active voices it then picks the font size from the number of lines.
void TextWindow::Entry::SetText(const char* string, uint32_t color) {
  if (text == nullptr) {
    textMetrics = TextMetrics{};
    return;
  }
  // The width is derived from the saved template width, not the item's current one, so repeated
  // bindings do not take the face's 112 off again and again.
  SetRowTextBox(text, kind == kKindActiveVoices ? textBoxWidth - kFaceWidth : textBoxWidth, textBoxHeight);
  LayOutRowText(text, string);
  if (kind == kKindActiveVoices) {
    PlaceRowTextAtOnce(text, kActiveVoiceTextX, kShortTextY);
  } else {
    const bool named = nameMetrics.letterTotal != 0;
    PlaceRowTextAtOnce(text, kMessageTextX, named ? kMessageTextYWithName : kMessageTextYWithoutName);
  }
  textMetrics = MeasureText(text);
  if (kind == kKindActiveVoices) {
    textMetrics.lineCount = kActiveVoiceTextLines;
    textMetrics.height = RowTextHeight(text, kActiveVoiceTextLines);
  }
  // Colour 0 means "use the default", so a stored 0 does not come out as black. Otherwise the
  // bytes are red, green and blue from the high end: 0x00FF8000 gives 255, 128, 0.
  if (color == 0) {
    SetRowTextColor(text, kDefaultTextColor);
  } else {
    const float rgb[3] = {static_cast<float>((color >> 16) & 0xFFu), static_cast<float>((color >> 8) & 0xFFu),
                          static_cast<float>(color & 0xFFu)};
    SetRowTextColor(text, rgb);
  }
  if (kind == kKindActiveVoices) {
    // Asks the item itself, since textMetrics.lineCount was just overwritten with 2. Two lines
    // keep size 26 at y 33; three or more take size 23 at y 18. The window height does not depend
    // on this choice, being fixed for active voices.
    const bool longText = text->GetLineRecordCount() >= kLongTextLines;
    SetRowTextSize(text, longText ? kLongTextSize : kShortTextSize, longText ? kLongTextSpacing : kShortTextSpacing);
    PlaceRowTextAtOnce(text, kActiveVoiceTextX, longText ? kLongTextY : kShortTextY);
  }
}

// The separator hangs from the window's lower edge: a height of 132 puts it at y 126.
void TextWindow::Entry::LayoutWindow() {
  windowHeight = WindowHeight(kind, nameMetrics, textMetrics);
  if (window != nullptr) window->height = windowHeight;
  PlaceRowItemYAtOnce(separator, windowHeight - kSeparatorAboveBottom);
}

// Voice 0 means no voice and hides the whole button. Otherwise "play" starts hidden even on a
// focused row, so Focus has to come after the binding, as FocusLine does it.
void TextWindow::Entry::SetVoice(int32_t newVoiceId) {
  voiceId = newVoiceId;
  if (voiceId == 0) {
    SetRowItemHidden(playVoice, true);
    return;
  }
  SetRowItemHidden(playVoice, false);
  // Half the window height, for example 71.5 in an active-voice row of 143.
  PlaceRowItemYAtOnce(playVoice, windowHeight * 0.5f);
  SetRowItemHidden(play, true);
  ShowRowVoiceIcon(icon, 1.0f);
}

// The flag is set for rows without a voice too; only the "play" item depends on there being one.
void TextWindow::Entry::Focus() {
  focused = 1;
  if (voiceId != 0) SetRowItemHidden(play, false);
}

void TextWindow::Entry::Unfocus() {
  focused = 0;
  if (voiceId != 0) SetRowItemHidden(play, true);
}

void TextWindow::Entry::ResetVoiceIcon() { ShowRowVoiceIcon(icon, 1.0f); }

void TextWindow::Entry::ShowVoicePlaying() { ShowRowVoiceIcon(icon, 0.0f); }

void TextWindow::Entry::ClearFace() {
  if (face != nullptr) face->ClearTexture();
}

// The index -1 makes the row count as unbound, and pointer hover in HandleInput skips it. The
// focused flag is not touched, so the constructor zeroes it separately.
void TextWindow::Entry::Clear() {
  if (root != nullptr) {
    root->SetHidden(true);
    root->alpha.Set(0.0f);
  }
  logIndex = -1;
  LayoutWindow();
  // The name is emptied before the text, because SetText reads nameMetrics to choose the text's y.
  nameMetrics = SetName(name, "");
  SetText("", 0);
  SetRowItemHidden(separator, true);
  chrId = kNoChara;
  voiceId = 0;
  activeVoiceKey = 0;
  SetRowItemHidden(playVoice, true);
}

}  // namespace tenvo::messagelog
