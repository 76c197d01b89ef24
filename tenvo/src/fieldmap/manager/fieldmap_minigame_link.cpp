/*
 * Keeps its own copy of the callback table, so the installer's struct need not outlive the call,
 * and gives out a pointer to it only while the table is complete.
 */
#include "fieldmap/manager/fieldmap_minigame_link.h"

#include "core/debug/debug_print.h"

namespace tenvo::fieldmap {
namespace {

MinigameLink gFieldMinigameLink;
bool gFieldMinigameInstalled = false;
bool gFieldMinigameWantLogged = false;

}  // namespace

void InstallMinigameLink(const MinigameLink* link) {
  gFieldMinigameInstalled = link != nullptr && link->create != nullptr && link->update != nullptr &&
                            link->destroy != nullptr && link->isBusy != nullptr;
  // An incomplete table also wipes a complete one installed before it.
  gFieldMinigameLink = gFieldMinigameInstalled ? *link : MinigameLink{};
  gFieldMinigameWantLogged = false;
}

const MinigameLink* GetMinigameLink() {
  if (gFieldMinigameInstalled) return &gFieldMinigameLink;
  if (!gFieldMinigameWantLogged) {
    VRX_LOG(2, kMessageNoMinigames);
    gFieldMinigameWantLogged = true;
  }
  return nullptr;
}

}  // namespace tenvo::fieldmap
