// The help window's object, opening, states, input and paging, placement and closing record.
#include "ui/panels/ui_help_window.h"

#include <algorithm>
#include <cstring>

#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_resource.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "datatable/text/datatable_tips.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "shell/shell_async_loader.h"
#include "sound/sound_manager.h"
#include "ui/panels/ui_icon_data_finder.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::ui {
namespace {

// Pad codes of the pages' directions: the pad's left and right and the left stick's.
constexpr int32_t kHelpPadLeft = 262;
constexpr int32_t kHelpStickLeft = 284;
constexpr int32_t kHelpPadRight = 260;
constexpr int32_t kHelpStickRight = 282;
// Extended actions "menu_left", "menu_right" and "cancel"; basic actions confirm and cancel.
constexpr int32_t kHelpExtPrevious = 28;
constexpr int32_t kHelpExtNext = 29;
constexpr int32_t kHelpExtCancel = 25;
constexpr int32_t kHelpActionConfirm = 20;
constexpr int32_t kHelpActionCancel = 21;
constexpr int32_t kHelpKeyEscape = 27;
constexpr uint32_t kHelpImageGroupMask = 8;
// The frame's outer margin that the centring leaves out.
constexpr float kHelpFrameMargin = 60.0f;

bool HelpIsPressed(uint8_t bits) { return (bits & kKeyPressed) != 0; }
bool HelpIsRepeat(uint8_t bits) { return (bits & kKeyRepeat) != 0; }

// -1 stands for "centred"; a value read back from a script float may be off by one ulp.
bool HelpIsCentred(float value) { return value >= -1.0f - 1.0f / 8388608.0f && value <= -0.9999999f; }

// Without an input instance the keyboard is assumed, so the answer is one of the two device values
// in each case.
int32_t HelpActiveDevice() {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && input->lastInputDevice == vrx::kLastInputPad ? HelpWindow::kDevicePad
                                                                           : HelpWindow::kDeviceKeyboard;
}

// Missing settings read as 0, the one value for which HandleInput redraws the page when the active
// device changes.
uint8_t HelpButtonIconSetting() {
  const uint8_t* settings = help_window::Settings();
  return settings != nullptr ? settings[IconDataFinder::kSettingButtonIcons] : 0;
}

const datatable::HelpTable* HelpTableOf() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetHelpTable() : nullptr;
}

vrx::Vector2 HelpFrameSize(vrx::ui::Item* frame) {
  if (frame != nullptr && frame->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
    return static_cast<vrx::ui::Sprite*>(frame)->GetDrawnSize();
  }
  return vrx::Vector2(GetItemWidth(frame), GetItemHeight(frame));
}

// Takes the pointer by reference and clears it, so that a second release, such as the destructor's
// after ReleaseImageRequest, does nothing.
void HelpReleaseRequest(ASyncLoadRequest*& request) {
  if (request == nullptr) return;
  if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(request);
  request = nullptr;
}

}  // namespace

// Sets up two independent state machines whose static state functions get the window through
// `user`. `main_` runs the window from opening to closed, `image_` loads the page's picture beside
// it, so a slow texture never holds up input or closing.
HelpWindow::HelpWindow(const OverflowHandler& handler) : onPageOverflow_(handler) {
  device = HelpActiveDevice();
  main_.user = this;
  main_.states[kIdle] = &StateIdle;
  main_.states[kOpening] = &StateOpen;
  main_.states[kShown] = &StateShow;
  main_.states[kClosing] = &StateClose;
  main_.states[kClosed] = &StateClosed;
  main_.Reset(kIdle);
  image_.user = this;
  image_.states[kImageIdle] = &StateImageIdle;
  image_.states[kImageLoading] = &StateLoadImage;
  image_.Reset(kImageIdle);
}

// The sprite drops its texture and the layout instance is given back before the requests that
// loaded them are released.
HelpWindow::~HelpWindow() {
  if (layout != nullptr) {
    if (image != nullptr) image->ClearTexture();
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) ui->ReleaseLayout(layout);
    layout = nullptr;
  }
  HelpReleaseRequest(layoutRequest);
  HelpReleaseRequest(imageRequest);
}

