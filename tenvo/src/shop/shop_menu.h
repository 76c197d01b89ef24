// The shop screen. This is the part the field map and the script commands use: preparing the
// screen for a shop, its opening and closing states, the shop's row, the shopkeeper's voice, the
// work word scripts set and the characters the screen lists. The windows for buying, selling,
// exchanging and customising come with the shop.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

namespace tenvo::chara {
class Actor;
}

namespace tenvo::datatable {
struct ShopInfo;
}

namespace tenvo::shop {

class Menu {
 public:
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateOpening = 1;
  static constexpr int32_t kStateClosing = 20;
  static constexpr int32_t kStateFinished = 21;

  Menu() = default;
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;
  virtual ~Menu() = default;

  // Prepares the screen for the shop with the NPC that serves it (or null) and the option (the
  // layout group mask: 1, or 4 from the shop command's option): its row, the voice id from the
  // row; the work word and the character list start empty. False, logged, when the shop table has
  // no such shop: the screen is then left as it was. The placement of a shop counter is not used
  // yet.
  bool OpenShop(chara::Actor* npc, const void* placement, uint32_t shopId, int32_t option);
  // Asks the screen to open (state 1); true.
  virtual bool Open();
  // Asks it to close (state 20) unless it has finished; true.
  virtual bool Close();
  // State 0 or 21.
  virtual bool IsFinished() const { return state == kStateIdle || state == kStateFinished; }
  // A closing screen has finished at the next step.
  virtual void Update(float dt);

  int32_t state = kStateIdle;
  uint32_t shopId = 0;
  const datatable::ShopInfo* shopInfo = nullptr;
  int32_t mode = 0;  // the option it was opened with
  chara::Actor* owner = nullptr;
  int32_t voiceId = 0;
  uint32_t work = 0;
  vrx::Array<uint32_t> charas;
};

}  // namespace tenvo::shop
