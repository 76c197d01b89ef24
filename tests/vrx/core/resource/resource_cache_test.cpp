// The resource cache: sharing by name and type, delayed release and revival, forced copies and
// release at once, the render-window guard, concurrent loads of one model, the messages of
// missing, empty and refused files with the reason, and shut-down.
#include <cstdio>
#include <thread>
#include <vector>

#include "core/graphics/render_resource.h"
#include "core/resource/resource_loader.h"
#include "tools/dxbc_writer/dxbc_writer.h"
#include "platform/plat_sync.h"
#include "vrx/core/resource/resource_fixture.h"

namespace resource_test {
namespace {

using vrx::ResourceCache;
using ResourceCacheTest = ResourceFixture;

// The tests write files, request them through the cache by name and type, and then check the
// reference count of the record, whether Find still meets it in the index, and the exact log text.
// g_modelReads counts runs of the model reader, which tells a cached answer from a new read, and
// g_modelGate can hold a read open while other threads arrive. The device's present count serves
// as the clock for delayed release. Most objects are expected to stay in the index at a count of
// zero, so a record may be read after its last release only where the test relies on that.
const std::string kRenderThread = "ResourceCache: 描画スレッドからの呼び出し禁止区間です\n";

// An object the cache never loaded.
class Outsider : public vrx::ResourceBase {
 public:
  explicit Outsider(int* destroyed) : destroyed_(destroyed) {}
  ~Outsider() override { ++*destroyed_; }