// Only chooses the entry and starts the opening; loading and drawing happen in StateOpen during
// later Update calls. A tips `id` is a row index and has a single page, whereas a help `id` is
// looked up with FindTitle. Both row pointers are cleared first, so at most one is set afterwards,
// and WriteRecord relies on that.
bool HelpWindow::Open(uint32_t id, bool battle, float newX, float newY, bool tips, bool isEmbedded) {
  isTips = tips;
  embedded = isEmbedded;
  inBattle = battle;
  // The delay holds back confirm and cancel only, so that the press which opened the window need
  // not also turn its page; directions work at once.
  inputDelay = isEmbedded ? 0.0f : kInputDelay;
  titleRow = nullptr;
  tipsRow = nullptr;
  if (tips) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::TipsTable* table = tables != nullptr ? tables->GetTipsTable() : nullptr;
    if (table != nullptr && id < table->GetCount()) tipsRow = &table->Row(id);
    tipsId = id;
    pageCount = 1;
  } else {
    const datatable::HelpTable* help = HelpTableOf();
    titleRow = help != nullptr ? help->FindTitle(id) : nullptr;
    if (titleRow != nullptr) pageCount = help->GetPageCount(id);
  }
  if (titleRow == nullptr && tipsRow == nullptr) {
    // Without an entry there is nothing to draw or page through: the window goes at once.
    main_.ChangeState(kClosed);
    return false;
  }
  // Stored as given: a centred axis (-1) can only be resolved in PlaceRoot, once the layout and
  // its frame exist.
  x = newX;
  y = newY;
  main_.ChangeState(kOpening);
  return true;
}

void HelpWindow::Update(float dt) {
  main_.Update(dt);
  image_.Update(dt);
  // Counted down after the states have run, so input in this frame still sees the delay left by
  // the previous one.
  inputDelay = std::max(0.0f, inputDelay - dt);
}

uint32_t HelpWindow::EntryId() const {
  if (isTips) return tipsId;
  return titleRow != nullptr ? titleRow->id : 0;
}

// Null for tips, for a missing table or title, and for a page the table lacks; callers have to
// handle it.
const datatable::HelpPage* HelpWindow::FindCurrentPage() const {
  const datatable::HelpTable* help = HelpTableOf();
  return help != nullptr && titleRow != nullptr && !isTips ? help->FindPage(titleRow->id, page) : nullptr;
}

// Runs each frame until the layout has loaded. The request and the layout instance outlive a
// closing, so a second Open skips both loading and SetUpLayout and reaches kShown as soon as this
// state runs. A request or an instance that cannot be had leads to kClosed instead of waiting
// forever.
void HelpWindow::StateOpen(HelpWindow* self, float) {
  if (self->main_.GetFramesInState() == 0) {
    if (self->layoutRequest == nullptr) {
      ASyncLoader* loader = ASyncLoader::GetInstance();
      self->layoutRequest = loader != nullptr ? loader->LoadLayout(kLayoutPath, kLayoutId) : nullptr;
    }
    // On a reopening the sprite may still hold the previous entry's picture.
    if (self->layout != nullptr && self->image != nullptr) self->image->ClearTexture();
  }
  if (self->layoutRequest == nullptr) {
    VRX_LOG(3, "ui::HelpWindow: %s cannot be requested; the window closes", kLayoutPath);
    self->main_.ChangeState(kClosed);
    return;
  }
  if (self->layoutRequest->finished.load() == 0) return;
  if (self->layout == nullptr) {
    vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    self->layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kGroupMask, false) : nullptr;
    if (self->layout == nullptr || self->layout->root == nullptr) {
      VRX_LOG(3, "ui::HelpWindow: no instance of %s; the window closes", kLayoutPath);
      self->main_.ChangeState(kClosed);
      return;
    }
    self->SetUpLayout();
  }
  vrx::ui::Item* root = self->layout->root;
  // These depend on the entry and on embedding, so they are set again at each opening and not in
  // SetUpLayout.
  help_window::SetHidden(help_window::FindChild(root, "key_help_cross"), self->pageCount < 2 || self->embedded);
  help_window::SetHidden(self->closeIcon, self->embedded);
  // Pages count from 1; a start page of 0 stands for the first.
  self->page = self->startPage == 0 ? 1 : self->startPage;
  self->ShowPage();
  self->PlaceRoot();
  self->main_.ChangeState(kShown);
}

