// The game UI manager's life: the framework's configuration, the HUD widgets made at start-up,
// cleared on a field change, torn down and rebuilt around a language switch and deleted at
// shut-down. Every step skips what is not there and nulls what it frees, so any of them may run
// again or in any order.
#include <iterator>

#include "core/graphics/render_device.h"
#include "core/resource/resource_cache.h"
#include "core/datatable/datatable_text_table.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_tween.h"
#include "chara/actor/chara_actor.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/manager/ui_chara_icon.h"
#include "ui/message/ui_entry_name_marker.h"
#include "ui/panels/ui_icon_data_finder.h"
#include "ui/list/ui_list_menu.h"
#include "ui/staging/ui_map_name_effect.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/staging/ui_movie_display.h"
#include "ui/staging/ui_name_visual.h"
#include "ui/staging/ui_portrait_manager.h"
#include "ui/message/ui_text_tag_parser.h"
#include "ui/staging/ui_time_limit.h"

namespace tenvo::ui {
namespace {

// Configures the shared vrx::ui framework once, then builds and removes this manager's own widgets
// on top of it. ConfigureFramework feeds the constant tables below into the framework,
// RegisterResidentResources supplies layouts and icon textures, and Initialize makes the widgets.
// Reset clears what is on show but keeps the long-lived widgets, while Finalize deletes those too.
// ReloadForLanguage tears down in one call and rebuilds in a second. The framework holds raw
// pointers to the tag parser and icon finder owned here, so the destructor withdraws them before
// deleting either.
struct RenderLayerRow {
  int32_t id;
  const char* name;
  int32_t capacity;
  uint8_t flag;
};
// The game's render layers after the framework's layer 0, in registration order.
constexpr RenderLayerRow kRenderLayerRows[] = {
    {10, "3D（HPゲージやカーソル）", 500, 1},
    {15, "ショップ", 5000, 1},
    {19, "メニュー（背景）", 5000, 1},
    {20, "メニュー（標準）", 5000, 1},
    {21, "メニュー（手前）", 5000, 1},
    {85, "シネマフレーム", 10, 1},
    {90, "通常フェード", 10, 0},
    {95, "メッセージ", 2500, 1},
    {100, "NowLoading", 600, 1},
    {80, "ミニマップ（レンダーターゲット）", 1000, 0},
    {96, "手前フェード", 10, 0},
    {5, "奥フェード", 10, 0},
};
// The off-screen layers take the ids 500 to 515, which must stay clear of the ids in the table
// above.
constexpr int32_t kOffScreenLayerFirst = 500;
constexpr int32_t kOffScreenLayerCount = 16;
constexpr int32_t kOffScreenLayerCapacity = 100;

// Text colour (RGBA) and shadow colour (RGB) of the colour presets 0-9, as 0-255 values.
struct ColorPresetRow {
  uint8_t text[4];
  uint8_t shadow[3];
};
// The row index is the preset number, and ConfigureFramework writes row i to textColorPresets[i],
// so the order matters and a new row needs a free preset there.
constexpr ColorPresetRow kColorPresetRows[] = {
    {{58, 59, 63, 255}, {199, 196, 186}},   {{44, 152, 37, 255}, {150, 217, 146}},
    {{214, 53, 102, 255}, {220, 177, 160}}, {{255, 226, 113, 255}, {0, 0, 0}},
    {{90, 217, 217, 255}, {0, 125, 210}},   {{214, 53, 102, 255}, {220, 177, 160}},
    {{255, 141, 141, 255}, {0, 0, 0}},      {{255, 255, 255, 255}, {0, 0, 0}},
    {{101, 55, 13, 255}, {196, 181, 133}},  {{255, 255, 255, 255}, {0, 0, 0}},
};

constexpr float kLettersPerSecond = 28.0f;
constexpr uint32_t kSeparatorKeyHash = vrx::NameHash("TXT_SEPARATOR");
constexpr uint32_t kEmphasisKeyHash = vrx::NameHash("TXT_EMPHASIS");
constexpr uint32_t kSettingTextLanguage = 47;

constexpr uint32_t kScreenBarGroups = 0x2;
constexpr int32_t kCentreAnchor = 8;
constexpr float kScreenBarFadeSeconds = 0.2f;

// Position and size in design units. The top bar runs from y -2000 to 0 and from x -4000 to 5920,
// which is 4000 past either side of the 1920 width. The side bars run from y -1 to 1081, so they
// overlap the top and bottom bars by one unit.
struct ScreenBarRow {
  float x;
  float y;
  float width;
  float height;
};
// Top, bottom, left and right of the 1920 x 1080 design area.
constexpr ScreenBarRow kScreenBarRows[Manager::kScreenBarCount] = {
    {-4000.0f, -2000.0f, 9920.0f, 2000.0f},
    {-4000.0f, 1080.0f, 9920.0f, 2000.0f},
    {-4000.0f, -1.0f, 4000.0f, 1082.0f},
    {1920.0f, -1.0f, 4000.0f, 1082.0f},
};

const vrx::datatable::TextTable* CurrentTextTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetTextTable() : nullptr;
}

// The pointer is nulled even when the framework is gone, as there is then nobody to hand the
// layout back to.
void ReleaseOwnedLayout(vrx::ui::Layout*& layout) {
  if (layout == nullptr) return;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
  layout = nullptr;
}

// Deleting null does nothing, so callers need no test, and the nulled pointer lets a second
// teardown pass over the widget.
template <typename T>
void DeleteWidget(T*& widget) {
  delete widget;
  widget = nullptr;
}

}  // namespace

