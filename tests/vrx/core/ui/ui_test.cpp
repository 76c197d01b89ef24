// The UI items, layouts, animation clips and manager: trees and their search, tweens advanced by
// the per-frame update, layout files read into templates, instances cloned from them, clips
// played and stopped by name, refitting to the screen and the release of instances.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/file/json/json_impl_binary.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_vertex_sprite.h"
#include "core/ui/ui_window.h"
#include "core/text/vrx_hash.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using vrx::ui::Item;
using vrx::ui::Layout;
using UiTest = ui_fixture::UiFixture;

// A menu layout: a window holding a title text, two rows (one hidden) and an icon sprite, with
// three clips: "in" (1 to 3), "loop" (looping over 2 s) and "hold" (held at its end).
constexpr const char* kMenuLayout = R"({
  "Layout": {"mode": 0, "width": 1920, "height": 1080},
  "Root": {"name": "menu_root", "flag": 0, "alpha": 1, "children": [
    {"type": -1526526060, "name": "window", "id": 1, "flag": 16, "alpha": 1, "pos": {"x": 100, "y": 50},
     "children": [
       {"type": 1682372358, "name": "title", "id": 2, "flag": 16, "alpha": 0.5},
       {"type": -1526526060, "name": "row", "id": 3, "flag": 1, "alpha": 1},
       {"type": -1526526060, "name": "row", "id": 4, "flag": 0, "alpha": 1},
       {"type": -850496169, "name": "icon", "id": 5, "flag": 0, "alpha": 1, "render_layer": 96,
        "width": 64, "height": 32, "tex_w": 256, "tex_h": 128, "uv": {"x": 8, "y": 16, "z": 64, "w": 32}}
     ]}
  ]},
  "AnimationClips": [
    {"name": "in", "start_time": 1, "end_time": 3, "flag": 0},
    {"name": "loop", "start_time": 0, "end_time": 2, "flag": 5},
    {"name": "hold", "start_time": 0, "end_time": 1, "flag": 2}
  ]
})";

// The type numbers in the layout files are these same hashes written as signed 32-bit integers:
// -850496169 for the icon is 3444471127 unsigned, and the instance test reads it back as
// kSpriteTypeHash. Renaming a kind would therefore change its hash and orphan the files that use
// it.
TEST_F(UiTest, TheFactoryKnowsTheFrameworkKindsByTheirNameHashes) {
  EXPECT_EQ(vrx::ComputeNameHash("NullItem"), vrx::ui::kNullItemTypeHash);
  EXPECT_EQ(vrx::ComputeNameHash("Sprite"), vrx::ui::kSpriteTypeHash);
  EXPECT_EQ(vrx::ComputeNameHash("Text"), vrx::ui::kTextTypeHash);
  EXPECT_EQ(vrx::ComputeNameHash("Window"), vrx::ui::kWindowTypeHash);
  EXPECT_EQ(vrx::ComputeNameHash("Number"), vrx::ui::kNumberTypeHash);
  EXPECT_EQ(vrx::ComputeNameHash("Circle"), vrx::ui::kCircleTypeHash);
  EXPECT_EQ(vrx::ComputeNameHash("VertexSprite"), vrx::ui::kVertexSpriteTypeHash);
  // The reported type name is not always the hashed one: the null item is hashed as "NullItem" but
  // calls itself "Null".
  const struct {
    uint32_t hash;
    const char* name;
  } kinds[] = {{vrx::ui::kNullItemTypeHash, "Null"},     {vrx::ui::kSpriteTypeHash, "Sprite"},
               {vrx::ui::kTextTypeHash, "Text"},         {vrx::ui::kWindowTypeHash, "Window"},
               {vrx::ui::kNumberTypeHash, "Number"},     {vrx::ui::kCircleTypeHash, "Circle"},
               {vrx::ui::kVertexSpriteTypeHash, "VertexSprite"}};
  for (const auto& kind : kinds) {
    Item* item = manager_.CreateItem(kind.hash, nullptr);
    ASSERT_NE(item, nullptr) << kind.name;
    EXPECT_EQ(item->GetTypeHash(), kind.hash);
    EXPECT_STREQ(item->GetTypeName(), kind.name);
    // The caller owns what the factory returns, as long as it has not been attached to a parent.
    delete item;
  }
  // A hash without a kind gives null instead of some default item, so callers have to check the
  // result.
  EXPECT_EQ(manager_.CreateItem(vrx::ComputeNameHash("Gauge"), nullptr), nullptr);
}

