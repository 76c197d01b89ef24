// The message log's third page: the result of the last turn battle shown again from the battle
// result the save data keeps. Four party panels (face, level, experience circles and counters,
// support level with its gauge and counter), eight counter rows, up to five dropped items and a
// list of the tactical bonuses earned with the total reward rate. The page has its own layout and
// "in"/"out" clips; the menu opens and closes it on tab changes and steps it every frame.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"
#include "savedata/savedata_battle_result_log.h"
#include "ui/panels/ui_gauge.h"
#include "ui/list/ui_list_menu.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Circle;
class Item;
class Layout;
class Number;
class Sprite;
class Text;
}  // namespace vrx::ui
namespace tenvo::datatable {
struct TacticalBonusRow;
}

namespace tenvo::messagelog {

class MessageLogMenu;

class BattleResult {
 public:
  static constexpr int32_t kLayoutId = 21;
  static constexpr uint32_t kLayoutGroupMask = 64;
  static constexpr uint32_t kPanelCount = 4;
  static constexpr uint32_t kCounterRowCount = 8;
  static constexpr uint32_t kDropRowCount = 5;
  // Seconds of the counters' and gauges' replay at every opening.
  static constexpr float kCountSeconds = 0.8f;

  enum State : int32_t {
    kStateHidden = 0,
    kStateOpen = 1,
    kStateShown = 2,
    kStateClose = 3,
    kStateClosed = 4,
    kStateCount = 5
  };

  // One party member: face, level, experience circles and counters, and the support level with
  // its gauge and counter.
  class StatusPanel {
   public:
    StatusPanel(vrx::ui::Item* panelRoot, int32_t panelIndex);
    StatusPanel(const StatusPanel&) = delete;
    StatusPanel& operator=(const StatusPanel&) = delete;

    // Takes the member's line of the result; the page shows the panel.
    void Fill(const savedata::BattleResultChara& chara, vrx::Texture* faceTexture);
    // Starts the 0.8 s replay of the gauges and counters from the stored line.
    void Refresh();
    // Steps the counters and the support gauge and shows them.
    void Update(float dt);
    // The support level the member reached in the battle; 0 without its roster record.
    int32_t GetSupportLevel() const;

    int32_t index = 0;
    int32_t chrId = savedata::kBattleResultNoChara;
    vrx::Texture* face = nullptr;  // the menu's chara image holder's
    vrx::ui::Item* root = nullptr;
    vrx::ui::Sprite* faceSprite = nullptr;
    vrx::ui::Number* levelNum = nullptr;
    vrx::ui::Number* expNum = nullptr;
    vrx::ui::Circle* prevGauge = nullptr;
    vrx::ui::Circle* expGauge = nullptr;
    vrx::ui::Number* nextNum = nullptr;
    vrx::TweenInt expCounter;
    vrx::TweenInt nextCounter;
    vrx::ui::Item* supportRoot = nullptr;
    vrx::ui::Text* supportText = nullptr;
    vrx::ui::Text* supportLvText = nullptr;
    vrx::ui::Text* supportLevelText = nullptr;
    vrx::ui::Item* plus = nullptr;
    float plusBase[3] = {};
    vrx::ui::Number* supportNextNum = nullptr;
    vrx::TweenInt supportCounter;
    ui::HPGauge supportGauge;
    savedata::BattleResultChara record;
    // Fixed while the menu lives: the support level reached and the member's highest one.
    int32_t supportLevel = 0;
    int32_t highestSupportLevel = 0;
    bool hasRosterRecord = false;

   private:
    void RefreshExperience();
    void RefreshSupport();
    // The support points the battle gave: the member's share of the experience, at least 1.
    int32_t GainedSupportPoints() const;
  };

  // One of the eight counter rows: the amount, the bonus on it, and a counter that replays it.
  class SepithRow {
   public:
    SepithRow(vrx::ui::Item* rowRoot, int32_t rowIndex);
    void Refresh();
    void Update(float dt);

