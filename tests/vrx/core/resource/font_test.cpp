// The font list: start-up from the asset configuration, the font sizes, the glyph search over the
// file image, and the files that make start-up fail, each named with the reason.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/text/font.h"
#include "core/graphics/render_resource.h"
#include "tools/font_writer/font_writer.h"
#include "tools/json_binary_writer/json_binary_writer.h"
#include "vrx/core/resource/resource_fixture.h"

namespace resource_test {
namespace {

// The tests run a vrx::Font from Initialize through its lookups to Finalize, over files that each
// test writes beforehand: a binary asset configuration, font files and textures. The order of the
// "Font" array gives the font index that GetEntry and FindGlyph take. A failure shows as a return
// value of 1 and as the exact text of Logged(), so a test that runs several cases clears the
// capture before each one. TearDown finalizes the font before the base fixture, because the font
// still holds texture references until then.
class FontTest : public ResourceFixture {
 protected:
  void TearDown() override {
    font_.Finalize();
    ResourceFixture::TearDown();
  }

  // Initialize reads the binary form, so the text goes through the writer; plain JSON text is
  // refused, as the last test shows. A failed ASSERT here leaves only this helper, not the test
  // that called it.
  static void WriteConfig(const std::string& text) {
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("asset/asset_config.json", text, {}, &error)) << error;
  }

  // A font file and its texture.
  static void WriteFont(const std::string& name, const tools::font::Description& description) {
    // Both files take the same base name, since a configuration entry gives just one name for the
    // pair.
    WriteFile("asset/common/font/" + name + ".fnt", tools::font::WriteFont(description));
    WriteTexture(name, 4, 4);
  }

  // The gaps between the codes let a test ask for absent codes between two neighbours. Glyphs(3)
  // holds 1, 3 and 5, and the search test relies on each glyph carrying its index in the flags.
  static tools::font::Description Glyphs(uint32_t count, uint16_t defaultSize = 48) {
    tools::font::Description description;
    description.defaultSize = defaultSize;
    description.glyphs = tools::font::MakeGlyphs(count, 1, 2);  // odd codes: 1, 3, 5, ...
    return description;
  }

  vrx::Font font_;
};

TEST_F(FontTest, StartUpLoadsEveryConfiguredFontWithItsSizeAndTexture) {
  WriteFont("main", Glyphs(3, 36));
  WriteFont("title", Glyphs(5, 60));
  WriteFont("small", Glyphs(1, 20));
  // The three entries cover the three sources of the size: without "font_size" the file's 36
  // applies, an explicit 0 is kept as 0 instead of falling back to the file's 60, and 12 replaces
  // the file's 20.
  WriteConfig(R"({"Language": [], "Font": [{"name": "main"}, {"name": "title", "font_size": 0},
                                           {"name": "small", "font_size": 12}]})");
  ASSERT_EQ(font_.Initialize(), 0);
  ASSERT_EQ(font_.GetFontCount(), 3u);
  const uint32_t sizes[] = {36, 0, 12};
  const uint32_t counts[] = {3, 5, 1};
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const vrx::Font::Entry* entry = font_.GetEntry(i);
    EXPECT_EQ(entry->fontSize, sizes[i]);
    EXPECT_EQ(entry->glyphCount, counts[i]);
    ASSERT_NE(entry->texture, nullptr);
    // The single reference is the one the font itself took at start-up.
    EXPECT_EQ(entry->texture->info->refCount.load(), 1);
  }
  // The textures go back to the cache.
  vrx::ResourceInfo* texture = font_.GetEntry(0)->texture->info;
  // The record was fetched before this call because the entries are gone after it. It can still be
  // read below, since the cache keeps an unreferenced texture.
  EXPECT_EQ(font_.Finalize(), 0);
  EXPECT_EQ(font_.GetFontCount(), 0u);
  EXPECT_EQ(texture->refCount.load(), 0);
  EXPECT_EQ(Logged(), "");
}

TEST_F(FontTest, AnEmptyFontListIsASuccess) {
  // "Language" may be missing here, whereas a configuration without "Font" fails.
  WriteConfig(R"({"Font": []})");
  EXPECT_EQ(font_.Initialize(), 0);
  EXPECT_EQ(font_.GetFontCount(), 0u);
  EXPECT_EQ(font_.FindGlyph(1, 0), nullptr);
}

