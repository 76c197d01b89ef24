// Meshes: the drawable geometry of a model. A mesh holds its parts (each a set of vertex streams,
// an index buffer and a material), its skinning joints, its bounds and its collision tree, read
// from the mesh chunk of a model file. A mesh instance is the per-model-instance state of a mesh;
// its part instances are where a part, its material instance and a renderer meet in a draw.
#pragma once

#include <cfloat>
#include <cstdint>
#include <functional>

#include "core/collision/collision_bvh.h"
#include "core/graphics/render_resource.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_string.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

class GPUBuffer;
class IOStream;
class Material;
class MaterialInstance;
class Mesh;
class MeshInstance;
class MeshInstanceFactory;
class Model;
class ModelBlockReader;
class ModelInstance;
class Renderer;

// Vertex stream kinds, as files, stream records and vertex-shader signatures number them.
enum VertexStreamKind : uint32_t {
  kStreamPosition = 0,
  kStreamNormal = 1,
  kStreamTangent = 2,
  kStreamColor = 3,
  kStreamTexcoord = 4,
  kStreamBlendWeights = 5,
  kStreamBlendIndices = 6,
  kStreamIndices = 7,
};

// An axis-aligned box; empty (minimum above maximum) until something is put in it.
struct BoundingBox {
  vmath::Vector4 minimum{FLT_MAX, FLT_MAX, FLT_MAX, 0.0f};
  vmath::Vector4 maximum{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f};
};

// The argument of every mesh draw.
struct MeshDrawContext {
  Renderer* renderer = nullptr;
  uint32_t pass = 0;     // the material's shader entry: 0 opaque, 1 transparent, 2 shadow
  uint32_t subPass = 0;  // tested against a material instance's sub-pass mask; 4 draws without pixel shader
  int32_t rasterizerOverride = -1;
  int32_t depthStencilOverride = -1;
  uint32_t drawCount = 0;  // raised by every part drawn
};

class MeshPart : public GraphicsResource {
 public:
  static constexpr uint32_t kMaxStreams = 17;
  static constexpr uint32_t kColorSets = 2;
  static constexpr uint32_t kTexcoordSets = 8;
  // Slots of the attribute table.
  static constexpr uint32_t kSlotColor = 3;
  static constexpr uint32_t kSlotTexcoord = kSlotColor + kColorSets;
  static constexpr uint32_t kSlotBlendWeights = kSlotTexcoord + kTexcoordSets;
  static constexpr uint32_t kSlotBlendIndices = kSlotBlendWeights + 1;
  static constexpr uint32_t kAttributeSlots = kSlotBlendIndices + 1;

  explicit MeshPart(Mesh* mesh);
  // Destroys the streams and the index buffer.
  ~MeshPart() override;
  MeshPart(const MeshPart&) = delete;
  MeshPart& operator=(const MeshPart&) = delete;

  // Reads one stream record of a version-0/1 part and makes its buffer: 0, or 1 (logged) when
  // the record runs past the block.
  int32_t ReadStream(ModelBlockReader& in);
  // Takes over a vertex buffer. Refused, logged and dropped: a null buffer, an 18th stream, a
  // third colour stream or a ninth texture-coordinate stream.
  bool AddVertexStream(VertexBuffer* buffer);
  // Takes over the index buffer, dropping the one the part had.
  void SetIndexBuffer(IndexBuffer* buffer);
  // Sorts the streams into the attribute table by kind, in arrival order.
  void SetupVertexStreams();
  // The stream a shader input (kind, set) reads. Colour and texture-coordinate sets go through the
  // material's set tables first; a set without a stream falls back to set 0. Null for a kind
  // outside 0 to 6.
  VertexBuffer* GetVertexStream(int32_t kind, uint32_t set, const Material* material) const;

  Mesh* GetMesh() const { return mesh_; }
  Model* GetModel() const { return model_; }
  void SetModel(Model* model) { model_ = model; }
  Material* GetMaterial() const { return material_; }
  void SetMaterial(Material* material) { material_ = material; }
  uint32_t GetStreamCount() const { return streamCount_; }
  VertexBuffer* GetStream(uint32_t index) const { return index < streamCount_ ? streams_[index] : nullptr; }
  IndexBuffer* GetIndexBuffer() const { return indexBuffer_; }
  uint32_t GetTopology() const { return topology_; }
  void SetTopology(uint32_t topology) { topology_ = topology; }
  int32_t GetIndexCount() const { return indexCount_; }
  void SetIndexCount(int32_t count) { indexCount_ = count; }
  uint32_t GetLayoutFlags() const { return layoutFlags_; }
  void SetLayoutFlags(uint32_t flags) { layoutFlags_ = flags; }

