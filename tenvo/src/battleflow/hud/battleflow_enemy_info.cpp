// The enemy information page's states, fill rules, view steering and voice pause.
#include "battleflow/hud/battleflow_enemy_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "battle/manager/battle_hud.h"
#include "battle/combat/battle_object.h"
#include "camera/camera_controller.h"
#include "core/collision/collision_primitives.h"
#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/script/script_file.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/app/application.h"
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
#include "item/item_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "shell/shell_key_config.h"
#include "shell/shell_loading_thread.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::battle {

namespace {

// Runs the page that shows one monster's status, drops, element efficacies and resistances beside
// a model that can be turned and zoomed. A state machine leads it from load through open, shown
// and close to release: a loading job registers the layout and creates the model, BuildPage fills
// the page once `loaded` is set, and StateShown reads the controls and steers the view. The view's
// rotation turns the model, while its pitch and distance go to the camera of an off-screen screen
// whose texture a sprite shows. The page pauses the field and holds a voice pause flag while it is
// up. Hud creates the page, updates it and deletes it after its release.
vrx::ui::Item* EnemyInfoChild(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

// Accepts a null item, as the other setters here do, so a layout that lacks a part loses that part
// and not the page.
void EnemyInfoShow(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

constexpr char kEnemyInfoLayoutPath[] = "layout/btl_enemy_info.lay";
constexpr float kEnemyInfoJobPriority = 10000.0f;
// The model's first pose: a turn of -20 degrees about the vertical axis.
constexpr float kEnemyInfoHalfTurn = -0.17453292f;
constexpr uint32_t kEnemyInfoAniThread = 2;
constexpr char kEnemyInfoDetach[] = "AniDetachOrbmentAria";
constexpr char kEnemyInfoScriptMissing[] = "スクリプト関数名が不正 (%s)";

void EnemyInfoSetNumber(vrx::ui::Item* item, int32_t value) {
  // The type hash is what makes the cast valid; an item of another type is left as it is.
  if (item != nullptr && item->GetTypeHash() == vrx::ui::kNumberTypeHash) static_cast<vrx::ui::Number*>(item)->SetValue(value);
}

void EnemyInfoSetIcon(vrx::ui::Item* item, int32_t icon) {
  if (item == nullptr || item->GetTypeHash() != vrx::ui::kSpriteTypeHash) return;
  auto* sprite = static_cast<vrx::ui::Sprite*>(item);
  // The sprite's own size is passed back in, so a new icon keeps the size the layout gave the
  // cell.
  sprite->SetIcon(static_cast<uint32_t>(icon), sprite->width, sprite->height);
}

void EnemyInfoSetText(vrx::ui::Item* item, const char* text) {
  if (item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash) {
    static_cast<vrx::ui::Text*>(item)->SetText(text != nullptr ? text : "");
  }
}

vrx::ui::Sprite* EnemyInfoSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                             : nullptr;
}

// Null when the manager, the table or the row is missing, so callers have to test the result
// before they read it.
const datatable::ItemTableData* EnemyInfoItemRow(int32_t id) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  return items != nullptr ? items->FindItem(static_cast<uint32_t>(id)) : nullptr;
}

// The item's icon (through the item manager's rules) and, when the cell has one, its name.
void EnemyInfoShowItem(vrx::ui::Item* cell, const datatable::ItemTableData* row) {
  const item::Manager* items = item::Manager::GetInstance();
  EnemyInfoSetIcon(EnemyInfoChild(cell, "icon"), items != nullptr ? static_cast<int32_t>(items->GetIconId(row)) : 0);
  // The row must not be null. Both calls in SetupDrops keep to this: one tests the row itself, the
  // other uses ids that PlaceDropItems has already looked up.
  EnemyInfoSetText(EnemyInfoChild(cell, "name"), row->name);
}

// `keys` is true for keyboard codes and false for pad codes. A negative code or a missing input
// layer reads as not pressed.
uint8_t EnemyInfoKey(int32_t code, bool keys) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && code >= 0 ? input->GetKeyState(code, keys) : 0;
}

// The state bits of a key-configuration action through the application's bindings.
uint8_t EnemyInfoAction(int32_t action) {
  const script::Manager* scripts = script::Manager::GetInstance();
  // Without the application's hook every action reads as 0, which also means the page cannot be
  // opened, since MayOpen asks through here.
  return scripts != nullptr && scripts->application.extActionInput != nullptr
             ? scripts->application.extActionInput(action)
             : 0;
}

// The pressed bit serves one-time commands, opening and cancelling; the held bit serves steering
// and zoom, which go on while the key is down.
constexpr uint8_t kEnemyInfoPressed = 0x1;
constexpr uint8_t kEnemyInfoHeld = 0x4;
constexpr float kEnemyInfoPointerScale = 1.0f;
constexpr float kEnemyInfoGridTile = 64.0f;

}  // namespace

EnemyInfoMenu::EnemyInfoMenu(chara::Actor* targetActor) : target(targetActor) {
  // The state functions are static and get the page back through `user`, so it is set along with
  // the table before the first ChangeState.
  stateMachine.user = this;
  stateMachine.states[kStateLoad] = &StateLoad;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateShown] = &StateShown;
  stateMachine.states[kStateClose] = &StateClose;
  stateMachine.states[kStateRelease] = &StateRelease;
  thread = new script::Thread(kThreadName);
  stateMachine.ChangeState(kStateLoad);
}