void Manager::ConfigureFramework() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Without a framework the flag stays unset, so a later call can still configure it. Once it is
  // set, the layers below are not registered a second time.
  if (ui == nullptr || frameworkConfigured_) return;
  vrx::ui::ManagerConfig config;
  // kUiShaderBold and kUiShaderBoldDepthAlpha are passed further down as shader indices, so the
  // order of the names has to agree with those constants.
  for (const char* name : kUiShaderNames) config.shaderNames.Add(name);
  config.defaultLayerCapacity = 2000;
  config.textTable = CurrentTextTable();
  config.referenceSize = 27;
  config.defaultShadowOffset[0] = 2.0f;
  config.defaultShadowOffset[1] = 2.0f;
  config.defaultShadowOffset[2] = 0.0f;
  config.defaultRubyOffset = -12.0f;
  config.rubyLetterSize = 18;
  config.iconScale = 1.3333334f;
  config.monoSpaceCellWidth = 48;
  config.monoSpaceSwitch = DefaultFixedPitch();
  config.outlineShaderIndex = kUiShaderBold;
  config.depthFadeOutlineShaderIndex = kUiShaderBoldDepthAlpha;
  ui->Initialize(config);
  frameworkConfigured_ = true;

  for (const RenderLayerRow& row : kRenderLayerRows) ui->AddRenderLayer(row.id, row.name, row.capacity, row.flag);
  for (int32_t i = 0; i < kOffScreenLayerCount; ++i) {
    ui->AddRenderLayer(kOffScreenLayerFirst + i, "オフスクリーン", kOffScreenLayerCapacity, 0);
  }
  ui->cutMarkKeyHash = kSeparatorKeyHash;
  ui->emphasisMarkKeyHash = kEmphasisKeyHash;
  // Both hashes must be in place first, since the texts are looked up by them.
  ResolveMarkTexts(ui);
  for (uint32_t i = 0; i < std::size(kColorPresetRows); ++i) {
    vrx::ui::TextColorPreset& preset = ui->textColorPresets[i];
    // Bytes become fractions of 1: 58 gives about 0.227 and 255 gives 1.
    for (int c = 0; c < 4; ++c) preset.letter[c] = static_cast<float>(kColorPresetRows[i].text[c]) / 255.0f;
    for (int c = 0; c < 3; ++c) preset.outline[c] = static_cast<float>(kColorPresetRows[i].shadow[c]) / 255.0f;
    preset.outlineThickness = 0.0f;
  }
  // Size 1 selects the middle row, which starts 15, 20, 24. ApplyMessageOptions overwrites these
  // presets when it applies the settings.
  const int32_t* sizes = GetFontSizePresets(1);
  for (int32_t i = 0; i < vrx::ui::kFontSizePresetCount; ++i) ui->SetFontSizePreset(i, sizes[i]);
  if (textTagParser_ == nullptr) textTagParser_ = new TextTagParser();
  ui->defaultTagParser = textTagParser_;
  ui->lettersPerSecond = kLettersPerSecond;
  if (iconDataFinder_ == nullptr) iconDataFinder_ = new IconDataFinder();
  ui->iconDataFinder = iconDataFinder_;
  monoTone = MonoTone{};
}

