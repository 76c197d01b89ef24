/*
 * Loads a mesh with its parts, joints, bounds and collision tree from a model record, and draws
 * instances of it. Mesh::Read parses the record in blocks, and each part turns its streams into
 * vertex and index buffers sorted into attribute slots. A MeshInstance then makes one part
 * instance per part, which picks a material instance, while BindJoints must run before
 * ComputeSkinningPalette can give anything but identity matrices. Draw joins the two sides: it
 * asks the shader for its inputs, finds a stream for each in the part, and sets renderer state
 * before the draw call.
 */
#include "core/graphics/mesh/mesh.h"

#include <atomic>
#include <cmath>
#include <new>

#include "core/debug/debug_print.h"
#include "core/file/stream/file_io_stream.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/model/model.h"
#include "core/resource/vrx_model_block_reader.h"
#include "core/graphics/model/model_instance.h"
#include "core/graphics/render_device.h"
#include "core/graphics/renderer.h"
#include "core/resource/resource_cache.h"
#include "core/resource/resource_chunk_reader.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

// Null until Install is called. Installing another factory only swaps the pointer; the previous
// one is not released here.
std::atomic<MeshInstanceFactory*> g_meshInstanceFactory{nullptr};

// Smallest records: a part of version 0/1 (material index, stream count) and of version 2
// (material index, index count, layout flags), a stream (kind, size, stride), a joint (empty
// name, bind matrix).
constexpr uint64_t kPartRecordBytes = 8;
constexpr uint64_t kPartRecordBytesV2 = 12;
constexpr uint64_t kStreamRecordBytes = 12;
// One byte for the empty name plus 16 floats of 4 bytes for the matrix, 65 bytes in all.
constexpr uint64_t kJointRecordBytes = 1 + 64;

// Reads a block of `size` bytes of the record (0: the size is not given, the block runs to the
// record's end) through `read`. Below version 2 the block is taken into memory by a chunk reader
// when it can be; otherwise it is read from the stream itself. The record reader then stands
// after the block, whatever of it `read` left unread.
template <typename ReadFunction>
int32_t ReadBlock(ModelBlockReader& record, uint32_t size, uint32_t version, ReadFunction read) {
  // A size of 0 passes this test and is treated below as "up to the end of the record".
  if (size > record.GetLeft()) {
    VRX_LOG(3, "invalid mdl: block_size=%d", static_cast<int32_t>(size));
    return 1;
  }
  IOStream& stream = record.GetStream();
  if (version < 2 && size != 0) {
    // The chunk reader takes its bytes from the underlying stream, so only the record's own count
    // is brought up to date afterwards, with Consume. If the chunk does not open, control falls
    // through to reading the same block directly.
    ResourceCache::ChunkReader chunk(stream, size);
    if (chunk.IsOpen()) {
      ModelBlockReader in(chunk, size);
      if (read(in) != 0) return 1;
      return record.Consume(size) ? 0 : 1;
    }
  }
  // On the direct path the reader `in` keeps its own count, so the record learns what was used
  // from the distance the stream moved. For a block of 100 bytes of which `read` took 60, 60 are
  // consumed and the other 40 skipped; with size 0 nothing is skipped, as the end is wherever
  // `read` stopped.
  const uint64_t start = stream.Tell();
  ModelBlockReader in(stream, size != 0 ? size : record.GetLeft());
  if (read(in) != 0) return 1;
  const uint64_t used = stream.Tell() - start;
  if (!record.Consume(used)) return 1;
  return size > used && !record.Skip(size - used) ? 1 : 0;
}

// The inverse of a matrix, or false when it has none.
bool Invert(const vmath::Matrix4& matrix, vmath::Matrix4* inverse) {
  // When this test fails, *inverse is left untouched; when the component check below fails, it
  // already holds unusable values. Callers must therefore not use the output after a false result.
  const float determinant = vmath::Determinant(matrix);
  if (determinant == 0.0f || !std::isfinite(determinant)) return false;
  *inverse = vmath::Inverse(matrix);
  // A determinant that is tiny but not zero can still overflow during the inversion, so every
  // component of the result is checked too.
  for (const vmath::Vector4& column : inverse->col) {
    if (!std::isfinite(column.x) || !std::isfinite(column.y) || !std::isfinite(column.z) || !std::isfinite(column.w)) {
      return false;
    }
  }
  return true;
}