EnemyInfoMenu::~EnemyInfoMenu() {
  // A page destroyed while it loads (the battle ends under it) must not leave the job writing
  // into it: a job not yet started runs cancelled and leaves the page alone; a running one is
  // waited for.
  if (LoadingThread* loading = LoadingThread::GetInstance(); loading != nullptr && loadJob_ != 0) {
    // False means the job is already running and will still write to `model` and `loaded`, so the
    // members must stay alive until it is done.
    if (!loading->CancelJob(loadJob_)) {
      while (!loading->IsJobDone(loadJob_)) std::this_thread::yield();
    }
  }
  // Covers a page destroyed before StateClose ran. After a normal close `holding_` is false and
  // the call does nothing.
  ReleaseVoicePause();
  delete thread;
  thread = nullptr;
  // StateRelease sets this to -1 when it gives the screen back, so the screen is not released
  // twice.
  if (screen >= 0) {
    if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance()) {
      offScreen->ReleaseScreen(static_cast<uint32_t>(screen));
    }
    screen = -1;
  }
  // Deleted after the screen is given back, because the model was added to that screen in
  // SetupModel.
  delete model;
  model = nullptr;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    // The instance goes before the registration it was created from.
    if (layout != nullptr) ui->ReleaseLayout(layout);
    ui->UnregisterLayout(kLayoutId);
  }
  layout = nullptr;
}

void EnemyInfoMenu::RequestClose() {
  // A request made while the page loads, opens or already closes is dropped, not remembered.
  if (stateMachine.GetCurrentState() == kStateShown) stateMachine.ChangeState(kStateClose);
}

// Runs on the loading thread when there is one, so it keeps to registering the layout, creating
// the model and setting `loaded`. The layout instance and the page's contents are left to
// BuildPage, which StateLoad calls.
void EnemyInfoMenu::RunLoadJob() {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->RegisterLayout(kEnemyInfoLayoutPath, kLayoutId);
  if (target != nullptr) {
    auto* copy = new chara::Actor();
    copy->Setup(kModelChrId, kModelKind, false, nullptr, nullptr, 0, 0xFFFF, target);
    model = copy;
  }
  // Must stay last: StateLoad reads `model` as soon as it sees this flag, and the atomic write
  // makes the pointer visible to it.
  loaded.exchange(true);
}

void EnemyInfoMenu::SetPause(bool on) {
  // Pausing fades the HUD group out and resuming fades it back in; this works even without a
  // field, where the rest is skipped.
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->SetGroupAlpha(kHudGroup, on ? 0.0f : 1.0f, kFadeTime);
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  field->SetMenuBackgroundEffect(on, kFadeTime, 0);
  if (field->setPause != nullptr) field->setPause(on ? kPauseFlags : 0, 0);
}

void EnemyInfoMenu::StateLoad(EnemyInfoMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    // Cleared before the job is added. A quick job could otherwise set the flag first and have it
    // wiped, and the page would wait for ever.
    self->loaded.store(false);
    self->SetPause(true);
    self->HoldVoicePause();
    LoadingThread* loading = LoadingThread::GetRunning();
    self->loadJob_ = loading != nullptr ? loading->AddJob([self](bool cancelled) { if (!cancelled) self->RunLoadJob(); },
                                                          kLayoutGroup, kEnemyInfoJobPriority)
                                        : 0;
    // Without the loading thread (start-up, tests) the page loads in place.
    if (self->loadJob_ == 0 && !self->loaded.load()) self->RunLoadJob();
  }
  // The page stays in this state, frame after frame, until the job has set the flag.
  if (!self->loaded.load()) return;
  self->BuildPage();
  self->stateMachine.ChangeState(kStateOpen);
}

// The order matters. The screen's texture goes onto a layout sprite, the model is added to the
// screen, the scale must be on the model before the camera measures it, and the view is applied
// last.
void EnemyInfoMenu::BuildPage() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroup, false) : nullptr;
  SetupScreen();
  const datatable::StatusParam* row = target != nullptr ? target->statusParam : nullptr;
  SetupModel(row);
  // A target without a status row counts as unknown, since the save's note is looked up by the
  // row's name.
  known = row != nullptr && IsKnown(savedata::Manager::GetInstance(), row->name);
  view.pitch = kInitialPitch;
  // Without a row the distances keep the defaults they have in View.
  if (row != nullptr) {
    view.distance = row->cameraDistance;
    view.minDistance = row->minCameraDistance;
    view.maxDistance = row->maxCameraDistance;
  }
  minDistance = view.minDistance;
  maxDistance = view.maxDistance;
  // Reads `known`, so it has to follow the lookup above.
  SetupBlocks();
  if (model != nullptr) {
    // A row without a display scale shows the model at its own size rather than not at all.
    const float scale = row != nullptr && row->displayScale > 0.0f ? row->displayScale : 1.0f;
    model->GetTransform()->scale = vmath::Vector3(scale, scale, scale);
    // A step of 0 seconds applies the new scale without advancing the animation, so that AimCamera
    // measures the model at its shown size.
    UpdateModel(0.0f);
  }
  AimCamera(row);
  FitSprites();
  // No input and no time change nothing but the limits: a row distance of 12 with limits 3 to 8
  // starts at 8, and the pitch is brought into its range.
  StepView(view, ViewInput{}, 0.0f);
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
      offScreen != nullptr && screen >= 0) {
    ApplyView(offScreen->GetCameraController(static_cast<uint32_t>(screen)), view);
  }
}

