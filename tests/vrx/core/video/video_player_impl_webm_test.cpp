#include "core/video/win32/video_player_impl_webm.h"

#include <gtest/gtest.h>
#include <opus/opus.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's count of the bytes its allocator holds for the program.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <iterator>
#include <memory>
#include <type_traits>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/audio/engine/audio.h"
#include "core/audio/out/audio_out.h"
#include "core/video/video_manager.h"
#include "platform/plat_clock.h"
#include "../graphics/dx11_test_device.h"
#include "support/audio_test_engine.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "tools/movie_writer/movie_writer.h"

namespace video_player_impl_webm_test {

namespace {

using tools::movie::Broken;
using tools::movie::Movie;
using tools::movie::MovieRecipe;
using vrx::video::VideoFrame;
using vrx::video::VideoPlayerImplWebM;

// libvpx's own decode of the packets: the pictures as the player should hold them.
std::vector<VideoFrame> ReferencePictures(const std::vector<std::vector<uint8_t>>& packets) {
  std::vector<VideoFrame> pictures;
  vpx_codec_ctx_t codec;
  vpx_codec_dec_cfg_t config = {1, 0, 0};
  EXPECT_EQ(vpx_codec_dec_init(&codec, vpx_codec_vp9_dx(), &config, 0), VPX_CODEC_OK);
  for (const std::vector<uint8_t>& packet : packets) {
    EXPECT_EQ(vpx_codec_decode(&codec, packet.data(), static_cast<unsigned>(packet.size()), nullptr, 0), VPX_CODEC_OK);
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_image_t* image = vpx_codec_get_frame(&codec, &iter)) {
      VideoFrame frame;
      frame.width = image->d_w;
      frame.height = image->d_h;
      auto copy = [](std::vector<uint8_t>& out, const uint8_t* plane, int stride, uint32_t w, uint32_t h) {
        for (uint32_t row = 0; row < h; ++row) out.insert(out.end(), plane + row * stride, plane + row * stride + w);
      };
      copy(frame.y, image->planes[0], image->stride[0], image->d_w, image->d_h);
      copy(frame.u, image->planes[1], image->stride[1], (image->d_w + 1) / 2, (image->d_h + 1) / 2);
      copy(frame.v, image->planes[2], image->stride[2], (image->d_w + 1) / 2, (image->d_h + 1) / 2);
      pictures.push_back(std::move(frame));
    }
  }
  vpx_codec_destroy(&codec);
  return pictures;
}

// libopus's own decode of the packets, one block per packet.
template <typename Sample>
std::vector<std::vector<Sample>> ReferencePcm(const std::vector<std::vector<uint8_t>>& packets, int channels) {
  std::vector<std::vector<Sample>> blocks;
  int error = 0;
  OpusDecoder* decoder = opus_decoder_create(48000, channels, &error);
  for (const std::vector<uint8_t>& packet : packets) {
    const int n = opus_decoder_get_nb_samples(decoder, packet.data(), static_cast<int32_t>(packet.size()));
    std::vector<Sample> samples(static_cast<size_t>(n * channels));
    if constexpr (std::is_same_v<Sample, float>) {
      EXPECT_EQ(opus_decode_float(decoder, packet.data(), static_cast<int32_t>(packet.size()), samples.data(), n, 0), n);
    } else {
      EXPECT_EQ(opus_decode(decoder, packet.data(), static_cast<int32_t>(packet.size()), samples.data(), n, 0), n);
    }
    blocks.push_back(std::move(samples));
  }
  opus_decoder_destroy(decoder);
  return blocks;
}

void ExpectSamePicture(const VideoFrame& got, const VideoFrame& want, size_t index) {
  EXPECT_EQ(got.width, want.width) << index;
  EXPECT_EQ(got.height, want.height) << index;
  EXPECT_TRUE(got.y == want.y) << index;
  EXPECT_TRUE(got.u == want.u) << index;
  EXPECT_TRUE(got.v == want.v) << index;
}

// Every PCM block up to the silent tail, taken into one block that is scribbled over and resized
// before each take, so the player refills storage it gets back.
template <typename Sample>
std::vector<std::vector<Sample>> DrainGivingBack(vrx::video::PcmQueue<Sample>& queue) {
  std::vector<std::vector<Sample>> blocks;
  vrx::video::PcmBlock<Sample> block;
  for (;;) {
    block.samples.assign(block.samples.size() % 5000 + 5, Sample{99});
    if (!queue.PopFront(&block)) continue;
    if (block.samples.size() == 2 * 2 * 48000) {
      EXPECT_TRUE(std::all_of(block.samples.begin(), block.samples.end(), [](Sample s) { return s == 0; }));
      break;
    }
    blocks.push_back(block.samples);
  }
  return blocks;
}

class WebMPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  // Writes the movie to `name` and returns what the writer made.
  Movie Write(const std::string& name, const MovieRecipe& recipe) {
    Movie movie;
    EXPECT_TRUE(tools::movie::MakeMovie(recipe, &movie));
    WriteBytes(name, movie.bytes);
    return movie;
  }
  static void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream file(name, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Every picture the player holds now and will decode: the current one, then the queue's.
  static std::vector<VideoFrame> DrainPictures(VideoPlayerImplWebM& player) {
    std::vector<VideoFrame> pictures;
    pictures.push_back(player.GetCurrentPicture());
    for (;;) {
      VideoFrame frame;
      if (player.GetPictureQueue().PopFront(&frame)) {
        pictures.push_back(std::move(frame));
      } else if (player.IsVideoFinished()) {
        break;
      }
    }
    return pictures;
  }
  // Plays an opened movie frame by frame at 30 fps as the application does. Before each frame it
  // waits until the decoder has filled the picture queue or finished, so a frame never finds the
  // queue empty only because the decoder is behind. True once the movie has finished, within
  // `frames` frames.
  static bool PlayToTheEnd(VideoPlayerImplWebM& player, int frames) {
    player.Play();
    for (int frame = 0; frame < frames; ++frame) {
      player.GetPictureQueue().WaitUntil([&](size_t queued) {
        return queued == vrx::video::MovieQueue<VideoFrame>::kCapacity || player.IsVideoFinished();
      });
      player.Update(1.0f / 30.0f);
      if (player.GetState() == VideoPlayerImplWebM::kStateFinished) return true;
    }
    return false;
  }
  // Every PCM block up to the silent tail (timestamp 0, two seconds of zeros), which ends it.
  template <typename Sample>
  static std::vector<std::vector<Sample>> DrainPcm(vrx::video::PcmQueue<Sample>& queue) {
    std::vector<std::vector<Sample>> blocks;
    for (;;) {
      vrx::video::PcmBlock<Sample> block;
      if (!queue.PopFront(&block)) continue;
      if (block.samples.size() == 2 * 2 * 48000) {
        EXPECT_EQ(block.timestamp, 0);
        break;
      }
      blocks.push_back(std::move(block.samples));
    }
    return blocks;
  }

  test::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(WebMPlayerTest, AThreePictureMovieOpensOnItsFirstPictureAndPlaysToItsEnd) {
  MovieRecipe recipe;
  Write("three.webm", recipe);
  VideoPlayerImplWebM player;
  ASSERT_TRUE(player.Open("three.webm", vrx::video::kPlayNoSound));
  EXPECT_FALSE(player.IsClosed());
  EXPECT_TRUE(player.IsStopped());
  EXPECT_TRUE(player.IsVideoFinished());  // fewer than ten pictures: the thread ran to the end
  EXPECT_EQ(player.GetIndex().width, 64u);
  EXPECT_EQ(player.GetIndex().height, 48u);
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 0);
  EXPECT_EQ(player.GetCurrentPicture().width, 64u);
  EXPECT_EQ(player.GetPictureQueue().Size(), 2u);

  // Opened but not played: the picture does not advance.
  player.Update(1.0f);
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 0);
  ASSERT_TRUE(player.Play());
  player.Update(0.04f);
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 33000);
  EXPECT_FALSE(player.IsStopped());
  player.Update(0.04f);
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 66000);
  EXPECT_EQ(player.GetCurrentPicture().last, 1);
  EXPECT_EQ(player.GetState(), VideoPlayerImplWebM::kStateFinished);
  EXPECT_TRUE(player.IsStopped());

  player.Close();
  EXPECT_TRUE(player.IsClosed());
}

