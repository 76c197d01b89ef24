#include "core/math/vrx_random.h"

#include <gtest/gtest.h>

namespace vrx_random_test {

namespace {

// Published MT19937 outputs for a generator seeded with one value: the first ten after seed 5489
// (the default) and after seed 1.
constexpr uint32_t kSeed5489Outputs[] = {3499211612u, 581869302u,  3890346734u, 3586334585u, 545404204u,
                                         4161255391u, 3922919429u, 949333985u,  2715962298u, 1323567403u};
constexpr uint32_t kSeed1Outputs[] = {1791095845u, 4282876139u, 3093770124u, 4005303368u, 491263u,
                                      550290313u,  1298508491u, 4290846341u, 630311759u,  1013994432u};

TEST(MersenneTwister, GivesThePublishedOutputs) {
  vrx::MersenneTwister byDefault;
  for (uint32_t expected : kSeed5489Outputs) EXPECT_EQ(byDefault.Next(), expected);

  vrx::MersenneTwister seeded(1);
  for (uint32_t expected : kSeed1Outputs) EXPECT_EQ(seeded.Next(), expected);

  // Seeding again restarts the sequence.
  seeded.Seed(vrx::MersenneTwister::kDefaultSeed);
  EXPECT_EQ(seeded.Next(), kSeed5489Outputs[0]);

  // The 10000th output of the default-seeded generator is 4123659995 (past many state twists).
  vrx::MersenneTwister twister;
  uint32_t value = 0;
  for (int i = 0; i < 10000; ++i) value = twister.Next();
  EXPECT_EQ(value, 4123659995u);
}

TEST(MersenneTwister, UniformFloatsScaleTheDrawIntoTheRange) {
  // Draws 3499211612, 581869302 and 3890346734 are 0.81472369, 0.13547700 and 0.90579193 of 2^32.
  vrx::MersenneTwister unit;
  EXPECT_FLOAT_EQ(unit.NextFloat(0.0f, 1.0f), 0.81472369f);
  EXPECT_FLOAT_EQ(unit.NextFloat(0.0f, 1.0f), 0.13547700f);
  EXPECT_FLOAT_EQ(unit.NextFloat(0.0f, 1.0f), 0.90579193f);

  vrx::MersenneTwister shifted;
  EXPECT_FLOAT_EQ(shifted.NextFloat(-2.0f, 3.0f), 2.07361846f);
  EXPECT_FLOAT_EQ(shifted.NextFloat(-2.0f, 3.0f), -1.32261498f);
  // A range within 2^-23 gives its low end and takes no draw: the third output comes next.
  EXPECT_EQ(shifted.NextFloat(1.0f, 1.0f + 1e-8f), 1.0f);
  EXPECT_EQ(shifted.Next(), kSeed5489Outputs[2]);
}

TEST(MersenneTwister, ChoicesAreTheDrawModuloTheCount) {
  vrx::MersenneTwister twister;
  const uint32_t expected[] = {12, 2, 34, 85, 4};  // the first five outputs modulo 100
  for (uint32_t choice : expected) EXPECT_EQ(twister.NextBelow(100), choice);
  EXPECT_EQ(twister.NextBelow(0), 0u);
}

// The counter moves before the draw and the hash is taken in double precision: single precision
// would give 0.945312 and 0.027344 for the first two. The counter wraps its hash every 10000.
TEST(HashRandom, DrawsHashTheIncrementedCounter) {
  vrx::SetHashRandomCounter(0);
  EXPECT_NEAR(vrx::HashRandom(), 0.9447450f, 5e-7f);
  EXPECT_NEAR(vrx::HashRandom(), 0.0362784f, 5e-7f);
  EXPECT_EQ(vrx::GetHashRandomCounter(), 2u);
  vrx::SetHashRandomCounter(10000);
  EXPECT_NEAR(vrx::HashRandom(), 0.9447450f, 5e-7f);
  vrx::SetHashRandomCounter(9999);
  EXPECT_EQ(vrx::HashRandom(), 0.0f);  // n = 10000 hashes sin(0)
  vrx::SetHashRandomCounter(0xFFFFFFFFu);
  const float wrapped = vrx::HashRandom();
  EXPECT_EQ(vrx::GetHashRandomCounter(), 0u);
  EXPECT_EQ(wrapped, 0.0f);
  vrx::SetHashRandomCounter(0);
}

}  // namespace

}  // namespace vrx_random_test
