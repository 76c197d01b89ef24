/*
 * Owns the note shortcut panel and gives the field a set of callbacks that act on it. The
 * callbacks use the global panel without a null check, so the link may be set only while the panel
 * exists; create and release keep to that by their order of steps.
 */
#include "application/links/application_note_shortcut_link.h"

#include <cstdint>
#include <new>

#include "application/application.h"
#include "core/debug/debug_print.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "notemenu/notemenu_note_shortcut.h"

namespace tenvo {
namespace {

// The one panel; the field reaches it only through the link below.
notemenu::NoteShortcut* gNoteShortcutPanel = nullptr;

uint32_t NoteShortcutPauseFlags() {
  const auto* application = static_cast<const Application*>(vrx::Application::GetInstance());
  return application != nullptr ? application->pauseFlags : 0;
}

fieldmap::Manager::NoteShortcutLink MakeNoteShortcutLink() {
  fieldmap::Manager::NoteShortcutLink link;
  link.show = [] { gNoteShortcutPanel->RequestShow(); };
  link.hide = [] { return gNoteShortcutPanel->RequestHide(); };
  link.reset = [] { gNoteShortcutPanel->Reset(); };
  link.update = [](float dt) { gNoteShortcutPanel->Update(dt, NoteShortcutPauseFlags()); };
  link.state = [] { return gNoteShortcutPanel->GetState(); };
  link.turning = [] { return gNoteShortcutPanel->IsTurning(); };
  return link;
}

}  // namespace

void CreateNoteShortcut() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // A second call keeps the existing panel, and without a field there is nothing to link it to.
  if (gNoteShortcutPanel != nullptr || field == nullptr) return;
  gNoteShortcutPanel = new (std::nothrow) notemenu::NoteShortcut();
  if (gNoteShortcutPanel == nullptr) {
    VRX_LOG(3, "application: the note shortcut panel could not be made");
    return;
  }
  field->noteShortcutLink = MakeNoteShortcutLink();
}

void ReleaseNoteShortcut() {
  // The field's link is emptied before the panel is deleted, so no callback can reach a deleted
  // panel. The panel is deleted even when the field is already gone.
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->noteShortcutLink = {};
  delete gNoteShortcutPanel;
  gNoteShortcutPanel = nullptr;
}

}  // namespace tenvo
