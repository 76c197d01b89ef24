// The AT bar of a turn battle: the turn order and its display. One icon per chara's next turn,
// sorted by AT delay, ghosts that preview where a turn lands, inserted turns and the preset order
// a script lays down, on an arc whose front is the next turn; the AT bonuses ride on the turns.
// The HUD builds it on its layout and hands the battle's events on to it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/templates/vrx_array.h"
#include "core/math/vrx_random.h"
#include "core/math/vrx_shake.h"
#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "ui/panels/ui_gauge.h"
#include "datatable/chara/datatable_skill.h"

namespace vrx {
class Texture;
}
namespace vrx::ui {
class Item;
class Layout;
class Number;
}  // namespace vrx::ui
namespace tenvo::ui::plugin {
class CursorMotion;
}

namespace tenvo::battle {

class Chara;

class TurnATBonus;

class TurnATBar {
 public:
  static constexpr uint32_t kMaxIcons = 144;
  static constexpr uint32_t kMaxEntries = 70;
  // The delay of position i of the preset order: (i + 1) x 10.
  static constexpr float kFixedOrderStep = 10.0f;
  // The arc: -2 degrees a slot; compressed, slots from 8 pile up between -14.2 and -14.8 degrees.
  static constexpr float kSlotAngle = -0.034906585f;
  static constexpr int32_t kFirstCompressedSlot = 8;
  static constexpr float kCompressedStep = -0.0034906585f;
  static constexpr int32_t kMaxCompressedSteps = 3;
  // A number shows while its icon lies above -14.2 degrees, fading over the last 0.2 degrees.
  static constexpr float kNumberFadeAngle = -0.24783676f;
  // Removal kinds of an icon: live; fade out; turn off the front; abandoned ghost.
  static constexpr int32_t kLive = 0;
  static constexpr int32_t kRemoveFade = 1;
  static constexpr int32_t kRemoveFront = 2;
  static constexpr int32_t kRemoveAbandoned = 3;
  // FindIcon modes.
  static constexpr int32_t kFindFirst = 0;
  static constexpr int32_t kFindLast = 1;
  static constexpr int32_t kFindNotActorsFirst = 2;
  static constexpr int32_t kFindGhost = 3;
  static constexpr int32_t kFindReal = 4;
  // Relayout modes: after a preview or refresh, the battle's opening, a turn end, an insertion.
  static constexpr int32_t kRelayoutReorder = 0;
  static constexpr int32_t kRelayoutOpening = 1;
  static constexpr int32_t kRelayoutTurnEnd = 2;
  static constexpr int32_t kRelayoutInsert = 3;
  static constexpr float kOpeningTime = 0.4f;
  static constexpr float kMoveTime = 0.2f;
  // Display states.
  static constexpr int32_t kStateHidden = 0;
  static constexpr int32_t kStateAppearing = 1;
  static constexpr int32_t kStateIdle = 2;
  static constexpr int32_t kStateTurn = 3;
  static constexpr int32_t kStateAction = 4;
  static constexpr int32_t kStateTurnEnded = 5;
  static constexpr int32_t kStateDisappearing = 7;
  static constexpr int32_t kStateCount = 8;

  // One turn on the bar: a chara's next turn (real) or where a turn would land (a ghost, with a
  // preview delay above 0). The icon keeps what its layout items show.
  struct Icon {
    // Back to the pool.
    void Reset();
    // Shows the turn of `chara`.
    void Attach(Chara* newChara);
    // Moves to `newSlot` on the arc over `duration` (the easing kept when -1); a new icon comes in.
    void SetSlot(int32_t newSlot, bool compress, float duration, int32_t easing);
    // An icon marked to leave fades out (turning off the front first for kRemoveFront).
    void BeginRemove();
    void Update(float dt);
    // The preview delay of a ghost (or of an icon without chara), else its chara's AT delay.
    float DisplayDelay() const;
    bool IsGhost() const { return previewDelay > 0.0f; }
    // Shows the aria mark: 0 none, 1 arts, 2 another skill with a drive time.
    void SetAria(int32_t type);
    // The delay arrow comes in: pointing in on a ghost (where the turn lands), out on the turn it
    // leaves; or it fades out.
    void ShowArrow(bool landing);
    void HideArrow();
    // A stunned chara's face is greyed; a target tint is cleared.
    void UpdateFaceShade();
    // Takes the chara's portrait again (a changed skin or portrait) and shows it on the face.
    void SetFace();
    // Gives the portrait back; the face shows nothing.
    void DropFace();
    // An inserted icon lands at the end of its slide: it shakes and flashes.
    void Land();

