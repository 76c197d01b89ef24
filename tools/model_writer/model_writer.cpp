#include "tools/model_writer/model_writer.h"

#include "tools/model_writer/model_writer_bytes.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include "tools/tool_text.h"

namespace tools::model {
namespace {

constexpr size_t kNoMark = std::numeric_limits<size_t>::max();

// Where the fields a damage changes were written.
struct Marks {
  size_t textureCount = kNoMark;
  size_t paramCount = kNoMark;
  size_t switchCount = kNoMark;
  size_t texcoordCount = kNoMark;
  size_t colorCount = kNoMark;
  size_t partBlockSize = kNoMark;
  size_t partCount = kNoMark;
  size_t streamCount = kNoMark;
  size_t streamSize = kNoMark;
  size_t jointCount = kNoMark;
  size_t boundsBlockSize = kNoMark;
  size_t triangleCount = kNoMark;
  size_t nodeCount = kNoMark;
  size_t item = kNoMark;
  size_t nodeLeft = kNoMark;
};

using Writer = ByteWriter;

uint32_t ValueSize(uint32_t type) {
  switch (type) {
    case 0: case 1: case 4: return 4;
    case 2: case 5: return 8;
    case 3: case 6: return 12;
    case 7: return 16;
    case 8: return 64;
    default: return 0;
  }
}

void WriteCollisionInto(Writer& out, const MeshRecord& mesh, Marks* marks) {
  marks->triangleCount = out.U32(static_cast<uint32_t>(mesh.triangles.size()));
  for (const CollisionTriangle& triangle : mesh.triangles) out.Floats(triangle.values, 16);
  marks->nodeCount = out.U32(static_cast<uint32_t>(mesh.nodes.size()));
  for (const CollisionNode& node : mesh.nodes) {
    out.Floats(node.minimum, 3);
    out.Floats(node.maximum, 3);
    const size_t left = out.I32(node.left);
    if (marks->nodeLeft == kNoMark) marks->nodeLeft = left;
    out.I32(node.right);
    out.U32(static_cast<uint32_t>(node.items.size()));
    for (uint32_t item : node.items) {
      const size_t at = out.U32(item);
      if (marks->item == kNoMark) marks->item = at;
    }
  }
}

// Applies the damage to a written record; a record without the field stays whole.
std::vector<uint8_t> Damaged(Writer& out, const Marks& marks, Damage damage, uint32_t triangles) {
  auto patch = [&out](size_t at, uint32_t value) {
    if (at != kNoMark) out.Patch(at, value);
  };
  const uint32_t beyond = static_cast<uint32_t>(out.bytes.size()) + 64;
  switch (damage) {
    case Damage::None: break;
    case Damage::Truncated: out.bytes.resize(out.bytes.size() > 4 ? out.bytes.size() - 4 : 0); break;
    case Damage::NameOutside: {
      const size_t length = out.bytes.empty() ? 0 : out.bytes[0];
      out.bytes.resize(1 + length);
      out.bytes[0] = 255;
      break;
    }
    case Damage::TextureCountOutside: patch(marks.textureCount, kCountOutside); break;
    case Damage::ParamCountOutside: patch(marks.paramCount, kCountOutside); break;
    case Damage::SwitchCountOutside: patch(marks.switchCount, kCountOutside); break;
    case Damage::TexcoordCountOutside: patch(marks.texcoordCount, kCountOutside); break;
    case Damage::ColorCountOutside: patch(marks.colorCount, kCountOutside); break;
    case Damage::PartBlockSizeOutside: patch(marks.partBlockSize, beyond); break;
    case Damage::PartCountOutside: patch(marks.partCount, kCountOutside); break;
    case Damage::StreamCountOutside: patch(marks.streamCount, kCountOutside); break;
    case Damage::StreamSizeOutside: patch(marks.streamSize, beyond); break;
    case Damage::JointCountOutside: patch(marks.jointCount, kCountOutside); break;
    case Damage::BoundsBlockSizeOutside: patch(marks.boundsBlockSize, beyond); break;
    case Damage::TriangleCountOutside: patch(marks.triangleCount, kCountOutside); break;
    case Damage::NodeCountOutside: patch(marks.nodeCount, kCountOutside); break;
    case Damage::ItemOutside: patch(marks.item, triangles); break;
    case Damage::ChildBeforeParent: patch(marks.nodeLeft, 0); break;
  }
  return out.bytes;
}

}  // namespace

std::vector<Damage> AllDamages() {
  return {Damage::None,
          Damage::Truncated,
          Damage::NameOutside,
          Damage::TextureCountOutside,
          Damage::ParamCountOutside,
          Damage::SwitchCountOutside,
          Damage::TexcoordCountOutside,
          Damage::ColorCountOutside,
          Damage::PartBlockSizeOutside,
          Damage::PartCountOutside,
          Damage::StreamCountOutside,
          Damage::StreamSizeOutside,
          Damage::JointCountOutside,
          Damage::BoundsBlockSizeOutside,
          Damage::TriangleCountOutside,
          Damage::NodeCountOutside,
          Damage::ItemOutside,
          Damage::ChildBeforeParent};
}

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::None: return "none";
    case Damage::Truncated: return "truncated";
    case Damage::NameOutside: return "name-outside";
    case Damage::TextureCountOutside: return "texture-count-outside";
    case Damage::ParamCountOutside: return "param-count-outside";
    case Damage::SwitchCountOutside: return "switch-count-outside";
    case Damage::TexcoordCountOutside: return "texcoord-count-outside";
    case Damage::ColorCountOutside: return "color-count-outside";
    case Damage::PartBlockSizeOutside: return "part-block-size-outside";
    case Damage::PartCountOutside: return "part-count-outside";
    case Damage::StreamCountOutside: return "stream-count-outside";
    case Damage::StreamSizeOutside: return "stream-size-outside";
    case Damage::JointCountOutside: return "joint-count-outside";
    case Damage::BoundsBlockSizeOutside: return "bounds-block-size-outside";
    case Damage::TriangleCountOutside: return "triangle-count-outside";
    case Damage::NodeCountOutside: return "node-count-outside";
    case Damage::ItemOutside: return "item-outside";
    case Damage::ChildBeforeParent: return "child-before-parent";
  }
  return "?";
}

