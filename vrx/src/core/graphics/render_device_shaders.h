// The render device's built-in shaders (the copy passes and the texture clear). Their bytecode
// is generated at build time from render_device_shaders.txt by the DXBC writer.
#pragma once

#include <cstdint>

namespace vrx {

struct BuiltinShader {
  const char* name;
  const uint8_t* code;
  uint32_t size;
};

extern const BuiltinShader kBuiltinShaders[];
extern const uint32_t kBuiltinShaderCount;

}  // namespace vrx