    int32_t index = 0;
    int32_t amount = 0;
    int32_t bonus = 0;
    bool bonusActive = false;
    vrx::ui::Item* root = nullptr;
    vrx::ui::Text* symbol = nullptr;
    vrx::ui::Number* num = nullptr;
    vrx::TweenInt counter;
  };

  // One dropped item.
  class DropRow {
   public:
    DropRow(vrx::ui::Item* rowRoot, int32_t rowIndex);
    // Icon, name in its colour and count; an item the item table lacks keeps what is shown.
    void Refresh();

    int32_t index = 0;
    int32_t itemId = 0;
    int32_t count = 0;
    vrx::ui::Item* root = nullptr;
    vrx::ui::Sprite* icon = nullptr;
    vrx::ui::Text* text = nullptr;
    vrx::ui::Number* num = nullptr;
  };

  // The scrollable list of the tactical bonuses earned.
  class BonusListMenu : public ui::ListMenuBase {
   public:
    class ListMenuItem : public ui::ListMenuItem {
     public:
      ListMenuItem(vrx::ui::Item* rowRoot, const datatable::TacticalBonusRow* bonusRow);
      // Deletes the root.
      ~ListMenuItem() override;
      vrx::ui::Item* GetItem() override { return root; }

      vrx::ui::Item* root = nullptr;  // owned
      const datatable::TacticalBonusRow* row = nullptr;
    };

    vrx::ui::Item* scrollBar = nullptr;
    vrx::ui::Item* base = nullptr;
    vrx::ui::Item* keyHelp = nullptr;
  };

  explicit BattleResult(MessageLogMenu* newOwner);
  // Deletes the panels, rows and bonus list and releases the layout.
  ~BattleResult();
  BattleResult(const BattleResult&) = delete;
  BattleResult& operator=(const BattleResult&) = delete;

  // Makes the page's layout and fills it from the save data's battle result.
  void Setup();
  // The state step, the panels and the counter rows.
  void Update(float dt);
  void Open() { stateMachine.ChangeState(kStateOpen); }
  void Close() { stateMachine.ChangeState(kStateClose); }
  bool IsShown() const { return shown != 0; }
  int32_t GetState() const { return stateMachine.stack[0].current; }

  MessageLogMenu* owner = nullptr;
  vrx::StateMachine<BattleResult, kStateCount> stateMachine;
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* title = nullptr;
  vrx::ui::Item* status = nullptr;
  vrx::ui::Item* sepith = nullptr;
  vrx::ui::Item* drop = nullptr;
  vrx::ui::Item* bonusList = nullptr;
  uint8_t shown = 0;
  BonusListMenu* bonusListMenu = nullptr;      // owned
  StatusPanel* panels[kPanelCount] = {};       // owned
  SepithRow* sepithRows[kCounterRowCount] = {};  // owned
  DropRow* dropRows[kDropRowCount] = {};       // owned

 private:
  static void StateHidden(BattleResult* page, float dt);
  static void StateOpen(BattleResult* page, float dt);
  static void StateShown(BattleResult* page, float dt);
  static void StateClose(BattleResult* page, float dt);

  void Fill(const savedata::BattleRecord& log, const savedata::BattleResultChara* charas);
  void SetSepith(const savedata::BattleRecord& log);
  void SetupBonusList(const savedata::BattleRecord& log);
  // Stops `clip` when it plays or has not reached its end.
  void StopUnfinished(const char* clip);
  bool ClipPlaying(const char* clip);
};

// Colours of the page, 0-255 per channel.
inline constexpr uint8_t kResultSupportColor[3] = {162, 230, 234};
inline constexpr uint8_t kResultHighlightColor[3] = {255, 236, 150};
inline constexpr uint8_t kResultNegativeColor[3] = {244, 67, 54};
inline constexpr uint8_t kResultBonusColor[3] = {105, 249, 255};
inline constexpr uint8_t kResultPlainColor[3] = {255, 255, 255};

}  // namespace tenvo::messagelog
