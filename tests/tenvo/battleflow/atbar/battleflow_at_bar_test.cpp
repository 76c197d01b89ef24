// The AT bar's turn order: the preset order at the battle's opening and its turn ends, the turns
// the bar drops and gives at a refresh, the delay just behind the next turn, and the faces its
// icons and the HUD's plates drop for a skin change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battleflow/hud/battleflow_hud_plates.h"
#include "battleflow/hud/battleflow_hud_turn.h"
#include "battleflow/manager/battleflow_link.h"
#include "core/graphics/render_resource.h"
#include "core/resource/resource_cache.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "tenvo/battleflow/atbar/battleflow_at_bar_layout.h"
#include "tenvo/battleflow/battleflow_turn_fixture.h"
#include "tenvo/support/sample_content.h"

namespace battleflow_at_bar_test {
namespace {

using tenvo::battle::Chara;
using tenvo::battle::TurnATBar;

class AtBarTest : public battleflow_test::TurnFixture {
 protected:
  Chara* Taker(uint32_t chrId, uint32_t kind, float delay) { return MakeTurnTaker(chrId, kind, delay); }

  // The charas of the live icons in bar order.
  std::vector<Chara*> Order() const {
    std::vector<Chara*> charas;
    for (const TurnATBar::Icon* icon : bar_.order) {
      if (icon->removal == TurnATBar::kLive) charas.push_back(icon->chara);
    }
    return charas;
  }
};

TEST_F(AtBarTest, APresetOrderStartsItsCharasAtTensAndMovesOnAtEachTurnEnd) {
  Chara* first = Taker(5, kMonster, 3.0f);
  Chara* second = Taker(6, kParty, 1.0f);
  Chara* free = Taker(7, kParty, 4.0f);
  Taker(8, tenvo::chara::kCharaKindReserve, 2.0f);
  bar_.AddForcedOrder(6);
  bar_.AddForcedOrder(5);
  bar_.SetupForBattle();
  EXPECT_FLOAT_EQ(second->atDelay, 10.0f);
  EXPECT_FLOAT_EQ(first->atDelay, 20.0f);
  EXPECT_FLOAT_EQ(free->atDelay, 4.0f);
  // The benched reserve member holds no turn; the rest stand by delay.
  EXPECT_EQ(Order(), (std::vector<Chara*>{free, second, first}));
  EXPECT_EQ(bar_.stateMachine.GetRequestedState(), TurnATBar::kStateAppearing);

  // After the first turn end the second id leads: an idle action of its chara lands at 10.
  bar_.OnTurnEnd(second);
  bar_.MoveToIdleDelay(first);
  EXPECT_FLOAT_EQ(first->atDelay, 10.0f);
}

TEST_F(AtBarTest, ARefreshDropsTheFallenTheDepartedAndTheHeldAndAddsTheNewcomers) {
  Chara* fallen = Taker(1, kMonster, 1.0f);
  Chara* departed = Taker(2, kMonster, 2.0f);
  Chara* held = Taker(3, kMonster, 3.0f);
  Chara* stays = Taker(4, kParty, 4.0f);
  bar_.SetupForBattle();
  ASSERT_EQ(bar_.order.GetCount(), 4u);
  EXPECT_FALSE(bar_.Refresh());

  StatusOf(fallen).hp = 0;
  departed->actionFlags |= 0x2;
  tenvo::battle::ConditionEntry entry;
  entry.type = Chara::kConditionHeld;
  held->GetObject()->conditions.entries.Add(entry);
  Chara* newcomer = Taker(9, kMonster, 0.5f);
  EXPECT_TRUE(bar_.Refresh());
  bar_.Relayout(0.2f, tenvo::battle::TurnATBar::kRelayoutReorder, false);
  EXPECT_EQ(Order(), (std::vector<Chara*>{newcomer, stays}));
}

TEST_F(AtBarTest, TheDelayBehindTheNextTurnAimsBetweenTheNextTwo) {
  struct Case {
    float next;
    float after;
    float aim;
  };
  // The chara stands at 2; equal next turns count as one.
  const Case cases[] = {{10.0f, 13.0f, 11.0f}, {10.0f, 10.4f, 10.2f}, {10.0f, 10.0f, 11.0f}};
  for (const Case& c : cases) {
    battles_.RemoveAllCharas();
    Chara* chara = Taker(1, kParty, 2.0f);
    Taker(2, kMonster, c.next);
    Chara* last = Taker(3, kMonster, c.after);
    bar_.SetupForBattle();
    EXPECT_NEAR(chara->atDelay + bar_.GetDelayBehindNextTurn(chara), c.aim, 1e-5f) << c.next << " " << c.after;
    EXPECT_FLOAT_EQ(bar_.GetDelayBehindNextTurn(last), 0.0f);
  }
  Chara* outside = Taker(4, tenvo::chara::kCharaKindReserve, 0.0f);
  EXPECT_FLOAT_EQ(bar_.GetDelayBehindNextTurn(outside), 0.0f);
}

TEST_F(AtBarTest, SlotsLieOnTheArcAndCompressedOnesPileUpAtItsEnd) {
  constexpr float kDegree = 0.017453292f;
  struct Case {
    int32_t slot;
    bool compress;
    float degrees;
    bool showsNumber;
  };
  const Case cases[] = {
      {0, true, 0.0f, true},     {3, true, -6.0f, true},    {7, true, -14.0f, true},   {8, true, -14.2f, false},
      {9, true, -14.4f, false},  {10, true, -14.6f, false}, {11, true, -14.8f, false}, {12, true, -14.8f, false},
      {20, true, -14.8f, false}, {8, false, -16.0f, false}, {-1, true, 2.0f, true},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(TurnATBar::SlotAngle(c.slot, c.compress), c.degrees * kDegree, 1e-6f) << c.slot;
    TurnATBar::Icon icon;
    icon.Reset();
    icon.alpha.Set(1.0f);
    icon.highlight = 1.0f;
    icon.previewDelay = 42.6f;
    icon.SetSlot(c.slot, c.compress, 0.0f, 0);
    icon.Update(0.0f);
    EXPECT_EQ(icon.numberAlpha > 0.0f, c.showsNumber) << c.slot;
    EXPECT_EQ(icon.delayNumber, 42);
    // The open sub-information panel shows every number.
    hud_.subInfoOpen = true;
    icon.Update(0.0f);
    EXPECT_FLOAT_EQ(icon.numberAlpha, 1.0f) << c.slot;
    hud_.subInfoOpen = false;
  }
}

TEST_F(AtBarTest, InsertedTurnsStandBehindTheActorUnlessTheyMayPassAndMonstersLead) {
  Chara* acting = Taker(1, kParty, 0.0f);
  Chara* ally = Taker(2, kParty, 5.0f);
  Chara* monster = Taker(3, kMonster, 6.0f);
  Chara* other = Taker(4, kMonster, 7.0f);
  bar_.SetupForBattle();
  bar_.BeginTurn(acting);
  // A scripted insertion stays behind the actor's own turn.
  bar_.InsertTurn(ally, false);
  EXPECT_EQ(Order(), (std::vector<Chara*>{acting, ally, monster, other}));
  EXPECT_TRUE(bar_.inserted);
  EXPECT_FLOAT_EQ(ally->atDelay, 0.0f);
  // An inserted monster turn right behind an inserted party turn moves ahead of it.
  bar_.time = 1.0;
  bar_.InsertTurn(monster, false);
  EXPECT_EQ(Order(), (std::vector<Chara*>{acting, monster, ally, other}));

  // With `allowPass` the inserted turn comes before the actor's.
  battles_.RemoveAllCharas();
  acting = Taker(1, kParty, 0.0f);
  ally = Taker(2, kParty, 5.0f);
  other = Taker(4, kParty, 7.0f);
  bar_.SetupForBattle();
  bar_.BeginTurn(acting);
  bar_.InsertTurn(ally, true);
  bar_.time = 2.0;
  bar_.InsertTurn(other, true);
  // Two inserted party turns keep the order they came in.
  EXPECT_EQ(Order(), (std::vector<Chara*>{ally, other, acting}));
}

TEST_F(AtBarTest, GhostsPreviewTheActorsDelayAndGoWhenTheyDoNotComeTrue) {
  LoadSkills({{500}});
  Chara* acting = Taker(1, kParty, 0.0f);
  Chara* other = Taker(2, kMonster, 5.0f);
  bar_.AddForcedOrder(9);
  bar_.AddForcedOrder(1);
  bar_.SetupForBattle();
  bar_.OnTurnEnd(nullptr);
  bar_.BeginTurn(acting);
  bar_.PreviewDelay(Row(500));
  // The actor's ghost lands where the preset order puts it, behind the other turn.
  const TurnATBar::Icon* ghost = bar_.FindIcon(acting, TurnATBar::kFindGhost);
  ASSERT_NE(ghost, nullptr);
  EXPECT_FLOAT_EQ(ghost->previewDelay, 10.0f);
  EXPECT_EQ(bar_.FindIcon(other, TurnATBar::kFindGhost), nullptr);
  EXPECT_EQ(Order(), (std::vector<Chara*>{acting, other, acting}));

  // The actor's delay changed by its turn end: the real icon turns off the front, the ghost
  // stays. The other's real icon stays, having no ghost.
  acting->atDelay = 10.0f;
  bar_.OnTurnEnd(acting);
  EXPECT_EQ(Order(), (std::vector<Chara*>{other, acting}));
  EXPECT_EQ(bar_.FindIcon(acting, TurnATBar::kFindReal), nullptr);
}

TEST_F(AtBarTest, WhileATurnRunsThePreviewFollowsTheTargetsOfACommandedChara) {
  LoadSkills({{500}});
  for (const bool commanded : {true, false}) {
    battles_.RemoveAllCharas();
    Chara* acting = Taker(1, kParty, 0.0f);
    Chara* other = Taker(2, kMonster, 5.0f);
    acting->controlFlags = commanded ? 0u : 0x80u;
    bar_.fixedOrder.Clear();
    bar_.AddForcedOrder(1);
    bar_.SetupForBattle();
    bar_.BeginTurn(acting);
    bar_.PreviewDelay(Row(500));
    TurnATBar::Icon* ghost = bar_.FindIcon(acting, TurnATBar::kFindGhost);
    ASSERT_NE(ghost, nullptr);
    const float previewed = ghost->previewDelay;
    bar_.Update(0.0f);
    ghost->previewDelay = 99.0f;
    bar_.Update(0.0f);
    EXPECT_FLOAT_EQ(ghost->previewDelay, 99.0f) << "an unchanged target list keeps the preview";
    acting->targets.Add(tenvo::battle::TargetEntry{other, 0, 0});
    bar_.Update(0.0f);
    EXPECT_FLOAT_EQ(ghost->previewDelay, commanded ? previewed : 99.0f) << commanded;
  }
}

TEST_F(AtBarTest, LeavingIconsFadeOutAndReturnToThePool) {
  Chara* acting = Taker(1, kParty, 0.0f);
  Chara* other = Taker(2, kMonster, 5.0f);
  bar_.SetupForBattle();
  bar_.Update(0.0f);
  bar_.BeginTurn(acting);
  acting->atDelay = 12.0f;
  bar_.OnTurnEnd(acting);
  // The acted turn turns off the front and fades; once it is gone the pool has it back.
  ASSERT_EQ(bar_.order.GetCount(), 2u);
  bar_.Update(0.1f);
  EXPECT_EQ(bar_.order.GetCount(), 2u);
  bar_.Update(0.2f);
  EXPECT_EQ(Order(), (std::vector<Chara*>{other}));
  EXPECT_TRUE(bar_.Refresh());
  EXPECT_EQ(bar_.order.GetCount(), 2u);
  EXPECT_EQ(bar_.stateMachine.GetCurrentState(), TurnATBar::kStateIdle);
}

TEST_F(AtBarTest, TheDelayBehindTheNextTurnSkipsGhostsAndIsZeroWithoutARealTurn) {
  Chara* chara = Taker(1, kParty, 2.0f);
  Taker(2, kMonster, 10.0f);
  bar_.SetupForBattle();
  TurnATBar::Icon* ghost = bar_.NewIcon(chara);
  ghost->previewDelay = 4.0f;
  bar_.Relayout(0.0f, TurnATBar::kRelayoutReorder, false);
  EXPECT_NEAR(bar_.GetDelayBehindNextTurn(chara), 11.0f - 2.0f, 1e-5f);
}

TEST_F(AtBarTest, AFullPoolGivesNoIconAndAnInsertionOnlyMarksTheBar) {
  std::vector<Chara*> charas;
  for (uint32_t i = 0; i < 70; ++i) charas.push_back(Taker(100 + i, kMonster, static_cast<float>(i)));
  bar_.SetupForBattle();
  // 145 charas' worth of turns: the pool of 144 runs dry without overflowing.
  for (uint32_t i = 0; i < 75; ++i) bar_.NewIcon(charas[i % charas.size()]);
  EXPECT_EQ(bar_.order.GetCount(), TurnATBar::kMaxIcons);
  EXPECT_EQ(bar_.NewIcon(charas[0]), nullptr);
  bar_.inserted = false;
  bar_.InsertTurn(charas[5], false);
  EXPECT_TRUE(bar_.inserted);
  EXPECT_EQ(bar_.order.GetCount(), TurnATBar::kMaxIcons);
}

TEST_F(AtBarTest, APreviewGivesTheTargetsWhoseTurnMovesAGhostAndMovesTheirBonusesToIt) {
  tenvo::battle::InstallFlowLink(&tenvo::battle::GetFlowLink());
  LoadTable(tenvo::datatable::kHolderBattleSys, "ATBonusParam", 40, {table_test::Row().U8(0, 3).U8(16, 5)});
  struct Case {
    uint16_t effect;
    bool ghost;
  };
  // The bar keeps the previewed skill until the charas go.
  tenvo::datatable::SkillParam skill{};
  // Without a delay effect the target keeps its delay; a zero delay makes it next.
  for (const Case& c : {Case{0, false}, Case{46, true}}) {
    SCOPED_TRACE(c.effect);
    battles_.RemoveAllCharas();
    Chara* acting = Taker(1, kParty, 0.0f);
    Chara* target = Taker(2, kMonster, 5.0f);
    bar_.SetupForBattle();
    bar_.bonus->GiveBonus(target, bar_.FindIcon(target, TurnATBar::kFindFirst), 3, 0);
    bar_.BeginTurn(acting);
    acting->targets.Add(tenvo::battle::TargetEntry{target, 0, 0});
    skill = tenvo::datatable::SkillParam{};
    skill.id = 900;
    skill.kind = 2;
    skill.effects[0].id = c.effect;
    skill.effects[0].a = 100;
    bar_.PreviewDelay(&skill);
    const TurnATBar::Icon* ghost = bar_.FindIcon(target, TurnATBar::kFindGhost);
    EXPECT_EQ(ghost != nullptr, c.ghost);
    if (ghost == nullptr) continue;
    EXPECT_GT(ghost->previewDelay, 0.0f);
    EXPECT_LT(ghost->previewDelay, 0.001f);
    for (const tenvo::battle::TurnATBonus::BonusIcon& bonus : bar_.bonus->icons) {
      if (bonus.kind != 0) {
        EXPECT_EQ(bonus.barIcon, ghost);
      }
    }
  }
  tenvo::battle::InstallFlowLink(nullptr);
}

TEST_F(AtBarTest, TheTargetsOfAPreviewedSkillAreTintedByTheirSide) {
  struct Case {
    uint32_t letters;
    uint32_t kind;
    float red;
    float blue;
  };
  const Case cases[] = {{0x200, kMonster, 127.0f / 255.0f, 0.0f},
                        {0x200, kParty, 127.0f / 255.0f, 0.0f},
                        {0x100, kParty, 0.0f, 85.0f / 255.0f},
                        {0x400, kMonster, 127.0f / 255.0f, 0.0f}};
  tenvo::datatable::SkillParam skill{};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letters << " " << c.kind);
    battles_.RemoveAllCharas();
    Chara* acting = Taker(1, kParty, 0.0f);
    Chara* target = Taker(2, c.kind, 5.0f);
    acting->controlFlags = 0x80;
    bar_.SetupForBattle();
    bar_.BeginTurn(acting);
    acting->targets.Add(tenvo::battle::TargetEntry{target, 0, 0});
    skill.letters = c.letters;
    bar_.PreviewDelay(&skill);
    bar_.Update(0.0f);
    const TurnATBar::Icon* icon = bar_.FindIcon(target, TurnATBar::kFindFirst);
    ASSERT_NE(icon, nullptr);
    EXPECT_FLOAT_EQ(icon->tint.x, c.red);
    EXPECT_FLOAT_EQ(icon->tint.z, c.blue);
    EXPECT_FLOAT_EQ(bar_.FindIcon(acting, TurnATBar::kFindFirst)->tint.x, 0.0f);
  }
}