std::vector<uint8_t> WriteMaterial(const MaterialRecord& material, uint32_t version, Damage damage) {
  Writer out;
  Marks marks;
  out.String(material.name);
  out.String(material.shader);
  out.String(material.technique);
  marks.textureCount = out.U32(static_cast<uint32_t>(material.textures.size()));
  for (const TextureRecord& texture : material.textures) {
    out.String(texture.file);
    out.U32(texture.slot);
    if (version >= 2) out.I32(texture.valueA);
    out.U32(texture.addressU);
    out.U32(texture.addressV);
    if (version >= 2) out.U32(texture.valueB);
  }
  marks.paramCount = out.U32(static_cast<uint32_t>(material.params.size()));
  for (const ParamRecord& param : material.params) {
    out.String(param.name);
    out.U32(param.type);
    const uint32_t size = ValueSize(param.type);
    for (uint32_t i = 0; i < size / 4; ++i) out.F32(i < param.values.size() ? param.values[i] : 0.0f);
  }
  marks.switchCount = out.U32(static_cast<uint32_t>(material.switches.size()));
  for (const SwitchRecord& entry : material.switches) {
    out.String(entry.name);
    out.I32(entry.value);
  }
  marks.texcoordCount = out.U32(static_cast<uint32_t>(material.texcoordSets.size()));
  out.Append(material.texcoordSets);
  marks.colorCount = out.U32(static_cast<uint32_t>(material.colorSets.size()));
  out.Append(material.colorSets);
  out.U32(material.blendMode);
  out.U32(material.cullMode);
  out.U32(material.renderFlags);
  out.F32(material.sortBias);
  out.U32(material.flags2);
  return Damaged(out, marks, damage, 0);
}

