// Random bytes as a binary JSON scene description: each entry of its "Actor" list is loaded as a
// placed actor's members into every field actor type, saved, loaded into a fresh actor of the
// type and saved again, twice. Whatever the keys hold (wrong types, cut or unsafe names, odd
// shapes), the load never reads outside the document, and once saved an actor's keys read back
// unchanged: the third save writes exactly what the second did. The same bytes also serve as a
// plant's placement block in the scene's data stream: whole 64-byte placements are taken, the
// rest ignored.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/file/json_impl_binary.h"
#include "core/file/json_impl_text.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_data_stream.h"
#include "fieldmap/fieldmap_event_box.h"
#include "fieldmap/fieldmap_plant_actor.h"
#include "fuzz_support.h"
#include "tools/scene_data_writer/scene_data_writer.h"

namespace {

using fuzz::Require;

// The field actor types, each made as the actor-type registry's creator makes it.
vrx::Actor* (*const kCreators[])() = {&tenvo::fieldmap::EventBox::Create, &tenvo::fieldmap::PlantActor::Create};
constexpr uint32_t kMaxActors = 8;
constexpr uint32_t kMaxDepth = 8;

vrx::JSON RootOf(vrx::JSONImplText& document) {
  return vrx::JSON{&document, reinterpret_cast<uint64_t>(document.GetRoot())};
}

// Equal documents: the same types, strings, integers and containers, and floats bit for bit (a
// NaN saved is a NaN read back).
bool Same(const vrx::JSONImpl& a, const vrx::JSON& x, const vrx::JSONImpl& b, const vrx::JSON& y, uint32_t depth) {
  if (depth > kMaxDepth) return true;
  const uint8_t type = a.GetType(x);
  if (type != b.GetType(y)) return false;
  switch (type) {
    case vrx::kJSONTypeString: {
      const char* s = a.GetString(x);
      const char* t = b.GetString(y);
      return s != nullptr && t != nullptr && std::strcmp(s, t) == 0;
    }
    case vrx::kJSONTypeInt:
    case vrx::kJSONTypeBool:
      return a.GetInt(x) == b.GetInt(y);
    case vrx::kJSONTypeFloat:
    case vrx::kJSONTypeNumber: {
      const float f = a.GetFloat(x);
      const float g = b.GetFloat(y);
      return std::memcmp(&f, &g, sizeof f) == 0;
    }
    case vrx::kJSONTypeObject:
    case vrx::kJSONTypeArray: {
      const uint32_t count = a.GetCount(x);
      if (count != b.GetCount(y)) return false;
      for (uint32_t i = 0; i < count; ++i) {
        if (!Same(a, a.GetElement(x, i), b, b.GetElement(y, i), depth + 1)) return false;
      }
      return true;
    }
    default:
      return true;
  }
}

// Saves the actor's keys into `out` as one object.
void SaveInto(vrx::Actor* actor, vrx::JSONImplText* out) {
  Require(out->BeginObject(nullptr) == 0);
  actor->Save(*out);
  Require(out->EndObject() == 0);
}

// The first save writes what the actor made of the keys (a key of the wrong type read as its
// default, a name that does not fit left out); loading that and saving again must change nothing.
void RoundTrip(vrx::Actor* (*create)(), const vrx::JSON& members) {
  std::unique_ptr<vrx::Actor> first(create());
  Require(first != nullptr);
  first->Load(members, nullptr);
  vrx::JSONImplText saved;
  SaveInto(first.get(), &saved);
  std::unique_ptr<vrx::Actor> second(create());
  second->Load(RootOf(saved), nullptr);
  vrx::JSONImplText again;
  SaveInto(second.get(), &again);
  std::unique_ptr<vrx::Actor> third(create());
  third->Load(RootOf(again), nullptr);
  vrx::JSONImplText last;
  SaveInto(third.get(), &last);
  Require(Same(again, RootOf(again), last, RootOf(last), 0));
}

// A plant of the members whose placement block is `block`.
void LoadPlacements(const vrx::JSON& members, const uint8_t* block, size_t size) {
  tenvo::fieldmap::PlantActor plant;
  plant.Load(members, nullptr);
  const uint32_t id = static_cast<uint32_t>(plant.GetId());
  const std::vector<uint8_t> file = tools::scene_data::WriteSceneData(
      {{tenvo::fieldmap::PlantActor::kTypeHash, id, std::vector<uint8_t>(block, block + size)}}, (size & 1) != 0);
  fuzz::WriteFile("fuzz.bin", file.data(), file.size());
  vrx::SceneDataStream stream;
  Require(stream.Open("fuzz.bin") || size == 0);
  tenvo::fieldmap::PlantActor placed;
  placed.Load(members, &stream);
  const bool grows = (placed.flags & tenvo::fieldmap::PlantActor::kFlagRuntimeGrow) != 0;
  Require(placed.GetPlacementCount() == (grows || size == 0 ? 0 : size / 64));
  Require(placed.weedingVisibility.GetCount() ==
          ((placed.flags & tenvo::fieldmap::PlantActor::kFlagWeeding) != 0 ? placed.GetPlacementCount() : 0));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::WriteFile("fuzz.json", data, size);
  vrx::JSONImplBinary document;
  if (document.Load("fuzz.json", 0) != 0) return 0;
  const vrx::JSON actors = document.Find("Actor");
  if (!document.IsValid(actors) || document.GetType(actors) != vrx::kJSONTypeArray) return 0;
  const uint32_t count = document.GetCount(actors);
  for (uint32_t i = 0; i < count && i < kMaxActors; ++i) {
    const vrx::JSON members = document.GetElement(actors, i);
    for (vrx::Actor* (*create)() : kCreators) RoundTrip(create, members);
    LoadPlacements(members, data, size);
  }
  return 0;
}
