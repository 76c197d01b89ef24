// The common ground of the sound-file header parsers: the one format record every kind reports,
// the byte buffer a seek table lives in, the stream the parsers read (a file through the mounted
// packs, or bytes already in memory) and the parser base with its stream handling. The parsers
// never decode audio; they say where the data lies and how to play it.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/audio/engine/audio_utility_internal.h"
#include "core/file/stream/file_io_stream.h"

namespace vrx {
class FileStream;
class MemoryStream;
}  // namespace vrx

namespace vrx::audio {

// File kinds, from the extension.
inline constexpr uint32_t kAudioFileUnknown = 0;
inline constexpr uint32_t kAudioFileWave = 1;
inline constexpr uint32_t kAudioFileAtrac9 = 2;
inline constexpr uint32_t kAudioFileNXOpus = 3;

inline constexpr uint32_t kEndlessLoop = 0xFFFFFFFFu;
inline constexpr uint32_t kNoFrameOffset = 0xFFFFFFFFu;

// The sound name of a path (MakeSoundName) with its hash: what the cache and the loader match.
NameRecord SoundNameOf(const char* path);
// Equal hashes and equal names.
inline bool SameSoundName(const NameRecord& a, const NameRecord& b) {
  return a.hash == b.hash && std::strncmp(a.name, b.name, kSoundNameSize) == 0;
}

// A little-endian value as stored in the sound files.
inline uint32_t LoadLittle32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}
inline uint16_t LoadLittle16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// The kind of a path by the text from its last '.', compared without regard to case over at most
// 8 characters: ".wav", ".at9", ".nxopus"; anything else, or no '.', is kAudioFileUnknown.
uint32_t GetAudioFileKind(const char* path);

struct WaveFormatSpecific {
  uint16_t validBitsPerSample;
  uint16_t pad;
  uint32_t channelMask;
  uint8_t subFormat[16];
};
struct Atrac9FormatSpecific {
  uint32_t configData;  // read big-endian
  uint32_t encoderDelay;
  uint8_t superframes;
  uint8_t version2;
  uint8_t pad[14];
};
struct NXOpusFormatSpecific {
  uint16_t frameBytes;  // 0: frames of varying size, found through the seek table
  uint16_t frameSamples;
  uint16_t frameDurationMs;
  uint16_t preSkip;
  uint16_t framesPerDecodeUnit;
  uint16_t pad;
  uint32_t header2A;  // carried over, not interpreted
  uint32_t header2B;
  uint8_t pad2[4];
};
static_assert(sizeof(WaveFormatSpecific) == 24 && sizeof(Atrac9FormatSpecific) == 24 &&
              sizeof(NXOpusFormatSpecific) == 24);

// What the voices need to play a sound file's data.
struct AudioFormatInfo {
  uint32_t kind;
  uint16_t formatTag;
  uint16_t channels;
  uint16_t bitsPerSample;
  uint32_t sampleRate;
  uint32_t sampleCount;
  uint32_t playEndSample;  // the sample at which playback ends
  uint32_t bitRate;        // bits per second
  uint16_t blockAlign;
  uint16_t samplesPerBlock;
  uint64_t dataSize;
  uint32_t loopStart;
  uint32_t loopEnd;
  uint32_t loopCount;  // 0 none, kEndlessLoop
  union {             // by kind
    WaveFormatSpecific wave;
    Atrac9FormatSpecific atrac9;
    NXOpusFormatSpecific nxopus;
  };
};

// Bytes from the framework allocator that free themselves; movable, not copyable.
class AudioByteBuffer {
 public:
  AudioByteBuffer() = default;
  ~AudioByteBuffer() { Resize(0); }
  AudioByteBuffer(const AudioByteBuffer&) = delete;
  AudioByteBuffer& operator=(const AudioByteBuffer&) = delete;
  AudioByteBuffer(AudioByteBuffer&& other) noexcept { *this = static_cast<AudioByteBuffer&&>(other); }
  // Frees what this held and takes the other's storage, leaving it empty.
  AudioByteBuffer& operator=(AudioByteBuffer&& other) noexcept;

  // 0 frees; the same size keeps the storage; any other size replaces it with n uninitialised
  // bytes (size 0 when they cannot be had).
  void Resize(uint64_t n);
  // A copy of the other's bytes; false (and empty) when the storage cannot be had.
  bool Assign(const AudioByteBuffer& other);

  uint8_t* data = nullptr;
  uint64_t size = 0;
};

// The stream the parsers read: a file (looked up in the mounted packs) or caller-owned bytes,
// named by the sound name of what was opened.
class AudioFileIO : public IOStream {
 public:
  AudioFileIO() = default;
  ~AudioFileIO() override;

