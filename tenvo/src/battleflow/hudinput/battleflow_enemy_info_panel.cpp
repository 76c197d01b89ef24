/*
 * Shows, fills and places a panel over the enemy under the target cursor. ReadFrame gathers one
 * frame's inputs, and Update lends them to a state machine with a tracking and a hidden state,
 * switched by whether a command is being selected. While tracking, Track refills the panel through
 * ShowTarget when the target changes, and otherwise adds to the dwell time. TakeVoiceRequest reads
 * that dwell time, so it belongs after Update.
 */
#include "battleflow/hudinput/battleflow_enemy_info_panel.h"

#include <algorithm>
#include <cstdio>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "battleflow/hud/battleflow_enemy_info.h"
#include "core/graphics/camera.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/manager/datatable_manager.h"
#include "scenario/scenario_flags.h"
#include "ui/list/ui_item_access.h"

namespace tenvo::battle {
namespace {

constexpr uint8_t kPanelFirstElement = 1;
constexpr uint8_t kPanelFourElements = 4;
constexpr uint8_t kPanelSevenElements = 7;
constexpr float kPanelDimmed = 0.5f;

template <typename Kind>
Kind* PanelFind(vrx::ui::Item* parent, const char* name, uint32_t typeHash) {
  return ui::FindNamedItemOfKind<Kind>(parent, name, typeHash);
}

void PanelShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

void PanelColour(vrx::ui::Item* item, const vmath::Vector3& colour) {
  if (item != nullptr) item->color.Set(colour);
}

void PanelNumber(vrx::ui::Number* number, int32_t value) {
  if (number != nullptr) number->SetValue(value);
}

// A gauge standing at `value` of `max` at once, redrawn.
void PanelGauge(ui::HPGauge& gauge, float value, float max) {
  gauge.max = max;
  // Start, target and shown value are all equal and the duration is 0, so no easing from the
  // previous enemy's value remains.
  gauge.start = gauge.target = gauge.displayed = value;
  gauge.duration = gauge.elapsed = 0.0f;
  gauge.Update();
}

// The element's icon: its row's icon number, 0 without one.
uint32_t PanelElementIcon(const datatable::OrbmentTable* orbment, uint8_t element) {
  const datatable::AttrData* row = orbment != nullptr ? orbment->FindAttrData(element) : nullptr;
  return row != nullptr ? row->iconId : 0;
}

void PanelSetIcon(vrx::ui::Sprite* sprite, uint32_t icon) {
  if (sprite == nullptr) return;
  sprite->SetHidden(false);
  // The sprite's own width and height are passed back, so the new icon is asked for at the item's
  // present size.
  sprite->SetIcon(icon, sprite->width, sprite->height);
}

// Above the chara: its head point, else its height over its position.
vmath::Vector3 PanelOverhead(chara::Actor& actor) {
  if (actor.headPointNode != nullptr) return vrx::PositionOf(actor.headPointNode);
  const float height = actor.statusParam != nullptr ? actor.statusParam->height : 0.0f;
  return actor.GetTransform()->position + vmath::Vector3(0.0f, height, 0.0f);
}

}  // namespace

EnemyInfoPanel::EnemyInfoPanel(vrx::ui::Layout* newLayout, vrx::ui::Item* newPanel)
    : layout(newLayout), panel(newPanel) {
  keyHelp = ui::FindNamedItem(panel, "info_key_help");
  name = PanelFind<vrx::ui::Text>(panel, "name", vrx::ui::kTextTypeHash);
  vrx::ui::Item* hp = ui::FindNamedItem(panel, "hp");
  hpNumber = PanelFind<vrx::ui::Number>(hp, "num", vrx::ui::kNumberTypeHash);
  maxHpNumber = PanelFind<vrx::ui::Number>(hp, "max", vrx::ui::kNumberTypeHash);
  vrx::ui::Item* down = ui::FindNamedItem(panel, "down");
  downGauge.root = down;
  downGauge.bar = PanelFind<vrx::ui::Sprite>(down, "gauge", vrx::ui::kSpriteTypeHash);
  downNumber = PanelFind<vrx::ui::Number>(down, "num", vrx::ui::kNumberTypeHash);
  weakGaugeGroup = ui::FindNamedItem(panel, "weak_gauge");
  weakNumber = PanelFind<vrx::ui::Number>(weakGaugeGroup, "num", vrx::ui::kNumberTypeHash);
  weakGauge.root = weakGaugeGroup;
  weakGauge.bar = PanelFind<vrx::ui::Sprite>(weakGaugeGroup, "gauge", vrx::ui::kSpriteTypeHash);
  arrow = PanelFind<vrx::ui::Sprite>(weakGaugeGroup, "up", vrx::ui::kSpriteTypeHash);
  weakTitle = ui::FindNamedItem(panel, "weak_title");
  vrx::ui::Item* weak = ui::FindNamedItem(panel, "weak");
  // The icons are named "icon0" to "icon6"; they start hidden because ShowTarget unhides just the
  // ones it fills.
  for (int32_t i = 0; i < kIconCount; ++i) {
    char iconName[16];
    std::snprintf(iconName, sizeof(iconName), "icon%d", static_cast<int>(i));
    weakIcons[i] = PanelFind<vrx::ui::Sprite>(weak, iconName, vrx::ui::kSpriteTypeHash);
    PanelShow(weakIcons[i], false);
  }
  PanelShow(panel, false);
  stateMachine.user = this;
  stateMachine.states[kStateTracking] = StateTracking;
  stateMachine.states[kStateHidden] = StateHidden;
  // The machine starts in the hidden state, matching the panel hidden above.
  stateMachine.Reset(kStateHidden);
}

EnemyInfoPanel::Frame EnemyInfoPanel::ReadFrame(const Hud& hud) {
  Frame frame;
  const Manager* manager = Manager::GetInstance();
  frame.turnBattle = manager != nullptr && manager->turnBattleActive != 0;
  frame.candidate = manager != nullptr ? manager->targetCursor.GetTarget() : nullptr;
  frame.selecting = hud.IsSelectingCommand();
  // One set flag out of the list is enough to dim the key help.
  for (const uint32_t flag : kDimFlags) frame.keyHelpDimmed = frame.keyHelpDimmed || scenario::GetFlag(flag);
  if (vrx::RenderDevice* device = vrx::RenderDevice::GetInstance()) frame.screenArea = device->GetSafeAreaRatio();
  const camera::Manager* cameras = camera::Manager::GetInstance();
  // Without a target or a camera the points keep their defaults, whose w of 1 counts as in front
  // of the camera.
  if (frame.candidate != nullptr && cameras != nullptr) {
    chara::Actor& actor = *frame.candidate;
    // The overhead point is used just for a chara taking part in a turn battle; otherwise the
    // panel hangs on the actor's centre.
    const vmath::Vector3 head = frame.turnBattle && actor.battleChara != nullptr ? PanelOverhead(actor)
                                                                                 : actor.GetCenterPosition();
    frame.head = cameras->camera.WorldToScreen(head);
    frame.foot = cameras->camera.WorldToScreen(actor.GetTransform()->position);
  }
  return frame;
}

void EnemyInfoPanel::Update(float dt, const Frame& frame) {
  // The frame is borrowed for this one step. The states and Track dereference frame_ without a
  // check, so they may run only from inside this call.
  frame_ = &frame;
  stateMachine.Update(dt);
  frame_ = nullptr;
}

// Starts a new look: with no target remembered, Track treats the next enemy as new, and the voice
// may be requested once more.
void EnemyInfoPanel::Reset() {
  target = nullptr;
  dwellTimer = 0.0f;
  voiceFlag = true;
  for (vrx::ui::Sprite* icon : weakIcons) PanelShow(icon, false);
}

bool EnemyInfoPanel::TakeVoiceRequest(bool turnBattle) {
  // A refused call leaves the flag set, so the request can still succeed later in the same look; a
  // granted one clears it until the next Reset.
  if (!turnBattle || dwellTimer < kLongLookSeconds || !voiceFlag) return false;
  voiceFlag = false;
  return true;
}

void EnemyInfoPanel::StateTracking(EnemyInfoPanel* self, float dt) {
  if (self->stateMachine.GetFramesInState() == 0) {
    // Reset must come before Track: it forgets the target, so even the enemy shown last time is
    // filled in again with its present HP and stun.
    self->Reset();
    PanelShow(self->panel, true);
  }
  self->Track(dt);
  // Track still runs in the step where selecting ends; the hidden state's first step then takes
  // the panel away.
  if (!self->frame_->selecting) self->stateMachine.ChangeState(kStateHidden);
}

void EnemyInfoPanel::StateHidden(EnemyInfoPanel* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    self->Reset();
    PanelShow(self->panel, false);
  }
  if (self->frame_->selecting) self->stateMachine.ChangeState(kStateTracking);
}