// A shader set mapped through a material's set table; sets beyond the table map to themselves.
uint32_t MapSet(uint32_t set, const Array<uint8_t>* table) {
  // With a table of {1, 0}, set 0 becomes 1, set 1 becomes 0 and set 2 stays 2.
  return table != nullptr && set < table->GetCount() ? (*table)[set] : set;
}

// The first three rows of the matrix, row by row.
void WriteRows(const vmath::Matrix4& matrix, float* out) {
  // The fourth row is dropped, which loses nothing for an affine matrix, where it is 0 0 0 1. The
  // translation in column 3 ends up in out[3], out[7] and out[11].
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column) {
      const vmath::Vector4& c = matrix.col[column];
      out[row * 4 + column] = row == 0 ? c.x : row == 1 ? c.y : c.z;
    }
  }
}

}  // namespace

// MeshPart ---------------------------------------------------------------------------------------

MeshPart::MeshPart(Mesh* mesh) : mesh_(mesh) {}

// The part owns its buffers: whatever AddVertexStream accepted and whatever SetIndexBuffer was
// last given is destroyed with it.
MeshPart::~MeshPart() {
  for (uint32_t i = 0; i < streamCount_; ++i) delete streams_[i];
  delete indexBuffer_;
}

// Reads one stream record (kind, size, stride, then the bytes) and makes a GPU buffer of it. Only
// bad data or lack of memory gives 1. A buffer that cannot be made is logged and the read goes on,
// because the bytes have been consumed and the next record can still be parsed.
int32_t MeshPart::ReadStream(ModelBlockReader& in) {
  uint32_t kind = 0;
  uint32_t size = 0;
  uint32_t stride = 0;
  if (!in.ReadU32(&kind) || !in.ReadU32(&size) || !in.ReadU32(&stride)) return 1;
  if (size > in.GetLeft()) {
    VRX_LOG(3, "invalid mdl: stream_size=%d", static_cast<int32_t>(size));
    return 1;
  }
  // Data already in memory is uploaded from where it is.
  IOStream& stream = in.GetStream();
  // The pointer has to be fetched before Skip, which moves the stream past the data it refers to.
  const uint8_t* data = stream.GetMemoryPointer();
  uint8_t* copy = nullptr;
  if (data != nullptr || size == 0) {
    if (!in.Skip(size)) return 1;
  } else {
    copy = static_cast<uint8_t*>(AllocateMemory(size));
    if (copy == nullptr) {
      VRX_LOG(3, "mesh part: no memory for a stream of %u bytes", size);
      return 1;
    }
    if (!in.Read(copy, size)) {
      FreeMemory(copy);
      return 1;
    }
    data = copy;
  }
  if (ResourceCache* cache = ResourceCache::GetInstance()) cache->ReserveGPUMemory(size);

  BufferDesc desc;
  desc.attribute = static_cast<int32_t>(kind);
  desc.size = size;
  desc.stride = stride;
  RenderDevice* device = RenderDevice::GetInstance();
  // A second index stream in the same part replaces the first, whose buffer SetIndexBuffer
  // releases. A part left without an index buffer is passed over by Draw unless the caller
  // supplies one.
  if (kind == kStreamIndices) {
    IndexBuffer* buffer = device != nullptr ? device->CreateIndexBuffer(desc, data) : nullptr;
    if (buffer != nullptr) {
      SetIndexBuffer(buffer);
    } else {
      VRX_LOG(3, "mesh part: the index buffer could not be made");
    }
  } else {
    AddVertexStream(device != nullptr ? device->CreateVertexBuffer(desc, data) : nullptr);
  }
  // `data` may point into this copy, so it can only be freed after the create calls above. It is
  // still null when the stream lent its own memory.
  FreeMemory(copy);
  return 0;
}

