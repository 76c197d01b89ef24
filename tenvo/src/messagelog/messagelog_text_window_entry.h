// One row of a message log page: a copy of the template's "item_template" that shows one line of
// the log. Binding it to a line (SetLogIndex) reads the save data's record again and lays the row
// out: speaker name, text, separator under the last message of a conversation, voice button and,
// on the active-voice page, the face. The window measures every line with the same height rules
// (RowHeight) before any row shows it.
#pragma once

#include <cstdint>

#include "core/text/vrx_string.h"
#include "messagelog/messagelog_text_window.h"

namespace vrx::ui {
class Item;
class Sprite;
class Text;
class Window;
}  // namespace vrx::ui

namespace tenvo::messagelog {

class TextWindow::Entry {
 public:
  static constexpr uint32_t kNoChara = 0xFFFF;
  // Kind 1: the window's height, and the room the face takes from the text box.
  static constexpr float kActiveVoiceWindowHeight = 143.0f;
  static constexpr float kFaceWidth = 112.0f;
  // The height of a line of the speaker's name.
  static constexpr float kNameLineHeight = 33.0f;
  // The row is this much higher than its window.
  static constexpr float kRowGap = 5.0f;

  // What a text item laid out: its letter total, the records of its line table and the height the
  // row gives it.
  struct TextMetrics {
    uint32_t letterTotal = 0;
    uint32_t lineCount = 0;
    float height = 0.0f;
  };

  // A shown copy of the template (materials rebuilt), cleared. The row owns its root.
  Entry(const vrx::ui::Item* rowTemplate, int32_t kind);
  ~Entry();
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  // Binds the row to ring entry `index` (kind 0) or history record `index` (kind 1) and lays it
  // out; -1 does nothing.
  void SetLogIndex(int32_t index);
  // Unbinds: hidden, empty, free.
  void Clear();
  void Focus();
  void Unfocus();
  void SetVoice(int32_t voiceId);
  // The voice icon's normal look.
  void ResetVoiceIcon();
  // The playing look of the voice icon.
  void ShowVoicePlaying();
  void ClearFace();
  // The window's height for the laid-out name and text, and the separator under it.
  void LayoutWindow();
  // Lays the text out in the text box, placed and coloured (0x00RRGGBB, 0 the default colour).
  void SetText(const char* text, uint32_t color);

  // The text item set-up rows give their "name" and "text" items; the window gives it to the
  // template's items before it measures with them.
  static void PrepareTextItems(vrx::ui::Text* name, vrx::ui::Text* text);
  // Sets the name's string and measures it: height kNameLineHeight per line.
  static TextMetrics SetName(vrx::ui::Text* name, const char* string);
  // The text's measure: its line count plus the height of its bounds.
  static TextMetrics MeasureText(const vrx::ui::Text* text);
  // The window's height for a line of this kind, and the row's (kRowGap more).
  static float WindowHeight(int32_t kind, const TextMetrics& name, const TextMetrics& text);
  static float RowHeight(int32_t kind, const TextMetrics& name, const TextMetrics& text) {
    return WindowHeight(kind, name, text) + kRowGap;
  }

  vrx::ui::Item* root = nullptr;  // owned
  vrx::ui::Window* window = nullptr;
  vrx::ui::Text* name = nullptr;
  vrx::ui::Text* text = nullptr;
  vrx::ui::Item* activeVoice = nullptr;
  vrx::ui::Sprite* face = nullptr;
  vrx::ui::Item* playVoice = nullptr;
  vrx::ui::Item* play = nullptr;
  vrx::ui::Sprite* icon = nullptr;
  vrx::ui::Item* separator = nullptr;
  int32_t logIndex = -1;
  uint32_t chrId = kNoChara;
  int32_t voiceId = 0;
  int32_t activeVoiceKey = 0;
  int32_t activeVoiceLine = 0;
  TextMetrics nameMetrics;
  TextMetrics textMetrics;
  // The window's height as last laid out.
  float windowHeight = 0.0f;
  vrx::String faceName;
  int32_t kind = kKindMessages;
  uint8_t focused = 0;
  float textBoxWidth = 0.0f;
  float textBoxHeight = 0.0f;

 private:
  // Read the bound line into the scratch strings and the values SetLogIndex lays out.
  void ReadMessage(int32_t index, uint32_t* color, bool* separated, int32_t* voice);
  void ReadActiveVoice(int32_t index, bool* separated, int32_t* voice);

  // The text and name of the bound line; kept, so that binding reuses their storage.
  vrx::String textScratch_;
  vrx::String nameScratch_;
};

}  // namespace tenvo::messagelog