TEST_F(WebMPlayerTest, AHitchShowsOnlyTheLastDuePictureAndStopHoldsTheClock) {
  MovieRecipe recipe;
  recipe.frameCount = 8;
  recipe.audio = false;
  Write("eight.webm", recipe);
  VideoPlayerImplWebM player;
  ASSERT_TRUE(player.Open("eight.webm", 0));
  player.Play();
  player.Update(0.1f);  // 100 ms: pictures 1 and 2 are due, picture 3 (at 100 ms) not yet
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 66000);
  player.Stop();
  player.Update(1.0f);
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 66000);
  player.Play();
  player.Update(0.01f);
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 100000);
  player.Update(1.0f);
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 233000);
  EXPECT_TRUE(player.IsStopped());
}

TEST_F(WebMPlayerTest, ALoopingMovieRestartsItsClockAtTheFirstPictureOfTheNextPass) {
  MovieRecipe recipe;
  Write("loop.webm", recipe);
  VideoPlayerImplWebM player;
  ASSERT_TRUE(player.Open("loop.webm", vrx::video::kPlayLoop));
  // The decoder runs round and round: Open waited for a full queue and took its front (the
  // decoder may have refilled that place already).
  EXPECT_GE(player.GetPictureQueue().Size(), 9u);
  EXPECT_LE(player.GetPictureQueue().Size(), 10u);
  EXPECT_FALSE(player.IsVideoFinished());
  player.Play();
  player.Update(0.06f);
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 33000);
  // Picture 2 is due, and the next pass's first picture shows as soon as it reaches the front.
  player.Update(0.01f);
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 0);
  EXPECT_EQ(player.GetCurrentPicture().last, 0);
  player.Update(0.04f);
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 33000);
  EXPECT_FALSE(player.IsStopped());
  // Closing wakes the decoders blocked on their full queues.
  player.Close();
  EXPECT_TRUE(player.IsClosed());
}

// Pass after pass of a looping movie the heap stays where it was: the pictures' storage is handed
// round, not made anew. Measured each time the decoder waits on its full queue.
TEST_F(WebMPlayerTest, ALoopingMovieKeepsItsMemoryFlatPassAfterPass) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  MovieRecipe recipe;
  recipe.audio = false;
  Write("flat.webm", recipe);
  VideoPlayerImplWebM player;
  ASSERT_TRUE(player.Open("flat.webm", vrx::video::kPlayLoop));
  player.Play();
  auto settled = [&] {
    player.GetPictureQueue().WaitUntil([](size_t n) { return n == vrx::video::MovieQueue<VideoFrame>::kCapacity; });
    return __sanitizer_get_current_allocated_bytes();
  };
  for (int pass = 0; pass < 3; ++pass) player.Update(0.1f);
  const size_t warm = settled();
  for (int pass = 0; pass < 30; ++pass) player.Update(0.1f);
  const size_t later = settled();
  // One picture kept per pass would add 30 x 4608 bytes.
  EXPECT_LT(later, warm + 16 * 1024);
  player.Close();
  EXPECT_TRUE(player.IsClosed());
#else
  GTEST_SKIP() << "the heap is measured through the sanitizer's allocator";
#endif
}

TEST_F(WebMPlayerTest, PicturesEqualLibvpxsOwnDecodeAndSoundLibopussOwn) {
  struct Case {
    const char* name;
    uint32_t bitDepth;
    uint32_t channels;
    bool laced;
    bool unknownSizeCluster;
  };
  const Case cases[] = {
      {"plain16", 16, 2, false, false},
      {"float", 32, 2, false, false},
      {"mono_laced", 16, 1, true, false},
      {"unknown_cluster", 32, 2, false, true},
  };
  // Each file read whole into memory at Open, and read in runs by each decoding thread.
  for (const uint64_t wholeFileLimit : {VideoPlayerImplWebM::kReadAheadBytes, uint64_t{0}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(wholeFileLimit);
      MovieRecipe recipe;
      recipe.frameCount = 4;
      recipe.width = 34;  // odd chroma width
      recipe.height = 18;
      recipe.bitDepth = c.bitDepth;
      recipe.channels = c.channels;
      recipe.lacedAudio = c.laced;
      recipe.unknownSizeCluster = c.unknownSizeCluster;
      recipe.framesPerCluster = 2;
      const std::string name = std::string(c.name) + ".webm";
      const Movie movie = Write(name, recipe);
      VideoPlayerImplWebM player;
      player.SetWholeFileLimit(wholeFileLimit);
      ASSERT_TRUE(player.Open(name.c_str(), 0)) << c.name;
      const std::vector<VideoFrame> want = ReferencePictures(movie.videoPackets);
      const std::vector<VideoFrame> got = DrainPictures(player);
      ASSERT_EQ(got.size(), want.size()) << c.name;
      for (size_t i = 0; i < got.size(); ++i) ExpectSamePicture(got[i], want[i], i);
      if (c.bitDepth == 32) {
        const auto pcm = DrainPcm(player.GetPcmFloatQueue());
        const auto reference = ReferencePcm<float>(movie.audioPackets, static_cast<int>(c.channels));
        ASSERT_EQ(pcm.size(), reference.size()) << c.name;
        for (size_t i = 0; i < pcm.size(); ++i) {
          ASSERT_EQ(pcm[i].size(), reference[i].size()) << c.name;
          EXPECT_EQ(std::memcmp(pcm[i].data(), reference[i].data(), pcm[i].size() * sizeof(float)), 0) << c.name;
        }
      } else {
        const auto pcm = DrainPcm(player.GetPcm16Queue());
        EXPECT_TRUE(pcm == ReferencePcm<int16_t>(movie.audioPackets, static_cast<int>(c.channels))) << c.name;
      }
      player.Close();
    }
  }
}