// Takes over the buffer in every case: a buffer that finds no room is released here, so the caller
// must not use or release it after a false result.
bool MeshPart::AddVertexStream(VertexBuffer* buffer) {
  if (buffer == nullptr) {
    VRX_LOG(3, "mesh part: a vertex stream could not be made");
    return false;
  }
  const int32_t kind = buffer->GetDesc().attribute;
  uint32_t colors = 0;
  uint32_t texcoords = 0;
  for (uint32_t i = 0; i < streamCount_; ++i) {
    const int32_t other = streams_[i]->GetDesc().attribute;
    colors += other == kStreamColor ? 1 : 0;
    texcoords += other == kStreamTexcoord ? 1 : 0;
  }
  // Only colors and texture coordinates are limited per kind. A second position stream, for
  // example, is kept, and the later one wins its slot in SetupVertexStreams.
  if (streamCount_ == kMaxStreams || (kind == kStreamColor && colors == kColorSets) ||
      (kind == kStreamTexcoord && texcoords == kTexcoordSets)) {
    VRX_LOG(3, "mesh part: no room for a vertex stream of kind %d", kind);
    ReleaseGraphicsResource(buffer);
    return false;
  }
  streams_[streamCount_++] = buffer;
  // Slots depend on the order of all streams, so the whole table is rebuilt after each addition.
  SetupVertexStreams();
  return true;
}

void MeshPart::SetIndexBuffer(IndexBuffer* buffer) {
  // Setting the buffer that is already set must not release it, hence the comparison. Passing null
  // drops the current buffer.
  if (indexBuffer_ != nullptr && indexBuffer_ != buffer) ReleaseGraphicsResource(indexBuffer_);
  indexBuffer_ = buffer;
}

// Derives the slot table from the stream list. Color and texture coordinate streams get their set
// numbers from the order in which they were added: the first texture coordinate stream is set 0,
// the second set 1, and so on.
void MeshPart::SetupVertexStreams() {
  for (VertexBuffer*& slot : attributes_) slot = nullptr;
  uint32_t colors = 0;
  uint32_t texcoords = 0;
  for (uint32_t i = 0; i < streamCount_; ++i) {
    VertexBuffer* stream = streams_[i];
    switch (stream->GetDesc().attribute) {
      case kStreamPosition:
      case kStreamNormal:
      // These three kinds serve directly as slot numbers, and GetVertexStream relies on the same
      // equality.
      case kStreamTangent: attributes_[stream->GetDesc().attribute] = stream; break;
      case kStreamColor:
        if (colors < kColorSets) attributes_[kSlotColor + colors++] = stream;
        break;
      case kStreamTexcoord:
        if (texcoords < kTexcoordSets) attributes_[kSlotTexcoord + texcoords++] = stream;
        break;
      case kStreamBlendWeights: attributes_[kSlotBlendWeights] = stream; break;
      case kStreamBlendIndices: attributes_[kSlotBlendIndices] = stream; break;
      default: break;  // kept, never bound
    }
  }
}

// Finds the stream for a shader input of the given kind and set, after the material's table has
// renumbered the set. The result is null for an unknown kind, or when neither the wanted set nor
// set 0 exists.
VertexBuffer* MeshPart::GetVertexStream(int32_t kind, uint32_t set, const Material* material) const {
  uint32_t first = 0;
  uint32_t sets = 0;
  const Array<uint8_t>* table = nullptr;
  switch (kind) {
    case kStreamPosition:
    case kStreamNormal:
    case kStreamTangent: return attributes_[kind];
    case kStreamBlendWeights: return attributes_[kSlotBlendWeights];
    case kStreamBlendIndices: return attributes_[kSlotBlendIndices];
    case kStreamColor:
      first = kSlotColor;
      sets = kColorSets;
      if (material != nullptr && !material->GetColorSetTable().IsEmpty()) table = &material->GetColorSetTable();
      break;
    case kStreamTexcoord:
      first = kSlotTexcoord;
      sets = kTexcoordSets;
      if (material != nullptr && !material->GetTexcoordSetTable().IsEmpty()) table = &material->GetTexcoordSetTable();
      break;
    default: return nullptr;
  }
  // A set the part does not have (or cannot have) reads set 0.
  const uint32_t mapped = MapSet(set, table);
  // If set 2 maps to 1 and the part has only one such stream, slot first + 1 is empty and the
  // stream of set 0 is returned.
  VertexBuffer* stream = mapped < sets ? attributes_[first + mapped] : nullptr;
  return stream != nullptr ? stream : attributes_[first];
}

