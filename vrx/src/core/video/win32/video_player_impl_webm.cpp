#include "core/video/win32/video_player_impl_webm.h"

#include <opus/opus.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <webm/callback.h>
#include <webm/id.h>
#include <webm/reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/audio/engine/audio_impl.h"
#include "core/audio/out/audio_out.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/graphics/render_device.h"
#include "core/graphics/render_resource.h"
#include "core/video/video_manager.h"
#include "core/thread/vrx_job_manager.h"
#include "platform/plat_clock.h"

namespace vrx::video {

namespace {

constexpr uint32_t kOpusRate = 48000;
// The longest Opus packet: 120 ms at 48 kHz.
constexpr int kOpusMaxSamples = 5760;
// Two seconds of stereo at 48 kHz, so the sound port plays out what it holds.
constexpr size_t kTailSamples = 2 * 2 * kOpusRate;
// The largest texture side the device takes, and the largest resource every device guarantees
// (128 MiB): the texture and the converted picture are sized by the track.
constexpr uint64_t kMaxPictureSide = 16384;
constexpr uint64_t kMaxPictureBytes = 128ull << 20;
constexpr uint64_t kPictureBytesPerPixel = 4;

bool PictureFitsTexture(uint64_t width, uint64_t height) {
  return width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height * kPictureBytesPerPixel <= kMaxPictureBytes;
}

// libwebm's reader over a MovieReader, from the start of the file.
class FeedReader : public webm::Reader {
 public:
  explicit FeedReader(const MovieReader& file) : file_(file), size_(file.GetSize()) {}

  webm::Status Read(std::size_t count, std::uint8_t* buffer, std::uint64_t* done) override {
    *done = 0;
    const uint64_t n = std::min<uint64_t>(count, size_ - position_);
    if (n == 0) return webm::Status(webm::Status::kEndOfFile);
    // The parser asks for a few bytes at a time; they come out of a run read ahead in one go.
    if (n >= kRunBytes && !InRun(position_, n)) {
      if (!file_.ReadAt(position_, n, buffer)) return webm::Status(webm::Status::kEndOfFile);
      position_ += n;
      *done = n;
      return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
    }
    const uint8_t* bytes = Peek(position_, n);
    if (bytes == nullptr) return webm::Status(webm::Status::kEndOfFile);
    std::memcpy(buffer, bytes, n);
    position_ += n;
    *done = n;
    return webm::Status(n == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
  }
  webm::Status Skip(std::uint64_t count, std::uint64_t* done) override {
    *done = std::min<uint64_t>(count, size_ - position_);
    if (*done == 0) return webm::Status(webm::Status::kEndOfFile);
    position_ += *done;
    return webm::Status(*done == count ? webm::Status::kOkCompleted : webm::Status::kOkPartial);
  }
  std::uint64_t Position() const override { return position_; }
  uint64_t Remaining() const { return size_ - position_; }
  uint64_t Size() const { return size_; }

  // The `count` bytes at `position` (at most a run), read ahead with what follows them when the
  // run does not hold them; null when the file does not. The parser's position stays.
  const uint8_t* Peek(uint64_t position, uint64_t count) {
    if (position > size_ || count > size_ - position || count > kRunBytes) return nullptr;
    if (const uint8_t* held = file_.View(position, count)) return held;
    if (!InRun(position, count)) {
      run_.resize(std::min<uint64_t>(kRunBytes, size_ - position));
      if (!file_.ReadAt(position, run_.size(), run_.data())) {
        run_.clear();
        return nullptr;
      }
      runStart_ = position;
    }
    return run_.data() + (position - runStart_);
  }

 private:
  static constexpr uint64_t kRunBytes = 65536;

  bool InRun(uint64_t position, uint64_t count) const {
    return position >= runStart_ && position - runStart_ <= run_.size() && count <= run_.size() - (position - runStart_);
  }

  const MovieReader& file_;
  uint64_t size_;
  uint64_t position_ = 0;
  std::vector<uint8_t> run_;
  uint64_t runStart_ = 0;
};

// A block's time in nanoseconds, (cluster + block timecode) x timecode scale; false when it does
// not fit 64 bits.
bool BlockTimeNs(uint64_t clusterTimecode, int64_t blockTimecode, uint64_t timecodeScale, int64_t* ns) {
  int64_t ticks = 0;
  return clusterTimecode <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 2) &&
         !__builtin_add_overflow(static_cast<int64_t>(clusterTimecode), blockTimecode, &ticks) &&
         timecodeScale <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) &&
         !__builtin_mul_overflow(ticks, static_cast<int64_t>(timecodeScale), ns);
}

// Reads the EBML variable-length integer at `position`, which must end by `end`, and moves past
// it: an element ID (at most 4 bytes, its length marker kept) or a size or track number (at most
// 8, the marker taken off). False when the bytes are not there or form none, or form the value of
// all ones that stands for an unknown size.
bool ReadVarInt(FeedReader& reader, uint64_t& position, uint64_t end, bool id, uint64_t* value) {
  const uint8_t* first = position < end ? reader.Peek(position, 1) : nullptr;
  if (first == nullptr || *first == 0) return false;
  const int length = __builtin_clz(static_cast<unsigned>(*first)) - 23;
  if (length > (id ? 4 : 8) || static_cast<uint64_t>(length) > end - position) return false;
  const uint8_t* bytes = reader.Peek(position, static_cast<uint64_t>(length));
  if (bytes == nullptr) return false;
  const uint64_t marker = uint64_t{1} << (7 * length);
  uint64_t read = 0;
  for (int i = 0; i < length; ++i) read = (read << 8) | bytes[i];
  if (!id) {
    read &= marker - 1;
    if (read == marker - 1) return false;
  }
  *value = read;
  position += static_cast<uint64_t>(length);
  return true;
}

// An element header inside [position, end): its ID and where its body lies, which must end by `end`.
struct ElementSpan {
  uint64_t id = 0;
  uint64_t body = 0;
  uint64_t size = 0;
};

bool ReadElement(FeedReader& reader, uint64_t& position, uint64_t end, ElementSpan* element) {
  if (!ReadVarInt(reader, position, end, true, &element->id) || !ReadVarInt(reader, position, end, false, &element->size)) {
    return false;
  }
  if (element->size > end - position) return false;
  element->body = position;
  position += element->size;
  return true;
}

// Appends the frame of the unlaced block whose body is `block`; false for a laced block, a block
// without bytes, or a header or time the parser would refuse.
bool AddUnlacedBlock(FeedReader& reader, const ElementSpan& block, uint64_t clusterTimecode, uint64_t timecodeScale,
                     std::vector<MovieFrame>& frames) {
  uint64_t position = block.body;
  const uint64_t end = block.body + block.size;
  uint64_t track = 0;
  if (!ReadVarInt(reader, position, end, false, &track) || end - position < 3) return false;
  const uint8_t* header = reader.Peek(position, 3);
  if (header == nullptr || (header[2] & 0x06) != 0 || end - position == 3) return false;
  const auto timecode = static_cast<int16_t>(static_cast<uint16_t>((header[0] << 8) | header[1]));
  int64_t timeNs = 0;
  if (!BlockTimeNs(clusterTimecode, timecode, timecodeScale, &timeNs)) return false;
  position += 3;
  frames.push_back({track, timeNs, position, end - position, true});
  return true;
}

// Indexes the cluster whose body is [begin, end) without the parser when it holds only what
// muxers write: one leading Timecode, unlaced SimpleBlocks, BlockGroups of one unlaced Block and
// their integer children, PrevSize and Void. Building the parser's element tree costs more than
// such a cluster's frames; a cluster holding anything else answers false and goes to the parser,
// which then tells what it holds.
bool IndexPlainCluster(FeedReader& reader, uint64_t begin, uint64_t end, uint64_t timecodeScale,
                       std::vector<MovieFrame>& frames) {
  const size_t before = frames.size();
  auto refuse = [&] {
    frames.resize(before);
    return false;
  };
  uint64_t clusterTimecode = 0;
  bool timed = false;
  bool blocks = false;
  uint64_t position = begin;
  while (position < end) {
    ElementSpan element;
    if (!ReadElement(reader, position, end, &element)) return refuse();
    switch (static_cast<webm::Id>(element.id)) {
      case webm::Id::kTimecode: {
        if (timed || blocks || element.size > 8) return refuse();
        const uint8_t* bytes = reader.Peek(element.body, element.size);
        if (bytes == nullptr) return refuse();
        for (uint64_t i = 0; i < element.size; ++i) clusterTimecode = (clusterTimecode << 8) | bytes[i];
        timed = true;
        break;
      }
      case webm::Id::kPrevSize:
        if (element.size > 8) return refuse();
        break;
      case webm::Id::kVoid:
        break;
      case webm::Id::kSimpleBlock:
        blocks = true;
        if (!AddUnlacedBlock(reader, element, clusterTimecode, timecodeScale, frames)) return refuse();
        break;
      case webm::Id::kBlockGroup: {
        blocks = true;
        bool hasBlock = false;
        uint64_t child = element.body;
        const uint64_t groupEnd = element.body + element.size;
        while (child < groupEnd) {
          ElementSpan part;
          if (!ReadElement(reader, child, groupEnd, &part)) return refuse();
          const auto partId = static_cast<webm::Id>(part.id);
          if (partId == webm::Id::kBlock) {
            if (hasBlock || !AddUnlacedBlock(reader, part, clusterTimecode, timecodeScale, frames)) return refuse();
            hasBlock = true;
          } else if ((partId != webm::Id::kBlockDuration && partId != webm::Id::kReferenceBlock &&
                      partId != webm::Id::kDiscardPadding && partId != webm::Id::kVoid) ||
                     (partId != webm::Id::kVoid && part.size > 8)) {
            return refuse();
          }
        }
        if (!hasBlock) return refuse();
        break;
      }
      default:
        return refuse();
    }
  }
  return true;
}

// Collects the index in one Feed pass.
class IndexCallback : public webm::Callback {
 public:
  IndexCallback(MovieIndex& index, FeedReader& reader, bool plainClusters)
      : index_(index), reader_(reader), plainClusters_(plainClusters) {}

