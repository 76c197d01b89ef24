/*
 * Gives the notebook's pages the parts they have in common. A page derived from NotePage supplies
 * its own Setup, In, Main and Out states, while the base supplies the requests that start and end
 * them and the Wait level pushed while a close hook runs. RunCloseRule passes a close request to
 * NoteCloseRule, which turns the hook's start, end and result into stay, wait or leave. The item
 * helpers accept null, so a layout that lacks an item loses only that detail. Several helpers move
 * items by a difference from where they stand, so the number of calls matters. Pictures load in
 * two steps, a Request and then a Poll each frame.
 */
#include "notemenu/notemenu_note_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/datatable/datatable_text_table.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/graphics/render_resource.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_notebook.h"
#include "shell/shell_async_loader.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_list_input.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::notemenu {
namespace {

// Tab looks: the sprite's rectangle, the text colour (RGB / 255) and the vertical moves.
constexpr float kTabFocusedRect[4] = {1617.0f, 1245.0f, 157.0f, 82.0f};
constexpr float kTabUnfocusedRect[4] = {1460.0f, 1260.0f, 157.0f, 62.0f};
constexpr float kTabFocusedText[3] = {31.0f / 255.0f, 81.0f / 255.0f, 112.0f / 255.0f};
constexpr float kTabUnfocusedText[3] = {69.0f / 255.0f, 78.0f / 255.0f, 87.0f / 255.0f};
// Both rises are differences, not places: focusing subtracts them from y and unfocusing adds them
// back.
constexpr float kTabTextRise = 5.0f;
constexpr float kTabRootRise = 6.0f;
// Row looks: the sprite rectangle's y and width.
constexpr float kRowFocusedY = 1065.0f;
constexpr float kRowFocusedWidth = 360.0f;
constexpr float kRowUnfocusedY = 1005.0f;
constexpr float kRowUnfocusedWidth = 315.0f;
// The cursor item sits this far below the cursor row's top.
constexpr float kCursorItemOffset = 30.0f;
constexpr float kCursorItemTime = 0.1f;
constexpr int32_t kCursorItemEasing = 2;
constexpr char kRuledLineTemplate[] = "ruled_line_00";

vrx::ui::Item* DirectChild(vrx::ui::Item* item, const char* name) { return NoteChild(item, name); }

constexpr float kNoteTabPitch = 159.0f;
constexpr float kNoteTabStep = 157.0f;
constexpr int32_t kPadNextTab = 268;

// Moves the item's x by `delta` at once.
void MoveX(vrx::ui::Item* item, float delta) {
  if (item == nullptr) return;
  vmath::Vector3 at = item->translation.current;
  at.x += delta;
  item->translation.Set(at);
}

// Moves the item's y by `delta` at once: start, current and target of its translation.
void MoveY(vrx::ui::Item* item, float delta) {
  // The move starts from the current value, not the target, so a glide still under way is cut off
  // where it stands and its remaining distance is lost.
  if (item == nullptr) return;
  vmath::Vector3 position = item->translation.current;
  position.y += delta;
  item->translation.Set(position);
}

// The type hash is compared before the cast, because a layout may hold another kind of item under
// the same name and the static_cast itself checks nothing.
void SetSpriteRect(vrx::ui::Item* item, const float rect[4]) {
  if (item == nullptr || item->GetTypeHash() != vrx::ui::kSpriteTypeHash) return;
  static_cast<vrx::ui::Sprite*>(item)->textureRect = vmath::Vector4(rect[0], rect[1], rect[2], rect[3]);
}

void SetTextColor(vrx::ui::Item* item, const float rgb[3]) {
  if (item == nullptr || item->GetTypeHash() != vrx::ui::kTextTypeHash) return;
  // The text re-renders only when its colour really changes.
  static_cast<vrx::ui::Text*>(item)->SetTextColor(rgb[0], rgb[1], rgb[2]);
}

// The rectangle and colour are absolute, but the three moves add to the present place. The text
// and its ruby get the same delta so that they stay together, and as children of the root they are
// also carried by the root's own move.
void ApplyTabLook(vrx::ui::Item* root, const float rect[4], const float rgb[3], float textDelta, float rootDelta) {
  if (root == nullptr) return;
  SetSpriteRect(DirectChild(root, "sprite"), rect);
  vrx::ui::Item* text = DirectChild(root, "text");
  SetTextColor(text, rgb);
  MoveY(text, textDelta);
  MoveY(DirectChild(root, "ruby"), textDelta);
  MoveY(root, rootDelta);
}

// Players without a clip are skipped before the name is read. The pointer refers into the layout's
// own player list, so it is for use at once and not for keeping.
const vrx::ui::AnimationClipPlayer* FindClipPlayer(const vrx::ui::Layout& layout, const char* name) {
  for (const vrx::ui::AnimationClipPlayer& player : layout.players) {
    if (player.clip != nullptr && std::strcmp(player.clip->name.CStr(), name) == 0) return &player;
  }
  return nullptr;
}

void PageTurnName(int32_t index, char (&out)[24]) { std::snprintf(out, sizeof out, "page_anime%d", index); }

}  // namespace

