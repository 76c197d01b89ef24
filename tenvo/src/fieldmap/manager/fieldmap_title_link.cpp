/*
 * Holds the title screen's function table as a single static copy, which installing overwrites in
 * place and the getter exposes only while all six functions are present.
 */
#include "fieldmap/manager/fieldmap_title_link.h"

#include "core/debug/debug_print.h"

namespace tenvo::fieldmap {
namespace {

TitleMenuLink gFieldTitleMenuLink;
bool gFieldTitleMenuInstalled = false;
bool gFieldTitleMenuWantLogged = false;

}  // namespace

void InstallTitleMenuLink(const TitleMenuLink* link) {
  // One null function refuses the whole link, so whoever gets a non-null link may call its members
  // untested.
  gFieldTitleMenuInstalled = link != nullptr && link->create != nullptr && link->backdropMapName != nullptr &&
                             link->update != nullptr && link->isEnded != nullptr && link->result != nullptr &&
                             link->destroy != nullptr;
  gFieldTitleMenuLink = gFieldTitleMenuInstalled ? *link : TitleMenuLink{};
  gFieldTitleMenuWantLogged = false;
}

const TitleMenuLink* GetTitleMenuLink() {
  if (gFieldTitleMenuInstalled) return &gFieldTitleMenuLink;
  if (!gFieldTitleMenuWantLogged) {
    VRX_LOG(2, kMessageNoTitleMenu);
    gFieldTitleMenuWantLogged = true;
  }
  return nullptr;
}

}  // namespace tenvo::fieldmap
