/*
 * Supplies what the sound-file header parsers share: names and kinds taken from paths, an owning
 * byte buffer, a stream over a file or memory, and the parser base. Reads pass from
 * AudioDataParser to AudioFileIO and on to a FileStream or MemoryStream, of which one at most
 * exists because every open closes first. A parser is created by kind, opened, parsed by its
 * derived class and then queried, with GetFormat gathering the getters' answers into one record.
 * stream_ points at the parser's own file_ except after Attach, when it points at the caller's
 * stream.
 */
#include "core/audio/data/audio_data_parser.h"

#include <cstring>
#include <new>

#include "core/audio/data/audio_data_parser_nxopus.h"
#include "core/audio/data/audio_data_parser_riff.h"
#include "core/file/stream/file_memory_stream.h"
#include "core/file/stream/file_stream.h"
#include "core/memory/vrx_memory.h"

namespace vrx::audio {

// The cache, the loader and the streams all build their names here, so the same sound gives equal
// records whichever of them made it.
NameRecord SoundNameOf(const char* path) {
  char stem[kSoundNameSize];
  MakeSoundName(stem, path);
  NameRecord record;
  SetNameRecord(&record, stem);
  return record;
}

uint32_t GetAudioFileKind(const char* path) {
  if (path == nullptr) return kAudioFileUnknown;
  // Only the last dot counts: "hit.v2.WAV" gives ".WAV", lowered to ".wav" and so kAudioFileWave.
  // A dot in a folder name with none after it gives text that matches no kind.
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return kAudioFileUnknown;
  // Nine zeroed bytes for at most eight characters, so the text is terminated. ".nxopus" has
  // seven, so the eighth compared is its terminator and ".nxopus2" is not accepted.
  char lowered[9] = {};
  for (int i = 0; i < 8 && dot[i] != '\0'; ++i) {
    const char c = dot[i];
    lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  // The comparison stops after 8 characters, as the names were always compared.
  if (std::strncmp(lowered, ".nxopus", 8) == 0) return kAudioFileNXOpus;
  if (std::strncmp(lowered, ".at9", 8) == 0) return kAudioFileAtrac9;
  if (std::strncmp(lowered, ".wav", 8) == 0) return kAudioFileWave;
  return kAudioFileUnknown;
}

// AudioByteBuffer -------------------------------------------------------------------------------

AudioByteBuffer& AudioByteBuffer::operator=(AudioByteBuffer&& other) noexcept {
  // Moving onto itself would otherwise free the very storage it is about to take.
  if (this == &other) return *this;
  Resize(0);
  data = other.data;
  size = other.size;
  // The other buffer has to let go, or both destructors would free the same storage.
  other.data = nullptr;
  other.size = 0;
  return *this;
}

void AudioByteBuffer::Resize(uint64_t n) {
  // Equal sizes keep the bytes as they are; 0 must go on to the free below, even when the size is
  // already 0.
  if (n == size && n != 0) return;
  FreeMemory(data);
  data = nullptr;
  size = 0;
  if (n == 0) return;
  data = static_cast<uint8_t*>(AllocateMemory(static_cast<std::size_t>(n)));
  // The size is set only once the storage exists, so a null `data` always goes with size 0.
  if (data != nullptr) size = n;
}

bool AudioByteBuffer::Assign(const AudioByteBuffer& other) {
  if (this == &other) return true;
  if (size != other.size) Resize(other.size);
  // Resize leaves size 0 when memory runs out, so a remaining difference means the allocation
  // failed. An empty source passes this test and copies nothing.
  if (size != other.size) return false;
  if (size != 0) std::memcpy(data, other.data, static_cast<std::size_t>(size));
  return true;
}

// AudioFileIO -----------------------------------------------------------------------------------

AudioFileIO::~AudioFileIO() { Close(); }

IOStream* AudioFileIO::Inner() const {
  if (file_ != nullptr) return file_;
  return memory_;
}

int32_t AudioFileIO::GetMode() const {
  const IOStream* inner = Inner();
  return inner != nullptr ? inner->GetMode() : mode_;
}

uint64_t AudioFileIO::GetSize() const {
  const IOStream* inner = Inner();
  return inner != nullptr ? inner->GetSize() : 0;
}

bool AudioFileIO::IsOpen() const {
  const IOStream* inner = Inner();
  return inner != nullptr && inner->IsOpen();
}

// Pointers are nulled after the delete, so closing twice does no harm and the second call returns
// 1. name_ is left as it was.
int32_t AudioFileIO::Close() {
  int32_t result = 1;
  if (file_ != nullptr) {
    result = file_->Close();
    delete file_;
    file_ = nullptr;
  }
  if (memory_ != nullptr) {
    result = memory_->Close();
    delete memory_;
    memory_ = nullptr;
  }
  return result;
}

uint64_t AudioFileIO::Read(void* buffer, uint64_t count) {
  IOStream* inner = Inner();
  return inner != nullptr ? inner->Read(buffer, count) : 0;
}

uint64_t AudioFileIO::Write(const void* data, uint64_t count) {
  IOStream* inner = Inner();
  return inner != nullptr ? inner->Write(data, count) : 0;
}

bool AudioFileIO::Seek(int64_t offset, int32_t origin) {
  IOStream* inner = Inner();
  return inner != nullptr && inner->Seek(offset, origin);
}

uint64_t AudioFileIO::Tell() const {
  const IOStream* inner = Inner();
  return inner != nullptr ? inner->Tell() : 0;
}

int32_t AudioFileIO::OpenFile(const char* path, int32_t mode, int32_t flags) {
  Close();
  file_ = new FileStream();
  if (file_ == nullptr) return 1;
  const int32_t result = file_->Open(path, mode, flags);
  if (result != 0) {
    // A stream that failed to open is removed, so Inner finds nothing, IsOpen is false and reads
    // return 0.
    delete file_;
    file_ = nullptr;
    return result;
  }
  // Set only after a successful open; a failed one leaves the earlier name in place.
  name_ = SoundNameOf(path);
  return 0;
}

int32_t AudioFileIO::OpenMemory(const char* name, const void* data, uint64_t size, int32_t mode, int32_t flags) {
  Close();
  // Read-only use: the parsers never write through the stream.
  memory_ = new MemoryStream(const_cast<void*>(data), size);
  if (memory_ == nullptr) return 1;
  const int32_t result = memory_->Open("", mode, flags);
  if (result != 0) {
    delete memory_;
    memory_ = nullptr;
    return result;
  }
  name_ = SoundNameOf(name);
  return 0;
}

// An empty stream is at its end from the start, and a closed one counts as ended so that read
// loops stop.
bool AudioFileIO::IsEnd() const { return !IsOpen() || Tell() >= GetSize(); }

// AudioDataParser -------------------------------------------------------------------------------

AudioDataParser::~AudioDataParser() { Close(); }

// Does not close file_. After LoadFile that stream reads from loadBuffer_, so file_ must be closed
// before this frees the buffer, as Close does.
int32_t AudioDataParser::Clear() {
  stream_ = nullptr;
  FreeMemory(loadBuffer_);
  loadBuffer_ = nullptr;
  loadSize_ = 0;
  seekTable_.Resize(0);
  return 0;
}

bool AudioDataParser::OpenFile(const char* path) {
  Close();
  if (file_.OpenFile(path, kStreamModeReadBinary, kFileOpenUsePacks) != 0) return false;
  stream_ = &file_;
  return true;
}

bool AudioDataParser::OpenMemory(const char* name, const void* data, uint64_t size) {
  Close();
  // Close has already set stream_ to null, so after a failed open the read calls return 0 and
  // IsEnd is true.
  if (file_.OpenMemory(name, data, size, 0, 0) != 0) return false;
  stream_ = &file_;
  return true;
}

bool AudioDataParser::Attach(AudioFileIO* stream) {
  if (stream == nullptr || !stream->IsOpen()) return false;
  // The stream stays the caller's: Close only forgets this pointer, so it must stay alive until
  // then, and the caller closes it.
  stream_ = stream;
  stream_->Seek(0, kSeekBegin);
  return true;
}

bool AudioDataParser::LoadFile(const char* path) {
  Close();
  if (file_.OpenFile(path, kStreamModeReadBinary, kFileOpenUsePacks) != 0) return false;
  const uint64_t size = file_.GetSize();
  loadBuffer_ = static_cast<uint8_t*>(AllocateMemory(static_cast<std::size_t>(size)));
  // The size is compared in full, so a file that comes up short is refused and Close frees the
  // buffer.
  if (loadBuffer_ == nullptr || file_.Read(loadBuffer_, size) != size) {
    file_.Close();
    Close();
    return false;
  }
  loadSize_ = size;
  file_.Close();
  // The same file_ now serves the loaded bytes instead of the disk. Passing the path again gives
  // the memory stream the same sound name the file had.
  if (file_.OpenMemory(path, loadBuffer_, loadSize_, 0, 0) != 0) {
    Close();
    return false;
  }
  stream_ = &file_;
  return true;
}

void AudioDataParser::Close() {
  // The stream goes first because it may be reading from the buffer that Clear frees.
  file_.Close();
  Clear();
}

bool AudioDataParser::GetStreamName(NameRecord* out) const {
  if (out == nullptr) return false;
  // The open state is tested because a closed AudioFileIO still carries the name of what it last
  // held.
  if (stream_ == nullptr || !stream_->IsOpen()) {
    *out = NameRecord{};
    return false;
  }
  *out = stream_->GetName();
  return true;
}

void AudioDataParser::Seek(uint64_t position) {
  if (stream_ != nullptr) stream_->Seek(static_cast<int64_t>(position), kSeekBegin);
}

void AudioDataParser::Skip(int64_t bytes) {
  if (stream_ != nullptr) stream_->Seek(bytes, kSeekCurrent);
}

uint64_t AudioDataParser::Read(void* buffer, uint64_t bytes) {
  return stream_ != nullptr ? stream_->Read(buffer, bytes) : 0;
}

uint64_t AudioDataParser::Tell() const { return stream_ != nullptr ? stream_->Tell() : 0; }

// Without a stream this is true, so a parse loop that runs to the end stops instead of reading
// zero bytes forever.
bool AudioDataParser::IsEnd() const { return stream_ == nullptr || stream_->IsEnd(); }

void AudioDataParser::GetFormat(AudioFormatInfo* out) const {
  if (out == nullptr) return;
  // Clears the per-kind union and `kind` as well, so an override must call this first and write
  // its own fields afterwards. The kind has to be set there: the cache takes 0 for a free entry.
  std::memset(out, 0, sizeof(*out));
  out->formatTag = GetFormatTag();
  out->channels = GetChannels();
  out->bitsPerSample = GetBitsPerSample();
  out->sampleRate = GetSampleRate();
  out->sampleCount = GetSampleCount();
  out->playEndSample = GetPlayEndSample();
  out->bitRate = GetBitRate();
  out->blockAlign = GetBlockAlign();
  out->samplesPerBlock = GetSamplesPerBlock();
  out->dataSize = GetDataSize();
  out->loopStart = GetLoopStart();
  out->loopEnd = GetLoopEnd();
  out->loopCount = GetLoopCount();
}

// Once a caller has moved the storage out, `data` is null and later calls return null.
AudioByteBuffer* AudioDataParser::GetSeekTable() { return seekTable_.data != nullptr ? &seekTable_ : nullptr; }

uint64_t AudioDataParser::StreamSize() const { return stream_ != nullptr ? stream_->GetSize() : 0; }

const char* AudioDataParser::StreamNameText() const { return stream_ != nullptr ? stream_->GetName().name : ""; }

// Callers get null both for an unknown kind and for lack of memory, so AudioDataCache::Insert logs
// the same message for the two.
AudioDataParser* CreateAudioDataParser(uint32_t kind) {
  switch (kind) {
    case kAudioFileWave: return new (std::nothrow) AudioDataParserWave();
    case kAudioFileAtrac9: return new (std::nothrow) AudioDataParserAtrac9();
    case kAudioFileNXOpus: return new (std::nothrow) AudioDataParserNXOpus();
    default: return nullptr;
  }
}

// The virtual destructor makes this delete the concrete parser through the base pointer; null does
// nothing.
void DestroyAudioDataParser(AudioDataParser* parser) { delete parser; }

}  // namespace vrx::audio
