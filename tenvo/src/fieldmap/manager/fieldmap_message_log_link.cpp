/*
 * Keeps one private copy of the callbacks and hands out its address only while the set is
 * complete, with a flag shared by installer and getter so that repeated wants do not flood the
 * log.
 */
#include "fieldmap/manager/fieldmap_message_log_link.h"

#include "core/debug/debug_print.h"

namespace tenvo::fieldmap {
namespace {

MessageLogMenuLink gFieldMessageLogMenuLink;
bool gFieldMessageLogMenuInstalled = false;
bool gFieldMessageLogMenuWantLogged = false;

}  // namespace

void InstallMessageLogMenuLink(const MessageLogMenuLink* link) {
  // One missing callback turns the whole link down, so whoever gets it can call all four untested.
  gFieldMessageLogMenuInstalled = link != nullptr && link->create != nullptr && link->update != nullptr &&
                                  link->isFinished != nullptr && link->destroy != nullptr;
  gFieldMessageLogMenuLink = gFieldMessageLogMenuInstalled ? *link : MessageLogMenuLink{};
  gFieldMessageLogMenuWantLogged = false;
}

const MessageLogMenuLink* GetMessageLogMenuLink() {
  if (gFieldMessageLogMenuInstalled) return &gFieldMessageLogMenuLink;
  if (!gFieldMessageLogMenuWantLogged) {
    VRX_LOG(2, kMessageNoMessageLogMenu);
    gFieldMessageLogMenuWantLogged = true;
  }
  return nullptr;
}

}  // namespace tenvo::fieldmap
