// The engagement marker of a field monster: a line effect from the leader's chest to the monster,
// shown for a moment when the monster joins the fight around the party and held while the player
// keeps the line key down. It vanishes whenever the field is not in free play.
#pragma once

#include <cstdint>

namespace tenvo::chara {
class Actor;
}

namespace tenvo::fieldmap {

class MonsterMarker {
 public:
  // The line's effect and sound; how long it stays after a start or a fade-in, and its fade.
  static constexpr uint32_t kEffectId = 144;
  static constexpr int32_t kSound = 10004;
  static constexpr float kHoldAfterStart = 1.8f;
  static constexpr float kHoldAfterFadeIn = 0.05f;
  static constexpr float kFadeTime = 0.35f;

  explicit MonsterMarker(chara::Actor* monsterChara) : chara(monsterChara) {}
  MonsterMarker(const MonsterMarker&) = delete;
  MonsterMarker& operator=(const MonsterMarker&) = delete;

  // Once a frame from the monster, with its scaled frame time.
  void Update(float dt);
  // Stretches the line from the leader's chest to the monster's centre.
  void UpdateTransform();
  // Ends the line at once.
  void Stop();
  void FadeOut();

  chara::Actor* chara = nullptr;  // not owned
  bool engaged = false;
  bool lineKeyHeld = false;
  bool fading = false;
  bool fadedOnce = false;
  int32_t effectHandle = -1;
  float holdTime = 0.0f;
  float elapsed = 0.0f;

 private:
  // The effect of the line is still playing.
  bool EffectAlive() const;
};

}  // namespace tenvo::fieldmap
