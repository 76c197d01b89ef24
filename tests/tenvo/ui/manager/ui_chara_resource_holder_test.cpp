// The holder of the characters' face images: one entry and one texture load per id, the two
// messages of a failed load, the release of every texture with the holder, and two threads
// loading one id at once.
#include "ui/manager/ui_chara_resource_holder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/plat_thread.h"
#include "tenvo/support/field/chara_image_fixture.h"

namespace ui_chara_resource_holder_test {
namespace {

using chara_image_test::Chara;
using tenvo::ui::CharaResourceHolder;

constexpr const char* kNoImageName =
    "キャラの2D画像ファイル名が取得できません。t_nameとt_statusの設定を確認してください。（";
constexpr const char* kNoFaceIcon = "ステータスプレート：フェイスアイコンが読み取れません(chrid = ";

class CharaResourceHolderTest : public chara_image_test::CharaImageFixture {
 protected:
  void SetUp() override {
    CharaImageFixture::SetUp();
    // 1 has its image; 2 lacks its status row; 3 has no face image name; 4 names an image that
    // is not there.
    LoadCharas({{1, "rean", "rean"}, {2, "-"}, {3, "ghost", ""}, {4, "alisa", "alisa"}});
    WriteTexture("fc_rean", 8, 8);
  }
};

TEST_F(CharaResourceHolderTest, LoadingAnIdTwiceKeepsOneEntryAndOneReferenceUntilTheHolderGoes) {
  {
    CharaResourceHolder holder;
    EXPECT_EQ(holder.Find(1), nullptr);
    EXPECT_TRUE(holder.Load(1));
    EXPECT_TRUE(holder.Load(1));
    EXPECT_EQ(holder.GetCount(), 1u);
    EXPECT_NE(holder.Find(1), nullptr);
    EXPECT_EQ(holder.Find(4), nullptr);
    EXPECT_EQ(TextureRefs("fc_rean"), 1);
  }
  EXPECT_EQ(TextureRefs("fc_rean"), 0);
}

TEST_F(CharaResourceHolderTest, AFailedLoadLogsWhyAndTheFaceIconMessage) {
  struct Case {
    int32_t chrId;
    const char* imageMessage;  // the t_name/t_status message with its name, or null
  } cases[] = {
      {9, nullptr},                        // no name row
      {2, "-, chrid=2）"},                 // no status row
      {3, "ghost, chrid=3）"},             // no face image name
      {4, nullptr},                        // no texture of that name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chrId);
    capture_.Clear();
    CharaResourceHolder holder;
    EXPECT_FALSE(holder.Load(c.chrId));
    EXPECT_EQ(holder.GetCount(), 0u);
    const std::string logged = Logged();
    const size_t faceIcon = logged.find(kNoFaceIcon + std::to_string(c.chrId) + ")");
    EXPECT_NE(faceIcon, std::string::npos) << logged;
    const size_t imageName = logged.find(kNoImageName);
    if (c.imageMessage == nullptr) {
      EXPECT_EQ(imageName, std::string::npos) << logged;
    } else {
      EXPECT_NE(logged.find(std::string(kNoImageName) + c.imageMessage), std::string::npos) << logged;
      EXPECT_LT(imageName, faceIcon) << "the reason comes first";
    }
  }
}

TEST_F(CharaResourceHolderTest, ALoadThatFindsItsIdAddedMeanwhileKeepsThatEntryAndGivesItsTextureBack) {
  CharaResourceHolder holder;
  vrx::Texture* first = nullptr;
  // The test thread holds the cache while the other load waits for it inside its texture load,
  // past the holder's first look; then the test thread loads the id itself (the cache's lock is
  // recursive) and lets the other go on.
  cache_->Lock();
  std::thread other([&] {
    SetUpdateThread(plat::GetCurrentThreadId());
    EXPECT_TRUE(holder.Load(1));
  });
  while (cache_->GetWaiterCount() == 0) {
  }
  EXPECT_TRUE(holder.Load(1));
  first = holder.Find(1);
  EXPECT_EQ(TextureRefs("fc_rean"), 1);
  cache_->Unlock();
  other.join();
  EXPECT_EQ(holder.GetCount(), 1u);
  EXPECT_EQ(holder.Find(1), first);
  EXPECT_EQ(TextureRefs("fc_rean"), 1);
}

TEST_F(CharaResourceHolderTest, TwoThreadsLoadingOneIdEndWithOneEntryAndOneReference) {
  for (int round = 0; round < 50; ++round) {
    {
      CharaResourceHolder holder;
      std::atomic<int> ready{0};
      auto load = [&] {
        ++ready;
        while (ready.load() < 2) {
        }
        EXPECT_TRUE(holder.Load(1));
      };
      std::thread first(load);
      std::thread second(load);
      first.join();
      second.join();
      ASSERT_EQ(holder.GetCount(), 1u) << round;
      ASSERT_EQ(TextureRefs("fc_rean"), 1) << round;
    }
    ASSERT_EQ(TextureRefs("fc_rean"), 0) << round;
  }
}

}  // namespace
}  // namespace ui_chara_resource_holder_test
