#include "tools/model_writer/model_writer_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/model_writer/model_writer_bytes.h"
#include "tools/tool_text.h"

namespace tools::model {
namespace {

using Bytes = ByteWriter;

// Where, in a whole file, the fields a damage changes lie.
struct FileMarks {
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
  out.U32(type);
  const size_t size = out.U32(static_cast<uint32_t>(body.size()));
  if (marks->firstChunkSize == SIZE_MAX) marks->firstChunkSize = size;
  const size_t at = out.bytes.size();
  out.Append(body);
  return at;
}

}  // namespace

int32_t CurveComponents(int32_t attr) {
  switch (attr) {
    case 9: case 11: case 14: return 3;
    case 10: case 15: return 4;
    case 13: return 2;
    default: return 1;
  }
}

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

std::vector<uint8_t> WriteModelFile(const ModelFile& file, FileDamage damage) {
  const uint32_t version = file.version;
  Bytes out;
  FileMarks marks;
  out.U32(damage == FileDamage::BadMagic ? 0x4C444D58u : 0x204C444Du);
  out.U32(version);
  const size_t bufferSize = out.U32(0);
  const size_t chunksStart = out.bytes.size();

  if (!file.materials.empty()) {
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
      if (i == 0) {
        marks.firstChildCount = count;
        if (!file.nodes[i].children.empty()) marks.firstChildIndex = count + 4;
      }
      if (!file.nodes[i].children.empty()) marks.lastNodeFirstChild = count + 4;
    }
    const size_t at = Chunk(out, 2, body.bytes, &marks);
    marks.nodeCount = at;
    if (marks.firstChildCount != SIZE_MAX) marks.firstChildCount += at;
    if (marks.firstChildIndex != SIZE_MAX) marks.firstChildIndex += at;
    if (marks.lastNodeFirstChild != SIZE_MAX) marks.lastNodeFirstChild += at;
  }
  if (!file.curves.empty() || file.curveChunk) {
    Bytes body;
    body.U32(static_cast<uint32_t>(file.curves.size()));
    for (size_t i = 0; i < file.curves.size(); ++i) {
      if (i == 0) {
        const CurveRecord& c = file.curves[0];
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
  if (file.renderDataChunk || !file.renderData.empty()) {
    Bytes body;
    body.U32(static_cast<uint32_t>(file.renderData.size()));
    for (const RenderDataRecord& record : file.renderData) {
      body.U32(record.kind);
      body.U32(static_cast<uint32_t>(record.data.size()));
      body.U32(record.format);
      body.U32(record.mesh);
      body.U32(record.part);
    }
    for (const RenderDataRecord& record : file.renderData) body.Append(record.data);
    const size_t at = Chunk(out, 4, body.bytes, &marks);
    marks.renderDataCount = at;
    if (!file.renderData.empty()) {
      marks.firstRenderDataSize = at + 8;
      marks.firstRenderDataMesh = at + 16;
    }
  }
  if (damage != FileDamage::NoEndMarker) out.U32(0xFFFFFFFFu);

  auto patch = [&out](size_t at, uint32_t value) {
    if (at != SIZE_MAX) out.Patch(at, value);
  };
  switch (damage) {
    case FileDamage::None: case FileDamage::BadMagic: case FileDamage::NoEndMarker: break;
    case FileDamage::MaterialRecordBroken: case FileDamage::MeshRecordBroken: break;
    case FileDamage::Truncated: out.bytes.resize(out.bytes.size() > 12 ? out.bytes.size() - 6 : 0); break;
    case FileDamage::ChunkSizeOutside: patch(marks.firstChunkSize, static_cast<uint32_t>(out.bytes.size())); break;
    case FileDamage::BufferSizeShort: {
      uint32_t size = 0;
      std::memcpy(&size, &out.bytes[bufferSize], 4);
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
    case FileDamage::ChildIndexOutside: patch(marks.firstChildIndex, static_cast<uint32_t>(file.nodes.size())); break;
    case FileDamage::ChildCountNegative: patch(marks.firstChildCount, 0xFFFFFFFFu); break;
    case FileDamage::NodeCycle: patch(marks.lastNodeFirstChild, 1); break;
    case FileDamage::RenderDataForNoPart: patch(marks.firstRenderDataMesh, static_cast<uint32_t>(file.meshes.size())); break;
  }
  return out.bytes;
}

bool ParseModelFile(const std::string& text, ModelFile* file, std::string* error) {
  *file = ModelFile();
  std::istringstream lines(text);
  std::string line;
  std::string rest;  // the material and mesh blocks, for the record writer's parser
  int number = 0;
  auto fail = [error, &number](const std::string& why) {
    if (error != nullptr) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  auto floats = [](const std::vector<std::string>& words, size_t first, float* out, size_t count) {
    if (words.size() < first + count) return false;
    for (size_t i = 0; i < count; ++i) out[i] = std::strtof(words[first + i].c_str(), nullptr);
    return true;
  };
  while (std::getline(lines, line)) {
    ++number;
    const std::vector<std::string> words = LineWords(line);
    const std::string keyword = words.empty() ? "" : words[0];
    const size_t n = words.size();
    if (keyword == "version" && n == 2) {
      file->version = static_cast<uint32_t>(std::strtoul(words[1].c_str(), nullptr, 0));
    } else if (keyword == "times") {
      if (!floats(words, 1, &file->startTime, 1) || !floats(words, 2, &file->endTime, 1)) {
        return fail("expected: times <start> <end>");
      }
    } else if (keyword == "dagnode") {
      if (n < 4) return fail("expected: dagnode <name> <kind> <mesh index> [children...]");
      NodeRecord node;
      node.name = words[1];
      node.kind = static_cast<int32_t>(std::strtol(words[2].c_str(), nullptr, 0));
      node.meshIndex = static_cast<int32_t>(std::strtol(words[3].c_str(), nullptr, 0));
      for (size_t i = 4; i < n; ++i) node.children.push_back(static_cast<int32_t>(std::strtol(words[i].c_str(), nullptr, 0)));
      file->nodes.push_back(node);
    } else if (keyword == "pivot" || keyword == "position") {
      if (file->nodes.empty()) return fail(keyword + " outside a dagnode");
      NodeRecord& node = file->nodes.back();
      if (!floats(words, 1, keyword == "pivot" ? node.pivot : node.position, 3)) return fail("expected: " + keyword + " <x> <y> <z>");
    } else if (keyword == "curve") {
      if (n != 6) return fail("expected: curve <name> <target> <attr> <pre> <post>");
      CurveRecord curve;
      curve.name = words[1];
      curve.target = words[2];
      curve.attr = static_cast<int32_t>(std::strtol(words[3].c_str(), nullptr, 0));
      curve.pre = static_cast<int32_t>(std::strtol(words[4].c_str(), nullptr, 0));
      curve.post = static_cast<int32_t>(std::strtol(words[5].c_str(), nullptr, 0));
      file->curves.push_back(curve);
    } else if (keyword == "key") {
      if (file->curves.empty()) return fail("key outside a curve");
      CurveKey key;
      const size_t components = static_cast<size_t>(CurveComponents(file->curves.back().attr));
      if (n != 3 + components || !floats(words, 1, &key.time, 1) || !floats(words, 3, key.value, components)) {
        return fail("expected: key <time> <interp> <" + std::to_string(components) + " values>");
      }
      key.interp = static_cast<int32_t>(std::strtol(words[2].c_str(), nullptr, 0));
      key.outX = key.time;
      key.inX = key.time;
      file->curves.back().keys.push_back(key);
    } else if (keyword == "renderdata") {
      if (n != 6) return fail("expected: renderdata <kind> <format> <mesh> <part> <byte count>");
      RenderDataRecord record;
      record.kind = static_cast<uint32_t>(std::strtoul(words[1].c_str(), nullptr, 0));
      record.format = static_cast<uint32_t>(std::strtoul(words[2].c_str(), nullptr, 0));
      record.mesh = static_cast<uint32_t>(std::strtoul(words[3].c_str(), nullptr, 0));
      record.part = static_cast<uint32_t>(std::strtoul(words[4].c_str(), nullptr, 0));
      const size_t bytes = std::strtoul(words[5].c_str(), nullptr, 0);
      if (bytes > (1u << 20)) return fail("render data above 1 MiB");
      for (size_t i = 0; i < bytes; ++i) record.data.push_back(static_cast<uint8_t>(i));
      file->renderData.push_back(record);
    } else {
      rest += line;
    }
    rest += "\n";
  }
  Description records;
  if (!ParseDescription(rest, &records, error)) return false;
  file->materials = records.materials;
  file->meshes = records.meshes;
  return true;
}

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
