#include "core/resource/resource_file_reason.h"

#include "platform/plat_file.h"
#include "platform/plat_folder.h"

namespace vrx {

const char* DescribeFileFailure(const char* path) {
  if (path == nullptr || !plat::PathExists(path)) return "absent";
  // Checked before any open: opening a pipe for reading would wait for a writer.
  if (!plat::IsFile(path)) return "refused";
  plat::File file;
  if (!file.OpenRead(path)) return "unreadable";
  return file.GetSize() == 0 ? "empty" : "unreadable";
}

}  // namespace vrx
