#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/file/json/json_impl_text.h"
#include "core/file/json/json_text_parser.h"
#include "core/file/json/json_text_value.h"
#include "tests/vrx/core/file/file_fixture.h"

namespace json_text_arena_test {

namespace {

using file_test::RootOf;
using vrx::JSONImplText;

// Blocks the text JSON allocation hooks handed out, and how many of them are still held.
int64_t g_allocations = 0;
int64_t g_live = 0;

void* CountedAllocate(std::size_t size) {
  ++g_allocations;
  ++g_live;
  return std::malloc(size);
}

void CountedFree(void* block) {
  --g_live;
  std::free(block);
}

class JSONTextArenaTest : public file_test::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    g_allocations = 0;
    g_live = 0;
    vrx::SetJSONTextAllocator(&CountedAllocate, &CountedFree);
  }

  void TearDown() override {
    vrx::SetJSONTextAllocator(nullptr, nullptr);
    FileFixture::TearDown();
  }
};

// A document of `actors` objects: about 100 bytes of text and several values each.
std::string Actors(int actors, int salt) {
  std::string text = "[";
  for (int i = 0; i < actors; ++i) {
    text += (i == 0 ? "{" : ", {") + std::string("\"name\": \"actor_") + std::to_string(i) +
            "\", \"id\": " + std::to_string(i * salt) + ", \"pos\": [1.5, -2.25, " +
            std::to_string(salt) + ".125], \"tags\": [\"a\\tb\", null, true]}";
  }
  return text + "]";
}

int32_t IdOf(const vrx::JSONTextValue* root, uint32_t index) {
  return vrx::FindJSONTextMember(root->container.items[index], "id", 2)->intValue;
}

TEST_F(JSONTextArenaTest, ATreeReadAgainIntoAResetArenaTakesNoNewMemory) {
  const std::string small = Actors(10, 3);
  const std::string large = Actors(5000, 7);
  vrx::JSONTextArena arena;
  ASSERT_NE(vrx::ParseJSONText(large.c_str(), {}, &arena), nullptr);
  const int64_t firstTree = g_allocations;
  EXPECT_GT(firstTree, 0);

  // The chunks of the last tree take the next, also after a failed read.
  for (const std::string* text : {&large, &small, &large}) {
    arena.Reset();
    EXPECT_EQ(vrx::ParseJSONText("[1, {\"a\": ", {}, &arena), nullptr);
    arena.Reset();
    const vrx::JSONTextValue* root = vrx::ParseJSONText(text->c_str(), {}, &arena);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->count, text == &small ? 10u : 5000u);
    EXPECT_EQ(IdOf(root, 9), text == &small ? 27 : 63);
    EXPECT_EQ(g_allocations, firstTree);
  }
  // A larger tree adds chunks; the read trees are right whatever chunks they span.
  arena.Reset();
  const std::string larger = Actors(20000, 5);
  const vrx::JSONTextValue* root = vrx::ParseJSONText(larger.c_str(), {}, &arena);
  ASSERT_NE(root, nullptr);
  EXPECT_GT(g_allocations, firstTree);
  for (uint32_t i = 0; i < root->count; i += 997) {
    EXPECT_EQ(IdOf(root, i), 5 * static_cast<int32_t>(i));
  }
  arena.Release();
  EXPECT_EQ(g_live, 0);
}

TEST_F(JSONTextArenaTest, DocumentsFreeWhatTheWriterAddsToALoadedTree) {
  WriteFile("a.json", Actors(200, 3));
  WriteFile("b.json", Actors(200, 4));
  {
    JSONImplText document;
    ASSERT_EQ(document.Load("a.json", 0), 0);
    const int64_t loaded = g_allocations;
    // A cleared document reads the next file into the same memory.
    document.Clear();
    ASSERT_EQ(document.Load("b.json", 0), 0);
    EXPECT_EQ(g_allocations, loaded);
    EXPECT_EQ(document.GetInt(document.Find(document.GetElement(RootOf(document), 2), "id")), 8);

    // Values set on a loaded tree are blocks of their own, and so is the storage of a
    // container that grows; replacing the tree, clearing it and destroying it free them.
    const vrx::JSON first = document.GetElement(RootOf(document), 0);
    ASSERT_EQ(document.SetString(first, "note", "added"), 0);
    ASSERT_EQ(document.SetInt(first, "id", 99), 0);
    EXPECT_EQ(document.GetInt(document.Find(first, "id")), 99);
    ASSERT_EQ(document.Load("a.json", 0), 0);
    ASSERT_EQ(document.SetString(document.GetElement(RootOf(document), 0), "note", "added"), 0);
    document.Clear();
    ASSERT_EQ(document.Load("b.json", 0), 0);
    ASSERT_EQ(document.SetString(document.GetElement(RootOf(document), 1), "note", "x"), 0);
    // A failed load into a cleared document leaves it empty and usable.
    document.Clear();
    WriteFile("broken.json", "[1, ");
    EXPECT_EQ(document.Load("broken.json", 0), 1);
    EXPECT_EQ(document.GetRoot(), nullptr);
    ASSERT_EQ(document.Load("a.json", 0), 0);
    EXPECT_EQ(document.GetCount(RootOf(document)), 200u);
  }
  EXPECT_EQ(g_live, 0);
}

}  // namespace

}  // namespace json_text_arena_test
