/*
 * Holds the binary JSON document to the answers of the text document and to strict bounds on its
 * file. The converter tool turns JSON text into a binary file, with options that can spoil chosen
 * fields, and the document then loads it and hands out handles to its values. Damaged offsets and
 * counts must already fail in the load, with one log line, so that later lookups meet only nodes
 * inside the file. A handle carries a pointer to its document, which must therefore outlive it.
 */
#include "core/file/json/json_impl_binary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/file/json/json_impl_text.h"
#include "core/text/vrx_hash.h"
#include "tests/vrx/core/file/file_fixture.h"
#include "tools/json_binary_writer/json_binary_writer.h"

namespace json_binary_test {

namespace {

using tools::JSONBinaryOptions;
using tools::JSONBinaryPatch;
using vrx::JSON;
using vrx::JSONImplBinary;
using vrx::JSONImplText;

// Later cases address this document by path and entry number, so adding, renaming or reordering
// members can make their patches hit other values. Entry numbers need not follow the text:
// emptying entry 3 of the root hides count, which is written second here.
constexpr const char* kDocument = R"({
  "name": "forest",
  "count": 12,
  "scale": 2.5,
  "visible": true,
  "hidden": false,
  "nothing": null,
  "position": {"x": -1.25, "y": 0, "z": 3},
  "tags": ["a", "b", "\u00e9"],
  "actors": [{"id": 1, "name": "tree"}, {"id": 2, "name": "rock", "children": []}],
  "empty": {}
})";

// Inherits a fresh current folder, so the relative file names below cannot clash between tests.
class JSONBinaryTest : public file_test::FileFixture {
 protected:
  // Converts `text` into `path` and loads it; the log is cleared.
  int32_t LoadBinary(JSONImplBinary& document, const std::string& text,
                     const JSONBinaryOptions& options = {}, const char* path = "doc.json") {
    // A failed conversion is reported but does not end the test, since this helper returns the
    // load's result.
    std::string error;
    EXPECT_TRUE(tools::WriteJSONBinary(path, text, options, &error)) << error;
    // Clearing after the conversion and before the load leaves only the load's own messages for
    // the tests that compare the log exactly.
    capture_.Clear();
    return document.Load(path, 0);
  }

  // A binary handle holds the node's byte offset from the start of the file, whereas a text handle
  // holds a pointer. The root's offset is read from the header, so the document must have been
  // loaded first.
  static JSON Root(const JSONImplBinary& document) {
    uint32_t root = 0;
    std::memcpy(&root, document.GetBytes() + vrx::kJSONBinaryRootOffsetField, sizeof(root));
    return JSON{const_cast<JSONImplBinary*>(&document), root};
  }
};

// Walks the text document and asks the binary one the same questions at every value.
void ExpectSameAnswers(const JSONImplText& text, const JSON& t, const JSONImplBinary& binary,
                       const JSON& b, const std::string& where) {
  // A failed ASSERT returns from this level of the recursion only; the caller goes on with the
  // next child, so one run can report several differing paths.
  ASSERT_TRUE(binary.IsValid(b)) << where;
  const uint8_t type = text.GetType(t);
  switch (type) {
    case vrx::kJSONTypeString: EXPECT_STREQ(binary.GetString(b), text.GetString(t)) << where; break;
    case vrx::kJSONTypeBool: EXPECT_EQ(binary.GetBool(b), text.GetBool(t)) << where; break;
    // The text document tells integers from floats but the binary one has a single number type, so
    // an integer is compared through both getters and its type is not compared.
    case vrx::kJSONTypeInt:
      EXPECT_EQ(binary.GetInt(b), text.GetInt(t)) << where;
      EXPECT_EQ(binary.GetFloat(b), text.GetFloat(t)) << where;
      break;
    case vrx::kJSONTypeFloat: EXPECT_EQ(binary.GetFloat(b), text.GetFloat(t)) << where; break;
    case vrx::kJSONTypeNull: EXPECT_EQ(binary.GetType(b), vrx::kJSONTypeNull) << where; break;
    default: break;
  }
  if (type == vrx::kJSONTypeObject || type == vrx::kJSONTypeArray) {
    EXPECT_EQ(binary.GetType(b), type) << where;
    // The counts must agree before the loop, which asks both documents for children by the text's
    // count.
    ASSERT_EQ(binary.GetCount(b), text.GetCount(t)) << where;
    for (uint32_t i = 0; i < text.GetCount(t); ++i) {
      const JSON child = text.GetElement(t, i);
      // Elements are paired by index, but members by name, because the two documents may keep
      // members in different orders. The path grows on the way down, as in /actors/1/name, and
      // appears in any failure.
      if (type == vrx::kJSONTypeArray) {
        ExpectSameAnswers(text, child, binary, binary.GetElement(b, i), where + "/" + std::to_string(i));
      } else {
        const char* key = reinterpret_cast<const JSONImplText::Value*>(child.node)->Name();
        ExpectSameAnswers(text, child, binary, binary.Find(b, key), where + "/" + key);
      }
    }
  }
}

