// The character group's render-value commands: eased fades of a chara's colour slots, alpha,
// additive slots, overlay weight and shader value and of its attach objects' own values, and the
// light angles of charas, of the field and of the off-screen screens.
#include <cstdint>

#include "chara/actor/chara_actor.h"
#include "chara/model/chara_attach_object.h"
#include "chara/model/chara_color_layers.h"
#include "core/templates/vrx_array.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// The chara's shader value marks its materials for the frame's render states.
constexpr uint32_t kPartDirtyShaderValue = 0x40;

// Reads three consecutive arguments from k on, so the argument after a colour is k + 3.
vmath::Vector3 ArgColor(const Thread* thread, uint32_t k) {
  return vmath::Vector3(thread->GetArgFloat(k), thread->GetArgFloat(k + 1), thread->GetArgFloat(k + 2));
}

// The slot argument read unsigned, so that a negative one is out of range like a large one.
uint32_t SlotArgument(const Thread* thread, uint32_t k) { return static_cast<uint32_t>(thread->GetArgInt(k)); }

// Changes just the given bit and keeps the rest: flags 0x5 with bit 0x4 turned off become 0x1.
void SetColorFlag(chara::ColorLayerSet& layers, uint32_t bit, bool on) {
  layers.flags = on ? layers.flags | bit : layers.flags & ~bit;
}

// The attach object of argument 2 on the chara of argument 1; null when either is missing.
chara::AttachObject* ArgRenderAttach(const Thread* thread) {
  const chara::Actor* chara = CommandChr::ArgChara(thread, 1);
  // The search is limited to the named chara's own attach objects, by the number in argument 2.
  return chara != nullptr ? chara->FindAttachObject(thread->GetArgInt(2)) : nullptr;
}

// An attach object's fade of (value, time, easing) from argument 3.
void FadeAttachValue(const Thread* thread, vrx::Tween<float> chara::AttachObject::*tween) {
  // The caller picks the fade through a member pointer, so one body serves the alpha, level and
  // overlay commands. Nothing starts when the object isn't found.
  if (chara::AttachObject* object = ArgRenderAttach(thread)) {
    (object->*tween).Start(thread->GetArgFloat(3), thread->GetArgFloat(4), thread->GetArgInt(5));
  }
}

// The colour fills arguments 3 to 5, which moves time to 6 and easing to 7, where FadeAttachValue
// has them at 4 and 5.
void FadeAttachColor(const Thread* thread, vrx::Tween<vmath::Vector3> chara::AttachObject::*tween) {
  if (chara::AttachObject* object = ArgRenderAttach(thread)) {
    (object->*tween).Start(ArgColor(thread, 3), thread->GetArgFloat(6), thread->GetArgInt(7));
  }
}

// The field's chara-light angles are the field renderer's sun angles: the key light its charas
// are shaded by.
vrx::Tween<vrx::Vector2>* FieldLightAngles() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // The pointer leads into the live field manager, so a fade started through it changes the
  // field's own tween; null means there is no field.
  return field != nullptr ? &field->sceneRenderer.sunAngles : nullptr;
}

}  // namespace

void CommandChr::ScpChrFadeColor(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  chara::ColorLayerSet& layers = chara->colorLayers;
  const uint32_t slot = SlotArgument(thread, 7);
  // A slot of -1 arrives as 4294967295 and fails this single test, so no lower bound is needed.
  if (slot < chara::ColorLayerSet::kMultiplierCount) {
    layers.multiplierTweens[slot].Start(ArgColor(thread, 2), thread->GetArgFloat(5), thread->GetArgInt(6));
  }
  // The flag is outside the slot test: a call with an out-of-range slot starts no fade but still
  // sets or clears it.
  SetColorFlag(layers, chara::ColorLayerSet::kFlagTintAttachObjects, thread->GetArgInt(8) != 0);
}

void CommandChr::ScpChrFadeAlpha(Thread* thread) {
  vrx::Array<chara::Actor*> charas;
  // Argument 1 can stand for several charas here, so the id is resolved to a list and each chara
  // in it gets the same fade; an empty list does nothing.
  thread->GetActorList(static_cast<uint32_t>(thread->GetArgInt(1)), charas);
  const float alpha = thread->GetArgFloat(2);
  const float time = thread->GetArgFloat(3);
  const int32_t easing = thread->GetArgInt(4);
  for (chara::Actor* chara : charas) {
    chara->colorLayers.alphaTween.Start(alpha, time, easing);
    // The bit is added with an or, so other pending marks in partSetDirty survive.
    chara->partSetDirty |= chara::ColorLayerSet::kPartDirtyAlphaFade;
  }
}

void CommandChr::ScpChrFadeAddColor(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  chara::ColorLayerSet& layers = chara->colorLayers;
  const uint32_t slot = SlotArgument(thread, 7);
  if (slot < chara::ColorLayerSet::kLayerCount) {
    layers.layers[slot].colorTween.Start(ArgColor(thread, 2), thread->GetArgFloat(5), thread->GetArgInt(6));
    // Starting a fade also switches the layer on. Nothing here switches it off again, even when
    // the target colour is black.
    layers.layers[slot].active = 1;
  }
  SetColorFlag(layers, chara::ColorLayerSet::kFlagMixedAttachObjects, thread->GetArgInt(8) != 0);
}

