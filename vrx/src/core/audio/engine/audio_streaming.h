// One music line's reader: opens a sound file through the data parsers and keeps a ring of
// memory blocks filled from disk while the line plays, with loop wraps and decoder pre-roll, so
// that the back end can submit the blocks to the line's sampler track.
#pragma once

#include <cstdint>

#include "core/audio/data/audio_data_parser.h"
#include "core/audio/engine/audio_utility_internal.h"
#include "platform/plat_sync.h"

namespace vrx::audio {

inline constexpr uint32_t kStreamMinimumSamples = 0x4000;
inline constexpr uint32_t kStreamSubmitSlotCount = 4;
inline constexpr uint32_t kStreamMinimumBlocks = 8;
inline constexpr uint32_t kStreamBlockGranule = 4096;

// Loop modes of an open request.
inline constexpr int32_t kStreamLoopAsFile = 0;
inline constexpr int32_t kStreamLoopWholeFile = 2;

// What one block holds: the file bytes, the samples decoded from them (pre-roll included), the
// samples to be heard, and the reader's state when it was read.
struct StreamBlockDescriptor {
  uint64_t byteStart = 0;
  uint64_t byteEnd = 0;
  uint32_t decodeStart = 0;
  uint32_t decodeEnd = 0;
  uint32_t playStart = 0;
  uint32_t playEnd = 0;
  uint8_t firstRead = 0;
  uint8_t lastBlock = 0;  // the block ends the data
  uint8_t justLooped = 0;
  uint8_t wrapped = 0;
  uint32_t loopsDone = 0;
  uint64_t totalRead = 0;

  bool operator==(const StreamBlockDescriptor&) const = default;
};

struct StreamBlock {
  uint8_t* data = nullptr;
  uint64_t capacity = 0;
  uint8_t filled = 0;
  StreamBlockDescriptor content;
};

// A block's copy while the voice plays it; the back end fills it when it submits.
struct StreamSubmitSlot {
  uint8_t* data = nullptr;
  uint64_t capacity = 0;
  uint8_t used = 0;
  StreamBlockDescriptor content;  // its play range and loopsDone are what the position reads
  uint64_t startPlayed = 0;       // the voice's played-sample count at which the block starts
};

struct StreamFileInfo {
  NameRecord name = {};
  int32_t lineId = -1;
  uint8_t open = 0;
  uint8_t flags[2] = {};
  AudioFormatInfo info = {};
  uint64_t dataOffset = 0;
  uint64_t dataSize = 0;
};

struct StreamPlayPosition {
  uint32_t position = 0;
  uint32_t loopsDone = 0;
  float fill = 0.0f;  // share of the ring and slots holding data not yet heard
};

class AudioStreaming {
 public:
  AudioStreaming() = default;
  ~AudioStreaming();
  AudioStreaming(const AudioStreaming&) = delete;
  AudioStreaming& operator=(const AudioStreaming&) = delete;

  // The shared stream mutex (null: no locking) and the line number the messages print.
  void SetLock(plat::RecursiveMutex* lock) { lock_ = lock; }
  void SetLineId(int32_t lineId) { lineId_ = lineId; }
  int32_t LineId() const { return lineId_; }

  bool Open(const char* path, int32_t loopMode, uint32_t bufferSeconds, uint32_t startSample);
  void Close();
  // Expects the caller to hold the lock; releases it while the file is read. Bytes read, 0 for
  // none.
  uint64_t ReadNextBlock();
  uint32_t FilledCount() const;
  // Whether the streaming pass reads the ring full again: it has run down to 60 % of its blocks.
  bool NeedsRefill() const;
  bool IsReady() const;
  bool GetInfo(StreamFileInfo* out) const;
  bool GetPlayPosition(StreamPlayPosition* out, uint64_t samplesPlayed) const;
  bool AllocateBuffers(uint32_t bytesPerSecond, uint32_t seconds);
  void FreeBuffers();
  uint64_t SampleToByte(uint32_t sample) const;

  bool IsOpen() const { return open_ != 0; }
  bool EndReached() const { return endReached_ != 0; }
  bool PrefillPending() const { return prefillPending_ != 0; }
  void ClearPrefillPending() { prefillPending_ = 0; }
  const AudioFormatInfo& Info() const { return info_; }
  const AudioByteBuffer& SeekTable() const { return seekTable_; }
  uint32_t StartOffset() const { return startOffset_; }
  uint32_t ReadPosition() const { return readPos_; }
  uint32_t DecoderPreroll() const { return decoderPreroll_; }

  // The ring and the slots, for the back end's submission (under the lock).
  StreamBlock* Blocks() { return blocks_; }
  uint32_t BlockCount() const { return blockCount_; }
  uint64_t BlockSize() const { return blockSize_; }
  uint64_t BufferSize() const { return bufferSize_; }
  StreamSubmitSlot* SubmitSlots() { return submitSlots_; }
  uint32_t SubmitSlotCount() const { return submitSlotCount_; }
  // The next block to be read; scanning the ring from it finds the oldest filled block first.
  uint32_t NextBlock() const { return nextBlock_; }
  // The slot the next submission copies into, and the samples the line's voice has been given
  // so far (where the next submitted block starts in its played count).
  uint32_t SubmitIndex() const { return submitIndex_; }
  uint64_t SubmittedSamples() const { return submittedSamples_; }
  // A block went to the voice from the current slot: the next slot is used next time.
  void CountSubmitted(uint32_t playedSamples = 0) {
    ++submittedCount_;
    submittedSamples_ += playedSamples;
    if (submitSlotCount_ != 0) submitIndex_ = (submitIndex_ + 1) % submitSlotCount_;
  }

 private:
  void LockStream() const {
    if (lock_ != nullptr) lock_->Lock();
  }
  void UnlockStream() const {
    if (lock_ != nullptr) lock_->Unlock();
  }
  bool OpenUnderLock(const char* path, int32_t loopMode, uint32_t bufferSeconds, uint32_t startSample);

  plat::RecursiveMutex* lock_ = nullptr;
  NameRecord name_ = {};
  int32_t lineId_ = -1;
  uint8_t open_ = 0;
  uint8_t flags_[2] = {};
  AudioFormatInfo info_ = {};
  AudioByteBuffer seekTable_;
  uint64_t dataOffset_ = 0;
  uint64_t dataSize_ = 0;
  AudioFileIO io_;
  uint8_t* buffer_ = nullptr;
  uint64_t bufferSize_ = 0;
  StreamBlock* blocks_ = nullptr;
  uint64_t blockSize_ = 0;
  uint32_t blockCount_ = 0;
  StreamSubmitSlot* submitSlots_ = nullptr;
  uint32_t submitSlotCount_ = 0;
  uint32_t submittedCount_ = 0;
  uint32_t submitIndex_ = 0;
  uint64_t submittedSamples_ = 0;
  uint64_t totalRead_ = 0;
  uint32_t startOffset_ = 0;
  uint32_t readPos_ = 0;
  uint32_t nextBlock_ = 0;
  uint32_t loopsDone_ = 0;
  uint8_t prefillPending_ = 0;
  uint8_t firstRead_ = 1;
  uint8_t justLooped_ = 0;
  uint8_t endReached_ = 0;
  uint32_t decoderPreroll_ = 0;
  uint32_t readyCount_ = 0;
};

}  // namespace vrx::audio
