// The battle's damage pop-ups: the numbers and short texts (damage, recovery, "MISS", stat ups and
// downs) that float over a chara from the results its combat entity leaves each frame. Each chara
// showing pop-ups holds one group of a fixed pool with its own damage layout instance.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {
class Camera;
}
namespace vrx::ui {
class Item;
class Layout;
class Number;
}  // namespace vrx::ui
namespace tenvo::chara {
class Actor;
}

namespace tenvo::battle {

struct ResultEntry;

class DamagePopup {
 public:
  static constexpr uint32_t kGroupCount = 256;
  static constexpr int32_t kLayoutId = 17;
  static constexpr uint32_t kLayoutGroups = 0x801;
  // Bits of an entry's flags.
  static constexpr uint32_t kKeepOnScreen = 0x1;
  static constexpr uint32_t kShowBehindCamera = 0x2;
  static constexpr uint32_t kNoBuffEffect = 0x4;
  // How long an entry shows once its delay ran out, and its fade.
  static constexpr float kNumberLife = 1.0f;
  static constexpr float kTextLife = 1.5f;
  static constexpr float kFadeSeconds = 0.2f;
  // Texts stack this share of a text's height below the one before.
  static constexpr float kTextStep = 0.75f;
  static constexpr float kExtraStep = 40.0f;
  static constexpr float kSpreadStep = 32.0f;
  static constexpr float kSpreadMax = 80.0f;
  static constexpr float kJumpHeight = 60.0f;

  // Entry states.
  static constexpr uint32_t kStateNew = 0;
  static constexpr uint32_t kStateShowing = 1;
  static constexpr uint32_t kStateFading = 2;
  // Entry classes: the stat ups and downs run the buff effect script.
  static constexpr uint32_t kClassNumber = 0;
  static constexpr uint32_t kClassUp = 1;
  static constexpr uint32_t kClassDown = 2;
  static constexpr uint32_t kClassEffect = 3;
  static constexpr uint32_t kClassOther = 4;

  struct Entry {
    vrx::ui::Item* item = nullptr;      // owned by the group's layout tree
    vrx::ui::Number* number = nullptr;  // the item's "Number" child
    vmath::Vector3 offset{0.0f, 0.0f, 0.0f};  // from the chara's screen point; numbers only
    float delay = 0.0f;
    int32_t isText = 0;
    uint32_t state = kStateNew;
    float elapsed = 0.0f;
    float pushDown = 0.0f;
    uint32_t flags = 0;
    vrx::Tween<float> motion;
    uint32_t entryClass = kClassOther;
    // The extra amounts' numbers under `number`, shown once the entry starts.
    vrx::ui::Item* extras[8] = {};
    uint32_t extraCount = 0;
  };

  struct Group {
    chara::Actor* chara = nullptr;  // null: free
    vrx::ui::Layout* layout = nullptr;
    vrx::ui::Item* textRoot = nullptr;
    vrx::ui::Item* itemTemplate = nullptr;
    vmath::Vector3 offset{0.0f, 0.0f, 0.0f};
    vmath::Vector3 anchor{0.0f, 0.0f, 0.0f};
    vrx::Array<Entry> entries;
    float lastNumberHeight = 0.0f;
    uint8_t inUse = 0;
  };

  DamagePopup() = default;
  DamagePopup(const DamagePopup&) = delete;
  DamagePopup& operator=(const DamagePopup&) = delete;
  ~DamagePopup();

  // Sizes the pool to `count` free groups (kGroupCount for a battle); false without memory.
  bool Initialize(uint32_t count = kGroupCount);
  // Turns one result of `chara`'s combat entity into a pop-up that starts after `delay` seconds.
  // Nothing for an unloaded chara or a kind that shows nothing; with every group in use the
  // result is dropped and logged.
  void Show(const ResultEntry& result, chara::Actor* chara, float delay, uint32_t flags);
  // Moves, fades and ends the entries; a group without entries goes back to the pool.
  void Update(float dt);
  // Every group ends at once: its layout released, its entries gone, the group free.
  void ReleaseAll();
  // ReleaseAll, then the pool's storage is freed.
  void Destroy();
  // The groups of a chara that goes end at once.
  void ForgetChara(const chara::Actor* chara);

  // The delay the chara's battle update gives a result kind: stat texts wait for the hit.
  static float GetDelay(int32_t kind);

  vrx::Array<Group> groups;
  vrx::Array<Group*> active;
  uint8_t suspended = 0;
  // The camera the pop-ups are projected with; null takes the camera manager's.
  const vrx::Camera* camera = nullptr;
  // Runs "btlcom.AniBtlBuffEffect" for a chara (1 up, 0 down); tests replace it.
  void (*buffEffect)(chara::Actor* chara, int32_t up) = RunBuffEffect;

  static void RunBuffEffect(chara::Actor* chara, int32_t up);

 private:
  Group* TakeGroup(chara::Actor* chara, const ResultEntry& result);
  void FreeGroup(Group& group);
  static void DestroyEntry(Entry& entry);
};

}  // namespace tenvo::battle
