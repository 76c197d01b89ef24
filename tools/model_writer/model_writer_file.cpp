/*
 * Turns the text form of a model into a ModelFile and a ModelFile into bytes, either whole or with
 * one chosen damage; it also makes model info from JSON. The parser flattens includes into one
 * list of lines, takes the keywords it knows, hands the other lines to the record parser, and
 * resolves overrides and rest poses once everything is read. The writer lays down a header, the
 * chunks and an end marker while noting the offsets of the fields a damage may change. It patches
 * those fields last, when all sizes and positions are settled.
 */
#include "tools/model_writer/model_writer_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/model_writer/model_writer_bytes.h"
#include "tools/model_writer/model_writer_text.h"
#include "tools/tool_text.h"

namespace tools::model {
namespace {

using Bytes = ByteWriter;

// Where, in a whole file, the fields a damage changes lie.
struct FileMarks {
  // SIZE_MAX means the file has no such field, and a damage aimed at it then leaves the bytes as
  // they are. The other values end up as offsets from the start of the file.
  size_t firstChunkSize = SIZE_MAX;
  size_t materialCount = SIZE_MAX;
  size_t meshCount = SIZE_MAX;
  size_t nodeCount = SIZE_MAX;
  size_t firstChildCount = SIZE_MAX;
  size_t firstChildIndex = SIZE_MAX;
  size_t lastNodeFirstChild = SIZE_MAX;
  size_t curveCount = SIZE_MAX;
  size_t firstKeyCount = SIZE_MAX;
  size_t renderDataCount = SIZE_MAX;
  size_t firstRenderDataSize = SIZE_MAX;
  size_t firstRenderDataMesh = SIZE_MAX;
};

// Appends a chunk and returns where its body starts.
size_t Chunk(Bytes& out, uint32_t type, const std::vector<uint8_t>& body, FileMarks* marks) {
  // The header is the type word and the size of the body alone, so the body starts 8 bytes after
  // the chunk does.
  out.U32(type);
  const size_t size = out.U32(static_cast<uint32_t>(body.size()));
  // Only the first chunk written finds the mark unset, so later chunks leave it alone.
  if (marks->firstChunkSize == SIZE_MAX) marks->firstChunkSize = size;
  const size_t at = out.bytes.size();
  out.Append(body);
  return at;
}

}  // namespace

// The number of floats in one key's value. The parser checks key lines against it and WriteCurve
// writes by it, so both must go on sharing this one table.
int32_t CurveComponents(int32_t attr) {
  switch (attr) {
    case 9: case 11: case 14: return 3;
    case 10: case 15: return 4;
    case 13: return 2;
    default: return 1;
  }
}

// Kept by hand: a damage added to the enum also needs an entry here, a name in FileDamageName and
// a case in WriteModelFile. The list starts with None, so a loop over it writes the undamaged file
// too.
std::vector<FileDamage> AllFileDamages() {
  return {FileDamage::None,           FileDamage::BadMagic,           FileDamage::Truncated,
          FileDamage::NoEndMarker,    FileDamage::ChunkSizeOutside,   FileDamage::BufferSizeShort,
          FileDamage::MaterialCountOutside, FileDamage::MeshCountOutside, FileDamage::NodeCountOutside,
          FileDamage::CurveCountOutside,    FileDamage::KeyCountOutside,  FileDamage::RenderDataCountOutside,
          FileDamage::RenderDataSizeOutside, FileDamage::ChildIndexOutside, FileDamage::ChildCountNegative,
          FileDamage::NodeCycle,      FileDamage::RenderDataForNoPart, FileDamage::MaterialRecordBroken,
          FileDamage::MeshRecordBroken};
}

const char* FileDamageName(FileDamage damage) {
  switch (damage) {
    case FileDamage::None: return "none";
    case FileDamage::BadMagic: return "bad-magic";
    case FileDamage::Truncated: return "truncated";
    case FileDamage::NoEndMarker: return "no-end-marker";
    case FileDamage::ChunkSizeOutside: return "chunk-size-outside";
    case FileDamage::BufferSizeShort: return "buffer-size-short";
    case FileDamage::MaterialCountOutside: return "material-count-outside";
    case FileDamage::MeshCountOutside: return "mesh-count-outside";
    case FileDamage::NodeCountOutside: return "node-count-outside";
    case FileDamage::CurveCountOutside: return "curve-count-outside";
    case FileDamage::KeyCountOutside: return "key-count-outside";
    case FileDamage::RenderDataCountOutside: return "render-data-count-outside";
    case FileDamage::RenderDataSizeOutside: return "render-data-size-outside";
    case FileDamage::ChildIndexOutside: return "child-index-outside";
    case FileDamage::ChildCountNegative: return "child-count-negative";
    case FileDamage::NodeCycle: return "node-cycle";
    case FileDamage::RenderDataForNoPart: return "render-data-for-no-part";
    case FileDamage::MaterialRecordBroken: return "material-record-broken";
    case FileDamage::MeshRecordBroken: return "mesh-record-broken";
  }
  return "?";
}

// WriteModelFile works out the offset of the child count from this field order, so a field added
// or moved before the count must be changed there as well.
std::vector<uint8_t> WriteNode(const NodeRecord& node, uint32_t version) {
  Bytes out;
  out.String(node.name);
  out.I32(node.kind);
  out.I32(node.meshIndex);
  out.Floats(node.position, 3);
  out.Floats(node.rotation, 4);
  out.I32(node.rotationOrder);
  out.Floats(node.orientation, 3);
  out.Floats(node.scale, 3);
  if (version >= 1) out.Floats(node.pivot, 3);
  out.I32(static_cast<int32_t>(node.children.size()));
  for (int32_t child : node.children) out.I32(child);
  return out.bytes;
}

// Keys vary in size with the attribute: with three components a key takes 4 + 12 + 4 + 16 = 36
// bytes. The key count stands right after the three words that follow the two names, where
// WriteModelFile expects it.
std::vector<uint8_t> WriteCurve(const CurveRecord& curve) {
  Bytes out;
  out.String(curve.name);
  out.String(curve.target);
  out.I32(curve.attr);
  out.I32(curve.pre);
  out.I32(curve.post);
  out.U32(static_cast<uint32_t>(curve.keys.size()));
  const int32_t components = CurveComponents(curve.attr);
  for (const CurveKey& key : curve.keys) {
    out.F32(key.time);
    out.Floats(key.value, static_cast<size_t>(components));
    out.I32(key.interp);
    out.F32(key.inX);
    out.F32(key.inY);
    out.F32(key.outX);
    out.F32(key.outY);
  }
  return out.bytes;
}

// Chunks for empty lists are left out altogether, so a damage to the count of such a chunk gives
// the same bytes as None.
std::vector<uint8_t> WriteModelFile(const ModelFile& file, FileDamage damage) {
  const uint32_t version = file.version;
  Bytes out;
  FileMarks marks;
  out.U32(damage == FileDamage::BadMagic ? 0x4C444D58u : 0x204C444Du);
  out.U32(version);
  // A placeholder: the size is known only once the chunks before the render data are written, and
  // it is patched in then.
  const size_t bufferSize = out.U32(0);
  const size_t chunksStart = out.bytes.size();

  if (!file.materials.empty()) {
    // This damage is passed down to the record writer, which cuts the records before the chunk's
    // size is taken. The chunk itself stays well formed around them.
    const Damage record = damage == FileDamage::MaterialRecordBroken ? Damage::Truncated : Damage::None;
    marks.materialCount = Chunk(out, 0, WriteMaterialChunk(file.materials, version, record), &marks);
  }
  if (!file.meshes.empty()) {
    const Damage record = damage == FileDamage::MeshRecordBroken ? Damage::Truncated : Damage::None;
    marks.meshCount = Chunk(out, 1, WriteMeshChunk(file.meshes, version, record), &marks);
  }
  if (!file.nodes.empty()) {
    Bytes body;
    body.U32(static_cast<uint32_t>(file.nodes.size()));
    for (size_t i = 0; i < file.nodes.size(); ++i) {
      const size_t at = body.bytes.size();
      const std::vector<uint8_t> record = WriteNode(file.nodes[i], version);
      body.Append(record);
      // The child count follows the fixed fields: name, 2 words, 13 floats, a word, 6 floats, pivot.
      const size_t count = at + 1 + std::min<size_t>(file.nodes[i].name.size(), 255) + 4 * 2 + 4 * 7 + 4 + 4 * 6 +
                           (version >= 1 ? 12 : 0);
      // These offsets count from the start of the chunk's body for now. With a first node named
      // "root" in version 1 the count lies at 4 + 1 + 4 + 8 + 28 + 4 + 24 + 12 = 85, and the first
      // child index at 89.
      if (i == 0) {
        marks.firstChildCount = count;
        if (!file.nodes[i].children.empty()) marks.firstChildIndex = count + 4;
      }
      // Overwritten on each pass, so it ends at the last node that has children.
      if (!file.nodes[i].children.empty()) marks.lastNodeFirstChild = count + 4;
    }
    const size_t at = Chunk(out, 2, body.bytes, &marks);
    marks.nodeCount = at;
    // The body's place in the file is known only now. Without the checks an unset mark would wrap
    // round to at - 1 and pass for a real offset when the damage is applied.
    if (marks.firstChildCount != SIZE_MAX) marks.firstChildCount += at;
    if (marks.firstChildIndex != SIZE_MAX) marks.firstChildIndex += at;
    if (marks.lastNodeFirstChild != SIZE_MAX) marks.lastNodeFirstChild += at;
  }
  // The flag asks for the chunk even without curves; its body is then 12 bytes, a zero count and
  // the two times.
  if (!file.curves.empty() || file.curveChunk) {
    Bytes body;
    body.U32(static_cast<uint32_t>(file.curves.size()));
    for (size_t i = 0; i < file.curves.size(); ++i) {
      if (i == 0) {
        const CurveRecord& c = file.curves[0];
        // The 2 stands for the length bytes of the two names and the 12 for the attribute, pre and
        // post words. Names of 1 and 4 bytes put the key count at 4 + 2 + 1 + 4 + 12 = 23 in the
        // body.
        marks.firstKeyCount = body.bytes.size() + 2 + std::min<size_t>(c.name.size(), 255) +
                              std::min<size_t>(c.target.size(), 255) + 12;
      }
      body.Append(WriteCurve(file.curves[i]));
    }
    body.F32(file.startTime);
    body.F32(file.endTime);
    const size_t at = Chunk(out, 3, body.bytes, &marks);
    marks.curveCount = at;
    if (marks.firstKeyCount != SIZE_MAX) marks.firstKeyCount += at;
  }
  for (const RawChunk& chunk : file.otherChunks) Chunk(out, chunk.type, chunk.body, &marks);

  // The block read at once ends with the type word of the render-data chunk or the end marker.
  out.Patch(bufferSize, static_cast<uint32_t>(out.bytes.size() - chunksStart));
  // From version 2 the parts' vertex and index data travel in render-data records, after the
  // records written as such.
  std::vector<RenderDataRecord> renderData = file.renderData;
  // Below version 2 the loop does not run, as the streams are then written inside the mesh records
  // and would otherwise appear twice.
  for (uint32_t m = 0; m < file.meshes.size() && version >= 2; ++m) {
    for (uint32_t p = 0; p < file.meshes[m].parts.size(); ++p) {
      for (const StreamRecord& stream : file.meshes[m].parts[p].streams) {
        // The mesh and part numbers are what ties the data back to its owner. The stream's stride
        // goes into the record's format field.
        renderData.push_back({stream.kind, stream.stride, m, p, stream.data});
      }
    }
  }
  if (file.renderDataChunk || !renderData.empty()) {
    Bytes body;
    body.U32(static_cast<uint32_t>(renderData.size()));
    for (const RenderDataRecord& record : renderData) {
      body.U32(record.kind);
      body.U32(static_cast<uint32_t>(record.data.size()));
      body.U32(record.format);
      body.U32(record.mesh);
      body.U32(record.part);
    }
    // All the 20-byte headers come first and the data follows in the same order, so the place of
    // one block is found by adding up the sizes before it.
    for (const RenderDataRecord& record : renderData) body.Append(record.data);
    const size_t at = Chunk(out, 4, body.bytes, &marks);
    marks.renderDataCount = at;
    if (!renderData.empty()) {
      // Past the record count and the first kind word lies the size (4 + 4); past the size and
      // format words as well lies the mesh number (16).
      marks.firstRenderDataSize = at + 8;
      marks.firstRenderDataMesh = at + 16;
    }
  }
  if (damage != FileDamage::NoEndMarker) out.U32(0xFFFFFFFFu);

  // Skips fields this file does not have; patching at SIZE_MAX would write far outside the vector.
  auto patch = [&out](size_t at, uint32_t value) {
    if (at != SIZE_MAX) out.Patch(at, value);
  };
  switch (damage) {
    case FileDamage::None: case FileDamage::BadMagic: case FileDamage::NoEndMarker: break;
    case FileDamage::MaterialRecordBroken: case FileDamage::MeshRecordBroken: break;
    // Takes off the 4 bytes of the end marker and the 2 before it. Even a file without chunks has
    // 16 bytes at this point and keeps 10.
    case FileDamage::Truncated: out.bytes.resize(out.bytes.size() > 12 ? out.bytes.size() - 6 : 0); break;
    // The length of the whole file is more than what can follow the first chunk's header, so the
    // body is bound to run past the end.
    case FileDamage::ChunkSizeOutside: patch(marks.firstChunkSize, static_cast<uint32_t>(out.bytes.size())); break;
    case FileDamage::BufferSizeShort: {
      uint32_t size = 0;
      std::memcpy(&size, &out.bytes[bufferSize], 4);
      // Stops at zero, since a file without chunks before the render data has a size of 0 and
      // would wrap.
      out.Patch(bufferSize, size > 6 ? size - 6 : 0);
      break;
    }
    case FileDamage::MaterialCountOutside: patch(marks.materialCount, kCountOutside); break;
    case FileDamage::MeshCountOutside: patch(marks.meshCount, kCountOutside); break;
    case FileDamage::NodeCountOutside: patch(marks.nodeCount, kCountOutside); break;
    case FileDamage::CurveCountOutside: patch(marks.curveCount, kCountOutside); break;
    case FileDamage::KeyCountOutside: patch(marks.firstKeyCount, kCountOutside); break;
    case FileDamage::RenderDataCountOutside: patch(marks.renderDataCount, kCountOutside); break;
    case FileDamage::RenderDataSizeOutside: patch(marks.firstRenderDataSize, 0x7FFFFFFF); break;
    // The first index past the end: with three nodes, 0 to 2 are valid and 3 is written.
    case FileDamage::ChildIndexOutside: patch(marks.firstChildIndex, static_cast<uint32_t>(file.nodes.size())); break;
    case FileDamage::ChildCountNegative: patch(marks.firstChildCount, 0xFFFFFFFFu); break;
    // Closes a cycle when node 1 is the patched node or an ancestor of it. In a chain 0, 1, 2 the
    // last node with children is node 1, whose child 2 becomes 1, itself.
    case FileDamage::NodeCycle: patch(marks.lastNodeFirstChild, 1); break;
    case FileDamage::RenderDataForNoPart: patch(marks.firstRenderDataMesh, static_cast<uint32_t>(file.meshes.size())); break;
  }
  return out.bytes;
}

namespace {

// The frame rate the "keyframe" lines count in.
constexpr float kFramesPerSecond = 30.0f;


// Counts the included files open at once, without the top text: eight may be nested and a ninth is
// refused.
constexpr int kMaxIncludeDepth = 8;

// The lines of `text`, with every include replaced by the lines of the file it names. `stack`
// holds the files being expanded, to refuse a file that includes itself.
bool ExpandIncludes(const std::vector<SourceLine>& lines, const IncludeReader& readInclude,
                    std::vector<std::string>* stack, std::vector<SourceLine>* out, std::string* error) {
  for (const SourceLine& line : lines) {
    const std::vector<std::string> words = LineWords(line.text);
    if (words.empty() || words[0] != "include") {
      out->push_back(line);
      continue;
    }
    auto fail = [error, &line](const std::string& why) {
      if (error != nullptr) *error = line.where + ": " + why;
      return false;
    };
    if (words.size() != 2) return fail("expected: include <file>");
    const std::string& name = words[1];
    // Only a bare file name gets through, so the reader callback is not handed a path that leads
    // to another folder.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." || name == "..") {
      return fail("an included file lies beside the including one: \"" + name + "\"");
    }
    if (!readInclude) return fail("include without a folder to read " + name + " from");
    // Only files still being expanded are on the stack, so one file may be included twice in a row
    // but not from within itself. Nesting too deep is refused with the same message.
    if (std::find(stack->begin(), stack->end(), name) != stack->end() ||
        stack->size() >= static_cast<size_t>(kMaxIncludeDepth)) {
      return fail("include cycle through " + name);
    }
    std::string text;
    if (!readInclude(name, &text)) return fail("cannot read " + name);
    std::vector<SourceLine> included = NumberedLines(text);
    // Marks the lines before they are expanded further, so an error in a nested file names that
    // file and not the one that included it.
    for (SourceLine& inner : included) inner.where += " of " + name;
    stack->push_back(name);
    if (!ExpandIncludes(included, readInclude, stack, out, error)) return false;
    stack->pop_back();
  }
  return true;
}

// An override line held back until the materials are parsed, so it may stand above the material it
// changes. It keeps its origin for errors found that late.
struct Override {
  std::string where;
  std::string material;
  std::string param;
  std::vector<float> values;
};

// Replaces the whole value list of the first parameter of that name in the first material of that
// name; the parameter's type stays. A later material with the same name is not looked at.
bool ApplyOverride(const Override& change, ModelFile* file, std::string* error) {
  for (MaterialRecord& material : file->materials) {
    if (material.name != change.material) continue;
    for (ParamRecord& param : material.params) {
      if (param.name != change.param) continue;
      param.values = change.values;
      return true;
    }
    if (error != nullptr) *error = change.where + ": material " + change.material + " has no parameter " + change.param;
    return false;
  }
  if (error != nullptr) *error = change.where + ": no material " + change.material + " to override";
  return false;
}

// The bind matrix of a joint at the rest pose of its node: the node's place in the model, summed
// up its ancestors' positions.
bool BindAtRestPose(const std::vector<NodeRecord>& nodes, JointRecord* joint, std::string* error) {
  auto fail = [error, joint](const std::string& why) {
    if (error != nullptr) *error = joint->where + ": " + why;
    return false;
  };
  // The node count stands for "not found" here and for "no parent" in the walk below. When two
  // nodes share the name, the first is taken.
  size_t at = nodes.size();
  for (size_t i = 0; i < nodes.size() && at == nodes.size(); ++i) {
    if (nodes[i].name == joint->name) at = i;
  }
  if (at == nodes.size()) return fail("joint \"" + joint->name + "\" rests on no node of that name");
  float place[3] = {0.0f, 0.0f, 0.0f};
  // A parent's child list names its children; a walk longer than the nodes goes round a cycle.
  for (size_t steps = 0; at != nodes.size(); ++steps) {
    const NodeRecord& node = nodes[at];
    // A walk that meets no node twice takes at most as many steps as there are nodes, so going
    // beyond that proves a cycle. Without the check the loop would not end.
    if (steps > nodes.size()) return fail("the nodes above \"" + joint->name + "\" form a cycle");
    if (node.pivot[0] != 0.0f || node.pivot[1] != 0.0f || node.pivot[2] != 0.0f) {
      return fail("node \"" + node.name + "\" has a pivot: a rest pose through it is not written");
    }
    // Only positions enter the sum: a root at (0,1,0) with a child at (2,0,0) places the child at
    // (2,1,0).
    for (int axis = 0; axis < 3; ++axis) place[axis] += node.position[axis];
    size_t parent = nodes.size();
    // Nodes hold no link upwards, so the parent is found by searching the child lists; the first
    // node that lists this one wins. Negative child indices are skipped before the cast, which
    // would make them huge.
    for (size_t i = 0; i < nodes.size() && parent == nodes.size(); ++i) {
      for (int32_t child : nodes[i].children) {
        if (child >= 0 && static_cast<size_t>(child) == at) parent = i;
      }
    }
    at = parent;
  }
  // The matrix is stored by columns, so the place goes into elements 12 to 14 and the rest stays
  // the identity.
  const float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, place[0], place[1], place[2], 1};
  std::copy(bind, bind + 16, joint->bind);
  return true;
}

