// Writes whole model files (".mdl": header, versions 0 to 3, the materials, meshes, nodes, curves
// and render-data chunks, other chunks, the end marker) and model-information files (binary
// JSON), whole or broken in one chosen way, for the model reader's tests and its fuzz seeds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/model_writer/model_writer.h"

namespace tools::model {

struct NodeRecord {
  std::string name;
  int32_t kind = 0;
  int32_t meshIndex = -1;
  float position[3] = {};
  float rotation[4] = {0, 0, 0, 1};
  int32_t rotationOrder = 0;
  float orientation[3] = {};
  float scale[3] = {1, 1, 1};
  float pivot[3] = {};  // written from version 1
  std::vector<int32_t> children;
};

struct CurveKey {
  float time = 0.0f;
  float value[4] = {};
  int32_t interp = 0;
  float inX = 0.0f, inY = 0.0f, outX = 0.0f, outY = 0.0f;
};

struct CurveRecord {
  std::string name;
  std::string target;
  int32_t attr = 0;
  int32_t pre = 0;
  int32_t post = 0;
  std::vector<CurveKey> keys;
};

// One vertex stream (kind 0 to 6) or the index data (kind 7) of a mesh part.
struct RenderDataRecord {
  uint32_t kind = 0;
  uint32_t format = 0;
  uint32_t mesh = 0;
  uint32_t part = 0;
  std::vector<uint8_t> data;
};

struct RawChunk {
  uint32_t type = 0;
  std::vector<uint8_t> body;
};

struct ModelFile {
  uint32_t version = 2;
  std::vector<MaterialRecord> materials;  // no chunk when empty
  std::vector<MeshRecord> meshes;         // no chunk when empty
  std::vector<NodeRecord> nodes;          // no chunk when empty
  std::vector<CurveRecord> curves;        // no chunk when empty and `curveChunk` is false
  bool curveChunk = false;
  float startTime = 0.0f;
  float endTime = 0.0f;
  std::vector<RawChunk> otherChunks;      // after the curves
  std::vector<RenderDataRecord> renderData;
  bool renderDataChunk = true;            // a render-data chunk even without records
};

// Ways to break a model file, each one the reader must refuse (or, where said, pass over).
enum class FileDamage {
  None,
  BadMagic,
  Truncated,             // the file cut in the middle of its last chunk
  NoEndMarker,           // the end marker left off
  ChunkSizeOutside,      // the first chunk's size beyond the file
  BufferSizeShort,       // version 2 and later: the in-memory block ends inside a chunk
  MaterialCountOutside,  // counts beyond the bytes there are
  MeshCountOutside,
  NodeCountOutside,
  CurveCountOutside,
  KeyCountOutside,       // the first curve's key count
  RenderDataCountOutside,
  RenderDataSizeOutside, // the first record's data size beyond the chunk
  ChildIndexOutside,     // node 0's first child index beyond the nodes (needs a child)
  ChildCountNegative,    // node 0's child count -1
  NodeCycle,             // the last node with children names node 1 as its first child
  RenderDataForNoPart,   // the first record names a mesh there is not: passed over, not refused
  MaterialRecordBroken,  // records broken as the record writer breaks them (its Damage::Truncated)
  MeshRecordBroken,
};

std::vector<FileDamage> AllFileDamages();
const char* FileDamageName(FileDamage damage);

std::vector<uint8_t> WriteNode(const NodeRecord& node, uint32_t version);
std::vector<uint8_t> WriteCurve(const CurveRecord& curve);
// The component count of a curve attribute type, as the reader takes it.
int32_t CurveComponents(int32_t attr);
std::vector<uint8_t> WriteModelFile(const ModelFile& file, FileDamage damage = FileDamage::None);

// Reads a whole model in the text form: the record writer's material and mesh blocks (see
// model_writer_main.cpp) and these lines, anywhere:
//   version <0..3>                       times <start> <end>
//   dagnode <name> <kind> <mesh index> [children...]   (pivot: "pivot x y z" right after)
//   pivot <x> <y> <z>                    position <x> <y> <z>
//   curve <name> <target> <attr> <pre> <post>, then its keys:
//     key <time> <interp> <values...>    (as many values as the attribute has components)
//     keydeg <time> <interp> <x> <y> <z> (a rotation curve's key, attribute 10, as turns in
//                                         degrees about x, then y, then z)
//     keyframe <frame> <interp> <values...>   (a key at a frame of 30 a second, as face poses
//                                         and clip ranges count them)
//   renderdata <kind> <format> <mesh> <part> <byte count>   (the bytes a counting sequence)
//   include <file>                       (the lines of another description, in place)
//   override <material> <param> <values...>   (new values of a parameter the material has)
// In files of version 2 and later the parts' streams become render-data records. A joint bound
// "rest" takes the rest pose of the node of its name as its bind matrix. False with a message
// naming the line (and the included file) on an error; `readInclude` (null: no includes) gives
// the text of an included file.
using IncludeReader = std::function<bool(const std::string& name, std::string* text)>;
bool ParseModelFile(const std::string& text, ModelFile* file, std::string* error,
                    const IncludeReader& readInclude = nullptr);

// A model-information file: the binary form of the JSON text. Empty with a reason on an error.
std::vector<uint8_t> WriteModelInfo(const std::string& jsonText, std::string* error = nullptr);

// How the game's "Extra" block of a model information carries "door_type".
enum class DoorTypeForm { Present, Absent, WrongType };
std::vector<DoorTypeForm> AllDoorTypeForms();
const char* DoorTypeFormName(DoorTypeForm form);
// A model information whose only block is "Extra": "door_type" as the integer `doorType`, left out,
// or as a string.
std::vector<uint8_t> WriteModelInfoWithExtra(DoorTypeForm form, int32_t doorType, std::string* error = nullptr);

}  // namespace tools::model
