#include "core/scene/scene_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file/json/json_impl_binary.h"
#include "core/scene/scene.h"
#include "scene_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace scene_tree_test {

namespace {

using scene_test::TestActor;
using vrx::JSON;
using vrx::JSONImplText;
using vrx::Scene;
using vrx::SceneTreeChildSceneNode;
using vrx::SceneTreeGroupNode;
using vrx::SceneTreeNode;

// Root
//   group "a" (hash 1, mask 0x80000002, flags 2)
//     child scene "sub" (hash 3) -> town_a, placed at (5, 0, 0) turned 90 degrees about y
//     group "b" (hash 2, flags 4)
//   group "c" (hash 4)
//     child scene "sub2" (hash 5) -> town_b
// Element 2 of "Nodes" is an actor node (type 1) and is skipped, as is type 7.
constexpr const char* kOutline = "0:Scene:0\n  2:a:1\n    3:sub:3\n    2:b:2\n  2:c:4\n    3:sub2:5\n";

constexpr const char* kTree = R"({"SceneTree": {"type": 0, "hash": 0, "Nodes": [
  {"type": 2, "hash": 1, "name": "a", "mask": -2147483646, "group_flags": 2, "Nodes": [
    {"type": 3, "hash": 3, "name": "sub", "filename": "town_a",
     "translation": {"x": 5, "y": 0, "z": 0}, "rotation": {"x": 0, "y": 90, "z": 0}},
    {"type": 2, "hash": 2, "name": "b", "group_flags": 4}]},
  {"type": 1, "hash": 9},
  {"type": 7, "hash": 10},
  {"type": 2, "hash": 4, "name": "c", "Nodes": [
    {"type": 3, "hash": 5, "name": "sub2", "filename": "town_b"}]}]}})";

class SceneTreeTest : public scene_test::SceneFixture {
 protected:
  // "scene/<name>.json": a scene document without content.
  static void WriteEmptyScene(const std::string& name) {
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("scene/" + name + ".json", "{}", {}, &error)) << error;
  }

  void LoadTree(Scene& scene, const std::string& text) {
    JSONImplText document;
    LoadDocument(document, text);
    ASSERT_TRUE(scene.GetTree().Load(document));
  }

  // The scene's tree written into a document as its "SceneTree" object.
  static void SaveTree(Scene& scene, JSONImplText& document, uint32_t flags) {
    ASSERT_EQ(document.BeginObject(nullptr), 0);
    ASSERT_EQ(document.BeginObject("SceneTree"), 0);
    ASSERT_TRUE(scene.GetTree().GetRoot()->Save(document, flags));
    ASSERT_EQ(document.EndObject(), 0);
    ASSERT_EQ(document.EndObject(), 0);
  }

  // Kinds and names of the tree in walk order, with the depth as indentation.
  static std::string Outline(SceneTreeNode* root) {
    std::string text;
    vrx::SceneTree::ForEachNode(root, [&](SceneTreeNode* node) {
      int depth = 0;
      for (SceneTreeNode* up = node->GetParent(); up != nullptr; up = up->GetParent()) ++depth;
      text += std::string(depth * 2, ' ') + std::to_string(node->GetKind()) + ":" + node->GetName() + ":" +
              std::to_string(node->GetHash()) + "\n";
      return true;
    });
    return text;
  }
};