// Mesh -------------------------------------------------------------------------------------------

Mesh::~Mesh() { Release(); }

// Drops parts and joints so that the next Read loads them again. The bounds and their loaded flag
// stay, so that Read will pass over the bounds in the record.
void Mesh::Release() {
  for (MeshPart* part : parts_) ReleaseGraphicsResource(part);
  parts_.Clear();
  joints_.Clear();
  partsLoaded_ = false;
}

bool Mesh::AddPart(MeshPart* part) {
  const uint64_t before = parts_.GetCount();
  // Add reports the count after the call, so a result equal to the old count means that the part
  // was not stored. Ownership then stays with the caller.
  return part != nullptr && parts_.Add(part) != before;
}

// Can be called again on the same mesh: whatever is already loaded is passed over, and the rest is
// filled in. *hasPartData is only ever set to true, so the caller has to initialize it.
int32_t Mesh::Read(IOStream& stream, Model* model, bool skipParts, bool* hasPartData, uint32_t version) {
  ModelBlockReader record(stream, UINT64_MAX);
  uint32_t partBytes = 0;
  if (!record.ReadString(&name_) || !record.ReadU32(&partBytes)) return 1;
  if (partBytes != 0 && hasPartData != nullptr) *hasPartData = true;
  // From version 2 on, skipParts has no effect, since the part block then holds no vertex or index
  // data, only counts, flags and joints.
  if (partsLoaded_ || (skipParts && version < 2)) {
    if (!record.Skip(partBytes)) return 1;
  } else if (ReadBlock(record, partBytes, version,
                       [&](ModelBlockReader& in) { return ReadParts(in, model, version); }) != 0) {
    return 1;
  }

  // Version 0 stores no size for the bounds, so this stays 0 and ReadBlock lets the parser find
  // the end.
  uint32_t boundsBytes = 0;
  if (version >= 1 && !record.ReadU32(&boundsBytes)) return 1;
  if (boundsLoaded_) {
    if (boundsBytes != 0) return record.Skip(boundsBytes) ? 0 : 1;
    // Without a size the only way past the bounds is to parse them, so they go into throwaway
    // objects and the loaded ones stay as they are.
    BoundingBox bounds;
    collision::BVH tree;
    uint32_t flags = 0;
    return ReadBlock(record, 0, version,
                     [&](ModelBlockReader& in) { return ReadBounds(in, &bounds, &tree, &flags); });
  }
  if (ReadBlock(record, boundsBytes, version, [&](ModelBlockReader& in) {
        return ReadBounds(in, &bounds_, &collision_, &collisionFlags_);
      }) != 0) {
    return 1;
  }
  boundsLoaded_ = true;
  return 0;
}

