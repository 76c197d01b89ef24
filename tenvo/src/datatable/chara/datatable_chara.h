// The character tables read in place by the character actor, the field map and the menus: facial
// animation ("table/t_face_anime.tbl", holder 3), character data ("table/t_chrdata.tbl", 24),
// pop-up faces ("table/t_popup_face.tbl", 21), animation parameters ("table/t_ani_param.tbl", 20)
// and outfits with attached items ("table/t_costume.tbl", 37) with the rules that pick a
// character's outfit and model.
#pragma once

#include <cstdint>

#include "datatable/manager/datatable_sectioned.h"

namespace tenvo::datatable {

// Rows of the face-animation table, in file layout after the build. Rows of chr id kAnyChara fit
// every chara.
inline constexpr uint16_t kFaceAnyChara = 0xFFFF;

// A face command text by (chara, key).
struct FaceAnimeData {
  uint16_t chrId;
  uint8_t padding2[6];
  const char* key;
  const char* command;
};
static_assert(sizeof(FaceAnimeData) == 24);

// An eye preset: the eyelid and eyebrow poses and the eye-scale preset it sets.
struct EyePresetData {
  uint16_t chrId;
  uint8_t preset;
  uint8_t eyelidPose;
  uint8_t eyebrowPose;
  uint8_t eyeScalePreset;
};
static_assert(sizeof(EyePresetData) == 6);

struct EyeScaleData {
  uint16_t chrId;
  uint8_t preset;
  uint8_t padding3;
  float scale;
};
static_assert(sizeof(EyeScaleData) == 8);

// An attach object an eyelid pose (or an eye-modify pose) puts on: its id (-1 none), the ids it
// takes off, and the script function run for it.
struct EyeAttachData {
  static constexpr int8_t kAnyPose = -1;
  int8_t pose;  // unsigned in the eye-modify section
  uint8_t side;
  int16_t attachId;
  uint8_t padding4[4];
  const int16_t* detachIds;
  uint32_t detachCount;
  uint8_t padding20[4];
  const char* function;
};
static_assert(sizeof(EyeAttachData) == 32);

class FaceAnimeTable : public SectionedTable {
 public:
  enum Slot : uint32_t {
    kFaceAnime,
    kEyePreset,
    kEyeScale,
    kEyeAttach,
    kEyeModifyAttach,
    kMouthPatternMap,
    kSlotCount,
  };
  FaceAnimeTable(void* image, uint64_t size);

  // The chara's own row (the first), else the last row of any chara; null when neither exists.
  const FaceAnimeData* FindFaceAnime(uint16_t chrId, const char* key) const;
  const EyePresetData* FindEyePreset(uint16_t chrId, uint8_t preset) const;
  const EyeScaleData* FindEyeScale(uint16_t chrId, uint8_t preset) const;
  // The first row of the pose and side, else the last row of any pose on that side.
  const EyeAttachData* FindEyeAttach(int8_t pose, uint8_t side) const;
  // The first row of the pose and side only.
  const EyeAttachData* FindEyeModifyAttach(uint8_t pose, uint8_t side) const;