TEST_F(AtBarTest, AnInsertedTurnShakesWhenItLands) {
  Chara* acting = Taker(1, kParty, 0.0f);
  Chara* ally = Taker(2, kParty, 5.0f);
  bar_.SetupForBattle();
  bar_.BeginTurn(acting);
  bar_.InsertTurn(ally, false);
  TurnATBar::Icon* inserted = bar_.FindIcon(ally, TurnATBar::kFindLast);
  TurnATBar::Icon* plain = bar_.FindIcon(acting, TurnATBar::kFindFirst);
  ASSERT_TRUE(inserted->isInserted);
  bool shook = false;
  for (int32_t frame = 0; frame < 30 && !inserted->slide.IsFinished(); ++frame) {
    EXPECT_FALSE(inserted->shake.IsActive());
    bar_.Update(1.0f / 60.0f);
    shook = inserted->shake.IsActive();
  }
  EXPECT_TRUE(shook);
  EXPECT_FALSE(plain->shake.IsActive());
  for (int32_t frame = 0; frame < 30; ++frame) bar_.Update(1.0f / 60.0f);
  EXPECT_FALSE(inserted->shake.IsActive());
}

TEST_F(AtBarTest, APreviewedTurnThatDidNotComeTrueGoesAtTheTurnEnd) {
  tenvo::datatable::SkillParam skill{};
  skill.id = 900;
  skill.kind = 2;
  skill.effects[0].id = 46;
  skill.effects[0].a = 100;
  // The target's delay moved by the turn end: its ghost stays and its old turn goes; else the
  // ghost goes and the old turn stays.
  for (const bool moved : {true, false}) {
    SCOPED_TRACE(moved);
    battles_.RemoveAllCharas();
    Chara* acting = Taker(1, kParty, 0.0f);
    Chara* target = Taker(2, kMonster, 5.0f);
    bar_.SetupForBattle();
    bar_.BeginTurn(acting);
    acting->targets.Add(tenvo::battle::TargetEntry{target, 0, 0});
    bar_.PreviewDelay(&skill);
    const TurnATBar::Icon* ghost = bar_.FindIcon(target, TurnATBar::kFindGhost);
    const TurnATBar::Icon* real = bar_.FindIcon(target, TurnATBar::kFindReal);
    ASSERT_NE(ghost, nullptr);
    ASSERT_NE(real, nullptr);
    if (moved) target->atDelay = 0.0f;
    acting->atDelay = 8.0f;
    bar_.OnTurnEnd(acting);
    EXPECT_EQ(ghost->removal == TurnATBar::kLive, moved);
    EXPECT_EQ(real->removal == TurnATBar::kLive, !moved);
  }
}

