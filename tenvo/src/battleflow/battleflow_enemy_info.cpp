// The enemy information page's states, fill rules, view steering and voice pause.
#include "battleflow/battleflow_enemy_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "battle/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/application.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/datatable/datatable_text_table.h"
#include "datatable/items/datatable_item_orbment.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "shell/shell_loading_thread.h"

namespace tenvo::battle {

namespace {

// A null parent gives null, so lookups can be chained: if "hp" is missing, the search for its
// "cur" also yields null and the setters below then do nothing.
vrx::ui::Item* EnemyInfoChild(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

void EnemyInfoShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

constexpr char kEnemyInfoLayoutPath[] = "layout/btl_enemy_info.lay";
constexpr float kEnemyInfoJobPriority = 10000.0f;
// The model's first pose: a turn of -20 degrees about the vertical axis.
constexpr float kEnemyInfoHalfTurn = -0.17453292f;

// The type hash is checked before the downcast, because static_cast to Number on an item of
// another type would be undefined behaviour. A null or different item is left alone.
void EnemyInfoSetNumber(vrx::ui::Item* item, int32_t value) {
  if (item != nullptr && item->GetTypeHash() == vrx::ui::kNumberTypeHash) static_cast<vrx::ui::Number*>(item)->SetValue(value);
}

// The sprite's own width and height are passed back in, so changing the icon keeps the size the
// sprite already has.
void EnemyInfoSetIcon(vrx::ui::Item* item, int32_t icon) {
  if (item == nullptr || item->GetTypeHash() != vrx::ui::kSpriteTypeHash) return;
  auto* sprite = static_cast<vrx::ui::Sprite*>(item);
  sprite->SetIcon(static_cast<uint32_t>(icon), sprite->width, sprite->height);
}

}  // namespace

// The handlers are static and reach the page through stateMachine.user, which is set with the
// whole state table before the first ChangeState. The machine keeps this raw pointer, so the page
// must stay at one address for its lifetime.
EnemyInfoMenu::EnemyInfoMenu(chara::Actor* targetActor) : target(targetActor) {
  stateMachine.user = this;
  stateMachine.states[kStateLoad] = &StateLoad;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateShown] = &StateShown;
  stateMachine.states[kStateClose] = &StateClose;
  stateMachine.states[kStateRelease] = &StateRelease;
  stateMachine.ChangeState(kStateLoad);
}

// The model and the layout live until here; the voice pause and the screen are normally given back
// earlier by StateClose and StateRelease. Those two are guarded by holding_ and by screen being
// -1, so a page that closed normally does not release them a second time.
EnemyInfoMenu::~EnemyInfoMenu() {
  // The HUD destroys the page after its release, so the loading job has long run.
  ReleaseVoicePause();
  delete model;
  model = nullptr;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    if (layout != nullptr) ui->ReleaseLayout(layout);
    ui->UnregisterLayout(kLayoutId);
  }
  layout = nullptr;
  if (screen >= 0) {
    if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) {
      offScreen->ReleaseScreen(static_cast<uint32_t>(screen));
    }
  }
}

// Acts only while the page is fully shown. A request made during loading or the "in" clip is
// dropped, not remembered, and one made while closing does not restart the "out" clip.
void EnemyInfoMenu::RequestClose() {
  if (stateMachine.GetCurrentState() == kStateShown) stateMachine.ChangeState(kStateClose);
}

// Runs on the loading thread, or directly inside StateLoad when no job could be queued. It only
// registers the layout and sets up the model's actor; creating the layout and the screen is left
// to BuildPage, which StateLoad calls once loaded is true.
void EnemyInfoMenu::RunLoadJob() {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->RegisterLayout(kEnemyInfoLayoutPath, kLayoutId);
  if (target != nullptr) {
    auto* copy = new chara::Actor();
    copy->Setup(kModelChrId, kModelKind, false, nullptr, nullptr, 0, 0xFFFF, target);
    // The member is assigned only after Setup has returned, so model never points to a
    // half-prepared actor. The page owns it and the destructor deletes it.
    model = copy;
  }
  // Must stay the last step: StateLoad takes a true value as proof that the registration and the
  // model pointer are complete, and it reads them from another thread.
  loaded.exchange(true);
}

