#include "core/vfx/module/vfx_module_spawn.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/file/json/json_impl.h"
#include "core/file/json/json_member.h"
#include "core/vfx/vfx_emitter_instance.h"
#include "core/vfx/vfx_gpu_emitter_params.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_random.h"

namespace vrx::vfx::module {

Module* Spawn::Create() { return new (std::nothrow) Spawn; }

uint32_t Spawn::GetTypeHash() const {
  static constexpr uint32_t kHash = NameHash(kTypeName);
  return kHash;
}

uint32_t Spawn::GetSpawnCount(EmitterInstance& emitterInstance, float& delayOut) const {
  delayOut = 0.0f;
  // No particle could live.
  if (!(minTime > 0.0f) || !(maxTime > 0.0f)) return 0;
  float now = 0.0f;
  float before = 0.0f;
  if (interval > 0.0f) {
    now = std::floor(emitterInstance.elapsed / interval);
    before = std::floor(emitterInstance.previousElapsed / interval);
  }
  if ((emitterInstance.flags & EmitterInstance::kFlagSpawnNow) == 0 && now == before) return 0;
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return 0;
  MersenneTwister& random = manager->GetRandom();
  delayOut = UniformRandom(random, 0.0f, delay);
  // In 64 bits: the widest range of two ints has 2^32 values, which a 32-bit span would wrap to 0.
  const int64_t lo = std::min(count, maxCount);
  const int64_t hi = std::max(count, maxCount);
  const int64_t drawn = lo + static_cast<int64_t>(random.Next() % static_cast<uint64_t>(hi - lo + 1));
  return drawn > 0 ? static_cast<uint32_t>(drawn) : 0;
}

void Spawn::InitParticle(Particle& particle) const { particle.life = UniformRandom(minTime, maxTime); }

void Spawn::SetupGPUParams(GPUEmitterParams& params) const {
  params.flags |= kGpuParamsSpawn;
  params.spawn.minTime = minTime;
  params.spawn.maxTime = maxTime;
  params.spawn.isLoop = isLoop ? 1u : 0u;
}

bool Spawn::Load(const JSON& object) {
  interval = ReadJSONFloat(object, "interval", 0.0f);
  delay = ReadJSONFloat(object, "delay", 0.0f);
  // A negative count would be a range of billions of particles once it is a spawn count.
  count = std::max(ReadJSONInt(object, "count", 0), 0);
  maxCount = std::max(ReadJSONInt(object, "max_count", count), 0);
  minTime = ReadJSONFloat(object, "min_time", 0.0f);
  maxTime = ReadJSONFloat(object, "max_time", 0.0f);
  isLoop = ReadJSONBool(object, "is_loop", false);
  flags = ReadJSONInt(object, "flags", 0);
  if (interval > 0.0f) interval = std::max(interval, kMinInterval);
  // The wait never outlasts the interval; a negative interval (bursts only when asked) forces
  // no wait rather than a negative one.
  delay = std::max(std::min(delay, interval), 0.0f);
  return true;
}

bool Spawn::Save(JSONImpl& writer) const {
  bool written = Module::Save(writer);
  int32_t failed = writer.WriteFloat("interval", interval);
  failed |= writer.WriteFloat("delay", delay);
  failed |= writer.WriteInt("count", count);
  failed |= writer.WriteInt("max_count", maxCount);
  failed |= writer.WriteInt("flags", flags);
  failed |= writer.WriteFloat("min_time", minTime);
  failed |= writer.WriteFloat("max_time", maxTime);
  failed |= writer.WriteBool("is_loop", isLoop);
  return written && failed == 0;
}

}  // namespace vrx::vfx::module
