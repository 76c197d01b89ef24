/*
 * Runs the full-screen map menu as a state machine that Update steps each frame. The constructor
 * sets up the camera, the renderer and the state table; the load state has the layout registered
 * on the loading thread, binds its items and hands over to the opening fade and the main state.
 * Handlers are static and get the menu as `self`; they share its layout, its entries and its eased
 * view values, from which Update derives the camera and the compass. Closing fades the layout out
 * and ends in the closed state or in a map jump, and the destructor takes back what was registered
 * or queued.
 */
#include "minimap/menu/minimap_menu.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_resource.h"
#include "core/math/vrx_math.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_vertex_sprite.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "minimap/hud/minimap_map_data.h"
#include "minimap/hud/minimap_renderer.h"
#include "minimap/menu/minimap_spot_list.h"
#include "minimap/minimap_manager.h"
#include "minimap/scene/minimap_map_change.h"
#include "platform/plat_thread.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "shell/shell_async_loader.h"
#include "shell/shell_loading_thread.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_item_access.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::minimap {

namespace {

constexpr char kMenuOpenSoundHook[] = "sound.MenuOpenSound";
constexpr char kMenuCloseSoundHook[] = "sound.MenuCloseSound";
constexpr uint32_t kMenuDefaultScreenWidth = 1920;
constexpr uint32_t kMenuDefaultScreenHeight = 1080;

void MenuScreenSize(uint32_t* width, uint32_t* height) {
  const graphics::Manager* graphics = graphics::Manager::GetInstance();
  *width = graphics != nullptr ? graphics->GetRenderWidth() : 0;
  *height = graphics != nullptr ? graphics->GetRenderHeight() : 0;
  // One missing dimension replaces both, so 1280 x 0 becomes 1920 x 1080. The constructor divides
  // by the height for the aspect, so it must never be 0.
  if (*width == 0 || *height == 0) {
    *width = kMenuDefaultScreenWidth;
    *height = kMenuDefaultScreenHeight;
  }
}

vrx::ui::Item* MenuFind(vrx::ui::Item* within, const char* name) { return ui::FindNamedItem(within, name); }

}  // namespace

