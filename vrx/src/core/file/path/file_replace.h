// Whole-file replacement for the documents the program saves, and the messages for files the
// platform refuses to open or replace (a folder, FIFO, socket or device where a file should
// be; a read-only file that a save would replace), so that both name the path alike.
#pragma once

#include <cstdint>

#include "platform/plat_file.h"

namespace vrx {

// Logs at level 3, with the path, why the platform refused it: "Not a regular file(%s)" or
// "Read-only file left as it is(%s)". Other failures are left to the caller's own message.
void LogFileRefusal(plat::FileError error, const char* path);

// Replaces the file at `path` with `size` bytes of `data` through plat::WriteFileAtomically
// (links followed, permissions kept, stale temporaries removed); the old file stays whole
// whenever this fails. 0 on success, 1 on failure, refusals logged.
int32_t ReplaceFile(const char* path, const void* data, uint64_t size);

}  // namespace vrx
