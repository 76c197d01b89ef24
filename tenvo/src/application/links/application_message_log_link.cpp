/*
 * Installs two separate tables: one gives the message log its key bindings and a maker of cursor
 * motions, the other lets the field map create, update, query and delete the log's menu. Both
 * makers return null when memory runs out.
 */
#include "application/links/application_message_log_link.h"

#include <new>

#include "fieldmap/manager/fieldmap_message_log_link.h"
#include "messagelog/messagelog_link.h"
#include "messagelog/messagelog_menu.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo {
namespace {

vrx::ui::ItemPlugin* CreateMessageLogCursorMotion(int32_t mode) {
  return new (std::nothrow) ui::plugin::CursorMotion(mode);
}

messagelog::MessageLogMenu* CreateMessageLogMenu(int32_t page) {
  return new (std::nothrow) messagelog::MessageLogMenu(page);
}

void UpdateMessageLogMenu(messagelog::MessageLogMenu* menu, float dt) { menu->Update(dt); }

bool IsMessageLogMenuFinished(const messagelog::MessageLogMenu* menu) { return menu->IsFinished(); }

void DestroyMessageLogMenu(messagelog::MessageLogMenu* menu) { delete menu; }

}  // namespace

// Only the pointer to the bindings is stored in the link, so the KeyConfig must outlive it, until
// RemoveMessageLogLink. Both tables are installed together and have to be removed together.
void InstallMessageLogLink(const KeyConfig* keyConfig) {
  messagelog::Link link;
  link.keyConfig = keyConfig;
  link.createCursorMotion = &CreateMessageLogCursorMotion;
  messagelog::InstallLink(&link);
  fieldmap::MessageLogMenuLink menuLink;
  menuLink.create = &CreateMessageLogMenu;
  menuLink.update = &UpdateMessageLogMenu;
  menuLink.isFinished = &IsMessageLogMenuFinished;
  menuLink.destroy = &DestroyMessageLogMenu;
  fieldmap::InstallMessageLogMenuLink(&menuLink);
}

void RemoveMessageLogLink() {
  messagelog::InstallLink(nullptr);
  fieldmap::InstallMessageLogMenuLink(nullptr);
}

}  // namespace tenvo