  int32_t GetType() const override { return kStreamTypePlain; }
  int32_t GetMode() const override;
  uint64_t GetSize() const override;
  bool IsOpen() const override;
  int32_t Open(const char* path, int32_t mode, int32_t flags, uint16_t attribute = 0) override {
    (void)attribute;
    return OpenFile(path, mode, flags);
  }
  // Closes and deletes the inner stream; 1 without one.
  int32_t Close() override;
  uint64_t Read(void* buffer, uint64_t count) override;
  uint64_t Write(const void* data, uint64_t count) override;
  bool Seek(int64_t offset, int32_t origin) override;
  uint64_t Tell() const override;

  // 0, or 1 when the stream cannot be had, or the file stream's own code. Closes what was open.
  virtual int32_t OpenFile(const char* path, int32_t mode, int32_t flags);
  // Over `size` bytes the caller keeps alive until Close; `name` only names the stream.
  virtual int32_t OpenMemory(const char* name, const void* data, uint64_t size, int32_t mode, int32_t flags);
  // True at or past the end, and without anything open.
  virtual bool IsEnd() const;

  const NameRecord& GetName() const { return name_; }

 private:
  IOStream* Inner() const;

  FileStream* file_ = nullptr;
  MemoryStream* memory_ = nullptr;
  NameRecord name_ = {};
};

// Reads the header of one sound file. A parser serves one request: opened (OpenFile,
// OpenMemory, Attach or LoadFile), parsed once, queried, closed.
class AudioDataParser {
 public:
  AudioDataParser() = default;
  AudioDataParser(const AudioDataParser&) = delete;
  AudioDataParser& operator=(const AudioDataParser&) = delete;
  virtual ~AudioDataParser();

  // Forgets the stream, the load buffer and the seek table; what it owned is freed.
  virtual int32_t Clear();
  // The file, read through the mounted packs.
  virtual bool OpenFile(const char* path);
  // Caller-owned bytes, alive until Close; `name` names the stream.
  virtual bool OpenMemory(const char* name, const void* data, uint64_t size);
  // An open stream of the caller's, read from its start; false when it is not open.
  virtual bool Attach(AudioFileIO* stream);
  // Reads the whole file into a buffer of the parser's own and reads from there.
  virtual bool LoadFile(const char* path);
  virtual void Close();
  // The stream's name; false, with an empty name and hash 0, without an open stream.
  virtual bool GetStreamName(NameRecord* out) const;
  virtual void Seek(uint64_t position);
  virtual void Skip(int64_t bytes);
  virtual uint64_t Read(void* buffer, uint64_t bytes);
  virtual uint64_t Tell() const;
  virtual bool IsEnd() const;
  // Zeroes the record and fills the fields every kind shares; the kinds add theirs.
  virtual void GetFormat(AudioFormatInfo* out) const;
  // Null unless a seek table was read; the caller may move its storage out.
  virtual AudioByteBuffer* GetSeekTable();
  virtual bool Parse() = 0;

  virtual uint16_t GetFormatTag() const = 0;
  virtual uint32_t GetSampleRate() const = 0;
  virtual uint16_t GetChannels() const = 0;
  virtual uint16_t GetBitsPerSample() const = 0;
  virtual uint32_t GetBitRate() const = 0;
  virtual uint16_t GetBlockAlign() const = 0;
  virtual uint16_t GetSamplesPerBlock() const = 0;
  virtual uint32_t GetSampleCount() const = 0;
  virtual uint32_t GetPlayEndSample() const = 0;
  virtual uint64_t GetSeekTableOffset() const = 0;
  virtual uint64_t GetSeekTableEnd() const = 0;
  virtual uint64_t GetSeekTableSize() const = 0;
  virtual uint64_t GetDataOffset() const = 0;
  virtual uint64_t GetDataEnd() const = 0;
  virtual uint64_t GetDataSize() const = 0;
  virtual uint32_t GetLoopStart() const = 0;
  virtual uint32_t GetLoopEnd() const = 0;
  virtual uint32_t GetLoopCount() const = 0;

 protected:
  // The size of the current stream; 0 without one.
  uint64_t StreamSize() const;
  // The stream's name for messages; "" without one.
  const char* StreamNameText() const;

  AudioFileIO* stream_ = nullptr;
  AudioFileIO file_;
  uint8_t* loadBuffer_ = nullptr;
  uint64_t loadSize_ = 0;
  AudioByteBuffer seekTable_;
};

// The parser for a file kind, from the allocator; null for kAudioFileUnknown or no memory.
// Delete it with DestroyAudioDataParser.
AudioDataParser* CreateAudioDataParser(uint32_t kind);
void DestroyAudioDataParser(AudioDataParser* parser);

}  // namespace vrx::audio
