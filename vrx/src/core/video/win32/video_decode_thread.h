// The threads the movie players decode on. Making and ending a system thread costs more than
// decoding a short movie's sound, so a thread whose job has ended waits for the next job of its
// name instead of ending; a new thread is made only while every thread of that name is busy.
#pragma once

#include <functional>

namespace vrx::video {

struct MovieDecodeWorker;

// One decoding job, as its player holds it.
class MovieDecodeJob {
 public:
  MovieDecodeJob() = default;
  // Waits for a job still held.
  ~MovieDecodeJob() { Join(); }
  MovieDecodeJob(const MovieDecodeJob&) = delete;
  MovieDecodeJob& operator=(const MovieDecodeJob&) = delete;

  // Runs `body` on a waiting thread named `name`, or on a new one started with that name. False
  // when a job is still held or no thread could be made.
  bool Start(const char* name, std::function<void()> body);
  // Waits until the body has returned and gives its thread back; true at once when no job is
  // held. A job's own thread gets false instead of waiting for itself.
  bool Join();
  bool IsHeld() const { return worker_ != nullptr; }

  // Ends and frees the threads that wait for a job; a later Start makes new ones. The movie
  // manager calls it when it goes, so no thread outlives the engine's memory.
  static void EndWaitingThreads();

 private:
  MovieDecodeWorker* worker_ = nullptr;
};

}  // namespace vrx::video