// Has to run again whenever the framework gets another text table, as ReloadForLanguage does.
void Manager::ResolveMarkTexts(vrx::ui::Manager* ui) {
  const vrx::datatable::TextTable* texts = ui->textDefaults.textTable;
  // The texts belong to the table: without one only the hashes stay, for the next language.
  ui->cutMarkText = texts != nullptr ? texts->GetText(ui->cutMarkKeyHash) : "";
  ui->emphasisMarkText = texts != nullptr ? texts->GetText(ui->emphasisMarkKeyHash) : "";
}

int32_t Manager::DefaultFixedPitch() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  // The || binds tighter than the conditional, so the result is 1 without savedata or with text
  // language 0, and 0 for any other language.
  return save == nullptr || save->GetSystemData().GetSettings()[kSettingTextLanguage] == 0 ? 1 : 0;
}

void Manager::RegisterResidentResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr) return;
  // Releasing first keeps a repeated call from registering the layouts twice or losing the
  // textures already held.
  ReleaseResidentResources();
  PreloadLayouts(iconTextures_);
  // Only the first two textures get an icon slot; any further ones are merely held until the
  // release.
  for (uint64_t slot = 0; slot < iconTextures_.GetCount() && slot < 2; ++slot) {
    ui->SetIconSlot(static_cast<int32_t>(slot), iconTextures_[slot], kIconCellSize);
  }
  // Set once layouts and slots are in place; ReleaseResidentResources reads it to decide whether
  // there are layouts to unregister.
  residentLayoutsLoaded_.store(1);
}

void Manager::ReleaseResidentResources() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && residentLayoutsLoaded_.load() != 0) {
    for (const ResidentLayout& row : kResidentLayouts) ui->UnregisterLayout(row.id);
  }
  // The slots are emptied before the textures return to the cache, so the framework is not left
  // pointing at a released texture.
  for (uint64_t slot = 0; ui != nullptr && slot < iconTextures_.GetCount() && slot < 2; ++slot) {
    ui->SetIconSlot(static_cast<int32_t>(slot), nullptr, 0.0f);
  }
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) {
    for (vrx::Texture* texture : iconTextures_) {
      if (texture != nullptr) cache->Release(texture);
    }
  }
  iconTextures_.Clear();
  residentLayoutsLoaded_.store(0);
}

void Manager::Initialize() {
  // Every widget is made only if it is missing, so a call after Finalize rebuilds them and a
  // repeated call leaves the existing ones alone.
  if (subtitle_ == nullptr) subtitle_ = new Subtitle();
  if (message_ == nullptr) message_ = new Message();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (messageAuto == nullptr) {
    messageAuto = new MessageAutoIndicator();
    messageAuto->layout = ui != nullptr ? ui->CreateLayout(MessageAutoIndicator::kLayoutId, MessageAutoIndicator::kGroups, true) : nullptr;
    if (messageAuto->layout != nullptr && messageAuto->layout->root != nullptr) messageAuto->layout->root->alpha.Set(0.0f);
  }
  // The portraits keep their host layout themselves.
  GetPortraitManager();
  GetEffectMessage();
  // Called only for its side effect: the log is made on the first request.
  GetSystemLog();
  if (messageLogHelp == nullptr) messageLogHelp = new MessageLogHelp();
  talkGuide.Initialize();
  if (entryName == nullptr) {
    entryName = new EntryNameMarker();
    entryName->Initialize();
  }
  CreateScreenBars();
}

