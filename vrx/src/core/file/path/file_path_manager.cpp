/*
 * Builds path rules from calls and from a JSON list, keeps them in two lists and rewrites paths by
 * them. A new rule is first made in a RuleSet without the lock; InstallLocked then moves it over
 * and sorts the file rules again, because FindLocked bisects them by hash. Resolve takes the same
 * lock and applies at most one file rule, then at most one directory rule. The lists own their
 * rules through raw pointers, so a removal must both erase the slot and delete the rule.
 */
#include "core/file/path/file_path_manager.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/file/stream/file_stream.h"
#include "core/file/json/json_impl_binary.h"
#include "core/text/vrx_hash.h"
#include "core/templates/vrx_sorted.h"

namespace vrx {
namespace {

constexpr const char* kMultilangListName = "multilang_resource_list.json";
// The platform number of this system in the replacement list.
constexpr int32_t kThisPlatform = 0;
constexpr uint32_t kRuleTextCapacity = 128;

using Lock = plat::ScopedLock<plat::RecursiveMutex>;

// Gives the index in kLanguageCodes, so "en" gives 1. A null or unknown code gives -1; the
// comparison is case-sensitive.
int32_t FindLanguage(const char* code) {
  if (code == nullptr) return -1;
  for (int32_t i = 0; i < kLanguageCount; ++i) {
    if (std::strcmp(kLanguageCodes[i], code) == 0) return i;
  }
  return -1;
}

// At most 127 characters pass, one fewer than the 128 that src and dst are declared with.
bool FitsRule(const char* text) { return std::strlen(text) < kRuleTextCapacity; }

const char* MemberString(const JSONImpl& document, const JSON& object, const char* key) {
  return document.GetString(document.Find(object, key));
}

}  // namespace

FilePathManager::~FilePathManager() { RemoveReplacePathInfoByKey(kKeyAll); }

bool FilePathManager::IsDirectory(const char* path) {
  // The length test keeps an empty path from reading the character before its start. Only '/'
  // counts, so "face/" is a directory and "face\" is not.
  const size_t length = std::strlen(path);
  return length > 0 && path[length - 1] == '/';
}

bool FilePathManager::Initialize() {
  StaticString<64> path;
  path.Format(kAssetConfigFormat, kAssetFolder);
  JSONImpl* document = new JSONImplBinary;
  if (document != nullptr && document->Load(path.CStr(), kFileOpenUsePacks) == 0) {
    const JSON languages = document->Find("Language");
    const uint32_t count = languages.IsValid() ? document->GetCount(languages) : 0;
    // Taken only after the load: the file may come out of a pack, and no pack may be read while
    // the rules are held.
    Lock lock(lock_);
    for (uint32_t i = 0; i < count; ++i) {
      const JSON entry = document->GetElement(languages, i);
      const int32_t language = FindLanguage(MemberString(*document, entry, "code"));
      const int32_t fallback = FindLanguage(MemberString(*document, entry, "fallback_code"));
      if (language >= 0 && fallback >= 0) fallback_[language] = fallback;
    }
  }
  DestroyJSON(document);
  return true;
}

int32_t FilePathManager::GetFallbackLanguage(int32_t language) const {
  if (language < 0 || language >= kLanguageCount) return -1;
  Lock lock(lock_);
  return fallback_[language];
}

// InstallLocked empties the lists it takes from, so only rules that were never installed are left
// to delete here.
FilePathManager::RuleSet::~RuleSet() {
  for (Array<ReplacePathInfo*>* list : {&files_, &dirs_}) {
    for (ReplacePathInfo* rule : *list) delete rule;
    list->Clear();
  }
}

bool FilePathManager::RuleSet::Add(const char* src, const char* dst, uint16_t attribute, int32_t key,
                                   uint32_t flags) {
  if (src == nullptr || dst == nullptr) return false;
  if (!FitsRule(src) || !FitsRule(dst)) {
    VRX_LOG(3, "StaticString length over!!\n");
    return false;
  }
  auto* rule = new ReplacePathInfo;
  if (rule == nullptr) return false;
  rule->src = src;
  rule->dst = dst;
  rule->srcHash = ComputeNameHash(src);
  rule->attribute = attribute;
  rule->key = key;
  rule->flags = flags;
  Array<ReplacePathInfo*>& list = IsDirectory(src) ? dirs_ : files_;
  const uint64_t count = list.GetCount();
  // An answer equal to the old count means the list did not grow; it then does not own the rule,
  // which must be deleted here.
  if (list.PushBack(rule) == count) {
    delete rule;
    return false;
  }
  return true;
}

bool FilePathManager::RuleSet::AddMultilangResourceList(int32_t language, uint16_t attribute) {
  JSONImpl* document = new JSONImplBinary;
  if (document == nullptr || document->Load(kMultilangListName, kFileOpenUsePacks) != 0) {
    DestroyJSON(document);
    VRX_LOG(3, "AddReplacePathInfoByMultilangResourceList(%s) failed",
            kMultilangListName);
    return false;
  }
  const JSON list = document->Find("ReplaceList");
  const uint32_t count = list.IsValid() ? document->GetCount(list) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    const JSON entry = document->GetElement(list, i);
    // An entry without a platform reads as -1, which is not kThisPlatform, so it is skipped.
    if (JSON::GetInt(entry, "language", -1) != language ||
        JSON::GetInt(entry, "platform", -1) != kThisPlatform) {
      continue;
    }
    const JSON paths = document->Find(entry, "PathInfo");
    const uint32_t pathCount = paths.IsValid() ? document->GetCount(paths) : 0;
    for (uint32_t j = 0; j < pathCount; ++j) {
      const JSON info = document->GetElement(paths, j);
      const char* src = MemberString(*document, info, "src_path");
      const char* dst = MemberString(*document, info, "dst_path");
      // The target comes from data and becomes a path to open, so it must stay relative and free
      // of ".." parts; the source is only compared with requested paths. A refused pair is skipped
      // and the rest of the list still loads.
      if (src == nullptr || dst == nullptr || !CheckDataPath(dst)) continue;
      if (!FitsRule(src) || !FitsRule(dst)) {
        VRX_LOG(3, "StaticString length over!!\n");
        continue;
      }
      // The list's own hash is only a copy: a wrong one would hide the rule from every lookup.
      const uint32_t hash = ComputeNameHash(src);
      const JSON stored = document->Find(info, "src_hash");
      if (stored.IsValid() && static_cast<uint32_t>(document->GetInt(stored)) != hash) {
        VRX_LOG(2, "src_hash mismatch(%s)", src);
      }
      // The flags stay 0, so Resolve answers 0 when a list rule is the last to apply.
      auto* rule = new ReplacePathInfo;
      if (rule == nullptr) continue;
      rule->src = src;
      rule->dst = dst;
      rule->srcHash = hash;
      rule->attribute = attribute;
      rule->key = kKeyMultilang;
      const uint64_t before = files_.GetCount();
      if (files_.PushBack(rule) == before) delete rule;
    }
  }
  DestroyJSON(document);
  return true;
}

