// Writes the seed corpus of every fuzz target at build time, with the project's own writers, from
// the readable sources in fuzz/seeds/ (JSON documents: settings, layouts, scenes, cutscenes and
// scene asset lists among them; script texts, and one-line descriptions of DDS, PNG, glyph-table,
// shader, chunk-reader, navigation-block, path-curve, scene data and collision-block inputs, field
// chara records, model texts and table descriptions; the safe formatter's and the text item's texts,
// the party record, the sound files and the effect files are written here), and from the sample
// content's tables:
//   make_seeds <seed sources> <render device shader description> <sample tables> <output folder>
// makes <output folder>/<target>/ for each target, replacing what an earlier run left there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "battle_retry_block.h"
#include "battlestatus/battlestatus_record.h"
#include "core/text/vrx_hash.h"
#include "core/memory/vrx_memory.h"
#include "core/resource/vrx_png.h"
#include "datatable/manager/datatable_manager.h"
#include "fuzz_support.h"
#include "savedata/savedata_manager.h"
#include "tools/audio_writer/audio_writer.h"
#include "tools/dds_writer/dds_writer.h"
#include "tools/dxbc_writer/dxbc_writer.h"
#include "tools/font_writer/font_writer.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "tools/model_writer/model_writer.h"
#include "tools/model_writer/model_writer_collision.h"
#include "tools/model_writer/model_writer_file.h"
#include "tools/movie_writer/movie_writer.h"
#include "tools/field_save_writer/field_save_writer.h"
#include "tools/navigation_writer/navigation_writer.h"
#include "tools/pack_writer/pack_writer.h"
#include "tools/save_image_writer/save_image_writer.h"
#include "tools/save_slot_writer/save_slot_writer.h"
#include "tools/path_curve_writer/path_curve_writer.h"
#include "tools/scene_data_writer/scene_data_writer.h"
#include "tools/script_assembler/script_assembler.h"
#include "tools/table_writer/table_writer.h"
#include "tools/vfx_writer/vfx_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "make_seeds: %s\n", why.c_str());
  std::exit(1);
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The lines of a description file that are neither blank nor comments, split into words, each
// with its line number.
std::vector<std::pair<int, std::vector<std::string>>> DescriptionLines(const fs::path& path) {
  std::vector<std::pair<int, std::vector<std::string>>> lines;
  std::istringstream text(ReadText(path));
  std::string line;
  for (int number = 1; std::getline(text, line); ++number) {
    std::istringstream split(line);
    std::vector<std::string> words;
    for (std::string word; split >> word;) words.push_back(word);
    if (!words.empty() && words[0][0] != '#') lines.emplace_back(number, words);
  }
  return lines;
}

// The value of `key=value` among the words, when there is one.
std::optional<uint64_t> Option(const std::vector<std::string>& words, const std::string& key) {
  for (const std::string& word : words) {
    if (word.rfind(key + "=", 0) == 0) return std::strtoull(word.c_str() + key.size() + 1, nullptr, 0);
  }
  return std::nullopt;
}

bool HasWord(const std::vector<std::string>& words, const std::string& wanted) {
  return std::find(words.begin(), words.end(), wanted) != words.end();
}

uint32_t Number(const std::string& word) { return static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 0)); }

class SeedFolder {
 public:
  SeedFolder(const fs::path& output, const std::string& target) : folder_(output / target) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void Add(const std::string& name, const Bytes& bytes) {
    std::ofstream out(folder_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write " + (folder_ / name).string());
  }

 private:
  fs::path folder_;
};

// The JSON documents below `folder` (or every one under the sources), by their path relative to
// the sources, in a stable order.
std::map<std::string, std::string> JSONDocuments(const fs::path& sources, const std::string& folder = "") {
  std::map<std::string, std::string> documents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sources / folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") {
      documents[fs::relative(entry.path(), sources).generic_string()] = ReadText(entry.path());
    }
  }
  return documents;
}

std::string FlatName(std::string path) {
  std::replace(path.begin(), path.end(), '/', '_');
  return path;
}

Bytes BinaryJSON(const std::string& text, const tools::JSONBinaryOptions& options = {}) {
  Bytes out;
  std::string error;
  if (!tools::BuildJSONBinary(text, options, &out, &error)) Fail("binary JSON: " + error);
  return out;
}

void AddJSONSeeds(const fs::path& sources, const fs::path& output) {
  const std::map<std::string, std::string> documents = JSONDocuments(sources);
  SeedFolder text(output, "json_text_fuzz");
  SeedFolder binary(output, "json_binary_fuzz");
  for (const auto& [name, document] : documents) {
    text.Add(FlatName(name), ToBytes(document));
    binary.Add(FlatName(name), BinaryJSON(document));
  }
  // Members stored without a name, both ways the format allows.
  tools::JSONBinaryOptions unnamed;
  unnamed.unnamedKeys = {"a"};
  unnamed.noNameOffsetKeys = {"six", "deeper"};
  binary.Add("json_values_unnamed.json", BinaryJSON(documents.at("json/values.json"), unnamed));

  SeedFolder areas(output, "fieldmap_monster_area_fuzz");
  for (const auto& [name, document] : JSONDocuments(sources, "monster_areas")) {
    areas.Add(FlatName(name), ToBytes(document));
    areas.Add(FlatName(name) + ".bin", BinaryJSON(document));
  }

  SeedFolder settings(output, "graphics_setting_fuzz");
  for (const auto& [name, document] : JSONDocuments(sources, "settings")) {
    settings.Add(FlatName(name), ToBytes(document));
    settings.Add(FlatName(name) + ".bin", BinaryJSON(document));
  }
  SeedFolder state(output, "window_state_fuzz");
  for (const auto& [name, document] : JSONDocuments(sources, "state")) state.Add(FlatName(name), ToBytes(document));
  SeedFolder fonts(output, "font_list_fuzz");
  for (const auto& [name, document] : JSONDocuments(sources, "fonts")) {
    fonts.Add(FlatName(name), BinaryJSON(document));
  }
  fonts.Add("asset_config.json", BinaryJSON(documents.at("json/asset_config.json")));
}

