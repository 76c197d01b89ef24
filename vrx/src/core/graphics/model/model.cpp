/*
 * Reads a model file chunk by chunk into materials, meshes, nodes, curves and device buffers, and
 * later drops or restores parts of them by use count. Load checks the header, then ReadChunks
 * passes chunks to ReadChunk, which picks the parser and moves the stream to the chunk's declared
 * end. Meshes must come before the render data, whose records refer to them by index. Load can run
 * again on the same model to bring GPU data back: chunks whose content is still held are passed
 * over. The LOD and GPU counts change under the cache's lock, and the first acquire loads while
 * the last release frees.
 */
#include "core/graphics/model/model.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/animation/animation_curve.h"
#include "core/debug/debug_print.h"
#include "core/file/stream/file_stream.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/mesh/material.h"
#include "core/graphics/mesh/mesh.h"
#include "core/resource/vrx_model_block_reader.h"
#include "core/graphics/render_device.h"
#include "core/resource/resource_cache.h"
#include "core/resource/resource_chunk_reader.h"
#include "core/memory/vrx_memory.h"

namespace vrx {
namespace {

constexpr uint32_t kMaxRenderData = 100000;
// The smallest records: a material (three names, five counts, five words), a mesh (a name, a
// block size, a part count, a joint count, the bounds), a node (version 0), a curve.
constexpr uint64_t kMaterialRecordBytes = 43;
constexpr uint64_t kMeshRecordBytes = 1 + 4 + 4 + 4 + 32 + 8 + 4;
// Adds up to 69 bytes: an empty name, the fixed fields that DAGNode::Read takes, and a child count
// of 0. The pivot of later versions is left out, which keeps this a lower bound; 690 bytes can
// hold at most 10 nodes.
constexpr uint64_t kNodeRecordBytes = 1 + 4 + 4 + 12 + 16 + 4 + 12 + 12 + 4;
constexpr uint64_t kCurveRecordBytes = 1 + 1 + 16;

// The bits are tested from the lowest up and the first one set wins, so 0x30 gives 2. With none of
// them set the result is 1.
uint32_t AnisotropyOf(uint32_t flags) {
  if ((flags & 0x8) != 0) return 0;
  if ((flags & 0x10) != 0) return 2;
  if ((flags & 0x20) != 0) return 3;
  if ((flags & 0x40) != 0) return 4;
  return 1;
}

void ExtendBox(vmath::Vector3* minimum, vmath::Vector3* maximum, const BoundingBox& box) {
  *minimum = vmath::Vector3(std::fmin(minimum->x, box.minimum.x), std::fmin(minimum->y, box.minimum.y),
                            std::fmin(minimum->z, box.minimum.z));
  *maximum = vmath::Vector3(std::fmax(maximum->x, box.maximum.x), std::fmax(maximum->y, box.maximum.y),
                            std::fmax(maximum->z, box.maximum.z));
}

// An inverted box, with the minimum at the largest float and the maximum at the lowest, so the
// first box merged by ExtendBox sets both corners.
const vmath::Vector3 kEmptyMin(3.4028235e38f);
const vmath::Vector3 kEmptyMax(-3.4028235e38f);

const Model& AsModel(const ResourceBase& resource) { return static_cast<const Model&>(resource); }

ResourceCache::MemorySide SideOfModel(const ResourceBase& resource) {
  return AsModel(resource).HasGPUResources() ? ResourceCache::MemorySide::kGPU : ResourceCache::MemorySide::kCPU;
}

uint64_t GPUBytesOfModel(const ResourceBase& resource) { return AsModel(resource).GetGPUSize(); }

// Models that hold LOD models go in the first pass, the other models in the second.
uint32_t FinalizePassOfModel(const ResourceBase& resource) {
  return AsModel(resource).GetLODModels().IsEmpty() ? 1 : 0;
}

// Releases a LOD model: through the cache, which deletes one it does not know (a placeholder).
void ReleaseModel(Model* model) {
  // LOD slots can be null, for example when there was no cache to load them from.
  if (model == nullptr) return;
  if (ResourceCache* cache = ResourceCache::GetInstance()) {
    cache->Release(model);
  } else {
    delete model;
  }
}

// The cache's lock for the run of a count change, when there is a cache.
class CacheLock {
 public:
  // The pointer is kept so that the destructor unlocks the same cache that was locked here.
  CacheLock() : cache_(ResourceCache::GetInstance()) {
    if (cache_ != nullptr) cache_->Lock();
  }
  ~CacheLock() {
    if (cache_ != nullptr) cache_->Unlock();
  }
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

