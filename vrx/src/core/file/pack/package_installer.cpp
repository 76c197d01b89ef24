/*
 * Forwards each call of the package interface unchanged to the platform's package service. The
 * class keeps no state of its own, so what Update advances and what the queries answer lives
 * entirely in that service.
 */
#include "core/file/pack/package_installer.h"

#include "platform/content/plat_package.h"

namespace vrx {

bool PackageInstallerImplWin32::Initialize() { return plat::package::Initialize(); }

void PackageInstallerImplWin32::Finalize() { plat::package::Finalize(); }

void PackageInstallerImplWin32::Update(float seconds) { plat::package::Update(seconds); }

bool PackageInstallerImplWin32::IsReady() { return plat::package::IsReady(); }

bool PackageInstallerImplWin32::IsInstalling() { return plat::package::IsInstalling(); }

void PackageInstallerImplWin32::Refresh() { plat::package::Refresh(); }

bool PackageInstallerImplWin32::IsBusy(uint32_t first, uint32_t second, uint32_t third) {
  return plat::package::IsBusy(first, second, third);
}

}  // namespace vrx