    TurnATBar* bar = nullptr;
    // The icon's clone of "icon_template" and the children it shows; null without the HUD layout.
    vrx::ui::Item* root = nullptr;
    vrx::ui::Item* bonusAttach = nullptr;
    vrx::ui::Item* face = nullptr;
    vrx::ui::Item* base = nullptr;
    vrx::ui::Item* ariaItem = nullptr;
    vrx::ui::Item* delayArrow = nullptr;
    vrx::ui::Item* arrowIn = nullptr;
    vrx::ui::Item* arrowOut = nullptr;
    vrx::ui::Item* delayItem = nullptr;
    vrx::ui::Number* delayNumberItem = nullptr;
    // Owned by the arrow's pivot.
    ui::plugin::CursorMotion* arrowAnime = nullptr;
    // The chara's portrait, a reference of the icon's own while it shows it.
    vrx::Texture* faceTexture = nullptr;
    Chara* chara = nullptr;
    int32_t slot = 0;
    double insertTime = kNoInsertTime;
    vrx::Tween<float> angle;
    vrx::Tween<float> slide;
    vrx::Tween<float> alpha;
    // The landing shake of an inserted icon.
    vrx::ShakeGenerator shake;
    // The face's target tint (specular colour), 0 none.
    vmath::Vector3 tint{0.0f, 0.0f, 0.0f};
    float previewDelay = 0.0f;
    float appearWait = 0.0f;
    float delayAtTurnBegin = 0.0f;
    float highlight = 0.0f;
    int32_t removal = kLive;
    int32_t aria = 0;
    // The number the icon shows and how far it shows (0..1).
    int32_t delayNumber = 0;
    float numberAlpha = 0.0f;
    bool isNew = false;
    bool isInserted = false;
    bool visible = false;
  };
  static constexpr double kNoInsertTime = 1.7976931348623157e308;

  // Finds the bar's items in the HUD layout (null: none, the bar keeps the order alone) and clones
  // an icon for each place of the pool.
  explicit TurnATBar(vrx::ui::Layout* layout = nullptr);
  ~TurnATBar();
  TurnATBar(const TurnATBar&) = delete;
  TurnATBar& operator=(const TurnATBar&) = delete;

  // The position of `chrId` in the preset order; -1 when it is not listed.
  int32_t FindFixedOrder(uint32_t chrId) const;
  // The delay the preset order gives `chrId`; false when it is not listed.
  bool GetFixedOrderDelay(uint32_t chrId, float* delay) const;
  // Whether `chara` holds a turn on the bar.
  bool HasIcon(const Chara* chara) const { return FindIcon(chara, kFindFirst) != nullptr; }
  // Moves the chara's turn to the delay of an action without a skill (the preset order's delay
  // when it is listed); the acting chara's turn shows where it lands (PreviewPlainTurn).
  void MoveToIdleDelay(Chara* chara);

