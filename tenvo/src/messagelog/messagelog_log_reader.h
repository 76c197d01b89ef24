// How the message log's pages read the save data's records: the lines the message ring holds, the
// entries one message spans, their texts joined, and the fields of the active-voice rows that the
// history names. Everything read from the ring is read within its bounds (the ring comes from a
// save file): names and texts whether or not they end in a NUL, continuation walks never once
// round the ring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/vrx_string.h"

namespace tenvo::savedata {
class Manager;
struct MessageLogEntry;
}  // namespace tenvo::savedata

namespace tenvo::messagelog {

// The number of entries the message ring lists, each a line to show (0 for an empty ring): the
// used entries up to the newest, or the whole ring once it has wrapped. A ring in which every
// entry is flagged older (no newest entry) counts as full.
uint32_t CountMessageLogLines(const savedata::MessageLogEntry* ring);
// The newest entry of the ring; entry 0 when none is flagged newest.
uint32_t FindNewestEntry(const savedata::MessageLogEntry* ring);
// How many entries before `index` the message ending at `index` began: the consecutive entries
// index, index - 1, ... (wrapping at `size`) that continue the one before them, at most size - 1.
uint32_t CountContinuations(const savedata::MessageLogEntry* ring, uint32_t index, uint32_t size);
// Replaces `out` with the texts of the `continuations` + 1 entries ending at `index` (wrapping at
// `size`), oldest first.
void JoinMessageText(const savedata::MessageLogEntry* ring, uint32_t index, uint32_t continuations, uint32_t size,
                     vrx::String* out);
// Replaces `out` with the bytes of `text` up to its NUL or `bound`.
void CopyBounded(const char* text, size_t bound, vrx::String* out);

// The fields of an active-voice row that the pages show; each empty (none, 0xFFFF, 0) when the row
// lacks it or names bytes outside the table.
struct ActiveVoiceLine {
  const char* text = "";
  const char* faceName = "";
  uint32_t chrId = 0xFFFF;  // the first speaker
  int32_t voiceId = 0;      // the first voice
};
// The row of line `line` of active voice `key`; false without a row (or without tables).
bool FindActiveVoiceLine(int32_t key, int32_t line, ActiveVoiceLine* out);
// The number of lines of active voice `key` (its rows standing together).
int32_t CountActiveVoiceLines(int32_t key);

}  // namespace tenvo::messagelog
