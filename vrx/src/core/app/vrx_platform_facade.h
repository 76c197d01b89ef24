// Base of the platform facades (trophies, users, activities): a singleton that owns one platform
// implementation, which the framework initialises, updates every frame and finalises through the
// facade.
#pragma once

#include "core/templates/vrx_singleton.h"

namespace vrx {

// What the framework asks of every platform implementation.
class PlatformImpl {
 public:
  PlatformImpl() = default;
  PlatformImpl(const PlatformImpl&) = delete;
  PlatformImpl& operator=(const PlatformImpl&) = delete;
  virtual ~PlatformImpl() = default;

  virtual bool Initialize() = 0;
  virtual void Finalize() = 0;
  virtual void Update(float dt) = 0;
};

template <typename Self, typename Impl>
class PlatformFacade : public Singleton<Self> {
 public:
  // Takes ownership of `impl` (allocated with new).
  explicit PlatformFacade(Impl* impl) : impl_(impl) {}
  PlatformFacade(const PlatformFacade&) = delete;
  PlatformFacade& operator=(const PlatformFacade&) = delete;
  ~PlatformFacade() override { DestroyImpl(); }

  Impl* GetImpl() const { return impl_; }

  // Finalizes and destroys the implementation, if any; the facade stays.
  void DestroyImpl() {
    if (impl_ == nullptr) return;
    impl_->Finalize();
    delete impl_;
    impl_ = nullptr;
  }

 private:
  Impl* impl_;
};

}  // namespace vrx
