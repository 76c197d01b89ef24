/*
 * Keeps one manager pointer with its query function, so lower modules can ask for the event kind
 * without including the event manager.
 */
#include "event_kind_link.h"

namespace tenvo::eventlink {
namespace {

const void* gManager = nullptr;
KindQuery gQuery = nullptr;

}  // namespace

void Install(const void* manager, KindQuery query) {
  gManager = manager;
  gQuery = query;
}

void Uninstall(const void* manager) {
  // A manager that was already replaced must not remove its successor's query.
  if (manager != gManager) return;
  gManager = nullptr;
  gQuery = nullptr;
}

uint32_t CurrentKind() { return gManager != nullptr && gQuery != nullptr ? gQuery(gManager) : 0; }

}  // namespace tenvo::eventlink
