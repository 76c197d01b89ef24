#include "tools/model_writer/model_writer.h"

#include "tools/model_writer/model_writer_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tools/model_writer/model_writer_collision.h"
#include "tools/model_writer/model_writer_shapes.h"
#include "tools/model_writer/model_writer_text.h"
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

// What a mesh block builds besides its record: the geometry of its parts' shapes, whether its
// bounds were written, and whether it collides with its shapes.
struct MeshShapes {
  std::vector<ShapeGeometry> parts;  // one per part
  bool boundsGiven = false;
  bool collidesWithShapes = false;
};

// A shape line: its numbers, then optionally "bone <joint>" naming a joint of the mesh that the
// whole shape follows. A mesh with joints binds every shape; one without binds none.
bool ParseShapeLine(const std::vector<std::string>& words, MeshRecord* mesh, MeshShapes* shapes, std::string* why) {
  const std::string& keyword = words[0];
  const size_t numbers = keyword == "box" ? 6 : keyword == "quad" ? 12 : 24;
  const std::string expected = keyword == "box"    ? "expected: box <min x y z> <max x y z> [bone <joint>]"
                               : keyword == "quad" ? "expected: quad <4 corners, x y z each> [bone <joint>]"
                                                   : "expected: block <8 corners, x y z each> [bone <joint>]";
  if (mesh->parts.empty()) return *why = keyword + " outside a part", false;
  if (!mesh->parts.back().streams.empty()) return *why = "a part takes shapes or stream lines, not both", false;
  const bool bound = words.size() == numbers + 3 && words[numbers + 1] == "bone";
  float values[24];
  if ((words.size() != numbers + 1 && !bound) ||
      !ParseFloats(std::vector<std::string>(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(numbers + 1)),
                   1, numbers, values)) {
    return *why = expected, false;
  }
  int32_t joint = ShapeGeometry::kNoJoint;
  if (bound) {
    for (size_t j = 0; j < mesh->joints.size(); ++j) {
      if (mesh->joints[j].name == words[numbers + 2]) joint = static_cast<int32_t>(j);
    }
    if (joint == ShapeGeometry::kNoJoint) return *why = "bone \"" + words[numbers + 2] + "\" is no joint of the mesh (yet)", false;
  } else if (!mesh->joints.empty()) {
    return *why = "a mesh with joints binds every shape to one: add bone <joint>", false;
  }
  ShapeGeometry& geometry = shapes->parts.back();
  if (bound != geometry.IsSkinned() && !geometry.IsEmpty()) return *why = "a part's shapes are all bound or none", false;
  if (keyword == "box") {
    if (!(values[0] < values[3] && values[1] < values[4] && values[2] < values[5])) {
      return *why = "a box's minimum must lie below its maximum on every axis", false;
    }
    geometry.AddBox(values, values + 3, joint);
  } else if (keyword == "quad") {
    if (!geometry.AddQuad(values, joint)) return *why = "the quad has no area", false;
  } else if (!geometry.AddBlock(values, joint)) {
    return *why = "the block's bottom corners turn the wrong way (or have no area)", false;
  }
  return true;
}

