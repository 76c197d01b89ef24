// The constant buffers of a compiled shader and the variables inside them, as materials and
// passes need them to place constant values. Every shader object owns one.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_string.h"

namespace vrx {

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

  const Array<ShaderConstantBufferInfo>& GetConstantBuffers() const { return constantBuffers_; }

 protected:
  Array<ShaderConstantBufferInfo> constantBuffers_;
};

}  // namespace vrx
