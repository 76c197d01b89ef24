/*
 * Builds a WebM movie in memory from a recipe and saves it on request. MakeMovie encodes generated
 * pictures and a tone into packets, wraps them in timed Blocks, sorts these by time, cuts them
 * into clusters and nests it all in EBML elements. Elements are built from the inside out: a body
 * is finished in its own buffer before PutElement writes its id and size. Blocks only point at
 * packets, so the packet lists must not change once blocks exist. Deliberate damage comes last,
 * patched into the finished bytes, apart from kinds that only swap a packet or a track number.
 */
#include "tools/movie_writer/movie_writer.h"

#include <opus/opus.h>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace tools::movie {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kOpusRate = 48000;
// 48000 samples a second for 20 ms give 960 per channel; the three constants must change together.
constexpr uint32_t kOpusFrame = 960;  // 20 ms
constexpr uint32_t kOpusFrameMs = 20;
constexpr uint64_t kVideoTrack = 1;
constexpr uint64_t kAudioTrack = 2;
// A track number no track entry has.
constexpr uint64_t kNoTrack = 3;

// Ids are given with their length marker bits already in them, so writing the value without its
// leading zero bytes is enough: 0x4286 goes out as 42 86, and 0xD7 as one byte.
void PutId(Bytes& out, uint32_t id) {
  int shift = 24;
  while (shift > 0 && (id >> shift) == 0) shift -= 8;
  for (; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(id >> shift));
}

// Sizes always take eight bytes, so a size can be patched in place.
void PutSize(Bytes& out, uint64_t size) {
  // The leading 01 marks an eight-byte size, which leaves 56 bits for the value: 10 becomes 01 00
  // 00 00 00 00 00 0A.
  out.push_back(0x01);
  for (int shift = 48; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(size >> shift));
}

void PutElement(Bytes& out, uint32_t id, const Bytes& body) {
  PutId(out, id);
  PutSize(out, body.size());
  out.insert(out.end(), body.begin(), body.end());
}

// Writes the value big-endian in as few bytes as hold it: 1000000 is 0F 42 40. Zero still takes
// one byte, because the shift stops at 0.
void PutUint(Bytes& out, uint32_t id, uint64_t value) {
  Bytes body;
  int shift = 56;
  while (shift > 0 && (value >> shift) == 0) shift -= 8;
  for (; shift >= 0; shift -= 8) body.push_back(static_cast<uint8_t>(value >> shift));
  PutElement(out, id, body);
}

void PutFloat(Bytes& out, uint32_t id, double value) {
  uint64_t bits = 0;
  // Copying the bits into an integer lets the shifts below write them big-endian whatever the
  // machine's own byte order.
  std::memcpy(&bits, &value, sizeof(bits));
  Bytes body;
  for (int shift = 56; shift >= 0; shift -= 8) body.push_back(static_cast<uint8_t>(bits >> shift));
  PutElement(out, id, body);
}

void PutString(Bytes& out, uint32_t id, const std::string& text) {
  PutElement(out, id, Bytes(text.begin(), text.end()));
}

// The start of a TrackEntry: number (also its uid), type and codec.
Bytes TrackHeader(uint64_t number, uint64_t type, const char* codec) {
  Bytes entry;
  PutUint(entry, 0xD7, number);
  PutUint(entry, 0x73C5, number);
  PutUint(entry, 0x83, type);
  PutString(entry, 0x86, codec);
  return entry;
}

// One block before it is written: its track, its time from the start of the movie and the frames
// it carries. The frames are borrowed, so the packets they point at have to outlive the block and
// stay where they are.
struct Block {
  uint64_t track;
  uint64_t timeMs;
  std::vector<const Bytes*> frames;
};