std::vector<uint8_t> WriteCollision(const MeshRecord& mesh) {
  Writer out;
  Marks marks;
  WriteCollisionInto(out, mesh, &marks);
  return out.bytes;
}

std::vector<uint8_t> WriteMesh(const MeshRecord& mesh, uint32_t version, Damage damage) {
  Writer out;
  Marks marks;
  out.String(mesh.name);
  marks.partBlockSize = out.U32(0);
  const size_t partsStart = out.Mark();
  marks.partCount = out.U32(static_cast<uint32_t>(mesh.parts.size()));
  for (const PartRecord& part : mesh.parts) {
    out.U32(part.material);
    if (version < 2) {
      const size_t streamCount = out.U32(static_cast<uint32_t>(part.streams.size()));
      if (marks.streamCount == kNoMark) marks.streamCount = streamCount;
      for (const StreamRecord& stream : part.streams) {
        out.U32(stream.kind);
        const size_t size = out.U32(static_cast<uint32_t>(stream.data.size()));
        if (marks.streamSize == kNoMark) marks.streamSize = size;
        out.U32(stream.stride);
        out.Append(stream.data);
      }
    } else {
      out.I32(part.indexCount);
      out.U32(part.layoutFlags);
    }
  }
  marks.jointCount = out.U32(static_cast<uint32_t>(mesh.joints.size()));
  for (const JointRecord& joint : mesh.joints) {
    out.String(joint.name);
    out.Floats(joint.bind, 16);
  }
  out.Patch(marks.partBlockSize, static_cast<uint32_t>(out.Mark() - partsStart));

  if (version >= 1) marks.boundsBlockSize = out.U32(0);
  const size_t boundsStart = out.Mark();
  out.Floats(mesh.boundsMin, 3);
  out.F32(0.0f);
  out.Floats(mesh.boundsMax, 3);
  out.F32(0.0f);
  if (mesh.collisionBlock.empty()) {
    WriteCollisionInto(out, mesh, &marks);
  } else {
    out.Append(mesh.collisionBlock);
  }
  out.U32(mesh.collisionFlags);
  if (version >= 1) out.Patch(marks.boundsBlockSize, static_cast<uint32_t>(out.Mark() - boundsStart));
  return Damaged(out, marks, damage, static_cast<uint32_t>(mesh.triangles.size()));
}

std::vector<uint8_t> WriteMaterialChunk(const std::vector<MaterialRecord>& materials, uint32_t version,
                                        Damage damage) {
  Writer out;
  out.U32(static_cast<uint32_t>(materials.size()));
  for (const MaterialRecord& material : materials) out.Append(WriteMaterial(material, version, damage));
  return out.bytes;
}

std::vector<uint8_t> WriteMeshChunk(const std::vector<MeshRecord>& meshes, uint32_t version, Damage damage) {
  Writer out;
  out.U32(static_cast<uint32_t>(meshes.size()));
  for (const MeshRecord& mesh : meshes) out.Append(WriteMesh(mesh, version, damage));
  return out.bytes;
}

std::vector<uint8_t> FloatBytes(const std::vector<float>& values) {
  Writer out;
  out.Floats(values.data(), values.size());
  return out.bytes;
}

std::vector<uint8_t> IndexBytes(const std::vector<uint32_t>& indices, uint32_t stride) {
  std::vector<uint8_t> bytes;
  for (uint32_t index : indices) {
    const int size = stride == 2 ? 2 : 4;
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(index >> (8 * i)));
  }
  return bytes;
}

// The text form ----------------------------------------------------------------------------------