void EnemyInfoMenu::SetupScreen() {
  graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
  const vrx::Application* app = vrx::Application::GetInstance();
  if (offScreen == nullptr || app == nullptr) return;
  const auto width = static_cast<int32_t>(app->width);
  // Keeps the target at 16:9 whatever the window's shape, rounded down: 1920 gives 1080 and 1366
  // gives 768.
  const int32_t height = width * 9 / 16;
  screen = offScreen->CreateScreen(width, height, graphics::OffScreenRenderer::kAnySlot);
  // A negative slot means none was free; the later steps test `screen` and leave the model view
  // out.
  if (screen < 0) return;
  const auto slot = static_cast<uint32_t>(screen);
  // Alpha 0 as well, so the page behind the model stays visible where nothing is drawn.
  const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  offScreen->SetClearColor(slot, clear);
  // The model views run at the main view's minimum ratio with a 0.9 frame budget.
  offScreen->SetResolutionScale(slot, 0.0f, kResolutionScale);
  vrx::ui::Sprite* sprite = layout != nullptr ? EnemyInfoSprite(EnemyInfoChild(layout->root, "rt_sprite")) : nullptr;
  if (sprite == nullptr) return;
  sprite->SetTexture(offScreen->GetScreenTexture(slot).texture, true);
  float spriteWidth = sprite->width;
  float spriteHeight = sprite->height;
  // With this flag the drawn size is the sprite's size times its texture scale, so the product is
  // taken before SetTextureScale's value below replaces the scale.
  if ((sprite->spriteFlags & vrx::ui::kSpriteFlagSizeFromRect) != 0) {
    spriteWidth *= sprite->textureScale.current.x;
    spriteHeight *= sprite->textureScale.current.y;
  }
  const float aspect =
      app->height > 0 ? static_cast<float>(app->width) / static_cast<float>(app->height) : 16.0f / 9.0f;
  sprite->textureScale.Set(RenderSpriteScale(static_cast<float>(layout->width), static_cast<float>(layout->height),
                                             spriteWidth, spriteHeight, width, height, aspect));
}

void EnemyInfoMenu::SetupModel(const datatable::StatusParam* row) {
  if (model == nullptr) return;
  model->SetStatusParam(row);
  // The size is neutral during setup; BuildPage puts the row's display scale on afterwards.
  model->GetTransform()->scale = vmath::Vector3(1.0f, 1.0f, 1.0f);
  model->PlayAni(kEnemyInfoAniThread, "AniBtlReinit", 0.0f, 1.0f, 0);
  // The function is optional: a model that does not have it is passed over quietly. The log line
  // is for one that reports the function but fails to find it.
  if (model->HasAniFunction(kEnemyInfoDetach)) {
    uint32_t index = 0;
    if (model->FindAniFunction(kEnemyInfoDetach, &index) == nullptr) {
      VRX_LOG(3, chara::kMessageAniNotFound, static_cast<int>(model->chrId), kEnemyInfoDetach);
    } else {
      model->CallAniFunctionSync(kEnemyInfoDetach);
    }
  }
  model->PlayAni(kEnemyInfoAniThread, "AniBtlWait", 0.0f, 1.0f, 0);
  // A unit quaternion about y holds the sine and cosine of half the angle: -20 degrees become
  // sin(-10) = -0.174 and cos(-10) = 0.985.
  view.rotation = vmath::Quat(0.0f, std::sin(kEnemyInfoHalfTurn), 0.0f, std::cos(kEnemyInfoHalfTurn));
  UpdateModel(0.0f);
  graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
  if (offScreen != nullptr && screen >= 0) offScreen->AddChara(static_cast<uint32_t>(screen), model);
  // Clears bit 0x1 and keeps the other flags as Setup left them.
  model->SetCharaFlags(model->charaFlags & ~0x1u);
}

void EnemyInfoMenu::AimCamera(const datatable::StatusParam* row) {
  graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
  if (offScreen == nullptr || screen < 0) return;
  camera::Controller* camera = offScreen->GetCameraController(static_cast<uint32_t>(screen));
  if (camera == nullptr || model == nullptr) return;
  vrx::collision::AABB bounds;
  vmath::Vector3 centre = model->GetTransform()->position;
  // Aims at the middle of the model's box, or at its position when there is no usable box. A box
  // from 0 to 4 in y with a row offset of 0.5 is looked at from 2.5.
  if (model->ExpandBounds(bounds) && !bounds.IsEmpty()) centre = (bounds.min + bounds.max) * 0.5f;
  if (row != nullptr) centre.y += row->lookHeightOffset;
  // Moves in 0 seconds, so the page does not open on a camera that is still travelling.
  camera->MoveTo(centre, 0.0f, vrx::kKeepEasing);
}

