/*
 * Turns a text description of shaders into DXBC containers with reflection and signature chunks
 * but empty code, and into a C++ source file that embeds them. ParseDescriptions reads the text
 * line by line and expands each block into one description per variant; WriteContainer builds the
 * chunks of one description and joins them behind a table of offsets; WriteSource does so for a
 * whole list and prints the bytes as arrays. Offsets inside a chunk count from the start of its
 * data, those in the container's table from the start of the file. A damage is applied where the
 * field it breaks is written.
 */
#include "tools/dxbc_writer/dxbc_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/text/vrx_hash.h"
#include "tools/tool_text.h"

namespace tools::dxbc {
namespace {

// Layout constants of the shader-model-5 forms of the chunks.
constexpr uint32_t kRdefHeaderBytes = 60;
// These sizes serve twice: to compute offsets before anything is written, and as values in the
// RDEF header. The code that emits a record must write exactly this many bytes, or all later
// offsets are wrong.
constexpr uint32_t kBindingBytes = 32;
constexpr uint32_t kConstantBufferBytes = 24;
constexpr uint32_t kVariableBytes = 40;
constexpr uint32_t kTypeBytes = 36;
constexpr uint32_t kSignatureElementBytes = 24;

// A growing buffer that stores numbers with the low byte first, as the format wants, whatever the
// host does.
class Bytes {
 public:
  uint32_t Size() const { return static_cast<uint32_t>(data_.size()); }
  void U32(uint32_t value) {
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  void U16(uint16_t value) {
    data_.push_back(static_cast<uint8_t>(value));
    data_.push_back(static_cast<uint8_t>(value >> 8));
  }
  void U8(uint8_t value) { data_.push_back(value); }
  // Appends raw characters without a terminator, for four-letter codes; String adds the zero that
  // names need.
  void Text(const char* text, uint32_t length) { data_.insert(data_.end(), text, text + length); }
  void String(const std::string& text) {
    data_.insert(data_.end(), text.begin(), text.end());
    data_.push_back(0);
  }
  void Align4() {
    while (data_.size() % 4 != 0) data_.push_back(0);
  }
  void Patch(uint32_t at, uint32_t value) { std::memcpy(data_.data() + at, &value, 4); }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  std::vector<uint8_t> data_;
};

// Goes into the upper half of the version word in RDEF. Pixel and vertex have the old Direct3D
// markers; the other stages have their two letters in ASCII, such as 0x4853 for "HS".
uint32_t ProgramType(Stage stage) {
  switch (stage) {
    case Stage::Pixel: return 0xFFFF;
    case Stage::Vertex: return 0xFFFE;
    case Stage::Hull: return 0x4853;
    case Stage::Domain: return 0x4453;
    case Stage::Compute: return 0x4353;
  }
  return 0xFFFF;
}

// One resource binding record with its fields in file order, except that the name becomes an
// offset when it is written.
struct Binding {
  std::string name;
  uint32_t type;
  uint32_t returnType;
  uint32_t dimension;
  uint32_t samples;
  uint32_t bindPoint;
  uint32_t bindCount;
  uint32_t flags;
};

// Only the name, register and count come from the description. The rest is fixed for each kind, so
// all textures, for instance, are described alike.
Binding MakeBinding(const Resource& resource) {
  switch (resource.kind) {
    case ResourceKind::Texture: return {resource.name, 2, 5, 4, 0xFFFFFFFFu, resource.bindPoint, resource.bindCount, 0xC};
    case ResourceKind::Sampler: return {resource.name, 3, 0, 0, 0, resource.bindPoint, resource.bindCount, 0};
    case ResourceKind::UnorderedAccess: return {resource.name, 4, 5, 4, 0, resource.bindPoint, resource.bindCount, 0xC};
    case ResourceKind::Structured: return {resource.name, 5, 6, 1, 16, resource.bindPoint, resource.bindCount, 0};
    case ResourceKind::ByteAddress: return {resource.name, 7, 6, 1, 0, resource.bindPoint, resource.bindCount, 0};
  }
  return {};
}

// Lays the chunk out as header, bindings, buffers, variables, types and strings. The counts fix
// where each table starts, so the offsets are known before any record is written.
std::vector<uint8_t> WriteRdef(const ShaderDescription& shader, Damage damage) {
  std::vector<Binding> bindings;
  for (const Resource& resource : shader.resources) bindings.push_back(MakeBinding(resource));
  for (const ConstantBuffer& buffer : shader.constantBuffers) {
    // A buffer that is not listed gets no binding but still has its buffer record. Listed ones
    // follow all resources, and the name lookup below relies on that order.
    if (buffer.listed) bindings.push_back({buffer.name, 0, 0, 0, 0, buffer.bindPoint, 1, 0});
  }
  uint32_t variableCount = 0;
  for (const ConstantBuffer& buffer : shader.constantBuffers) variableCount += static_cast<uint32_t>(buffer.variables.size());

  const uint32_t bindOffset = kRdefHeaderBytes;
  // With one texture and one listed buffer of two variables there are 2 bindings, so the buffers
  // start at 60 + 64 = 124, the variables at 148, the types at 228 and the strings at 300.
  const uint32_t cbOffset = bindOffset + kBindingBytes * static_cast<uint32_t>(bindings.size());
  const uint32_t variablesOffset = cbOffset + kConstantBufferBytes * static_cast<uint32_t>(shader.constantBuffers.size());
  const uint32_t typesOffset = variablesOffset + kVariableBytes * variableCount;
  uint32_t stringsOffset = typesOffset + kTypeBytes * variableCount;

  // Strings first, so that every record can point at its name.
  Bytes strings;
  // Returns the offset of the text from the start of the chunk. It holds only because
  // stringsOffset is already final.
  auto addString = [&strings, stringsOffset](const std::string& text) {
    const uint32_t at = stringsOffset + strings.Size();
    strings.String(text);
    return at;
  };
  const uint32_t creator = addString("dxbc_writer");
  std::vector<uint32_t> bindingNames;
  for (const Binding& binding : bindings) bindingNames.push_back(addString(binding.name));
  // A listed buffer shares its binding's name; an unlisted one has its own.
  std::vector<uint32_t> bufferNames;
  // The first listed buffer sits right behind the resources in the bindings; each further one
  // takes the next name.
  size_t listedIndex = shader.resources.size();
  for (const ConstantBuffer& buffer : shader.constantBuffers) {
    bufferNames.push_back(buffer.listed ? bindingNames[listedIndex++] : addString(buffer.name));
  }
  std::vector<uint32_t> variableNames;
  std::vector<uint32_t> typeNames;
  for (const ConstantBuffer& buffer : shader.constantBuffers) {
    for (const Variable& variable : buffer.variables) {
      // Names are collected in one flat list across all buffers. The loops that write variables
      // and types must visit them in the same order, since they share its index.
      variableNames.push_back(addString(variable.name));
      // Every variable is described as a float or a float vector, judged by its size: 4 bytes give
      // "float", 12 give "float3".
      typeNames.push_back(addString(variable.size <= 4 ? "float" : "float" + std::to_string(variable.size / 4)));
    }
  }
  // Padding keeps the chunk size a multiple of 4, so the chunks behind it stay aligned in the
  // container.
  strings.Align4();
  // Needed before the records are written, as the damages use it to form offsets that surely lie
  // past the end of the chunk.
  const uint32_t chunkSize = stringsOffset + strings.Size();

  Bytes out;
  out.U32(damage == Damage::RdefCountTooLarge ? 0x10000u : static_cast<uint32_t>(shader.constantBuffers.size()));
  out.U32(damage == Damage::RdefOffsetOutside ? chunkSize + 64 : cbOffset);
  out.U32(static_cast<uint32_t>(bindings.size()));
  out.U32(bindOffset);
  // The stage above, shader model 5.0 below: a vertex shader gives 0xFFFE0500.
  out.U32(ProgramType(shader.stage) << 16 | 0x0500);
  out.U32(0x100);  // flags: no preshader
  out.U32(creator);
  out.Text("RD11", 4);
  for (uint32_t value : {kRdefHeaderBytes, kConstantBufferBytes, kBindingBytes, kVariableBytes, kTypeBytes, 12u, 0u}) {
    out.U32(value);
  }
  for (size_t i = 0; i < bindings.size(); ++i) {
    const Binding& binding = bindings[i];
    // Only the last binding is broken, so a reader gets through the earlier ones first. A shader
    // without bindings is left intact by this damage.
    const bool broken = damage == Damage::RdefNameOutside && i + 1 == bindings.size();
    out.U32(broken ? chunkSize + 100 : bindingNames[i]);
    for (uint32_t value : {binding.type, binding.returnType, binding.dimension, binding.samples, binding.bindPoint,
                           binding.bindCount, binding.flags}) {
      out.U32(value);
    }
  }
  uint32_t variableIndex = 0;
  for (const ConstantBuffer& buffer : shader.constantBuffers) {
    // The index comes from the element's address, which works only while the loop takes a
    // reference into the vector and not a copy.
    out.U32(bufferNames[&buffer - shader.constantBuffers.data()]);
    out.U32(static_cast<uint32_t>(buffer.variables.size()));
    // The variables of all buffers form one table, and each buffer points at its own part. After a
    // buffer with 2 variables, the next starts 80 bytes in.
    out.U32(damage == Damage::RdefVariablesOutside ? chunkSize + 8
                                                   : variablesOffset + kVariableBytes * variableIndex);
    out.U32(buffer.size);
    out.U32(0);  // flags
    out.U32(0);  // a constant buffer, not a texture buffer
    variableIndex += static_cast<uint32_t>(buffer.variables.size());
  }
  variableIndex = 0;
  for (const ConstantBuffer& buffer : shader.constantBuffers) {
    for (const Variable& variable : buffer.variables) {
      out.U32(variableNames[variableIndex]);
      out.U32(variable.offset);
      out.U32(variable.size);
      out.U32(2);  // used
      // Each variable has a type record of its own at the same index; equal types are not shared.
      out.U32(typesOffset + kTypeBytes * variableIndex);
      out.U32(0);            // no default value
      out.U32(0xFFFFFFFFu);  // no texture
      out.U32(0);
      out.U32(0xFFFFFFFFu);  // no sampler
      out.U32(0);
      ++variableIndex;
    }
  }
  variableIndex = 0;
  for (const ConstantBuffer& buffer : shader.constantBuffers) {
    for (const Variable& variable : buffer.variables) {
      // Must follow the same rule as the type name above: 16 bytes give 4 columns, and 4 bytes or
      // fewer a scalar.
      const uint16_t columns = static_cast<uint16_t>(variable.size <= 4 ? 1 : variable.size / 4);
      out.U16(columns == 1 ? 0 : 1);  // scalar or vector
      out.U16(3);                     // float
      out.U16(1);
      out.U16(columns);
      out.U16(0);
      out.U16(0);
      out.U32(0);
      for (int i = 0; i < 4; ++i) out.U32(0);
      out.U32(typeNames[variableIndex]);
      ++variableIndex;
    }
  }
  // The strings land at stringsOffset only if the tables before them came out at exactly their
  // computed length.
  std::vector<uint8_t> data = out.Data();
  data.insert(data.end(), strings.Data().begin(), strings.Data().end());
  return data;
}

// Serves both signatures: a header of 8 bytes, the element records, then the names. The damages
// apply to the input signature alone, so the output one stays readable.
std::vector<uint8_t> WriteSignature(const std::vector<SignatureElement>& elements, Damage damage, bool input) {
  const uint32_t count = static_cast<uint32_t>(elements.size());
  const uint32_t namesOffset = 8 + kSignatureElementBytes * count;
  Bytes names;
  std::vector<uint32_t> nameOffsets;
  for (const SignatureElement& element : elements) {
    nameOffsets.push_back(namesOffset + names.Size());
    names.String(element.semantic);
  }
  names.Align4();
  const uint32_t chunkSize = namesOffset + names.Size();
  Bytes out;
  out.U32(input && damage == Damage::IsgnCountTooLarge ? 200u : count);
  out.U32(8);
  for (uint32_t i = 0; i < count; ++i) {
    const SignatureElement& element = elements[i];
    // One bit for each component from the lowest up: 3 components give 7. More than 4 are treated
    // as 4.
    const uint8_t mask = static_cast<uint8_t>((1u << (element.components > 4 ? 4 : element.components)) - 1);
    // The name and register damages hit the first element, so they change nothing in a shader
    // without inputs; the count damage works even then.
    out.U32(input && damage == Damage::IsgnNameOutside && i == 0 ? chunkSize + 40 : nameOffsets[i]);
    out.U32(element.index);
    out.U32(element.systemValue);
    out.U32(static_cast<uint32_t>(element.type));
    out.U32(input && damage == Damage::IsgnRegisterTooLarge && i == 0 ? 40u : element.reg);
    out.U8(mask);
    // The second mask means different things. For an input it tells which components are read,
    // here all that exist; for an output, which are never written, so a mask of 7 gives 8.
    out.U8(input ? mask : static_cast<uint8_t>(0x0F & ~mask));
    out.U8(0);
    out.U8(0);
  }
  std::vector<uint8_t> data = out.Data();
  data.insert(data.end(), names.Data().begin(), names.Data().end());
  return data;
}

const char* StageName(Stage stage) {
  switch (stage) {
    case Stage::Vertex: return "vs";
    case Stage::Hull: return "hs";
    case Stage::Domain: return "ds";
    case Stage::Pixel: return "ps";
    case Stage::Compute: return "cs";
  }
  return "ps";
}

// Uses StageName for the spelling, so reading and writing agree. A new stage has to be added to
// this list as well.
bool ParseStage(const std::string& text, Stage* stage) {
  for (Stage candidate : {Stage::Vertex, Stage::Hull, Stage::Domain, Stage::Pixel, Stage::Compute}) {
    if (text == StageName(candidate)) {
      *stage = candidate;
      return true;
    }
  }
  return false;
}

bool ParseNumber(const std::string& text, uint32_t* value) {
  // Nine digits reach at most 999999999, so the sum below cannot overflow 32 bits. Longer text is
  // refused even where its value would fit.
  if (text.empty() || text.size() > 9) return false;
  uint32_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + static_cast<uint32_t>(c - '0');
  }
  *value = result;
  return true;
}

// The first word is the keyword, so "input POSITION 0 float 3 0" has six words; a seventh gives
// the system value. On failure the element may be partly filled, and the caller drops it.
bool ParseElement(const std::vector<std::string>& words, SignatureElement* element) {
  if (words.size() != 6 && words.size() != 7) return false;
  element->semantic = words[1];
  if (words[3] == "float") {
    element->type = ComponentType::Float;
  } else if (words[3] == "uint") {
    element->type = ComponentType::Uint;
  } else if (words[3] == "sint") {
    element->type = ComponentType::Sint;
  } else {
    return false;
  }
  element->systemValue = 0;
  return ParseNumber(words[2], &element->index) && ParseNumber(words[4], &element->components) &&
         element->components >= 1 && element->components <= 4 && ParseNumber(words[5], &element->reg) &&
         (words.size() == 6 || ParseNumber(words[6], &element->systemValue));
}

bool ParseResource(const std::vector<std::string>& words, Resource* resource) {
  if (words.size() != 4 && words.size() != 5) return false;
  resource->name = words[1];
  const std::string& kind = words[2];
  if (kind == "texture") {
    resource->kind = ResourceKind::Texture;
  } else if (kind == "sampler") {
    resource->kind = ResourceKind::Sampler;
  } else if (kind == "uav") {
    resource->kind = ResourceKind::UnorderedAccess;
  } else if (kind == "structured") {
    resource->kind = ResourceKind::Structured;
  } else if (kind == "byteaddress") {
    resource->kind = ResourceKind::ByteAddress;
  } else {
    return false;
  }
  // The count when the line ends after the register; a fifth word replaces it.
  resource->bindCount = 1;
  return ParseNumber(words[3], &resource->bindPoint) && (words.size() == 4 || ParseNumber(words[4], &resource->bindCount));
}

// The word a material's defines start with for a stage; null for compute, which has no variants.
const char* CompileWord(Stage stage) {
  switch (stage) {
    case Stage::Vertex: return "COMPILE_VS";
    case Stage::Hull: return "COMPILE_HS";
    case Stage::Domain: return "COMPILE_DS";
    case Stage::Pixel: return "COMPILE_PS";
    case Stage::Compute: return nullptr;
  }
  return nullptr;
}

// The words of a "variant" line as the material runs them together: a switch with a value,
// written NAME=VALUE, becomes "NAME VALUE". False for a word that is not a define.
bool VariantDefines(const std::vector<std::string>& words, Stage stage, std::string* defines) {
  *defines = CompileWord(stage);
  // The words are joined without a separator: for a pixel shader, "variant FOG LIGHTS=3" becomes
  // "COMPILE_PSFOGLIGHTS 3". A bare "variant" leaves just the stage word.
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const size_t equals = word.find('=');
    if (equals == 0) return false;
    if (equals == std::string::npos) {
      *defines += word;
      continue;
    }
    const std::string value = word.substr(equals + 1);
    // The position where the digits begin, 1 after a minus sign. A value of that very length has
    // no digits, which refuses both "A=" and "A=-".
    const size_t digits = !value.empty() && value[0] == '-' ? 1 : 0;
    // Eleven characters are enough for "-2147483648". Only the length is limited, not the numeric
    // range.
    if (value.size() == digits || value.size() > 11 ||
        value.find_first_not_of("0123456789", digits) != std::string::npos) {
      return false;
    }
    *defines += word.substr(0, equals) + " " + value;
  }
  return true;
}

// The longest define string a material builds (its buffer holds 1024 bytes with the terminator).
constexpr size_t kMaxDefines = 1023;

}  // namespace

