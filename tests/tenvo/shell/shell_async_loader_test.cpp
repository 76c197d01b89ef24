/*
 * Follows a load request through its whole life: a Load call makes the request and queues a job,
 * the loading thread carries the job out, ReleaseRequest marks the request, and
 * DestroyReleasedRequests frees it once its job is done and gives its resource back. The tests
 * meet the worker at fixed points: they hold it to keep jobs queued, and drain it before they read
 * results. The order of release, job and destruction is what changes from test to test. Reference
 * counts and model reads show whether a resource was loaded and given back.
 */
#include "shell/shell_async_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/graphics/model/model.h"
#include "core/graphics/render_resource.h"
#include "core/ui/ui_manager.h"
#include "shell/shell_loading_thread.h"
#include "tenvo/support/loading_thread_harness.h"
#include "vrx/core/resource/resource_fixture.h"

namespace shell_async_loader_test {
namespace {

using tenvo::ASyncLoadRequest;

// A resource cache with its loaders, a UI manager, a started loading thread and the loader, as the
// game's start-up makes them; the test thread plays the update thread's part.
class ASyncLoaderTest : public resource_test::ResourceFixture {
 protected:
  void SetUp() override {
    ResourceFixture::SetUp();
    vrx::ui::Manager::SetInstance(&ui_);
    loading_ = new tenvo::LoadingThread;
    tenvo::LoadingThread::SetInstance(loading_);
    // A failed start returns here with loader_ still null. The test body is then skipped, but
    // TearDown still runs, and deleting null does nothing.
    ASSERT_TRUE(loading_->Start());
    loader_ = new tenvo::ASyncLoader;
    tenvo::ASyncLoader::SetInstance(loader_);
    WriteTexture("t", 4, 4);
    WriteModel("m");
  }
  void TearDown() override {
    // Comes first because a test cut short by a failed assertion may leave the worker held, and
    // the next step ends that thread.
    harness_.Release();
    StopLoadingThread();
    DestroyLoader();
    vrx::ui::Manager::SetInstance(nullptr);
    ResourceFixture::TearDown();
  }

  // May be called twice, as when a test stops the thread itself and TearDown follows: the pointer
  // is null by then. The instance is cleared after the delete, so it is still set while the
  // destructor runs.
  void StopLoadingThread() {
    delete loading_;
    loading_ = nullptr;
    tenvo::LoadingThread::SetInstance(nullptr);
  }
  void DestroyLoader() {
    delete loader_;
    loader_ = nullptr;
    tenvo::ASyncLoader::SetInstance(nullptr);
  }
  void HoldWorker() { harness_.Hold(*loading_); }
  void ReleaseWorker() { harness_.Release(); }
  void Drain() { test::LoadingThreadHarness::Drain(*loading_); }

  // The cache's reference count of a resource; -1 when the cache has no record of it.
  int RefCount(const char* name, uint32_t type) {
    vrx::ResourceInfo* record = Find(name, type);
    return record != nullptr ? record->refCount.load() : -1;
  }
  size_t RequestCount() const { return loader_->GetRequests().GetCount(); }

