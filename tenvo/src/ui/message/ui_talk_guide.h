// The talk guide: the prompt that floats over the chara or look point the player can interact with
// (layout 9, placed in the world with the target's name, a shop label, an event marker and a
// "new" mark) with its HUD strip of captions (layout 10). The field binds it to a target, it
// follows that target, and it fades in when shown and out when hidden.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
class Layout;
class Text;
}  // namespace vrx::ui

namespace tenvo::chara {
class Actor;
}
namespace tenvo::fieldmap {
class LookPoint;
}

namespace tenvo::ui {

class TalkGuide {
 public:
  static constexpr int32_t kGuideLayoutId = 9;
  static constexpr int32_t kHudLayoutId = 10;
  static constexpr uint32_t kGroups = 0xA01;
  // The fade times of showing, of hiding when the caller gives none, and of the fade-out while
  // scenario flag 10 (no prompts) is set.
  static constexpr float kShowTime = 0.1f;
  static constexpr float kHideTime = 0.1f;
  static constexpr float kBlockedFadeTime = 0.2f;
  static constexpr uint32_t kScenarioFlagNoGuide = 10;
  // The button captions, known by the name hashes of their keys.
  static constexpr uint32_t kTalkButtonHash = 0x0281888E;
  static constexpr uint32_t kUseButtonHash = 0x2020A30A;

  TalkGuide() = default;
  TalkGuide(const TalkGuide&) = delete;
  TalkGuide& operator=(const TalkGuide&) = delete;
  ~TalkGuide() { Finalize(); }

  // Makes both layouts (transparent) and finds their items; layouts not loaded leave the guide
  // without them (it still keeps its target and fade).
  void Initialize();
  // Releases both layouts.
  void Finalize();

  // Binds the guide to a chara and shows its prompt (shop, check object or talk); null does nothing.
  void ShowForActor(chara::Actor* chara);
  // Binds the guide to a look point and shows the prompt of its type; null hides the guide.
  void ShowLookPoint(const fieldmap::LookPoint* point);
  // 426 "ev_main", 427 "ev_quest", 428 "ev_sub"; any other id hides the marker.
  void SetEventMarker(int32_t mapIconId);
  // "in" then "loop" on the HUD strip.
  void PlayHudIn();
  // Fades both layouts out over `time` (at once for 0 or less), stops the strip's "in" and
  // "loop", and forgets the target.
  void Hide(float time = kHideTime);
  // Follows the target; while scenario flag 10 is set both layouts fade out (the target stays).
  void Update(float dt);
  // A chara or look point is going away: the guide lets go of it first.
  void Forget(const chara::Actor* chara);
  void Forget(const fieldmap::LookPoint* point);

  // 0 hidden .. 1 shown: the guide layout's alpha (the guide's own fade without the layout).
  float GetFade() const;
  const fieldmap::LookPoint* GetLookPoint() const { return targetLookPoint_; }
  const chara::Actor* GetActor() const { return targetActor_; }
  bool IsActive() const { return active_; }
  // The look point's text while one is shown ("" otherwise).
  const char* GetText() const { return text_; }

  vrx::ui::Layout* guideLayout = nullptr;
  vrx::ui::Layout* hudLayout = nullptr;
  vrx::ui::Text* mainText = nullptr;
  vrx::ui::Text* button = nullptr;
  vrx::ui::Text* subText = nullptr;
  vrx::ui::Text* nameShop = nullptr;
  vrx::ui::Text* name = nullptr;
  vrx::ui::Item* evMarker = nullptr;
  vrx::ui::Item* newMark = nullptr;
  vrx::ui::Text* simpleButton = nullptr;

 private:
  // Both roots' alpha (and the guide's own fade) towards `target` over `time`; the HUD's only
  // when `withHud`.
  void FadeGuide(float target, float time);
  void PlaceAt(const vmath::Vector3& point);
  vmath::Vector3 PositionOf(const chara::Actor* chara) const;
  void PlayGuide(const char* clip);
  void PlayHud(const char* clip);
  void SetMark(vrx::ui::Item* item, bool shown);

  chara::Actor* targetActor_ = nullptr;
  const fieldmap::LookPoint* targetLookPoint_ = nullptr;
  bool active_ = false;
  const char* text_ = "";
  vrx::Tween<float> fade_;
};

}  // namespace tenvo::ui
