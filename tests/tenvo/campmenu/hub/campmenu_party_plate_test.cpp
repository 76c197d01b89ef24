// The camp top page's party plates on the sample layout's plate template: where they stand, the
// card mesh, what Refresh shows of the roster record (cover, circle, gauges), the draw order of the
// looks and the highlight's pulse.
#include "campmenu/hub/campmenu_party_plate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "battlestatus/battlestatus_record.h"
#include "core/graphics/dx11/gpu_buffer_dx11.h"
#include "core/graphics/mesh/mesh.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_vertex_sprite.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_chara.h"
#include "tenvo/support/field/chara_image_fixture.h"
#include "tenvo/support/sample_content.h"

namespace campmenu_party_plate_test {
namespace {

using Plate = tenvo::campmenu::TopMenu::PartyPlate;
using table_test::Row;

constexpr uint16_t kHero = 7;
// This character gets a name row in SetUp but no ChrData row, so the looks can be tested on a
// plate with no draw order to read.
constexpr uint16_t kNoRowChara = 8;

class PartyPlateTest : public chara_image_test::CharaImageFixture {
 protected:
  void SetUp() override {
    CharaImageFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::UseSampleLayout(*ui_, "camp_top", 34, &error)) << error;
    // The id 34 has to match the one UseSampleLayout registered just above, or there is no layout
    // to create.
    layout_ = ui_->CreateLayout(34, 4, true);
    ASSERT_NE(layout_, nullptr);
    LoadTable(tenvo::datatable::kHolderName, "NameTableData", sizeof(tenvo::datatable::NameTableData),
              {Row().U16(0, kHero).Str(8, "Hero").Str(16, "model").Str(64, "hero"),
               Row().U16(0, kNoRowChara).Str(8, "Other").Str(16, "model").Str(64, "other")});
    // Experience at the rate 1: level L starts at L (L + 3) 100.
    LoadTable(tenvo::datatable::kHolderStatus, "StatusParam", sizeof(tenvo::datatable::StatusParam),
              {Row().Str(0, "hero").Str(32, "hero").F32(224, 1.0f), Row().Str(0, "other").Str(32, "other").F32(224, 1.0f)});
    // Only kHero gets a row. Its 10 at offset 40 is the base depth that the looks test expects
    // under the portrait.
    Row chrData;
    chrData.U16(0, kHero).U16(40, 10);
    LoadTable(tenvo::datatable::kHolderChrData, "ChrDataParam", sizeof(tenvo::datatable::ChrDataParam), {chrData});
  }
  // The plates go before the layout because they point at items in its tree. The null check covers
  // a SetUp that stopped before the layout was made.
  void DestroyGameObjects() override {
    plates_.clear();
    if (layout_ != nullptr) ui_->ReleaseLayout(layout_);
    layout_ = nullptr;
    CharaImageFixture::DestroyGameObjects();
  }

  // A plate on its own copy of the template, attached to the layout's "items".
  Plate& MakePlate(int32_t chrId) {
    auto plate = std::make_unique<Plate>(chrId);
    vrx::ui::Item* copy = ui_->CloneItem(layout_->root->Find("item_template", 1, false), true);
    copy->SetHidden(false);
    plate->AttachRoot(copy);
    layout_->root->Find("items", vrx::ui::kFindWholeTree, false)->AddChild(copy, nullptr);
    // The vector holds pointers, so a reference returned earlier stays valid when a later plate
    // makes the vector grow. The looks test keeps two plates at once and relies on this.
    plates_.push_back(std::move(plate));
    return *plates_.back();
  }
  // Every call writes the same roster slot, so a second call replaces the first character. By the
  // rate set in SetUp, level 10 runs from 13000 to 15400, which puts 14200 halfway. Tests keep the
  // returned reference to change the record between refreshes.
  tenvo::battle::Status& Roster(int32_t chrId, int32_t hp, int32_t maxHp) {
    tenvo::battle::Status& record = save_.roster[1];
    record.chrId = static_cast<uint16_t>(chrId);
    record.level = 10;
    record.exp = 14200;
    record.hp = hp;
    record.maxHp = maxHp;
    record.ep = 30;
    record.maxEp = 60;
    record.cp = 50;
    record.maxCp = 200;
    return record;
  }
  static vrx::ui::Sprite* Cover(Plate& plate) {
    return static_cast<vrx::ui::Sprite*>(plate.status->Find("cover", vrx::ui::kFindWholeTree, false));
  }
  // The search goes through "level" first, so that a "gauge" elsewhere under the status item
  // cannot be picked instead. The cast is unchecked and depends on the layout having a circle
  // there.
  static vrx::ui::Circle* Ring(Plate& plate) {
    return static_cast<vrx::ui::Circle*>(plate.status->Find("level", vrx::ui::kFindWholeTree, false)
                                             ->Find("gauge", vrx::ui::kFindWholeTree, false));
  }