void EnemyInfoMenu::FitSprites() {
  if (layout == nullptr || layout->root == nullptr) return;
  const auto layoutWidth = static_cast<float>(layout->width);
  const auto layoutHeight = static_cast<float>(layout->height);
  // This sprite is stretched over the whole layout, whatever size it was given there.
  if (vrx::ui::Sprite* add = EnemyInfoSprite(layout->root->Find("add", 1, false))) {
    add->width = layoutWidth;
    add->height = layoutHeight;
  }
  vrx::ui::Sprite* grid = EnemyInfoSprite(layout->root->Find("grid", 1, false));
  if (grid == nullptr) return;
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // A vertical scale of 0 would divide by zero; the ratio is then taken as 1.
  const float ratio =
      ui != nullptr && ui->screenScaleY != 0.0 ? static_cast<float>(ui->screenScaleX / ui->screenScaleY) : 1.0f;
  grid->textureRect.z = GridWidth(layoutWidth, ratio, grid->translation.target.x);
}

void EnemyInfoMenu::SetupBlocks() {
  if (layout == nullptr || layout->root == nullptr) return;
  vrx::ui::Item* root = layout->root;
  vrx::ui::Item* status = EnemyInfoChild(root, "status");
  vrx::ui::Item* drop = EnemyInfoChild(root, "drop");
  // Called for a null target as well, because both still switch between the known and unknown
  // parts. The blocks below need the status row and are skipped without one.
  SetupStatus(status, target, known);
  SetupDrops(drop, target, known);
  const datatable::StatusParam* row = target != nullptr ? target->statusParam : nullptr;
  if (row != nullptr) {
    SetupAttributes(EnemyInfoChild(root, "attr"), *row);
    SetupConditions(EnemyInfoChild(root, "cond"), *row);
  }
}