// The readers of the other documents: each binary JSON document of its folder (layouts, scenes,
// cutscenes, scene asset lists, field scene descriptions, field actors' scene keys) as a seed of
// its target, and the text of the settings files for the key bindings.
void AddDocumentSeeds(const fs::path& sources, const fs::path& output) {
  const std::pair<const char*, const char*> kBinaryTargets[] = {{"layouts", "ui_layout_fuzz"},
                                                                {"scenes", "scene_file_fuzz"},
                                                                {"cutscenes", "cutscene_file_fuzz"},
                                                                {"scene_assets", "scene_asset_list_fuzz"},
                                                                {"field_scenes", "fieldmap_scene_settings_fuzz"},
                                                                {"field_scenes", "minimap_scene_data_fuzz"},
                                                                {"field_actors", "fieldmap_actor_keys_fuzz"}};
  for (const auto& [folder, target] : kBinaryTargets) {
    SeedFolder seeds(output, target);
    for (const auto& [name, document] : JSONDocuments(sources, folder)) {
      seeds.Add(FlatName(name), BinaryJSON(document));
      if (std::string(target) != "fieldmap_actor_keys_fuzz") continue;
      // Once more with a path block after the marker, for the path actors among the types.
      Bytes withBlock = BinaryJSON(document);
      const std::string marker = fuzz::kPathBlockMarker;
      withBlock.insert(withBlock.end(), marker.begin(), marker.end());
      const Bytes block = tools::path_curve::WriteBlock(tools::path_curve::StraightCurve({{0, 0, 0}, {4, 0, 3}, {4, 1, 8}}, 3));
      withBlock.insert(withBlock.end(), block.begin(), block.end());
      seeds.Add(FlatName(name) + "_path", withBlock);
    }
  }
  SeedFolder keys(output, "key_config_fuzz");
  for (const char* folder : {"key_config", "settings"}) {
    for (const auto& [name, document] : JSONDocuments(sources, folder)) keys.Add(FlatName(name), ToBytes(document));
  }
}

Bytes Pack(const std::vector<tools::PackSource>& sources, bool wide) {
  tools::PackOptions options;
  options.wide = wide;
  Bytes out;
  std::string error;
  if (!tools::BuildPack(sources, options, &out, &error)) Fail("pack: " + error);
  return out;
}

void AddPackSeeds(const fs::path& sources, const fs::path& output) {
  std::vector<tools::PackSource> entries;
  for (const auto& [name, document] : JSONDocuments(sources)) entries.emplace_back("data/" + name, ToBytes(document));
  SeedFolder packs(output, "pack_mount_fuzz");
  packs.Add("documents.pac", Pack(entries, false));
  packs.Add("documents_wide.pac", Pack(entries, true));
  packs.Add("one.pac", Pack({tools::PackSource("shaders.txt", ToBytes(ReadText(sources / "shaders.txt")))}, false));
  packs.Add("empty.pac", Pack({}, false));
}

tools::dds::Description DDSDescription(const std::vector<std::string>& words, int line) {
  static const std::map<std::string, tools::dds::Encoding> kEncodings = {
      {"dxt1", tools::dds::Encoding::DXT1},         {"dxt3", tools::dds::Encoding::DXT3},
      {"dxt5", tools::dds::Encoding::DXT5},         {"bc4u", tools::dds::Encoding::BC4U},
      {"float16", tools::dds::Encoding::Float16},   {"float32", tools::dds::Encoding::Float32},
      {"bc7", tools::dds::Encoding::BC7},           {"masked32", tools::dds::Encoding::Masked32},
      {"masked32-bgr", tools::dds::Encoding::Masked32}, {"masked32-opaque", tools::dds::Encoding::Masked32}};
  const auto encoding = kEncodings.find(words[0]);
  if (words.size() < 3 || encoding == kEncodings.end()) Fail("dds.txt line " + std::to_string(line));
  tools::dds::Description description;
  description.encoding = encoding->second;
  description.width = Number(words[1]);
  description.height = Number(words[2]);
  description.mipCount = static_cast<uint32_t>(Option(words, "mips").value_or(1));
  description.cube = HasWord(words, "cube");
  if (words[0] == "masked32-bgr") std::swap(description.masks[0], description.masks[2]);
  if (words[0] == "masked32-opaque") description.masks[3] = 0;
  return description;
}

tools::dds::Damage DDSDamage(const std::vector<std::string>& words, int line) {
  for (const std::string& word : words) {
    if (word.rfind("damage=", 0) != 0) continue;
    for (const tools::dds::Damage damage : tools::dds::AllDamages()) {
      if (word.substr(7) == tools::dds::DamageName(damage)) return damage;
    }
    Fail("dds.txt line " + std::to_string(line) + ": unknown damage");
  }
  return tools::dds::Damage::None;
}

void AddDDSSeeds(const fs::path& sources, const fs::path& output) {
  SeedFolder block(output, "dds_reader_fuzz");
  SeedFolder stream(output, "dds_stream_fuzz");
  for (const auto& [line, words] : DescriptionLines(sources / "dds.txt")) {
    const Bytes file = tools::dds::WriteDDS(DDSDescription(words, line), DDSDamage(words, line));
    const std::string name = "line" + std::to_string(line) + "_" + words[0] + ".dds";
    block.Add(name, file);
    stream.Add(name, file);
  }
}

// Inserts a chunk after the header chunk; its checksum is written with the others afterwards.
void InsertChunk(Bytes& file, const char* type, const Bytes& data) {
  constexpr size_t kAfterHeader = 8 + 12 + 13;
  Bytes chunk;
  for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<uint8_t>(data.size() >> (8 * i)));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  chunk.resize(chunk.size() + 4);
  file.insert(file.begin() + kAfterHeader, chunk.begin(), chunk.end());
}

void AddPNGSeeds(const fs::path& sources, const fs::path& output) {
  SeedFolder decode(output, "png_decode_fuzz");
  SeedFolder texture(output, "png_texture_fuzz");
  for (const auto& [line, words] : DescriptionLines(sources / "png.txt")) {
    if (words.size() < 2) Fail("png.txt line " + std::to_string(line));
    const uint32_t width = Number(words[0]);
    const uint32_t height = Number(words[1]);
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + i / 4);
    uint64_t size = 0;
    uint8_t* encoded = vrx::EncodePNG(pixels.data(), width, height, width * 4, size);
    if (encoded == nullptr) Fail("png.txt line " + std::to_string(line) + ": not encoded");
    Bytes file(encoded, encoded + size);
    vrx::FreeMemory(encoded);
    if (HasWord(words, "bkgd")) InsertChunk(file, "bKGD", {0x00, 0x40, 0x00, 0x80, 0x00, 0xC0});
    if (HasWord(words, "trns")) InsertChunk(file, "tRNS", {0x00, 0x10, 0x00, 0x20, 0x00, 0x30});
    fuzz::FixPNGChecksums(file);
    const std::string name = "line" + std::to_string(line) + ".png";
    decode.Add(name, file);
    texture.Add(name, file);
  }
}