// Runs once per layout instance, and the item pointers it stores are valid only as long as that
// layout. Items are cast to sprite or text only after their type hash matches; one that is absent
// or of another type is left null.
void HelpWindow::SetUpLayout() {
  vrx::ui::Item* root = layout->root;
  layout->PlayAnimationClip("arrow");
  // Stays transparent until StateShow starts the fade, so the page can be filled and placed
  // unseen.
  root->alpha.Set(0.0f);
  vrx::ui::Item* imageItem = help_window::FindChild(root, "image");
  image = imageItem != nullptr && imageItem->GetTypeHash() == vrx::ui::kSpriteTypeHash
              ? static_cast<vrx::ui::Sprite*>(imageItem)
              : nullptr;
  helpContents = help_window::FindChild(root, "help_contents");
  tipsContents = help_window::FindChild(root, "tips_contents");
  iconListContents = help_window::FindChild(root, "icon_list_contents");
  controllerContents = help_window::FindChild(root, "controller_contents");
  overlay = help_window::FindChild(imageItem, "button_icon_overlay");
  closeIcon = help_window::FindChild(root, "key_help_close_icon");
  // The texts are searched below this item and not below the root, so an "icon" elsewhere in the
  // layout cannot be picked up by mistake.
  vrx::ui::Item* cross = root->Find("key_help_cross", vrx::ui::kFindWholeTree, false);
  auto textIn = [cross](const char* name) -> vrx::ui::Text* {
    vrx::ui::Item* item = cross != nullptr ? cross->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
    return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item)
                                                                            : nullptr;
  };
  crossIcon = textIn("icon");
  keyLeftIcon = textIn("icon_key_left");
  SetCrossHint(HelpActiveDevice() == kDevicePad);
  const vrx::Application* app = vrx::Application::GetInstance();
  // The close icon's children take the mouse when the cursor is shown, or when a window that is
  // not embedded has several pages.
  const bool mouse = (app != nullptr && app->cursorShown) || (pageCount > 1 && !embedded);
  if (closeIcon != nullptr) {
    for (vrx::ui::Item* child : closeIcon->children) SetMouseInputEnabled(child, mouse);
  }
  BuildIconListRows();
  BuildControllerRows();
}

// On the pad one caption covers both directions, so the separate left icon is hidden; with the
// keyboard the caption names the right key and the left icon returns.
void HelpWindow::SetCrossHint(bool pad) {
  help_window::SetKeyText(crossIcon, pad ? "TXT_UIHELP_KEYHELP_CROSS_LR" : "TXT_STEAM_BUTTON_MENU_RIGHT");
  help_window::SetHidden(keyLeftIcon, pad);
}

// Each axis is resolved by itself, so one may be centred while the other is given. In a layout
// 1920 wide, a frame 860 wide gives 960 - (860 - 60) / 2 = 560, less the anchor offset. The height
// leaves out no margin: 1080 high with a frame of 500 gives 540 - 250 = 290, again less the
// offset. Given coordinates are used without any correction.
void HelpWindow::PlaceRoot() {
  vrx::ui::Item* root = layout->root;
  const vrx::Vector2 frame = HelpFrameSize(root->Find("frame", vrx::ui::kFindWholeTree, false));
  const vrx::ui::AnchorOffset anchor = layout->GetWidescreenAnchorOffset(root->widescreenAnchor);
  float px = x;
  float py = y;
  if (HelpIsCentred(x)) {
    px = static_cast<float>(layout->width) * 0.5f - (frame.x - kHelpFrameMargin) * 0.5f - static_cast<float>(anchor.x);
  }
  if (HelpIsCentred(y)) {
    py = static_cast<float>(layout->height) * 0.5f - frame.y * 0.5f - static_cast<float>(anchor.y);
  }
  root->translation.Set(vmath::Vector3(px, py, 0.0f));
}

void HelpWindow::StateShow(HelpWindow* self, float) {
  vrx::ui::Item* root = self->layout->root;
  // Done once per opening, in the state's first frame; repeating it would restart the fade each
  // frame.
  if (self->main_.GetFramesInState() == 0) {
    self->layout->visible = 1;
    root->alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
    // Setting the entry's flag marks it as read; the flags' store logs a flag out of range.
    if (!self->isTips && self->titleRow != nullptr && self->titleRow->readFlag != 0) {
      scenario::SetFlag(self->titleRow->readFlag);
    }
  }
  // Input already counts during the fade-in, so a page can be turned before the window is fully
  // visible.
  self->HandleInput();
  if (root->alpha.IsFinished() && self->pageCount > 1 && !self->embedded) {
    self->SetCrossHint(HelpActiveDevice() == kDevicePad);
  }
}

