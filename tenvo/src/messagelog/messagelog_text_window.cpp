// The text window's set-up, states, row binding and release; its cursor, scroll and input are in
// messagelog_text_window_scroll.cpp.
#include "messagelog/messagelog_text_window.h"

#include <algorithm>
#include <utility>

#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "core/text/vrx_hash.h"
#include "messagelog/messagelog_link.h"
#include "messagelog/messagelog_log_reader.h"
#include "messagelog/messagelog_menu.h"
#include "messagelog/messagelog_text_window_entry.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "savedata/savedata_message_log.h"

namespace tenvo::messagelog {
namespace {

using vrx::ui::kFindWholeTree;

constexpr int32_t kCursorMotionNudge = 0;
// The slides of the page: the list comes down this far, the scroll bar in from the left.
constexpr float kListSlide = 200.0f;
constexpr float kScrollBarSlide = -100.0f;
constexpr float kOpenSeconds = 0.2f;
constexpr float kCloseSeconds = 0.15f;
// Shared by the opening and the closing slides, so the two differ only in length and direction.
constexpr int32_t kEaseOut = vrx::kEasingQuadraticOut;

// The cast is made only when the type hash matches exactly. An item of another type gives null,
// just as a missing one does, so FindLayoutItems reports both as missing.
vrx::ui::Window* AsWindowItem(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kWindowTypeHash ? static_cast<vrx::ui::Window*>(item)
                                                                             : nullptr;
}

vrx::ui::Text* AsTextItem(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item)
                                                                           : nullptr;
}

// Items without a mouse control are passed over. The callbacks bound in this file capture the
// window's `this`, so the items that hold them must not be used after the window is gone.
void BindMouseCallback(vrx::ui::Item* item, vrx::ui::MouseCallback callback) {
  if (item == nullptr || item->mouseControl == nullptr) return;
  item->mouseControl->callback = std::move(callback);
  item->mouseControl->userData = nullptr;
}

void SetMouseDisabled(vrx::ui::Item* item, bool disabled) {
  if (item == nullptr || item->mouseControl == nullptr) return;
  if (disabled) {
    item->mouseControl->flags |= vrx::ui::kMouseControlDisabled;
  } else {
    item->mouseControl->flags &= ~vrx::ui::kMouseControlDisabled;
  }
}

// The slide of an item from `from` to `to` (y for the list, x for the scroll bar) with its alpha.
void SlidePagePart(vrx::ui::Item* item, const vmath::Vector3& from, const vmath::Vector3& to, float fromAlpha,
                   float toAlpha, float seconds) {
  // The scroll bar is null when its clone could not be made, and the slide is then skipped. Both
  // values are set to their start first, so that a slide cut short earlier does not leave its
  // position or alpha behind.
  if (item == nullptr) return;
  item->translation.Set(from);
  item->alpha.Set(fromAlpha);
  item->StartTranslation(to, seconds, kEaseOut);
  item->alpha.Start(toAlpha, seconds, kEaseOut);
}

// A null item counts as settled, so a state waiting on a missing part would not hang.
bool PagePartSettled(const vrx::ui::Item* item) {
  return item == nullptr || (item->translation.IsFinished() && item->alpha.IsFinished());
}

}  // namespace

// The window starts closed and stays so until Open; Setup puts it back in that state too.
TextWindow::TextWindow(MessageLogMenu* owner, int32_t kind) : owner_(owner), kind_(kind) {
  stateMachine.user = this;
  stateMachine.states[kStateOpen] = &TextWindow::StateOpen;
  stateMachine.states[kStateActive] = &TextWindow::StateActive;
  stateMachine.states[kStateClose] = &TextWindow::StateClose;
  stateMachine.states[kStateClosed] = &TextWindow::StateClosed;
  stateMachine.Reset(kStateClosed);
}

// The clones go before the template layout. The rows, cursor and scroll bar hang under items of
// the page's own layout, so that layout must still exist when the window is deleted.
TextWindow::~TextWindow() {
  ReleaseRows();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && templateLayout_ != nullptr) ui->ReleaseLayout(templateLayout_);
  templateLayout_ = nullptr;
}

// ---- Set-up ----

