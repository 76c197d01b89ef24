// Why a data file could not be used, for the messages that name it: what is at the path, asked
// after an open or a read of the file failed.
#pragma once

namespace vrx {

// "absent": nothing at the path; "refused": something other than a regular file (a folder, a
// pipe, a device); "empty": a file of no bytes; "unreadable": a file with bytes that could not
// be opened or read.
const char* DescribeFileFailure(const char* path);

}  // namespace vrx