TEST_F(JSONBinaryTest, ConvertedDocumentAnswersLikeItsText) {
  JSONImplBinary binary;
  ASSERT_EQ(LoadBinary(binary, kDocument), 0);
  // Needs a name of its own: LoadBinary has already written doc.json.
  WriteFile("doc_text.json", kDocument);
  JSONImplText text;
  ASSERT_EQ(text.Load("doc_text.json", 0), 0);
  const JSON textRoot{&text, reinterpret_cast<uint64_t>(text.GetRoot())};
  ExpectSameAnswers(text, textRoot, binary, Root(binary), "");

  // The root's members and the typed getters with defaults.
  EXPECT_STREQ(binary.GetString(binary.Find("name")), "forest");
  EXPECT_EQ(binary.Find("name").impl, &binary);
  EXPECT_EQ(JSON::GetInt(binary.Find("position"), "z", -1), 3);
  // The default comes back when the member is absent, and also when the parent is the null handle,
  // as with the missing parent below.
  EXPECT_EQ(JSON::GetInt(binary.Find("position"), "w", -1), -1);
  EXPECT_EQ(JSON::GetFloat(binary.Find("position"), "x", 0), -1.25f);
  EXPECT_TRUE(JSON::GetBool(binary.Find("missing"), "x", true));
  // A lookup by name and one by the name's hash must reach the same node.
  EXPECT_EQ(binary.FindByHash(vrx::NameHash("count")).node, binary.Find("count").node);
  EXPECT_EQ(binary.GetType(binary.Find("count")), vrx::kJSONTypeNumber);
}

