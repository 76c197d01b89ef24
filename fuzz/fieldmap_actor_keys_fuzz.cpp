// Random bytes as a binary JSON scene description, followed by a random path block after
// fuzz::kPathBlockMarker: each entry of its "Actor" list is loaded as a placed actor's members
// (the block as its scene data) into every field actor type, saved, loaded into a fresh actor of
// the type and saved again, twice; the child-scene keys of the types that have them likewise. Whatever the keys hold (wrong types, cut or unsafe names, odd
// shapes), the load never reads outside the document, and once saved an actor's keys read back
// unchanged: the third save writes exactly what the second did.
#include <algorithm>
// unchanged: the third save writes exactly what the second did. The same bytes also serve as a
// plant's and a map object's placement block in the scene's data stream: whole 64-byte
// placements are taken, the rest ignored.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_impl_text.h"
#include "core/scene/scene_actor.h"
#include "core/scene/scene_data_stream.h"
#include "fieldmap/actors/fieldmap_event_box.h"
#include "fieldmap/actors/fieldmap_fog_actor.h"
#include "fieldmap/actors/fieldmap_godray_actor.h"
#include "fieldmap/actors/fieldmap_light_probe_actor.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/actors/fieldmap_navigation_path_actor.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/actors/fieldmap_path_actor.h"
#include "fieldmap/actors/fieldmap_plant_actor.h"
#include "fieldmap/actors/fieldmap_terrain_actor.h"
#include "fuzz_support.h"
#include "tools/scene_data_writer/scene_data_writer.h"

namespace {

using fuzz::Require;

// The field actor types, each made as the actor-type registry's creator makes it.
vrx::Actor* (*const kCreators[])() = {
    &tenvo::fieldmap::EventBox::Create,
    &tenvo::fieldmap::MonsterAreaActor::Create,
    &tenvo::fieldmap::NavigationPathActor::Create,
    &tenvo::fieldmap::ObjectActor::Create,
    &tenvo::fieldmap::GodRayActor::Create,
    &tenvo::fieldmap::LightProbeActor::Create,
    &tenvo::fieldmap::ParticleFogActor::Create,
    &tenvo::fieldmap::VolumeFogActor::Create,
    &tenvo::fieldmap::TerrainActor::Create,
    &tenvo::fieldmap::PathActor::Create,
    &tenvo::fieldmap::PlantActor::Create,
    &tenvo::fieldmap::LookPoint::Create,
};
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

// Saves the actor's keys (or its child-scene keys) into `out` as one object.
void SaveInto(vrx::Actor* actor, vrx::JSONImplText* out, bool childInfo) {
  Require(out->BeginObject(nullptr) == 0);
  if (childInfo) {
    actor->SaveChildSceneInfo(*out);
  } else {
    actor->Save(*out);
  }
  Require(out->EndObject() == 0);
}

void LoadFrom(vrx::Actor* actor, const vrx::JSON& members, vrx::SceneDataStream* stream, bool childInfo) {
  if (childInfo) {
    actor->LoadChildSceneInfo(members);
  } else {
    actor->Load(members, stream);
  }
}

// The first save writes what the actor made of the keys (a key of the wrong type read as its
// default, a name that does not fit left out); loading that and saving again must change nothing.
void RoundTrip(vrx::Actor* (*create)(), const vrx::JSON& members, vrx::SceneDataStream* stream, bool childInfo) {
  std::unique_ptr<vrx::Actor> first(create());
  Require(first != nullptr);
  if (childInfo && !first->HasChildSceneInfo()) return;
  LoadFrom(first.get(), members, stream, childInfo);
  vrx::JSONImplText saved;
  SaveInto(first.get(), &saved, childInfo);
  std::unique_ptr<vrx::Actor> second(create());
  LoadFrom(second.get(), RootOf(saved), nullptr, childInfo);
  vrx::JSONImplText again;
  SaveInto(second.get(), &again, childInfo);
  std::unique_ptr<vrx::Actor> third(create());
  LoadFrom(third.get(), RootOf(again), nullptr, childInfo);
  vrx::JSONImplText last;
  SaveInto(third.get(), &last, childInfo);
  Require(Same(again, RootOf(again), last, RootOf(last), 0));
}

// The scene data of one actor: its path block (the bytes after the marker) under its id.
bool WriteSceneData(const uint8_t* block, size_t size, int32_t actorId) {
  if (block == nullptr || size > 0xFFFFFFFFu) return false;
  const uint32_t header[4] = {tenvo::fieldmap::PathActor::kTypeHash, static_cast<uint32_t>(actorId),
                              static_cast<uint32_t>(size), 0};
  std::string bytes(reinterpret_cast<const char*>(header), sizeof header);
  bytes.append(reinterpret_cast<const char*>(block), size);
  fuzz::WriteFile("fuzz.bin", bytes.data(), bytes.size());
  return true;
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
  // The same block as a map object's copies, read only for an instanced static object.
  const std::vector<uint8_t> objectFile = tools::scene_data::WriteSceneData(
      {{tenvo::fieldmap::ObjectActor::kTypeHash, id, std::vector<uint8_t>(block, block + size)}}, (size & 2) != 0);
  fuzz::WriteFile("fuzz.bin", objectFile.data(), objectFile.size());
  vrx::SceneDataStream objectStream;
  Require(objectStream.Open("fuzz.bin") || size == 0);
  tenvo::fieldmap::ObjectActor object;
  object.Load(members, &objectStream);
  constexpr uint32_t kCopies = tenvo::fieldmap::ObjectActor::kFlagInstanced | tenvo::fieldmap::ObjectActor::kFlagStaticInstance;
  Require(object.instanceTransforms.GetCount() == ((object.objectFlags & kCopies) == kCopies ? size / 64 : 0));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kFiles);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* end = data + size;
  const char* marker = fuzz::kPathBlockMarker;
  const uint8_t* split = std::search(data, end, marker, marker + std::strlen(marker));
  const uint8_t* block = split != end ? split + std::strlen(marker) : nullptr;
  fuzz::WriteFile("fuzz.json", data, static_cast<size_t>(split - data));
  vrx::JSONImplBinary document;
  if (document.Load("fuzz.json", 0) != 0) return 0;
  const vrx::JSON actors = document.Find("Actor");
  if (!document.IsValid(actors) || document.GetType(actors) != vrx::kJSONTypeArray) return 0;
  const uint32_t count = document.GetCount(actors);
  for (uint32_t i = 0; i < count && i < kMaxActors; ++i) {
    const vrx::JSON members = document.GetElement(actors, i);
    vrx::SceneDataStream stream;
    const bool hasBlock = WriteSceneData(block, static_cast<size_t>(end - (block != nullptr ? block : end)),
                                         vrx::JSON::GetInt(members, "id", 0)) &&
                          stream.Open("fuzz.bin");
    for (vrx::Actor* (*create)() : kCreators) {
      RoundTrip(create, members, hasBlock ? &stream : nullptr, false);
      RoundTrip(create, members, nullptr, true);
    }
    LoadPlacements(members, data, size);
  }
  return 0;
}