TEST_F(AtBarTest, AnIconShowsItsCharasPortraitAndHoldsItWhileItDoes) {
  WriteTexture("at_face_a", 8, 8);
  WriteTexture("at_face_b", 8, 8);
  vrx::Texture* first = cache_->LoadTexture("at_face_a", 0);
  vrx::Texture* second = cache_->LoadTexture("at_face_b", 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  auto refs = [](const vrx::Texture* texture) { return texture->info->refCount.load(); };
  vrx::ui::Manager ui;
  vrx::ui::Manager::SetInstance(&ui);
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("layout/btl_hud.lay", battleflow_test::AtBarLayout(true), {}, &error)) << error;
  ASSERT_TRUE(ui.RegisterLayout("layout/btl_hud.lay", battleflow_test::kHudLayoutId));
  vrx::ui::Layout* layout = ui.CreateLayout(battleflow_test::kHudLayoutId, 1, true);
  ASSERT_NE(layout, nullptr);
  {
    TurnATBar bar(layout);
    battles_.atBar = &bar;
    Chara* chara = Taker(1, kParty, 1.0f);
    Chara* faceless = Taker(2, kMonster, 2.0f);
    chara->actor->portraitImages[0] = first;
    bar.SetupForBattle();
    TurnATBar::Icon* icon = bar.FindIcon(chara, TurnATBar::kFindFirst);
    ASSERT_NE(icon, nullptr);
    auto shown = [&icon] { return static_cast<vrx::ui::Sprite*>(icon->face)->texture; };
    EXPECT_EQ(icon->faceTexture, first);
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(refs(first), 2);
    EXPECT_EQ(bar.FindIcon(faceless, TurnATBar::kFindFirst)->faceTexture, nullptr);

    // The HUD gives the portrait back, then a changed skin brings another.
    hud_.RefreshPortrait(chara, true);
    EXPECT_EQ(icon->faceTexture, nullptr);
    EXPECT_NE(shown(), first);
    EXPECT_EQ(refs(first), 1);
    chara->actor->portraitImages[0] = second;
    hud_.RefreshPortrait(chara, false);
    EXPECT_EQ(shown(), second);
    EXPECT_EQ(refs(second), 2);
    hud_.RefreshPortrait(chara, false);
    EXPECT_EQ(refs(second), 2);

    // An icon that leaves keeps its face while it fades; back in the pool it holds none.
    hud_.ForgetChara(chara);
    EXPECT_EQ(refs(second), 1);
    chara->actor->portraitImages[0] = second;
    bar.NewIcon(chara);
    EXPECT_EQ(refs(second), 2);
    battles_.atBar = &bar_;
    chara->actor->portraitImages[0] = nullptr;
  }
  // The bar gives back what its icons held.
  EXPECT_EQ(refs(second), 1);
  ui.ReleaseLayout(layout);
  ui.UnregisterLayout(battleflow_test::kHudLayoutId);
  vrx::ui::Manager::SetInstance(nullptr);
  cache_->Release(first);
  cache_->Release(second);
}

