/*
 * Works through one tag at a time: Parse branches on the tag's first character, reads an optional
 * number with ReadNumber, passes the result to the virtual hooks and answers where the text goes
 * on. The answer carries the verdict, since a pointer equal to `tag` means nothing was recognised,
 * so each branch that accepts a tag must move past at least one character. Nothing is kept between
 * calls.
 */
#include "ui/message/ui_text_tag_parser.h"

#include <cstring>

namespace tenvo::ui {
namespace {

constexpr int32_t kSideLeft = 0;
constexpr int32_t kSideRight = 1;
constexpr uint32_t kFaceCommandLength = 3;
constexpr const char kHeadTagLetters[] = "BEGHLMPSegl";

// strchr also finds the terminating zero, so without the first test a "#" at the end of the text
// would pass as a head tag.
bool IsHeadTagLetter(char letter) { return letter != '\0' && std::strchr(kHeadTagLetters, letter) != nullptr; }

}  // namespace

const char* TextTagParser::ReadNumber(const char* text, int32_t* value) {
  int32_t result = 0;
  int32_t digits = 0;
  // Nine digits always fit an int32; a longer number stops here and the text item reports the
  // tag as unclosed.
  while (digits < kMaxNumberDigits && text[digits] >= '0' && text[digits] <= '9') {
    result = result * 10 + (text[digits] - '0');
    ++digits;
  }
  // Without a digit `value` stays untouched, so callers must test the answer before using it.
  if (digits == 0) return nullptr;
  *value = result;
  return text + digits;
}

const char* TextTagParser::Parse(const char* tag, const char*, bool replay) {
  if (tag == nullptr) return tag;
  int32_t value = 0;
  switch (tag[0]) {
    case '#':
      if (IsHeadTagLetter(tag[1])) return ParseFaceTags(tag);
      if (tag[1] == 'f') return ParseFaceCommand(tag + 2);
      return tag;
    case 'K':
    case 'k': {
      const char* at = tag + 1;
      int32_t side = kSideLeft;
      if (*at == 'L' || *at == 'R') {
        side = *at == 'R' ? kSideRight : kSideLeft;
        ++at;
      }
      if (tag[0] == 'K') {
        OnFaceTag(side);
      } else {
        OnAutoFaceTag(side);
      }
      // The number is optional here: "KR3" calls OnFaceTag(1) and then SetBalloonPosition(3),
      // while "KR" only sets the side.
      if (const char* after = ReadNumber(at, &value)) {
        SetBalloonPosition(value);
        at = after;
      }
      return at;
    }
    case 'P': {
      const char* after = ReadNumber(tag + 1, &value);
      if (after == nullptr) return tag + 1;
      SetBalloonPosition(value);
      return after;
    }
    case 'T':
      HideTail();
      return tag + 1;
    case 'E': {
      const bool strong = tag[1] == 's';
      const char* after = ReadNumber(tag + (strong ? 2 : 1), &value);
      // An emotion needs its number: "Es12" gives SetEmotion(12, 6), but "Es" alone is handed back
      // as unrecognised.
      if (after == nullptr) return tag;
      if (!replay) SetEmotion(value, strong ? kEmotionFlagsStrong : kEmotionFlagsPlain);
      return after;
    }
    default:
      return tag;
  }
}

const char* TextTagParser::ParseFaceTags(const char* text) { return ParseHeadTags(text, {}); }

const char* TextTagParser::ParseFaceCommand(const char* text) {
  // Never past the end of the string.
  uint32_t skipped = 0;
  while (skipped < kFaceCommandLength && text[skipped] != '\0') ++skipped;
  return text + skipped;
}

}  // namespace tenvo::ui
