/*
 * Drives the key help shown beside messages and a separate indicator for automatic message
 * advance. The help finds its entries once, when its layout is created, and keeps plain pointers
 * into that layout; an entry that is not found stays null and is skipped. SetMode chooses the
 * entries, fits their plates to the texts and asks for the shown state, while Update runs the
 * state handlers that refresh icons, dimming and visibility. Clicks do no work here: they raise
 * flags on the field map manager. The indicator has no state machine and works out its target
 * again on each update.
 */
#include "ui/message/ui_message_help.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_string.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "ui/list/ui_item_size.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::ui {
namespace {

constexpr float kHelpPlateNarrow = 500.0f;
constexpr float kHelpPlateGrowth = 100.0f;
constexpr float kHelpTextShort = 250.0f;
constexpr float kHelpTextRamp = 50.0f;
constexpr float kHelpDimmed = 0.5f;
constexpr float kAutoIndicatorFade = 0.1f;
constexpr float kAutoIndicatorTolerance = 1.1920929e-7f;

// The laid-out width of a text; 0 while nothing is laid out.
float HelpTextWidth(vrx::ui::Item* item) {
  if (item == nullptr || item->GetTypeHash() != vrx::ui::kTextTypeHash) return 0.0f;
  const auto* text = static_cast<const vrx::ui::Text*>(item);
  return text->textBounds[0] <= text->textBounds[2] ? static_cast<float>(text->textBounds[2] - text->textBounds[0])
                                                    : 0.0f;
}

// A null entry gives a null part, so lookups can be chained without a test in between.
vrx::ui::Item* HelpPart(vrx::ui::Item* entry, const char* name) {
  return entry != nullptr ? entry->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

void ShowHelpEntry(vrx::ui::Item* entry, bool shown) {
  if (entry != nullptr) entry->SetHidden(!shown);
}

// Looks only at direct children and needs both the text type and the name to match, unlike the
// whole-tree search of HelpPart.
vrx::ui::Text* DirectTextChild(vrx::ui::Item* parent, const char* name) {
  if (parent == nullptr) return nullptr;
  for (vrx::ui::Item* child : parent->children) {
    if (child->GetTypeHash() == vrx::ui::kTextTypeHash && std::strcmp(child->name.CStr(), name) == 0) return static_cast<vrx::ui::Text*>(child);
  }
  return nullptr;
}

// The menu's text child that shows the current language's text of the key.
vrx::ui::Text* TextChildShowing(vrx::ui::Item* parent, const char* key) {
  const char* wanted = datatable::Manager::FindText(vrx::NameHash(key));
  // An empty wanted string is refused because it would match the first blank text child.
  if (parent == nullptr || wanted == nullptr || wanted[0] == '\0') return nullptr;
  for (vrx::ui::Item* child : parent->children) {
    if (child->GetTypeHash() != vrx::ui::kTextTypeHash) continue;
    auto* text = static_cast<vrx::ui::Text*>(child);
    // The match is on the displayed string, not on the item's name, so it works only while the
    // layout shows the same language as the data table. With equal texts the first child wins.
    if (std::strcmp(text->text.CStr(), wanted) == 0) return text;
  }
  return nullptr;
}

// An existing mouse record keeps its other settings and only has its callback replaced. The
// callback is written through the item's own pointer, read again after SetMouseControl, and not to
// the local record.
void BindHelpClick(vrx::ui::Item* item, void (*handler)(vrx::ui::Item*, vrx::ui::MouseAction, const void*)) {
  if (item == nullptr) return;
  if (item->mouseControl == nullptr) {
    vrx::ui::Item::MouseControl record;
    item->SetMouseControl(record);
  }
  if (item->mouseControl != nullptr) item->mouseControl->callback = handler;
}

bool PadInUse() {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && input->lastInputDevice == vrx::kLastInputPad;
}

}  // namespace

// Tests one bit of a byte in the system save data. Without a save manager the answer is false, so
// the shortcuts count as on.
bool OneKeyShortcutsOff() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && (save->GetSystemData().body[savedata::SystemSaveData::kMenuOptionsOffset] &
                             MessageLogHelp::kOneKeyShortcutsOff) != 0;
}

