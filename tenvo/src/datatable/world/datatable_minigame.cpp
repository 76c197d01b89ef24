#include "datatable/world/datatable_minigame.h"

namespace tenvo::datatable {
namespace {

using vrx::datatable::FieldLayout;
using vrx::datatable::StringField;

constexpr vrx::datatable::SectionLayout kPokerSections[MinigamePokerTable::kSlotCount] = {
    Section("PokerMessage", sizeof(PokerMessage), kStringAt8),
    Section("PokerMedal", 0),
    Section("PokerHelp", sizeof(PokerHelp), kStringAt8),
    Section("PokerTrickLevel", 0),
};

constexpr vrx::datatable::SectionLayout kBlackJackSections[MinigameBlackJackTable::kSlotCount] = {
    Section("BlackJackMessage", sizeof(BlackJackMessage), kStringAt8),
    Section("BlackJackMedal", 0),
    Section("BlackJackHelp", sizeof(BlackJackHelp), kStringAt8),
    Section("BlackJackProb", 0),
};

constexpr FieldLayout kFishFields[] = {StringField(8), StringField(160)};
constexpr FieldLayout kFishingSpotFields[] = {StringField(0), StringField(8),
                                              vrx::datatable::ArrayField(24, 32, sizeof(uint16_t)),
                                              vrx::datatable::ArrayField(40, 48, sizeof(uint16_t))};
constexpr vrx::datatable::SectionLayout kFishingSections[MinigameFishingTable::kSlotCount] = {
    Section("FishInfo", sizeof(FishInfo), kFishFields),
    Section("FishingConstant", 0),
    Section("FishingBaitInfo", 0),
    Section("FishingCastInfo", 0),
    Section("FishingSpot", sizeof(FishingSpot), kFishingSpotFields),
};

}  // namespace

MinigamePokerTable::MinigamePokerTable(void* image, uint64_t size)
    : SectionedTable(image, size, kPokerSections, kSlotCount) {}

MinigameBlackJackTable::MinigameBlackJackTable(void* image, uint64_t size)
    : SectionedTable(image, size, kBlackJackSections, kSlotCount) {}

MinigameFishingTable::MinigameFishingTable(void* image, uint64_t size)
    : SectionedTable(image, size, kFishingSections, kSlotCount) {}

}  // namespace tenvo::datatable