void EnemyInfoPanel::Track(float dt) {
  const Frame& frame = *frame_;
  const float brightness = frame.keyHelpDimmed ? kPanelDimmed : 1.0f;
  PanelColour(keyHelp, vmath::Vector3(brightness, brightness, brightness));
  const chara::Actor* candidate = frame.candidate;
  if (candidate == nullptr || IsPlayerSideKind(candidate)) {
    // Forgetting the target makes the next enemy, even the same one, pass through Reset and
    // ShowTarget, so its look is timed from 0.
    target = nullptr;
    PanelShow(panel, false);
    return;
  }
  // Targets are compared by pointer. The step that finds a new one adds no time, so counting
  // begins with the following step.
  if (candidate == target) {
    dwellTimer += dt;
  } else {
    Reset();
    target = candidate;
    ShowTarget(candidate);
  }
  if (panel == nullptr || layout == nullptr) return;
  const float width = static_cast<float>(layout->width);
  const float height = static_cast<float>(layout->height);
  float x = 0.0f;
  float y = 0.0f;
  // A w of 0 or less means the head is not in front of the camera and its projection is unusable;
  // the panel turns transparent and keeps its last translation.
  if (frame.head.w <= 0.0f) {
    panel->alpha.Set(0.0f);
  } else {
    // The lower edge of a centred area: a ratio of 0.9 leaves 0.05 on each side, so at height 1000
    // the bottom is 950.
    const float bottom = ((1.0f - frame.screenArea) * 0.5f + frame.screenArea) * height;
    x = width * frame.foot.x;
    // The head's height is held between the top share and the bottom, then the foot caps the
    // result. At height 1000, a head at 0.2 gives 200, raised to 330; a foot at 0.8 leaves that,
    // and the lift puts the panel at 300. A foot at 0.25 wins over the top share and gives 250.
    y = std::min(height * frame.foot.y, std::max(kTopShare * height, std::min(height * frame.head.y, bottom)));
    panel->alpha.Set(1.0f);
  }
  panel->SetHidden(false);
  if (frame.head.w > 0.0f) panel->translation.Set(vmath::Vector3(x, y - kPanelLift, frame.head.z));
}

