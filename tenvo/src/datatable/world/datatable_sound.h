// The sound, voice and effect tables: sound effects (holder 14) and voices (15), sorted by id at
// build for a binary search; music tracks (12); the music of places and battles chosen by
// scenario flags (13), with the place table as fall-back; active-voice lines grouped by key (18);
// battle and battle-result voices (36, 35); effects (17). The sound code reads rows in place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "datatable/manager/datatable_single_section.h"

namespace tenvo::datatable {

class PlaceTable;

// A row of the sound-effect table after the build.
struct SETableData {
  uint32_t id;
  uint32_t reserved4;
  const char* fileName;
  uint8_t bus;
  uint8_t reserved17[3];
  float volume;  // dB, added to the player's
  uint16_t minInterval;  // frames of 1/30 s
  uint8_t maxCount;
  uint8_t loop;
  float farDistance;
};
static_assert(sizeof(SETableData) == 32 && offsetof(SETableData, volume) == 20 &&
              offsetof(SETableData, farDistance) == 28);

// A row of the voice table after the build.
struct VoiceTableData {
  uint32_t id;
  uint32_t reserved4;
  const char* fileName;
  uint8_t bus;
  uint8_t reserved17[3];
  float volume;
  uint16_t minInterval;
  uint16_t reserved26;
  float farDistance;
  const char* string32;
};
static_assert(sizeof(VoiceTableData) == 40 && offsetof(VoiceTableData, string32) == 32);

// The sound-effect table; the voice table shares its sorted build and finder with its own record.
class SETable : public SingleSectionTable {
 public:
  SETable(void* image, uint64_t size);

  // Rewrites the strings and sorts the rows ascending by id. Rows shorter than the record are
  // logged and the section is taken as empty.
  bool Build(const char* file) override;

  // Binary search by id; null on a miss. Which of two rows of one id is found is not fixed.
  const SETableData* Find(uint32_t id) const { return reinterpret_cast<const SETableData*>(FindRowSorted(slot_, id)); }
  // Row `index` (below GetCount) in id order.
  const SETableData& GetData(uint32_t index) const { return RowAt<SETableData>(index); }

 protected:
  SETable(void* image, uint64_t size, const vrx::datatable::SectionLayout& layout)
      : SingleSectionTable(image, size, layout) {}
};

class VoiceTable : public SETable {
 public:
  VoiceTable(void* image, uint64_t size);

  const VoiceTableData* Find(uint32_t id) const {
    return reinterpret_cast<const VoiceTableData*>(FindRowSorted(slot_, id));
  }
  const VoiceTableData& GetData(uint32_t index) const { return RowAt<VoiceTableData>(index); }
};

// A row of the music table after the build.
struct BGMTableData {
  int32_t id;
  uint32_t reserved4;
  const char* fileName;
  float volume;    // dB
  uint8_t noLoop;  // 0: the stream loops
  uint8_t reserved21[3];
};
static_assert(sizeof(BGMTableData) == 24 && offsetof(BGMTableData, noLoop) == 20);

class BGMTable : public SingleSectionTable {
 public:
  BGMTable(void* image, uint64_t size);
  const BGMTableData& GetData(uint32_t index) const { return RowAt<BGMTableData>(index); }
};

// A row of "MapBGM" after the build: the music of a place while its condition holds.
struct MapBGM {
  int32_t placeId;
  uint32_t reserved4;
  const uint16_t* listA;
  uint32_t countA;
  uint32_t reserved20;
  const uint16_t* listB;
  uint32_t countB;
  int32_t bgmId;  // 0: no music
  float resumeSeconds;
  uint32_t reserved44;
};
static_assert(sizeof(MapBGM) == 48 && offsetof(MapBGM, bgmId) == 36);

// A row of "BattleBGM" after the build.
struct BattleBGM {
  int32_t id;
  uint32_t reserved4;
  const uint16_t* listA;
  uint32_t countA;
  uint32_t reserved20;
  const uint16_t* listB;
  uint32_t countB;
  int32_t extra;  // 0x80000000: none
  int32_t tracks[3];
  uint32_t reserved52;
};
static_assert(sizeof(BattleBGM) == 56 && offsetof(BattleBGM, tracks) == 40);

class BGMSetTable : public vrx::datatable::Table {
 public:
  enum Slot : uint32_t { kSlotMap, kSlotBattle, kSlotCount };
  // Fall-backs FindMapBGM takes at most: places that send each other on end with null.
  static constexpr uint32_t kMaxMapFallbacks = 8;

