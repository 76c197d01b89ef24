// The option list's graphics preset window, its brightness screen (a 0-100 gauge with the standard
// value marked and a reset item) and the two states that end the list and save what it changed.
#include <algorithm>
#include <cmath>

#include "campmenu/option/campmenu_option_dialog.h"
#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "core/debug/debug_print.h"
#include "core/input/input_records.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kScreenSoundDecide = 10000;
constexpr int32_t kScreenSoundCancel = 10001;
constexpr int32_t kScreenSoundCursor = 10002;
// Used by both the preset menu and the reset question.
constexpr uint32_t kScreenSlot = 0;
constexpr uint32_t kScreenMenuFlags = 3;
constexpr int32_t kScreenTextSize = 27;
// Preset ids 0 to 3 are looked up; an id without a table row is skipped.
constexpr int32_t kScreenPresetIds = 4;
// Serves as the marked position on the gauge, the value shown without settings and the value a
// reset writes.
constexpr uint8_t kScreenStandard = 50;
constexpr uint8_t kScreenMax = 100;
constexpr float kScreenStep = 0.05f;
constexpr float kScreenGaugeOrigin = 26.0f;
constexpr float kScreenArrowTime = 0.1f;
constexpr int32_t kScreenActionConfirm = 20;
constexpr int32_t kScreenExtUp = 26;
constexpr int32_t kScreenExtDown = 27;
constexpr int32_t kScreenExtLeft = 28;
constexpr int32_t kScreenExtRight = 29;
// The two item numbers are compared both with the cursor and with the index the pointer read
// returns, so they have to match the order of the screen's items.
constexpr int32_t kScreenItemGauge = 0;
constexpr int32_t kScreenItemReset = 1;
constexpr uint32_t kScreenMouseMoved = 0x1;
constexpr uint32_t kScreenMousePressed = 0x2;
constexpr uint32_t kScreenMouseOver = 0x8;
constexpr float kScreenOffsetX = 500.0f;
constexpr float kScreenOffsetY = 27.0f;
constexpr float kScreenHalfRow = 24.0f;

const datatable::GraphicsPresetTable* ScreenPresets() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetGraphicsPresetTable() : nullptr;
}

// Returns a pointer into the save manager's system data, so a change made through it is in effect
// without a copy back. It still has to be written out by Commit.
savedata::ConfigData* ScreenSettings() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? &save->GetSystemData().Config() : nullptr;
}

void ScreenNotFound(const char* state, const char* element) {
  VRX_LOG(3, "%s() not found \"%s\"", state, element);
}

void ScreenShowCursorRow(OptionMenu::OptionListMenu* list) {
  OptionMenu::OptionItem* row = list->GetCursorRow();
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (row == nullptr) return;
  // The callback needs the system data and is skipped without a save manager; the help text is
  // updated either way.
  if (row->param.onDisplay && save != nullptr) row->param.onDisplay(row, save->GetSystemData());
  list->UpdateInfoText(row->param.infoKey);
}

}  // namespace

// ---- The preset window ----

