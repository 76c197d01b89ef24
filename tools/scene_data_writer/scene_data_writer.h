// Writes scene data streams, the per-actor block files beside scene documents: blocks with their
// 16-byte headers {type hash, actor id, data size, 0}, either one after another from the start of
// the file or after an index of 16-byte records {type hash, actor id, data size, data offset}
// whose first record is the header {0, 0, record count, 0}. It can also make broken files, so
// that every error path of the reader is tested.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools::scene_data {

struct Block {
  uint32_t typeHash = 0;
  uint32_t actorId = 0;
  std::vector<uint8_t> data;
};

enum class Damage {
  None,
  CountTooLarge,    // indexed: the index claims more records than the file holds
  OffsetPastEnd,    // indexed: the last record's offset lies beyond the end of the file
  SizePastEnd,      // indexed: the last record's size reaches past the end of the file
  SizeOverflows,    // the last block's size is 0xFFFFFFFF (offset + size overflows 32 bits)
  DataCut,          // the file ends one byte short (inside the last block's data when it has any)
  HeaderCut,        // the file ends inside the last block's header
};

const std::vector<Damage>& AllDamages();
const char* DamageName(Damage damage);
// The damage of a DamageName; false for a name that is none.
bool FindDamage(const std::string& name, Damage* damage);

// The file; `indexed` puts the index in front of the blocks. A damage that needs a block does
// nothing without one.
std::vector<uint8_t> WriteSceneData(const std::vector<Block>& blocks, bool indexed, Damage damage = Damage::None);

// The byte offset of the data of block `i` in a file WriteSceneData made without damage.
uint64_t DataOffset(const std::vector<Block>& blocks, bool indexed, size_t i);

// A block of placements (map-object copies, plants): per placement one 4x4 float matrix as four
// rows of four (x axis, y axis, z axis, translation, each with its fourth value), 64 bytes.
// A broken block carries `trailingBytes` (below 64) more bytes after them, a remainder that holds
// no whole placement.
using Placement = std::array<float, 16>;
std::vector<uint8_t> PlacementBlock(const std::vector<Placement>& placements, uint32_t trailingBytes = 0);
// The placement at (x, y, z), scaled by `scale` on every axis.
Placement MakePlacement(float x, float y, float z, float scale = 1.0f);
// The placements of a readable list, one a line: "x y z" in the scene's space and an optional
// uniform scale (1 when left out); '#' starts a comment, blank lines are skipped. False with
// `error` naming the line for a line that is not three or four numbers, or a scale that is not
// above 0.
bool ParsePlacements(const std::string& text, std::vector<Placement>* placements, std::string* error);

// The type hash of a type name, as the engine computes it ("Basic" gives 0xAE47A5A8).
uint32_t TypeHash(const std::string& typeName);

}  // namespace tools::scene_data