void AddGlyphSeeds(const fs::path& sources, const fs::path& output) {
  SeedFolder glyphs(output, "font_glyph_fuzz");
  for (const auto& [line, words] : DescriptionLines(sources / "glyphs.txt")) {
    if (words.size() < 3) Fail("glyphs.txt line " + std::to_string(line));
    tools::font::Description description;
    description.glyphs = tools::font::MakeGlyphs(Number(words[0]), Number(words[1]), Number(words[2]));
    description.defaultSize = static_cast<uint16_t>(Option(words, "size").value_or(48));
    if (const std::optional<uint64_t> claim = Option(words, "claim")) description.glyphCount = static_cast<uint32_t>(*claim);
    description.truncateTo = Option(words, "cut");
    glyphs.Add("line" + std::to_string(line) + ".fnt", tools::font::WriteFont(description));
  }
}

void AddShaderSeeds(const fs::path& sources, const fs::path& engineShaders, const fs::path& output) {
  SeedFolder seeds(output, "shader_bytecode_fuzz");
  for (const fs::path& path : {sources / "shaders.txt", engineShaders}) {
    std::vector<tools::dxbc::ShaderDescription> shaders;
    std::string error;
    if (!tools::dxbc::ParseDescriptions(ReadText(path), &shaders, &error)) Fail(path.string() + ": " + error);
    for (tools::dxbc::ShaderDescription& shader : shaders) {
      seeds.Add(shader.name + ".dxbc", tools::dxbc::WriteContainer(shader));
      if (shader.constantBuffers.empty()) continue;
      for (tools::dxbc::ConstantBuffer& buffer : shader.constantBuffers) buffer.listed = false;
      seeds.Add(shader.name + "_unlisted.dxbc", tools::dxbc::WriteContainer(shader));
    }
  }
}

// The chunk reader target's input: the source (0 memory, 1 loose file, 2 cached file), the
// number of counts, each count as 16 bits (the top bit: taken from the chunk before), then the
// bytes of the stream.
void AddChunkSeeds(const fs::path& sources, const fs::path& output) {
  static const std::map<std::string, uint8_t> kSources = {{"memory", 0}, {"file", 1}, {"cached", 2}};
  SeedFolder seeds(output, "resource_chunk_fuzz");
  for (const auto& [line, words] : DescriptionLines(sources / "chunks.txt")) {
    const auto source = kSources.find(words[0]);
    const auto from = std::find(words.begin(), words.end(), "<");
    if (source == kSources.end() || from + 1 >= words.end()) Fail("chunks.txt line " + std::to_string(line));
    Bytes input = {source->second, static_cast<uint8_t>(from - words.begin() - 1)};
    for (auto word = words.begin() + 1; word != from; ++word) {
      const bool nested = (*word)[0] == '>';
      const uint32_t count = Number(word->substr(nested ? 1 : 0)) & 0x7FFFu;
      const uint32_t value = count | (nested ? 0x8000u : 0u);
      input.push_back(static_cast<uint8_t>(value));
      input.push_back(static_cast<uint8_t>(value >> 8));
    }
    const std::string bytes = ReadText(sources / from[1]);
    input.insert(input.end(), bytes.begin(), bytes.end());
    seeds.Add("line" + std::to_string(line), input);
  }
}

// Each text of a folder of sources assembled, and the same image cut short, as seeds of a target.
void AddAssembledSeeds(const fs::path& folder, const fs::path& output, const char* target) {
  SeedFolder seeds(output, target);
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    tools::script::ScriptAssembler assembler;
    tools::script::ScriptImage image;
    std::string error;
    if (!tools::script::AssembleText(ReadText(entry.path()), &assembler, &error) || !assembler.Build(&image, &error)) {
      Fail(entry.path().string() + ": " + error);
    }
    const std::string name = entry.path().stem().string();
    seeds.Add(name + ".dat", image.bytes);
    seeds.Add(name + "_cut.dat", Bytes(image.bytes.begin(), image.bytes.end() - 3));
  }
}

// The script machine's seeds from scripts/, the chara's clip walk's from ani_clips/, the battle
// AI's from ai_files/.
void AddScriptSeeds(const fs::path& sources, const fs::path& output) {
  AddAssembledSeeds(sources / "scripts", output, "script_vm_fuzz");
  AddAssembledSeeds(sources / "ani_clips", output, "chara_ani_clips_fuzz");
  AddAssembledSeeds(sources / "ai_files", output, "battle_ai_file_fuzz");
}

// Navigation blocks from one-line descriptions: <shape> <width> <depth> [cell=<size>] [damage=<name>].
void AddNavigationSeeds(const fs::path& sources, const fs::path& output) {
  SeedFolder seeds(output, "navigation_path_fuzz");
  for (const auto& [line, words] : DescriptionLines(sources / "navigation.txt")) {
    if (words.size() < 3) Fail("navigation.txt line " + std::to_string(line));
    const int32_t width = static_cast<int32_t>(std::strtol(words[1].c_str(), nullptr, 10));
    const int32_t depth = static_cast<int32_t>(std::strtol(words[2].c_str(), nullptr, 10));
    tools::nav::Grid grid = words[0] == "bridge" ? tools::nav::BridgeGrid(width, depth)
                            : words[0] == "wall" ? tools::nav::WalledGrid(width, depth, depth - 1)
                                                 : tools::nav::FlatGrid(width, depth);
    tools::nav::Damage damage = tools::nav::Damage::None;
    for (size_t i = 3; i < words.size(); ++i) {
      if (words[i].rfind("cell=", 0) == 0) {
        grid.cellSize = std::strtof(words[i].c_str() + 5, nullptr);
        continue;
      }
      bool known = false;
      for (const tools::nav::Damage candidate : tools::nav::AllDamages()) {
        if (words[i] == std::string("damage=") + tools::nav::DamageName(candidate)) {
          damage = candidate;
          known = true;
        }
      }
      if (!known) Fail("navigation.txt line " + std::to_string(line) + ": unknown word " + words[i]);
    }
    seeds.Add("line" + std::to_string(line) + "_" + words[0] + ".nav",
              tools::nav::WriteBlock(tools::nav::BuildBlock(grid), damage));
  }
}