void Manager::CreateScreenBars() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr || screenBars != nullptr) return;
  screenBars = ui->CreateLayout(0, kScreenBarGroups, true);
  if (screenBars == nullptr || screenBars->root == nullptr) return;
  vrx::ui::Item* root = screenBars->root;
  // The layer is assigned only if it has been registered; otherwise the root keeps the layer it
  // was created with.
  if (ui->FindRenderLayerIndex(kScreenBarLayer) >= 0) root->SetRenderLayer(kScreenBarLayer);
  root->depthOffset = kScreenBarDepthOffset;
  root->widescreenAnchor = kCentreAnchor;
  const vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  vrx::Texture* white = device != nullptr ? device->GetWhiteTexture() : nullptr;
  const vmath::Vector3 black(0.0f, 0.0f, 0.0f);
  for (const ScreenBarRow& row : kScreenBarRows) {
    auto* bar = new vrx::ui::Sprite();
    if (white != nullptr) bar->SetTexture(white, false);
    bar->color.Set(black);
    bar->specular.Set(black);
    // The bars exist from the start but are invisible until SetScreenBars or ReloadForLanguage
    // raises their alpha.
    bar->alpha.Set(0.0f);
    bar->StartTranslation(vmath::Vector3(row.x, row.y, 0.0f), 0.0f, vrx::kKeepEasing);
    bar->width = row.width;
    bar->height = row.height;
    bar->SetHidden(false);
    bar->flags |= vrx::ui::kItemFlagAddParentDepthOffset;
    // The size is given explicitly above, so it must not be taken from the texture rectangle.
    bar->spriteFlags &= ~vrx::ui::kSpriteFlagSizeFromRect;
    // The bars are added in table order, and SetScreenBars picks them by that index: 0 top, 1
    // bottom, 2 left, 3 right.
    root->AddChild(bar, nullptr);
  }
}

void Manager::DeletePopups() {
  for (Popup* popup : popups_) delete popup;
  popups_.Clear();
}

void Manager::DeleteMenus() {
  for (ListMenuBase*& menu : choiceMenus) DeleteWidget(menu);
}

// With detach the charas and look points must still be alive, because their marker pointers are
// cleared through the icon. A pointer that already names another marker is left as it is.
void Manager::DeleteCharaIcons(bool detach) {
  for (CharaIcon* icon : charaIcons_) {
    if (!detach) {
      delete icon;
      continue;
    }
    if (icon->chara != nullptr && icon->chara->eventMarker == icon) icon->chara->eventMarker = nullptr;
    if (icon->lookPoint != nullptr && icon->lookPoint->marker == icon) icon->lookPoint->marker = nullptr;
    delete icon;
  }
  charaIcons_.Clear();
}

void Manager::DeleteOnDemandWidgets(bool finalizing) {
  for (NameVisual* visual : nameVisuals) delete visual;
  nameVisuals.Clear();
  // On a reset the calendar releases itself in its own state, and the next update deletes it, so
  // a script waiting on it sees it end the usual way.
  if (finalizing) {
    DeleteWidget(calender);
  } else if (calender != nullptr) {
    calender->RequestRelease();
  }
  DeleteWidget(cinemaFrame);
  itemGetDialog_.reset();
  // The layout was acquired separately from the icon, so it is handed back before the only pointer
  // to it disappears.
  if (closeIcon != nullptr) ReleaseAcquiredLayout(closeIcon->layout);
  DeleteWidget(closeIcon);
  DeleteWidget(movieDisplay);
  DeleteWidget(helpWindow);
  DeleteWidget(timeLimit);
  DeleteWidget(mapNameEffect);
  cutins.DeleteAll();
}