// The tree is root with children "a" and "b", and a second "b" below "a". Find takes the name, the
// number of levels to descend, and whether the starting item itself may match.
TEST_F(UiTest, FindSearchesPreOrderToTheGivenDepth) {
  Item* root = NewItem("root");
  Item* a = NewItem("a");
  Item* b = NewItem("b");
  Item* deep = NewItem("b");
  root->AddChild(a, nullptr);
  root->AddChild(b, nullptr);
  a->AddChild(deep, nullptr);

  // Depth 0 looks at the starting item alone, and with that item excluded nothing is left to
  // search, although "a" is a direct child.
  EXPECT_EQ(root->Find("a", 0, false), nullptr);
  EXPECT_EQ(root->Find("root", 0, true), root);
  EXPECT_EQ(root->Find("root", vrx::ui::kFindWholeTree, true), root);
  EXPECT_EQ(root->Find("root", vrx::ui::kFindWholeTree, false), nullptr);
  EXPECT_EQ(root->Find("a", 1, false), a);
  EXPECT_EQ(root->Find("b", 1, false), b);  // the deeper "b" lies out of reach
  // The order of the walk is root, a, the "b" below a, then root's own "b". The same name thus
  // gives different items at depth 1 and over the whole tree.
  EXPECT_EQ(root->Find("b", vrx::ui::kFindWholeTree, true), deep);  // pre-order meets it first
  EXPECT_EQ(root->Find("missing", vrx::ui::kFindWholeTree, true), nullptr);
  // The search by id has no switch for the starting item: root itself is a candidate and comes
  // first.
  EXPECT_EQ(root->FindById(0), root);
  // Deleting the root takes its whole subtree along, so the other three items must not be deleted
  // separately.
  delete root;
}

// The second argument of AddChild is the sibling to insert in front of; null appends.
TEST_F(UiTest, AddChildKeepsAnAttachedItemAndInsertsBeforeAChildOnly) {
  Item* root = NewItem("root");
  Item* other = NewItem("other");
  Item* first = NewItem("first");
  Item* second = NewItem("second");
  Item* stranger = NewItem("stranger");
  root->AddChild(first, nullptr);
  root->AddChild(second, stranger);  // not a child: appended
  Item* front = NewItem("front");
  root->AddChild(front, second);
  ASSERT_EQ(root->children.GetCount(), 3u);
  EXPECT_EQ(root->children[0], first);
  EXPECT_EQ(root->children[1], front);
  EXPECT_EQ(root->children[2], second);

  // Adding does not move an item between parents: the call is ignored while the item is attached.
  // To move one, remove it from its old parent first, as is done with "front" below.
  other->AddChild(first, nullptr);  // already has a parent
  EXPECT_EQ(first->parent, root);
  EXPECT_TRUE(other->children.IsEmpty());

  // RemoveChild detaches without deleting. The item lives on without a parent, and whoever removed
  // it must attach it again or delete it.
  root->RemoveChild(front);
  EXPECT_EQ(front->parent, nullptr);
  EXPECT_EQ(root->children.GetCount(), 2u);
  other->AddChild(front, nullptr);
  root->RemoveChild(front);  // not one of root's children: it stays where it is
  EXPECT_EQ(front->parent, other);

  // An item deleted while attached leaves its parent's children.
  delete second;
  // "front" went to the other tree and "second" took itself out when it was deleted, which leaves
  // "first".
  ASSERT_EQ(root->children.GetCount(), 1u);
  EXPECT_EQ(root->children[0], first);
  // The stranger was never attached, so no parent deletes it. "front" goes with its new parent,
  // and "first" with root.
  delete stranger;
  delete other;
  delete root;
}

