/*
 * Offers the title menu as a table of plain functions, so the field map can run the screen through
 * a pointer alone. CreateTitle comes first and DestroyTitle last, and the entries between them use
 * the menu without a null test.
 */
#include "application/links/application_title_link.h"

#include <new>

#include "fieldmap/manager/fieldmap_title_link.h"
#include "title/title_menu.h"

namespace tenvo {
namespace {

title::Menu* CreateTitle(std::mt19937& random) {
  auto* menu = new (std::nothrow) title::Menu();
  // When memory runs out, the null goes back to the caller, who must not pass it to the other
  // entries.
  if (menu != nullptr) menu->Initialize(random);
  return menu;
}

const char* TitleBackdrop(const title::Menu* menu) { return menu->GetBackdropMapName(); }

void UpdateTitle(title::Menu* menu, float dt) { menu->Update(dt); }

bool IsTitleEnded(const title::Menu* menu) { return menu->IsEnded(); }

int32_t TitleResult(const title::Menu* menu) { return menu->GetResult(); }

void DestroyTitle(title::Menu* menu) {
  menu->Cleanup();
  delete menu;
}

}  // namespace

void InstallTitleLink() {
  fieldmap::TitleMenuLink link;
  link.create = &CreateTitle;
  link.backdropMapName = &TitleBackdrop;
  link.update = &UpdateTitle;
  link.isEnded = &IsTitleEnded;
  link.result = &TitleResult;
  link.destroy = &DestroyTitle;
  fieldmap::InstallTitleMenuLink(&link);
}

void RemoveTitleLink() { fieldmap::InstallTitleMenuLink(nullptr); }

}  // namespace tenvo
