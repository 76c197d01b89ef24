// The battle HP gauge's presentation (declared with the HUD slot records in battle/): its layout
// instance and the three bars it owns, the name and direction markers, the fade and hide timer and
// its place over the chara on screen.
#include <algorithm>
#include <cstdint>

#include "battle/combat/battle_condition.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud_slot.h"
#include "battlestatus/battlestatus_record.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/graphics/camera.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "ui/panels/ui_gauge.h"

namespace tenvo::battle {

namespace {

// A null parent yields null instead of a crash, so lookups can be chained: a layout without
// "direction" also gives null for the markers sought beneath it.
vrx::ui::Item* HpGaugeFind(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

// The type hash is compared before the cast because a name alone doesn't prove the type; an item
// of another type under that name counts as absent.
vrx::ui::Sprite* HpGaugeSprite(vrx::ui::Item* parent, const char* name) {
  vrx::ui::Item* item = HpGaugeFind(parent, name);
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                             : nullptr;
}

// A bar over `rootName`'s "gauge" with its hidden "damage" trail; null, with one log, when the
// layout lacks them.
ui::HPGauge* HpGaugeMakeBar(vrx::ui::Item* layoutRoot, const char* rootName) {
  vrx::ui::Item* root = HpGaugeFind(layoutRoot, rootName);
  // A missing root passes through as null, so the one test on the bar covers both a missing root
  // and a missing "gauge" sprite.
  vrx::ui::Sprite* bar = HpGaugeSprite(root, "gauge");
  if (bar == nullptr) {
    VRX_LOG(2, "HP gauge: layout %d has no \"%s\" bar; it is not drawn", HPGauge::kLayoutId, rootName);
    return nullptr;
  }
  auto* gauge = new ui::HPGauge();
  gauge->root = root;
  gauge->bar = bar;
  // The trail is optional: without it the bar is still built and nothing is logged.
  gauge->damageBar = HpGaugeSprite(root, "damage");
  if (gauge->damageBar != nullptr) gauge->damageBar->SetHidden(true);
  gauge->minFillPx = HPGauge::kBarMargin;
  gauge->endGapPx = HPGauge::kBarMargin;
  return gauge;
}

void HpGaugeSetMax(ui::HPGauge* gauge, float max) {
  if (gauge != nullptr) gauge->SetMax(max);
}

void HpGaugeSetValue(ui::HPGauge* gauge, float value, float duration) {
  if (gauge != nullptr) gauge->SetValue(value, duration);
}

void HpGaugeSetHidden(vrx::ui::Item* item, bool hidden) {
  if (item != nullptr) item->SetHidden(hidden);
}

bool HpGaugeRootShown(const ui::HPGauge* gauge) {
  return gauge != nullptr && gauge->root != nullptr && !gauge->root->IsHidden();
}

// The damage trail's step: the bar eases while its time runs, then the trail hides.
void HpGaugeStepTrail(ui::HPGauge* gauge, float dt) {
  if (gauge != nullptr) gauge->Advance(dt);
}

// Null when the chara, its battle object or that object's status is missing, so callers need a
// single test.
const Status* HpGaugeStatus(const chara::Actor* chara) {
  const Object* object = chara != nullptr ? chara->battleObject : nullptr;
  return object != nullptr ? object->GetStatus() : nullptr;
}

// The kinds whose gauge carries the name and no stun bar: the player's side.
bool HpGaugePlayerSide(const chara::Actor* chara) {
  // The chara must not be null here. These kinds are decided without a battle object; for other
  // kinds the object is asked, and having none means not the player's side.
  if (chara->kind == chara::kCharaKindPlayer || chara->kind == chara::kCharaKindPartyMember ||
      chara->kind == chara::kCharaKindReserve) {
    return true;
  }
  const Object* object = chara->battleObject;
  return object != nullptr && object->IsPlayerSide(true);
}

}  // namespace

HPGauge::~HPGauge() { Destroy(); }

bool HPGauge::Create() {
  // Releasing first lets Create be called again without leaking the earlier bars and layout. The
  // failure path below uses the same call, so a false return leaves the pointers null.
  Destroy();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kGroups, true) : nullptr;
  if (layout == nullptr || layout->root == nullptr) {
    Destroy();
    return false;
  }
  // The layout stays invisible until SetChara gives the gauge someone to follow.
  layout->visible = 0;
  vrx::ui::Item* top = layout->root;
  root = top;
  direction = HpGaugeFind(top, "direction");
  sideMarker = HpGaugeFind(direction, "side");
  backMarker = HpGaugeFind(direction, "back");
  vrx::ui::Item* nameItem = HpGaugeFind(top, "name");
  name = nameItem != nullptr && nameItem->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(nameItem)
                                                                                  : nullptr;
  HpGaugeSetHidden(direction, false);
  // Any of the three bars may come back null and Create still succeeds, which is why later code
  // tests each one before use.
  hp = HpGaugeMakeBar(top, "hp_gauge");
  stun = HpGaugeMakeBar(top, "stun_gauge");
  shield = HpGaugeMakeBar(top, "shield");
  Clear();
  return true;
}

// The bars are owned here and deleted; the item pointers belong to the layout and are only
// dropped. The bars go first, since they point at items of that layout. Repeated calls are
// harmless because the pointers are nulled.
void HPGauge::Destroy() {
  delete hp;
  delete stun;
  delete shield;
  hp = stun = shield = nullptr;
  root = direction = sideMarker = backMarker = nullptr;
  name = nullptr;
  chara = nullptr;
  if (layout != nullptr) {
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
    layout = nullptr;
  }
}

// Returns the gauge to its unassigned state but keeps the layout and bars for the next chara.
void HPGauge::Clear() {
  chara = nullptr;
  lastHp = 0;
  hideTimer = 0.0f;
  if (layout != nullptr) layout->visible = 0;
  if (root != nullptr) {
    root->SetHidden(true);
    root->alpha = vrx::Tween<float>{};
  }
  if (name != nullptr) name->SetText("");
}

// Binds a chara and fills the bars, but leaves the root hidden by Clear, so Show or ShowOpaque
// must follow before anything appears. Passing null just clears the gauge.
void HPGauge::SetChara(chara::Actor* newChara) {
  Clear();
  if (newChara == nullptr) return;
  chara = newChara;
  if (layout != nullptr) layout->visible = 1;
  const Object* object = chara->battleObject;
  if (object != nullptr) {
    const int32_t value = object->GetParam(Object::kParamHp);
    HpGaugeSetMax(hp, static_cast<float>(object->GetParam(Object::kParamMaxHp)));
    HpGaugeSetValue(hp, static_cast<float>(value), 0.0f);
    // Remembering the value just set keeps the next RefreshValues from starting an ease for an HP
    // that has not changed.
    lastHp = value;
  }
  if (HpGaugePlayerSide(chara)) {
    if (name != nullptr) {
      name->SetHidden(false);
      name->SetText(chara->GetDisplayName());
    }
    if (stun != nullptr) HpGaugeSetHidden(stun->root, true);
    return;
  }
  HpGaugeSetHidden(name, true);
  const Status* status = HpGaugeStatus(chara);
  if (stun == nullptr) return;
  const float threshold = status != nullptr ? status->stunThreshold : 0.0f;
  HpGaugeSetMax(stun, threshold);
  // A missing status also arrives here as 0, so this return is what makes the status reads below
  // valid.
  if (threshold == 0.0f) {
    HpGaugeSetHidden(stun->root, true);
    return;
  }
  // Start, target and displayed value are set together so the bar opens at the current stun
  // instead of easing up to it.
  stun->start = stun->target = stun->displayed = status->stunGauge;
  stun->Update();
  HpGaugeSetHidden(stun->root, false);
}

void HPGauge::Show(uint32_t flags, float fadeTime) {
  if (root != nullptr) {
    if ((flags & kShow) != 0) {
      // A gauge already at or heading for full alpha is left alone, so calling this repeatedly
      // doesn't restart the fade. Otherwise it starts from the present alpha: at 0.4 with a
      // fadeTime of 0.2, it runs from 0.4 to 1 in 0.2 seconds.
      if (root->alpha.target < 1.0f) {
        if (fadeTime <= 0.0f) root->alpha.current = 1.0f;
        root->alpha.start = root->alpha.current;
        root->alpha.target = 1.0f;
        root->alpha.duration = fadeTime;
        root->alpha.elapsed = 0.0f;
        root->alpha.easing = vrx::kEasingLinear;
      }
      root->SetHidden(false);
    } else {
      // Hiding is immediate; fadeTime applies only to showing.
      root->SetHidden(true);
    }
  }
  if (direction == nullptr) return;
  HpGaugeSetHidden(sideMarker, (flags & kSideMarker) == 0);
  // The side marker wins: with both flags set only the side marker shows.
  HpGaugeSetHidden(backMarker, (flags & kSideMarker) != 0 || (flags & kBackMarker) == 0);
}

void HPGauge::ShowOpaque() {
  if (root == nullptr) return;
  if (root->alpha.current < 1.0f) root->alpha.Set(1.0f);
  root->SetHidden(false);
  HpGaugeSetHidden(sideMarker, true);
  HpGaugeSetHidden(backMarker, true);
}

bool HPGauge::IsShown() const { return root != nullptr && !root->IsHidden(); }

float HPGauge::GetHpTarget() const { return hp != nullptr ? hp->target : 0.0f; }

void HPGauge::RefreshValues(float duration) {
  if (chara == nullptr) return;
  const Object* object = chara->battleObject;
  if (object == nullptr) return;
  const int32_t value = object->GetParam(Object::kParamHp);
  HpGaugeSetMax(hp, static_cast<float>(object->GetParam(Object::kParamMaxHp)));
  // HP is passed on only when it differs from lastHp, so an ease in progress isn't disturbed by
  // frames with the same HP. The maximum above is refreshed regardless.
  if (value != lastHp) {
    HpGaugeSetValue(hp, static_cast<float>(value), duration);
    lastHp = value;
  }
  if (const Status* status = object->GetStatus(); stun != nullptr && status != nullptr) {
    // The threshold moves without a redraw; the value's ease redraws.
    stun->max = status->stunThreshold;
    stun->SetValue(status->stunGauge, duration);
  }
  if (shield == nullptr) return;
  const ConditionEntry* entry = object->conditions.Find(kConditionShield);
  // The shield bar exists on screen only while the condition does; its removal hides the bar on
  // the next refresh.
  if (entry == nullptr) {
    HpGaugeSetHidden(shield->root, true);
    return;
  }
  HpGaugeSetHidden(shield->root, false);
  shield->SetMax(static_cast<float>(entry->shieldMax));
  shield->SetValue(static_cast<float>(entry->shield), duration);
  if (shield->root != nullptr) {
    // Only y is replaced, keeping the layout's x and z. It is chosen anew on each refresh, so the
    // shield bar moves when the stun bar is shown or hidden.
    const vmath::Vector3 at = shield->root->translation.current;
    const float y = HpGaugeRootShown(stun) ? kShieldOverStun : kShieldAlone;
    shield->root->translation.Set(vmath::Vector3(at.x, y, at.z));
  }
}

void HPGauge::Update(float dt) {
  // Values are refreshed before the hidden test, so they stay current even on a call that draws
  // nothing. While hidden, the trails and the hide timer stand still.
  RefreshValues(kEaseSeconds);
  if (root == nullptr || root->IsHidden()) return;
  if (chara != nullptr &&
      (chara->colorLayers.alphaTween.current <= 0.0f ||
       (chara->charaFlags & (chara::CharaFlags::kDisabled | chara::CharaFlags::kNoDraw)) != 0)) {
    root->alpha = vrx::Tween<float>{};
  }
  // Both tests are needed: a fade-in that has just begun also has alpha 0, but its tween still has
  // time to run and must not be hidden.
  if (root->alpha.IsFinished() && root->alpha.current <= 0.0f) root->SetHidden(true);
  HpGaugeStepTrail(hp, dt);
  HpGaugeStepTrail(stun, dt);
  HpGaugeStepTrail(shield, dt);
  root->translation.Set(GetScreenPosition());
  // Zero or less means no timed hide. With 0.05 left and a dt of 0.03, the first frame leaves 0.02
  // and the second goes below zero and hides the root.
  if (hideTimer > 0.0f) {
    hideTimer -= dt;
    if (hideTimer <= 0.0f) root->SetHidden(true);
  }
}

// Gives the layout position above the chara's head, or a place off screen when there is nothing to
// follow or project with.
vmath::Vector3 HPGauge::GetScreenPosition() const {
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (chara == nullptr || cameras == nullptr || layout == nullptr) return vmath::Vector3(kOffScreenX, 0.0f, 0.0f);
  // This is a copy, so raising it doesn't move the chara.
  vmath::Vector3 head = chara->GetTransform()->position;
  head.y += kHeadRaise;
  const vmath::Vector4 projected = cameras->camera.WorldToScreen(head);
  // A w of zero or less means the point is not in front of the camera, where the projected x and y
  // would be meaningless.
  if (projected.w <= 0.0f) return vmath::Vector3(kOffScreenX, 0.0f, 0.0f);
  const float width = static_cast<float>(layout->width);
  const float height = static_cast<float>(layout->height);
  // The projected x and y are shares of the layout: 0.5 on a width of 1920 gives 960. Only large y
  // values are capped; x and small y may leave the screen. The w travels along as z.
  return vmath::Vector3(width * projected.x, std::min(height * projected.y, height * kLowestShare), projected.w);
}

}  // namespace tenvo::battle