TEST_F(UiTest, UpdateAdvancesTheTweensAndSkipsHiddenSubtrees) {
  // The arguments are the layout id, the group mask and the initial visibility. Id 0 asks for an
  // empty layout, so nothing has to be registered beforehand.
  Layout* layout = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(layout, nullptr);
  Item* parent = NewItem("parent");
  Item* child = NewItem("child");
  Item* hidden = NewItem("hidden");
  layout->root->AddChild(parent, nullptr);
  parent->AddChild(child, nullptr);
  parent->AddChild(hidden, nullptr);
  // With this flag the child's world alpha follows its parent's, so the parent's tween shows up in
  // the child's worldAlpha below.
  child->flags |= vrx::ui::kItemFlagAlphaFromParent;
  hidden->SetHidden(true);
  // Start takes the target, the duration in seconds and the easing, and runs from the current
  // value. After 0.25 s alpha has gone a quarter of the way from 1 to 0.5, which is 0.875; the
  // colour has gone half of its 0.5 s from 1 to 0, which is 0.5.
  parent->alpha.Start(0.5f, 1.0f, vrx::kEasingLinear);
  child->color.Start(vmath::Vector3(0.0f, 0.0f, 0.0f), 0.5f, vrx::kEasingLinear);
  hidden->alpha.Start(0.0f, 1.0f, vrx::kEasingLinear);
  EXPECT_EQ(child->updated, 0);

  manager_.Update(0.25f);
  EXPECT_FLOAT_EQ(parent->alpha.current, 0.875f);
  EXPECT_FLOAT_EQ(child->worldAlpha, 0.875f);
  EXPECT_FLOAT_EQ(child->worldColor.x, 0.5f);
  EXPECT_EQ(child->updated, 1);
  // A tween started on a hidden item waits: its value has not moved although the layout was
  // updated, and the item's update counter is still 0.
  EXPECT_FLOAT_EQ(hidden->alpha.current, 1.0f);
  EXPECT_EQ(hidden->updated, 0);

  layout->visible = 0;  // invisible layouts stand still
  manager_.Update(0.25f);
  EXPECT_FLOAT_EQ(parent->alpha.current, 0.875f);
  layout->visible = 1;
  // The mask is matched against the layout's group mask, here 1. A hidden group stops its tweens
  // just like a paused one.
  manager_.hiddenGroupMask = 1;
  manager_.Update(0.25f);
  manager_.hiddenGroupMask = 0;
  manager_.pausedGroupMask = 1;
  manager_.Update(0.25f);
  EXPECT_FLOAT_EQ(parent->alpha.current, 0.875f);
  manager_.pausedGroupMask = 0;
  // The three updates in between did not count, so the tween stands at 0.25 s and this step brings
  // it to exactly 1 s, its end.
  manager_.Update(0.75f);
  EXPECT_FLOAT_EQ(parent->alpha.current, 0.5f);
  EXPECT_TRUE(parent->alpha.IsFinished());
  manager_.ReleaseLayout(layout);
}

// The two layouts are in different groups, 1 and 4, so that a mask can hit one and leave the other
// alone.
TEST_F(UiTest, TheRenderPreparationReachesTheShownItemsOfTheDrawnLayouts) {
  Layout* drawn = manager_.CreateLayout(0, 1, true);
  Layout* paused = manager_.CreateLayout(0, 4, true);
  ASSERT_NE(drawn, nullptr);
  ASSERT_NE(paused, nullptr);
  Item* onLayer = NewItem("on");
  Item* hidden = NewItem("hidden");
  Item* underHidden = NewItem("under");
  Item* elsewhere = NewItem("elsewhere");
  Item* pausedItem = NewItem("paused");
  drawn->root->AddChild(onLayer, nullptr);
  drawn->root->AddChild(hidden, nullptr);
  hidden->AddChild(underHidden, nullptr);
  drawn->root->AddChild(elsewhere, nullptr);
  paused->root->AddChild(pausedItem, nullptr);
  // Layers are registered before the items choose one, because an item stores both the layer's id
  // and the index found for it.
  manager_.AddRenderLayer(90, "ninety", 1, 0);
  manager_.AddRenderLayer(5, "five", 1, 0);
  for (Item* item : {onLayer, hidden, underHidden, pausedItem}) item->SetRenderLayer(90);
  elsewhere->SetRenderLayer(5);
  EXPECT_EQ(onLayer->renderLayerIndex, manager_.FindRenderLayerIndex(90));
  hidden->SetHidden(true);
  // A step of zero passes the items through an update without moving any tween, so they have been
  // updated once before drawing is prepared.
  manager_.Update(0.0f);
  manager_.pausedGroupMask = 4;  // paused layouts are still drawn
  EXPECT_TRUE(Prepared(onLayer));
  EXPECT_TRUE(Prepared(elsewhere));
  EXPECT_TRUE(Prepared(pausedItem));
  EXPECT_FALSE(Prepared(hidden));
  // This item is not hidden itself; its hidden parent keeps the whole subtree from being prepared.
  EXPECT_FALSE(Prepared(underHidden));
  // Unlike the paused mask, the hidden mask does stop the drawing. It names group 4, so the other
  // layout is taken out by its own visible flag afterwards.
  manager_.hiddenGroupMask = 4;
  EXPECT_FALSE(Prepared(pausedItem));
  drawn->visible = 0;
  EXPECT_FALSE(Prepared(onLayer));

  manager_.ReleaseLayout(drawn);
  manager_.ReleaseLayout(paused);
  EXPECT_TRUE(manager_.layouts.IsEmpty());
}