TEST_F(JSONBinaryTest, NumbersTruncateTowardZeroAndRoundToNearestFloat) {
  JSONImplBinary binary;
  ASSERT_EQ(LoadBinary(binary, R"([2.9, -2.9, 0.1, 1e10, -1e10, 2147483647, -2147483648, 1e300])"), 0);
  const JSON list = Root(binary);
  // Fractions are dropped towards zero, so -2.9 gives -2. Values outside the range stop at its
  // ends: 1e10 gives INT32_MAX. A plain cast would be undefined there.
  const int32_t ints[] = {2, -2, 0, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
  // A float keeps 24 significant bits, so 2147483647 becomes 2147483648, and 1e300 exceeds the
  // largest float and becomes infinity.
  const float floats[] = {2.9f, -2.9f, 0.1f, 1e10f, -1e10f, 2147483648.0f, -2147483648.0f, INFINITY};
  ASSERT_EQ(binary.GetCount(list), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(binary.GetInt(binary.GetElement(list, i)), ints[i]) << i;
    EXPECT_EQ(binary.GetFloat(binary.GetElement(list, i)), floats[i]) << i;
  }
}

TEST_F(JSONBinaryTest, MembersWithoutNamesAreFoundByHashZero) {
  // The writer can leave out a name in two ways, and both must end up under hash 0. The key's own
  // text then finds nothing, while the named members beside it stay reachable.
  for (int style = 0; style < 2; ++style) {
    JSONBinaryOptions options;
    (style == 0 ? options.unnamedKeys : options.noNameOffsetKeys).push_back("anonymous");
    JSONImplBinary binary;
    ASSERT_EQ(LoadBinary(binary, R"({"a": 1, "anonymous": 7, "z": 2})", options), 0);
    EXPECT_EQ(binary.GetInt(binary.FindByHash(0)), 7) << style;
    EXPECT_FALSE(binary.Find("anonymous").IsValid()) << style;
    EXPECT_EQ(binary.GetInt(binary.Find("z")), 2) << style;
  }
}

TEST_F(JSONBinaryTest, DottedKeyIsHashedWhole) {
  JSONImplBinary binary;
  // A dot does not separate levels: a.b is one key with value 1, and the nested 2 is reached only
  // by two lookups.
  ASSERT_EQ(LoadBinary(binary, R"({"a.b": 1, "a": {"b": 2}})"), 0);
  EXPECT_EQ(binary.GetInt(binary.Find("a.b")), 1);
  EXPECT_EQ(binary.GetInt(binary.Find(binary.Find("a"), "b")), 2);
}

TEST_F(JSONBinaryTest, WrongMagicFailsAndKeepsTheBytesUntilCleared) {
  JSONBinaryOptions options;
  options.faults.badMagic = true;
  JSONImplBinary binary;
  EXPECT_EQ(LoadBinary(binary, R"({"a": 1})", options), 1);
  EXPECT_EQ(capture_.Debugger(), "JSONの書式に異常が見られます(doc.json)\n");
  // A refused load still leaves the bytes it read, so a size above zero does not mean the document
  // is usable; only the load's result tells.
  EXPECT_GT(binary.GetSize(), 0u);
  binary.Clear();
  EXPECT_EQ(binary.GetSize(), 0u);

  WriteFile("short.json", "JSO");
  EXPECT_EQ(binary.Load("short.json", 0), 1);
  EXPECT_EQ(binary.GetSize(), 3u);
  // The opened flag separates a missing file from a malformed one. Both return 1, but the missing
  // file logs nothing.
  bool opened = true;
  capture_.Clear();
  EXPECT_EQ(binary.Load("missing.json", 0, &opened), 1);
  EXPECT_FALSE(opened);
  EXPECT_EQ(capture_.Debugger(), "");
}

TEST_F(JSONBinaryTest, LookupsOnOtherNodesGiveTheNullHandle) {
  JSONImplBinary binary;
  ASSERT_EQ(LoadBinary(binary, kDocument), 0);
  // An array, a string, a number and a null have no members, so asking them for one must give the
  // null handle and not read their bytes as an object.
  for (const char* key : {"tags", "name", "count", "nothing"}) {
    const JSON found = binary.Find(binary.Find(key), "x");
    EXPECT_EQ(found.impl, nullptr) << key;
    EXPECT_EQ(found.node, 0u) << key;
  }
  const JSON tags = binary.Find("tags");
  // The array has three elements, so index 3 is the first one outside it.
  EXPECT_FALSE(binary.GetElement(tags, 3).IsValid());
  EXPECT_EQ(binary.GetCount(binary.Find("actors")), 2u);
  EXPECT_EQ(binary.GetCount(binary.Find("empty")), 0u);
  EXPECT_FALSE(binary.IsValid(JSON{}));
  EXPECT_EQ(binary.GetInt(JSON{}), 0);
  EXPECT_EQ(binary.GetString(JSON{}), nullptr);
  EXPECT_EQ(binary.GetType(JSON{}), vrx::kJSONTypeNone);
  // The reserved node value makes a handle invalid even when it names a document.
  EXPECT_FALSE(binary.IsValid(JSON{&binary, vrx::kJSONBinaryNone}));
}

TEST_F(JSONBinaryTest, WritersAndSettersAreRefused) {
  JSONImplBinary binary;
  ASSERT_EQ(LoadBinary(binary, R"({"a": 1})"), 0);
  const JSON a = binary.Find("a");
  JSONImplText other;
  // Each call must return 1, the failure result, since the binary document can only be read. The
  // lambdas run later, in the loop, after the bytes have been copied.
  const std::vector<std::function<int32_t()>> writes = {
      [&] { return binary.AssignRoot(a); },
      [&] { return binary.BeginObject("o"); },
      [&] { return binary.EndObject(); },
      [&] { return binary.BeginArray("l"); },
      [&] { return binary.EndArray(); },
      [&] { return binary.WriteString("s", "x"); },
      [&] { return binary.WriteBool("b", true); },
      [&] { return binary.WriteInt("i", 1); },
      [&] { return binary.WriteFloat("f", 1); },
      [&] { return binary.WriteJSON("j", other); },
      [&] { return binary.SetString(a, "s", "x"); },
      [&] { return binary.SetBool(a, "b", true); },
      [&] { return binary.SetInt(a, "i", 1); },
      [&] { return binary.SetFloat(a, "f", 1); },
  };
  const std::vector<uint8_t> before(binary.GetBytes(), binary.GetBytes() + binary.GetSize());
  for (size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i](), 1) << i;
  // Comparing the whole content shows that no refused call changed a byte before it failed.
  EXPECT_EQ(std::vector<uint8_t>(binary.GetBytes(), binary.GetBytes() + binary.GetSize()), before);
}

