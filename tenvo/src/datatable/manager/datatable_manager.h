// The data-table manager: the owner of the game's tables. It keeps one holder per table type at a
// fixed index, loads the 47 start-up tables in a fixed order, lets the map commands fill the
// per-map tables (the NPC table, the monster settings), reloads everything when the language
// changes, and gives every subsystem its tables, which are read in place.
//
// The data-table module is laid out by concern:
//   manager/  this manager, the sectioned-table reader, single-section tables, the progress table
//             and the graphics presets
//   world/    places, map jumps, scenes, events, NPCs, breakable objects, sounds and mini-games
//   text/     names, tips, the notebook and quests
//   chara/    characters, skills, battle settings and monster settings
//   items/    items, orbment items and shops
#pragma once

#include <cstdint>

#include "core/datatable/datatable_table.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"

namespace vrx::datatable {
class TextTable;
}  // namespace vrx::datatable

namespace tenvo::datatable {

class GraphicsPresetTable;
class MonsterSettingTable;
class NameTable;
class NPCTable;
class TipsTable;
// Battle, event and field-object tables.
class BattleSysTable;
class BreakObjectTable;
class ConditionInfoTable;
class EventBoxTable;
class EventTable;
class LookPointTable;
class SkillTable;
class StatusTable;
class SupportAbilityTable;
class TBoxTable;
// Item, character, notebook, help and quest tables.
class AniParamTable;
class BooksTable;
class ChrDataTable;
class CostumeTable;
class FaceAnimeTable;
class FieldItemTable;
class HelpTable;
class ItemHelpTable;
class ItemTable;
class NoteMenuTable;
class OrbmentTable;
class PopupFaceTable;
class QuestTable;
class ShopTable;
// Progress, settings and mini-game tables.
class AchievementTable;
class ChapterTable;
class ConstantValueTable;
class MinigameFishingTable;
class TitleTable;
class UDSTable;
// Place, map-jump, scene, sound, voice and effect tables.
class ActiveVoiceTable;
class BtlVoiceTable;
class BGMSetTable;
class BGMTable;
class CollisionInfoTable;
class EffectTable;
class MapJumpTable;
class MarkerTable;
class PlaceTable;
class SceneSettingTable;
class SETable;
class VoiceTable;

// Holder indices (9, 42 and 53 are not used).
enum HolderIndex : uint32_t {
  kHolderText = 0,
  kHolderName = 1,
  kHolderNpc = 2,
  kHolderMonsterSetting = 8,
  kHolderMinigamePoker = 32,
  kHolderMinigameBlackJack = 33,
  kHolderTips = 39,
  kHolderGraphicsPreset = 52,
  // Item, character, notebook, help and quest tables.
  kHolderFaceAnime = 3,
  kHolderItem = 7,
  kHolderAniParam = 20,
  kHolderPopupFace = 21,
  kHolderChrData = 24,
  kHolderQuest = 26,
  kHolderShop = 27,
  kHolderOrbment = 29,
  kHolderCostume = 37,
  kHolderNoteMenu = 38,
  kHolderHelp = 43,
  kHolderBooks = 44,
  kHolderItemHelp = 50,
  kHolderFieldItem = 51,
  kHolderCount = 54,
};

// Holders of the battle, event and field-object tables.
enum BattleEventHolderIndex : uint32_t {
  kHolderStatus = 4,
  kHolderSkill = 5,
  kHolderSupportAbility = 6,
  kHolderBattleSys = 10,
  kHolderEvent = 19,
  kHolderConditionInfo = 22,
  kHolderTBox = 31,
  kHolderLookPoint = 45,
  kHolderEventBox = 46,
  kHolderBreakObject = 47,
};

// Holders of the progress, settings and mini-game tables (poker, blackjack and graphics presets
// are above).
enum ProgressHolderIndex : uint32_t {
  kHolderConstantValue = 23,
  kHolderTitle = 30,
  kHolderMinigameFishing = 34,
  kHolderChapter = 40,
  kHolderAchievement = 41,
  kHolderUDS = 49,
};

// Holders of the place, map-jump, scene, sound, voice and effect tables.
enum PlaceSoundHolderIndex : uint32_t {
  kHolderPlace = 11,
  kHolderBGM = 12,
  kHolderBGMSet = 13,
  kHolderSE = 14,
  kHolderVoice = 15,
  kHolderCollisionInfo = 16,
  kHolderEffect = 17,
  kHolderActiveVoice = 18,
  kHolderMarker = 25,
  kHolderMapJump = 28,
  kHolderBtlResult = 35,
  kHolderBtlVoice = 36,
  kHolderSceneSetting = 48,
};

// A table class as the cache knows it: the type id is the name hash of its qualified name.
struct TableType {
  const char* className;
  uint32_t typeId;
  vrx::datatable::Table* (*create)(void* image, uint64_t size);
};

class Manager : public vrx::Singleton<Manager> {
 public:
  // The start-up tables, in load order.
  static constexpr uint32_t kStartupTableCount = 47;

  class TableHolder {
   public:
    // Registers the type's loader with the resource cache (the first registration of a type
    // stays).
    explicit TableHolder(const TableType& type);
    // Releases the table.
    ~TableHolder();
    TableHolder(const TableHolder&) = delete;
    TableHolder& operator=(const TableHolder&) = delete;

    // Releases what the holder held, keeps the whole path and loads it through the cache: the
    // table, or null when the file is missing, broken or the load is refused.
    void Load(const char* path);
    // Gives the table back to the cache.
    void Release();
    vrx::datatable::Table* GetTable() const { return table_; }
    const char* GetPath() const { return path_.CStr(); }
    const TableType& GetType() const { return *type_; }