// Turns the HUD fade, the menu background effect and the field pause on or off together, so
// StateLoad's call with true needs StateClose's call with false. The HUD is faded even when there
// is no field manager; passing 0 as the pause flags lifts the pause.
void EnemyInfoMenu::SetPause(bool on) {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->SetGroupAlpha(kHudGroup, on ? 0.0f : 1.0f, kFadeTime);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  field->SetMenuBackgroundEffect(on, kFadeTime, 0);
  if (field->setPause != nullptr) field->setPause(on ? kPauseFlags : 0, 0);
}

// The first frame starts the load and later frames poll for its end. When the job runs in place,
// loaded is already true at the check below, so the page is built within the same call.
void EnemyInfoMenu::StateLoad(EnemyInfoMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    // Cleared before the job is queued. Clearing it afterwards could erase the true written by a
    // fast job, and the page would then wait in this state for good.
    self->loaded.store(false);
    self->SetPause(true);
    self->HoldVoicePause();
    LoadingThread* loading = LoadingThread::GetRunning();
    // The job captures the raw page pointer, so the page must outlive a queued job. AddJob
    // returning 0 counts as not queued and leads to the direct call below.
    const bool queued =
        loading != nullptr &&
        loading->AddJob([self](bool cancelled) { if (!cancelled) self->RunLoadJob(); }, kLayoutGroup,
                        kEnemyInfoJobPriority) != 0;
    // Without the loading thread (start-up, tests) the page loads in place.
    if (!queued) self->RunLoadJob();
  }
  if (!self->loaded.load()) return;
  self->BuildPage();
  self->stateMachine.ChangeState(kStateOpen);
}

// Runs once, after the load job, on the thread that steps the states. Each part copes with a
// missing manager: without a layout the later states treat their clips as finished, and without a
// screen the model is still updated but not added to a renderer.
void EnemyInfoMenu::BuildPage() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroup, false) : nullptr;
  graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
  const vrx::Application* app = vrx::Application::GetInstance();
  if (offScreen != nullptr && app != nullptr) {
    const auto width = static_cast<int32_t>(app->width);
    // The height follows from the width at 16:9 and not from the application's height: a width of
    // 1920 gives 1920 * 9 / 16 = 1080. A negative result means no screen was obtained, and each
    // later use tests for that.
    screen = offScreen->CreateScreen(width, width * 9 / 16, graphics::OffScreenRenderer::kAnySlot);
    if (screen >= 0) {
      const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      offScreen->SetClearColor(static_cast<uint32_t>(screen), clear);
    }
  }
  const datatable::StatusParam* row = target != nullptr ? target->statusParam : nullptr;
  if (model != nullptr) {
    model->SetStatusParam(row);
    // A quaternion holds the sine and cosine of half the turn, which is why the constant is -10
    // degrees for a turn of -20.
    view.rotation = vmath::Quat(0.0f, std::sin(kEnemyInfoHalfTurn), 0.0f, std::cos(kEnemyInfoHalfTurn));
    // A step of zero time puts the view's rotation on the model before it joins the screen.
    UpdateModel(0.0f);
    if (screen >= 0) offScreen->AddChara(static_cast<uint32_t>(screen), model);
    model->SetCharaFlags(model->charaFlags & ~0x1u);
  }
  // The model's animations and scale, the screen camera's pitch, distance and target, and the
  // sprites' fitting come with the page's camera rows.
  known = row != nullptr && IsKnown(savedata::Manager::GetInstance(), row->name);
  // Needs known to be set already, since it decides which explanation and drop items are shown.
  SetupBlocks();
  // With empty input and zero time nothing turns, but the pitch and distance are still brought
  // inside their limits before the first shown frame.
  StepView(view, ViewInput{}, 0.0f);
}