// ---- Items ----

vrx::ui::Item* NoteChild(vrx::ui::Item* item, const char* name) {
  return item != nullptr ? item->Find(name, 1, false) : nullptr;
}

vrx::ui::Item* NoteFind(vrx::ui::Item* item, const char* name) {
  return item != nullptr ? item->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

vrx::ui::Item* NoteFind(vrx::ui::Layout* layout, const char* name) {
  return layout != nullptr ? NoteFind(layout->root, name) : nullptr;
}

// Answers null for a null item as well as for another kind, so callers can pass the result of a
// find straight in and test once.
vrx::ui::Text* NoteText(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

vrx::ui::Sprite* NoteSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                              : nullptr;
}

vrx::ui::Number* NoteNumber(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kNumberTypeHash ? static_cast<vrx::ui::Number*>(item)
                                                                              : nullptr;
}

void SetNoteKeyText(vrx::ui::Item* item, uint32_t key) {
  vrx::ui::Text* text = NoteText(item);
  if (text == nullptr) return;
  // The key is stored before the table is looked up, so it is kept even when there is no table to
  // take the text from yet.
  text->strKeyHash = key;
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const vrx::datatable::TextTable* table = ui != nullptr ? ui->textDefaults.textTable : nullptr;
  if (table != nullptr) text->SetText(table->GetText(key));
}

void SetNoteText(vrx::ui::Item* item, const char* value) {
  vrx::ui::Text* text = NoteText(item);
  if (text == nullptr) return;
  // Clearing the key unties the item from the text table; otherwise it would still carry the key
  // of an earlier SetNoteKeyText beside a text that does not belong to it.
  text->strKeyHash = 0;
  text->SetText(value != nullptr ? value : "");
}

void SetNoteNumber(vrx::ui::Item* item, int32_t value) {
  if (vrx::ui::Number* number = NoteNumber(item)) number->SetValue(value);
}

void SetNoteIcon(vrx::ui::Item* item, uint32_t cell) {
  if (vrx::ui::Sprite* sprite = NoteSprite(item)) sprite->SetIcon(cell, 0.0f, 0.0f);
}

void SetNoteShown(vrx::ui::Item* item, bool shown) {
  if (item != nullptr) item->SetHidden(!shown);
}

void FadeNoteAlpha(vrx::ui::Item* item, float from, float to, float time, int32_t easing) {
  if (item == nullptr) return;
  // The start value is set first so that the fade runs from it. With a negative `from` this is
  // skipped and a fade that was under way continues from the alpha it had reached.
  if (from >= 0.0f) item->alpha.Set(from);
  item->alpha.Start(to, time, easing);
}

// ---- Tables ----

const datatable::NoteMenuTable* GetNoteTable() {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  return tables != nullptr ? tables->GetNoteMenuTable() : nullptr;
}

const datatable::ItemTableData* FindNoteItem(int64_t id) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  // The range is checked before the id is narrowed to 32 bits: 0x100000001 would otherwise become
  // 1 and find the row of a different item.
  return items != nullptr && id > 0 && id <= 0xFFFFFFFF ? items->FindItem(static_cast<uint32_t>(id)) : nullptr;
}