// The hash covers the joined string, so the order of the defines matters. It is padded to 8
// lower-case digits: a key of 0x1A2B gives the suffix "#00001a2b".
std::string VariantName(const std::string& shader, const std::string& defines) {
  const uint32_t key = vrx::NameHash(defines.c_str(), static_cast<uint32_t>(defines.size()));
  char hex[16];
  std::snprintf(hex, sizeof hex, "#%08x", key);
  return shader + hex;
}

// Writes the header, the table of chunk offsets, then each chunk behind its code and size. The
// shader's name is not stored, so variants of one block produce identical bytes.
std::vector<uint8_t> WriteContainer(const ShaderDescription& shader, Damage damage) {
  struct Chunk {
    const char* fourCC;
    std::vector<uint8_t> data;
  };
  std::vector<Chunk> chunks;
  // The order matters to the damages below, which take the first table entry to be RDEF and the
  // second to be ISGN.
  chunks.push_back({"RDEF", WriteRdef(shader, damage)});
  chunks.push_back({"ISGN", WriteSignature(shader.inputs, damage, true)});
  chunks.push_back({"OSGN", WriteSignature(shader.outputs, damage, false)});
  chunks.push_back({"SHEX", {}});
  chunks.push_back({"STAT", {}});

  // The fixed part of 32 bytes and one offset per chunk, 52 bytes for these five. The first chunk
  // starts there.
  const uint32_t headerBytes = 32 + 4 * static_cast<uint32_t>(chunks.size());
  Bytes out;
  out.Text(damage == Damage::BadMagic ? "DXBX" : "DXBC", 4);
  for (int i = 0; i < 4; ++i) out.U32(0);  // checksum: nothing here validates it
  out.U32(1);
  const uint32_t sizeField = out.Size();
  // A placeholder: the total is known only when all chunks are written, and is filled in near the
  // end.
  out.U32(0);
  out.U32(static_cast<uint32_t>(chunks.size()));
  uint32_t offset = headerBytes;
  for (const Chunk& chunk : chunks) {
    out.U32(offset);
    // The 8 bytes are the chunk's code and size. With no resources, buffers or signature elements,
    // RDEF holds 72 bytes, so ISGN starts at 52 + 80 = 132.
    offset += 8 + static_cast<uint32_t>(chunk.data.size());
  }
  for (const Chunk& chunk : chunks) {
    out.Text(chunk.fourCC, 4);
    out.U32(static_cast<uint32_t>(chunk.data.size()));
    for (uint8_t byte : chunk.data) out.U8(byte);
  }
  uint32_t total = out.Size();
  std::vector<uint8_t> bytes = out.Data();
  // Only damages to the container itself are made here. Those inside RDEF and the signatures are
  // already in the chunk data, and the bad magic is already written.
  switch (damage) {
    case Damage::TotalSizeMismatch: total += 4; break;
    case Damage::ChunkOffsetOutside: {
      const uint32_t outside = total + 16;
      std::memcpy(bytes.data() + 32 + 4, &outside, 4);
      break;
    }
    case Damage::ChunkSizeOutside: {
      uint32_t rdefOffset;
      std::memcpy(&rdefOffset, bytes.data() + 32, 4);
      // The size of the whole file, used as the size of a chunk that starts after the header,
      // always runs past the end.
      const uint32_t huge = total;
      std::memcpy(bytes.data() + rdefOffset + 4, &huge, 4);
      break;
    }
    default: break;
  }
  std::memcpy(bytes.data() + sizeField, &total, 4);
  // Done after the size field is set, so the file still claims its full length. The 12 bytes take
  // away the empty STAT chunk and half of the header of SHEX.
  if (damage == Damage::Truncated && bytes.size() >= 12) bytes.erase(bytes.end() - 12, bytes.end());
  return bytes;
}