void OptionMenu::OptionListMenu::StateGraphicsPresetWindowOpen(OptionListMenu* self, float) {
  // The first frame builds the menu and the next one moves on. That also happens when no menu
  // could be created, since the following state treats a missing menu as a cancel.
  if (self->stateMachine.GetFramesInState() != 0) {
    self->stateMachine.ChangeState(kStateGraphicsPresetWindow);
    return;
  }
  const datatable::GraphicsPresetTable* presets = ScreenPresets();
  const int32_t count = presets != nullptr ? static_cast<int32_t>(presets->GetPresetCount()) : 0;
  ui::Manager* gameUi = ui::Manager::GetInstance();
  // One row more than the presets, for the custom entry added last.
  ui::Menu* menu = gameUi != nullptr ? gameUi->CreateMenu(kScreenSlot, count + 1, kScreenTextSize, 0) : nullptr;
  if (menu == nullptr) return;
  // Starts past the last row. If no preset matches, the std::min at Open brings it down to the
  // custom row: with four presets, 5 becomes 4.
  int32_t cursorRow = count + 1;
  int32_t added = 0;
  for (int32_t id = 0; id < kScreenPresetIds; ++id) {
    const datatable::GraphicsPresetTableData* row = presets != nullptr ? presets->FindPreset(id) : nullptr;
    if (row == nullptr) continue;
    // Stores the row's position, not its id, because the two differ once an id is skipped. With
    // ids 0, 2 and 3 present, a current preset of 3 gives row 2.
    if (id == self->graphicsPreset) cursorRow = added;
    menu->AddItem(datatable::Manager::FindText(static_cast<uint32_t>(row->name)), id, 0);
    ++added;
  }
  // The id -1 marks the custom row, which has no row in the preset table.
  menu->AddItem(datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_GRAPHICS_PRESET_CUSTOM")), -1, 0);
  float x = 0.0f;
  float y = 0.0f;
  OptionItem* focused = self->GetCursorRow();
  if (focused != nullptr && focused->GetItem() != nullptr) {
    x = focused->GetItem()->translation.current.x + kScreenOffsetX;
    // Moves the menu up by half a row height for each of its rows. A focused row at y 300 and four
    // presets give 300 + 27 - 5 * 24 = 207.
    y = focused->GetItem()->translation.current.y + kScreenOffsetY - static_cast<float>(count + 1) * kScreenHalfRow;
  } else {
    ScreenNotFound("StateGraphicsPresetWindowOpen", "option_item");
  }
  menu->Open(static_cast<int32_t>(x), static_cast<int32_t>(y), kScreenMenuFlags, std::min(cursorRow, added), "");
  menu->anchorOverride = 0;
  if (menu->root != nullptr) menu->root->widescreenAnchor = 0;
  if (self->listArrow != nullptr) {
    self->listArrow->SetHidden(true);
  } else {
    ScreenNotFound("StateGraphicsPresetWindowOpen", "arrow");
  }
  FadeOptionItem(self->topFade, true);
}

void OptionMenu::OptionListMenu::StateGraphicsPresetWindow(OptionListMenu* self, float) {
  ui::Menu* menu = OptionMenuSlot(kScreenSlot);
  // Input is switched on in this state's first frame, not while the menu is being opened.
  if (self->stateMachine.GetFramesInState() == 0 && menu != nullptr) menu->SetInputEnable(true);
  if (menu == nullptr || menu->cancelled) {
    sound::PlaySE(kScreenSoundCancel);
    self->stateMachine.ChangeState(kStateGraphicsWindowClose);
    return;
  }
  if (!menu->decided) return;
  const ui::ListMenuItem* chosen = menu->GetCursorItem();
  // Without a row, or with an id the table has no row of, nothing is applied.
  const datatable::GraphicsPresetTable* presets = ScreenPresets();
  // A missing row and the custom row both end up as -1; the test of chosen below tells them apart.
  const int32_t id = chosen != nullptr ? chosen->id : -1;
  const datatable::GraphicsPresetTableData* row = presets != nullptr && id >= 0 ? presets->FindPreset(id) : nullptr;
  // Choosing custom changes only the preset number and leaves the individual settings as they are.
  if (chosen != nullptr && id < 0) self->graphicsPreset = self->customPreset;
  if (row != nullptr) {
    self->graphicsPreset = static_cast<uint8_t>(id);
    savedata::Manager* save = savedata::Manager::GetInstance();
    for (uint32_t i = 0; i < datatable::GraphicsPresetTableData::kSettingCount; ++i) {
      // Field and value are paired by index, so kOptionPresetFields must keep the order of the
      // preset's settings array.
      WriteOptionByte(save, kOptionPresetFields[i], row->settings[i]);
      ApplyOptionGraphics(save);
    }
    for (ui::ListMenuItem* entry : self->rows) {
      // The cast relies on the list holding nothing but OptionItem rows. Gauge rows are left out
      // of the refresh.
      auto* optionRow = static_cast<OptionItem*>(entry);
      if (optionRow->param.kind != OptionItemParam::kGauge) optionRow->RefreshValue();
    }
  }
  sound::PlaySE(kScreenSoundDecide);
  self->stateMachine.ChangeState(kStateGraphicsWindowClose);
}

// Both a decision and a cancel end here. It undoes what the open state did to the arrow and the
// fade, gives input back to the list and pops to the state below, without waiting for the menu or
// the fade to finish.
void OptionMenu::OptionListMenu::StateGraphicsWindowClose(OptionListMenu* self, float) {
  if (self->listArrow != nullptr) self->listArrow->SetHidden(false);
  ScreenShowCursorRow(self);
  if (ui::Menu* menu = OptionMenuSlot(kScreenSlot)) menu->Close();
  FadeOptionItem(self->topFade, false);
  self->SetInputEnable(true);
  self->stateMachine.PopState();
}

// ---- The brightness screen ----

void OptionMenu::OptionListMenu::StateScreenSetOpen(OptionListMenu* self, float) {
  // Sets the screen up in one frame and hands over to StateScreenSet in the next.
  if (self->stateMachine.GetFramesInState() != 0) {
    self->stateMachine.ChangeState(kStateScreenSet);
    return;
  }
  self->brightnessCursorItem = kScreenItemGauge;
  if (self->brightnessBaseIndex != nullptr) {
    vmath::Vector3 place = self->brightnessBaseIndex->translation.current;
    // Places the mark at the standard value: a bar 400 wide gives 400 / 100 * 50 + 26 = 226. Only
    // x changes; the other coordinates come from the current position.
    place.x = self->gaugeBarWidth / 100.0f * kScreenStandard + kScreenGaugeOrigin;
    self->brightnessBaseIndex->translation.Set(place);
  } else {
    VRX_LOG(3, "SetStandardBrightnessGauge() not found \"%s\"", "brightness_gauge_standard_");
  }
  const savedata::ConfigData* config = ScreenSettings();
  self->SetBarBrightnessGauge(config != nullptr ? config->brightness : kScreenStandard, 0.0f);
  self->UpdateBrightnessCursorPos(0, 0.0f, 0);
  if (self->brightnessCursor != nullptr) self->brightnessCursor->SetHidden(false);
  if (self->brightness != nullptr) self->brightness->SetHidden(false);
  if (self->layoutInstance != nullptr) self->layoutInstance->PlayAnimationClip("brightness_in");
  if (self->listArrow != nullptr) {
    self->listArrow->SetHidden(true);
    // Alpha is set to 0 as well as hidden, so that StateScreenSetClose can fade the arrow in from
    // nothing.
    self->listArrow->alpha.Set(0.0f);
  }
  self->brightnessInputEnabled = true;
}

void OptionMenu::OptionListMenu::StateScreenSet(OptionListMenu* self, float) {
  // The flag is cleared before the reset question is pushed and set again once that has closed, so
  // the screen reads no input in between.
  if (!self->brightnessInputEnabled) return;
  savedata::ConfigData* config = ScreenSettings();
  if (config == nullptr) return;
  // Inputs are tested in a fixed order: cancel, confirm, left or right, up or down, then the
  // pointer. A key group that fires returns, so the pointer is read only in frames without one of
  // them.
  if ((ui::ReadMenuCancel() & ui::kKeyPressed) != 0) {
    sound::PlaySE(kScreenSoundCancel);
    self->stateMachine.ChangeState(kStateScreenSetClose);
    return;
  }
  if ((ui::ReadAction(kScreenActionConfirm) & ui::kKeyPressed) != 0) {
    if (self->brightnessCursorItem == kScreenItemReset) {
      self->brightnessInputEnabled = false;
      sound::PlaySE(kScreenSoundDecide);
      self->stateMachine.PushState(kStateScreenResetConfirmOpen);
    }
    return;
  }
  // Merges the key bits of the extended action and the pad code, so either source can trigger a
  // direction.
  const auto direction = [](int32_t ext, int32_t pad) {
    return static_cast<uint8_t>(ui::ReadExtAction(ext, ui::kExtKeysAndPad) | ui::ReadPadCode(pad));
  };
  const uint8_t left = direction(kScreenExtLeft, vrx::kPadLeft);
  const uint8_t right = direction(kScreenExtRight, vrx::kPadRight);
  if (((left | right) & (ui::kKeyPressed | ui::kKeyRepeat)) != 0) {
    // Left wins when both directions are active.
    const bool toLeft = (left & (ui::kKeyPressed | ui::kKeyRepeat)) != 0;
    if (self->brightnessCursorItem == kScreenItemGauge) {
      // The limit is tested before the step because brightness is unsigned: lowering it at 0 would
      // wrap around. At either end there is no change and no sound.
      if (toLeft && config->brightness > 0) {
        --config->brightness;
        self->SetBarBrightnessGauge(config->brightness, kScreenStep);
        sound::PlaySE(kScreenSoundCursor);
      } else if (!toLeft && config->brightness < kScreenMax) {
        ++config->brightness;
        self->SetBarBrightnessGauge(config->brightness, kScreenStep);
        sound::PlaySE(kScreenSoundCursor);
      }
    }
    return;
  }
  const uint8_t up = direction(kScreenExtUp, vrx::kPadUp);
  const uint8_t down = direction(kScreenExtDown, vrx::kPadDown);
  if (((up | down) & (ui::kKeyPressed | ui::kKeyRepeat)) != 0) {
    const uint8_t state = (up & (ui::kKeyPressed | ui::kKeyRepeat)) != 0 ? up : down;
    // Comparing by value is enough to tell the direction: down is picked only when up has neither
    // bit set, so the two cannot be equal then.
    int32_t item = self->brightnessCursorItem + (state == up ? -1 : 1);
    // Only a fresh press wraps around. From item 0, pressing up gives -1 and then 1, while a held
    // key gives -1 and is clamped back to 0 below.
    if ((state & ui::kKeyPressed) != 0) item = item < 0 ? 1 : (item > 1 ? 0 : item);
    sound::PlaySE(kScreenSoundCursor);
    self->brightnessCursorItem = std::clamp(item, 0, 1);
    self->UpdateBrightnessCursorPos(static_cast<uint32_t>(self->brightnessCursorItem), kScreenStep, 2);
    return;
  }
  if (self->brightness == nullptr) return;
  int32_t index = -1;
  const uint32_t mouse = ui::ReadPointerAt(self->brightness, &index);
  if (index < 0) return;
  if (index == kScreenItemGauge) {
    vrx::ui::Item* frame = self->brightnessGauge != nullptr ? self->brightnessGauge->Find("frame", 1, false) : nullptr;
    const ui::ListPointer& pointer = ui::GetListPointer();
    if (frame != nullptr && (pointer.GetItemState(frame) & kScreenMouseOver) != 0) {
      float width = 0.0f;
      // The type is checked before the cast to Sprite. Another type leaves the width at 0, and the
      // value stays unchanged.
      if (frame->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
        const auto* sprite = static_cast<const vrx::ui::Sprite*>(frame);
        width = sprite->width;
        // With this flag the width is multiplied by the texture scale before it is used as the
        // length of the gauge.
        if ((sprite->spriteFlags & vrx::ui::kSpriteFlagSizeFromRect) != 0) width *= sprite->textureScale.current.x;
      }
      // A frame without width gives no value.
      if (width > 0.0f) {
        float at[2] = {};
        pointer.GetPointerInLayout(frame, at);
        const float offset = at[0] - frame->worldMatrix.GetTranslation().x;
        // Turns the offset into a percentage. With a width of 400, an offset of 130 gives 32.5,
        // rounded to 33. The clamp comes before the narrowing to a byte, so an offset left of the
        // frame gives 0 and not a wrapped value.
        const auto value = static_cast<uint8_t>(std::clamp(std::lround(offset / (width / 100.0f)), 0L, 100L));
        // Has to come before the assignment, or the comparison would find no change and the sound
        // would not play.
        if (value != config->brightness) sound::PlaySE(kScreenSoundCursor);
        config->brightness = value;
        self->SetBarBrightnessGauge(value, kScreenStep);
      }
    }
  } else if (index == kScreenItemReset && (mouse & kScreenMousePressed) != 0) {
    // Takes the same way into the question as the confirm key, and returns so that the cursor is
    // not moved in the same frame.
    self->brightnessInputEnabled = false;
    sound::PlaySE(kScreenSoundDecide);
    self->stateMachine.PushState(kStateScreenResetConfirmOpen);
    return;
  }
  // Also reached from the gauge branch, so moving the pointer onto the gauge takes the cursor
  // there.
  if ((mouse & kScreenMouseMoved) != 0 && index != self->brightnessCursorItem) {
    self->brightnessCursorItem = std::clamp(index, 0, 1);
    self->UpdateBrightnessCursorPos(static_cast<uint32_t>(self->brightnessCursorItem), kScreenStep, 2);
    sound::PlaySE(kScreenSoundCursor);
  }
}

void OptionMenu::OptionListMenu::StateScreenSetClose(OptionListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->layoutInstance != nullptr) self->layoutInstance->PlayAnimationClip("brightness_out");
    // Without an arrow the first frame ends here, but later frames still wait for the clip and
    // leave the state.
    if (self->listArrow == nullptr) {
      ScreenNotFound("StateScreenSetClose", "arrow");
      return;
    }
    self->listArrow->SetHidden(false);
    self->listArrow->alpha.Start(1.0f, kScreenArrowTime, 0);
    return;
  }
  // The screen is hidden and the state popped only after the closing clip has ended, as hiding it
  // earlier would cut the animation off.
  if (self->layoutInstance != nullptr && self->layoutInstance->IsAnimationClipPlaying("brightness_out")) return;
  if (self->brightness != nullptr) self->brightness->SetHidden(true);
  self->brightnessInputEnabled = false;
  self->SetInputEnable(true);
  self->stateMachine.PopState();
}

