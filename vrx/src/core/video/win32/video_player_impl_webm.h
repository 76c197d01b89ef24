// The WebM movie player: one pass of libwebm's parser over the file, which leaves plain clusters
// to a direct reading of their blocks, indexes the frames of the file, then two
// threads decode ahead of playback (VP9 pictures with libvpx, Opus sound with libopus), both
// reading the one open file at positions of their own (or a short file's one copy in memory), into
// bounded queues the frame consumes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/file/stream/file_stream.h"
#include "core/video/video_player_impl.h"
#include "core/video/win32/video_decode_thread.h"
#include "core/video/win32/video_movie_queue.h"
#include "core/text/vrx_string.h"

struct OpusDecoder;
struct vpx_codec_ctx;

namespace vrx::video {

// One frame of the file, as the index holds it.
struct MovieFrame {
  uint64_t track = 0;
  int64_t timeNs = 0;  // (cluster + block timecode) x timecode scale
  uint64_t position = 0;
  uint64_t size = 0;
  bool lastOfBlock = false;  // the last frame of its block
};

// What the parser found: the first video and audio tracks and every complete frame.
struct MovieIndex {
  bool hasSegment = false;
  bool hasInfo = false;
  bool hasClusters = false;
  bool badTrackEntry = false;
  // The file ended or broke inside the clusters; the frames before the damage are kept.
  bool damaged = false;
  uint64_t timecodeScale = 1000000;
  uint64_t videoTrack = 0;  // 0: none
  uint32_t width = 0;
  uint32_t height = 0;
  uint64_t audioTrack = 0;  // 0: none
  uint32_t channels = 0;
  uint32_t bitDepth = 0;
  uint32_t sampleRate = 48000;
  std::vector<MovieFrame> frames;
};

// How BuildIndex reads the clusters: plain ones directly (the player's way), or every one
// through the parser (which the direct reading must agree with).
enum class IndexClusters { kPlainDirectly, kThroughParser };

// Reads a movie file at any position; the decoding threads share one, each reading where it
// wants without a position or buffer of the stream's (one system read per call), or out of the
// copy of the whole file it holds.
class MovieReader {
 public:
  // Through the mounted packs; false when the file cannot be opened.
  bool Open(const char* path);
  void Close();
  bool IsOpen() const { return stream_.IsOpen(); }
  uint64_t GetSize() const { return stream_.IsOpen() ? stream_.GetSize() : 0; }
  // Reads the whole file in one go and serves every later read from that copy, when the file is
  // at most `limit` bytes long; false when it is longer, or the read failed (reads then go to the
  // file).
  bool HoldWhole(uint64_t limit);
  // Reads exactly `length` bytes at `position`; false when the stream is closed or the range
  // does not lie inside the file.
  bool ReadAt(uint64_t position, uint64_t length, void* buffer) const;
  // The `length` bytes at `position` in the copy held; null when no copy is held or the range
  // does not lie inside the file.
  const uint8_t* View(uint64_t position, uint64_t length) const;
  // Builds the index in one pass of the parser from the start of the file; plain clusters are
  // read directly unless `clusters` says otherwise.
  bool BuildIndex(MovieIndex* index, IndexClusters clusters = IndexClusters::kPlainDirectly);
  // BuildIndex keeps the parsers of files it read whole for the next files; this frees them. The
  // movie manager calls it when it goes, so no parser outlives the engine's memory.
  static void ReleaseKeptParsers();

 private:
  FileStream stream_;
  std::unique_ptr<uint8_t[]> whole_;  // the file's bytes, when held
  uint64_t wholeSize_ = 0;
};

// One picture: planes packed, chroma planes of (width + 1) / 2 by (height + 1) / 2.
struct VideoFrame {
  int64_t timestamp = 0;  // microseconds
  uint8_t last = 0;       // bit 0: from the last block of a movie that does not loop
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> y;
  std::vector<uint8_t> u;
  std::vector<uint8_t> v;
};

// One pixel of a BT.709 video-range picture as R, G, B, A bytes.
void ConvertYuvPixel(uint8_t y, uint8_t u, uint8_t v, uint8_t* rgba);

// Where a decoding thread's time went over one movie, in performance-counter ticks: reading its
// frames from the file, decoding them, and handing the results over (making the picture and
// queueing it, or queueing the block the sound was decoded into). `waiting` is the part of the
// hand-over spent held by a full queue, that is waiting for the consumer.
struct MovieDecodeTimes {
  uint64_t reading = 0;
  uint64_t decoding = 0;
  uint64_t queueing = 0;
  uint64_t waiting = 0;
};

template <typename Sample>
struct PcmBlock {
  int64_t timestamp = 0;  // microseconds
  std::vector<Sample> samples;  // interleaved
};

// The sound queue holds ten blocks, as the picture queue holds ten pictures: a decoder runs at
// most ten blocks ahead of the sound thread.
constexpr size_t kPcmQueueCapacity = 10;
template <typename Sample>
using PcmQueue = MovieQueue<PcmBlock<Sample>, kPcmQueueCapacity>;

class VideoPlayerImplWebM : public VideoPlayerImpl {
 public:
  static constexpr int32_t kStateStopped = 0;
  static constexpr int32_t kStatePlaying = 1;
  static constexpr int32_t kStateFinished = 3;
  // The longest run of a file a decoding thread reads ahead in one go.
  static constexpr uint64_t kReadAheadBytes = 1u << 20;