// Stops at the first bad line. The result is filled only after the whole text has been read, so it
// stays empty on failure. The error pointer may be null.
bool ParseDescriptions(const std::string& text, std::vector<ShaderDescription>* shaders, std::string* error) {
  shaders->clear();
  // Each block with the define strings of its variants, expanded once every line is read.
  std::vector<ShaderDescription> blocks;
  // Runs parallel to the blocks: both grow together on a "shader" line, so one index fits both.
  std::vector<std::vector<std::string>> variants;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [error, &number](const std::string& why) {
    if (error != nullptr) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    // Counted before blank lines are skipped, so that messages give the line number an editor
    // shows.
    ++number;
    const std::vector<std::string> words = LineWords(line);
    if (words.empty()) continue;
    const std::string& keyword = words[0];
    if (keyword == "shader") {
      ShaderDescription shader;
      if (words.size() != 3 || !ParseStage(words[2], &shader.stage)) return fail("expected: shader <name> <stage>");
      shader.name = words[1];
      blocks.push_back(shader);
      variants.emplace_back();
      continue;
    }
    if (blocks.empty()) return fail("\"" + keyword + "\" outside a shader block");
    // Fetched again for each line, because adding a block can move the earlier ones in memory.
    ShaderDescription& shader = blocks.back();
    if (keyword == "variant") {
      std::string defines;
      // Has to come before VariantDefines, which puts the stage's word into a string; for compute
      // that word is a null pointer.
      if (shader.stage == Stage::Compute) return fail("a compute shader has no material variants");
      if (!VariantDefines(words, shader.stage, &defines)) return fail("expected: variant [define or NAME=integer]...");
      if (defines.size() > kMaxDefines) return fail("the variant's defines run past 1023 characters");
      std::vector<std::string>& listed = variants.back();
      // Compares the joined strings, since equal ones would get the same name. "variant A B" and
      // "variant AB" therefore count as the same.
      if (std::find(listed.begin(), listed.end(), defines) != listed.end()) return fail("variant listed twice");
      listed.push_back(defines);
    } else if (keyword == "input" || keyword == "output") {
      SignatureElement element;
      if (!ParseElement(words, &element)) {
        return fail("expected: " + keyword + " <semantic> <index> <type> <components> <register> [system value]");
      }
      (keyword == "input" ? shader.inputs : shader.outputs).push_back(element);
    } else if (keyword == "resource") {
      Resource resource;
      if (!ParseResource(words, &resource)) return fail("expected: resource <name> <kind> <register> [count]");
      shader.resources.push_back(resource);
    } else if (keyword == "cbuffer") {
      ConstantBuffer buffer;
      if (words.size() != 4 || !ParseNumber(words[2], &buffer.bindPoint) || !ParseNumber(words[3], &buffer.size)) {
        return fail("expected: cbuffer <name> <register> <bytes>");
      }
      buffer.name = words[1];
      shader.constantBuffers.push_back(buffer);
    } else if (keyword == "variable") {
      Variable variable;
      // A variable belongs to the cbuffer line most recently read in the same block, so the order
      // of the lines matters.
      if (shader.constantBuffers.empty()) return fail("variable outside a cbuffer");
      if (words.size() != 4 || !ParseNumber(words[2], &variable.offset) || !ParseNumber(words[3], &variable.size)) {
        return fail("expected: variable <name> <offset> <bytes>");
      }
      variable.name = words[1];
      shader.constantBuffers.back().variables.push_back(variable);
    } else {
      return fail("unknown keyword \"" + keyword + "\"");
    }
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    // A block without variants keeps its plain name. With variants only the hashed names come out,
    // one copy each, and the plain name is not among them.
    if (variants[i].empty()) {
      shaders->push_back(blocks[i]);
      continue;
    }
    for (const std::string& defines : variants[i]) {
      shaders->push_back(blocks[i]);
      shaders->back().name = VariantName(blocks[i].name, defines);
    }
  }
  return true;
}

