// The party and accompany plates: binding their items, their gauges, views, CP-full effect,
// face tint and condition rows, and the six plates following the HUD record.
#include "battleflow/hud/battleflow_hud_plates.h"

#include <cstdio>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_manager.h"
#include "ui/staging/ui_fade_manager.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::battle {
namespace {

constexpr int32_t kPlateBlinkSelect = 2;
constexpr int32_t kPlateBlinkPulse = 4;
constexpr uint32_t kPlateEffectFlags = 64;
constexpr float kPlateEffectScale = 0.25f;
constexpr uint32_t kPlateFlagFolded = 4;
constexpr uint32_t kPlateFlagGuestsAway = 6;

// A null parent counts as a missing item, so lookups can be nested without checks in between. Each
// level that fails logs its own name, which means one absent parent also reports the children
// looked up under it.
vrx::ui::Item* PlateFind(vrx::ui::Item* parent, const char* name) {
  vrx::ui::Item* item = parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  if (item == nullptr) VRX_LOG(2, "status plates: \"%s\" is missing; its part of the plate stays inert", name);
  return item;
}

// T and typeHash must name the same type, because the hash test is what makes the static_cast
// valid. The match is exact, and an item that exists with another type gives null without a log.
template <typename T>
T* PlateFindAs(vrx::ui::Item* parent, const char* name, uint32_t typeHash) {
  vrx::ui::Item* item = PlateFind(parent, name);
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<T*>(item) : nullptr;
}

// Accepts circles as well as plain sprites, so a gauge bar or base may be either. PlateFindAs with
// the sprite hash, used for the face, turns a circle down.
vrx::ui::Sprite* PlateSprite(vrx::ui::Item* item) {
  return item != nullptr && (item->GetTypeHash() == vrx::ui::kSpriteTypeHash ||
                             item->GetTypeHash() == vrx::ui::kCircleTypeHash)
             ? static_cast<vrx::ui::Sprite*>(item)
             : nullptr;
}

// A gauge on `item`: its "gauge" bar, its "damage" bar (hidden until it trails) and its "num".
void PlateBindGauge(ui::HPGauge& gauge, vrx::ui::Item* item, bool withNumber) {
  // The root is stored before the null test, and a null item leaves the rest of the gauge as it
  // was. The parts are looked up inside this item, so the HP, EP and shield gauges can use the
  // same child names. They go through Find directly, so an absent bar or number is not logged.
  gauge.root = item;
  if (item == nullptr) return;
  gauge.bar = PlateSprite(item->Find("gauge", vrx::ui::kFindWholeTree, false));
  gauge.damageBar = PlateSprite(item->Find("damage", vrx::ui::kFindWholeTree, false));
  if (gauge.damageBar != nullptr) gauge.damageBar->SetHidden(true);
  if (withNumber) {
    vrx::ui::Item* number = item->Find("num", vrx::ui::kFindWholeTree, false);
    if (number != nullptr && number->GetTypeHash() == vrx::ui::kNumberTypeHash) {
      gauge.number = static_cast<vrx::ui::Number*>(number);
    }
  }
}

// The maximum goes in before the value, and the gauge is advanced and refreshed last, so bars and
// number show this frame's state. Binding a chara passes 0 for both duration and dt to skip the
// animation; the per-frame path passes kGaugeSeconds.
void PlateSetGauge(ui::HPGauge& gauge, int32_t max, int32_t value, float duration, float dt) {
  gauge.SetMax(static_cast<float>(max));
  gauge.SetValue(static_cast<float>(value), duration);
  gauge.Advance(dt);
  gauge.Update();
}

// Null at any step, no actor, no combat entity or no status, comes back as null, and callers treat
// that as nothing to show.
Status* PlateStatus(const chara::Actor* actor) {
  const Object* object = actor != nullptr ? actor->battleObject : nullptr;
  return object != nullptr ? object->GetStatus() : nullptr;
}

void PlateSetAlpha(vrx::ui::Item* item, float alpha, float duration) {
  if (item != nullptr) item->alpha.Start(alpha, duration, vrx::kEasingLinear);
}

// A shield condition's gauge over the HP item: shown only in a turn battle with a shield left.
void PlateUpdateShield(ui::HPGauge& gauge, vrx::ui::Item* shieldItem, vrx::ui::Item* hpItem, const chara::Actor* actor,
                       float dt, float duration, const PlateWorld& world) {
  const Object* object = actor != nullptr ? actor->battleObject : nullptr;
  const ConditionEntry* entry =
      world.turnBattle && object != nullptr ? object->conditions.Find(PartyPlate::kConditionShield) : nullptr;
  // Both numbers must be at least 1, so a condition whose shield is used up falls through to the
  // plain HP view even while its entry still exists.
  if (entry != nullptr && entry->shieldMax >= 1 && entry->shield >= 1) {
    if (shieldItem != nullptr) {
      shieldItem->SetHidden(false);
      shieldItem->alpha.Set(world.shieldShare);
    }
    // The two alphas add up to 1, so the bars cross-fade in the same place: a share of 0.3 draws
    // the shield at 0.3 and HP at 0.7.
    if (hpItem != nullptr) hpItem->alpha.Set(1.0f - world.shieldShare);
    PlateSetGauge(gauge, entry->shieldMax, entry->shield, duration, dt);
    return;
  }
  if (shieldItem != nullptr) shieldItem->SetHidden(true);
  // HP must go back to full alpha here, or it would keep the partial value from the last frame
  // that had a shield.
  if (hpItem != nullptr) hpItem->alpha.Set(1.0f);
}

// Whether the face greys out: a dead entity or condition 23.
bool PlateFaded(const chara::Actor* actor) {
  const Object* object = actor != nullptr ? actor->battleObject : nullptr;
  return object != nullptr && (object->IsDead() || object->conditions.Has(PartyPlate::kConditionFaded));
}

// The limit itself counts as low, so HP at exactly 20 percent of the maximum already pulses. A
// missing status is not low.
bool PlateLowHp(const Status* status) {
  return status != nullptr && status->hp <= Status::PercentOf(status->maxHp, PartyPlate::kLowHpPercent);
}

void PlateSetMono(vrx::ui::Sprite* face, float mono) {
  if (face != nullptr) face->mono.Set(mono);
}

// The condition row follows the plate's new chara; false when the plate empties (its row stops
// drawing), else the plate shows.
bool PlateTakeChara(ConditionIconList& conditions, vrx::ui::Item* root, chara::Actor* chara) {
  // The owner is handed over before the null test, so an emptied plate also lets go of its
  // previous chara.
  conditions.SetOwner(chara);
  if (chara == nullptr) {
    if (conditions.layout != nullptr) conditions.layout->visible = 0;
    return false;
  }
  if (root != nullptr) root->SetHidden(false);
  return true;
}

bool FieldPlatePlay(int32_t slot, const vmath::Vector3& position) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  EffectController* effects = field != nullptr ? field->effects : nullptr;
  if (effects == nullptr) return false;
  // A negative result means the effect did not start. The caller then frees its slot number, so no
  // transform may be set in that case.
  if (effects->Play(PartyPlate::kCpEffect, slot, nullptr, kPlateEffectFlags, 0.0f, 0, nullptr) < 0) return false;
  const vmath::Vector3 scale(kPlateEffectScale, kPlateEffectScale, kPlateEffectScale);
  effects->SetTransform(slot, position, vmath::Quat::Identity(), scale, nullptr, nullptr, 3 | 1, false);
  return true;
}

