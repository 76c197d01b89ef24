// The file names of the characters' 2D images (faces, status plates, cut-ins and the like).
#include <cstdint>

#include "core/debug/debug_print.h"
#include "core/text/vrx_string.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::ui {
namespace {

constexpr const char* kImageFormats[] = {"fc_%s", "avf%s", "st_%s", "cn_%s", "sn_%s", "at_%s"};
constexpr int32_t kImageKindCount = static_cast<int32_t>(sizeof(kImageFormats) / sizeof(kImageFormats[0]));

}  // namespace

bool Manager::GetCharaImageName(vrx::StaticString<64>& out, int32_t chrId, const datatable::StatusParam* status,
                                const char* costumeName, int32_t kind) {
  if (status == nullptr) return false;
  if (status->faceImage == nullptr || status->faceImage[0] == '\0') {
    VRX_LOG(3, "キャラの2D画像ファイル名が取得できません。t_nameとt_statusの設定を確認してください。（%s, chrid=%d）",
            status->name != nullptr ? status->name : "", chrId);
    return false;
  }
  if (kind < 0 || kind >= kImageKindCount) return true;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::CostumeTable* costumes = tables != nullptr ? tables->GetCostumeTable() : nullptr;
  const char* suffix =
      costumes != nullptr ? costumes->FindModelName(static_cast<uint16_t>(chrId), costumeName) : nullptr;
  out.Format(kImageFormats[kind], status->faceImage);
  // Append refuses (and logs) a suffix that would not fit, and keeps the name without it.
  if (suffix != nullptr) out.Append(suffix);
  return true;
}

}  // namespace tenvo::ui