  vrx::ui::Manager ui_;
  test::LoadingThreadHarness harness_;
  tenvo::LoadingThread* loading_ = nullptr;
  tenvo::ASyncLoader* loader_ = nullptr;
};

TEST_F(ASyncLoaderTest, EachKindLoadsOnTheLoadingThreadAndEndsLoadedEvenWhenTheLoadFailed) {
  struct Case {
    const char* label;
    ASyncLoadRequest* (*request)(tenvo::ASyncLoader&);
    int32_t kind;
    bool hasResult;
    const char* message;  // logged by the load, or null
  };
  const Case cases[] = {
      {"texture", [](tenvo::ASyncLoader& l) { return l.LoadTexture("t", 1); }, ASyncLoadRequest::kTexture,
       true, nullptr},
      {"missing texture", [](tenvo::ASyncLoader& l) { return l.LoadTexture("absent", 1); },
       ASyncLoadRequest::kTexture, false, nullptr},
      {"model", [](tenvo::ASyncLoader& l) { return l.LoadModel("m"); }, ASyncLoadRequest::kModel, true,
       nullptr},
      {"missing layout", [](tenvo::ASyncLoader& l) { return l.LoadLayout("layout/x.lay", 5); },
       ASyncLoadRequest::kLayout, false, "UIレイアウトがロードできませんでした(layout/x.lay)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared for each case, so that a message logged by an earlier one cannot satisfy the search
    // below.
    capture_.Clear();
    ASyncLoadRequest* request = c.request(*loader_);
    ASSERT_NE(request, nullptr);
    Drain();
    EXPECT_EQ(request->kind, c.kind);
    EXPECT_EQ(request->finished.load(), 1);
    // kLoaded says that the job ran to its end, not that there is a resource. A caller has to look
    // at the result itself, as hasResult does here.
    EXPECT_EQ(request->state.load(), ASyncLoadRequest::kLoaded);
    const bool hasResult =
        request->texture != nullptr || request->model != nullptr || request->layoutRegistered;
    EXPECT_EQ(hasResult, c.hasResult);
    if (c.message != nullptr) {
      EXPECT_NE(capture_.Debugger().find(c.message), std::string::npos);
    }
    // Never released, it stays.
    loader_->DestroyReleasedRequests();
    // Earlier cases destroyed their requests at the end of their turn, so the count is 1 and this
    // looks at index 0.
    EXPECT_EQ(loader_->GetRequests()[loader_->GetRequests().GetCount() - 1], request);
    EXPECT_TRUE(loader_->ReleaseRequest(request));
    loader_->DestroyReleasedRequests();
  }
  EXPECT_EQ(RequestCount(), 0u);
  // Zero rather than -1: the cache still has its record, but nobody holds a reference.
  EXPECT_EQ(RefCount("t", vrx::kResourceTypeTexture), 0);
  EXPECT_EQ(RefCount("m", vrx::kResourceTypeModel), 0);
  EXPECT_FALSE(loader_->ReleaseRequest(nullptr));
}

TEST_F(ASyncLoaderTest, JobsRunAtPriority10000InTheGroupOfTheirKind) {
  HoldWorker();
  std::vector<ASyncLoadRequest*> requests;
  std::vector<int> finishedSeenBefore, finishedSeenAfter;
  // Takes the list by reference, because it is filled only after the two jobs are queued. The held
  // worker keeps them from running before that.
  auto look = [&requests](std::vector<int>& seen) {
    for (ASyncLoadRequest* request : requests) seen.push_back(request->finished.load());
  };
  // Queued first but expected to run last: the order is 10001, the three loads at 10000, then
  // 9999, so priority decides and not arrival.
  loading_->AddJob([&](bool) { look(finishedSeenAfter); }, 0, 9999.0f);
  loading_->AddJob([&](bool) { look(finishedSeenBefore); }, 0, 10001.0f);
  requests = {loader_->LoadTexture("t", 0x10), loader_->LoadModel("m"),
              loader_->LoadLayout("layout/x.lay", 5)};
  // The texture is in the group its caller gave, 0x10, the model in 0x4 and the layout in 0x8.
  // Mask 0x23 is bits 0x20, 0x2 and 0x1, where nothing waits; the 5 given to LoadLayout is
  // therefore no group mask, as it would set bit 0x1.
  const std::pair<uint32_t, bool> groups[] = {{0x10, false}, {0x4, false}, {0x8, false}, {0x23, true}};
  for (const auto& [mask, done] : groups) EXPECT_EQ(loading_->IsGroupDone(mask), done) << mask;
  ReleaseWorker();
  Drain();
  EXPECT_EQ(finishedSeenBefore, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(finishedSeenAfter, (std::vector<int>{1, 1, 1}));
}

TEST_F(ASyncLoaderTest, ARequestReleasedBeforeItsJobRanLoadsNothingAndGoesOnTheFrameAfterTheJob) {
  HoldWorker();
  ASyncLoadRequest* request = loader_->LoadModel("m");
  EXPECT_TRUE(loader_->ReleaseRequest(request));
  loader_->DestroyReleasedRequests();  // the job has not run: the request stays
  EXPECT_EQ(RequestCount(), 1u);
  ReleaseWorker();
  Drain();
  // The job still marks the request finished though it skipped the load; without that mark the
  // request could never be destroyed.
  EXPECT_EQ(request->finished.load(), 1);
  EXPECT_EQ(request->state.load(), ASyncLoadRequest::kReleased);
  EXPECT_EQ(request->model, nullptr);
  EXPECT_EQ(resource_test::g_modelReads.load(), 0);
  loader_->DestroyReleasedRequests();
  EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(ASyncLoaderTest, ARequestReleasedWhileLoadingStaysReleasedAndGivesItsModelBackAtDestruction) {
  plat::Event reading(true, false);
  plat::Event letGo(true, false);
  // Runs on the loading thread in the middle of the read and uses both local events by reference,
  // so the test must drain before it returns.
  resource_test::g_modelGate = [&] {
    reading.Set();
    letGo.Wait();
    return true;
  };
  ASyncLoadRequest* request = loader_->LoadModel("m");
  // Makes sure the load has begun. A release that came earlier would make the job skip the read,
  // which is the case of the test before.
  reading.Wait();
  EXPECT_TRUE(loader_->ReleaseRequest(request));
  letGo.Set();
  Drain();
  // The job must not overwrite kReleased with kLoaded when it ends, or the request would no longer
  // count as released.
  EXPECT_EQ(request->state.load(), ASyncLoadRequest::kReleased);
  EXPECT_NE(request->model, nullptr);
  EXPECT_EQ(RefCount("m", vrx::kResourceTypeModel), 1);
  loader_->DestroyReleasedRequests();
  EXPECT_EQ(RequestCount(), 0u);
  EXPECT_EQ(RefCount("m", vrx::kResourceTypeModel), 0);
}

TEST_F(ASyncLoaderTest, ASeventyCharacterNameIsCutTo63) {
  const std::string name(70, 'n');
  ASyncLoadRequest* request = loader_->LoadTexture(name.c_str(), 1);
  // The call itself stores the name, so it can be checked without draining.
  EXPECT_EQ(std::string(request->name.CStr()), name.substr(0, 63));
}

// A job cancelled because the loading thread stops loads nothing and leaves the request to its
// owner, who still holds it: it goes only once released.
TEST_F(ASyncLoaderTest, AJobCancelledAtShutDownLeavesTheRequestToItsOwner) {
  enum class Way { kFlushed, kAfterTheStop, kNoLoadingThread };
  for (Way way : {Way::kFlushed, Way::kAfterTheStop, Way::kNoLoadingThread}) {
    SCOPED_TRACE(static_cast<int>(way));
    // Each turn ends with the thread stopped, so the second and third start a new one; the loader
    // stays the same throughout.
    if (loading_ == nullptr) {
      loading_ = new tenvo::LoadingThread;
      tenvo::LoadingThread::SetInstance(loading_);
      ASSERT_TRUE(loading_->Start());
    }
    ASyncLoadRequest* request = nullptr;
    switch (way) {
      case Way::kFlushed:
        HoldWorker();
        request = loader_->LoadModel("m");
        // The stop is requested while the worker is held, so the job is still queued when the
        // worker goes on, and is cancelled instead of run.
        loading_->RequestStop();
        ReleaseWorker();
        EXPECT_TRUE(loading_->JoinAndFlush());
        break;
      case Way::kAfterTheStop:
        loading_->RequestStop();
        request = loader_->LoadModel("m");
        break;
      case Way::kNoLoadingThread:
        StopLoadingThread();
        request = loader_->LoadModel("m");
        break;
    }
    EXPECT_EQ(request->finished.load(), 1);
    // Finished but still kRequested is how a cancelled job differs from a failed load, which ends
    // as kLoaded without a result.
    EXPECT_EQ(request->state.load(), ASyncLoadRequest::kRequested);
    EXPECT_EQ(request->model, nullptr);
    loader_->DestroyReleasedRequests();
    EXPECT_EQ(RequestCount(), 1u);
    loader_->ReleaseRequest(request);
    loader_->DestroyReleasedRequests();
    EXPECT_EQ(RequestCount(), 0u);
    StopLoadingThread();
  }
  EXPECT_EQ(resource_test::g_modelReads.load(), 0);
}

// At shut-down the loader gives back what its requests hold, released or not, before the cache
// goes; a request whose job is still queued is left to that job, which frees it.
TEST_F(ASyncLoaderTest, DestroyingTheLoaderReturnsEveryResourceAndLeavesQueuedRequestsToTheirJobs) {
  ASyncLoadRequest* kept = loader_->LoadTexture("t", 1);
  ASyncLoadRequest* released = loader_->LoadModel("m");
  Drain();
  loader_->ReleaseRequest(released);
  EXPECT_EQ(RefCount("t", vrx::kResourceTypeTexture), 1);
  // Still 1 after the release: the reference goes back when the request is destroyed, not when it
  // is released.
  EXPECT_EQ(RefCount("m", vrx::kResourceTypeModel), 1);
  EXPECT_EQ(kept->state.load(), ASyncLoadRequest::kLoaded);

  HoldWorker();
  loader_->LoadModel("m");
  DestroyLoader();
  EXPECT_EQ(RefCount("t", vrx::kResourceTypeTexture), 0);
  EXPECT_EQ(RefCount("m", vrx::kResourceTypeModel), 0);
  EXPECT_NE(capture_.Debugger().find("ASyncLoader: m is still queued at shut-down; its job frees it"),
            std::string::npos);
  ReleaseWorker();
  Drain();  // the queued job frees its request (the leak check would see it otherwise)
  // The one read is that of the first model request; the job left without its loader frees its
  // request and reads nothing.
  EXPECT_EQ(resource_test::g_modelReads.load(), 1);
  EXPECT_EQ(RefCount("m", vrx::kResourceTypeModel), 0);
}

}  // namespace
}  // namespace shell_async_loader_test