// Encodes frameCount generated pictures, one packet each, in order. With a time base of 1/fps, a
// picture's index is its timestamp and its duration is 1.
bool EncodeVideo(const MovieRecipe& recipe, std::vector<Bytes>* packets) {
  vpx_codec_iface_t* const iface = recipe.vp8 ? vpx_codec_vp8_cx() : vpx_codec_vp9_cx();
  vpx_codec_enc_cfg_t config;
  if (vpx_codec_enc_config_default(iface, &config, 0) != VPX_CODEC_OK) return false;
  config.g_w = recipe.width;
  config.g_h = recipe.height;
  config.g_timebase.num = 1;
  config.g_timebase.den = static_cast<int>(recipe.fps);
  // No lag means the encoder holds no pictures back to look ahead, so a picture's packet can be
  // drained right after it is encoded.
  config.g_lag_in_frames = 0;
  config.g_threads = 1;
  config.rc_target_bitrate = 200;
  vpx_codec_ctx_t codec;
  if (vpx_codec_enc_init(&codec, iface, &config, 0) != VPX_CODEC_OK) return false;
  vpx_codec_control(&codec, VP8E_SET_CPUUSED, 8);
  vpx_image_t image;
  bool ok = vpx_img_alloc(&image, VPX_IMG_FMT_I420, recipe.width, recipe.height, 1) != nullptr;
  // Collects what the encoder has ready, starting a new iteration at each call. Packets of other
  // kinds are skipped, and the data is copied because the encoder's buffer lasts only until the
  // next encode call.
  auto drain = [&] {
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* packet = vpx_codec_get_cx_data(&codec, &iter)) {
      if (packet->kind != VPX_CODEC_CX_FRAME_PKT) continue;
      const auto* data = static_cast<const uint8_t*>(packet->data.frame.buf);
      packets->emplace_back(data, data + packet->data.frame.sz);
    }
  };
  uint32_t width = recipe.width;
  uint32_t height = recipe.height;
  for (uint32_t index = 0; ok && index < recipe.frameCount; ++index) {
    if (recipe.shrinkFrom != 0 && index == recipe.shrinkFrom) {
      // The encoder takes a smaller size without starting a new stream.
      width = (width + 1) / 2;
      height = (height + 1) / 2;
      config.g_w = width;
      config.g_h = height;
      vpx_img_free(&image);
      // If the new configuration is refused, no new image is allocated; the null pointer then
      // keeps the cleanup at the end from freeing the old one again.
      image.img_data = nullptr;
      ok = vpx_codec_enc_config_set(&codec, &config) == VPX_CODEC_OK &&
           vpx_img_alloc(&image, VPX_IMG_FMT_I420, width, height, 1) != nullptr;
      if (!ok) break;
    }
    const Bytes picture = MakePicture(width, height, index);
    const uint32_t chromaWidth = (width + 1) / 2;
    const uint32_t chromaHeight = (height + 1) / 2;
    const uint8_t* source = picture.data();
    // Rows are copied one at a time because the image's stride may be wider than the picture,
    // while MakePicture packs its rows without gaps.
    for (uint32_t y = 0; y < height; ++y) std::memcpy(image.planes[0] + y * image.stride[0], source + y * width, width);
    source += width * height;
    for (int plane = 1; plane <= 2; ++plane) {
      for (uint32_t y = 0; y < chromaHeight; ++y) {
        std::memcpy(image.planes[plane] + y * image.stride[plane], source + y * chromaWidth, chromaWidth);
      }
      source += chromaWidth * chromaHeight;
    }
    ok = vpx_codec_encode(&codec, &image, index, 1, 0, VPX_DL_REALTIME) == VPX_CODEC_OK;
    drain();
  }
  // A null image tells the encoder that the input is over, so that it hands out anything it still
  // holds.
  if (ok) ok = vpx_codec_encode(&codec, nullptr, 0, 1, 0, VPX_DL_REALTIME) == VPX_CODEC_OK;
  drain();
  if (image.img_data != nullptr) vpx_img_free(&image);
  vpx_codec_destroy(&codec);
  // A dropped picture counts as failure: MakeMovie takes each packet's time from its place in the
  // list, so a gap would shift all the later ones.
  return ok && packets->size() == recipe.frameCount;
}

