// WebM movies for tests and the sample content: an EBML writer (header, Segment, Info, Tracks,
// Clusters of SimpleBlocks) fed by libvpx's VP9 encoder with generated pictures and by libopus's
// encoder with a generated tone. It can also write the broken files the movie reader must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::movie {

enum class Broken {
  kNone,
  kTruncatedCluster,   // the file ends inside the second cluster
  kBadElementSize,     // a cluster's size runs past its segment
  kLastPicture,        // the last picture's packet is zeros, which no decoder takes
  kVideoOnNoTrack,     // the picture blocks name a track number no track entry has
};

struct MovieRecipe {
  uint32_t width = 64;
  uint32_t height = 48;
  uint32_t frameCount = 3;
  uint32_t fps = 30;
  bool video = true;
  bool audio = true;
  uint32_t channels = 2;
  uint32_t bitDepth = 16;        // what the audio track states; 32 asks for float samples
  uint32_t sampleRate = 48000;   // what the audio track states; the Opus stream is always 48 kHz
  uint32_t audioMilliseconds = 0;  // 0: as long as the pictures
  uint32_t framesPerCluster = 10;  // pictures (or 20 ms sound frames without pictures) per cluster
  bool lacedAudio = false;         // two sound frames to a block, Xiph lacing
  bool unknownSizeCluster = false;  // the first cluster's size is left unknown
  // From this picture on the stream is encoded at half the size, rounded up (a stream that changes
  // size, as the track header does not); 0: never.
  uint32_t shrinkFrom = 0;
  // What the track headers state instead of the stream's own size and channel count; 0: the
  // stream's.
  uint32_t statedWidth = 0;
  uint32_t statedHeight = 0;
  uint32_t statedChannels = 0;
  // Every block carries an empty frame before its packets (Xiph lacing).
  bool emptyFrames = false;
  // Every block is written as a BlockGroup holding one Block instead of as a SimpleBlock.
  bool blockGroups = false;
  // The pictures are VP8 instead of VP9 (the codec id says so).
  bool vp8 = false;
  Broken broken = Broken::kNone;
};

struct Movie {
  std::vector<uint8_t> bytes;
  // What the encoders made, in stream order: the packets each track carries.
  std::vector<std::vector<uint8_t>> videoPackets;
  std::vector<std::vector<uint8_t>> audioPackets;
};

// A movie a reader must either play to its end or refuse, by the name its seed file takes.
struct HostileMovie {
  const char* name;
  MovieRecipe recipe;
};

// Small movies that break a reader's assumptions: cut or oversized clusters, empty frames,
// a header claiming pictures far larger than the stream's, a last picture that does not decode,
// pictures of another codec and pictures on a track that does not exist.
std::vector<HostileMovie> HostileMovies();

// Encodes and writes the movie; false (with a message on stderr) when an encoder fails.
bool MakeMovie(const MovieRecipe& recipe, Movie* movie);
// MakeMovie into a file.
bool SaveMovie(const MovieRecipe& recipe, const std::string& path);

// The generated sources, so tests can reason about them: the I420 picture `index` (planes packed
// Y, U, V) and the tone's interleaved samples.
std::vector<uint8_t> MakePicture(uint32_t width, uint32_t height, uint32_t index);
std::vector<int16_t> MakeTone(uint32_t channels, uint32_t frames, uint32_t first);

}  // namespace tools::movie
