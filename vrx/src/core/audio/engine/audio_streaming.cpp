/*
 * Streams a sound file from disk through a ring of memory blocks. Open reads the header with a
 * temporary parser, settles loop range and start position, and allocates one buffer for the ring
 * and the submission slots. ReadNextBlock then plans and fills one block per call, carrying the
 * read position, loop count and pre-roll state to the next call. The readiness and position
 * queries work from the filled marks and the slots. An optional recursive mutex guards the shared
 * state; ReadNextBlock must be entered with it held exactly once, since it gives up a single level
 * around the disk read.
 */
#include "core/audio/engine/audio_streaming.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/audio/data/audio_data_parser_nxopus.h"
#include "core/debug/debug_print.h"
#include "core/file/stream/file_io_stream.h"
#include "core/memory/vrx_memory.h"

namespace vrx::audio {

namespace {

// A unit of 0 or 1 returns the value as it is, so formats without a block size do not divide by
// zero.
uint32_t StreamRoundDown(uint32_t value, uint32_t unit) { return unit < 2 ? value : value / unit * unit; }
// The unit must not be 0. With unit 4096, 5000 becomes 8192 and 8192 stays 8192.
uint64_t StreamRoundUp(uint64_t value, uint64_t unit) { return (value + unit - 1) / unit * unit; }

// Frees the array of objects placed in framework memory.
template <typename T>
void StreamFreeArray(T*& items, uint32_t count) {
  // Nulling the pointer makes a second call harmless. The count must be the one the array was
  // built with, since it sets how many destructors run.
  if (items == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) items[i].~T();
  FreeMemory(items);
  items = nullptr;
}

template <typename T>
T* StreamAllocateArray(uint32_t count) {
  void* memory = AllocateMemory(sizeof(T) * count);
  if (memory == nullptr) return nullptr;
  T* items = static_cast<T*>(memory);
  for (uint32_t i = 0; i < count; ++i) new (&items[i]) T();
  return items;
}

// RAII over the optional stream mutex.
class StreamGuard {
 public:
  // The mutex is recursive, so a guarded method may call another, as NeedsRefill does with
  // FilledCount.
  explicit StreamGuard(plat::RecursiveMutex* lock) : lock_(lock) {
    if (lock_ != nullptr) lock_->Lock();
  }
  ~StreamGuard() {
    if (lock_ != nullptr) lock_->Unlock();
  }
  StreamGuard(const StreamGuard&) = delete;
  StreamGuard& operator=(const StreamGuard&) = delete;

