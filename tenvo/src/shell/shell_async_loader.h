// Loads a texture, a model or a UI layout without waiting: each request is an object the caller
// keeps and polls while a job on the loading thread does the work. The caller releases a request
// when it no longer needs it; the application's update destroys released requests once their job
// has run, and only then gives the resource back to the cache or unregisters the layout.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"
#include "platform/plat_sync.h"

namespace vrx {
class Model;
class Texture;
}  // namespace vrx

namespace tenvo {

struct ASyncLoadRequest {
  enum Kind : int32_t { kTexture = 0, kLayout = 1, kModel = 2 };
  enum State : int32_t { kRequested = 1, kLoaded = 2, kReleased = 3 };

  vrx::Texture* texture = nullptr;  // a texture request's result
  vrx::Model* model = nullptr;      // a model request's result
  int32_t layoutId = 0;             // a layout request's template id
  int32_t kind = kTexture;
  vrx::StaticString<64> name;  // cut to 63 characters
  // Requested until the job has loaded (even when the load failed); released by the owner.
  std::atomic<int32_t> state{kRequested};
  // Non-zero once the job has run or skipped its work; the job touches the request no more.
  std::atomic<int32_t> finished{0};
  // Whether the job registered the layout, so that destruction unregisters only its own.
  bool layoutRegistered = false;
};

class ASyncLoader : public vrx::Singleton<ASyncLoader> {
 public:
  // Every request's job runs at this priority on the loading thread; layout and model requests
  // use these group masks, texture requests the caller's.
  static constexpr float kJobPriority = 10000.0f;
  static constexpr uint32_t kLayoutGroupMask = 8;
  static constexpr uint32_t kModelGroupMask = 4;

  ASyncLoader() = default;
  // Destroys every request whose job has run, released or not, so that the resources go back
  // before the resource cache shuts down. A request whose job has not run is marked released
  // and left to its job, which destroys it.
  ~ASyncLoader() override;
  ASyncLoader(const ASyncLoader&) = delete;
  ASyncLoader& operator=(const ASyncLoader&) = delete;

  // Each queues a job on the loading thread and returns the request, null when it could not be
  // made. Called on the update thread.
  ASyncLoadRequest* LoadTexture(const char* name, uint32_t groupMask);
  ASyncLoadRequest* LoadLayout(const char* name, int32_t layoutId);
  ASyncLoadRequest* LoadModel(const char* name);

  // Marks the request released (false for null). The caller drops its pointer afterwards.
  bool ReleaseRequest(ASyncLoadRequest* request);
  // The per-frame clean-up: destroys every released request whose job has run, keeping the order
  // of the others.
  void DestroyReleasedRequests();

  // Owners that write the released state themselves hold this lock while they do.
  plat::Mutex& GetLock() { return lock_; }
  const vrx::Array<ASyncLoadRequest*>& GetRequests() const { return requests_; }

 private:
  ASyncLoadRequest* Request(int32_t kind, const char* name, int32_t layoutId, uint32_t groupMask);

  vrx::Array<ASyncLoadRequest*> requests_;
  plat::Mutex lock_;
};

}  // namespace tenvo
