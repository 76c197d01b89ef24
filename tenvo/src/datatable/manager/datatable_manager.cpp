/*
 * Keeps the data tables in numbered holders and loads their files through the resource cache. A
 * static list ties each holder index to a table class and an optional fixed path. Start-up creates
 * the holders and loads the listed tables in order, while the cache calls back into LoadTable to
 * read, create and build each one. Typed getters cast the table in a fixed slot and give null when
 * it is empty. NPC tables and extra monster settings live in two growing lists beside the slots.
 * The cache must exist before the holders do, since a holder registers its loader when
 * constructed.
 */
#include "datatable/manager/datatable_manager.h"

#include <cstring>
#include <new>

#include "core/datatable/datatable_text_table.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/file/stream/file_stream.h"
#include "core/resource/resource_cache.h"
#include "core/text/vrx_hash.h"
#include "core/memory/vrx_memory.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/text/datatable_name.h"
#include "datatable/text/datatable_tips.h"
// Battle, event and field-object tables.
#include "datatable/chara/datatable_battle.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/world/datatable_event.h"
#include "datatable/chara/datatable_skill.h"
// Item, character, notebook, help and quest tables.
#include "datatable/chara/datatable_chara.h"
#include "datatable/items/datatable_item.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/world/datatable_npc.h"
#include "datatable/text/datatable_quest.h"
#include "datatable/items/datatable_shop.h"
// Progress, settings and mini-game tables.
#include "datatable/world/datatable_minigame.h"
#include "datatable/manager/datatable_progress.h"
// Place, map-jump, scene, sound, voice and effect tables.
#include "datatable/world/datatable_mapjump.h"
#include "datatable/world/datatable_place.h"
#include "datatable/world/datatable_scene.h"
#include "datatable/world/datatable_sound.h"