  webm::Status OnElementBegin(const webm::ElementMetadata& metadata, webm::Action* action) override {
    *action = webm::Action::kRead;
    // A value element claiming more than the file holds would make the parser allocate its
    // size before finding the file short; the segment and clusters may be cut (their frames
    // before the cut are kept).
    if (metadata.id != webm::Id::kSegment && metadata.id != webm::Id::kCluster &&
        metadata.size != webm::kUnknownElementSize && metadata.size > reader_.Remaining()) {
      return webm::Status(webm::Status::kElementOverflow);
    }
    if (plainClusters_ && TakePlainCluster(metadata)) *action = webm::Action::kSkip;
    return webm::Status(webm::Status::kOkCompleted);
  }
  webm::Status OnSegmentBegin(const webm::ElementMetadata&, webm::Action* action) override {
    index_.hasSegment = true;
    *action = webm::Action::kRead;
    return webm::Status(webm::Status::kOkCompleted);
  }
  webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override {
    index_.hasInfo = true;
    index_.timecodeScale = info.timecode_scale.value();
    return webm::Status(webm::Status::kOkCompleted);
  }
  webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& entry) override {
    const uint64_t number = entry.track_number.value();
    if (number == 0) {
      index_.badTrackEntry = true;
      return webm::Status(webm::Status::kOkCompleted);
    }
    if (entry.track_type.value() == webm::TrackType::kVideo && index_.videoTrack == 0) {
      // Held as claimed (up to 32 bits) so that Open can refuse and name a size beyond the texture.
      constexpr uint64_t kLargest = std::numeric_limits<uint32_t>::max();
      index_.videoTrack = number;
      index_.width = static_cast<uint32_t>(std::min(entry.video.value().pixel_width.value(), kLargest));
      index_.height = static_cast<uint32_t>(std::min(entry.video.value().pixel_height.value(), kLargest));
    } else if (entry.track_type.value() == webm::TrackType::kAudio && index_.audioTrack == 0) {
      const webm::Audio& audio = entry.audio.value();
      index_.audioTrack = number;
      index_.channels = static_cast<uint32_t>(std::min<uint64_t>(audio.channels.value(), 255));
      index_.bitDepth = static_cast<uint32_t>(std::min<uint64_t>(audio.bit_depth.value(), 255));
      const double rate = audio.sampling_frequency.value();
      index_.sampleRate = rate >= 1.0 && rate <= 1e6 ? static_cast<uint32_t>(rate) : kOpusRate;
    }
    return webm::Status(webm::Status::kOkCompleted);
  }
  webm::Status OnClusterBegin(const webm::ElementMetadata&, const webm::Cluster& cluster,
                              webm::Action* action) override {
    index_.hasClusters = true;
    clusterTimecode_ = cluster.timecode.value();
    *action = webm::Action::kRead;
    return webm::Status(webm::Status::kOkCompleted);
  }
  webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& block,
                                  webm::Action* action) override {
    return BeginBlock(block, action);
  }
  webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& block, webm::Action* action) override {
    return BeginBlock(block, action);
  }
  webm::Status OnFrame(const webm::FrameMetadata& metadata, webm::Reader* reader, std::uint64_t* remaining) override {
    while (*remaining > 0) {
      uint64_t skipped = 0;
      const webm::Status status = reader->Skip(*remaining, &skipped);
      *remaining -= skipped;
      if (!status.ok()) return status;
    }
    // Only frames that lie whole inside the file reach the index.
    ++framesSeen_;
    index_.frames.push_back({block_.track_number, blockTimeNs_, metadata.position, metadata.size,
                             framesSeen_ >= block_.num_frames});
    return webm::Status(webm::Status::kOkCompleted);
  }

 private:
  webm::Status BeginBlock(const webm::Block& block, webm::Action* action) {
    *action = webm::Action::kRead;
    block_ = block;
    framesSeen_ = 0;
    // The time must fit 64 bits of nanoseconds.
    if (!BlockTimeNs(clusterTimecode_, block.timecode, index_.timecodeScale, &blockTimeNs_)) {
      return webm::Status(webm::Status::kInvalidElementValue);
    }
    return webm::Status(webm::Status::kOkCompleted);
  }

  // Indexes a plain cluster that is a whole child of the segment by itself; true when the parser
  // is to skip it. The segment's children follow one another, so an element that begins at or
  // after the end of the last one is the next child; after a child of unknown size that no
  // longer holds, and the parser reads every later cluster itself.
  bool TakePlainCluster(const webm::ElementMetadata& metadata) {
    if (metadata.position == webm::kUnknownElementPosition || metadata.header_size == webm::kUnknownHeaderSize) {
      plainClusters_ = false;
      return false;
    }
    const uint64_t body = metadata.position + metadata.header_size;
    if (metadata.id == webm::Id::kSegment) {
      // A second segment is left to the parser.
      if (childEnd_ != kNoSegment) {
        plainClusters_ = false;
        return false;
      }
      segmentEnd_ = metadata.size == webm::kUnknownElementSize || metadata.size > reader_.Size() - body
                        ? reader_.Size()
                        : body + metadata.size;
      childEnd_ = body;
      return false;
    }
    if (childEnd_ == kNoSegment || metadata.position < childEnd_ || metadata.position >= segmentEnd_) return false;
    if (metadata.size == webm::kUnknownElementSize) {
      plainClusters_ = false;
      return false;
    }
    childEnd_ = body + metadata.size;
    if (metadata.id != webm::Id::kCluster || metadata.size > segmentEnd_ - body || metadata.size > reader_.Remaining()) {
      return false;
    }
    if (!IndexPlainCluster(reader_, body, childEnd_, index_.timecodeScale, index_.frames)) return false;
    index_.hasClusters = true;
    return true;
  }

  static constexpr uint64_t kNoSegment = std::numeric_limits<uint64_t>::max();

  MovieIndex& index_;
  FeedReader& reader_;
  bool plainClusters_;
  uint64_t childEnd_ = kNoSegment;  // the end of the segment's last child met
  uint64_t segmentEnd_ = 0;
  uint64_t clusterTimecode_ = 0;
  webm::Block block_{};
  int framesSeen_ = 0;
  int64_t blockTimeNs_ = 0;
};

