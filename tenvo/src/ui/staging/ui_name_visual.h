// Name visuals: the large title cards of a character entering the scene (with the voice actor's
// credit), a place, a boss or a chapter, each drawn from a prepared image. A card loads its
// layout and image on the loading thread, fades in, plays its opening clip, holds for its display
// time and fades out; the game UI manager steps the cards and deletes them once finished.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"

namespace vrx {
class Texture;
}

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
}  // namespace vrx::ui

namespace tenvo {
struct ASyncLoadRequest;
}

namespace tenvo::ui {

class NameVisual {
 public:
  enum State : int32_t {
    kIdle = 0,
    kLoading = 1,
    kFadingIn = 2,
    kOpening = 3,
    kHolding = 4,
    kFadingOut = 5,
    kFinished = 6,
    kStateCount = 7
  };
  enum Kind : int32_t { kChara = 0, kMap = 1, kBoss = 2, kChapter = 3, kKindCount = 4 };
  // The layout file of each kind and the template id it is registered under.
  static constexpr const char* kLayoutPaths[kKindCount] = {
      "layout/chara_name_visual.lay", "layout/map_name_visual.lay", "layout/boss_name_visual.lay",
      "layout/chapter_name_visual.lay"};
  static constexpr int32_t kTemplateIds[kKindCount] = {71, 72, 73, 74};
  static constexpr uint32_t kGroupMask = 2;
  static constexpr uint32_t kTextureLoadMask = 8;
  static constexpr float kFadeInSeconds = 0.2f;
  static constexpr float kFadeOutSeconds = 1.0f;
  // A character card's image holds the name in its top rows and the voice actor's credit below.
  static constexpr float kCharaNameHeight = 80.0f;

  // Idle, id and type -1, no texture name.
  NameVisual();
  // Releases the layout instance and both load requests.
  ~NameVisual();
  NameVisual(const NameVisual&) = delete;
  NameVisual& operator=(const NameVisual&) = delete;

  // Stores the card's values (the texture name when not null, cut to 63 bytes on a whole
  // character) and starts loading.
  void Start(int32_t newId, const char* newTextureName, float newX, float newY, int32_t newVariant,
             float newDisplayTime, int32_t newType);
  // The state time runs on, then the state steps.
  void Update(float dt);

  int32_t GetState() const { return machine_.GetCurrentState(); }
  bool IsClosed() const { return GetState() == kFinished; }
  float GetStateTime() const { return stateTime_; }
  vrx::ui::Layout* GetLayout() const { return layout_; }
  vrx::ui::Item* GetChosenItem() const { return chosen_; }
  vrx::ui::Sprite* GetNameSprite() const { return nameSprite_; }
  vrx::ui::Sprite* GetVoiceActorSprite() const { return voiceActorSprite_; }
  const char* GetTextureName() const { return textureName_.CStr(); }

  int32_t id = -1;
  int32_t type = -1;
  int32_t variant = 0;
  float x = 0.0f;
  float y = 0.0f;
  float displayTime = 0.0f;

 private:
  static void StateLoad(NameVisual* self, float dt);
  static void StateFadeIn(NameVisual* self, float dt);
  static void StateOpen(NameVisual* self, float dt);
  static void StateHold(NameVisual* self, float dt);
  static void StateFadeOut(NameVisual* self, float dt);
  static void OnStateRequest(NameVisual* self, int32_t oldState, int32_t newState);
  // Picks the kind's item and puts the image on its sprites.
  void SetupItems();
  // Fails the load: logged, and the card finishes.
  void FailLoad();

  vrx::StateMachine<NameVisual, kStateCount> machine_;
  float stateTime_ = 0.0f;
  ASyncLoadRequest* layoutRequest_ = nullptr;
  ASyncLoadRequest* textureRequest_ = nullptr;
  vrx::ui::Layout* layout_ = nullptr;
  vrx::Texture* texture_ = nullptr;  // the texture request's
  vrx::ui::Sprite* nameSprite_ = nullptr;
  vrx::ui::Sprite* voiceActorSprite_ = nullptr;
  vrx::ui::Item* chosen_ = nullptr;
  vrx::StaticString<64> textureName_;
};

}  // namespace tenvo::ui