namespace tenvo::datatable {
namespace {

// Gives every table class the same plain function signature, so that a TableType can store it as
// its create function. When the allocation fails, the nothrow form returns null without running
// the constructor, so the image still belongs to the caller.
template <typename T>
vrx::datatable::Table* Create(void* image, uint64_t size) {
  return new (std::nothrow) T(image, size);
}

// One row of the holder list. Addresses of its type member are handed to holders and to the
// cache's loaders, so entries must live as long as those do; the constexpr array below has static
// storage for that reason.
struct HolderEntry {
  // The slot in Manager::holders_, not the position in the list. It must be unique: with a
  // duplicate, FindEntry and CreateHolders would both use only the first entry.
  uint32_t index;
  // The class name, the type id that the cache finds the loader by, and the function that creates
  // the table.
  TableType type;
  const char* path;  // null: loaded by name (per map)
};

// Every used holder index, its table class and its fixed file.
constexpr HolderEntry kHolders[] = {
    {0,
     {"datatable::TextTable", vrx::datatable::TextTable::kTypeId, Create<vrx::datatable::TextTable>},
     "table/t_text.tbl"},
    {1,
     {"tenvo::datatable::NameTable", vrx::NameHash("tenvo::datatable::NameTable"), Create<NameTable>},
     "table/t_name.tbl"},
    {2, {"tenvo::datatable::NPCTable", vrx::NameHash("tenvo::datatable::NPCTable"), Create<NPCTable>}, nullptr},
    {3,
     {"tenvo::datatable::FaceAnimeTable", vrx::NameHash("tenvo::datatable::FaceAnimeTable"), Create<FaceAnimeTable>},
     "table/t_face_anime.tbl"},
    {4,
     {"tenvo::datatable::StatusTable", vrx::NameHash("tenvo::datatable::StatusTable"), Create<StatusTable>},
     "table/t_status.tbl"},
    {5,
     {"tenvo::datatable::SkillTable", vrx::NameHash("tenvo::datatable::SkillTable"), Create<SkillTable>},
     "table/t_skill.tbl"},
    {6,
     {"tenvo::datatable::SupportAbilityTable", vrx::NameHash("tenvo::datatable::SupportAbilityTable"),
      Create<SupportAbilityTable>},
     "table/t_support_ability.tbl"},
    {7,
     {"tenvo::datatable::ItemTable", vrx::NameHash("tenvo::datatable::ItemTable"), Create<ItemTable>},
     "table/t_item.tbl"},
    {8,
     {"tenvo::datatable::MonsterSettingTable", vrx::NameHash("tenvo::datatable::MonsterSettingTable"),
      Create<MonsterSettingTable>},
     nullptr},
    {10,
     {"tenvo::datatable::BattleSysTable", vrx::NameHash("tenvo::datatable::BattleSysTable"), Create<BattleSysTable>},
     "table/t_btlsys.tbl"},
    {11,
     {"tenvo::datatable::PlaceTable", vrx::NameHash("tenvo::datatable::PlaceTable"), Create<PlaceTable>},
     "table/t_place.tbl"},
    {12,
     {"tenvo::datatable::BGMTable", vrx::NameHash("tenvo::datatable::BGMTable"), Create<BGMTable>},
     "table/t_bgm.tbl"},
    {13,
     {"tenvo::datatable::BGMSetTable", vrx::NameHash("tenvo::datatable::BGMSetTable"), Create<BGMSetTable>},
     "table/t_bgmset.tbl"},
    {14, {"tenvo::datatable::SETable", vrx::NameHash("tenvo::datatable::SETable"), Create<SETable>}, "table/t_se.tbl"},
    {15,
     {"tenvo::datatable::VoiceTable", vrx::NameHash("tenvo::datatable::VoiceTable"), Create<VoiceTable>},
     "table/t_voice.tbl"},
    {16,
     {"tenvo::datatable::CollisionInfoTable", vrx::NameHash("tenvo::datatable::CollisionInfoTable"),
      Create<CollisionInfoTable>},
     "table/t_collision_info.tbl"},
    {17,
     {"tenvo::datatable::EffectTable", vrx::NameHash("tenvo::datatable::EffectTable"), Create<EffectTable>},
     "table/t_effect.tbl"},
    {18,
     {"tenvo::datatable::ActiveVoiceTable", vrx::NameHash("tenvo::datatable::ActiveVoiceTable"),
      Create<ActiveVoiceTable>},
     "table/t_active_voice.tbl"},
    {19,
     {"tenvo::datatable::EventTable", vrx::NameHash("tenvo::datatable::EventTable"), Create<EventTable>},
     "table/t_evtable.tbl"},
    {20,
     {"tenvo::datatable::AniParamTable", vrx::NameHash("tenvo::datatable::AniParamTable"), Create<AniParamTable>},
     "table/t_ani_param.tbl"},
    {21,
     {"tenvo::datatable::PopupFaceTable", vrx::NameHash("tenvo::datatable::PopupFaceTable"), Create<PopupFaceTable>},
     "table/t_popup_face.tbl"},
    {22,
     {"tenvo::datatable::ConditionInfoTable", vrx::NameHash("tenvo::datatable::ConditionInfoTable"),
      Create<ConditionInfoTable>},
     "table/t_condition_info.tbl"},
    {23,
     {"tenvo::datatable::ConstantValueTable", vrx::NameHash("tenvo::datatable::ConstantValueTable"),
      Create<ConstantValueTable>},
     "table/t_constant_value.tbl"},
    {24,
     {"tenvo::datatable::ChrDataTable", vrx::NameHash("tenvo::datatable::ChrDataTable"), Create<ChrDataTable>},
     "table/t_chrdata.tbl"},
    {25,
     {"tenvo::datatable::MarkerTable", vrx::NameHash("tenvo::datatable::MarkerTable"), Create<MarkerTable>},
     "table/t_marker.tbl"},
    {26,
     {"tenvo::datatable::QuestTable", vrx::NameHash("tenvo::datatable::QuestTable"), Create<QuestTable>},
     "table/t_quest.tbl"},
    {27,
     {"tenvo::datatable::ShopTable", vrx::NameHash("tenvo::datatable::ShopTable"), Create<ShopTable>},
     "table/t_shop.tbl"},
    {28,
     {"tenvo::datatable::MapJumpTable", vrx::NameHash("tenvo::datatable::MapJumpTable"), Create<MapJumpTable>},
     "table/t_mapjump.tbl"},
    {29,
     {"tenvo::datatable::OrbmentTable", vrx::NameHash("tenvo::datatable::OrbmentTable"), Create<OrbmentTable>},
     "table/t_orbment.tbl"},
    {30,
     {"tenvo::datatable::TitleTable", vrx::NameHash("tenvo::datatable::TitleTable"), Create<TitleTable>},
     "table/t_title.tbl"},
    {31,
     {"tenvo::datatable::TBoxTable", vrx::NameHash("tenvo::datatable::TBoxTable"), Create<TBoxTable>},
     "table/t_tbox.tbl"},
    {32,
     {"tenvo::datatable::MinigamePokerTable", vrx::NameHash("tenvo::datatable::MinigamePokerTable"),
      Create<MinigamePokerTable>},
     "table/t_minigame_poker.tbl"},
    {33,
     {"tenvo::datatable::MinigameBlackJackTable", vrx::NameHash("tenvo::datatable::MinigameBlackJackTable"),
      Create<MinigameBlackJackTable>},
     "table/t_minigame_blackjack.tbl"},
    {34,
     {"tenvo::datatable::MinigameFishingTable", vrx::NameHash("tenvo::datatable::MinigameFishingTable"),
      Create<MinigameFishingTable>},
     "table/t_minigame_fishing.tbl"},
    {35,
     {"tenvo::datatable::BTLResultTable", vrx::NameHash("tenvo::datatable::BTLResultTable"), Create<BTLResultTable>},
     "table/t_btl_result_voice.tbl"},
    {36,
     {"tenvo::datatable::BtlVoiceTable", vrx::NameHash("tenvo::datatable::BtlVoiceTable"), Create<BtlVoiceTable>},
     "table/t_btl_voice.tbl"},
    {37,
     {"tenvo::datatable::CostumeTable", vrx::NameHash("tenvo::datatable::CostumeTable"), Create<CostumeTable>},
     "table/t_costume.tbl"},
    {38,
     {"tenvo::datatable::NoteMenuTable", vrx::NameHash("tenvo::datatable::NoteMenuTable"), Create<NoteMenuTable>},
     "table/t_notemenu.tbl"},
    {39,
     {"tenvo::datatable::TipsTable", vrx::NameHash("tenvo::datatable::TipsTable"), Create<TipsTable>},
     "table/t_tips.tbl"},
    {40,
     {"tenvo::datatable::ChapterTable", vrx::NameHash("tenvo::datatable::ChapterTable"), Create<ChapterTable>},
     "table/t_chapter.tbl"},
    {41,
     {"tenvo::datatable::AchievementTable", vrx::NameHash("tenvo::datatable::AchievementTable"),
      Create<AchievementTable>},
     "table/t_achievement.tbl"},
    {43,
     {"tenvo::datatable::HelpTable", vrx::NameHash("tenvo::datatable::HelpTable"), Create<HelpTable>},
     "table/t_help.tbl"},
    {44,
     {"tenvo::datatable::BooksTable", vrx::NameHash("tenvo::datatable::BooksTable"), Create<BooksTable>},
     "table/t_books.tbl"},
    {45,
     {"tenvo::datatable::LookPointTable", vrx::NameHash("tenvo::datatable::LookPointTable"), Create<LookPointTable>},
     "table/t_lookpoint.tbl"},
    {46,
     {"tenvo::datatable::EventBoxTable", vrx::NameHash("tenvo::datatable::EventBoxTable"), Create<EventBoxTable>},
     "table/t_eventbox.tbl"},
    {47,
     {"tenvo::datatable::BreakObjectTable", vrx::NameHash("tenvo::datatable::BreakObjectTable"),
      Create<BreakObjectTable>},
     "table/t_break_object.tbl"},
    {48,
     {"tenvo::datatable::SceneSettingTable", vrx::NameHash("tenvo::datatable::SceneSettingTable"),
      Create<SceneSettingTable>},
     "table/t_scene_setting.tbl"},
    {49,
     {"tenvo::datatable::UDSTable", vrx::NameHash("tenvo::datatable::UDSTable"), Create<UDSTable>},
     "table/t_uds.tbl"},
    {50,
     {"tenvo::datatable::ItemHelpTable", vrx::NameHash("tenvo::datatable::ItemHelpTable"), Create<ItemHelpTable>},
     "table/t_itemhelp.tbl"},
    {51,
     {"tenvo::datatable::FieldItemTable", vrx::NameHash("tenvo::datatable::FieldItemTable"), Create<FieldItemTable>},
     "table/t_field_item.tbl"},
    {52,
     {"tenvo::datatable::GraphicsPresetTable", vrx::NameHash("tenvo::datatable::GraphicsPresetTable"),
      Create<GraphicsPresetTable>},
     "table/t_graphics_preset.tbl"},
};

// The start-up load order: the skill table before the item table, whose build reads it.
constexpr uint32_t kStartupOrder[Manager::kStartupTableCount] = {
    0,  1,  3,  4,  5,  6,  7,  11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 10, 25, 26,
    27, 28, 29, 30, 31, 34, 35, 36, 37, 38, 39, 40, 41, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52};

// Searches by the stored index because the list has gaps at 9 and 42, so positions and indices
// drift apart: index 10 sits at position 9 and index 43 at position 41. An index without an entry
// gives null.
const HolderEntry* FindEntry(uint32_t index) {
  for (const HolderEntry& entry : kHolders) {
    if (entry.index == index) return &entry;
  }
  return nullptr;
}

// The loader of a table type: the file read whole into one buffer, which the table takes over
// and builds; a file that fails its checks gives no table. Its refusal names the file read, which
// the language rules may have taken from another folder than the name asked for.
vrx::ResourceBase* LoadTable(const TableType& type, vrx::FileStream& stream, uint32_t& size) {
  const uint64_t fileSize = stream.GetSize();
  // Until create succeeds the buffer belongs to this function, and each early return has to free
  // it.
  void* image = vrx::AllocateMemory(fileSize);
  if (image == nullptr) return nullptr;
  // A short read counts as a failure, so a table is never created over a partly filled buffer.
  if (stream.Read(image, fileSize) != fileSize) {
    vrx::FreeMemory(image);
    return nullptr;
  }
  vrx::datatable::Table* table = type.create(image, fileSize);
  if (table == nullptr) {
    vrx::FreeMemory(image);
    return nullptr;
  }
  // From here on the table owns the image. Deleting the table is the whole clean-up, and freeing
  // the image as well would release it twice.
  if (!table->Build(stream.GetPath())) {
    delete table;
    return nullptr;
  }
  // The size is reported only on success, as the byte count of the file and not of the table
  // object.
  size = static_cast<uint32_t>(fileSize);
  return table;
}

}  // namespace

// Keeps a pointer to the type, not a copy, so the type must outlive the holder. Without a cache no
// loader is registered, and creating the cache later does not make up for it.
Manager::TableHolder::TableHolder(const TableType& type) : type_(&type) {
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) {
    // The loader captures the type pointer and not the holder. Monster and NPC holders are deleted
    // while the cache may still keep the loader, which then goes on working because the type has
    // static storage.
    const TableType* registered = type_;
    cache->RegisterLoader(type.typeId,
                          [registered](vrx::FileStream& stream, const char*, uint32_t, uint32_t& size) {
                            return LoadTable(*registered, stream, size);
                          });
  }
}

