/*
 * Hands the message log a link made of the caller's key bindings and a factory for cursor motions,
 * which returns null when memory runs out; removal installs null.
 */
#include "application/application_message_log_link.h"

#include <new>

#include "messagelog/messagelog_link.h"
#include "ui/ui_plugin.h"

namespace tenvo {
namespace {

vrx::ui::ItemPlugin* CreateMessageLogCursorMotion(int32_t mode) {
  return new (std::nothrow) ui::plugin::CursorMotion(mode);
}

}  // namespace

void InstallMessageLogLink(const KeyConfig* keyConfig) {
  messagelog::Link link;
  link.keyConfig = keyConfig;
  link.createCursorMotion = &CreateMessageLogCursorMotion;
  messagelog::InstallLink(&link);
}

void RemoveMessageLogLink() { messagelog::InstallLink(nullptr); }

}  // namespace tenvo