bool EncodeAudio(const MovieRecipe& recipe, uint32_t frames, std::vector<Bytes>* packets) {
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(kOpusRate, static_cast<int>(recipe.channels), OPUS_APPLICATION_AUDIO, &error);
  if (encoder == nullptr) return false;
  bool ok = true;
  for (uint32_t index = 0; ok && index < frames; ++index) {
    // The start sample moves on by 960 per packet, so the tone runs through packet borders without
    // a jump: packet 2 starts at sample 1920.
    const std::vector<int16_t> tone = MakeTone(recipe.channels, kOpusFrame, index * kOpusFrame);
    uint8_t packet[1500];
    const int size = opus_encode(encoder, tone.data(), kOpusFrame, packet, sizeof(packet));
    ok = size > 0;
    if (ok) packets->emplace_back(packet, packet + size);
  }
  opus_encoder_destroy(encoder);
  return ok;
}

// Builds the 19-byte Opus header that goes into the track's codec data. Its numbers are
// little-endian, unlike those of the EBML elements around it: 48000 is stored as 80 BB 00 00. The
// channel count is the one stated, which may differ from the encoded one.
Bytes OpusHead(uint32_t channels) {
  Bytes head = {'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, static_cast<uint8_t>(channels), 0x38, 0x01};
  for (int shift = 0; shift < 32; shift += 8) head.push_back(static_cast<uint8_t>(kOpusRate >> shift));
  head.push_back(0);
  head.push_back(0);
  head.push_back(0);
  return head;
}

// A SimpleBlock, or a BlockGroup of one Block with the same body.
Bytes SimpleBlock(const Block& block, uint64_t clusterMs, bool grouped) {
  Bytes body;
  // The top bit marks a one-byte track number, which is enough for numbers up to 126.
  body.push_back(static_cast<uint8_t>(0x80 | block.track));
  // The time is a signed 16-bit offset in milliseconds from the cluster's, so a cluster must not
  // reach more than 32767 ms past its first block.
  const auto relative = static_cast<int16_t>(block.timeMs - clusterMs);
  body.push_back(static_cast<uint8_t>(static_cast<uint16_t>(relative) >> 8));
  body.push_back(static_cast<uint8_t>(relative & 0xFF));
  const bool laced = block.frames.size() > 1;
  body.push_back(static_cast<uint8_t>(0x80 | (laced ? 0x02 : 0x00)));
  if (laced) {
    // Xiph lacing stores the frame count less one, then the size of each frame but the last, whose
    // size is what remains of the block.
    body.push_back(static_cast<uint8_t>(block.frames.size() - 1));
    for (size_t i = 0; i + 1 < block.frames.size(); ++i) {
      size_t size = block.frames[i]->size();
      // A size is a run of 255s closed by a smaller byte: 300 is 255 45, 255 is 255 0, and an
      // empty frame is a single 0.
      for (; size >= 255; size -= 255) body.push_back(255);
      body.push_back(static_cast<uint8_t>(size));
    }
  }
  for (const Bytes* frame : block.frames) body.insert(body.end(), frame->begin(), frame->end());
  Bytes out;
  PutElement(out, grouped ? 0xA1 : 0xA3, body);
  if (!grouped) return out;
  Bytes group;
  PutElement(group, 0xA0, out);
  return group;
}

}  // namespace

// The chroma planes are half size, rounded up, so a 5 by 3 picture takes 15 + 2 * 6 = 27 bytes.
// Luma stays within 16 to 235 and chroma within 64 to 191. The index shifts the pattern, so
// neighbouring pictures differ.
std::vector<uint8_t> MakePicture(uint32_t width, uint32_t height, uint32_t index) {
  const uint32_t chromaWidth = (width + 1) / 2;
  const uint32_t chromaHeight = (height + 1) / 2;
  Bytes picture;
  picture.reserve(width * height + 2 * chromaWidth * chromaHeight);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) picture.push_back(static_cast<uint8_t>(16 + (x * 3 + y * 2 + index * 24) % 220));
  }
  for (uint32_t plane = 0; plane < 2; ++plane) {
    for (uint32_t y = 0; y < chromaHeight; ++y) {
      for (uint32_t x = 0; x < chromaWidth; ++x) {
        picture.push_back(static_cast<uint8_t>(64 + (plane == 0 ? x * 4 + index * 16 : y * 4 + index * 8) % 128));
      }
    }
  }
  return picture;
}

