/*
 * Prepares a requested path for opening and passes it through the one published resolver, which is
 * held by a plain pointer and not owned here.
 */
#include "core/file/path/file_path_resolver.h"

namespace vrx {
namespace {

FilePathResolver* g_resolver = nullptr;

}  // namespace

FilePathResolver* GetFilePathResolver() { return g_resolver; }

void SetFilePathResolver(FilePathResolver* resolver) { g_resolver = resolver; }

// Appends to `work`, so the caller passes it empty.
bool BuildOpenPath(const char* path, bool raw, bool resolve, uint16_t* attribute,
                   StaticString<kFilePathCapacity>* work) {
  if (raw) return work->Append(path);
  for (const char* p = path; *p != '\0'; ++p) {
    if (!work->Append(*p == '\\' ? '/' : *p)) return false;
  }
  if (!resolve || g_resolver == nullptr) return true;
  StaticString<kFilePathCapacity> resolved;
  // Only a negative answer fails; 0, 1 and 2 all leave a usable path.
  if (g_resolver->Resolve(resolved, *attribute, work->CStr(), false) < 0) return false;
  *work = resolved;
  return true;
}

}  // namespace vrx
