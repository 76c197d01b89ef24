/*
 * Builds a table of small read functions over the actors and the field map. The actor reads need a
 * valid actor, while the field reads look up the manager at each call and have a fallback.
 */
#include "application/links/application_effect_link.h"

#include "chara/actor/chara_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"

namespace tenvo {
namespace {

// A culled actor reads as fully transparent, whatever its alpha tween holds.
float EffectActorAlpha(const chara::Actor* actor) { return actor->culled ? 0.0f : actor->colorLayers.alphaTween.current; }

vmath::Matrix3 EffectActorRotation(chara::Actor* actor) { return vmath::Matrix3(actor->GetTransform()->rotation); }

vrx::ModelInstance* EffectActorModel(const chara::Actor* actor) { return actor->modelInstance; }

// Without a field the level is 1, which differs from a real level of 0.
float EffectPlayerLightLevel() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->playerLightLevel : 1.0f;
}

bool EffectMenuCoversField() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && field->MenuCoversField();
}

}  // namespace

EffectLink MakeEffectLink() {
  EffectLink link;
  link.actorAlpha = &EffectActorAlpha;
  link.actorRotation = &EffectActorRotation;
  link.actorModel = &EffectActorModel;
  link.playerLightLevel = &EffectPlayerLightLevel;
  link.menuCoversField = &EffectMenuCoversField;
  return link;
}

}  // namespace tenvo
