/*
 * Runs loads as jobs on the loading thread and settles who frees each request. Request lists a new
 * object in requests_ and hands RunJob a pointer to it; the job fills in the result, moves the
 * state from requested to loaded and last of all sets `finished`. State and `finished` are
 * separate because an owner may release a request while its job is still at work. The per-frame
 * clean-up needs both, while the destructor can pass a request on to a job that has not run.
 */
#include "shell/shell_async_loader.h"

#include <new>

#include "core/debug/debug_print.h"
#include "core/graphics/model/model.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_manager.h"
#include "shell/shell_loading_thread.h"

namespace tenvo {
namespace {

// `finished` values: the job has run; the loader has gone and left the request to its job.
constexpr int32_t kJobDone = 1;
constexpr int32_t kLeftToJob = 2;

// Gives back what the request holds and frees it.
void DestroyRequest(ASyncLoadRequest* request) {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  switch (request->kind) {
    case ASyncLoadRequest::kTexture:
      if (request->texture != nullptr && cache != nullptr) cache->Release(request->texture);
      break;
    case ASyncLoadRequest::kModel:
      if (request->model != nullptr && cache != nullptr) cache->Release(request->model);
      break;
    case ASyncLoadRequest::kLayout:
      if (request->layoutRegistered) {
        if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->UnregisterLayout(request->layoutId);
      }
      break;
  }
  delete request;
}

// An absent cache or UI manager leaves the result at its default (null, or layoutRegistered
// false), which DestroyRequest takes as nothing to give back.
void Load(ASyncLoadRequest* request) {
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  const char* name = request->name.CStr();
  switch (request->kind) {
    case ASyncLoadRequest::kTexture:
      if (cache != nullptr) request->texture = cache->LoadTexture(name, 0);
      break;
    case ASyncLoadRequest::kModel:
      if (cache != nullptr) request->model = cache->LoadModel(name, 0);
      break;
    case ASyncLoadRequest::kLayout:
      if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
        request->layoutRegistered = ui->RegisterLayout(name, request->layoutId);
      }
      break;
  }
}

// The job. A cancelled job (the loading thread is stopping) loads nothing and leaves the state to
// the owner, who still holds the request. The job needs nothing of the loader, which may be gone
// by the time it runs.
void RunJob(ASyncLoadRequest* request, bool cancelled) {
  if (!cancelled && request->state.load() != ASyncLoadRequest::kReleased) {
    Load(request);
    // A release while loading wins: only a request still requested becomes loaded.
    int32_t expected = ASyncLoadRequest::kRequested;
    request->state.compare_exchange_strong(expected, ASyncLoadRequest::kLoaded);
  }
  // The destructor does the opposite exchange, so whichever comes second sees the other's value
  // and destroys the request, once. Job first: 0 becomes 1 and the destructor reads 1. Destructor
  // first: 0 becomes 2 and the job reads 2.
  if (request->finished.exchange(kJobDone) == kLeftToJob) DestroyRequest(request);
}

}  // namespace

ASyncLoader::~ASyncLoader() {
  for (ASyncLoadRequest* request : requests_) {
    {
      plat::ScopedLock lock(lock_);
      // Stored before the exchange on `finished`, so that a job starting from here on skips its
      // load.
      request->state.store(ASyncLoadRequest::kReleased);
    }
    if (request->finished.exchange(kLeftToJob) == kJobDone) {
      DestroyRequest(request);
    } else {
      VRX_LOG(2, "ASyncLoader: %s is still queued at shut-down; its job frees it", request->name.CStr());
    }
  }
  requests_.Clear();
}

ASyncLoadRequest* ASyncLoader::LoadTexture(const char* name, uint32_t groupMask) {
  return Request(ASyncLoadRequest::kTexture, name, 0, groupMask);
}

ASyncLoadRequest* ASyncLoader::LoadLayout(const char* name, int32_t layoutId) {
  return Request(ASyncLoadRequest::kLayout, name, layoutId, kLayoutGroupMask);
}

ASyncLoadRequest* ASyncLoader::LoadModel(const char* name) {
  return Request(ASyncLoadRequest::kModel, name, 0, kModelGroupMask);
}

ASyncLoadRequest* ASyncLoader::Request(int32_t kind, const char* name, int32_t layoutId, uint32_t groupMask) {
  auto* request = new (std::nothrow) ASyncLoadRequest;
  if (request == nullptr) {
    VRX_LOG(3, "ASyncLoader: no memory for a request (%s)", name != nullptr ? name : "");
    return nullptr;
  }
  request->kind = kind;
  request->layoutId = layoutId;
  request->name = name != nullptr ? name : "";
  const uint64_t count = requests_.GetCount();
  // A return equal to the old count is taken as the array not having grown. This is tested before
  // the job is queued, so no job can hold the pointer that is deleted here.
  if (requests_.PushBack(request) == count) {
    VRX_LOG(3, "ASyncLoader: no memory for a request (%s)", request->name.CStr());
    delete request;
    return nullptr;
  }
  // Captures the request alone and not `this`, since the job may run after the loader has gone.
  auto job = [request](bool cancelled) { RunJob(request, cancelled); };
  if (LoadingThread* loading = LoadingThread::GetInstance()) {
    loading->AddJob(job, groupMask, kJobPriority);
  } else {
    VRX_LOG(3, "ASyncLoader: no loading thread; %s is not loaded", request->name.CStr());
    // Run as cancelled on the spot, the request is finished at once but stays in the requested
    // state; the clean-up can take it as soon as it is released.
    job(true);
  }
  return request;
}

bool ASyncLoader::ReleaseRequest(ASyncLoadRequest* request) {
  if (request == nullptr) return false;
  plat::ScopedLock lock(lock_);
  request->state.store(ASyncLoadRequest::kReleased);
  return true;
}

void ASyncLoader::DestroyReleasedRequests() {
  for (ASyncLoadRequest** it = requests_.begin(); it != requests_.end();) {
    ASyncLoadRequest* request = *it;
    if (request->finished.load() == kJobDone && request->state.load() == ASyncLoadRequest::kReleased) {
      DestroyRequest(request);
      // Erase gives the position of the next entry, so the loop must not advance here: with A, B,
      // C and B erased, `it` stands at C.
      it = requests_.Erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tenvo