  vrx::ui::Layout* layout_ = nullptr;
  std::vector<std::unique_ptr<Plate>> plates_;
};

// The expected positions are symmetrical about 960 and evenly spaced, with a total spread that
// grows with the count: 532 for two plates, 778 for three and 1024 for four. With four the step is
// 1024 / 3, about 341.33, so the second plate stands at 448 + 341.33 = 789.33. Such fractions are
// why the comparison has a tolerance.
TEST(PartyPlateXTest, PlatesSpreadAcrossTheScreenByTheirCount) {
  const struct {
    int32_t count;
    std::vector<float> xs;
  } cases[] = {{1, {960.0f}},
               {2, {694.0f, 1226.0f}},
               {3, {571.0f, 960.0f, 1349.0f}},
               {4, {448.0f, 789.33334f, 1130.6667f, 1472.0f}}};
  for (const auto& c : cases) {
    for (size_t i = 0; i < c.xs.size(); ++i) {
      EXPECT_NEAR(Plate::PlateX(static_cast<int32_t>(i), c.count), c.xs[i], 0.01f) << c.count << " " << i;
    }
  }
}

TEST_F(PartyPlateTest, SetPositionSlidesInFromTheLeftKeepingTheLayoutsDepth) {
  Plate& plate = MakePlate(kHero);
  // A depth other than zero, so that a SetPosition that overwrote z would be noticed.
  plate.root->translation.Set(vmath::Vector3(0.0f, 0.0f, 5.0f));
  plate.SetPosition(1, 2);
  // Index 1 of 2 belongs at 1226. The plate is put 40 to the left of that at once, and only the
  // target holds the final place.
  EXPECT_FLOAT_EQ(plate.root->translation.current.x, 1226.0f - 40.0f);
  EXPECT_FLOAT_EQ(plate.root->translation.target.x, 1226.0f);
  EXPECT_FLOAT_EQ(plate.root->translation.target.z, 5.0f);
  EXPECT_FLOAT_EQ(plate.root->translation.duration, 0.2f);
}

TEST_F(PartyPlateTest, ThePortraitSitsOnTheBulgedCardMesh) {
  float positions[Plate::kVertexCount * 3];
  float uvs[Plate::kVertexCount * 2];
  float colors[Plate::kVertexCount * 4];
  uint16_t indices[Plate::kIndexCount];
  Plate::BuildPortraitMesh(positions, uvs, colors, indices);
  // Row 2 bulges in its middle columns.
  const float row2[7] = {0.2f, 0.2f, 0.3f, 0.3f, 0.3f, 0.2f, 0.2f};
  // The mesh has 7 vertices to a row, so row 2 starts at vertex 14 and row 4 at 28. Row 4 must
  // mirror row 2 below the centre line.
  for (int column = 0; column < 7; ++column) {
    EXPECT_FLOAT_EQ(positions[(14 + column) * 3 + 1], row2[column]) << column;
    EXPECT_FLOAT_EQ(positions[(28 + column) * 3 + 1], -row2[column]) << column;
  }
  // Texture coordinates follow the vertex positions, with y flipped, so the bulge uncovers more of
  // the picture instead of stretching it. A vertex at y = 0.3 samples v = 0.2, and one at y = 0.2
  // samples v = 0.3.
  for (uint32_t v = 0; v < Plate::kVertexCount; ++v) {
    EXPECT_FLOAT_EQ(uvs[v * 2], positions[v * 3] + 0.5f);
    EXPECT_FLOAT_EQ(uvs[v * 2 + 1], 0.5f - positions[v * 3 + 1]);
    EXPECT_FLOAT_EQ(colors[v * 4 + 3], 1.0f);
  }
  // Cell 8 (row 1, column 2): a = 9.
  const uint16_t cell[6] = {9, 16, 10, 17, 10, 16};
  // Each cell takes six indices, so cell 8 starts at 48. With a = 1 * 7 + 2 = 9, its triangles are
  // a, a + 7, a + 1 and a + 8, a + 1, a + 7.
  EXPECT_EQ(std::vector<uint16_t>(indices + 48, indices + 54), std::vector<uint16_t>(cell, cell + 6));

  // On the plate: the sprite holds the same mesh, with every index drawn.
  WriteTexture("st_hero", 64, 64);
  Plate& plate = MakePlate(kHero);
  plate.portrait = cache_->LoadTexture("st_hero", 0);
  ASSERT_NE(plate.portrait, nullptr);
  // The portrait has to be assigned before this call, which hands the same texture to both the
  // image and the specular sprite.
  plate.SetupPortrait();
  ASSERT_NE(plate.image, nullptr);
  EXPECT_EQ(plate.image->texture, plate.portrait);
  EXPECT_EQ(plate.specular->texture, plate.portrait);
  ASSERT_EQ(plate.image->GetVertexCount(), 49u);
  EXPECT_EQ(std::memcmp(plate.image->GetPositions(), positions, sizeof(positions)), 0);
  EXPECT_EQ(std::memcmp(plate.image->GetTexcoords(), uvs, sizeof(uvs)), 0);
  const vrx::MeshPart* part = plate.image->GetMesh()->GetParts()[0];
  const vrx::IndexBuffer* buffer = part->GetIndexBuffer();
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->GetDesc().size, 216u * sizeof(uint16_t));
  const uint8_t* data = static_cast<const vrx::IndexBufferDX11*>(buffer)->GetObjects().buffer->GetSubresourceData(0);
  EXPECT_EQ(std::memcmp(data, indices, sizeof(indices)), 0);
  EXPECT_EQ(part->GetIndexCount(), -1);
  // The test loaded this texture itself, so it gives it back here and clears the pointer, leaving
  // the plate without a reference to a released texture.
  cache_->Release(plate.portrait);
  plate.portrait = nullptr;
}