// ---- Input ----

bool IsNoteCancelPressed() { return (ui::ReadAction(kNoteActionCancel) & ui::kKeyPressed) != 0; }

bool IsNoteConfirmPressed() { return (ui::ReadAction(kNoteActionConfirm) & ui::kKeyPressed) != 0; }

// ---- Close rule ----

NoteCloseRule::Step NoteCloseRule::Start(NoteMenu* notebook, int32_t page) {
  pending_ = false;
  if (notebook == nullptr) return Step::kLeave;
  // True here means that the hook is still running, so there is no answer to read yet. False
  // covers two cases, a hook that never started and one that ended at once, and LastHookStarted
  // below tells them apart.
  if (notebook->RunCloseHook(page)) {
    pending_ = true;
    return Step::kWait;
  }
  // No script defines the hook (or the call was refused): nothing can answer, so the page goes.
  if (!notebook->LastHookStarted()) return Step::kLeave;
  // The result is read only after a hook is known to have run: a skipped hook leaves register 0 as
  // it was, so an older answer would be taken for this one.
  return notebook->GetScriptResult() != 0 ? Step::kLeave : Step::kStay;
}

NoteCloseRule::Step NoteCloseRule::Resume(const NoteMenu* notebook) {
  if (!pending_) return Step::kStay;
  if (notebook != nullptr && notebook->IsScriptRunning()) return Step::kWait;
  // Cleared before the answer is read, so each started hook is answered once and the next close
  // request starts a new one. Without a notebook there is nobody to ask, and the page leaves.
  pending_ = false;
  return notebook == nullptr || notebook->GetScriptResult() != 0 ? Step::kLeave : Step::kStay;
}

// ---- Page ----

NotePage::NotePage(int32_t menuId, NoteMenu* notebook) : MenuBase(menuId), notebook_(notebook) {
  machine.user = this;
  machine.states[kNoteWait] = &StateWait;
  // The bottom level starts with no state, so the page does nothing until Open requests Setup.
  machine.stack[0] = Machine::Entry{kNoteNone, kNoteNone, 0};
}

bool NotePage::Open() {
  machine.ChangeState(kNoteSetup);
  return true;
}

bool NotePage::Close() {
  const Machine::Entry& bottom = machine.stack[0];
  // A second close must not restart an Out that is already requested or bring a finished page back
  // into it. The bottom level is read, not the top one, because a pushed Wait would hide the
  // page's own state.
  if (bottom.requested == kNoteOut || bottom.requested == kNoteFinished) return true;
  // Out reads the layout and the lists; before Setup built them there is nothing to play out.
  // Pushed levels go: a close while a hook is waited for leaves at once.
  machine.Reset(IsBuilt() ? kNoteOut : kNoteFinished);
  return true;
}

bool NotePage::IsFinished() { return machine.GetCurrentState() == kNoteFinished; }

bool NotePage::PushWait() { return machine.PushState(kNoteWait); }

void NotePage::RegisterPageLayout(const char* path, int32_t id) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // The id is taken only when the registration succeeded; otherwise layoutId keeps its former
  // value.
  if (ui != nullptr && ui->RegisterLayout(path, id)) layoutId = id;
}

bool NotePage::RunCloseRule(int32_t page, bool closeAsked) {
  NoteCloseRule::Step step = NoteCloseRule::Step::kStay;
  // A pending hook comes before a new request, so pressing cancel again while it is unanswered
  // does not start the hook a second time.
  if (closeRule.IsPending()) {
    // The Wait could not be pushed, or popped already: the hook's answer decides once it is there.
    step = closeRule.Resume(notebook_);
  } else if (closeAsked) {
    step = closeRule.Start(notebook_, page);
    if (step == NoteCloseRule::Step::kWait) PushWait();
  } else {
    return false;
  }
  // The change is requested on the level that is current now. That is why Wait only pops itself
  // and the answer is read here, once Main is running again.
  if (step == NoteCloseRule::Step::kLeave) machine.ChangeState(kNoteOut);
  // Wait and leave both stop Main's input for this frame. An answer of 0 gives false, so Main goes
  // on reading input in the same frame in which the hook refused the close.
  return step != NoteCloseRule::Step::kStay;
}