// Starts from an empty mesh and sets partsLoaded_ only at the very end. A failure midway may leave
// some parts behind, but the next Read comes back here and Release clears them first.
int32_t Mesh::ReadParts(ModelBlockReader& in, Model* model, uint32_t version) {
  Release();
  uint32_t count = 0;
  if (!in.ReadLimitedCount(&count, version < 2 ? kPartRecordBytes : kPartRecordBytesV2, kModelRecordLimit,
                          "invalid mdl: mesh_part_count=%d") ||
      !parts_.Reserve(count)) {
    return 1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    auto* part = new (std::nothrow) MeshPart(this);
    // Until AddPart succeeds the part belongs to this function; afterwards the mesh releases it,
    // so the later error returns need no cleanup.
    if (!AddPart(part)) {
      delete part;
      return 1;
    }
    part->SetModel(model);
    uint32_t materialIndex = 0;
    if (!in.ReadU32(&materialIndex)) return 1;
    // A bad index does not fail the load. The part is kept without a material, its instances get
    // no material instance of their own, and Draw skips them unless another one is supplied.
    if (model != nullptr && materialIndex < model->GetMaterials().GetCount()) {
      part->SetMaterial(model->GetMaterials()[materialIndex]);
    } else {
      VRX_LOG(3, "invalid mdl: material_index=%d (mesh %s)", static_cast<int32_t>(materialIndex), name_.CStr());
    }
    // Older versions carry the vertex and index data inside the part record. From version 2 on a
    // part has no buffers after this loop, and gets them through AddVertexStream and
    // SetIndexBuffer.
    if (version < 2) {
      uint32_t streams = 0;
      if (!in.ReadCount(&streams, kStreamRecordBytes, "invalid mdl: stream_count=%d")) return 1;
      for (uint32_t s = 0; s < streams; ++s) {
        if (part->ReadStream(in) != 0) return 1;
      }
    } else {
      int32_t indexCount = 0;
      uint32_t layoutFlags = 0;
      if (!in.ReadI32(&indexCount) || !in.ReadU32(&layoutFlags)) return 1;
      part->SetIndexCount(indexCount);
      part->SetLayoutFlags(layoutFlags);
    }
  }

  if (!in.ReadCount(&count, kJointRecordBytes, "invalid mdl: joint_count=%d") || !joints_.Resize(count)) return 1;
  for (MeshJoint& joint : joints_) {
    float bind[16];
    if (!in.ReadString(&joint.name) || !in.Read(bind, sizeof bind)) return 1;
    // The file stores the matrix column by column, so bind[12] to bind[15] form the last column.
    for (int c = 0; c < 4; ++c) {
      joint.bindMatrix.col[c] = vmath::Vector4(bind[c * 4], bind[c * 4 + 1], bind[c * 4 + 2], bind[c * 4 + 3]);
    }
    // A bind matrix without inverse would skin to non-finite vertices.
    if (!Invert(joint.bindMatrix, &joint.inverseBindMatrix)) {
      VRX_LOG(3, "invalid mdl: bind matrix of joint %s has no inverse (mesh %s)", joint.name.CStr(), name_.CStr());
      joint.inverseBindMatrix = vmath::Matrix4::Identity();
    }
  }
  partsLoaded_ = true;
  return 0;
}

// Writes only through its pointers, which lets Read direct a second pass into temporaries. The box
// is 8 floats, minimum first. The tree's length is not given, so it is measured by how far Load
// moved the stream, and the flags are expected right behind it.
int32_t Mesh::ReadBounds(ModelBlockReader& in, BoundingBox* bounds, collision::BVH* tree, uint32_t* flags) {
  float box[8];
  if (!in.Read(box, sizeof box)) return 1;
  bounds->minimum = vmath::Vector4(box[0], box[1], box[2], box[3]);
  bounds->maximum = vmath::Vector4(box[4], box[5], box[6], box[7]);
  IOStream& stream = in.GetStream();
  const uint64_t start = stream.Tell();
  // A refused tree leaves the mesh without collision; one that runs past the data breaks the
  // record.
  if (tree->Load(stream, in.GetLeft()) < 0 || !in.Consume(stream.Tell() - start)) return 1;
  return in.ReadU32(flags) ? 0 : 1;
}

// MeshInstance -----------------------------------------------------------------------------------

MeshInstance::MeshInstance(Mesh* mesh, MeshInstanceFactory* factory, ModelInstance* modelInstance, uint32_t flags)
    : mesh_(mesh), modelInstance_(modelInstance) {
  if ((flags & kFlagNoParts) == 0 && mesh != nullptr && !mesh->GetParts().IsEmpty()) CreatePartInstances(factory);
}

MeshInstance::~MeshInstance() { Release(); }

// May be called again: the earlier part instances are released first, so pointers to them become
// invalid.
void MeshInstance::CreatePartInstances(MeshInstanceFactory* factory) {
  for (MeshPartInstance* instance : partInstances_) ReleaseGraphicsResource(instance);
  partInstances_.RemoveAll();
  if (mesh_ == nullptr || !partInstances_.Reserve(mesh_->GetParts().GetCount())) return;
  for (MeshPart* part : mesh_->GetParts()) {
    MeshPartInstance* instance = factory != nullptr ? factory->CreateMeshPartInstance(this, part)
                                                    : new (std::nothrow) MeshPartInstance(this, part);
    if (instance == nullptr) VRX_LOG(3, "mesh instance: a part instance of %s could not be made", mesh_->GetName());
    // A failed instance is stored as null, so that entry i keeps matching part i of the mesh. Code
    // that walks this list has to expect null entries.
    partInstances_.Add(instance);
  }
}