MessageLogHelp::MessageLogHelp() {
  stateMachine.user = this;
  stateMachine.states[kStateHidden] = StateHidden;
  stateMachine.states[kStateShown] = StateShown;
  stateMachine.states[kStateHiding] = StateHiding;
  stateMachine.stack[0].current = kStateHidden;
  stateMachine.stack[0].requested = kStateHidden;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kGroups, true) : nullptr;
  if (layout == nullptr || layout->root == nullptr) return;
  // Stays invisible until the first frame of StateShown.
  layout->visible = 0;
  vrx::ui::Item* root = layout->root;
  dialogueEntry = root->Find("default", vrx::ui::kFindWholeTree, false);
  menuEntry = root->Find("menu", vrx::ui::kFindWholeTree, false);
  highSpeedEntry = root->Find("highspeed", vrx::ui::kFindWholeTree, false);
  buttonText = DirectTextChild(highSpeedEntry, "button");
  // Needs buttonText from the line before; with a null pointer SetButtonForm returns without doing
  // anything.
  SetButtonForm(true);
  // These two are looked up by text once, here, and the pointers are not renewed later.
  backlogPlusEntry = TextChildShowing(menuEntry, "TXT_KEY_HELP_BACKLOG_PLUS");
  hideMessageEntry = TextChildShowing(menuEntry, "TXT_STEAM_BUTTON_HIDE_MESSAGE");
  BindHelpClick(dialogueEntry, OnBacklogClick);
  BindHelpClick(menuEntry, OnBacklogClick);
  BindHelpClick(highSpeedEntry, OnHighSpeedClick);
}

MessageLogHelp::~MessageLogHelp() {
  if (layout == nullptr) return;
  if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
  layout = nullptr;
}

float MessageLogHelp::PlateWidth(float textWidth) {
  return std::clamp((textWidth - kHelpTextShort) / kHelpTextRamp, 0.0f, 1.0f) * kHelpPlateGrowth + kHelpPlateNarrow;
}

void MessageLogHelp::SetMode(int32_t newMode) {
  mode = newMode;
  if (mode == kModeDialogue) {
    ShowHelpEntry(dialogueEntry, true);
    ShowHelpEntry(highSpeedEntry, true);
    ShowHelpEntry(menuEntry, false);
    // Both plates take the width of the wider text so that they line up: texts of 260 and 290 give
    // (290 - 250) / 50 = 0.8, so 580 for both. The second plate also takes its height from the
    // first, which is why the dialogue plate is resized before it.
    const float width =
        PlateWidth(std::max(HelpTextWidth(HelpPart(dialogueEntry, "text")), HelpTextWidth(HelpPart(highSpeedEntry, "text"))));
    vrx::ui::Item* dialoguePlate = HelpPart(dialogueEntry, "base");
    ResizeItem(dialoguePlate, width, -1.0f);
    ResizeItem(HelpPart(highSpeedEntry, "base"), width, dialoguePlate != nullptr ? GetItemHeight(dialoguePlate) : -1.0f);
  } else {
    ShowHelpEntry(dialogueEntry, false);
    ShowHelpEntry(highSpeedEntry, false);
    ShowHelpEntry(menuEntry, true);
    ResizeItem(HelpPart(menuEntry, "base"), PlateWidth(HelpTextWidth(HelpPart(menuEntry, "text"))), -1.0f);
  }
  stateMachine.ChangeState(kStateShown);
}

void MessageLogHelp::Update(float dt) { stateMachine.Update(dt); }

void MessageLogHelp::OnBacklogClick(vrx::ui::Item*, vrx::ui::MouseAction action, const void*) {
  // The action is a set of bits, so the press is tested with a mask and other mouse events are
  // ignored.
  if ((action & vrx::ui::kMouseButtonDown) == 0) return;
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->logButton = 1;
}

void MessageLogHelp::OnHighSpeedClick(vrx::ui::Item*, vrx::ui::MouseAction action, const void*) {
  if ((action & vrx::ui::kMouseButtonDown) == 0) return;
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) field->highSpeedRequest = 1;
}