Menu::Menu(vrx::ui::Layout* sceneLayout, MapData* map, std::function<void()> closed, float north, Manager* owner)
    : shownMap(map), manager(owner), northOffset(north), onClosed(std::move(closed)) {
  // The table has to be complete before ChangeState at the end of the constructor. A new state
  // needs its handler entered here.
  states.user = this;
  states.states[kStateLoad] = &Menu::StateLoad;
  states.states[kStateOpen] = &Menu::StateOpen;
  states.states[kStateMain] = &Menu::StateMain;
  states.states[kStateSpotList] = &Menu::StateSpotList;
  states.states[kStateDestinationList] = &Menu::StateDestinationList;
  states.states[kStateConfirm] = &Menu::StateConfirm;
  states.states[kStateMapJumpCheck] = &Menu::StateMapJumpCheck;
  states.states[kStateMapJumpVoice] = &Menu::StateMapJumpVoice;
  states.states[kStateMapChange] = &Menu::StateMapChange;
  states.states[kStateWorldMapLoad] = &Menu::StateWorldMapLoad;
  states.states[kStateWorldMapIn] = &Menu::StateWorldMapIn;
  states.states[kStateWorldMap] = &Menu::StateWorldMap;
  states.states[kStateWorldMapOut] = &Menu::StateWorldMapOut;
  states.states[kStateMapJump] = &Menu::StateMapJump;
  states.states[kStateClose] = &Menu::StateClose;
  thumbStates.user = this;
  entries_ = new (std::nothrow) vrx::Array<SpotEntry>();

  // The start heading: north up when the option asks for it, else the field camera's, so that
  // the map opens as the player looks.
  float heading = 0.0f;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // The option is read from the settings at its offset within ConfigData, so the two layouts must
  // stay in step.
  if (save != nullptr && save->GetSystemData().GetSettings()[offsetof(savedata::ConfigData, minimap)] != 0) {
    // With a map north of 0 the heading is minus pi, which turns the forward axis from +Z to -Z.
    heading = -((map != nullptr ? map->GetNorth() : 0.0f) + vrx::kPi);
  } else if (const camera::Manager* cameras = camera::Manager::GetInstance()) {
    const vmath::Vector3 direction = cameras->camera.GetDirection();
    // Only the horizontal part of the camera's direction counts. The angle is measured from +Z
    // towards +X, as RotationY turns it: a direction of (1, 0, 0) gives pi / 2.
    heading = std::atan2(direction.x, direction.z);
  }
  yaw.Set(vmath::Quat::RotationY(heading));
  pitch.Set(vmath::Quat::RotationX(kStartPitch));
  SetZoomLimits();
  distance.Set(defaultDistance);
  vmath::Vector3 at(0.0f, 0.0f, 0.0f);
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field != nullptr && field->player.chara != nullptr) at = field->player.chara->GetTransform()->position;
  // The player's position is in world units while the map is shown at its own scale, so x = 50 on
  // a map of scale 2 is looked at as 100. Without a player the view starts at the origin.
  if (shownMap != nullptr) at = at * shownMap->GetScale();
  lookAt.Set(at);

  uint32_t width = 0;
  uint32_t height = 0;
  MenuScreenSize(&width, &height);
  camera.nearClip = kNearClip;
  camera.farClip = kFarClip;
  camera.aspect = static_cast<float>(width) / static_cast<float>(height);
  UpdateCamera();
  if (manager != nullptr) {
    renderer = new (std::nothrow) Renderer();
    // The result is not needed here: a renderer that failed has no texture and draws nothing, and
    // BindMinimapSprite then clears the sprite.
    if (renderer != nullptr) renderer->Initialize(width, height);
  }
  if (sceneLayout != nullptr) {
    sceneLayout->width = sceneLayout->designWidth = static_cast<int32_t>(width);
    sceneLayout->height = sceneLayout->designHeight = static_cast<int32_t>(height);
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
      // The camera the layout had is unregistered while the layout still points to it. After the
      // next line its address would be lost.
      if (sceneLayout->camera != nullptr) ui->UnregisterCamera(sceneLayout->camera);
      // The layout and the UI manager now hold the address of a member, so the menu must not be
      // moved or copied while they use it. The destructor unregisters it.
      sceneLayout->camera = &camera;
      sceneLayout->cameraSlot = ui->RegisterCamera(&camera, 1.0f, 1.0f);
    }
  }
  states.ChangeState(kStateLoad);
  thumbStates.ChangeState(kThumbNone);
}

Menu::~Menu() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The lists were built on items of the layout, so they go before the layout is released.
  delete spotList;
  delete destinationList;
  spotList = nullptr;
  destinationList = nullptr;
  // Noted before the pointer is cleared, since the close sound further down depends on it.
  const bool opened = layout != nullptr;
  if (ui != nullptr && layout != nullptr) ui->ReleaseLayout(layout);
  layout = nullptr;
  // A job still queued keeps the template with the UI manager until the manager goes.
  if (ui != nullptr && loading->layoutLoaded.load() != 0 && loading->registered) {
    // Layouts already released are destroyed first, so that none made from the template remains
    // when the template is unregistered.
    ui->DestroyReleasedLayouts();
    ui->UnregisterLayout(kLayoutId);
  }
  // The close sound answers the open one, which a menu whose layout never came did not play.
  if (opened) CallScript(kMenuCloseSoundHook, nullptr, 0, nullptr);
  // The layout's sprite shows this renderer's texture, so the renderer goes only after the layout
  // was released.
  delete renderer;
  renderer = nullptr;
  // A queued read runs cancelled; a running one reads through the manager, so it ends first.
  if (LoadingThread* thread = LoadingThread::GetInstance(); thread != nullptr && mapChangeJob != 0) {
    thread->CancelJob(mapChangeJob);
    while (!thread->IsJobDone(mapChangeJob)) plat::YieldThread();
  }
  mapChange.reset();
  if (ASyncLoader* loader = ASyncLoader::GetInstance(); loader != nullptr && worldMapRequest != nullptr) {
    loader->ReleaseRequest(worldMapRequest);
  }
  worldMapRequest = nullptr;
  delete entries_;
  thumbStates.Reset(kThumbNone);
  // The UI manager knows the camera by address, and the camera ends with this object.
  if (ui != nullptr) ui->UnregisterCamera(&camera);
}

