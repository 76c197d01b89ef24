// The paged help window over "layout/help.lay": one help entry of the help table or one tip of the
// tips table, with its title, text, picture, page arrows and key hints. Scripts open it on their
// own (the game UI manager steps it and deletes it once closed); the notebook's help note embeds
// one and takes over paging past the first or last page.
#pragma once

#include <cstdint>
#include <functional>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo {
struct ASyncLoadRequest;
}

namespace tenvo::datatable {
struct HelpOverlayIcon;
struct HelpPage;
struct HelpTitle;
struct TipsTableData;
}  // namespace tenvo::datatable

namespace tenvo::ui {

class HelpWindow {
 public:
  enum State : int32_t { kIdle = 0, kOpening = 1, kShown = 2, kClosing = 3, kClosed = 4, kStateCount = 5 };
  enum ImageState : int32_t { kImageIdle = 0, kImageLoading = 1, kImageStateCount = 2 };
  enum PageKind : uint8_t { kPageNormal = 0, kPageIconList = 1, kPageController = 2 };
  static constexpr int32_t kLayoutId = 85;
  static constexpr const char* kLayoutPath = "layout/help.lay";
  static constexpr uint32_t kGroupMask = 0x100;
  static constexpr float kInputDelay = 0.5f;
  static constexpr float kFadeSeconds = 0.2f;
  static constexpr int32_t kPageSound = 10002;
  static constexpr uint32_t kIconListRows = 12;
  static constexpr float kIconListPitch = 46.0f;
  static constexpr uint32_t kControllerRows = 22;
  static constexpr uint32_t kControllerColumnRows = 11;
  static constexpr float kControllerColumnGap = 835.0f;
  static constexpr float kControllerPitch = 42.0f;
  static constexpr uint32_t kRuledLines = 4;
  // Active-device values.
  static constexpr int32_t kDeviceKeyboard = 0;
  static constexpr int32_t kDevicePad = 1;

  using OverflowHandler = std::function<void(int, bool)>;

  // Idle, with a copy of the handler (may be empty) and the device in use now.
  explicit HelpWindow(const OverflowHandler& handler = {});
  // Releases the layout instance and the load requests still held.
  ~HelpWindow();
  HelpWindow(const HelpWindow&) = delete;
  HelpWindow& operator=(const HelpWindow&) = delete;

  // Prepares the entry `id` (a tips-table row index for a tip) and starts opening. False, with the
  // window closing at once without a record, for a help id without a title row or a tip index
  // outside the tips table.
  bool Open(uint32_t id, bool battle, float newX, float newY, bool tips, bool isEmbedded);
  // The main state, then the picture's load, then the input delay runs down.
  void Update(float dt);
  // A script's close: the record is written and the window fades out.
  void RequestClose() { main_.ChangeState(kClosing); }
  int32_t GetState() const { return main_.GetCurrentState(); }
  int32_t GetImageState() const { return image_.GetCurrentState(); }
  bool IsClosed() const { return GetState() == kClosed; }

  // The text with the pictures a keyboard player needs in place of pad pictures (see the .cpp).
  vrx::String FormatHelpText(const char* text, uint32_t helpId) const;

  // The page shown first on opening (0 counts as 1); an owner may set it before Open.
  uint32_t startPage = 1;
  uint32_t page = 1;
  uint32_t pageCount = 1;
  float x = -1.0f;
  float y = -1.0f;
  bool isTips = false;
  bool embedded = false;
  bool inBattle = false;
  uint32_t tipsId = 0;
  float inputDelay = 0.0f;
  int32_t device = kDeviceKeyboard;
  const datatable::HelpTitle* titleRow = nullptr;
  const datatable::TipsTableData* tipsRow = nullptr;
  // The picture name loaded last, whole.
  vrx::String imagePath;
  vrx::Array<const datatable::HelpOverlayIcon*> overlayRows;

  // Elements of the instance; null until the layout is there.
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Sprite* image = nullptr;
  vrx::ui::Item* helpContents = nullptr;
  vrx::ui::Item* tipsContents = nullptr;
  vrx::ui::Item* iconListContents = nullptr;
  vrx::ui::Item* controllerContents = nullptr;
  vrx::ui::Item* overlay = nullptr;
  vrx::ui::Text* keyLeftIcon = nullptr;
  vrx::ui::Text* crossIcon = nullptr;
  vrx::ui::Item* closeIcon = nullptr;
  ASyncLoadRequest* layoutRequest = nullptr;
  ASyncLoadRequest* imageRequest = nullptr;

 private:
  static void StateIdle(HelpWindow*, float) {}
  static void StateOpen(HelpWindow* self, float dt);
  static void StateShow(HelpWindow* self, float dt);
  static void StateClose(HelpWindow* self, float dt);
  static void StateClosed(HelpWindow* self, float dt);
  static void StateImageIdle(HelpWindow*, float) {}
  static void StateLoadImage(HelpWindow* self, float dt);

  // The first opening's set-up of the instance: clip, elements, hints and the cloned rows.
  void SetUpLayout();
  void PlaceRoot();
  void SetCrossHint(bool pad);
  void HandleInput();
  // The page's texts made again for a new device.
  void RedrawForDevice();
  void WriteRecord() const;
  void ReleaseImageRequest();
  const datatable::HelpPage* FindCurrentPage() const;
  uint32_t EntryId() const;

  // ---- The pages (ui_help_window_pages.cpp) ----
  void ShowPage();
  void ShowNormalPage();
  void ShowTipsPage();
  void ShowIconListPage();
  void ShowControllerPage();
  // Shows one contents group (and the picture or not) and hides the others.
  void ShowContents(vrx::ui::Item* shown, bool withImage);
  void ShowPageInfo(vrx::ui::Item* contents);
  void BuildIconListRows();
  void BuildControllerRows();
  void FillIconListRows(const datatable::HelpPage& row);
  void FillControllerRows();
  void LayoutRuledLines();
  void SetNormalText(const datatable::HelpPage& row);
  void SetOverlayIcons(uint32_t helpId, uint32_t pageNumber);
  void RequestImage();
  // Keyboard pictures are in use: the keyboard setting, or the automatic one on keyboard and mouse.
  bool UsesKeyboardPictures() const;

  vrx::StateMachine<HelpWindow, kStateCount> main_;
  vrx::StateMachine<HelpWindow, kImageStateCount> image_;
  OverflowHandler onPageOverflow_;
};

// Elements and texts the pages share with the window.
namespace help_window {
// Sets the text, marks it for white pictures (and for a new layout when the mark is new); without
// extra gap the gap between lines becomes 0 first.
void SetPageText(vrx::ui::Item* item, const char* text, bool withoutGap);
// Sets the text of a key: its name hash and its text in the UI's text table.
void SetKeyText(vrx::ui::Text* text, const char* key);
// The number of lines of the laid-out text.
uint32_t CountLines(const vrx::ui::Text* text);
vrx::ui::Item* FindChild(vrx::ui::Item* parent, const char* name);
void SetHidden(vrx::ui::Item* item, bool hidden);
// Moves the item to the point at once.
void PlaceAt(vrx::ui::Item* item, float px, float py, float pz);
void PlaceY(vrx::ui::Item* item, float py);
uint8_t* Settings();
}  // namespace help_window

}  // namespace tenvo::ui