// Fills the blocks once from three sources: the battle object for level, HP and effective stats,
// its status record for base stats, experience and stun, and the table row for attributes,
// conditions and drops. If a source is missing, its cells keep what the layout gave them.
void EnemyInfoMenu::SetupBlocks() {
  if (layout == nullptr || layout->root == nullptr) return;
  vrx::ui::Item* root = layout->root;
  vrx::ui::Item* status = EnemyInfoChild(root, "status");
  vrx::ui::Item* drop = EnemyInfoChild(root, "drop");
  ShowKnowledge(status, drop, known);
  // The name, explanation and sepith cells come with the page's cell bindings.
  const battle::Object* object = target != nullptr ? target->battleObject : nullptr;
  const Status* record = object != nullptr ? object->GetStatus() : nullptr;
  if (object != nullptr && record != nullptr) {
    EnemyInfoSetNumber(EnemyInfoChild(status, "level_num"), object->GetParam(Object::kParamLevel));
    EnemyInfoSetNumber(EnemyInfoChild(status, "exp_num"), record->exp);
    Status effective;
    object->GetEffectiveStatus(&effective);
    // The effective value is the number displayed; the record's value serves only as the base that
    // decides the arrow and the colour.
    SetStatRow(EnemyInfoChild(status, "str"), effective.str, record->str);
    SetStatRow(EnemyInfoChild(status, "def"), effective.def, record->def);
    SetStatRow(EnemyInfoChild(status, "ats"), effective.ats, record->ats);
    SetStatRow(EnemyInfoChild(status, "adf"), effective.adf, record->adf);
    SetStatRow(EnemyInfoChild(status, "spd"), effective.spd, record->spd);
    vrx::ui::Item* hp = EnemyInfoChild(status, "hp");
    EnemyInfoSetNumber(EnemyInfoChild(hp, "cur"), object->GetParam(Object::kParamHp));
    EnemyInfoSetNumber(EnemyInfoChild(hp, "max"), object->GetParam(Object::kParamMaxHp));
    vrx::ui::Item* stun = EnemyInfoChild(status, "stun");
    EnemyInfoSetNumber(EnemyInfoChild(stun, "cur"), static_cast<int32_t>(record->stunGauge));
    EnemyInfoSetNumber(EnemyInfoChild(stun, "max"), static_cast<int32_t>(record->stunThreshold));
  }
  const datatable::StatusParam* row = target != nullptr ? target->statusParam : nullptr;
  if (row != nullptr) {
    SetupAttributes(EnemyInfoChild(root, "attr"), *row);
    SetupConditions(EnemyInfoChild(root, "cond"), *row);
  }
  // For an unknown enemy the item cells are not filled at all; ShowKnowledge has already hidden
  // the "known" item and shown "unknown".
  if (known && row != nullptr) {
    const int32_t ids[kDropCells] = {static_cast<int32_t>(row->drops[0].itemId), static_cast<int32_t>(row->drops[1].itemId)};
    int32_t placed[kDropCells] = {};
    // The lambda captures nothing, which lets it convert to the plain function pointer
    // PlaceDropItems takes. Without an item table no id passes, so the cells end up hidden.
    PlaceDropItems(drop, ids, [](int32_t id) {
      const datatable::Manager* tables = datatable::Manager::GetInstance();
      const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
      return items != nullptr && items->FindItem(static_cast<uint32_t>(id)) != nullptr;
    }, placed);
  }
}

void EnemyInfoMenu::SetupAttributes(vrx::ui::Item* attr, const datatable::StatusParam& row) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::OrbmentTable* orbment = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  // Elements count from 1 but the layout's cells from 0, so element 1 fills "attr0". A cell the
  // layout lacks is skipped without stopping the rest.
  for (uint8_t element = 1; element <= kAttributeCount; ++element) {
    char name[16];
    std::snprintf(name, sizeof(name), "attr%d", element - 1);
    vrx::ui::Item* cell = EnemyInfoChild(attr, name);
    if (cell == nullptr) continue;
    const int32_t efficacy = row.GetElementEfficacy(element);
    const vmath::Vector3 colour = AttributeColor(efficacy);
    EnemyInfoSetIcon(EnemyInfoChild(cell, "icon"),
                     orbment != nullptr ? static_cast<int32_t>(orbment->GetAttrIconId(element)) : 0);
    if (vrx::ui::Item* gauge = EnemyInfoChild(cell, "gauge")) {
      const datatable::AttrColor tint =
          orbment != nullptr ? orbment->GetAttrColor(element) : datatable::AttrColor{1.0f, 1.0f, 1.0f};
      gauge->color.Set(vmath::Vector3(tint.red, tint.green, tint.blue));
      // Only the x scale carries the fill, so the bar changes length and keeps its height. An
      // efficacy of 150 gives 0.5 + 50 / 200 * 0.5 = 0.625.
      gauge->scale.Set(vmath::Vector3(AttributeGaugeFill(efficacy), 1.0f, 1.0f));
    }
    vrx::ui::Item* num = EnemyInfoChild(cell, "num");
    EnemyInfoSetNumber(num, efficacy);
    if (num != nullptr) num->color.Set(colour);
    if (vrx::ui::Item* arrow = EnemyInfoChild(cell, "arrow")) {
      // At exactly 100 the element is neutral and the arrow is hidden; above or below it the arrow
      // shares the number's colour.
      EnemyInfoShow(arrow, efficacy != 100);
      arrow->color.Set(colour);
      // Flag 0x4 turns the arrow down for a resisted element.
      if (arrow->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
        auto* sprite = static_cast<vrx::ui::Sprite*>(arrow);
        sprite->spriteFlags = efficacy < 100 ? (sprite->spriteFlags | kArrowDown) : (sprite->spriteFlags & ~kArrowDown);
      }
    }
  }
}