  VideoPlayerImplWebM() = default;
  ~VideoPlayerImplWebM() override;

  bool Open(const char* path, uint32_t flags) override;
  bool Play() override;
  bool Stop() override;
  bool IsStopped() const override { return state_.load() != kStatePlaying; }
  void Close() override;
  bool IsClosed() const override;
  void Update(float dt) override;
  void UpdateTexture(Renderer* renderer) override;
  Texture* GetTexture() const override { return texture_; }

  // Files up to `bytes` long are read whole at Open, once for the index and both decoding threads
  // (by default those no longer than one run a thread reads ahead, which then hold no runs of
  // their own); 0 reads every file in runs. For tests of both ways.
  void SetWholeFileLimit(uint64_t bytes) { wholeFileLimit_ = bytes; }

  // For tests and the decoding threads: what Open found.
  const MovieIndex& GetIndex() const { return index_; }
  const VideoFrame& GetCurrentPicture() const { return current_; }
  int32_t GetState() const { return state_.load(); }
  MovieQueue<VideoFrame>& GetPictureQueue() { return pictures_; }
  PcmQueue<int16_t>& GetPcm16Queue() { return pcm16_; }
  PcmQueue<float>& GetPcmFloatQueue() { return pcmFloat_; }
  bool IsVideoFinished() const { return videoFinished_.load(); }
  // The decoding threads' times of the movie last opened; whole once Close has joined them.
  const MovieDecodeTimes& GetVideoDecodeTimes() const { return videoTimes_; }
  const MovieDecodeTimes& GetAudioDecodeTimes() const { return audioTimes_; }

 private:
  // One frame of a track with its `size` bytes at `data`, whether it ends the movie, and the tick
  // at which its bytes were ready, which the visitor moves to the tick it ends at.
  using BlockVisitor =
      std::function<void(const MovieFrame& frame, const uint8_t* data, size_t size, bool last, uint64_t& tick)>;
  // Hands every frame of `track` to `visit` with its bytes, block by block in file order, from
  // the first block again after the last with the loop flag, until the player closes. `last`
  // marks the frames of the movie's last block when it does not loop. The bytes are read ahead
  // in runs; the time spent reading goes to `times`.
  void ForEachBlock(uint64_t track, MovieDecodeTimes& times, const BlockVisitor& visit);
  void DecodeVideoJob();
  void DecodeAudioJob(bool useFloat);
  template <typename Sample>
  void DecodePcm(PcmQueue<Sample>& queue);
  // The "MovieAudio" thread: hands the decoded sound to an external port of the audio engine,
  // whose submit paces it to real time.
  void FeedSoundJob();
  template <typename Sample>
  void FeedSound(PcmQueue<Sample>& queue, uint32_t sampleFormat);
  // Makes the sound thread look again at the state and its queue.
  void WakeSoundFeed();
  void ReleaseDecoders();
  // Converts rows 2 x pair and 2 x pair + 1 of the current picture into the mapped texture.
  void ConvertRowPair(uint8_t* mapped, uint32_t pair, uint32_t pitch, uint32_t pixels, uint32_t rows);

  std::atomic<bool> opened_{false};
  MovieReader reader_;
  MovieIndex index_;
  bool indexed_ = false;
  vpx_codec_ctx* vpx_ = nullptr;
  MovieDecodeJob videoJob_;
  MovieDecodeTimes videoTimes_;  // written by the video job only
  MovieDecodeTimes audioTimes_;  // written by the audio job only
  std::atomic<bool> videoFinished_{true};
  std::atomic<bool> videoWrapped_{false};  // the looping video walk went round once
  MovieQueue<VideoFrame> pictures_;
  VideoFrame current_;
  Texture* texture_ = nullptr;
  // The current picture changed since the texture was last written (set by Update, cleared by
  // UpdateTexture).
  std::atomic<bool> textureStale_{true};
  OpusDecoder* opus_ = nullptr;  // storage taken by Open, set up by the sound thread
  MovieDecodeJob audioJob_;
  bool hasSound_ = false;
  MovieDecodeJob soundJob_;
  std::atomic<bool> soundRunning_{false};
  PcmQueue<int16_t> pcm16_;
  PcmQueue<float> pcmFloat_;
  int64_t clock_ = 0;  // nanoseconds
  std::atomic<int32_t> state_{kStateStopped};
  uint32_t flags_ = 0;
  uint64_t wholeFileLimit_ = kReadAheadBytes;
  int64_t lastShown_ = -1;  // microseconds
  StaticString<512> path_;
};

}  // namespace vrx::video