TEST_F(SceneTreeTest, LoadBuildsGroupsAndChildScenesAndSkipsOtherTypes) {
  WriteEmptyScene("town_a");
  WriteEmptyScene("town_b");
  Scene scene;
  LoadTree(scene, kTree);
  EXPECT_EQ(Outline(scene.GetTree().GetRoot()), kOutline);

  auto* a = static_cast<SceneTreeGroupNode*>(scene.GetTree().FindNode("a", 4));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetMask(), 0x80000002u);
  EXPECT_EQ(scene.GetTree().FindNode("b", 4)->GetGroupFlags(), 6u);  // its own 4 with a's 2

  // Each child-scene node got a child scene of the outer scene, and asked it to load the file
  // "scene/" + filename + ".json" (scene files are not loaded yet: that fails with a log).
  ASSERT_EQ(scene.GetChildScenes().GetCount(), 2u);
  auto* sub = static_cast<SceneTreeChildSceneNode*>(scene.GetTree().FindNode("sub", 8));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->GetChildScene(), scene.GetChildScenes()[0]);
  EXPECT_EQ(sub->GetChildScene()->GetChildSceneNode(), sub);
  EXPECT_EQ(sub->GetChildScene()->GetRootScene(), &scene);
  EXPECT_STREQ(sub->GetFilename(), "town_a");
  EXPECT_FLOAT_EQ(sub->GetTransform().worldMatrix.col[3].x, 5.0f);
  EXPECT_NEAR(sub->GetTransform().worldMatrix.col[2].x, 1.0f, 1e-6f);  // z axis turned onto x
  EXPECT_FLOAT_EQ(sub->GetTransform().scale.y, 1.0f);                  // no "scale": (1, 1, 1)
  EXPECT_STREQ(scene.GetChildScenes()[0]->GetPath(), "scene/town_a.json");
  EXPECT_STREQ(scene.GetChildScenes()[1]->GetPath(), "scene/town_b.json");

  EXPECT_EQ(sub->GetScene(), sub->GetChildScene());
  EXPECT_EQ(sub->GetOwnerScene(), &scene);
  EXPECT_EQ(sub->FindGroupOrScene(), a);
  EXPECT_EQ(a->FindGroupOrScene(), a);
}

TEST_F(SceneTreeTest, MissingTreeLeavesTheTreeAsItIs) {
  Scene scene;
  LoadTree(scene, kTree);
  SceneTreeNode* root = scene.GetTree().GetRoot();
  LoadTree(scene, R"({"Other": {}})");
  LoadTree(scene, R"({"SceneTree": 5})");
  EXPECT_EQ(scene.GetTree().GetRoot(), root);
  EXPECT_NE(scene.GetTree().FindNode("c", 4), nullptr);
}

TEST_F(SceneTreeTest, SaveAndLoadRoundTrip) {
  Scene scene;
  LoadTree(scene, kTree);
  // An actor node under "b": kept only when the flags ask for actors.
  auto* actor = new TestActor();
  actor->SetName("lamp");
  actor->SetScene(&scene);
  scene.AddActor(new TestActor(), vrx::kSceneAddNoNode);
  scene.AddActor(actor, vrx::kSceneAddNoNode);
  auto* node = vrx::SceneTreeActorNode::Create(actor);
  node->SetHash(77);
  scene.GetTree().FindNode("b", 4)->AddChild(node);

  JSONImplText saved;
  SaveTree(scene, saved, 0);
  Scene copy;
  ASSERT_TRUE(copy.GetTree().Load(saved));
  EXPECT_EQ(Outline(copy.GetTree().GetRoot()), kOutline);
  auto* a = static_cast<SceneTreeGroupNode*>(copy.GetTree().FindNode("a", 4));
  EXPECT_EQ(a->GetMask(), 0x80000002u);
  EXPECT_EQ(a->GetGroupFlagsOfNode(), 2u);
  auto* sub = static_cast<SceneTreeChildSceneNode*>(copy.GetTree().FindNode("sub", 8));
  EXPECT_STREQ(sub->GetFilename(), "town_a");
  EXPECT_FLOAT_EQ(sub->GetTransform().position.x, 5.0f);
  EXPECT_NEAR(sub->GetTransform().eulerAngles.y, 1.5707964f, 1e-6f);
  JSONImplText again;
  SaveTree(copy, again, 0);
  EXPECT_TRUE(again.IsEqual(saved));

  // With actors: the actor node, its place among its siblings and the actor's index.
  JSONImplText withActors;
  SaveTree(scene, withActors, vrx::kSceneTreeSaveActors);
  const JSON b = withActors.GetElement(withActors.Find(withActors.GetElement(withActors.Find(withActors.Find("SceneTree"), "Nodes"), 0), "Nodes"), 1);
  const JSON actorNode = withActors.GetElement(withActors.Find(b, "Nodes"), 0);
  EXPECT_EQ(JSON::GetInt(actorNode, "type", -1), 1);
  EXPECT_EQ(JSON::GetInt(actorNode, "hash", -1), 77);
  EXPECT_EQ(JSON::GetInt(actorNode, "outline_order", -1), 0);
  EXPECT_EQ(JSON::GetInt(actorNode, "actor_index", -1), 1);
}