   private:
    const TableType* type_;
    vrx::datatable::Table* table_ = nullptr;
    vrx::StaticString<128> path_;
  };

  Manager() = default;
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Creates the holders (registering every loader) and loads the start-up tables in order. A
  // table that fails stops the loading with "datatable: start-up table %s failed to load" and
  // false: start-up must end there.
  bool Initialize();
  // Creates the holders without loading anything (Initialize's first step); again does nothing.
  void CreateHolders();

  // Adds a holder loading "table/t_npc_" + map + ".tbl", or reuses the holder of that path: its
  // table, or null. A map name that is not a plain data path is refused with no holder.
  NPCTable* LoadNpcTable(const char* map);
  // Loads "table/" + name + ".tbl" into a new extra holder and merges it into holder 8's table.
  // False, with nothing added, when holder 8 holds no table, the name is refused or the file
  // fails.
  bool LoadMonsterSetting(const char* name);
  // Releases holder 8's table and every extra monster setting.
  void UnloadMonsterSetting();
  // After the language's folders were set: releases every table, flushes the cache's delayed
  // releases, reloads each holder from its kept path, then reloads the extra monster settings and
  // merges them again in their original order.
  void ReloadTables();

  // The holder at an index, or null (unused index, or before CreateHolders).
  TableHolder* GetHolder(uint32_t index) const { return index < kHolderCount ? holders_[index] : nullptr; }
  vrx::datatable::Table* GetTable(uint32_t index) const;
  const vrx::Array<TableHolder*>& GetNpcHolders() const { return npcHolders_; }
  const vrx::Array<TableHolder*>& GetMonsterSettingHolders() const { return monsterHolders_; }

  // The typed tables the game reads; null while not loaded.
  const vrx::datatable::TextTable* GetTextTable() const;
  // The text of the key (its name hash) in the loaded text table; "" without a manager, a text
  // table or a row of that key.
  static const char* FindText(uint32_t keyHash);
  const NameTable* GetNameTable() const;
  const TipsTable* GetTipsTable() const;
  const GraphicsPresetTable* GetGraphicsPresetTable() const;
  MonsterSettingTable* GetMonsterSettingTable() const;
  // Battle, event and field-object tables.
  const StatusTable* GetStatusTable() const;
  const SkillTable* GetSkillTable() const;
  const SupportAbilityTable* GetSupportAbilityTable() const;
  const BattleSysTable* GetBattleSysTable() const;
  const ConditionInfoTable* GetConditionInfoTable() const;
  const EventTable* GetEventTable() const;
  const EventBoxTable* GetEventBoxTable() const;
  const LookPointTable* GetLookPointTable() const;
  const BreakObjectTable* GetBreakObjectTable() const;
  const TBoxTable* GetTBoxTable() const;
  // Item, character, notebook, help and quest tables.
  const ItemTable* GetItemTable() const;
  const ItemHelpTable* GetItemHelpTable() const;
  const OrbmentTable* GetOrbmentTable() const;
  const ShopTable* GetShopTable() const;
  const FieldItemTable* GetFieldItemTable() const;
  const FaceAnimeTable* GetFaceAnimeTable() const;
  const ChrDataTable* GetChrDataTable() const;
  const PopupFaceTable* GetPopupFaceTable() const;
  const AniParamTable* GetAniParamTable() const;
  const CostumeTable* GetCostumeTable() const;
  const QuestTable* GetQuestTable() const;
  const NoteMenuTable* GetNoteMenuTable() const;
  const HelpTable* GetHelpTable() const;
  const BooksTable* GetBooksTable() const;
  // Progress, settings and mini-game tables.
  const AchievementTable* GetAchievementTable() const;
  const ChapterTable* GetChapterTable() const;
  const ConstantValueTable* GetConstantValueTable() const;
  const TitleTable* GetTitleTable() const;
  const UDSTable* GetUDSTable() const;
  const MinigameFishingTable* GetMinigameFishingTable() const;
  // Place, map-jump, scene, sound, voice and effect tables.
  const PlaceTable* GetPlaceTable() const;
  const MarkerTable* GetMarkerTable() const;
  const MapJumpTable* GetMapJumpTable() const;
  const SceneSettingTable* GetSceneSettingTable() const;
  const CollisionInfoTable* GetCollisionInfoTable() const;
  const SETable* GetSETable() const;
  const VoiceTable* GetVoiceTable() const;
  const BGMTable* GetBGMTable() const;
  const BGMSetTable* GetBGMSetTable() const;
  const ActiveVoiceTable* GetActiveVoiceTable() const;
  const BtlVoiceTable* GetBtlVoiceTable() const;
  const EffectTable* GetEffectTable() const;

  // The table type of a holder index (null for an unused one) and the start-up order.
  static const TableType* GetTableType(uint32_t index);
  static uint32_t GetStartupHolder(uint32_t order);
  // The fixed path of a holder, or null for the per-map ones and unused indices.
  static const char* GetStartupPath(uint32_t index);

 private:
  // Builds "table/" + prefix + name + ".tbl"; false (logged) when the name is refused or the
  // path does not fit.
  static bool MakeTablePath(vrx::StaticString<128>& out, const char* prefix, const char* name);
  static void DestroyList(vrx::Array<TableHolder*>& list);

  TableHolder* holders_[kHolderCount] = {};
  vrx::Array<TableHolder*> monsterHolders_;
  vrx::Array<TableHolder*> npcHolders_;
};

// The value of game constant `id`; 0 without a table manager, a constant table or the row.
int32_t GetConstantValue(uint32_t id);
// The minimum and maximum (seconds) of a follower's wait between field attacks; false while no
// table holds the row, and none does yet.
bool GetFollowerAttackInterval(int32_t* minimum, int32_t* maximum);

}  // namespace tenvo::datatable
