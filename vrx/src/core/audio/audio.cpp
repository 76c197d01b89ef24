#include "core/audio/audio.h"

namespace vrx::audio {

Audio::~Audio() { DestroyImpl(); }

void Audio::DestroyImpl() {
  if (impl_ == nullptr) return;
  impl_->Finalize();
  delete impl_;
  impl_ = nullptr;
}

}  // namespace vrx::audio