void TextWindow::Setup(vrx::ui::Item* pageRoot) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && templateLayout_ == nullptr) {
    templateLayout_ = ui->CreateLayout(kTemplateLayoutId, kTemplateGroupMask, true);
    if (templateLayout_ != nullptr) {
      // The layout only supplies templates and is never shown itself; what appears on the page are
      // clones added under the page's items.
      templateLayout_->visible = 0;
      templateRoot_ = templateLayout_->root;
    }
  }
  // A lineCount_ of 0 also marks a page that cannot be shown: Open, Close and Update check it
  // before they touch list_ or the rows, which may not exist then.
  lineCount_ = CountLines();
  if (lineCount_ > 0 && !FindLayoutItems(pageRoot)) lineCount_ = 0;
  if (lineCount_ > 0) {
    // The order matters. SetupCursor makes the holder that CreateRows fills, BuildLines settles
    // the final lineCount_ that CreateRows sizes layouts_ by, MeasureLines writes the heights, and
    // PlaceLines turns them into positions and needs the bar and thumb from SetupScrollBar.
    SetupScrollBar();
    SetupCursor();
    BuildLines();
    CreateRows();
    MeasureLines();
    PlaceLines();
    ResetScroll();
    list_->alpha.Set(0.0f);
  }
  stateMachine.Reset(kStateClosed);
}

// For messages this is the count before joining, where a message over several entries counts more
// than once; BuildLines lowers it to the number of joined lines.
int32_t TextWindow::CountLines() const {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr) return 0;
  if (kind_ == kKindActiveVoices) return static_cast<int32_t>(save->CountActiveVoiceRecords());
  return static_cast<int32_t>(CountMessageLogLines(save->messageLog));
}

bool TextWindow::FindLayoutItems(vrx::ui::Item* pageRoot) {
  const char* missing = nullptr;
  // Only the first missing name is kept. As `under` passes a null parent on as null, a missing
  // "root" also makes "top_line" missing, yet the log names "root", the real cause.
  auto need = [&missing](vrx::ui::Item* item, const char* name) {
    if (item == nullptr && missing == nullptr) missing = name;
    return item;
  };
  auto under = [](vrx::ui::Item* parent, const char* name, int32_t depth) {
    return parent != nullptr ? parent->Find(name, depth, false) : nullptr;
  };
  list_ = need(under(pageRoot, "items", 1), "items");
  pageRootRoot_ = need(under(pageRoot, "root", 1), "root");
  vrx::ui::Item* topLine = need(under(pageRootRoot_, "top_line", kFindWholeTree), "top_line");
  vrx::ui::Item* bottomLine = need(under(pageRootRoot_, "bottom_line", kFindWholeTree), "bottom_line");
  pageParent_ = pageRoot != nullptr ? pageRoot->parent : nullptr;
  scrollBarSlot_ = need(under(pageParent_, "scroll_bar", kFindWholeTree), "scroll_bar");
  vrx::ui::Item* scrollBar = need(under(templateRoot_, "scroll_bar", kFindWholeTree), "scroll_bar");
  need(AsWindowItem(under(scrollBar, "bar", kFindWholeTree)), "bar");
  need(AsWindowItem(under(scrollBar, "cursor", kFindWholeTree)), "cursor");
  rowTemplate_ = need(under(templateRoot_, "item_template", kFindWholeTree), "item_template");
  // The scroll bar has a "cursor" of its own (its thumb): the line cursor is the root's child.
  vrx::ui::Item* cursor = need(under(templateRoot_, "cursor", 1), "cursor");
  if (missing != nullptr) {
    VRX_LOG(3, kMessageLayoutItemMissing, missing);
    return false;
  }
  // From here each required item is known to be non-null. y grows downwards: a top line at 100 and
  // a bottom line at 700 give a view height of 600.
  top_ = topLine->translation.current.y;
  bottom_ = bottomLine->translation.current.y;
  viewHeight_ = bottom_ - top_;
  templateScrollBar_ = scrollBar;
  templateCursor_ = cursor;
  return true;
}

void TextWindow::SetupScrollBar() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The clone starts hidden and transparent. PlaceLines shows it if the lines are taller than the
  // view, and the opening slide brings up its alpha. If cloning fails, scrollBar_, bar_ and thumb_
  // stay null and later code checks for that.
  scrollBar_ = ui->CloneItem(templateScrollBar_, true);
  if (scrollBar_ == nullptr) return;
  scrollBar_->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  scrollBar_->alpha.Set(0.0f);
  scrollBar_->SetHidden(true);
  scrollBarSlot_->AddChild(scrollBar_, nullptr);
  // The parts are looked up again in the clone, because the ones found in FindLayoutItems belong
  // to the template.
  bar_ = AsWindowItem(scrollBar_->Find("bar", kFindWholeTree, false));
  thumb_ = AsWindowItem(scrollBar_->Find("cursor", kFindWholeTree, false));
  BindMouseCallback(thumb_, [this](vrx::ui::Item* item, vrx::ui::MouseAction action, const void* userData) {
    OnThumbMouse(item, action, userData);
  });
}