  using vrx::datatable::Table::Table;

  bool Build(const char* file) override;

  uint32_t GetMapCount() const { return GetRowCount(slots_[kSlotMap]); }
  const MapBGM& GetMap(uint32_t index) const { return *reinterpret_cast<const MapBGM*>(GetRow(slots_[kSlotMap], index)); }
  uint32_t GetBattleCount() const { return GetRowCount(slots_[kSlotBattle]); }
  const BattleBGM& GetBattle(uint32_t index) const {
    return *reinterpret_cast<const BattleBGM*>(GetRow(slots_[kSlotBattle], index));
  }

  // The map music in force for a place: its first holding row, else (a sub-area without music)
  // that of its map's main place in force, through the data-table manager's place table.
  const MapBGM* FindMapBGM(int32_t place) const;
  const MapBGM* FindMapBGM(int32_t place, const PlaceTable* places) const;
  // The first holding row of the id; null when none.
  const BattleBGM* FindBattleBGM(int32_t id) const;

 private:
  uint32_t slots_[kSlotCount] = {vrx::datatable::kNoSection, vrx::datatable::kNoSection};
};

// Active-voice letters at 40 (bit 0x4 has no letter).
inline constexpr uint32_t kActiveVoiceLetterW = 0x1;
inline constexpr uint32_t kActiveVoiceLetterF = 0x2;
inline constexpr uint32_t kActiveVoiceLetterD = 0x8;
inline constexpr uint32_t kActiveVoiceLetterC = 0x10;
inline constexpr uint32_t kActiveVoiceLetterP = 0x20;
inline constexpr uint32_t kActiveVoiceLetterM = 0x40;
inline constexpr uint32_t kActiveVoiceLetterE = 0x80;
inline constexpr uint32_t kActiveVoiceLetterS = 0x100;
inline constexpr uint32_t kActiveVoiceLetterL = 0x200;
inline constexpr uint32_t kActiveVoiceLetterR = 0x400;
inline constexpr uint32_t kActiveVoiceLetterN = 0x800;
inline constexpr uint32_t kActiveVoiceLetterT = 0x1000;
inline constexpr uint32_t kActiveVoiceLetterQ = 0x2000;

// A row of "ActiveVoiceTableData" after the build. The build rewrites the arrays' places (each a
// pointer followed 8 bytes on by its count) as it does strings, and checks them only as strings:
// a reader checks every array against the file image before use.
struct ActiveVoiceTableData {
  int32_t key;  // the rows of one key stand together
  uint8_t group;  // consecutive lines of one non-zero group are alternatives
  uint8_t reserved5[3];
  const uint16_t* speakers;  // chr ids; the first one's face is shown
  uint32_t speakerCount;
  uint32_t reserved20;
  const char* faceName;  // empty: derived from the speaker
  uint16_t kind;  // 0 story, 1 battle talk, 2 and above trigger kinds
  uint16_t reserved34;
  float delay;  // seconds between the line's preparing and its pop-up opening
  uint32_t letters;
  uint32_t lettersHigh;
  const uint16_t* requiredFlags;  // scenario flags
  uint32_t requiredCount;
  uint32_t reserved60;
  const uint16_t* forbiddenFlags;
  uint32_t forbiddenCount;
  uint32_t reserved76;
  const uint16_t* playedFlags;
  uint32_t playedCount;
  uint32_t reserved92;
  const int32_t* voiceIds;
  uint32_t voiceCount;
  uint32_t reserved108;
  const char* text;
};
static_assert(sizeof(ActiveVoiceTableData) == 120 && offsetof(ActiveVoiceTableData, group) == 4 &&
              offsetof(ActiveVoiceTableData, speakerCount) == 16 && offsetof(ActiveVoiceTableData, faceName) == 24 &&
              offsetof(ActiveVoiceTableData, kind) == 32 && offsetof(ActiveVoiceTableData, delay) == 36 &&
              offsetof(ActiveVoiceTableData, letters) == 40 && offsetof(ActiveVoiceTableData, requiredCount) == 56 &&
              offsetof(ActiveVoiceTableData, forbiddenCount) == 72 && offsetof(ActiveVoiceTableData, playedCount) == 88 &&
              offsetof(ActiveVoiceTableData, voiceCount) == 104 && offsetof(ActiveVoiceTableData, text) == 112);

class ActiveVoiceTable : public SingleSectionTable {
 public:
  ActiveVoiceTable(void* image, uint64_t size);
  const ActiveVoiceTableData& GetData(uint32_t index) const { return RowAt<ActiveVoiceTableData>(index); }
  // The n-th row (from 0) of the first run of rows carrying the key; null past that run.
  const ActiveVoiceTableData* FindRow(int32_t key, int32_t n) const;
  // Whether `count` elements of `elementSize` bytes at `data` lie inside the file image (no
  // elements always do): a row's array is read only when it does.
  bool HoldsArray(const void* data, uint32_t count, uint32_t elementSize) const;
};

// A row of the battle voice table (the single unnamed section) after the build: a speaker's
// candidate lines for one situation, with the scenario flags they need and may not have.
struct BtlVoiceTableData {
  uint32_t chrId;    // speaker: a chr id or a voice chr id
  uint32_t partner;  // pair lines: whom the line addresses; 0xFFFF any partner
  uint32_t reserved8;
  uint32_t situation;
  const uint16_t* requiredFlags;  // scenario flags that must all be set
  uint32_t requiredCount;
  uint32_t reserved28;
  const uint16_t* excludedFlags;  // scenario flags none of which may be set
  uint32_t excludedCount;
  uint32_t reserved44;
  const uint32_t* voiceIds;  // ids of the voice table
  uint32_t voiceCount;
  uint32_t reserved60;
  const char* function;  // a script function that may choose the voice; null or empty: none
  const uint8_t* weights;  // one percentage per voice id (voiceCount of them)
  uint32_t weighted;       // 0: a uniform draw
  uint32_t reserved84;
};
static_assert(offsetof(BtlVoiceTableData, situation) == 12 && offsetof(BtlVoiceTableData, requiredCount) == 24 &&
              offsetof(BtlVoiceTableData, excludedFlags) == 32 && offsetof(BtlVoiceTableData, excludedCount) == 40 &&
              offsetof(BtlVoiceTableData, voiceIds) == 48 && offsetof(BtlVoiceTableData, voiceCount) == 56 &&
              offsetof(BtlVoiceTableData, function) == 64 && offsetof(BtlVoiceTableData, weights) == 72 &&
              offsetof(BtlVoiceTableData, weighted) == 80);

// The battle voice table. Its build checks each row on its own: a row whose lists (offset + count
// x element size) or function string (with its NUL) leave the file, or land on the rows, is
// refused with a message naming the file and the row, and reads as no line at all (situation
// kRefusedSituation, no lists); the other rows stay usable.
class BtlVoiceTable : public SingleSectionTable {
 public:
  static constexpr uint32_t kRefusedSituation = 0xFFFFFFFFu;