// Every movie's sound starts from a decoder set up anew: movies of one and two channels, played
// one after another through one player and through new ones, each give libopus's own decode of
// their packets, so nothing a movie decoded carries into the next.
TEST_F(WebMPlayerTest, EachMovieDecodesItsSoundWithADecoderSetUpAnew) {
  struct Case {
    const char* name;
    uint32_t channels;
    uint32_t bitDepth;
  };
  const Case cases[] = {{"stereo.webm", 2, 16}, {"mono.webm", 1, 16}, {"stereo.webm", 2, 16}, {"mono_float.webm", 1, 32},
                        {"mono.webm", 1, 16}};
  VideoPlayerImplWebM kept;
  for (const bool newPlayer : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (newPlayer ? " new" : " kept"));
      MovieRecipe recipe;
      recipe.channels = c.channels;
      recipe.bitDepth = c.bitDepth;
      recipe.frameCount = 6;
      const Movie movie = Write(c.name, recipe);
      VideoPlayerImplWebM fresh;
      VideoPlayerImplWebM& player = newPlayer ? fresh : kept;
      ASSERT_TRUE(player.Open(c.name, 0));
      if (c.bitDepth == 32) {
        const auto pcm = DrainPcm(player.GetPcmFloatQueue());
        const auto reference = ReferencePcm<float>(movie.audioPackets, static_cast<int>(c.channels));
        ASSERT_EQ(pcm.size(), reference.size());
        for (size_t i = 0; i < pcm.size(); ++i) {
          ASSERT_EQ(pcm[i].size(), reference[i].size()) << i;
          EXPECT_EQ(std::memcmp(pcm[i].data(), reference[i].data(), pcm[i].size() * sizeof(float)), 0) << i;
        }
      } else {
        EXPECT_TRUE(DrainPcm(player.GetPcm16Queue()) ==
                    ReferencePcm<int16_t>(movie.audioPackets, static_cast<int>(c.channels)));
      }
      player.Close();
    }
  }
}

// A clock that moves one tick at every look, whichever thread looks.
std::atomic<uint64_t> gTicks{0};
uint64_t CountingClock() { return gTicks.fetch_add(1) + 1; }

// Each decoding thread tells how its time went between reading the file, decoding and handing
// over, for the movie last opened.
TEST_F(WebMPlayerTest, TheDecodingThreadsSplitTheirTimeBetweenReadingDecodingAndQueueing) {
  MovieRecipe recipe;
  recipe.frameCount = 4;
  Write("split.webm", recipe);
  plat::SetPerformanceCounterSourceForTests(&CountingClock);
  VideoPlayerImplWebM player;
  ASSERT_TRUE(player.Open("split.webm", 0));
  DrainPictures(player);
  DrainPcm(player.GetPcm16Queue());
  player.Close();
  plat::SetPerformanceCounterSourceForTests(nullptr);
  for (const vrx::video::MovieDecodeTimes& times : {player.GetVideoDecodeTimes(), player.GetAudioDecodeTimes()}) {
    EXPECT_GT(times.reading, 0u);
    EXPECT_GT(times.decoding, 0u);
    EXPECT_GT(times.queueing, 0u);
    EXPECT_LE(times.waiting, times.queueing);  // the wait on a full queue is part of the hand-over
  }
  ASSERT_TRUE(player.Open("split.webm", vrx::video::kPlayNoSound));
  EXPECT_EQ(player.GetAudioDecodeTimes().decoding, 0u);  // a new movie starts its count anew
  player.Close();
}

// A consumer sleeping on the sound queue is woken for batches of blocks; it gets every block of a
// movie of several batches in order, and the few blocks and the silence of a short movie, fewer
// than a batch, still reach it once the decoder is done.
TEST_F(WebMPlayerTest, ASleepingSoundConsumerGetsTheLastBlocksOfAShortMovie) {
  using PcmQueue = vrx::video::PcmQueue<int16_t>;
  constexpr uint32_t kBlockMilliseconds = 20;
  const uint32_t soundMilliseconds[] = {0, static_cast<uint32_t>(PcmQueue::kCapacity * 5 / 2) * kBlockMilliseconds};
  for (const uint32_t milliseconds : soundMilliseconds) {
    SCOPED_TRACE(milliseconds);
    MovieRecipe recipe;
    recipe.frameCount = 1;  // as long as one picture: two sound blocks
    recipe.audioMilliseconds = milliseconds;
    const Movie movie = Write("sleeping.webm", recipe);
    if (milliseconds == 0) {
      ASSERT_LT(movie.audioPackets.size() + 1, PcmQueue::kWakeBatch);
    }
    VideoPlayerImplWebM player;
    ASSERT_TRUE(player.Open("sleeping.webm", 0));
    vrx::video::PcmBlock<int16_t> block;
    std::vector<std::vector<int16_t>> blocks;
    auto any = [](size_t queued) { return queued != 0; };
    while (player.GetPcm16Queue().WaitPopFront(&block, any) && block.samples.size() != 2 * 2 * 48000) {
      blocks.push_back(block.samples);
    }
    EXPECT_TRUE(blocks == ReferencePcm<int16_t>(movie.audioPackets, 2));
    EXPECT_EQ(block.samples.size(), 2u * 2 * 48000);
    player.Close();
  }
}

TEST_F(WebMPlayerTest, StorageAConsumerGivesBackIsFilledAgainWithExactPicturesAndSound) {
  for (const uint32_t bitDepth : {16u, 32u}) {
    MovieRecipe recipe;
    recipe.frameCount = 14;  // more pictures than the queue holds
    // More sound blocks than the sound queue holds.
    recipe.audioMilliseconds = static_cast<uint32_t>(vrx::video::PcmQueue<int16_t>::kCapacity + 10) * 20;
    recipe.width = 34;
    recipe.height = 18;
    recipe.bitDepth = bitDepth;
    const Movie movie = Write("given_back.webm", recipe);
    VideoPlayerImplWebM player;
    ASSERT_TRUE(player.Open("given_back.webm", 0));
    // One picture and one block taken again and again, scribbled over and resized between takes.
    std::vector<VideoFrame> pictures{player.GetCurrentPicture()};
    VideoFrame frame;
    for (;;) {
      frame.y.assign(frame.y.size() + 7, 0xAB);
      frame.u.clear();
      frame.v.assign(3, 0xCD);
      if (player.GetPictureQueue().PopFront(&frame)) {
        pictures.push_back(frame);
      } else if (player.IsVideoFinished() && player.GetPictureQueue().Size() == 0) {
        break;
      }
    }
    const std::vector<VideoFrame> want = ReferencePictures(movie.videoPackets);
    ASSERT_EQ(pictures.size(), want.size()) << bitDepth;
    for (size_t i = 0; i < want.size(); ++i) ExpectSamePicture(pictures[i], want[i], i);

    if (bitDepth == 32) {
      const auto pcm = DrainGivingBack(player.GetPcmFloatQueue());
      const auto reference = ReferencePcm<float>(movie.audioPackets, 2);
      ASSERT_EQ(pcm.size(), reference.size());
      for (size_t i = 0; i < pcm.size(); ++i) {
        ASSERT_EQ(pcm[i].size(), reference[i].size()) << i;
        EXPECT_EQ(std::memcmp(pcm[i].data(), reference[i].data(), pcm[i].size() * sizeof(float)), 0) << i;
      }
    } else {
      EXPECT_TRUE(DrainGivingBack(player.GetPcm16Queue()) == ReferencePcm<int16_t>(movie.audioPackets, 2));
    }
    player.Close();
    EXPECT_TRUE(player.IsClosed());
  }
}