// Clones the template once per table entry and adds the copies under "items". Earlier copies are
// not removed, so a second call on the same layout would add a second set over the first.
void EnemyInfoMenu::SetupConditions(vrx::ui::Item* cond, const datatable::StatusParam& row) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const vrx::ui::Item* source = EnemyInfoChild(cond, "item_template");
  vrx::ui::Item* items = EnemyInfoChild(cond, "items");
  if (ui == nullptr || source == nullptr || items == nullptr) return;
  for (int32_t i = 0; i < kConditionCellCount; ++i) {
    const ConditionCell& cell = kConditionCells[i];
    vrx::ui::Item* copy = ui->CloneItem(source, true);
    if (copy == nullptr) return;
    copy->SetHidden(false);
    vrx::ui::Item* name = EnemyInfoChild(copy, "name");
    if (name != nullptr && name->GetTypeHash() == vrx::ui::kTextTypeHash) {
      auto* text = static_cast<vrx::ui::Text*>(name);
      text->strKeyHash = cell.textKey;
      if (const vrx::datatable::TextTable* table = ui->textDefaults.textTable) text->SetText(table->GetText(cell.textKey));
    }
    EnemyInfoSetIcon(EnemyInfoChild(copy, "icon"), cell.icon);
    EnemyInfoSetIcon(EnemyInfoChild(copy, "valid_icon"), ResistanceMark(row.GetResistance(static_cast<uint32_t>(cell.resistance))));
    // Two columns, filled row by row: entry 5 lands at column 5 % 2 = 1 and row 5 / 2 = 2.
    copy->translation.Set(vmath::Vector3(static_cast<float>(i % 2) * kConditionPitchX,
                                         static_cast<float>(i / 2) * kConditionPitchY, 0.0f));
    items->AddChild(copy, nullptr);
  }
}

void EnemyInfoMenu::UpdateModel(float dt) {
  if (model == nullptr) return;
  model->GetTransform()->rotation = view.rotation;
  model->UpdateStates(dt);
  model->UpdateModel(dt);
}

// The clip is started before the check below it; in the other order the first frame would find
// nothing playing and skip the opening. A null layout goes straight to the shown state.
void EnemyInfoMenu::StateOpen(EnemyInfoMenu* self, float dt) {
  if (self->stateMachine.GetFramesInState() == 0 && self->layout != nullptr) {
    self->layout->visible = 1;
    self->layout->PlayAnimationClip("in");
    // The screen bars and the page's script thread come with the HUD's opening of the page.
  }
  if (self->layout == nullptr || !self->layout->IsAnimationClipPlaying("in")) self->stateMachine.ChangeState(kStateShown);
  self->UpdateModel(dt);
}

// The cancel press is consumed here so that it acts once. The view and model still take their step
// in the closing frame.
void EnemyInfoMenu::StateShown(EnemyInfoMenu* self, float dt) {
  if (self->cancelPressed) {
    self->cancelPressed = false;
    self->stateMachine.ChangeState(kStateClose);
  }
  StepView(self->view, self->input, dt);
  self->UpdateModel(dt);
}

// The pause, the HUD and the voices are given back when the "out" clip starts, not when it ends.
// The model is no longer stepped from here on, and its screen is paused.
void EnemyInfoMenu::StateClose(EnemyInfoMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
        offScreen != nullptr && self->screen >= 0) {
      offScreen->PauseScreen(static_cast<uint32_t>(self->screen));
    }
    if (self->layout != nullptr) self->layout->PlayAnimationClip("out");
    self->SetPause(false);
    self->ReleaseVoicePause();
  }
  if (self->layout == nullptr || !self->layout->IsAnimationClipPlaying("out")) {
    self->stateMachine.ChangeState(kStateRelease);
  }
}

