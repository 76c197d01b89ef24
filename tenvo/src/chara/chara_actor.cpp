/*
 * Finds the name shown for a character and plays its voices; without the table or sound manager
 * the name falls back to an empty string and the voice handle to -1.
 */
#include "chara/chara_actor.h"

#include "datatable/datatable_manager.h"
#include "datatable/datatable_name.h"
#include "sound/sound_manager.h"

namespace tenvo::chara {

const char* Actor::GetDisplayName() const {
  if (!displayName.IsEmpty()) return displayName.CStr();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const datatable::NameTableData* row = names != nullptr ? names->FindData(chrId) : nullptr;
  return row != nullptr && row->name != nullptr ? row->name : "";
}

int32_t Actor::PlayVoice(int32_t voiceId) {
  const sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds == nullptr) return -1;
  const int32_t handle = sounds->PlayVoice(voiceId, chrId);
  // A failed play leaves the earlier handle in place.
  if (handle != -1) voiceHandles[0] = handle;
  return handle;
}

}  // namespace tenvo::chara
