/*
 * Resolves the mixer library from a fixed table of functions in this program. LoadModule gives out
 * one constant handle, both lookups refuse any other, and the pointer found must be cast back to
 * its real type before it is called. Environment is consulted at call time and not cached here, so
 * a later load or lookup can answer differently.
 */
#include "platform/xaudio2/xaudio2_module.h"

#include <strings.h>

#include <cstring>

#include "platform/xaudio2/xaudio2_effects.h"
#include "platform/xaudio2/xaudio2_engine.h"
#include "platform/xaudio2/xaudio2_environment.h"

namespace plat::xaudio2 {

namespace {

constexpr ModuleHandle kLibraryHandle = 1;

// The system version is accepted and dropped, so both creation entries end in the same
// CreateEngine call.
Result CreateWithVersionInfoEntry(Engine** engine, uint32_t flags, uint32_t processor, uint32_t) {
  return CreateEngine(engine, flags, processor);
}

Result CreateEntry(Engine** engine, uint32_t flags, uint32_t processor) {
  return CreateEngine(engine, flags, processor);
}

struct Entry {
  const char* name;  // null for entries exported by ordinal only
  uint16_t ordinal;
  ModuleProc proc;
};

const Entry kEntries[] = {
    {kEntryCreateWithVersionInfo, 0, reinterpret_cast<ModuleProc>(&CreateWithVersionInfoEntry)},
    {kEntryCreate, 0, reinterpret_cast<ModuleProc>(&CreateEntry)},
    {nullptr, kOrdinalCreateReverb, reinterpret_cast<ModuleProc>(&CreateReverb)},
    {nullptr, kOrdinalCreateVolumeMeter, reinterpret_cast<ModuleProc>(&CreateVolumeMeter)},
    {nullptr, kOrdinalCreateEffect, reinterpret_cast<ModuleProc>(&CreateEffect)},
};

bool Offered(const Entry& entry) {
  // Compares addresses, not text, which works because the table holds the pointer of that same
  // constant.
  return entry.name != kEntryCreateWithVersionInfo || Environment::Get().IsVersionedCreateOffered();
}

}  // namespace

ModuleHandle LoadModule(const char* name, uint32_t) {
  // File names are compared as the system does, without regard to case.
  if (name == nullptr || strcasecmp(name, kLibraryName) != 0) return 0;
  return Environment::Get().IsLibraryPresent() ? kLibraryHandle : 0;
}

ModuleProc FindEntry(ModuleHandle module, const char* name) {
  if (module != kLibraryHandle || name == nullptr) return nullptr;
  for (const Entry& entry : kEntries) {
    if (entry.name != nullptr && std::strcmp(entry.name, name) == 0 && Offered(entry)) return entry.proc;
  }
  return nullptr;
}

ModuleProc FindEntryByOrdinal(ModuleHandle module, uint16_t ordinal) {
  // Entries found by name carry ordinal 0, so a search for 0 would yield the first of them.
  if (module != kLibraryHandle || ordinal == 0) return nullptr;
  for (const Entry& entry : kEntries) {
    if (entry.ordinal == ordinal) return entry.proc;
  }
  return nullptr;
}

}  // namespace plat::xaudio2
