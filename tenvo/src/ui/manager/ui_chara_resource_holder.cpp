#include "ui/manager/ui_chara_resource_holder.h"

#include "core/debug/debug_print.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/text/vrx_string.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "savedata/savedata_manager.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::ui {
namespace {

constexpr int32_t kFaceImageKind = 0;

void ReleaseTexture(vrx::Texture* texture) {
  if (texture == nullptr) return;
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(texture);
}

}  // namespace

bool FindCharaImageName(vrx::StaticString<64>& out, int32_t chrId, int32_t kind) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
  const datatable::NameTableData* nameRow = names != nullptr ? names->FindData(static_cast<uint32_t>(chrId)) : nullptr;
  if (nameRow == nullptr) return false;
  const datatable::CostumeTable* costumes = tables->GetCostumeTable();
  // The costume chosen in the costume menu, kept in the chara's roster record.
  savedata::Manager* save = savedata::Manager::GetInstance();
  const uint32_t rosterChoice = save != nullptr ? save->GetSelectedCostume(static_cast<uint16_t>(chrId)) : 0;
  const datatable::CostumeParam* costume =
      costumes != nullptr ? costumes->GetCurrentCostume(static_cast<uint16_t>(chrId), rosterChoice) : nullptr;
  const char* assetName = costume != nullptr ? costume->name : nameRow->model;
  const char* statusName = datatable::NameTable::GetStatusName(nameRow);
  const datatable::StatusTable* statuses = tables->GetStatusTable();
  const datatable::StatusParam* status =
      statuses != nullptr && statusName != nullptr ? statuses->FindParam(statusName) : nullptr;
  if (status == nullptr) {
    VRX_LOG(3, "キャラの2D画像ファイル名が取得できません。t_nameとt_statusの設定を確認してください。（%s, chrid=%d）",
            statusName != nullptr ? statusName : "", chrId);
    return false;
  }
  return Manager::GetCharaImageName(out, chrId, status, assetName, kind);
}

vrx::Texture* LoadCharaFaceTexture(int32_t chrId) {
  vrx::StaticString<64> imageName;
  if (!FindCharaImageName(imageName, chrId, kFaceImageKind)) return nullptr;
  vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance();
  return cache != nullptr ? cache->LoadTexture(imageName.CStr(), 0) : nullptr;
}

// Nothing else uses a holder that is being destroyed, so its textures go back to the cache
// without its lock (the holder never holds its lock while it waits on the cache's).
CharaResourceHolder::~CharaResourceHolder() {
  for (const Entry& entry : entries_) ReleaseTexture(entry.texture);
  entries_.Clear();
}

vrx::Texture* CharaResourceHolder::Find(int32_t chrId) {
  plat::ScopedLock lock(lock_);
  for (const Entry& entry : entries_) {
    if (entry.chrId == chrId) return entry.texture;
  }
  return nullptr;
}

bool CharaResourceHolder::Load(int32_t chrId) {
  {
    plat::ScopedLock lock(lock_);
    if (Find(chrId) != nullptr) return true;
  }
  vrx::Texture* texture = LoadCharaFaceTexture(chrId);
  if (texture == nullptr) {
    VRX_LOG(3, "ステータスプレート：フェイスアイコンが読み取れません(chrid = %d)", chrId);
    return false;
  }
  // The texture goes back to the resource cache only after the holder's lock is let go, so the
  // holder never waits on the cache's lock while holding its own.
  bool kept = false;
  bool full = false;
  {
    plat::ScopedLock lock(lock_);
    if (Find(chrId) == nullptr) {
      const uint64_t count = entries_.GetCount();
      kept = entries_.PushBack(Entry{texture, chrId}) != count;
      full = !kept;
    }
  }
  if (kept) return true;
  ReleaseTexture(texture);
  if (!full) return true;
  VRX_LOG(3, "ステータスプレート：フェイスアイコンが読み取れません(chrid = %d)", chrId);
  return false;
}

uint64_t CharaResourceHolder::GetCount() {
  plat::ScopedLock lock(lock_);
  return entries_.GetCount();
}

}  // namespace tenvo::ui