 private:
  ResourceCache* cache_;
};

}  // namespace

ResourceBase* Model::LoadResource(ResourceCache& cache, FileStream& stream, const char* name, uint32_t flags,
                                  uint32_t& size) {
  auto* model = new (std::nothrow) Model(name);
  if (model == nullptr) return nullptr;
  // Stands for the use that AcquireGPUData would count, so one ReleaseGPUData balances it. A plain
  // store is enough because nobody else has the model yet.
  if ((flags & kLoadFlagDeferRenderData) == 0) model->gpuDataCount_.store(1);
  if (model->Load(stream, flags) != 0) {
    // A failed load can leave lists half filled; the destructor releases what they hold.
    delete model;
    return nullptr;
  }
  size = static_cast<uint32_t>(stream.GetSize());
  // A model without device resources took only CPU memory: bring that budget back in line.
  if (!model->HasGPUResources()) cache.ReserveCPUMemory(0);
  return model;
}

void Model::RegisterResourceType(ResourceCache& cache) {
  // Holds the cache by reference, so the cache must outlive the registration.
  auto load = [&cache](FileStream& stream, const char* name, uint32_t flags, uint32_t& size) {
    return LoadResource(cache, stream, name, flags, size);
  };
  cache.RegisterType(kResourceTypeModel, load,
                     {.keepUnreferenced = true,
                      .skipsFileCache = true,
                      .side = SideOfModel,
                      .gpuBytes = GPUBytesOfModel,
                      .finalizePass = FinalizePassOfModel});
}

Model* ResourceCache::LoadModel(const char* name, uint32_t flags) {
  return static_cast<Model*>(LoadResource(name, kResourceTypeModel, flags));
}

Model::Model(const char* name) : name_(name), boundsMin_(kEmptyMin), boundsMax_(kEmptyMax) {}

Model::~Model() {
  delete curveSet_;
  curveSet_ = nullptr;
  DeleteNodes();
  for (Mesh* mesh : meshes_) {
    // Meshes with device resources take the render device's release path, while those without can
    // be deleted at once.
    if (gpuResources_) {
      ReleaseGraphicsResource(mesh);
    } else {
      delete mesh;
    }
  }
  meshes_.Clear();
  // The cache references of the materials go back now, while the cache surely exists; the
  // objects themselves may outlive it in the release ring.
  for (Material* material : materials_) {
    // After ReleaseGPUData the list is empty, so no material is released twice.
    if (material != nullptr && !material->KeepsResources()) material->ReleaseResources();
    ReleaseGraphicsResource(material);
  }
  materials_.Clear();
  for (Model* model : lodModels_) ReleaseModel(model);
  lodModels_.Clear();
}

void Model::DeleteNodes() {
  // Every node goes through the list, so that nodes outside the root's tree go too.
  for (DAGNode* node : nodes_) {
    while (DAGNode* child = node->GetFirstChild()) child->Unlink();
  }
  // No node has a child left by now, so the order of deletion does not matter and each node is
  // deleted once, through the list that owns it.
  for (DAGNode* node : nodes_) delete node;
  nodes_.Clear();
  root_ = nullptr;
}

// On failure the model keeps what was read so far; it is for the caller to delete it or take its
// use count back.
int32_t Model::Load(IOStream& stream, uint32_t flags) {
  uint32_t header[3] = {};
  if (stream.Read(header, sizeof header) != sizeof header) {
    VRX_LOG(3, "invalid mdl: header ends early");
    return 1;
  }
  magic_ = header[0];
  version_ = header[1];
  bufferSize_ = header[2];
  if (magic_ != kMagic) {
    VRX_LOG(3, "invalid mdl: magic_no=%d", static_cast<int32_t>(magic_));
    return 1;
  }

  const bool defer = (flags & kLoadFlagDeferRenderData) != 0;
  uint32_t type = 0;
  bool read = false;
  // A block the file cannot hold is not asked for: the chunk reader would take the memory first.
  const uint64_t left = stream.GetSize() > stream.Tell() ? stream.GetSize() - stream.Tell() : 0;
  // The extra 4 bytes are the type word that follows the buffered chunks: a buffer size of 1000
  // reads 1004 bytes. The sum is made in 64 bits so that a size near the 32-bit limit cannot wrap.
  if (version_ >= 2 && uint64_t{bufferSize_} + 4 <= left) {
    // The chunks before the render data, with the type word of the chunk that ends them.
    ResourceCache::ChunkReader block(stream, bufferSize_ + 4);
    if (block.IsOpen()) {
      if (!ReadType(block, &type) || ReadChunks(block, flags, true, &type) != 0) return 1;
      if (type == kChunkRenderData && !defer) {
        // The render data is read from the file stream right behind the block, so the block must
        // have been used up exactly. Leftover bytes mean that the header's size and the chunks
        // disagree.
        if (block.Tell() != block.GetSize()) {
          VRX_LOG(3, "invalid mdl: buffer_size=%d", static_cast<int32_t>(bufferSize_));
          return 1;
        }
        // `type` still holds the render data word, so this call starts with that chunk's size.
        if (ReadChunks(stream, flags, false, &type) != 0) return 1;
      }
      read = true;
    }
  }
  // Reads straight from the file for versions below 2, and also when the block did not fit in the
  // file or could not be opened.
  if (!read && (!ReadType(stream, &type) || ReadChunks(stream, flags, defer, &type) != 0)) return 1;

  if (!defer) {
    // Waits until all chunks are read. A deferred load leaves this out.
    for (Material* material : materials_) material->Setup(flags);
  }
  // Has to come before ComputeBounds, which takes its bounding settings from this information.
  if (!meshes_.IsEmpty()) modelInfo_.Load(name_.CStr());
  ComputeBounds();
  return 0;
}

// Also used for the size words, which are 4 bytes long as well.
bool Model::ReadType(IOStream& stream, uint32_t* type) {
  if (stream.Read(type, 4) == 4) return true;
  VRX_LOG(3, "invalid mdl: the chunks end without an end marker");
  return false;
}

// On entry `type` holds a type word that was already read, and on success it holds the word that
// ended the loop. This lets Load carry on from the memory block to the file stream without reading
// a word twice.
int32_t Model::ReadChunks(IOStream& stream, uint32_t flags, bool stopAtRenderData, uint32_t* type) {
  while (*type != kChunkEnd) {
    if (*type == kChunkRenderData && stopAtRenderData) return 0;
    uint32_t size = 0;
    // The order is fixed by the short-circuit: the size, then the content, then the next chunk's
    // type.
    if (!ReadType(stream, &size) || ReadChunk(stream, *type, size, flags) != 0 || !ReadType(stream, type)) return 1;
  }
  return 0;
}

int32_t Model::ReadChunk(IOStream& stream, uint32_t type, uint32_t size, uint32_t flags) {
  const uint64_t start = stream.Tell();
  const uint64_t total = stream.GetSize();
  // Compares with the room left instead of adding, so nothing can wrap: at position 90 of 100, a
  // size of 20 is more than the 10 left and is rejected.
  if (start > total || size > total - start) {
    VRX_LOG(3, "invalid mdl: chunk_size=%d (type %d)", static_cast<int32_t>(size), static_cast<int32_t>(type));
    return 1;
  }
  // Versions 0 and 1 take the materials, nodes and curves into memory chunk by chunk.
  auto parse = [&](auto read) {
    // If the chunk cannot be opened in memory, the same parser runs on the stream itself.
    if (version_ < 2) {
      ResourceCache::ChunkReader chunk(stream, size);
      if (chunk.IsOpen()) {
        ModelBlockReader in(chunk, size);
        return read(in);
      }
    }
    ModelBlockReader in(stream, size);
    return read(in);
  };
  int32_t result = 0;
  switch (type) {
    case kChunkMaterials:
      // Materials still held are kept, and the seek at the end passes over their chunk.
      // ReleaseGPUData empties the list, so the next load reads them again.
      if (materials_.IsEmpty()) result = parse([&](ModelBlockReader& in) { return ReadMaterials(in, flags); });
      break;
    // Has no test for content already held, because ReadMeshes handles a second pass itself.
    case kChunkMeshes: {
      ModelBlockReader in(stream, size);
      result = ReadMeshes(in, flags);
      break;
    }
    case kChunkNodes:
      if (nodes_.IsEmpty()) result = parse([&](ModelBlockReader& in) { return ReadNodes(in); });
      break;
    case kChunkCurves:
      if (curveSet_ == nullptr) result = parse([&](ModelBlockReader& in) { return ReadCurves(in); });
      break;
    case kChunkRenderData: {
      ModelBlockReader in(stream, size);
      result = ReadRenderData(in, size);
      break;
    }
    // Unknown types are no error; the seek below passes over their content.
    default: break;
  }
  if (result != 0) return 1;
  const uint64_t end = stream.Tell();
  // The difference is unsigned, so a position before the start becomes a huge value and is
  // rejected as well.
  if (end - start > size) {
    VRX_LOG(3, "invalid mdl: chunk of type %d runs past its size %u", static_cast<int32_t>(type), size);
    return 1;
  }
  // Goes to the declared end even if the parser stopped earlier, so that the next type word is
  // read from the right place.
  return stream.Seek(static_cast<int64_t>(start + size), kSeekBegin) ? 0 : 1;
}

int32_t Model::ReadMaterials(ModelBlockReader& in, uint32_t flags) {
  uint32_t count = 0;
  if (!in.ReadLimitedCount(&count, kMaterialRecordBytes, kModelRecordLimit, "invalid mdl: material_count=%d") ||
      !materials_.Reserve(count)) {
    return 1;
  }
  // Unless the flag keeps them, the filter and anisotropy from the file are overwritten with
  // values chosen by the load flags. The address modes still come from the file.
  const bool replaceSamplers = (flags & kLoadFlagKeepSamplers) == 0;
  const uint32_t level = AnisotropyOf(flags);
  ModelMaterialFactory* factory = ModelMaterialFactory::GetInstalled();
  RenderDevice* device = RenderDevice::GetInstance();
  for (uint32_t i = 0; i < count; ++i) {
    // An installed factory decides which material object is made; otherwise it is a plain
    // Material.
    Material* material = factory != nullptr ? factory->CreateMaterial() : new (std::nothrow) Material;
    if (material == nullptr) {
      VRX_LOG(3, "invalid mdl: no material could be made (%s)", name_.CStr());
      return 1;
    }
    // The model takes ownership before the read, so a material whose read fails is cleaned up with
    // the model. Only a refused one is deleted here.
    if (!AddMaterial(material)) {
      delete material;
      return 1;
    }
    if (material->Read(in.GetStream(), version_) != 0) return 1;
    if (!replaceSamplers) continue;
    for (MaterialTexture& texture : material->GetTextures()) {
      texture.filter = 2;
      texture.anisotropy = level;
      // Without a device the two settings are still stored, but no sampler state is created.
      if (device == nullptr) continue;
      SamplerDesc desc;
      desc.filter = 2;
      desc.addressU = static_cast<int32_t>(texture.addressU);
      desc.addressV = static_cast<int32_t>(texture.addressV);
      desc.anisotropy = static_cast<int32_t>(level);
      texture.samplerState = device->CreateSamplerState(desc);
    }
  }
  return 0;
}

// The first pass creates the meshes. A later pass reads the records into the existing objects, so
// pointers to those meshes stay valid.
int32_t Model::ReadMeshes(ModelBlockReader& in, uint32_t flags) {
  const bool defer = (flags & kLoadFlagDeferRenderData) != 0;
  uint32_t count = 0;
  bool deviceData = false;
  if (!meshes_.IsEmpty()) {
    if (defer) return 0;
    // The records again, into the meshes there are: this brings their parts back.
    if (!in.ReadU32(&count)) return 1;
    // Goes by the meshes already held, one record for each in the order of the first pass.
    for (Mesh* mesh : meshes_) {
      if (mesh->Read(in.GetStream(), this, false, &deviceData, version_) != 0) return 1;
    }
  } else {
    if (!in.ReadLimitedCount(&count, kMeshRecordBytes, kModelRecordLimit, "invalid mdl: mesh_count=%d") ||
        !meshes_.Reserve(count)) {
      return 1;
    }
    for (uint32_t i = 0; i < count; ++i) {
      auto* mesh = new (std::nothrow) Mesh;
      // AddMesh also refuses null, so a failed allocation ends here too, where deleting null does
      // nothing.
      if (!AddMesh(mesh)) {
        delete mesh;
        return 1;
      }
      if (mesh->Read(in.GetStream(), this, defer, &deviceData, version_) != 0) return 1;
    }
  }
  // Parts without their buffers (GPU data deferred) hold nothing of the device yet.
  gpuResources_ = deviceData && !defer;
  // Below version 2 the size is added up from the buffers that the parts have after this read.
  if (version_ < 2 && !defer) gpuSize_ = ComputeGPUSize();
  return 0;
}

// Works in two steps, because a child index may refer to a node later in the file: first all
// records are read, then they are linked. Finally the links are checked for cycles, which would
// keep the recursive walks of DAGNode from ending.
int32_t Model::ReadNodes(ModelBlockReader& in) {
  uint32_t count = 0;
  if (!in.ReadLimitedCount(&count, kNodeRecordBytes, kModelRecordLimit, "invalid mdl: node_count=%d") ||
      !nodes_.Reserve(count)) {
    return 1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    auto* node = new (std::nothrow) DAGNode;
    if (node == nullptr) return 1;
    // Listed before it is read, so that a failed read leaves the node to DeleteNodes.
    nodes_.Add(node);
    if (node->Read(in, version_ >= 1) != 0) return 1;
  }
  // Each node has at most one parent and node 0 none, so what links is a forest.
  for (DAGNode* node : nodes_) {
    for (int32_t index : node->childIndices) {
      // Index 0 is refused because node 0 is the root. With 3 nodes only 1 and 2 are valid.
      DAGNode* child = index > 0 && static_cast<uint32_t>(index) < count ? nodes_[static_cast<uint32_t>(index)] : nullptr;
      // The parent test also catches an index listed twice, since the first link has already set
      // the parent.
      if (child == nullptr || child == node || child->GetParent() != nullptr) {
        VRX_LOG(3, "invalid mdl: child_index=%d (node %s)", index, node->GetName());
        return 1;
      }
      node->AddChild(child);
    }
  }
  // A node that no parentless node reaches hangs in a cycle.
  uint32_t reached = 0;
  // Counts nodes in pre-order without recursion, so a very deep tree costs no stack. If nodes 1
  // and 2 name each other as child and node 0 stands alone, neither is parentless, so 1 of 3 is
  // reached and the model is refused.
  for (DAGNode* top : nodes_) {
    if (top->GetParent() != nullptr) continue;
    DAGNode* node = top;
    while (node != nullptr) {
      ++reached;
      if (DAGNode* child = node->GetFirstChild()) {
        node = child;
        continue;
      }
      while (node != top && node->GetNextSibling() == nullptr) node = node->GetParent();
      // Arriving back at `top` means that its tree is finished.
      node = node == top ? nullptr : node->GetNextSibling();
    }
  }
  if (reached != count) {
    VRX_LOG(3, "invalid mdl: the node links form a cycle");
    return 1;
  }
  // Other parentless nodes are allowed, but they are held by the list only and are not below the
  // root.
  root_ = count != 0 ? nodes_[0] : nullptr;
  return 0;
}

int32_t Model::ReadCurves(ModelBlockReader& in) {
  uint32_t count = 0;
  if (!in.ReadLimitedCount(&count, kCurveRecordBytes, kModelRecordLimit, "invalid mdl: curve_count=%d")) return 1;
  curveSet_ = new (std::nothrow) AnimationCurveSet;
  // On a failure from here on the set stays in the member, and the destructor deletes it.
  if (curveSet_ == nullptr || !curveSet_->curves.Resize(count)) return 1;
  for (AnimationCurve& curve : curveSet_->curves) {
    if (curve.Read(in) != 0) return 1;
  }
  if (!in.ReadFloat(&curveSet_->startTime) || !in.ReadFloat(&curveSet_->endTime)) return 1;
  // An empty set is dropped, so a null member means no curves. The two times are read first
  // because they are in the chunk either way.
  if (count == 0) {
    delete curveSet_;
    curveSet_ = nullptr;
  }
  return 0;
}

// The chunk holds a count, then that many records of five words, then the data of the buffers in
// record order. Each record's bytes must be consumed even if they are not used, or the following
// buffers would start at the wrong place.
int32_t Model::ReadRenderData(ModelBlockReader& in, uint32_t size) {
  uint32_t count = 0;
  if (!in.ReadLimitedCount(&count, kRenderDataRecordBytes, kMaxRenderData, "invalid mdl: render_data_count=%d")) {
    return 1;
  }
  if (count == 0) return 0;
  Array<uint32_t> records;
  if (!records.Resize(5 * static_cast<uint64_t>(count)) ||
      !in.Read(records.GetData(), kRenderDataRecordBytes * static_cast<uint64_t>(count))) {
    return 1;
  }
  // The record count fitted in the chunk, so this does not wrap.
  gpuSize_ = size - kRenderDataRecordBytes * count - 4;
  // The room is asked for before any of the buffers are created.
  if (ResourceCache* cache = ResourceCache::GetInstance()) cache->ReserveGPUMemory(gpuSize_);
  RenderDevice* device = RenderDevice::GetInstance();
  IOStream& stream = in.GetStream();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t* record = &records[5 * static_cast<uint64_t>(i)];
    const uint32_t kind = record[0];
    const uint32_t bytes = record[1];
    const uint32_t format = record[2];
    const uint32_t meshIndex = record[3];
    const uint32_t partIndex = record[4];
    // Tested before the bytes are skipped or memory is allocated for them, so a corrupt size stops
    // here.
    if (bytes > in.GetLeft()) {
      VRX_LOG(3, "invalid mdl: render_data_size=%d", static_cast<int32_t>(bytes));
      return 1;
    }
    MeshPart* part = nullptr;
    // The mesh index is tested first, because the part count can only be read from an existing
    // mesh. A record without a part is logged and its data skipped, but the load goes on.
    if (meshIndex < meshes_.GetCount() && partIndex < meshes_[meshIndex]->GetParts().GetCount()) {
      part = meshes_[meshIndex]->GetParts()[partIndex];
    } else {
      VRX_LOG(3, "invalid mdl: render data for no part (mesh %d, part %d)", static_cast<int32_t>(meshIndex),
              static_cast<int32_t>(partIndex));
    }
    // A part keeps 17 vertex streams; further ones are passed over.
    const bool index = kind == kStreamIndices;
    if (part == nullptr || device == nullptr || (!index && part->GetStreamCount() >= MeshPart::kMaxStreams)) {
      if (!in.Skip(bytes)) return 1;
      continue;
    }
    // Taken before Skip moves the stream on. A stream in memory supplies the data in place, while
    // others need the temporary copy below.
    const uint8_t* data = stream.GetMemoryPointer();
    uint8_t* copy = nullptr;
    static const uint8_t kNothing = 0;
    if (data != nullptr || bytes == 0) {
      if (!in.Skip(bytes)) return 1;
      // An empty buffer still gets a non-null pointer; none of its bytes belong to the data.
      if (data == nullptr) data = &kNothing;
    } else {
      copy = static_cast<uint8_t*>(AllocateMemory(bytes));
      if (copy == nullptr || !in.Read(copy, bytes)) {
        FreeMemory(copy);
        return 1;
      }
      data = copy;
    }
    BufferDesc desc;
    desc.attribute = static_cast<int32_t>(kind);
    desc.size = bytes;
    desc.stride = format;
    // The conditional covers the whole test: only 4-byte color streams of versions below 3 get 0.
    desc.streams = kind == kStreamColor && format == 4 && version_ < 3 ? 0 : 1;
    desc.shaderResource = 1;
    if (index) {
      IndexBuffer* buffer = device->CreateIndexBuffer(desc, data);
      // If creation fails, the part keeps the index buffer setting it had.
      if (buffer != nullptr) part->SetIndexBuffer(buffer);
    } else {
      part->AddVertexStream(device->CreateVertexBuffer(desc, data));
    }
    // The copy lives only until here, so the create calls must be done with the data when they
    // return. For data taken in place the pointer is null.
    FreeMemory(copy);
  }
  for (Mesh* mesh : meshes_) {
    // Done after the last record, since the streams of one part may be spread over several
    // records.
    for (MeshPart* part : mesh->GetParts()) part->SetupVertexStreams();
  }
  return 0;
}

