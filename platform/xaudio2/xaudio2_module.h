// The mixer library as the program finds it: a module loaded by file name from the system
// folder, whose engine creation entry points are looked up by name and whose effect factories
// by ordinal. Tests can take the library away or withhold its versioned entry point
// (xaudio2_environment.h). A loaded module is never unloaded.
#pragma once

#include <cstdint>

#include "platform/xaudio2/xaudio2_types.h"

namespace plat::xaudio2 {

class Engine;
class Xapo;

inline constexpr char kLibraryName[] = "xaudio2_9.dll";
// Load flag: search the system folder only.
inline constexpr uint32_t kLoadFromSystemFolder = 0x00000800;

// Processor choice and system version the engine is asked with.
inline constexpr uint32_t kDefaultProcessor = 1;
inline constexpr uint32_t kSystemVersionWin10 = 0x0A000008;

inline constexpr char kEntryCreateWithVersionInfo[] = "XAudio2CreateWithVersionInfo";
inline constexpr char kEntryCreate[] = "XAudio2Create";
inline constexpr uint16_t kOrdinalCreateReverb = 2;
inline constexpr uint16_t kOrdinalCreateVolumeMeter = 3;
inline constexpr uint16_t kOrdinalCreateEffect = 4;

using ModuleHandle = uintptr_t;  // 0: none
// What a lookup gives; cast it to the entry's own type below.
using ModuleProc = void (*)();

using CreateWithVersionInfoProc = Result (*)(Engine** engine, uint32_t flags, uint32_t processor,
                                             uint32_t systemVersion);
using CreateProc = Result (*)(Engine** engine, uint32_t flags, uint32_t processor);
using CreateReverbProc = Result (*)(Xapo** effect);
using CreateVolumeMeterProc = Result (*)(Xapo** effect);
using CreateEffectProc = Result (*)(const Guid& classId, Xapo** effect, const void* initData, uint32_t initDataBytes);

// 0 when no such library is there.
ModuleHandle LoadModule(const char* name, uint32_t flags);
// Null for an entry the module does not export.
ModuleProc FindEntry(ModuleHandle module, const char* name);
ModuleProc FindEntryByOrdinal(ModuleHandle module, uint16_t ordinal);

template <typename Proc>
Proc EntryAs(ModuleProc proc) {
  return reinterpret_cast<Proc>(proc);
}

}  // namespace plat::xaudio2
