// The resource cache: the one place where files become shared, reference-counted objects. A
// request by name and type returns the object already held (one more reference) or reads the
// file through the loader registered for the type. Objects whose last reference went stay cached
// until memory runs short, a flush or shut-down, and the cache evicts them to keep the CPU and
// GPU budgets below 85 %. The cache knows types only through its loader table: each entry holds
// the type's loader and its policy (kept or not, where it holds memory, how it is let go), and
// the GPU side is a small interface the graphics module installs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "core/resource/resource_base.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"
#include "platform/plat_sync.h"

namespace vrx {

class BinaryResource;
class ComputeShader;
class DomainShader;
class FileStream;
class HullShader;
class Model;
class PixelShader;
class Texture;
class VertexShader;

// Record states.
inline constexpr int32_t kResourceLoading = 0;
inline constexpr int32_t kResourceReady = 1;
inline constexpr int32_t kResourceFailed = -1;

// One record per cached resource.
struct ResourceInfo {
  StaticString<64> name;  // the requested name, cut to 63 bytes
  uint32_t nameHash = 0;  // of the whole requested name
  uint32_t typeHash = 0;
  uint32_t flags = 0;  // of the load that made the record
  ResourceBase* resource = nullptr;  // null while loading
  std::atomic<int32_t> refCount{1};
  uint32_t size = 0;  // what evicting the resource frees
  uint32_t releaseFrame = 0;  // the present count when the last reference went
  std::atomic<int32_t> state{kResourceLoading};
};

class ResourceCache : public Singleton<ResourceCache> {
 public:
  using ResourceInfo = vrx::ResourceInfo;
  class ChunkReader;

  // Load flags the cache itself reads; the other bits go to the loaders.
  enum LoadFlags : uint32_t {
    kLoadNewCopy = 0x80,         // a new copy, not looked up
    kLoadUseFileCache = 0x200,   // textures and models may be read through the file cache
    kLoadDeviceOption = 0x400,   // asks for a device facility this device lacks: always cleared
    kLoadRawPath = 0x800,        // open the path without path replacement
    kLoadReleaseAtOnce = 0x1000, // released at once with the last reference; not part of the key
  };

  // Turns an open file into a resource, writing the bytes eviction would free into `size`.
  using Loader = std::function<ResourceBase*(FileStream& stream, const char* name, uint32_t flags, uint32_t& size)>;
  static constexpr uint32_t kMaxLoaders = 128;

  // The memory an object takes, as eviction sees it.
  enum class MemorySide : uint8_t { kNone, kCPU, kGPU };
  static constexpr uint32_t kFinalizePasses = 3;

  // What the cache needs to know of a type beyond its loader. The defaults (a type registered
  // with RegisterLoader alone) describe an object that goes with its last reference and is
  // deleted.
  struct TypePolicy {
    // Stays cached after its last reference until evicted, flushed or shut down.
    bool keepUnreferenced = false;
    // Read from the packs and loose files unless the load asks for the file cache.
    bool skipsFileCache = false;
    // Loaded with the cache lock held throughout, instead of through a record others wait on.
    bool loadUnderLock = false;
    // Evicted only when everything that qualifies is asked for, never to meet a wanted size.
    bool evictOnlyWhenAll = false;
    // Lets go of an object the GPU may still use (after a few frames); null: deleted at once.
    void (*release)(ResourceBase* resource) = nullptr;
    // The memory the object takes now; null: none that eviction could free.
    MemorySide (*side)(const ResourceBase& resource) = nullptr;
    // The video memory evicting the object frees; null: the size its loader reported.
    uint64_t (*gpuBytes)(const ResourceBase& resource) = nullptr;
    // The pass of Finalize (below kFinalizePasses) from which the object is released, so that
    // holders of other resources go before what they hold; null: the last pass.
    uint32_t (*finalizePass)(const ResourceBase& resource) = nullptr;
  };

  // Video memory as the GPU side reports it.
  struct GPUMemory {
    int64_t budget = 0;
    int64_t used = 0;
    int64_t available = 0;
  };

  // What the cache asks of the GPU side: the frames presented (delayed releases count them), the
  // frames the GPU may lag behind, video memory, and frames presented and releases flushed while
  // the cache waits for room. Without one installed the cache sees no frames and no device.
  class GPU {
   public:
    virtual ~GPU() = default;
    virtual int32_t GetPresentCount() = 0;
    virtual int32_t GetFrameLatency() = 0;
    // False when there is no device to ask.
    virtual bool GetMemory(GPUMemory* memory) = 0;
    // Presents one frame in place of a frame loop that is held up.
    virtual void PresentFrame() = 0;
    // Destroys what the device's release ring holds.
    virtual void FlushReleaseQueue() = 0;
  };

