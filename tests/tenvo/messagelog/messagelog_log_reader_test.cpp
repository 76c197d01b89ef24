// How the pages read the save data: the lines a ring lists, the continuation walk and its bound,
// joined texts read within their entries, and active-voice rows whose arrays lie outside the table.
#include "messagelog/messagelog_log_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "savedata/savedata_message_log.h"
#include "tenvo/support/ui/messagelog_fixture.h"

namespace messagelog_log_reader_test {
namespace {

using tenvo::savedata::kMessageLogContinues;
using tenvo::savedata::kMessageLogEntryCount;
using tenvo::savedata::kMessageLogNewest;
using tenvo::savedata::kMessageLogOlder;
using tenvo::savedata::MessageLogEntry;

// A ring whose first `older` entries are flagged older, then `tail` flags from there on.
std::unique_ptr<MessageLogEntry[]> Ring(uint32_t older, const std::vector<uint32_t>& tail) {
  // The caller keeps older + tail.size() within kMessageLogEntryCount: the loop over older stops
  // at the ring's end, but the tail writes do not check it. Entries after the tail stay all zero,
  // which the readers take as unused.
  auto ring = std::make_unique<MessageLogEntry[]>(kMessageLogEntryCount);
  std::memset(ring.get(), 0, sizeof(MessageLogEntry) * kMessageLogEntryCount);
  for (uint32_t i = 0; i < older && i < kMessageLogEntryCount; ++i) ring[i].flags = kMessageLogOlder;
  for (uint32_t i = 0; i < tail.size(); ++i) ring[older + i].flags = tail[i];
  return ring;
}

// The entry after the newest one decides the count. With the newest at 5 and entry 6 unused, the
// log has 5 + 1 = 6 lines; with the newest at 9 and entry 10 flagged older, the ring has wrapped
// and all 1600 entries count. Without a newest flag, the first unused entry ends the count, as in
// the last case, which gives 4.
TEST(MessageLogLinesTest, TheRingListsItsUsedEntriesOrAllOnceWrapped) {
  const struct {
    const char* what;
    uint32_t older;
    std::vector<uint32_t> tail;
    uint32_t lines;
  } cases[] = {
      {"empty", 0, {}, 0},
      {"one entry", 0, {kMessageLogNewest}, 1},
      {"six entries", 5, {kMessageLogNewest}, 6},
      {"newest then the older ones of a wrapped ring", 9, {kMessageLogNewest, kMessageLogOlder}, 1600},
      {"newest at the ring's last entry", kMessageLogEntryCount - 1, {kMessageLogNewest}, 1600},
      {"every entry older, none newest", kMessageLogEntryCount, {}, 1600},
      {"a used entry without flags after older ones", 4, {}, 4},
  };
  for (const auto& c : cases) {
    // The temporary ring lives until the end of the full expression, so the raw pointer stays
    // valid during the call.
    EXPECT_EQ(tenvo::messagelog::CountMessageLogLines(Ring(c.older, c.tail).get()), c.lines) << c.what;
  }
  // With no entry flagged newest the search falls back to index 0.
  EXPECT_EQ(tenvo::messagelog::FindNewestEntry(Ring(kMessageLogEntryCount, {}).get()), 0u);
  EXPECT_EQ(tenvo::messagelog::FindNewestEntry(Ring(5, {kMessageLogNewest}).get()), 5u);
}

TEST(MessageLogLinesTest, AContinuationWalkStopsShortOfGoingRoundAndJoinsWithinEachEntry) {
  auto ring = Ring(0, {});
  for (uint32_t i = 0; i < kMessageLogEntryCount; ++i) {
    ring[i].flags = kMessageLogContinues;
    // With no terminator in the array, a join that looked for one would run on into the next
    // entry.
    std::memset(ring[i].text, 'a' + static_cast<int>(i % 26), sizeof ring[i].text);  // no NUL
  }
  // Every entry continues the one before it, so only the bound ends the walk: a limit of n lines,
  // the starting one included, allows n - 1 steps back.
  EXPECT_EQ(tenvo::messagelog::CountContinuations(ring.get(), 7, kMessageLogEntryCount), kMessageLogEntryCount - 1);
  EXPECT_EQ(tenvo::messagelog::CountContinuations(ring.get(), 7, 10), 9u);
  vrx::String joined;
  // Two steps back from entry 1 cross the ring's start to entry 1599, whose letter is 'a' + 13,
  // and the text is joined oldest first.
  tenvo::messagelog::JoinMessageText(ring.get(), 1, 2, kMessageLogEntryCount, &joined);
  // Entries 1599, 0 and 1, each its whole 288 bytes.
  EXPECT_EQ(std::string(joined.CStr()),
            std::string(288, 'a' + 1599 % 26) + std::string(288, 'a') + std::string(288, 'b'));
  // Entries 2 and 1 still carry the flag and entry 0 does not, so the walk counts two and stops
  // there.
  ring[0].flags = 0;
  ring[1].flags = kMessageLogContinues;
  EXPECT_EQ(tenvo::messagelog::CountContinuations(ring.get(), 2, kMessageLogEntryCount), 2u);
}

class ActiveVoiceRowTest : public messagelog_fixture::MessageLogFixture {};

TEST_F(ActiveVoiceRowTest, RowFieldsAreReadWhenThereAndArraysOutsideTheTableAreNone) {
  table_test::Row outside = messagelog_fixture::VoiceRow(8, {}, "", {}, "far");
  // The strings give both arrays a real place in the table, while the counts at 16 and 104 reach
  // far past its end.
  outside.Str(8, "ab").U32(16, 0x7FFFFFFF).Str(96, "cd").U32(104, 0x7FFFFFFF);
  LoadActiveVoices({messagelog_fixture::VoiceRow(5, {3, 4}, "avf_rean", {77, 78}, "hello"),
                    messagelog_fixture::VoiceRow(5, {}, "", {}, ""), outside});
  tenvo::messagelog::ActiveVoiceLine line;
  ASSERT_TRUE(tenvo::messagelog::FindActiveVoiceLine(5, 0, &line));
  EXPECT_STREQ(line.text, "hello");
  EXPECT_STREQ(line.faceName, "avf_rean");
  // Of several characters or voices in a row, the first is reported: 3 of {3, 4} and 77 of {77,
  // 78}.
  EXPECT_EQ(line.chrId, 3u);
  EXPECT_EQ(line.voiceId, 77);
  // The second argument picks among rows sharing an id. The same line object is reused, so 0xFFFF
  // and 0 also show that the 3 and 77 of the previous call are overwritten.
  ASSERT_TRUE(tenvo::messagelog::FindActiveVoiceLine(5, 1, &line));
  EXPECT_STREQ(line.text, "");
  EXPECT_EQ(line.chrId, 0xFFFFu);
  EXPECT_EQ(line.voiceId, 0);
  ASSERT_TRUE(tenvo::messagelog::FindActiveVoiceLine(8, 0, &line));
  EXPECT_STREQ(line.text, "far");
  EXPECT_EQ(line.chrId, 0xFFFFu);
  EXPECT_EQ(line.voiceId, 0);
  EXPECT_FALSE(tenvo::messagelog::FindActiveVoiceLine(5, 2, &line));
  EXPECT_EQ(tenvo::messagelog::CountActiveVoiceLines(5), 2);
  EXPECT_EQ(tenvo::messagelog::CountActiveVoiceLines(9), 0);
}

}  // namespace
}  // namespace messagelog_log_reader_test