void OptionMenu::OptionListMenu::StateScreenResetConfirmOpen(OptionListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    OpenOptionMessage(datatable::Manager::FindText(vrx::NameHash("TXT_OPT_TEXT_RESET_SCREEN")), kOptionDialogFlags);
    // Must follow the message, because the menu's y is computed from the height of the message
    // frame.
    OpenOptionYesNo(kScreenSlot);
    FadeOptionItem(self->topFade, true);
    return;
  }
  // Answers are not looked at until the message is shown and the fade is done.
  if (OptionMessageShown() && OptionFadeDone(self->topFade)) self->stateMachine.ChangeState(kStateScreenResetConfirm);
}

void OptionMenu::OptionListMenu::StateScreenResetConfirm(OptionListMenu* self, float) {
  ui::Menu* menu = OptionMenuSlot(kScreenSlot);
  // A missing menu does not hold the state: it goes on to close without resetting anything.
  if (menu != nullptr && !menu->decided && !menu->cancelled) return;
  if (menu != nullptr && menu->decided && OptionYesNoAnswer(menu) == 0) {
    if (savedata::ConfigData* config = ScreenSettings()) config->brightness = kScreenStandard;
    // The gauge moves to the standard value even when there were no settings to write it to.
    self->SetBarBrightnessGauge(kScreenStandard, kScreenStep);
  }
  self->stateMachine.ChangeState(kStateScreenResetConfirmClose);
}

