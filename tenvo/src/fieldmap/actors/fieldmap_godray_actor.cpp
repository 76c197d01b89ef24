/*
 * Turns a placed actor into a god-ray source. The parameter block is created once at half the
 * render size, Load fills it from the placement's keys, and Accumulate hands the frame a pointer
 * to it. The source position is copied from the world matrix in Load, and Accumulate does not
 * refresh it.
 */
#include "fieldmap/actors/fieldmap_godray_actor.h"

#include "core/file/json/json_impl.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_scene_accumulator.h"

namespace tenvo::fieldmap {

vrx::Actor* GodRayActor::Create() { return new GodRayActor(); }

GodRayActor::GodRayActor() {
  const graphics::Manager* manager = graphics::Manager::GetInstance();
  // Without a graphics manager the block is created at 0 x 0. Otherwise the halving is an integer
  // division, so 1281 x 720 gives 640 x 360.
  const uint32_t width = manager != nullptr ? manager->GetRenderWidth() : 0;
  const uint32_t height = manager != nullptr ? manager->GetRenderHeight() : 0;
  param_.Create(static_cast<int32_t>(width / 2), static_cast<int32_t>(height / 2));
}

bool GodRayActor::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  const bool loaded = vrx::Actor::Load(object, stream);
  // A placement states every value of its rays: a missing one is 0, not the block's default.
  param_.blurScale = vrx::JSON::GetFloat(object, "blur_scale", 0.0f);
  param_.zThreshold = vrx::JSON::GetFloat(object, "z_threshold", 0.0f);
  param_.brightThreshold = vrx::JSON::GetFloat(object, "bright_threshold", 0.0f);
  param_.sharpness = vrx::JSON::GetFloat(object, "sharpness", 0.0f);
  param_.isBackground = vrx::JSON::GetBool(object, "is_background", false) ? 1 : 0;
  // Unlike the settings above, a missing colour channel reads 1, so a placement without colour
  // keys has white rays.
  param_.color[0] = vrx::JSON::GetFloat(object, "color_r", 1.0f);
  param_.color[1] = vrx::JSON::GetFloat(object, "color_g", 1.0f);
  param_.color[2] = vrx::JSON::GetFloat(object, "color_b", 1.0f);
  // Must come before the world matrix is read, since the base Load has just replaced the
  // placement.
  RefreshTransform();
  param_.position = GetTransform()->worldMatrix.GetTranslation();
  return loaded;
}

bool GodRayActor::Save(vrx::JSONImpl& writer) {
  bool saved = vrx::Actor::Save(writer);
  int32_t failed = writer.WriteFloat("blur_scale", param_.blurScale);
  failed |= writer.WriteFloat("z_threshold", param_.zThreshold);
  failed |= writer.WriteFloat("bright_threshold", param_.brightThreshold);
  failed |= writer.WriteFloat("sharpness", param_.sharpness);
  failed |= writer.WriteBool("is_background", param_.isBackground != 0);
  failed |= writer.WriteFloat("color_r", param_.color[0]);
  failed |= writer.WriteFloat("color_g", param_.color[1]);
  failed |= writer.WriteFloat("color_b", param_.color[2]);
  return saved && failed == 0;
}

void GodRayActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  vrx::Actor::Accumulate(accumulator);
  // Only the game's accumulator has a god-ray list; the rays stay out while the sky is hidden.
  auto* game = dynamic_cast<graphics::SceneAccumulator*>(accumulator);
  // The list receives the address of the member, so the actor has to outlive the frame's use of
  // it.
  if (game != nullptr && game->skyVisible != 0) game->godRays.PushBack(&param_);
}

}  // namespace tenvo::fieldmap