namespace {

bool ParseU32(const std::string& text, uint32_t* value) {
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || parsed > 0xFFFFFFFFull || text[0] == '-') return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

bool ParseI32(const std::string& text, int32_t* value) {
  char* end = nullptr;
  const long long parsed = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

bool ParseFloat(const std::string& text, float* value) {
  char* end = nullptr;
  *value = std::strtof(text.c_str(), &end);
  return !text.empty() && *end == '\0';
}

// Words[first...] as numbers, all or nothing.
template <typename T, typename Parse>
bool ParseList(const std::vector<std::string>& words, size_t first, Parse parse, std::vector<T>* values) {
  values->clear();
  for (size_t i = first; i < words.size(); ++i) {
    T value{};
    if (!parse(words[i], &value)) return false;
    values->push_back(value);
  }
  return true;
}

bool ParseFloats(const std::vector<std::string>& words, size_t first, size_t count, float* out) {
  if (words.size() != first + count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!ParseFloat(words[first + i], &out[i])) return false;
  }
  return true;
}

bool ParseBytes(const std::vector<std::string>& words, std::vector<uint8_t>* bytes) {
  std::vector<uint32_t> values;
  if (!ParseList<uint32_t>(words, 1, ParseU32, &values)) return false;
  bytes->clear();
  for (uint32_t value : values) {
    if (value > 255) return false;
    bytes->push_back(static_cast<uint8_t>(value));
  }
  return true;
}

// One line of a material block; false when it is not one.
bool ParseMaterialLine(const std::vector<std::string>& words, MaterialRecord* material, std::string* why) {
  const std::string& keyword = words[0];
  const size_t n = words.size();
  if (keyword == "texture") {
    TextureRecord texture;
    texture.file = n > 1 ? words[1] : "";
    const bool ok = (n == 5 || n == 7) && ParseU32(words[2], &texture.slot) && ParseU32(words[3], &texture.addressU) &&
                    ParseU32(words[4], &texture.addressV) &&
                    (n == 5 || (ParseI32(words[5], &texture.valueA) && ParseU32(words[6], &texture.valueB)));
    if (!ok) return *why = "expected: texture <file> <slot> <address u> <address v> [<value a> <value b>]", false;
    material->textures.push_back(texture);
  } else if (keyword == "param") {
    ParamRecord param;
    if (n < 3 || !ParseU32(words[2], &param.type) || !ParseList<float>(words, 3, ParseFloat, &param.values)) {
      return *why = "expected: param <name> <type> [values...]", false;
    }
    param.name = words[1];
    material->params.push_back(param);
  } else if (keyword == "switch") {
    SwitchRecord entry;
    if (n != 3 || !ParseI32(words[2], &entry.value)) return *why = "expected: switch <name> <value>", false;
    entry.name = words[1];
    material->switches.push_back(entry);
  } else if (keyword == "texcoordsets" || keyword == "colorsets") {
    if (!ParseBytes(words, keyword == "texcoordsets" ? &material->texcoordSets : &material->colorSets)) {
      return *why = "expected: " + keyword + " <set>...", false;
    }
  } else if (keyword == "state") {
    if (n != 4 || !ParseU32(words[1], &material->blendMode) || !ParseU32(words[2], &material->cullMode) ||
        !ParseU32(words[3], &material->renderFlags)) {
      return *why = "expected: state <blend mode> <cull mode> <render flags>", false;
    }
  } else if (keyword == "sortbias") {
    if (!ParseFloats(words, 1, 1, &material->sortBias)) return *why = "expected: sortbias <value>", false;
  } else if (keyword == "flags2") {
    if (n != 2 || !ParseU32(words[1], &material->flags2)) return *why = "expected: flags2 <value>", false;
  } else {
    return *why = "unknown keyword \"" + keyword + "\" in a material", false;
  }
  return true;
}

bool ParseMeshLine(const std::vector<std::string>& words, MeshRecord* mesh, std::string* why) {
  const std::string& keyword = words[0];
  const size_t n = words.size();
  if (keyword == "part") {
    PartRecord part;
    const bool ok = (n == 2 || n == 4) && ParseU32(words[1], &part.material) &&
                    (n == 2 || (ParseI32(words[2], &part.indexCount) && ParseU32(words[3], &part.layoutFlags)));
    if (!ok) return *why = "expected: part <material> [<index count> <layout flags>]", false;
    mesh->parts.push_back(part);
  } else if (keyword == "stream") {
    StreamRecord stream;
    if (mesh->parts.empty()) return *why = "stream outside a part", false;
    if (n < 3 || !ParseU32(words[1], &stream.kind) || !ParseU32(words[2], &stream.stride)) {
      return *why = "expected: stream <kind> <stride> <values...>", false;
    }
    if (stream.kind == 7) {
      std::vector<uint32_t> indices;
      if (!ParseList<uint32_t>(words, 3, ParseU32, &indices)) return *why = "index values must be integers", false;
      stream.data = IndexBytes(indices, stream.stride);
    } else {
      std::vector<float> values;
      if (!ParseList<float>(words, 3, ParseFloat, &values)) return *why = "vertex values must be numbers", false;
      stream.data = FloatBytes(values);
    }
    mesh->parts.back().streams.push_back(stream);
  } else if (keyword == "joint") {
    JointRecord joint;
    if (n < 2 || (n != 2 && !ParseFloats(words, 2, 16, joint.bind))) {
      return *why = "expected: joint <name> [16 numbers of the bind matrix, by column]", false;
    }
    joint.name = words[1];
    mesh->joints.push_back(joint);
  } else if (keyword == "bounds") {
    float box[6];
    if (!ParseFloats(words, 1, 6, box)) return *why = "expected: bounds <min x y z> <max x y z>", false;
    std::memcpy(mesh->boundsMin, box, sizeof mesh->boundsMin);
    std::memcpy(mesh->boundsMax, box + 3, sizeof mesh->boundsMax);
  } else if (keyword == "triangle") {
    CollisionTriangle triangle;
    if (!ParseFloats(words, 1, 16, triangle.values)) {
      return *why = "expected: triangle <3 vertices, normal, sphere: 16 numbers>", false;
    }
    mesh->triangles.push_back(triangle);
  } else if (keyword == "node") {
    CollisionNode node;
    float box[6];
    std::vector<std::string> boxWords(words.begin(), words.begin() + (n < 7 ? n : 7));
    if (n < 9 || !ParseFloats(boxWords, 1, 6, box) || !ParseI32(words[7], &node.left) ||
        !ParseI32(words[8], &node.right) || !ParseList<uint32_t>(words, 9, ParseU32, &node.items)) {
      return *why = "expected: node <min x y z> <max x y z> <left> <right> [items...]", false;
    }
    std::memcpy(node.minimum, box, sizeof node.minimum);
    std::memcpy(node.maximum, box + 3, sizeof node.maximum);
    mesh->nodes.push_back(node);
  } else if (keyword == "collisionflags") {
    if (n != 2 || !ParseU32(words[1], &mesh->collisionFlags)) return *why = "expected: collisionflags <value>", false;
  } else {
    return *why = "unknown keyword \"" + keyword + "\" in a mesh", false;
  }
  return true;
}

}  // namespace