void Menu::Update(float dt) {
  // The state runs before the eased values are stepped and the camera is built from them, so a
  // target set by a handler takes effect in the same frame.
  states.Update(dt);
  // The time is added after the handler ran, so a handler sees the time up to the previous step,
  // without this one.
  states.stateCounter += dt;
  if (fieldmap::Manager::updateActiveVoices != nullptr) fieldmap::Manager::updateActiveVoices(dt);
  // Set once the layout is bound and cleared when closing ends. Outside that span the key help and
  // the spot window have no items to work on.
  if (running) {
    UpdateKeyHelp();
    UpdateSpotWindow();
    // The thumbnails of the spot window wait on the spots' thumbnail pictures.
    thumbStates.Update(dt);
  }
  lookAt.Update(dt);
  distance.Update(dt);
  pitch.Update(dt);
  yaw.Update(dt);
  UpdateCamera();
  const vmath::Vector3 ahead = vmath::Rotate(yaw.current, vmath::Vector3(0.0f, 0.0f, 1.0f));
  // The yaw is turned back into an angle through the forward vector, which gives a value between
  // minus pi and pi. A yaw of pi / 2 sends +Z to +X and so gives pi / 2, to which the north offset
  // is added.
  const float heading = std::atan2(ahead.x, ahead.z) + northOffset;
  if (northItem != nullptr) northItem->StartRotationZ(heading, 0.0f, vrx::kEasingLinear);
  if (pivotItem != nullptr) pivotItem->StartRotationZ(heading, 0.0f, vrx::kEasingLinear);
  // The arrows to events outside the view wait on the minimap's event markers.
}

void Menu::UpdateCamera() {
  // The pitch is applied first, about X, and the yaw then turns the result about the upright axis.
  // In the other order the view would tilt sideways as the map turns.
  const vmath::Vector3 direction = vmath::Rotate(yaw.current * pitch.current, vmath::Vector3(0.0f, 0.0f, 1.0f));
  camera.target = lookAt.current;
  // The eye stands back from the target along the view direction: with no yaw or pitch, a target
  // at the origin and a distance of 400, it is at (0, 0, -400).
  camera.eye = camera.target - direction * distance.current;
  camera.up = vmath::Vector3(0.0f, 1.0f, 0.0f);
  camera.Update();
}

const vrx::Array<SpotEntry>& Menu::GetEntries() const {
  static const vrx::Array<SpotEntry> kNone;
  // A shared empty array stands in when the entries could not be allocated, so callers can loop
  // over the result without a check.
  return entries_ != nullptr ? *entries_ : kNone;
}

bool Menu::HasSelectableSpots() const {
  for (const SpotEntry& entry : GetEntries()) {
    // An area is enough. A spot counts only when its row does not limit it to the destination
    // list.
    if (entry.kind == SpotEntry::kKindArea || (entry.rowFlags & SpotEntry::kRowDestinationsOnly) == 0) return true;
  }
  return false;
}

bool Menu::CallScript(const char* name, const int32_t* arguments, uint32_t count, int32_t* result) {
  // The result is cleared before anything can fail, so a caller that ignores the return value
  // reads 0 when no script link is there. Callers that want no result pass null.
  if (result != nullptr) *result = 0;
  const fieldmap::Manager::ScriptLink* link = fieldmap::Manager::scriptLink;
  if (link == nullptr || link->callFunction == nullptr) {
    VRX_LOG(3, "スクリプト関数名が不正 (%s)", name);
    return false;
  }
  return link->callFunction(nullptr, name, arguments, count, result);
}

void Menu::PlayClip(const char* name) {
  if (layout != nullptr) layout->PlayAnimationClip(name);
}

// Without a layout no clip is playing, so a state that waits for a clip to end does not hang.
bool Menu::IsClipPlaying(const char* name) { return layout != nullptr && layout->IsAnimationClipPlaying(name); }

void Menu::RegisterLayout(Loading* state) {
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) state->registered = ui->RegisterLayout(kLayoutPath, kLayoutId);
  // The flag is stored last, and even when the registration failed. A reader that sees 1 may then
  // read `registered`, and StateLoad does not wait for ever on a layout that cannot come.
  state->layoutLoaded.store(1);
}