void EnemyInfoMenu::SetupStatus(vrx::ui::Item* status, const chara::Actor* monster, bool isKnown) {
  ShowKnowledge(status, nullptr, isKnown);
  if (monster == nullptr) return;
  EnemyInfoSetText(status != nullptr ? status->Find("name", 1, false) : nullptr, monster->GetDisplayName());
  const battle::Object* object = monster->battleObject;
  const Status* record = object != nullptr ? object->GetStatus() : nullptr;
  // Without a combat object and its record the number fields are not written and keep what the
  // layout holds.
  if (object != nullptr && record != nullptr) {
    EnemyInfoSetNumber(EnemyInfoChild(status, "level_num"), object->GetParam(Object::kParamLevel));
    EnemyInfoSetNumber(EnemyInfoChild(status, "exp_num"), record->exp);
    // Two sets of values are compared: the effective ones with their changes applied, and the
    // record's own as the base. SetStatRow shows the difference as an arrow.
    Status effective;
    object->GetEffectiveStatus(&effective);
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
  // Level, HP and stats are shown for any monster; the description is kept back until it is known.
  if (!isKnown) return;
  const datatable::StatusParam* row = monster->statusParam;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::NoteMenuTable* notes = tables != nullptr ? tables->GetNoteMenuTable() : nullptr;
  const datatable::NoteMonsRecordData* entry =
      notes != nullptr && row != nullptr ? notes->FindMonsRecord(row->name) : nullptr;
  // A known monster without a notebook entry gets an empty text, which clears what the layout had
  // there.
  EnemyInfoSetText(EnemyInfoChild(EnemyInfoChild(status, "explain"), "text"), entry != nullptr ? entry->string32 : "");
}

void EnemyInfoMenu::SetupDrops(vrx::ui::Item* drop, const chara::Actor* monster, bool isKnown) {
  ShowKnowledge(nullptr, drop, isKnown);
  const datatable::StatusParam* row = monster != nullptr ? monster->statusParam : nullptr;
  // An unknown monster shows just the "unknown" part, so the cells are not filled.
  if (!isKnown || row == nullptr) return;
  const battle::Object* object = monster->battleObject;
  const Status* record = object != nullptr ? object->GetStatus() : nullptr;
  for (int32_t i = 0; i < kSepithCount; ++i) {
    // The item ids run on from the base in the order of the cells and of `sepithDrop`, so one
    // index serves all three.
    const datatable::ItemTableData* item = EnemyInfoItemRow(kSepithItemBase + i);
    if (item == nullptr) continue;
    char name[24];
    std::snprintf(name, sizeof(name), "sepith%d", static_cast<int>(i));
    vrx::ui::Item* cell = EnemyInfoChild(drop, name);
    EnemyInfoShowItem(cell, item);
    EnemyInfoSetNumber(EnemyInfoChild(cell, "num"), record != nullptr ? record->sepithDrop[i] : 0);
  }
  const int32_t ids[kDropCells] = {static_cast<int32_t>(row->drops[0].itemId), static_cast<int32_t>(row->drops[1].itemId)};
  int32_t placed[kDropCells] = {};
  // The lookup is passed as a plain function pointer, so the lambda must not capture anything.
  const int32_t count =
      PlaceDropItems(drop, ids, [](int32_t id) { return EnemyInfoItemRow(id) != nullptr; }, placed);
  // Works on the packed list: cell n shows the nth valid drop, which need not be the row's drop n.
  for (int32_t n = 0; n < count; ++n) {
    char name[16];
    std::snprintf(name, sizeof(name), "item%d", static_cast<int>(n));
    EnemyInfoShowItem(EnemyInfoChild(drop, name), EnemyInfoItemRow(placed[n]));
  }
}

void EnemyInfoMenu::SetupAttributes(vrx::ui::Item* attr, const datatable::StatusParam& row) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::OrbmentTable* orbment = tables != nullptr ? tables->GetOrbmentTable() : nullptr;
  for (uint8_t element = 1; element <= kAttributeCount; ++element) {
    char name[16];
    // Elements count from 1 and the layout's cells from 0: element 1 fills "attr0".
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
      // Just x is scaled, so the bar grows in length and keeps its height.
      gauge->scale.Set(vmath::Vector3(AttributeGaugeFill(efficacy), 1.0f, 1.0f));
    }
    vrx::ui::Item* num = EnemyInfoChild(cell, "num");
    EnemyInfoSetNumber(num, efficacy);
    if (num != nullptr) num->color.Set(colour);
    if (vrx::ui::Item* arrow = EnemyInfoChild(cell, "arrow")) {
      // An efficacy of 100 is neutral and gets no arrow.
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

void EnemyInfoMenu::SetupConditions(vrx::ui::Item* cond, const datatable::StatusParam& row) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const vrx::ui::Item* source = EnemyInfoChild(cond, "item_template");
  vrx::ui::Item* items = EnemyInfoChild(cond, "items");
  if (ui == nullptr || source == nullptr || items == nullptr) return;
  for (int32_t i = 0; i < kConditionCellCount; ++i) {
    const ConditionCell& cell = kConditionCells[i];
    vrx::ui::Item* copy = ui->CloneItem(source, true);
    // Ends the whole block; cells added so far stay on the page.
    if (copy == nullptr) return;
    copy->SetHidden(false);
    vrx::ui::Item* name = EnemyInfoChild(copy, "name");
    if (name != nullptr && name->GetTypeHash() == vrx::ui::kTextTypeHash) {
      auto* text = static_cast<vrx::ui::Text*>(name);
      // The key is stored along with the text, so the item keeps the clone's own key and not the
      // template's.
      text->strKeyHash = cell.textKey;
      if (const vrx::datatable::TextTable* table = ui->textDefaults.textTable) text->SetText(table->GetText(cell.textKey));
    }
    EnemyInfoSetIcon(EnemyInfoChild(copy, "icon"), cell.icon);
    EnemyInfoSetIcon(EnemyInfoChild(copy, "valid_icon"), ResistanceMark(row.GetResistance(static_cast<uint32_t>(cell.resistance))));
    // Two columns, filled row by row: cell 5 goes to column 1 of row 2.
    copy->translation.Set(vmath::Vector3(static_cast<float>(i % 2) * kConditionPitchX,
                                         static_cast<float>(i / 2) * kConditionPitchY, 0.0f));
    items->AddChild(copy, nullptr);
  }
}

void EnemyInfoMenu::UpdateModel(float dt) {
  if (model == nullptr) return;
  // The rotation is set before the updates, so this frame's pose already has it. Callers pass 0
  // seconds to refresh the model without moving its animation on.
  model->GetTransform()->rotation = view.rotation;
  model->UpdateStates(dt);
  model->UpdateModel(dt);
}

void EnemyInfoMenu::StateOpen(EnemyInfoMenu* self, float dt) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->layout != nullptr) {
      self->layout->visible = 1;
      self->layout->PlayAnimationClip("in");
    }
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) {
      gameUi->SetScreenBars(true, kScreenBarsInTime, kScreenBarsTopBottom, kScreenBarValue);
    }
    self->StartOpenedHook();
  }
  const bool inPlaying = self->layout != nullptr && self->layout->IsAnimationClipPlaying("in");
  const bool threadRunning = self->thread != nullptr && self->thread->GetRunState() != 0;
  // Leaves when both the "in" clip and the hook script are over. Controls are not read in this
  // state, so the view cannot be turned until then.
  if (!inPlaying && !threadRunning) self->stateMachine.ChangeState(kStateShown);
  // Steps the hook's thread, which has no other update in these states; without it a script that
  // waits would keep the page from leaving this one.
  if (self->thread != nullptr) self->thread->Update(dt);
  self->UpdateModel(dt);
}

void EnemyInfoMenu::StartOpenedHook() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || thread == nullptr) return;
  // Preset to "none", so a lookup that returns a script without filling the index is caught below.
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* system = scripts->FindFunction(kOpenedFunction, thread, &index, script::kOwnerKeyAny);
  if (system == nullptr || index == vrx::script::kNoFunction) {
    // A missing hook is logged and the thread stays idle, so the page then waits for the clip
    // alone.
    VRX_LOG(3, kEnemyInfoScriptMissing, kOpenedFunction);
    return;
  }
  thread->Call(system, index, nullptr, 0);
}