bool ParseDescription(const std::string& text, Description* description, std::string* error) {
  *description = Description();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  enum class Block { None, Material, Mesh } block = Block::None;
  auto fail = [error, &number](const std::string& why) {
    if (error != nullptr) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    const std::vector<std::string> words = LineWords(line);
    if (words.empty()) continue;
    if (words[0] == "material") {
      if (words.size() != 3 && words.size() != 4) return fail("expected: material <name> <shader> [technique]");
      MaterialRecord material;
      material.name = words[1];
      material.shader = words[2];
      material.technique = words.size() == 4 ? words[3] : "";
      description->materials.push_back(material);
      block = Block::Material;
      continue;
    }
    if (words[0] == "mesh") {
      if (words.size() != 2) return fail("expected: mesh <name>");
      MeshRecord mesh;
      mesh.name = words[1];
      description->meshes.push_back(mesh);
      block = Block::Mesh;
      continue;
    }
    std::string why;
    if (block == Block::None) return fail("\"" + words[0] + "\" outside a material or mesh block");
    const bool ok = block == Block::Material ? ParseMaterialLine(words, &description->materials.back(), &why)
                                             : ParseMeshLine(words, &description->meshes.back(), &why);
    if (!ok) return fail(why);
  }
  return true;
}

}  // namespace tools::model