// The save image's field chara records from chara_records.txt: the block as described and once per
// damage of the writer.
void AddCharaRecordSeeds(const fs::path& sources, const fs::path& output) {
  SeedFolder seeds(output, "fieldmap_save_records_fuzz");
  std::vector<tools::field_save::CharaRecord> records;
  std::string error;
  if (!tools::field_save::ParseCharaRecords(ReadText(sources / "chara_records.txt"), &records, &error)) {
    Fail("chara_records.txt: " + error);
  }
  for (const tools::field_save::Damage damage : tools::field_save::AllDamages()) {
    seeds.Add(std::string("records_") + tools::field_save::DamageName(damage) + ".bin",
              tools::field_save::WriteCharaRecords(records, damage));
  }
}

// The save image's monster blocks as fieldmap_monster_records_fuzz reads them: the first eight
// area entry records, then two field-monster records, naming the target's areas "area0" and
// "area1"; once per damage of the writer.
void AddMonsterRecordSeeds(const fs::path& output) {
  SeedFolder seeds(output, "fieldmap_monster_records_fuzz");
  const uint32_t area0 = vrx::ComputeNameHash("area0");
  const uint32_t area1 = vrx::ComputeNameHash("area1");
  const std::vector<tools::field_save::AreaEntryRecord> entries = {
      {area0, 0, 2, 1, 0x2, 3}, {area0, 2, 1, 0, 0, 1}, {area1, 0, 0, 4, 0x1, 4}};
  tools::field_save::FieldMonsterRecord monster;
  monster.statusName = "bench9";
  monster.areaHash = area0;
  monster.entryIndex = 1;
  tools::field_save::FieldMonsterRecord byRow = monster;
  byRow.areaHash = area1;
  byRow.entryIndex = 0xFF;
  byRow.rowIndex = 0;
  for (const tools::field_save::MonsterDamage damage : tools::field_save::AllMonsterDamages()) {
    std::vector<uint8_t> bytes = tools::field_save::WriteAreaEntries(entries, damage);
    bytes.resize(8 * 16);
    const std::vector<uint8_t> records = tools::field_save::WriteFieldMonsters({monster, byRow}, damage);
    bytes.insert(bytes.end(), records.begin(), records.begin() + 2 * 744);
    seeds.Add(std::string("monsters_") + tools::field_save::MonsterDamageName(damage) + ".bin", bytes);
  }
  // A sound record whose battle status holds hostile values: a NaN stun gauge, a maximum HP past
  // every cap, a negative level and an art without a row.
  tenvo::battle::Status hostile;
  hostile.level = -5;
  hostile.maxHp = 2000000000;
  hostile.hp = 1999999999;
  hostile.stunGauge = std::numeric_limits<float>::quiet_NaN();
  hostile.stunThreshold = std::numeric_limits<float>::infinity();
  hostile.arts[0] = 4242;
  tools::field_save::FieldMonsterRecord hostileMonster = monster;
  hostileMonster.status.resize(sizeof hostile);
  std::memcpy(hostileMonster.status.data(), &hostile, sizeof hostile);
  std::vector<uint8_t> bytes = tools::field_save::WriteAreaEntries(entries, tools::field_save::MonsterDamage::None);
  bytes.resize(8 * 16);
  const std::vector<uint8_t> records =
      tools::field_save::WriteFieldMonsters({hostileMonster, byRow}, tools::field_save::MonsterDamage::None);
  bytes.insert(bytes.end(), records.begin(), records.begin() + 2 * 744);
  seeds.Add("monsters_hostile_status.bin", bytes);
}