bool FilePathManager::AddReplacePathInfo(const char* src, const char* dst, uint16_t attribute,
                                         int32_t key, uint32_t flags) {
  RuleSet rules;
  if (!rules.Add(src, dst, attribute, key, flags)) return false;
  Lock lock(lock_);
  InstallLocked(rules);
  return true;
}

bool FilePathManager::AddReplacePathInfoByMultilangResourceList(int32_t language,
                                                                uint16_t attribute) {
  RuleSet rules;
  if (!rules.AddMultilangResourceList(language, attribute)) return false;
  Lock lock(lock_);
  InstallLocked(rules);
  return true;
}

// The new rules keep their own keys, which are not compared with `key`; a rule with another key
// would survive the next replacement of this group.
void FilePathManager::ReplaceGroup(int32_t key, RuleSet& rules) {
  Lock lock(lock_);
  RemoveGroupLocked(key);
  InstallLocked(rules);
}

void FilePathManager::InstallLocked(RuleSet& rules) {
  for (auto [from, to] : {std::pair{&rules.files_, &files_}, std::pair{&rules.dirs_, &dirs_}}) {
    for (ReplacePathInfo* rule : *from) {
      const uint64_t count = to->GetCount();
      if (to->PushBack(rule) == count) delete rule;
    }
    // The rules now belong to the manager or are deleted, so the set must forget them or its
    // destructor would delete them a second time.
    from->Clear();
  }
  // Sorted whatever order the rules came in (a list file's own among them), so that every rule
  // can be found.
  SortFiles();
}

// The sort is stable, so of two rules for the same source the one added first stays in front and
// is the one FindLocked returns. The caller holds the lock.
void FilePathManager::SortFiles() {
  std::stable_sort(files_.begin(), files_.end(),
                   [](const ReplacePathInfo* a, const ReplacePathInfo* b) {
                     return a->srcHash < b->srcHash;
                   });
}

