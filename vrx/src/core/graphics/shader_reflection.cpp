/*
 * Turns the resource-definition chunk of a shader into a list of constant buffers with their
 * variables. The container is validated first, then the chunk is located, and the reader checks
 * each table and name before it follows an offset into it. Buffers are joined to registers by
 * comparing names with the binding table.
 */
#include "core/graphics/shader_reflection.h"

#include <cstring>
#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/shader_bytecode.h"

namespace vrx {
namespace {

// Record sizes of the resource-definition chunk.
constexpr uint32_t kDefinitionHeaderBytes = 16;  // the four counts and offsets read here
constexpr uint32_t kBindingBytes = 32;
constexpr uint32_t kConstantBufferBytes = 24;
constexpr uint32_t kVariableBytes = 40;
constexpr uint32_t kUnboundRegister = 0xFFFFFFFFu;

const char* NameAt(const ShaderChunk& chunk, uint32_t offset) {
  return reinterpret_cast<const char*>(chunk.data + offset);
}

}  // namespace

bool ShaderReflection::Read(const ShaderChunk& chunk) {
  if (chunk.size < kDefinitionHeaderBytes) return false;
  const uint32_t bufferCount = ReadChunkU32(chunk, 0);
  const uint32_t bufferTable = ReadChunkU32(chunk, 4);
  const uint32_t bindingCount = ReadChunkU32(chunk, 8);
  const uint32_t bindingTable = ReadChunkU32(chunk, 12);
  // A shader without constant buffers is valid and leaves the list empty; the binding table is not
  // looked at then.
  if (bufferCount == 0) return true;
  if (!AreChunkRecordsInside(chunk, bufferTable, bufferCount, kConstantBufferBytes) ||
      !AreChunkRecordsInside(chunk, bindingTable, bindingCount, kBindingBytes)) {
    return false;
  }
  // Binding names are checked once here because the search below compares them again for each
  // buffer without a further test.
  for (uint32_t b = 0; b < bindingCount; ++b) {
    if (!IsChunkNameInside(chunk, ReadChunkU32(chunk, bindingTable + b * kBindingBytes))) return false;
  }
  for (uint32_t i = 0; i < bufferCount; ++i) {
    const uint32_t record = bufferTable + i * kConstantBufferBytes;
    const uint32_t nameOffset = ReadChunkU32(chunk, record);
    if (!IsChunkNameInside(chunk, nameOffset)) return false;
    const char* name = NameAt(chunk, nameOffset);
    // The buffer's register is that of the first bound resource of the same name.
    uint32_t bindPoint = kUnboundRegister;
    for (uint32_t b = 0; b < bindingCount; ++b) {
      const uint32_t binding = bindingTable + b * kBindingBytes;
      if (std::strcmp(NameAt(chunk, ReadChunkU32(chunk, binding)), name) == 0) {
        bindPoint = ReadChunkU32(chunk, binding + 20);
        break;
      }
    }
    // Unbound buffers are skipped before their variable table is checked, so a bad table there
    // does not fail the read.
    if (bindPoint == kUnboundRegister) continue;

    const uint32_t variableCount = ReadChunkU32(chunk, record + 4);
    const uint32_t variableTable = ReadChunkU32(chunk, record + 8);
    // For example, 3 variables at offset 100 need 3 * 40 = 120 bytes, so the chunk must hold at
    // least 220.
    if (!AreChunkRecordsInside(chunk, variableTable, variableCount, kVariableBytes)) return false;
    ShaderConstantBufferInfo info;
    info.name = name;
    info.size = ReadChunkU32(chunk, record + 12);
    info.bindPoint = bindPoint;
    for (uint32_t v = 0; v < variableCount; ++v) {
      const uint32_t variable = variableTable + v * kVariableBytes;
      const uint32_t variableName = ReadChunkU32(chunk, variable);
      if (!IsChunkNameInside(chunk, variableName)) return false;
      ShaderVariableInfo entry;
      entry.name = NameAt(chunk, variableName);
      entry.offset = ReadChunkU32(chunk, variable + 4);
      entry.size = ReadChunkU32(chunk, variable + 8);
      info.variables.PushBack(entry);
    }
    // Added only once all its variables have been read, so a failure never leaves a half-filled
    // buffer in the list.
    constantBuffers_.PushBack(info);
  }
  return true;
}

bool ReadShaderReflection(const void* code, uint64_t size, const char* shaderName, ShaderReflection** reflection) {
  *reflection = nullptr;
  const char* name = shaderName != nullptr ? shaderName : "";
  if (!IsValidShaderContainer(code, size)) {
    VRX_LOG(3, "shader \"%s\": the bytecode is not a valid shader container", name);
    return false;
  }
  ShaderChunk chunk;
  // A missing chunk counts as success, so callers must be ready for a null reflection along with
  // true.
  if (!FindShaderChunk(code, size, "RDEF", &chunk)) return true;
  ShaderReflection* read = new (std::nothrow) ShaderReflection();
  if (read == nullptr) return false;
  if (!read->Read(chunk)) {
    VRX_LOG(3, "shader \"%s\": the resource definitions point outside their chunk", name);
    // Read may have kept some buffers before it failed; they are dropped here, so the caller gets
    // a complete reflection or none.
    delete read;
    return false;
  }
  *reflection = read;
  return true;
}

}  // namespace vrx