// Parsers kept between movies: making one builds its whole tree of element parsers, which costs
// more than indexing a short movie's plain clusters. Only a parser that read its file to the end
// is kept; one that met damage is dropped.
class ParserShelf {
 public:
  static ParserShelf& Get() {
    static ParserShelf shelf;
    return shelf;
  }

  // A kept parser made ready for a new file from its start, or a new one.
  std::unique_ptr<webm::WebmParser> Take() {
    std::unique_ptr<webm::WebmParser> parser;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (count_ > 0) parser = std::move(kept_[--count_]);
    }
    if (parser == nullptr) return std::make_unique<webm::WebmParser>();
    parser->DidSeek();
    return parser;
  }
  void Give(std::unique_ptr<webm::WebmParser> parser) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ < kept_.size()) kept_[count_++] = std::move(parser);
  }
  void Empty() {
    std::array<std::unique_ptr<webm::WebmParser>, kKept> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (size_t i = 0; i < count_; ++i) dropped[i] = std::move(kept_[i]);
      count_ = 0;
    }
  }

 private:
  // Two movies open at once are as many as the game plays.
  static constexpr size_t kKept = 2;

  std::mutex mutex_;
  std::array<std::unique_ptr<webm::WebmParser>, kKept> kept_;
  size_t count_ = 0;
};