// Without a field or an effect controller the answer is false, which makes the plate give up its
// slot instead of following an effect that is gone.
bool FieldPlateAlive(int32_t slot) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && field->effects != nullptr && field->effects->FindInstance(slot) != nullptr;
}

void FieldPlateFollow(int32_t slot, const vmath::Vector3& position, float alpha) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->effects == nullptr) return;
  const vmath::Vector3 scale(kPlateEffectScale, kPlateEffectScale, kPlateEffectScale);
  field->effects->SetTransform(slot, position, vmath::Quat::Identity(), scale, nullptr, nullptr, 3 | 1, false);
  field->effects->SetAlpha(slot, alpha);
}

chara::Actor* FieldPlateChara(int32_t chrId) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->FindChara(chrId) : nullptr;
}

}  // namespace

// A const object at namespace scope would be local to this file; the extern declaration in the
// header is what lets PlateWorld's default member point to it.
const PlateEffects kFieldPlateEffects{FieldPlatePlay, FieldPlateAlive, FieldPlateFollow};

// Takes one snapshot that all plates share for the frame. A manager that does not exist leaves its
// fields at their defaults, so the plates still work outside a battle or without a field. The
// effects pointer is not touched here and keeps its default.
PlateWorld PlateWorld::Read() {
  PlateWorld world;
  if (const Manager* battles = Manager::GetInstance()) {
    world.turnBattle = battles->turnBattleActive != 0;
    world.acting = battles->actingChara;
  }
  // No leader while a field job on the loading thread may be changing it.
  if (const fieldmap::Manager* field = fieldmap::Manager::GetInstance(); field != nullptr && !field->PartyListsInJob()) {
    world.leader = field->player.chara;
  }
  if (const FadeManager* fades = FadeManager::GetInstance()) {
    for (const FadeManager::Layer& layer : fades->layers) {
      // One layer at full alpha is enough. A fade still on its way does not count, so a CP effect
      // may start under a half-dark screen.
      if (layer.sprite != nullptr && layer.sprite->alpha.current >= 1.0f) world.fadeOpaque = true;
    }
  }
  if (const script::Manager* scripts = script::Manager::GetInstance()) {
    world.accompanyFolded = scripts->GetScenarioFlag(kPlateFlagFolded) || scripts->GetScenarioFlag(kPlateFlagGuestsAway);
  }
  // The scale test avoids dividing by zero and keeps the 16:9 default. With both scales at 1 the
  // result is 1920 / 1080 = 1.778; with a vertical scale of 1.2 it is 1920 / 1296 = 1.481.
  if (const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance(); ui != nullptr && ui->screenScaleY > 0.0) {
    world.aspect = static_cast<float>((1920.0 * ui->screenScaleX) / (1080.0 * ui->screenScaleY));
  }
  if (const Manager* battles = Manager::GetInstance(); battles != nullptr && battles->hud != nullptr) {
    // The share comes from a single watcher, so plates with a shield switch between shield and HP
    // in step.
    world.shieldShare = battles->hud->plateWatcher.share.current;
  }
  return world;
}

