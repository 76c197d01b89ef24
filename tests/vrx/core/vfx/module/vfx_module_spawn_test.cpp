// The Spawn module: its keys with their defaults and normalisation, when bursts come and how big
// they are (with their draws' place in the manager's stream), particle life, the GPU block and
// the saved keys.
#include "core/vfx/module/vfx_module_spawn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_instance.h"
#include "vfx_module_fixture.h"

namespace vfx_module_spawn_test {

namespace {

using vrx::vfx::EmitterInstance;
using vrx::vfx::module::Spawn;

// Expected values come from reference_, which has to stay in step with the manager's stream: for
// each number the module draws, the test must call reference_ once, even when the value is of no
// interest. One call too few or too many shifts every later comparison.
class VfxSpawnTest : public vfx_module_test_support::ModuleFixture {
 protected:
  std::unique_ptr<Spawn> Loaded(const std::string& text) {
    auto spawn = std::make_unique<Spawn>();
    EXPECT_TRUE(spawn->Load(Object(text)));
    return spawn;
  }

  // The count of one call on an emitter instance whose clock moved from `before` to `now`.
  static uint32_t Count(const Spawn& spawn, float before, float now, bool spawnNow, float* delay = nullptr) {
    // A new emitter instance for each call, so no clock or flag carries over from one count to the
    // next.
    EmitterInstance emitterInstance;
    emitterInstance.flags = spawnNow ? EmitterInstance::kFlagSpawnNow : 0;
    emitterInstance.previousElapsed = before;
    emitterInstance.elapsed = now;
    // Starts below any real wait, so a caller can tell a wait that was written from one that was
    // not.
    float wait = -1.0f;
    const uint32_t count = spawn.GetSpawnCount(emitterInstance, wait);
    if (delay != nullptr) *delay = wait;
    return count;
  }

