// The constant buffers of a compiled shader and the variables inside them, as materials and
// passes need them to place constant values. Every shader object owns one.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"

namespace vrx {

struct ShaderChunk;

struct ShaderVariableInfo {
  String name;
  uint32_t offset = 0;  // bytes from the start of the buffer
  uint32_t size = 0;
};

struct ShaderConstantBufferInfo {
  String name;
  uint32_t size = 0;
  uint32_t bindPoint = 0;  // the buffer register
  Array<ShaderVariableInfo> variables;
};

class ShaderReflection {
 public:
  virtual ~ShaderReflection() = default;

  // Reads the resource-definition chunk: every constant buffer that a bound resource of the same
  // name places in a register, in chunk order. False when a count, offset or name of the chunk
  // lies outside it; what was read so far is then kept.
  bool Read(const ShaderChunk& chunk);

  const Array<ShaderConstantBufferInfo>& GetConstantBuffers() const { return constantBuffers_; }

 protected:
  Array<ShaderConstantBufferInfo> constantBuffers_;
};

// The reflection of a shader's bytecode, owned by the caller: null (and true) when the bytecode
// has no resource-definition chunk. False, with a message naming the shader, when the container
// or the chunk is broken.
bool ReadShaderReflection(const void* code, uint64_t size, const char* shaderName, ShaderReflection** reflection);

}  // namespace vrx