// ---- Party plate ----

PartyPlate::PartyPlate(vrx::ui::Layout* hudLayout, vrx::ui::Item* plateRoot, int32_t plateIndex)
    : layout(hudLayout), root(plateRoot), index(plateIndex) {
  if (root == nullptr) return;
  face = PlateFindAs<vrx::ui::Sprite>(root, "face", vrx::ui::kSpriteTypeHash);
  simple = PlateFind(root, "simple");
  detail = PlateFind(root, "detail");
  select = PlateFind(root, "select");
  // The CP circle hangs off the root and is not looked up under "simple" or "detail", while the CP
  // number below is taken from "detail".
  vrx::ui::Item* cpGauge = PlateFind(root, "cp_gauge");
  effectPoint = PlateFind(cpGauge, "eff_point");
  base = PlateSprite(PlateFind(root, "base"));
  PlateBindGauge(simpleHp, PlateFind(simple, "hp"), true);
  PlateBindGauge(simpleEp, PlateFind(simple, "ep"), true);
  detailHpItem = PlateFind(detail, "hp");
  PlateBindGauge(detailHp, detailHpItem, true);
  PlateBindGauge(detailEp, PlateFind(detail, "ep"), true);
  shieldItem = PlateFind(detail, "shield");
  PlateBindGauge(shield, shieldItem, true);
  if (cpGauge != nullptr) {
    cp.lowerArc = PlateFindAs<vrx::ui::Circle>(cpGauge, "100", vrx::ui::kCircleTypeHash);
    cp.upperArc = PlateFindAs<vrx::ui::Circle>(cpGauge, "200", vrx::ui::kCircleTypeHash);
  }
  cp.number = PlateFindAs<vrx::ui::Number>(PlateFind(detail, "cp"), "num", vrx::ui::kNumberTypeHash);
  cp.fullThreshold = static_cast<float>(kCpFull);
  const vmath::Vector3 at = root->translation.current;
  // Rows step by -120, so index 2 sits at y -240. SetMode, called further down, replaces x and
  // carries the current y along.
  root->StartTranslation(vmath::Vector3(at.x, kPlateStep * static_cast<float>(index), at.z), 0.0f, vrx::kEasingLinear);
  if (face != nullptr) {
    faceBlink = new ui::plugin::BlinkColor(kPlateBlinkPulse, true);
    face->AddPlugin(faceBlink);
  }
  baseWidth.Set(kCompactWidth);
  conditions.Create(nullptr, ConditionIconList::kModePlate, PlateFind(root, "condition_icon_point"));
  SetMode(kModeCompact, 0.0f);
  // The plate stays hidden until SetActor brings a chara and PlateTakeChara shows the root.
  root->SetHidden(true);
}