void OptionMenu::OptionListMenu::StateScreenResetConfirmClose(OptionListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    FadeOptionItem(self->topFade, false);
    CloseOptionDialog(kScreenSlot);
    return;
  }
  // Waits for the message, the menu and the fade before popping, so the brightness screen does not
  // take input while the question is still closing.
  if (!OptionMessageIdle() || !OptionMenuFinished(kScreenSlot) || !OptionFadeDone(self->topFade)) return;
  self->brightnessInputEnabled = true;
  self->stateMachine.PopState();
}

// ---- Leaving ----

void OptionMenu::OptionListMenu::StateExitOpen(OptionListMenu* self, float) {
  self->stateMachine.ChangeState(kStateExit);
}

void OptionMenu::OptionListMenu::StateExit(OptionListMenu* self, float) {
  // Later frames do nothing, so the save and the closing notice happen once per entry.
  if (self->stateMachine.GetFramesInState() != 0) return;
  // Saves before finished is set and the notice is sent, so whoever receives the notice finds the
  // attempt already made. A failed save does not keep the list open.
  self->Commit();
  self->finished = true;
  self->OnNotify(kNotifyClosed);
}

void OptionMenu::OptionListMenu::Commit() {
  // Once a save has succeeded, further calls return at once.
  if (committed) return;
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->systemDataDirty = true;
  // A failed write leaves the list uncommitted, so that the next way out tries again.
  committed = OptionSaveSettings();
  if (!committed) VRX_LOG(2, "%s", kMessageOptionSettingsNotSaved);
}

}  // namespace tenvo::campmenu