// The subtitle, message and entry name objects survive and are only reset, whereas popups, menus
// and markers are deleted. The system log and the screen bars are not touched.
void Manager::Reset() {
  DeletePopups();
  popupPosition[0] = -1.0f;
  popupPosition[1] = -1.0f;
  popupPosition[2] = 1.0f;
  if (subtitle_ != nullptr) subtitle_->Reset();
  if (message_ != nullptr) {
    message_->Reset();
    message_->SetPosition(-1.0f, -1.0f);
  }
  DeleteMenus();
  DeleteCharaIcons(true);
  talkGuide.Hide(0.0f);
  if (effectMessage_ != nullptr) effectMessage_->Release();
  DeleteOnDemandWidgets(false);
  if (portraits != nullptr) portraits->Clear();
  if (entryName != nullptr) entryName->Reset();
  scriptWaiting = 0;
  scriptAutoMode = 0;
}

// Leaves the tag parser, the icon finder, the resident resources and the framework's configuration
// alone, so Initialize can make the widgets again afterwards.
void Manager::Finalize() {
  DeletePopups();
  DeleteWidget(subtitle_);
  DeleteWidget(message_);
  // The layout goes back to the framework while messageAuto still exists to name it.
  if (messageAuto != nullptr) ReleaseOwnedLayout(messageAuto->layout);
  DeleteWidget(messageAuto);
  DeleteMenus();
  DeleteCharaIcons(true);
  talkGuide.Hide(0.0f);
  talkGuide.Finalize();
  DeleteWidget(systemLog);
  DeleteWidget(portraits);
  DeleteWidget(effectMessage_);
  DeleteOnDemandWidgets(true);
  DeleteWidget(messageLogHelp);
  DeleteWidget(entryName);
  ReleaseOwnedLayout(screenBars);
}

void Manager::ReloadForLanguage(bool release) {
  if (release) {
    Finalize();
    ReleaseResidentResources();
    return;
  }
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) {
    // The table, the mark texts and the pitch setting all depend on the language, so they are
    // refreshed before any widget is rebuilt.
    ui->textDefaults.textTable = CurrentTextTable();
    ResolveMarkTexts(ui);
    ui->textDefaults.monoSpaceSwitch = DefaultFixedPitch();
  }
  RegisterResidentResources();
  Initialize();
  if (screenBars == nullptr || screenBars->root == nullptr) return;
  screenBars->root->depthOffset = kScreenBarDepthOffset;
  // CreateScreenBars has just made the bars with alpha 0, so all four fade in here over 0.2
  // seconds.
  for (vrx::ui::Item* bar : screenBars->root->children) bar->alpha.Start(1.0f, kScreenBarFadeSeconds, 0);
}

Manager::~Manager() {
  // By now the charas and look points the markers name may be gone: the markers go unseen.
  DeleteCharaIcons(false);
  // The marker list is already empty at this point, so the detaching delete inside Finalize
  // follows no chara or look point.
  Finalize();
  LinkCharaMarkers(false);
  UnlinkTacticalBonusLines();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The framework's pointer is withdrawn only if it is this manager's own parser; one set by other
  // code stays. The icon finder is treated the same way.
  if (ui != nullptr && ui->defaultTagParser == textTagParser_) ui->defaultTagParser = nullptr;
  if (ui != nullptr && ui->iconDataFinder == iconDataFinder_) ui->iconDataFinder = nullptr;
  DeleteWidget(textTagParser_);
  DeleteWidget(iconDataFinder_);
  ReleaseResidentResources();
  // Comes last because the release above still uses the framework, and runs only if this manager
  // configured it.
  if (ui != nullptr && frameworkConfigured_) ui->Finalize();
}

}  // namespace tenvo::ui
