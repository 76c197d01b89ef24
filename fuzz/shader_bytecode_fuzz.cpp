// Feeds arbitrary bytes to the readers of compiled shaders: the container check, the reflection
// of the resource definitions and the input-signature reader that makes the vertex layouts on the
// stand-in device.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/graphics/shader_bytecode.h"
#include "core/graphics/shader_dx11.h"
#include "core/graphics/shader_reflection.h"
#include "platform/d3d11/d3d11_device.h"
#include "platform/plat_output.h"

namespace {

namespace d3d = plat::d3d11;

d3d::Device* g_device = nullptr;

void Discard(plat::OutputChannel, const char*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat::SetOutputHook(Discard, nullptr);  // refusals log; the fuzzer needs no output
  d3d::CreateDevice(nullptr, d3d::DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, d3d::kSdkVersion, &g_device, nullptr,
                    nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so any read past it is caught.
  const std::vector<uint8_t> code(data, data + size);
  if (!vrx::IsValidShaderContainer(code.data(), code.size())) return 0;
  vrx::ShaderReflection* reflection = nullptr;
  if (vrx::ReadShaderReflection(code.data(), code.size(), "fuzz", &reflection)) delete reflection;
  if (g_device != nullptr) {
    for (bool separateStreams : {false, true}) {
      vrx::InputLayoutSet layouts;
      vrx::CreateInputLayouts(g_device, code.data(), code.size(), separateStreams, &layouts);
    }
  }
  return 0;
}