  // Every icon back in the pool, no actor, preview or insertion.
  void Reset();
  // The frame: the display state, then the icons; gone icons return to the pool.
  void Update(float dt);
  // The turn battle's HUD opens: the preset order sets its charas' delays, every standing chara
  // that is not benched gets a turn, and the bar appears.
  void SetupForBattle();
  // Drops the turns of charas that fell, left the order or are held, and gives a turn to every
  // able chara without one; whether anything changed.
  bool Refresh();
  // The turn of `chara` begins: the ghosts that came true become real.
  void BeginTurn(Chara* chara);
  // Where the actor's turn would land with `skill` (null: none), as a ghost.
  void PreviewDelay(const datatable::SkillParam* skill);
  // Where the turn of a chara that cannot act lands.
  void PreviewPlainTurn(Chara* chara);
  // A turn of `chara` that jumps the queue: before the actor's own turn with `allowPass`.
  void InsertTurn(Chara* chara, bool allowPass);
  // The turn of `chara` (null: none) is over: the preset order moves on, the actor's icon turns
  // off the front and the previews that did not come true go.
  void OnTurnEnd(Chara* chara);
  // The chara leaves the battle: its turns go, and the bar forgets it as actor and owner of the
  // previewed skill.
  void RemoveChara(const Chara* chara);
  // The portraits of the chara's turns are taken again, or given back with `clear`.
  void RefreshFace(const Chara* chara, bool clear);
  // Command input ended.
  void RefreshFaceShades();
  // The turn battle's HUD closes: the bar disappears.
  void Close();
  // A battle script lays down the next place of the preset order (a full order keeps its ids).
  void AddForcedOrder(uint32_t chrId) { fixedOrder.Add(chrId); }
  // A free icon for `chara` (an abandoned ghost when none is free), placed last; null when the
  // pool is used up.
  Icon* NewIcon(Chara* chara);
  Icon* FindIcon(const Chara* chara, int32_t mode) const;
  // Sorts the icons (delay, insertions, monsters among the inserted) and gives them their slots.
  void Relayout(float duration, int32_t mode, bool allowPass);
  // The delay to add to `chara` so that it lands just behind the next turn after its own: up to
  // 1 behind it, at most halfway to the turn after that; 0 without a turn or none after it.
  float GetDelayBehindNextTurn(const Chara* chara) const;
  // The angle of a slot on the arc.
  static float SlotAngle(int32_t slot, bool compress);
  // The point at `angle` on the arc: "bar_root" turned about the gear's pivot.
  vmath::Vector3 PointOnArc(float angle) const;
  void RequestState(int32_t state) { stateMachine.ChangeState(state); }

  vrx::StateMachine<TurnATBar, kStateCount> stateMachine;
  vrx::ui::Layout* hudLayout = nullptr;
  vrx::ui::Item* atbarItem = nullptr;
  vrx::ui::Item* barRoot = nullptr;
  vrx::ui::Item* gearPivot = nullptr;
  ui::GearPair mainGears;
  ui::GearPair activeGears;
  Icon pool[kMaxIcons];
  // The icons in turn order (front first).
  vrx::FixedArray<Icon*, kMaxIcons> order;
  // The charas' chrids in the preset order.
  vrx::FixedArray<uint32_t, kMaxEntries> fixedOrder;
  Chara* actor = nullptr;
  const datatable::SkillParam* previewSkill = nullptr;
  // The actor's targets when the preview last followed them.
  vrx::FixedArray<const Chara*, kMaxEntries> savedTargets;
  bool inserted = false;
  double time = 0.0;
  // Raised when a chara's turn begins.
  uint8_t turnMarker = 0;
  vrx::MersenneTwister shakeRandom;
  // The AT bonuses riding on the turns.
  std::unique_ptr<TurnATBonus> bonus;

 private:
  static void StateAppearing(TurnATBar* bar, float dt);
  static void StateTurn(TurnATBar* bar, float dt);
  static void StateTurnEnded(TurnATBar* bar, float dt);
  static void StateDisappearing(TurnATBar* bar, float dt);
  // The targets of the previewed skill whose turn it moves get a ghost where it lands; the
  // icons it handled into `previewed`.
  void PreviewTargets(const datatable::SkillParam* skill, vrx::FixedArray<const Icon*, kMaxIcons>& previewed);
  // The faces of the previewed skill's targets are tinted: red, or blue for a helping skill on the
  // actor's own side.
  void TintTargets();
  // While a turn runs: the preview follows a changed target list of a chara the player commands.
  void RefreshTargets();
  // Drops the icon from the order.
  void DropIcon(const Icon* icon);
  void MarkGhost(Icon* ghost, float delay);
};

inline constexpr char kLogAtBarIcons[] = "icons.size = %d";
inline constexpr char kAtBarClip[] = "atbar_in";

}  // namespace tenvo::battle
