// Emitter modules: the base every module type derives from (a settings object of one registered
// type, made by type name from an effect file's emitter, loaded, resolved once and saved), the
// module-type registry the effect manager fills at start-up, and the uniform random draw every
// module shares. A module keeps no per-instance or per-particle state: emitter instances and
// particles call its operations at fixed points and keep what changes.
#pragma once

#include <cstdint>

#include "core/text/vrx_string.h"

namespace vrx {
class JSONImpl;
class MersenneTwister;
class SceneElementsAccumulator;
struct JSON;
struct MeshDrawContext;
}  // namespace vrx

namespace vrx::vfx {

class Emitter;
class EmitterInstance;
class Module;
class Particle;
struct GPUEmitterParams;

// Type flags. Bit 16 + k asks the emitter and its instances to call the k-th module operation.
inline constexpr uint32_t kModuleCallsGetSpawnCount = 0x10000;
inline constexpr uint32_t kModuleCallsSetupEmitterInstance = 0x20000;
inline constexpr uint32_t kModuleCallsInitParticle = 0x40000;
inline constexpr uint32_t kModuleCallsPostInitParticle = 0x80000;
inline constexpr uint32_t kModuleCallsUpdateParticle = 0x100000;
inline constexpr uint32_t kModuleCallsSetupGPUParams = 0x200000;
// Also: the emitter instance is drawn as one draw entry rather than one per particle.
inline constexpr uint32_t kModuleCallsDrawEmitterInstance = 0x400000;
inline constexpr uint32_t kModuleCallsAccumulate = 0x800000;
// The module is the emitter's renderer.
inline constexpr uint32_t kModuleRenderer = 0x10;
// A renderer that draws models with their own materials, outside the effect render layers.
inline constexpr uint32_t kModuleOwnMaterials = 0x1000;
// Kept in the row for the editor; nothing at run time reads them.
inline constexpr uint32_t kModuleEditorFlag1 = 0x1;
inline constexpr uint32_t kModuleEditorFlag2 = 0x2;

using ModuleFactory = Module* (*)();

struct ModuleTypeInfo {
  StaticString<32> label;  // a longer label is cut at 31 bytes
  const char* name = nullptr;
  uint32_t hash = 0;  // name hash of the name
  ModuleFactory factory = nullptr;  // a module with its construction defaults
  uint32_t flags = 0;
};

class Module {
 public:
  Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  virtual ~Module() = default;

  virtual const char* GetTypeName() const = 0;
  // The name hash of GetTypeName.
  virtual uint32_t GetTypeHash() const = 0;
  // Particles to spawn now (0: none) and, through `delay`, the wait before the burst.
  virtual uint32_t GetSpawnCount(EmitterInstance& emitterInstance, float& delay) const;
  // Once for a new emitter instance; false discards it.
  virtual bool SetupEmitterInstance(EmitterInstance& emitterInstance) const;
  // For a spawned particle, before and after its first transform is built.
  virtual void InitParticle(Particle& particle) const;
  virtual void PostInitParticle(Particle& particle) const;
  // Every frame for every live particle, after its transform is rebuilt.
  virtual void UpdateParticle(Particle& particle) const;
  // Writes the module's block of the GPU particles' emitter record.
  virtual void SetupGPUParams(GPUEmitterParams& params) const;
  // The draw of a renderer that draws a whole emitter instance at once.
  virtual void DrawEmitterInstance(EmitterInstance& emitterInstance, MeshDrawContext& context) const;
  // Adds the module's lights and models to the frame's scene elements.
  virtual void Accumulate(EmitterInstance& emitterInstance, SceneElementsAccumulator& accumulator) const;
  // Reads the module's keys from its object in the effect file; missing keys take their defaults.
  virtual bool Load(const JSON& object);
  // Writes "type" and then the module's keys into the object the caller has open.
  virtual bool Save(JSONImpl& writer) const;
  // Once after every emitter of the file is read (an Event module finds its target then).
  virtual void ResolveReferences();
  // The render layer a renderer module names (its "render_layer"); 0 for any other module.
  virtual int32_t GetRenderLayer() const { return 0; }

  const ModuleTypeInfo* typeInfo = nullptr;  // the registry row it was made from
  Emitter* emitter = nullptr;  // the owning emitter, once appended to one
};

// Modules keep a pointer to their row, so rows never move: the registry is a fixed table that
// lives for the whole run.
inline constexpr uint32_t kMaxModuleTypes = 64;

// Appends a copy of the row and returns the stored row; null (logged) when the table is full or
// the row has no name. Rows are never removed.
const ModuleTypeInfo* RegisterModuleType(const ModuleTypeInfo& info);
// The first row whose name equals `name` byte for byte, or null.
const ModuleTypeInfo* FindModuleType(const char* name);
uint32_t GetModuleTypeCount();
const ModuleTypeInfo* GetModuleType(uint32_t index);

// A module made from one element of an emitter's "Module" array: the row named by its "type"
// makes it, the module remembers the row and reads the element. Null without a "type" string;
// null with a level-2 message naming the type when no row has that name or its factory makes
// nothing. The caller (the effect-file reader) owns the module.
Module* CreateModule(const JSON& object);

// Angles in effect files are degrees; this turns them into radians.
inline constexpr float kModuleRadiansPerDegree = 0.017453292f;
inline constexpr float kModulePi = 3.14159265358979f;

// The member `key` of `object` read as an object of floats "x", "y", "z" (and "w" when `count` is
// 4) into `out`; a missing object or member reads as 0.
void ReadModuleFloats(const JSON& object, const char* key, float* out, uint32_t count);
// Writes `count` floats as an object under `key` with the members "x", "y", "z" and "w"; true
// when every write succeeded.
bool WriteModuleFloats(JSONImpl& writer, const char* key, const float* values, uint32_t count);

// A uniform value between a and b: a + r (b - a) / 2^32 in single precision for the next 32-bit
// output r of `random`, or a itself when a and b differ by no more than FLT_EPSILON. One output
// is drawn either way, so every module's draws keep their place in the stream.
float UniformRandom(MersenneTwister& random, float a, float b);
// The same from the effect manager's generator; a without a draw when there is no manager.
float UniformRandom(float a, float b);

}  // namespace vrx::vfx
