// Path rules: code opens language-neutral engine paths, and these rules rewrite them to the
// files of the chosen language or platform before a read open looks for them. Single-file rules
// are found by the name hash of the path; directory rules (sources ending in '/') replace a
// leading folder. Also holds the language codes and each language's fallback. The rules reach
// every open through the FilePathResolver it publishes, so the file streams below it never name
// the manager that reads its rule lists through them.
#pragma once

#include <cstdint>

#include "core/file/stream/file_allocated.h"
#include "core/file/path/file_path_resolver.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"
#include "platform/plat_sync.h"

namespace vrx {

// The language numbers used throughout the system are indices into this table.
inline constexpr int32_t kLanguageCount = 8;
inline constexpr const char* kLanguageCodes[kLanguageCount] = {"jp", "en", "de", "fr",
                                                               "es", "tw", "cn", "ko"};

// The folder asset paths start in, and the path of its configuration file (a format over the folder).
inline constexpr const char* kAssetFolder = "asset";
inline constexpr const char* kAssetConfigFormat = "%s\\asset_config.json";

class FilePathManager : public Singleton<FilePathManager>, public FilePathResolver {
 public:
  static constexpr uint32_t kPathCapacity = kFilePathCapacity;

  struct ReplacePathInfo : FileAllocated {
    StaticString<128> src;
    StaticString<128> dst;
    uint32_t srcHash = 0;    // name hash of src
    uint16_t attribute = 0;  // handed to the opener by Resolve
    int32_t key = 0;         // group, for removal by group
    uint32_t flags = 0;      // kReplaceFlagResult2
  };

  // Rules made without the manager's lock and installed in one step (ReplaceGroup, or the add
  // operations): a language change reads its list file, through the packs, before it takes the
  // lock, so that no pack is read while the rules are held. Deletes what was never installed.
  class RuleSet {
   public:
    RuleSet() = default;
    ~RuleSet();
    RuleSet(const RuleSet&) = delete;
    RuleSet& operator=(const RuleSet&) = delete;

    // A rule as AddReplacePathInfo makes it; false (logged) for a source or target too long.
    bool Add(const char* src, const char* dst, uint16_t attribute, int32_t key, uint32_t flags);
    // The rules "multilang_resource_list.json" lists for `language` on this platform, with group
    // 1, all single-file rules; false (logged) when the list cannot be read.
    bool AddMultilangResourceList(int32_t language, uint16_t attribute);

   private:
    friend class FilePathManager;
    Array<ReplacePathInfo*> files_;
    Array<ReplacePathInfo*> dirs_;
  };

  // Rule flag: Resolve answers 2 instead of 0 when this rule applied last.
  static constexpr uint32_t kReplaceFlagResult2 = 1;
  // Group key that RemoveReplacePathInfoByKey takes as "every rule"; list rules get group 1.
  static constexpr int32_t kKeyAll = -1;
  static constexpr int32_t kKeyMultilang = 1;

  FilePathManager() = default;
  ~FilePathManager() override;
  FilePathManager(const FilePathManager&) = delete;
  FilePathManager& operator=(const FilePathManager&) = delete;

  // Publishes the manager (or null) both as the singleton and as the rules every open passes
  // through.
  static void SetInstance(FilePathManager* manager) {
    Singleton<FilePathManager>::SetInstance(manager);
    SetFilePathResolver(manager);
  }

  // Reads the fallback of each language from "asset/asset_config.json"; a missing or broken
  // file leaves every fallback at 0. Always true.
  bool Initialize();
  // The language `language` falls back to, or -1 for a number outside the table.
  int32_t GetFallbackLanguage(int32_t language) const;

  // Adds a rule; a source ending in '/' makes a directory rule. Refused (false, logged with
  // "StaticString length over!!") when src or dst is longer than a rule holds.
  bool AddReplacePathInfo(const char* src, const char* dst, uint16_t attribute, int32_t key,
                          uint32_t flags);
  // Adds, with group 1, the rules that "multilang_resource_list.json" lists for `language` on
  // this platform. False (logged) when the list cannot be read.
  bool AddReplacePathInfoByMultilangResourceList(int32_t language, uint16_t attribute);
  void RemoveReplacePathInfo(const char* src);
  void RemoveReplacePathInfoByKey(int32_t key);
  // Under the lock: removes every rule of group `key` (kKeyAll: every rule) and installs `rules`,
  // which is left empty. Opens on other threads see the old rules or the new ones, never a mix.
  void ReplaceGroup(int32_t key, RuleSet& rules);
  // The file rule for exactly `path`, or null. Callers may change its dst, attribute, key and
  // flags in place while holding GetLock().
  ReplacePathInfo* FindReplacePathInfo(const char* path);

  // Writes the path after the rules to `out` ('\' turned into '/' first when `convert` is set):
  // a file rule for the exact path applies first, then the first-added directory rule whose
  // source is a proper prefix. Returns 1 when no rule applied (out is the path itself), 0 when
  // one did, 2 when the last one applied has kReplaceFlagResult2. A path that does not fit
  // `out` logs "StaticString length over!!" and returns -1, so that no cut path is ever opened.
  // The attribute word of an applied rule goes to `attribute`.
  int32_t Resolve(StaticString<kPathCapacity>& out, uint16_t& attribute, const char* path,
                  bool convert) override;

  plat::RecursiveMutex& GetLock() { return lock_; }

  // For tests: the rules in their list order.
  const Array<ReplacePathInfo*>& GetFileRules() const { return files_; }
  const Array<ReplacePathInfo*>& GetDirectoryRules() const { return dirs_; }

 private:
  ReplacePathInfo* FindLocked(const char* path, uint32_t hash) const;
  void RemoveGroupLocked(int32_t key);
  // Moves the set's rules to the lists; the caller holds the lock.
  void InstallLocked(RuleSet& rules);
  void SortFiles();
  static bool IsDirectory(const char* path);

  Array<ReplacePathInfo*> files_;  // sorted by srcHash, ascending
  Array<ReplacePathInfo*> dirs_;   // in the order they were added
  int32_t fallback_[kLanguageCount] = {};
  mutable plat::RecursiveMutex lock_;
};

}  // namespace vrx
