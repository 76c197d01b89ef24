// The route placed in a field scene ("Path"): one Hermite curve through control points, read from
// the scene's data stream and saved as its JSON form and its data block. Script commands walk
// characters along it; it neither updates nor draws.
#pragma once

#include <cstdint>

#include "core/scene/scene_actor.h"

namespace vrx {
class IOStream;
}

namespace tenvo {
class Hermite;
}

namespace tenvo::fieldmap {

class PathActor : public vrx::Actor {
 public:
  static constexpr uint32_t kTypeHash = 0x5499DBCEu;  // name hash of "Path"
  static constexpr uint32_t kTypeId = 43;

  static vrx::Actor* Create();

  PathActor() = default;
  ~PathActor() override;
  PathActor(const PathActor&) = delete;
  PathActor& operator=(const PathActor&) = delete;

  const char* GetTypeName() const override { return "Path"; }
  uint32_t GetTypeHash() const override { return kTypeHash; }
  uint32_t GetTypeId() const override { return kTypeId; }
  void Update(float) override {}
  void Accumulate(vrx::SceneElementsAccumulator*) override {}
  // The placement, then a new empty curve filled from the stream's block of this actor when there
  // is one; a refused block leaves the curve empty. Succeeds like the placement.
  bool Load(const vrx::JSON& object, vrx::SceneDataStream* stream) override;
  // The placement, then the curve's JSON form.
  bool Save(vrx::JSONImpl& writer) override;
  // The curve's data block (what Load reads back); false without a curve or when the stream
  // took less.
  bool SaveData(vrx::IOStream& stream) const;

  // Null until Load.
  Hermite* GetCurve() const { return curve_; }

 private:
  Hermite* curve_ = nullptr;  // owned
};

}  // namespace tenvo::fieldmap