void EnemyInfoMenu::StateShown(EnemyInfoMenu* self, float dt) {
  bool cancel = false;
  ReadControls(&self->input, &cancel);
  if (cancel || self->cancelPressed) {
    // Cleared when it is used, so one request closes the page once.
    self->cancelPressed = false;
    self->stateMachine.ChangeState(kStateClose);
  }
  // Still runs in the frame that asks to close, so the model does not stop for a frame.
  StepView(self->view, self->input, dt);
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
      offScreen != nullptr && self->screen >= 0) {
    ApplyView(offScreen->GetCameraController(static_cast<uint32_t>(self->screen)), self->view);
  }
  self->UpdateModel(dt);
}

void EnemyInfoMenu::StateClose(EnemyInfoMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
        offScreen != nullptr && self->screen >= 0) {
      offScreen->PauseScreen(static_cast<uint32_t>(self->screen));
    }
    if (self->layout != nullptr) self->layout->PlayAnimationClip("out");
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) {
      gameUi->SetScreenBars(false, kFadeTime, kScreenBarsAll, kScreenBarValue);
    }
    // Undone in the first closing frame, so the HUD fades back in while the page's "out" clip
    // still plays.
    self->SetPause(false);
    self->ReleaseVoicePause();
  }
  // Tested in the first frame too: with no layout or no running clip the page goes straight on to
  // release.
  if (self->layout == nullptr || !self->layout->IsAnimationClipPlaying("out")) {
    self->stateMachine.ChangeState(kStateRelease);
  }
}

void EnemyInfoMenu::StateRelease(EnemyInfoMenu* self, float) {
  // The state runs again until the owner deletes the page, and the work must be done once.
  if (self->released_) return;
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
      offScreen != nullptr && self->screen >= 0) {
    offScreen->ReleaseScreen(static_cast<uint32_t>(self->screen));
  }
  // Tells the destructor that the screen is already gone.
  self->screen = -1;
  self->released_ = true;
}

// The rows stand in display order, left to right and two to a line. A row names its resistance
// index, icon and text key itself, so rows can be reordered without touching SetupConditions.
const EnemyInfoMenu::ConditionCell EnemyInfoMenu::kConditionCells[kConditionCellCount] = {
    {0, 315, 0xEF54D013u}, {2, 316, 0x5A4C6AF3u},  {5, 320, 0x3C12F76Du}, {3, 319, 0x4C5FAD75u},
    {6, 321, 0xE1727604u}, {8, 322, 0xE1421755u},  {7, 323, 0xA16E90D8u}, {9, 326, 0xA42BBAF7u},
    {4, 317, 0x5232CAA1u}, {12, 324, 0xF1F6EF42u}, {1, 318, 0x50B13D40u}, {10, 325, 0x23736C5Au},
};

// Grey below 100, white at exactly 100, yellow from 101 to 249 and orange from 250.
vmath::Vector3 EnemyInfoMenu::AttributeColor(int32_t efficacy) {
  if (efficacy < 100) return vmath::Vector3(128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f);
  if (efficacy == 100) return vmath::Vector3(1.0f, 1.0f, 1.0f);
  if (efficacy < 250) return vmath::Vector3(1.0f, 228.0f / 255.0f, 0.0f);
  return vmath::Vector3(1.0f, 136.0f / 255.0f, 0.0f);
}

// Two slopes meet at the middle of the bar: 0 to 100 fills the first half, 100 to 300 the second.
// So 50 gives 0.25, 100 gives 0.5, 200 gives 0.75 and 300 gives 1.
float EnemyInfoMenu::AttributeGaugeFill(int32_t efficacy) {
  const float v = static_cast<float>(efficacy);
  if (efficacy < 100) return v / 100.0f * 0.5f;
  return 0.5f + (v - 100.0f) / 200.0f * 0.5f;
}

// The icon number falls as the resistance rises: 0 gives 312, 30 gives 311, 100 gives 310 and 101
// gives 309.
int32_t EnemyInfoMenu::ResistanceMark(int32_t resistance) {
  if (resistance <= 0) return 312;
  if (resistance <= 50) return 311;
  if (resistance <= 100) return 310;
  return 309;
}

// A missing save or a monster without a note counts as unknown.
bool EnemyInfoMenu::IsKnown(const savedata::Manager* save, const char* monsterName) {
  const savedata::Manager::MonsterNote* note = save != nullptr ? save->GetMonsterNoteFlag(monsterName) : nullptr;
  return note != nullptr && (note->flags & savedata::Manager::MonsterNote::kRegistered) != 0;
}

// The number borrows its colour from the arrow shown, so the layout decides both. With a value of
// 120 over a base of 100 the "up" arrow shows and lends its colour; equal values hide both arrows
// and leave the number white.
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

// Callers pass null for the half they do not own: SetupStatus gives the status block, SetupDrops
// the drop block. Null parents and children are passed over.
void EnemyInfoMenu::ShowKnowledge(vrx::ui::Item* status, vrx::ui::Item* drop, bool known) {
  vrx::ui::Item* explain = EnemyInfoChild(status, "explain");
  EnemyInfoShow(EnemyInfoChild(explain, "unknown"), !known);
  EnemyInfoShow(EnemyInfoChild(explain, "text"), known);
  EnemyInfoShow(EnemyInfoChild(drop, "unknown"), !known);
  EnemyInfoShow(EnemyInfoChild(drop, "known"), known);
}