// Deleting a holder gives its table back to the cache, so pointers obtained through the holder
// must not be used afterwards.
Manager::TableHolder::~TableHolder() {
  Release();
  path_ = "";
}

// Gives the table back but leaves path_ alone, which is what lets ReloadTables load the same file
// again. The pointer is cleared with or without a cache, so a second call does nothing.
void Manager::TableHolder::Release() {
  if (table_ == nullptr) return;
  // After the cache's shut-down the table is gone with it.
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(table_);
  table_ = nullptr;
}

// Replaces the held table. The old one is released first, so a failed load leaves the holder empty
// instead of keeping the earlier table. A null path therefore acts as a plain release and keeps
// the old path_.
void Manager::TableHolder::Load(const char* path) {
  Release();
  if (path == nullptr) return;
  // The whole path is kept, so that a language change reloads the same file.
  path_ = "";
  // The argument must not point into path_ itself, which has just been emptied; callers that
  // reload from GetPath() copy the text first. A path that does not fit ends the load with no
  // table.
  if (!path_.Append(path)) return;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  if (cache == nullptr) return;
  // The cast relies on the type id: the loader registered under it in the constructor is
  // LoadTable, which returns a Table. The result is null when the load fails, and callers test
  // GetTable() for that.
  table_ = static_cast<vrx::datatable::Table*>(cache->LoadResource(path, type_->typeId, 0));
}