void PartyPlate::SetActor(chara::Actor* newActor, const PlateWorld& world) {
  actor = newActor;
  if (!PlateTakeChara(conditions, root, newActor)) {
    Clear();
    return;
  }
  // The face takes the chara's portrait texture once the charas load their portraits.
  const Status* status = PlateStatus(newActor);
  // Starting from the chara's present CP keeps the full effect from firing just because a plate
  // was bound. A chara bound at 200 stays quiet; one bound at 180 triggers it on reaching 200.
  lastCp = status != nullptr ? status->cp : 0;
  // Forced, because one of the two views is transparent and would otherwise keep the previous
  // chara's values until it is next shown.
  UpdateGauges(0.0f, 0.0f, true, world);
  UpdateFaceTint();
}

void PartyPlate::Clear() {
  if (face != nullptr) face->ClearTexture();
  actor = nullptr;
  if (root != nullptr) root->SetHidden(true);
  lastCp = 0;
}

// A chara without a combat entity freezes the plate: gauges, view, tint and condition row all wait
// until it has one. Gauges come first, so an effect started there is already placed and given the
// plate's alpha in the same frame.
void PartyPlate::Update(float dt, const PlateWorld& world) {
  if (actor == nullptr || actor->battleObject == nullptr || root == nullptr) return;
  UpdateGauges(dt, kGaugeSeconds, false, world);
  if (effectSlot >= 0 && world.effects != nullptr) {
    if (world.effects->alive == nullptr || !world.effects->alive(effectSlot)) {
      // Giving the slot back lets the next CP crossing start the effect again, since UpdateGauges
      // starts one only while effectSlot is negative.
      effectSlot = -1;
    } else if (world.effects->follow != nullptr) {
      // The position is worked out anew per frame because the plate slides sideways when its chara
      // acts, and the effect is drawn by the field's controller, not as a child of the plate.
      world.effects->follow(effectSlot, EffectPosition(world), root->worldAlpha);
    }
  }
  UpdateMode(dt, kModeSeconds, world);
  UpdateFaceTint();
  conditions.Update(dt);
}

// Turns layout pixels into coordinates centred on the screen, with y pointing up and x stretched
// by the aspect. A point a quarter of the way across and down gives, at 16:9, x = 1.778 * 2 *
// (0.25 - 0.5) = -0.889 and y = -2 * (0.25 - 0.5) = 0.5.
vmath::Vector3 PartyPlate::EffectPosition(const PlateWorld& world) const {
  if (effectPoint == nullptr || layout == nullptr) return vmath::Vector3(0.0f, 0.0f, 0.0f);
  const vmath::Vector3 p = effectPoint->worldMatrix.GetTranslation();
  const float x = world.aspect * 2.0f * (p.x / static_cast<float>(layout->width) - 0.5f);
  const float y = -2.0f * (p.y / static_cast<float>(layout->height) - 0.5f);
  return vmath::Vector3(x, y, 0.0f);
}

