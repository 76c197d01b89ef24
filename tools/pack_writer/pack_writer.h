// Builds pack archives ("VPAC") from named byte blocks: entries sorted by the name hash of their
// paths, narrow or wide. Tests and the sample content use it; the fault options make archives
// that are deliberately broken, so that the reader's refusals can be tested.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tools {

struct PackSource {
  PackSource() = default;
  PackSource(std::string name, std::vector<uint8_t> data)
      : name(std::move(name)), data(std::move(data)) {}

  std::string name;  // the path the engine looks up, with '/' separators
  std::vector<uint8_t> data;

  // Test-only: stored in place of the real values. A forced hash also decides the sort
  // position, so several entries can share one hash.
  std::optional<uint32_t> hash;
  std::optional<uint64_t> nameOffset;
  std::optional<uint64_t> size;
  std::optional<uint64_t> dataOffset;
};

// Test-only: header fields stored in place of the real ones, and cuts of the file.
struct PackFaults {
  bool badMagic = false;
  std::optional<uint32_t> entryCount;
  std::optional<uint32_t> directorySize;
  std::optional<uint64_t> truncateTo;  // the file ends after this many bytes
};

struct PackOptions {
  bool wide = false;  // 32-byte entries with 64-bit offsets
  // Where the file data starts; 0 puts it right after the directory. A later start leaves a
  // gap of zeros (written as a hole, so a test can place data beyond 4 GiB cheaply).
  uint64_t dataStart = 0;
  PackFaults faults;
};

// The archive in memory. False with a reason when a name holds a NUL or a narrow archive
// would need offsets or sizes beyond 32 bits.
bool BuildPack(const std::vector<PackSource>& sources, const PackOptions& options,
               std::vector<uint8_t>* out, std::string* error);

// Writes the archive to `path`, creating missing folders.
bool WritePack(const std::string& path, const std::vector<PackSource>& sources,
               const PackOptions& options, std::string* error);

// Where the engine mounts the pack called `name`, relative to the game's folder.
std::string PackPath(const std::string& name);

// Packs every file below `folder` (names relative to it, with '/') into
// <outputRoot>/pac/steam/<name>.pac.
bool PackFolder(const std::string& folder, const std::string& outputRoot, const std::string& name,
                const PackOptions& options, std::string* error);

}  // namespace tools
