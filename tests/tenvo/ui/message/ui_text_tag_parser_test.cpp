// The game's dialogue tags: what each tag body calls and how much of it is consumed, the replay
// pass, numbers of more than nine digits, and the message windows keeping the emotion marker.
#include "ui/message/ui_text_tag_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ui/message/ui_message.h"

namespace ui_text_tag_parser_test {
namespace {

// Writes every hook call into a line.
class RecordingParser : public tenvo::ui::TextTagParser {
 public:
  void OnFaceTag(int32_t side) override { Add("face", side); }
  void OnAutoFaceTag(int32_t side) override { Add("autoface", side); }
  void SetEmotion(int32_t id, int32_t flags) override { Add("emotion", id, flags); }
  void SetBalloonPosition(int32_t value) override { Add("position", value); }
  void HideTail() override { Add("tail"); }
  const char* ParseFaceTags(const char* text) override {
    Add("head");
    return TextTagParser::ParseFaceTags(text);
  }

  std::string calls;

 private:
  void Add(const char* name) { calls += std::string(calls.empty() ? "" : " ") + name; }
  void Add(const char* name, int32_t a) { Add((std::string(name) + "(" + std::to_string(a) + ")").c_str()); }
  void Add(const char* name, int32_t a, int32_t b) {
    Add((std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")").c_str());
  }
};

struct TagCase {
  const char* body;  // the text after "<"
  bool replay;
  size_t consumed;
  const char* calls;
};

TEST(TextTagParserTest, EachTagCallsItsHooksAndConsumesItsCharacters) {
  const TagCase cases[] = {
      {"KR>", false, 2, "face(1)"},
      {"K>", false, 1, "face(0)"},
      {"KL7>", false, 3, "face(0) position(7)"},
      {"kL3>", false, 3, "autoface(0) position(3)"},
      {"kR>", false, 2, "autoface(1)"},
      {"P5>", false, 2, "position(5)"},
      {"P05>", false, 3, "position(5)"},
      {"P>", false, 1, ""},
      {"T>", false, 1, "tail"},
      {"Es12>", false, 4, "emotion(12,6)"},
      {"E12>", false, 3, "emotion(12,4)"},
      {"E0>", false, 2, "emotion(0,4)"},
      {"E>", false, 0, ""},
      {"Es>", false, 0, ""},
      {"Es12>", true, 4, ""},
      {"E12>", true, 3, ""},
      // Other letters stay for the text item to report.
      {"#x>", false, 0, ""},
      {"#>", false, 0, ""},
      {"Q5>", false, 0, ""},
      {"", false, 0, ""},
      // A face command without a speaker skips its three code characters, never the end.
      {"#fabc>", false, 5, ""},
      {"#fa", false, 3, ""},
      // Head tags are consumed through the framework's reader.
      {"#B_1#E[abc]>", false, 11, "head"},
      {"#l_x>", false, 4, "head"},
      // Nine digits at most: the tenth stays (the text item then reports the tag unclosed).
      {"P1234567890>", false, 10, "position(123456789)"},
  };
  for (const TagCase& c : cases) {
    RecordingParser parser;
    const char* end = parser.Parse(c.body, c.body, c.replay);
    ASSERT_NE(end, nullptr) << c.body;
    EXPECT_EQ(static_cast<size_t>(end - c.body), c.consumed) << c.body;
    EXPECT_EQ(parser.calls, c.calls) << c.body;
    EXPECT_LE(static_cast<size_t>(end - c.body), std::strlen(c.body)) << c.body;
  }
}

TEST(TextTagParserTest, ThePlainParserConsumesGameTagsAndTheWindowsKeepTheEmotionMarker) {
  tenvo::ui::TextTagParser plain;
  const char* tag = "Es3>";
  EXPECT_EQ(plain.Parse(tag, tag, false), tag + 3);

  tenvo::ui::Message message;
  tenvo::ui::Popup popup(nullptr);
  EXPECT_EQ(message.pendingEmotion, -1);
  for (tenvo::ui::MessageBase* window : {static_cast<tenvo::ui::MessageBase*>(&message),
                                         static_cast<tenvo::ui::MessageBase*>(&popup)}) {
    const char* strong = "Es21>";
    EXPECT_EQ(window->Parse(strong, strong, false), strong + 4);
    EXPECT_EQ(window->pendingEmotion, 21);
    EXPECT_EQ(window->pendingEmotionFlags, 6);
    // The replay pass does not store the marker again.
    const char* other = "E8>";
    window->Parse(other, other, true);
    EXPECT_EQ(window->pendingEmotion, 21);
    window->Parse(other, other, false);
    EXPECT_EQ(window->pendingEmotion, 8);
    EXPECT_EQ(window->pendingEmotionFlags, 4);
  }
}

}  // namespace
}  // namespace ui_text_tag_parser_test