// Slots without a holder are harmless here, since deleting null does nothing. Each deleted holder
// releases its table through the cache if the cache still exists.
Manager::~Manager() {
  for (TableHolder*& holder : holders_) {
    delete holder;
    holder = nullptr;
  }
  DestroyList(monsterHolders_);
  DestroyList(npcHolders_);
}

// The list owns its holders. It is emptied after the deletes so that no stale pointers remain and
// it can be filled again, as happens after UnloadMonsterSetting.
void Manager::DestroyList(vrx::Array<TableHolder*>& list) {
  for (TableHolder* holder : list) delete holder;
  list.RemoveAll();
}

// The returned pointer leads into the static list and stays valid for the whole run. It is null
// for an index without an entry, such as 9 or 42.
const TableType* Manager::GetTableType(uint32_t index) {
  const HolderEntry* entry = FindEntry(index);
  return entry != nullptr ? &entry->type : nullptr;
}

// Translates a position in the load order into a holder index: position 2 gives holder 3, and
// position 21 gives holder 10. A position past the end gives kHolderCount instead of a real index.
uint32_t Manager::GetStartupHolder(uint32_t order) {
  return order < kStartupTableCount ? kStartupOrder[order] : kHolderCount;
}

// Null means either an unknown index or a table loaded by name, as for 2 and 8. A path alone does
// not mean that Initialize loads the table: 32 and 33 have one but are not in kStartupOrder.
const char* Manager::GetStartupPath(uint32_t index) {
  const HolderEntry* entry = FindEntry(index);
  return entry != nullptr ? entry->path : nullptr;
}