// A snapshot of battle_retry_block_fuzz's battle as the battle itself writes it (its records and
// the play data's copy), with a party list by the party writer and pop records by the area-entry
// writer: whole, cut short, and with every index the restore checks out of range.
void AddRetryBlockSeeds(const fs::path& output) {
  namespace rb = tenvo::battle::retry_block;
  SeedFolder seeds(output, "battle_retry_block_fuzz");
  auto save = std::make_unique<tenvo::savedata::Manager>();
  fuzz::retry::FixtureBattle battle;
  uint8_t* live = save->GetPlayData();
  if (live == nullptr) Fail("no play data for the retry seeds");
  battle.battles.WriteRetryRecords(live);
  tools::field_save::PartyRecord party;
  party.leaderIndex = 0;
  party.memberLimit = 1;
  party.members = {{1, 0}};
  const std::vector<uint8_t> partyBytes = tools::field_save::WritePartyRecord(party);
  std::memcpy(live + rb::kPartyLists, partyBytes.data(), std::min<size_t>(partyBytes.size(), rb::kPartyListSize));
  rb::Write<uint32_t>(live, rb::kCurrentPartyList, 0);
  rb::Write<float>(live, rb::kPlayerPosition, 2.5f);
  const std::vector<uint8_t> pops = tools::field_save::WriteAreaEntries({{vrx::ComputeNameHash("area0"), 0, 2, 1, 0x2, 3}});
  std::memcpy(live + rb::kPopRecords, pops.data(), 8 * rb::kPopRecordSize);
  if (!save->BuildSaveImage(save->GetRetryImage(), 0)) Fail("no retry block for the retry seeds");
  uint8_t* block = save->GetRetryBlock();
  const std::vector<uint8_t> whole = fuzz::retry::Gather(block);
  seeds.Add("retry_snapshot.bin", whole);
  seeds.Add("retry_truncated.bin", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
  rb::Write<uint32_t>(block, rb::kCurrentPartyList, 7);
  rb::Write<uint32_t>(block, rb::kPartyLists + rb::kPartyLeader, 64);
  rb::Write<int16_t>(block, rb::kPopRecords + 4, 300);
  rb::Write<int32_t>(block, rb::kCharaRecords + rb::kCharaRecordChrId, 70000);
  rb::Write<uint16_t>(block, rb::kAtDelays, 0xFFFE);
  seeds.Add("retry_out_of_range.bin", fuzz::retry::Gather(block));
}

// Play images as the save flow checks them after a load: a new game's image, and each of the ways
// a stored one can be broken.
void AddImageValidateSeeds(const fs::path& output) {
  SeedFolder seeds(output, "savedata_image_validate_fuzz");
  for (tools::save_image::Damage damage : tools::save_image::AllDamages()) {
    seeds.Add(std::string("image_") + tools::save_image::DamageName(damage) + ".bin",
              tools::save_image::WriteImage(tools::save_image::Description{}, damage));
  }
}

// Settings records as the settings file holds them, for the option rows: the defaults, all zero, and
// one with bytes beyond every row's range (200 in the three-choice dash mode, 99 in the navigation
// label, 250 in a gauge); only the 86 option bytes are kept.
void AddOptionRowSeeds(const fs::path& output) {
  SeedFolder seeds(output, "campmenu_option_rows_fuzz");
  // The option bytes start at body byte 512, after the record's 12-byte header.
  constexpr size_t kOptionStart = 524;
  auto optionBlock = [](const Bytes& record) {
    return Bytes(record.begin() + kOptionStart, record.begin() + kOptionStart + 86);
  };
  tools::save_image::Description defaults;
  defaults.record = tools::save_image::Record::System;
  seeds.Add("options_default.bin", optionBlock(tools::save_image::WriteImage(defaults)));
  tools::save_image::Description zero = defaults;
  zero.reset = false;
  seeds.Add("options_zero.bin", optionBlock(tools::save_image::WriteImage(zero)));
  std::string error;
  tools::save_image::Description parsed;
  if (tools::save_image::ParseDescription("record = system\n534:u8 = 200\n542:u8 = 99\n524:u8 = 250\n", &parsed,
                                          &error)) {
    seeds.Add("options_out_of_range.bin", optionBlock(tools::save_image::WriteImage(parsed)));
  }
}

// One save slot as the accessor finds it: a play image's data file in each of the slot writer's
// kinds, then the marker, then a "detail.json" (whole, with times out of range, cut short, or
// with a long multi-byte title).
void AddSaveSlotSeeds(const fs::path& output) {
  SeedFolder seeds(output, "savedata_slot_load_fuzz");
  const Bytes image = tools::save_image::WriteImage(tools::save_image::Description{});
  const std::string marker = "\xFF" "DETAIL\xFF";
  const std::string whole = tools::save_slot::WriteDetail({});
  for (tools::save_slot::DataKind kind : tools::save_slot::AllDataKinds()) {
    Bytes seed = tools::save_slot::WriteDataFile(image, kind);
    seed.insert(seed.end(), marker.begin(), marker.end());
    seed.insert(seed.end(), whole.begin(), whole.end());
    seeds.Add(std::string("slot_") + tools::save_slot::DataKindName(kind) + ".bin", seed);
  }
  tools::save_slot::Detail outOfRange;
  outOfRange.year = 99999;
  outOfRange.month = 14;
  outOfRange.day = -3;
  outOfRange.second = 61;
  std::string longTitle;
  for (int i = 0; i < 60; ++i) longTitle += "\xE3\x81\x82";
  tools::save_slot::Detail multiByte;
  multiByte.title = longTitle;
  multiByte.detail = std::string(1100, 'd');
  const Bytes raw = tools::save_slot::WriteDataFile(image, tools::save_slot::DataKind::Zstd);
  const std::pair<const char*, std::string> details[] = {
      {"detail_out_of_range.bin", tools::save_slot::WriteDetail(outOfRange)},
      {"detail_multibyte.bin", tools::save_slot::WriteDetail(multiByte)},
      {"detail_cut.bin", whole.substr(0, whole.size() / 2)},
      {"detail_empty_object.bin", "{}"},
  };
  for (const auto& [name, text] : details) {
    Bytes seed = raw;
    seed.insert(seed.end(), marker.begin(), marker.end());
    seed.insert(seed.end(), text.begin(), text.end());
    seeds.Add(name, seed);
  }
}

// The save image's record of cut plants: two places with a few cuts, once per damage of the writer.
void AddWeedingSeeds(const fs::path& output) {
  SeedFolder seeds(output, "fieldmap_weeding_fuzz");
  tools::field_save::WeedingRecord record;
  record.slots[0] = {7, {0, 1, 9, 65535}};
  record.slots[1] = {8, {3}};
  record.currentSlot = 1;
  for (const tools::field_save::WeedingDamage damage : tools::field_save::AllWeedingDamages()) {
    seeds.Add(std::string("weeding_") + tools::field_save::WeedingDamageName(damage) + ".bin",
              tools::field_save::WriteWeedingRecord(record, damage));
  }
}

// The save image's party record: a party of four led by its second member, a guest and a bench,
// once as it is and once per damage of the writer.
void AddPartyRecordSeeds(const fs::path& output) {
  SeedFolder seeds(output, "fieldmap_party_record_fuzz");
  tools::field_save::PartyRecord record;
  record.leaderIndex = 1;
  record.memberLimit = 4;
  record.members = {{1, 0}, {2, 0}, {3, 0x20}, {4, 0}, {5, 0x1}, {6, 0x40}};
  for (const tools::field_save::PartyDamage damage : tools::field_save::AllPartyDamages()) {
    seeds.Add(std::string("party_") + tools::field_save::PartyDamageName(damage) + ".bin",
              tools::field_save::WritePartyRecord(record, damage));
  }
}

// Path-curve blocks from path_curves.txt: <div> [loop] [damage=<name>] <x,y,z>...
void AddPathCurveSeeds(const fs::path& sources, const fs::path& output) {
  SeedFolder seeds(output, "hermite_block_fuzz");
  for (const auto& [line, words] : DescriptionLines(sources / "path_curves.txt")) {
    const std::string where = "path_curves.txt line " + std::to_string(line);
    const uint32_t div = static_cast<uint32_t>(std::strtoul(words[0].c_str(), nullptr, 10));
    bool loop = false;
    tools::path_curve::Damage damage = tools::path_curve::Damage::None;
    std::vector<std::vector<float>> points;
    for (size_t i = 1; i < words.size(); ++i) {
      if (words[i] == "loop") {
        loop = true;
      } else if (words[i].rfind("damage=", 0) == 0) {
        if (!tools::path_curve::FindDamage(words[i].substr(7), &damage)) Fail(where + ": unknown damage " + words[i]);
      } else {
        std::vector<float> point;
        std::istringstream in(words[i]);
        for (std::string value; std::getline(in, value, ',');) point.push_back(std::strtof(value.c_str(), nullptr));
        if (point.size() != 3) Fail(where + ": not a point: " + words[i]);
        points.push_back(point);
      }
    }
    tools::path_curve::Curve curve = tools::path_curve::StraightCurve(points, div);
    if (loop) curve.flag |= 1;
    seeds.Add("line" + std::to_string(line) + ".path", tools::path_curve::WriteBlock(curve, damage));
  }
}

// Scene data streams from scene_data.txt: blocks given as type:id:size, filled with a pattern.
void AddSceneDataSeeds(const fs::path& sources, const fs::path& output) {
  SeedFolder seeds(output, "scene_data_stream_fuzz");
  for (const auto& [line, words] : DescriptionLines(sources / "scene_data.txt")) {
    if (words[0] != "index" && words[0] != "plain") Fail("scene_data.txt line " + std::to_string(line));
    tools::scene_data::Damage damage = tools::scene_data::Damage::None;
    std::vector<tools::scene_data::Block> blocks;
    for (auto word = words.begin() + 1; word != words.end(); ++word) {
      if (word->rfind("damage=", 0) == 0) {
        if (!tools::scene_data::FindDamage(word->substr(7), &damage)) Fail("scene_data.txt line " + std::to_string(line));
        continue;
      }
      const size_t first = word->find(':');
      const size_t second = word->find(':', first + 1);
      if (first == std::string::npos || second == std::string::npos) Fail("scene_data.txt line " + std::to_string(line));
      const std::string type = word->substr(0, first);
      tools::scene_data::Block block;
      block.typeHash = type[0] >= '0' && type[0] <= '9' ? Number(type) : tools::scene_data::TypeHash(type);
      block.actorId = Number(word->substr(first + 1, second - first - 1));
      block.data.resize(Number(word->substr(second + 1)));
      for (size_t i = 0; i < block.data.size(); ++i) block.data[i] = static_cast<uint8_t>(i * 7 + blocks.size());
      blocks.push_back(std::move(block));
    }
    seeds.Add("line" + std::to_string(line) + ".bin", tools::scene_data::WriteSceneData(blocks, words[0] == "index", damage));
  }
}

// The collision tree target's seeds: a model writer's collision block over the triangles of each
// line of collision.txt (nine corner numbers a triangle), and the same block cut short.
void AddCollisionSeeds(const fs::path& sources, const fs::path& output) {
  SeedFolder seeds(output, "collision_bvh_fuzz");
  seeds.Add("empty.bvh", tools::model::WriteCollision(tools::model::MeshRecord()));
  for (const auto& [line, words] : DescriptionLines(sources / "collision.txt")) {
    if (words.size() % 9 != 0) Fail("collision.txt line " + std::to_string(line));
    std::vector<tools::model::TriangleCorners> triangles(words.size() / 9);
    for (size_t i = 0; i < words.size(); ++i) triangles[i / 9][i % 9] = std::strtof(words[i].c_str(), nullptr);
    tools::model::MeshRecord mesh;
    tools::model::BuildCollision(triangles, &mesh);
    const Bytes block = tools::model::WriteCollision(mesh);
    seeds.Add("line" + std::to_string(line) + ".bvh", block);
    seeds.Add("line" + std::to_string(line) + "_cut.bvh", Bytes(block.begin(), block.end() - 2));
  }
}

// The model reader's seeds: byte 0 the load mode (bit 0 defers the GPU data), then a model file
// made from each text in models/, in every version, whole and broken in each way; and, for a text
// with a JSON document of the same name beside it, the whole file of each version followed by that
// document as the model's information file (load mode bit 2), whole and cut short; and every whole
// file followed by an information file of the game's "Extra" block in each of its door-type forms.
void AddModelSeeds(const fs::path& sources, const fs::path& output) {
  SeedFolder seeds(output, "model_file_fuzz");
  for (const fs::directory_entry& entry : fs::directory_iterator(sources / "models")) {
    if (entry.path().extension() != ".txt") continue;
    tools::model::ModelFile model;
    std::string error;
    if (!tools::model::ParseModelFile(ReadText(entry.path()), &model, &error)) Fail(entry.path().string() + ": " + error);
    const std::string name = entry.path().stem().string();
    for (uint32_t version = 0; version <= 3; ++version) {
      model.version = version;
      for (tools::model::FileDamage damage : tools::model::AllFileDamages()) {
        Bytes bytes = tools::model::WriteModelFile(model, damage);
        for (uint8_t mode : {0, 1}) {
          if (damage != tools::model::FileDamage::None && mode != 0) continue;
          Bytes input = {mode};
          input.insert(input.end(), bytes.begin(), bytes.end());
          seeds.Add(name + "_v" + std::to_string(version) + "_" + tools::model::FileDamageName(damage) +
                        (mode != 0 ? "_deferred" : "") + ".mdl",
                    input);
        }
      }
      const Bytes bytes = tools::model::WriteModelFile(model, tools::model::FileDamage::None);
      // The file followed by its information, as load mode bit 2 reads it.
      auto withInfo = [&bytes](const Bytes& info, size_t kept) {
        Bytes input = {4};
        for (int shift = 0; shift < 32; shift += 8) input.push_back(static_cast<uint8_t>(bytes.size() >> shift));
        input.insert(input.end(), bytes.begin(), bytes.end());
        input.insert(input.end(), info.begin(), info.begin() + static_cast<std::ptrdiff_t>(kept));
        return input;
      };
      const std::string stem = name + "_v" + std::to_string(version);
      // The game's "Extra" block with its door type present, absent and of the wrong type.
      for (tools::model::DoorTypeForm form : tools::model::AllDoorTypeForms()) {
        std::string error;
        const Bytes extra = tools::model::WriteModelInfoWithExtra(form, 2, &error);
        if (extra.empty()) Fail("model information: " + error);
        seeds.Add(stem + "_" + tools::model::DoorTypeFormName(form) + ".mdl", withInfo(extra, extra.size()));
      }
      const fs::path infoText = fs::path(entry.path()).replace_extension(".json");
      if (!fs::exists(infoText)) continue;
      const Bytes info = BinaryJSON(ReadText(infoText));
      for (const size_t kept : {info.size(), info.size() / 2}) {
        seeds.Add(stem + (kept == info.size() ? "_info" : "_info_cut") + ".mdl", withInfo(info, kept));
      }
    }
  }
}

// The table build's seeds, each behind the byte of the class it is built as: the sample content's
// tables behind their holder's byte, the descriptions of tables/ behind every byte (the base's
// own included). Each file comes whole, cut short by one byte, and with each section's rows moved
// onto the next directory entry (onto its own for a file of one section).
void AddTableSeeds(const fs::path& sources, const fs::path& sampleTables, const fs::path& output) {
  SeedFolder seeds(output, "table_build_fuzz");
  auto read = [](const fs::path& path) {
    std::vector<tools::table::Section> sections;
    std::string error;
    if (!tools::table::ParseTableText(ReadText(path), &sections, &error)) Fail(path.string() + ": " + error);
    return sections;
  };
  auto write = [](const std::vector<tools::table::Section>& sections, const std::string& name) {
    Bytes file;
    std::string error;
    if (!tools::table::WriteTable(sections, &file, &error)) Fail(name + ": " + error);
    return file;
  };
  auto add = [&](const std::string& name, uint8_t kind, const std::vector<tools::table::Section>& sections) {
    const std::string stem = name + "_" + std::to_string(kind);
    Bytes seed = {kind};
    const Bytes file = write(sections, name);
    seed.insert(seed.end(), file.begin(), file.end());
    seeds.Add(stem + ".tbl", seed);
    seeds.Add(stem + "_cut.tbl", Bytes(seed.begin(), seed.end() - 1));
    for (size_t i = 0; i < sections.size(); ++i) {
      std::vector<tools::table::Section> moved = sections;
      moved[i].faults.dataOffset = static_cast<uint32_t>(8 + 80 * ((i + 1) % sections.size()));
      Bytes over = {kind};
      const Bytes overFile = write(moved, name);
      over.insert(over.end(), overFile.begin(), overFile.end());
      seeds.Add(stem + "_over_directory_" + std::to_string(i) + ".tbl", over);
    }
  };
  for (const fs::directory_entry& entry : fs::directory_iterator(sampleTables)) {
    if (entry.path().extension() != ".txt") continue;
    const std::string path = "table/" + entry.path().stem().string() + ".tbl";
    uint32_t holder = tenvo::datatable::kHolderCount;
    for (uint32_t index = 0; index < tenvo::datatable::kHolderCount; ++index) {
      const char* startup = tenvo::datatable::Manager::GetStartupPath(index);
      if (startup != nullptr && path == startup) holder = index;
    }
    if (holder == tenvo::datatable::kHolderCount) Fail(entry.path().string() + ": no holder loads " + path);
    add(entry.path().stem().string(), static_cast<uint8_t>(holder), read(entry.path()));
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(sources / "tables")) {
    if (entry.path().extension() != ".txt") continue;
    const std::vector<tools::table::Section> sections = read(entry.path());
    for (uint32_t kind = 0; kind <= tenvo::datatable::kHolderCount; ++kind) {
      add(entry.path().stem().string(), static_cast<uint8_t>(kind), sections);
    }
  }
}

// Seeds of a target whose input is a few leading bytes and then a text.
void AddPrefixedTextSeeds(const fs::path& output, const char* target,
                          const std::vector<std::pair<Bytes, std::string>>& inputs) {
  SeedFolder seeds(output, target);
  for (size_t i = 0; i < inputs.size(); ++i) {
    Bytes seed = inputs[i].first;
    seed.insert(seed.end(), inputs[i].second.begin(), inputs[i].second.end());
    seeds.Add("text" + std::to_string(i) + ".txt", seed);
  }
}

// The safe formatter's seeds: an output size byte, an argument byte (count in bits 0-2, first
// pool entry in bits 3-7), then a data text with every kind of conversion, stray signs among them.
void AddSafeFormatSeeds(const fs::path& output) {
  AddPrefixedTextSeeds(output, "safe_format_fuzz",
                       {
                           {{64, 0x06}, "%s|%d|%u|%f|%g|%%"},
                           {{255, 0x2B}, "HP +%05d (%3i) %.2f%% %g"},
                           {{16, 0x31}, "25% off: %s%n%"},
                           {{8, 0x0C}, "%5d%-5d%+d%ld%.3d%5s%x%1.2.3f"},
                           {{128, 0x37}, "\xE3\x81\x82%s%s%s%s%s%s%s"},
                           {{0, 0x00}, "%"},
                       });
}

// The text item's seeds: two bytes of flags and box (shadow, cut, sequence, outline; widths,
// mono-space, alignment), then strings with every text command, head tags and malformed ones.
void AddTextSeeds(const fs::path& output) {
  AddPrefixedTextSeeds(
      output, "ui_text_fuzz",
      {
          {{0x03, 0x1C}, "Hello, world\nSecond line"},
          {{0x07, 0x04}, "<S3>Big<s24>small<C2>preset</C><c9005>alpha</c>"},
          {{0x82, 0x60}, "<R>\xE6\xBC\xA2</R\xE3\x81\x8B\xE3\x82\x93>and <B>marked</B> text"},
          {{0x14, 0x9C}, "AAA<w500>BBB<W2000>CCC<W0>DDD<I12>icon<I5>"},
          {{0x22, 0x08}, "#F[smile]#E_2<P custom>cut line that runs far past its box\n\nend"},
          {{0x00, 0x00}, "<S12><C32><c12345></C></X><S3x><I></B></R><s0><s1234567890>#F[open"},
      });
}

// The face command reader's seeds: a handler byte (accepted calls by bit, bit 7: an accepted
// command replaces the text), then command texts and face strings of every kind.
void AddFaceStepSeeds(const fs::path& output) {
  AddPrefixedTextSeeds(output, "chara_face_step_fuzz",
                       {
                           {{0x00}, "12#3x"},
                           {{0x00}, "12#1x"},
                           {{0x01}, "5+3"},
                           {{0x01}, "5,7+9,A"},
                           {{0x02}, "#200s0123456789#50e#1c#1C"},
                           {{0x00}, "1#r2#150w3"},
                           {{0x00}, "3[autoE7]4"},
                           {{0xFF}, "[autoM5]0[ab]"},
                           {{0x55}, "#yyyyyyyyyyyyyyyyy5[abcdefghijklmnopqrstu]"},
                           {{0x00}, "#E_1#M_2Hello"},
                           {{0x00}, "#F[a[b]c]text"},
                           {{0x00}, "#F[" + std::string(101, 'x') + "]rest"},
                           {{0x00}, "#F[open"},
                       });
}

}  // namespace