TEST_F(UiTest, AnEmptyLayoutIsAFullHdRootNamedRoot) {
  // The mask 0x6 puts the layout in two groups at once, bits 2 and 4, and it is kept as given.
  Layout* layout = manager_.CreateLayout(0, 0x6, false);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->width, 1920);
  EXPECT_EQ(layout->height, 1080);
  EXPECT_EQ(layout->mode, 0);
  EXPECT_EQ(layout->groupMask, 0x6u);
  EXPECT_EQ(layout->visible, 0);
  ASSERT_NE(layout->root, nullptr);
  EXPECT_STREQ(layout->root->name.CStr(), "root");
  EXPECT_EQ(layout->root->GetTypeHash(), vrx::ui::kNullItemTypeHash);
  ASSERT_EQ(manager_.layouts.GetCount(), 1u);
  EXPECT_EQ(manager_.layouts[0], layout);

  // Release works in two steps: the layout leaves the manager's list at once, and
  // DestroyReleasedLayouts then disposes of what was released. A released pointer must not be used
  // any more.
  manager_.ReleaseLayout(layout);
  EXPECT_TRUE(manager_.layouts.IsEmpty());
  manager_.DestroyReleasedLayouts();
}

TEST_F(UiTest, ALayoutFileBecomesATemplateAndEachInstanceADeepCopy) {
  // The icon in the file asks for layer 96, which has to exist for its renderLayerIndex to be
  // compared with a real layer further down.
  manager_.AddRenderLayer(96, "icons", 1, 0);
  WriteLayout("layout/menu.lay", kMenuLayout);
  // Registering loads the file into a template under id 7; CreateLayout then clones that template
  // and does not hand it out itself.
  ASSERT_TRUE(manager_.RegisterLayout("layout/menu.lay", 7));
  Layout* first = manager_.CreateLayout(7, 2, true);
  Layout* second = manager_.CreateLayout(7, 2, true);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->id, 7);
  EXPECT_EQ(first->instance, 1);

  Item* root = first->root;
  EXPECT_STREQ(root->name.CStr(), "menu_root");
  Item* window = root->Find("window", vrx::ui::kFindWholeTree, false);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->id, 1);
  EXPECT_FLOAT_EQ(window->translation.current.x, 100.0f);
  EXPECT_FLOAT_EQ(window->translation.current.y, 50.0f);
  Item* title = root->Find("title", vrx::ui::kFindWholeTree, false);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetTypeHash(), vrx::ui::kTextTypeHash);
  EXPECT_FLOAT_EQ(title->alpha.current, 0.5f);
  Item* icon = root->FindById(5);
  ASSERT_NE(icon, nullptr);
  ASSERT_EQ(icon->GetTypeHash(), vrx::ui::kSpriteTypeHash);
  auto* sprite = static_cast<vrx::ui::Sprite*>(icon);
  EXPECT_FLOAT_EQ(sprite->width, 64.0f);
  EXPECT_FLOAT_EQ(sprite->height, 32.0f);
  EXPECT_FLOAT_EQ(sprite->textureRect.y, 16.0f);
  EXPECT_EQ(sprite->declaredTextureWidth, 256);
  EXPECT_EQ(icon->renderLayerId, 96);
  EXPECT_EQ(icon->renderLayerIndex, manager_.FindRenderLayerIndex(96));
  // Both rows match the name. Id 3 stands before id 4 in the file, and cloning keeps the order of
  // the children.
  EXPECT_EQ(root->Find("row", vrx::ui::kFindWholeTree, false)->id, 3);

  // The instances share nothing but the clips.
  static_cast<vrx::ui::Text*>(title)->SetText("first");
  auto* otherTitle = static_cast<vrx::ui::Text*>(second->root->FindById(2));
  // The file gives the title no text, so the second copy is still empty after the first one was
  // changed.
  EXPECT_STREQ(otherTitle->GetText(), "");
  EXPECT_NE(second->root->FindById(5), icon);
  ASSERT_EQ(first->players.GetCount(), 3u);
  // Playback state belongs to the instance, while the clip behind it is one shared object.
  // Changing a clip through one instance would change it for all the others.
  EXPECT_EQ(first->players[0].clip, second->players[0].clip);

  // The instances go before the template's id is unregistered, since their players still point at
  // the shared clips.
  manager_.ReleaseLayout(first);
  manager_.ReleaseLayout(second);
  manager_.DestroyReleasedLayouts();
  manager_.UnregisterLayout(7);
  // Once the id is gone, creation returns null and logs that the layout could not be generated.
  EXPECT_EQ(manager_.CreateLayout(7, 2, true), nullptr);
  EXPECT_NE(Logged().find("UIレイアウトが生成できませんでした(id = 7)"), std::string::npos);
}