// Fills only empty slots, so a repeated call keeps the existing holders and their loaded tables.
// The holders start out without a table; loading is a separate step.
void Manager::CreateHolders() {
  for (const HolderEntry& entry : kHolders) {
    if (holders_[entry.index] == nullptr) holders_[entry.index] = new TableHolder(entry.type);
  }
}

bool Manager::Initialize() {
  CreateHolders();
  // Each index in the order must have an entry with a path in kHolders. The entry guarantees that
  // the holder exists after CreateHolders, and a null path would leave it empty and fail the
  // start-up.
  for (uint32_t index : kStartupOrder) {
    TableHolder* holder = holders_[index];
    holder->Load(GetStartupPath(index));
    if (holder->GetTable() == nullptr) {
      // Every reader may take the start-up tables as present, so start-up ends here.
      VRX_LOG(3, "datatable: start-up table %s failed to load", GetStartupPath(index));
      // Tables loaded before the failing one stay in their holders until they are released or the
      // manager is destroyed.
      return false;
    }
  }
  return true;
}

// Null covers both a missing holder and a holder whose table is not loaded. The table stays owned
// by its holder and the cache; callers only borrow it.
vrx::datatable::Table* Manager::GetTable(uint32_t index) const {
  const TableHolder* holder = GetHolder(index);
  return holder != nullptr ? holder->GetTable() : nullptr;
}

