// The loading screen: a UI layout ("layout/loading.lay") with a spinning gear or up to four small
// running characters of the current party, and optionally a tip picked at random. Game code
// starts it when a long load begins; it opens after a short delay, stays while the load runs and
// closes once the fade layers have faded the screen back in, or once it is asked to close.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/templates/vrx_state_machine.h"

namespace vrx {
class Texture;
namespace ui {
class Item;
class Layout;
class Sprite;
class Text;
}  // namespace ui
}  // namespace vrx

namespace tenvo {

namespace datatable {
struct TipsTableData;
}

class NowLoading : public vrx::Singleton<NowLoading> {
 public:
  static constexpr int32_t kStateHidden = 0;
  static constexpr int32_t kStateWaiting = 1;
  static constexpr int32_t kStateOpening = 2;
  static constexpr int32_t kStateShown = 3;
  static constexpr int32_t kStateClosing = 4;
  static constexpr int32_t kLayoutId = 1;
  static constexpr uint32_t kMaxRunners = 4;
  // The place of the tips switch in the system settings block.
  static constexpr uint32_t kTipsSetting = 19;

  struct Runner {
    vrx::ui::Sprite* sprite = nullptr;  // owned by the layout
    int32_t frame = 0;                  // cell 0-7 of a 4 x 2 sheet
    float frameInterval = 0.1f;
    float frameTimer = 0.0f;
  };

  struct CharaTexture {
    uint16_t chrId = 0;
    vrx::Texture* texture = nullptr;  // one reference of the resource cache
  };

  NowLoading();
  // Finalize.
  ~NowLoading() override;
  NowLoading(const NowLoading&) = delete;
  NowLoading& operator=(const NowLoading&) = delete;

  // Registers and creates the layout (hidden), finds its items, makes the four runners and loads
  // the runner texture of every name-table row. A second call starts over.
  void Initialize();
  // Releases the layout and its template and gives every texture back.
  void Finalize();
  // Starts the screen (hidden: after a delay; closing: at once) and chooses its runners.
  void Start(bool noTips);
  // The closing request of the game's states: the shown screen closes even when the fade
  // layers still cover it; a waiting screen does not open.
  void RequestClose() { finished = 1; }
  // One frame of the state machine.
  void Update(float dt);
  int32_t GetState() const { return stateMachine.GetCurrentState(); }

  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* tipsItem = nullptr;
  vrx::ui::Item* icon = nullptr;
  vrx::ui::Item* gear = nullptr;
  vrx::ui::Text* title = nullptr;
  vrx::ui::Text* text = nullptr;
  vrx::StateMachine<NowLoading, 5> stateMachine;
  vrx::Array<const datatable::TipsTableData*> tips;
  Runner runners[kMaxRunners];
  uint32_t runnerCount = 0;
  // Sorted by character id.
  vrx::Array<CharaTexture> textures;
  // The time to wait in the waiting and shown states.
  float showDelay = 0.5f;
  uint8_t initialized = 0;
  uint8_t iconFadeStarted = 0;
  uint8_t finished = 0;

 private:
  static void StateHidden(NowLoading* self, float dt);
  static void StateWaiting(NowLoading* self, float dt);
  static void StateOpening(NowLoading* self, float dt);
  static void StateShown(NowLoading* self, float dt);
  static void StateClosing(NowLoading* self, float dt);

  void ShowPicture(int32_t loadingType);
  void ChooseTip(bool noTips);
  void ChooseRunners();
  void AnimateRunners(float dt);
  void FadeInIcon();
  vrx::Texture* FindTexture(uint32_t chrId) const;
  void AddTexture(uint16_t chrId, vrx::Texture* texture);

  // Only the template this screen registered is unregistered again.
  bool layoutRegistered_ = false;
};

}  // namespace tenvo
