// The path actor's curve from and to the scene data.
#include "fieldmap/actors/fieldmap_path_actor.h"

#include <new>

#include "core/scene/scene_data_stream.h"
#include "chara/motion/chara_hermite.h"

namespace tenvo::fieldmap {

vrx::Actor* PathActor::Create() { return new PathActor(); }

PathActor::~PathActor() { delete curve_; }

bool PathActor::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  const bool loaded = vrx::Actor::Load(object, stream);
  delete curve_;
  curve_ = new (std::nothrow) Hermite();
  if (curve_ == nullptr || stream == nullptr) return loaded;
  uint32_t size = 0;
  // The type hash and actor id pick the block, and the size found here bounds what LoadBlock is
  // told to read. With no such block the new curve simply stays empty.
  if (!stream->FindBlock(kTypeHash, static_cast<uint32_t>(GetId()), &size)) return loaded;
  if (vrx::IOStream* data = stream->GetStream()) curve_->LoadBlock(*data, size);
  return loaded;
}

bool PathActor::Save(vrx::JSONImpl& writer) {
  const bool saved = vrx::Actor::Save(writer);
  // A failed placement stops the save before the curve is written. Having no curve counts as
  // success here, while SaveData reports false for it.
  return saved && (curve_ == nullptr || curve_->Save(writer));
}

bool PathActor::SaveData(vrx::IOStream& stream) const { return curve_ != nullptr && curve_->WriteBlock(stream); }

}  // namespace tenvo::fieldmap