// The given header has to supply BuiltinShader and extern declarations of the table and its count:
// a const at namespace scope is otherwise private to the generated file.
std::string WriteSource(const std::vector<ShaderDescription>& shaders, const std::string& header,
                        const std::string& nameSpace, const std::string& origin) {
  std::string out;
  out += "// Generated by dxbc_writer from " + origin + "; edit the description, not this file.\n";
  out += "#include \"" + header + "\"\n\n";
  out += "namespace " + nameSpace + " {\nnamespace {\n\n";
  for (size_t i = 0; i < shaders.size(); ++i) {
    const std::vector<uint8_t> bytes = WriteContainer(shaders[i]);
    out += "const uint8_t kCode" + std::to_string(i) + "[] = {";
    for (size_t b = 0; b < bytes.size(); ++b) {
      char text[16];
      // Sixteen bytes to a row: the index decides between a line break with indent and a single
      // space.
      std::snprintf(text, sizeof text, "%s0x%02X", b % 16 == 0 ? "\n    " : " ", bytes[b]);
      out += text;
      if (b + 1 < bytes.size()) out += ",";
    }
    out += "\n};\n\n";
  }
  out += "}  // namespace\n\nconst BuiltinShader kBuiltinShaders[] = {\n";
  // A second pass in the same order, so that entry i names the array kCode of the same number. The
  // arrays must stand before the table, which takes their sizeof.
  for (size_t i = 0; i < shaders.size(); ++i) {
    out += "    {\"" + shaders[i].name + "\", kCode" + std::to_string(i) + ", sizeof kCode" + std::to_string(i) + "},\n";
  }
  out += "};\n\nconst uint32_t kBuiltinShaderCount = " + std::to_string(shaders.size()) + ";\n\n";
  out += "}  // namespace " + nameSpace + "\n";
  return out;
}

}  // namespace tools::dxbc