void NotePage::StateWait(NotePage* page, float) { StepNoteWait(page->machine, page->notebook_); }

// ---- Looks ----

NoteTabItem::~NoteTabItem() { ui::DeleteItem(item); }

// Focus and unfocus must alternate. A root at y 100 goes to 94 on focus and back to 100 on
// unfocus, but two focuses in a row would leave it at 88.
void NoteTabItem::OnFocus() { ApplyTabLook(item, kTabFocusedRect, kTabFocusedText, -kTabTextRise, -kTabRootRise); }

void NoteTabItem::OnUnfocus() {
  ApplyTabLook(item, kTabUnfocusedRect, kTabUnfocusedText, kTabTextRise, kTabRootRise);
}

NoteListRow::~NoteListRow() { ui::DeleteItem(item); }

// Both values are absolute, so unlike the tab look this one can be applied repeatedly without
// drifting.
void SetRowSpriteLook(vrx::ui::Item* row, float y, float width) {
  vrx::ui::Item* sprite = DirectChild(row, "sprite");
  if (sprite == nullptr || sprite->GetTypeHash() != vrx::ui::kSpriteTypeHash) return;
  vmath::Vector4& rect = static_cast<vrx::ui::Sprite*>(sprite)->textureRect;
  rect.y = y;
  rect.z = width;
}

void NoteListRow::OnFocus() { SetRowSpriteLook(item, kRowFocusedY, kRowFocusedWidth); }

void NoteListRow::OnUnfocus() { SetRowSpriteLook(item, kRowUnfocusedY, kRowUnfocusedWidth); }

// ---- Pictures ----

NoteImageLoader::~NoteImageLoader() { Release(); }

void NoteImageLoader::Release() {
  if (request_ == nullptr) return;
  if (ASyncLoader* loader = ASyncLoader::GetInstance()) loader->ReleaseRequest(request_);
  // The pointer is dropped even when the loader is already gone, so that a later Release or Poll
  // does not touch the old request.
  request_ = nullptr;
}

bool NoteImageLoader::Request(vrx::ui::Sprite* sprite, const char* name) {
  // The old request goes before any check of the new name, so a refused or empty name also ends
  // the picture shown until now, and a following Poll returns true at once.
  Release();
  if (name == nullptr) name = "";
  name_ = name;
  if (sprite != nullptr) {
    sprite->ClearTexture();
    sprite->alpha.Set(0.0f);
  }
  // A name cut to fit would load another file.
  if (std::strlen(name) >= kMaxPictureName) {
    VRX_LOG(3, kMessagePictureNameTooLong, name);
    return false;
  }
  // No name: no picture (and no load of a file named by its extension alone).
  if (name[0] == '\0' || !vrx::CheckDataPath(name)) return false;
  ASyncLoader* loader = ASyncLoader::GetInstance();
  request_ = loader != nullptr ? loader->LoadTexture(name_.CStr(), kGroupMask) : nullptr;
  return request_ != nullptr;
}