void Menu::StateLoad(Menu* self, float) {
  if (self->IsFirstFrame()) {
    sound::PlaySE(kSeOpen);
    // The job holds its own share of the loading state and never touches the menu, so the menu may
    // be destroyed while the job is still queued.
    std::shared_ptr<Loading> state = self->loading;
    if (LoadingThread* thread = LoadingThread::GetInstance()) {
      thread->AddJob(
          [state](bool cancelled) {
            if (!cancelled) {
              RegisterLayout(state.get());
            } else {
              // A cancelled job must report as done too, or StateLoad would keep waiting.
              state->layoutLoaded.store(1);
            }
          },
          kLoadJobGroup, kLoadJobPriority);
    } else {
      // Without a loading thread the layout is registered at once, and the check below passes in
      // this same frame.
      RegisterLayout(state.get());
    }
  }
  if (self->loading->layoutLoaded.load() == 0) return;
  if (!self->BindLayout()) {
    VRX_LOG(3, "minimap: the map menu's layout %d did not load; the menu closes", kLayoutId);
    // `running` is still false here, so the menu closes without ever having updated its key help
    // or spot window.
    self->states.ChangeState(kStateClose);
    return;
  }
  self->running = true;
  // The map the menu was opened on is noted by index, -1 for none, since the map shown may differ
  // from it later.
  self->openMapIndex = self->shownMap != nullptr ? self->shownMap->GetIndex() : -1;
  self->states.ChangeState(kStateOpen);
}

bool Menu::BindLayout() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, true) : nullptr;
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  // The only failure is a missing layout or root. Each named item below may be absent, and the
  // code that uses it has to check for null.
  if (root == nullptr) return false;
  UpdatePlaceName();
  BindMinimapSprite();
  centerCursor = MenuFind(root, "center_cursor");
  spotWindow = MenuFind(root, "spot_window");
  eventWindow = MenuFind(root, "event_window");
  thumbnail = ui::FindNamedItemOfKind<vrx::ui::Sprite>(spotWindow, "thumbnail", vrx::ui::kSpriteTypeHash);
  spotListKeyHelp = MenuFind(root, "spot_list_keyhelp");
  mapChangeKeyHelp = MenuFind(root, "map_change_keyhelp");
  mapBackKeyHelp = MenuFind(root, "map_back_keyhelp");
  worldMap = MenuFind(root, "world_map");
  if (worldMap != nullptr) worldMap->alpha.Set(0.0f);
  worldMapSprite = MenuFind(worldMap, "world_map_sprite");
  // Two items are called player_icon, so each is searched for within its own parent: this one
  // under the world map's sprite, the other under floor_select. A search from the root could
  // return the wrong one.
  worldPlayerIcon = MenuFind(worldMapSprite, "player_icon");
  floorSelect = MenuFind(root, "floor_select");
  floorIcons = MenuFind(floorSelect, "icons");
  floorKeyHelp = MenuFind(floorSelect, "keyhelp");
  floorPlayerIcon = MenuFind(floorSelect, "player_icon");
  fadeItem = MenuFind(root, "fade");
  if (fadeItem != nullptr) fadeItem->alpha.Set(0.0f);
  northItem = root->Find("north", 3, false);
  pivotItem = root->Find("pivot", 3, false);
  // Everything starts transparent, and StateOpen fades the root in.
  root->alpha.Set(0.0f);
  // The legend and the arrows to events outside the view wait on the minimap's event markers.
  if (manager != nullptr) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    // The entries are collected before the key help below asks HasSelectableSpots, which reads
    // them.
    CollectSpotEntries(manager->mapJumpSpots, tables != nullptr ? tables->GetMapJumpTable() : nullptr,
                       manager->mapJumpSpots.GetShownRegion(), *entries_);
  }
  if (spotListKeyHelp != nullptr && !HasSelectableSpots()) spotListKeyHelp->SetHidden(true);
  // Both lists keep callbacks into this menu, which owns and deletes them. They are made with
  // their input off, so neither reacts before a state turns it on.
  destinationList = new (std::nothrow)
      DestinationSpotListMenu(MenuFind(root, "destination_spot_list"), this, [this] { OnDestinationCursorMoved(); });
  spotList = new (std::nothrow) SpotListMenu(MenuFind(root, "spot_list"), this, [this] { OnSpotCursorMoved(); });
  if (destinationList != nullptr) destinationList->SetInputEnable(false);
  if (spotList != nullptr) spotList->SetInputEnable(false);
  mapChange = std::make_shared<MapChangeHelper>(this, manager);
  // The spot window's event list and the floors wait on the spot markers and the map's floors.
  if (spotWindow != nullptr) spotWindow->alpha.Set(0.0f);
  if (centerCursor != nullptr) {
    // The cursor stands at the middle of the layout, (960, 540) for one of 1920 x 1080.
    centerCursor->translation.Set(vmath::Vector3(static_cast<float>(layout->width) * 0.5f,
                                                 static_cast<float>(layout->height) * 0.5f, 0.0f));
  }
  return true;
}