 private:
  plat::RecursiveMutex* lock_;
};

}  // namespace

AudioStreaming::~AudioStreaming() { Close(); }

// Whatever was open is closed first, even if the new file then fails. The second Close drops the
// file handle and any partial state a failed attempt left behind.
bool AudioStreaming::Open(const char* path, int32_t loopMode, uint32_t bufferSeconds, uint32_t startSample) {
  Close();
  const bool opened = OpenUnderLock(path, loopMode, bufferSeconds, startSample);
  if (!opened) Close();
  return opened;
}

// Parsing and validation work on locals without the lock; it is taken further down, when the
// results are stored in the members.
bool AudioStreaming::OpenUnderLock(const char* path, int32_t loopMode, uint32_t bufferSeconds, uint32_t startSample) {
  const char* shown = path != nullptr ? path : "";
  AudioDataParser* parser = CreateAudioDataParser(GetAudioFileKind(path));
  if (parser == nullptr) {
    VRX_LOG(2, "ファイル(%s) が開けないか、サポートされていない形式です", shown);
    return false;
  }
  if (io_.OpenFile(shown, kStreamModeReadBinary, 0) != 0) {
    VRX_LOG(2, "ファイル(%s) を読み込めませんでした", shown);
    DestroyAudioDataParser(parser);
    return false;
  }
  bool result = false;
  if (parser->Attach(&io_) && parser->Parse()) {
    NameRecord name = {};
    parser->GetStreamName(&name);
    AudioFormatInfo info = {};
    parser->GetFormat(&info);
    AudioByteBuffer table;
    // The table is moved out because the parser that owns it is destroyed before this method
    // returns.
    if (AudioByteBuffer* parsed = parser->GetSeekTable()) table = static_cast<AudioByteBuffer&&>(*parsed);
    const uint64_t dataOffset = parser->GetDataOffset();
    const uint64_t dataSize = parser->GetDataSize();

    bool valid = true;
    if (info.sampleCount < kStreamMinimumSamples) {
      VRX_LOG(3, "ストリームライン(%d) ファイル(%s) のサンプル数が少なすぎます (最低 %dサンプル)", lineId_, shown,
              static_cast<int>(kStreamMinimumSamples));
      valid = false;
    } else if (info.loopStart != 0 || info.loopEnd != 0) {
      // A loop range with a repeat count of 0 means no loop, so it is cleared without being
      // checked.
      if (info.loopCount == 0) {
        info.loopStart = info.loopEnd = 0;
      } else if (!(info.loopStart < info.loopEnd && info.loopEnd <= info.sampleCount)) {
        VRX_LOG(3, "ストリームライン(%d) ファイル(%s) のループ範囲が不正です", lineId_, shown);
        valid = false;
      } else if (info.loopEnd - info.loopStart <= kStreamMinimumSamples) {
        // The comparison is inclusive: a loop of exactly 16384 samples is still refused, 16385 is
        // accepted.
        VRX_LOG(3, "ストリームライン(%d) ファイル(%s) のループ範囲が短すぎです (最短 %dサンプル)", lineId_, shown,
                static_cast<int>(kStreamMinimumSamples));
        valid = false;
      }
    }
    if (valid) {
      uint32_t skip = 0;
      // The codec's leading delay samples are not meant to be heard, so neither the start position
      // nor an adjusted loop start may fall before them.
      if (info.kind == kAudioFileAtrac9) skip = info.atrac9.encoderDelay;
      if (info.kind == kAudioFileNXOpus) skip = info.nxopus.preSkip;
      if (loopMode != kStreamLoopAsFile && loopMode != kStreamLoopWholeFile) {
        info.loopStart = info.loopEnd = info.loopCount = 0;
      } else if (info.loopStart < info.loopEnd) {
        // A loop stored in the file wins in both accepted modes; the whole-file loop is made up
        // just for files that have none.
        info.loopStart = std::max(skip, info.loopStart);
        info.loopEnd = std::min(info.loopEnd, info.playEndSample);
      } else if (loopMode == kStreamLoopWholeFile) {
        info.loopStart = skip;
        info.loopEnd = info.playEndSample;
        info.loopCount = kEndlessLoop;
      } else {
        info.loopStart = info.loopEnd = info.loopCount = 0;
      }

      // The start is kept at least one granule before the end so there is something to read. With
      // 20000 samples, a request for 19000 starts at 15904.
      uint32_t readPos = std::max(startSample, skip);
      if (info.sampleCount > kStreamBlockGranule - 1 && readPos >= info.sampleCount - kStreamBlockGranule) {
        readPos = info.sampleCount - kStreamBlockGranule;
      }
      if (info.loopCount != 0) {
        // A start beyond the loop end is pulled back in two steps: with loopEnd 50000, a start of
        // 60000 becomes 50000 and then 45904, which leaves 4096 samples before the first wrap.
        if (readPos >= info.loopEnd) readPos = info.loopEnd;
        if (info.loopEnd - readPos < kStreamBlockGranule) readPos = info.loopEnd - kStreamBlockGranule;
      }

      StreamGuard guard(lock_);
      name_ = name;
      info_ = info;
      seekTable_ = static_cast<AudioByteBuffer&&>(table);
      dataOffset_ = dataOffset;
      dataSize_ = dataSize;
      if (AllocateBuffers(info.bitRate / 8, bufferSeconds)) {
        // Decoder warm-up is one packet's worth of samples for Opus (frames per unit times samples
        // per frame) and one codec block for the other kinds.
        decoderPreroll_ = info.kind == kAudioFileNXOpus
                              ? static_cast<uint32_t>(info.nxopus.framesPerDecodeUnit) * info.nxopus.frameSamples
                              : info.samplesPerBlock;
        readyCount_ = kStreamSubmitSlotCount;
        readPos_ = readPos;
        startOffset_ = readPos;
        prefillPending_ = 1;
        open_ = 1;
        flags_[1] = 1;
        result = true;
      }
    }
  }
  // Reached on success and on failure alike. The file in io_ stays open for ReadNextBlock; after a
  // failure, Open closes it.
  parser->Close();
  DestroyAudioDataParser(parser);
  return result;
}

// Returns the reader to its initial state while keeping the lock pointer and the line id, so the
// object can be opened again. firstRead_ goes back to 1 so the next file's first block gets its
// pre-roll.
void AudioStreaming::Close() {
  io_.Close();
  StreamGuard guard(lock_);
  FreeBuffers();
  name_ = {};
  open_ = 0;
  flags_[0] = flags_[1] = 0;
  info_ = {};
  seekTable_.Resize(0);
  dataOffset_ = 0;
  dataSize_ = 0;
  totalRead_ = 0;
  startOffset_ = 0;
  readPos_ = 0;
  nextBlock_ = 0;
  loopsDone_ = 0;
  submittedCount_ = 0;
  submitIndex_ = 0;
  submittedSamples_ = 0;
  firstRead_ = 1;
  prefillPending_ = 0;
  justLooped_ = 0;
  endReached_ = 0;
  decoderPreroll_ = 0;
  readyCount_ = 0;
}

bool AudioStreaming::AllocateBuffers(uint32_t bytesPerSecond, uint32_t seconds) {
  StreamGuard guard(lock_);
  FreeBuffers();
  const uint64_t perSecond = std::max<uint32_t>(bytesPerSecond, 1);
  const uint64_t total = perSecond * std::max<uint32_t>(seconds, 1);
  // Blocks aim at half a second of data. At 32000 bytes per second and 5 seconds, 16000 rounds up
  // to 16384, and 160000 bytes need 10 blocks.
  uint64_t blockSize = StreamRoundUp(perSecond * 500 / 1000, kStreamBlockGranule);
  if (blockSize == 0) blockSize = kStreamBlockGranule;
  uint64_t count = (total + blockSize - 1) / blockSize;
  // Short buffers trade block size for block count. At 16000 bytes per second and 2 seconds, 32000
  // bytes would fill 4 blocks of 8192; the result is 8 blocks of 4096.
  if (count < kStreamMinimumBlocks) {
    count = kStreamMinimumBlocks;
    blockSize = std::max<uint64_t>(kStreamBlockGranule, total / kStreamMinimumBlocks);
  }
  blockSize = StreamRoundUp(blockSize, kStreamBlockGranule);
  // A size past 64 bits (or a ring past 32-bit indices) cannot be had; it is refused like any
  // other failed allocation rather than wrapped to a small buffer.
  const bool representable = count <= UINT32_MAX && count + kStreamSubmitSlotCount <= UINT64_MAX / blockSize;
  const uint64_t bufferSize = representable ? (count + kStreamSubmitSlotCount) * blockSize : UINT64_MAX;

  if (representable) buffer_ = static_cast<uint8_t*>(AllocateMemory(static_cast<std::size_t>(bufferSize)));
  // FreeBuffers has already nulled buffer_, so a size that was refused above ends here too.
  if (buffer_ == nullptr) {
    VRX_LOG(3, "ストリームライン(%d) バッファを確保できません (%d KB)", lineId_, static_cast<int>(bufferSize / 1024));
    return false;
  }
  bufferSize_ = bufferSize;
  blockCount_ = static_cast<uint32_t>(count);
  blockSize_ = blockSize;
  blocks_ = StreamAllocateArray<StreamBlock>(blockCount_);
  submitSlots_ = StreamAllocateArray<StreamSubmitSlot>(kStreamSubmitSlotCount);
  if (blocks_ == nullptr || submitSlots_ == nullptr) {
    VRX_LOG(3, "ストリームライン(%d) ブロックを確保できません", lineId_);
    FreeBuffers();
    return false;
  }
  submitSlotCount_ = kStreamSubmitSlotCount;
  for (uint32_t i = 0; i < blockCount_; ++i) {
    blocks_[i].data = buffer_ + i * blockSize;
    blocks_[i].capacity = blockSize;
  }
  // The slots share the ring's allocation and start right behind its last block, so freeing
  // buffer_ releases both.
  for (uint32_t j = 0; j < submitSlotCount_; ++j) {
    submitSlots_[j].data = buffer_ + (blockCount_ + j) * blockSize;
    submitSlots_[j].capacity = blockSize;
  }
  return true;
}

void AudioStreaming::FreeBuffers() {
  StreamGuard guard(lock_);
  StreamFreeArray(blocks_, blockCount_);
  // Uses the constant because submitSlotCount_ is still 0 when AllocateBuffers fails halfway and
  // cleans up through here.
  StreamFreeArray(submitSlots_, kStreamSubmitSlotCount);
  FreeMemory(buffer_);
  buffer_ = nullptr;
  bufferSize_ = 0;
  blockSize_ = 0;
  blockCount_ = 0;
  submitSlotCount_ = 0;
}

// Maps a sample to the file offset of the codec block containing it. With 256 samples and 192
// bytes per block, sample 1000 lies in block 3, 576 bytes past dataOffset_. Opus asks the seek
// table first and falls back to this constant-size arithmetic when it has no offset.
uint64_t AudioStreaming::SampleToByte(uint32_t sample) const {
  StreamGuard guard(lock_);
  if (info_.kind == kAudioFileNXOpus && info_.samplesPerBlock != 0) {
    const uint32_t offset = NXOpusFrameOffset(&seekTable_, info_, sample / info_.samplesPerBlock);
    if (offset != kNoFrameOffset) return dataOffset_ + offset;
  }
  const uint64_t unit = info_.samplesPerBlock > 1 ? sample / info_.samplesPerBlock : sample;
  return dataOffset_ + static_cast<uint64_t>(info_.blockAlign) * unit;
}

uint64_t AudioStreaming::ReadNextBlock() {
  if (blocks_ == nullptr || endReached_ != 0 || !io_.IsOpen()) return 0;
  StreamBlock& block = blocks_[nextBlock_];
  // A filled next block means the ring is full; it is left alone until its mark is cleared.
  if (block.filled != 0) return 0;
  const uint32_t spb = info_.samplesPerBlock;
  const uint32_t align = info_.blockAlign;
  // With a loop count of 2, the first two passes wrap and the third plays on to the end of the
  // file.
  const bool looping = open_ != 0 && (info_.loopCount == kEndlessLoop ||
                                      (info_.loopCount > 0 && loopsDone_ < info_.loopCount));
  // The margin is one granule in whole codec blocks: with 960 samples per block, 4096 becomes
  // 4800.
  const uint32_t margin = spb < 2 ? kStreamBlockGranule : static_cast<uint32_t>(StreamRoundUp(kStreamBlockGranule, spb));
  const uint32_t loopEndBlock = spb < 2 ? info_.loopEnd : static_cast<uint32_t>(StreamRoundUp(info_.loopEnd, spb));
  uint64_t bytes = block.capacity;
  if (align > 1) bytes = bytes / align * align;

  const uint32_t alignedPos = StreamRoundDown(readPos_, spb);
  // After a start or a loop jump the decoder needs earlier samples to settle. With 960 samples per
  // block and equal pre-roll, position 10000 decodes from 8640 while playback still begins at
  // 10000. Pre-roll that would reach before sample 0 is dropped.
  const uint32_t preroll =
      (firstRead_ != 0 || justLooped_ != 0) && alignedPos >= decoderPreroll_ ? decoderPreroll_ : 0;
  const uint32_t decodeStart = alignedPos - preroll;

  int64_t samples = -1;
  if (info_.kind == kAudioFileNXOpus) {
    samples = NXOpusSamplesInBytes(&seekTable_, info_, decodeStart, static_cast<uint32_t>(bytes));
  }
  // Without a seek table answer the count comes from constant block sizes: 8064 bytes at 192 bytes
  // and 256 samples per block make 42 blocks, or 10752 samples.
  if (samples < 0) samples = align < 2 ? static_cast<int64_t>(spb) * bytes : static_cast<int64_t>(bytes / align) * spb;
  uint32_t end = StreamRoundDown(static_cast<uint32_t>(std::min<int64_t>(decodeStart + samples, UINT32_MAX)), spb);

  uint32_t decodeEnd = end;
  bool atEnd = false;
  bool wrapped = false;
  if (looping) {
    // Decoding must run to the end of the codec block holding the loop end, while playback stops
    // on the exact sample. With 1024 samples per block and loopEnd 50000, decoding ends at 50176
    // and playback at 50000.
    atEnd = loopEndBlock <= end;
    if (atEnd) decodeEnd = loopEndBlock;
    if (info_.loopEnd <= end) {
      wrapped = true;
      end = info_.loopEnd;
    }
  }
  if (info_.sampleCount <= decodeEnd) {
    atEnd = true;
    decodeEnd = info_.sampleCount;
  }
  uint32_t playEnd = std::min(end, info_.playEndSample);
  // Both ends are held at or above their starts, since the unsigned subtractions below would
  // otherwise wrap.
  decodeEnd = std::max(decodeEnd, decodeStart);
  playEnd = std::max(playEnd, readPos_);
  // Avoids leaving a sliver before the loop end. With margin 4096 and loopEnd 50000, a block
  // ending at 48000 would leave 2000 samples; it stops at 43904 instead, leaving 6096 for the next
  // one. Blocks shorter than two margins are not cut.
  if (!atEnd && looping && decodeEnd <= loopEndBlock && loopEndBlock - decodeEnd < margin &&
      decodeEnd - decodeStart >= 2 * margin && playEnd - readPos_ >= 2 * margin) {
    decodeEnd -= margin;
    playEnd -= margin;
  }

  StreamBlockDescriptor content;
  content.byteStart = SampleToByte(decodeStart);
  content.byteEnd = SampleToByte(decodeEnd);
  content.decodeStart = decodeStart;
  content.decodeEnd = decodeEnd;
  content.playStart = readPos_;
  content.playEnd = playEnd;
  content.firstRead = firstRead_;
  content.lastBlock = end >= info_.playEndSample && !looping ? 1 : 0;
  content.justLooped = justLooped_;
  content.wrapped = wrapped ? 1 : 0;
  content.loopsDone = loopsDone_;
  content.totalRead = totalRead_;
  const uint64_t wanted = content.byteEnd - content.byteStart;

  uint64_t got = 0;
  const StreamBlock* twin = nullptr;
  for (uint32_t i = 0; i < blockCount_ && twin == nullptr; ++i) {
    // The comparison covers the counters as well as the ranges, so a match was planned from the
    // same reader state and its bytes can be copied instead of read.
    if (&blocks_[i] != &block && blocks_[i].filled != 0 && blocks_[i].content == content) twin = &blocks_[i];
  }
  if (twin != nullptr) {
    got = std::min(wanted, block.capacity);
    std::memcpy(block.data, twin->data, static_cast<std::size_t>(got));
  } else {
    // The disk may be slow: the other lines and the submission go on meanwhile. The block is not
    // marked filled until the lock is held again, so no one reads it half-written.
    UnlockStream();
    if (io_.Seek(static_cast<int64_t>(content.byteStart), kSeekBegin)) {
      got = io_.Read(block.data, std::min(block.capacity, wanted));
    }
    LockStream();
  }
  // A short read or failed seek ends the stream rather than keeping a partial block. The ring
  // position does not advance, and endReached_ makes later calls return 0.
  if (got != wanted) {
    block.filled = 0;
    block.content = {};
    block.content.lastBlock = 1;
    endReached_ = 1;
    return 0;
  }
  block.filled = 1;
  block.content = content;
  const uint32_t oldReadPos = readPos_;
  // State advances after the descriptor is stored, so the block keeps the values it was planned
  // with. A block playing 45904 to 50000 adds 4096 to totalRead_ (pre-roll is not counted) and, on
  // a wrap, continues from loopStart.
  readPos_ = wrapped ? info_.loopStart : playEnd;
  totalRead_ += playEnd - oldReadPos;
  nextBlock_ = (nextBlock_ + 1) % blockCount_;
  if (wrapped) ++loopsDone_;
  justLooped_ = wrapped ? 1 : 0;
  if (end >= info_.playEndSample && !looping) endReached_ = 1;
  firstRead_ = 0;
  return got;
}

uint32_t AudioStreaming::FilledCount() const {
  StreamGuard guard(lock_);
  uint32_t count = 0;
  for (uint32_t i = 0; i < blockCount_; ++i) count += blocks_[i].filled != 0 ? 1 : 0;
  return count;
}

bool AudioStreaming::NeedsRefill() const {
  StreamGuard guard(lock_);
  // With 8 blocks the limit is 4 filled. Without a ring the answer is true as well, because 0 is
  // below the minimum of 1, but ReadNextBlock then reads nothing.
  return FilledCount() <= std::max<uint32_t>(1, blockCount_ * 60 / 100);
}

bool AudioStreaming::IsReady() const {
  StreamGuard guard(lock_);
  // Reaching the end counts as ready too, because a short file may never fill four blocks.
  return open_ != 0 && prefillPending_ == 0 && submittedCount_ != 0 &&
         (FilledCount() >= readyCount_ || endReached_ != 0);
}

bool AudioStreaming::GetInfo(StreamFileInfo* out) const {
  StreamGuard guard(lock_);
  if (out == nullptr || open_ == 0) return false;
  out->name = name_;
  out->lineId = lineId_;
  out->open = open_;
  out->flags[0] = flags_[0];
  out->flags[1] = flags_[1];
  out->info = info_;
  out->dataOffset = dataOffset_;
  out->dataSize = dataSize_;
  return true;
}

// Finds the slot whose play range covers the voice's played-sample count and derives the file
// position and fill level from it.
bool AudioStreaming::GetPlayPosition(StreamPlayPosition* out, uint64_t samplesPlayed) const {
  StreamGuard guard(lock_);
  if (out == nullptr || blocks_ == nullptr || open_ == 0) return false;
  const StreamSubmitSlot* current = nullptr;
  const StreamSubmitSlot* earliest = nullptr;
  uint32_t used = 0;
  uint32_t pending = 0;
  for (uint32_t j = 0; j < submitSlotCount_; ++j) {
    const StreamSubmitSlot& slot = submitSlots_[j];
    if (slot.used == 0) continue;
    ++used;
    const uint64_t length = slot.content.playEnd - slot.content.playStart;
    if (slot.startPlayed > samplesPlayed) {
      ++pending;
      if (earliest == nullptr || slot.startPlayed < earliest->startPlayed) earliest = &slot;
    } else if (samplesPlayed < slot.startPlayed + length) {
      current = &slot;
    }
  }
  if (current == nullptr) {
    // With no slot playing, the earliest one stands in if all used slots still lie ahead. If one
    // has already finished, the position is unknown.
    if (used == 0 || pending != used) return false;
    current = earliest;
  }
  uint64_t position = startOffset_ + samplesPlayed;
  if (info_.loopCount != 0) {
    // Uses the loop count stored in the slot, as the reader runs ahead of what is heard. Starting
    // at 0 with a loop from 10000 to 50000, 60000 played samples and one loop done give 20000.
    position -= static_cast<uint64_t>(info_.loopEnd - info_.loopStart) * current->content.loopsDone;
  }
  float rest = 0.0f;
  const uint32_t length = current->content.playEnd - current->content.playStart;
  if (length != 0 && current->startPlayed <= samplesPlayed) {
    // The unheard share of the playing slot. A slot not yet started stays at 0 here because
    // pending already counts it whole.
    rest = 1.0f - static_cast<float>(samplesPlayed - current->startPlayed) / static_cast<float>(length);
  }
  out->position = static_cast<uint32_t>(position);
  out->loopsDone = current->content.loopsDone;
  out->fill = (static_cast<float>(FilledCount() + pending) + rest) / static_cast<float>(blockCount_ + submitSlotCount_);
  return true;
}

}  // namespace vrx::audio
