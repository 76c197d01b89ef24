/*
 * Keeps one shared copy of each neighbour's link record, which the install functions overwrite and
 * the getters return by reference. A reference therefore shows whatever was installed last. The
 * chara-list guards call through the field record, so they lock nothing until it is installed.
 * Missing entries are logged by name through a small table of names already reported.
 */
#include "chara/actor/chara_links.h"

#include <atomic>
#include <cstring>

#include "core/debug/debug_print.h"
#include "platform/plat_sync.h"

namespace tenvo::chara {
namespace {

ScriptLink gScriptLink;
FieldLink gFieldLink;
GameLink gGameLink;
UiLink gUiLink;
EventLink gEventLink;
DrawLink gDrawLink;

// Entries reported once each; a handful of names at most. Slots are filled once under the lock
// and read without it, so that a frame's repeated asks cost no lock.
constexpr uint32_t kReportedCapacity = 16;
// Holds the pointers, not copies of the text, so a reported name must stay valid for the rest of
// the run, as a string literal does.
std::atomic<const char*> gReported[kReportedCapacity] = {};
plat::Mutex gReportedLock;

bool WasReported(const char* entry) {
  for (const std::atomic<const char*>& slot : gReported) {
    const char* reported = slot.load(std::memory_order_acquire);
    // Slots fill from the front and are not emptied again, so the first null ends the list.
    if (reported == nullptr) return false;
    if (std::strcmp(reported, entry) == 0) return true;
  }
  return false;
}

}  // namespace

void InstallScriptLink(const ScriptLink* link) { gScriptLink = link != nullptr ? *link : ScriptLink{}; }

void InstallFieldLink(const FieldLink* link) { gFieldLink = link != nullptr ? *link : FieldLink{}; }

void InstallGameLink(const GameLink* link) { gGameLink = link != nullptr ? *link : GameLink{}; }

void InstallUiLink(const UiLink* link) { gUiLink = link != nullptr ? *link : UiLink{}; }

const ScriptLink& GetScriptLink() { return gScriptLink; }

const FieldLink& GetFieldLink() { return gFieldLink; }

const GameLink& GetGameLink() { return gGameLink; }

const UiLink& GetUiLink() { return gUiLink; }

void InstallEventLink(const EventLink* link) { gEventLink = link != nullptr ? *link : EventLink{}; }

const EventLink& GetEventLink() { return gEventLink; }

void InstallDrawLink(const DrawLink* link) { gDrawLink = link != nullptr ? *link : DrawLink{}; }

const DrawLink& GetDrawLink() { return gDrawLink; }

void ReportMissingLink(const char* entry) {
  if (WasReported(entry)) return;
  {
    plat::ScopedLock lock(gReportedLock);
    for (std::atomic<const char*>& slot : gReported) {
      const char* reported = slot.load(std::memory_order_relaxed);
      // Checked again under the lock, because another thread may have stored the same name after
      // the first check.
      if (reported != nullptr && std::strcmp(reported, entry) == 0) return;
      if (reported == nullptr) {
        slot.store(entry, std::memory_order_release);
        break;
      }
    }
  }
  VRX_LOG(3, kMessageMissingLink, entry);
}

CharaListLock::CharaListLock() {
  // Needs both entries, so that a lock is not taken without a way to release it.
  if (gFieldLink.lockCharaList == nullptr || gFieldLink.unlockCharaList == nullptr) return;
  gFieldLink.lockCharaList();
  held_ = true;
}

CharaListLock::~CharaListLock() {
  if (held_ && gFieldLink.unlockCharaList != nullptr) gFieldLink.unlockCharaList();
}

CharaListTryLock::CharaListTryLock() {
  if (gFieldLink.tryLockCharaList == nullptr || gFieldLink.unlockCharaList == nullptr) return;
  // A missing link and a lock held by another thread both leave held_ false.
  held_ = gFieldLink.tryLockCharaList();
}

CharaListTryLock::~CharaListTryLock() {
  if (held_ && gFieldLink.unlockCharaList != nullptr) gFieldLink.unlockCharaList();
}

}  // namespace tenvo::chara
