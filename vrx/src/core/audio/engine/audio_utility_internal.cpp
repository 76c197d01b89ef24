/*
 * Provides the groundwork for passing sound commands through queues, plus text formatting and
 * sound naming. A command node owns its parameter block and a storage list of copied strings and
 * arrays, so it can outlive the caller's data; freeing the node releases them all. Nodes are
 * chained first, appended to a mutex-guarded queue, then peeked and popped from its head. Sound
 * names are reduced to lower-case file stems and hashed for comparison.
 */
#include "core/audio/engine/audio_utility_internal.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <new>

#include "core/debug/debug_dump.h"
#include "core/debug/debug_print.h"
#include "core/text/vrx_hash.h"
#include "core/memory/vrx_memory.h"

namespace vrx::audio {

namespace {

using Lock = plat::ScopedLock<plat::RecursiveMutex>;

// Shared by all threads. Relaxed ordering is enough because just the number itself must be
// distinct, and nothing else is published through it.
std::atomic<uint32_t> g_commandKey{0};

// A new block of `size` bytes recorded in the storage; null when the storage is full or memory
// runs out.
void* AddStorageBlock(CommandStorage* storage, uint64_t size) {
  // Entries are limited, which is why several strings are packed into one block instead of taking
  // an entry apiece.
  if (storage == nullptr || size == 0 || storage->count >= CommandStorage::kMaxBlocks) return nullptr;
  void* data = AllocateMemory(static_cast<std::size_t>(size));
  if (data == nullptr) return nullptr;
  storage->blocks[storage->count++] = CommandStorage::Block{data, size};
  return data;
}

// `slotAt(i)` gives the i-th pointer to a string pointer, or null.
template <typename SlotAt>
uint64_t PackStrings(CommandStorage* storage, uint32_t count, SlotAt slotAt) {
  // The first pass measures and the second copies, repointing each slot into the block. "abc" and
  // "de" need 4 + 3 = 7 bytes. Both passes cut at kMaxCommandName, so the copy cannot outgrow the
  // measured size.
  uint64_t size = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const char** slot = slotAt(i);
    if (slot != nullptr && *slot != nullptr) size += strnlen(*slot, kMaxCommandName) + 1;
  }
  if (size == 0) return 0;
  char* block = static_cast<char*>(AddStorageBlock(storage, size));
  char* write = block;
  for (uint32_t i = 0; i < count; ++i) {
    const char** slot = slotAt(i);
    if (slot == nullptr || *slot == nullptr) continue;
    // Without memory the pointers are nulled, so no record is left pointing at the caller's
    // strings.
    if (block == nullptr) {
      *slot = nullptr;
      continue;
    }
    const std::size_t length = strnlen(*slot, kMaxCommandName);
    std::memcpy(write, *slot, length);
    write[length] = '\0';
    *slot = write;
    write += length + 1;
  }
  return block != nullptr ? size : 0;
}

// Gives the command its own copy of the records and a small block holding their pointer and count.
// Names are repointed in the copies, leaving the caller's records untouched. Null or empty input
// still stores a block, with a null pointer and count 0. If the names cannot be packed they become
// null and the call can still succeed.
template <typename Block, typename Record>
bool StoreRecordArray(AudioCommand* command, const Record* records, uint32_t count) {
  if (command == nullptr) return false;
  FreeMemory(command->block);
  command->block = nullptr;
  command->blockSize = 0;
  Record* copies = nullptr;
  if (records != nullptr && count > 0) {
    copies = static_cast<Record*>(
        StoreCommandBlob(&command->storage, records, static_cast<uint64_t>(count) * sizeof(Record)));
    if (copies == nullptr) return false;
    PackStrings(&command->storage, count, [copies](uint32_t i) { return &copies[i].name; });
  } else {
    count = 0;
  }
  const Block block{copies, count};
  return SetCommandBlock(command, &block, sizeof(block));
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Copies at most kSoundNameSize - 1 characters of [text, end) in lower case.
void CopyLowered(char (&out)[kSoundNameSize], const char* text, std::size_t length) {
  // Longer names are cut so the terminator still fits.
  length = std::min<std::size_t>(length, kSoundNameSize - 1);
  for (std::size_t i = 0; i < length; ++i) out[i] = LowerAscii(text[i]);
  out[length] = '\0';
}

}  // namespace

// Command storage -------------------------------------------------------------------------------

void ReleaseCommandStorage(CommandStorage* storage) {
  if (storage == nullptr) return;
  // Clearing the entries and the count leaves the storage ready for reuse, and a second release
  // frees nothing.
  for (uint32_t i = 0; i < storage->count && i < CommandStorage::kMaxBlocks; ++i) {
    FreeMemory(storage->blocks[i].data);
    storage->blocks[i] = CommandStorage::Block{nullptr, 0};
  }
  storage->count = 0;
}

// Takes one storage entry per string. An empty text still gets a one-byte copy, so null results
// stand for null input or a failed allocation.
const char* StoreCommandString(CommandStorage* storage, const char* text, uint32_t maxLength) {
  if (text == nullptr) return nullptr;
  const std::size_t length = strnlen(text, maxLength);
  char* copy = static_cast<char*>(AddStorageBlock(storage, length + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Rewrites the pointed-to string pointers in place to refer to the packed copies; null slots and
// null strings are skipped. Returns the bytes packed, 0 if there were none or no room.
uint64_t PackCommandStrings(CommandStorage* storage, const char** const* slots, uint32_t count) {
  if (slots == nullptr) return 0;
  return PackStrings(storage, count, [slots](uint32_t i) { return slots[i]; });
}

void* StoreCommandBlob(CommandStorage* storage, const void* bytes, uint64_t size) {
  if (bytes == nullptr || size == 0) return nullptr;
  void* copy = AddStorageBlock(storage, size);
  if (copy != nullptr) std::memcpy(copy, bytes, static_cast<std::size_t>(size));
  return copy;
}

bool StoreSoundParamArray(AudioCommand* command, const SoundParam* records, uint32_t count) {
  return StoreRecordArray<SoundParamsBlock>(command, records, count);
}

bool StoreMultiTrackArray(AudioCommand* command, const StreamPlayParam* records, uint32_t count) {
  return StoreRecordArray<MultiTrackBlock>(command, records, count);
}

// Command nodes and queues ----------------------------------------------------------------------

uint32_t NextCommandKey() {
  for (;;) {
    // fetch_add returns the old value, so the first candidate is 1. The counter may wrap, and the
    // loop then steps over 0 and kNoPlayId, which must not be handed out as keys.
    const uint32_t key = g_commandKey.fetch_add(1, std::memory_order_relaxed) + 1;
    if (key != 0 && key != kNoPlayId) return key;
  }
}

// The node is built by placement new in framework memory, so it must be released with
// FreeCommandNode and not with delete.
AudioCommand* AllocateCommandNode(bool withKey) {
  void* memory = AllocateMemory(sizeof(AudioCommand));
  if (memory == nullptr) return nullptr;
  auto* command = new (memory) AudioCommand();
  if (withKey) command->key = NextCommandKey();
  return command;
}

// Neighbours in a chain are not updated, so the node must be unlinked first or its whole chain be
// on the way out.
void FreeCommandNode(AudioCommand* command) {
  if (command == nullptr) return;
  FreeMemory(command->block);
  ReleaseCommandStorage(&command->storage);
  command->~AudioCommand();
  FreeMemory(command);
}

bool SetCommandBlock(AudioCommand* command, const void* data, uint32_t size) {
  if (command == nullptr || data == nullptr || size == 0) return false;
  // The new block is filled before the old one is freed: a failed allocation keeps the old
  // contents, and data may even point into the old block.
  void* block = AllocateMemory(size);
  if (block == nullptr) return false;
  std::memcpy(block, data, size);
  FreeMemory(command->block);
  command->block = block;
  command->blockSize = size;
  return true;
}

// Forgets the pointers without freeing any nodes; a queue that holds commands has to go through
// ClearCommandQueue.
void InitCommandQueue(CommandQueue* queue) {
  Lock lock(queue->mutex);
  queue->first = nullptr;
  queue->last = nullptr;
}

void ClearCommandQueue(CommandQueue* queue) {
  AudioCommand* chain = nullptr;
  {
    Lock lock(queue->mutex);
    // The chain is detached under the lock and freed outside it, so other threads do not wait for
    // the memory work.
    chain = queue->first;
    queue->first = nullptr;
    queue->last = nullptr;
  }
  while (chain != nullptr) {
    AudioCommand* next = chain->next;
    FreeCommandNode(chain);
    chain = next;
  }
}

// Accepts any node of a chain and appends the whole chain in order, walking to both ends first.
// That walk runs before the lock is taken, so the chain must still belong to the caller alone.
// Afterwards the queue owns it.
void AppendCommands(CommandQueue* queue, AudioCommand* node) {
  if (node == nullptr) return;
  AudioCommand* first = node;
  while (first->previous != nullptr) first = first->previous;
  AudioCommand* last = node;
  while (last->next != nullptr) last = last->next;
  Lock lock(queue->mutex);
  if (queue->last != nullptr) {
    queue->last->next = first;
    first->previous = queue->last;
  } else {
    queue->first = first;
  }
  queue->last = last;
}

// Leaves the command at the head so it can be tried again, and records the attempt. The returned
// node still belongs to the queue and is valid until it is popped or cleared.
AudioCommand* PeekCommand(CommandQueue* queue, double now) {
  Lock lock(queue->mutex);
  AudioCommand* head = queue->first;
  if (head == nullptr) return nullptr;
  ++head->attempts;
  // A first-attempt time that is already positive is kept.
  if (head->attempts == 1 && head->firstAttemptTime <= 0.0) head->firstAttemptTime = now;
  head->lastAttemptTime = now;
  return head;
}

void PopCommand(CommandQueue* queue) {
  AudioCommand* head = nullptr;
  {
    Lock lock(queue->mutex);
    head = queue->first;
    if (head == nullptr) return;
    queue->first = head->next;
    if (queue->first != nullptr) {
      queue->first->previous = nullptr;
    } else {
      // The last node is gone, so the tail must be reset or the next append would link to freed
      // memory.
      queue->last = nullptr;
    }
  }
  head->next = nullptr;
  FreeCommandNode(head);
}

// Returns the match nearest the head, or null. The lock ends with the call, so the caller must
// keep the node from being popped while using it.
AudioCommand* FindCommand(CommandQueue* queue, uint32_t key) {
  Lock lock(queue->mutex);
  for (AudioCommand* node = queue->first; node != nullptr; node = node->next) {
    if (node->key == key) return node;
  }
  return nullptr;
}

// Text ------------------------------------------------------------------------------------------

void DumpPrint(DebugDump* dump, const char* format, ...) {
  char text[kAudioTextSize];
  va_list args;
  va_start(args, format);
  vrx::FormatTextV(text, sizeof(text), format, args);
  va_end(args);
  if (dump != nullptr) {
    // The finished text goes through "%s" so that percent signs in it are not read as format codes
    // again.
    dump->Print("%s", text);
  } else {
    DebugPrint(0, __FILE__, __LINE__, "%s", text);
  }
}

uint32_t FormatText(char* buffer, uint32_t capacity, const char* format, ...) {
  if (buffer == nullptr || capacity == 0) return 0;
  // Formatting into a local first lets the arguments refer to the output buffer itself. A capacity
  // of 8 keeps at most 7 characters, and the result is the length actually written.
  char text[kAudioTextSize];
  va_list args;
  va_start(args, format);
  vrx::FormatTextV(text, sizeof(text), format, args);
  va_end(args);
  const std::size_t length = strnlen(text, std::min<std::size_t>(capacity - 1, sizeof(text) - 1));
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<uint32_t>(length);
}

// Sound names -----------------------------------------------------------------------------------

void MakeSoundName(char (&out)[kSoundNameSize], const char* path) {
  out[0] = '\0';
  if (path == nullptr) return;
  const char* start = path;
  const char* slash = std::strrchr(path, '/');
  const char* backslash = std::strrchr(path, '\\');
  // Picks whichever separator comes last, so mixed paths work: "Sound/BGM\Town.opus" gives "town".
  // A colon counts just when there is no slash of either kind.
  const char* cut = slash == nullptr || (backslash != nullptr && backslash > slash) ? backslash : slash;
  if (cut == nullptr) cut = std::strrchr(path, ':');
  if (cut != nullptr) start = cut + 1;
  while (*start == '/' || *start == ':' || *start == '\\') ++start;
  // Only the last extension is removed: "town.v2.opus" gives "town.v2", and a name starting with
  // its sole dot gives an empty string.
  const char* dot = std::strrchr(start, '.');
  CopyLowered(out, start, dot != nullptr ? static_cast<std::size_t>(dot - start) : std::strlen(start));
}

// Null and empty names share the hash 0. Case is not folded here, so callers should pass a name
// that is already lowered.
uint32_t SoundNameHash(const char* name) {
  return name == nullptr || name[0] == '\0' ? 0 : ComputeNameHash(name, kNameHashSeed);
}

void SetNameRecord(NameRecord* record, const char* text) {
  if (record == nullptr) return;
  CopyLowered(record->name, text != nullptr ? text : "", text != nullptr ? strnlen(text, kSoundNameSize) : 0);
  // Hashes the stored text, after lowering and cutting, so "Town" and "town" give equal records.
  record->hash = SoundNameHash(record->name);
}

}  // namespace vrx::audio