// The charas the HUD's plates look up in the face refresh test.
tenvo::chara::Actor* gPlateActors[2] = {};

// A skin change drops a chara's face before it: after the HUD's next frame neither its plate nor
// its AT icon shows one, while another chara keeps its face on both.
TEST_F(AtBarTest, AClearingFaceRefreshLeavesThePlateAndTheIconOfItsCharaFacelessAfterTheNextFrame) {
  WriteTexture("at_face_a", 8, 8);
  vrx::Texture* portrait = cache_->LoadTexture("at_face_a", 0);
  ASSERT_NE(portrait, nullptr);
  vrx::ui::Manager ui;
  vrx::ui::Manager::SetInstance(&ui);
  std::string error;
  ASSERT_TRUE(tenvo_test::UseSampleLayout(ui, "btl_hud", tenvo::battle::Hud::kLayoutId, &error)) << error;
  battles_.atBar = nullptr;
  tenvo::battle::MakeHudTurnWidgets(battles_);
  ASSERT_NE(hud_.plates, nullptr);
  ASSERT_NE(hud_.atBar, nullptr);
  Chara* changing = Taker(1, kParty, 1.0f);
  Chara* other = Taker(2, kParty, 2.0f);
  gPlateActors[0] = changing->actor;
  gPlateActors[1] = other->actor;
  changing->actor->portraitImages[0] = portrait;
  other->actor->portraitImages[0] = portrait;
  hud_.atBar->SetupForBattle();
  hud_.plates->findChara = [](int32_t chrId) -> tenvo::chara::Actor* {
    for (tenvo::chara::Actor* actor : gPlateActors) {
      if (static_cast<int32_t>(actor->chrId) == chrId) return actor;
    }
    return nullptr;
  };
  for (uint32_t plate = 0; plate < 2; ++plate) {
    hud_.statusPlates[plate] = static_cast<int32_t>(gPlateActors[plate]->chrId);
    hud_.plateRedraw[plate] = true;
  }
  hud_.Update(1.0f / 60.0f);
  auto plateFace = [this](uint32_t plate) { return hud_.plates->party[plate]->face->texture; };
  vrx::Texture* const blank = plateFace(0);
  for (uint32_t plate = 0; plate < 2; ++plate) {
    ASSERT_EQ(hud_.plates->party[plate]->actor, gPlateActors[plate]);
    // The face as a loaded portrait would show it.
    ASSERT_TRUE(cache_->AddRef(portrait));
    hud_.plates->party[plate]->face->SetTexture(portrait, false);
  }
  ASSERT_EQ(hud_.atBar->FindIcon(changing, TurnATBar::kFindFirst)->faceTexture, portrait);

  hud_.RefreshCharaFaces(changing->actor, true);
  hud_.Update(1.0f / 60.0f);
  EXPECT_EQ(plateFace(0), blank);
  EXPECT_EQ(hud_.atBar->FindIcon(changing, TurnATBar::kFindFirst)->faceTexture, nullptr);
  EXPECT_EQ(plateFace(1), portrait);
  EXPECT_EQ(hud_.atBar->FindIcon(other, TurnATBar::kFindFirst)->faceTexture, portrait);
  EXPECT_EQ(hud_.faceRefreshes.GetCount(), 0u);

  tenvo::battle::ReleaseHudTurnWidgets(battles_);
  battles_.atBar = &bar_;
  changing->actor->portraitImages[0] = nullptr;
  other->actor->portraitImages[0] = nullptr;
  gPlateActors[0] = gPlateActors[1] = nullptr;
  vrx::ui::Manager::SetInstance(nullptr);
  cache_->Release(portrait);
}

