#include <cstring>

#include "core/debug/debug_print.h"
#include "core/text/vrx_utf8.h"
#include "savedata/savedata_manager.h"

namespace tenvo::savedata {
namespace {

constexpr uint32_t kNameBytes = sizeof(MessageLogEntry::name) - 1;
constexpr uint32_t kFaceNameBytes = sizeof(ActiveVoiceRecord::faceName) - 1;

// Copies the longest prefix of whole characters of at most `bytes` bytes into `out`, NUL-padded.
void CopyWholeCharactersOfLog(char* out, uint32_t capacity, const char* text, uint32_t bytes) {
  const size_t length = vrx::GetUTF8PrefixLength(text, bytes);
  std::memset(out, 0, capacity);
  std::memcpy(out, text, length);
}

void TellMessageLogPage(uint32_t page) {
  if (Manager::setMessageLogPage != nullptr) Manager::setMessageLogPage(page);
}

}  // namespace

int32_t Manager::FindNewestMessageLogEntry() const {
  for (uint32_t i = 0; i < kMessageLogEntryCount; ++i) {
    if ((messageLog[i].flags & kMessageLogNewest) != 0) return static_cast<int32_t>(i);
  }
  return -1;
}

void Manager::AddMessageLog(const char* text, const char* name, int32_t voiceId, uint32_t color) {
  if (text == nullptr) text = "";
  if (name == nullptr) name = "";
  int32_t newest = FindNewestMessageLogEntry();
  // A log without a newest entry is empty unless entry 0 is used; such a ring reads with entry 0
  // as its newest, so the message follows it there.
  if (newest < 0 && messageLog[0].flags != 0) newest = 0;
  const size_t total = std::strlen(text);
  size_t written = 0;
  bool first = true;
  bool stored = false;
  do {
    // A chunk ends before a character that would not fit; bytes that start no character are
    // taken as they come, so that a malformed text still moves on.
    size_t length = vrx::GetUTF8PrefixLength(text + written, kMessageLogChunkBytes);
    if (length == 0) length = strnlen(text + written, kMessageLogChunkBytes);
    const uint32_t at = static_cast<uint32_t>(newest + 1) % kMessageLogEntryCount;
    if ((messageLog[at].flags & kMessageLogNewest) != 0) {
      // A ring with two newest entries (a damaged log) keeps both: the line is dropped, not
      // written over one of them.
      VRX_LOG(3, kMessageTwoNewestLogEntries);
      written += length;
      first = false;
      continue;
    }
    if (newest >= 0 && (messageLog[newest].flags & kMessageLogNewest) != 0) {
      messageLog[newest].flags = (messageLog[newest].flags & ~kMessageLogNewest) | kMessageLogOlder;
    }
    MessageLogEntry& entry = messageLog[at];
    entry.voiceId = voiceId;
    CopyWholeCharactersOfLog(entry.name, sizeof entry.name, name, kNameBytes);
    std::memset(entry.text, 0, sizeof entry.text);
    std::memcpy(entry.text, text + written, length);
    entry.color = color;
    entry.flags = first ? kMessageLogNewest : kMessageLogNewest | kMessageLogContinues;
    newest = static_cast<int32_t>(at);
    written += length;
    first = false;
    stored = true;
  } while (written < total);
  if (!stored) return;
  // Once the ring has wrapped, the message may have replaced the start of an older one: what is
  // left of that one no longer continues the entry before it, which is now the newest.
  MessageLogEntry& after = messageLog[static_cast<uint32_t>(newest + 1) % kMessageLogEntryCount];
  after.flags &= ~kMessageLogContinues;
  TellMessageLogPage(kMessageLogPageMessages);
}

void Manager::MarkMessageLogConversationEnd() {
  const int32_t newest = FindNewestMessageLogEntry();
  if (newest >= 0) messageLog[newest].flags |= kMessageLogConversationEnd;
}

void Manager::PushActiveVoiceRecord(int32_t key, int32_t line, const char* faceName) {
  std::memmove(&activeVoiceHistory_[1], &activeVoiceHistory_[0],
               sizeof(ActiveVoiceRecord) * (kActiveVoiceRecordCount - 1));
  ActiveVoiceRecord& record = activeVoiceHistory_[0];
  record.key = key;
  record.line = line;
  if (faceName == nullptr) faceName = "";
  CopyWholeCharactersOfLog(record.faceName, sizeof record.faceName, faceName, kFaceNameBytes);
  TellMessageLogPage(kMessageLogPageActiveVoices);
}

void Manager::StoreActiveVoices(const int32_t* ids, uint32_t count, bool firstRecorded, uint32_t progress) {
  savedActiveVoices_ = SavedActiveVoices{};
  for (uint32_t i = 0; ids != nullptr && i < count && i < SavedActiveVoices::kCapacity; ++i) {
    savedActiveVoices_.ids[savedActiveVoices_.count++] = ids[i];
  }
  savedActiveVoices_.firstRecorded = firstRecorded && savedActiveVoices_.count > 0;
  savedActiveVoices_.progress = savedActiveVoices_.count > 0 ? progress : 0;
}

SavedActiveVoices Manager::TakeSavedActiveVoices() {
  const SavedActiveVoices taken = savedActiveVoices_;
  savedActiveVoices_ = SavedActiveVoices{};
  return taken;
}

const ActiveVoiceRecord& Manager::GetActiveVoiceRecord(uint32_t index) const {
  if (index < kActiveVoiceRecordCount) return activeVoiceHistory_[index];
  VRX_LOG(3, kMessageActiveVoiceIndexOver);
  return activeVoiceHistory_[0];
}

const MessageLogEntry* Manager::GetMessageLog(uint32_t index) const {
  if (index < kMessageLogEntryCount) return &messageLog[index];
  VRX_LOG(3, kMessageActiveVoiceIndexOver);
  return nullptr;
}

uint32_t Manager::CountActiveVoiceRecords() const {
  uint32_t count = 0;
  while (count < kActiveVoiceRecordCount && activeVoiceHistory_[count].key != 0) ++count;
  return count;
}

}  // namespace tenvo::savedata