// The frames of one track, read ahead in runs: a run starts at a frame and takes in the track's
// next frames as far as kShortRunBytes whatever lies between them (one system read costs about
// the same for a few bytes as for that many), and beyond that while the other tracks' bytes
// between them are no more than the track's own, up to kRunBytes, so a picture track reads its
// clusters in a few large reads and a sound track does not read the pictures between its frames.
// The storage grows to the largest run and is kept.
class FrameRun {
 public:
  // The bytes of frames[i]; null when the file does not give them.
  const uint8_t* Get(const MovieReader& reader, const std::vector<MovieFrame>& frames, size_t i) {
    const MovieFrame& frame = frames[i];
    if (const uint8_t* held = reader.View(frame.position, frame.size)) return held;
    if (frame.position >= start_ && frame.position - start_ <= length_ && frame.size <= length_ - (frame.position - start_)) {
      return bytes_.get() + (frame.position - start_);
    }
    uint64_t end = frame.position + frame.size;
    uint64_t own = frame.size;
    for (size_t j = i + 1; j < frames.size(); ++j) {
      const MovieFrame& next = frames[j];
      if (next.track != frame.track) continue;
      const uint64_t nextEnd = next.position + next.size;
      if (next.position < end || nextEnd - frame.position > kRunBytes) break;
      if (nextEnd - frame.position > kShortRunBytes && (nextEnd - frame.position) - (own + next.size) > own + next.size) {
        break;
      }
      own += next.size;
      end = nextEnd;
    }
    const uint64_t length = end - frame.position;
    if (length > capacity_) {
      bytes_ = std::make_unique_for_overwrite<uint8_t[]>(length);
      capacity_ = length;
    }
    length_ = 0;
    if (!reader.ReadAt(frame.position, length, bytes_.get())) return nullptr;
    start_ = frame.position;
    length_ = length;
    return bytes_.get();
  }

 private:
  static constexpr uint64_t kRunBytes = VideoPlayerImplWebM::kReadAheadBytes;
  static constexpr uint64_t kShortRunBytes = 1u << 16;

  std::unique_ptr<uint8_t[]> bytes_;
  uint64_t capacity_ = 0;
  uint64_t start_ = 0;
  uint64_t length_ = 0;
};

// A decoder of one or two channels at 48 kHz as opus_decoder_init leaves it, made once per
// process. Setting a decoder up asks the processor for its features several times (each a trap to
// the host on a virtual machine) and clears and fills the whole state, which costs as much as
// decoding a dozen packets; the state is position independent, so a plain copy of this one is a
// decoder set up anew, and each movie copies it.
struct FreshOpusState {
  explicit FreshOpusState(int channels) {
    const int bytes = opus_decoder_get_size(channels);
    if (bytes <= 0) return;
    state = static_cast<OpusDecoder*>(std::malloc(static_cast<size_t>(bytes)));
    if (state != nullptr && opus_decoder_init(state, static_cast<opus_int32>(kOpusRate), channels) == OPUS_OK) {
      size = static_cast<size_t>(bytes);
    } else {
      std::free(state);
      state = nullptr;
    }
  }
  ~FreshOpusState() { std::free(state); }
  FreshOpusState(const FreshOpusState&) = delete;
  FreshOpusState& operator=(const FreshOpusState&) = delete;

  OpusDecoder* state = nullptr;
  size_t size = 0;
};

// The set-up decoder of `channels`; null for a count the decoder refuses, or when it could not be
// made.
const FreshOpusState* FreshOpusDecoder(int channels) {
  if (channels != 1 && channels != 2) return nullptr;
  static const FreshOpusState mono(1);
  static const FreshOpusState stereo(2);
  const FreshOpusState& fresh = channels == 1 ? mono : stereo;
  return fresh.state != nullptr ? &fresh : nullptr;
}

// Adds the ticks from `start` to now to `total`, and answers now.
uint64_t AddTicks(uint64_t start, uint64_t& total) {
  const uint64_t now = plat::GetPerformanceCounter();
  total += now - start;
  return now;
}

// The user data handed to each VP9 decode and returned with its pictures.
struct PictureTag {
  int64_t timeNs = 0;
  bool last = false;
};

bool MakeVideoFrame(const vpx_image_t& image, VideoFrame* frame) {
  if (image.fmt != VPX_IMG_FMT_I420 || image.d_w == 0 || image.d_h == 0) return false;
  const auto* tag = static_cast<const PictureTag*>(image.user_priv);
  frame->timestamp = tag != nullptr ? tag->timeNs / 1000 : 0;
  frame->last = tag != nullptr && tag->last ? 1 : 0;
  frame->width = image.d_w;
  frame->height = image.d_h;
  const uint32_t chromaWidth = (image.d_w + 1) / 2;
  const uint32_t chromaHeight = (image.d_h + 1) / 2;
  auto copy = [](std::vector<uint8_t>& out, const uint8_t* plane, int stride, uint32_t width, uint32_t height) {
    out.resize(static_cast<size_t>(width) * height);
    for (uint32_t row = 0; row < height; ++row) {
      std::memcpy(out.data() + static_cast<size_t>(row) * width, plane + static_cast<ptrdiff_t>(row) * stride, width);
    }
  };
  copy(frame->y, image.planes[VPX_PLANE_Y], image.stride[VPX_PLANE_Y], image.d_w, image.d_h);
  copy(frame->u, image.planes[VPX_PLANE_U], image.stride[VPX_PLANE_U], chromaWidth, chromaHeight);
  copy(frame->v, image.planes[VPX_PLANE_V], image.stride[VPX_PLANE_V], chromaWidth, chromaHeight);
  return true;
}

}  // namespace

// ---- MovieReader ----

bool MovieReader::Open(const char* path) {
  return stream_.Open(path, 0, kFileOpenUsePacks) == 0 && stream_.IsOpen();
}

void MovieReader::Close() {
  stream_.Close();
  whole_.reset();
  wholeSize_ = 0;
}