// The rotation of turns about x, then y, then z (degrees), as a quaternion x y z w.
void QuaternionFromDegrees(const float degrees[3], float out[4]) {
  // Degrees to half radians in one factor, as a quaternion holds the sine and cosine of half the
  // angle. A turn of 90 degrees about x gives (0.7071, 0, 0, 0.7071).
  constexpr float kHalfRadians = 3.14159265358979f / 360.0f;
  float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (int axis = 0; axis < 3; ++axis) {
    const float half = degrees[axis] * kHalfRadians;
    float turn[4] = {0.0f, 0.0f, 0.0f, std::cos(half)};
    turn[axis] = std::sin(half);
    // q = turn * q: the later turn applies after the earlier ones.
    const float product[4] = {
        turn[3] * q[0] + turn[0] * q[3] + turn[1] * q[2] - turn[2] * q[1],
        turn[3] * q[1] - turn[0] * q[2] + turn[1] * q[3] + turn[2] * q[0],
        turn[3] * q[2] + turn[0] * q[1] - turn[1] * q[0] + turn[2] * q[3],
        turn[3] * q[3] - turn[0] * q[0] - turn[1] * q[1] - turn[2] * q[2],
    };
    // Each component of the product reads all four old ones, so q is replaced only when the
    // product is complete. Turns of 90 degrees about x and then y give (0.5, 0.5, -0.5, 0.5).
    std::copy(product, product + 4, q);
  }
  std::copy(q, q + 4, out);
}

}  // namespace