bool NoteImageLoader::Poll(vrx::ui::Sprite* sprite, float fadeTime, bool fit) {
  if (request_ == nullptr) return true;
  // The texture is read only after the finished flag is set; until then the loader may still be
  // working on the request.
  if (request_->finished.load() == 0) return false;
  if (sprite != nullptr) {
    if (request_->texture != nullptr) {
      // Callers should stop polling at the first true. The request stays held, so a further call
      // would come through here again and restart the fade.
      sprite->SetTexture(request_->texture, !fit);
      const vrx::TextureDesc& desc = request_->texture->GetDesc();
      if (fit && desc.width != 0 && desc.height != 0) {
        // The texel scale is the drawn size divided by the texture size: a sprite 400 wide showing
        // an 800 wide texture gets 0.5. When the size comes from the rectangle, the width is first
        // multiplied by the texture scale, so 200 at scale 2 also counts as 400. Textures with a
        // zero side are left out because of the division.
        const bool scaled = (sprite->spriteFlags & vrx::ui::kSpriteFlagSizeFromRect) != 0;
        const float w = sprite->width * (scaled ? sprite->textureScale.current.x : 1.0f);
        const float h = sprite->height * (scaled ? sprite->textureScale.current.y : 1.0f);
        sprite->effectiveTexelScale =
            vrx::Vector2{w / static_cast<float>(desc.width), h / static_cast<float>(desc.height)};
      }
      sprite->alpha.Start(1.0f, fadeTime, vrx::kEasingLinear);
    } else {
      sprite->ClearTexture();
    }
  }
  // The request stays held while the sprite shows its texture; a later request lets it go.
  return true;
}

// ---- Layout operations ----

void MoveCursorItem(const ui::ListMenuBase& list, vrx::ui::Item* cursor, float offset) {
  if (cursor == nullptr) return;
  // The whole translation is replaced, so any x or z the layout gave the cursor item is lost and
  // only y follows the list.
  cursor->StartTranslation(vmath::Vector3(0.0f, list.GetCursorOffsetY() + offset, 0.0f), kCursorItemTime,
                           kCursorItemEasing);
}

NoteListControls BindNoteListControls(vrx::ui::Item* listRoot) {
  NoteListControls controls;
  auto motion = [](vrx::ui::Item* item, int32_t mode) {
    if (item != nullptr) item->AddPlugin(new ui::plugin::CursorMotion(mode));
  };
  // The finds are chained without checks because a null parent gives a null child, and `motion`
  // ignores null items.
  controls.cursor = DirectChild(listRoot, "cursor");
  motion(DirectChild(controls.cursor, "sprite"), 0);
  controls.scrollArrow = DirectChild(listRoot, "scroll_arrow");
  motion(DirectChild(controls.scrollArrow, "arrow"), 2);
  controls.tabRoot = DirectChild(listRoot, "tab_root");
  controls.buttonLeft = DirectChild(controls.tabRoot, "button_l");
  controls.buttonRight = DirectChild(controls.tabRoot, "button_r");
  for (vrx::ui::Item* button : {controls.buttonLeft, controls.buttonRight}) {
    if (button == nullptr) continue;
    motion(button, button == controls.buttonLeft ? 5 : 6);
    button->AddPlugin(new ui::plugin::BlinkColor(1, false));
  }
  return controls;
}

// ---- Category strips ----

ui::TabControll* SetupNoteTabs(ui::ListMenuBase& list, vrx::ui::Item* tabRoot) {
  ui::TabControll* strip = list.SetupTabControll(tabRoot, kNoteTabPitch);
  if (strip == nullptr) return nullptr;
  strip->Clear();
  strip->currentTab = 0;
  strip->tabFlags &= ~ui::TabControll::kTabShoulder;
  strip->tabFlags |= ui::TabControll::kTabClick;
  return strip;
}

void PlaceNoteTabs(ui::TabControll& strip, int32_t current, vrx::ui::Item* tabRoot, vrx::ui::Item* left,
                   vrx::ui::Item* right, bool inputEnabled) {
  const auto n = static_cast<int32_t>(strip.tabs.GetCount());
  // Without tabs the clamp would get an upper bound of -1 and the index below would be out of
  // range, so an empty strip only has its buttons hidden and handed over.
  if (n >= 1) {
    strip.currentTab = std::clamp(current, 0, n - 1);
    strip.tabs[static_cast<uint64_t>(strip.currentTab)]->OnFocus();
    SetNoteShown(left, true);
    SetNoteShown(right, true);
    // The strip grows to the left. With three tabs the root moves 314 to the left, and the right
    // button, a child of the root, moves 314 to the right and so keeps its place on screen. Both
    // moves are relative, so this runs once for each freshly built layout.
    MoveX(tabRoot, -static_cast<float>(n - 1) * kNoteTabStep);
    MoveX(right, static_cast<float>(n - 1) * kNoteTabStep);
  }
  if (n < 2) {
    SetNoteShown(left, false);
    SetNoteShown(right, false);
  }
  strip.prevButtonItem = left;
  strip.nextButtonItem = right;
  strip.SetInputEnable(inputEnabled);
}