void TextWindow::SetupCursor() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The rows hang under this holder rather than under the list directly, so a row's place on
  // screen is the sum of the list's, the holder's and its own y. The flag makes the holder take
  // its alpha from the list, so the rows fade with the page.
  rowHolder_ = vrx::ui::CreateNullItem(nullptr);
  if (rowHolder_ != nullptr) {
    rowHolder_->flags |= vrx::ui::kItemFlagAlphaFromParent;
    list_->AddChild(rowHolder_, nullptr);
  }
  rowTemplate_->SetHidden(true);
  cursorItem_ = ui->CloneItem(templateCursor_, true);
  if (cursorItem_ == nullptr) return;
  cursorItem_->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  cursorItem_->alpha.Set(1.0f);
  cursorItem_->SetHidden(false);
  if (vrx::ui::Item* image = cursorItem_->Find("image", kFindWholeTree, false)) {
    if (vrx::ui::ItemPlugin* motion = CreateCursorMotion(kCursorMotionNudge)) image->AddPlugin(motion);
  }
  list_->AddChild(cursorItem_, nullptr);
}

void TextWindow::BuildLines() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  lines_.RemoveAll();
  lines_.Reserve(static_cast<uint64_t>(lineCount_));
  if (kind_ == kKindActiveVoices) {
    for (int32_t i = 0; i < lineCount_; ++i) {
      const savedata::ActiveVoiceRecord& record = save->GetActiveVoiceRecord(static_cast<uint32_t>(i));
      ActiveVoiceLine row;
      FindActiveVoiceLine(record.key, record.line, &row);
      Line line;
      line.logIndex = i;
      CopyBounded(row.text, SIZE_MAX, &line.text);
      lines_.Add(std::move(line));
    }
    return;
  }
  // Newest first: each line is the message whose last entry is e, its continuations skipped.
  const savedata::MessageLogEntry* ring = save->messageLog;
  // Kept apart from lineCount_, which changes below: this is the number of ring entries and the
  // step by which a negative index wraps.
  const auto count = static_cast<uint32_t>(lineCount_);
  const auto newest = static_cast<int64_t>(FindNewestEntry(ring));
  int64_t skipped = 0;
  for (int64_t c = 0; c < lineCount_; ++c) {
    // With count 10 and newest 3, a first message over entries 1 to 3 has 2 continuations. The
    // next line is then 3 - 2 - 1 = 0, and the one after it 3 - 2 - 2 = -1, which wraps to 9.
    int64_t e = newest - skipped - c;
    while (e < 0) e += count;
    // Once all entries are used up the index comes back to the newest: with count 10 and newest 3,
    // 3 - 10 = -7 wraps to 3. Without this stop the messages would be listed again. The first line
    // is the newest itself, hence the check on c.
    if (c > 0 && e == newest) break;
    const auto at = static_cast<uint32_t>(e);
    const uint32_t continuations = CountContinuations(ring, at, count);
    Line line;
    // The ring index of the message's last entry identifies the line from here on; layouts and
    // rows are matched by it.
    line.logIndex = static_cast<int32_t>(at);
    JoinMessageText(ring, at, continuations, count, &line.text);
    CopyBounded(ring[at].name, sizeof ring[at].name, &line.name);
    lines_.Add(std::move(line));
    skipped += continuations;
  }
  // A message over several entries is one line.
  lineCount_ = static_cast<int32_t>(lines_.GetCount());
}

// Every line gets a layout record, but only a fixed pool of kRowCount rows is made.
// UpdateRowBinding lends those rows to the lines on screen, so a long log costs no more items than
// a short one.
void TextWindow::CreateRows() {
  layouts_.RemoveAll();
  layouts_.Reserve(static_cast<uint64_t>(lineCount_));
  for (int32_t i = 0; i < lineCount_; ++i) layouts_.Add(LineLayout{});
  auto onRowMouse = [this](vrx::ui::Item* item, vrx::ui::MouseAction action, const void* userData) {
    OnRowMouse(item, action, userData);
  };
  while (rowCount_ < kRowCount) {
    auto* row = new Entry(rowTemplate_, kind_);
    rows_[rowCount_++] = row;
    if (rowHolder_ != nullptr && row->root != nullptr) rowHolder_->AddChild(row->root, nullptr);
    BindMouseCallback(row->window, onRowMouse);
    BindMouseCallback(row->playVoice, onRowMouse);
  }
}