// Clears the result first and fills it as it goes, so after a failure the file may hold part of
// the model and should not be used. The error names the line at fault by its origin, through
// includes too.
bool ParseModelFile(const std::string& text, ModelFile* file, std::string* error, const IncludeReader& readInclude) {
  *file = ModelFile();
  std::vector<SourceLine> lines;
  std::vector<std::string> stack;
  if (!ExpandIncludes(NumberedLines(text), readInclude, &stack, &lines, error)) return false;
  std::vector<SourceLine> records;  // the material and mesh blocks, for the record writer's parser
  std::vector<Override> overrides;
  for (const SourceLine& line : lines) {
    auto fail = [error, &line](const std::string& why) {
      if (error != nullptr) *error = line.where + ": " + why;
      return false;
    };
    const std::vector<std::string> words = LineWords(line.text);
    const std::string keyword = words.empty() ? "" : words[0];
    const size_t n = words.size();
    if (keyword == "version") {
      if (n != 2 || !ParseU32(words[1], &file->version) || file->version > 3) return fail("expected: version <0..3>");
    } else if (keyword == "times") {
      float times[2];
      if (!ParseFloats(words, 1, 2, times)) return fail("expected: times <start> <end>");
      file->startTime = times[0];
      file->endTime = times[1];
    } else if (keyword == "dagnode") {
      NodeRecord node;
      if (n < 4 || !ParseI32(words[2], &node.kind) || !ParseI32(words[3], &node.meshIndex)) {
        return fail("expected: dagnode <name> <kind> <mesh index> [children...]");
      }
      node.name = words[1];
      // Children are indices in the order of the dagnode lines and may name nodes declared further
      // down, so they are not compared with the node count here.
      for (size_t i = 4; i < n; ++i) {
        int32_t child = 0;
        if (!ParseI32(words[i], &child)) return fail("expected: dagnode <name> <kind> <mesh index> [children...]");
        node.children.push_back(child);
      }
      file->nodes.push_back(node);
    } else if (keyword == "pivot" || keyword == "position") {
      // These lines change the node declared last, so their order in the text matters; a repeated
      // line replaces the earlier values.
      if (file->nodes.empty()) return fail(keyword + " outside a dagnode");
      NodeRecord& node = file->nodes.back();
      if (!ParseFloats(words, 1, 3, keyword == "pivot" ? node.pivot : node.position)) {
        return fail("expected: " + keyword + " <x> <y> <z>");
      }
    } else if (keyword == "curve") {
      CurveRecord curve;
      if (n != 6 || !ParseI32(words[3], &curve.attr) || !ParseI32(words[4], &curve.pre) ||
          !ParseI32(words[5], &curve.post)) {
        return fail("expected: curve <name> <target> <attr> <pre> <post>");
      }
      curve.name = words[1];
      curve.target = words[2];
      file->curves.push_back(curve);
    } else if (keyword == "key" || keyword == "keydeg" || keyword == "keyframe") {
      if (file->curves.empty()) return fail(keyword + " outside a curve");
      CurveRecord& curve = file->curves.back();
      CurveKey key;
      // A keydeg line carries three angles although its curve stores four components, so its word
      // count is 6 where a plain key of the same curve needs 7.
      const size_t components = keyword == "keydeg" ? 3 : static_cast<size_t>(CurveComponents(curve.attr));
      float values[4];
      // Attribute 15 has four components as well, so the component count alone would not tell
      // whether angles make sense; the attribute is tested itself.
      if (keyword == "keydeg" && curve.attr != 10) {
        return fail("keydeg in a curve of attribute " + std::to_string(curve.attr) + ": only rotations (10) take it");
      }
      const char* when = keyword == "keyframe" ? "<frame>" : "<time>";
      if (n != 3 + components || !ParseFloat(words[1], &key.time) || !ParseI32(words[2], &key.interp) ||
          !ParseFloats(words, 3, components, values)) {
        return fail("expected: " + keyword + " " + when + " <interp> <" + std::to_string(components) + " values>");
      }
      // Face poses and clip ranges count frames at 30 a second; the stored time is in seconds.
      if (keyword == "keyframe") key.time /= kFramesPerSecond;
      if (keyword == "keydeg") {
        QuaternionFromDegrees(values, key.value);
      } else {
        std::copy(values, values + components, key.value);
      }
      // Set after the frame conversion, so both handles sit at the key's own time in seconds:
      // frame 45 gives 1.5 for all three.
      key.outX = key.time;
      key.inX = key.time;
      curve.keys.push_back(key);
    } else if (keyword == "renderdata") {
      RenderDataRecord record;
      uint32_t bytes = 0;
      if (n != 6 || !ParseU32(words[1], &record.kind) || !ParseU32(words[2], &record.format) ||
          !ParseU32(words[3], &record.mesh) || !ParseU32(words[4], &record.part) || !ParseU32(words[5], &bytes)) {
        return fail("expected: renderdata <kind> <format> <mesh> <part> <byte count>");
      }
      // Tested before the loop, so a mistyped count cannot fill the memory. Exactly 1 MiB is still
      // accepted.
      if (bytes > (1u << 20)) return fail("render data above 1 MiB");
      // The data is a counting pattern that starts over after 255: a block of 300 bytes ends with
      // 299 - 256 = 43.
      for (uint32_t i = 0; i < bytes; ++i) record.data.push_back(static_cast<uint8_t>(i));
      file->renderData.push_back(record);
    } else if (keyword == "override") {
      Override change;
      if (n < 4) return fail("expected: override <material> <param> <values...>");
      for (size_t i = 3; i < n; ++i) {
        float value = 0.0f;
        if (!ParseFloat(words[i], &value)) return fail("expected: override <material> <param> <values...>");
        change.values.push_back(value);
      }
      change.where = line.where;
      change.material = words[1];
      change.param = words[2];
      overrides.push_back(change);
    } else {
      // Blank lines and keywords unknown here go on as well, with their origin, and are left to
      // the record parser to judge. Lines taken above vanish from the block around them.
      records.push_back(line);
    }
  }
  Description description;
  if (!ParseDescriptionLines(records, true, &description, error)) return false;
  file->materials = description.materials;
  file->meshes = description.meshes;
  // Applied in the order of the text, so of two overrides for the same parameter the later one
  // stays.
  for (const Override& change : overrides) {
    if (!ApplyOverride(change, file, error)) return false;
  }
  // Comes after the loop over all lines because a joint may be declared before its node, and the
  // pivots and positions of its ancestors have to be final.
  for (MeshRecord& mesh : file->meshes) {
    for (JointRecord& joint : mesh.joints) {
      if (joint.fromRestPose && !BindAtRestPose(file->nodes, &joint, error)) return false;
    }
  }
  return true;
}

