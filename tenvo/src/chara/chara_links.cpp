/*
 * Keeps one copied record per neighbour, so an installer's own record need not outlive the call,
 * and installing null puts back an empty one. CharaListLock reads the field record at both ends of
 * its scope. Missing entries are reported through a small locked table that remembers names
 * already logged.
 */
#include "chara/chara_links.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "platform/plat_sync.h"

namespace tenvo::chara {
namespace {

ScriptLink gScriptLink;
FieldLink gFieldLink;

// Entries reported once each; a handful of names at most.
constexpr uint32_t kReportedCapacity = 16;
const char* gReported[kReportedCapacity] = {};
plat::Mutex gReportedLock;

}  // namespace

void InstallScriptLink(const ScriptLink* link) { gScriptLink = link != nullptr ? *link : ScriptLink{}; }

void InstallFieldLink(const FieldLink* link) { gFieldLink = link != nullptr ? *link : FieldLink{}; }

const ScriptLink& GetScriptLink() { return gScriptLink; }

const FieldLink& GetFieldLink() { return gFieldLink; }

void ReportMissingLink(const char* entry) {
  {
    plat::ScopedLock lock(gReportedLock);
    for (const char*& reported : gReported) {
      if (reported != nullptr && std::strcmp(reported, entry) == 0) return;
      if (reported == nullptr) {
        // The pointer is kept, not the text, so entry must stay valid for good, as a literal does.
        reported = entry;
        break;
      }
    }
  }
  VRX_LOG(3, kMessageMissingLink, entry);
}

CharaListLock::CharaListLock() {
  if (gFieldLink.lockCharaList == nullptr || gFieldLink.unlockCharaList == nullptr) return;
  gFieldLink.lockCharaList();
  held_ = true;
}

CharaListLock::~CharaListLock() {
  if (held_ && gFieldLink.unlockCharaList != nullptr) gFieldLink.unlockCharaList();
}

}  // namespace tenvo::chara
