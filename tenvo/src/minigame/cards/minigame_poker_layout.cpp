// The poker table's layout items: the binding table of the game's set-up and the hold markers.
#include <cstdio>

#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "minigame/cards/minigame_poker.h"

namespace tenvo::minigame {
namespace {

// How deep each item is looked for below the root's children.
constexpr int32_t kDepthDirect = 0;
constexpr int32_t kDepthChild = 1;
constexpr int32_t kDepthGrandchild = 2;
constexpr uint32_t kButtonCount = 4;

// Among the root's children, each searched itself and down to `depth` below it.
vrx::ui::Item* FindBound(vrx::ui::Item* root, const char* name, int32_t depth, bool* complete) {
  // A null root counts as not found, which BindLayout uses to report an item it has looked up by
  // other means. The flag is only ever cleared, so one miss survives later successes.
  vrx::ui::Item* item = nullptr;
  if (root != nullptr) {
    // Find counts from the root and the given depth from its children, hence the extra level; the
    // whole-tree value must pass through unchanged.
    const int32_t below = depth >= vrx::ui::kFindWholeTree ? depth : depth + 1;
    item = root->Find(name, below, false);
  }
  if (item == nullptr) {
    VRX_LOG(3, "minigame: the layout has no item \"%s\"", name);
    *complete = false;
  }
  return item;
}

template <typename T>
T* FindBoundAs(vrx::ui::Item* root, const char* name, int32_t depth, bool* complete) {
  vrx::ui::Item* item = FindBound(root, name, depth, complete);
  // A missing item casts to null and was already reported by FindBound, so only a wrong type is
  // logged here.
  T* typed = dynamic_cast<T*>(item);
  if (item != nullptr && typed == nullptr) {
    VRX_LOG(3, "minigame: the layout's item \"%s\" is a %s", name, item->GetTypeName());
    *complete = false;
  }
  return typed;
}

}  // namespace

// Carries on after a miss, leaving that pointer null, so one run logs the items it can't find.
// Returns false if something was missing or had the wrong type.
bool Poker::BindLayout(vrx::ui::Layout* bound) {
  layout = bound;
  vrx::ui::Item* root = bound != nullptr ? bound->root : nullptr;
  bool complete = true;
  vrx::ui::Item* face = FindBound(root, "dealer", kDepthDirect, &complete);
  // Searched under the dealer item, not the root, so a "frame" elsewhere can't be taken for it. If
  // the dealer itself is missing, only that is reported.
  dealerFrame = face != nullptr ? face->Find("frame", 1, false) : nullptr;
  if (face != nullptr && dealerFrame == nullptr) FindBound(nullptr, "frame", kDepthDirect, &complete);
  dealerName = FindBoundAs<vrx::ui::Text>(root, "dealer_name", kDepthGrandchild, &complete);
  counters.Bind(root);
  // Bind takes no flag, so its pointers are checked by hand.
  complete = complete && counters.items[0] != nullptr && counters.items[1] != nullptr &&
             counters.items[2] != nullptr && counters.noNewPrize != nullptr;
  help = FindBoundAs<vrx::ui::Text>(root, "help", kDepthDirect, &complete);
  selectCard = FindBound(root, "select_card", kDepthChild, &complete);
  selectItem = FindBound(root, "select_item", kDepthDirect, &complete);
  char name[32];
  for (uint32_t k = 0; k < kButtonCount; ++k) {
    std::snprintf(name, sizeof(name), "select_%u", static_cast<unsigned>(k));
    // The cast makes a button that isn't a sprite null as well, and the next line reports it as
    // missing.
    buttons[k] = selectItem != nullptr ? dynamic_cast<vrx::ui::Sprite*>(selectItem->Find(name, 1, false)) : nullptr;
    if (selectItem != nullptr && buttons[k] == nullptr) FindBound(nullptr, name, kDepthDirect, &complete);
  }
  playerHand = FindBoundAs<vrx::ui::Sprite>(root, "player_hand", kDepthChild, &complete);
  playerResult = FindBoundAs<vrx::ui::Sprite>(root, "player_result", kDepthChild, &complete);
  dealerHand = FindBoundAs<vrx::ui::Sprite>(root, "dealer_hand", kDepthChild, &complete);
  dealerResult = FindBoundAs<vrx::ui::Sprite>(root, "dealer_result", kDepthChild, &complete);
  // The layout numbers its cards from zero within each group, while the slots run on through
  // player, dealer and field: slot 7 is "card_dealer1".
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    if (i < kDealerFirst) {
      std::snprintf(name, sizeof(name), "card_player%u", static_cast<unsigned>(i));
    } else if (i < kFieldFirst) {
      std::snprintf(name, sizeof(name), "card_dealer%u", static_cast<unsigned>(i - kDealerFirst));
    } else {
      std::snprintf(name, sizeof(name), "card_field%u", static_cast<unsigned>(i - kFieldFirst));
    }
    slots[i].sprite = FindBoundAs<vrx::ui::Sprite>(root, name, kDepthChild, &complete);
  }
  for (uint32_t i = 0; i < kStarCount; ++i) {
    std::snprintf(name, sizeof(name), "star%u", static_cast<unsigned>(i));
    stars[i] = FindBoundAs<vrx::ui::Sprite>(root, name, vrx::ui::kFindWholeTree, &complete);
  }
  roundNumber = FindBound(root, "round_num", vrx::ui::kFindWholeTree, &complete);

  // The hold markers: copies of the template's own kind, their materials refreshed.
  const vrx::ui::Item* hold = FindBound(root, "hold", vrx::ui::kFindWholeTree, &complete);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  for (vrx::ui::Item*& marker : holdMarkers) {
    // Null when the template or the manager is absent; the fades and waits on the markers have to
    // cope with that.
    marker = hold != nullptr && ui != nullptr ? ui->CreateItem(hold->GetTypeHash(), hold) : nullptr;
    if (marker == nullptr) continue;
    vrx::ui::Item::UpdateMaterialRecursive(marker);
    // A copy can take over the template's hidden state, so it is unhidden and made transparent
    // instead; raising alpha is then enough to show it.
    marker->SetHidden(false);
    marker->alpha.Set(0.0f);
    // The root can't be null here, since a marker exists only if the template was found beneath
    // it.
    root->AddChild(marker, nullptr);
  }
  return complete;
}

}  // namespace tenvo::minigame