// Small movies from the movie writer, whole and in its broken variants.
void AddMovieSeeds(const fs::path& output) {
  SeedFolder seeds(output, "webm_open_fuzz");
  struct Variant {
    const char* name;
    void (*shape)(tools::movie::MovieRecipe&);
  };
  const Variant variants[] = {
      {"plain", [](tools::movie::MovieRecipe&) {}},
      {"no_audio", [](tools::movie::MovieRecipe& recipe) { recipe.audio = false; }},
      {"no_video", [](tools::movie::MovieRecipe& recipe) { recipe.video = false; }},
      {"float_mono_laced", [](tools::movie::MovieRecipe& recipe) {
         recipe.bitDepth = 32;
         recipe.channels = 1;
         recipe.lacedAudio = true;
       }},
      {"unknown_size_cluster", [](tools::movie::MovieRecipe& recipe) { recipe.unknownSizeCluster = true; }},
  };
  for (const Variant& variant : variants) {
    tools::movie::MovieRecipe recipe;
    recipe.width = 16;
    recipe.height = 16;
    recipe.frameCount = 4;
    recipe.framesPerCluster = 2;
    variant.shape(recipe);
    tools::movie::Movie movie;
    if (!tools::movie::MakeMovie(recipe, &movie)) Fail(std::string("movie seed ") + variant.name);
    seeds.Add(std::string(variant.name) + ".webm", movie.bytes);
  }
  for (const tools::movie::HostileMovie& hostile : tools::movie::HostileMovies()) {
    tools::movie::Movie movie;
    if (!tools::movie::MakeMovie(hostile.recipe, &movie)) Fail(std::string("movie seed ") + hostile.name);
    seeds.Add(std::string(hostile.name) + ".webm", movie.bytes);
  }
}