// The template's own text items serve as a ruler: each message is put into them in turn and
// measured, so a line's height is known before it has a row.
void TextWindow::MeasureLines() {
  vrx::ui::Text* name = AsTextItem(rowTemplate_->Find("name", kFindWholeTree, false));
  vrx::ui::Text* text = AsTextItem(rowTemplate_->Find("text", kFindWholeTree, false));
  const vrx::ui::Window* window = AsWindowItem(rowTemplate_->Find("window", kFindWholeTree, false));
  Entry::PrepareTextItems(name, text);
  const float width = window != nullptr ? window->width : 0.0f;
  const uint64_t count = lines_.GetCount();
  for (uint64_t i = 0; i < count; ++i) {
    // The order is turned round here. With 3 messages, layouts_[0] takes lines_[2], the oldest, so
    // the newest ends up at the bottom of the list.
    const Line& line = lines_[count - 1 - i];
    LineLayout& record = layouts_[i];
    record.logIndex = line.logIndex;
    record.width = width;
    Entry::TextMetrics nameMetrics;
    Entry::TextMetrics textMetrics;
    // Active-voice lines are not measured; their height comes from the default metrics.
    if (kind_ == kKindMessages) {
      nameMetrics = Entry::SetName(name, line.name.CStr());
      if (text != nullptr) {
        text->SetText(line.text.CStr());
        // A pending relayout has to be done before measuring, or the metrics could still be those
        // of the line before.
        if (text->relayout) text->Relayout();
      }
      textMetrics = Entry::MeasureText(text);
    }
    record.height = Entry::RowHeight(kind_, nameMetrics, textMetrics);
  }
  // The texts were needed only for measuring. Later a row is given just the log index.
  lines_.RemoveAll();
}

// Stacks the lines from y 0 down. Heights of 100, 150 and 80 give y 0, 100 and 250 and a sum of
// 330; in a view of 200 that leaves a maximum scroll of 130.
void TextWindow::PlaceLines() {
  float sum = 0.0f;
  for (LineLayout& record : layouts_) {
    record.x = 0.0f;
    record.y = sum;
    record.z = 0.0f;
    sum += record.height;
  }
  maxScroll_ = std::max(0.0f, sum - viewHeight_);
  // Never less than the view height, so the ratio is at most 1. Lines of 330 in a view of 200 give
  // about 0.61; lines of 150 give exactly 1, which hides the scroll bar below.
  const float shown = viewHeight_ + maxScroll_;
  const float ratio = shown > 0.0f ? viewHeight_ / shown : 1.0f;
  if (bar_ != nullptr && thumb_ != nullptr) {
    float contentWidth = 0.0f;
    float contentHeight = 0.0f;
    thumb_->GetContentSize(&contentWidth, &contentHeight);
    // The thumb takes the visible share of the bar, but never less than the part of its window
    // outside the content area, so a very long log cannot shrink it below its own frame.
    thumb_->height = std::max(ratio * bar_->height, thumb_->height - contentHeight);
  }
  if (scrollBar_ != nullptr) scrollBar_->SetHidden(ratio >= 1.0f);
}

// ---- States ----

void TextWindow::Open() {
  // An empty page stays closed; its list may never have been looked up.
  if (lineCount_ == 0) return;
  list_->alpha.Set(1.0f);
  stateMachine.ChangeState(kStateOpen);
}

void TextWindow::Close() {
  if (lineCount_ > 0) stateMachine.ChangeState(kStateClose);
}