  // Rows of any chara, as the pose counts of the eye-scale and eye-preset parts.
  uint32_t CountAnyCharaEyeScales() const;
  uint32_t CountAnyCharaEyePresets() const;
  uint32_t GetEyeModifyAttachCount() const { return GetSlotRowCount(kEyeModifyAttach); }
  // Mouth pose k is row k: the frame offset of its pose in the face animation.
  uint32_t GetMouthPatternCount() const { return GetSlotRowCount(kMouthPatternMap); }
  uint16_t GetMouthFrameOffset(uint32_t row) const { return SlotRow<uint16_t>(kMouthPatternMap, row); }
};

// A row of "ChrDataParam", in file layout after the build: the fields the party list and the
// menus read.
struct ChrDataParam {
  uint16_t chrId;
  uint8_t padding2[2];
  float modelX;
  float cameraHeight;
  float cameraDistance;
  float cameraPitch;  // degrees
  float modelYaw;     // degrees
  float menuCamera[4];
  uint16_t drawOrder;
  uint16_t joinFlag;    // the scenario flag set while the character is out of the party; 0: none
  uint16_t partyOrder;  // the sort key of the members after the active lineup
  uint8_t padding46[2];
  const char* string48;
};
static_assert(sizeof(ChrDataParam) == 56);

// A row of "TalkChrData": a character and the talk group whose flags the event scripts set together.
struct TalkChrData {
  uint16_t chrId;
  uint8_t padding2[2];
  int32_t group;
};
static_assert(sizeof(TalkChrData) == 8);

// A row of "PortraitDataParam": where a character's portrait sits in the camp pages for one look
// (the status row's name, empty for any, and the model of the costume worn).
struct PortraitDataParam {
  uint16_t chrId;
  uint8_t padding2[6];
  const char* name;
  const char* model;
  float x;
  float y;
};
static_assert(sizeof(PortraitDataParam) == 32);

class ChrDataTable : public SectionedTable {
 public:
  enum Slot : uint32_t { kChrData, kTalkChrData, kPortraitData, kSlotCount };
  ChrDataTable(void* image, uint64_t size);

  uint32_t GetCharaCount() const { return GetSlotRowCount(kChrData); }
  const ChrDataParam& GetChara(uint32_t row) const { return SlotRow<ChrDataParam>(kChrData, row); }
  // The talk-group rows; none when the file's rows are too short to hold one.
  uint32_t GetTalkCharaCount() const {
    return GetRowSize(GetSlot(kTalkChrData)) >= sizeof(TalkChrData) ? GetSlotRowCount(kTalkChrData) : 0;
  }
  const TalkChrData& GetTalkChara(uint32_t row) const { return SlotRow<TalkChrData>(kTalkChrData, row); }
  // The portrait rows; none when the file's rows are too short to hold one.
  uint32_t GetPortraitCount() const {
    return GetRowSize(GetSlot(kPortraitData)) >= sizeof(PortraitDataParam) ? GetSlotRowCount(kPortraitData) : 0;
  }
  const PortraitDataParam& GetPortrait(uint32_t row) const { return SlotRow<PortraitDataParam>(kPortraitData, row); }
  // The first row of the character; null when none.
  const ChrDataParam* FindChara(uint32_t chrId) const {
    return reinterpret_cast<const ChrDataParam*>(FindRowByLeadingKey(GetSlot(kChrData), sizeof(uint16_t), chrId));
  }
};

// A row of "PopupFaceParam", in file layout after the build: the node a popup-face double
// follows, the clip it idles with, and how far it is lowered and which way it is turned in each
// off-screen mode (yaws in degrees; the alternative yaws serve the views' alternative variant).
// Rows of id 0xFFFF are the defaults.
struct PopupFaceParam {
  static constexpr uint16_t kDefaultId = 0xFFFF;
  uint16_t id;
  uint8_t padding2[6];
  const char* nodeName;
  const char* idleClip;
  float heightOffsetA;  // modes 1 and 2
  float heightOffsetB;  // modes 3 to 6
  float yaw1;
  float yaw2;
  // The balloon face's and the subtitle face's cameras, fields of view in degrees (read when the
  // message windows' faces come).
  float popupCameraDistance;
  float popupFieldOfView;
  float yaw3;
  float yaw4;
  float alternativeYawA;
  float subtitleCameraDistance;
  float subtitleFieldOfView;
  float alternativeYawB;
};
static_assert(sizeof(PopupFaceParam) == 72);

class PopupFaceTable : public SectionedTable {
 public:
  PopupFaceTable(void* image, uint64_t size);

