#include "fieldmap/fieldmap_scene.h"

#include <new>

#include "core/debug/debug_print.h"

namespace tenvo::fieldmap {

vrx::Scene* Scene::CreateChildScene(vrx::SceneTreeChildSceneNode*) { return new Scene(); }

void Scene::Update(float dt) {
  updating_.store(true);
  vrx::Scene::Update(dt);
  updating_.store(false);
}

void Scene::SetupStaticMeshBatch() { VRX_LOG(3, "fieldmap: %s is not built yet", "Scene::SetupStaticMeshBatch"); }

bool Scene::IsArmedArea() const {
  if (!unarmedArea) return true;
  for (const vrx::Scene* child : GetChildScenes()) {
    // A child made outside CreateChildScene carries no flag of its own: it counts as armed.
    const auto* field = dynamic_cast<const Scene*>(child);
    if (field == nullptr || field->IsArmedArea()) return true;
  }
  return false;
}

vrx::SceneEnvironment* Scene::CreateEnvironment() {
  auto* environment = new (std::nothrow) Environment();
  if (environment != nullptr && environment->sun.light == nullptr) {
    delete environment;
    return nullptr;
  }
  return environment;
}

void Scene::InheritEnvironment(vrx::SceneEnvironment* out) {
  vrx::Scene::InheritEnvironment(out);
  Environment::CopyFieldValues(static_cast<Environment*>(out), static_cast<Environment*>(GetCurrentEnvironment()));
}

void Scene::StartEnvironmentBlending(vrx::SceneEnvironment* out, vrx::SceneEnvironment* from,
                                     const vrx::SceneEnvironment* to, const vrx::Scene* scene, float time) {
  vrx::Scene::StartEnvironmentBlending(out, from, to, scene, time);
  if (!IsRoot() || out == nullptr || from == nullptr || to == nullptr) return;
  // Every environment of a field scene is a field environment (CreateEnvironment).
  if (time <= 0.0f) {
    Environment::CopyFieldValues(static_cast<Environment*>(out), static_cast<const Environment*>(to));
  } else {
    Environment::CopyFieldValues(static_cast<Environment*>(from), static_cast<const Environment*>(out));
  }
}

void Scene::LerpEnvironment(vrx::SceneEnvironment* out, const vrx::SceneEnvironment* from,
                            const vrx::SceneEnvironment* to, float t) {
  vrx::Scene::LerpEnvironment(out, from, to, t);
  if (!IsRoot()) return;
  Environment::LerpFieldValues(static_cast<Environment*>(out), static_cast<const Environment*>(from),
                               static_cast<const Environment*>(to), t);
}

void Scene::OnPostUpdate(float dt) {
  if (GetEnvironmentInForce() != nullptr) environmentOverride.Update(dt);
}

Environment* Scene::GetEnvironmentInForce() const { return static_cast<Environment*>(GetOutputEnvironment()); }

Environment* Scene::GetBaseEnvironment() const { return static_cast<Environment*>(GetCurrentEnvironment()); }

void Scene::ClearFrameState() {
  ResetTime();
  environmentOverride.Reset();
}

}  // namespace tenvo::fieldmap