void RestoreNoteTabShoulder(ui::ListMenuBase& list) {
  if (list.tabControll != nullptr && (ui::ReadPadCode(kPadNextTab) & ui::kKeyHeld) == 0) {
    list.tabControll->tabFlags |= ui::TabControll::kTabShoulder;
  }
}

void PlayPageTurn(vrx::ui::Layout* layout, bool back) {
  if (layout == nullptr) return;
  char name[24] = {};
  // The choice leaves the loop through `name`: a break keeps the name of the idle or absent clip,
  // and when all six are playing it still holds "page_anime5", which is then started over.
  for (int32_t i = 0; i < kPageTurnClips; ++i) {
    PageTurnName(i, name);
    const vrx::ui::AnimationClipPlayer* player = FindClipPlayer(*layout, name);
    // A clip the layout lacks ends the search: the operations below only log it.
    if (player == nullptr || (player->flags & vrx::ui::kClipPlaying) == 0) break;
  }
  if (!back) {
    layout->PlayAnimationClip(name);
    layout->SetAnimationClipTime(name, kPageTurnSkip);
    return;
  }
  // A backward turn starts near the end: for a clip of 1 s it starts at 0.75 s and runs down to 0,
  // mirroring the forward turn that skips its first 0.25 s.
  const float length = vrx::ui::GetAnimationClipLength(*layout, name);
  layout->PlayAnimationClipReverse(name);
  layout->SetAnimationClipTime(name, length - kPageTurnSkip);
}

void SnapPageTurns(vrx::ui::Layout* layout) {
  if (layout == nullptr) return;
  char name[24] = {};
  for (int32_t i = 0; i < kPageTurnClips; ++i) {
    PageTurnName(i, name);
    // An absent clip is passed over here and does not end the loop, so the remaining clips are
    // still snapped.
    if (FindClipPlayer(*layout, name) == nullptr) continue;
    // A backward turn leaves the clip at a negative speed, so the speed is put back first. The
    // time is set last, after the stop, so that the clip rests on its final frame.
    layout->SetAnimationClipSpeed(name, 1.0f);
    layout->StopAnimationClip(name);
    layout->SetAnimationClipTime(name, vrx::ui::GetAnimationClipLength(*layout, name));
  }
}

vrx::ui::Item* CloneNoteItem(const vrx::ui::Item* source, vrx::ui::Item* parent, const vmath::Vector3& position) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Item* copy = ui != nullptr && source != nullptr ? ui->CloneItem(source, true) : nullptr;
  if (copy == nullptr) return nullptr;
  copy->translation.Set(position);
  // With a null parent the copy stays outside any tree and the caller has to place it, as
  // BuildNoteTabs does by handing it to a tab.
  if (parent != nullptr) parent->AddChild(copy, nullptr);
  return copy;
}

vmath::Vector3 NoteTranslation(const vrx::ui::Item* item) {
  return item != nullptr ? item->translation.current : vmath::Vector3(0.0f, 0.0f, 0.0f);
}

void AddRuledLines(vrx::ui::Item* container, int32_t count, float step) {
  vrx::ui::Item* line = DirectChild(container, kRuledLineTemplate);
  if (line == nullptr) return;
  // The template stays as the first line and the copies follow it: at y 100 with a step of 40 and
  // a count of 3 they stand at 140, 180 and 220, four lines in all. A count of 0 or less adds
  // none.
  const vmath::Vector3 origin = line->translation.current;
  for (int32_t i = 1; i <= count; ++i) {
    CloneNoteItem(line, container, vmath::Vector3(origin.x, origin.y + static_cast<float>(i) * step, origin.z));
  }
}

}  // namespace tenvo::notemenu