 private:
  Mesh* mesh_;
  VertexBuffer* streams_[kMaxStreams] = {};
  uint32_t streamCount_ = 0;
  VertexBuffer* attributes_[kAttributeSlots] = {};
  Model* model_ = nullptr;
  IndexBuffer* indexBuffer_ = nullptr;
  Material* material_ = nullptr;
  uint32_t topology_ = 3;
  int32_t indexCount_ = -1;  // -1: the whole index buffer
  uint32_t layoutFlags_ = 0;
};

struct MeshJoint {
  String name;
  vmath::Matrix4 bindMatrix;
  vmath::Matrix4 inverseBindMatrix;
};

class Mesh : public GraphicsResource {
 public:
  Mesh() = default;
  // Releases the parts.
  ~Mesh() override;
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // Reads one mesh record of the mesh chunk. Blocks already read (parts, bounds) are skipped, so
  // the same record can be read again to bring the parts back. `model` gives the materials;
  // `hasPartData` (may be null) is set when the record has a part block. 0, or 1 (logged) when
  // the record is broken: a count or size that cannot fit in its block, or data that ends early.
  // A collision tree that is refused leaves the mesh without collision.
  int32_t Read(IOStream& stream, Model* model, bool skipParts, bool* hasPartData, uint32_t version);
  // Hands the parts to the render device's deferred release and forgets them and the joints;
  // the bounds and the collision tree stay.
  void Release();

  const char* GetName() const { return name_.CStr(); }
  const Array<MeshPart*>& GetParts() const { return parts_; }
  // Takes over a part built in code.
  bool AddPart(MeshPart* part);
  const Array<MeshJoint>& GetJoints() const { return joints_; }
  bool IsSkinned() const { return !joints_.IsEmpty(); }
  const BoundingBox& GetBounds() const { return bounds_; }
  void SetBounds(const BoundingBox& bounds) { bounds_ = bounds; }
  const collision::BVH& GetCollision() const { return collision_; }
  uint32_t GetCollisionFlags() const { return collisionFlags_; }
  bool ArePartsLoaded() const { return partsLoaded_; }
  bool AreBoundsLoaded() const { return boundsLoaded_; }

 private:
  int32_t ReadParts(ModelBlockReader& in, Model* model, uint32_t version);
  int32_t ReadBounds(ModelBlockReader& in, BoundingBox* bounds, collision::BVH* tree, uint32_t* flags);

  String name_;
  Array<MeshPart*> parts_;
  Array<MeshJoint> joints_;
  BoundingBox bounds_;
  collision::BVH collision_;
  uint32_t collisionFlags_ = 0;
  bool partsLoaded_ = false;
  bool boundsLoaded_ = false;
};

class MeshPartInstance;

class MeshInstance : public GraphicsResource {
 public:
  // Construction flag: make no part instances (the model's GPU data is not used).
  static constexpr uint32_t kFlagNoParts = 0x2;
  // How joints find their nodes: the world matrix of the node of that name, or null.
  using NodeLookup = std::function<const vmath::Matrix4*(const char* name)>;

  // Makes the part instances (through the factory when one is given) unless the flags say not
  // to or the mesh has no parts.
  MeshInstance(Mesh* mesh, MeshInstanceFactory* factory, ModelInstance* modelInstance, uint32_t flags);
  // Releases the part instances.
  ~MeshInstance() override;
  MeshInstance(const MeshInstance&) = delete;
  MeshInstance& operator=(const MeshInstance&) = delete;