  // Tells whether the calling thread has a role; the application installs its tests.
  using ThreadTest = bool (*)(void* user);

  // Shared owners hold resources with this deleter, which hands them back to the cache.
  template <typename T>
  struct ResourceDeleter {
    void operator()(T* resource) const;
  };

  ResourceCache() = default;
  // Frees the records Finalize left and empties the loader table; run Finalize first.
  ~ResourceCache() override;
  ResourceCache(const ResourceCache&) = delete;
  ResourceCache& operator=(const ResourceCache&) = delete;

  // Registers the loader of raw files; 0. The graphics types (shaders, textures, models) are
  // registered by the graphics module (RegisterGraphicsResourceTypes), with the GPU side.
  int32_t Initialize();
  // Releases every resource, pass by pass as the types' policies order them (models holding
  // other models first, then the other models, then the rest). AddRef and Release do nothing
  // afterwards.
  void Finalize();
  bool IsFinalized() const { return finalized_; }

  // The first loader registered for a type stays, with its policy. A full table refuses with a
  // message.
  void RegisterLoader(uint32_t typeHash, const Loader& loader) { RegisterType(typeHash, loader, TypePolicy{}); }
  void RegisterType(uint32_t typeHash, const Loader& loader, const TypePolicy& policy);
  // The GPU side the cache asks; it must outlive the cache's use of it (null: none).
  void SetGPU(GPU* gpu) { gpu_ = gpu; }
  // The file path of a resource. False, with a message, when the name is not a relative path
  // below the asset folders or the path does not fit.
  static bool MakeResourcePath(StaticString<128>& out, const char* name, uint32_t typeHash);

  // The application's answers to "is this the main thread" and "the main or the update thread".
  // Without them no thread has a role: nothing is refused and no waiter is counted.
  void SetThreadTests(ThreadTest isMainThread, ThreadTest isMainOrUpdateThread, void* user);
  // Set by the frame loop while the main thread renders. Releases the main thread asked for in
  // that time are carried out when it closes (or, if the cache is busy then, by the next release).
  void SetRenderWindow(bool open);
  bool IsRenderWindowOpen() const { return renderWindow_.load(); }

  // Lock and TryLock count a waiting main or update thread, so that GPU eviction knows to present
  // frames itself.
  void Lock();
  bool TryLock();
  void Unlock() { lock_.Unlock(); }
  int32_t GetWaiterCount() const { return waiters_.load(); }

  // The caller holds the lock once; Load lets go of it while a non-texture loads, and returns
  // with it held. Null when the file is missing or empty, the type has no loader, or it fails.
  ResourceBase* Load(const char* name, uint32_t typeHash, uint32_t flags);
  // The public entry points: refused on the main thread in the render window, else a locked
  // Load. LoadResource serves types of other modules (data tables). The typed forms are defined
  // beside their types (raw files in resource_loader.cpp, the graphics types in graphics/), so
  // that the cache itself handles only ResourceBase.
  ResourceBase* LoadResource(const char* name, uint32_t typeHash, uint32_t flags);
  Texture* LoadTexture(const char* name, uint32_t flags);
  Model* LoadModel(const char* name, uint32_t flags);
  BinaryResource* LoadBinaryResource(const char* name);
  // Flag bit 0 asks for separate vertex streams.
  VertexShader* GetVertexShader(const char* name, uint32_t flags);
  PixelShader* GetPixelShader(const char* name);
  HullShader* GetHullShader(const char* name);
  DomainShader* GetDomainShader(const char* name);
  ComputeShader* GetComputeShader(const char* name);

  // One more reference; false once finalised or for an object the cache does not know.
  bool AddRef(ResourceBase* resource);
  // One reference less. Objects the cache does not know are deleted.
  void Release(ResourceBase* resource);

  // The index, under the lock. A record added under a key already present stays out of the
  // index but is returned all the same.
  ResourceInfo* FindResourceInfo(uint32_t nameHash, uint32_t typeHash, uint32_t flags);
  ResourceInfo* AddResourceInfo(const char* name, uint32_t nameHash, uint32_t typeHash, uint32_t flags,
                                ResourceBase* resource, uint32_t size);
  // Deletes the record (not its resource).
  void RemoveResourceInfo(ResourceInfo* record);

