// The records of what was said, as the play data keeps them: the message log, a ring of fixed
// entries that the message windows fill and the backlog pages back through, and the active-voice
// history of the voiced pop-up lines, newest first. Both are plain records of fixed size, read in
// place by the message log's pages.
#pragma once

#include <cstdint>

namespace tenvo::savedata {

// One entry of the message log. A message longer than one entry's text continues in the entries
// after it, each of those flagged kMessageLogContinues. Names and texts fill their arrays up to a
// NUL when they are shorter; readers take them with their bounds, since the ring comes from a file.
struct MessageLogEntry {
  int32_t voiceId;  // 0: no voice
  char name[96];
  char text[288];
  uint32_t color;  // 0x00RRGGBB; 0 the window's default colour
  uint32_t flags;  // kMessageLog* below
};
static_assert(sizeof(MessageLogEntry) == 396, "the message log's entries are stored as they are");

inline constexpr uint32_t kMessageLogEntryCount = 1600;
// Used and older than the newest entry.
inline constexpr uint32_t kMessageLogOlder = 0x1;
// The newest entry: exactly one entry of a log that is not empty carries it.
inline constexpr uint32_t kMessageLogNewest = 0x2;
// The last message of a conversation: the pages draw a separator under it.
inline constexpr uint32_t kMessageLogConversationEnd = 0x4;
// Continues the text of the entry before it.
inline constexpr uint32_t kMessageLogContinues = 0x8;
// The most text bytes an entry holds: whole characters only, with room left for a terminator.
inline constexpr uint32_t kMessageLogChunkBytes = 286;

// One line of an active voice that was shown: its active-voice id and the line among the rows of
// that id, with the face picture it showed. A key of 0 marks an unused record.
struct ActiveVoiceRecord {
  int32_t key;
  int32_t line;
  char faceName[16];
};
static_assert(sizeof(ActiveVoiceRecord) == 24, "the active-voice history is stored as it is");

inline constexpr uint32_t kActiveVoiceRecordCount = 100;

// The story voices that were queued when the game was saved, in queue order, and whether the
// first one's current line was in the history already; queued again once the loaded map is up.
struct SavedActiveVoices {
  static constexpr uint32_t kCapacity = 16;
  int32_t ids[kCapacity] = {};
  uint32_t count = 0;
  bool firstRecorded = false;
  // The first voice's progress value.
  uint32_t progress = 0;
};

// The pages the field opens the message log at, as the last line logged chose it.
inline constexpr uint32_t kMessageLogPageMessages = 0;
inline constexpr uint32_t kMessageLogPageActiveVoices = 1;

inline constexpr char kMessageTwoNewestLogEntries[] = "最新ログデータが二つ以上あります。";
inline constexpr char kMessageActiveVoiceIndexOver[] = "インデックスが限界を超えています。";

}  // namespace tenvo::savedata