// The typed getters share this pattern. The cast is unchecked, so the entry in kHolders at the
// constant's index must create exactly the class named here; moving an entry means changing the
// constant with it.
const vrx::datatable::TextTable* Manager::GetTextTable() const {
  return static_cast<const vrx::datatable::TextTable*>(GetTable(kHolderText));
}
// Never returns null: a missing manager, text table or key gives an empty string, so callers can
// pass the result straight on but can't tell those cases apart.
const char* Manager::FindText(uint32_t keyHash) {
  const Manager* tables = GetInstance();
  const vrx::datatable::TextTable* texts = tables != nullptr ? tables->GetTextTable() : nullptr;
  const char* text = texts != nullptr ? texts->GetText(keyHash) : nullptr;
  return text != nullptr ? text : "";
}
const NameTable* Manager::GetNameTable() const { return static_cast<const NameTable*>(GetTable(kHolderName)); }
const TipsTable* Manager::GetTipsTable() const { return static_cast<const TipsTable*>(GetTable(kHolderTips)); }
const GraphicsPresetTable* Manager::GetGraphicsPresetTable() const {
  return static_cast<const GraphicsPresetTable*>(GetTable(kHolderGraphicsPreset));
}
// Handed out as non-const, unlike the neighbouring getters, because LoadMonsterSetting and
// ReloadTables merge further rows into this table.
MonsterSettingTable* Manager::GetMonsterSettingTable() const {
  return static_cast<MonsterSettingTable*>(GetTable(kHolderMonsterSetting));
}

// Battle, event and field-object tables.
const StatusTable* Manager::GetStatusTable() const { return static_cast<const StatusTable*>(GetTable(kHolderStatus)); }
const SkillTable* Manager::GetSkillTable() const { return static_cast<const SkillTable*>(GetTable(kHolderSkill)); }
const SupportAbilityTable* Manager::GetSupportAbilityTable() const {
  return static_cast<const SupportAbilityTable*>(GetTable(kHolderSupportAbility));
}
const BattleSysTable* Manager::GetBattleSysTable() const {
  return static_cast<const BattleSysTable*>(GetTable(kHolderBattleSys));
}
const ConditionInfoTable* Manager::GetConditionInfoTable() const {
  return static_cast<const ConditionInfoTable*>(GetTable(kHolderConditionInfo));
}
const EventTable* Manager::GetEventTable() const { return static_cast<const EventTable*>(GetTable(kHolderEvent)); }
const EventBoxTable* Manager::GetEventBoxTable() const {
  return static_cast<const EventBoxTable*>(GetTable(kHolderEventBox));
}
const LookPointTable* Manager::GetLookPointTable() const {
  return static_cast<const LookPointTable*>(GetTable(kHolderLookPoint));
}
const BreakObjectTable* Manager::GetBreakObjectTable() const {
  return static_cast<const BreakObjectTable*>(GetTable(kHolderBreakObject));
}
const TBoxTable* Manager::GetTBoxTable() const { return static_cast<const TBoxTable*>(GetTable(kHolderTBox)); }
// Item, character, notebook, help and quest tables.
const ItemTable* Manager::GetItemTable() const { return static_cast<const ItemTable*>(GetTable(kHolderItem)); }
const ItemHelpTable* Manager::GetItemHelpTable() const { return static_cast<const ItemHelpTable*>(GetTable(kHolderItemHelp)); }
const OrbmentTable* Manager::GetOrbmentTable() const { return static_cast<const OrbmentTable*>(GetTable(kHolderOrbment)); }
const ShopTable* Manager::GetShopTable() const { return static_cast<const ShopTable*>(GetTable(kHolderShop)); }
const FieldItemTable* Manager::GetFieldItemTable() const { return static_cast<const FieldItemTable*>(GetTable(kHolderFieldItem)); }
const FaceAnimeTable* Manager::GetFaceAnimeTable() const { return static_cast<const FaceAnimeTable*>(GetTable(kHolderFaceAnime)); }
const ChrDataTable* Manager::GetChrDataTable() const { return static_cast<const ChrDataTable*>(GetTable(kHolderChrData)); }
const PopupFaceTable* Manager::GetPopupFaceTable() const { return static_cast<const PopupFaceTable*>(GetTable(kHolderPopupFace)); }
const AniParamTable* Manager::GetAniParamTable() const { return static_cast<const AniParamTable*>(GetTable(kHolderAniParam)); }
const CostumeTable* Manager::GetCostumeTable() const { return static_cast<const CostumeTable*>(GetTable(kHolderCostume)); }
const QuestTable* Manager::GetQuestTable() const { return static_cast<const QuestTable*>(GetTable(kHolderQuest)); }
const NoteMenuTable* Manager::GetNoteMenuTable() const { return static_cast<const NoteMenuTable*>(GetTable(kHolderNoteMenu)); }
const HelpTable* Manager::GetHelpTable() const { return static_cast<const HelpTable*>(GetTable(kHolderHelp)); }
const BooksTable* Manager::GetBooksTable() const { return static_cast<const BooksTable*>(GetTable(kHolderBooks)); }
// Place, map-jump, scene, sound, voice and effect tables.
const PlaceTable* Manager::GetPlaceTable() const { return static_cast<const PlaceTable*>(GetTable(kHolderPlace)); }
const MarkerTable* Manager::GetMarkerTable() const { return static_cast<const MarkerTable*>(GetTable(kHolderMarker)); }
const MapJumpTable* Manager::GetMapJumpTable() const {
  return static_cast<const MapJumpTable*>(GetTable(kHolderMapJump));
}
const SceneSettingTable* Manager::GetSceneSettingTable() const {
  return static_cast<const SceneSettingTable*>(GetTable(kHolderSceneSetting));
}
const CollisionInfoTable* Manager::GetCollisionInfoTable() const {
  return static_cast<const CollisionInfoTable*>(GetTable(kHolderCollisionInfo));
}
const SETable* Manager::GetSETable() const { return static_cast<const SETable*>(GetTable(kHolderSE)); }
const VoiceTable* Manager::GetVoiceTable() const { return static_cast<const VoiceTable*>(GetTable(kHolderVoice)); }
const BGMTable* Manager::GetBGMTable() const { return static_cast<const BGMTable*>(GetTable(kHolderBGM)); }
const BGMSetTable* Manager::GetBGMSetTable() const { return static_cast<const BGMSetTable*>(GetTable(kHolderBGMSet)); }
const ActiveVoiceTable* Manager::GetActiveVoiceTable() const {
  return static_cast<const ActiveVoiceTable*>(GetTable(kHolderActiveVoice));
}
const BtlVoiceTable* Manager::GetBtlVoiceTable() const {
  return static_cast<const BtlVoiceTable*>(GetTable(kHolderBtlVoice));
}
const EffectTable* Manager::GetEffectTable() const { return static_cast<const EffectTable*>(GetTable(kHolderEffect)); }

