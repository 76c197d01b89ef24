// The set-up every fuzz target shares, made once from LLVMFuzzerInitialize: the engine's output
// silenced, a scratch folder of the target's own as the current directory (libFuzzer's path
// arguments made absolute first, so corpus and artifacts stay where the caller meant), the file
// managers, a render device over the stand-ins, the resource cache, or the whole program with
// its window; all torn down again at exit. Blocks come from the C heap unless the program is
// asked for, so that the address sanitizer sees the bounds of every block a reader gets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/plat_window_record.h"

namespace plat::d3d11 {
class Device;
}  // namespace plat::d3d11

namespace vrx {
class RenderDevice;
}  // namespace vrx

namespace fuzz {

// What a target needs; each need brings what it depends on.
enum Need : uint32_t {
  kQuiet = 0,  // the silenced output only
  // A fresh temporary folder as the current directory, removed at exit (not after a crash: the
  // run stops at once then).
  kFolder = 1u << 0,
  // The file cache, pack and path managers published (the path rules left empty).
  kFiles = 1u << 1 | kFolder,
  // The Direct3D 11 render device over a hidden stand-in window, published. It destroys what is
  // released at once, as it does at shut-down, so that a run's memory stays flat.
  kDevice = 1u << 2,
  // The resource cache with its loaders, the graphics ones included.
  kResources = 1u << 3 | kFiles | kDevice,
  // The program as it starts: the application with every singleton (the memory manager
  // among them), its main window and the framework initialised. The user folder is the scratch
  // folder's "user"; the asset configuration lists no fonts.
  kProgram = 1u << 4 | kFolder,
};

// Call once from LLVMFuzzerInitialize with its arguments. Traps when a need cannot be met.
void Start(int* argc, char*** argv, uint32_t needs);

// Adds the libFuzzer flag `flag` ("-name=value") to the arguments unless they give that flag
// already, for a target whose inputs need a default other than libFuzzer's (a larger -max_len
// than its largest seed). Call from LLVMFuzzerInitialize, which libFuzzer runs before it reads
// its flags.
void DefaultFlag(int* argc, char*** argv, const std::string& flag);

// Stops the run with a trap, which libFuzzer reports as a crash, when a reader broke a rule.
inline void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// In the field actors' inputs, what follows these bytes is a path block for the path actors; what
// precedes them is the scene description.
inline constexpr char kPathBlockMarker[] = "\xFFPATHBLOCK\xFF";

// Writes the bytes to `path` (relative to the scratch folder), making its folders; traps when
// that fails.
void WriteFile(const std::string& path, const void* data, size_t size);

// Writes the pack `name` where the engine mounts it, holding a model "m8" and a texture "t10"
// made by the project's writers at the paths the resource cache reads them from: what the seeds
// of the scene targets name, so that their loads reach real resources.
void WriteStagePack(const char* name);

// Checks more than one target makes.

// Rewrites the checksum of every chunk of a PNG file that can be framed. Mutations rarely keep a
// checksum right; without this they would stop at the first chunk instead of reaching the image.
void FixPNGChecksums(std::vector<uint8_t>& file);

// Loads the font list (kResources) from the asset configuration and glyph tables in the scratch
// folder, checks that every glyph look-up stays within its table and finds the record of the code
// it was asked for (every stored code when the table is sorted), and releases the fonts again.
void CheckFontList();

// A device of the Direct3D 11 stand-in alone, for readers that make resources without the engine
// device; made on first use.
plat::d3d11::Device* StandInDevice();

// The render device of kDevice or kProgram.
vrx::RenderDevice* Device();
// The main window of kProgram.
plat::window::WindowHandle MainWindow();

}  // namespace fuzz