// Type 2 takes the box of the mesh with the given name, and type 1 a box given directly. Any other
// type, or a name that no mesh has, ends in the union of all mesh boxes. Without meshes that is a
// zero box.
void Model::ComputeBounds() {
  const ModelInfo::BoundingInfo& info = modelInfo_.bounding;
  if (info.type == 2) {
    for (const Mesh* mesh : meshes_) {
      if (std::strcmp(mesh->GetName(), info.node_name.CStr()) != 0) continue;
      const BoundingBox& box = mesh->GetBounds();
      boundsMin_ = vmath::Vector3(box.minimum.x, box.minimum.y, box.minimum.z);
      boundsMax_ = vmath::Vector3(box.maximum.x, box.maximum.y, box.maximum.z);
      return;
    }
  } else if (info.type == 1) {
    // The offset is the centre of the box: an offset of 1 and a size of 4 give -1 to 3.
    boundsMin_ = info.offset - info.size * 0.5f;
    boundsMax_ = info.offset + info.size * 0.5f;
    return;
  }
  if (meshes_.IsEmpty()) {
    boundsMin_ = vmath::Vector3(0.0f);
    boundsMax_ = vmath::Vector3(0.0f);
    return;
  }
  // Starts from the inverted box again, because a repeated load would otherwise merge into the old
  // bounds.
  boundsMin_ = kEmptyMin;
  boundsMax_ = kEmptyMax;
  for (const Mesh* mesh : meshes_) ExtendBox(&boundsMin_, &boundsMax_, mesh->GetBounds());
}