TEST_F(SceneTreeTest, FindNodeSearchesChildScenesOnlyWhenAskedAndAfterTheSiblings) {
  Scene scene;
  LoadTree(scene, kTree);
  Scene* sub = scene.GetChildScenes()[0];
  Scene* sub2 = scene.GetChildScenes()[1];
  LoadTree(*sub, R"({"SceneTree": {"Nodes": [{"type": 2, "name": "inside", "hash": 11}, {"type": 2, "name": "b", "hash": 12}]}})");
  LoadTree(*sub2, R"({"SceneTree": {"Nodes": [{"type": 2, "name": "inside", "hash": 21}]}})");

  const struct {
    const char* name;
    uint32_t mask;
    uint32_t hash;  // 0: none
  } cases[] = {
      {"inside", 4, 0},  {"inside", 12, 11},  // sub's tree, searched when a's children are done
      {"b", 12, 2},                            // sub's following sibling comes before sub's tree
      {"b", 8, 0},       {"a", 4, 1}, {"sub", 4, 0}, {"sub", 8, 3}, {"A", 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " mask " << c.mask);
    SceneTreeNode* found = scene.GetTree().FindNode(c.name, c.mask);
    EXPECT_EQ(found != nullptr ? found->GetHash() : 0u, c.hash);
  }
  // From a node: its subtree, then its following siblings, then its own child scene.
  SceneTreeNode* subNode = scene.GetTree().FindNode("sub", 8);
  EXPECT_EQ(subNode->FindNode("inside", 12)->GetHash(), 11u);
  EXPECT_EQ(scene.GetTree().FindNode("c", 4)->FindNode("inside", 12)->GetHash(), 21u);
  EXPECT_EQ(scene.GetTree().FindNode("b", 4)->FindNode("inside", 4), nullptr);
  // The scene node itself matches by its name "Scene" with mask bit 0.
  EXPECT_EQ(scene.GetTree().FindNode("Scene", 0x1), scene.GetTree().GetRoot());
}

TEST_F(SceneTreeTest, ForEachActorWalksChildScenesAndAFalseInsideOneEndsOnlyThatWalk) {
  Scene scene;
  LoadTree(scene, kTree);
  Scene* sub = scene.GetChildScenes()[0];
  std::vector<TestActor*> actors;
  auto place = [&](Scene& owner, SceneTreeNode* parent, const char* name) {
    auto* actor = new TestActor();
    actor->SetName(name);
    actor->SetScene(&owner);
    owner.AddActor(actor, vrx::kSceneAddNoNode);
    auto* node = vrx::SceneTreeActorNode::Create(actor);
    parent->AddChild(node);
    actor->SetTreeNode(node);
  };
  place(scene, scene.GetTree().FindNode("b", 4), "b1");
  place(*sub, sub->GetTree().GetRoot(), "in1");
  place(*sub, sub->GetTree().GetRoot(), "in2");
  place(scene, scene.GetTree().FindNode("sub", 8), "under-sub");
  place(scene, scene.GetTree().FindNode("c", 4), "c1");

  std::string visited;
  EXPECT_FALSE(scene.GetTree().GetRoot()->ForEachActor([&](vrx::Actor* actor) {
    visited += std::string(actor->GetName()) + " ";
    return std::string(actor->GetName()) != "in1" && std::string(actor->GetName()) != "c1";
  }));
  EXPECT_EQ(visited, "in1 under-sub b1 c1 ");

  visited.clear();
  EXPECT_TRUE(scene.GetTree().GetRoot()->ForEachActor([&](vrx::Actor* actor) {
    visited += std::string(actor->GetName()) + " ";
    return true;
  }));
  EXPECT_EQ(visited, "in1 in2 under-sub b1 c1 ");
}

