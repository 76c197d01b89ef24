/*
 * Forwards calls from lower modules to the one installed event manager through a table of function
 * pointers. Install stores the manager and the table as bare pointers, and the calls hand that
 * manager back to the matching hook as its first argument. A missing manager, table or hook gives
 * a neutral answer instead of a call, so callers need no check of their own.
 */
#include "scenario/scenario_event_kind_link.h"

namespace tenvo::eventlink {
namespace {

void* gManager = nullptr;
const Hooks* gHooks = nullptr;

}  // namespace

// The table is kept by address and not copied, so hooks changed in it later take effect at the
// next call.
void Install(void* manager, const Hooks* hooks) {
  gManager = manager;
  gHooks = hooks;
}

void Uninstall(const void* manager) {
  // A manager that is no longer the installed one must not remove its successor: if B was
  // installed over A, A's later Uninstall leaves B in place.
  if (manager != gManager) return;
  gManager = nullptr;
  gHooks = nullptr;
}

uint32_t CurrentKind() {
  // The hook itself is tested as well as the manager, because the members of Hooks default to null
  // and a table may fill in just some of them.
  return gManager != nullptr && gHooks != nullptr && gHooks->kind != nullptr ? gHooks->kind(gManager) : 0;
}

void ComputeSpeakerOrder() {
  if (gManager != nullptr && gHooks != nullptr && gHooks->computeSpeakerOrder != nullptr) {
    gHooks->computeSpeakerOrder(gManager);
  }
}

void AddCreatedChara(chara::Actor* chara) {
  if (gManager != nullptr && gHooks != nullptr && gHooks->addCreatedChara != nullptr) {
    // The chara pointer is passed on as given; a null one is not filtered out here.
    gHooks->addCreatedChara(gManager, chara);
  }
}

void DestroyCreatedCharas() {
  if (gManager != nullptr && gHooks != nullptr && gHooks->destroyCreatedCharas != nullptr) {
    gHooks->destroyCreatedCharas(gManager);
  }
}

int32_t CurrentEventId() {
  return gManager != nullptr && gHooks != nullptr && gHooks->eventId != nullptr ? gHooks->eventId(gManager) : 0;
}

void Update(float dt) {
  if (gManager != nullptr && gHooks != nullptr && gHooks->update != nullptr) gHooks->update(gManager, dt);
}

bool IsCreationAllowed(uint32_t mask) {
  // The neutral answer here is true, unlike the other yes-or-no calls: with no event to object,
  // the field must still be able to create its charas.
  if (gManager == nullptr || gHooks == nullptr || gHooks->creationAllowed == nullptr) return true;
  return gHooks->creationAllowed(gManager, mask);
}

bool IsNpcInPlace() {
  return gManager != nullptr && gHooks != nullptr && gHooks->npcInPlace != nullptr && gHooks->npcInPlace(gManager);
}

bool CurrentFlag() {
  return gManager != nullptr && gHooks != nullptr && gHooks->flag != nullptr && gHooks->flag(gManager);
}

void OnMapChanged(bool plainChange) {
  if (gManager != nullptr && gHooks != nullptr && gHooks->mapChanged != nullptr) {
    gHooks->mapChanged(gManager, plainChange);
  }
}

bool IsEventPending() {
  return gManager != nullptr && gHooks != nullptr && gHooks->eventPending != nullptr && gHooks->eventPending(gManager);
}

bool IsChainSkipping() {
  return gManager != nullptr && gHooks != nullptr && gHooks->chainSkipping != nullptr &&
         gHooks->chainSkipping(gManager);
}

bool IsLogSoundPaused() {
  return gManager != nullptr && gHooks != nullptr && gHooks->logSoundPaused != nullptr &&
         gHooks->logSoundPaused(gManager);
}

bool IsEventRunning() {
  // The kind is asked first and settles the answer when it is not 0. The story hook covers a story
  // event under way while the current kind reads 0.
  if (CurrentKind() != 0) return true;
  return gManager != nullptr && gHooks != nullptr && gHooks->storyActive != nullptr && gHooks->storyActive(gManager);
}

void PrepareMapEvents() {
  if (gManager != nullptr && gHooks != nullptr && gHooks->prepareMapEvents != nullptr) {
    gHooks->prepareMapEvents(gManager);
  }
}

void RefreshMapEvents() {
  if (gManager != nullptr && gHooks != nullptr && gHooks->refreshMapEvents != nullptr) {
    gHooks->refreshMapEvents(gManager);
  }
}

namespace {

// Takes a pointer to a member of Hooks, so one body does the null checks for the hooks that share
// this signature. The member is looked up in the installed table at the time of the call.
bool Ask(bool (*Hooks::*hook)(const void*)) {
  return gManager != nullptr && gHooks != nullptr && gHooks->*hook != nullptr && (gHooks->*hook)(gManager);
}

}  // namespace

bool IsSkipPulse() { return Ask(&Hooks::skipPulse); }

bool IsMessageLogOpen() { return Ask(&Hooks::messageLogOpen); }

bool IsMessageLogAvailable() { return Ask(&Hooks::messageLogAvailable); }

bool IsInputReleased() { return Ask(&Hooks::inputReleased); }

uint32_t FrameCharas(chara::Actor** charas, uint8_t* skips, uint32_t capacity) {
  // On this path the arrays are left unwritten, so a caller may read no more entries than the
  // returned count.
  if (gManager == nullptr || gHooks == nullptr || gHooks->frameCharas == nullptr) return 0;
  return gHooks->frameCharas(gManager, charas, skips, capacity);
}

}  // namespace tenvo::eventlink