// Stores one matrix pointer per joint, in joint order, and null where the lookup finds nothing.
// The matrices are not copied: they must outlive the binding, and later changes to them show up in
// the next palette without binding again.
void MeshInstance::BindJoints(const NodeLookup& findNode) {
  jointNodes_.RemoveAll();
  if (mesh_ == nullptr || !jointNodes_.Resize(mesh_->GetJoints().GetCount())) return;
  for (uint64_t i = 0; i < jointNodes_.GetCount(); ++i) {
    jointNodes_[i] = findNode ? findNode(mesh_->GetJoints()[i].name.CStr()) : nullptr;
  }
}

// Writes 12 floats per joint and returns the number of joints written. Capacity is counted in
// joints, not floats: 20 joints need a capacity of 20 and room for 240 floats. If it is too small,
// nothing is written and 0 is returned.
uint32_t MeshInstance::ComputeSkinningPalette(float* output, uint32_t capacity) const {
  constexpr uint32_t kFloatsPerJoint = 12;
  const uint64_t count = mesh_ != nullptr ? mesh_->GetJoints().GetCount() : 0;
  if (capacity < count || (output == nullptr && count > 0)) return 0;
  // The counts differ when BindJoints has not run or the mesh was reloaded with another number of
  // joints. The node list is then ignored and every joint gets the identity.
  const bool bound = jointNodes_.GetCount() == count;
  // Under a world matrix without inverse (a scale of zero hides a model) the joints stay put;
  // the world matrix itself still collapses the mesh.
  vmath::Matrix4 inverseWorld = vmath::Matrix4::Identity();
  const bool invertible = !bound || worldMatrix_ == nullptr || Invert(*worldMatrix_, &inverseWorld);
  for (uint64_t j = 0; j < count; ++j) {
    const vmath::Matrix4* node = bound ? jointNodes_[j] : nullptr;
    // Read from right to left: the vertex goes from the bind pose into joint space, then to where
    // the node is now, then back out of the instance's world matrix, which is applied separately.
    // If node and world are both moved by 5 along x and the bind matrix is the identity, the two
    // cancel and the palette entry is the identity.
    const vmath::Matrix4 matrix = node != nullptr && invertible
                                      ? inverseWorld * *node * mesh_->GetJoints()[j].inverseBindMatrix
                                      : vmath::Matrix4::Identity();
    WriteRows(matrix, output + j * kFloatsPerJoint);
  }
  return static_cast<uint32_t>(count);
}

void MeshInstance::Release() {
  for (MeshPartInstance* instance : partInstances_) ReleaseGraphicsResource(instance);
  partInstances_.Clear();
  jointNodes_.Clear();
}

// MeshPartInstance -------------------------------------------------------------------------------

MeshPartInstance::MeshPartInstance(MeshInstance* meshInstance, MeshPart* part)
    : part_(part), meshInstance_(meshInstance) {
  Material* material = part != nullptr ? part->GetMaterial() : nullptr;
  if (material == nullptr) return;
  ModelInstance* owner = meshInstance != nullptr ? meshInstance->GetModelInstance() : nullptr;
  // With no model instance to share through, the part instance makes a material instance for
  // itself alone and has to release it in its destructor.
  if (owner == nullptr) {
    materialInstance_ = new (std::nothrow) MaterialInstance(material, true);
    ownsMaterialInstance_ = materialInstance_ != nullptr;
    return;
  }
  // Parts of one model instance that use the same material share a single material instance; the
  // first part to ask for it creates and registers it below.
  materialInstance_ = owner->FindMaterialInstance(material);
  if (materialInstance_ != nullptr) return;
  const bool ownConstants = owner->HasOwnMaterialParameters();
  ModelMaterialFactory* factory = ModelMaterialFactory::GetInstalled();
  materialInstance_ = factory != nullptr ? factory->CreateMaterialInstance(material, ownConstants ? 1 : 0)
                                         : new (std::nothrow) MaterialInstance(material, ownConstants);
  // Registration hands the object to the model instance. If that fails nobody else would release
  // it, so it is released here and the part remains without a material instance.
  if (materialInstance_ != nullptr && !owner->AddMaterialInstance(materialInstance_)) {
    ReleaseGraphicsResource(materialInstance_);
    materialInstance_ = nullptr;
  }
}