// Binary documents can name one node from several places. Reads `text` into the scene's tree with
// each patch's array entry pointing at the node of the patch's target path ("key/index/...").
struct Repeat {
  std::string array;
  uint32_t entry;
  std::string target;
};

void LoadRepeated(Scene& scene, const std::string& text, const std::vector<Repeat>& repeats) {
  std::string error;
  ASSERT_TRUE(tools::WriteJSONBinary("plain.json", text, {}, &error)) << error;
  vrx::JSONImplBinary plain;
  ASSERT_EQ(plain.Load("plain.json", 0), 0);
  tools::JSONBinaryOptions options;
  for (const Repeat& repeat : repeats) {
    JSON node{&plain, 0};
    node = plain.Find("SceneTree");
    size_t start = repeat.target.find('/') + 1;
    while (start != 0) {
      const size_t end = repeat.target.find('/', start);
      const std::string part = repeat.target.substr(start, end == std::string::npos ? std::string::npos : end - start);
      node = part[0] >= '0' && part[0] <= '9' ? plain.GetElement(node, static_cast<uint32_t>(std::stoul(part)))
                                              : plain.Find(node, part.c_str());
      start = end == std::string::npos ? 0 : end + 1;
    }
    ASSERT_TRUE(plain.IsValid(node)) << repeat.target;
    options.faults.patches.push_back(
        {repeat.array, tools::JSONBinaryPatch::Field::kEntry, repeat.entry, static_cast<uint32_t>(node.node)});
  }
  ASSERT_TRUE(tools::WriteJSONBinary("repeated.json", text, options, &error)) << error;
  vrx::JSONImplBinary repeated;
  ASSERT_EQ(repeated.Load("repeated.json", 0), 0);
  ASSERT_TRUE(scene.GetTree().Load(repeated));
}

int CountNodes(Scene& scene) {
  int nodes = 0;
  vrx::SceneTree::ForEachNode(scene.GetTree().GetRoot(), [&](SceneTreeNode*) { return ++nodes > 0; });
  return nodes;
}

TEST_F(SceneTreeTest, ADocumentWhoseNodesRepeatEndlesslyIsReadOnlyUpToTheLimits) {
  {
    // A group that is its own child: reading stops at depth 128, with one line.
    Scene scene;
    capture_.Clear();
    LoadRepeated(scene, R"({"SceneTree": {"Nodes": [{"type": 2, "Nodes": [{"type": 2}]}]}})",
                 {{"SceneTree/Nodes/0/Nodes", 0, "SceneTree/Nodes/0"}});
    EXPECT_EQ(CountNodes(scene), 128 + 1);
    EXPECT_EQ(capture_.StandardOutput(), "Scene tree nested deeper than 128; the rest is not read\n");
  }
  // 18 levels of groups whose second child is their first: 2^18 - 1 nodes, read up to 65536.
  std::string text = R"({"type": 2})";
  for (int level = 0; level < 17; ++level) text = R"({"type": 2, "Nodes": [)" + text + R"(, {"type": 2}]})";
  std::vector<Repeat> repeats;
  std::string path = "SceneTree/Nodes/0";
  for (int level = 0; level < 17; ++level) {
    repeats.push_back({path + "/Nodes", 1, path + "/Nodes/0"});
    path += "/Nodes/0";
  }
  Scene scene;
  capture_.Clear();
  LoadRepeated(scene, R"({"SceneTree": {"Nodes": [)" + text + "]}}", repeats);
  EXPECT_EQ(CountNodes(scene), 65536 + 1);
  EXPECT_EQ(capture_.StandardOutput(), "Scene tree holds more than 65536 nodes; the rest are not read\n");
}