TEST_F(WebMPlayerTest, AMovieWithoutSoundWarnsAndOneWithoutPicturesFails) {
  MovieRecipe silent;
  silent.audio = false;
  Write("silent.webm", silent);
  MovieRecipe blind;
  blind.video = false;
  Write("blind.webm", blind);
  {
    test::OutputCapture capture;
    VideoPlayerImplWebM player;
    EXPECT_TRUE(player.Open("silent.webm", 0));
    EXPECT_EQ(capture.Debugger(), "VideoPlayerWebM: No audio track found in silent.webm\n");
  }
  test::OutputCapture capture;
  VideoPlayerImplWebM player;
  EXPECT_FALSE(player.Open("blind.webm", 0));
  EXPECT_EQ(capture.Debugger(), "VideoPlayerWebM: No video track found in blind.webm\n");
  EXPECT_TRUE(player.IsClosed());
}

TEST_F(WebMPlayerTest, BrokenFilesFailWithTheirMessage) {
  MovieRecipe recipe;
  Movie movie;
  ASSERT_TRUE(tools::movie::MakeMovie(recipe, &movie));
  // Cut inside the track list.
  const uint8_t kTracks[] = {0x16, 0x54, 0xAE, 0x6B};
  const auto tracks = std::search(movie.bytes.begin(), movie.bytes.end(), std::begin(kTracks), std::end(kTracks));
  ASSERT_NE(tracks, movie.bytes.end());
  std::vector<uint8_t> headerOnly(movie.bytes.begin(), tracks + 20);
  WriteBytes("cut_header.webm", headerOnly);
  WriteBytes("text.webm", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'});
  struct Case {
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {"missing.webm", "VideoPlayerImplWebM: Failed to open missing.webm\n"},
      // A path leaving the data folders cannot be opened: the same message as a missing file.
      {"../three.webm", "VideoPlayerImplWebM: Failed to open ../three.webm\n"},
      {"/abs/three.webm", "VideoPlayerImplWebM: Failed to open /abs/three.webm\n"},
      {"text.webm", "VideoPlayerImplWebM: Failed to retrieve segment info.\n"},
      {"cut_header.webm", "VideoPlayerImplWebM: Failed to load first segment.\n"},
  };
  for (const Case& c : cases) {
    test::OutputCapture capture;
    VideoPlayerImplWebM player;
    EXPECT_FALSE(player.Open(c.path, 0)) << c.path;
    EXPECT_EQ(capture.Debugger(), c.message) << c.path;
    EXPECT_TRUE(player.IsClosed()) << c.path;
  }
}

TEST_F(WebMPlayerTest, ADamagedClusterKeepsThePicturesBeforeItAndEndsTheMovieThere) {
  for (Broken broken : {Broken::kTruncatedCluster, Broken::kBadElementSize}) {
    MovieRecipe recipe;
    recipe.frameCount = 6;
    recipe.framesPerCluster = 2;
    recipe.broken = broken;
    const Movie movie = Write("damaged.webm", recipe);
    test::OutputCapture capture;
    VideoPlayerImplWebM player;
    ASSERT_TRUE(player.Open("damaged.webm", vrx::video::kPlayNoSound));
    const std::vector<VideoFrame> got = DrainPictures(player);
    ASSERT_GE(got.size(), 2u);
    EXPECT_LT(got.size(), 6u);
    EXPECT_EQ(got.back().last, 1);  // so the movie finishes instead of freezing
    EXPECT_EQ(capture.Debugger(), "VideoPlayerImplWebM: Something went wrong while loading cluster of damaged.webm\n");
    player.Close();
    EXPECT_TRUE(player.IsClosed());
  }
}

// The index of the file `name` as BuildIndex makes it, from the file or from a copy of the whole
// file held in memory; `loaded` tells whether it succeeded.
vrx::video::MovieIndex IndexOf(const std::string& name, vrx::video::IndexClusters clusters, bool* loaded,
                               bool held = false) {
  vrx::video::MovieIndex index;
  vrx::video::MovieReader reader;
  // An empty file does not open; the index then stays empty either way.
  *loaded = reader.Open(name.c_str()) && (!held || reader.HoldWhole(reader.GetSize())) &&
            reader.BuildIndex(&index, clusters);
  return index;
}

// Whether two indexes hold the same, with a failure named after `what` at the first difference.
bool SameIndex(const vrx::video::MovieIndex& a, const vrx::video::MovieIndex& b, const std::string& what) {
  auto fields = [](const vrx::video::MovieIndex& index) {
    return std::make_tuple(index.hasSegment, index.hasInfo, index.hasClusters, index.badTrackEntry, index.damaged,
                           index.timecodeScale, index.videoTrack, index.width, index.height, index.audioTrack,
                           index.channels, index.bitDepth, index.sampleRate, index.frames.size());
  };
  bool equal = fields(a) == fields(b);
  EXPECT_TRUE(equal) << what;
  for (size_t i = 0; equal && i < a.frames.size(); ++i) {
    const vrx::video::MovieFrame& x = a.frames[i];
    const vrx::video::MovieFrame& y = b.frames[i];
    equal = x.track == y.track && x.timeNs == y.timeNs && x.position == y.position && x.size == y.size &&
            x.lastOfBlock == y.lastOfBlock;
    EXPECT_TRUE(equal) << what << ", frame " << i;
  }
  return equal;
}

// A file no longer than the limit is read once, whole: later reads and views come from that copy,
// which the file changing on disk does not reach; a longer file is read where asked.
TEST_F(WebMPlayerTest, AShortFileIsReadOnceWholeAndServedFromMemory) {
  std::vector<uint8_t> bytes(300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  WriteBytes("held.webm", bytes);
  vrx::video::MovieReader reader;
  ASSERT_TRUE(reader.Open("held.webm"));
  EXPECT_FALSE(reader.HoldWhole(299));
  EXPECT_EQ(reader.View(0, 1), nullptr);
  ASSERT_TRUE(reader.HoldWhole(300));
  WriteBytes("held.webm", std::vector<uint8_t>(300, 0xEE));
  std::vector<uint8_t> got(10);
  ASSERT_TRUE(reader.ReadAt(290, 10, got.data()));
  EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 290));
  const uint8_t* view = reader.View(100, 200);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(std::equal(view, view + 200, bytes.begin() + 100));
  EXPECT_EQ(reader.View(100, 201), nullptr);
  EXPECT_EQ(reader.View(301, 0), nullptr);
  EXPECT_FALSE(reader.ReadAt(290, 11, got.data()));
  reader.Close();
  EXPECT_EQ(reader.View(0, 1), nullptr);
  // Opened again and not held, the reads see the file as it is now.
  ASSERT_TRUE(reader.Open("held.webm"));
  ASSERT_TRUE(reader.ReadAt(290, 10, got.data()));
  EXPECT_EQ(got, std::vector<uint8_t>(10, 0xEE));
}

