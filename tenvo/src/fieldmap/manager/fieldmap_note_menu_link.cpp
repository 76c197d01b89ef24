/*
 * Stores the notebook and quest callbacks as one table that is either complete or absent, with a
 * getter that logs and one that stays silent.
 */
#include "fieldmap/manager/fieldmap_note_menu_link.h"

#include "core/debug/debug_print.h"

namespace tenvo::fieldmap {
namespace {

NoteMenuLink gFieldNoteMenuLink;
bool gFieldNoteMenuInstalled = false;
bool gFieldNoteMenuWantLogged = false;

}  // namespace

void InstallNoteMenuLink(const NoteMenuLink* link) {
  // questScreenOpen is left out of this test because it is optional, so test it for null before
  // calling it.
  gFieldNoteMenuInstalled = link != nullptr && link->create != nullptr && link->open != nullptr &&
                            link->update != nullptr && link->isFinished != nullptr && link->destroy != nullptr &&
                            link->resultFlags != nullptr && link->questBook != nullptr &&
                            link->updateQuestScreens != nullptr;
  gFieldNoteMenuLink = gFieldNoteMenuInstalled ? *link : NoteMenuLink{};
  gFieldNoteMenuWantLogged = false;
}

const NoteMenuLink* GetNoteMenuLink() {
  if (gFieldNoteMenuInstalled) return &gFieldNoteMenuLink;
  if (!gFieldNoteMenuWantLogged) {
    VRX_LOG(2, kMessageNoNoteMenu);
    gFieldNoteMenuWantLogged = true;
  }
  return nullptr;
}

// Leaves the logged flag alone, so a peek does not use up the single log.
const NoteMenuLink* PeekNoteMenuLink() { return gFieldNoteMenuInstalled ? &gFieldNoteMenuLink : nullptr; }

}  // namespace tenvo::fieldmap
