/*
 * Keeps one copy of the application's camp menu functions and hands out a pointer to it, or null
 * with a single log line while no complete link is installed.
 */
#include "fieldmap/manager/fieldmap_camp_menu_link.h"

#include "core/debug/debug_print.h"

namespace tenvo::fieldmap {
namespace {

CampMenuLink gFieldCampMenuLink;
bool gFieldCampMenuInstalled = false;
bool gFieldCampMenuWantLogged = false;

}  // namespace

void InstallCampMenuLink(const CampMenuLink* link) {
  // A link counts only when its five functions are present, so users of GetCampMenuLink can call
  // them without testing each; a partial link is treated like null.
  gFieldCampMenuInstalled = link != nullptr && link->create != nullptr && link->open != nullptr &&
                            link->update != nullptr && link->isFinished != nullptr && link->destroy != nullptr;
  gFieldCampMenuLink = gFieldCampMenuInstalled ? *link : CampMenuLink{};
  gFieldCampMenuWantLogged = false;
}

const CampMenuLink* GetCampMenuLink() {
  if (gFieldCampMenuInstalled) return &gFieldCampMenuLink;
  if (!gFieldCampMenuWantLogged) {
    VRX_LOG(2, kMessageNoCampMenu);
    gFieldCampMenuWantLogged = true;
  }
  return nullptr;
}

}  // namespace tenvo::fieldmap
