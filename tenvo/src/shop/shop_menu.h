// The shop screen. This is the part the field map and the script commands use: preparing the
// screen for a shop, its opening and closing states, the shop's row, the shopkeeper's voice, the
// work word scripts set and the characters the screen lists. The windows for buying, selling,
// exchanging and customising come with the shop.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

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

  // Prepares the screen for the shop: its row (null when the table has none), the mode, the
  // owner, the voice id from the row; the work word and the character list start empty.
  void OpenShop(uint32_t shopId, int32_t newMode, chara::Actor* newOwner);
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
  int32_t mode = 0;
  chara::Actor* owner = nullptr;
  int32_t voiceId = 0;
  uint32_t work = 0;
  vrx::Array<uint32_t> charas;
};

}  // namespace tenvo::shop