bool MovieReader::HoldWhole(uint64_t limit) {
  const uint64_t size = GetSize();
  if (size == 0 || size > limit || whole_ != nullptr) return whole_ != nullptr;
  auto bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
  if (!ReadAt(0, size, bytes.get())) return false;
  whole_ = std::move(bytes);
  wholeSize_ = size;
  return true;
}

bool MovieReader::ReadAt(uint64_t position, uint64_t length, void* buffer) const {
  if (!stream_.IsOpen()) return false;
  const uint64_t size = stream_.GetSize();
  if (position > size || length > size - position) return false;
  if (length == 0) return true;
  if (whole_ != nullptr) {
    std::memcpy(buffer, whole_.get() + position, length);
    return true;
  }
  return stream_.ReadAt(buffer, length, position) == length;
}

const uint8_t* MovieReader::View(uint64_t position, uint64_t length) const {
  if (whole_ == nullptr || position > wholeSize_ || length > wholeSize_ - position) return nullptr;
  return whole_.get() + position;
}

bool MovieReader::BuildIndex(MovieIndex* index, IndexClusters clusters) {
  *index = MovieIndex();
  FeedReader reader(*this);
  IndexCallback callback(*index, reader, clusters == IndexClusters::kPlainDirectly);
  std::unique_ptr<webm::WebmParser> parser = ParserShelf::Get().Take();
  const webm::Status status = parser->Feed(&callback, &reader);
  if (status.completed_ok()) {
    ParserShelf::Get().Give(std::move(parser));
    return true;
  }
  // Damage inside the clusters keeps what came before it.
  index->damaged = true;
  return index->hasClusters;
}

void MovieReader::ReleaseKeptParsers() { ParserShelf::Get().Empty(); }

// ---- VideoPlayerImplWebM ----

VideoPlayerImplWebM::~VideoPlayerImplWebM() {
  Close();
  current_ = VideoFrame();
}

bool VideoPlayerImplWebM::Open(const char* path, uint32_t flags) {
  Close();
  path_ = path != nullptr ? path : "";
  // A path leaving the data folders is a file this player cannot open, and is reported as one.
  if (!IsConfinedDataPath(path) || !reader_.Open(path)) {
    VRX_LOG(3, "VideoPlayerImplWebM: Failed to open %s", path_.CStr());
    reader_.Close();
    return false;
  }
  indexed_ = true;
  reader_.HoldWhole(wholeFileLimit_);
  const bool loaded = reader_.BuildIndex(&index_);
  if (!index_.hasSegment) {
    VRX_LOG(3, "VideoPlayerImplWebM: Failed to retrieve segment info.");
    Close();
    return false;
  }
  if (!loaded) {
    VRX_LOG(3, "VideoPlayerImplWebM: Failed to load first segment.");
    Close();
    return false;
  }
  if (!index_.hasInfo) {
    VRX_LOG(3, "VideoPlayerWebM: Failed to parse segment info.");
    Close();
    return false;
  }
  if (index_.badTrackEntry) {
    VRX_LOG(3, "VideoPlayerWebM: Unknown infomation retrieved from %s", path_.CStr());
    Close();
    return false;
  }
  hasSound_ = index_.audioTrack != 0;
  if (!hasSound_) VRX_LOG(2, "VideoPlayerWebM: No audio track found in %s", path_.CStr());
  if (index_.videoTrack == 0) {
    VRX_LOG(3, "VideoPlayerWebM: No video track found in %s", path_.CStr());
    Close();
    return false;
  }
  // The track's size makes the texture and the converted picture: a few bytes of header must not
  // make the player hold gigabytes.
  if (!PictureFitsTexture(index_.width, index_.height)) {
    VRX_LOG(3, "VideoPlayerImplWebM: Picture size %ux%u of %s is beyond the texture's limit", index_.width,
            index_.height, path_.CStr());
    Close();
    return false;
  }

  vpx_ = new (std::nothrow) vpx_codec_ctx_t();
  vpx_codec_dec_cfg_t config = {1, index_.width, index_.height};
  if (vpx_ == nullptr || vpx_codec_dec_init(vpx_, vpx_codec_vp9_dx(), &config, 0) != VPX_CODEC_OK) {
    VRX_LOG(3, "VideoPlayerImplWebM: Given algorithm not capable.");
    delete vpx_;
    vpx_ = nullptr;
    Close();
    return false;
  }
  // Sound that is not played is not decoded, so a track the decoder cannot take (more than two
  // channels) only matters to a movie played with sound.
  // Open takes the decoder's storage and refuses what opus_decoder_create would refuse, with its
  // error code; the sound thread copies the set-up decoder into it.
  if (hasSound_ && (flags & kPlayNoSound) == 0) {
    const int channels = static_cast<int>(index_.channels);
    const int error = channels == 1 || channels == 2 ? OPUS_ALLOC_FAIL : OPUS_BAD_ARG;
    if (const FreshOpusState* fresh = FreshOpusDecoder(channels)) {
      opus_ = static_cast<OpusDecoder*>(std::malloc(fresh->size));
    }
    if (opus_ == nullptr) {
      VRX_LOG(3, "VideoPlayerImplWebM: Unable to initialize opus decoder. Error code %d", error);
      Close();
      return false;
    }
  }

  pictures_.Reset();
  pcm16_.Reset();
  pcmFloat_.Reset();
  videoTimes_ = MovieDecodeTimes();
  audioTimes_ = MovieDecodeTimes();
  opened_ = true;
  flags_ = flags;
  videoFinished_ = false;
  videoWrapped_ = false;
  const bool decodeSound = (flags & kPlayNoSound) == 0 && hasSound_;
  auto startSound = [this, useFloat = index_.bitDepth == 32] {
    audioJob_.Start("webm_audio_decoder", [this, useFloat] { DecodeAudioJob(useFloat); });
  };
  // The picture thread starts the sound thread once it runs, by which time this thread sleeps
  // below: each is woken while a processor is free. Woken together from here, the second found
  // both processors busy and waited for a time slice behind the first. The pictures go first:
  // Open waits for them, and a sound thread ahead of them would only fill its queue sooner and
  // then wait for the movie to play. Close joins the picture thread before the sound thread, so
  // the sound thread's start is never raced.
  const bool started = videoJob_.Start("webm_video_decoder", [this, decodeSound, startSound] {
    if (decodeSound) startSound();
    DecodeVideoJob();
  });
  if (!started) {
    videoFinished_ = true;
    if (decodeSound) startSound();
  }

  // A looping movie whose pictures all fail to decode would never fill the queue: a whole pass
  // without a picture ends the wait (nothing takes pictures from the queue meanwhile). Sleeping
  // on the queue instead of yielding in a loop keeps this thread from handing its processor to
  // whatever else runs while the decoding threads need one.
  pictures_.WaitUntil([this](size_t queued) {
    return queued == MovieQueue<VideoFrame>::kCapacity || videoFinished_ || (videoWrapped_ && queued == 0);
  });
  pictures_.PopFront(&current_);
  textureStale_ = true;

  if (RenderDevice* device = RenderDevice::GetInstance(); device != nullptr && index_.width != 0 && index_.height != 0) {
    TextureDesc desc;
    desc.format = RenderDataFormat::R8G8B8A8_UNORM;
    desc.width = index_.width;
    desc.height = index_.height;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.shaderResource = 1;
    desc.cpuWrite = 1;
    texture_ = device->CreateTexture(desc);
  }
  state_ = kStateStopped;
  return true;
}

