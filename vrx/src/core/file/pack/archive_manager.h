// The archive facade: one singleton owning the platform's archive service implementation, which
// framework start-up initialises and shut-down finalises. Archive contents themselves come from
// the pack files on this system.
#pragma once

#include "core/app/vrx_platform_facade.h"

namespace vrx {

class ArchiveManagerImpl {
 public:
  ArchiveManagerImpl() = default;
  ArchiveManagerImpl(const ArchiveManagerImpl&) = delete;
  ArchiveManagerImpl& operator=(const ArchiveManagerImpl&) = delete;
  virtual ~ArchiveManagerImpl() = default;

  virtual bool Initialize() = 0;
  virtual void Finalize() = 0;
  virtual bool IsReady() = 0;
  virtual void Refresh() = 0;
};

class ArchiveManager : public PlatformFacade<ArchiveManager, ArchiveManagerImpl> {
 public:
  using PlatformFacade::PlatformFacade;
};

// The implementation of this platform, over the headless archive service.
class ArchiveManagerImplWin32 : public ArchiveManagerImpl {
 public:
  bool Initialize() override;
  void Finalize() override;
  bool IsReady() override;
  void Refresh() override;
};

}  // namespace vrx