void PartyPlate::UpdateGauges(float dt, float duration, bool forced, const PlateWorld& world) {
  const Status* status = PlateStatus(actor);
  if (status == nullptr) return;
  const bool now = duration <= 0.0f;
  // A view at alpha 0 is skipped, so its bars hold older values and catch up over the gauge
  // duration once it begins to fade in.
  if (now || forced || (simple != nullptr && simple->alpha.current > 0.0f)) {
    PlateSetGauge(simpleHp, status->maxHp, status->hp, duration, dt);
    PlateSetGauge(simpleEp, status->maxEp, status->ep, duration, dt);
  }
  if (now || forced || (detail != nullptr && detail->alpha.current > 0.0f)) {
    // Worked out on each refresh because the maximum HP can change during play. It uses the same
    // percentage as PlateLowHp, so the bar and the pulsing face agree on what is low.
    detailHp.lowThreshold = static_cast<float>(Status::PercentOf(status->maxHp, kLowHpPercent));
    PlateSetGauge(detailHp, status->maxHp, status->hp, duration, dt);
    PlateSetGauge(detailEp, status->maxEp, status->ep, duration, dt);
  }
  cp.fullThreshold = static_cast<float>(kCpFull);
  cp.SetValue(status->cp, duration);
  cp.value.Update(dt);
  cp.Refresh();
  // While the plate is invisible or a fade covers the screen, lastCp is left alone, so a crossing
  // is held back rather than lost. If CP goes from 180 to 200 under a fade, lastCp is still 180
  // when the fade lifts, and the effect plays then.
  if (!root->IsHidden() && root->alpha.current > 0.0f && !world.fadeOpaque) {
    if (lastCp < kCpFull && status->cp >= kCpFull && effectSlot < 0 && world.effects != nullptr &&
        world.effects->play != nullptr) {
      // Each plate has its own slot, 90 to 93 for indexes 0 to 3, so plates can show the effect
      // side by side.
      effectSlot = kCpEffectSlotBase + index;
      if (!world.effects->play(effectSlot, EffectPosition(world))) effectSlot = -1;
    }
    // Updated whether or not the effect started, so a failed start is not retried until CP drops
    // below 200 and fills again.
    lastCp = status->cp;
  }
  PlateUpdateShield(shield, shieldItem, detailHpItem, actor, dt, duration, world);
}

// The tests run in sequence on the live mode, so one call can go from compact through detail to
// acting when a battle chara is already up. The way back takes two calls: acting falls to detail
// here, and detail falls to compact on the next call if the chara is not the leader and no turn
// battle runs.
void PartyPlate::UpdateMode(float dt, float duration, const PlateWorld& world) {
  const Object* object = actor != nullptr ? actor->battleObject : nullptr;
  const bool leader = actor != nullptr && actor == world.leader;
  // The null test matters because world.acting is null when nobody acts, and two nulls would
  // otherwise compare as a match.
  const bool acting = object != nullptr && object->battleChara != nullptr && object->battleChara == world.acting;
  if (mode == kModeCompact && (leader || world.turnBattle)) SetMode(kModeDetail, duration);
  if (mode == kModeDetail) {
    if (!world.turnBattle && !leader) {
      SetMode(kModeCompact, duration);
    } else if (world.turnBattle && acting) {
      SetMode(kModeActing, duration);
    }
  }
  if (mode == kModeActing && (!acting || !world.turnBattle)) SetMode(kModeDetail, duration);
  baseWidth.Update(dt);
  // The width is a plain field on the sprite, not a tween, so the plate advances its own tween and
  // copies the result over.
  if (base != nullptr) base->width = baseWidth.current;
}