// Works out a wanted page and then acts on it: the same page only checks for a device change, one
// past either end goes to the overflow handler or closes the window, and any other is shown. On
// page 3 of 3, confirm wants page 4: an embedded window calls its handler with +1, any other
// starts closing. On page 1, previous wants page 0, which an embedded window reports as -1 and any
// other ignores.
void HelpWindow::HandleInput() {
  const uint8_t previousPad = static_cast<uint8_t>(ReadPadCode(kHelpPadLeft) | ReadPadCode(kHelpStickLeft));
  const uint8_t nextPad = static_cast<uint8_t>(ReadPadCode(kHelpPadRight) | ReadPadCode(kHelpStickRight));
  const uint8_t previousKeys = ReadExtAction(kHelpExtPrevious, kExtKeysAndPad);
  const uint8_t nextKeys = ReadExtAction(kHelpExtNext, kExtKeysAndPad);
  // Signed and wider than the page number, so that stepping back from page 1 gives 0 and the range
  // tests below need no care about wrapping.
  int64_t newPage = page;
  bool confirmed = false;
  if (!isTips) {
    // The pad turns pages on its repeat bit, the keys on a press only. Previous wins when both
    // directions arrive together, and tips ignore both.
    if (HelpIsRepeat(previousPad) || HelpIsPressed(previousKeys)) {
      --newPage;
    } else if (HelpIsRepeat(nextPad) || HelpIsPressed(nextKeys)) {
      ++newPage;
    }
  }
  // Confirm and cancel count only if no direction has moved the page in this frame, so one frame
  // never turns two pages.
  if (inputDelay <= 0.0f && newPage == page) {
    // A negative answer means that no pad button can be read for the action, so it must not reach
    // ReadPadCode.
    const int32_t cancelPad = PadButtonForAction(kHelpActionCancel);
    const uint8_t cancel = static_cast<uint8_t>((cancelPad >= 0 ? ReadPadCode(cancelPad) : 0) |
                                                ReadExtAction(kHelpExtCancel, kExtKeysOnly) |
                                                ReadKeyCode(kHelpKeyEscape));
    if (HelpIsPressed(ReadAction(kHelpActionConfirm))) {
      ++newPage;
      confirmed = true;
    } else if (!embedded && HelpIsPressed(cancel)) {
      ++newPage;
      confirmed = true;
    }
  }
  if (newPage == page) {
    const int32_t active = HelpActiveDevice();
    if (active != device) {
      // Remembered even when nothing is redrawn, so that each change of device is handled once.
      device = active;
      if (HelpButtonIconSetting() == 0 && !isTips) RedrawForDevice();
    }
    return;
  }
  if (newPage > pageCount) {
    if (embedded) {
      // The second argument is true only if a forward direction was newly pressed in this frame,
      // which lets the handler tell a press from a held direction.
      if (onPageOverflow_) onPageOverflow_(+1, HelpIsPressed(nextPad) || HelpIsPressed(nextKeys));
    } else if (confirmed && main_.GetCurrentState() == kShown && main_.GetRequestedState() == kShown) {
      // Reached by confirm or cancel alone; a direction stops at the last page. Both the current
      // and the requested state must be kShown, so a change already under way is not overridden.
      main_.ChangeState(kClosing);
    }
    return;
  }
  if (newPage <= 0) {
    if (embedded && onPageOverflow_) onPageOverflow_(-1, HelpIsPressed(previousPad) || HelpIsPressed(previousKeys));
    return;
  }
  page = static_cast<uint32_t>(newPage);
  sound::PlaySE(kPageSound);
  ShowPage();
}

// Redraws only what depends on the device. A missing row is treated like a normal page, but then
// just the overlay icons are renewed; page kinds other than normal and controller stay as they
// are.
void HelpWindow::RedrawForDevice() {
  const datatable::HelpPage* row = FindCurrentPage();
  if (row != nullptr && row->kind == kPageController) {
    FillControllerRows();
  } else if (row == nullptr || row->kind == kPageNormal) {
    if (row != nullptr) SetNormalText(*row);
    SetOverlayIcons(EntryId(), page);
  }
}