// Progress, settings and mini-game tables.
const AchievementTable* Manager::GetAchievementTable() const {
  return static_cast<const AchievementTable*>(GetTable(kHolderAchievement));
}
const ChapterTable* Manager::GetChapterTable() const { return static_cast<const ChapterTable*>(GetTable(kHolderChapter)); }
const ConstantValueTable* Manager::GetConstantValueTable() const {
  return static_cast<const ConstantValueTable*>(GetTable(kHolderConstantValue));
}
// Usable before the manager or its table exists: the answer is then 0, the same number that is
// passed to GetValue as its second argument. A caller can't tell a missing table from a constant
// of 0.
int32_t GetConstantValue(uint32_t id) {
  const Manager* tables = Manager::GetInstance();
  const ConstantValueTable* constants = tables != nullptr ? tables->GetConstantValueTable() : nullptr;
  return constants != nullptr ? constants->GetValue(id, 0) : 0;
}
bool GetFollowerAttackInterval(int32_t* minimum, int32_t* maximum) {
  (void)minimum;
  (void)maximum;
  return false;
}
const TitleTable* Manager::GetTitleTable() const { return static_cast<const TitleTable*>(GetTable(kHolderTitle)); }
const UDSTable* Manager::GetUDSTable() const { return static_cast<const UDSTable*>(GetTable(kHolderUDS)); }
const MinigameFishingTable* Manager::GetMinigameFishingTable() const {
  return static_cast<const MinigameFishingTable*>(GetTable(kHolderMinigameFishing));
}

// Joins the pieces into one path: the prefix "t_npc_" with the name "abc" gives
// "table/t_npc_abc.tbl". The result is usable only when true is returned, since a refused name
// leaves the old text in place and a failed append may leave just the first pieces.
bool Manager::MakeTablePath(vrx::StaticString<128>& out, const char* prefix, const char* name) {
  // Names come from scripts: they must stay below the table folder.
  if (!vrx::CheckDataPath(name)) return false;
  out = "";
  // A piece that does not fit fails the path rather than naming another file.
  return out.Append("table/") && out.Append(prefix) && out.Append(name) && out.Append(".tbl");
}

