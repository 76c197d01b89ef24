// The save data's message ring and active-voice history: messages split into entries of whole
// characters with their newest, older and continuation flags, the wrap at the ring's end, the
// conversation end, the history's shift and bounds, and the page the field opens the log at.
#include "savedata/savedata_message_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "support/output_capture.h"

namespace savedata_message_log_test {
namespace {

using tenvo::savedata::kMessageLogConversationEnd;
using tenvo::savedata::kMessageLogContinues;
using tenvo::savedata::kMessageLogEntryCount;
using tenvo::savedata::kMessageLogNewest;
using tenvo::savedata::kMessageLogOlder;
using tenvo::savedata::Manager;

// "あ" in UTF-8.
const std::string kWide = "\xE3\x81\x82";

std::string Repeat(const std::string& part, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += part;
  return text;
}

class MessageLogTest : public ::testing::Test {
 protected:
  std::string Text(uint32_t index) const {
    return std::string(save_->messageLog[index].text, strnlen(save_->messageLog[index].text, 288));
  }

  std::unique_ptr<Manager> save_ = std::make_unique<Manager>();
  test::OutputCapture capture_;
};

TEST_F(MessageLogTest, ALongMessageFillsEntriesOfWholeCharactersChainedAsContinuations) {
  const struct {
    std::string text;
    std::vector<std::string> chunks;
  } cases[] = {
      {std::string(600, 'a'), {std::string(286, 'a'), std::string(286, 'a'), std::string(28, 'a')}},
      // 95 three-byte characters fit in 286 bytes; the 96th goes to the next entry whole.
      {Repeat(kWide, 100), {Repeat(kWide, 95), Repeat(kWide, 5)}},
      {std::string(286, 'b'), {std::string(286, 'b')}},
      // An empty line is still logged, with its voice.
      {"", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    save_ = std::make_unique<Manager>();
    save_->AddMessageLog(c.text.c_str(), "Rean", 77, 0x102030);
    const uint32_t count = static_cast<uint32_t>(c.chunks.size());
    ASSERT_EQ(save_->FindNewestMessageLogEntry(), static_cast<int32_t>(count - 1));
    for (uint32_t i = 0; i < count; ++i) {
      const tenvo::savedata::MessageLogEntry& entry = save_->messageLog[i];
      EXPECT_EQ(Text(i), c.chunks[i]) << i;
      EXPECT_STREQ(entry.name, "Rean");
      EXPECT_EQ(entry.voiceId, 77);
      EXPECT_EQ(entry.color, 0x102030u);
      // Written as 2 (first) or 10; the entry before each turns its bit 1 into bit 0.
      const uint32_t written = i == 0 ? kMessageLogNewest : kMessageLogNewest | kMessageLogContinues;
      EXPECT_EQ(entry.flags, i + 1 == count ? written : (written & ~kMessageLogNewest) | kMessageLogOlder) << i;
    }
    EXPECT_EQ(save_->messageLog[count].flags, 0u);
  }
  // The 600-byte message as the pages read it: flags 1, 9 and 10.
  save_ = std::make_unique<Manager>();
  save_->AddMessageLog(std::string(600, 'a').c_str(), nullptr, 0, 0);
  EXPECT_EQ(save_->messageLog[0].flags, 1u);
  EXPECT_EQ(save_->messageLog[1].flags, 9u);
  EXPECT_EQ(save_->messageLog[2].flags, 10u);
  EXPECT_STREQ(save_->messageLog[0].name, "");
}

TEST_F(MessageLogTest, NamesAreCutOnAWholeCharacterWithinTheirEntry) {
  const struct {
    std::string name;
    std::string kept;
  } cases[] = {
      {std::string(200, 'n'), std::string(95, 'n')},
      {Repeat(kWide, 40), Repeat(kWide, 31)},  // 93 bytes: a 32nd character would end at 96
      {"Rean", "Rean"},
  };
  for (const auto& c : cases) {
    save_->AddMessageLog("x", c.name.c_str(), 0, 0);
    const int32_t newest = save_->FindNewestMessageLogEntry();
    EXPECT_STREQ(save_->messageLog[newest].name, c.kept.c_str());
  }
}

TEST_F(MessageLogTest, TheRingWrapsAndAMessageOverTheStartOfAnOlderOneLeavesItsRestUnchained) {
  // An older message of three entries at 0-2, then lines up to the ring's end.
  save_->AddMessageLog(std::string(600, 'o').c_str(), nullptr, 0, 0);
  for (uint32_t i = 3; i < kMessageLogEntryCount; ++i) save_->AddMessageLog("x", nullptr, 0, 0);
  EXPECT_EQ(save_->FindNewestMessageLogEntry(), static_cast<int32_t>(kMessageLogEntryCount - 1));
  save_->AddMessageLog("new", nullptr, 0, 0);
  EXPECT_EQ(save_->FindNewestMessageLogEntry(), 0);
  EXPECT_EQ(save_->messageLog[0].flags, kMessageLogNewest);
  EXPECT_EQ(save_->messageLog[kMessageLogEntryCount - 1].flags, kMessageLogOlder);
  // What is left of the older message no longer continues the newest entry.
  EXPECT_EQ(save_->messageLog[1].flags, kMessageLogOlder);
  EXPECT_EQ(save_->messageLog[2].flags, kMessageLogOlder | kMessageLogContinues);
  EXPECT_EQ(capture_.StandardOutput().find("最新ログデータ"), std::string::npos);

  // A second newest entry in the slot after the newest is reported, and each line of the message
  // is dropped: both entries stay as they were.
  save_->messageLog[1].flags = kMessageLogNewest;
  const std::string second = Text(1);
  capture_.Clear();
  save_->AddMessageLog(std::string(300, 'g').c_str(), nullptr, 0, 0);
  const std::string log = capture_.StandardOutput();
  const size_t at = log.find("最新ログデータが二つ以上あります。");
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(log.find("最新ログデータが二つ以上あります。", at + 1), std::string::npos);
  EXPECT_EQ(save_->FindNewestMessageLogEntry(), 0);
  EXPECT_EQ(save_->messageLog[0].flags, kMessageLogNewest);
  EXPECT_EQ(Text(0), "new");
  EXPECT_EQ(save_->messageLog[1].flags, kMessageLogNewest);
  EXPECT_EQ(Text(1), second);
  EXPECT_EQ(save_->messageLog[2].flags, kMessageLogOlder | kMessageLogContinues);
}

TEST_F(MessageLogTest, TheEndOfAConversationMarksOnlyTheNewestEntry) {
  save_->MarkMessageLogConversationEnd();  // an empty log: nothing
  for (const tenvo::savedata::MessageLogEntry& entry : save_->messageLog) ASSERT_EQ(entry.flags, 0u);
  save_->AddMessageLog("one", nullptr, 0, 0);
  save_->AddMessageLog(std::string(300, 't').c_str(), nullptr, 0, 0);
  save_->MarkMessageLogConversationEnd();
  EXPECT_EQ(save_->messageLog[0].flags, kMessageLogOlder);
  EXPECT_EQ(save_->messageLog[1].flags, kMessageLogOlder);
  EXPECT_EQ(save_->messageLog[2].flags, kMessageLogNewest | kMessageLogContinues | kMessageLogConversationEnd);
  // The next message is written after it and keeps the mark on the older entry.
  save_->AddMessageLog("two", nullptr, 0, 0);
  EXPECT_EQ(save_->messageLog[2].flags, kMessageLogOlder | kMessageLogContinues | kMessageLogConversationEnd);
}

TEST_F(MessageLogTest, TheHistoryKeepsTheNewestHundredFirstAndAnIndexPastItReadsRecordZero) {
  EXPECT_EQ(save_->CountActiveVoiceRecords(), 0u);
  for (int32_t i = 1; i <= 120; ++i) save_->PushActiveVoiceRecord(i, i % 3, "avf_face_name_longer");
  EXPECT_EQ(save_->CountActiveVoiceRecords(), 100u);
  EXPECT_EQ(save_->GetActiveVoiceRecord(0).key, 120);
  EXPECT_EQ(save_->GetActiveVoiceRecord(0).line, 0);
  EXPECT_EQ(save_->GetActiveVoiceRecord(99).key, 21);
  EXPECT_STREQ(save_->GetActiveVoiceRecord(0).faceName, "avf_face_name_l");  // 15 bytes and its NUL
  capture_.Clear();
  EXPECT_EQ(&save_->GetActiveVoiceRecord(100), &save_->GetActiveVoiceRecord(0));
  EXPECT_NE(capture_.StandardOutput().find("インデックスが限界を超えています。"), std::string::npos);
}

TEST_F(MessageLogTest, EachLoggedLineSetsThePageTheFieldOpensTheLogAt) {
  // Without a field nothing is told.
  save_->AddMessageLog("x", nullptr, 0, 0);
  save_->PushActiveVoiceRecord(5, 0, "");
  {
    tenvo::fieldmap::Manager field;
    tenvo::fieldmap::Manager::SetInstance(&field);
    save_->PushActiveVoiceRecord(5, 0, "");
    EXPECT_EQ(field.messageLogMode, tenvo::savedata::kMessageLogPageActiveVoices);
    save_->AddMessageLog("y", nullptr, 0, 0);
    EXPECT_EQ(field.messageLogMode, tenvo::savedata::kMessageLogPageMessages);
    save_->PushActiveVoiceRecord(6, 0, "");
    EXPECT_EQ(field.messageLogMode, tenvo::savedata::kMessageLogPageActiveVoices);
    tenvo::fieldmap::Manager::SetInstance(nullptr);
  }
  EXPECT_EQ(Manager::setMessageLogPage, nullptr);
}

}  // namespace
}  // namespace savedata_message_log_test