// Both limits are inclusive: 400 of 1000 shows the cover and 401 does not, while 200 switches it
// to the second cell and 201 keeps the first. A maximum of 0 counts as no warning, although 5 HP
// has no meaningful share of it.
TEST_F(PartyPlateTest, TheCoverWarnsAtFortyAndTwentyPercent) {
  Plate& plate = MakePlate(kHero);
  const struct {
    int32_t hp;
    int32_t maxHp;
    float alpha;
    float cell;
  } cases[] = {{400, 1000, 1.0f, 0.0f}, {401, 1000, 0.0f, 0.0f}, {201, 1000, 1.0f, 0.0f},
               {200, 1000, 1.0f, 1.0f}, {0, 1000, 1.0f, 1.0f},   {5, 0, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hp) + "/" + std::to_string(c.maxHp));
    Roster(kHero, c.hp, c.maxHp);
    // Reset before each refresh, so that a cell left by the previous case cannot pass for this
    // one's result.
    Cover(plate)->textureScroll.Set(vrx::Vector2(0.0f, 0.0f));
    plate.Refresh();
    EXPECT_FLOAT_EQ(Cover(plate)->alpha.current, c.alpha);
    EXPECT_FLOAT_EQ(Cover(plate)->textureScroll.current.x, c.cell);
  }
}

// At level 10 the share is (14200 - 13000) / 2400 = 0.5, and values outside the level are clamped
// to 0 or 1. By the same formula level 120 would start at 1476000, so 1460000 lies below it. The
// full circle there shows that the cap is decided before the share is worked out.
TEST_F(PartyPlateTest, TheCircleShowsTheWayToTheNextLevelFullAtTheCapAndEmptyBelowTheLevelsStart) {
  Plate& plate = MakePlate(kHero);
  tenvo::battle::Status& record = Roster(kHero, 100, 100);
  const struct {
    int32_t level;
    int32_t exp;
    float share;
  } cases[] = {{10, 14200, 0.5f}, {10, 13000, 0.0f}, {120, 1460000, 1.0f}, {10, 100, 0.0f}, {10, 999999, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.exp));
    record.level = c.level;
    record.exp = c.exp;
    plate.Refresh();
    EXPECT_FLOAT_EQ(Ring(plate)->beginAngle.current, 0.0f);
    EXPECT_NEAR(Ring(plate)->endAngle.current, 2.0f * vrx::kPi * c.share, 1e-5f);
  }
}

TEST_F(PartyPlateTest, RefreshShowsNameLevelAndNewValuesAtOnce) {
  Plate& plate = MakePlate(kHero);
  tenvo::battle::Status& record = Roster(kHero, 800, 1000);
  plate.Refresh();
  EXPECT_STREQ(static_cast<vrx::ui::Text*>(plate.status->Find("name", vrx::ui::kFindWholeTree, false))->GetText(),
               "Hero");
  EXPECT_STREQ(plate.hpGauge.number->text.CStr(), "800");
  EXPECT_FLOAT_EQ(plate.hpGauge.minFillPx, 2.0f);
  EXPECT_FLOAT_EQ(plate.hpGauge.lowThreshold, -1.0f);
  EXPECT_STREQ(plate.epGauge.number->text.CStr(), "30");
  EXPECT_STREQ(plate.cpGauge.number->text.CStr(), "50");
  EXPECT_NE(plate.cpGauge.upperBar, nullptr);
  // The drop from 800 to 120 must show in full after one Refresh, with no gauge animation left
  // running.
  record.hp = 120;
  plate.Refresh();
  EXPECT_STREQ(plate.hpGauge.number->text.CStr(), "120");
  EXPECT_FLOAT_EQ(plate.hpGauge.displayed, 120.0f);
  EXPECT_FALSE(plate.hpGauge.IsAnimating());

  // Without a roster record the plate keeps what it showed.
  record.chrId = tenvo::battle::Status::kUnusedChrId;
  // The changed HP makes a wrong read visible: a plate that still used this slot would show 7.
  record.hp = 7;
  plate.Refresh();
  EXPECT_STREQ(plate.hpGauge.number->text.CStr(), "120");
}

