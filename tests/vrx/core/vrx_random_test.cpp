#include "core/vrx_random.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(MersenneTwister, MatchesTheStandardEngine) {
  // The standard requires the 10000th output of a default-seeded engine to be 4123659995.
  vrx::MersenneTwister twister;
  uint32_t value = 0;
  for (int i = 0; i < 10000; ++i) value = twister.Next();
  EXPECT_EQ(value, 4123659995u);

  vrx::MersenneTwister seeded(123);
  std::mt19937 reference(123);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(seeded.Next(), reference()) << i;
}

TEST(MersenneTwister, UniformFloatFollowsTheDrawFormula) {
  vrx::MersenneTwister a(42), b(42);
  for (int i = 0; i < 100; ++i) {
    const uint32_t u = b.Next();
    const float expected = -2.0f + static_cast<float>(u) / (4294967296.0f / 5.0f);
    EXPECT_EQ(a.NextFloat(-2.0f, 3.0f), expected);
  }
  // A range within 2^-23 gives its low end and takes no draw.
  const uint32_t next = b.Next();
  EXPECT_EQ(a.NextFloat(1.0f, 1.0f + 1e-8f), 1.0f);
  EXPECT_EQ(a.Next(), next);
}

TEST(MersenneTwister, ChoicesAreTheDrawModuloTheCount) {
  vrx::MersenneTwister a(7), b(7);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.NextBelow(100), b.Next() % 100);
  EXPECT_EQ(a.NextBelow(0), 0u);
}

}  // namespace