void EnemyInfoPanel::ShowTarget(const chara::Actor* actor) {
  if (actor == nullptr) return;
  if (name != nullptr) name->SetText(actor->GetDisplayName());
  const Object* object = actor->battleObject;
  PanelNumber(hpNumber, object != nullptr ? object->GetParam(Object::kParamHp) : 0);
  PanelNumber(maxHpNumber, object != nullptr ? object->GetParam(Object::kParamMaxHp) : 0);
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  const float stun = status != nullptr ? status->stunGauge : 0.0f;
  const float threshold = status != nullptr ? status->stunThreshold : 0.0f;
  if (threshold != 0.0f) PanelGauge(downGauge, stun, threshold);
  PanelNumber(downNumber, StunPercent(stun, threshold));
  const datatable::StatusParam* row = actor->statusParam;
  if (row == nullptr) return;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::OrbmentTable* orbment = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  int32_t used = 0;
  // Element 0 stands for no element: a previewed skill without one is handled like no skill, and
  // the weaknesses are listed.
  const uint8_t element = previewSkill != nullptr ? previewSkill->element : 0;
  if (element != 0) {
    const int32_t efficacy = row->GetElementEfficacy(element);
    const vmath::Vector3 colour = EnemyInfoMenu::AttributeColor(efficacy);
    PanelSetIcon(weakIcons[0], PanelElementIcon(orbment, element));
    PanelShow(weakGaugeGroup, true);
    PanelGauge(weakGauge, EfficacyFill(efficacy), 1.0f);
    PanelNumber(weakNumber, efficacy);
    PanelColour(weakNumber, colour);
    PanelColour(arrow, colour);
    PanelColour(weakTitle, colour);
    // White stands in for the element's colour when there is no orbment table.
    const datatable::AttrColor tint =
        orbment != nullptr ? orbment->GetAttrColor(element) : datatable::AttrColor{1.0f, 1.0f, 1.0f};
    PanelColour(weakGaugeGroup, vmath::Vector3(tint.red, tint.green, tint.blue));
    if (arrow != nullptr) {
      arrow->SetHidden(efficacy == 100);
      // The flag stays on the sprite between targets, so it is cleared as well as set: efficacy 50
      // sets it, 150 clears it, and 100 hides the arrow.
      arrow->spriteFlags = efficacy < 100 ? (arrow->spriteFlags | kArrowDown) : (arrow->spriteFlags & ~kArrowDown);
    }
    used = 1;
  } else {
    PanelShow(weakGaugeGroup, false);
    PanelColour(weakTitle, vmath::Vector3(1.0f, 1.0f, 1.0f));
    const uint8_t last = (row->letters & kSevenElements) != 0 ? kPanelSevenElements : kPanelFourElements;
    for (uint8_t e = kPanelFirstElement; e <= last && used < kIconCount; ++e) {
      // Only an efficacy above 100 takes an icon, and the icons fill without gaps: efficacies of
      // 100, 150, 80 and 120 for elements 1 to 4 put elements 2 and 4 in icons 0 and 1.
      if (row->GetElementEfficacy(e) > 100) PanelSetIcon(weakIcons[used++], PanelElementIcon(orbment, e));
    }
  }
  // Hides the icons this enemy did not use, which may still show from an earlier fill.
  for (int32_t i = used; i < kIconCount; ++i) PanelShow(weakIcons[i], false);
}

float EnemyInfoPanel::EfficacyFill(int32_t efficacy) {
  return std::min(EnemyInfoMenu::AttributeGaugeFill(efficacy), 1.0f);
}

int32_t EnemyInfoPanel::StunPercent(float stun, float threshold) {
  // Written as negated comparisons so that a NaN also gives 0, and the division never sees a
  // threshold of 0.
  if (!(stun > 0.0f) || !(threshold > 0.0f)) return 0;
  const float percent = stun / threshold * 100.0f;
  // The cap is tested before the cast, which keeps a huge ratio out of the integer conversion. A
  // stun of 50 against 80 is 62.5 and shows as 62.
  return percent >= 100.0f ? 100 : static_cast<int32_t>(percent);
}

bool EnemyInfoPanel::IsPlayerSideKind(const chara::Actor* actor) {
  // An NPC without a status row counts as an enemy here. The actor must not be null; Track tests
  // that first.
  if (actor->kind == chara::kCharaKindNpc) return actor->statusParam != nullptr && actor->statusParam->side == 0;
  return actor->kind == chara::kCharaKindPlayer || actor->kind == chara::kCharaKindPartyMember ||
         actor->kind == chara::kCharaKindReserve;
}

}  // namespace tenvo::battle