bool VideoPlayerImplWebM::Play() {
  state_ = kStatePlaying;
  WakeSoundFeed();
  // Without decoded sound the thread would only poll an empty queue.
  if (opened_ && hasSound_ && (flags_ & kPlayNoSound) == 0 && !soundRunning_) {
    soundRunning_ = true;
    // Without the audio facade the thread would end at once: it is not woken for nothing.
    if (audio::Audio::GetInstance() != nullptr && !soundJob_.Start("MovieAudio", [this] { FeedSoundJob(); })) {
      soundRunning_ = false;
    }
  }
  return true;
}

bool VideoPlayerImplWebM::Stop() {
  state_ = kStateStopped;
  return true;
}

void VideoPlayerImplWebM::Close() {
  if (texture_ != nullptr) {
    ReleaseGraphicsResource(texture_);
    texture_ = nullptr;
  }
  state_ = kStateStopped;
  // The sound thread closes its port before the queue it reads goes.
  soundRunning_ = false;
  WakeSoundFeed();
  soundJob_.Join();
  if (opened_) {
    opened_ = false;
    // Aborting wakes a producer blocked on a full queue and keeps it from blocking again.
    pictures_.Abort();
    pcm16_.Abort();
    pcmFloat_.Abort();
  }
  videoJob_.Join();
  audioJob_.Join();
  pictures_.Release();
  pcm16_.Release();
  pcmFloat_.Release();
  videoFinished_ = true;
  reader_.Close();
  index_ = MovieIndex();
  indexed_ = false;
  hasSound_ = false;
  ReleaseDecoders();
  clock_ = 0;
  lastShown_ = -1;
}

void VideoPlayerImplWebM::WakeSoundFeed() {
  pcm16_.Notify();
  pcmFloat_.Notify();
}

void VideoPlayerImplWebM::ReleaseDecoders() {
  if (opus_ != nullptr) {
    std::free(opus_);
    opus_ = nullptr;
  }
  if (vpx_ != nullptr) {
    vpx_codec_destroy(vpx_);
    delete vpx_;
    vpx_ = nullptr;
  }
}

bool VideoPlayerImplWebM::IsClosed() const {
  return texture_ == nullptr && vpx_ == nullptr && !reader_.IsOpen() && !indexed_ &&
         opus_ == nullptr && !soundJob_.IsHeld();
}

void VideoPlayerImplWebM::ForEachBlock(uint64_t track, MovieDecodeTimes& times, const BlockVisitor& visit) {
  const std::vector<MovieFrame>& frames = index_.frames;
  // The end of the track's last block; the block ending there is the movie's last.
  size_t lastEnd = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].track == track) lastEnd = i + 1;
  }
  const bool loop = (flags_ & kPlayLoop) != 0;
  FrameRun run;
  size_t next = 0;
  // Where the time was last split: the end of one step is the start of the next, so each step
  // costs one look at the clock.
  uint64_t tick = plat::GetPerformanceCounter();
  while (opened_ && lastEnd != 0) {
    const size_t begin = next;
    while (next < frames.size() && !frames[next++].lastOfBlock) {
    }
    if (frames[begin].track == track) {
      bool last = next >= lastEnd;
      if (last && loop && !index_.damaged) last = false;
      for (size_t i = begin; i < next && opened_; ++i) {
        // An empty frame carries nothing to decode (the decoders take no empty packet).
        if (frames[i].size == 0) continue;
        const uint8_t* data = run.Get(reader_, frames, i);
        tick = AddTicks(tick, times.reading);
        if (data == nullptr) {
          VRX_LOG(3, "VideoPlayerImplWebM: Something went wrong while loading cluster of %s", path_.CStr());
          return;
        }
        visit(frames[i], data, static_cast<size_t>(frames[i].size), last && i + 1 == next, tick);
      }
      if (last) break;
    }
    if (next >= lastEnd) {
      if (!loop || index_.damaged) break;
      if (track == index_.videoTrack) {
        videoWrapped_ = true;
        pictures_.Notify();
      }
      next = 0;
    }
  }
  // A damaged file ends its walk where the damage began.
  if (index_.damaged && opened_) {
    VRX_LOG(3, "VideoPlayerImplWebM: Something went wrong while loading cluster of %s", path_.CStr());
  }
}