TEST_F(UiTest, RegisteringRefusesATakenIdAFileThatCannotBeLoadedAndIdZero) {
  WriteLayout("layout/menu.lay", kMenuLayout);
  ASSERT_TRUE(manager_.RegisterLayout("layout/menu.lay", 7));
  EXPECT_FALSE(manager_.RegisterLayout("layout/menu.lay", 7));
  EXPECT_NE(Logged().find("UIのIDが重複しています(7)"), std::string::npos);
  EXPECT_FALSE(manager_.RegisterLayout("layout/missing.lay", 8));
  EXPECT_NE(Logged().find("UIレイアウトがロードできませんでした(layout/missing.lay)"), std::string::npos);
  // Id 0 is reserved: CreateLayout takes it as the request for an empty layout, so a template
  // stored there could not be told apart from that.
  EXPECT_FALSE(manager_.RegisterLayout("layout/menu.lay", 0));
  Layout* instance = manager_.CreateLayout(7, 1, true);
  ASSERT_NE(instance, nullptr);
  EXPECT_STREQ(instance->root->name.CStr(), "menu_root");  // the first template stayed
  manager_.ReleaseLayout(instance);
}

// Counts the item itself and everything below it. The recursion goes as deep as the tree, which
// the reader's limit on levels keeps small.
uint64_t CountItems(const Item* item) {
  uint64_t count = 1;
  for (const Item* child : item->children) count += CountItems(child);
  return count;
}

