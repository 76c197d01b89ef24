/*
 * Parses a vertex shader's input signature into element descriptions, creates the input layouts
 * from them, and implements the ownership of the five shader stage classes. CreateInputLayouts
 * validates the signature chunk, gathers the elements by register, records the attribute mask and
 * kinds, and then makes one layout per variant. Its results travel in an InputLayoutSet, which
 * owns the layouts until the VertexShaderDX11 constructor moves them out. A true result does not
 * promise layouts: several paths accept the shader and leave them null.
 */
#include "core/graphics/dx11/shader_dx11.h"

#include <cstring>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/graphics/shader_bytecode.h"
#include "platform/d3d11/d3d11_device.h"

namespace vrx {
namespace d3d = plat::d3d11;
namespace {

struct VertexSemantic {
  const char* name;
  uint32_t bit;
  int32_t kind;  // 0 position, 1 normal, 2 tangent, 3 colour, 4 texture coordinate, 5 blend weights, 6 indices
};

// Bits within a family are consecutive, so a base name's bit shifted by a semantic index lands on
// the numbered entry: COLOR is 8, and 8 << 1 is 16, the bit of COLOR1.
constexpr VertexSemantic kVertexSemantics[] = {
    {"POSITION", 1, 0},          {"POSITION0", 1, 0},          {"NORMAL", 2, 1},         {"NORMAL0", 2, 1},
    {"TANGENT", 4, 2},           {"TANGENT0", 4, 2},           {"COLOR", 8, 3},          {"COLOR0", 8, 3},
    {"COLOR1", 16, 3},           {"TEXCOORD", 32, 4},          {"TEXCOORD0", 32, 4},     {"TEXCOORD1", 64, 4},
    {"TEXCOORD2", 128, 4},       {"TEXCOORD3", 256, 4},        {"TEXCOORD4", 512, 4},    {"TEXCOORD5", 1024, 4},
    {"TEXCOORD6", 2048, 4},      {"TEXCOORD7", 4096, 4},       {"TEXCOORD8", 8192, 4},   {"TEXCOORD9", 16384, 4},
    {"BLENDWEIGHTS", 32768, 5},  {"BLENDWEIGHTS0", 32768, 5},  {"BLENDINDICES", 65536, 6},
    {"BLENDINDICES0", 65536, 6},
};

// Records of the input-signature chunk.
constexpr uint32_t kSignatureHeaderBytes = 8;
constexpr uint32_t kSignatureElementBytes = 24;
constexpr uint32_t kInputRegisters = 32;

// Component types of the signature.
constexpr uint32_t kComponentUint = 1;
constexpr uint32_t kComponentFloat = 3;

// Accepts only masks that fill components from the first without gaps: 0x7 with float gives
// R32G32B32_FLOAT, while 0x5 or another component type gives FORMAT_UNKNOWN.
d3d::Format InputFormat(uint8_t mask, uint32_t componentType) {
  if (componentType != kComponentUint && componentType != kComponentFloat) return d3d::FORMAT_UNKNOWN;
  const bool isFloat = componentType == kComponentFloat;
  switch (mask) {
    case 0x1: return isFloat ? d3d::FORMAT_R32_FLOAT : d3d::FORMAT_R32_UINT;
    case 0x3: return isFloat ? d3d::FORMAT_R32G32_FLOAT : d3d::FORMAT_R32G32_UINT;
    case 0x7: return isFloat ? d3d::FORMAT_R32G32B32_FLOAT : d3d::FORMAT_R32G32B32_UINT;
    case 0xF: return isFloat ? d3d::FORMAT_R32G32B32A32_FLOAT : d3d::FORMAT_R32G32B32A32_UINT;
    default: return d3d::FORMAT_UNKNOWN;
  }
}

bool IsSystemInput(const char* name) {
  return std::strcmp(name, "SV_InstanceID") == 0 || std::strcmp(name, "SV_VertexID") == 0;
}

// The variant's format for an element, when it changes it.
bool VariantFormat(uint32_t variant, const char* name, d3d::Format* format) {
  // A substring search, so numbered names such as COLOR1 match too. Variant 0 meets none of the
  // conditions below and keeps the signature's format.
  const bool color = std::strstr(name, "COLOR") != nullptr;
  const bool direction = std::strstr(name, "NORMAL") != nullptr || std::strstr(name, "TANGENT") != nullptr;
  if (color && variant == 1) *format = d3d::FORMAT_B8G8R8A8_UNORM;
  else if (color && (variant == 2 || variant == 4)) *format = d3d::FORMAT_R8G8B8A8_UNORM;
  else if (direction && (variant == 3 || variant == 4)) *format = d3d::FORMAT_R8G8B8A8_SNORM;
  else return false;
  return true;
}

void ReleaseLayouts(d3d::InputLayout** layouts) {
  for (uint32_t i = 0; i < kInputLayoutVariants; ++i) d3d::SafeRelease(layouts[i]);
}

}  // namespace

// On a miss both outputs stay untouched; CreateInputLayouts relies on this to keep its preset kind
// of -1.
bool FindVertexSemantic(const char* name, uint32_t* bit, int32_t* kind) {
  for (const VertexSemantic& semantic : kVertexSemantics) {
    if (std::strcmp(semantic.name, name) == 0) {
      *bit = semantic.bit;
      *kind = semantic.kind;
      return true;
    }
  }
  return false;
}

// Releases only what is still in the set, such as layouts that no VertexShaderDX11 took over.
InputLayoutSet::~InputLayoutSet() { ReleaseLayouts(layouts); }

// Expects a fresh set: the mask is OR-ed into, the attributes are appended to and the layout
// pointers are overwritten without a release.
bool CreateInputLayouts(d3d::Device* device, const void* code, uint64_t size, bool separateStreams,
                        InputLayoutSet* set) {
  ShaderChunk chunk;
  if (!FindShaderChunk(code, size, "ISGN", &chunk)) return true;
  if (chunk.size < kSignatureHeaderBytes) return false;
  const uint32_t count = chunk.data[0];
  if (!AreChunkRecordsInside(chunk, kSignatureHeaderBytes, count, kSignatureElementBytes)) return false;

  // Application inputs by register; system-generated ones are only counted.
  d3d::InputElementDesc byRegister[kInputRegisters];
  bool filled[kInputRegisters] = {};
  uint32_t inputs = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t record = kSignatureHeaderBytes + i * kSignatureElementBytes;
    const uint32_t nameOffset = ReadChunkU32(chunk, record);
    const uint32_t reg = ReadChunkU32(chunk, record + 16);
    // Checked before system inputs are skipped, so a bad name or register in one of those refuses
    // the shader as well.
    if (!IsChunkNameInside(chunk, nameOffset) || reg >= kInputRegisters) return false;
    const char* name = reinterpret_cast<const char*>(chunk.data + nameOffset);
    // Skipped elements neither fill a register nor raise the input count. With SV_VertexID in
    // register 0 and POSITION in register 1, inputs is 1 and register 0 counts as empty below.
    if (IsSystemInput(name)) continue;
    d3d::InputElementDesc& element = byRegister[reg];
    // Points into the bytecode, which must therefore outlive the CreateInputLayout calls; the set
    // keeps no names.
    element.semanticName = name;
    element.semanticIndex = ReadChunkU32(chunk, record + 4);
    element.format = InputFormat(chunk.data[record + 20], ReadChunkU32(chunk, record + 12));
    // Separate streams give each element the vertex slot of its register at offset 0. Otherwise
    // all elements interleave in slot 0, appended in register order.
    element.inputSlot = separateStreams ? reg : 0;
    element.alignedByteOffset = separateStreams ? 0 : d3d::kAppendAligned;
    element.inputSlotClass = d3d::INPUT_PER_VERTEX_DATA;
    element.instanceDataStepRate = 0;
    filled[reg] = true;
    ++inputs;
  }
  if (inputs == 0) return true;
  // The application inputs come first, in registers 0 to inputs - 1.
  for (uint32_t reg = 0; reg < inputs; ++reg) {
    // Also catches elements sharing a register: records in registers 0, 0 and 1 make inputs 3 and
    // leave register 2 empty.
    if (!filled[reg]) {
      VRX_LOG(3, "vertex shader inputs leave register %u empty; the shader has no input layouts", reg);
      return true;
    }
  }
  for (uint32_t reg = 0; reg < inputs; ++reg) {
    const d3d::InputElementDesc& element = byRegister[reg];
    uint32_t bit = 0;
    int32_t kind = -1;
    // The index limit keeps the shift below the mask's 32 bits. An unknown name sets no bit but
    // still gets a record with kind -1, so records stay indexed by register.
    if (FindVertexSemantic(element.semanticName, &bit, &kind) && element.semanticIndex < 32) {
      set->attributeMask |= bit << element.semanticIndex;
    }
    VertexAttribute attribute;
    attribute.kind = kind;
    attribute.semanticIndex = element.semanticIndex;
    set->attributes.PushBack(attribute);
  }