// The last state, which changes to no other; released_ makes its work happen once however often it
// is stepped. Setting screen to -1 keeps the destructor from releasing the same screen again.
void EnemyInfoMenu::StateRelease(EnemyInfoMenu* self, float) {
  if (self->released_) return;
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
      offScreen != nullptr && self->screen >= 0) {
    offScreen->ReleaseScreen(static_cast<uint32_t>(self->screen));
  }
  self->screen = -1;
  self->released_ = true;
}

// The order here is the order on the page, as SetupConditions places entries by index: the first
// two share the top row, the next two the row below. Reordering the entries moves the cells.
const EnemyInfoMenu::ConditionCell EnemyInfoMenu::kConditionCells[kConditionCellCount] = {
    {0, 315, 0xEF54D013u}, {2, 316, 0x5A4C6AF3u},  {5, 320, 0x3C12F76Du}, {3, 319, 0x4C5FAD75u},
    {6, 321, 0xE1727604u}, {8, 322, 0xE1421755u},  {7, 323, 0xA16E90D8u}, {9, 326, 0xA42BBAF7u},
    {4, 317, 0x5232CAA1u}, {12, 324, 0xF1F6EF42u}, {1, 318, 0x50B13D40u}, {10, 325, 0x23736C5Au},
};

// Grey below 100, white at exactly 100, yellow from 101 to 249 and orange from 250 upward.
vmath::Vector3 EnemyInfoMenu::AttributeColor(int32_t efficacy) {
  if (efficacy < 100) return vmath::Vector3(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
  if (efficacy == 100) return vmath::Vector3(1.0f, 1.0f, 1.0f);
  if (efficacy < 250) return vmath::Vector3(1.0f, 228.0f / 255.0f, 0.0f);
  return vmath::Vector3(1.0f, 136.0f / 255.0f, 0.0f);
}

// Two linear pieces that meet at half a bar: 0 to 100 fills the first half and 100 to 300 the
// second. So 50 gives 0.25, 100 gives 0.5, 200 gives 0.75 and 300 gives 1.
float EnemyInfoMenu::AttributeGaugeFill(int32_t efficacy) {
  const float v = static_cast<float>(efficacy);
  if (efficacy < 100) return v / 100.0f * 0.5f;
  return 0.5f + (v - 100.0f) / 200.0f * 0.5f;
}

// The upper bounds are inclusive: 0 or less gives 312, 1 to 50 gives 311, 51 to 100 gives 310, and
// only values above 100 give 309.
int32_t EnemyInfoMenu::ResistanceMark(int32_t resistance) {
  if (resistance <= 0) return 312;
  if (resistance <= 50) return 311;
  if (resistance <= 100) return 310;
  return 309;
}

// A note alone is not enough: its registered flag must be set too. No save manager or no note
// counts as unknown.
bool EnemyInfoMenu::IsKnown(const savedata::Manager* save, const char* monsterName) {
  const savedata::Manager::MonsterNote* note = save != nullptr ? save->FindMonsterNote(monsterName) : nullptr;
  return note != nullptr && (note->flags & savedata::Manager::MonsterNote::kRegistered) != 0;
}

// With a base of 100, a value of 120 shows "up" and the number takes that arrow's current colour;
// 80 does the same with "down". Equal values hide both arrows and leave the number white.
void EnemyInfoMenu::SetStatRow(vrx::ui::Item* row, int32_t value, int32_t base) {
  vrx::ui::Item* num = EnemyInfoChild(row, "num");
  vrx::ui::Item* up = EnemyInfoChild(row, "up");
  vrx::ui::Item* down = EnemyInfoChild(row, "down");
  if (num != nullptr && num->GetTypeHash() == vrx::ui::kNumberTypeHash) static_cast<vrx::ui::Number*>(num)->SetValue(value);
  EnemyInfoShow(up, value > base);
  EnemyInfoShow(down, value < base);
  if (num == nullptr) return;
  vmath::Vector3 colour(1.0f, 1.0f, 1.0f);
  if (value > base && up != nullptr) colour = up->color.current;
  if (value < base && down != nullptr) colour = down->color.current;
  num->color.Set(colour);
}

// Both blocks contain an item named "unknown", so each is looked up inside its own parent; a
// search from the root could not tell them apart.
void EnemyInfoMenu::ShowKnowledge(vrx::ui::Item* status, vrx::ui::Item* drop, bool known) {
  vrx::ui::Item* explain = EnemyInfoChild(status, "explain");
  EnemyInfoShow(EnemyInfoChild(explain, "unknown"), !known);
  EnemyInfoShow(EnemyInfoChild(explain, "text"), known);
  EnemyInfoShow(EnemyInfoChild(drop, "unknown"), !known);
  EnemyInfoShow(EnemyInfoChild(drop, "known"), known);
}

// Packs the valid ids to the front, so a gap leaves no empty cell between items. For ids {0, 57}
// with a row for 57, "item0" is shown, "item1" is hidden, placed becomes {57, 0} and the result is
// 1.
int32_t EnemyInfoMenu::PlaceDropItems(vrx::ui::Item* drop, const int32_t ids[kDropCells], bool (*hasItemRow)(int32_t),
                                      int32_t placed[kDropCells]) {
  int32_t count = 0;
  for (int32_t i = 0; i < kDropCells; ++i) {
    // Clearing slot i here cannot erase a stored id, because stored ids sit below count and count
    // never exceeds i at this point.
    placed[i] = 0;
    if (ids[i] == 0 || hasItemRow == nullptr || !hasItemRow(ids[i])) continue;
    char name[16];
    std::snprintf(name, sizeof(name), "item%d", static_cast<int>(count));
    EnemyInfoShow(EnemyInfoChild(drop, name), true);
    placed[count++] = ids[i];
  }
  for (int32_t n = count; n < kDropCells; ++n) {
    char name[16];
    std::snprintf(name, sizeof(name), "item%d", static_cast<int>(n));
    EnemyInfoShow(EnemyInfoChild(drop, name), false);
  }
  return count;
}

// Stick and buttons are summed and then clamped, so using both is no faster than a full stick, and
// opposite buttons cancel out.
void EnemyInfoMenu::StepView(View& view, const ViewInput& input, float dt) {
  const float turn =
      std::clamp(input.stickX - (input.left ? 1.0f : 0.0f) + (input.right ? 1.0f : 0.0f), -1.0f, 1.0f);
  const float half = turn * kTurnSpeed * dt * 0.5f;
  // The step is multiplied onto the current rotation each frame; normalising stops rounding errors
  // from building up and distorting the model.
  view.rotation = vmath::Normalize(view.rotation * vmath::Quat(0.0f, std::sin(half), 0.0f, std::cos(half)));
  const float pitch =
      std::clamp(input.stickY - (input.up ? 1.0f : 0.0f) + (input.down ? 1.0f : 0.0f), -1.0f, 1.0f);
  view.pitch = std::clamp(view.pitch + pitch * kPitchSpeed * dt, 0.0f, kMaxPitch);
  // Twice the range per second, so a full zoom takes half a second whatever the limits: from 2 to
  // 6 the speed is 8. If both zoom inputs are held, zooming in wins.
  const float speed = (view.maxDistance - view.minDistance) * 2.0f;
  float distance = view.distance;
  if (input.zoomIn) {
    distance -= speed * dt;
  } else if (input.zoomOut) {
    distance += speed * dt;
  }
  // A row whose limits are crossed keeps the nearer one: clamp would be undefined.
  view.distance = std::max(view.minDistance, std::min(distance, view.maxDistance));
}

// Remembers whether the flag was already set before setting it, so the release can restore that
// state. The holding_ test matters: a second hold would read the page's own flag as an earlier
// pause, and the flag would never be cleared.
void EnemyInfoMenu::HoldVoicePause() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || holding_) return;
  voicesWerePaused_ = scripts->GetScenarioFlag(kVoicePauseFlag);
  scripts->SetScenarioFlag(kVoicePauseFlag);
  holding_ = true;
}

// Clears the flag only if this page was the one to set it; a pause that was there before stays.
// Calling it without a hold does nothing, so both StateClose and the destructor can call it.
void EnemyInfoMenu::ReleaseVoicePause() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || !holding_) return;
  if (!voicesWerePaused_) scripts->ClearScenarioFlag(kVoicePauseFlag);
  holding_ = false;
}

}  // namespace tenvo::battle