// Battle and field have separate records, so closing help in one leaves the other's last page
// alone. The page is stored in eight bits.
void HelpWindow::WriteRecord() const {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || (titleRow == nullptr && tipsRow == nullptr)) return;
  savedata::LastHelpRecord& record = save->lastHelp[inBattle ? savedata::kLastHelpBattle : savedata::kLastHelpField];
  record.page = static_cast<uint8_t>(page);
  // Open leaves tipsRow set for tips and titleRow set otherwise; together with the test above,
  // that makes the chosen pointer non-null.
  record.category = isTips ? tipsRow->category : titleRow->category;
  record.id = static_cast<int32_t>(EntryId());
}

void HelpWindow::StateClose(HelpWindow* self, float) {
  if (self->layout == nullptr) {
    self->main_.ChangeState(kClosed);
    return;
  }
  vrx::ui::Item* root = self->layout->root;
  if (self->main_.GetFramesInState() == 0) {
    // Written as closing begins, while the entry and page are still those the player last saw.
    self->WriteRecord();
    root->alpha.Start(0.0f, kFadeSeconds, vrx::kEasingLinear);
    // The fade has only just started, so its end is first tested in the next frame.
    return;
  }
  if (self->layout->visible == 0 || root->alpha.current <= 0.0f) self->main_.ChangeState(kClosed);
}

// Lets go of the picture only. The layout and both requests are kept for the next Open and
// released by the destructor.
void HelpWindow::StateClosed(HelpWindow* self, float) {
  if (self->main_.GetFramesInState() == 0 && self->layout != nullptr && self->image != nullptr) {
    self->image->ClearTexture();
  }
}

void HelpWindow::ReleaseImageRequest() { HelpReleaseRequest(imageRequest); }

// Starts the loading state over even if an earlier picture is still on its way, so that its
// first-frame step looks at the new page.
void HelpWindow::RequestImage() { image_.Reset(kImageLoading); }

// The first frame compares the page's image name with the last one requested and, if it differs,
// swaps the request; later frames wait for it to finish. If the name is the same, the old request
// is kept and its texture is set again below, which brings the picture back after StateOpen or
// StateClosed has cleared the sprite.
void HelpWindow::StateLoadImage(HelpWindow* self, float) {
  if (self->image_.GetFramesInState() == 0) {
    const datatable::HelpPage* row = self->FindCurrentPage();
    const char* name = row != nullptr && row->image != nullptr ? row->image : "";
    if (row != nullptr && std::strcmp(name, self->imagePath.CStr()) != 0) {
      self->imagePath = name;
      self->ReleaseImageRequest();
      if (self->image != nullptr) {
        self->image->ClearTexture();
        // Hidden at once, so that the new picture fades in from nothing when it arrives.
        self->image->alpha.Set(0.0f);
      }
      ASyncLoader* loader = ASyncLoader::GetInstance();
      self->imageRequest = loader != nullptr ? loader->LoadTexture(name, kHelpImageGroupMask) : nullptr;
      self->SetOverlayIcons(self->EntryId(), self->page);
    }
  }
  ASyncLoadRequest* request = self->imageRequest;
  // Nothing to wait for: no loader was there, or no request has been made or granted for this
  // page.
  if (request == nullptr) {
    self->image_.ChangeState(kImageIdle);
    return;
  }
  if (request->finished.load() == 0) return;
  if (self->image != nullptr) {
    // A request can finish without a texture, in which case the sprite is left empty.
    if (request->kind == ASyncLoadRequest::kTexture && request->texture != nullptr) {
      self->image->SetTexture(request->texture, true);
      // The sprite takes the texture's own pixel size, so pictures of different sizes are not
      // stretched to the previous one's.
      self->image->width = static_cast<float>(request->texture->GetDesc().width);
      self->image->height = static_cast<float>(request->texture->GetDesc().height);
      self->image->alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
    } else {
      self->image->ClearTexture();
    }
  }
  // The finished request is not released here, because a page with the same image uses it again.
  self->image_.ChangeState(kImageIdle);
}

}  // namespace tenvo::ui