// Channel 0 carries 440 Hz and channel 1 carries 880 Hz, so swapped channels can be told apart.
// The phase comes from the absolute sample number, so separate calls join up when `first`
// continues the count.
std::vector<int16_t> MakeTone(uint32_t channels, uint32_t frames, uint32_t first) {
  std::vector<int16_t> samples;
  samples.reserve(static_cast<size_t>(channels) * frames);
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint32_t channel = 0; channel < channels; ++channel) {
      const double hertz = 440.0 * (channel + 1);
      const double phase = 2.0 * 3.14159265358979 * hertz * (first + i) / kOpusRate;
      samples.push_back(static_cast<int16_t>(8000.0 * std::sin(phase)));
    }
  }
  return samples;
}

bool MakeMovie(const MovieRecipe& recipe, Movie* movie) {
  *movie = Movie();
  // These are checked even for a track that is switched off. The times below divide by fps, and
  // the Opus encoder takes one or two channels only.
  if (recipe.fps == 0 || recipe.width == 0 || recipe.height == 0 || recipe.channels == 0 || recipe.channels > 2) {
    std::fprintf(stderr, "movie_writer: bad movie recipe\n");
    return false;
  }
  if (recipe.video && !EncodeVideo(recipe, &movie->videoPackets)) {
    std::fprintf(stderr, "movie_writer: the VP9 encoder failed\n");
    return false;
  }
  // Sound is rounded up to whole packets: 4 pictures at 30 fps last 133 ms, which takes 7 packets,
  // or 140 ms.
  uint32_t audioMs = recipe.audioMilliseconds != 0 ? recipe.audioMilliseconds : recipe.frameCount * 1000 / recipe.fps;
  const uint32_t audioFrames = recipe.audio ? (audioMs + kOpusFrameMs - 1) / kOpusFrameMs : 0;
  if (recipe.audio && !EncodeAudio(recipe, audioFrames, &movie->audioPackets)) {
    std::fprintf(stderr, "movie_writer: the Opus encoder failed\n");
    return false;
  }

  // The packets stay as encoded; the file may carry a damaged copy of the last picture.
  const Bytes emptyFrame;
  // Blocks may point at this buffer and at emptyFrame, so both must live until the clusters are
  // written.
  Bytes zeroedLast;
  if (recipe.broken == Broken::kLastPicture && !movie->videoPackets.empty()) {
    zeroedLast.assign(movie->videoPackets.back().size(), 0);
  }
  std::vector<Block> blocks;
  // Only the blocks get the wrong number; the track entry keeps its own. Such blocks no longer
  // count as leading ones below, so the whole movie falls into one cluster.
  const uint64_t videoTrack = recipe.broken == Broken::kVideoOnNoTrack ? kNoTrack : kVideoTrack;
  for (size_t i = 0; i < movie->videoPackets.size(); ++i) {
    const bool zeroed = !zeroedLast.empty() && i + 1 == movie->videoPackets.size();
    // Working each time out from the index keeps rounding from adding up: at 30 fps the pictures
    // fall at 0, 33, 66 and 100 ms.
    blocks.push_back({videoTrack, i * 1000 / recipe.fps, {zeroed ? &zeroedLast : &movie->videoPackets[i]}});
  }
  const size_t perBlock = recipe.lacedAudio ? 2 : 1;
  for (size_t i = 0; i < movie->audioPackets.size(); i += perBlock) {
    Block block{kAudioTrack, i * kOpusFrameMs, {&movie->audioPackets[i]}};
    // With lacing, a block takes the time of its first packet, and an odd packet at the end
    // travels alone.
    if (i + 1 < movie->audioPackets.size() && perBlock == 2) block.frames.push_back(&movie->audioPackets[i + 1]);
    blocks.push_back(block);
  }
  if (recipe.emptyFrames) {
    for (Block& block : blocks) block.frames.insert(block.frames.begin(), &emptyFrame);
  }
  // A stable sort keeps each track in order and, at equal times, puts the picture before the
  // sound, as they were added.
  std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.timeMs < b.timeMs; });

  Bytes segment;
  Bytes info;
  // A tick of 1000000 ns makes the file's time unit the millisecond, in which cluster and block
  // times are written.
  PutUint(info, 0x2AD7B1, 1000000);
  PutString(info, 0x4D80, "movie_writer");
  PutString(info, 0x5741, "movie_writer");
  PutFloat(info, 0x4489, static_cast<double>(std::max(audioMs, recipe.frameCount * 1000 / recipe.fps)));
  PutElement(segment, 0x1549A966, info);

  Bytes tracks;
  if (recipe.video) {
    Bytes entry = TrackHeader(kVideoTrack, 1, recipe.vp8 ? "V_VP8" : "V_VP9");
    Bytes video;
    PutUint(video, 0xB0, recipe.statedWidth != 0 ? recipe.statedWidth : recipe.width);
    PutUint(video, 0xBA, recipe.statedHeight != 0 ? recipe.statedHeight : recipe.height);
    PutElement(entry, 0xE0, video);
    PutElement(tracks, 0xAE, entry);
  }
  if (recipe.audio) {
    Bytes entry = TrackHeader(kAudioTrack, 2, "A_OPUS");
    // The same count goes into the Opus header and the audio element, so the two agree even when
    // it is not the stream's.
    const uint32_t channels = recipe.statedChannels != 0 ? recipe.statedChannels : recipe.channels;
    PutElement(entry, 0x63A2, OpusHead(channels));
    Bytes audio;
    PutFloat(audio, 0xB5, recipe.sampleRate);
    PutUint(audio, 0x9F, channels);
    PutUint(audio, 0x6264, recipe.bitDepth);
    PutElement(entry, 0xE1, audio);
    PutElement(tracks, 0xAE, entry);
  }
  PutElement(segment, 0x1654AE6B, tracks);

  // Clusters start at every framesPerCluster-th block of the leading track.
  const uint64_t leadTrack = recipe.video ? kVideoTrack : kAudioTrack;
  // At least one: with zero, a leading block would end its cluster before being taken, and the
  // loop would never advance.
  const uint32_t perCluster = std::max<uint32_t>(recipe.framesPerCluster, 1);
  std::vector<size_t> clusterStarts;  // offsets of the clusters within the segment body
  size_t next = 0;
  uint32_t clusterIndex = 0;
  while (next < blocks.size()) {
    size_t end = next;
    uint32_t leads = 0;
    // With two pictures per cluster at 30 fps, the first cluster takes the pictures at 0 and 33 ms
    // and all sound before 66 ms; the picture at 66 ms opens the next.
    while (end < blocks.size() && !(blocks[end].track == leadTrack && leads == perCluster)) {
      if (blocks[end].track == leadTrack) ++leads;
      ++end;
    }
    const uint64_t clusterMs = blocks[next].timeMs;
    Bytes cluster;
    PutUint(cluster, 0xE7, clusterMs);
    for (size_t i = next; i < end; ++i) {
      const Bytes block = SimpleBlock(blocks[i], clusterMs, recipe.blockGroups);
      cluster.insert(cluster.end(), block.begin(), block.end());
    }
    // Noted before the id is appended, so the offset points at the cluster's id, where the damage
    // code expects it.
    clusterStarts.push_back(segment.size());
    if (recipe.unknownSizeCluster && clusterIndex == 0) {
      PutId(segment, 0x1F43B675);
      // A size with all value bits set means unknown in EBML; a reader has to find the cluster's
      // end from what follows it.
      segment.insert(segment.end(), {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
      segment.insert(segment.end(), cluster.begin(), cluster.end());
    } else {
      PutElement(segment, 0x1F43B675, cluster);
    }
    next = end;
    ++clusterIndex;
  }

  Bytes header;
  PutUint(header, 0x4286, 1);
  PutUint(header, 0x42F7, 1);
  PutUint(header, 0x42F2, 4);
  PutUint(header, 0x42F3, 8);
  PutString(header, 0x4282, "webm");
  PutUint(header, 0x4287, 4);
  PutUint(header, 0x4285, 2);
  PutElement(movie->bytes, 0x1A45DFA3, header);
  PutId(movie->bytes, 0x18538067);
  PutSize(movie->bytes, segment.size());
  const size_t segmentBody = movie->bytes.size();
  movie->bytes.insert(movie->bytes.end(), segment.begin(), segment.end());

  // The damage goes into the second cluster, or the first when there is only one.
  const bool clusterDamage = recipe.broken == Broken::kTruncatedCluster || recipe.broken == Broken::kBadElementSize;
  if (clusterDamage && !clusterStarts.empty()) {
    const size_t cluster = segmentBody + clusterStarts[clusterStarts.size() > 1 ? 1 : 0];
    if (recipe.broken == Broken::kTruncatedCluster) {
      // Half of the chosen cluster stays and everything after it goes, while the sizes already
      // written still promise the full length.
      const size_t end = clusterStarts.size() > 2 ? segmentBody + clusterStarts[2] : movie->bytes.size();
      movie->bytes.resize(cluster + (end - cluster) / 2);
    } else {
      // The size field follows the four-byte cluster id.
      const uint64_t huge = 0x00FFFFFFFFFFF0ULL;
      // Offset 4 holds the 01 length marker, so the seven value bytes start at 5. The value, 2^48
      // - 16, is still an ordinary size, not the unknown one.
      for (int i = 0; i < 7; ++i) movie->bytes[cluster + 5 + i] = static_cast<uint8_t>(huge >> (48 - 8 * i));
    }
  }
  return true;
}

// Four pictures at two per cluster give the base movie two clusters, so cluster damage has a
// second one to hit.
std::vector<HostileMovie> HostileMovies() {
  MovieRecipe base;
  base.width = 16;
  base.height = 16;
  base.frameCount = 4;
  base.framesPerCluster = 2;
  std::vector<HostileMovie> movies;
  // Each shape starts from a fresh copy of the base, so changes do not carry over. It is a plain
  // function pointer, so the lambdas cannot capture anything.
  auto add = [&](const char* name, void (*shape)(MovieRecipe&)) {
    MovieRecipe recipe = base;
    shape(recipe);
    movies.push_back({name, recipe});
  };
  add("truncated_cluster", [](MovieRecipe& recipe) { recipe.broken = Broken::kTruncatedCluster; });
  add("bad_element_size", [](MovieRecipe& recipe) { recipe.broken = Broken::kBadElementSize; });
  add("empty_frames", [](MovieRecipe& recipe) {
    // Together these give sound blocks of three frames: an empty one and two packets.
    recipe.emptyFrames = true;
    recipe.lacedAudio = true;
  });
  add("huge_size", [](MovieRecipe& recipe) {
    recipe.statedWidth = 16384;
    recipe.statedHeight = 16384;
  });
  add("broken_last_picture", [](MovieRecipe& recipe) { recipe.broken = Broken::kLastPicture; });
  add("vp8_pictures", [](MovieRecipe& recipe) { recipe.vp8 = true; });
  add("unindexed_pictures", [](MovieRecipe& recipe) { recipe.broken = Broken::kVideoOnNoTrack; });
  add("six_channel_sound", [](MovieRecipe& recipe) { recipe.statedChannels = 6; });
  return movies;
}

bool SaveMovie(const MovieRecipe& recipe, const std::string& path) {
  Movie movie;
  // The movie is complete before the file is opened, so a failed encode leaves an existing file
  // untouched.
  if (!MakeMovie(recipe, &movie)) return false;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(movie.bytes.data()), static_cast<std::streamsize>(movie.bytes.size()));
  if (!file) {
    std::fprintf(stderr, "movie_writer: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace tools::movie
