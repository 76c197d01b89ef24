// Feeds arbitrary bytes to the readers of compiled shaders: the container check, the reflection
// of the resource definitions and the input-signature reader that makes the vertex layouts on the
// stand-in device.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/graphics/shader_bytecode.h"
#include "core/graphics/dx11/shader_dx11.h"
#include "core/graphics/shader_reflection.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kQuiet);
  fuzz::StandInDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so any read past it is caught.
  const std::vector<uint8_t> code(data, data + size);
  if (!vrx::IsValidShaderContainer(code.data(), code.size())) return 0;
  vrx::ShaderReflection* reflection = nullptr;
  if (vrx::ReadShaderReflection(code.data(), code.size(), "fuzz", &reflection)) delete reflection;
  for (bool separateStreams : {false, true}) {
    vrx::InputLayoutSet layouts;
    vrx::CreateInputLayouts(fuzz::StandInDevice(), code.data(), code.size(), separateStreams, &layouts);
  }
  return 0;
}
