// The file names of the characters' 2D images by kind, with the costume's model suffix, the row
// without a face image name and the suffix that would not fit.
#include <gtest/gtest.h>

#include <string>

#include "core/text/vrx_string.h"
#include "datatable/chara/datatable_battle.h"
#include "tenvo/support/field/chara_image_fixture.h"
#include "ui/manager/ui_manager.h"

namespace ui_manager_chara_images_test {
namespace {

using tenvo::ui::Manager;

class CharaImageNameTest : public chara_image_test::CharaImageFixture {
 protected:
  const tenvo::datatable::StatusParam* Status(const char* name) {
    return tables_.GetStatusTable()->FindParam(name);
  }
};

TEST_F(CharaImageNameTest, EachKindNamesItsImageAndOtherKindsLeaveTheNameAlone) {
  const std::string longFace(60, 'x');
  LoadCharas({{1, "rean", "rean"}, {2, "long", longFace}});
  LoadOutfits({{1, "winter", "_c02"}, {2, "winter", "_c02"}});
  struct Case {
    int32_t chrId;
    const char* status;
    const char* costume;
    int32_t kind;
    std::string want;
  } cases[] = {
      {1, "rean", "", 0, "fc_rean"},          {1, "rean", "", 1, "avfrean"},
      {1, "rean", "", 2, "st_rean"},          {1, "rean", "", 3, "cn_rean"},
      {1, "rean", "", 4, "sn_rean"},          {1, "rean", "", 5, "at_rean"},
      {1, "rean", "", 6, "before"},           {1, "rean", "", -1, "before"},
      {1, "rean", "winter", 0, "fc_rean_c02"},  // the outfit's model suffix
      {1, "rean", "summer", 2, "st_rean"},      // an outfit without a row
      {2, "long", "winter", 0, "fc_" + longFace},  // 63 + 4 characters would not fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    capture_.Clear();
    vrx::StaticString<64> out("before");
    EXPECT_TRUE(Manager::GetCharaImageName(out, c.chrId, Status(c.status), c.costume, c.kind));
    EXPECT_EQ(out.CStr(), c.want);
    EXPECT_EQ(Logged().find("StaticString length over!!") != std::string::npos, c.chrId == 2);
  }
}

TEST_F(CharaImageNameTest, NoRowOrNoFaceImageNameAnswersFalse) {
  LoadCharas({{3, "ghost", ""}});
  capture_.Clear();
  vrx::StaticString<64> out("before");
  EXPECT_FALSE(Manager::GetCharaImageName(out, 3, nullptr, "", 0));
  EXPECT_EQ(Logged(), "");
  EXPECT_FALSE(Manager::GetCharaImageName(out, 3, Status("ghost"), "", 0));
  EXPECT_NE(Logged().find("キャラの2D画像ファイル名が取得できません。t_nameとt_statusの設定を確認してください。（ghost, "
                          "chrid=3）"),
            std::string::npos)
      << Logged();
  EXPECT_STREQ(out.CStr(), "before");
}

}  // namespace
}  // namespace ui_manager_chara_images_test
