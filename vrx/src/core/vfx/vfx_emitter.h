// One emitter of an effect file: its timing, flags and placement settings, the modules it owns
// (at most 32) and shortcuts to the modules the emitter instances and particles call, so that
// they never search the list. Read once with its effect data and shared by every instance of it.
#pragma once

#include <cstdint>

#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
struct JSON;
}  // namespace vrx

namespace vrx::vfx {

class Data;
class Module;
struct GPUEmitterWork;
namespace module {
class Collider;
class Renderer;
}  // namespace module

class Emitter {
 public:
  static constexpr uint32_t kMaxModules = 32;

  // Bits of flags.
  static constexpr uint32_t kFlagChild = 0x1;  // created only by Event modules
  static constexpr uint32_t kFlagLoop = 0x2;
  static constexpr uint32_t kFlagNoParentPosition = 0x8;
  static constexpr uint32_t kFlagParentRotation = 0x10;
  static constexpr uint32_t kFlagParentScale = 0x20;
  static constexpr uint32_t kFlagStopWithParentParticle = 0x40;
  // A particle ends when its collider hits; with kFlagStopParentOnEnd the emitter instance also
  // ends as soon as it has nothing left.
  static constexpr uint32_t kFlagEndOnHit = 0x80;
  static constexpr uint32_t kFlagScreenSpace = 0x100;
  static constexpr uint32_t kFlagEndParticlesOnStop = 0x200;
  static constexpr uint32_t kFlagStopParentOnEnd = 0x400;
  static constexpr uint32_t kFlagEndParentParticles = 0x800;  // with kFlagStopParentOnEnd
  static constexpr uint32_t kFlagAlignToMotion = 0x1000;
  static constexpr uint32_t kFlagFollowCamera = 0x2000;
  static constexpr uint32_t kFlagNeverSpawns = 0x4000;
  static constexpr uint32_t kFlagEndOnCycleEnd = 0x10000;
  static constexpr uint32_t kFlagParentParticleAlpha = 0x20000;
  static constexpr uint32_t kFlagBillboard = 0x40000;

  Emitter() = default;
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;
  // Destroys the modules that are still held.
  ~Emitter();

  // Reads an emitter object of an effect file: its keys with their defaults, and its "Module"
  // elements in order (an element that makes no module is passed over; one past the 32nd is
  // reported and destroyed).
  void Read(const JSON& object);
  // Appends the module, owned from then on, and points the shortcut of its kind at it (a later
  // module of a kind replaces an earlier one). False, leaving the module to the caller, when the
  // emitter holds kMaxModules already.
  bool AppendModule(Module* module);
  // Destroys the modules, in order.
  void DestroyModules();
  // Whether emitter instances of this emitter are made on the platform of that index.
  bool IsOnPlatform(uint32_t platformIndex) const {
    return platformIndex < 32 && (platformFlags >> platformIndex & 1u) != 0;
  }
  Data* data = nullptr;
  float nodeX = 0.0f;  // the editor's graph; not used at run time
  float nodeY = 0.0f;
  StaticString<32> name;
  uint32_t flags = 0;
  uint32_t platformFlags = 0xFFFFFFFFu;  // one bit per platform index
  // 0: particles live in the emitter's space; 1: they are placed in the world when they spawn.
  int32_t space = 0;
  float duration = 0.0f;  // seconds of one cycle
  float spawnDelayMin = 0.0f;
  float spawnDelayMax = 0.0f;
  Module* modules[kMaxModules] = {};  // owned, in file order
  uint32_t moduleCount = 0;
  // Shortcuts into the module list.
  Module* position = nullptr;
  Module* velocity = nullptr;
  Module* spawn = nullptr;
  Module* animation = nullptr;
  Module* renderer = nullptr;
  // The renderer as the renderer base when it is one (every renderer of an effect file is).
  module::Renderer* rendererBase = nullptr;
  Module* collider = nullptr;
  // The collider as the collider module when it is one, looked up once for the particles.
  const module::Collider* colliderShape = nullptr;
  Module* accumulate = nullptr;
  int32_t eventCount = 0;
  // Not read from the file.
  // Its slot of the GPU particles' emitter records while any of its emitter instances runs on the
  // GPU; the GPU particle manager sets and clears it.
  GPUEmitterWork* gpuWork = nullptr;
  vmath::Vector3 boundsMin = vmath::Vector3(-0.5f);
  vmath::Vector3 boundsMax = vmath::Vector3(0.5f);
  bool isScalingForWidescreen = true;  // screen-space particles widen with the display's aspect
};

}  // namespace vrx::vfx
