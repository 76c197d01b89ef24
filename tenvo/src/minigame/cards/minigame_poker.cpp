/*
 * Sets up a poker game from its two script words, dealer and stake: it picks the engine, shuffles
 * the already filled deck and looks the dealer up on the field.
 */
#include "minigame/cards/minigame_poker.h"

#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "fieldmap/manager/fieldmap_manager.h"

namespace tenvo::minigame {

Poker::Poker(const vrx::Array<uint32_t>& words, std::mt19937* givenEngine)
    : engine(givenEngine != nullptr ? givenEngine : &CardEngine()) {
  if (words.GetCount() < 2) {
    VRX_LOG(2, "minigame: poker was started with %u of its two words; dealer 0xFFFF and stake item 0 stand in",
            static_cast<unsigned>(words.GetCount()));
  }
  // The mask keeps 16 bits, so a script value of -1 becomes 0xFFFF, which is kNoDealer and skips
  // the lookup.
  if (words.GetCount() >= 1) dealerChrId = static_cast<uint32_t>(vrx::script::Value(words[0]).AsInt()) & 0xFFFF;
  if (words.GetCount() >= 2) stakeItem = static_cast<uint32_t>(vrx::script::Value(words[1]).AsInt());
  ShuffleDeck(deck, *engine);
  if (dealerChrId != kNoDealer) {
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
      dealer = field->FindChara(static_cast<int32_t>(dealerChrId));
    }
  }
}

}  // namespace tenvo::minigame
