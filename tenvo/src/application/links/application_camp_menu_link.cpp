/*
 * Wraps the camp menu's constructor, methods and destructor in plain functions and hands them to
 * the field map as a table of pointers. The field map can so run a menu from creation to deletion
 * through the table alone.
 */
#include "application/links/application_camp_menu_link.h"

#include <cstdint>
#include <new>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "fieldmap/manager/fieldmap_camp_menu_link.h"

namespace tenvo {
namespace {

// Gives null when memory runs out instead of throwing; the other functions here use the menu
// without a check, so they need a non-null one.
campmenu::CampMenu* CreateCampMenu(int32_t tab, const char* closeScript, int32_t menuId, bool playOpenSound) {
  return new (std::nothrow) campmenu::CampMenu(tab, closeScript, menuId, playOpenSound);
}

void OpenCampMenu(campmenu::CampMenu* menu) { menu->Open(); }

// The field owns the root of the camp tree and ticks the whole tree once a frame.
void UpdateCampMenu(campmenu::CampMenu* menu, float dt) { menu->UpdateMenus(dt); }

bool IsCampMenuFinished(campmenu::CampMenu* menu) { return menu->IsFinished(); }

void DestroyCampMenu(campmenu::CampMenu* menu) { delete menu; }

}  // namespace

void InstallCampMenuLink() {
  fieldmap::CampMenuLink link;
  link.create = &CreateCampMenu;
  link.open = &OpenCampMenu;
  link.update = &UpdateCampMenu;
  link.isFinished = &IsCampMenuFinished;
  link.destroy = &DestroyCampMenu;
  fieldmap::InstallCampMenuLink(&link);
}

void RemoveCampMenuLink() { fieldmap::InstallCampMenuLink(nullptr); }

}  // namespace tenvo