// Sums in 64 bits and stops at the 32-bit maximum instead of wrapping to a small number.
uint32_t Model::ComputeGPUSize() const {
  uint64_t total = 0;
  for (const Mesh* mesh : meshes_) {
    for (const MeshPart* part : mesh->GetParts()) {
      for (uint32_t i = 0; i < part->GetStreamCount(); ++i) total += part->GetStream(i)->GetDesc().size;
      if (part->GetIndexBuffer() != nullptr) total += part->GetIndexBuffer()->GetDesc().size;
    }
  }
  return total < UINT32_MAX ? static_cast<uint32_t>(total) : UINT32_MAX;
}

bool Model::AcquireLOD(uint32_t flags) {
  CacheLock lock;
  const Array<ModelInfo::LODInfo>& entries = modelInfo_.lods;
  // Without LOD entries the count is untouched, so a false result must not be paired with
  // ReleaseLOD.
  if (entries.IsEmpty()) return false;
  if (lodCount_.fetch_add(1) >= 1) return true;
  if (!lodModels_.Resize(entries.GetCount())) return true;
  ResourceCache* cache = ResourceCache::GetInstance();
  for (uint64_t i = 0; i < entries.GetCount(); ++i) {
    const char* file = entries[i].filename.CStr();
    // An entry with the model's own name would make it hold a cache reference on itself. It gets
    // an unnamed placeholder with a single node instead, which keeps the slots in step with the
    // entries.
    if (std::strcmp(file, name_.CStr()) == 0) {
      VRX_LOG(3, "LODにハイモデルと同名のアセットを指定してはいけません(%s)", name_.CStr());
      auto* placeholder = new (std::nothrow) Model("");
      auto* node = new (std::nothrow) DAGNode;
      // The new list is empty, so a count of 1 means the node was stored. Setting `node` to null
      // then keeps the delete below from freeing it.
      if (placeholder != nullptr && node != nullptr && placeholder->nodes_.Add(node) == 1) {
        placeholder->root_ = node;
        node = nullptr;
      }
      delete node;
      lodModels_[i] = placeholder;
    } else if (cache != nullptr) {
      lodModels_[i] = cache->LoadModel(file, flags);
    }
  }
  // A model without meshes has only a zero box from ComputeBounds, so it borrows the bounds of its
  // first LOD model, unless its information gives a box directly.
  if (meshes_.IsEmpty() && modelInfo_.bounding.type != 1 && lodModels_[0] != nullptr) {
    boundsMin_ = lodModels_[0]->boundsMin_;
    boundsMax_ = lodModels_[0]->boundsMax_;
  }
  return true;
}

