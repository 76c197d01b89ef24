/*
 * Fills and animates list rows by finding named child items under a row's root and setting their
 * text, icon, colour or place. FillWearerRow and ReleaseFace form a pair: the first hands the
 * caller a reference to a face texture, the second gives it back to the resource cache. The rest
 * keeps no state, so the order of calls matters only where a helper works from an item's present
 * place, as ShiftX does.
 */
#include "campmenu/hub/campmenu_list_rows.h"

#include "core/math/vrx_tween.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "item/item_manager.h"
#include "platform/vectormath/vectormath.h"
#include "ui/list/ui_item_size.h"
#include "ui/list/ui_list_menu.h"
#include "ui/manager/ui_chara_resource_holder.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu::rows {
namespace {

constexpr int32_t kRowsArrowMotion = 2;
constexpr float kRowsCoverAlpha = 0.8f;

}  // namespace

void SetKeyHashText(vrx::ui::Item* item, uint32_t keyHash) {
  vrx::ui::Text* text = ui::AsText(item);
  if (text == nullptr) return;
  text->strKeyHash = keyHash;
  text->SetText(datatable::Manager::FindText(keyHash));
}

// The move is relative and adds up: two calls with -30 leave the item 60 to the left. Call it once
// on an item that stands at its layout place.
void ShiftX(vrx::ui::Item* item, float by) {
  if (item == nullptr) return;
  const vmath::Vector3 at = item->translation.current;
  item->translation.Set(vmath::Vector3(at.x + by, at.y, at.z));
}

void SlideX(vrx::ui::Item* item, float x, float seconds) {
  if (item == nullptr) return;
  // Taking y and z from the target means that a slide started during another glide still ends at
  // that glide's y and z, not at a point halfway.
  const vmath::Vector3 at = item->translation.target;
  item->StartTranslation(vmath::Vector3(x, at.y, at.z), seconds, vrx::kEasingQuadraticOut);
}

void SetSpecular(vrx::ui::Item* item, float value, float seconds) {
  if (item != nullptr) item->specular.Start(vmath::Vector3(value, value, value), seconds, vrx::kEasingLinear);
}

vrx::ui::Item* AddIconCover(vrx::ui::Item* itemIcon, uint32_t icon) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::Item* cover = ui != nullptr && itemIcon != nullptr ? ui->CloneItem(itemIcon, true) : nullptr;
  if (cover == nullptr) return nullptr;
  cover->name = "cover";
  itemIcon->AddChild(cover, nullptr);
  cover->SetHidden(true);
  ui::SetItemIcon(cover, icon);
  cover->color.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  // Specular takes channels from 0 to 1, so 168, 162 and 145 become about 0.66, 0.64 and 0.57.
  cover->specular.Set(vmath::Vector3(kGreyedText.r / 255.0f, kGreyedText.g / 255.0f, kGreyedText.b / 255.0f));
  cover->alpha.Set(kRowsCoverAlpha);
  // The cover is a child of the icon, so its own transform is applied on top of the icon's.
  // Identity values lay it exactly over the icon; with the icon at x 100, a cover also at x 100
  // would stand at 200.
  cover->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  cover->rotation.Set(vmath::Quat::Identity());
  cover->scale.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  return cover;
}

// A null root or a null item returns before `faceIcon` is written, so the caller must set that
// pointer to a known value beforehand.
vrx::Texture* FillWearerRow(vrx::ui::Item* root, const datatable::ItemTableData* item, int32_t chrId,
                            vrx::ui::Item** faceIcon) {
  if (root == nullptr) return nullptr;
  root->SetHidden(false);
  vrx::ui::Item* name = ui::FindChildItem(root, "name");
  if (item == nullptr) {
    ui::SetKeyText(name, "TXT_CAMP_BACK");
    ShiftX(name, kNameShift);
    return nullptr;
  }
  vrx::ui::Item* icon = ui::FindChildItem(root, "item_icon");
  const item::Manager* items = item::Manager::GetInstance();
  ui::SetItemIcon(icon, items != nullptr ? items->GetIconId(item) : 0);
  ui::ShowItem(icon, true);
  ui::SetItemText(name, item->name);
  ui::ShowItem(ui::FindChildItem(root, "equiped_icon"), true);
  vrx::ui::Item* faceItem = ui::FindChildItem(root, "face_icon");
  if (faceIcon != nullptr) *faceIcon = faceItem;
  vrx::Texture* face = ui::LoadCharaFaceTexture(chrId);
  vrx::ui::Sprite* sprite = ui::AsSprite(faceItem);
  // The texture is returned even when the row has no face sprite to show it, so the caller owes a
  // ReleaseFace for a non-null result either way.
  if (face != nullptr && sprite != nullptr) {
    sprite->SetTexture(face, true);
    ui::ShowItem(faceItem, true);
  }
  return face;
}

// The caller's pointer is cleared as well, so a second call does nothing. It is cleared even when
// the cache no longer exists.
void ReleaseFace(vrx::Texture*& face) {
  if (face == nullptr) return;
  if (vrx::ResourceCache* cache = vrx::ResourceCache::GetInstance()) cache->Release(face);
  face = nullptr;
}

void SetupScrollBar(ui::ListMenuBase& list, vrx::ui::Item* scrollBar, float minThumb) {
  if (scrollBar == nullptr) return;
  const vmath::Vector3 at = scrollBar->translation.current;
  list.SetupScrollBar(scrollBar, at.x, at.y, ui::GetItemHeight(ui::FindItemBelow(scrollBar, "bar")), minThumb);
}

void SetupScrollArrow(vrx::ui::Item* arrowRoot) {
  if (vrx::ui::Item* arrow = ui::FindItemBelow(arrowRoot, "arrow")) {
    // Each call adds another motion plugin to the arrow, so set up an arrow root once.
    arrow->AddPlugin(new ui::plugin::CursorMotion(kRowsArrowMotion));
  }
  ui::ShowItem(arrowRoot, false);
}

void Notify(const std::function<void()>& callback) {
  // Calling an empty std::function throws, so an unset callback is skipped.
  if (callback) callback();
}

}  // namespace tenvo::campmenu::rows
