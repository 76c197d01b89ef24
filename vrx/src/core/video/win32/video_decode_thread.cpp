#include "core/video/win32/video_decode_thread.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/vrx_thread.h"
#include "platform/plat_thread.h"

namespace vrx::video {

struct MovieDecodeWorker {
  std::string name;
  Thread thread;
  uint32_t threadId = 0;  // set before the first job is handed over
  bool busy = false;      // a MovieDecodeJob holds it; guarded by the pool's mutex
  // Guarded by `mutex`: the job handed over and not yet taken, and whether the last one returned.
  std::mutex mutex;
  std::condition_variable changed;
  std::function<void()> body;
  bool done = false;
  bool quit = false;  // ends the thread instead of waiting for another job
};

namespace {

struct MovieDecodePool;
void EndWaitingMovieDecodeWorkers(MovieDecodePool& pool);

struct MovieDecodePool {
  static MovieDecodePool& Get() {
    static MovieDecodePool pool;
    return pool;
  }
  // Threads still waiting for jobs when the process ends are ended here. A thread still running
  // the job of a player nobody closed is left to the end of the process rather than waited for.
  ~MovieDecodePool() {
    EndWaitingMovieDecodeWorkers(*this);
    for (std::unique_ptr<MovieDecodeWorker>& worker : workers) static_cast<void>(worker.release());
  }

  std::mutex mutex;
  // Only grows to the most jobs of one name held at once (two per open movie).
  std::vector<std::unique_ptr<MovieDecodeWorker>> workers;
};

void RunMovieDecodeWorker(MovieDecodeWorker* worker) {
  for (;;) {
    std::function<void()> body;
    {
      std::unique_lock<std::mutex> lock(worker->mutex);
      worker->changed.wait(lock, [worker] { return static_cast<bool>(worker->body) || worker->quit; });
      if (!worker->body) return;
      body = std::move(worker->body);
      worker->body = nullptr;
    }
    body();
    // What the body captured goes before the job counts as ended.
    body = nullptr;
    {
      std::lock_guard<std::mutex> lock(worker->mutex);
      worker->done = true;
    }
    worker->changed.notify_all();
  }
}

void EndWaitingMovieDecodeWorkers(MovieDecodePool& pool) {
  std::vector<std::unique_ptr<MovieDecodeWorker>> waiting;
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    std::vector<std::unique_ptr<MovieDecodeWorker>> held;
    for (std::unique_ptr<MovieDecodeWorker>& worker : pool.workers) {
      (worker->busy ? held : waiting).push_back(std::move(worker));
    }
    pool.workers = std::move(held);
  }
  for (const std::unique_ptr<MovieDecodeWorker>& worker : waiting) {
    {
      std::lock_guard<std::mutex> lock(worker->mutex);
      worker->quit = true;
    }
    worker->changed.notify_all();
    worker->thread.Join();
  }
}

}  // namespace

bool MovieDecodeJob::Start(const char* name, std::function<void()> body) {
  if (worker_ != nullptr || !body) return false;
  MovieDecodePool& pool = MovieDecodePool::Get();
  MovieDecodeWorker* worker = nullptr;
  {
    std::lock_guard<std::mutex> lock(pool.mutex);
    for (const std::unique_ptr<MovieDecodeWorker>& waiting : pool.workers) {
      if (!waiting->busy && waiting->name == name) {
        worker = waiting.get();
        break;
      }
    }
    if (worker == nullptr) {
      auto made = std::make_unique<MovieDecodeWorker>();
      made->name = name;
      ThreadStartParam param;
      param.body = [raw = made.get()] { RunMovieDecodeWorker(raw); };
      param.name = name;
      param.affinityMask = MakeThreadAffinityMask(plat::GetHardwareThreadCount());
      param.stackSize = kThreadDefaultStackSize;
      param.priorityCode = plat::kThreadPriorityNormal;
      if (!made->thread.Start(param)) return false;
      made->threadId = made->thread.GetId();
      worker = made.get();
      pool.workers.push_back(std::move(made));
    }
    worker->busy = true;
  }
  // Set first: the body may ask its own job to join.
  worker_ = worker;
  {
    std::lock_guard<std::mutex> lock(worker->mutex);
    worker->done = false;
    worker->body = std::move(body);
  }
  worker->changed.notify_all();
  return true;
}

bool MovieDecodeJob::Join() {
  if (worker_ == nullptr) return true;
  if (worker_->threadId == plat::GetCurrentThreadId()) return false;
  {
    std::unique_lock<std::mutex> lock(worker_->mutex);
    worker_->changed.wait(lock, [this] { return worker_->done; });
  }
  {
    std::lock_guard<std::mutex> lock(MovieDecodePool::Get().mutex);
    worker_->busy = false;
  }
  worker_ = nullptr;
  return true;
}

void MovieDecodeJob::EndWaitingThreads() { EndWaitingMovieDecodeWorkers(MovieDecodePool::Get()); }

}  // namespace vrx::video