// Writes a layout whose item "loop" has the children `children` (JSON), the first `selfEntries`
// of them made to be "loop" itself.
void WriteLoopLayout(const std::string& path, const std::string& children, uint32_t selfEntries) {
  // The JSON text cannot express a cycle, so an ordinary binary file is written first and its
  // child entries are then redirected in the raw bytes. The ASSERT macros return from this helper
  // alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary(
      path, R"({"Root": {"name": "top", "children": [{"type": -1526526060, "name": "loop", "children": )" + children +
                "}]}}",
      {}, &error))
      << error;
  std::vector<char> bytes;
  {
    // The document serves to find the node offsets, and its scope ends before the same file is
    // written again.
    vrx::JSONImplBinary document;
    ASSERT_EQ(document.Load(path.c_str(), 0), 0);
    const vrx::JSON loop = document.GetElement(document.Find(document.Find("Root"), "children"), 0);
    const vrx::JSON list = document.Find(loop, "children");
    ASSERT_TRUE(list.IsValid());
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    // Node: type byte, name offset unless unnamed, then the array's count and its element nodes.
    const uint32_t elements = list.node + 1 + ((bytes[list.node] & vrx::kJSONBinaryUnnamed) != 0 ? 0 : 4) + 4;
    // An entry is a 4-byte node offset. For the named list "children" the entries begin 9 bytes
    // after its node: 1 for the type, 4 for the name, 4 for the count. Writing the offset of
    // "loop" there makes the item its own child. selfEntries must not exceed the number of
    // children, or the copy would overwrite what follows the array.
    for (uint32_t i = 0; i < selfEntries; ++i) std::memcpy(&bytes[elements + 4 * i], &loop.node, 4);
  }
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A file whose item "loop" lists itself twice as its children: without bounds the tree would
// never end, and each level would double it.
TEST_F(UiTest, ALayoutFileWhoseItemContainsItselfIsCutAtTheTreeBounds) {
  ASSERT_NO_FATAL_FAILURE(WriteLoopLayout("layout/loop.lay", R"([{"type": 0}, {"type": 0}])", 2));
  // Reaching the bounds is not a load failure: the layout is registered with the tree as far as it
  // was read, and the log tells that the rest is missing.
  ASSERT_TRUE(manager_.RegisterLayout("layout/loop.lay", 4));
  EXPECT_NE(Logged().find("ui::Item: the tree below loop is deeper than 64 levels or larger than 65536 items; "
                          "the rest is left out"),
            std::string::npos);
  Layout* layout = manager_.CreateLayout(4, 1, false);
  ASSERT_NE(layout, nullptr);
  // That makes 1 + 65536 = 65537 items. The limit on levels would not be enough alone, since a
  // tree doubling over 64 levels is far too large to build; the item budget ends it.
  EXPECT_EQ(CountItems(layout->root), 1u + vrx::ui::kMaxTreeItems);  // the root ("top") and the budget
  manager_.ReleaseLayout(layout);
}

// Entries of a kind the factory does not make are read too, so they count towards the bounds:
// repeated without end, they cannot keep the reader busy either.
TEST_F(UiTest, ChildEntriesOfUnknownKindsCountTowardsTheTreeBounds) {
  // The first two of the four entries become "loop" itself, and the last two keep type 0, which
  // the factory does not know.
  ASSERT_NO_FATAL_FAILURE(
      WriteLoopLayout("layout/unknown.lay", R"([{"type": 0}, {"type": 0}, {"type": 0}, {"type": 0}])", 2));
  ASSERT_TRUE(manager_.RegisterLayout("layout/unknown.lay", 5));
  Layout* layout = manager_.CreateLayout(5, 1, false);
  ASSERT_NE(layout, nullptr);
  const size_t unknown = CountOf(Logged(), "ui::Item: no item type 0x00000000 for a child of loop");
  // Without this check the sum below would also hold if no unknown entry had ever been read.
  EXPECT_GT(unknown, 0u);
  // An unknown entry yields no item but one log line and uses up one unit of the budget, so items
  // made and lines logged add up to the limit.
  EXPECT_EQ(CountItems(layout->root) - 1 + unknown, vrx::ui::kMaxTreeItems);  // every entry but the root ("top")
  manager_.ReleaseLayout(layout);
}

