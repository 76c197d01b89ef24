// Writes the records of model files: material records (the materials chunk) and mesh records
// (the mesh chunk) of versions 0, 1 and 2, from a description; and the bodies of those two
// chunks. It can also make broken records, for the readers' error paths. Whole model files are
// model_writer_file.h's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools::model {

struct TextureRecord {
  std::string file;
  uint32_t slot = 0;
  int32_t valueA = -1;  // written from version 2
  uint32_t addressU = 0;
  uint32_t addressV = 0;
  uint32_t valueB = 0;  // written from version 2
};

struct ParamRecord {
  std::string name;
  uint32_t type = 4;
  // Written as the type's value bytes (4, 8, 12, 16 or 64; none above 8), padded with zeros.
  std::vector<float> values;
};

struct SwitchRecord {
  std::string name;
  int32_t value = -1;
};

struct MaterialRecord {
  std::string name;
  std::string shader;
  std::string technique;
  std::vector<TextureRecord> textures;
  std::vector<ParamRecord> params;
  std::vector<SwitchRecord> switches;
  std::vector<uint8_t> texcoordSets;
  std::vector<uint8_t> colorSets;
  uint32_t blendMode = 0;
  uint32_t cullMode = 0;
  uint32_t renderFlags = 0;
  float sortBias = 0.0f;
  uint32_t flags2 = 0;
};

// A stream of a version-0/1 part: kind 0 to 6 a vertex stream, 7 the index data.
struct StreamRecord {
  uint32_t kind = 0;
  uint32_t stride = 0;
  std::vector<uint8_t> data;
};

struct PartRecord {
  uint32_t material = 0;
  std::vector<StreamRecord> streams;  // versions 0 and 1
  int32_t indexCount = -1;            // version 2
  uint32_t layoutFlags = 0;           // version 2
};

struct JointRecord {
  std::string name;
  float bind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // columns, as stored
  // Whole model files only: the bind matrix is the rest pose of the node of the joint's name,
  // found once the nodes are read; `where` names the line for the refusal when there is none.
  bool fromRestPose = false;
  std::string where;
};

struct CollisionTriangle {
  float values[16] = {};  // three vertices, the normal, the bounding sphere
};

struct CollisionNode {
  float minimum[3] = {};
  float maximum[3] = {};
  int32_t left = -1;
  int32_t right = -1;
  std::vector<uint32_t> items;
};

struct MeshRecord {
  std::string name;
  std::vector<PartRecord> parts;
  std::vector<JointRecord> joints;
  float boundsMin[3] = {};
  float boundsMax[3] = {};
  std::vector<CollisionTriangle> triangles;  // empty: an empty collision block
  std::vector<CollisionNode> nodes;
  // A collision block made elsewhere (the collision writer), written as it is in place of the
  // one `triangles` and `nodes` describe.
  std::vector<uint8_t> collisionBlock;
  uint32_t collisionFlags = 0;
};

// Ways to break a record, each one fault a reader must refuse. A record without the field a
// damage changes (a mesh has no texture count, a version-2 part no streams) is written whole.
enum class Damage {
  None,
  Truncated,              // the record's last four bytes cut off
  NameOutside,            // the first name's length byte says more than the record holds
  TextureCountOutside,    // materials: counts above what the record holds
  ParamCountOutside,
  SwitchCountOutside,
  TexcoordCountOutside,
  ColorCountOutside,
  PartBlockSizeOutside,   // meshes: the part block size beyond the record
  PartCountOutside,
  StreamCountOutside,     // the first part's stream count (versions 0 and 1)
  StreamSizeOutside,      // the first stream's byte size
  JointCountOutside,
  BoundsBlockSizeOutside, // version 1 and later
  TriangleCountOutside,   // the collision block's counts
  NodeCountOutside,
  ItemOutside,            // a node item naming no triangle (needs a node with an item)
  ChildBeforeParent,      // node 0's left child set to 0 (needs a node)
};

std::vector<Damage> AllDamages();
const char* DamageName(Damage damage);

std::vector<uint8_t> WriteMaterial(const MaterialRecord& material, uint32_t version, Damage damage = Damage::None);
std::vector<uint8_t> WriteMesh(const MeshRecord& mesh, uint32_t version, Damage damage = Damage::None);
// The collision block of a mesh record.
std::vector<uint8_t> WriteCollision(const MeshRecord& mesh);

// The bodies of the materials chunk and of the mesh chunk: a count, then the records, each with
// the damage applied where it has the field.
std::vector<uint8_t> WriteMaterialChunk(const std::vector<MaterialRecord>& materials, uint32_t version,
                                        Damage damage = Damage::None);
std::vector<uint8_t> WriteMeshChunk(const std::vector<MeshRecord>& meshes, uint32_t version,
                                    Damage damage = Damage::None);

// Vertex and index data in the bytes streams carry.
std::vector<uint8_t> FloatBytes(const std::vector<float>& values);
std::vector<uint8_t> IndexBytes(const std::vector<uint32_t>& indices, uint32_t stride);

struct Description {
  std::vector<MaterialRecord> materials;
  std::vector<MeshRecord> meshes;
};

// Reads a description in the text form (see model_writer_main.cpp). False with a message naming
// the line on an error.
bool ParseDescription(const std::string& text, Description* description, std::string* error);

struct SourceLine;
// The same over lines that carry their origin; `wholeFile` allows what only a whole model file
// can resolve (joints bound at a node's rest pose). The whole-file reader's entry.
bool ParseDescriptionLines(const std::vector<SourceLine>& lines, bool wholeFile, Description* description,
                           std::string* error);

}  // namespace tools::model
