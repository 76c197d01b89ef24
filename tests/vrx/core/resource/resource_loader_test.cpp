// The loader table and the built-in loaders: shaders, textures (with their failure report),
// models (render data now or on demand), raw files, and the chunk reader that model readers
// take chunks through.
#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "core/file/stream/file_stream.h"
#include "core/graphics/render_resource.h"
#include "core/datatable/datatable_table.h"
#include "core/resource/resource_loader.h"
#include "core/memory/vrx_memory.h"
#include "tools/dxbc_writer/dxbc_writer.h"
#include "vrx/core/resource/resource_fixture.h"

namespace resource_test {
namespace {

using vrx::ResourceCache;
using ResourceLoaderTest = ResourceFixture;

// A data table of the game: built by its own loader, tagged with the type it was loaded as.
class TestTable : public vrx::datatable::Table {
 public:
  TestTable(void* image, uint64_t size, uint32_t type) : Table(image, size), tag(type) {}
  uint32_t tag;
};

// The returned loader captures the type it is registered for and stamps it on the table it builds,
// so a test can tell which entry of the loader table actually ran. It also reports the stream size
// through `size`, the figure that eviction later counts as freed.
ResourceCache::Loader TableLoader(uint32_t type) {
  return [type](vrx::FileStream& stream, const char*, uint32_t, uint32_t& size) -> vrx::ResourceBase* {
    void* image = vrx::AllocateMemory(stream.GetSize());
    // A null return is how a loader tells the cache that the load failed.
    if (image == nullptr) return nullptr;
    stream.Read(image, stream.GetSize());
    size = static_cast<uint32_t>(stream.GetSize());
    return new TestTable(image, stream.GetSize(), type);
  };
}

// Each byte equals its own offset (modulo 256), so a byte read back tells where in the file it
// came from: a read starting at offset 10 must begin with the value 10.
std::vector<uint8_t> Sequence(uint32_t count) {
  std::vector<uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

TEST_F(ResourceLoaderTest, TheFirstLoaderOfATypeStaysEveryTypeFindsItsOwnAndAFullTableRefuses) {
  // A second registration for a type that already has its built-in loader. This one returns null,
  // so if it replaced the first, the LoadTexture below would come back null.
  cache_->RegisterLoader(vrx::kResourceTypeTexture,
                         [](vrx::FileStream&, const char*, uint32_t, uint32_t&) -> vrx::ResourceBase* { return nullptr; });
  WriteTexture("t", 4, 4);
  vrx::Texture* texture = cache_->LoadTexture("t", 0);
  EXPECT_NE(texture, nullptr);
  cache_->Release(texture);

  // The eight built-in loaders and 120 table types registered in no particular order fill the
  // table; the search must still find each type's own loader.
  WriteFile("table/x.tbl", {1, 2, 3, 4});
  std::vector<uint32_t> types;
  for (int i = 0; i < 120; ++i) types.push_back(vrx::ComputeNameHash(("tenvo::datatable::Table" + std::to_string(i)).c_str()));
  // The seed is fixed so that a failing order can be repeated on the next run.
  std::shuffle(types.begin(), types.end(), std::mt19937(7));
  for (uint32_t type : types) cache_->RegisterLoader(type, TableLoader(type));
  // Neither the repeated texture registration nor the 120 new types may log anything. This also
  // leaves the log empty, so the exact comparison after the table overflows sees that one message
  // alone.
  EXPECT_EQ(Logged(), "");
  for (uint32_t type : types) {
    // One file serves all 120 types because the type is part of a resource's key: each load is a
    // separate resource and has to go through its own loader. Had the search picked a neighbouring
    // entry, the object would still be a TestTable but with the wrong tag.
    auto* table = static_cast<TestTable*>(cache_->LoadResource("table/x.tbl", type, 0));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->tag, type);
    EXPECT_EQ(std::memcmp(table->GetImage(), "\1\2\3\4", 4), 0);
    // Tables go with their last reference.
    cache_->Release(table);
    EXPECT_EQ(Find("table/x.tbl", type), nullptr);
  }

  // With 128 entries taken, this type would be the 129th. The refusal is logged with the type's
  // hash and the type stays without a loader, so loading it gives null although the file exists.
  const uint32_t extra = vrx::NameHash("tenvo::datatable::OneTooMany");
  cache_->RegisterLoader(extra, TableLoader(extra));
  char message[96];
  std::snprintf(message, sizeof message, "ResourceCache::RegisterLoader: table full (0x%08X)\n", extra);
  EXPECT_EQ(Logged(), message);
  EXPECT_EQ(cache_->LoadResource("table/x.tbl", extra, 0), nullptr);
}

// Counts the objects a type's release hook was handed; the hook deletes them as a release ring
// would.
int g_hookReleases = 0;
// The hook takes ownership of the object: the cache hands it over and does not delete it as well.
// The counter therefore separates the two ways an object can go, through the hook or by direct
// deletion.
void CountingRelease(vrx::ResourceBase* resource) {
  ++g_hookReleases;
  delete resource;
}

TEST_F(ResourceLoaderTest, ATypeOfAnotherModuleIsKeptEvictedAndReleasedAsItsPolicySays) {
  WriteFile("table/x.tbl", {1, 2, 3, 4});
  using Side = ResourceCache::MemorySide;
  const struct {
    const char* type;
    Side side;
  } cases[] = {{"tenvo::datatable::OnCPU", Side::kCPU}, {"tenvo::datatable::OnGPU", Side::kGPU}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const uint32_t type = vrx::ComputeNameHash(c.type);
    ResourceCache::TypePolicy policy{.keepUnreferenced = true, .release = CountingRelease};
    // Neither lambda captures anything, so both convert to the same function pointer type, which
    // is what lets the conditional operator choose between them.
    policy.side = c.side == Side::kCPU ? [](const vrx::ResourceBase&) { return Side::kCPU; }
                                       : [](const vrx::ResourceBase&) { return Side::kGPU; };
    cache_->RegisterType(type, TableLoader(type), policy);
    const bool cpu = c.side == Side::kCPU;
    // The counter is global and outlives a case, so it starts again from zero for each side.
    g_hookReleases = 0;

    // Kept after its last reference; evicted from its own side only, freeing what its loader
    // reported. Just released, it may still be in use by the GPU: its release hook takes it.
    cache_->Release(cache_->LoadResource("table/x.tbl", type, 0));
    ASSERT_NE(Find("table/x.tbl", type), nullptr);
    // The second argument picks the side, true for CPU memory. The wrong side is asked first and
    // must free nothing; the other order would prove nothing, since the entry would already be
    // gone. The 4 bytes freed next are the size of x.tbl as its loader reported it.
    EXPECT_EQ(cache_->ReleaseResourceCaches(0, !cpu, type, 0), 0u);
    EXPECT_EQ(cache_->ReleaseResourceCaches(0, cpu, type, 0), 4u);
    EXPECT_EQ(Find("table/x.tbl", type), nullptr);
    EXPECT_EQ(g_hookReleases, 1);

    // Released more frames ago than the GPU can lag behind: deleted at once.
    cache_->Release(cache_->LoadResource("table/x.tbl", type, 0));
    // The `<=` presents one frame more than the latency, which takes the last release out of the
    // GPU's reach. The hook count then stays at 1, showing that the eviction bypassed the hook.
    for (int i = 0; i <= device_.GetFrameLatency(); ++i) device_.Present(0);
    EXPECT_EQ(cache_->ReleaseResourceCaches(0, cpu, type, 0), 4u);
    EXPECT_EQ(g_hookReleases, 1);

    // A flush of its side drops it too (the flag names the GPU side).
    cache_->Release(cache_->LoadResource("table/x.tbl", type, 0));
    // The flag here has the opposite sense to the one of ReleaseResourceCaches: true means the GPU
    // side. Passing `cpu` thus flushes the side the resource is not on and must leave it, and
    // `!cpu` then drops it.
    cache_->FlushDelayedRelease(cpu);
    EXPECT_NE(Find("table/x.tbl", type), nullptr);
    cache_->FlushDelayedRelease(!cpu);
    EXPECT_EQ(Find("table/x.tbl", type), nullptr);
  }
  EXPECT_EQ(Logged(), "");
}

TEST_F(ResourceLoaderTest, EveryShaderStageLoadsThroughTheDeviceAndARefusedOneFails) {
  const struct {
    uint32_t type;
    tools::dxbc::Stage stage;
  } cases[] = {
      {vrx::kResourceTypeVertexShader, tools::dxbc::Stage::Vertex},
      {vrx::kResourceTypePixelShader, tools::dxbc::Stage::Pixel},
      {vrx::kResourceTypeHullShader, tools::dxbc::Stage::Hull},
      {vrx::kResourceTypeDomainShader, tools::dxbc::Stage::Domain},
      {vrx::kResourceTypeComputeShader, tools::dxbc::Stage::Compute},
  };
  // Each round overwrites the same two files with code for its own stage. The names can be reused
  // because the type is part of the key, so "good" as a pixel shader is a different resource from
  // "good" as a vertex shader.
  for (const auto& c : cases) {
    tools::dxbc::ShaderDescription description;
    description.name = "s";
    description.stage = c.stage;
    const std::vector<uint8_t> code = tools::dxbc::WriteContainer(description);
    SCOPED_TRACE(c.type);
    WriteFile("asset/dx11/shader/good.fxo", code);
    WriteFile("asset/dx11/shader/bad.fxo", tools::dxbc::WriteContainer(description, tools::dxbc::Damage::BadMagic));

    auto* shader = static_cast<vrx::ShaderBase*>(cache_->LoadResource("good", c.type, 0));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetTypeHash(), c.type);
    EXPECT_EQ(shader->GetBytecodeSize(), code.size());
    EXPECT_EQ(shader->info->size, code.size());
    cache_->Release(shader);

    EXPECT_EQ(cache_->LoadResource("bad", c.type, 0), nullptr);
    // A failed load must leave no record behind, or a later request could find an entry without an
    // object.
    EXPECT_EQ(Find("bad", c.type), nullptr);
  }