// Removes only the first rule for `src`. If the same source was added twice, the second rule takes
// effect from then on.
void FilePathManager::RemoveReplacePathInfo(const char* src) {
  if (src == nullptr) return;
  Lock lock(lock_);
  Array<ReplacePathInfo*>& list = IsDirectory(src) ? dirs_ : files_;
  ReplacePathInfo* found = nullptr;
  for (ReplacePathInfo* rule : list) {
    if (std::strcmp(rule->src.CStr(), src) == 0) {
      found = rule;
      break;
    }
  }
  if (found == nullptr) return;
  for (uint64_t i = list.GetCount(); i-- > 0;) {
    if (list[i] == found) list.Erase(&list[i]);
  }
  delete found;
}

void FilePathManager::RemoveReplacePathInfoByKey(int32_t key) {
  Lock lock(lock_);
  RemoveGroupLocked(key);
}

void FilePathManager::RemoveGroupLocked(int32_t key) {
  for (Array<ReplacePathInfo*>* list : {&files_, &dirs_}) {
    // Counting down means that closing the gap after an Erase moves only slots already visited, so
    // no rule is skipped. The remaining file rules keep their order and need no new sort.
    for (uint64_t i = list->GetCount(); i-- > 0;) {
      ReplacePathInfo* rule = (*list)[i];
      if (key != kKeyAll && rule->key != key) continue;
      list->Erase(&(*list)[i]);
      delete rule;
    }
    if (key == kKeyAll) list->Clear();
  }
}

// The lock is released on return, so the pointer is only good while the caller holds GetLock()
// around the call and its use; the recursive mutex allows that nesting.
FilePathManager::ReplacePathInfo* FilePathManager::FindReplacePathInfo(const char* path) {
  if (path == nullptr) return nullptr;
  Lock lock(lock_);
  return FindLocked(path, ComputeNameHash(path));
}

// Bisects to the first rule with this hash, then compares the text of each rule sharing it, since
// different paths can have equal hashes. It relies on the sorted order, so a listed rule's srcHash
// must not change in place.
FilePathManager::ReplacePathInfo* FilePathManager::FindLocked(const char* path,
                                                               uint32_t hash) const {
  uint64_t lo =
      LowerBound(files_.GetCount(), [&](uint64_t i) { return files_[i]->srcHash < hash; });
  for (; lo < files_.GetCount() && files_[lo]->srcHash == hash; ++lo) {
    if (std::strcmp(files_[lo]->src.CStr(), path) == 0) return files_[lo];
  }
  return nullptr;
}

// With a file rule "a/x.bin" to "b/x.bin" and a directory rule "b/" to "c/", the path "a/x.bin"
// comes out as "c/x.bin", with the directory rule's attribute and result. When no rule applies,
// `attribute` keeps the caller's value.
int32_t FilePathManager::Resolve(StaticString<kPathCapacity>& out, uint16_t& attribute,
                                 const char* path, bool convert) {
  out = "";
  if (path == nullptr) return 1;
  StaticString<kPathCapacity> work;
  if (!convert) {
    if (!work.Append(path)) return -1;
  } else {
    for (const char* p = path; *p != '\0'; ++p) {
      if (!work.Append(*p == '\\' ? '/' : *p)) return -1;
    }
  }

  Lock lock(lock_);
  int32_t result = 1;
  if (const ReplacePathInfo* rule = FindLocked(work.CStr(), ComputeNameHash(work.CStr()))) {
    out = rule->dst.CStr();
    attribute = rule->attribute;
    result = (rule->flags & kReplaceFlagResult2) != 0 ? 2 : 0;
    work = out.CStr();
  }
  // A file rule's target may itself lie below a directory rule, which then applies as well.
  for (const ReplacePathInfo* rule : dirs_) {
    const uint32_t length = rule->src.GetLength();
    // The source must be shorter than the path, so a rule for "b/" does not apply to "b/" itself.
    if (length >= work.GetLength() || std::strncmp(work.CStr(), rule->src.CStr(), length) != 0) {
      continue;
    }
    out = rule->dst.CStr();
    // Swapping the prefix can lengthen a path that fitted before, so the result is checked again
    // and cleared on failure.
    if (!out.Append(work.CStr() + length)) {
      out = "";
      return -1;
    }
    attribute = rule->attribute;
    result = (rule->flags & kReplaceFlagResult2) != 0 ? 2 : 0;
    // Directory rules do not chain: the target is not matched against the remaining ones.
    break;
  }
  if (result == 1) out = work.CStr();
  return result;
}

}  // namespace vrx
