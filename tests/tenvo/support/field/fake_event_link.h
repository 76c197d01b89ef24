// An event the UI and field tests set by hand behind the event link: its kind, the fast-forward
// pulse, the message log it has open or may open, whether it holds the sound paused itself,
// whether its inputs are let in and how often its made charas were destroyed. Installed for the
// lifetime of the object.
#pragma once

#include <cstdint>

#include "scenario/scenario_event_kind_link.h"

namespace test {

class FakeEventLink {
 public:
  FakeEventLink();
  ~FakeEventLink() { tenvo::eventlink::Uninstall(this); }
  FakeEventLink(const FakeEventLink&) = delete;
  FakeEventLink& operator=(const FakeEventLink&) = delete;

  uint32_t kind = 0;
  bool skipPulse = false;
  bool messageLogOpen = false;
  bool messageLogAvailable = false;
  bool logSoundPaused = false;
  bool inputReleased = false;
  // How often the charas made for the event were asked to go.
  int createdCharasDestroyed = 0;
};

inline const FakeEventLink& FakeEventOf(const void* manager) { return *static_cast<const FakeEventLink*>(manager); }

inline constexpr tenvo::eventlink::Hooks kFakeEventHooks = {
    .kind = [](const void* manager) { return FakeEventOf(manager).kind; },
    .logSoundPaused = [](const void* manager) { return FakeEventOf(manager).logSoundPaused; },
    .skipPulse = [](const void* manager) { return FakeEventOf(manager).skipPulse; },
    .messageLogOpen = [](const void* manager) { return FakeEventOf(manager).messageLogOpen; },
    .messageLogAvailable = [](const void* manager) { return FakeEventOf(manager).messageLogAvailable; },
    .inputReleased = [](const void* manager) { return FakeEventOf(manager).inputReleased; },
    .destroyCreatedCharas = [](void* manager) { ++static_cast<FakeEventLink*>(manager)->createdCharasDestroyed; },
};

inline FakeEventLink::FakeEventLink() { tenvo::eventlink::Install(this, &kFakeEventHooks); }

}  // namespace test
