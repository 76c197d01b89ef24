// The sample content's music, as the build writes it: the title's backdrop and the two sample maps
// each have a place whose map music is a piece of the music table, every piece's stream is a tone
// the build makes from a source of the music folder, and the title's own row names the piece its
// backdrop plays, so that the title screen's intro does not restart it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "datatable/world/datatable_place.h"
#include "datatable/world/datatable_sound.h"
#include "tenvo/support/game_fixture.h"
#include "tenvo/support/sample_content.h"

namespace sound_sample_content_test {
namespace {

// The music table's row of an id; null when none.
const tenvo::datatable::BGMTableData* FindPiece(const tenvo::datatable::BGMTable& table, int32_t id) {
  for (uint32_t i = 0; i < table.GetCount(); ++i) {
    if (table.GetData(i).id == id) return &table.GetData(i);
  }
  return nullptr;
}

class SampleMusicTest : public game_test::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    std::string error;
    ASSERT_TRUE(tenvo_test::WriteSampleContent(&error)) << error;
    capture_.Clear();
    ASSERT_TRUE(tables_.Initialize());
  }
};

TEST_F(SampleMusicTest, EachSampleMapsPlaceHasAPieceOfTheMusicTableMadeFromASource) {
  const tenvo::datatable::PlaceTable* places = tables_.GetPlaceTable();
  const tenvo::datatable::BGMSetTable* sets = tables_.GetBGMSetTable();
  const tenvo::datatable::BGMTable* pieces = tables_.GetBGMTable();
  ASSERT_TRUE(places != nullptr && sets != nullptr && pieces != nullptr);
  // The music sources lie beside the voices' in the content's sound folder.
  const std::filesystem::path sources = std::filesystem::path(tenvo_test::SampleVoicesFolder()).parent_path() / "bgm1";
  const struct {
    const char* map;
    const char* piece;
  } cases[] = {{"title00", "sample_theme"}, {"sample01", "meadow_house"}, {"sample02", "meadows_edge"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    tenvo::datatable::PlaceTableData place{};
    ASSERT_TRUE(places->FindPlaceParam(&place, c.map, ""));
    const tenvo::datatable::MapBGM* music = sets->FindMapBGM(static_cast<int32_t>(place.id), places);
    ASSERT_NE(music, nullptr);
    const tenvo::datatable::BGMTableData* piece = FindPiece(*pieces, music->bgmId);
    ASSERT_NE(piece, nullptr) << music->bgmId;
    EXPECT_STREQ(piece->fileName, c.piece);
    EXPECT_EQ(piece->noLoop, 0) << "map music loops";
    EXPECT_TRUE(std::filesystem::exists(sources / (std::string(piece->fileName) + ".txt"))) << piece->fileName;
  }

  // The title's row: its music (the id at 32) is the backdrop's.
  const tenvo::datatable::TitleTable* titles = tables_.GetTitleTable();
  ASSERT_NE(titles, nullptr);
  ASSERT_GT(titles->GetSlotRowCount(0), 0u);
  const auto& title = titles->SlotRow<tenvo::datatable::TitleTableData>(0, 0);
  const int32_t titleMusic = title.musicId;
  const tenvo::datatable::BGMTableData* piece = FindPiece(*pieces, titleMusic);
  ASSERT_NE(piece, nullptr) << titleMusic;
  EXPECT_STREQ(piece->fileName, "sample_theme");
  EXPECT_EQ(Logged(), "");
}

}  // namespace
}  // namespace sound_sample_content_test
