/*
 * Checks the helpers that audio commands are built from: sound names and their hashes, the storage
 * that owns a command's copied data, text formatting, and the linked queue of command nodes. A
 * storage is filled by the store and pack calls until its block limit and emptied by a release. A
 * command node carries such a storage plus one block, and array arguments are copied so that the
 * block points into the storage. Appending hands nodes over to the queue, while nodes kept out of
 * a queue are freed by the test itself.
 */
#include "core/audio/engine/audio_utility_internal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug/debug_dump.h"
#include "core/text/vrx_hash.h"

namespace audio_utility_internal_test {

namespace {

using vrx::audio::AudioCommand;
using vrx::audio::CommandStorage;

TEST(AudioSoundName, APathGivesItsFileNameWithoutExtensionInLowerCase) {
  // Longer than a name can be, so the last case checks the cut at 63 characters. The table keeps
  // only a pointer to this text, so the string must outlive the loop.
  const std::string longName(100, 'A');
  const struct {
    const char* path;
    std::string name;
  } cases[] = {
      {"se\\wav\\Door_Open.wav", "door_open"},
      {"Wind_Loop", "wind_loop"},
      {nullptr, ""},
      {"", ""},
      {"bgm/Field01.at9", "field01"},
      {"voice\\v01/Hello.WAV", "hello"},    // the last separator of either kind
      {"drive:Rain.wav", "rain"},           // a drive without separators
      {"se\\:Lead.wav", "lead"},            // separators left at the front are skipped
      {"data.v2\\Clip", "clip"},            // a dot before the file name is no extension
      {"two.dots.wav", "two.dots"},         // only the last dot starts the extension
      {longName.c_str(), std::string(63, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path != nullptr ? c.path : "(null)");
    char out[vrx::audio::kSoundNameSize];
    // The filler shows a missing terminator or an untouched buffer. With zeros left in the array,
    // the null and empty paths would pass even if nothing were written.
    std::memset(out, '#', sizeof(out));
    vrx::audio::MakeSoundName(out, c.path);
    EXPECT_EQ(std::string(out), c.name);
  }
}

TEST(AudioSoundName, ARecordHoldsTheLoweredNameAndItsHashAndZeroForNoName) {
  vrx::audio::NameRecord record;
  vrx::audio::SetNameRecord(&record, "Door_OPEN");
  EXPECT_STREQ(record.name, "door_open");
  // The name hash from its seed, without a final inversion.
  EXPECT_EQ(record.hash, vrx::NameHash("door_open", 0xFFFFFFFFu));
  // The record was set from "Door_OPEN", so this match holds only if the hash is taken after
  // lowering.
  EXPECT_EQ(record.hash, vrx::audio::SoundNameHash("door_open"));

  const std::string longName = std::string(70, 'B');
  vrx::audio::SetNameRecord(&record, longName.c_str());
  EXPECT_EQ(std::string(record.name), std::string(63, 'b'));

  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    // A nonzero hash beforehand proves that the call writes the zero. The long name from the
    // previous step does the same for the name on the first pass.
    record.hash = 1;
    vrx::audio::SetNameRecord(&record, empty);
    EXPECT_STREQ(record.name, "");
    EXPECT_EQ(record.hash, 0u);
  }
}

// The sanitizer build's leak check sees a block the storage loses track of.
TEST(AudioCommandStorage, AStorageHoldsFourBlocksAndRefusesAFifth) {
  CommandStorage storage;
  // Null text, null data and a size of zero are each refused without using up a block.
  EXPECT_EQ(vrx::audio::StoreCommandString(&storage, nullptr, 10), nullptr);
  EXPECT_EQ(vrx::audio::StoreCommandBlob(&storage, nullptr, 4), nullptr);
  EXPECT_EQ(vrx::audio::StoreCommandBlob(&storage, "abc", 0), nullptr);
  EXPECT_EQ(storage.count, 0u);

  std::string text = "a name longer than six";
  // The limit counts characters without the terminator: six are kept, "a name", and the block
  // takes 7 bytes.
  const char* cut = vrx::audio::StoreCommandString(&storage, text.c_str(), 6);
  ASSERT_NE(cut, nullptr);
  text.assign(text.size(), 'x');  // the copy is the storage's own
  EXPECT_STREQ(cut, "a name");
  EXPECT_EQ(storage.blocks[0].size, 7u);
  const int values[3] = {1, 2, 3};
  const auto* blob = static_cast<const int*>(vrx::audio::StoreCommandBlob(&storage, values, sizeof(values)));
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(blob[2], 3);
  EXPECT_NE(vrx::audio::StoreCommandString(&storage, "third", 260), nullptr);
  // An empty string is not treated like null: it gets a block of its own, the fourth after the cut
  // text, the blob and "third".
  EXPECT_NE(vrx::audio::StoreCommandString(&storage, "", 260), nullptr);
  ASSERT_EQ(storage.count, 4u);

  EXPECT_EQ(vrx::audio::StoreCommandString(&storage, "fifth", 260), nullptr);
  EXPECT_EQ(vrx::audio::StoreCommandBlob(&storage, values, sizeof(values)), nullptr);
  EXPECT_EQ(storage.count, 4u);

  // Releasing also clears the block pointers, not just the count, so no entry still refers to
  // freed memory.
  vrx::audio::ReleaseCommandStorage(&storage);
  EXPECT_EQ(storage.count, 0u);
  EXPECT_EQ(storage.blocks[0].data, nullptr);
}

TEST(AudioCommandStorage, PackedStringsShareOneBlockAndAFullStorageLeavesNoPointerToTheCaller) {
  CommandStorage storage;
  std::string first = "first";
  std::string second = std::string(300, 's');
  const char* a = first.c_str();
  const char* none = nullptr;
  const char* b = second.c_str();
  // Each slot is the address of a caller's pointer, which packing redirects to the copy. A null
  // slot and a slot whose pointer is null are both skipped.
  const char** slots[] = {&a, nullptr, &none, &b};
  // "first" takes 5 characters and a terminator. The 300 characters of the second are cut to 260
  // plus a terminator, so it starts at offset 6 and the block is 267 bytes.
  EXPECT_EQ(vrx::audio::PackCommandStrings(&storage, slots, 4), 6u + 261u);
  ASSERT_EQ(storage.count, 1u);
  const char* block = static_cast<const char*>(storage.blocks[0].data);
  EXPECT_EQ(a, block);
  EXPECT_EQ(b, block + 6);
  EXPECT_EQ(none, nullptr);
  // Assigning the same length overwrites the characters in place, so a pointer still aimed at the
  // caller's string would now read x's.
  first.assign(first.size(), 'x');
  second.assign(second.size(), 'x');
  EXPECT_STREQ(a, "first");
  EXPECT_EQ(std::string(b), std::string(260, 's'));

  // Nothing to copy takes no block.
  const char** empty[] = {&none};
  EXPECT_EQ(vrx::audio::PackCommandStrings(&storage, empty, 1), 0u);
  EXPECT_EQ(vrx::audio::PackCommandStrings(&storage, nullptr, 3), 0u);
  EXPECT_EQ(storage.count, 1u);

  while (storage.count < CommandStorage::kMaxBlocks) vrx::audio::StoreCommandString(&storage, "filler", 260);
  const char* late = first.c_str();
  const char** lateSlots[] = {&late};
  // With no block free the caller's pointer is set to null, since the command may outlive the
  // text. The result is 0 here as it is for nothing to copy, so it does not tell the two apart.
  EXPECT_EQ(vrx::audio::PackCommandStrings(&storage, lateSlots, 1), 0u);
  EXPECT_EQ(late, nullptr);
  vrx::audio::ReleaseCommandStorage(&storage);
}

TEST(AudioCommandStorage, ARecordArrayBecomesTheBlockWithItsNamesCopied) {
  AudioCommand* command = vrx::audio::AllocateCommandNode(false);
  ASSERT_NE(command, nullptr);
  const int old = 7;
  ASSERT_TRUE(vrx::audio::SetCommandBlock(command, &old, sizeof(old)));  // replaced, not leaked

  std::vector<std::string> names = {"Door_Open", "wind"};
  std::vector<vrx::audio::SoundParam> records(3);
  records[0].name = names[0].c_str();
  records[0].defaults.maxCount = 2;
  records[1].id = 40;
  records[2].name = names[1].c_str();
  ASSERT_TRUE(vrx::audio::StoreSoundParamArray(command, records.data(), 3));
  // Both the strings and the records are overwritten, so the checks below pass only if each was
  // copied.
  names.assign(2, std::string(16, 'x'));
  records.assign(3, vrx::audio::SoundParam{});

  // The block is just the small header with a pointer and a count; the records themselves lie in
  // the command's storage.
  ASSERT_EQ(command->blockSize, sizeof(vrx::audio::SoundParamsBlock));
  const auto* block = static_cast<const vrx::audio::SoundParamsBlock*>(command->block);
  ASSERT_EQ(block->count, 3u);
  EXPECT_STREQ(block->records[0].name, "Door_Open");
  EXPECT_EQ(block->records[0].defaults.maxCount, 2u);
  EXPECT_EQ(block->records[1].name, nullptr);
  EXPECT_EQ(block->records[1].id, 40);
  EXPECT_STREQ(block->records[2].name, "wind");
  EXPECT_EQ(command->storage.count, 2u);  // the records, then their names

  // No records make an empty block.
  ASSERT_TRUE(vrx::audio::StoreSoundParamArray(command, nullptr, 5));
  // The block was replaced, so the pointer has to be fetched again. The count of 5 passed with a
  // null array becomes 0.
  block = static_cast<const vrx::audio::SoundParamsBlock*>(command->block);
  EXPECT_EQ(block->records, nullptr);
  EXPECT_EQ(block->count, 0u);

  // Without room for the copies the command is left without a block: its handler does nothing.
  while (command->storage.count < CommandStorage::kMaxBlocks) {
    vrx::audio::StoreCommandString(&command->storage, "filler", 260);
  }
  const vrx::audio::StreamPlayParam entry;
  EXPECT_FALSE(vrx::audio::StoreMultiTrackArray(command, &entry, 1));
  EXPECT_EQ(command->block, nullptr);
  vrx::audio::FreeCommandNode(command);
  vrx::audio::FreeCommandNode(nullptr);
}

TEST(AudioText, FormattedTextIsCutAtTheBufferAndAt1023Characters) {
  char buffer[8];
  // "abcdef-42" has 9 characters and 7 fit beside the terminator. The result is the length
  // written, not the full length that snprintf would report.
  EXPECT_EQ(vrx::audio::FormatText(buffer, sizeof(buffer), "%s-%d", "abcdef", 42), 7u);
  EXPECT_STREQ(buffer, "abcdef-");
  EXPECT_EQ(vrx::audio::FormatText(buffer, sizeof(buffer), "%d", 5), 1u);
  EXPECT_STREQ(buffer, "5");
  EXPECT_EQ(vrx::audio::FormatText(nullptr, 8, "x"), 0u);
  // The marker shows that a size of 0 writes nothing, not even a terminator.
  buffer[0] = 'q';
  EXPECT_EQ(vrx::audio::FormatText(buffer, 0, "x"), 0u);
  EXPECT_EQ(buffer[0], 'q');

  const std::string longText(2000, 'z');
  // Large enough for the whole text, so the cut at 1023 comes from the formatter's own limit and
  // not from the buffer.
  std::vector<char> large(4096);
  EXPECT_EQ(vrx::audio::FormatText(large.data(), 4096, "%s", longText.c_str()), 1023u);
  EXPECT_EQ(std::string(large.data()), std::string(1023, 'z'));
}

TEST(AudioText, ADumpGetsTheTextAsOneLine) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  vrx::DebugDump dump(file, false);
  vrx::audio::DumpPrint(&dump, "voice %d: %s", 3, "bus");
  const std::string longText(1500, 'y');
  vrx::audio::DumpPrint(&dump, "%s", longText.c_str());
  // Without a dump the text goes elsewhere; the exact comparison at the end shows that none of it
  // reached the file.
  vrx::audio::DumpPrint(nullptr, "to the log at the information level: %d", 1);
  // Besides returning to the start, this is the positioning call that C requires between writing
  // and reading one stream.
  std::rewind(file);
  std::string written;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) written.push_back(static_cast<char>(c));
  std::fclose(file);
  // Each call ends its text with a newline, which is added after the cut and so is not lost with
  // long text.
  EXPECT_EQ(written, "voice 3: bus\n" + std::string(1023, 'y') + "\n");
}

