// Random bytes as a field map's binary JSON scene description, read as a root field scene reads
// it: the "Environment" array, then the "Scene" block's settings through LoadSettings. Whatever the
// file holds, the settings compose, save (unless a name is not UTF-8), and read back to the same
// names and rules; every environment is shown, blends with a unit wind direction, and one that
// saves reads back to the same field values.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/file/pack/file_cache_manager.h"
#include "core/file/json/json_impl_binary.h"
#include "core/file/json/json_impl_text.h"
#include "core/text/vrx_utf8.h"
#include "fieldmap/scene/fieldmap_environment.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "fuzz_support.h"

namespace {

using fuzz::Require;
using tenvo::fieldmap::Scene;

// No light probe and a small batch: only the settings are under test.
constexpr uint32_t kBatchCapacity = 16;

void CheckRoundTrip(Scene& scene) {
  vrx::JSONImplText written;
  Require(written.BeginObject(nullptr) == 0);
  // Every number read is finite, so only a name that is not UTF-8 can be refused by the writer.
  const bool writable = vrx::IsValidUTF8(scene.settings.minimap.filename.CStr()) &&
                        vrx::IsValidUTF8(scene.settings.minimap.baseActor.CStr());
  Require(scene.SaveSettings(written) == writable);
  if (!writable) return;
  Require(written.EndObject() == 0);
  Scene again(false, kBatchCapacity);
  Require(again.LoadSettings(vrx::JSON{&written, reinterpret_cast<uint64_t>(written.GetRoot())}));
  const tenvo::fieldmap::SceneMiniMapSettings& a = scene.settings.minimap;
  const tenvo::fieldmap::SceneMiniMapSettings& b = again.settings.minimap;
  Require(std::strcmp(a.filename.CStr(), b.filename.CStr()) == 0);
  Require(std::strcmp(a.baseActor.CStr(), b.baseActor.CStr()) == 0);
  Require(a.minimapInherit == b.minimapInherit && scene.settings.aoInherit == again.settings.aoInherit);
  Require(scene.manageStaticInstances == again.manageStaticInstances);
  Require(scene.drawControls.GetCount() == again.drawControls.GetCount());
  for (uint64_t i = 0; i < scene.drawControls.GetCount(); ++i) {
    Require(scene.drawControls[i].sceneId == again.drawControls[i].sceneId);
    Require(scene.drawControls[i].ctrlSceneId == again.drawControls[i].ctrlSceneId);
    Require(scene.drawControls[i].flag == again.drawControls[i].flag);
  }
}

using tenvo::fieldmap::Environment;

void CheckEnvironmentRoundTrip(Scene& scene, vrx::SceneEnvironment* listed) {
  vrx::JSONImplText written;
  Require(written.BeginObject(nullptr) == 0);
  // A name that is not UTF-8 or a framework number that no f32 writes is refused.
  if (!scene.SaveEnvironment(written, listed)) return;
  Require(written.EndObject() == 0);
  std::unique_ptr<vrx::SceneEnvironment> made(scene.CreateEnvironment());
  Require(made != nullptr);
  Require(scene.LoadEnvironment(vrx::JSON{&written, reinterpret_cast<uint64_t>(written.GetRoot())}, made.get()));
  const auto& a = static_cast<const Environment&>(*listed);
  const auto& b = static_cast<const Environment&>(*made);
  const float floats[][2] = {{a.fogHeightMax, b.fogHeightMax},   {a.windAngle, b.windAngle},
                             {a.windForce, b.windForce},         {a.windWaveSpeed, b.windWaveSpeed},
                             {a.atmosphereFadeEnd, b.atmosphereFadeEnd}, {a.volumeFogFar, b.volumeFogFar},
                             {a.volumeFogColor.z, b.volumeFogColor.z}, {a.glowIntensity, b.glowIntensity},
                             {a.playerLightRadius, b.playerLightRadius}, {a.playerLightDisable, b.playerLightDisable},
                             {a.rainCountScale, b.rainCountScale}, {a.starDistance, b.starDistance}};
  for (const auto& pair : floats) Require(pair[0] == pair[1]);
  Require(a.starCount == b.starCount && a.skySettingId == b.skySettingId && a.skyInheritFlags == b.skyInheritFlags);
  Require(a.windInherit == b.windInherit && a.rainEnable == b.rainEnable);
  Require(a.hideNodes.GetCount() == b.hideNodes.GetCount());
  for (uint64_t i = 0; i < a.hideNodes.GetCount(); ++i) {
    Require(std::strcmp(a.hideNodes[i].CStr(), b.hideNodes[i].CStr()) == 0);
  }
}

// Every environment shown at once, then a blend halfway towards the first.
void CheckEnvironments(Scene& scene) {
  for (vrx::SceneEnvironment* listed : scene.GetEnvironments()) {
    CheckEnvironmentRoundTrip(scene, listed);
    Require(scene.SetEnvironment(listed->id));
  }
  if (scene.GetEnvironments().IsEmpty()) return;
  Require(scene.SetEnvironment(scene.GetEnvironments()[0]->id));
  vrx::SceneEnvironment* out = scene.GetOutputEnvironment();
  scene.LerpEnvironment(out, out, scene.GetBlendTarget(), 0.5f);
  const vmath::Vector3 direction = static_cast<const Environment*>(out)->windDirection;
  const float length = vmath::Length(direction);
  Require(length == 0.0f || std::fabs(length - 1.0f) < 1e-3f || !std::isfinite(length));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, fuzz::kResources);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteFile("scene/fuzz.json", data, size);
  vrx::JSONImplBinary document;
  if (document.Load("scene/fuzz.json", 0) == 0) {
    Scene scene(false, kBatchCapacity);
    scene.Setup();
    scene.LoadEnvironments(document);
    scene.InheritSettings(scene.targetSettings);
    Require(scene.GetMiniMapSettings(&scene, nullptr, 0) == (scene.settings.minimap.minimapInherit
                                                                 ? nullptr
                                                                 : &scene.settings.minimap));
    CheckRoundTrip(scene);
    CheckEnvironments(scene);
  }
  // The document is read through the file cache: the next input is a new file under the same name.
  vrx::FileCacheManager::GetInstance()->Clear();
  return 0;
}
