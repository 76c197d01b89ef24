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

// Fields of an active-voice row read here: the speakers' chr ids (a u16 array at 8), the face
// picture name (the string at 24), the voice ids (an i32 array at 96) and the text (the string at
// 112). An array field is its pointer with its element count 8 bytes on; the table's build checks
// those places as strings only, so an array is checked against the file image before it is read.
constexpr uint32_t kSpeakersOffset = 8;
constexpr uint32_t kVoiceIdsOffset = 96;
constexpr uint32_t kCountAfterArray = 8;

uint32_t EntryBefore(uint32_t index, uint32_t steps, uint32_t size) {
  return static_cast<uint32_t>((index + size - steps % size) % size);
}

// The first element of an array field of the row, when the row names at least one element and the
// whole array lies inside the table's image.
bool ReadFirstArrayElement(const datatable::ActiveVoiceTable& table, const datatable::ActiveVoiceTableData& row,
                      uint32_t offset, uint32_t elementSize, void* out) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&row);
  const uint8_t* data = nullptr;
  uint32_t count = 0;
  std::memcpy(&data, bytes + offset, sizeof data);
  std::memcpy(&count, bytes + offset + kCountAfterArray, sizeof count);
  const auto begin = reinterpret_cast<uintptr_t>(table.GetImage());
  const auto at = reinterpret_cast<uintptr_t>(data);
  const uint64_t size = table.GetImageSize();
  if (count == 0 || data == nullptr || at < begin || at - begin > size ||
      uint64_t{count} * elementSize > size - (at - begin)) {
    return false;
  }
  std::memcpy(out, data, elementSize);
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
  if (ring[first + 1].flags != 0) return kMessageLogEntryCount;
  return (ring[first].flags & kMessageLogNewest) != 0 ? first + 1 : first;
}

uint32_t FindNewestEntry(const MessageLogEntry* ring) {
  for (uint32_t i = 0; i < kMessageLogEntryCount; ++i) {
    if ((ring[i].flags & kMessageLogNewest) != 0) return i;
  }
  return 0;
}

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
  if (row->string112 != nullptr) out->text = row->string112;
  if (row->string24 != nullptr) out->faceName = row->string24;
  uint16_t speaker = 0;
  if (ReadFirstArrayElement(*table, *row, kSpeakersOffset, sizeof speaker, &speaker)) out->chrId = speaker;
  ReadFirstArrayElement(*table, *row, kVoiceIdsOffset, sizeof out->voiceId, &out->voiceId);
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
