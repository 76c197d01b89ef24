// Writes DXBC shader containers from a short description: the resource-definition chunk
// ("RDEF": constant buffers, their variables and the bound resources) and the input and output
// signatures ("ISGN", "OSGN"), with empty code and statistics chunks. No shader compiler exists
// on this platform and nothing executes shaders; these containers carry what the engine reads
// of compiled shaders. It can also make broken containers, for the readers' error paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::dxbc {

enum class Stage { Vertex, Hull, Domain, Pixel, Compute };
enum class ComponentType : uint32_t { Uint = 1, Sint = 2, Float = 3 };

struct Variable {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
};

struct ConstantBuffer {
  std::string name;
  uint32_t bindPoint = 0;
  uint32_t size = 0;
  std::vector<Variable> variables;
  bool listed = true;  // also listed as a bound resource (as compilers write them)
};

enum class ResourceKind { Texture, Sampler, UnorderedAccess, Structured, ByteAddress };

struct Resource {
  std::string name;
  ResourceKind kind = ResourceKind::Texture;
  uint32_t bindPoint = 0;
  uint32_t bindCount = 1;
};

struct SignatureElement {
  std::string semantic;
  uint32_t index = 0;
  ComponentType type = ComponentType::Float;
  uint32_t components = 4;  // 1 to 4
  uint32_t reg = 0;
  uint32_t systemValue = 0;  // 0 for application inputs
};

struct ShaderDescription {
  std::string name;  // the file name without ".fxo"; a material variant's is "<shader>#<key>"
  Stage stage = Stage::Pixel;
  std::vector<ConstantBuffer> constantBuffers;  // each also listed as a bound resource unless not `listed`
  std::vector<Resource> resources;
  std::vector<SignatureElement> inputs;
  std::vector<SignatureElement> outputs;
};

// Ways to break a container, each one fault a reader must refuse or survive.
enum class Damage {
  None,
  BadMagic,              // not "DXBC"
  TotalSizeMismatch,     // the header's size field disagrees with the bytes
  Truncated,             // the last chunk cut short, sizes left as written
  ChunkOffsetOutside,    // a chunk table entry beyond the end
  ChunkSizeOutside,      // a chunk whose size runs past the end
  RdefCountTooLarge,     // more constant buffers than the chunk holds
  RdefOffsetOutside,     // the constant-buffer table beyond the chunk
  RdefNameOutside,       // a name offset beyond the chunk
  RdefVariablesOutside,  // a variable table beyond the chunk
  IsgnCountTooLarge,     // more input elements than the chunk holds
  IsgnNameOutside,       // an input name offset beyond the chunk
  IsgnRegisterTooLarge,  // an input register of 40
};

std::vector<uint8_t> WriteContainer(const ShaderDescription& shader, Damage damage = Damage::None);

// The name a material looks a shader variant up by: the shader's name, '#' and eight lower-case
// hexadecimal digits of the key of the defines (the stage word, then the words of the variant,
// run together; the name hash seeded with the string's length).
std::string VariantName(const std::string& shader, const std::string& defines);

// Reads descriptions in the text form (one "shader" block per shader; see the engine's
// render_device_shaders.txt). A block with "variant" lines stands for one container per variant,
// each with the block's reflection and named by VariantName. False with a message naming the line
// on an error.
bool ParseDescriptions(const std::string& text, std::vector<ShaderDescription>* shaders, std::string* error);

// A C++ source defining `kBuiltinShaders` (name, code, size) and `kBuiltinShaderCount` in
// `nameSpace`, including `header` for their declarations.
std::string WriteSource(const std::vector<ShaderDescription>& shaders, const std::string& header,
                        const std::string& nameSpace, const std::string& origin);

}  // namespace tools::dxbc