// Packs the valid drops to the front. Ids {0, 512}, with a row for 512, give placed {512, 0}, show
// "item0", hide "item1" and return 1.
int32_t EnemyInfoMenu::PlaceDropItems(vrx::ui::Item* drop, const int32_t ids[kDropCells], bool (*hasItemRow)(int32_t),
                                      int32_t placed[kDropCells]) {
  int32_t count = 0;
  for (int32_t i = 0; i < kDropCells; ++i) {
    // Clearing slot i cannot wipe a stored id, because `count` is at most i here and stored ids
    // lie below it.
    placed[i] = 0;
    if (ids[i] == 0 || hasItemRow == nullptr || !hasItemRow(ids[i])) continue;
    char name[16];
    std::snprintf(name, sizeof(name), "item%d", static_cast<int>(count));
    EnemyInfoShow(EnemyInfoChild(drop, name), true);
    placed[count++] = ids[i];
  }
  // The cells left over are hidden, so no empty frame stays on the page.
  for (int32_t n = count; n < kDropCells; ++n) {
    char name[16];
    std::snprintf(name, sizeof(name), "item%d", static_cast<int>(n));
    EnemyInfoShow(EnemyInfoChild(drop, name), false);
  }
  return count;
}

void EnemyInfoMenu::StepView(View& view, const ViewInput& input, float dt) {
  // Stick and keys add up and are then held to full speed: a stick at 0.6 with the right key gives
  // 1.6, which counts as 1. Left and right together cancel out.
  const float turn =
      std::clamp(input.stickX - (input.left ? 1.0f : 0.0f) + (input.right ? 1.0f : 0.0f), -1.0f, 1.0f);
  // The quaternion takes half of the angle turned in this step.
  const float half = turn * kTurnSpeed * dt * 0.5f;
  // Normalised on each step, as rounding would otherwise build up over many products and distort
  // the model.
  view.rotation = vmath::Normalize(view.rotation * vmath::Quat(0.0f, std::sin(half), 0.0f, std::cos(half)));
  const float pitch =
      std::clamp(input.stickY - (input.up ? 1.0f : 0.0f) + (input.down ? 1.0f : 0.0f), -1.0f, 1.0f);
  view.pitch = std::clamp(view.pitch + pitch * kPitchSpeed * dt, 0.0f, kMaxPitch);
  // Scaled by the row's range, so crossing it takes half a second for any monster: limits of 3 and
  // 8 give 10 units a second.
  const float speed = (view.maxDistance - view.minDistance) * 2.0f;
  float distance = view.distance;
  // Zooming in wins when both are held.
  if (input.zoomIn) {
    distance -= speed * dt;
  } else if (input.zoomOut) {
    distance += speed * dt;
  }
  // A row whose limits are crossed keeps the nearer one: clamp would be undefined.
  view.distance = std::max(view.minDistance, std::min(distance, view.maxDistance));
}

void EnemyInfoMenu::HoldVoicePause() {
  script::Manager* scripts = script::Manager::GetInstance();
  // A second call must not run on: it would read the flag this page set as the earlier state, and
  // the flag would then stay set after the release.
  if (scripts == nullptr || holding_) return;
  voicesWerePaused_ = scripts->GetScenarioFlag(kVoicePauseFlag);
  scripts->SetScenarioFlag(kVoicePauseFlag);
  holding_ = true;
}

void EnemyInfoMenu::ReleaseVoicePause() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || !holding_) return;
  // Cleared just when this page was the one to set it, so a pause that was on before the page
  // opened outlasts it.
  if (!voicesWerePaused_) scripts->ClearScenarioFlag(kVoicePauseFlag);
  holding_ = false;
}

vrx::Vector2 EnemyInfoMenu::RenderSpriteScale(float layoutWidth, float layoutHeight, float spriteWidth,
                                              float spriteHeight, int32_t w, int32_t h, float displayAspect) {
  if (w <= 0 || h <= 0) return vrx::Vector2(1.0f, 1.0f);
  const auto width = static_cast<float>(w);
  const auto height = static_cast<float>(h);
  // On a display narrower than 16:9 the picture fits the sprite's own size; otherwise it fills the
  // layout. A layout of 1920 by 1080 with a target of 3840 by 2160 gives 0.5 on both axes.
  if (displayAspect < 16.0f / 9.0f) return vrx::Vector2(spriteWidth / width, spriteHeight / height);
  return vrx::Vector2(layoutWidth / width, layoutHeight / height);
}

float EnemyInfoMenu::GridWidth(float layoutWidth, float displayRatio, float gridX) {
  // Takes the grid's x off on both sides, with the display ratio counting for at most 1.
  const float width = layoutWidth - std::min(displayRatio, 1.0f) * 2.0f * gridX;
  // Cuts the width to whole tiles of 64 plus one unit. A layout of 1920 with the grid at 100
  // leaves 1720, of which 56 are over, so the result is 1664 + 1 = 1665.
  return width - std::fmod(std::floor(width), kEnemyInfoGridTile) + 1.0f;
}

