// Readers of the stand-in context's log that the game's graphics tests share: the draws of a
// pixel program, the resource and format behind a view, floats out of constant bytes, the
// texture-coordinate extent of the full-screen quad a draw read, and the words a GPU buffer holds
// (where a test plays the GPU).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "platform/d3d11/d3d11_context.h"
#include "platform/d3d11/d3d11_resource.h"

namespace graphics_test {

// Every draw of the log whose pixel program has this name, in order.
inline std::vector<const plat::d3d11::StateSnapshot*> DrawsWith(const plat::d3d11::DeviceContext& context,
                                                                 const std::string& program) {
  namespace d3d = plat::d3d11;
  std::vector<const d3d::StateSnapshot*> draws;
  for (const d3d::LogEntry& entry : context.GetLog()) {
    if (entry.snapshot == nullptr || entry.command != d3d::Command::Draw) continue;
    const d3d::Shader* shader = entry.snapshot->state.stages[static_cast<uint32_t>(d3d::ShaderStage::Pixel)].shader;
    if (shader != nullptr && shader->GetDebugName() == program) draws.push_back(entry.snapshot.get());
  }
  return draws;
}

// The contents of a GPU buffer over the stand-in, as 32-bit words.
inline uint32_t* BufferWords(vrx::GPUBuffer* buffer) {
  return reinterpret_cast<uint32_t*>(static_cast<vrx::GPUBufferDX11*>(buffer)->GetObjects().buffer->GetSubresourceData(0));
}

inline const plat::d3d11::Resource* ResourceOf(const plat::d3d11::View* view) {
  return view != nullptr ? view->PeekResource() : nullptr;
}

inline plat::d3d11::Format FormatOf(const plat::d3d11::View* view) {
  return view != nullptr ? view->PeekResource()->GetFormat() : plat::d3d11::FORMAT_UNKNOWN;
}

// `count` floats from float `first` of the bytes; zeros when the bytes are shorter.
inline std::vector<float> Floats(const std::vector<uint8_t>& bytes, uint32_t first, uint32_t count) {
  std::vector<float> floats(count);
  if (bytes.size() >= (first + count) * sizeof(float)) {
    std::memcpy(floats.data(), bytes.data() + first * sizeof(float), count * sizeof(float));
  }
  return floats;
}

// How often the context mapped or updated the buffer.
inline uint32_t WritesOf(const plat::d3d11::DeviceContext& context, const plat::d3d11::Object* buffer) {
  uint32_t writes = 0;
  for (const plat::d3d11::LogEntry& entry : context.GetLog()) {
    if ((entry.command == plat::d3d11::Command::Map || entry.command == plat::d3d11::Command::UpdateSubresource) &&
        entry.objects[0] == buffer) {
      ++writes;
    }
  }
  return writes;
}

// The (u, v) extent of the full-screen quad bound for a draw, as it stands now: its third vertex
// is (1, -1, u, v). Empty without a vertex buffer.
inline std::vector<float> QuadExtent(const plat::d3d11::StateSnapshot* draw) {
  auto* buffer = const_cast<plat::d3d11::Buffer*>(draw->state.vertexBuffers[0]);
  if (buffer == nullptr) return {};
  float vertex[4];
  std::memcpy(vertex, buffer->GetSubresourceData(0) + 2 * sizeof vertex, sizeof vertex);
  return {vertex[2], vertex[3]};
}

}  // namespace graphics_test