  uint32_t GetCount() const { return GetSlotRowCount(0); }
  const PopupFaceParam& GetRow(uint32_t row) const { return SlotRow<PopupFaceParam>(0, row); }
  // The row of the id; without one the last default row; null when neither exists.
  const PopupFaceParam* FindParam(uint16_t id) const;
};

// A row of the Ani parameters: six values a chara's Ani scripts ask for by a key, per asset.
struct AniParamTableData {
  static constexpr uint32_t kValueCount = 6;
  const char* name;  // the asset name
  uint32_t key;
  float values[kValueCount];
};

class AniParamTable : public SectionedTable {
 public:
  AniParamTable(void* image, uint64_t size);
  uint32_t GetCount() const { return GetSlotRowCount(0); }
  const AniParamTableData& GetRow(uint32_t index) const { return SlotRow<AniParamTableData>(0, index); }
  // The first row in file order with the key and the asset name; null when none.
  const AniParamTableData* Find(const char* assetName, uint32_t key) const;
};

inline constexpr uint32_t kCostumeNoPartConflict = 0x1;  // 'M'
inline constexpr uint32_t kCostumeB = 0x2;
inline constexpr uint32_t kCostumeForced = 0x4;  // 'F': worn while its scenario flag is set

// A row of "CostumeParam", in file layout after the build.
struct CostumeParam {
  static constexpr uint8_t kKindOutfit = 0;
  static constexpr uint8_t kKindAttachItem = 1;
  static constexpr uint8_t kKindModelPart = 2;
  static constexpr uint16_t kAnyChara = 0xFFFF;

  uint16_t chrId;  // kAnyChara in attach-item rows that fit anyone
  uint8_t kind;
  uint8_t padding3;
  uint16_t itemId;
  uint16_t scenarioFlag;
  uint32_t flags;  // kCostume*
  uint32_t flagsHigh;
  const char* name;
  uint64_t field24;
  const char* attachPart;
  const char* string40;
  const char* model;
};
static_assert(sizeof(CostumeParam) == 56);

// Where a character's attach model sits on its node: a row of "CostumeAttachOffset" read field by
// field (rows shorter than kCostumeAttachOffsetSize give none).
struct CostumeAttachOffset {
  const char* model = nullptr;
  float translation[3] = {};
  float rotation[3] = {};  // degrees about x, y and z
  float scale[3] = {1.0f, 1.0f, 1.0f};
};
inline constexpr uint32_t kCostumeAttachOffsetSize = 52;

class CostumeTable : public SectionedTable {
 public:
  // While this scenario flag is set the roster's outfit choice is ignored.
  static constexpr uint32_t kIgnoreRosterChoiceFlag = 96;

  CostumeTable(void* image, uint64_t size);

  // The outfit the character wears: a forced outfit whose flag is set, else the outfit of
  // `rosterChoice`, the costume item the character's roster record has selected (0 none; ignored
  // while kIgnoreRosterChoiceFlag is set), else the last outfit whose flag is set; null when none
  // is.
  const CostumeParam* GetCurrentCostume(uint16_t chrId, uint32_t rosterChoice) const;
  // The first attach-item row of the item for the character or for anyone.
  const CostumeParam* FindAttachItem(uint16_t chrId, uint16_t itemId) const;
  // The model of the character's first row whose flag is set; else of the last outfit named
  // `name` that has a model; else null.
  const char* FindModelName(uint16_t chrId, const char* name) const;
  // The first model-part row of the item for the character or for anyone (hair items).
  const CostumeParam* FindModelPartItem(uint16_t chrId, uint16_t itemId) const;
  // The first attach-offset row of the character whose model name is `model`; false when none
  // (or the section's rows are too short to hold one).
  bool FindAttachOffset(uint16_t chrId, const char* model, CostumeAttachOffset* out) const;

  uint32_t GetCount() const { return GetSlotRowCount(0); }
  const CostumeParam& Row(uint32_t index) const { return SlotRow<CostumeParam>(0, index); }

 private:
  const CostumeParam* FindItemRow(uint8_t kind, uint16_t chrId, uint16_t itemId) const;
};

}  // namespace tenvo::datatable