bool ParseMeshLine(const std::vector<std::string>& words, bool wholeFile, const std::string& where, MeshRecord* mesh,
                   MeshShapes* shapes, std::string* why) {
  const std::string& keyword = words[0];
  const size_t n = words.size();
  if (keyword == "part") {
    PartRecord part;
    const bool ok = (n == 2 || n == 4) && ParseU32(words[1], &part.material) &&
                    (n == 2 || (ParseI32(words[2], &part.indexCount) && ParseU32(words[3], &part.layoutFlags)));
    if (!ok) return *why = "expected: part <material> [<index count> <layout flags>]", false;
    mesh->parts.push_back(part);
    shapes->parts.emplace_back();
  } else if (keyword == "stream") {
    StreamRecord stream;
    if (mesh->parts.empty()) return *why = "stream outside a part", false;
    if (!shapes->parts.back().IsEmpty()) return *why = "a part takes shapes or stream lines, not both", false;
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
  } else if (keyword == "box" || keyword == "quad" || keyword == "block") {
    return ParseShapeLine(words, mesh, shapes, why);
  } else if (keyword == "joint") {
    JointRecord joint;
    const bool rest = n == 3 && words[2] == "rest";
    if (n < 2 || (n != 2 && !rest && !ParseFloats(words, 2, 16, joint.bind))) {
      return *why = "expected: joint <name> [16 numbers of the bind matrix, by column | rest]", false;
    }
    if (rest && !wholeFile) return *why = "joint ... rest binds to a node: only a whole model file (--mdl) has nodes", false;
    joint.name = words[1];
    joint.fromRestPose = rest;
    joint.where = where;
    mesh->joints.push_back(joint);
  } else if (keyword == "bounds") {
    float box[6];
    if (!ParseFloats(words, 1, 6, box)) return *why = "expected: bounds <min x y z> <max x y z>", false;
    std::memcpy(mesh->boundsMin, box, sizeof mesh->boundsMin);
    std::memcpy(mesh->boundsMax, box + 3, sizeof mesh->boundsMax);
    shapes->boundsGiven = true;
  } else if (keyword == "collision") {
    if (n != 1) return *why = "expected: collision (the triangles of the mesh's shapes)", false;
    if (!mesh->triangles.empty() || !mesh->nodes.empty()) return *why = "collision next to triangle or node lines", false;
    shapes->collidesWithShapes = true;
  } else if (keyword == "triangle") {
    CollisionTriangle triangle;
    if (shapes->collidesWithShapes) return *why = "triangle next to a collision line", false;
    if (!ParseFloats(words, 1, 16, triangle.values)) {
      return *why = "expected: triangle <3 vertices, normal, sphere: 16 numbers>", false;
    }
    mesh->triangles.push_back(triangle);
  } else if (keyword == "node") {
    CollisionNode node;
    float box[6];
    if (shapes->collidesWithShapes) return *why = "node next to a collision line", false;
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

// Turns the shapes of a mesh into its parts' streams, its bounds (unless written) and its
// collision (when asked for).
void FinishShapes(const MeshShapes& shapes, MeshRecord* mesh) {
  std::vector<TriangleCorners> triangles;
  bool anyShape = false;
  for (size_t p = 0; p < shapes.parts.size(); ++p) {
    const ShapeGeometry& geometry = shapes.parts[p];
    if (geometry.IsEmpty()) continue;
    mesh->parts[p].streams = geometry.Streams();
    const std::vector<TriangleCorners> part = geometry.Triangles();
    triangles.insert(triangles.end(), part.begin(), part.end());
    float minimum[3];
    float maximum[3];
    geometry.GetBounds(minimum, maximum);
    for (int axis = 0; axis < 3 && !shapes.boundsGiven; ++axis) {
      mesh->boundsMin[axis] = anyShape ? std::min(mesh->boundsMin[axis], minimum[axis]) : minimum[axis];
      mesh->boundsMax[axis] = anyShape ? std::max(mesh->boundsMax[axis], maximum[axis]) : maximum[axis];
    }
    anyShape = true;
  }
  if (shapes.collidesWithShapes) BuildCollision(triangles, mesh);
}

}  // namespace

bool ParseDescription(const std::string& text, Description* description, std::string* error) {
  return ParseDescriptionLines(NumberedLines(text), false, description, error);
}

bool ParseDescriptionLines(const std::vector<SourceLine>& lines, bool wholeFile, Description* description,
                           std::string* error) {
  *description = Description();
  std::vector<MeshShapes> shapes;  // one per mesh
  enum class Block { None, Material, Mesh } block = Block::None;
  for (const SourceLine& line : lines) {
    auto fail = [error, &line](const std::string& why) {
      if (error != nullptr) *error = line.where + ": " + why;
      return false;
    };
    const std::vector<std::string> words = LineWords(line.text);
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
      shapes.emplace_back();
      block = Block::Mesh;
      continue;
    }
    std::string why;
    if (block == Block::None) return fail("\"" + words[0] + "\" outside a material or mesh block");
    const bool ok = block == Block::Material
                        ? ParseMaterialLine(words, &description->materials.back(), &why)
                        : ParseMeshLine(words, wholeFile, line.where, &description->meshes.back(), &shapes.back(), &why);
    if (!ok) return fail(why);
  }
  for (size_t m = 0; m < shapes.size(); ++m) FinishShapes(shapes[m], &description->meshes[m]);
  return true;
}

}  // namespace tools::model