// A chain of child scenes built by hand: scene i + 1 is the child scene of a node in scene i.
class ChildSceneChainTest : public SceneTreeTest {
 protected:
  SceneTreeChildSceneNode* AddLink(Scene& scene, const char* filename) {
    auto* node = new SceneTreeChildSceneNode();
    scene.GetTree().GetRoot()->AddChild(node);
    node->SetChildScene(scene.AddChildScene(node));
    if (filename != nullptr) {
      capture_.Clear();
      node->LoadChildScene(filename);  // fails: there is no such file, but keeps the name
    }
    return node;
  }

  bool Refused(SceneTreeChildSceneNode* node, const char* filename, const std::string& message) {
    capture_.Clear();
    const bool loaded = node->LoadChildScene(filename);
    EXPECT_NE(capture_.StandardOutput().find(message), std::string::npos) << capture_.StandardOutput();
    return !loaded;
  }

  // "scene/<name>.json" with one child-scene node for each of `children`, in order.
  static void WriteScene(const std::string& name, const std::vector<std::string>& children) {
    std::string nodes;
    for (size_t i = 0; i < children.size(); ++i) {
      nodes += (i == 0 ? "" : ", ") + std::string(R"({"type": 3, "hash": )") + std::to_string(i + 1) +
               R"(, "filename": ")" + children[i] + R"("})";
    }
    std::string error;
    ASSERT_TRUE(tools::WriteJSONBinary("scene/" + name + ".json", R"({"SceneTree": {"Nodes": [)" + nodes + "]}}", {},
                                       &error))
        << error;
  }

  // The child scenes below the scene, at any depth, that loaded a file.
  static uint32_t CountLoaded(Scene& top) {
    uint32_t loaded = 0;
    std::vector<Scene*> pending{&top};
    while (!pending.empty()) {
      Scene* scene = pending.back();
      pending.pop_back();
      for (Scene* child : scene->GetChildScenes()) {
        if (child->GetPath()[0] != '\0') ++loaded;
        pending.push_back(child);
      }
    }
    return loaded;
  }

  // How often the captured output holds `text`.
  size_t CountLogged(const std::string& text) const {
    const std::string logged = capture_.StandardOutput();
    size_t count = 0;
    for (size_t at = logged.find(text); at != std::string::npos; at = logged.find(text, at + 1)) ++count;
    return count;
  }
};

TEST_F(ChildSceneChainTest, RefusesSelfInclusionDeepNestingAndBadNames) {
  Scene top;
  std::vector<SceneTreeChildSceneNode*> nodes;
  Scene* scene = &top;
  const char* names[] = {"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"};
  for (const char* name : names) {
    nodes.push_back(AddLink(*scene, name));
    scene = nodes.back()->GetChildScene();
  }
  // Depth 8 reaches the scene's load; depth 9 is refused.
  WriteEmptyScene("n8");
  WriteEmptyScene("n2");
  EXPECT_TRUE(nodes[7]->LoadChildScene("n8"));
  EXPECT_STREQ(nodes[7]->GetChildScene()->GetPath(), "scene/n8.json");
  SceneTreeChildSceneNode* ninth = AddLink(*scene, nullptr);
  EXPECT_TRUE(Refused(ninth, "n9", "Child scenes nested deeper than 8(n9)"));
  // A file already loading further up the chain, directly or through others.
  EXPECT_TRUE(Refused(nodes[2], "n1", "Child scene includes itself(n1)"));
  EXPECT_TRUE(nodes[1]->LoadChildScene("n2"));  // its own name is not above it
  // Names that would leave the asset folders or do not fit.
  EXPECT_TRUE(Refused(nodes[0], "../secret", "Refused data path(../secret)"));
  EXPECT_TRUE(Refused(nodes[0], "/etc/passwd", "Refused data path(/etc/passwd)"));
  const std::string longName(64, 'x');
  EXPECT_TRUE(Refused(nodes[0], longName.c_str(), "Child scene file name too long(" + longName + ")"));
  EXPECT_STREQ(nodes[0]->GetFilename(), "n1");  // the long name was not cut and kept
}

