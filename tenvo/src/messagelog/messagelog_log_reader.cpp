/*
 * Turns raw ring entries and table rows into values the pages can show. The ring walks share one
 * backward step with wrap-around: one counts the entries of a message, and the join takes that
 * count to gather their texts. The active-voice functions look rows up in the loaded table and
 * keep defaults where a row or field is missing.
 */
#include "messagelog/messagelog_log_reader.h"

#include <cstring>

#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_sound.h"
#include "savedata/savedata_message_log.h"

namespace tenvo::messagelog {
namespace {

using savedata::kMessageLogContinues;
using savedata::kMessageLogEntryCount;
using savedata::kMessageLogNewest;
using savedata::kMessageLogOlder;
using savedata::MessageLogEntry;

// Reducing `steps` first keeps the unsigned sum from going below zero; `size` must not be 0. Index
// 1, 3 steps and size 8 give (1 + 8 - 3) % 8 = 6.
uint32_t EntryBefore(uint32_t index, uint32_t steps, uint32_t size) {
  return static_cast<uint32_t>((index + size - steps % size) % size);
}

// The first element of an array of the row, when the row names at least one element and the whole
// array lies inside the table's image.
template <typename T>
bool ReadFirstArrayElement(const datatable::ActiveVoiceTable& table, const T* elements, uint32_t count, T* out) {
  if (count == 0 || !table.HoldsArray(elements, count, sizeof(T))) return false;
  std::memcpy(out, elements, sizeof(T));
  return true;
}

const datatable::ActiveVoiceTable* LoadedActiveVoiceTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetActiveVoiceTable() : nullptr;
}

}  // namespace

uint32_t CountMessageLogLines(const MessageLogEntry* ring) {
  uint32_t first = 0;
  while (first < kMessageLogEntryCount && (ring[first].flags & kMessageLogOlder) != 0) ++first;
  if (first >= kMessageLogEntryCount - 1) return kMessageLogEntryCount;
  // The check above keeps this read inside the ring. A used entry here means the ring has wrapped.
  // With entries 0 to 2 older, 3 newest and 4 unused, first is 3 and the count is 4.
  if (ring[first + 1].flags != 0) return kMessageLogEntryCount;
  return (ring[first].flags & kMessageLogNewest) != 0 ? first + 1 : first;
}

uint32_t FindNewestEntry(const MessageLogEntry* ring) {
  for (uint32_t i = 0; i < kMessageLogEntryCount; ++i) {
    if ((ring[i].flags & kMessageLogNewest) != 0) return i;
  }
  return 0;
}

// With the flag on entries 5 and 4 but not on 3, index 5 gives 2: the message starts at entry 3.
uint32_t CountContinuations(const MessageLogEntry* ring, uint32_t index, uint32_t size) {
  if (size == 0) return 0;
  uint32_t count = 0;
  while (count + 1 < size && (ring[EntryBefore(index, count, size)].flags & kMessageLogContinues) != 0) ++count;
  return count;
}

void JoinMessageText(const MessageLogEntry* ring, uint32_t index, uint32_t continuations, uint32_t size,
                     vrx::String* out) {
  uint32_t length = 0;
  for (uint32_t i = 0; i <= continuations; ++i) {
    length += static_cast<uint32_t>(strnlen(ring[EntryBefore(index, i, size)].text, sizeof ring[0].text));
  }
  char* write = out->Resize(length);
  if (write == nullptr) return;
  // Copies from the farthest entry back to `index` itself, so the text reads in order; the sum
  // above did not depend on order.
  for (uint32_t i = continuations + 1; i-- > 0;) {
    const char* text = ring[EntryBefore(index, i, size)].text;
    const size_t part = strnlen(text, sizeof ring[0].text);
    std::memcpy(write, text, part);
    write += part;
  }
}

void CopyBounded(const char* text, size_t bound, vrx::String* out) {
  const size_t length = strnlen(text, bound);
  char* write = out->Resize(static_cast<uint32_t>(length));
  if (write != nullptr) std::memcpy(write, text, length);
}

bool FindActiveVoiceLine(int32_t key, int32_t line, ActiveVoiceLine* out) {
  *out = ActiveVoiceLine{};
  const datatable::ActiveVoiceTable* table = LoadedActiveVoiceTable();
  const datatable::ActiveVoiceTableData* row = table != nullptr ? table->FindRow(key, line) : nullptr;
  if (row == nullptr) return false;
  // A null string keeps the default "", so callers may read its first character without a null
  // test.
  if (row->text != nullptr) out->text = row->text;
  if (row->faceName != nullptr) out->faceName = row->faceName;
  uint16_t speaker = 0;
  if (ReadFirstArrayElement(*table, row->speakers, row->speakerCount, &speaker)) out->chrId = speaker;
  int32_t voiceId = 0;
  if (ReadFirstArrayElement(*table, row->voiceIds, row->voiceCount, &voiceId)) out->voiceId = voiceId;
  return true;
}

int32_t CountActiveVoiceLines(int32_t key) {
  const datatable::ActiveVoiceTable* table = LoadedActiveVoiceTable();
  if (table == nullptr) return 0;
  int32_t count = 0;
  while (static_cast<uint32_t>(count) < table->GetCount() && table->FindRow(key, count) != nullptr) ++count;
  return count;
}

}  // namespace tenvo::messagelog
