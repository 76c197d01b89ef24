// Loaded effect data: one ".vfx" file (binary JSON) registered with the effect manager under an
// id, with a reference count. It holds the effect's colour settings and bounds and owns its
// emitters, which own their modules; every instance of the effect reads it, nothing changes it
// once read.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::vfx {

class Emitter;

class Data {
 public:
  // Bits of flags, the file's "flags" (other bits are kept).
  // The renderer modules load this effect's textures with the resource cache's flag 0x400.
  static constexpr uint32_t kFlagTextureLoadFlag = 0x1;
  // ReleaseData leaves the data alone unless forced; LoadData sets it when asked too.
  static constexpr uint32_t kFlagPersistent = 0x2;
  // A played instance starts from this file's colour, alpha, specular and HSV.
  static constexpr uint32_t kFlagStartFromFileColors = 0x4;

  Data() = default;
  Data(const Data&) = delete;
  Data& operator=(const Data&) = delete;
  // Frees the emitters: every emitter's modules first, then the emitters.
  ~Data();

  uint32_t nameHash = 0xFFFFFFFFu;  // name hash of the path it was loaded from
  int32_t references = 1;
  uint32_t id = 0;
  uint32_t flags = 0;
  vmath::Vector3 color = vmath::Vector3(1.0f);
  float alpha = 1.0f;
  // How far colour and alpha follow the scene's effect ambient colour (0 not at all, 1 fully).
  float ambientColorRatio = 0.0f;
  vmath::Vector3 specular = vmath::Vector3(0.0f);
  vmath::Vector3 hsv = vmath::Vector3(0.0f, 1.0f, 1.0f);  // hue shift, saturation and value factors
  vmath::Vector3 boundsMin = vmath::Vector3(-0.5f);
  vmath::Vector3 boundsMax = vmath::Vector3(0.5f);
  Array<Emitter*> emitters;  // owned, in file order
  // Set while the file is still being read into the record.
  bool notReady = false;
};

// Reads the effect file at `path` into a fresh record: the "VFX" object's settings, every emitter
// with its modules, then ResolveReferences on every module, emitters and modules in order. False,
// with "VFXのロードに失敗しました(%s)" (level 3), when the file does not load as binary JSON or
// there is no memory for its emitters; the record may then hold a part of them, which its
// destructor frees.
bool ReadDataFile(Data& data, const char* path);

}  // namespace vrx::vfx