void TextWindow::StateOpen(TextWindow* window, float) {
  // The slides are started once, on the state's first frame; the later frames only wait for them.
  if (window->stateMachine.GetFramesInState() == 0) {
    const vmath::Vector3 at = window->list_->translation.current;
    const vmath::Vector3 barAway(kScrollBarSlide, 0.0f, 0.0f);
    const vmath::Vector3 barHome(0.0f, 0.0f, 0.0f);
    SlidePagePart(window->list_, vmath::Vector3(at.x, 0.0f, at.z), vmath::Vector3(at.x, kListSlide, at.z), 0.0f,
                  1.0f, kOpenSeconds);
    SlidePagePart(window->scrollBar_, barAway, barHome, 0.0f, 1.0f, kOpenSeconds);
    if (window->jumpOnOpen_ != 0) {
      const int32_t before = window->cursor_;
      window->JumpToEdge(+1);
      // If the jump left the cursor on the line it was on, the focus is set again by hand, with
      // all rows unfocused first so that only one row has it.
      if (window->cursor_ == before) {
        for (uint32_t i = 0; i < window->rowCount_; ++i) window->rows_[i]->Unfocus();
        window->FocusLine(window->cursor_, true);
      }
      // The jump is made once per request; a later opening keeps the cursor where it was unless
      // the flag is set again.
      window->jumpOnOpen_ = 0;
    }
  }
  if (PagePartSettled(window->list_)) window->stateMachine.ChangeState(kStateActive);
}

// Input is handled in this state only, so the cursor does not react while the page slides in or
// out. The active flag set here is not cleared by StateClose but on the first frame of
// StateClosed.
void TextWindow::StateActive(TextWindow* window, float) {
  if (window->stateMachine.GetFramesInState() == 0) window->active_ = 1;
  window->HandleInput();
}

void TextWindow::StateClose(TextWindow* window, float) {
  if (window->stateMachine.GetFramesInState() == 0) {
    const vmath::Vector3 at = window->list_->translation.current;
    const vmath::Vector3 barAway(kScrollBarSlide, 0.0f, 0.0f);
    const vmath::Vector3 barHome(0.0f, 0.0f, 0.0f);
    // The way out starts from the fully open position, whatever the list's current y is.
    SlidePagePart(window->list_, vmath::Vector3(at.x, kListSlide, at.z), vmath::Vector3(at.x, 0.0f, at.z), 1.0f,
                  0.0f, kCloseSeconds);
    SlidePagePart(window->scrollBar_, barHome, barAway, 1.0f, 0.0f, kCloseSeconds);
  }
  if (PagePartSettled(window->list_)) window->stateMachine.ChangeState(kStateClosed);
}

void TextWindow::StateClosed(TextWindow* window, float) {
  if (window->stateMachine.GetFramesInState() != 0) return;
  window->active_ = 0;
  // The list is null on a page without lines, which still passes through this state.
  if (window->list_ != nullptr) window->list_->alpha.Set(0.0f);
}

void TextWindow::Update(float dt) {
  // The state runs first, as input may move the list. The rows are then bound for the new
  // position, and the voice icons come last because they need to know which row shows which line.
  stateMachine.Update(dt);
  if (lineCount_ > 0) {
    for (uint32_t i = 0; i < rowCount_; ++i) {
      Entry* row = rows_[i];
      // A free row that is still visible is cleared, so it does not go on showing a line it no
      // longer stands for.
      if (row->logIndex == -1 && row->root != nullptr && !row->root->IsHidden()) row->Clear();
    }
    UpdateRowBinding();
    UpdateVoiceIcons();
  }
  // A click lasts for one update: the states have run by now, and the next frame must not see it
  // again.
  clicked_ = 0;
}

// ---- Rows ----

TextWindow::Entry* TextWindow::FindRowOfLine(int32_t index) const {
  // The index is a place in layouts_, not a log index. Out of range, including the -1 of no
  // playing line, gives null, as does a line that has no row at the moment.
  if (index < 0 || index >= static_cast<int32_t>(layouts_.GetCount())) return nullptr;
  const int32_t logIndex = layouts_[static_cast<uint64_t>(index)].logIndex;
  for (uint32_t i = 0; i < rowCount_; ++i) {
    if (rows_[i]->logIndex == logIndex) return rows_[i];
  }
  return nullptr;
}