// An empty result means failure, and the reason goes to the caller if a place for it was given.
// Anything the builder had already put into the bytes is dropped.
std::vector<uint8_t> WriteModelInfo(const std::string& jsonText, std::string* error) {
  std::vector<uint8_t> bytes;
  std::string why;
  if (!tools::BuildJSONBinary(jsonText, {}, &bytes, &why)) {
    if (error != nullptr) *error = why;
    bytes.clear();
  }
  return bytes;
}

std::vector<DoorTypeForm> AllDoorTypeForms() {
  return {DoorTypeForm::Present, DoorTypeForm::Absent, DoorTypeForm::WrongType};
}

const char* DoorTypeFormName(DoorTypeForm form) {
  switch (form) {
    case DoorTypeForm::Present: return "door_type";
    case DoorTypeForm::Absent: return "no_door_type";
    case DoorTypeForm::WrongType: return "door_type_string";
  }
  return "?";
}

// A door type of 3 gives {"Extra": {"door_type": 3}} when present and {"Extra": {"door_type":
// "3"}} with the wrong type. The absent form ignores the number and leaves an empty Extra object.
std::vector<uint8_t> WriteModelInfoWithExtra(DoorTypeForm form, int32_t doorType, std::string* error) {
  std::string extra;
  switch (form) {
    case DoorTypeForm::Present: extra = "\"door_type\": " + std::to_string(doorType); break;
    case DoorTypeForm::Absent: break;
    case DoorTypeForm::WrongType: extra = "\"door_type\": \"" + std::to_string(doorType) + "\""; break;
  }
  return WriteModelInfo("{\"Extra\": {" + extra + "}}", error);
}

}  // namespace tools::model
