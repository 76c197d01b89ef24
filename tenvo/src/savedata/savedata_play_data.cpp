// The save images built from the live image: the snapshot regions cleared and refilled from the
// field, the regions kept on save copied from their owners, and the checksum stored.
#include <cstdint>
#include <cstring>

#include "core/debug/debug_print.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/world/datatable_event.h"
#include "quest/quest_record.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"

namespace tenvo::savedata {
namespace {

constexpr char kMessageChapterRowMissing[] = "章間セーブパラメーターが見つかりません";
constexpr char kMessageChapterEventWrong[] = "章間セーブパラメーターに記述されているイベントIDが間違っています";
// Events on the system map are saved under the scene of the first event.
constexpr char kSystemEventScene[] = "sys_event";
constexpr char kSystemEventSaveScene[] = "e0000";
constexpr char kMessageImageLinkMissing[] = "savedata: the save image's %s link is not installed; its regions keep the live image's";
constexpr uint32_t kVoiceProgressMask = 0x7FFFFFFF;
constexpr uint32_t kVoiceFirstRecorded = 0x80000000;

// A chapter-interval save names the scene of its chapter's event: the current chapter row's event
// of the event table. Without either the current map's name (written by the field) stays.
void WriteChapterScene(GameSaveData& image) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ChapterTable* chapters = tables != nullptr ? tables->GetChapterTable() : nullptr;
  const datatable::ChapterParam* chapter = chapters != nullptr ? chapters->GetCurrentChapter() : nullptr;
  if (chapter == nullptr) {
    VRX_LOG(3, kMessageChapterRowMissing);
    return;
  }
  const datatable::EventTable* events = tables->GetEventTable();
  const datatable::EventTableData* event = events != nullptr ? events->FindEvent(chapter->eventId) : nullptr;
  if (event == nullptr || event->map == nullptr || event->map[0] == '\0') {
    VRX_LOG(3, kMessageChapterEventWrong);
    return;
  }
  const char* scene = std::strcmp(event->map, kSystemEventScene) == 0 ? kSystemEventSaveScene : event->map;
  std::memset(image.sceneName, 0, sizeof image.sceneName);
  std::strncpy(image.sceneName, scene, sizeof image.sceneName - 1);
}

// The four snapshot regions as a new image holds them.
void ClearSnapshotRegions(GameSaveData& image) {
  for (FieldCharaRecord& record : image.fieldCharas) record = FieldCharaRecord{-1, 0, 0, {}, 0.0f};
  std::memset(image.fieldMonsters, 0, sizeof image.fieldMonsters);
  for (uint8_t* record : image.fieldMonsters) GameSaveData::InitRecord(record);
  std::memset(image.monsterSpawns, 0, sizeof image.monsterSpawns);
  for (FollowerRecord& follower : image.followers) follower = FollowerRecord{-1, {}, 0};
}

}  // namespace

bool Manager::BuildSaveImage(GameSaveData& image, int32_t mode) {
  if (&image == live_.get() || (mode != 0 && mode != 1)) return false;
  std::memcpy(static_cast<void*>(&image), live_.get(), sizeof image);
  image.kind = GameSaveData::kKind;
  image.version = GameSaveData::kVersion;
  ClearSnapshotRegions(image);
  std::memset(image.sceneName, 0, sizeof image.sceneName);
  // Each missing link is told once.
  auto missing = [this](uint32_t bit, const char* name) {
    if ((missingImageLinks_ & bit) != 0) return;
    missingImageLinks_ |= bit;
    VRX_LOG(2, kMessageImageLinkMissing, name);
  };
  if (imageLink.writeScriptStores != nullptr) {
    imageLink.writeScriptStores(image);
  } else {
    missing(0x1, "script stores");
  }
  if (imageLink.writeField != nullptr) {
    imageLink.writeField(image);
  } else {
    missing(0x2, "field");
  }
  if (mode == 1) WriteChapterScene(image);
  // The battle's followers wait on the battle manager's follower records: their region keeps its
  // sentinels.
  if (imageLink.questBook == nullptr) missing(0x4, "quest book");
  // Without a quest manager the image keeps the live image's quests.
  if (const quest::QuestBook* book = imageLink.questBook != nullptr ? imageLink.questBook() : nullptr) {
    for (uint32_t i = 0; i < quest::kQuestCount; ++i) {
      if (const quest::QuestRecord* record = book->Find(i)) image.quests[i] = *record;
    }
  }
  std::memset(image.queuedVoices, 0, sizeof image.queuedVoices);
  image.queuedVoiceFlags = 0;
  if (imageLink.storeActiveVoices != nullptr) {
    imageLink.storeActiveVoices();
    for (uint32_t i = 0; i < savedActiveVoices_.count && i < kQueuedVoiceCount; ++i) {
      image.queuedVoices[i] = savedActiveVoices_.ids[i];
    }
    if (savedActiveVoices_.count > 0) {
      image.queuedVoiceFlags = (savedActiveVoices_.progress & kVoiceProgressMask) |
                               (savedActiveVoices_.firstRecorded ? kVoiceFirstRecorded : 0);
    }
  } else {
    missing(0x8, "active voices");
  }
  image.checksum = image.Checksum();
  return true;
}

}  // namespace tenvo::savedata