  // Eviction of unreferenced resources; each returns the bytes freed.
  uint64_t ReserveCPUMemory(uint64_t bytes);
  uint64_t ReserveGPUMemory(uint64_t bytes);
  // With waitForLock false (the allocator's out-of-memory handler) the cache is only tried, and
  // 0 comes back when another thread holds it.
  uint64_t MakeFreeSpaceInCPUMemory(uint64_t bytes, bool waitForLock = true);
  // presentFrames: the caller is the main or update thread, so it may present frames itself.
  uint64_t MakeFreeSpaceInGPUMemory(uint64_t bytes, bool presentFrames);
  uint64_t ReleaseGPUResources(uint64_t wanted);
  // wanted 0: everything that qualifies. typeFilter 0: every type. largest 0: any size.
  uint64_t ReleaseResourceCaches(uint64_t wanted, bool cpuSide, uint32_t typeFilter, uint64_t largest);
  // Drops the unreferenced resources of one side at once.
  void FlushDelayedRelease(bool gpuSide);

 private:
  struct IndexEntry {
    uint32_t nameHash;
    uint32_t typeHash;
    uint32_t flags;
    ResourceInfo* record;
  };
  struct LoaderEntry {
    uint32_t typeHash = 0;
    Loader loader;
    TypePolicy policy;
  };

  // True, with the message, when the caller is the main thread inside the render window.
  bool IsRefused() const;
  bool IsMainThread() const { return isMainThread_ != nullptr && isMainThread_(threadTestUser_); }
  bool IsMainOrUpdateThread() const {
    return isMainOrUpdateThread_ != nullptr && isMainOrUpdateThread_(threadTestUser_);
  }
  // The policy of a type; the defaults for a type without an entry.
  const TypePolicy& PolicyOf(uint32_t typeHash) const;
  // Under the lock: the table slot of the type, or loaderCount_.
  uint32_t FindLoaderSlot(uint32_t typeHash) const;
  // The memory side of the record's resource, by its type's policy.
  MemorySide SideOf(const ResourceInfo& record, const TypePolicy& policy) const;
  // What evicting the record frees on one side; 0 when it frees nothing there. `everything`:
  // the caller asks for all that qualifies rather than a wanted size.
  uint64_t EvictableBytes(const ResourceInfo& record, bool cpuSide, bool everything) const;
  int32_t GetPresentCount() const { return gpu_ != nullptr ? gpu_->GetPresentCount() : 0; }

  // The first of the first `count` index entries whose key is not below the given one.
  uint64_t LowerBound(uint32_t nameHash, uint32_t typeHash, uint32_t flags, uint64_t count) const;
  // Lowers the count and removes the record when that was the last reference.
  void DropReference(ResourceInfo* record);
  void ReleaseLocked(ResourceBase* resource);
  void CarryOutDeferredReleases();
  // Takes the resource off the record, deletes the record and lets the resource go: through its
  // type's release (the device's release ring) when `delayed` is set and the type has one,
  // deleted otherwise.
  void Discard(ResourceInfo* record, bool delayed);
  // Eviction: an object the GPU may still use goes through its type's release, the rest is deleted.
  void Evict(ResourceInfo* record);
  uint32_t FramesSinceRelease(const ResourceInfo& record) const;
  uint64_t EvictCPU(uint64_t bytes, bool waitForLock);

  Array<IndexEntry> index_;  // sorted by (name hash, type hash, flags)
  LoaderEntry loaders_[kMaxLoaders];  // sorted by type hash
  uint32_t loaderCount_ = 0;
  GPU* gpu_ = nullptr;
  plat::RecursiveMutex lock_;
  bool finalized_ = false;
  bool finalizing_ = false;
  std::atomic<int32_t> waiters_{0};
  std::atomic<bool> renderWindow_{false};
  ThreadTest isMainThread_ = nullptr;
  ThreadTest isMainOrUpdateThread_ = nullptr;
  void* threadTestUser_ = nullptr;
  // Releases asked for on the main thread inside the render window.
  plat::Mutex deferredLock_;
  Array<ResourceBase*> deferred_;
  std::atomic<bool> hasDeferred_{false};
};

template <typename T>
void ResourceCache::ResourceDeleter<T>::operator()(T* resource) const {
  if (ResourceCache* cache = ResourceCache::GetInstance()) {
    cache->Release(resource);
  } else {
    delete resource;
  }
}

}  // namespace vrx