  // Collected locally so that the set receives either every requested layout or none; without
  // separate streams only variant 0 is made.
  d3d::InputLayout* made[kInputLayoutVariants] = {};
  const uint32_t variants = separateStreams ? kInputLayoutVariants : 1;
  for (uint32_t variant = 0; variant < variants; ++variant) {
    d3d::InputElementDesc elements[kInputRegisters];
    for (uint32_t reg = 0; reg < inputs; ++reg) {
      elements[reg] = byRegister[reg];
      VariantFormat(variant, elements[reg].semanticName, &elements[reg].format);
    }
    if (d3d::Failed(device->CreateInputLayout(elements, inputs, code, size, &made[variant]))) {
      // One rejected variant discards those already made. The shader is still accepted, and the
      // mask and attributes gathered above remain in the set.
      ReleaseLayouts(made);
      return true;
    }
  }
  for (uint32_t variant = 0; variant < kInputLayoutVariants; ++variant) set->layouts[variant] = made[variant];
  return true;
}

VertexShaderDX11::VertexShaderDX11(ShaderReflection* reflection, uint32_t bytecodeSize, d3d::VertexShader* shader,
                                   InputLayoutSet* layouts)
    : VertexShader(reflection, bytecodeSize), shader_(shader) {
  // Clearing the set's pointers hands over the references; otherwise the set's destructor would
  // release layouts this shader still uses.
  for (uint32_t i = 0; i < kInputLayoutVariants; ++i) {
    inputLayouts_[i] = layouts->layouts[i];
    layouts->layouts[i] = nullptr;
  }
  attributeMask_ = layouts->attributeMask;
  attributes_ = std::move(layouts->attributes);
}

VertexShaderDX11::~VertexShaderDX11() {
  ReleaseLayouts(inputLayouts_);
  d3d::SafeRelease(shader_);
}

PixelShaderDX11::~PixelShaderDX11() { d3d::SafeRelease(shader_); }
HullShaderDX11::~HullShaderDX11() { d3d::SafeRelease(shader_); }
DomainShaderDX11::~DomainShaderDX11() { d3d::SafeRelease(shader_); }
ComputeShaderDX11::~ComputeShaderDX11() { d3d::SafeRelease(shader_); }

}  // namespace vrx