// A chara's turn opens the HUD's command input (state 4) only for a party chara the player
// controls that may act, has nothing inserted and fights in a battle with player commands; any
// other turn goes to the action state (3) with the ring closing.
TEST_F(AtBarTest, TheHudsTurnBeginTakesCommandsOnlyFromAPlayersCharaThatMayAct) {
  Chara* party = Taker(1, kParty, 0.0f);
  Chara* monster = Taker(2, kMonster, 5.0f);
  struct Case {
    Chara* chara;
    bool aiControlled;
    bool inserted;
    uint32_t startFlags;
    int32_t state;
  };
  const Case cases[] = {
      {party, false, false, 0, tenvo::battle::Hud::kStateCommandBegin},
      {monster, false, false, 0, tenvo::battle::Hud::kStateTurnAction},
      {party, true, false, 0, tenvo::battle::Hud::kStateTurnAction},
      {party, false, true, 0, tenvo::battle::Hud::kStateTurnAction},
      {party, false, false, tenvo::battle::Manager::kStartNoPlayerCommands, tenvo::battle::Hud::kStateTurnAction},
  };
  for (const Case& c : cases) {
    c.chara->aiControlled = c.aiControlled ? 1 : 0;
    if (c.inserted) battles_.insertQueue.Add(tenvo::battle::Manager::InsertEntry{c.chara});
    battles_.startFlags = c.startFlags;
    hud_.command.kind = 3;
    hud_.BeginCommand(c.chara);
    EXPECT_EQ(hud_.machine.GetRequestedState(), c.state) << c.chara->chrId << c.aiControlled << c.inserted;
    EXPECT_EQ(hud_.command.kind, 0u);
    EXPECT_EQ(bar_.actor, c.chara);
    battles_.insertQueue.Clear();
    c.chara->aiControlled = 0;
  }
  battles_.startFlags = 0;
}