// Sound files of every kind the parsers read, valid ones in their main shapes and every broken
// form of the writer that applies to the kind.
void AddAudioSeeds(const fs::path& output) {
  namespace audio = tools::audio;
  SeedFolder seeds(output, "audio_parser_fuzz");
  audio::WaveDescription wave;
  wave.data = audio::Tone(440.0, 64, 22050, 2);
  audio::WaveDescription looped = wave;
  looped.writeFact = true;
  looped.factSamples = 64;
  looped.writeSmpl = true;
  looped.loops = {{4, 60, 0}};
  looped.formatTag = 0xFFFE;
  looped.data.push_back(0);  // odd size
  looped.order = {audio::kChunkFmt, audio::kChunkData, audio::kChunkSmpl, audio::kChunkFact};
  audio::NXOpusDescription constant;
  constant.frameCount = 4;
  constant.frameBytes = 40;
  audio::NXOpusDescription table;
  table.frameSizes = {30, 50, 20, 40, 60, 10, 30, 50, 20, 40, 60, 10, 30, 50, 20, 40, 60, 10};
  table.loopStart = 960;
  table.loopEnd = 9600;
  table.loopCount = 255;
  for (const audio::Damage damage : {audio::Damage::None, audio::Damage::TruncatedData, audio::Damage::WrappingChunkSize,
                                     audio::Damage::TableOutsideFile, audio::Damage::ZeroBitRate}) {
    const std::string suffix = audio::DamageName(damage);
    if (damage != audio::Damage::TableOutsideFile) {
      seeds.Add("wave_" + suffix + ".wav", audio::WriteWave(wave, damage));
      seeds.Add("wave_looped_" + suffix + ".wav", audio::WriteWave(looped, damage));
      seeds.Add("atrac9_" + suffix + ".at9", audio::WriteAtrac9({}, damage));
    }
    if (damage != audio::Damage::WrappingChunkSize) {
      seeds.Add("nxopus_" + suffix + ".nxopus", audio::WriteNXOpus(constant, damage));
      seeds.Add("nxopus_table_" + suffix + ".nxopus", audio::WriteNXOpus(table, damage));
    }
  }
}

