#include "tools/movie_writer/movie_writer.h"

#include <gtest/gtest.h>
#include <opus/opus.h>
#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace movie_writer_test {

namespace {

using tools::movie::Movie;
using tools::movie::MovieRecipe;

TEST(MovieWriterTest, ThePacketsDecodeToThePicturesAndToneAsked) {
  MovieRecipe recipe;
  recipe.width = 48;
  recipe.height = 32;
  recipe.frameCount = 5;
  recipe.channels = 1;
  Movie movie;
  ASSERT_TRUE(tools::movie::MakeMovie(recipe, &movie));
  ASSERT_EQ(movie.videoPackets.size(), 5u);
  // 5 pictures at 30 fps last 166 ms: nine 20 ms sound frames.
  ASSERT_EQ(movie.audioPackets.size(), 9u);

  vpx_codec_ctx_t codec;
  vpx_codec_dec_cfg_t config = {1, 0, 0};
  ASSERT_EQ(vpx_codec_dec_init(&codec, vpx_codec_vp9_dx(), &config, 0), VPX_CODEC_OK);
  for (uint32_t index = 0; index < movie.videoPackets.size(); ++index) {
    const std::vector<uint8_t>& packet = movie.videoPackets[index];
    ASSERT_EQ(vpx_codec_decode(&codec, packet.data(), static_cast<unsigned>(packet.size()), nullptr, 0), VPX_CODEC_OK);
    vpx_codec_iter_t iter = nullptr;
    const vpx_image_t* image = vpx_codec_get_frame(&codec, &iter);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->d_w, 48u);
    EXPECT_EQ(image->d_h, 32u);
    // Lossy, but close to the generated picture on average.
    const std::vector<uint8_t> source = tools::movie::MakePicture(48, 32, index);
    int64_t error = 0;
    for (uint32_t y = 0; y < 32; ++y) {
      for (uint32_t x = 0; x < 48; ++x) error += std::abs(image->planes[0][y * image->stride[0] + x] - source[y * 48 + x]);
    }
    EXPECT_LT(error / (48 * 32), 24) << index;
  }
  vpx_codec_destroy(&codec);

  int status = 0;
  OpusDecoder* decoder = opus_decoder_create(48000, 1, &status);
  ASSERT_NE(decoder, nullptr);
  for (const std::vector<uint8_t>& packet : movie.audioPackets) {
    std::vector<int16_t> pcm(5760);
    EXPECT_EQ(opus_decode(decoder, packet.data(), static_cast<int32_t>(packet.size()), pcm.data(), 5760, 0), 960);
  }
  opus_decoder_destroy(decoder);
  // The file is an EBML document of the webm type.
  ASSERT_GT(movie.bytes.size(), 4u);
  EXPECT_EQ(movie.bytes[0], 0x1A);
  EXPECT_EQ(movie.bytes[3], 0xA3);
}

TEST(MovieWriterTest, BrokenVariantsDamageTheFileAndBadRecipesAreRefused) {
  MovieRecipe recipe;
  recipe.frameCount = 6;
  recipe.framesPerCluster = 2;
  Movie whole;
  ASSERT_TRUE(tools::movie::MakeMovie(recipe, &whole));
  recipe.broken = tools::movie::Broken::kTruncatedCluster;
  Movie truncated;
  ASSERT_TRUE(tools::movie::MakeMovie(recipe, &truncated));
  EXPECT_LT(truncated.bytes.size(), whole.bytes.size());
  recipe.broken = tools::movie::Broken::kBadElementSize;
  Movie badSize;
  ASSERT_TRUE(tools::movie::MakeMovie(recipe, &badSize));
  EXPECT_EQ(badSize.bytes.size(), whole.bytes.size());
  EXPECT_NE(badSize.bytes, whole.bytes);

  MovieRecipe bad;
  bad.channels = 3;
  Movie none;
  EXPECT_FALSE(tools::movie::MakeMovie(bad, &none));
}

bool Contains(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

TEST(MovieWriterTest, HostileVariantsCarryTheirDamageAndEveryOneIsWritten) {
  MovieRecipe recipe;
  recipe.frameCount = 4;
  recipe.broken = tools::movie::Broken::kLastPicture;
  Movie broken;
  ASSERT_TRUE(tools::movie::MakeMovie(recipe, &broken));
  // The packets stay as encoded; in the file the last picture is zeros.
  EXPECT_TRUE(Contains(broken.bytes, broken.videoPackets.front()));
  EXPECT_FALSE(Contains(broken.bytes, broken.videoPackets.back()));
  EXPECT_TRUE(Contains(broken.bytes, std::vector<uint8_t>(broken.videoPackets.back().size(), 0)));

  recipe = MovieRecipe();
  recipe.statedWidth = 16384;
  recipe.statedChannels = 6;
  Movie claims;
  ASSERT_TRUE(tools::movie::MakeMovie(recipe, &claims));
  // PixelWidth 16384 and Channels 6, sizes written in eight bytes.
  EXPECT_TRUE(Contains(claims.bytes, {0xB0, 0x01, 0, 0, 0, 0, 0, 0, 0x02, 0x40, 0x00}));
  EXPECT_TRUE(Contains(claims.bytes, {0x9F, 0x01, 0, 0, 0, 0, 0, 0, 0x01, 0x06}));

  for (const tools::movie::HostileMovie& hostile : tools::movie::HostileMovies()) {
    Movie movie;
    EXPECT_TRUE(tools::movie::MakeMovie(hostile.recipe, &movie)) << hostile.name;
    EXPECT_FALSE(movie.bytes.empty()) << hostile.name;
  }
}

}  // namespace

}  // namespace movie_writer_test
