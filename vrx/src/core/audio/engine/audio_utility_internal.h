// The audio module's small routines, shared by the facade, the engine and the voices: the storage
// a command owns, command nodes and their queues, text formatting for dumps and the log, and
// sound names with their hashes.
#pragma once

#include <cstdint>

#include "core/audio/engine/audio.h"
#include "core/text/vrx_format.h"
#include "platform/plat_sync.h"

namespace vrx {
class DebugDump;
}

namespace vrx::audio {

// Command storage -------------------------------------------------------------------------------

// Frees every block of the storage and empties it.
void ReleaseCommandStorage(CommandStorage* storage);
// A copy of at most `maxLength` characters of `text` in a new block of the storage; null for a
// null text, a full storage or no memory.
const char* StoreCommandString(CommandStorage* storage, const char* text, uint32_t maxLength);
// Copies the strings that `slots` point at (null slots and null strings are skipped), each cut to
// kMaxCommandName characters, into one new block, and points every slot at its copy. Returns the
// block's size, or 0 when there was nothing to copy. When the block cannot be had (a full storage,
// no memory) every given slot is set to null, so that nothing points at the caller's strings.
uint64_t PackCommandStrings(CommandStorage* storage, const char** const* slots, uint32_t count);
// A copy of `size` bytes in a new block of the storage; null for no bytes, a full storage or no
// memory.
void* StoreCommandBlob(CommandStorage* storage, const void* bytes, uint64_t size);
// Makes the command's parameter block {copies of the records, count}, the records' names copied
// too. A null array or a count of 0 gives {null, 0}. False, with no parameter block left, when
// the copies cannot be had.
bool StoreSoundParamArray(AudioCommand* command, const SoundParam* records, uint32_t count);
bool StoreMultiTrackArray(AudioCommand* command, const StreamPlayParam* records, uint32_t count);

// Command nodes and queues ----------------------------------------------------------------------

// The next key of a keyed command: process-wide and atomic; never 0 (an unkeyed command) nor
// kNoPlayId.
uint32_t NextCommandKey();
// A zeroed node from the framework allocator, keyed when asked; null when memory runs out.
AudioCommand* AllocateCommandNode(bool withKey);
// Frees the node's parameter block, its storage and the node; null does nothing.
void FreeCommandNode(AudioCommand* command);
// Gives the node a copy of `size` bytes as its parameter block, in place of any it had; false
// (the node unchanged) for no bytes or no memory.
bool SetCommandBlock(AudioCommand* command, const void* data, uint32_t size);

// A queue of nodes linked through their previous and next members.
struct CommandQueue {
  AudioCommand* first = nullptr;
  AudioCommand* last = nullptr;
  plat::RecursiveMutex mutex;
};

void InitCommandQueue(CommandQueue* queue);
// Takes the whole chain out under the lock and frees its nodes outside it.
void ClearCommandQueue(CommandQueue* queue);
// Appends the whole chain that holds `node` (from its first node) at the tail.
void AppendCommands(CommandQueue* queue, AudioCommand* node);
// The head, left in the queue, with one more attempt counted: its first-attempt time becomes
// `now` on its first attempt unless it was stamped before, its last-attempt time always. Null
// for an empty queue.
AudioCommand* PeekCommand(CommandQueue* queue, double now);
// Unlinks the head and frees it; nothing for an empty queue.
void PopCommand(CommandQueue* queue);
// The first node with the key, or null.
AudioCommand* FindCommand(CommandQueue* queue, uint32_t key);

// Text ------------------------------------------------------------------------------------------

inline constexpr uint32_t kAudioTextSize = 1024;

// Formats into kAudioTextSize bytes (cut, terminated) and writes the text as one line to the
// dump, or to the log at the information level without one.
void DumpPrint(DebugDump* dump, const char* format, ...) VRX_PRINTF_FORMAT(2, 3);
// Formats into kAudioTextSize bytes and copies the text into the buffer, cut at capacity - 1 and
// terminated. Returns the length copied; 0 for a null buffer or capacity 0.
uint32_t FormatText(char* buffer, uint32_t capacity, const char* format, ...) VRX_PRINTF_FORMAT(3, 4);

// Sound names -----------------------------------------------------------------------------------

inline constexpr uint32_t kSoundNameSize = 64;

// A sound name (at most 63 characters, ASCII lower case) and its hash.
struct NameRecord {
  char name[kSoundNameSize];
  uint32_t hash;
};

// The sound name of a path: the file name without directory and extension, at most 63
// characters, ASCII capitals lowered; "" for a null path.
void MakeSoundName(char (&out)[kSoundNameSize], const char* path);
// Fills the record with at most 63 characters of the text in lower case and their name hash
// (0 for an empty name).
void SetNameRecord(NameRecord* record, const char* text);
// The hash sound names are compared by: the name hash from its seed, 0 for an empty name.
uint32_t SoundNameHash(const char* name);

}  // namespace vrx::audio