// Files that each name the next one twenty times: 20 + 400 + 8000 child scenes below the top.
// One load of the top scene stops at the limit and says so once.
TEST_F(ChildSceneChainTest, OneTopLevelLoadStopsAtTheChildSceneLimit) {
  WriteScene("fan_top", std::vector<std::string>(20, "fan_a"));
  WriteScene("fan_a", std::vector<std::string>(20, "fan_b"));
  WriteScene("fan_b", std::vector<std::string>(20, "fan_c"));
  WriteEmptyScene("fan_c");

  Scene top;
  EXPECT_EQ(top.GetChildSceneLoadLimit(), vrx::kSceneMaxChildLoads);
  EXPECT_EQ(vrx::kSceneMaxChildLoads, 4096u);
  top.SetChildSceneLoadLimit(50);  // the same rule as 4096, with fewer scenes to make
  capture_.Clear();
  ASSERT_TRUE(top.Load("scene/fan_top.json"));
  EXPECT_EQ(top.GetChildSceneLoads(), 51u);  // 50 loaded, one refusal counted
  const std::string refusal = "More than 50 child scenes for one scene; the rest are not loaded(fan_c)\n";
  auto refusals = [&] {
    EXPECT_NE(capture_.StandardOutput().find(refusal), std::string::npos) << capture_.StandardOutput();
    return CountLogged("More than");
  };
  EXPECT_EQ(refusals(), 1u);
  EXPECT_EQ(CountLoaded(top), 50u);

  // The next load of the top scene counts afresh.
  capture_.Clear();
  ASSERT_TRUE(top.Load("scene/fan_top.json"));
  EXPECT_EQ(refusals(), 1u);
  EXPECT_EQ(top.GetChildSceneLoads(), 51u);
  top.Cleanup();
}

// Every node that would load a file already loading above it is refused, the top scene's own file
// included, and each ring is logged once per load of the top scene however many nodes close it
// (three nodes per file here, so a ring is closed 3, 9 or 27 times). A file reached twice
// without a ring loads each time.
TEST_F(ChildSceneChainTest, ARingOfFilesIsRefusedAndLoggedOncePerLoad) {
  struct File {
    std::string name;
    std::vector<std::string> children;
  };
  const struct Case {
    const char* what;
    std::vector<File> files;  // the first is the top scene's
    const char* refused;      // the file named by the one refusal, or null for none
    uint32_t loaded;
  } cases[] = {
      {"a ring of two files below the top",
       {{"ring_top", {"ring_a", "ring_a", "ring_a"}},
        {"ring_a", {"ring_b", "ring_b", "ring_b"}},
        {"ring_b", {"ring_a", "ring_a", "ring_a"}}},
       "ring_a",
       3 + 9},
      {"a ring through the top's file",
       {{"loop_a", {"loop_b", "loop_b", "loop_b"}}, {"loop_b", {"loop_a", "loop_a", "loop_a"}}},
       "loop_a",
       3},
      {"a child naming the top's file", {{"self", {"self", "self", "self"}}}, "self", 0},
      {"one child named twice, and again through another",
       {{"twice", {"leaf", "leaf", "middle"}}, {"middle", {"leaf"}}, {"leaf", {}}},
       nullptr,
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const File& file : c.files) WriteScene(file.name, file.children);
    Scene top;
    for (int load = 0; load < 2; ++load) {
      capture_.Clear();
      ASSERT_TRUE(top.Load(("scene/" + c.files[0].name + ".json").c_str()));
      EXPECT_EQ(CountLogged("includes itself"), c.refused != nullptr ? 1u : 0u) << capture_.StandardOutput();
      if (c.refused != nullptr) {
        EXPECT_EQ(CountLogged("Child scene includes itself(" + std::string(c.refused) + ")\n"), 1u);
      }
      EXPECT_EQ(CountLoaded(top), c.loaded);
    }
    top.Cleanup();
  }
}

}  // namespace

}  // namespace scene_tree_test