// A chain of nodes with the given keys, linked but in no queue.
AudioCommand* MakeChain(std::initializer_list<uint32_t> keys) {
  AudioCommand* first = nullptr;
  AudioCommand* last = nullptr;
  for (uint32_t key : keys) {
    AudioCommand* node = vrx::audio::AllocateCommandNode(false);
    node->key = key;
    node->previous = last;
    if (last != nullptr) last->next = node;
    if (first == nullptr) first = node;
    last = node;
  }
  return first;
}

std::vector<uint32_t> Keys(const vrx::audio::CommandQueue& queue) {
  std::vector<uint32_t> keys;
  // Follows only the next links, so the tests check the previous links and the last pointer
  // separately.
  for (const AudioCommand* node = queue.first; node != nullptr; node = node->next) keys.push_back(node->key);
  return keys;
}

TEST(AudioCommandQueue, ChainsAppendWholeAndTheHeadCountsItsAttempts) {
  vrx::audio::CommandQueue queue;
  vrx::audio::InitCommandQueue(&queue);
  EXPECT_EQ(vrx::audio::PeekCommand(&queue, 5.0), nullptr);
  vrx::audio::PopCommand(&queue);

  vrx::audio::AppendCommands(&queue, MakeChain({1, 2}));
  // A node from the middle of a chain brings the whole chain.
  AudioCommand* chain = MakeChain({3, 4, 5});
  vrx::audio::AppendCommands(&queue, chain->next);
  EXPECT_EQ(Keys(queue), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(queue.last->key, 5u);
  // Node 3 must point back to node 2, which shows that the join between the two chains is linked
  // in both directions.
  EXPECT_EQ(queue.first->next->next->previous->key, 2u);

  AudioCommand* head = vrx::audio::PeekCommand(&queue, 10.0);
  ASSERT_NE(head, nullptr);
  // Peeking leaves the head in place and counts an attempt: the second peek moves the last attempt
  // to 12.5 while the first stays at 10.0.
  EXPECT_EQ(vrx::audio::PeekCommand(&queue, 12.5), head);
  EXPECT_EQ(head->attempts, 2u);
  EXPECT_EQ(head->firstAttemptTime, 10.0);
  EXPECT_EQ(head->lastAttemptTime, 12.5);

  EXPECT_EQ(vrx::audio::FindCommand(&queue, 4), chain->next);
  EXPECT_EQ(vrx::audio::FindCommand(&queue, 9), nullptr);

  vrx::audio::PopCommand(&queue);
  EXPECT_EQ(Keys(queue), (std::vector<uint32_t>{2, 3, 4, 5}));
  EXPECT_EQ(queue.first->previous, nullptr);
  // A stamp made when the command was queued stays as its first attempt.
  queue.first->firstAttemptTime = 3.0;
  EXPECT_EQ(vrx::audio::PeekCommand(&queue, 20.0)->firstAttemptTime, 3.0);

  // Four nodes remain, so three pops leave only node 5, which is then both first and last. The
  // next pop must reset both ends, or a later append would link to a node that has gone.
  for (int i = 0; i < 3; ++i) vrx::audio::PopCommand(&queue);
  EXPECT_EQ(queue.first, queue.last);
  vrx::audio::PopCommand(&queue);
  EXPECT_EQ(queue.first, nullptr);
  EXPECT_EQ(queue.last, nullptr);

  // Clearing frees what is left (the leak check sees it otherwise).
  vrx::audio::AppendCommands(&queue, MakeChain({6, 7}));
  vrx::audio::ClearCommandQueue(&queue);
  EXPECT_EQ(queue.first, nullptr);
  EXPECT_EQ(queue.last, nullptr);
  // A cleared queue takes new nodes without being initialised again.
  vrx::audio::AppendCommands(&queue, MakeChain({8}));
  EXPECT_EQ(Keys(queue), (std::vector<uint32_t>{8}));
  vrx::audio::ClearCommandQueue(&queue);
}

TEST(AudioCommandQueue, KeyedNodesTakeFreshKeysAndOthersNone) {
  AudioCommand* plain = vrx::audio::AllocateCommandNode(false);
  AudioCommand* keyed = vrx::audio::AllocateCommandNode(true);
  AudioCommand* next = vrx::audio::AllocateCommandNode(true);
  EXPECT_EQ(plain->key, 0u);
  EXPECT_NE(keyed->key, 0u);
  EXPECT_NE(keyed->key, 0xFFFFFFFFu);
  EXPECT_NE(next->key, keyed->key);
  // These nodes were not appended to a queue, so nothing else frees them.
  for (AudioCommand* command : {plain, keyed, next}) vrx::audio::FreeCommandNode(command);
}

}  // namespace

}  // namespace audio_utility_internal_test
