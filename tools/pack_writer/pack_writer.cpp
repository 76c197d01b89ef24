/*
 * Lays out an archive as a header, entries sorted by name hash, the names, then the file data, and
 * writes it to memory or to disk. MakeLayout computes the directory bytes and the position of each
 * data block once; BuildPack and WritePack both work from that layout, so they share the same
 * offsets, faults and cut. Packing a folder first reads its whole tree into sources and then takes
 * the same path as WritePack. The layout only points at the sources' data, so the sources must
 * stay alive and unchanged until the output is done.
 */
#include "tools/pack_writer/pack_writer.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "core/file/pack/file_pack_file.h"
#include "core/text/vrx_hash.h"
#include "platform/plat_file.h"
#include "platform/plat_folder.h"

namespace tools {
namespace {

// The offset is where the bytes really go, even when the entry stores a forced one.
struct Placed {
  uint64_t offset;
  const std::vector<uint8_t>* data;
};

// The blocks in data are in slot order with offsets that do not decrease; BuildPack relies on this
// to stop early.
struct Layout {
  std::vector<uint8_t> directory;
  std::vector<Placed> data;
  uint64_t fileSize = 0;
};

// Copies the value in the machine's byte order and checks no bounds, so out must already be large
// enough. memcpy allows an unaligned position.
void Store32(std::vector<uint8_t>& out, uint64_t at, uint32_t value) {
  std::memcpy(out.data() + at, &value, sizeof(value));
}

void Store64(std::vector<uint8_t>& out, uint64_t at, uint64_t value) {
  std::memcpy(out.data() + at, &value, sizeof(value));
}

// Used for both the sort and the stored field, so a forced hash cannot put the entries out of
// order.
uint32_t HashOf(const PackSource& source) {
  return source.hash ? *source.hash : vrx::ComputeNameHash(source.name.c_str());
}

bool MakeLayout(const std::vector<PackSource>& sources, const PackOptions& options,
                Layout* layout, std::string* error) {
  const uint64_t entrySize = options.wide ? vrx::kPackWideEntrySize : vrx::kPackNarrowEntrySize;
  std::vector<size_t> order(sources.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Sorts indices, as the sources are const. The stable sort keeps entries with equal hashes in
  // the order they were given.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return HashOf(sources[a]) < HashOf(sources[b]); });

  uint64_t namesSize = 0;
  for (const PackSource& source : sources) {
    // Names are stored with a closing NUL, so one inside a name would cut it short for a reader
    // that stops there.
    if (source.name.find('\0') != std::string::npos) {
      *error = "a name holds a NUL byte: " + source.name;
      return false;
    }
    namesSize += source.name.size() + 1;
  }
  const uint64_t namesStart = vrx::kPackHeaderSize + entrySize * sources.size();
  const uint64_t directorySize = namesStart + namesSize;
  // The header holds the directory size in 32 bits, so this limit applies to wide archives too.
  if (directorySize > UINT32_MAX) {
    *error = "the directory does not fit 32 bits";
    return false;
  }
  // A dataStart inside the directory is moved up to its end, so data cannot overwrite entries or
  // names.
  uint64_t dataAt = std::max(options.dataStart, directorySize);

  std::vector<uint8_t>& dir = layout->directory;
  // The zero fill supplies the NUL after each name and the four bytes that a wide entry leaves
  // unwritten after its hash.
  dir.assign(directorySize, 0);
  std::memcpy(dir.data(), options.faults.badMagic ? "VPAK" : vrx::kPackMagic, 4);
  // Forced header values change only the stored field; the layout goes on using the real counts.
  Store32(dir, 4, options.faults.entryCount.value_or(static_cast<uint32_t>(sources.size())));
  Store32(dir, 8, options.faults.directorySize.value_or(static_cast<uint32_t>(directorySize)));
  Store32(dir, 12, options.wide ? vrx::kPackFlagWide : 0);

  uint64_t nameAt = namesStart;
  for (size_t slot = 0; slot < order.size(); ++slot) {
    const PackSource& source = sources[order[slot]];
    std::memcpy(dir.data() + nameAt, source.name.data(), source.name.size());
    const uint64_t nameOffset = source.nameOffset.value_or(nameAt);
    const uint64_t size = source.size.value_or(source.data.size());
    const uint64_t dataOffset = source.dataOffset.value_or(dataAt);
    nameAt += source.name.size() + 1;
    layout->data.push_back({dataAt, &source.data});
    // Blocks follow each other without padding. With data starting at 100, blocks of 10 and 5
    // bytes lie at 100 and 110, and the file ends at 115.
    dataAt += source.data.size();

    const uint64_t at = vrx::kPackHeaderSize + entrySize * slot;
    Store32(dir, at, HashOf(source));
    if (options.wide) {
      Store64(dir, at + 8, nameOffset);
      Store64(dir, at + 16, size);
      Store64(dir, at + 24, dataOffset);
      continue;
    }
    // Tests the values about to be stored, forced ones included, so a narrow archive whose data
    // starts beyond 4 GiB is refused here.
    if (nameOffset > UINT32_MAX || size > UINT32_MAX || dataOffset > UINT32_MAX) {
      *error = "a narrow entry needs more than 32 bits: " + source.name;
      return false;
    }
    Store32(dir, at + 4, static_cast<uint32_t>(nameOffset));
    Store32(dir, at + 8, static_cast<uint32_t>(size));
    Store32(dir, at + 12, static_cast<uint32_t>(dataOffset));
  }
  layout->fileSize = std::max(dataAt, directorySize);
  // A cut can only shorten the file; a larger truncateTo has no effect.
  if (options.faults.truncateTo && *options.faults.truncateTo < layout->fileSize) {
    layout->fileSize = *options.faults.truncateTo;
  }
  return true;
}

// Walks the tree depth first. The folder is the path on disk and the prefix is the same place
// relative to the root, so "a.bin" under "maps" is named "maps/a.bin". Empty folders leave no
// trace, and after a failure the sources read so far stay in the list.
bool CollectFiles(const std::string& folder, const std::string& prefix,
                  std::vector<PackSource>* sources, std::string* error) {
  std::vector<plat::DirectoryEntry> entries;
  if (!plat::ListDirectory(folder, &entries)) {
    *error = "cannot list " + folder;
    return false;
  }
  for (const plat::DirectoryEntry& entry : entries) {
    const std::string path = folder + "/" + entry.name;
    const std::string name = prefix + entry.name;
    if (entry.isDirectory) {
      if (!CollectFiles(path, name + "/", sources, error)) return false;
      continue;
    }
    plat::File file;
    PackSource source;
    source.name = name;
    if (!file.OpenRead(path)) {
      *error = "cannot read " + path;
      return false;
    }
    source.data.resize(file.GetSize());
    // A short read counts as a failure, so no partly read file is packed.
    if (file.Read(source.data.data(), source.data.size()) != source.data.size()) {
      *error = "cannot read " + path;
      return false;
    }
    sources->push_back(std::move(source));
  }
  return true;
}

}  // namespace

bool BuildPack(const std::vector<PackSource>& sources, const PackOptions& options,
               std::vector<uint8_t>* out, std::string* error) {
  Layout layout;
  if (!MakeLayout(sources, options, &layout, error)) return false;
  // The zero fill also forms the gap before a late dataStart, so the whole gap takes up memory
  // here.
  out->assign(layout.fileSize, 0);
  // A cut may fall inside the directory, hence the smaller of the two sizes.
  std::copy_n(layout.directory.begin(), std::min<uint64_t>(layout.directory.size(), out->size()),
              out->begin());
  for (const Placed& placed : layout.data) {
    // Offsets do not decrease, so once one block starts past the cut the later ones do too.
    if (placed.offset >= out->size()) break;
    // A block that crosses the cut is copied in part: 10 bytes at 100 in a file cut to 105 give 5.
    const uint64_t count = std::min<uint64_t>(placed.data->size(), out->size() - placed.offset);
    std::copy_n(placed.data->begin(), count, out->begin() + placed.offset);
  }
  return true;
}

bool WritePack(const std::string& path, const std::vector<PackSource>& sources,
               const PackOptions& options, std::string* error) {
  Layout layout;
  // Runs before anything on disk is touched, so refused sources create no folder or file.
  if (!MakeLayout(sources, options, &layout, error)) return false;
  const size_t slash = path.rfind('/');
  // A path without a slash, or with its only slash at the start, has no folder to create.
  if (slash != std::string::npos && slash > 0 && !plat::CreateDirectories(path.substr(0, slash))) {
    *error = "cannot create the folder of " + path;
    return false;
  }
  plat::File file;
  bool written = file.OpenWrite(path) && file.Write(layout.directory.data(),
                                                    layout.directory.size()) ==
                                             layout.directory.size();
  for (const Placed& placed : layout.data) {
    if (!written) break;
    // Seeks to each block, so the gap before the data is skipped and not written out. Blocks are
    // written whole even if a cut is set, because SetSize shortens the file afterwards.
    written = file.Seek(static_cast<int64_t>(placed.offset), plat::SeekOrigin::Begin) &&
              file.Write(placed.data->data(), placed.data->size()) == placed.data->size();
  }
  // Sets the length after any hole at the end, and applies a cut.
  written = written && file.SetSize(layout.fileSize) && file.Close();
  if (!written) *error = "cannot write " + path;
  return written;
}

// Also used by the command-line tool to print where the archive went, so both agree.
std::string PackPath(const std::string& name) { return "pac/steam/" + name + ".pac"; }

bool PackFolder(const std::string& folder, const std::string& outputRoot, const std::string& name,
                const PackOptions& options, std::string* error) {
  std::vector<PackSource> sources;
  // The empty prefix makes the names relative to the folder itself.
  if (!CollectFiles(folder, "", &sources, error)) return false;
  return WritePack(outputRoot + "/" + PackPath(name), sources, options, error);
}

}  // namespace tools