void VideoPlayerImplWebM::DecodeVideoJob() {
  // Pictures left for the flush carry the tag of the last decode, so the tag outlives them all.
  PictureTag tag;
  bool warned = false;
  // After each Push it holds a picture the consumer has given back, whose planes are filled again.
  VideoFrame frame;
  MovieDecodeTimes& times = videoTimes_;
  // Takes the pictures of the last decode, which began at tick `start`; answers the tick it ends at.
  auto takePictures = [&](uint64_t start) {
    vpx_codec_iter_t iter = nullptr;
    for (;;) {
      const vpx_image_t* image = vpx_codec_get_frame(vpx_, &iter);
      start = AddTicks(start, times.decoding);
      if (image == nullptr) return start;
      if (MakeVideoFrame(*image, &frame)) {
        start = AddTicks(start, times.queueing);
        pictures_.Push(frame);
        const uint64_t pushed = AddTicks(start, times.queueing);
        times.waiting += pushed - start;
        start = pushed;
      } else if (!warned) {
        VRX_LOG(2, "VideoPlayerImplWebM: Unsupported picture format in %s", path_.CStr());
        warned = true;
      }
    }
  };
  ForEachBlock(index_.videoTrack, times,
               [&](const MovieFrame& frame, const uint8_t* data, size_t size, bool last, uint64_t& tick) {
                 // A picture is decoded only once its queue has a place for it, so a movie whose
                 // pictures are not being taken (a stopped one, or one played for its sound)
                 // decodes none it could not queue.
                 const bool room = pictures_.WaitForRoom();
                 const uint64_t waited = AddTicks(tick, times.queueing);
                 times.waiting += waited - tick;
                 tick = waited;
                 if (!room) return;
                 tag = {frame.timeNs, last};
                 // A frame that does not decode leaves its picture out.
                 if (vpx_codec_decode(vpx_, data, static_cast<unsigned int>(size), &tag, 0) == VPX_CODEC_OK) {
                   tick = takePictures(tick);
                 } else {
                   tick = AddTicks(tick, times.decoding);
                 }
               });
  // A closing player takes no more pictures.
  if (opened_ && vpx_codec_decode(vpx_, nullptr, 0, &tag, 0) == VPX_CODEC_OK) takePictures(plat::GetPerformanceCounter());
  videoFinished_ = true;
  pictures_.Notify();
}

void VideoPlayerImplWebM::DecodeAudioJob(bool useFloat) {
  // Open checked that there is a set-up decoder of the channel count.
  const FreshOpusState* fresh = FreshOpusDecoder(static_cast<int>(index_.channels));
  std::memcpy(opus_, fresh->state, fresh->size);
  if (useFloat) {
    DecodePcm(pcmFloat_);
  } else {
    DecodePcm(pcm16_);
  }
}

template <typename Sample>
void VideoPlayerImplWebM::DecodePcm(PcmQueue<Sample>& queue) {
  const int channels = static_cast<int>(index_.channels);
  // After each Push it holds a block the consumer has given back, whose samples are filled again.
  PcmBlock<Sample> block;
  MovieDecodeTimes& times = audioTimes_;
  ForEachBlock(index_.audioTrack, times, [&](const MovieFrame& frame, const uint8_t* data, size_t bytes, bool, uint64_t& tick) {
    const int32_t size = static_cast<int32_t>(std::min<size_t>(bytes, std::numeric_limits<int32_t>::max()));
    uint64_t start = tick;
    int expected = opus_decoder_get_nb_samples(opus_, data, size);
    if (expected <= 0) {
      VRX_LOG(2, "VideoPlayerImplWebM: Inconsistent audio stream. %d samples should be %d", expected, expected);
      tick = AddTicks(start, times.decoding);
      return;
    }
    expected = std::min(expected, kOpusMaxSamples);
    block.timestamp = frame.timeNs / 1000;
    block.samples.resize(static_cast<size_t>(expected) * static_cast<size_t>(channels));
    int decoded = 0;
    if constexpr (std::is_same_v<Sample, float>) {
      decoded = opus_decode_float(opus_, data, size, block.samples.data(), expected, 0);
    } else {
      decoded = opus_decode(opus_, data, size, block.samples.data(), expected, 0);
    }
    if (decoded != expected) {
      VRX_LOG(2, "VideoPlayerImplWebM: Inconsistent audio stream. %d samples should be %d", decoded, expected);
    }
    if (decoded <= 0) {
      tick = AddTicks(start, times.decoding);
      return;
    }
    // Samples a short decode did not write are silence, not what the storage held before.
    std::fill(block.samples.begin() + static_cast<ptrdiff_t>(decoded) * channels, block.samples.end(), Sample{0});
    // The block is decoded straight into its storage, so once it is whole the hand-over is the
    // push alone: one look at the clock ends the decoding and begins the queueing.
    start = AddTicks(start, times.decoding);
    queue.Push(block);
    tick = AddTicks(start, times.queueing);
    times.waiting += tick - start;
  });
  if (!opened_) return;
  block.timestamp = 0;
  block.samples.assign(kTailSamples, Sample{0});
  queue.Push(block);
  // The last blocks may fall short of the batch that wakes a sleeping consumer.
  queue.Notify();
}

void VideoPlayerImplWebM::FeedSoundJob() {
  if (index_.bitDepth == 32) {
    FeedSound(pcmFloat_, audio::kPcmFloat32);
  } else {
    FeedSound(pcm16_, audio::kPcmInt16);
  }
}