void Menu::UpdatePlaceName() {
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  if (root == nullptr || shownMap == nullptr || !shownMap->placeFound) return;
  const char* name = shownMap->place.displayName;
  if (IsLocalMap()) {
    // The field's place on its own map; without one the map's own name, but not over the
    // player's own map.
    const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    const datatable::PlaceTableData* place = field != nullptr ? field->currentPlace : nullptr;
    const bool own = manager == nullptr || shownMap->GetIndex() != manager->playerMap;
    name = place != nullptr ? place->displayName : own ? name : nullptr;
  }
  // A null name leaves the text as it is instead of blanking it.
  if (auto* text = ui::FindNamedItemOfKind<vrx::ui::Text>(root, "place_name", vrx::ui::kTextTypeHash)) {
    if (name != nullptr) text->SetText(name);
  }
}

void Menu::BindMinimapSprite() {
  auto* sprite = ui::FindNamedItemOfKind<vrx::ui::VertexSprite>(layout->root, "minimap_sprite",
                                                                 vrx::ui::kVertexSpriteTypeHash);
  if (sprite == nullptr) return;
  sprite->SetCircleMesh(kDiscSegments);
  vrx::Texture* texture = renderer != nullptr ? renderer->GetTexture() : nullptr;
  if (texture == nullptr) {
    // The sprite is emptied when the renderer has no texture, so the layout's own picture does not
    // show in the map's place.
    sprite->ClearTexture();
    return;
  }
  sprite->SetTexture(texture, false);
  const auto& desc = texture->GetDesc();
  if (desc.width != 0 && desc.height != 0) {
    // The scale is layout size over texture size, so a texture 960 wide on a layout 1920 wide gets
    // 2. The check above keeps an empty description from dividing by zero.
    sprite->effectiveTexelScale = vrx::Vector2{static_cast<float>(layout->width) / static_cast<float>(desc.width),
                                               static_cast<float>(layout->height) / static_cast<float>(desc.height)};
  }
}

void Menu::StateOpen(Menu* self, float) {
  vrx::ui::Item* root = self->layout != nullptr ? self->layout->root : nullptr;
  if (self->IsFirstFrame()) {
    if (root != nullptr) root->alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(true, kBarsInSeconds, kBarsAllFour, kBarsExtent);
    CallScript(kMenuOpenSoundHook, nullptr, 0, nullptr);
  }
  // The main state waits for the end of the fade, or follows at once when there is no root to
  // fade.
  if (root == nullptr || root->alpha.IsFinished()) self->states.ChangeState(kStateMain);
}

void Menu::StateClose(Menu* self, float) {
  vrx::ui::Item* root = self->layout != nullptr ? self->layout->root : nullptr;
  if (self->IsFirstFrame()) {
    // The owner is told on the first frame of closing, before the fade has run, so the menu must
    // stay alive and updated after this call.
    if (self->onClosed) self->onClosed();
    if (root != nullptr) root->alpha.Start(0.0f, kFadeSeconds, vrx::kEasingLinear);
    if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(false, kFadeSeconds, kBarsAllFour, kBarsExtent);
  }
  // A menu whose layout never loaded has no root, so it passes straight through and finishes
  // closing in one frame.
  if (root != nullptr && !root->alpha.IsFinished()) return;
  // A chosen jump takes over once the screen has faded. The menu does not become closed here and
  // `running` stays set, so Update goes on as before during the jump.
  if (self->jumpAtClose) {
    self->states.ChangeState(kStateMapJump);
    return;
  }
  self->running = false;
  self->states.ChangeState(kStateClosed);
}

}  // namespace tenvo::minimap