// Works on the same layers as ScpChrFadeAddColor but on their weight, so colour and weight can
// fade with separate times. The level is a single number, which puts the slot at argument 5 and
// the flag at 6.
void CommandChr::ScpChrFadeAddLevel(Thread* thread) {
  chara::Actor* chara = ArgChara(thread, 1);
  if (chara == nullptr) return;
  chara::ColorLayerSet& layers = chara->colorLayers;
  const uint32_t slot = SlotArgument(thread, 5);
  if (slot < chara::ColorLayerSet::kLayerCount) {
    layers.layers[slot].weightTween.Start(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgInt(4));
    layers.layers[slot].active = 1;
  }
  SetColorFlag(layers, chara::ColorLayerSet::kFlagMixedAttachObjects, thread->GetArgInt(6) != 0);
}

void CommandChr::ScpChrFadeOverlay(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    chara->FadeOverlay(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgInt(4));
  }
}

void CommandChr::ScpChrFadeShaderParam(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) {
    chara->materialTweenB.Start(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgInt(4));
    // The mark goes with the tween start, and other bits already set are kept.
    chara->partSetDirty |= kPartDirtyShaderValue;
  }
}

void CommandChr::ScpChrAttachFadeColor(Thread* thread) { FadeAttachColor(thread, &chara::AttachObject::colorTween); }

void CommandChr::ScpChrAttachFadeAlpha(Thread* thread) { FadeAttachValue(thread, &chara::AttachObject::alphaTween); }

void CommandChr::ScpChrAttachFadeAddColor(Thread* thread) {
  FadeAttachColor(thread, &chara::AttachObject::layerColorTween);
}

void CommandChr::ScpChrAttachFadeAddLevel(Thread* thread) {
  FadeAttachValue(thread, &chara::AttachObject::paramWTween);
}

void CommandChr::ScpChrAttachFadeOverlay(Thread* thread) {
  FadeAttachValue(thread, &chara::AttachObject::paramATween);
  // The overlay fade needs this mark besides the tween, unlike the other attach fades. The object
  // is looked up again because the helper doesn't return it, and it may be null.
  if (chara::AttachObject* object = ArgRenderAttach(thread)) object->materialFlagsDirty = true;
}

// Argument 1 decides the target: a chara id goes to that chara, while ChrId::kNull hands the
// choice to argument 6, either the field or an off-screen screen.
void CommandChr::ScpChrSetLightAngle(Thread* thread) {
  const auto id = static_cast<uint32_t>(thread->GetArgInt(1));
  const vrx::Vector2 angles{thread->GetArgFloat(2), thread->GetArgFloat(3)};
  const float time = thread->GetArgFloat(4);
  const int32_t easing = thread->GetArgInt(5);
  if (id != ChrId::kNull) {
    if (chara::Actor* chara = thread->GetActor(id)) chara->SetLightAngle(angles, time, easing);
    // Returns even when no chara has this id, so a stale id never turns the field's or a screen's
    // light instead.
    return;
  }
  // The chara branch above passes the angles on as the script gave them; the field and the screens
  // take radians, so 90 becomes about 1.5708.
  const vrx::Vector2 radians{angles.x * vrx::kDegreesToRadians, angles.y * vrx::kDegreesToRadians};
  const int32_t screen = thread->GetArgInt(6);
  // This value has to be caught before the cast to unsigned below, since it names the field and
  // not a screen.
  if (screen == kFieldLightScreen) {
    if (vrx::Tween<vrx::Vector2>* field = FieldLightAngles()) field->Start(radians, time, easing);
    return;
  }
  if (graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance()) {
    screens->SetLightAngle(static_cast<uint32_t>(screen), radians.x, radians.y, time, easing);
  }
}

// Chooses its target as ScpChrSetLightAngle does, except that the screen is argument 2, there
// being no angles, time or easing to pass.
void CommandChr::ScpChrResetLightAngle(Thread* thread) {
  const auto id = static_cast<uint32_t>(thread->GetArgInt(1));
  if (id != ChrId::kNull) {
    if (chara::Actor* chara = thread->GetActor(id)) {
      // The chara's angles are set straight to zero with no time given, and the easing is put to
      // cosine in-out as well.
      chara->materialDirectionAngles.Set(vrx::Vector2{0.0f, 0.0f});
      chara->materialDirectionAngles.easing = vrx::kEasingCosineInOut;
    }
    return;
  }
  const int32_t screen = thread->GetArgInt(2);
  if (screen == kFieldLightScreen) {
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->sceneRenderer.ResetSunAngles();
    return;
  }
  if (graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance()) {
    screens->ResetLightAngle(static_cast<uint32_t>(screen));
  }
}

// Ties each command id to its handler. The handlers read arguments by fixed position, so an id
// bound to another one would have its values misread, for example a time taken as a colour part.
void CommandChr::SetRenderHandlers() {
  Bind(kAttachFadeColor, &CommandChr::ScpChrAttachFadeColor);
  Bind(kAttachFadeAlpha, &CommandChr::ScpChrAttachFadeAlpha);
  Bind(kAttachFadeAddColor, &CommandChr::ScpChrAttachFadeAddColor);
  Bind(kAttachFadeAddLevel, &CommandChr::ScpChrAttachFadeAddLevel);
  Bind(kAttachFadeOverlay, &CommandChr::ScpChrAttachFadeOverlay);
  Bind(kSetLightAngle, &CommandChr::ScpChrSetLightAngle);
  Bind(kResetLightAngle, &CommandChr::ScpChrResetLightAngle);
  Bind(kFadeAddLevel, &CommandChr::ScpChrFadeAddLevel);
  Bind(kFadeOverlay, &CommandChr::ScpChrFadeOverlay);
  Bind(kFadeShaderParam, &CommandChr::ScpChrFadeShaderParam);
}

}  // namespace tenvo::script
