/*
 * Checks the writer that turns a text description into a save record image. The descriptions go
 * through ParseDescription and WriteImage, and the resulting bytes are compared with the game's
 * own record types, either whole or field by field after being copied into one. The damage test
 * compares deliberately broken images with the sound one, and the last test covers descriptions
 * that must not parse.
 */
#include "tools/save_image_writer/save_image_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "savedata/savedata_game_data.h"

namespace save_image_writer_test {
namespace {

using tenvo::savedata::GameSaveData;
using tenvo::savedata::SystemSaveData;
using tools::save_image::Damage;
using tools::save_image::Description;

// A parse failure is recorded but does not stop the caller, which goes on with whatever the
// description holds by then.
Description Parse(const std::string& text) {
  Description description;
  std::string error;
  EXPECT_TRUE(tools::save_image::ParseDescription(text, &description, &error)) << error;
  return description;
}

// Copies the bytes out because the offset need not be aligned for a uint32_t; the caller must
// leave four bytes from offset within the vector.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

TEST(SaveImageWriter, ANewGameImageIsTheGamesResetAndRoundTripsThroughTheRecord) {
  const std::vector<uint8_t> bytes = tools::save_image::WriteImage(Parse("record = game\n"));
  ASSERT_EQ(bytes.size(), GameSaveData::kSize);
  auto reset = std::make_unique<GameSaveData>();
  reset->Reset();
  // Compares raw memory, so the checksum and bytes no field test looks at must match too.
  EXPECT_EQ(std::memcmp(bytes.data(), reset.get(), GameSaveData::kSize), 0);

  const std::vector<uint8_t> system = tools::save_image::WriteImage(Parse("record = system\n"));
  SystemSaveData settings;
  settings.Reset();  // no store: languages 1
  ASSERT_EQ(system.size(), sizeof settings);
  EXPECT_EQ(std::memcmp(system.data(), &settings, sizeof settings), 0);
}

TEST(SaveImageWriter, FieldsSetByNameOrOffsetLandInTheRecordWithItsChecksum) {
  const std::vector<uint8_t> bytes = tools::save_image::WriteImage(Parse(
      "record = game\nscene_name = \"m0100\"  # the map\nmira = 5000\nplayer_x = 1.5\n"
      "4108:u32 = 0x1234\nchara = 7 2 0 1 2 3 0.5\n"));
  auto image = std::make_unique<GameSaveData>();
  std::memcpy(static_cast<void*>(image.get()), bytes.data(), bytes.size());
  EXPECT_STREQ(image->sceneName, "m0100");
  EXPECT_EQ(image->counters[tenvo::savedata::kCounterMira], 5000u);
  EXPECT_EQ(image->playerPosition[0], 1.5f);
  // The u32 0x1234 set at byte 4108 is stored low byte first, so the first byte of the script work
  // is 0x34.
  EXPECT_EQ(image->scriptWork[0], 0x34);
  EXPECT_EQ(image->fieldCharas[0].chrId, 7);
  EXPECT_EQ(image->fieldCharas[0].state, 2);
  // The sixth number of the chara line is the third coordinate: 7 is the id, 2 the state, and 1 2
  // 3 the position.
  EXPECT_EQ(image->fieldCharas[0].position[2], 3.0f);
  // One chara line fills one entry; the next keeps the id -1 that marks it as unused.
  EXPECT_EQ(image->fieldCharas[1].chrId, -1);
  EXPECT_EQ(image->checksum, image->Checksum());
  std::vector<uint8_t> back(bytes.size());
  std::memcpy(back.data(), image.get(), back.size());
  EXPECT_EQ(back, bytes);

  const std::vector<uint8_t> system =
      tools::save_image::WriteImage(Parse("record = system\nstart = zero\nbgm_volume = 3\ntext_language = 2\n"));
  SystemSaveData settings;
  std::memcpy(static_cast<void*>(&settings), system.data(), system.size());
  EXPECT_EQ(settings.Config().bgm_volume, 3);
  EXPECT_EQ(settings.Config().text_language, 2);
  // The description starts from zero and does not name this field, so it must still be 0.
  EXPECT_EQ(settings.Config().se_volume, 0);
  EXPECT_EQ(settings.checksum, settings.Checksum());
}

TEST(SaveImageWriter, EachDamageBreaksTheRecordItsOwnWay) {
  for (const char* text : {"record = game\n", "record = system\n"}) {
    const Description description = Parse(text);
    const std::vector<uint8_t> sound = tools::save_image::WriteImage(description);
    for (Damage damage : tools::save_image::AllDamages()) {
      SCOPED_TRACE(tools::save_image::DamageName(damage));
      const std::vector<uint8_t> bytes = tools::save_image::WriteImage(description, damage);
      EXPECT_EQ(bytes.size(), damage == Damage::Truncated ? sound.size() - 1 : sound.size());
      // The sum covers the body from byte 12 on. The words at 0 and 4 and the stored sum at 8 lie
      // outside it, which is why changing the kind or version leaves the checksum valid.
      const uint32_t sum = tenvo::savedata::ComputeBodyChecksum(bytes.data() + 12, static_cast<uint32_t>(bytes.size()) - 12);
      // The size test comes first so that an image one byte short counts as broken whatever its
      // sum is.
      const bool checksumHolds = bytes.size() == sound.size() && sum == Word(bytes, 8);
      const bool headerHolds = Word(bytes, 0) == Word(sound, 0) && Word(bytes, 4) == Word(sound, 4);
      // Damage outside this list, truncation included, must break the checksum and leave the two
      // header words as they were.
      EXPECT_EQ(checksumHolds, damage == Damage::None || damage == Damage::Kind7 || damage == Damage::Version3 ||
                                   damage == Damage::Version13);
      EXPECT_EQ(headerHolds, damage != Damage::Kind7 && damage != Damage::Version3 && damage != Damage::Version13);
    }
  }
}

TEST(SaveImageWriter, ABadLineIsRefusedWithItsNumber) {
  const char* cases[] = {"record = game\nno_such_field = 1\n", "record = game\nmira\n", "record = game\nmira = x\n",
                         "record = game\n12:u9 = 1\n", "record = game\nscene_name = m0100\n"};
  for (const char* text : cases) {
    Description description;
    std::string error;
    EXPECT_FALSE(tools::save_image::ParseDescription(text, &description, &error)) << text;
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace save_image_writer_test