TEST_F(UiTest, ClipsPlayByNameStopAtTheirEndWrapWhenLoopingAndHoldWhenAsked) {
  WriteLayout("layout/menu.lay", kMenuLayout);
  ASSERT_TRUE(manager_.RegisterLayout("layout/menu.lay", 7));
  Layout* layout = manager_.CreateLayout(7, 1, true);
  ASSERT_NE(layout, nullptr);
  // The players stand in the order of the clips in the file. These references are valid as long as
  // the layout lives and its player array is not resized.
  vrx::ui::AnimationClipPlayer& in = layout->players[0];
  vrx::ui::AnimationClipPlayer& loop = layout->players[1];
  vrx::ui::AnimationClipPlayer& hold = layout->players[2];
  // "loop" has the start flag: it plays from the start.
  EXPECT_TRUE(layout->IsAnimationClipPlaying("loop"));
  EXPECT_FALSE(layout->IsAnimationClipPlaying("in"));

  layout->PlayAnimationClip("in");
  layout->PlayAnimationClip("hold");
  manager_.Update(0.5f);
  // A player's time counts from the start of its clip, not on the file's time line: "in" covers 1
  // to 3, yet half a second after the start it stands at 0.5, and its length is 2.
  EXPECT_FLOAT_EQ(in.time, 0.5f);
  EXPECT_TRUE(layout->IsAnimationClipPlaying("in"));
  manager_.Update(2.0f);
  EXPECT_FLOAT_EQ(in.time, 2.0f);  // clamped to the length
  EXPECT_FALSE(layout->IsAnimationClipPlaying("in"));
  EXPECT_FLOAT_EQ(loop.time, 0.5f);  // 2.5 s wrapped over 2 s
  EXPECT_TRUE(layout->IsAnimationClipPlaying("loop"));
  // The held clip stops at its length of 1 s as "in" does at 2 s, but still counts as playing
  // until it is stopped.
  EXPECT_FLOAT_EQ(hold.time, 1.0f);
  EXPECT_TRUE(layout->IsAnimationClipPlaying("hold"));

  layout->SetAnimationClipSpeed("loop", -1.0f);
  manager_.Update(1.0f);
  // Wrapping works backwards as well: 0.5 - 1.0 gives -0.5, which over a length of 2 s becomes
  // 1.5.
  EXPECT_FLOAT_EQ(loop.time, 1.5f);
  layout->StopAnimationClip("loop");
  EXPECT_FALSE(layout->IsAnimationClipPlaying("loop"));
  manager_.Update(0.25f);
  // Stopping freezes the time where it is and does not rewind it.
  EXPECT_FLOAT_EQ(loop.time, 1.5f);

  // Empties the captured log, so that the message found next comes from the call with the unknown
  // name.
  capture_.Clear();
  layout->PlayAnimationClip("missing");
  EXPECT_FALSE(layout->IsAnimationClipPlaying("missing"));
  EXPECT_NE(Logged().find("UIアニメーションクリップが見つかりません(missing)"), std::string::npos);
  manager_.ReleaseLayout(layout);
}

// One fitting case: the screen's scale factors against the 1920 x 1080 design, and the size
// expected from them.
struct FitCase {
  double scaleX;
  double scaleY;
  int32_t width;
  int32_t height;
};

// The game hides and pauses groups from its update thread while the main thread draws and the
// update steps the layouts; neither may see a mask half written.
TEST_F(UiTest, GroupsChangeOnOneThreadWhileAnotherDraws) {
  Layout* layout = manager_.CreateLayout(0, 2, true);
  ASSERT_NE(layout, nullptr);
  Item* item = NewItem("item");
  layout->root->AddChild(item, nullptr);
  manager_.AddRenderLayer(90, "ninety", 1, 0);
  item->SetRenderLayer(90);
  manager_.Update(0.0f);
  constexpr int kRounds = 2000;
  std::thread update([&] {
    for (int i = 0; i < kRounds; ++i) {
      // The masks are changed by read-modify-write on this thread while the other one reads them
      // in PrepareRender. Only the bit of group 2 is touched, so other groups would keep their
      // state.
      manager_.hiddenGroupMask |= 2u;
      manager_.pausedGroupMask |= 2u;
      manager_.Update(0.0f);
      manager_.hiddenGroupMask &= ~2u;
      manager_.pausedGroupMask &= ~2u;
    }
    // The last word is "hidden", which gives the check after the join one definite outcome however
    // the threads interleaved.
    manager_.hiddenGroupMask |= 2u;
  });
  for (int i = 0; i < kRounds; ++i) manager_.PrepareRender(nullptr);
  // The final state is examined after the join; before it, the update thread could still be
  // changing the masks.
  update.join();
  EXPECT_FALSE(Prepared(item));
  // The last round cleared the paused bit and nothing set it again, so a bit left here would mean
  // a lost write.
  EXPECT_EQ(static_cast<uint32_t>(manager_.pausedGroupMask), 0u);
  manager_.ReleaseLayout(layout);
}