  // Flag bits 0 and 8 are the vertex shader's two options.
  tools::dxbc::ShaderDescription description;
  description.stage = tools::dxbc::Stage::Vertex;
  WriteFile("asset/dx11/shader/v.fxo", tools::dxbc::WriteContainer(description));
  // 0x101 is 0x001 plus 0x100, so both options are on in a single load and the device must have
  // received each of them.
  vrx::VertexShader* vertex = cache_->GetVertexShader("v", 0x101);
  ASSERT_NE(vertex, nullptr);
  EXPECT_TRUE(device_.vertexSeparateStreams);
  EXPECT_EQ(device_.vertexFlag, 1u);
  cache_->Release(vertex);
}

TEST_F(ResourceLoaderTest, ATextureRecordsItsMemoryEstimateAndAFailedOneReportsTheDeviceMemory) {
  device_.budget = 1 << 30;
  WriteTexture("ok", 8, 8);
  vrx::Texture* texture = cache_->LoadTexture("ok", 0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->info->size, 8u * 8u * 4u);
  EXPECT_EQ(device_.GetTextureBytes(), 8 * 8 * 4);

  tools::dds::Description description;
  WriteFile("asset/dx11/image/broken.dds", tools::dds::WriteDDS(description, tools::dds::Damage::BadMagic));
  // Drops what was logged so far, so that the text examined below comes from the failing load
  // alone.
  capture_.Clear();
  EXPECT_EQ(cache_->LoadTexture("broken", 0), nullptr);
  const std::string logged = Logged();
  // The figures come from the "ok" texture, which is still held: 8 x 8 x 4 = 256 bytes in use, and
  // the largest free size is the budget less those 256. Releasing it before this point could
  // change the report.
  const std::string report =
      "texture create failed: broken\n"
      "texture use bytes: 256\n"
      "use_memory_size: 256\n"
      "largest_free_size: " + std::to_string((1 << 30) - 256) + "\n";
  // The device's own refusal comes first.
  ASSERT_GE(logged.size(), report.size());
  EXPECT_EQ(logged.substr(logged.size() - report.size()), report);
  EXPECT_EQ(Find("broken", vrx::kResourceTypeTexture), nullptr);
  cache_->Release(texture);
}

TEST_F(ResourceLoaderTest, AModelBuildsItsRenderDataUnlessAskedToDeferIt) {
  TestModel withGPUData;
  withGPUData.gpuSize = 5000;
  WriteModel("m", withGPUData);
  const struct {
    uint32_t flags;
    int32_t uses;
    bool gpuData;
  } cases[] = {
      {0, 1, true},
      {vrx::Model::kLoadFlagDeferRenderData, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // The flags are part of the key too, so the deferred load is a resource of its own and is not
    // answered with the model loaded in the first round.
    vrx::Model* model = cache_->LoadModel("m", c.flags);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->GetName(), "m");
    EXPECT_EQ(model->GetGPUDataCount(), c.uses);
    EXPECT_EQ(model->HasGPUResources(), c.gpuData);
    EXPECT_EQ(model->GetGPUSize(), c.gpuData ? 5000u : 0u);
    // The recorded size is that of the whole model file, and it is the same whether or not the
    // render data was built.
    EXPECT_EQ(model->info->size, ModelBytes(withGPUData).size());
    cache_->Release(model);
  }

  TestModel broken;
  broken.badMagic = true;
  WriteModel("broken", broken);
  EXPECT_EQ(cache_->LoadModel("broken", 0), nullptr);
  EXPECT_EQ(Find("broken", vrx::kResourceTypeModel), nullptr);
  // A load that fails says why.
  EXPECT_EQ(Logged(), "invalid mdl: magic_no=" + std::to_string(static_cast<int32_t>(0x4C444D58)) + "\n");
}

TEST_F(ResourceLoaderTest, ARawFileIsHeldWholeWithItsSize) {
  const std::vector<uint8_t> bytes = Sequence(10);
  WriteFile("data/ten.bin", bytes);
  // A raw file is looked up under the path as given, with no asset folder or extension added as
  // for textures and models.
  vrx::BinaryResource* resource = cache_->LoadBinaryResource("data/ten.bin");
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->GetSize(), 10u);
  EXPECT_EQ(resource->info->size, 10u);
  EXPECT_EQ(std::memcmp(resource->GetData(), bytes.data(), bytes.size()), 0);
  cache_->Release(resource);
}