// The index reads plain clusters itself and leaves the rest to the parser: on every file, whole,
// cut anywhere or with any byte changed, it must find what the parser alone finds, from the file
// and from a copy of it held in memory alike.
TEST_F(WebMPlayerTest, TheIndexFindsWhatTheParserAloneFindsInAnyFile) {
  using vrx::video::IndexClusters;
  using vrx::video::MovieIndex;
  // Returns false at the first difference, so a sweep stops there.
  auto same = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
    WriteBytes("index.webm", bytes);
    bool directLoaded = false;
    bool parserLoaded = false;
    bool heldLoaded = false;
    const MovieIndex direct = IndexOf("index.webm", IndexClusters::kPlainDirectly, &directLoaded);
    const MovieIndex parsed = IndexOf("index.webm", IndexClusters::kThroughParser, &parserLoaded);
    const MovieIndex held = IndexOf("index.webm", IndexClusters::kPlainDirectly, &heldLoaded, true);
    EXPECT_EQ(directLoaded, parserLoaded) << what;
    EXPECT_EQ(heldLoaded, parserLoaded) << what << " held";
    return directLoaded == parserLoaded && heldLoaded == parserLoaded && SameIndex(direct, parsed, what) &&
           SameIndex(held, parsed, what + " held");
  };

  std::vector<std::pair<std::string, MovieRecipe>> recipes;
  for (const tools::movie::HostileMovie& hostile : tools::movie::HostileMovies()) recipes.emplace_back(hostile.name, hostile.recipe);
  // Clusters at 0, 267 and 533 ms: timecodes of more than one byte.
  MovieRecipe plain;
  plain.frameCount = 24;
  plain.framesPerCluster = 8;
  recipes.emplace_back("plain", plain);
  MovieRecipe grouped = plain;
  grouped.blockGroups = true;
  recipes.emplace_back("block_groups", grouped);
  MovieRecipe laced = plain;
  laced.lacedAudio = true;
  recipes.emplace_back("laced_sound", laced);
  MovieRecipe unknownSize = plain;
  unknownSize.unknownSizeCluster = true;
  recipes.emplace_back("unknown_size_cluster", unknownSize);
  for (const auto& [name, recipe] : recipes) {
    Movie movie;
    ASSERT_TRUE(tools::movie::MakeMovie(recipe, &movie)) << name;
    ASSERT_TRUE(same(movie.bytes, name));
  }
  // A plain movie's direct reading takes in every frame the writer made.
  {
    bool loaded = false;
    Movie movie = Write("plain.webm", plain);
    const MovieIndex index = IndexOf("plain.webm", IndexClusters::kPlainDirectly, &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(index.frames.size(), movie.videoPackets.size() + movie.audioPackets.size());
  }

  // Cuts and changed bytes of small movies of both block kinds, everywhere the direct reading
  // looks: the segment's header and every byte of the clusters but the inside of the frames,
  // which neither reading looks at.
  plain.width = 16;
  plain.height = 16;
  plain.frameCount = 2;
  plain.framesPerCluster = 1;
  plain.audioMilliseconds = 20;
  grouped = plain;
  grouped.blockGroups = true;
  for (const MovieRecipe& recipe : {plain, grouped}) {
    Movie movie = Write("whole.webm", recipe);
    bool loaded = false;
    const MovieIndex index = IndexOf("whole.webm", IndexClusters::kThroughParser, &loaded);
    ASSERT_TRUE(loaded);
    const std::vector<uint8_t>& whole = movie.bytes;
    const uint8_t kSegment[] = {0x18, 0x53, 0x80, 0x67};
    const uint8_t kCluster[] = {0x1F, 0x43, 0xB6, 0x75};
    const auto segment = static_cast<size_t>(std::search(whole.begin(), whole.end(), std::begin(kSegment), std::end(kSegment)) - whole.begin());
    const auto clusters = static_cast<size_t>(std::search(whole.begin(), whole.end(), std::begin(kCluster), std::end(kCluster)) - whole.begin());
    ASSERT_LT(clusters, whole.size());
    auto insideFrame = [&](size_t at) {
      return std::any_of(index.frames.begin(), index.frames.end(), [at](const vrx::video::MovieFrame& frame) {
        return at > frame.position && at + 1 < frame.position + frame.size;
      });
    };
    const uint8_t changes[] = {0x01, 0x04, 0x40, 0xFF};
    for (size_t at = segment; at < whole.size(); ++at) {
      if ((at >= segment + 12 && at < clusters) || insideFrame(at)) continue;
      ASSERT_TRUE(same(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(at)), "cut at " + std::to_string(at)));
      std::vector<uint8_t> changed = whole;
      changed[at] ^= changes[at % 4];
      ASSERT_TRUE(same(changed, "byte " + std::to_string(at) + " ^ " + std::to_string(changes[at % 4])));
    }
  }
}

// The parser a file read to its end leaves is kept for the next file; a kept parser must index
// every file, whole, cut or odd, as a new one does, also after a file that broke off.
TEST_F(WebMPlayerTest, AParserKeptFromEarlierFilesIndexesAsANewOne) {
  using vrx::video::IndexClusters;
  MovieRecipe plain;
  plain.frameCount = 6;
  plain.framesPerCluster = 2;
  MovieRecipe grouped = plain;
  grouped.blockGroups = true;
  MovieRecipe laced = plain;
  laced.lacedAudio = true;
  MovieRecipe unknownSize = plain;
  unknownSize.unknownSizeCluster = true;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const auto& [name, recipe] : {std::pair{"plain", plain}, std::pair{"block_groups", grouped},
                                     std::pair{"laced_sound", laced}, std::pair{"unknown_size_cluster", unknownSize}}) {
    Movie movie;
    ASSERT_TRUE(tools::movie::MakeMovie(recipe, &movie)) << name;
    files.emplace_back(name, movie.bytes);
    files.emplace_back(std::string(name) + " cut", std::vector<uint8_t>(movie.bytes.begin(), movie.bytes.end() - 7));
  }
  for (const tools::movie::HostileMovie& hostile : tools::movie::HostileMovies()) {
    Movie movie;
    ASSERT_TRUE(tools::movie::MakeMovie(hostile.recipe, &movie)) << hostile.name;
    files.emplace_back(hostile.name, movie.bytes);
  }
  Write("whole.webm", plain);
  for (const IndexClusters clusters : {IndexClusters::kPlainDirectly, IndexClusters::kThroughParser}) {
    for (size_t i = 0; i < files.size(); ++i) {
      const std::string what = files[i].first + (clusters == IndexClusters::kThroughParser ? " through the parser" : "");
      WriteBytes("index.webm", files[i].second);
      bool freshLoaded = false;
      vrx::video::MovieReader::ReleaseKeptParsers();
      const vrx::video::MovieIndex fresh = IndexOf("index.webm", clusters, &freshLoaded);
      // A whole file leaves its parser on the shelf; the file before this one may have broken off.
      bool loaded = false;
      WriteBytes("before.webm", files[(i + files.size() - 1) % files.size()].second);
      IndexOf("before.webm", clusters, &loaded);
      IndexOf("whole.webm", clusters, &loaded);
      ASSERT_TRUE(loaded);
      const vrx::video::MovieIndex kept = IndexOf("index.webm", clusters, &loaded);
      EXPECT_EQ(loaded, freshLoaded) << what;
      ASSERT_TRUE(SameIndex(kept, fresh, what));
    }
  }
}

