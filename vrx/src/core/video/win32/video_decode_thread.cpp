#include "core/video/win32/video_decode_thread.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/thread/vrx_thread.h"
#include "platform/plat_sync.h"
#include "platform/plat_thread.h"

namespace vrx::video {

struct MovieDecodeWorker {
  std::string name;
  Thread thread;
  bool busy = false;      // a MovieDecodeJob holds it; guarded by the pool's mutex
  // The hand-overs sleep on words of their own, so a job given to a waiting thread and its end
  // cost a system call each only when the other side sleeps. `body` and `quit` are written
  // before `posted` is signalled and read after the thread has taken the signal.
  plat::Semaphore posted{0, 1};
  plat::Semaphore finished{0, 1};
  std::function<void()> body;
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

// The worker whose thread this is, if any: a job's own thread is told apart without asking the
// system for its id at every Join.
thread_local const MovieDecodeWorker* tRunningWorker = nullptr;

void RunMovieDecodeWorker(MovieDecodeWorker* worker) {
  tRunningWorker = worker;
  for (;;) {
    worker->posted.Wait();
    if (worker->quit) return;
    std::function<void()> body = std::move(worker->body);
    worker->body = nullptr;
    body();
    // What the body captured goes before the job counts as ended.
    body = nullptr;
    worker->finished.Signal();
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
    worker->quit = true;
    worker->posted.Signal();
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
      worker = made.get();
      pool.workers.push_back(std::move(made));
    }
    worker->busy = true;
  }
  // Set first: the body may ask its own job to join.
  worker_ = worker;
  worker->body = std::move(body);
  worker->posted.Signal();
  return true;
}

bool MovieDecodeJob::Join() {
  if (worker_ == nullptr) return true;
  if (worker_ == tRunningWorker) return false;
  worker_->finished.Wait();
  {
    std::lock_guard<std::mutex> lock(MovieDecodePool::Get().mutex);
    worker_->busy = false;
  }
  worker_ = nullptr;
  return true;
}

void MovieDecodeJob::EndWaitingThreads() { EndWaitingMovieDecodeWorkers(MovieDecodePool::Get()); }

}  // namespace vrx::video