class ChunkReaderTest : public ResourceFixture {
 protected:
  void SetUp() override {
    // The base set-up has to run first: it makes the temporary folder current, which the relative
    // paths below depend on, and installs the pack manager that Mount is called on.
    ResourceFixture::SetUp();
    WriteFile("data/loose.bin", Sequence(100));
    MakePack("chunks", {{"data/packed.bin", Sequence(100)}});
    ASSERT_NE(packs_.Mount("chunks"), vrx::kInvalidPackId);
  }
};

// Opens the same 100-byte sequence three ways and takes a chunk of 20 bytes at offset 10. Only the
// stream opened through the file cache can lend its memory; the packed file and the plain file are
// copied, yet the chunk reads the same in each case.
TEST_F(ChunkReaderTest, ACachedFileLendsItsBytesAndAnyOtherStreamIsCopied) {
  const struct {
    const char* path;
    int32_t flags;
    bool borrowed;
  } cases[] = {
      {"data/loose.bin", vrx::kFileOpenUseCache, true},
      {"data/packed.bin", vrx::kFileOpenUsePacks, false},
      {"data/loose.bin", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    vrx::FileStream stream;
    ASSERT_EQ(stream.Open(c.path, vrx::kStreamModeReadBinary, c.flags), 0);
    ASSERT_TRUE(stream.Seek(10, vrx::kSeekBegin));
    // Taken before the chunk is made, because the reader moves the stream on from 10 to 30 and the
    // pointer would no longer match the start of the chunk.
    const uint8_t* cached = stream.GetMemoryPointer();
    {
      ResourceCache::ChunkReader chunk(stream, 20);
      ASSERT_TRUE(chunk.IsOpen());
      EXPECT_EQ(chunk.IsBorrowed(), c.borrowed);
      EXPECT_EQ(chunk.GetType(), vrx::kStreamTypeMemory);
      EXPECT_EQ(chunk.GetSize(), 20u);
      EXPECT_EQ(stream.Tell(), 30u);
      if (c.borrowed) {
        // The same address proves that the chunk reads the cached bytes in place rather than a
        // copy.
        EXPECT_EQ(chunk.GetMemoryPointer(), cached);
      }
      uint8_t bytes[21] = {};
      // Asks for one byte more than the chunk holds. The read must stop at the chunk's end with 20
      // bytes, values 10 to 29, and not run on into the file behind it.
      EXPECT_EQ(chunk.Read(bytes, 21), 20u);
      EXPECT_EQ(bytes[0], 10);
      EXPECT_EQ(bytes[19], 29);
    }

    // More than is left, or nothing: closed, and the stream stays where it was.
    for (const uint32_t count : {71u, 0u}) {
      ResourceCache::ChunkReader chunk(stream, count);
      EXPECT_FALSE(chunk.IsOpen());
      EXPECT_EQ(chunk.GetSize(), 0u);
      EXPECT_EQ(stream.Tell(), 30u);
    }
  }
  // A refused chunk is an ordinary outcome for the reader and is not logged.
  EXPECT_EQ(Logged(), "");
}

}  // namespace
}  // namespace resource_test
