// Name visuals through the game UI manager: the card's way from the load to its end, the items and
// sprites each kind and variant picks, the display time, short images, failed loads, and a second
// card of a kind on the template of the first.
#include "ui/staging/ui_name_visual.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "tenvo/support/ui/staging_widget_fixture.h"
#include "ui/manager/ui_manager.h"

namespace ui_name_visual_test {
namespace {

using staging_test::Clip;
using staging_test::Node;
using tenvo::ui::NameVisual;

constexpr float kDt = 0.1f;

// The rectangle 1, 2, 3, 4 matches none of the test images, so a width of 3 later proves that a
// sprite kept the layout's own rectangle.
std::string SpriteNode(const std::string& name) {
  return Node(game_test::kSpriteType, name, R"("width": 8, "height": 8, "uv": {"x": 1, "y": 2, "z": 3, "w": 4})");
}
// A null node around the sprites, standing for one of the alternatives a variant can choose.
std::string Group(const std::string& name, const std::string& sprites) {
  return Node(game_test::kNullType, name, "", sprites);
}

// Writes layouts and textures as files, then lets the game UI manager load and run the cards.
// Cards are looked up by id, because the manager deletes them when they end.
class NameVisualTest : public staging_test::StagingWidgetFixture {
 protected:
  // The four kinds' layouts, each with its opening clip of 0.3 s.
  static void WriteNameVisualLayouts() {
    // Both groups contain sprites of the same names, so the card has to search below the chosen
    // item and not from the root.
    const std::string chara = SpriteNode("name") + "," + SpriteNode("voiceactor");
    const std::string open = Clip("open", 0.3f);
    WriteLayout(NameVisual::kLayoutPaths[0], staging_test::Layout(Group("large", chara) + "," + Group("small", chara), open));
    WriteLayout(NameVisual::kLayoutPaths[1],
                staging_test::Layout(Group("up", SpriteNode("name")) + "," + Group("down", SpriteNode("name")), open));
    // The boss layout has a second clip named after a variant number; variant 3 plays the clip
    // "3".
    WriteLayout(NameVisual::kLayoutPaths[2], staging_test::Layout(Group("boss", SpriteNode("name")), open + "," + Clip("3", 1.0f)));
    WriteLayout(NameVisual::kLayoutPaths[3],
                staging_test::Layout(Group("chapter", SpriteNode("upper_frame") + "," + SpriteNode("lower_frame") + "," +
                                                          SpriteNode("chapter_title") + "," + SpriteNode("proverb")),
                                     open));
  }
  // The manager owns the card. The pointer returned is valid until the card has finished, so a
  // test that runs past that point must go back to FindNameVisual.
  NameVisual* Create(int32_t id, const char* image, int32_t variant, float displayTime, int32_t type) {
    NameVisual* visual = gameUi_.CreateNameVisual(id);
    visual->Start(id, image, 300.0f, 200.0f, variant, displayTime, type);
    return visual;
  }
  // Frames until the card is in the state (or gone); false when it never got there.
  bool RunTo(int32_t id, int32_t state) {
    // The state is checked before a frame is run, so a card already there costs no time. The
    // lookup is repeated because the card can vanish in between. False means either gone or not
    // there after 100 frames, which is 10 s.
    for (int i = 0; i < 100; ++i) {
      const NameVisual* visual = gameUi_.FindNameVisual(id);
      if (visual == nullptr || visual->GetState() == state) return visual != nullptr;
      Frame(kDt);
    }
    return false;
  }
  // Searches the whole tree, so it suits names that occur once. "name" can occur in two groups;
  // use GetNameSprite for that one.
  static vrx::ui::Item* Item(const NameVisual& visual, const char* name) {
    return visual.GetLayout()->root->Find(name, vrx::ui::kFindWholeTree, false);
  }
};

TEST_F(NameVisualTest, ACharaCardLoadsFadesInOpensHoldsFadesOutAndGoes) {
  WriteNameVisualLayouts();
  // The image holds the name in its upper 80 rows and the voice credit in the rest: 120 - 80
  // leaves 40 rows for the credit, starting at y 80.
  WriteTexture("chr_name", 256, 120);
  NameVisual* visual = Create(1, "chr_name", 0, 0.25f, NameVisual::kChara);
  ASSERT_TRUE(RunTo(1, NameVisual::kFadingIn));
  vrx::ui::Layout& layout = *visual->GetLayout();
  EXPECT_EQ(layout.id, NameVisual::kTemplateIds[0]);
  EXPECT_EQ(layout.groupMask, NameVisual::kGroupMask);
  // Variant 0 picks "small"; "large" is hidden for good.
  EXPECT_EQ(visual->GetChosenItem(), Item(*visual, "small"));
  EXPECT_TRUE(Item(*visual, "large")->IsHidden());
  const vrx::ui::Sprite& name = *visual->GetNameSprite();
  const vrx::ui::Sprite& voice = *visual->GetVoiceActorSprite();
  // Proves that the sprite came from the chosen group and not from its namesake in the hidden one.
  EXPECT_EQ(name.parent, visual->GetChosenItem());
  EXPECT_FLOAT_EQ(name.textureRect.y, 0.0f);
  EXPECT_FLOAT_EQ(name.textureRect.z, 256.0f);
  EXPECT_FLOAT_EQ(name.height, 80.0f);
  EXPECT_FLOAT_EQ(voice.textureRect.y, 80.0f);
  EXPECT_FLOAT_EQ(voice.textureRect.w, 40.0f);
  EXPECT_FLOAT_EQ(voice.width, 256.0f);
  EXPECT_FLOAT_EQ(voice.height, 40.0f);
  EXPECT_EQ(layout.visible, 1);
  // Fading works on the root's alpha, so it covers the whole layout whichever item was chosen.
  EXPECT_FLOAT_EQ(layout.root->alpha.target, 1.0f);
  EXPECT_FLOAT_EQ(layout.root->alpha.duration, NameVisual::kFadeInSeconds);

  ASSERT_TRUE(RunTo(1, NameVisual::kOpening));
  // The chosen item stays hidden through the fade-in and is shown, at the position given to Start,
  // when the opening begins.
  EXPECT_FALSE(visual->GetChosenItem()->IsHidden());
  EXPECT_FLOAT_EQ(visual->GetChosenItem()->translation.current.x, 300.0f);
  EXPECT_TRUE(layout.IsAnimationClipPlaying("open"));
  ASSERT_TRUE(RunTo(1, NameVisual::kFadingOut));
  EXPECT_FLOAT_EQ(layout.root->alpha.target, 0.0f);
  EXPECT_FLOAT_EQ(layout.root->alpha.duration, NameVisual::kFadeOutSeconds);
  // The card is removed before a frame ends with it in the finished state, so RunTo finds it gone
  // and returns false.
  EXPECT_FALSE(RunTo(1, NameVisual::kFinished));
  EXPECT_EQ(gameUi_.FindNameVisual(1), nullptr);
}

TEST_F(NameVisualTest, TheCardHoldsForItsDisplayTimeAfterTheOpening) {
  WriteNameVisualLayouts();
  WriteTexture("map_name", 64, 32);
  // Frames in the holding state: a display time of 0 leaves on the first.
  const struct {
    float displayTime;
    // With frames of 0.1 s, 0.25 s is passed on the third frame, at 0.3 s. It is no multiple of
    // the frame time, so rounding cannot shift the count.
    int frames;
  } cases[] = {{0.0f, 1}, {0.25f, 3}};
  int32_t id = 0;
  for (const auto& c : cases) {
    Create(id, "map_name", 1, c.displayTime, NameVisual::kMap);
    // RunTo stops right after the frame that entered the state, so the loop below counts from the
    // first update spent holding.
    ASSERT_TRUE(RunTo(id, NameVisual::kHolding));
    int frames = 0;
    while (gameUi_.FindNameVisual(id)->GetState() == NameVisual::kHolding) {
      Frame(kDt);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.displayTime;
    // The card before is still fading out when the next one is made, so they need different ids.
    ++id;
  }
}

TEST_F(NameVisualTest, EachKindAndVariantPicksItsItemAndShowsTheImage) {
  WriteNameVisualLayouts();
  WriteTexture("image", 200, 100);
  const struct {
    int32_t type;
    int32_t variant;
    const char* chosen;
    // Null for the kinds whose layout has a single group and so nothing to hide.
    const char* hidden;
  } cases[] = {{NameVisual::kChara, 2, "large", "small"}, {NameVisual::kMap, 0, "up", "down"},
               {NameVisual::kMap, 1, "down", "up"},      {NameVisual::kBoss, 3, "boss", nullptr},
               {NameVisual::kChapter, 9, "chapter", nullptr}};
  int32_t id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    // Cards from earlier rounds are still alive with their 5 s display time, which is why the ids
    // run on from 10.
    const NameVisual* visual = Create(id, "image", c.variant, 5.0f, c.type);
    ASSERT_TRUE(RunTo(id, NameVisual::kFadingIn));
    EXPECT_EQ(visual->GetChosenItem(), Item(*visual, c.chosen));
    EXPECT_TRUE(visual->GetChosenItem()->IsHidden());  // until the opening
    if (c.hidden != nullptr) {
      EXPECT_TRUE(Item(*visual, c.hidden)->IsHidden());
    }
    if (c.type == NameVisual::kMap || c.type == NameVisual::kBoss) {
      // The whole image at its size.
      const vrx::ui::Sprite& name = *visual->GetNameSprite();
      EXPECT_FLOAT_EQ(name.textureRect.w, 100.0f);
      EXPECT_FLOAT_EQ(name.width, 200.0f);
      EXPECT_FLOAT_EQ(name.height, 100.0f);
    }
    // The variant's clip already runs during the fade-in, before "open" is played.
    if (c.type == NameVisual::kBoss) {
      EXPECT_TRUE(visual->GetLayout()->IsAnimationClipPlaying("3"));
    }
    if (c.type == NameVisual::kChapter) {
      // Every part shows the image in its own rectangle.
      for (const char* part : {"upper_frame", "lower_frame", "chapter_title", "proverb"}) {
        const auto* sprite = static_cast<const vrx::ui::Sprite*>(Item(*visual, part));
        EXPECT_NE(sprite->texture, nullptr) << part;
        // The width of 3 comes from SpriteNode; taking the image's size would give 200.
        EXPECT_FLOAT_EQ(sprite->textureRect.z, 3.0f) << part;
      }
    }
    ++id;
  }
}

TEST_F(NameVisualTest, AnImageNoTallerThanTheNameGivesAnEmptyCredit) {
  WriteNameVisualLayouts();
  const struct {
    const char* image;
    uint32_t height;
  } cases[] = {{"exact", 80}, {"short", 60}};
  // An image of 80 rows leaves 80 - 80 = 0 for the credit. One of 60 would give -20, which has to
  // end as 0 and not as a negative or wrapped height.
  int32_t id = 0;
  for (const auto& c : cases) {
    WriteTexture(c.image, 128, c.height);
    const NameVisual* visual = Create(id, c.image, 1, 1.0f, NameVisual::kChara);
    ASSERT_TRUE(RunTo(id, NameVisual::kFadingIn));
    EXPECT_FLOAT_EQ(visual->GetVoiceActorSprite()->height, 0.0f) << c.image;
    EXPECT_FLOAT_EQ(visual->GetVoiceActorSprite()->textureRect.w, 0.0f) << c.image;
    ++id;
  }
}

TEST_F(NameVisualTest, FailedLoadsAreLoggedAndEndTheCard) {
  // The texture exists, so the missing layout is the one cause of the first failure.
  WriteTexture("image", 64, 64);
  // No layout files: the template cannot be had (the framework says why).
  Create(1, "image", 0, 1.0f, NameVisual::kBoss);
  EXPECT_FALSE(RunTo(1, NameVisual::kFadingIn));
  EXPECT_NE(Logged().find("UIレイアウトが生成できませんでした(id = 73)"), std::string::npos) << Logged();

  // Now the layouts exist and the texture "absent" does not. The card is of another kind than the
  // one before, so it does not depend on the template that failed.
  WriteNameVisualLayouts();
  Create(2, "absent", 0, 1.0f, NameVisual::kChara);
  EXPECT_FALSE(RunTo(2, NameVisual::kFadingIn));
  // First and last occurrence being equal means the message was logged once. Both would also be
  // equal if it were missing, so the next check is needed too.
  EXPECT_EQ(Logged().find("ネームビジュアルのロードに失敗しました。"), Logged().rfind("ネームビジュアルのロードに失敗しました。"));
  EXPECT_NE(Logged().find("ネームビジュアルのロードに失敗しました。"), std::string::npos);
  // RunTo also returns false when it runs out of frames; the empty list shows that both cards
  // really went.
  EXPECT_TRUE(gameUi_.nameVisuals.IsEmpty());
}

// Needs no fixture: Start is called on a card that no manager owns, and just the stored name is
// read back.
TEST(NameVisualStart, ALongTextureNameIsCutOnAWholeCharacter) {
  // 22 three-byte characters: the 63 bytes kept hold 21 of them.
  std::string name;
  for (int i = 0; i < 22; ++i) name += "\xe3\x81\x82";
  NameVisual visual;
  visual.Start(1, name.c_str(), 0.0f, 0.0f, 0, 1.0f, NameVisual::kChara);
  EXPECT_EQ(std::string(visual.GetTextureName()), name.substr(0, 63));
  // The leading "a" shifts the characters by one byte: 1 + 21 * 3 = 64 is over the limit of 63, so
  // 20 characters remain, 61 bytes in all. A cut at 63 would split the last one.
  visual.Start(1, ("a" + name).c_str(), 0.0f, 0.0f, 0, 1.0f, NameVisual::kChara);
  EXPECT_EQ(std::string(visual.GetTextureName()), "a" + name.substr(0, 60));
  // A null name leaves the earlier one in place.
  visual.Start(1, nullptr, 0.0f, 0.0f, 0, 1.0f, NameVisual::kChara);
  EXPECT_EQ(std::string(visual.GetTextureName()), "a" + name.substr(0, 60));
}

TEST_F(NameVisualTest, ASecondCardOfAKindShowsOnTheTemplateOfTheFirst) {
  WriteNameVisualLayouts();
  WriteTexture("first", 64, 32);
  WriteTexture("second", 32, 32);
  // The 5 s display time keeps the first card holding while the second loads, fades in and opens.
  const NameVisual* first = Create(1, "first", 0, 5.0f, NameVisual::kMap);
  ASSERT_TRUE(RunTo(1, NameVisual::kHolding));
  const NameVisual* second = Create(2, "second", 0, 5.0f, NameVisual::kMap);
  ASSERT_TRUE(RunTo(2, NameVisual::kHolding));
  // Both layouts come from one shared source, yet the second card shows its own image, 32 wide and
  // not the first one's 64.
  EXPECT_EQ(second->GetLayout()->source, first->GetLayout()->source);
  EXPECT_FLOAT_EQ(second->GetNameSprite()->width, 32.0f);
  EXPECT_EQ(first->GetState(), NameVisual::kHolding);
}

}  // namespace
}  // namespace ui_name_visual_test
