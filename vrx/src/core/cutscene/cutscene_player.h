// The cutscene player a scene owns: it plays one cutscene's timeline against the scene it is bound
// to. Only the empty cutscene exists yet, so there is nothing to step or stop; loading and
// playing cutscene files arrive with the cutscene issue.
#pragma once

#include <cstddef>

namespace vrx {
class Scene;
}  // namespace vrx

namespace vrx::cutscene {

class Player {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  explicit Player(Scene* scene) : scene_(scene) {}
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Steps the playing cutscene; the empty cutscene has nothing to step.
  void Update(float dt);
  // Ends playback; the empty cutscene never plays.
  void Stop();
  bool IsPlaying() const { return false; }
  Scene* GetScene() const { return scene_; }

 private:
  Scene* scene_;
};

}  // namespace vrx::cutscene
