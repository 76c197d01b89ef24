// Where a retried turn battle finds its state in the play-data block: the offsets and record sizes
// of the parts the retry restore reads and the battle's record writer fills. All values are
// little-endian and unaligned; read and write them with memcpy.
#pragma once

#include <cstdint>
#include <cstring>

namespace tenvo::battle::retry_block {

inline constexpr uint32_t kPlayerPosition = 267308;  // three floats
inline constexpr uint32_t kPlayerYaw = 267320;       // float, radians
inline constexpr uint32_t kPartyLists = 267340;      // four records
inline constexpr uint32_t kPartyListSize = 392;
inline constexpr uint32_t kPartyListCount = 4;
inline constexpr uint32_t kPartyLeader = 0;   // uint32 within a party record
inline constexpr uint32_t kPartyMembers = 8;  // 64 uint16 chr ids
inline constexpr uint32_t kPartyMemberCount = 64;
inline constexpr uint32_t kCurrentPartyList = 268908;  // uint32

inline constexpr uint32_t kPlacements = 268912;
inline constexpr uint32_t kPlacementSize = 20;  // uint16 chr id, uint8 kind, uint8, x, y, z, yaw
inline constexpr uint32_t kPlacementCount = 512;
inline constexpr uint8_t kPlacementBattleChara = 2;

inline constexpr uint32_t kCharaRecords = 279152;
inline constexpr uint32_t kCharaRecordSize = 744;
inline constexpr uint32_t kCharaRecordCount = 1024;
inline constexpr uint32_t kCharaRecordFlags = 32;  // bit 0: in use
inline constexpr uint32_t kCharaRecordArea = 36;   // monster-area hash
inline constexpr uint32_t kCharaRecordChrId = 44;  // int32
inline constexpr uint32_t kCharaRecordPosition = 48;
inline constexpr uint32_t kCharaRecordYaw = 72;
inline constexpr uint32_t kCharaRecordStatus = 80;

inline constexpr uint32_t kPopRecords = 1041008;
inline constexpr uint32_t kPopRecordSize = 16;
inline constexpr uint32_t kPopRecordCount = 1024;

inline constexpr uint32_t kAtDelays = 1057392;
inline constexpr uint32_t kAtDelaySize = 8;  // uint16 chr id (0xFFFF empty), float at +4
inline constexpr uint32_t kAtDelayCount = 8;
inline constexpr uint16_t kNoChara = 0xFFFF;

inline constexpr uint32_t kGauges = 1123920;  // charge gauge, brave points (int32 each)

template <typename T>
T Read(const uint8_t* block, uint32_t offset) {
  T value;
  std::memcpy(&value, block + offset, sizeof(T));
  return value;
}

template <typename T>
void Write(uint8_t* block, uint32_t offset, T value) {
  std::memcpy(block + offset, &value, sizeof(T));
}

}  // namespace tenvo::battle::retry_block
