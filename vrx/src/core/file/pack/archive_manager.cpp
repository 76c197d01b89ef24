/*
 * Forwards each call straight to the plat::archive functions; no state is kept here, so readiness
 * is whatever that service reports.
 */
#include "core/file/pack/archive_manager.h"

#include "platform/content/plat_archive.h"

namespace vrx {

bool ArchiveManagerImplWin32::Initialize() { return plat::archive::Initialize(); }

void ArchiveManagerImplWin32::Finalize() { plat::archive::Finalize(); }

bool ArchiveManagerImplWin32::IsReady() { return plat::archive::IsReady(); }

void ArchiveManagerImplWin32::Refresh() { plat::archive::Refresh(); }

}  // namespace vrx