// Returns the NPC table of a map, loading it on first use. The path identifies the map, so asking
// again finds the same holder and returns its table without another load. The holder stays in the
// list until the manager is destroyed.
NPCTable* Manager::LoadNpcTable(const char* map) {
  vrx::StaticString<128> path;
  if (!MakeTablePath(path, "t_npc_", map)) return nullptr;
  for (TableHolder* holder : npcHolders_) {
    if (std::strcmp(holder->GetPath(), path.CStr()) != 0) continue;
    // An earlier load of this file may have failed; each new request tries it once more.
    if (holder->GetTable() == nullptr) holder->Load(path.CStr());
    return static_cast<NPCTable*>(holder->GetTable());
  }
  auto* holder = new TableHolder(*GetTableType(kHolderNpc));
  holder->Load(path.CStr());
  // The holder is added even when its load failed. The next request then finds it by path and
  // retries, instead of adding a second holder for the same file.
  npcHolders_.Add(holder);
  return static_cast<NPCTable*>(holder->GetTable());
}

// Adds the rows of one extra file to the main monster table, which must already be loaded. Unlike
// LoadNpcTable it does not look for an earlier holder of the same path, so each successful call
// merges once more.
bool Manager::LoadMonsterSetting(const char* name) {
  MonsterSettingTable* main = GetMonsterSettingTable();
  vrx::StaticString<128> path;
  if (main == nullptr || !MakeTablePath(path, "", name)) return false;
  auto* holder = new TableHolder(*GetTableType(kHolderMonsterSetting));
  holder->Load(path.CStr());
  if (holder->GetTable() == nullptr) {
    // Nothing to merge: the main table stays as it was.
    delete holder;
    return false;
  }
  main->Merge(*static_cast<const MonsterSettingTable*>(holder->GetTable()));
  // The holder is kept after the merge: it keeps the extra table loaded, and its path and place in
  // the list let ReloadTables repeat the merge.
  monsterHolders_.Add(holder);
  return true;
}

// The main holder only gives up its table and stays in its slot, while the extra holders are
// deleted along with their paths. Until the main table is loaded again, LoadMonsterSetting returns
// false.
void Manager::UnloadMonsterSetting() {
  if (TableHolder* holder = holders_[kHolderMonsterSetting]) holder->Release();
  DestroyList(monsterHolders_);
}

// Releases the fixed and the extra monster tables, then loads them again from the paths their
// holders kept. Table pointers taken before the call must be fetched again afterwards.
void Manager::ReloadTables() {
  for (TableHolder* holder : holders_) {
    if (holder != nullptr) holder->Release();
  }
  for (TableHolder* holder : monsterHolders_) holder->Release();
  // The flush has to sit between the releases and the loads, so that tables waiting in the cache's
  // delayed release are dealt with before the same paths are requested again.
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->FlushDelayedRelease(false);
  // This pass goes by holder index and not by kStartupOrder. The skill table (5) still comes
  // before the item table (7), whose build needs it. Holders that were never given a path are
  // skipped.
  for (TableHolder* holder : holders_) {
    if (holder != nullptr && holder->GetPath()[0] != '\0') {
      // The copy is needed because Load empties the holder's own path before it appends the
      // argument.
      vrx::StaticString<128> path(holder->GetPath());
      holder->Load(path.CStr());
    }
  }
  // The merged lists went with the old main table: the extra files are merged again, in their
  // first order, so that row positions stay as saves know them.
  MonsterSettingTable* main = GetMonsterSettingTable();
  for (TableHolder* holder : monsterHolders_) {
    vrx::StaticString<128> path(holder->GetPath());
    holder->Load(path.CStr());
    // An extra file that fails to load is left out of the merge, but its holder stays in the list
    // and is tried again on the next reload.
    if (main != nullptr && holder->GetTable() != nullptr) {
      main->Merge(*static_cast<const MonsterSettingTable*>(holder->GetTable()));
    }
  }
}

}  // namespace tenvo::datatable
