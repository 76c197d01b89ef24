#include "notemenu/notemenu_battle_note.h"

#include <cstring>

#include "core/debug/debug_print.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_vertex_sprite.h"

namespace tenvo::notemenu {

BattleNote::BattleNote(NoteMenu* notebook, int32_t selection)
    : NotePage(kMenuId, notebook), selection_(selection) {
  modelMachine.user = this;
  modelMachine.states[kModelLoad] = &StateLoadModel;
  modelMachine.states[kModelFadeIn] = &StateFadeIn;
  modelMachine.states[kModelView] = &StateView;
  modelMachine.states[kModelFadeOut] = &StateFadeOut;
  modelMachine.stack[0] = decltype(modelMachine)::Entry{kModelIdle, kModelIdle, 0};
  rotation_.Set(vmath::Quat::Identity());
}

BattleNote::~BattleNote() {
  // LoadResources writes the layout id.
  DetachLoadJobs();
  ReleaseAllCharas();
}

void BattleNote::Update(float dt) {
  machine.Update(dt);
  // While the page plays out, the model on screen stays as it is until the page goes.
  const int32_t state = machine.GetCurrentState();
  if (state != kNoteOut && state != kNoteFinished) modelMachine.Update(dt);
  UpdateCharaEntries(dt);
}

void BattleNote::LoadResources() {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    if (ui->RegisterLayout(kLayoutPath, kLayoutId)) layoutId = kLayoutId;
  }
}

bool BattleNote::CreatePageLayout() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return false;
  layout = ui->CreateLayout(kLayoutId, kLayoutGroupMask, true);
  if (layout == nullptr) return false;
  vrx::ui::Item* contents = Need(Need(layout->root, "note_base"), "page_contents");
  infos_ = Need(contents, "infos");
  vrx::ui::Item* picture = Need(Need(infos_, "monster_sprite"), "vertex_sprite");
  vertexSprite_ = picture != nullptr && picture->GetTypeHash() == vrx::ui::kVertexSpriteTypeHash
                      ? static_cast<vrx::ui::VertexSprite*>(picture)
                      : nullptr;
  ApplyPictureMesh();
  return true;
}

void BattleNote::BuildRecordPanel() {
  LayRuledLines();
  BuildWeakElementItems();
  BuildBadStatusItems();
  BuildDropItems();
}

vrx::ui::Item* BattleNote::Need(vrx::ui::Item* parent, const char* name, bool anywhere) {
  // Below a missing item nothing more is logged: its own miss was.
  if (parent == nullptr) return nullptr;
  vrx::ui::Item* found = anywhere ? NoteFind(parent, name) : NoteChild(parent, name);
  if (found != nullptr) return found;
  for (const char* logged : missingLogged_) {
    if (std::strcmp(logged, name) == 0) return nullptr;
  }
  missingLogged_.Add(name);
  VRX_LOG(3, kMessageLayoutItemMissing, name);
  return nullptr;
}

}  // namespace tenvo::notemenu