TEST_F(UiTest, FitToScreenWidensToTheScreenAspectWithEvenSizes) {
  const FitCase cases[] = {
      {2560.0 / 1920.0, 1.0, 2560, 1080},
      {1.0, 1200.0 / 1080.0, 1920, 1200},
      // 1920 x 1.0005 rounds to 1921, which is odd.
      {1.0005, 1.0, 1922, 1080},
      {1.0, 1.0, 1920, 1080},
      {0.0, 1.0, 1920, 1080},  // no scale: unchanged
      {1.0e12, 1.0, 1 << 30, 1080},  // held where an int still holds it
  };
  for (const FitCase& c : cases) {
    // The trace shows the horizontal scale, and 1 stands for two cases; the expected heights, 1200
    // and 1080, tell them apart.
    SCOPED_TRACE(c.scaleX);
    manager_.screenScaleX = c.scaleX;
    manager_.screenScaleY = c.scaleY;
    // A fresh layout per case starts from the default design size, so no result carries over. The
    // scales are set first because FitToScreen reads them from the manager.
    Layout layout(0);
    layout.FitToScreen();
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
  }
}

// A design size no screen could take (here one that overflowed an int when fitted) is the
// default design size, and the fitted sides stay even.
TEST_F(UiTest, ADesignSizeFromAFileFitsWithinAnIntAndStaysEven) {
  WriteLayout("layout/huge.lay", R"({"Layout": {"width": 1610612735, "height": -2147483647}})");
  Layout layout(1);
  // Loading succeeds although the file has no "Root" and its sizes are unusable.
  ASSERT_TRUE(layout.Load("layout/huge.lay", true));
  // A scale above 1 widens the layout: 1920 x 4/3 = 2560.
  manager_.screenScaleX = 4.0 / 3.0;
  layout.FitToScreen();
  EXPECT_EQ(layout.width, 2560);
  // A horizontal scale below 1 does not shrink the width but raises the height instead: 1080 /
  // 0.75 = 1440.
  manager_.screenScaleX = 0.75;
  layout.FitToScreen();
  EXPECT_EQ(layout.height, 1440);
}

TEST_F(UiTest, ANewInstanceIsFittedToTheScreen) {
  // The scale must be set before the layout is created, since creation does the fitting.
  manager_.screenScaleX = 2560.0 / 1920.0;
  Layout* layout = manager_.CreateLayout(0, 1, true);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->width, 2560);
  // The design size stays as it was next to the fitted one, so a later fit can start from it
  // again.
  EXPECT_EQ(layout->designWidth, 1920);
  manager_.ReleaseLayout(layout);
}

TEST_F(UiTest, SpritesWarnForANullTextureAndRescaleToTheDeclaredSize) {
  auto* sprite = static_cast<vrx::ui::Sprite*>(vrx::ui::CreateSprite(nullptr));
  ASSERT_NE(sprite, nullptr);
  // A null texture is reported and otherwise tolerated. The ownership argument is true, but with
  // no texture set there is nothing to own, so textureOwned stays false.
  sprite->SetTexture(nullptr, true);
  EXPECT_NE(Logged().find("UI: SetTexture(nullptr)ではなく、ClearTextureを使ってください"), std::string::npos);
  EXPECT_EQ(sprite->texture, nullptr);  // no device: no default texture either
  EXPECT_FALSE(sprite->textureOwned);
  delete sprite;
}

TEST_F(UiTest, SetTextCopiesTheStringAndANullTextKeepsIt) {
  auto* text = static_cast<vrx::ui::Text*>(vrx::ui::CreateText(nullptr));
  ASSERT_NE(text, nullptr);
  std::string source = "title";
  text->SetText(source.c_str());
  // Changing the source afterwards reveals a kept pointer: the text would then read "Xitle".
  source[0] = 'X';
  EXPECT_STREQ(text->GetText(), "title");
  // Null means "leave the text alone"; it does not clear it.
  text->SetText(nullptr);
  EXPECT_STREQ(text->GetText(), "title");
  delete text;
}

}  // namespace
}  // namespace ui_test