void TextWindow::UpdateRowBinding() {
  if (lineCount_ == 0 || rowCount_ == 0 || rowHolder_ == nullptr) return;
  // Current positions decide what is on screen, so rows follow a running slide or scroll. The
  // pointer check further down uses the target positions instead.
  const float y0 = rowHolder_->translation.current.y + list_->translation.current.y;
  const auto screenHeight = static_cast<float>(templateLayout_->height);
  auto offScreen = [&](const LineLayout& record) {
    // With y0 at -500, a line at y 300 of height 150 ends at -50 and is off screen, while one at y
    // 400 ends at 50 and still needs a row. A line that just touches the edge counts as on screen.
    return y0 + record.y + record.height < 0.0f || y0 + record.y > screenHeight;
  };
  // The rows of lines that left the screen are freed first, so that a jump finds them free for
  // the lines it brings on screen in the same frame.
  for (uint32_t i = 0; i < rowCount_; ++i) {
    Entry* row = rows_[i];
    // The focused row keeps its line even off screen, so the cursor does not lose its row while
    // the list moves.
    if (row->logIndex == -1 || row->focused != 0) continue;
    const int32_t line = FindLineOfRow(*row);
    if (line < 0 || offScreen(layouts_[static_cast<uint64_t>(line)])) row->Clear();
  }
  const float targetY0 = HolderTargetY() + ListTargetY();
  for (int32_t i = 0; i < lineCount_; ++i) {
    const LineLayout& record = layouts_[static_cast<uint64_t>(i)];
    Entry* row = FindRowOfLine(i);
    // With no free row left BindRow does nothing, and the line is passed over until a later frame
    // finds one.
    if (row == nullptr && !offScreen(record)) {
      BindRow(record);
      row = FindRowOfLine(i);
    }
    if (row == nullptr || row->root == nullptr) continue;
    // A row only partly in the view takes no pointer.
    const float y = targetY0 + row->root->translation.target.y;
    // With top_ 100 and bottom_ 700, a row at y 650 of height 80 would end at 730, so its window
    // and voice button stop taking the mouse until it is wholly inside.
    const bool outside = y < top_ || y + record.height > bottom_;
    SetMouseDisabled(row->window, outside);
    SetMouseDisabled(row->playVoice, outside);
  }
}

// The reverse of FindRowOfLine. The -1 for a log index without a line makes UpdateRowBinding free
// the row.
int32_t TextWindow::FindLineOfRow(const Entry& row) const {
  for (int32_t i = 0; i < lineCount_; ++i) {
    if (layouts_[static_cast<uint64_t>(i)].logIndex == row.logIndex) return i;
  }
  return -1;
}

void TextWindow::BindRow(const LineLayout& record) {
  for (uint32_t i = 0; i < rowCount_; ++i) {
    Entry* row = rows_[i];
    if (row->logIndex != -1) continue;
    row->SetLogIndex(record.logIndex);
    if (row->root != nullptr) row->root->translation.Set(vmath::Vector3(record.x, record.y, record.z));
    // A reused row may still show the face of its former line, and the lookup below can come back
    // empty, so the old face is removed first.
    row->ClearFace();
    vrx::Texture* face = FindFaceTexture(row->faceName.CStr());
    if (face != nullptr && row->face != nullptr) row->face->SetTexture(face, true);
    return;
  }
}

void TextWindow::UpdateVoiceIcons() {
  if (rowCount_ == 0) return;
  // With no voice being replayed the playing line is forgotten, so its icon goes back to normal on
  // this same update.
  if (owner_ == nullptr || owner_->replayVoiceHandle == -1) playingLine = -1;
  // All bound rows are reset and one is marked anew on each update, so the mark follows the line
  // when it moves to another row.
  for (uint32_t i = 0; i < rowCount_; ++i) {
    if (rows_[i]->logIndex != -1) rows_[i]->ResetVoiceIcon();
  }
  if (playingLine == -1) return;
  if (Entry* row = FindRowOfLine(playingLine)) row->ShowVoicePlaying();
}

void TextWindow::ReleaseRows() {
  // Each item leaves its parent as it is deleted; the page's own items stay where they are.
  for (uint32_t i = 0; i < rowCount_; ++i) delete rows_[i];
  // With the count at 0 and the pointers null, a second call deletes nothing.
  rowCount_ = 0;
  // The holder goes after the rows, since their roots are its children and leave it as they are
  // deleted.
  delete rowHolder_;
  rowHolder_ = nullptr;
  delete cursorItem_;
  cursorItem_ = nullptr;
  delete scrollBar_;
  scrollBar_ = nullptr;
  // The bar and thumb are parts of the scroll bar clone, so they are only forgotten here, not
  // deleted.
  bar_ = nullptr;
  thumb_ = nullptr;
}

// Faces are matched by name hash alone. The texture stays the menu's, which holds the cache
// reference; null means the row shows no face.
vrx::Texture* TextWindow::FindFaceTexture(const char* name) const {
  if (owner_ == nullptr || name == nullptr || name[0] == '\0') return nullptr;
  const uint32_t hash = vrx::ComputeNameHash(name);
  for (const MessageLogMenu::FaceTexture& face : owner_->faceTextures) {
    if (face.nameHash == hash) return face.texture;
  }
  return nullptr;
}

}  // namespace tenvo::messagelog