void EnemyInfoMenu::ApplyView(camera::Controller* camera, const View& current) {
  if (camera == nullptr) return;
  vmath::Vector3 angles = camera->GetEulerAngles();
  // The camera keeps its other two angles: turning left and right rotates the model, not the
  // camera.
  angles.x = current.pitch;
  camera->Rotate(angles, 0.0f, vrx::kKeepEasing);
  camera->SetDistance(current.distance, 0.0f, vrx::kKeepEasing);
}

void EnemyInfoMenu::ReadControls(ViewInput* controls, bool* cancel) {
  *controls = ViewInput{};
  *cancel = false;
  const vrx::Input* input = vrx::Input::GetInstance();
  if (input != nullptr) {
    const vrx::InputVector& stick = input->GetRightStick();
    controls->stickX = stick.x;
    controls->stickY = stick.y;
    // The pointer counts when keyboard and mouse were used last or no pad is there, so a mouse
    // nudged during pad play does not turn the view.
    const bool pointerActive = input->mouse != nullptr &&
                               (input->lastInputDevice == vrx::kLastInputKeyboardMouse || !input->HasPad());
    if (pointerActive) {
      // The input layer keeps no per-axis pointer scale yet, so each axis counts at the full
      // factor (the top of the range the scale is held to).
      const vrx::InputVector motion = input->GetMouseMotion();
      // Added to the stick's value with no limit here; StepView clamps the sum.
      controls->stickX += motion.x * kEnemyInfoPointerScale * kPointerFactor;
      controls->stickY += motion.y * kEnemyInfoPointerScale * kPointerFactor;
    }
    // Cancel is whichever of the two pad buttons is not confirm, so it follows a swapped layout.
    const int32_t cancelPad = input->confirmPadCode == vrx::kPadB ? vrx::kPadA : vrx::kPadB;
    // Escape cancels whatever the key bindings say, so a changed configuration cannot lock the
    // player in the page.
    uint8_t pressed = EnemyInfoKey(cancelPad, false) | EnemyInfoKey(kKeyEscape, true);
    const script::Manager* scripts = script::Manager::GetInstance();
    if (const KeyConfig* keys = scripts != nullptr ? scripts->application.keyConfig : nullptr) {
      const KeyBinding binding = keys->GetBinding(kActionCancel);
      // Both the main and the second key of the action count; an unbound one is skipped before its
      // index is turned into a key code.
      for (const int32_t key : {binding.key, binding.keySub}) {
        if (key != KeyConfig::kNoKey) pressed |= EnemyInfoKey(KeyConfig::KeyIndexToKeyCode(key), true);
      }
    }
    *cancel = (pressed & kEnemyInfoPressed) != 0;
  }
  // Read outside the input test, because the actions come through the application's hook and not
  // from the input layer.
  const auto held = [](int32_t action) { return (EnemyInfoAction(action) & kEnemyInfoHeld) != 0; };
  controls->up = held(kActionCameraUp);
  controls->down = held(kActionCameraDown);
  controls->left = held(kActionCameraLeft);
  controls->right = held(kActionCameraRight);
  // Zoom has two sources, the bound action and a fixed pad code, and either is enough.
  controls->zoomIn = held(kActionZoomIn) || (EnemyInfoKey(kCodeZoomIn, false) & kEnemyInfoHeld) != 0;
  controls->zoomOut = held(kActionZoomOut) || (EnemyInfoKey(kCodeZoomOut, false) & kEnemyInfoHeld) != 0;
}

bool EnemyInfoMenu::MayOpen(const chara::Actor* monster, bool subInfoOpen) {
  if (monster == nullptr || monster->kind != kMonsterActorKind || subInfoOpen) return false;
  if (const script::Manager* scripts = script::Manager::GetInstance()) {
    // One blocking flag that is set is enough to refuse. Without a script manager this test is
    // skipped, but the action below then reads 0 and the answer is false all the same.
    for (const uint32_t flag : kBlockingFlags) {
      if (scripts->GetScenarioFlag(flag)) return false;
    }
  }
  return (EnemyInfoAction(kActionEnemyInfo) & kEnemyInfoPressed) != 0;
}


bool Hud::TryOpenEnemyInfo(chara::Actor* target) {
  // One page at a time: while one exists, even in its closing states, the open action has no
  // effect.
  if (enemyInfo != nullptr || !EnemyInfoMenu::MayOpen(target, subInfoOpen)) return false;
  enemyInfo = new EnemyInfoMenu(target);
  return true;
}

bool Hud::UpdateEnemyInfo(float dt) {
  if (enemyInfo == nullptr) return false;
  // Updated before the test, so the page is deleted in the same call in which it reports its
  // release.
  enemyInfo->Update(dt);
  // True while the page is still up, false from the call that deletes it.
  if (!enemyInfo->IsReleased()) return true;
  ReleaseEnemyInfo();
  return false;
}

void Hud::ReleaseEnemyInfo() {
  // Also valid in the middle of a load, since the destructor cancels the job or waits for it.
  // Clearing the pointer lets the next page open.
  delete enemyInfo;
  enemyInfo = nullptr;
}

}  // namespace tenvo::battle