MeshPartInstance::~MeshPartInstance() {
  // Shared material instances belong to the model instance, so only a private one is released.
  if (ownsMaterialInstance_) ReleaseGraphicsResource(materialInstance_);
}

// Returns 0 both after drawing and when there is nothing to draw, such as a hidden instance or a
// missing shader, and 1 when the part cannot feed the inputs of the vertex shader.
// context.drawCount tells whether a draw was issued.
int32_t MeshPartInstance::Draw(MeshDrawContext& context, uint32_t instanceCount, MaterialInstance* materialInstance,
                               GPUBuffer* indirectArguments, uint32_t argumentsOffset, IndexBuffer* indexBuffer) {
  Renderer* renderer = context.renderer;
  if (renderer == nullptr || part_ == nullptr || meshInstance_ == nullptr || !meshInstance_->visible) return 0;
  IndexBuffer* indices = indexBuffer != nullptr ? indexBuffer : part_->GetIndexBuffer();
  if (indices == nullptr) return 0;
  // The index count of the whole buffer follows the index size that is bound: 16 bits for a
  // stride of 2, 32 bits for any other.
  const BufferDesc& indexDesc = indices->GetDesc();
  // A negative count in the part means the whole buffer: 600 bytes give 300 indices at a stride of
  // 2 and 150 at a stride of 4.
  const uint32_t indexCount = part_->GetIndexCount() >= 0 ? static_cast<uint32_t>(part_->GetIndexCount())
                                                          : indexDesc.size / (indexDesc.stride == 2 ? 2 : 4);
  if (indexCount == 0) return 0;

  // The argument comes before the override, and the override before the part's own instance. Past
  // the material check below, `instance` is known not to be null.
  MaterialInstance* instance = materialInstance != nullptr         ? materialInstance
                               : overrideMaterialInstance_ != nullptr ? overrideMaterialInstance_
                                                                      : materialInstance_;
  const Material* material = instance != nullptr ? instance->GetMaterial() : nullptr;
  if (material == nullptr) return 0;

  const uint32_t pass = context.pass;
  const uint32_t set = part_->GetMesh() != nullptr && part_->GetMesh()->IsSkinned() ? Material::kSetSkinned
                                                                                    : Material::kSetUnskinned;
  VertexShader* vertexShader = material->GetVertexShader(set, pass);
  PixelShader* pixelShader = material->GetPixelShader(pass);
  if (vertexShader == nullptr || pixelShader == nullptr) return 0;
  const bool tessellated = material->IsTessellated();
  HullShader* hullShader = tessellated ? material->GetHullShader(pass) : nullptr;
  DomainShader* domainShader = tessellated ? material->GetDomainShader(pass) : nullptr;
  if (tessellated && (hullShader == nullptr || domainShader == nullptr)) return 0;

  // One stream per shader input, in signature order.
  constexpr uint32_t kMaxInputs = 32;
  VertexBuffer* streams[kMaxInputs];
  uint32_t strides[kMaxInputs];
  uint32_t offsets[kMaxInputs] = {};
  const Array<VertexAttribute>& inputs = vertexShader->GetAttributes();
  // The arrays above are fixed in size, so this check must come before the loop that fills them.
  if (inputs.GetCount() > kMaxInputs) return 1;
  uint32_t found = 0;
  for (const VertexAttribute& input : inputs) {
    VertexBuffer* stream = part_->GetVertexStream(input.kind, input.semanticIndex, material);
    if (stream == nullptr) continue;
    streams[found] = stream;
    strides[found] = stream->GetDesc().stride;
    ++found;
  }
  // Each input needs a stream, because the arrays are matched to the signature by position and a
  // skipped input would shift all later ones. No renderer state has been touched up to here.
  if (found < inputs.GetCount()) return 1;

  const uint32_t subPass = context.subPass;
  const uint32_t flags2 = instance->GetFlags2();
  const bool shadowSubPass = subPass == 2 || subPass == 3;
  const bool noPixelShader = subPass == 4 || ((flags2 & Material::kFlagNoShadowPixelShader) != 0 && shadowSubPass);
  renderer->SetVertexShader(vertexShader, part_->GetLayoutFlags());
  renderer->SetPixelShader(noPixelShader ? nullptr : pixelShader);
  renderer->SetHullShader(hullShader);
  renderer->SetDomainShader(domainShader);
  renderer->SetVertexBuffers(found, streams, strides, offsets);
  renderer->SetIndexBuffer(indices);

  const MaterialRenderState& state = instance->GetRenderState();
  // In the shadow entry, textures are bound only if the material blends or asks for them by its
  // flag; without a pixel shader they are not bound at all.
  if (!noPixelShader && (pass != Material::kEntryShadow || state.blendMode != 0 ||
                         (state.renderFlags & MaterialRenderState::kShadowTextures) != 0)) {
    const Array<MaterialTexture>& textures = material->GetTextures();
    for (const MaterialInstance::TextureEntry& entry : instance->GetTextures()) {
      if (entry.texture == nullptr) {
        const Model* model = part_->GetModel();
        const char* fileName =
            entry.materialTexture < textures.GetCount() ? textures[entry.materialTexture].fileName.CStr() : "";
        VRX_LOG(3, "texture is null (model : %s, material : %s, filename : %s)",
                model != nullptr ? model->GetName() : "", material->GetName(), fileName);
        return 0;
      }
      renderer->SetPSResource(entry.slot, entry.texture);
      renderer->SetPSSampler(entry.slot, entry.samplerState);
    }
  }

  ConstantBuffer* constants = instance->GetConstantBuffer();
  renderer->SetVSConstantBuffer(Material::kConstantRegister, constants);
  renderer->SetPSConstantBuffer(Material::kConstantRegister, constants);
  // In sub-passes 2, 3 and 4 the material's states are not applied, so whatever was set before
  // this call stays in force unless an override below replaces it.
  if (subPass != 2 && subPass != 3 && subPass != 4) {
    renderer->SetBlendState(instance->GetBlendState());
    renderer->SetRasterizerState(instance->GetRasterizerState());
    renderer->SetDepthStencilState(instance->GetDepthStencilState());
  }
  // The overrides come after the material's states so that they win; -1 means no override.
  if (context.rasterizerOverride != -1) renderer->SetRasterizerState(static_cast<uint32_t>(context.rasterizerOverride));
  if (context.depthStencilOverride != -1) {
    renderer->SetDepthStencilState(static_cast<uint32_t>(context.depthStencilOverride));
  }
  if (tessellated) {
    renderer->SetHSConstantBuffer(Material::kConstantRegister, constants);
    renderer->SetDSConstantBuffer(Material::kConstantRegister, constants);
    renderer->SetPrimitiveTopology(5);
  } else {
    renderer->SetPrimitiveTopology(part_->GetTopology());
  }

  // The indirect draw takes its counts from the argument buffer, so indexCount and instanceCount
  // are not used there.
  if (indirectArguments != nullptr) {
    renderer->DrawIndexedInstancedIndirect(indirectArguments, argumentsOffset);
  } else {
    renderer->DrawIndexedInstanced(indexCount, instanceCount, 0, 0);
  }
  // Clears both stages so that a later draw which does not set them itself does not run through
  // this material's tessellation shaders.
  if (tessellated) {
    renderer->SetHullShader(nullptr);
    renderer->SetDomainShader(nullptr);
  }
  ++context.drawCount;
  return 0;
}

// MeshInstanceFactory ----------------------------------------------------------------------------

void MeshInstanceFactory::Install(MeshInstanceFactory* factory) { g_meshInstanceFactory.store(factory); }

// A null result can be passed on as the factory argument of MeshInstance, which then creates plain
// MeshPartInstance objects.
MeshInstanceFactory* MeshInstanceFactory::GetInstalled() { return g_meshInstanceFactory.load(); }

}  // namespace vrx