template <typename Sample>
void VideoPlayerImplWebM::FeedSound(PcmQueue<Sample>& queue, uint32_t sampleFormat) {
  audio::Audio* facade = audio::Audio::GetInstance();
  if (facade == nullptr) return;
  uint32_t port = audio::kNoExternalPort;
  audio::AudioImpl* portEngine = nullptr;
  // Taken out of the queue before the submit, so the decoder is not held while the port paces
  // this thread; the storage goes back to the decoder at the next take.
  PcmBlock<Sample> block;
  // Sleeps while there is nothing to play or the movie is stopped; Play and Close wake it.
  auto ready = [&](size_t queued) { return !opened_ || !soundRunning_ || (state_ == kStatePlaying && queued != 0); };
  while (opened_ && soundRunning_) {
    if (!queue.WaitPopFront(&block, ready) || !opened_ || !soundRunning_) continue;
    // Without an engine (the audio engine's back end not started) the block is dropped.
    audio::AudioImpl* engine = facade->GetImpl();
    if (engine == nullptr || block.samples.empty()) continue;
    const uint64_t bytes = block.samples.size() * sizeof(Sample);
    if (port == audio::kNoExternalPort) {
      // Opus always decodes at 48 kHz, whatever rate the track states.
      const audio::ExternalPortFormat format{4, index_.channels, sampleFormat, static_cast<uint32_t>(bytes), kOpusRate};
      port = engine->OpenExternalPort(format);
      portEngine = engine;
      if (port == audio::kNoExternalPort) continue;
    }
    engine->SubmitExternalPort(port, block.samples.data(), bytes);
  }
  if (port != audio::kNoExternalPort && facade->GetImpl() == portEngine) portEngine->CloseExternalPort(port);
}

void VideoPlayerImplWebM::Update(float dt) {
  if (state_ != kStatePlaying) return;
  clock_ += static_cast<int64_t>(static_cast<double>(dt) * 1e9);
  const bool loop = (flags_ & kPlayLoop) != 0;
  bool finished = false;
  for (;;) {
    bool due = false;
    bool restart = false;
    // The picture on screen, not the one of the last frame, tells a new pass: otherwise the
    // first update after a short looping movie opened would run through every queued pass.
    pictures_.PeekFront([&](const VideoFrame& front) {
      due = front.timestamp < clock_ / 1000;
      restart = loop && front.timestamp < current_.timestamp;
    });
    if (!due) break;
    pictures_.PopFront(&current_);
    textureStale_ = true;
    if (restart) {
      clock_ = 0;
      break;
    }
    if (!loop && (current_.last & 1) != 0) finished = true;
  }
  // The file's frames are used up and every picture made of them has been shown: the movie ends
  // there, also when its last picture never came (a frame that did not decode, pictures of
  // another codec, no frame of the video track at all). The flag is read before the queue: the
  // decoder sets it only after its last push.
  if (!loop && videoFinished_.load() && pictures_.Size() == 0) finished = true;
  lastShown_ = current_.timestamp;
  if (!loop && (finished || (current_.last & 1) != 0)) state_ = kStateFinished;
}

void ConvertYuvPixel(uint8_t y, uint8_t u, uint8_t v, uint8_t* rgba) {
  // The constants fold in the video range's offsets 16 and 128.
  const float luma = 1.1644f * static_cast<float>(y);
  const float cb = static_cast<float>(u);
  const float cr = static_cast<float>(v);
  const float rgb[3] = {luma + 1.7927f * cr - 248.1f, luma - 0.21325f * cb - 0.53291f * cr + 76.878f,
                        luma + 2.1124f * cb - 289.02f};
  for (int channel = 0; channel < 3; ++channel) rgba[channel] = static_cast<uint8_t>(std::clamp(rgb[channel], 0.0f, 255.0f));
  rgba[3] = 255;
}

void VideoPlayerImplWebM::ConvertRowPair(uint8_t* mapped, uint32_t pair, uint32_t pitch, uint32_t pixels,
                                         uint32_t rows) {
  const VideoFrame& picture = current_;
  const uint32_t chromaWidth = (picture.width + 1) / 2;
  const uint8_t* u = picture.u.data() + static_cast<size_t>(pair) * chromaWidth;
  const uint8_t* v = picture.v.data() + static_cast<size_t>(pair) * chromaWidth;
  for (uint32_t row = pair * 2; row < pair * 2 + 2 && row < rows; ++row) {
    const uint8_t* y = picture.y.data() + static_cast<size_t>(row) * picture.width;
    uint8_t* out = mapped + static_cast<size_t>(row) * pitch;
    for (uint32_t x = 0; x < pixels; ++x) ConvertYuvPixel(y[x], u[x / 2], v[x / 2], out + static_cast<size_t>(x) * 4);
    // A discarding map hands back storage of undefined contents: what the picture does not reach
    // of the row is black.
    std::memset(out + static_cast<size_t>(pixels) * 4, 0, pitch - static_cast<size_t>(pixels) * 4);
  }
}

void VideoPlayerImplWebM::UpdateTexture(Renderer* renderer) {
  if (index_.width == 0 || index_.height == 0 || !opened_ || texture_ == nullptr) return;
  // The texture keeps what it was last given: a picture already written is not written again
  // (the movie runs slower than the frames, and not at all while stopped or finished).
  if (!textureStale_) return;
  uint32_t pitch = 0;
  uint32_t depthPitch = 0;
  auto* mapped = static_cast<uint8_t*>(texture_->Map(renderer, &pitch, &depthPitch));
  if (mapped == nullptr) return;
  textureStale_ = false;
  const size_t bytes = static_cast<size_t>(pitch) * index_.height;
  if (current_.width == 0 || current_.height == 0) {
    std::memset(mapped, 0, bytes);
    VRX_LOG(0, "VideoPlayerImplWebM: Empty frame.");
  } else {
    // A picture smaller than the track (or odd-sized) is converted only as far as it reaches;
    // the rest of the texture stays black.
    const uint32_t pixels = std::min({pitch / 4, index_.width, current_.width});
    const uint32_t rows = std::min(index_.height, current_.height);
    const uint32_t pairs = (rows + 1) / 2;
    JobManager* jobs = JobManager::GetInstance();
    if (jobs != nullptr) {
      jobs->Wait(jobs->Dispatch([&](void*, uint32_t pair) { ConvertRowPair(mapped, pair, pitch, pixels, rows); }, pairs));
    } else {
      for (uint32_t pair = 0; pair < pairs; ++pair) ConvertRowPair(mapped, pair, pitch, pixels, rows);
    }
    std::memset(mapped + static_cast<size_t>(rows) * pitch, 0, bytes - static_cast<size_t>(rows) * pitch);
  }
  texture_->Unmap(renderer);
}

}  // namespace vrx::video