void Model::ReleaseLOD() {
  CacheLock lock;
  const int32_t before = lodCount_.load();
  if (before <= 0) {
    // Released more often than acquired: the count stays at 0.
    VRX_LOG(3, "Model LOD Ref Count hen (%d)", before);
    return;
  }
  lodCount_.fetch_sub(1);
  // Going from 2 to 1 leaves the models in place; going from 1 to 0 releases them.
  if (before > 1) return;
  for (Model* model : lodModels_) ReleaseModel(model);
  lodModels_.Clear();
}

bool Model::AcquireGPUData() {
  CacheLock lock;
  // Only the step from 0 to 1 opens the file. The count is raised first, so the failure paths
  // below have to take it back.
  if (gpuDataCount_.fetch_add(1) >= 1) return true;
  StaticString<128> path;
  FileStream stream;
  if (!ResourceCache::MakeResourcePath(path, name_.CStr(), kResourceTypeModel) ||
      stream.Open(path.CStr(), kStreamModeReadBinary, 2) != 0) {
    VRX_LOG(3, "file not found:\r%s", path.CStr());
    gpuDataCount_.fetch_sub(1);
    return false;
  }
  // Runs on a model that is already filled: emptied materials are read again and the meshes get
  // their parts back, while nodes and curves still held are passed over.
  const bool loaded = Load(stream, kLoadFlagsGPUData) == 0;
  stream.Close();
  if (!loaded) gpuDataCount_.fetch_sub(1);
  return loaded;
}

