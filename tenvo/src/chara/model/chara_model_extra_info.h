// The game's block of a model's information ("Extra"): which door a door model is. The graphics
// manager registers the factory that gives every model information record one of these.
#pragma once

#include <cstdint>

#include "core/graphics/model/model_info.h"

namespace tenvo {

class ModelExtraInfo : public vrx::ModelInfo::ExtraInfo {
 public:
  // Equal only to another game block with the same door type.
  bool Equals(const vrx::ModelInfo::ExtraInfo& other) const override;
  int32_t Write(vrx::JSONImpl& document) const override;
  // "door_type", 0 when absent.
  int32_t Read(const vrx::JSON& object) override;

  // The model information's factory: a copy of `source` when it is a game block, else a new
  // block with door type 0; null when memory runs out.
  static vrx::ModelInfo::ExtraInfo* Create(const vrx::ModelInfo::ExtraInfo* source);

  int32_t door_type = 0;
};

}  // namespace tenvo