// A file whose root or any node below it lies partly outside the file is refused whole, with one
// message naming it; an entry of "no node" is no such fault.
TEST_F(JSONBinaryTest, OffsetsAndSizesOutsideTheFileAreRefusedWithOneMessage) {
  using Field = JSONBinaryPatch::Field;
  // A patch names a node by its path from the root, the field to overwrite, an entry number
  // starting at 0 and the new value. An empty path means the root itself.
  auto patched = [](JSONBinaryPatch patch) {
    JSONBinaryOptions options;
    options.faults.patches.push_back(std::move(patch));
    return options;
  };
  auto root = [](uint32_t offset) {
    JSONBinaryOptions options;
    options.faults.rootOffset = offset;
    return options;
  };
  const std::string refused = "JSONの書式に異常が見られます(doc.json)\n";
  // Several values are chosen near the top of 32 bits, where a bounds check that adds first can
  // wrap: 0xFFFFFFF0 plus 16 is 0 and would seem to lie inside the file. Offsets 0 and 2 are
  // inside the file but fall on the header, where no node or name may be.
  const struct {
    const char* what;
    JSONBinaryOptions options;
  } cases[] = {
      {"root past the end", root(0x7FFFFFFF)},
      {"root on the header", root(0)},
      {"member count past the end", patched({"", Field::kCount, 0, 0x40000000})},
      {"member offset past the end", patched({"", Field::kEntry, 3, 0xFFFFFF00})},
      {"name offset past the end", patched({"count", Field::kNameOffset, 0, 0xFFFFFFF0})},
      {"name offset on the header", patched({"count", Field::kNameOffset, 0, 2})},
      {"element count past the end", patched({"tags", Field::kCount, 0, 0xFFFFFFFF})},
      {"element offset past the end", patched({"tags", Field::kEntry, 1, 0x10000000})},
      {"nested count past the end", patched({"actors/1/children", Field::kCount, 0, 3})},
  };
  for (const auto& c : cases) {
    JSONImplBinary binary;
    EXPECT_EQ(LoadBinary(binary, kDocument, c.options), 1) << c.what;
    EXPECT_EQ(capture_.Debugger(), refused) << c.what;
  }

  JSONImplBinary none;
  // The reserved value is accepted in an entry: that member reads as absent and its neighbours are
  // unaffected.
  ASSERT_EQ(LoadBinary(none, kDocument, patched({"", Field::kEntry, 3, vrx::kJSONBinaryNone})), 0);
  EXPECT_FALSE(none.Find("count").IsValid());
  EXPECT_STREQ(none.GetString(none.Find("name")), "forest");

  // An entry that leads back to the root is inside the file: the walk ends, and so do lookups.
  std::vector<uint8_t> whole;
  std::string error;
  // The offset is taken from an undamaged build of the same text. The patch overwrites one entry
  // in place, so the root stays where it was.
  ASSERT_TRUE(tools::BuildJSONBinary(kDocument, {}, &whole, &error)) << error;
  uint32_t rootOffset = 0;
  std::memcpy(&rootOffset, whole.data() + vrx::kJSONBinaryRootOffsetField, sizeof(rootOffset));
  JSONImplBinary looped;
  ASSERT_EQ(LoadBinary(looped, kDocument, patched({"actors", Field::kEntry, 0, rootOffset})), 0);
  // The first actor now is the root, so its name reads forest and not tree. The load has to
  // recognise nodes it has already visited, or this loop would never end.
  const JSON again = looped.GetElement(looped.Find("actors"), 0);
  EXPECT_STREQ(looped.GetString(looped.Find(again, "name")), "forest");
}

// A file loads whatever its entries share; IsTree tells whether a reader that reads every entry
// it meets would meet an object or array twice below a node.
TEST_F(JSONBinaryTest, IsTreeRefusesObjectsAndArraysReachedTwiceBelowTheNode) {
  // A share makes the given entry of a container point at another node: actors, 1, actors/0 turns
  // the second actor into the first. A shared string still counts as a tree, because it has no
  // entries of its own to be followed again.
  const struct {
    const char* what;
    std::vector<tools::JSONBinaryShare> shares;
    bool tree;
  } cases[] = {
      {"as written", {}, true},
      {"an object named by two elements", {{"actors", 1, "actors/0"}}, false},
      {"an array named by two members", {{"", 0, "tags"}}, false},
      {"a member leading back to the array above", {{"actors/1", 2, "actors"}}, false},
      {"a string named by two elements", {{"tags", 1, "tags/0"}}, true},
  };
  for (const auto& c : cases) {
    JSONBinaryOptions options;
    options.faults.shares = c.shares;
    JSONImplBinary binary;
    // Sharing does not make a load fail, so a reader that follows every entry has to ask IsTree
    // itself.
    ASSERT_EQ(LoadBinary(binary, kDocument, options), 0) << c.what;
    EXPECT_EQ(binary.IsTree(Root(binary)), c.tree) << c.what;
  }
  // The walk starts at the node asked about: sharing elsewhere is not its business.
  JSONBinaryOptions shared;
  shared.faults.shares.push_back({"actors", 1, "actors/0"});
  JSONImplBinary binary;
  ASSERT_EQ(LoadBinary(binary, kDocument, shared), 0);
  EXPECT_TRUE(binary.IsTree(binary.Find("position")));
  EXPECT_FALSE(binary.IsTree(binary.Find("actors")));
  // The null handle is no tree, so a caller need not test for it separately.
  EXPECT_FALSE(binary.IsTree(JSON{}));
}

