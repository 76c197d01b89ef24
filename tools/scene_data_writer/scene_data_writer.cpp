/*
 * Builds a scene data file in memory and, when asked, spoils it in one chosen way. WriteSceneData
 * lays down the optional index and then the blocks, taking the index offsets from DataOffset, and
 * only then changes or cuts the finished bytes, so a damaged file differs from the whole one only
 * at the damage. PlacementBlock and ParsePlacements make block contents from matrices and from
 * text.
 */
#include "tools/scene_data_writer/scene_data_writer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/text/vrx_hash.h"
#include "tools/tool_text.h"

namespace tools::scene_data {
namespace {

constexpr uint32_t kHeader = 16;

// Low byte first whatever the host's order: 0xAE47A5A8 becomes A8 A5 47 AE.
void Put(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void Set(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// One record more than there are blocks, for the header record: two blocks give 48 bytes, none
// still give 16.
uint64_t IndexSize(const std::vector<Block>& blocks, bool indexed) {
  return indexed ? kHeader * (blocks.size() + 1) : 0;
}

}  // namespace

const std::vector<Damage>& AllDamages() {
  static const std::vector<Damage> damages = {Damage::None,          Damage::CountTooLarge, Damage::OffsetPastEnd,
                                              Damage::SizePastEnd,   Damage::SizeOverflows, Damage::DataCut,
                                              Damage::HeaderCut};
  return damages;
}

const char* DamageName(Damage damage) {
  switch (damage) {
    case Damage::None: return "none";
    case Damage::CountTooLarge: return "count-too-large";
    case Damage::OffsetPastEnd: return "offset-past-end";
    case Damage::SizePastEnd: return "size-past-end";
    case Damage::SizeOverflows: return "size-overflows";
    case Damage::DataCut: return "data-cut";
    case Damage::HeaderCut: return "header-cut";
  }
  return "?";
}

bool FindDamage(const std::string& name, Damage* damage) {
  for (Damage candidate : AllDamages()) {
    if (name == DamageName(candidate)) {
      *damage = candidate;
      return true;
    }
  }
  return false;
}

uint64_t DataOffset(const std::vector<Block>& blocks, bool indexed, size_t i) {
  uint64_t offset = IndexSize(blocks, indexed);
  // Blocks follow each other without padding. With an index and blocks of 5 and 3 bytes, block 0's
  // data starts at 48 + 16 = 64 and block 1's at 48 + 21 + 16 = 85.
  for (size_t j = 0; j < i && j < blocks.size(); ++j) offset += kHeader + blocks[j].data.size();
  return offset + kHeader;
}

std::vector<uint8_t> WriteSceneData(const std::vector<Block>& blocks, bool indexed, Damage damage) {
  std::vector<uint8_t> bytes;
  if (indexed) {
    Put(bytes, 0);
    Put(bytes, 0);
    Put(bytes, static_cast<uint32_t>(blocks.size() + 1));
    Put(bytes, 0);
    for (size_t i = 0; i < blocks.size(); ++i) {
      Put(bytes, blocks[i].typeHash);
      Put(bytes, blocks[i].actorId);
      Put(bytes, static_cast<uint32_t>(blocks[i].data.size()));
      Put(bytes, static_cast<uint32_t>(DataOffset(blocks, true, i)));
    }
  }
  for (const Block& block : blocks) {
    Put(bytes, block.typeHash);
    Put(bytes, block.actorId);
    Put(bytes, static_cast<uint32_t>(block.data.size()));
    Put(bytes, 0);
    bytes.insert(bytes.end(), block.data.begin(), block.data.end());
  }
  // The damages below need a last block, and blocks.size() - 1 would wrap around here.
  if (blocks.empty()) return bytes;
  const size_t last = blocks.size() - 1;
  // Record 0 is the index header, so block i has record i + 1.
  const size_t lastRecord = static_cast<size_t>(kHeader * (last + 1));
  const size_t lastHeader = static_cast<size_t>(DataOffset(blocks, indexed, last) - kHeader);
  switch (damage) {
    case Damage::None: break;
    case Damage::CountTooLarge:
      // One more than the whole 16-byte records the file could hold: 88 bytes hold 5, so the count
      // becomes 6.
      if (indexed) Set(bytes, 8, static_cast<uint32_t>(bytes.size() / kHeader + 1));
      break;
    case Damage::OffsetPastEnd:
      if (indexed) Set(bytes, lastRecord + 12, static_cast<uint32_t>(bytes.size() + 1));
      break;
    case Damage::SizePastEnd:
      // The last block ends the file, so one byte more is already too many; its own header keeps
      // the true size.
      if (indexed) Set(bytes, lastRecord + 8, static_cast<uint32_t>(blocks[last].data.size() + 1));
      break;
    case Damage::SizeOverflows:
      if (indexed) Set(bytes, lastRecord + 8, 0xFFFFFFFFu);
      Set(bytes, lastHeader + 8, 0xFFFFFFFFu);
      break;
    // An empty last block loses a byte of its header instead.
    case Damage::DataCut: bytes.pop_back(); break;
    case Damage::HeaderCut: bytes.resize(lastHeader + kHeader / 2); break;
  }
  return bytes;
}

uint32_t TypeHash(const std::string& typeName) { return vrx::ComputeNameHash(typeName.c_str()); }

std::vector<uint8_t> PlacementBlock(const std::vector<Placement>& placements, uint32_t trailingBytes) {
  std::vector<uint8_t> out(placements.size() * sizeof(Placement));
  if (!out.empty()) std::memcpy(out.data(), placements.data(), out.size());
  // The remainder keeps the tail below one whole placement: 70 becomes 6, 64 becomes 0.
  out.insert(out.end(), trailingBytes % sizeof(Placement), 0xEE);
  return out;
}

Placement MakePlacement(float x, float y, float z, float scale) {
  return {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, scale, 0, x, y, z, 1};
}

bool ParsePlacements(const std::string& text, std::vector<Placement>* placements, std::string* error) {
  placements->clear();
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const std::vector<std::string> words = tools::LineWords(line);
    if (words.empty()) continue;
    // The scale starts at 1, so a line of three words passes the check on it below.
    float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bool read = words.size() == 3 || words.size() == 4;
    for (size_t i = 0; read && i < words.size(); ++i) {
      char* end = nullptr;
      values[i] = std::strtof(words[i].c_str(), &end);
      // Refuses words with no number or with text after it, such as 1.5x, and values like 1e99
      // that overflow to infinity.
      read = end != words[i].c_str() && *end == '\0' && std::isfinite(values[i]);
    }
    if (!read || !(values[3] > 0.0f)) {
      *error = "line " + std::to_string(number) + ": a placement is x y z and an optional scale above 0";
      return false;
    }
    placements->push_back(MakePlacement(values[0], values[1], values[2], values[3]));
  }
  return true;
}

}  // namespace tools::scene_data