// The effect files: every sample document of the effect writer, the full one cut short, and one
// whose entries share their nodes.
void AddEffectSeeds(const fs::path& output) {
  SeedFolder seeds(output, "vfx_data_fuzz");
  const std::pair<const char*, tools::VfxSample> kSamples[] = {
      {"spawning", tools::VfxSample::kSpawning},
      {"wrong_types", tools::VfxSample::kWrongTypes},
      {"too_many_modules", tools::VfxSample::kTooManyModules},
      {"unknown_type", tools::VfxSample::kUnknownType},
      {"deep_nesting", tools::VfxSample::kDeepNesting},
  };
  for (const auto& [name, sample] : kSamples) {
    Bytes bytes;
    std::string error;
    if (!tools::BuildVfx(tools::VfxSampleText(sample), std::nullopt, &bytes, &error)) Fail("effect: " + error);
    seeds.Add(std::string(name) + ".vfx", bytes);
  }
  Bytes cut;
  std::string error;
  if (!tools::BuildVfx(tools::VfxSampleText(tools::VfxSample::kSpawning), 120u, &cut, &error)) {
    Fail("effect: " + error);
  }
  seeds.Add("spawning_truncated.vfx", cut);
  // One emitter node named by 50,000 entries, its module node by 32: a reader that read each
  // entry would make 50,000 emitters of 32 modules from 250 KB.
  Bytes shared;
  if (!tools::BuildSharedNodeVfx(50000, R"({"type": "MeshRenderer"})", 32, &shared, &error)) Fail("effect: " + error);
  seeds.Add("shared_emitter_node.vfx", shared);
  seeds.Add("empty.vfx", tools::VfxBytes(tools::kEmptyVfx));
}

int main(int argc, char** argv) {
  if (argc != 5) {
    Fail("usage: make_seeds <seed sources> <render device shader description> <sample tables> <output folder>");
  }
  const fs::path sources = argv[1];
  const fs::path output = argv[4];
  AddJSONSeeds(sources, output);
  AddDocumentSeeds(sources, output);
  AddPackSeeds(sources, output);
  AddDDSSeeds(sources, output);
  AddPNGSeeds(sources, output);
  AddGlyphSeeds(sources, output);
  AddShaderSeeds(sources, argv[2], output);
  AddChunkSeeds(sources, output);
  AddScriptSeeds(sources, output);
  AddNavigationSeeds(sources, output);
  AddCharaRecordSeeds(sources, output);
  AddWeedingSeeds(output);
  AddMonsterRecordSeeds(output);
  AddPartyRecordSeeds(output);
  AddRetryBlockSeeds(output);
  AddSaveSlotSeeds(output);
  AddImageValidateSeeds(output);
  AddOptionRowSeeds(output);
  AddPathCurveSeeds(sources, output);
  AddSceneDataSeeds(sources, output);
  AddCollisionSeeds(sources, output);
  AddModelSeeds(sources, output);
  AddTableSeeds(sources, argv[3], output);
  AddSafeFormatSeeds(output);
  AddTextSeeds(output);
  AddFaceStepSeeds(output);
  AddMovieSeeds(output);
  AddAudioSeeds(output);
  AddEffectSeeds(output);
  return 0;
}