 private:
  // Points into the test, so the counter must outlive the object: the destructor writes through
  // it.
  int* destroyed_;
};

// Builds the shader container in memory, so the tests need no compiled shader on disk. The cache
// finds it by the file name it is written under, not by the name set here.
std::vector<uint8_t> PixelShaderBytes() {
  tools::dxbc::ShaderDescription shader;
  shader.name = "test_ps";
  shader.stage = tools::dxbc::Stage::Pixel;
  return tools::dxbc::WriteContainer(shader);
}

// One resource of each kept type, where the cache looks for it.
struct KeptCase {
  uint32_t type;
  // What the cache is asked for. It turns "face" into the image path below, while the name of a
  // raw file already is its path.
  const char* name;
  const char* path;
  std::vector<uint8_t> bytes;
};

std::vector<KeptCase> KeptCases() {
  return {
      {vrx::kResourceTypeModel, "chr001", "asset/common/model/chr001.mdl", ResourceFixture::ModelBytes({})},
      {vrx::kResourceTypeTexture, "face", "asset/dx11/image/face.dds", ResourceFixture::TextureBytes(4, 4)},
      {vrx::kResourceTypeBinaryResource, "data/a.bin", "data/a.bin", {1, 2, 3}},
  };
}

TEST_F(ResourceCacheTest, ARequestedTwiceResourceIsOneObjectRevivedAfterItsReleasesWithoutReadingAgain) {
  for (const KeptCase& c : KeptCases()) {
    SCOPED_TRACE(c.name);
    WriteFile(c.path, c.bytes);
    vrx::ResourceBase* first = cache_->LoadResource(c.name, c.type, 0);
    ASSERT_NE(first, nullptr);
    // The second request adds a reference to the same object, so two releases are needed before it
    // starts to wait in the cache.
    EXPECT_EQ(cache_->LoadResource(c.name, c.type, 0), first);
    vrx::ResourceInfo* record = Find(c.name, c.type);
    ASSERT_EQ(record, first->info);
    EXPECT_EQ(record->refCount.load(), 2);

    cache_->Release(first);
    EXPECT_EQ(record->refCount.load(), 1);
    // Moves the clock on between the two releases, so that the frame checked below can only be
    // that of the last one.
    device_.Present(0);
    device_.Present(0);
    cache_->Release(first);
    // The record outlives its last reference: it stays in the index with a count of 0, stamped
    // with the present count of that moment.
    EXPECT_EQ(Find(c.name, c.type), record);
    EXPECT_EQ(record->refCount.load(), 0);
    EXPECT_EQ(record->releaseFrame, static_cast<uint32_t>(device_.GetPresentCount()));

    // Gone from the disk, so only the cached object can answer.
    ASSERT_EQ(std::remove(c.path), 0);
    EXPECT_EQ(cache_->LoadResource(c.name, c.type, 0), first);
    // Revival takes the count from 0 back to 1 on the same record.
    EXPECT_EQ(record->refCount.load(), 1);
    cache_->Release(first);
  }
  // The model was requested three times, yet its file was read once.
  EXPECT_EQ(g_modelReads.load(), 1);
  EXPECT_EQ(Logged(), "");
}

TEST_F(ResourceCacheTest, NewCopiesAreReadAgainAndACopyOutsideTheIndexGoesWithItsLastReference) {
  WriteTexture("t", 8, 8);
  // An 8 by 8 texture at 4 bytes a pixel takes 256 bytes, so three separate objects take 768.
  const int64_t one = 8 * 8 * 4;
  const uint32_t newCopy = ResourceCache::kLoadNewCopy;
  vrx::Texture* first = cache_->LoadTexture("t", 0);
  vrx::Texture* copy = cache_->LoadTexture("t", newCopy);
  vrx::Texture* second = cache_->LoadTexture("t", newCopy);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(copy, first);
  EXPECT_NE(second, copy);
  EXPECT_EQ(device_.GetTextureBytes(), 3 * one);
  // The first copy is filed under its own flags; the second finds that key taken.
  EXPECT_EQ(Find("t", vrx::kResourceTypeTexture), first->info);
  // The flag is part of the key, so the plain texture and the first copy have separate entries
  // under one name.
  EXPECT_EQ(Find("t", vrx::kResourceTypeTexture, newCopy), copy->info);

  // Outside the index nothing could find the second copy again: it goes with its last
  // reference, through the device's release ring, instead of waiting there for ever.
  cache_->Release(second);
  // The device frees a released texture later, so its byte count drops only once the queue has
  // been flushed.
  device_.Present(0);
  device_.FlushReleaseQueue();
  EXPECT_EQ(device_.GetTextureBytes(), 2 * one);
  cache_->Release(copy);
  cache_->Release(first);
  // Unlike the second copy, these two can be found again, so they stay at a count of 0 and their
  // 512 bytes remain in use.
  EXPECT_EQ(Find("t", vrx::kResourceTypeTexture), first->info);
  EXPECT_EQ(Find("t", vrx::kResourceTypeTexture, newCopy), copy->info);
  EXPECT_EQ(device_.GetTextureBytes(), 2 * one);
  EXPECT_EQ(Logged(), "");
}

TEST_F(ResourceCacheTest, TheLastReleaseKeepsTexturesModelsAndRawFilesUnlessAskedToReleaseAtOnce) {
  WriteModel("m");
  WriteTexture("t", 4, 4);
  WriteFile("data/b.bin", {7});
  WriteFile("asset/dx11/shader/p.fxo", PixelShaderBytes());
  // Models and textures wait in the cache unless the flag is given, raw files go too when it is
  // given, and a shader goes even without it.
  const struct {
    uint32_t type;
    const char* name;
    uint32_t flags;
    bool kept;
  } cases[] = {
      {vrx::kResourceTypeModel, "m", 0, true},
      {vrx::kResourceTypeModel, "m", ResourceCache::kLoadReleaseAtOnce, false},
      {vrx::kResourceTypeTexture, "t", 0, true},
      {vrx::kResourceTypeTexture, "t", ResourceCache::kLoadReleaseAtOnce, false},
      {vrx::kResourceTypeBinaryResource, "data/b.bin", ResourceCache::kLoadReleaseAtOnce, false},
      {vrx::kResourceTypePixelShader, "p", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " flags " << c.flags);
    vrx::ResourceBase* resource = cache_->LoadResource(c.name, c.type, c.flags);
    ASSERT_NE(resource, nullptr);
    cache_->Release(resource);
    EXPECT_EQ(Find(c.name, c.type, c.flags) != nullptr, c.kept);
    // Clears out whatever the case left waiting. Otherwise the next case with the same name would
    // share that object, whose record keeps the earlier flags, and its own release-at-once flag
    // would have no effect.
    cache_->FlushDelayedRelease(true);
    cache_->FlushDelayedRelease(false);
  }

  // The release-at-once bit is not part of the key: such a request shares the cached object,
  // whose record keeps the flags of the load that made it.
  vrx::Model* model = cache_->LoadModel("m", 0);
  EXPECT_EQ(cache_->LoadModel("m", ResourceCache::kLoadReleaseAtOnce), model);
  // Two requests made two references. The second release leaves the model in the index because its
  // record was made with flags 0, although the later request asked for release at once.
  cache_->Release(model);
  cache_->Release(model);
  EXPECT_NE(Find("m", vrx::kResourceTypeModel), nullptr);
  EXPECT_EQ(Logged(), "");
}

TEST_F(ResourceCacheTest, TheMainThreadIsRefusedInTheRenderWindowAndItsReleasesWaitForTheWindowToClose) {
  WriteModel("m");
  WriteFile("data/a.bin", {1});
  // Loaded before the window opens, so the requests below for the same name show that even a
  // cached resource is refused.
  vrx::BinaryResource* held = cache_->LoadBinaryResource("data/a.bin");
  ASSERT_NE(held, nullptr);
  vrx::ResourceInfo* record = held->info;

  cache_->SetRenderWindow(true);
  // No file "t" exists, yet the only message expected is the refusal: the window is checked before
  // any file is looked for.
  EXPECT_EQ(cache_->LoadTexture("t", 0), nullptr);
  EXPECT_EQ(cache_->LoadModel("m", 0), nullptr);
  EXPECT_EQ(cache_->LoadBinaryResource("data/a.bin"), nullptr);
  EXPECT_EQ(cache_->LoadResource("data/a.bin", vrx::kResourceTypeBinaryResource, 0), nullptr);
  EXPECT_EQ(cache_->GetVertexShader("v", 0), nullptr);
  EXPECT_EQ(cache_->GetPixelShader("p"), nullptr);
  EXPECT_EQ(cache_->GetHullShader("h"), nullptr);
  EXPECT_EQ(cache_->GetDomainShader("d"), nullptr);
  EXPECT_EQ(cache_->GetComputeShader("c"), nullptr);
  std::string refusals;
  // One message for each of the nine calls above.
  for (int i = 0; i < 9; ++i) refusals += kRenderThread;
  EXPECT_EQ(Logged(), refusals);
  EXPECT_EQ(g_modelReads.load(), 0);

  // Other threads go on loading.
  vrx::Model* model = nullptr;
  // The join comes at once, so the result can be read here without a race.
  std::thread([&] { model = cache_->LoadModel("m", 0); }).join();
  EXPECT_NE(model, nullptr);

  capture_.Clear();
  cache_->Release(held);
  EXPECT_EQ(Logged(), kRenderThread);
  // The release is noted but not carried out, so the object still counts its reference while the
  // window is open.
  EXPECT_EQ(record->refCount.load(), 1);
  cache_->SetRenderWindow(false);
  // Closing the window has carried out the waiting release before SetRenderWindow returned.
  EXPECT_EQ(record->refCount.load(), 0);
  cache_->Release(model);
}

TEST_F(ResourceCacheTest, AReleaseTheWindowCouldNotCarryOutIsCarriedOutByTheNextRelease) {
  WriteFile("data/a.bin", {1});
  WriteFile("data/b.bin", {2});
  vrx::BinaryResource* a = cache_->LoadBinaryResource("data/a.bin");
  vrx::BinaryResource* b = cache_->LoadBinaryResource("data/b.bin");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  cache_->SetRenderWindow(true);
  cache_->Release(a);

  // Another thread holds the cache while the window closes.
  LockHolder holder(cache_);
  // Closing the window does not wait for the thread that holds the cache. It returns with the
  // release of the first file still pending, hence the count of 1 below.
  cache_->SetRenderWindow(false);
  EXPECT_EQ(a->info->refCount.load(), 1);
  holder.LetGo();

  vrx::ResourceInfo* recordA = a->info;
  // Releases a different resource, which carries out the pending one as well: both counts end at
  // 0.
  cache_->Release(b);
  EXPECT_EQ(recordA->refCount.load(), 0);
  EXPECT_EQ(b->info->refCount.load(), 0);
}

TEST_F(ResourceCacheTest, ConcurrentLoadsOfOneModelShareTheReaderAndItsFailure) {
  for (const bool succeed : {true, false}) {
    SCOPED_TRACE(succeed ? "success" : "failure");
    const std::string name = succeed ? "shared_ok" : "shared_bad";
    WriteModel(name);
    // Each pass counts its own reads.
    g_modelReads = 0;
    plat::Event entered(true, false);
    plat::Event proceed(true, false);
    // Runs inside the model reader: it reports that the read has begun, holds it until the test
    // lets it go on, and its return value decides whether the read succeeds. It refers to locals
    // of this pass, so it must be removed before they go out of scope.
    g_modelGate = [&] {
      entered.Set();
      proceed.Wait();
      return succeed;
    };

    constexpr int kThreads = 4;
    std::vector<vrx::Model*> got(kThreads, nullptr);
    std::vector<std::thread> threads;
    threads.emplace_back([&] { got[0] = cache_->LoadModel(name.c_str(), 0); });
    // The other threads start only once the first is inside the reader, so they meet a load in
    // progress and not an empty index.
    entered.Wait();
    for (int i = 1; i < kThreads; ++i) threads.emplace_back([&, i] { got[i] = cache_->LoadModel(name.c_str(), 0); });
    // Every later requester holds a reference on the loading record while it waits.
    vrx::ResourceInfo* record = Find(name.c_str(), vrx::kResourceTypeModel);
    // The record is already in the index while its model is still being read.
    ASSERT_NE(record, nullptr);
    while (record->refCount.load() < kThreads) plat::YieldThread();
    // Let go earlier, a slow thread could arrive after a failed load had removed its record and
    // read the file a second time, which would break the count of one read.
    proceed.Set();
    for (std::thread& thread : threads) thread.join();
    // Also needed for the retry below, which would otherwise run through the gate again and fail
    // as the first read did.
    g_modelGate = nullptr;

    EXPECT_EQ(g_modelReads.load(), 1);
    // On failure the waiting threads get null as well, without trying the read themselves.
    for (vrx::Model* model : got) EXPECT_EQ(model, succeed ? got[0] : nullptr);
    if (succeed) {
      ASSERT_NE(got[0], nullptr);
      // Each of the four requests owns one reference, and the loop below gives them all back.
      EXPECT_EQ(got[0]->info->refCount.load(), kThreads);
      for (vrx::Model* model : got) cache_->Release(model);
    } else {
      // No record is left behind: the next request reads the file again.
      EXPECT_EQ(Find(name.c_str(), vrx::kResourceTypeModel), nullptr);
      vrx::Model* again = cache_->LoadModel(name.c_str(), 0);
      EXPECT_NE(again, nullptr);
      EXPECT_EQ(g_modelReads.load(), 2);
      cache_->Release(again);
    }
  }
}

TEST_F(ResourceCacheTest, MissingEmptyAndRefusedFilesFailWithTheirMessageAndReasonAndLeaveNoRecord) {
  MakePack("data", {{"data/empty.bin", {}}});
  ASSERT_NE(packs_.Mount("data"), vrx::kInvalidPackId);
  // This file exists, so the cases that ask for it with a refused path or with an unknown type
  // cannot fail for its absence.
  WriteFile("data/a.bin", {1});
  WriteFile("asset/dx11/image/empty.dds", {});
  ASSERT_TRUE(plat::CreateDirectories("asset/dx11/image/folder.dds"));
  WriteFile("asset/dx11/image/locked.dds", TextureBytes(4, 4));
  const bool unreadable = MakeUnreadable("asset/dx11/image/locked.dds");
  // Builds the two lines that a failed open leaves: for "data/none.bin" and "absent", "file not
  // found: data/none.bin" and then "file data/none.bin is absent".
  auto notFound = [](const std::string& path, const std::string& reason) {
    return "file not found: " + path + "\nfile " + path + " is " + reason + "\n";
  };
  const struct {
    uint32_t type;
    const char* name;
    std::string message;
  } cases[] = {
      {vrx::kResourceTypeModel, "none", notFound("asset/common/model/none.mdl", "absent")},
      {vrx::kResourceTypeTexture, "none", notFound("asset/dx11/image/none.dds", "absent")},
      {vrx::kResourceTypeVertexShader, "none", notFound("asset/dx11/shader/none.fxo", "absent")},
      {vrx::kResourceTypeBinaryResource, "data/none.bin", notFound("data/none.bin", "absent")},
      // A loose file of no bytes does not open; one in a pack opens and is refused for its size.
      {vrx::kResourceTypeTexture, "empty", notFound("asset/dx11/image/empty.dds", "empty")},
      {vrx::kResourceTypeBinaryResource, "data/empty.bin", "file size = 0: data/empty.bin\n"},
      // The stream names a refused path when it opens it; the cache then says why it failed.
      {vrx::kResourceTypeTexture, "folder",
       "Not a regular file(asset/dx11/image/folder.dds)\n" + notFound("asset/dx11/image/folder.dds", "refused")},
      {vrx::kResourceTypeTexture, "locked", notFound("asset/dx11/image/locked.dds", "unreadable")},
      {vrx::kResourceTypeBinaryResource, "../data/a.bin", "Refused data path(../data/a.bin)\n"},
      // A type without a loader fails without a word.
      {vrx::NameHash("tenvo::datatable::Unregistered"), "data/a.bin", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Where the file could not be made unreadable, the load would succeed, so the case is left
    // out.
    if (std::string(c.name) == "locked" && !unreadable) continue;
    capture_.Clear();
    EXPECT_EQ(cache_->LoadResource(c.name, c.type, 0), nullptr);
    EXPECT_EQ(Logged(), c.message);
    EXPECT_EQ(Find(c.name, c.type), nullptr);
  }

  // A later request tries again.
  WriteModel("none");
  // The same name failed in the first case. The failure was not remembered, so the file written
  // since is found.
  vrx::Model* model = cache_->LoadModel("none", 0);
  EXPECT_NE(model, nullptr);
  cache_->Release(model);
}

TEST_F(ResourceCacheTest, ReferencesOfObjectsTheCacheDoesNotKnowAndOfUnreferencedOnes) {
  int destroyed = 0;
  auto* outsider = new Outsider(&destroyed);
  EXPECT_FALSE(cache_->AddRef(outsider));
  // An object without a record is deleted on its first release, since the cache has no count for
  // it. The test must not delete it again.
  cache_->Release(outsider);
  EXPECT_EQ(destroyed, 1);

  WriteFile("data/a.bin", {1});
  vrx::BinaryResource* resource = cache_->LoadBinaryResource("data/a.bin");
  ASSERT_NE(resource, nullptr);
  // Together with the load this makes two references, so the third release below is one too many.
  // It is reported, and the count stays at 0 instead of going negative.
  EXPECT_TRUE(cache_->AddRef(resource));
  EXPECT_EQ(resource->info->refCount.load(), 2);
  cache_->Release(resource);
  cache_->Release(resource);
  cache_->Release(resource);
  EXPECT_EQ(Logged(), "参照数ゼロのリソースをアンロードしようとしました(data/a.bin)\n");
  EXPECT_EQ(resource->info->refCount.load(), 0);
}

TEST_F(ResourceCacheTest, FinalizeReleasesHoldersBeforeTheModelsTheyHoldAndRefusesReferencesAfterwards) {
  // The held model sorts first, so a walk in index order alone would delete it before its
  // holder lets go of it (the address checker reports that).
  std::string held = "lod_a";
  std::string holder = "lod_b";
  // Orders the pair by name hash, whichever of the two names hashes lower, so that the held model
  // comes first in the index.
  if (vrx::ComputeNameHash(held.c_str()) > vrx::ComputeNameHash(holder.c_str())) std::swap(held, holder);
  WriteModel(held);
  WriteModel(holder, {0, {held}, false});
  WriteModel("plain");
  WriteTexture("t", 4, 4);
  WriteFile("data/a.bin", {1});

  vrx::Model* holding = cache_->LoadModel(holder.c_str(), 0);
  ASSERT_NE(holding, nullptr);
  // Loads the held model through its holder, which from then on owns a reference to it.
  ASSERT_TRUE(holding->AcquireLOD(0));
  ASSERT_EQ(holding->GetLODModels().GetCount(), 1u);
  // The holder now waits in the cache without references but keeps its own reference to the held
  // model, so shut-down meets both.
  cache_->Release(holding);
  // Still referenced at shut-down: released all the same.
  ASSERT_NE(cache_->LoadModel("plain", 0), nullptr);
  ASSERT_NE(cache_->LoadTexture("t", 0), nullptr);
  ASSERT_NE(cache_->LoadBinaryResource("data/a.bin"), nullptr);

  cache_->Finalize();
  EXPECT_TRUE(cache_->IsFinalized());
  for (const char* name : {held.c_str(), holder.c_str(), "plain"}) {
    EXPECT_EQ(Find(name, vrx::kResourceTypeModel), nullptr);
  }
  EXPECT_EQ(Find("t", vrx::kResourceTypeTexture), nullptr);
  EXPECT_EQ(Find("data/a.bin", vrx::kResourceTypeBinaryResource), nullptr);
  // The texture's memory is already back at this point, with no present or flush by the test.
  EXPECT_EQ(device_.GetTextureBytes(), 0);

  int destroyed = 0;
  auto* outsider = new Outsider(&destroyed);
  EXPECT_FALSE(cache_->AddRef(outsider));
  // After shut-down the cache leaves an unknown object alone, whereas before it Release would have
  // deleted it. The test therefore still owns the object and deletes it itself.
  cache_->Release(outsider);
  EXPECT_EQ(destroyed, 0);
  delete outsider;
  EXPECT_EQ(Logged(), "");
}

TEST_F(ResourceCacheTest, ResourcePathsOfEveryTypeAndTheNamesThatAreRefused) {
  // The folder takes 17 characters and the extension 4, so the whole path would need 131, more
  // than the 128 of the path string. The string must outlive the table below, which keeps only a
  // pointer to its characters.
  const std::string longName(110, 'x');
  const struct {
    const char* name;
    uint32_t type;
    const char* path;  // null: refused
    std::string message;
  } cases[] = {
      {"copy_vs", vrx::kResourceTypeVertexShader, "asset/dx11/shader/copy_vs.fxo", ""},
      {"copy_ps", vrx::kResourceTypePixelShader, "asset/dx11/shader/copy_ps.fxo", ""},
      {"tess_hs", vrx::kResourceTypeHullShader, "asset/dx11/shader/tess_hs.fxo", ""},
      {"tess_ds", vrx::kResourceTypeDomainShader, "asset/dx11/shader/tess_ds.fxo", ""},
      {"blur_cs", vrx::kResourceTypeComputeShader, "asset/dx11/shader/blur_cs.fxo", ""},
      {"ui/icon", vrx::kResourceTypeTexture, "asset/dx11/image/ui/icon.dds", ""},
      {"chr/c001", vrx::kResourceTypeModel, "asset/common/model/chr/c001.mdl", ""},
      {"script/system.dat", vrx::kResourceTypeBinaryResource, "script/system.dat", ""},
      {"table/item.tbl", vrx::NameHash("tenvo::datatable::ItemTable"), "table/item.tbl", ""},
      {"../outside", vrx::kResourceTypeTexture, nullptr, "Refused data path(../outside)\n"},
      {"/etc/passwd", vrx::kResourceTypeBinaryResource, nullptr, "Refused data path(/etc/passwd)\n"},
      {"C:\\data", vrx::kResourceTypeBinaryResource, nullptr, "Refused data path(C:\\data)\n"},
      // Too long for the path: refused whole rather than opening another file.
      {longName.c_str(), vrx::kResourceTypeTexture, nullptr, "StaticString length over!!\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    capture_.Clear();
    vrx::StaticString<128> path;
    // The function is static and opens nothing, so none of the accepted paths needs a file behind
    // it.
    EXPECT_EQ(ResourceCache::MakeResourcePath(path, c.name, c.type), c.path != nullptr);
    if (c.path != nullptr) {
      EXPECT_STREQ(path.CStr(), c.path);
    }
    EXPECT_EQ(Logged(), c.message);
  }
}

}  // namespace
}  // namespace resource_test