// A movie finishes once its frames are used up, whatever decoded: a last picture that does not
// decode, pictures of a codec the decoder does not take, or no picture of the video track in the
// file at all must not leave a script waiting for the movie for ever.
TEST_F(WebMPlayerTest, AMovieFinishesWhenItsFramesAreUsedUpWhateverDecoded) {
  struct Case {
    const char* name;
    tools::movie::Broken broken;
    bool vp8;
    int64_t lastShown;  // the timestamp of the last picture shown, -1: none decoded
  };
  const Case cases[] = {
      {"broken_last_picture", Broken::kLastPicture, false, 100000},
      {"vp8_pictures", Broken::kNone, true, -1},
      {"unindexed_pictures", Broken::kVideoOnNoTrack, false, -1},
  };
  for (const Case& c : cases) {
    MovieRecipe recipe;
    recipe.frameCount = 5;
    recipe.broken = c.broken;
    recipe.vp8 = c.vp8;
    const std::string name = std::string(c.name) + ".webm";
    Write(name, recipe);
    test::OutputCapture capture;
    VideoPlayerImplWebM player;
    ASSERT_TRUE(player.Open(name.c_str(), vrx::video::kPlayNoSound)) << c.name << capture.Debugger();
    EXPECT_TRUE(PlayToTheEnd(player, 300)) << c.name;
    EXPECT_TRUE(player.IsStopped()) << c.name;
    const VideoFrame& shown = player.GetCurrentPicture();
    if (c.lastShown < 0) {
      EXPECT_EQ(shown.width, 0u) << c.name;
    } else {
      EXPECT_EQ(shown.timestamp, c.lastShown) << c.name;
      EXPECT_EQ(shown.last, 0) << c.name;
    }
    player.Close();
    EXPECT_TRUE(player.IsClosed()) << c.name;
  }
}

// Empty frames (Xiph lacing allows them in both tracks) carry nothing to decode: they are passed
// over, and every packet around them still reaches the queues exactly as the decoders make it.
TEST_F(WebMPlayerTest, EmptyFramesArePassedOverAndEverythingElseDecodes) {
  MovieRecipe recipe;
  recipe.frameCount = 4;
  recipe.emptyFrames = true;
  recipe.lacedAudio = true;
  const Movie movie = Write("empty_frames.webm", recipe);
  VideoPlayerImplWebM player;
  ASSERT_TRUE(player.Open("empty_frames.webm", 0));
  const std::vector<VideoFrame> want = ReferencePictures(movie.videoPackets);
  const std::vector<VideoFrame> got = DrainPictures(player);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) ExpectSamePicture(got[i], want[i], i);
  EXPECT_TRUE(DrainPcm(player.GetPcm16Queue()) == ReferencePcm<int16_t>(movie.audioPackets, 2));
  player.Close();

  ASSERT_TRUE(player.Open("empty_frames.webm", vrx::video::kPlayNoSound));
  EXPECT_TRUE(PlayToTheEnd(player, 300));
  EXPECT_EQ(player.GetCurrentPicture().timestamp, 100000);
}

// A header claiming a picture larger than the texture the device guarantees (16384 a side, 128 MiB)
// is refused before the decoder, the texture or the converted picture is made for it; opened, a
// 16384 x 16384 claim held a gigabyte of texture and another of converted picture.
TEST_F(WebMPlayerTest, APictureSizeBeyondTheTexturesIsRefusedBeforeAnyAllocation) {
  auto claim = [&](uint32_t width, uint32_t height) {
    MovieRecipe recipe;
    recipe.width = 16;
    recipe.height = 16;
    recipe.statedWidth = width;
    recipe.statedHeight = height;
    Write("claims.webm", recipe);
  };
  {
    test::DX11TestDevice device;
    ASSERT_EQ(device.Initialize(), 0);
    for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{16384, 16384}, {16385, 16}, {8192, 4097}}) {
      claim(width, height);
      test::OutputCapture capture;
      VideoPlayerImplWebM player;
#if defined(__SANITIZE_ADDRESS__)
      const size_t before = __sanitizer_get_current_allocated_bytes();
#endif
      EXPECT_FALSE(player.Open("claims.webm", 0)) << width << "x" << height;
      player.UpdateTexture(device.Immediate());
#if defined(__SANITIZE_ADDRESS__)
      EXPECT_LT(__sanitizer_get_current_allocated_bytes(), before + 16 * 1024 * 1024) << width << "x" << height;
#endif
      EXPECT_EQ(capture.Debugger(), "VideoPlayerImplWebM: Picture size " + std::to_string(width) + "x" +
                                        std::to_string(height) + " of claims.webm is beyond the texture's limit\n");
      EXPECT_TRUE(player.IsClosed());
    }
  }
  // The largest size that fits still opens (no device here, so no texture is made).
  claim(8192, 4096);
  VideoPlayerImplWebM player;
  EXPECT_TRUE(player.Open("claims.webm", 0));
}

// The movies of the hostile set (the fuzz target's seeds) either play to their end or are refused;
// none hangs, crashes or holds more than a small file needs.
TEST_F(WebMPlayerTest, EveryHostileMovieFinishesOrIsRefused) {
  struct Refusal {
    const char* name;
    bool withSound;
    bool withoutSound;
  };
  const Refusal refusals[] = {
      {"huge_size", true, true},
      {"six_channel_sound", true, false},  // sound the port cannot take; without sound it plays
  };
  for (const tools::movie::HostileMovie& hostile : tools::movie::HostileMovies()) {
    const std::string name = std::string(hostile.name) + ".webm";
    Write(name, hostile.recipe);
    for (const uint32_t flags : {0u, vrx::video::kPlayNoSound}) {
      bool refused = false;
      for (const Refusal& refusal : refusals) {
        if (name == std::string(refusal.name) + ".webm") refused = flags == 0 ? refusal.withSound : refusal.withoutSound;
      }
      test::OutputCapture quiet;
      VideoPlayerImplWebM player;
      EXPECT_EQ(player.Open(name.c_str(), flags), !refused) << name << " " << flags;
      if (!refused) {
        EXPECT_TRUE(PlayToTheEnd(player, 300)) << name << " " << flags;
      }
      player.Close();
      EXPECT_TRUE(player.IsClosed()) << name << " " << flags;
    }
  }
}