  // One part instance per mesh part, in part order.
  void CreatePartInstances(MeshInstanceFactory* factory);
  // Binds every joint to its node by name (null when the node is missing).
  void BindJoints(const NodeLookup& findNode);
  // Writes the skinning matrices relative to the instance's world matrix, three rows of four
  // floats per joint: identity for joints without a node, else W^-1 * N * B^-1. Returns the
  // matrices written; nothing (0) when the capacity is below the joint count. Before the joints
  // are bound, or under a world matrix without inverse, every matrix is the identity.
  uint32_t ComputeSkinningPalette(float* output, uint32_t capacity) const;
  // Hands the part instances to the render device's deferred release and forgets the joints.
  void Release();

  Mesh* GetMesh() const { return mesh_; }
  ModelInstance* GetModelInstance() const { return modelInstance_; }
  const Array<MeshPartInstance*>& GetPartInstances() const { return partInstances_; }
  const Array<const vmath::Matrix4*>& GetJointNodes() const { return jointNodes_; }
  const vmath::Matrix4* GetWorldMatrix() const { return worldMatrix_; }
  void SetWorldMatrix(const vmath::Matrix4* matrix) { worldMatrix_ = matrix; }

  vmath::Vector4 color{1.0f, 1.0f, 1.0f, 1.0f};
  vmath::Vector4 addColor;
  vmath::Vector4 shadingA;
  vmath::Vector3 shadingB;
  int32_t shadingId = 0;
  BoundingBox worldBounds;
  float sortDepth = 0.0f;
  bool visible = true;
  // Drawn into the cached shadow maps; owners clear it for meshes whose materials cast none.
  bool castShadow = true;
  bool frustumTest = true;
  bool occlusionTest = true;
  bool depthSort = true;
  // Per-frame mark, cleared by the model instance.
  uint8_t mark = 0;

 private:
  Mesh* mesh_;
  ModelInstance* modelInstance_;
  Array<MeshPartInstance*> partInstances_;
  const vmath::Matrix4* worldMatrix_ = nullptr;  // null: identity
  Array<const vmath::Matrix4*> jointNodes_;
};

class MeshPartInstance : public GraphicsResource {
 public:
  // Picks the material instance of the part's material: the model instance's when it has one
  // (made through the installed material factory and added to its list when missing), else one
  // of its own.
  MeshPartInstance(MeshInstance* meshInstance, MeshPart* part);
  // Releases an owned material instance.
  ~MeshPartInstance() override;
  MeshPartInstance(const MeshPartInstance&) = delete;
  MeshPartInstance& operator=(const MeshPartInstance&) = delete;

  // Draws the part with `materialInstance` (null: the override, else its own), the given index
  // buffer (null: the part's) and, with an arguments buffer, indirectly. 1 when the vertex
  // shader reads a stream the part lacks; 0 otherwise, drawn or not (invisible, no indices,
  // no material instance or shader, a missing texture).
  virtual int32_t Draw(MeshDrawContext& context, uint32_t instanceCount, MaterialInstance* materialInstance,
                       GPUBuffer* indirectArguments, uint32_t argumentsOffset, IndexBuffer* indexBuffer);

  MeshPart* GetPart() const { return part_; }
  MeshInstance* GetMeshInstance() const { return meshInstance_; }
  MaterialInstance* GetMaterialInstance() const { return materialInstance_; }
  MaterialInstance* GetOverrideMaterialInstance() const { return overrideMaterialInstance_; }
  void SetOverrideMaterialInstance(MaterialInstance* instance) { overrideMaterialInstance_ = instance; }
  bool OwnsMaterialInstance() const { return ownsMaterialInstance_; }

 private:
  MeshPart* part_;
  MeshInstance* meshInstance_;
  MaterialInstance* materialInstance_ = nullptr;
  MaterialInstance* overrideMaterialInstance_ = nullptr;
  bool ownsMaterialInstance_ = false;
};

// The game's hook into mesh-instance creation: one process-wide factory, none until the game
// installs one. Derived factories return instances built on the constructors above.
class MeshInstanceFactory {
 public:
  virtual ~MeshInstanceFactory() = default;
  virtual MeshInstance* CreateMeshInstance(Mesh* mesh, ModelInstance* modelInstance, uint32_t flags) = 0;
  virtual MeshPartInstance* CreateMeshPartInstance(MeshInstance* meshInstance, MeshPart* part) = 0;

  static void Install(MeshInstanceFactory* factory);
  static MeshInstanceFactory* GetInstalled();
};

}  // namespace vrx