// Every cut of a file is refused with one message, except a cut inside the trailing key texts,
// which the reader never reads: such a file answers every question as the whole one does.
TEST_F(JSONBinaryTest, EveryCutFileIsRefusedOrAnswersAsTheWholeOne) {
  JSONImplText text;
  WriteFile("doc.txt", kDocument);
  // The reference is loaded once under another name, because each round of the loop overwrites
  // doc.json.
  ASSERT_EQ(text.Load("doc.txt", 0), 0);
  std::vector<uint8_t> whole;
  std::string error;
  ASSERT_TRUE(tools::BuildJSONBinary(kDocument, {}, &whole, &error)) << error;
  uint32_t refusedCount = 0;
  // Cuts below four bytes are not tried here; a file of three bytes is covered by the wrong-magic
  // test.
  for (uint32_t size = 4; size < whole.size(); ++size) {
    JSONBinaryOptions options;
    options.faults.truncateTo = size;
    JSONImplBinary binary;
    if (LoadBinary(binary, kDocument, options) != 0) {
      EXPECT_EQ(capture_.Debugger(), "JSONの書式に異常が見られます(doc.json)\n") << size;
      ++refusedCount;
      continue;
    }
    ExpectSameAnswers(text, JSON{&text, reinterpret_cast<uint64_t>(text.GetRoot())}, binary, Root(binary),
                      std::to_string(size));
  }
  // Guards the loop itself: if the writer ignored the cut, each file would load and answer
  // correctly, and nothing would have been tested.
  EXPECT_GT(refusedCount, whole.size() / 2);
}

TEST_F(JSONBinaryTest, CopySaveAndCompareWholeFiles) {
  JSONImplBinary binary;
  ASSERT_EQ(LoadBinary(binary, kDocument), 0);
  JSONImplBinary copy;
  copy.CopyFrom(binary);
  EXPECT_TRUE(copy.IsEqual(binary));
  JSONImplBinary empty;
  copy.CopyFrom(empty);  // an empty source changes nothing
  EXPECT_TRUE(copy.IsEqual(binary));
  JSONImplText text;
  EXPECT_FALSE(copy.IsEqual(text));

  ASSERT_EQ(binary.Save("saved.json", 0), 0);
  JSONImplBinary again;
  ASSERT_EQ(again.Load("saved.json", 0), 0);
  EXPECT_TRUE(again.IsEqual(binary));
  // Saving does not create the missing folder; it fails with 1.
  EXPECT_EQ(binary.Save("missing/saved.json", 0), 1);
  // A device is not a file to replace.
  EXPECT_EQ(binary.Save("/dev/full", 0), 1);

  // The pointer is declared with the base type and passed by reference, so that DestroyJSON can
  // set it to null after deleting the document.
  vrx::JSONImpl* owned = new JSONImplBinary;
  vrx::DestroyJSON(owned);
  EXPECT_EQ(owned, nullptr);
}

TEST_F(JSONBinaryTest, SaveReplacesTheFileInsteadOfRewritingItInPlace) {
  JSONImplBinary binary;
  ASSERT_EQ(LoadBinary(binary, kDocument), 0);
  WriteFile("saved.json", "the good old file");
  // A second name of the same file shows whether the save wrote into that file or replaced it.
  std::filesystem::create_hard_link("saved.json", "alias.json");
  ASSERT_EQ(binary.Save("saved.json", 0), 0);
  // Had the save written into the existing file, both names would show the new bytes. The old text
  // under the alias proves that saved.json now names a different file.
  EXPECT_EQ(OpenAndRead("alias.json", 0), "the good old file");
  JSONImplBinary again;
  ASSERT_EQ(again.Load("saved.json", 0), 0);
  EXPECT_TRUE(again.IsEqual(binary));
}

}  // namespace

}  // namespace json_binary_test
