// The package facade: one singleton owning the platform's package (installable content) service
// implementation. Framework start-up initialises it, the frame tick updates it, the save flow
// waits while it is busy, and shut-down finalises it.
#pragma once

#include <cstdint>

#include "core/app/vrx_platform_facade.h"

namespace vrx {

class PackageInstallerImpl {
 public:
  PackageInstallerImpl() = default;
  PackageInstallerImpl(const PackageInstallerImpl&) = delete;
  PackageInstallerImpl& operator=(const PackageInstallerImpl&) = delete;
  virtual ~PackageInstallerImpl() = default;

  virtual bool Initialize() = 0;
  virtual void Finalize() = 0;
  virtual void Update(float seconds) = 0;
  virtual bool IsReady() = 0;
  virtual bool IsInstalling() = 0;
  virtual void Refresh() = 0;
  // True while the service is still working; the words are the platform's own.
  virtual bool IsBusy(uint32_t first, uint32_t second, uint32_t third) = 0;
};

class PackageInstaller : public PlatformFacade<PackageInstaller, PackageInstallerImpl> {
 public:
  using PlatformFacade::PlatformFacade;
};

// The implementation of this platform, over the headless package service.
class PackageInstallerImplWin32 : public PackageInstallerImpl {
 public:
  bool Initialize() override;
  void Finalize() override;
  void Update(float seconds) override;
  bool IsReady() override;
  bool IsInstalling() override;
  void Refresh() override;
  bool IsBusy(uint32_t first, uint32_t second, uint32_t third) override;
};

}  // namespace vrx