// An Opus track of more channels than the engine's ports take is refused with the decoder's
// message when the movie plays with sound; without sound it is never decoded and the movie plays.
TEST_F(WebMPlayerTest, SoundOfMoreThanTwoChannelsRefusesOnlyAMovieThatPlaysIt) {
  MovieRecipe recipe;
  recipe.statedChannels = 6;
  Write("surround.webm", recipe);
  {
    test::OutputCapture capture;
    VideoPlayerImplWebM player;
    EXPECT_FALSE(player.Open("surround.webm", 0));
    EXPECT_EQ(capture.Debugger(), "VideoPlayerImplWebM: Unable to initialize opus decoder. Error code -1\n");
    EXPECT_TRUE(player.IsClosed());
  }
  test::OutputCapture capture;
  VideoPlayerImplWebM player;
  ASSERT_TRUE(player.Open("surround.webm", vrx::video::kPlayNoSound));
  EXPECT_EQ(capture.Debugger(), "");
  EXPECT_TRUE(PlayToTheEnd(player, 300));
  EXPECT_EQ(player.GetCurrentPicture().last, 1);
}

TEST_F(WebMPlayerTest, TheTextureTakesThePictureConvertedToRgba) {
  MovieRecipe recipe;
  recipe.width = 34;
  recipe.height = 18;
  recipe.audio = false;
  Write("texture.webm", recipe);
  test::DX11TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  {
    VideoPlayerImplWebM player;
    ASSERT_TRUE(player.Open("texture.webm", 0));
    vrx::Texture* texture = player.GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDesc().width, 34u);
    player.UpdateTexture(device.Immediate());
    std::unique_ptr<vrx::TextureData> data(texture->ReadSubresource(0, 0));
    ASSERT_NE(data, nullptr);
    const VideoFrame& picture = player.GetCurrentPicture();
    for (uint32_t row : {0u, 7u, 17u}) {
      for (uint32_t x : {0u, 1u, 20u, 33u}) {
        const float y = 1.1644f * picture.y[row * 34 + x];
        const float u = picture.u[(row / 2) * 17 + x / 2];
        const float v = picture.v[(row / 2) * 17 + x / 2];
        const float want[3] = {y + 1.7927f * v - 248.1f, y - 0.21325f * u - 0.53291f * v + 76.878f, y + 2.1124f * u - 289.02f};
        const uint8_t* pixel = data->data + row * data->rowPitch + x * 4;
        for (int channel = 0; channel < 3; ++channel) {
          EXPECT_EQ(pixel[channel], static_cast<uint8_t>(std::clamp(want[channel], 0.0f, 255.0f))) << row << " " << x;
        }
        EXPECT_EQ(pixel[3], 255);
      }
    }
    player.Close();
    EXPECT_EQ(player.GetTexture(), nullptr);
  }
}

// The texture keeps the picture it was given: frames between two pictures write nothing, and
// the next picture is written in full over the storage a discarding map hands back.
TEST_F(WebMPlayerTest, TheTextureIsWrittenOncePerPictureAndTakesEachNewOneWhole) {
  MovieRecipe recipe;
  recipe.width = 34;
  recipe.height = 18;
  recipe.audio = false;
  Write("pictures.webm", recipe);
  test::DX11TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  plat::d3d11::DeviceContext* context = device.Immediate()->GetContext();
  VideoPlayerImplWebM player;
  ASSERT_TRUE(player.Open("pictures.webm", 0));
  const uint64_t before = context->CountCalls(plat::d3d11::Command::Map);
  player.UpdateTexture(device.Immediate());
  player.UpdateTexture(device.Immediate());
  EXPECT_EQ(context->CountCalls(plat::d3d11::Command::Map), before + 1);
  const int64_t first = player.GetCurrentPicture().timestamp;
  player.Play();
  player.Update(1.0f);
  ASSERT_NE(player.GetCurrentPicture().timestamp, first);
  player.UpdateTexture(device.Immediate());
  player.UpdateTexture(device.Immediate());
  EXPECT_EQ(context->CountCalls(plat::d3d11::Command::Map), before + 2);
  std::unique_ptr<vrx::TextureData> data(player.GetTexture()->ReadSubresource(0, 0));
  ASSERT_NE(data, nullptr);
  const VideoFrame& picture = player.GetCurrentPicture();
  for (uint32_t row = 0; row < 18; ++row) {
    for (uint32_t x = 0; x < 34; ++x) {
      uint8_t want[4] = {};
      vrx::video::ConvertYuvPixel(picture.y[row * 34 + x], picture.u[(row / 2) * 17 + x / 2],
                                  picture.v[(row / 2) * 17 + x / 2], want);
      ASSERT_EQ(std::memcmp(data->data + row * data->rowPitch + x * 4, want, 4), 0) << row << " " << x;
    }
  }
}

TEST_F(WebMPlayerTest, OddAndShrunkPicturesConvertAsFarAsTheyReachAndTheRestIsCleared) {
  struct Case {
    const char* name;
    uint32_t width, height, shrinkFrom;
    uint32_t wantWidth, wantHeight;  // of the last picture
  };
  const Case cases[] = {
      {"odd", 33, 17, 0, 33, 17},
      {"shrinking", 34, 18, 1, 17, 9},
  };
  test::DX11TestDevice device;
  ASSERT_EQ(device.Initialize(), 0);
  for (const Case& c : cases) {
    MovieRecipe recipe;
    recipe.width = c.width;
    recipe.height = c.height;
    recipe.shrinkFrom = c.shrinkFrom;
    recipe.audio = false;
    Write("sized.webm", recipe);
    VideoPlayerImplWebM player;
    ASSERT_TRUE(player.Open("sized.webm", 0)) << c.name;
    player.Play();
    player.Update(1.0f);
    const VideoFrame& picture = player.GetCurrentPicture();
    ASSERT_EQ(picture.width, c.wantWidth) << c.name;
    ASSERT_EQ(picture.height, c.wantHeight) << c.name;
    player.UpdateTexture(device.Immediate());
    std::unique_ptr<vrx::TextureData> data(player.GetTexture()->ReadSubresource(0, 0));
    ASSERT_NE(data, nullptr);
    const uint32_t chromaWidth = (picture.width + 1) / 2;
    for (uint32_t row = 0; row < c.height; ++row) {
      for (uint32_t x = 0; x < c.width; ++x) {
        uint8_t want[4] = {};
        if (row < picture.height && x < picture.width) {
          vrx::video::ConvertYuvPixel(picture.y[row * picture.width + x], picture.u[(row / 2) * chromaWidth + x / 2],
                                      picture.v[(row / 2) * chromaWidth + x / 2], want);
        }
        const uint8_t* pixel = data->data + row * data->rowPitch + x * 4;
        ASSERT_EQ(std::memcmp(pixel, want, 4), 0) << c.name << " " << row << " " << x;
      }
    }
  }
}

TEST(WebMPixelTest, VideoRangeYuvBecomesFullRangeRgba) {
  struct Case {
    uint8_t y, u, v;
    uint8_t rgba[4];
  };
  const Case cases[] = {
      {16, 128, 128, {0, 0, 0, 255}},        // video black
      {235, 128, 128, {254, 255, 255, 255}},  // video white, truncated rather than rounded
      {0, 0, 0, {0, 76, 0, 255}},             // below the range: clamped, not wrapped
      {255, 255, 255, {255, 183, 255, 255}},  // above the range
      {81, 90, 240, {255, 24, 0, 255}},        // strong red: R clamped high, B low
  };
  for (const Case& c : cases) {
    uint8_t got[4] = {};
    vrx::video::ConvertYuvPixel(c.y, c.u, c.v, got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(c.rgba, c.rgba + 4)) << int(c.y) << " " << int(c.u)
                                                                                           << " " << int(c.v);
  }
}