  BtlVoiceTable(void* image, uint64_t size);
  bool Build(const char* file) override;
  const BtlVoiceTableData& GetData(uint32_t index) const { return RowAt<BtlVoiceTableData>(index); }
  bool IsRefused(uint32_t index) const { return GetData(index).situation == kRefusedSituation; }

 private:
  // Whether `bytes` bytes at file offset `offset` lie inside the file and off the rows.
  bool HoldsBytes(uint64_t offset, uint64_t bytes) const;
  bool HoldsString(uint64_t offset) const;
};

// Battle-result voices: the single unnamed section, read in place without rewriting.
class BTLResultTable : public SingleSectionTable {
 public:
  BTLResultTable(void* image, uint64_t size);
};

inline constexpr uint32_t kEffectLetterE = 0x1;

// A row of "EffectTableData" after the build.
struct EffectTableData {
  uint32_t id;
  uint32_t reserved0;
  const char* fileName;
  uint32_t letters;  // kEffectLetterE
  uint32_t lettersHigh;
};
static_assert(sizeof(EffectTableData) == 24);

class EffectTable : public SingleSectionTable {
 public:
  EffectTable(void* image, uint64_t size);
  const EffectTableData& GetData(uint32_t index) const { return RowAt<EffectTableData>(index); }
};

}  // namespace tenvo::datatable
