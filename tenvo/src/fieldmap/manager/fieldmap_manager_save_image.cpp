// The field's part of a save image: the map's name when no other scene name was chosen, the
// leader's pose, the camera angles, the party lists, the battle's gauges, the charas the image
// keeps and the monster areas' spawn records and monsters, written in the layouts the map load
// reads back.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/actors/fieldmap_monster_area_actor.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_save_records.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_field_monster_record.h"
#include "savedata/savedata_game_data.h"

namespace tenvo::fieldmap {
namespace {

constexpr float kImageTwoPi = 6.28318530717958647692f;

// The turn of a forward axis about y, in [0, 2 pi).
float ImageYaw(const vmath::Quat& rotation) {
  const vmath::Vector3 facing = vmath::Rotate(rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
  float yaw = std::atan2(facing.x, facing.z);
  if (yaw < 0.0f) yaw += kImageTwoPi;
  return yaw < kImageTwoPi ? yaw : 0.0f;
}

template <typename T>
void ImagePut(uint8_t* record, uint32_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}

// A monster the image keeps: not dying or dead, and one waiting for its release only while its
// combat entity still stands.
bool ImageKeepsMonster(const monster::Monster& monster) {
  const int32_t state = monster.GetState();
  if (state == monster::Monster::kStateDie || state == monster::Monster::kStateDead) return false;
  if (state != monster::Monster::kStateWaitRelease) return true;
  const chara::Actor* chara = monster.GetChara();
  return chara != nullptr && chara->battleObject != nullptr && !chara->battleObject->IsDead();
}

// The monster's record: its area, entry and table row, then its own saved fields.
void ImageWriteMonster(const MonsterAreaActor* area, const monster::Monster& monster, uint8_t* out) {
  using Layout = savedata::FieldMonsterRecordLayout;
  const chara::Actor* chara = monster.GetChara();
  if (area != nullptr) {
    ImagePut<uint32_t>(out, Layout::kAreaHash, area->GetNameHash());
    for (uint32_t i = 0; chara != nullptr && i < area->entries.GetCount() && i < Layout::kNoEntry; ++i) {
      if (area->entries[i].row != chara->monsterSetting) continue;
      out[Layout::kEntryIndex] = static_cast<uint8_t>(i);
      break;
    }
  }
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MonsterSettingTable* table = tables != nullptr ? tables->GetMonsterSettingTable() : nullptr;
  const int32_t row = table != nullptr && chara != nullptr ? table->GetRowIndex(chara->monsterSetting) : -1;
  if (row >= 0 && row < Layout::kNoRow) ImagePut<uint16_t>(out, Layout::kRowIndex, static_cast<uint16_t>(row));
  monster.SaveRecord(out);
}

}  // namespace

void Manager::WriteSaveImage(savedata::GameSaveData& image) {
  if (image.sceneName[0] == '\0') {
    const size_t length = strnlen(currentMapName.CStr(), sizeof image.sceneName - 1);
    std::memcpy(image.sceneName, currentMapName.CStr(), length);
    image.sceneName[length] = '\0';
  }
  if (chara::Actor* leader = player.GetChara()) {
    const vrx::Transform* transform = leader->GetTransform();
    image.playerPosition[0] = transform->position.x;
    image.playerPosition[1] = transform->position.y;
    image.playerPosition[2] = transform->position.z;
    image.playerYaw = ImageYaw(transform->rotation);
  }
  if (const tenvo::camera::CameraData* camera = fieldCamera.data) {
    const vmath::Vector3 pitchForward = vmath::Rotate(camera->pitch.current, vmath::Vector3(0.0f, 0.0f, 1.0f));
    const vmath::Vector3 yawForward = vmath::Rotate(camera->yaw.current, vmath::Vector3(0.0f, 0.0f, 1.0f));
    const vmath::Vector3 rollUp = vmath::Rotate(camera->roll.current, vmath::Vector3(0.0f, 1.0f, 0.0f));
    image.cameraAngles[0] = -std::atan2(pitchForward.y, pitchForward.z);
    image.cameraAngles[1] = std::atan2(yawForward.x, yawForward.z);
    image.cameraAngles[2] = -std::atan2(rollUp.x, rollUp.y);
  }
  for (uint32_t i = 0; i < kPartyListCount; ++i) parties[i].SaveToSaveData(&image.partyLists[i]);
  image.currentPartyList = partyIndex;
  // With a player on the field the battle's two field words go along: the charge gauge and the
  // brave points, which a load from the image gives back.
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (player.GetChara() != nullptr && battles != nullptr && battles->hud != nullptr) {
    image.battleFieldWords[0] = static_cast<uint32_t>(battles->hud->chargeGauge);
    image.battleFieldWords[1] = static_cast<uint32_t>(battles->hud->bravePoints);
  }

  plat::ScopedLock lock(charaListLock);
  uint32_t stored = 0;
  for (chara::Actor* chara : charas) {
    if (stored == savedata::kFieldCharaRecordCount) break;
    if (chara->kind != chara::kCharaKindNpc && chara->kind != chara::kCharaKindPartyMember) continue;
    savedata::FieldCharaRecord& record = image.fieldCharas[stored++];
    record.chrId = static_cast<int16_t>(chara->chrId);
    record.state = static_cast<uint8_t>(chara->kind);
    record.flags = chara->kind == chara::kCharaKindPartyMember ? SavedCharaRecord::kFlagHasTransform : 0;
    const vrx::Transform* transform = chara->GetTransform();
    record.position[0] = transform->position.x;
    record.position[1] = transform->position.y;
    record.position[2] = transform->position.z;
    record.yaw = ImageYaw(transform->rotation);
  }
  if (battles == nullptr) return;
  uint32_t spawns = 0;
  uint32_t monsters = 0;
  for (const battle::MonsterAreaRecord& listed : battles->monsterAreas) {
    const MonsterAreaActor* area = listed.area;
    for (uint32_t i = 0; area != nullptr && i < area->entries.GetCount(); ++i) {
      if (spawns < savedata::AreaEntryRecordLayout::kCount && area->SaveEntryRecord(i, image.monsterSpawns[spawns])) {
        ++spawns;
      }
    }
    for (const monster::Monster* monster : listed.monsters) {
      if (monsters == savedata::FieldMonsterRecordLayout::kCount) break;
      if (monster == nullptr || !ImageKeepsMonster(*monster)) continue;
      ImageWriteMonster(area, *monster, image.fieldMonsters[monsters++]);
    }
  }
}

}  // namespace tenvo::fieldmap