TEST_F(FontTest, TheSearchFindsEveryGlyphOfTheTableAndNoOther) {
  const uint32_t counts[] = {0, 1, 2, 3, 100, 128, 129};
  // The step is the largest power of two below the count, or 0 when there is none: 100 gives 64,
  // 128 still gives 64, and 129 is the first to give 128.
  const uint32_t steps[] = {0, 0, 1, 2, 64, 64, 128};
  std::string list;
  for (uint32_t count : counts) {
    WriteFont(std::string("f").append(std::to_string(count)), Glyphs(count));
    list += std::string(list.empty() ? "" : ", ") + R"({"name": "f)" + std::to_string(count) + R"("})";
  }
  WriteConfig(R"({"Font": [)" + list + "]}");
  ASSERT_EQ(font_.Initialize(), 0);
  for (uint32_t index = 0; index < std::size(counts); ++index) {
    const uint32_t count = counts[index];
    SCOPED_TRACE(count);
    EXPECT_EQ(font_.GetEntry(index)->searchStep, steps[index]);
    EXPECT_EQ(vrx::Font::ComputeSearchStep(count), steps[index]);
    // Codes 0 to 2 count + 1: odd ones present, even ones (below, between and above) absent.
    for (uint32_t code = 0; code <= 2 * count + 1; ++code) {
      const vrx::Font::LetterInfo* glyph = font_.FindGlyph(static_cast<uint16_t>(code), index);
      // The bound leaves out the last odd code, which lies above the table. With 3 glyphs the loop
      // runs from 0 to 7: 1, 3 and 5 are found, 7 is not.
      if (code % 2 == 1 && code < 2 * count) {
        ASSERT_NE(glyph, nullptr) << code;
        EXPECT_EQ(glyph->code, code);
        EXPECT_EQ(glyph->flags, static_cast<uint8_t>(code / 2));
      } else {
        EXPECT_EQ(glyph, nullptr) << code;
      }
    }
  }
  // An index one past the last font gives null.
  EXPECT_EQ(font_.FindGlyph(1, static_cast<uint32_t>(std::size(counts))), nullptr);
}

TEST_F(FontTest, ALetterRecordReadsBackAsWrittenWithFontZerosGlyphMargin) {
  EXPECT_EQ(font_.GetGlyphMargin(), 0);  // no fonts
  tools::font::Letter letter;
  letter.code = 0x3042;
  letter.flags = vrx::Font::kLetterHalfWidth | vrx::Font::kLetterRightInCell;
  // The position values do not fit in one byte and the offsets below are negative, so a field read
  // with the wrong width or sign would show.
  letter.x = 300;
  letter.y = 1000;
  letter.width = 40;
  letter.height = 44;
  letter.page = 1;
  letter.bearingX = -3;
  letter.offsetY = -37;
  letter.advance = 41;
  tools::font::Description first;
  first.glyphMargin = -2;
  first.glyphs = {tools::font::MakeGlyph(letter)};
  tools::font::Description second;
  second.glyphMargin = 9;
  WriteFont("first", first);
  WriteFont("second", second);
  WriteConfig(R"({"Font": [{"name": "first"}, {"name": "second"}]})");
  ASSERT_EQ(font_.Initialize(), 0);
  const vrx::Font::LetterInfo* read = font_.FindGlyph(0x3042, 0);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->flags, letter.flags);
  EXPECT_EQ(read->x, 300);
  EXPECT_EQ(read->y, 1000);
  EXPECT_EQ(read->width, 40);
  EXPECT_EQ(read->height, 44);
  EXPECT_EQ(read->page, 1);
  EXPECT_EQ(read->bearingX, -3);
  EXPECT_EQ(read->offsetY, -37);
  EXPECT_EQ(read->advance, 41);
  EXPECT_EQ(font_.GetGlyphMargin(), -2);  // font 0's, whatever the others hold
}