// Starts all the changes of a view with one duration: alphas, base width, selection blink and
// sideways shift. A duration of 0 is used at construction. UpdateMode calls this only on a change
// of mode, so running tweens are not restarted every frame.
void PartyPlate::SetMode(int32_t newMode, float duration) {
  mode = newMode;
  const bool compact = newMode == kModeCompact;
  const bool acting = newMode == kModeActing;
  PlateSetAlpha(detail, compact ? 0.0f : 1.0f, duration);
  PlateSetAlpha(simple, compact ? 1.0f : 0.0f, duration);
  PlateSetAlpha(select, acting ? 1.0f : 0.0f, duration);
  baseWidth.Start(compact ? kCompactWidth : kDetailWidth, duration, vrx::kEasingCosineInOut);
  if (select != nullptr) {
    // The pointer doubles as the attached flag, so entering acting twice does not add a second
    // blink.
    if (acting && selectBlink == nullptr) {
      selectBlink = new ui::plugin::BlinkColor(kPlateBlinkSelect, false);
      select->AddPlugin(selectBlink);
    } else if (!acting && selectBlink != nullptr) {
      // The plugin is taken off the item before it is deleted, so the item never holds a freed
      // pointer.
      select->RemovePlugin(ui::plugin::kTypeBlinkColor);
      delete selectBlink;
      selectBlink = nullptr;
    }
  }
  if (root != nullptr) {
    const vmath::Vector3 at = root->translation.current;
    root->StartTranslation(vmath::Vector3(acting ? kActingX : 0.0f, at.y, at.z), duration, vrx::kEasingCosineInOut);
  }
}

void PartyPlate::UpdateFaceTint() {
  const Status* status = PlateStatus(actor);
  // Tested before low HP because a dead chara at 0 HP is also low; the grey look has to win and
  // stop the pulse.
  if (PlateFaded(actor)) {
    if (faceBlink != nullptr) faceBlink->stop = true;
    if (face != nullptr) face->color.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
    PlateSetMono(face, 1.0f);
    if (root != nullptr) root->color.Set(vmath::Vector3(0.5f, 0.5f, 0.5f));
    return;
  }
  const bool low = PlateLowHp(status);
  if (faceBlink != nullptr) faceBlink->stop = !low;
  // White is restored only when HP is not low. During low HP the blink drives the face colour, and
  // setting it here would wipe out the pulse on every frame.
  if (!low && face != nullptr) face->color.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  PlateSetMono(face, 0.0f);
  if (root != nullptr) root->color.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
}

// ---- Accompany plate ----

AccompanyPlate::AccompanyPlate(vrx::ui::Item* plateRoot, int32_t plateIndex) : root(plateRoot), index(plateIndex) {
  if (root == nullptr) return;
  face = PlateFindAs<vrx::ui::Sprite>(root, "face", vrx::ui::kSpriteTypeHash);
  status = PlateFind(root, "status");
  base = PlateSprite(PlateFind(status, "base"));
  hpItem = PlateFind(status, "hp");
  PlateBindGauge(hp, hpItem, true);
  hpNumber = hp.number;
  shieldItem = PlateFind(status, "shield");
  PlateBindGauge(shield, shieldItem, true);
  const vmath::Vector3 at = root->translation.current;
  // These rows step the other way from the party's: index 0 sits at y 113 and index 1 at 198.
  root->StartTranslation(vmath::Vector3(at.x, kPlateTop + kPlateStep * static_cast<float>(index), at.z), 0.0f,
                         vrx::kEasingLinear);
  // Zero alpha, the folded width and statusShown being false describe one and the same state. They
  // must agree, because Update starts the unfolding only when the flag and the world differ.
  if (status != nullptr) status->alpha.Set(0.0f);
  baseWidth.Set(kFoldedWidth);
  baseWidth.easing = vrx::kEasingCosineInOut;
  if (face != nullptr) {
    faceBlink = new ui::plugin::BlinkColor(kPlateBlinkPulse, true);
    face->AddPlugin(faceBlink);
  }
  conditions.Create(nullptr, ConditionIconList::kModePlate, PlateFind(root, "condition_icon_point"));
  root->SetHidden(true);
}

void AccompanyPlate::SetActor(chara::Actor* newActor, const PlateWorld& world) {
  actor = newActor;
  if (!PlateTakeChara(conditions, root, newActor)) {
    Clear();
    return;
  }
  UpdateGauges(0.0f, 0.0f, world);
}