// Takes the movie's sound as the engine's external port would: records the port's format, every
// byte submitted and the closes; while `hold` is set a submit waits, as a full port does.
class PortRecorder : public test::AudioTestEngine {
 public:
  static constexpr uint32_t kUid = 77;

  uint32_t OpenExternalPort(const vrx::audio::ExternalPortFormat& format) override {
    std::lock_guard<std::mutex> lock(mutex_);
    formats.push_back(format);
    return kUid;
  }
  void SubmitExternalPort(uint32_t uid, const void* data, uint64_t bytes) override {
    std::unique_lock<std::mutex> lock(mutex_);
    EXPECT_EQ(uid, kUid);
    pcm.insert(pcm.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes);
    ++submits;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !hold; });
  }
  void CloseExternalPort(uint32_t uid) override {
    std::lock_guard<std::mutex> lock(mutex_);
    closed.push_back(uid);
  }
  // Waits (ten seconds at most) until `done` holds; false when it never did.
  template <typename Done>
  bool WaitFor(Done done) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), done);
  }
  void SetHold(bool value) {
    std::lock_guard<std::mutex> lock(mutex_);
    hold = value;
    changed_.notify_all();
  }
  template <typename Read>
  auto Locked(Read read) {
    std::lock_guard<std::mutex> lock(mutex_);
    return read();
  }

  std::vector<vrx::audio::ExternalPortFormat> formats;
  std::vector<uint8_t> pcm;
  std::vector<uint32_t> closed;
  int submits = 0;
  bool hold = false;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

class WebMSoundTest : public WebMPlayerTest {
 protected:
  void SetUp() override {
    WebMPlayerTest::SetUp();
    port_ = new PortRecorder();
    audio_.SetImpl(port_);
    vrx::audio::Audio::SetInstance(&audio_);
  }
  void TearDown() override {
    vrx::audio::Audio::SetInstance(nullptr);
    WebMPlayerTest::TearDown();
  }

  vrx::audio::Audio audio_;
  PortRecorder* port_ = nullptr;  // owned by audio_
};

// The reference decode as the bytes a port receives, then the two seconds of silence that end it.
template <typename Sample>
std::vector<uint8_t> ReferencePortBytes(const Movie& movie, int channels, uint32_t* firstBlockBytes) {
  std::vector<uint8_t> bytes;
  const auto blocks = ReferencePcm<Sample>(movie.audioPackets, channels);
  *firstBlockBytes = static_cast<uint32_t>(blocks.at(0).size() * sizeof(Sample));
  for (const std::vector<Sample>& block : blocks) {
    const auto* data = reinterpret_cast<const uint8_t*>(block.data());
    bytes.insert(bytes.end(), data, data + block.size() * sizeof(Sample));
  }
  bytes.resize(bytes.size() + 2 * 2 * 48000 * sizeof(Sample), 0);
  return bytes;
}

TEST_F(WebMSoundTest, ThePortOpensAt48kHzInTheTracksSampleFormatAndTakesTheWholeSound) {
  struct Case {
    uint32_t bitDepth;
    uint32_t channels;
    uint32_t statedRate;
    uint32_t wantFormat;
  };
  const Case cases[] = {
      {16, 2, 48000, vrx::audio::kPcmInt16},
      {32, 1, 44100, vrx::audio::kPcmFloat32},  // Opus decodes at 48 kHz whatever the track says
  };
  for (const Case& c : cases) {
    MovieRecipe recipe;
    recipe.bitDepth = c.bitDepth;
    recipe.channels = c.channels;
    recipe.sampleRate = c.statedRate;
    const Movie movie = Write("sound.webm", recipe);
    uint32_t firstBlock = 0;
    const std::vector<uint8_t> want = c.bitDepth == 32
                                          ? ReferencePortBytes<float>(movie, static_cast<int>(c.channels), &firstBlock)
                                          : ReferencePortBytes<int16_t>(movie, static_cast<int>(c.channels), &firstBlock);
    port_->Locked([&] {
      port_->formats.clear();
      port_->pcm.clear();
      port_->closed.clear();
      return 0;
    });
    {
      VideoPlayerImplWebM player;
      ASSERT_TRUE(player.Open("sound.webm", 0)) << c.bitDepth;
      player.Play();
      ASSERT_TRUE(port_->WaitFor([&] { return port_->pcm.size() >= want.size(); })) << c.bitDepth;
      player.Close();
      EXPECT_TRUE(player.IsClosed());
    }
    port_->Locked([&] {
      ASSERT_EQ(port_->formats.size(), 1u) << c.bitDepth;
      const vrx::audio::ExternalPortFormat& format = port_->formats[0];
      EXPECT_EQ(format.masterMixPort, 4u);
      EXPECT_EQ(format.channels, c.channels);
      EXPECT_EQ(format.sampleFormat, c.wantFormat);
      EXPECT_EQ(format.bufferLengthHint, firstBlock);
      EXPECT_EQ(format.sampleRate, 48000u);
      EXPECT_TRUE(port_->pcm == want) << c.bitDepth;
      EXPECT_EQ(port_->closed, std::vector<uint32_t>{PortRecorder::kUid});
    });
  }
}

TEST_F(WebMSoundTest, StopHoldsTheSoundPlayGoesOnAndWithoutSoundNoPortOpens) {
  MovieRecipe recipe;
  // More sound blocks than the sound queue holds.
  recipe.audioMilliseconds = static_cast<uint32_t>(vrx::video::PcmQueue<int16_t>::kCapacity + 10) * 20;
  Write("long.webm", recipe);
  {
    VideoPlayerImplWebM player;
    ASSERT_TRUE(player.Open("long.webm", 0));
    port_->SetHold(true);
    player.Play();
    ASSERT_TRUE(port_->WaitFor([&] { return port_->submits == 1; }));
    player.Stop();
    port_->SetHold(false);
    // The decoder fills the queue again while nothing more reaches the port.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (player.GetPcm16Queue().Size() < vrx::video::PcmQueue<int16_t>::kCapacity &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    EXPECT_EQ(player.GetPcm16Queue().Size(), vrx::video::PcmQueue<int16_t>::kCapacity);
    EXPECT_EQ(port_->Locked([&] { return port_->submits; }), 1);
    player.Play();
    EXPECT_TRUE(port_->WaitFor([&] { return port_->submits > 1; }));
  }
  EXPECT_EQ(port_->Locked([&] { return port_->closed.size(); }), 1u);

  VideoPlayerImplWebM player;
  ASSERT_TRUE(player.Open("long.webm", vrx::video::kPlayNoSound));
  player.Play();
  player.Close();
  EXPECT_EQ(port_->Locked([&] { return port_->formats.size(); }), 1u);
}

}  // namespace

}  // namespace video_player_impl_webm_test
