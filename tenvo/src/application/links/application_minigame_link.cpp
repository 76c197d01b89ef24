/*
 * Gives the field map a table of functions that make, update, query and delete the mini-game
 * manager. Making it also registers it as the shared instance, and deleting it undoes that.
 */
#include "application/links/application_minigame_link.h"

#include <new>

#include "application/application.h"
#include "fieldmap/manager/fieldmap_minigame_link.h"
#include "minigame/minigame_manager.h"

namespace tenvo {
namespace {

minigame::Manager* CreateMinigames() {
  minigame::Manager* manager = new (std::nothrow) minigame::Manager();
  if (manager != nullptr) minigame::Manager::SetInstance(manager);
  return manager;
}

void UpdateMinigames(minigame::Manager* manager, float dt) {
  const auto* app = static_cast<const Application*>(vrx::Application::GetInstance());
  // The flags are copied in before Update so that it runs with this frame's pause state; without
  // an application nothing is paused.
  manager->pauseFlags = app != nullptr ? app->pauseFlags : 0;
  manager->Update(dt);
}

void DestroyMinigames(minigame::Manager* manager) {
  // Cleared before the delete so that GetInstance doesn't return a dead manager, and only if this
  // manager is the registered one.
  if (minigame::Manager::GetInstance() == manager) minigame::Manager::SetInstance(nullptr);
  delete manager;
}

bool MinigamesBusy(const minigame::Manager* manager) { return manager->IsBusy(); }

}  // namespace

void InstallMinigameLink() {
  fieldmap::MinigameLink link;
  link.create = &CreateMinigames;
  link.update = &UpdateMinigames;
  link.destroy = &DestroyMinigames;
  link.isBusy = &MinigamesBusy;
  fieldmap::InstallMinigameLink(&link);
}

void RemoveMinigameLink() { fieldmap::InstallMinigameLink(nullptr); }

}  // namespace tenvo