void Model::ReleaseGPUData() {
  CacheLock lock;
  const int32_t before = gpuDataCount_.load();
  if (before <= 0) {
    // Released more often than acquired: the count stays at 0 and nothing is released twice.
    VRX_LOG(3, "Model GPU Data Ref Count hen (%d)", before);
    return;
  }
  // The value before the subtraction decides: 2 leaves a user and returns, 1 was the last use and
  // goes on to release.
  if (gpuDataCount_.fetch_sub(1) > 1) return;
  // The mesh objects stay in the list, because the next load reads its records into them.
  for (Mesh* mesh : meshes_) mesh->Release();
  for (Material* material : materials_) {
    if (material != nullptr && !material->KeepsResources()) material->ReleaseResources();
    ReleaseGraphicsResource(material);
  }
  // The empty list is what makes the next load read the material chunk again.
  materials_.Clear();
  gpuSize_ = 0;
}

// An unchanged count from Add means that the material was not stored. The caller then still owns
// it, which is why ReadMaterials deletes it.
bool Model::AddMaterial(Material* material) {
  const uint64_t before = materials_.GetCount();
  return material != nullptr && materials_.Add(material) != before;
}

bool Model::AddMesh(Mesh* mesh) {
  const uint64_t before = meshes_.GetCount();
  return mesh != nullptr && meshes_.Add(mesh) != before;
}

}  // namespace vrx
