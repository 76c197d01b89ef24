// The text window's cursor, scroll and input: keys and pad, wheel, pointer and the thumb's drag.
#include <algorithm>
#include <cfloat>
#include <cstdlib>

#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_window.h"
#include "messagelog/messagelog_input.h"
#include "messagelog/messagelog_menu.h"
#include "messagelog/messagelog_text_window.h"
#include "messagelog/messagelog_text_window_entry.h"
#include "platform/vectormath/vectormath.h"
#include "sound/sound_manager.h"

namespace tenvo::messagelog {
namespace {

constexpr int32_t kSeCursorMove = 10002;
// Row holder and thumb share this duration, so they arrive together; the cursor glides in half the
// time.
constexpr float kScrollSeconds = 0.2f;
constexpr float kCursorSeconds = 0.1f;
constexpr int32_t kScrollEasing = vrx::kEasingQuadraticOut;
// A jump to an edge first snaps to within this many lines of it, then scrolls the rest.
constexpr int32_t kJumpSnapLines = 20;

bool PointerMovedOver(const vrx::ui::Manager& ui, const vrx::ui::Item* item) {
  return item != nullptr && (ui.GetItemMouseState(item) & vrx::ui::kMouseMoved) != 0;
}

bool MouseMovedForDrag() {
  const vrx::Input* input = vrx::Input::GetInstance();
  if (input == nullptr) return false;
  const vrx::InputVector motion = input->GetMouseMotion();
  // Squared length against a tiny threshold, so a button held without moving the mouse does not
  // count as dragging.
  return motion.x * motion.x + motion.y * motion.y > FLT_EPSILON;
}

}  // namespace

// ---- Geometry ----

float TextWindow::ListTargetY() const { return list_ != nullptr ? list_->translation.target.y : 0.0f; }

// The end of the running glide, not the position on screen. Input that arrives in mid-glide is
// thus computed from where the list will come to rest.
float TextWindow::HolderTargetY() const { return rowHolder_ != nullptr ? rowHolder_->translation.target.y : 0.0f; }

// Needs a maxScroll_ of at least 0, since std::clamp requires ordered bounds. With 0 the list
// cannot scroll at all.
float TextWindow::ClampScroll(float scroll) const { return std::clamp(scroll, -maxScroll_, 0.0f); }

void TextWindow::SetHolderAtOnce(float y) {
  if (rowHolder_ != nullptr) rowHolder_->translation.Set(vmath::Vector3(0.0f, y, 0.0f));
}

void TextWindow::StartHolder(float y) {
  if (rowHolder_ != nullptr) rowHolder_->StartTranslation(vmath::Vector3(0.0f, y, 0.0f), kScrollSeconds, kScrollEasing);
}

// The thumb's free way times the scrolled share: bar 400, thumb 100, max scroll 600 and scroll
// -150 give 300 * 0.25 = 75. The early return also keeps a list that does not scroll from dividing
// by 0.
float TextWindow::ThumbTravel() const {
  if (bar_ == nullptr || thumb_ == nullptr || maxScroll_ <= 0.0f) return 0.0f;
  return (bar_->height - thumb_->height) * (-scroll_ / maxScroll_);
}

// The pointer is converted into the template layout's coordinates, the ones line tops and bottoms
// are compared in. Without a mouse dispatcher or layout the result is 0.
float TextWindow::PointerY() const {
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::MouseDispatcher* mouse = ui != nullptr ? ui->GetMouseDispatcher() : nullptr;
  if (mouse == nullptr || templateLayout_ == nullptr) return 0.0f;
  float pointer[2] = {};
  mouse->GetPointerInLayout(pointer, templateLayout_);
  return pointer[1];
}

// Call after the holder's glide has started and scroll_ is final: the cursor's place comes from
// the holder's target, the thumb's from scroll_. The cursor aims at the middle of its line; holder
// -200, line y 300 and height 100 give 150.
void TextWindow::GlideCursorAndThumb() {
  if (cursorItem_ != nullptr && cursor_ >= 0 && cursor_ < lineCount_) {
    const LineLayout& line = layouts_[static_cast<uint64_t>(cursor_)];
    const vmath::Vector3 at = cursorItem_->translation.current;
    cursorItem_->StartTranslation(vmath::Vector3(at.x, HolderTargetY() + line.y + line.height * 0.5f, at.z),
                                  kCursorSeconds, kScrollEasing);
  }
  if (thumb_ != nullptr) {
    const vmath::Vector3 at = thumb_->translation.current;
    thumb_->StartTranslation(vmath::Vector3(at.x, ThumbTravel(), at.z), kScrollSeconds, kScrollEasing);
  }
}

// ---- Focus ----

void TextWindow::FocusLine(int32_t index, bool focus) {
  if (index < 0 || index >= lineCount_) return;
  Entry* row = FindRowOfLine(index);
  // A line scrolled off screen may have no row, so one is bound first. BindRow does nothing when
  // no row is free, hence the second null check.
  if (row == nullptr) {
    BindRow(layouts_[static_cast<uint64_t>(index)]);
    row = FindRowOfLine(index);
  }
  if (row == nullptr) return;
  if (focus) {
    row->Focus();
  } else {
    row->Unfocus();
  }
}

void TextWindow::MoveFocus() {
  // The old line is unfocused first, so if mark and cursor are the same line it ends up focused.
  FocusLine(mark_, false);
  FocusLine(cursor_, true);
}

void TextWindow::ResetScroll() {
  if (lineCount_ == 0) return;
  mark_ = 0;
  cursor_ = 0;
  firstVisible_ = 0;
  lastVisible_ = 0;
  scroll_ = 0.0f;
  if (Entry* row = FindRowOfLine(0)) row->Focus();
  SetHolderAtOnce(0.0f);
  if (cursorItem_ != nullptr) {
    const vmath::Vector3 at = cursorItem_->translation.current;
    const LineLayout& first = layouts_[0];
    cursorItem_->translation.Set(vmath::Vector3(at.x, first.y + first.height * 0.5f, at.z));
  }
  if (thumb_ != nullptr) {
    const vmath::Vector3 at = thumb_->translation.current;
    thumb_->translation.Set(vmath::Vector3(at.x, 0.0f, at.z));
  }
  UpdateVisibleRange();
  UpdateRowBinding();
}

// ---- Cursor ----

void TextWindow::MoveCursor(int32_t delta, bool wrap) {
  if (lineCount_ == 0) return;
  // The mark remembers the line being left. MoveFocus unfocuses it, and ComputeScrollTarget
  // compares it with the cursor to learn the direction, so it must be set before the cursor
  // changes.
  mark_ = cursor_;
  const int32_t wanted = cursor_ + delta;
  if (wrap && (wanted < 0 || wanted >= lineCount_)) {
    JumpToEdge(wanted < 0 ? +1 : -1);
    return;
  }
  cursor_ = std::clamp(wanted, 0, Last());
  // At an end without wrapping nothing has changed, and returning here avoids the move sound.
  if (cursor_ == mark_) return;
  MoveFocus();
  ScrollToCursor(kScrollToLine);
}

void TextWindow::MovePage(int32_t direction) {
  if (lineCount_ == 0) return;
  mark_ = cursor_;
  cursor_ = std::clamp(direction <= 0 ? firstVisible_ - 1 : lastVisible_ + 1, 0, Last());
  if (cursor_ == mark_) return;
  MoveFocus();
  ScrollToCursor(kScrollPage);
}

void TextWindow::JumpToEdge(int32_t direction) {
  if (lineCount_ == 0) return;
  mark_ = cursor_;
  const int32_t last = Last();
  int32_t target = 0;
  const float y0 = ListTargetY() + HolderTargetY();
  if (direction > 0) {
    const int32_t snap = std::max(0, last - kJumpSnapLines);
    if (snap > cursor_) {
      cursor_ = snap;
      const LineLayout& line = layouts_[static_cast<uint64_t>(snap)];
      const float lineBottom = y0 + line.y + line.height;
      // A line bottom at 1500 with the view ending at 700 lowers the scroll by 800.
      if (lineBottom > bottom_) scroll_ = ClampScroll(scroll_ + bottom_ - lineBottom);
    }
    target = last;
  } else {
    const int32_t snap = std::max(std::min(last, kJumpSnapLines), 0);
    if (snap < cursor_) {
      cursor_ = snap;
      const float lineTop = y0 + layouts_[static_cast<uint64_t>(snap)].y;
      if (lineTop < top_) scroll_ = ClampScroll(scroll_ + top_ - lineTop);
    }
  }
  // Also runs without a snap and ends any glide still under way, so that ComputeScrollTarget can
  // measure from the holder's current position.
  SetHolderAtOnce(scroll_);
  cursor_ = std::clamp(target, 0, last);
  if (cursor_ == mark_) return;
  MoveFocus();
  ScrollToCursor(kScrollFromCurrent);
}

// Updates scroll_ as well as returning it. An unmoved cursor leaves the scroll alone, because
// without a direction there is no edge to align to.
float TextWindow::ComputeScrollTarget(int32_t mode) {
  if (lineCount_ == 0) {
    scroll_ = 0.0f;
    return scroll_;
  }
  if (cursor_ == mark_) return scroll_;
  const LineLayout& line = layouts_[static_cast<uint64_t>(cursor_)];
  const float holderY =
      mode == kScrollFromCurrent && rowHolder_ != nullptr ? rowHolder_->translation.current.y : HolderTargetY();
  const float y = holderY + ListTargetY() + line.y;
  const float h = line.height;
  const bool up = cursor_ < mark_;
  if (mode == kScrollToLine || mode == kScrollFromCurrent) {
    // Only the edge the cursor moves towards is checked, and a line already inside it causes no
    // scroll. With the view from 100 to 700, a top at 60 adds 40 when moving up, and a bottom at
    // 760 takes off 60 when moving down.
    if (up && y < top_) scroll_ += top_ - y;
    if (!up && y + h > bottom_) scroll_ += bottom_ - (y + h);
  } else if (mode == kScrollPage) {
    // Always aligns, even if the line is in view: moving up puts its bottom on the view's bottom,
    // moving down its top on the view's top. The clamp below may stop this short near the ends of
    // the log.
    scroll_ += up ? bottom_ - (y + h) : -(y - top_);
  }
  scroll_ = ClampScroll(scroll_);
  return scroll_;
}

void TextWindow::ScrollToCursor(int32_t mode) {
  if (lineCount_ == 0 || cursor_ < 0 || cursor_ >= lineCount_) return;
  // The holder's new target has to be set first, since both calls below read it.
  StartHolder(ComputeScrollTarget(mode));
  GlideCursorAndThumb();
  UpdateVisibleRange();
  // Plays on every call, which is why callers return early when the cursor has not moved.
  sound::PlaySE(kSeCursorMove);
}

// Partly visible lines count. With four lines of height 100, a view from 0 to 250 and an offset of
// -50, the tops are -50, 50, 150 and 250, so the range is 0 to 2. The offset uses glide targets,
// so this is the range once the list has come to rest.
void TextWindow::UpdateVisibleRange() {
  const float y0 = HolderTargetY() + ListTargetY();
  for (int32_t i = Last(); i >= 0; --i) {
    if (y0 + layouts_[static_cast<uint64_t>(i)].y < bottom_) {
      lastVisible_ = i;
      break;
    }
  }
  for (int32_t i = 0; i < lineCount_; ++i) {
    const LineLayout& line = layouts_[static_cast<uint64_t>(i)];
    if (y0 + line.y + line.height > top_) {
      firstVisible_ = i;
      break;
    }
  }
}

// ---- Scrolling by lines and the pointer ----

void TextWindow::ScrollBy(int32_t n) {
  if (lineCount_ == 0) return;
  // By the heights of |n| lines from the cursor's on, towards the end of the scroll.
  const int32_t step = n < 0 ? -1 : 1;
  // One wheel notch down on a line of height 100 takes the scroll from -200 to -300; the clamp
  // below stops it at the log's ends.
  for (int32_t i = cursor_, done = 0; done < std::abs(n) && i >= 0 && i <= Last(); ++done, i += step) {
    scroll_ += static_cast<float>(step) * layouts_[static_cast<uint64_t>(i)].height;
  }
  scroll_ = ClampScroll(scroll_);
  StartHolder(scroll_);
  mark_ = cursor_;
  // Moves the cursor without touching focus, because the correction below may still shift the
  // lines; the focus moves once, in the second call.
  FollowPointer(n, false);
  // The cursor line is brought into the view.
  const float y0 = HolderTargetY() + ListTargetY();
  if (cursor_ < mark_) {
    // Searches from the cursor towards the start for the first line whose top lies above the view
    // and pulls that top down to the edge: top 20 with the view starting at 50 adds 30.
    for (int32_t i = cursor_; i >= 1; --i) {
      const float lineTop = y0 + layouts_[static_cast<uint64_t>(i)].y;
      if (lineTop < top_) {
        scroll_ += top_ - lineTop;
        break;
      }
    }
  } else if (cursor_ > mark_) {
    for (int32_t i = cursor_; i <= Last(); ++i) {
      const LineLayout& line = layouts_[static_cast<uint64_t>(i)];
      const float lineBottom = y0 + line.y + line.height;
      if (lineBottom > bottom_) {
        scroll_ += bottom_ - lineBottom;
        break;
      }
    }
  }
  scroll_ = ClampScroll(scroll_);
  StartHolder(scroll_);
  // The lines may have shifted under a resting pointer, so the cursor is matched again before the
  // focus follows it.
  FollowPointer(n, true);
  if (cursor_ != mark_) sound::PlaySE(kSeCursorMove);
  GlideCursorAndThumb();
  UpdateVisibleRange();
}

void TextWindow::FollowPointer(int32_t direction, bool refocus) {
  if (lineCount_ == 0) return;
  const float pointer = PointerY();
  const float base = scroll_ + ListTargetY();
  // Both lambdas read cursor_ on each call, so the loops below see the line they have just stepped
  // to.
  auto lineTop = [this, base]() { return base + layouts_[static_cast<uint64_t>(cursor_)].y; };
  auto lineBottom = [this, &lineTop]() { return lineTop() + layouts_[static_cast<uint64_t>(cursor_)].height; };
  // Scrolling towards the end, the cursor steps down until its line reaches the pointer, then back
  // up while its bottom is below the view. The other direction mirrors this, so a pointer over a
  // cut-off line leaves the cursor on a whole one.
  if (direction < 0) {
    while (cursor_ < Last() && lineBottom() < pointer) ++cursor_;
    while (cursor_ > 0 && lineBottom() > bottom_) --cursor_;
  } else {
    while (cursor_ > 0 && pointer < lineTop()) --cursor_;
    while (cursor_ < Last() && lineTop() < top_) ++cursor_;
  }
  if (refocus && cursor_ != mark_) MoveFocus();
}

void TextWindow::SelectLineUnderPointer() {
  if (lineCount_ == 0 || clicked_ == 0) return;
  const float base = scroll_ + ListTargetY();
  const float pointer = PointerY();
  auto lineTop = [this, base]() { return base + layouts_[static_cast<uint64_t>(cursor_)].y; };
  auto lineBottom = [this, &lineTop]() { return lineTop() + layouts_[static_cast<uint64_t>(cursor_)].height; };
  // Both edges count as inside, so a press on the current line changes nothing and makes no sound.
  if (pointer >= lineTop() && pointer <= lineBottom()) return;
  mark_ = cursor_;
  if (pointer < lineTop()) {
    while (cursor_ > 0 && pointer < lineTop()) --cursor_;
    while (lineTop() < top_ && cursor_ < Last()) ++cursor_;
  } else {
    while (cursor_ < Last() && pointer > lineBottom()) ++cursor_;
    while (cursor_ > 0 && lineBottom() > bottom_) --cursor_;
  }
  cursor_ = std::clamp(cursor_, 0, Last());
  if (cursor_ == mark_) return;
  MoveFocus();
  ScrollToCursor(kScrollToLine);
}

void TextWindow::OnRowMouse(vrx::ui::Item*, vrx::ui::MouseAction action, const void*) {
  // Only notes the press; SelectLineUnderPointer does nothing unless this flag is set.
  if ((action & vrx::ui::kMouseButtonDown) != 0) clicked_ = 1;
}

void TextWindow::OnThumbMouse(vrx::ui::Item*, vrx::ui::MouseAction action, const void*) {
  if (lineCount_ == 0 || thumb_ == nullptr || bar_ == nullptr) return;
  // A new press restarts the drag: the thumb's present y becomes the origin, and a drag still
  // waiting from before is dropped.
  if ((action & vrx::ui::kMouseButtonDown) != 0) {
    dragPointerY_ = PointerY();
    dragTotal_ = 0.0f;
    dragThumbY_ = thumb_->translation.current.y;
    pendingDrag_ = 0;
  }
  if ((action & vrx::ui::kMouseHeld) == 0 || !MouseMovedForDrag()) return;
  const float pointer = PointerY();
  // The total is kept unclamped. After the pointer has run past the bar's end, it must come back
  // the same distance before the position changes again.
  dragTotal_ += pointer - dragPointerY_;
  dragPointerY_ = pointer;
  // A thumb as long as its bar has nowhere to go.
  const float range = bar_->height - thumb_->height;
  if (range <= 0.0f) return;
  const float position = std::clamp(dragTotal_ + dragThumbY_, 0.0f, range);
  // The share of the way picks the line: position 150 of 300 in 50 lines gives 25. At the very end
  // the product is 50, which the clamp turns into 49.
  const int32_t line = std::clamp(static_cast<int32_t>(position / range * static_cast<float>(lineCount_)), 0, Last());
  const int32_t delta = cursor_ - line;
  const int32_t step = thumb_->height != 0.0f ? static_cast<int32_t>(bar_->height / thumb_->height) : 1;
  const bool atEnd = position <= FLT_EPSILON || range - position <= FLT_EPSILON;
  // Small differences are ignored to avoid stepping line by line: bar 400 and thumb 100 need at
  // least 4 lines. At either end any difference counts, so the first and last lines can be
  // reached. The scroll itself waits for HandleInput.
  if (delta != 0 && (std::abs(delta) >= step || atEnd)) pendingDrag_ = delta;
}

// ---- Input ----

void TextWindow::HandleInput() {
  // At most one action per call, in a fixed order: each branch returns, so keys win over the
  // wheel, the wheel over a thumb drag, and the drag over hovering.
  const uint8_t up = GetMenuDirectionInput(kPadMenuUp);
  if ((up & kInputRepeat) != 0) {
    // Wrapping needs a fresh press, so a held key stops at the end of the log instead of running
    // round.
    MoveCursor(-1, (up & kInputPressed) != 0);
    return;
  }
  const uint8_t down = GetMenuDirectionInput(kPadMenuDown);
  if ((down & kInputRepeat) != 0) {
    MoveCursor(+1, (down & kInputPressed) != 0);
    return;
  }
  if ((GetMenuDirectionInput(kPadMenuLeft) & kInputRepeat) != 0) {
    MovePage(-1);
    return;
  }
  if ((GetMenuDirectionInput(kPadMenuRight) & kInputRepeat) != 0) {
    MovePage(+1);
    return;
  }
  // Tests the press alone, so holding the button does not repeat the jump.
  if ((GetMenuDirectionInput(kPadMenuZoomOut) & kInputPressed) != 0) {
    JumpToEdge(-1);
    return;
  }
  if ((GetMenuDirectionInput(kPadMenuZoomIn) & kInputPressed) != 0) {
    JumpToEdge(+1);
    return;
  }
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Item* scrollArea = owner_ != nullptr ? owner_->scrollArea : nullptr;
  // With the mouse enabled the wheel counts only over the owner's scroll area; otherwise the wheel
  // is read directly from the input state.
  if (ui != nullptr && ui->IsMouseEnabled() && scrollArea != nullptr) {
    const uint32_t wheel = ui->GetItemMouseState(scrollArea);
    if ((wheel & vrx::ui::kMouseWheelDown) != 0) {
      ScrollBy(-1);
      return;
    }
    if ((wheel & vrx::ui::kMouseWheelUp) != 0) {
      ScrollBy(+1);
      return;
    }
  } else if (const vrx::Input* input = vrx::Input::GetInstance()) {
    if ((input->GetKeyState(vrx::kInputWheelBackward, true) & kInputHeld) != 0) {
      ScrollBy(-1);
      return;
    }
    if ((input->GetKeyState(vrx::kInputWheelForward, true) & kInputHeld) != 0) {
      ScrollBy(+1);
      return;
    }
  }
  // A drag request stays pending while keys or wheel are handled and is consumed once here.
  if (pendingDrag_ != 0) {
    ScrollBy(pendingDrag_);
    pendingDrag_ = 0;
    return;
  }
  if (ui == nullptr) return;
  // The first line, in order, whose row the pointer moved over.
  int32_t hovered = -1;
  // Rows are pooled, so their order says nothing about line order, and the smallest matching line
  // index is kept. Only pointer movement counts; a resting pointer does not pull the cursor back
  // after a key press.
  for (uint32_t i = 0; i < rowCount_; ++i) {
    const Entry* row = rows_[i];
    if (row->logIndex == -1 || !(PointerMovedOver(*ui, row->window) || PointerMovedOver(*ui, row->playVoice))) continue;
    for (int32_t line = 0; line < lineCount_; ++line) {
      // A row knows its log index, not its place in the list, so the layouts are searched for the
      // line that carries it.
      if (layouts_[static_cast<uint64_t>(line)].logIndex != row->logIndex) continue;
      if (hovered == -1 || line < hovered) hovered = line;
      break;
    }
  }
  if (hovered != -1 && hovered != cursor_) MoveCursor(hovered - cursor_, false);
}

}  // namespace tenvo::messagelog
