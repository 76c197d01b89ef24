// The play journal writes what a reader sees of a text: the game's and the framework's tags are
// left out, a "<" that no ">" closes stays, and the result is cut to its buffer.
#include "application/journal/application_play_journal.h"

#include <gtest/gtest.h>

#include <string>

namespace application_play_journal_test {
namespace {

TEST(PlayJournalTest, TagsAreLeftOutOfTheTextsItWrites) {
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"<KL><E3>So you made it.", "So you made it."},
      {"<P3><#E[0]>Mind the beetles.", "Mind the beetles."},
      {"<kR><Es5>We came.<T>", "We came."},
      {"<#f123>Listen well:\nthe old tree.", "Listen well:\nthe old tree."},
      {"<C0><I12></C><C5>Salve</C> x2", "Salve x2"},
      {"3 < 4", "3 < 4"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char out[64];
    tenvo::PlayJournal::StripTags(c.text, out, sizeof out);
    EXPECT_STREQ(out, c.plain) << c.text;
  }
  char small[6];
  tenvo::PlayJournal::StripTags("<KL>Hello there", small, sizeof small);
  EXPECT_STREQ(small, "Hello");
  tenvo::PlayJournal::StripTags(nullptr, small, sizeof small);
  EXPECT_STREQ(small, "");
}

}  // namespace
}  // namespace application_play_journal_test