TEST_F(AtBarTest, TheHudHandsTheBattlesEventsOnToTheBar) {
  Chara* acting = Taker(1, kParty, 0.0f);
  Chara* ally = Taker(2, kParty, 5.0f);
  Chara* other = Taker(3, kMonster, 7.0f);
  hud_.BeginTurnBattle();
  EXPECT_EQ(Order(), (std::vector<Chara*>{acting, ally, other}));
  EXPECT_EQ(bar_.stateMachine.GetRequestedState(), TurnATBar::kStateAppearing);
  hud_.BeginCommand(acting);
  EXPECT_EQ(bar_.actor, acting);

  // A skill preview reaches the bar in a turn battle only.
  tenvo::datatable::SkillParam skill{};
  battles_.turnBattleActive = 0;
  hud_.PreviewSkill(&skill);
  EXPECT_EQ(bar_.previewSkill, nullptr);
  battles_.turnBattleActive = 1;
  hud_.PreviewSkill(&skill);
  EXPECT_EQ(bar_.previewSkill, &skill);

  // An S-break passes the actor's own turn while the command input is open.
  hud_.RequestSBreak(other);
  EXPECT_EQ(Order().front(), acting);
  hud_.commandInputOpen = true;
  hud_.RequestSBreak(ally);
  ASSERT_GE(Order().size(), 3u);
  EXPECT_EQ(Order()[1], ally);
  EXPECT_EQ(Order().back(), acting);
  hud_.commandInputOpen = false;

  // A chara the battle lets go leaves the bar with it.
  RemoveListed(other);
  EXPECT_EQ(bar_.FindIcon(other, TurnATBar::kFindFirst), nullptr);
  hud_.EndTurnBattle(0);
  EXPECT_EQ(bar_.stateMachine.GetRequestedState(), TurnATBar::kStateDisappearing);
  EXPECT_EQ(bar_.actor, nullptr);
}

}  // namespace
}  // namespace battleflow_at_bar_test