void AccompanyPlate::Clear() {
  if (face != nullptr) face->ClearTexture();
  actor = nullptr;
  if (root != nullptr) root->SetHidden(true);
}

void AccompanyPlate::UpdateGauges(float dt, float duration, const PlateWorld& world) {
  const Status* record = PlateStatus(actor);
  if (record == nullptr) return;
  // The maximum decides, not the current HP, so the digits do not change size during a fight. A
  // maximum of 9999 keeps scale 1, while 10000 gives 0.75 even with 500 HP left.
  const float numberScale = record->maxHp >= kSmallNumberFrom ? kSmallNumberScale : 1.0f;
  if (hpNumber != nullptr) {
    hpNumber->StartScale(vmath::Vector3(numberScale, numberScale, hpNumber->scale.current.z), 0.0f,
                         vrx::kEasingLinear);
  }
  // A folded or hidden status is not animated. Binding passes a duration of 0 and gets through
  // regardless, so the gauge is right before the first unfolding.
  if (duration <= 0.0f || (status != nullptr && !status->IsHidden() && status->alpha.current > 0.0f)) {
    hp.lowThreshold = static_cast<float>(Status::PercentOf(record->maxHp, PartyPlate::kLowHpPercent));
    PlateSetGauge(hp, record->maxHp, record->hp, duration, dt);
  }
  PlateUpdateShield(shield, shieldItem, hpItem, actor, dt, duration, world);
}

void AccompanyPlate::Update(float dt, const PlateWorld& world) {
  // Unlike the party plate, this one goes on without a combat entity: the gauges are skipped, but
  // folding, tint and the condition row still run.
  if (actor == nullptr || root == nullptr) return;
  UpdateGauges(dt, PartyPlate::kGaugeSeconds, world);
  // Acts on the change alone; statusShown remembers the last direction so the tweens start once. A
  // new plate begins folded and therefore opens from 60 to 113 on its first update, unless the
  // flags hold it closed.
  if (!statusShown && !world.accompanyFolded) {
    statusShown = true;
    PlateSetAlpha(status, 1.0f, kFoldSeconds);
    baseWidth.Start(kShownWidth, kFoldSeconds, vrx::kEasingCosineInOut);
  } else if (statusShown && world.accompanyFolded) {
    statusShown = false;
    PlateSetAlpha(status, 0.0f, kFoldSeconds);
    baseWidth.Start(kFoldedWidth, kFoldSeconds, vrx::kEasingCosineInOut);
  }
  baseWidth.Update(dt);
  if (base != nullptr) base->width = baseWidth.current;
  // A stopped pulse winds back to white by itself here.
  if (PlateFaded(actor)) {
    if (faceBlink != nullptr) faceBlink->stop = true;
    PlateSetMono(face, 1.0f);
    root->color.Set(vmath::Vector3(0.5f, 0.5f, 0.5f));
  } else {
    if (faceBlink != nullptr) faceBlink->stop = !PlateLowHp(PlateStatus(actor));
    PlateSetMono(face, 0.0f);
    root->color.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  }
  conditions.Update(dt);
}

// ---- The six plates ----