// The looks are applied in turn to the same two plates, so each one must also undo what the
// previous look set. SetSelectedUnfocused, for example, has to clear the highlight that
// SetFocusedSelected turned on.
TEST_F(PartyPlateTest, LooksOrderThePortraitByTheCharasDrawOrder) {
  Plate& hero = MakePlate(kHero);
  Plate& other = MakePlate(kNoRowChara);
  struct Look {
    void (Plate::*apply)();
    float offset;
    bool highlighted;
    bool selectShown;
    float raise;
  };
  const Look looks[] = {{&Plate::SetNormal, 0.0f, false, false, 0.0f},
                        {&Plate::SetFocused, 500.0f, true, false, -50.0f},
                        {&Plate::SetFocusedSelected, 200.0f, true, true, -50.0f},
                        {&Plate::SetSelectedUnfocused, 200.0f, false, true, -50.0f}};
  for (const Look& look : looks) {
    SCOPED_TRACE(look.offset);
    (hero.*look.apply)();
    // Select, image and specular keep neighbouring depths in every look. When focused, they are
    // 509, 510 and 511.
    EXPECT_FLOAT_EQ(hero.image->depthOffset, 10.0f + look.offset);
    EXPECT_FLOAT_EQ(hero.specular->depthOffset, 11.0f + look.offset);
    EXPECT_FLOAT_EQ(hero.select->depthOffset, 9.0f + look.offset);
    EXPECT_EQ(hero.highlighted, look.highlighted);
    EXPECT_EQ(hero.select->IsHidden(), !look.selectShown);
    // The raise is measured from the stored base height, so three raised looks in a row still end
    // 50 above it and not 150.
    EXPECT_FLOAT_EQ(hero.status->translation.current.y, hero.statusBaseY + look.raise);
    // Without a ChrData row the offset is never added.
    (other.*look.apply)();
    EXPECT_FLOAT_EQ(other.image->depthOffset, 0.0f);
    EXPECT_FLOAT_EQ(other.specular->depthOffset, 1.0f);
    EXPECT_FLOAT_EQ(other.select->depthOffset, -1.0f);
  }
}

TEST_F(PartyPlateTest, TheHighlightPulsesRestartsOnEachFocusAndStopsWhenNormal) {
  Plate& plate = MakePlate(kHero);
  plate.SetFocused();
  EXPECT_FALSE(plate.specular->IsHidden());
  // Nothing else advances the sprite here, so the test steps its alpha by hand, before the plate's
  // Update that reacts to it. One second passes the 0.6 second rise and ends inside the one-second
  // fall, so some highlight must remain.
  for (int i = 0; i < 30; ++i) {
    plate.specular->alpha.Update(1.0f / 30.0f);
    plate.Update(1.0f / 30.0f);
  }
  EXPECT_GT(plate.specular->alpha.current, 0.0f);
  // A second focus starts over from nothing.
  plate.SetFocused();
  EXPECT_FLOAT_EQ(plate.specular->alpha.current, 0.0f);
  EXPECT_FLOAT_EQ(plate.specular->alpha.target, 0.3f);
  EXPECT_FLOAT_EQ(plate.specular->alpha.duration, 0.6f);
  // At the peak it turns back towards nothing, over a second.
  plate.specular->alpha.Update(0.6f);
  // A zero time step is enough, since the turn depends on the alpha having reached its target and
  // not on time counted by the plate.
  plate.Update(0.0f);
  EXPECT_FLOAT_EQ(plate.specular->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(plate.specular->alpha.duration, 1.0f);

  plate.SetNormal();
  EXPECT_TRUE(plate.specular->IsHidden());
  EXPECT_FLOAT_EQ(plate.specular->alpha.current, 0.0f);
  // A whole further second must not start a new pulse, because SetNormal has cleared the
  // highlighted state.
  plate.Update(1.0f);
  EXPECT_FLOAT_EQ(plate.specular->alpha.target, 0.0f);
  EXPECT_FALSE(plate.highlighted);
}

}  // namespace
}  // namespace campmenu_party_plate_test
