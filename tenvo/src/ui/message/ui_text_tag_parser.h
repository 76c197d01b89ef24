// The game's dialogue tags inside message texts: face expressions of the speaker, emotion
// markers, the face portrait's side and the balloon's position and tail. The text item hands every
// tag it does not know to a parser; the message windows derive from this one and give the hooks a
// body, and the UI manager installs a plain one as the framework's default, which consumes the
// game's tags without effect.
#pragma once

#include <cstdint>

#include "core/ui/ui_text.h"

namespace tenvo::ui {

class TextTagParser : public vrx::ui::TextTagParser {
 public:
  // Emotion flags SetEmotion receives: "Es" tags and plain "E" tags.
  static constexpr int32_t kEmotionFlagsStrong = 6;
  static constexpr int32_t kEmotionFlagsPlain = 4;
  // Numbers in tags are read up to this many decimal digits.
  static constexpr int32_t kMaxNumberDigits = 9;

  // `tag` is the first character after "<"; the answer is the position after what the tag
  // consumed (`tag` itself when it is not a game tag). `replay` is set while the text item lays
  // the text out again: emotion markers are then consumed without being stored again.
  const char* Parse(const char* tag, const char* sameTag, bool replay) override;

  // Head tags at "#" (B, E, G, H, L, M, P, S, e, g, l); consumed without effect here.
  virtual const char* ParseFaceTags(const char* text);
  // The three code characters of a "#f" face command, at `text`; skipped here.
  virtual const char* ParseFaceCommand(const char* text);
  // Side 0 left, 1 right.
  virtual void OnFaceTag(int32_t side) { static_cast<void>(side); }
  virtual void OnAutoFaceTag(int32_t side) { static_cast<void>(side); }
  virtual void SetEmotion(int32_t id, int32_t flags) {
    static_cast<void>(id);
    static_cast<void>(flags);
  }
  virtual void SetBalloonPosition(int32_t value) { static_cast<void>(value); }
  virtual void HideTail() {}

  // Reads at most kMaxNumberDigits decimal digits at `text` into `value`; the answer is the
  // position after the digits read, null when there is no digit.
  static const char* ReadNumber(const char* text, int32_t* value);
};

}  // namespace tenvo::ui