bool HudPlates::Create(vrx::ui::Layout* layout) {
  // Creating again first frees the earlier plates, so a failed call leaves none rather than plates
  // bound to an old layout.
  Destroy();
  // A lookup set before this call is kept; the field lookup fills in only when there is none.
  if (findChara == nullptr) findChara = FieldPlateChara;
  vrx::ui::Item* top = layout != nullptr ? layout->root : nullptr;
  vrx::ui::Item* plates = PlateFind(PlateFind(top, "party_list"), "status_plates");
  vrx::ui::Item* first = plates != nullptr ? plates->Find("0", 1, false) : nullptr;
  vrx::ui::Item* guest = PlateFind(top, "accompany_0");
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (first == nullptr || guest == nullptr || ui == nullptr) {
    VRX_LOG(2, "status plates: the HUD layout lacks its plates; none are shown");
    return false;
  }
  char name[16];
  vrx::ui::Item* roots[4] = {first, nullptr, nullptr, nullptr};
  for (int32_t i = 1; i < 4; ++i) {
    roots[i] = ui->CloneItem(first, true);
    if (roots[i] == nullptr) continue;
    std::snprintf(name, sizeof(name), "%d", i);
    roots[i]->name = name;
    plates->AddChild(roots[i], nullptr);
  }
  vrx::ui::Item* guestRoots[2] = {guest, ui->CloneItem(guest, true)};
  if (guestRoots[1] != nullptr) {
    guestRoots[1]->name = "accompany_1";
    (guest->parent != nullptr ? guest->parent : top)->AddChild(guestRoots[1], nullptr);
  }
  // Plates are built after all the cloning is done. The constructor adds a blink plugin, creates
  // the condition row and hides the root, and cloning "0" afterwards would start from that altered
  // item.
  for (int32_t i = 0; i < 4; ++i) party[i] = new PartyPlate(layout, roots[i], i);
  for (int32_t k = 0; k < 2; ++k) accompany[k] = new AccompanyPlate(guestRoots[k], k);
  return true;
}

// Pointers are reset after deletion, so this can run repeatedly, as it does from Create and again
// from the destructor.
void HudPlates::Destroy() {
  for (PartyPlate*& plate : party) {
    delete plate;
    plate = nullptr;
  }
  for (AccompanyPlate*& plate : accompany) {
    delete plate;
    plate = nullptr;
  }
}

// The order is face requests, then redraws, then updates, so a plate that receives a chara this
// frame also gets its first full update in it.
void HudPlates::Update(float dt, Hud& hud, const PlateWorld& world) {
  // A skin change: the face goes before it and comes back from the new portrait after it.
  for (const Hud::FaceRefresh& request : hud.faceRefreshes) {
    if ((request.pending & Hud::kFaceForPlates) == 0) continue;
    // Generic because the two plate classes have no common base; it relies on both having actor,
    // face and SetActor. A null plate or one showing another chara is passed over.
    const auto refresh = [&request, &world](auto* plate) {
      if (plate == nullptr || plate->actor != request.actor) return;
      if (!request.clear) {
        // Binding the same chara again also sets its gauges at once, without animation.
        plate->SetActor(plate->actor, world);
      } else if (plate->face != nullptr) {
        plate->face->ClearTexture();
      }
    };
    for (PartyPlate* plate : party) refresh(plate);
    for (AccompanyPlate* plate : accompany) refresh(plate);
  }
  // The requests are marked as taken only after the loop, which walks that same list by reference.
  hud.TakeFaceRefreshes(Hud::kFaceForPlates);
  // The redraw flags form one run, party plates first and accompany plates after them. With four
  // party plates, i = 5 means accompany[1]. The counts must not exceed the sizes of the party and
  // accompany arrays.
  for (uint32_t i = 0; i < Hud::kStatusPlateCount + Hud::kAccompanyPlateCount; ++i) {
    if (!hud.plateRedraw[i]) continue;
    hud.plateRedraw[i] = false;
    const bool status = i < Hud::kStatusPlateCount;
    const int32_t chrId = status ? hud.statusPlates[i] : hud.accompanyPlates[i - Hud::kStatusPlateCount];
    // An empty id and an id the lookup cannot find both give null, and SetActor then clears the
    // plate. The flag is already used up, so the plate stays empty until a redraw is asked for
    // again.
    chara::Actor* chara = chrId != Hud::kEmptyPlate && findChara != nullptr ? findChara(chrId) : nullptr;
    if (status && party[i] != nullptr) party[i]->SetActor(chara, world);
    if (!status && accompany[i - Hud::kStatusPlateCount] != nullptr) {
      accompany[i - Hud::kStatusPlateCount]->SetActor(chara, world);
    }
  }
  for (PartyPlate* plate : party) {
    if (plate != nullptr) plate->Update(dt, world);
  }
  for (AccompanyPlate* plate : accompany) {
    if (plate != nullptr) plate->Update(dt, world);
  }
}

}  // namespace tenvo::battle