TEST_F(FontTest, AGlyphCountBeyondTheFileIsCutToTheRecordsItHolds) {
  tools::font::Description description = Glyphs(10);
  // The file claims 1000 glyphs but carries ten records.
  description.glyphCount = 1000;
  WriteFont("liar", description);
  WriteConfig(R"({"Font": [{"name": "liar"}]})");
  ASSERT_EQ(font_.Initialize(), 0);
  EXPECT_EQ(font_.GetEntry(0)->glyphCount, 10u);
  // The step follows the cut count of 10; the claimed 1000 would give 512.
  EXPECT_EQ(font_.GetEntry(0)->searchStep, 8u);
  EXPECT_NE(font_.FindGlyph(19, 0), nullptr);
  EXPECT_EQ(font_.FindGlyph(21, 0), nullptr);
  // 1999 would be the code of the thousandth glyph, so a search that trusted the claimed count
  // would look far past the end of the file.
  EXPECT_EQ(font_.FindGlyph(1999, 0), nullptr);
}

TEST_F(FontTest, StartUpFailsOnAnyMissingOrBrokenPieceAndKeepsTheFontsBefore) {
  WriteFont("good", Glyphs(2));
  tools::font::Description cut = Glyphs(0);
  cut.truncateTo = 39;
  WriteFile("asset/common/font/cut.fnt", tools::font::WriteFont(cut));
  WriteTexture("cut", 4, 4);
  // Written without WriteFont, so that the font file is good and only its texture is missing.
  WriteFile("asset/common/font/blank.fnt", tools::font::WriteFont(Glyphs(2)));
  const struct {
    const char* config;  // null: no configuration file
    std::string message;
  } cases[] = {
      {nullptr, "file asset\\asset_config.json is absent\n"},
      {R"({"Language": []})", ""},
      {R"({"Font": [{"name": "good"}, {"name": "absent"}]})", "file asset\\common\\font\\absent.fnt is absent\n"},
      {R"({"Font": [{"name": "good"}, {"name": "cut"}]})", "file asset\\common\\font\\cut.fnt is refused\n"},
      {R"({"Font": [{"name": "good"}, {"name": "blank"}]})",
       "file not found: asset/dx11/image/blank.dds\nfile asset/dx11/image/blank.dds is absent\n"},
      {R"({"Font": [{"name": "good"}, {"name": "../good"}]})", "Refused data path(../good)\n"},
      {R"({"Font": [{"name": "good"}, {"size": 3}]})", ""},
  };
  // In every case that names "good" it stands before the broken entry, so exactly that one font
  // must remain loaded after the failure. An empty message means that start-up fails silently.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config != nullptr ? c.config : "no configuration");
    std::remove("asset/asset_config.json");
    if (c.config != nullptr) WriteConfig(c.config);
    capture_.Clear();
    EXPECT_EQ(font_.Initialize(), 1);
    EXPECT_EQ(Logged(), c.message);
    const bool listed = c.config != nullptr && std::string(c.config).find("good") != std::string::npos;
    EXPECT_EQ(font_.GetFontCount(), listed ? 1u : 0u);
    // Drops the font kept by the failed start-up, so that the next case counts from zero.
    font_.Finalize();
  }
}

TEST_F(FontTest, AConfigurationFileThatCannotBeUsedIsNamedWithTheReason) {
  const std::string path = "asset/asset_config.json";
  const std::string named = "file asset\\asset_config.json is ";
  const struct {
    const char* what;
    std::function<bool()> make;  // false: the case cannot be shown here
    std::string message;
  } cases[] = {
      {"empty", [&] { WriteFile(path, {}); return true; }, named + "empty\n"},
      // The stream names a refused path when it opens it.
      {"folder", [&] { return plat::CreateDirectories(path); },
       "Not a regular file(asset/asset_config.json)\n" + named + "refused\n"},
      {"text JSON", [&] { WriteFile(path, {'{', '}'}); return true; },
       "JSONの書式に異常が見られます(asset\\asset_config.json)\n" + named + "refused\n"},
      {"unreadable",
       [&] {
         // The file needs some bytes, or it would be reported as empty instead of unreadable.
         WriteFile(path, {'V', 'R', 'X'});
         return MakeUnreadable(path);
       },
       named + "unreadable\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One case leaves a folder at this path, so a plain file removal would not be enough for the
    // case after it.
    std::filesystem::remove_all(path);
    if (!c.make()) continue;
    capture_.Clear();
    EXPECT_EQ(font_.Initialize(), 1);
    EXPECT_EQ(Logged(), c.message);
    EXPECT_EQ(font_.GetFontCount(), 0u);
  }
}

}  // namespace
}  // namespace resource_test
