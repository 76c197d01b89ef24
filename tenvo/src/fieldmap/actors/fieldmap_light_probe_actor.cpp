/*
 * Keeps baked ambient coefficients for several environments and puts into use the set and cube map
 * that match the one the scene shows. Load fills the probe list and derives the sphere;
 * ApplyEnvironmentVisibility swaps the cube map and has SelectProbe copy the matching coefficients
 * into the global or the local array. Update only moves the fade, and Accumulate passes on
 * pointers into the actor, so it must stay alive while the frame uses them.
 */
#include "fieldmap/actors/fieldmap_light_probe_actor.h"

#include <algorithm>
#include <cstring>

#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/scene/scene.h"
#include "core/scene/scene_environment.h"
#include "core/scene/scene_json.h"

namespace tenvo::fieldmap {
namespace {

// The order matches x, y, z, w in SaveProbes. ReadSh spells the same keys itself, so a renamed key
// has to change in both places.
constexpr const char* kShChannels[4] = {"r", "g", "b", "a"};

// Writes to `out` only when the array holds exactly kShCount elements; on false it is untouched. A
// missing channel reads 0.
bool ReadSh(const vrx::JSON& entry, vmath::Vector4 (&out)[LightProbeActor::kShCount]) {
  vrx::JSON sh;
  if (!vrx::FindSceneMember(entry, "sh", vrx::kJSONTypeArray, &sh) ||
      sh.impl->GetCount(sh) != LightProbeActor::kShCount) {
    return false;
  }
  for (uint32_t i = 0; i < LightProbeActor::kShCount; ++i) {
    const vrx::JSON c = sh.impl->GetElement(sh, i);
    out[i] = vmath::Vector4(vrx::JSON::GetFloat(c, "r", 0.0f), vrx::JSON::GetFloat(c, "g", 0.0f),
                            vrx::JSON::GetFloat(c, "b", 0.0f), vrx::JSON::GetFloat(c, "a", 0.0f));
  }
  return true;
}

// The id of the environment the probe's scene shows; false without one.
bool CurrentEnvironmentId(vrx::Scene* scene, int32_t* id) {
  const vrx::SceneEnvironment* environment = scene != nullptr ? scene->GetCurrentEnvironment() : nullptr;
  // `id` is left alone on failure, which lets ApplyEnvironmentVisibility preset it with a
  // fallback.
  if (environment == nullptr) return false;
  *id = static_cast<int32_t>(environment->id);
  return true;
}

}  // namespace

vrx::Actor* LightProbeActor::Create() { return new LightProbeActor(); }

LightProbeActor::~LightProbeActor() { ReleaseCubemap(); }

void LightProbeActor::ReleaseCubemap() {
  if (cubemap == nullptr) return;
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(cubemap);
  // Cleared even when the cache no longer exists, so a second call, such as the destructor's, does
  // nothing.
  cubemap = nullptr;
}

void LightProbeActor::LoadProbes(const vrx::JSON& object) {
  vrx::JSON list;
  if (!vrx::FindSceneMember(object, "LightProbes", vrx::kJSONTypeArray, &list)) return;
  const uint32_t count = list.impl->GetCount(list);
  // Every entry starts from zero: an "sh" that is not nine coefficients leaves them at 0.
  probes.RemoveAll();
  if (!probes.Resize(count)) {
    VRX_LOG(3, "LightProbe %s: no memory for %u probe entries", GetName(), count);
    probes.RemoveAll();
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const vrx::JSON entry = list.impl->GetElement(list, i);
    // A skipped entry keeps its place in the list with env_id 0 and zero coefficients, so the
    // entries after it do not shift.
    if (list.impl->GetType(entry) != vrx::kJSONTypeObject) continue;
    ReadSh(entry, probes[i].sh);
    probes[i].env_id = vrx::JSON::GetInt(entry, "env_id", 0);
  }
}

bool LightProbeActor::SaveProbes(vrx::JSONImpl& writer) const {
  // An empty list is still written as an empty array, and LoadProbes takes that as a list of no
  // entries rather than as a missing key.
  int32_t failed = writer.BeginArray("LightProbes");
  for (const Probe& probe : probes) {
    failed |= writer.BeginObject(nullptr);
    failed |= writer.BeginArray("sh");
    for (const vmath::Vector4& c : probe.sh) {
      failed |= writer.BeginObject(nullptr);
      const float values[4] = {c.x, c.y, c.z, c.w};
      for (uint32_t k = 0; k < 4; ++k) failed |= writer.WriteFloat(kShChannels[k], values[k]);
      failed |= writer.EndObject();
    }
    failed |= writer.EndArray();
    failed |= writer.WriteInt("env_id", probe.env_id);
    failed |= writer.EndObject();
  }
  failed |= writer.EndArray();
  return failed == 0;
}

bool LightProbeActor::Load(const vrx::JSON& object, vrx::SceneDataStream* stream) {
  const bool loaded = vrx::Actor::Load(object, stream);
  // A base name that does not fit would name another cube map: the probe goes without one.
  const char* name = vrx::FindSceneString(object, "Cubemap");
  // A name exactly as long as the capacity is refused too.
  if (name != nullptr && std::strlen(name) >= decltype(Cubemap)::kCapacity) {
    VRX_LOG(3, "LightProbe %s: the cube map name %s is too long and is not used", GetName(), name);
    name = nullptr;
  }
  Cubemap = name != nullptr ? name : "";
  LoadProbes(object);
  IsGlobal = vrx::JSON::GetBool(object, "IsGlobal", false);
  Attenuation = vrx::JSON::GetFloat(object, "Attenuation", 0.0f);
  Resolution = vrx::JSON::GetInt(object, "Resolution", 0);

  RefreshTransform();
  const vmath::Matrix4& world = GetTransform()->worldMatrix;
  position = vmath::Vector4(world.GetTranslation(), 1.0f);
  // The radius is half the longest axis of the world matrix, so a non-uniform scale still gives a
  // sphere: axes of length 4, 10 and 6 give radius 5 and inverse 0.2.
  float largest = 0.0f;
  for (uint32_t axis = 0; axis < 3; ++axis) largest = std::max(largest, vmath::Length(world.col[axis].GetXYZ()));
  radius = 0.5f * largest;
  // A probe of no size reaches nothing; its inverse stays finite.
  invRadius = radius > 0.0f ? 1.0f / radius : 0.0f;
  // Has to follow LoadProbes and the reading of IsGlobal, because it searches the list and picks
  // the target array by that flag.
  SelectProbe(1.0f);
  return loaded;
}

bool LightProbeActor::Save(vrx::JSONImpl& writer) {
  bool saved = vrx::Actor::Save(writer);
  int32_t failed = writer.WriteString("Cubemap", Cubemap.CStr());
  saved = SaveProbes(writer) && saved;
  failed |= writer.WriteBool("IsGlobal", IsGlobal);
  failed |= writer.WriteInt("Resolution", Resolution);
  failed |= writer.WriteFloat("Attenuation", Attenuation);
  return saved && failed == 0;
}

bool LightProbeActor::LoadChildSceneInfo(const vrx::JSON& object) {
  // The new list does not change the coefficients in use; that happens at the next SelectProbe. An
  // object without the key is not a failure.
  LoadProbes(object);
  return true;
}

bool LightProbeActor::SaveChildSceneInfo(vrx::JSONImpl& writer) { return SaveProbes(writer); }

void LightProbeActor::SelectProbe(float weight) {
  int32_t id = 0;
  if (!CurrentEnvironmentId(GetScene(), &id)) return;
  for (const Probe& probe : probes) {
    if (probe.env_id != id) continue;
    // The flag is read at the time of the copy. If IsGlobal changes later, GetCoefficients returns
    // the other array, which holds older values until the next selection.
    vmath::Vector4* target = IsGlobal ? globalSH : localSH;
    for (uint32_t i = 0; i < kShCount; ++i) target[i] = probe.sh[i] * weight;
    return;
  }
}

// With Cubemap "hall" and environment 2, a top-level scene "town" gives "cb_town_hall_2", and its
// child "b01" gives "cb_town_b01_hall_2".
bool LightProbeActor::BuildCubemapName(vrx::StaticString<64>& out, int32_t environmentId) {
  vrx::Scene* scene = GetScene();
  if (Cubemap.IsEmpty() || scene == nullptr) return false;
  out = "cb_";
  bool fits = true;
  if (!scene->IsRoot()) {
    const vrx::Scene* root = scene->GetRootScene();
    // A child whose root is missing or unnamed leaves out both scene names, giving "cb_hall_2" in
    // the example above, while an unnamed top-level scene fails.
    if (root != nullptr && root->GetName()[0] != '\0') {
      fits = out.Append(root->GetName()) && out.Append("_") && out.Append(scene->GetName()) && out.Append("_");
    }
  } else {
    if (scene->GetName()[0] == '\0') return false;
    fits = out.Append(scene->GetName()) && out.Append("_");
  }
  vrx::StaticString<16> id;
  id.Format("_%d", static_cast<int>(environmentId));
  // A name that does not fit is not loaded rather than cut to another name.
  return fits && out.Append(Cubemap.CStr()) && out.Append(id.CStr());
}

void LightProbeActor::ApplyEnvironmentVisibility(uint32_t environmentId) {
  // The base call comes first because the draw flag tested below depends on the visibility it
  // applies.
  vrx::Actor::ApplyEnvironmentVisibility(environmentId);
  // Released before the flag test, so a hidden probe holds no texture, and before the load below
  // overwrites the pointer, which would lose the old reference.
  ReleaseCubemap();
  if ((GetFlags() & vrx::kActorDraw) == 0) return;
  int32_t id = static_cast<int32_t>(environmentId);
  // The scene's current environment wins over the argument, which only serves when the scene has
  // none.
  CurrentEnvironmentId(GetScene(), &id);
  vrx::StaticString<64> name;
  if (BuildCubemapName(name, id)) {
    if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cubemap = cache->LoadTexture(name.CStr(), 0);
  }
  SelectProbe(1.0f);
}

void LightProbeActor::Update(float dt) {
  vrx::Scene* scene = GetScene();
  const bool shown = scene == nullptr || scene->IsActive();
  // The tests look at the fade's target, not its current value, so a running fade is not started
  // afresh on each update. A probe without a scene counts as shown.
  if (shown && fade.target <= 0.0f) {
    fade.Start(1.0f, kFadeTime, vrx::kEasingLinear);
  } else if (!shown && fade.target >= 1.0f) {
    fade.Start(0.0f, kFadeTime, vrx::kEasingLinear);
  }
  fade.Update(dt);
}

const graphics::LightProbeRecord& LightProbeActor::GetRecord() {
  float* data = record_.shaderData;
  // Floats 0-3 hold the position, then come radius, inverse radius, attenuation and fade. The
  // coefficients follow from float 8 in rows of four: coefficient 2 starts at 16 and the last one
  // ends at 43.
  const float head[8] = {position.x, position.y, position.z, position.w, radius, invRadius, Attenuation, fade.current};
  std::copy(head, head + 8, data);
  for (uint32_t i = 0; i < kShCount; ++i) {
    const vmath::Vector4& c = localSH[i];
    float* row = data + 8 + 4 * i;
    row[0] = c.x;
    row[1] = c.y;
    row[2] = c.z;
    row[3] = c.w;
  }
  // These fields repeat values from the float block, so a change to one side has to be made on the
  // other as well.
  record_.centre = position.GetXYZ();
  record_.radius = radius;
  record_.falloffScale = invRadius;
  record_.falloffExponent = Attenuation;
  record_.intensity = fade.current;
  record_.cube = cubemap;
  return record_;
}

void LightProbeActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  vrx::Actor::Accumulate(accumulator);
  if (IsGlobal) {
    // Assigned, not listed: when several global probes are gathered, the last one wins. The fade
    // is not applied to a global probe.
    accumulator->shCoefficients = globalSH;
    accumulator->globalCubemap = cubemap;
    return;
  }
  auto* game = dynamic_cast<graphics::SceneAccumulator*>(accumulator);
  if (game == nullptr) return;
  const vmath::Vector3 centre = position.GetXYZ();
  if (!game->IsInView(centre, radius)) return;
  // GetRecord refreshes the record at this moment, so the entry carries the fade of this
  // gathering; the next call overwrites the same record.
  game->lightProbes.PushBack(graphics::SceneAccumulator::LightProbeEntry{&GetRecord(), game->ViewDepth(centre)});
}

}  // namespace tenvo::fieldmap