// The pad form shows two icons joined by a plus, the keyboard form one. As the strings differ in
// length, each form has its own x; y and z are kept from the present position.
void MessageLogHelp::SetButtonForm(bool pad) {
  if (buttonText == nullptr) return;
  vrx::StaticString<32> icons;
  if (pad) {
    icons.Format("<I%d>+<I%d>", kIconPadChord, kIconHighSpeed);
  } else {
    icons.Format("<I%d>", kIconHighSpeed);
  }
  const vmath::Vector3 at = buttonText->translation.current;
  buttonText->StartTranslation(vmath::Vector3(pad ? kPadButtonX : kKeyButtonX, at.y, at.z), 0.0f, -1);
  buttonText->SetText(icons.CStr());
}

void MessageLogHelp::StateHidden(MessageLogHelp* self, float) {
  if (self->stateMachine.GetFramesInState() == 0 && self->layout != nullptr) self->layout->visible = 0;
}

void MessageLogHelp::StateShown(MessageLogHelp* self, float) {
  if (self->layout == nullptr) return;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->layout->visible = 1;
    self->layout->PlayAnimationClip("in");
  }
  // Set on each update because the lock can change while the help is shown. A locked entry is
  // drawn at half brightness.
  if (self->highSpeedEntry != nullptr) {
    const float level = self->fastForwardLocked ? kHelpDimmed : 1.0f;
    self->highSpeedEntry->color.Set(vmath::Vector3(level, level, level));
  }
  const bool pad = PadInUse();
  const int32_t form = pad ? 1 : 0;
  if (form != self->padForm) {
    if (self->mode == kModeDialogue) self->SetButtonForm(pad);
    self->padForm = form;
  }
  if (self->mode == kModeMenu) {
    // The backlog and hide keys of the menu form exist on the keyboard only as one-key shortcuts.
    const bool shown = pad || !OneKeyShortcutsOff();
    if (self->backlogPlusEntry != nullptr) self->backlogPlusEntry->SetHidden(!shown);
    if (self->hideMessageEntry != nullptr) self->hideMessageEntry->SetHidden(!shown);
  }
}

// The layout stays visible while the opening clip runs backwards, and StateHidden turns it off
// afterwards. The first frame returns right after starting the clip, so the test for its end
// begins on a later frame. Without a layout there is nothing to play and the state goes straight
// to hidden.
void MessageLogHelp::StateHiding(MessageLogHelp* self, float) {
  if (self->layout == nullptr) {
    self->stateMachine.ChangeState(kStateHidden);
    return;
  }
  if (self->stateMachine.GetFramesInState() == 0) {
    self->layout->visible = 1;
    self->layout->PlayAnimationClipReverse("in");
    return;
  }
  if (!self->layout->IsAnimationClipPlaying("in")) self->stateMachine.ChangeState(kStateHidden);
}

void MessageAutoIndicator::Update(const Manager& gameUi) {
  if (layout == nullptr || layout->root == nullptr) return;
  // True when scriptAutoMode is 0 and either the subtitle is active or at least one popup is not
  // closed.
  bool wanted = false;
  if (gameUi.scriptAutoMode == 0) {
    const Subtitle* subtitle = gameUi.FindSubtitle();
    wanted = subtitle != nullptr && subtitle->IsActive();
    for (const Popup* popup : gameUi.GetPopups()) wanted = wanted || popup->GetState() != WindowState::kClosed;
  }
  if (wanted) {
    const savedata::Manager* save = savedata::Manager::GetInstance();
    const bool option = save != nullptr && save->GetSystemData().GetSettings()[Manager::kSettingMessageAuto] != 0;
    // The clip runs only when the setting differs from what was last shown, and only while a
    // message is up. A change made in between is caught up when the next message appears.
    if (option != autoShown) {
      if (option) {
        layout->PlayAnimationClip("in");
      } else {
        // Puts the clip at its end first, so the reverse run starts from the fully shown pose even
        // if the forward run was cut short.
        layout->ShowAnimationClipEnd("in");
        layout->PlayAnimationClipReverse("in");
      }
      autoShown = option;
    }
  }
  const float target = wanted && gameUi.scriptWaiting != 0 ? 1.0f : 0.0f;
  vrx::Tween<float>& alpha = layout->root->alpha;
  // Compares with the target of the tween and not its current value. With the alpha at 0.4 on its
  // way to 1 and a target of 1 the difference is 0, so the fade goes on; comparing the current
  // value would restart it on each update.
  if (std::abs(target - alpha.target) > kAutoIndicatorTolerance) alpha.Start(target, kAutoIndicatorFade, vrx::kEasingLinear);
}

}  // namespace tenvo::ui