  // The reference stream's next uniform value between a and b.
  float NextUniform(float a, float b) { return a + static_cast<float>(reference_()) * (b - a) / 4294967296.0f; }
};

TEST_F(VfxSpawnTest, LoadTakesTheAbsentDefaultsAndNormalisesIntervalDelayAndCounts) {
  // Create returns a raw pointer that the caller has to own.
  std::unique_ptr<vrx::vfx::Module> made(Spawn::Create());
  const auto& built = static_cast<const Spawn&>(*made);
  EXPECT_EQ(built.interval, 1.0f);
  EXPECT_EQ(built.count, 1);
  EXPECT_EQ(built.maxCount, 1);
  EXPECT_EQ(built.minTime, 1.0f);
  EXPECT_EQ(built.maxTime, 1.0f);
  EXPECT_EQ(built.flags, 3);

  struct Case {
    const char* text;
    float interval;
    float delay;
    int32_t count;
    int32_t maxCount;
    float minTime;
    bool isLoop;
  };
  // A positive interval is raised to at least one thirtieth, and 0 stays 0. The delay is cut to
  // the interval and then kept at 0 or above: a delay of 2 with interval 0.5 becomes 0.5, and 0.5
  // with interval -1 becomes 0. An absent max_count follows count, so 4 alone gives 4 and 4.
  const Case cases[] = {
      {R"({"interval": 0.01})", 0.033333335f, 0.0f, 0, 0, 0.0f, false},
      {R"({"interval": 0, "delay": 1})", 0.0f, 0.0f, 0, 0, 0.0f, false},
      {R"({"interval": 0.5, "delay": 2})", 0.5f, 0.5f, 0, 0, 0.0f, false},
      {R"({"interval": 1})", 1.0f, 0.0f, 0, 0, 0.0f, false},
      // A negative interval bursts only when asked and forces no wait below 0.
      {R"({"interval": -1, "delay": 0.5})", -1.0f, 0.0f, 0, 0, 0.0f, false},
      {R"({"interval": 1, "delay": -0.5})", 1.0f, 0.0f, 0, 0, 0.0f, false},
      {R"({"count": 4, "min_time": 0.5, "is_loop": true})", 0.0f, 0.0f, 4, 4, 0.5f, true},
      {R"({"count": -1})", 0.0f, 0.0f, 0, 0, 0.0f, false},
      {R"({"count": -2147483648, "max_count": 2147483647})", 0.0f, 0.0f, 0, 2147483647, 0.0f, false},
      // Members of the wrong type read as absent.
      {R"({"interval": "2", "count": "5", "max_count": true, "min_time": [1], "is_loop": 1})", 0.0f, 0.0f, 0, 0,
       0.0f, false},
  };
  for (const Case& c : cases) {
    const auto spawn = Loaded(c.text);
    EXPECT_EQ(spawn->interval, c.interval) << c.text;
    EXPECT_EQ(spawn->delay, c.delay) << c.text;
    EXPECT_EQ(spawn->count, c.count) << c.text;
    EXPECT_EQ(spawn->maxCount, c.maxCount) << c.text;
    EXPECT_EQ(spawn->minTime, c.minTime) << c.text;
    // No case gives max_time or flags, so both must read as 0 and not as their construction
    // values.
    EXPECT_EQ(spawn->maxTime, 0.0f) << c.text;
    EXPECT_EQ(spawn->isLoop, c.isLoop) << c.text;
    EXPECT_EQ(spawn->flags, 0) << c.text;
  }
}

// Each asked-for burst draws its wait and then its size, lo + r mod (hi - lo + 1).
TEST_F(VfxSpawnTest, BurstSizesCoverTheCountRangeInEitherOrder) {
  const auto range = Loaded(R"({"count": 5, "max_count": 2, "min_time": 1, "max_time": 1})");
  std::set<uint32_t> seen;
  for (int call = 0; call < 1000; ++call) {
    // Skips the draw for the wait, which is made even though no delay is set.
    reference_();
    // Counts 5 and 2 are taken as the range 2 to 5, which has 5 - 2 + 1 = 4 sizes. A draw of 7
    // gives 2 + 7 mod 4 = 5.
    const uint32_t expected = 2 + reference_() % 4;
    const uint32_t count = Count(*range, 0.0f, 0.0f, true);
    ASSERT_EQ(count, expected) << call;
    seen.insert(count);
  }
  // Both ends of the range must turn up, which an error of one in the modulo would prevent.
  EXPECT_EQ(seen, (std::set<uint32_t>{2, 3, 4, 5}));

  const auto fixed = Loaded(R"({"count": 3, "min_time": 1, "max_time": 1})");
  for (int call = 0; call < 50; ++call) EXPECT_EQ(Count(*fixed, 0.0f, 0.0f, true), 3u);
}

TEST_F(VfxSpawnTest, NoParticleSpawnsWithoutAPositiveLife) {
  const char* const texts[] = {
      R"({"interval": 0.1, "count": 5, "min_time": 0, "max_time": 1})",
      R"({"interval": 0.1, "count": 5, "min_time": 1, "max_time": 0})",
      "{}",
  };
  for (const char* text : texts) {
    const auto spawn = Loaded(text);
    // Three ways to ask: by the flag, by a clock that crosses multiples of 0.1, and by both. A
    // zero at either end of the life range blocks them all.
    EXPECT_EQ(Count(*spawn, 0.0f, 0.0f, true), 0u) << text;
    EXPECT_EQ(Count(*spawn, 0.05f, 0.55f, false), 0u) << text;
    EXPECT_EQ(Count(*spawn, 0.05f, 0.55f, true), 0u) << text;
  }
  EXPECT_EQ(Random().Next(), reference_());  // and nothing was drawn
}

TEST_F(VfxSpawnTest, IntervalBurstsComeWhenTheClockCrossesAMultiple) {
  struct Case {
    float interval;
    float before;
    float now;
    bool spawnNow;
    bool burst;
  };
  // From 0.24 to 0.26 the clock passes 0.25 and bursts. From 0.1 to 1.2 it passes four multiples
  // but still gives a single burst of 2. A clock standing at 0 crosses nothing, and an interval of
  // 0 or below bursts only when asked.
  const Case cases[] = {
      {0.25f, 0.24f, 0.26f, false, true},  {0.25f, 0.26f, 0.49f, false, false}, {0.25f, 0.49f, 0.51f, false, true},
      {0.25f, 0.26f, 0.49f, true, true},   {0.25f, 0.0f, 0.0f, false, false},   {0.25f, 0.1f, 1.2f, false, true},
      {0.0f, 0.24f, 0.26f, false, false},  {0.0f, 0.0f, 0.5f, true, true},      {-1.0f, 0.0f, 3.0f, false, false},
  };
  for (const Case& c : cases) {
    // Filled in directly, without Load, so the interval is used exactly as the case states it.
    Spawn spawn;
    spawn.interval = c.interval;
    spawn.count = 2;
    spawn.maxCount = 2;
    EXPECT_EQ(Count(spawn, c.before, c.now, c.spawnNow), c.burst ? 2u : 0u)
        << c.interval << ": " << c.before << " -> " << c.now << (c.spawnNow ? " asked" : "");
  }

  // The wait before a burst is uniform up to the delay.
  const auto delayed = Loaded(R"({"interval": 0.5, "delay": 0.2, "count": 1, "min_time": 1, "max_time": 1})");
  // Four bursts at interval 0.25 and one at interval 0. Adding or removing a case that bursts
  // means changing this number, or the reference stream falls out of step.
  const uint64_t draws = 2 * (4 + 1);  // the bursts above, two draws each
  for (uint64_t i = 0; i < draws; ++i) reference_();
  float delay = -1.0f;
  // Taken before the call because the wait is the first of the two draws. The clock then crosses
  // 0.5, which sets off the burst.
  const float expected = NextUniform(0.0f, 0.2f);
  EXPECT_EQ(Count(*delayed, 0.4f, 0.6f, false, &delay), 1u);
  EXPECT_EQ(delay, expected);
  // The size draw, made even though the count can only be 1. The equality below then proves that
  // the burst took exactly two draws.
  reference_();
  EXPECT_EQ(Random().Next(), reference_());
}

// A count below 0 reads as 0; the widest range of ints draws in 64 bits, so it neither wraps nor
// takes a modulo by zero.
TEST_F(VfxSpawnTest, WideCountRangesDrawWithoutWrapping) {
  EXPECT_EQ(Count(*Loaded(R"({"count": -1, "min_time": 1, "max_time": 1})"), 0.0f, 0.0f, true), 0u);
  // A burst of size 0 still uses both of its draws, so the reference skips two.
  reference_();
  reference_();

  const auto widest = Loaded(R"({"count": -2147483648, "max_count": 2147483647, "min_time": 1, "max_time": 1})");
  reference_();
  // Load raises the lower count to 0, which leaves 2147483647 - 0 + 1 = 2147483648 sizes, one more
  // than an int32_t can hold.
  const uint32_t expected = reference_() % 2147483648u;
  EXPECT_EQ(Count(*widest, 0.0f, 0.0f, true), expected);

  // Set in place, beyond what Load lets in: a burst below 0 is none.
  Spawn raw;
  raw.count = std::numeric_limits<int32_t>::min();
  raw.maxCount = std::numeric_limits<int32_t>::max();
  // The wait's draw; the size is drawn on the next line.
  reference_();
  // The range now has 2^32 sizes, which would be 0 in 32 bits, so the modulo leaves the draw
  // unchanged. A draw of 3000000000 gives 852516352 particles, while a draw of 1000 ends below 0
  // and gives none.
  const int64_t drawn = static_cast<int64_t>(raw.count) + reference_();
  EXPECT_EQ(Count(raw, 0.0f, 0.0f, true), drawn > 0 ? static_cast<uint32_t>(drawn) : 0u);
}

TEST_F(VfxSpawnTest, ParticleLifeIsUniformAndTheGpuBlockCarriesLifeAndLoop) {
  vrx::vfx::Particle particle;
  const auto ranged = Loaded(R"({"min_time": 1, "max_time": 3})");
  const float expected = NextUniform(1.0f, 3.0f);
  ranged->InitParticle(particle);
  EXPECT_EQ(particle.life, expected);
  const auto exact = Loaded(R"({"min_time": 2, "max_time": 2})");
  exact->InitParticle(particle);
  EXPECT_EQ(particle.life, 2.0f);
  // Stands for the draw of the exact life, which is made although both bounds are 2.
  reference_();
  EXPECT_EQ(Random().Next(), reference_());

  vrx::vfx::GPUEmitterParams params;
  // A bit set beforehand, to show that the module adds its own bit 0x1 and leaves the others
  // alone: 0x100 becomes 0x101.
  params.flags = 0x100;
  const auto looping = Loaded(R"({"min_time": 1.5, "max_time": 2.5, "is_loop": true})");
  looping->SetupGPUParams(params);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&params);
  uint32_t word = 0;
  float minTime = 0.0f;
  float maxTime = 0.0f;
  uint32_t loop = 0;
  std::memcpy(&word, bytes, 4);
  std::memcpy(&minTime, bytes + 16, 4);
  std::memcpy(&maxTime, bytes + 20, 4);
  std::memcpy(&loop, bytes + 24, 4);
  EXPECT_EQ(word, 0x101u);
  EXPECT_EQ(minTime, 1.5f);
  EXPECT_EQ(maxTime, 2.5f);
  EXPECT_EQ(loop, 1u);
  // Fills the same block again: a module that does not loop must write 0 over the earlier 1, not
  // merely skip the field.
  Loaded("{}")->SetupGPUParams(params);
  std::memcpy(&loop, bytes + 24, 4);
  EXPECT_EQ(loop, 0u);
}

TEST_F(VfxSpawnTest, SaveWritesEveryKeyAfterTheTypeAndReadsBackTheSame) {
  // The keys come in reverse order, so the order in the saved text is Save's own. The fractions
  // are exact in binary, which keeps the printed numbers short.
  const auto spawn = Loaded(
      R"({"is_loop": true, "max_time": 2.5, "min_time": 1.5, "flags": 3, "max_count": 4, "count": 2,
          "delay": 0.25, "interval": 0.5})");
  const std::string saved = Saved(*spawn);
  EXPECT_EQ(saved,
            "{\n    \"type\": \"Spawn\",\n    \"interval\": 0.5,\n    \"delay\": 0.25,\n    \"count\": 2,\n"
            "    \"max_count\": 4,\n    \"flags\": 3,\n    \"min_time\": 1.5,\n    \"max_time\": 2.5,\n"
            "    \"is_loop\": true\n}");
  const auto again = Loaded(saved);
  EXPECT_EQ(Saved(*again), saved);
}

}  // namespace

}  // namespace vfx_module_spawn_test
