/*
 * Compares, saves, loads and copies the door type; Write and Read must use the same JSON key, or a
 * saved type reads back as 0.
 */
#include "chara/model/chara_model_extra_info.h"

#include <new>

namespace tenvo {

bool ModelExtraInfo::Equals(const vrx::ModelInfo::ExtraInfo& other) const {
  const auto* game = dynamic_cast<const ModelExtraInfo*>(&other);
  return game != nullptr && game->door_type == door_type;
}

int32_t ModelExtraInfo::Write(vrx::JSONImpl& document) const { return document.WriteInt("door_type", door_type); }

int32_t ModelExtraInfo::Read(const vrx::JSON& object) {
  door_type = vrx::JSON::GetInt(object, "door_type", 0);
  return 0;
}

vrx::ModelInfo::ExtraInfo* ModelExtraInfo::Create(const vrx::ModelInfo::ExtraInfo* source) {
  auto* made = new (std::nothrow) ModelExtraInfo;
  if (made == nullptr) return nullptr;
  // Casting a null source also gives null, so door_type then keeps its default of 0.
  if (const auto* game = dynamic_cast<const ModelExtraInfo*>(source)) made->door_type = game->door_type;
  return made;
}

}  // namespace tenvo
