/*
 * Drives the text JSON document through its whole life: parsing, lookup, building with the writer
 * calls, copying between documents and saving. Parser cases go through a file in the fixture's
 * folder and are judged by the result of Load, the captured log and the values read back. Saved
 * files are compared byte for byte or loaded into a second document and compared with the first.
 * Load, Save and the writer calls return 0 for success and 1 for refusal, and several tests go on
 * using a document after a refusal to show what it still holds.
 */
#include "core/file/json/json_impl_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file/json/json_impl_binary.h"
#include "core/text/vrx_hash.h"
#include "tests/vrx/core/file/file_fixture.h"
#include "platform/plat_folder.h"

namespace json_text_test {

namespace {

using file_test::RootOf;
using vrx::JSON;
using vrx::JSONImplText;

// The file name is part of the message, so this matches only loads of "doc.json"; a test that
// loads a broken file of another name has to spell out its own message.
const std::string kFormatError = "JSONの書式に異常が見られます(doc.json)\n";

class JSONTextTest : public file_test::FileFixture {
 protected:
  // Loads `text` from "doc.json"; the log is cleared first.
  int32_t LoadText(JSONImplText& document, const std::string& text) {
    WriteFile("doc.json", text);
    // Cleared right before Load, so that what the capture holds afterwards comes from this load
    // alone, even when a test loads many texts in a row.
    capture_.Clear();
    return document.Load("doc.json", 0);
  }

  static std::string ReadText(const std::string& path) {
    plat::File file;
    // A marker instead of an empty string keeps a file that was never written apart from one
    // written empty.
    if (!file.OpenRead(path)) return "<missing>";
    std::string text(file.GetSize(), '\0');
    file.Read(text.data(), text.size());
    return text;
  }
};

// Nested(2, "1") gives "[[1]]".
std::string Nested(int levels, const char* inner = "") {
  return std::string(levels, '[') + inner + std::string(levels, ']');
}

// A fraction or an exponent makes a number a float, anything else an int. Out of range, the two
// differ: an int is held at the nearest limit, while a float text too large for a float, such as
// 1e39, fails the whole load. After a leading zero only a fraction may follow, so 0.25e1 parses
// and 0e1 does not.
TEST_F(JSONTextTest, NumbersFollowTheIntegerAndFloatRules) {
  struct Case {
    const char* text;
    bool parses;
    uint8_t type;
    // A double holds every 32-bit int and every float exactly, so one field serves both types.
    double value;
  };
  const Case cases[] = {
      {"1", true, vrx::kJSONTypeInt, 1},
      {"-0", true, vrx::kJSONTypeInt, 0},
      {"0", true, vrx::kJSONTypeInt, 0},
      {"1.0", true, vrx::kJSONTypeFloat, 1},
      {"1e3", true, vrx::kJSONTypeFloat, 1000},
      {"1E-2", true, vrx::kJSONTypeFloat, 0.01f},
      {"-0.5", true, vrx::kJSONTypeFloat, -0.5},
      {"0.25e1", true, vrx::kJSONTypeFloat, 2.5},
      {"1.", true, vrx::kJSONTypeFloat, 1},
      {"99999999999", true, vrx::kJSONTypeInt, INT32_MAX},
      {"-2147483649", true, vrx::kJSONTypeInt, INT32_MIN},
      {"-2147483648", true, vrx::kJSONTypeInt, INT32_MIN},
      {"01", false, 0, 0},
      {"-01", false, 0, 0},
      {"0x10", false, 0, 0},
      {"-0x10", false, 0, 0},
      {"00", false, 0, 0},
      {"0e1", false, 0, 0},
      {"-0e1", false, 0, 0},
      {"1e39", false, 0, 0},
      {"-3.4028236e38", false, 0, 0},
      {"1e400", false, 0, 0},
      {"-", false, 0, 0},
      {"-inf", false, 0, 0},
      {"-nan", false, 0, 0},
      {".5", false, 0, 0},
      {"+1", false, 0, 0},
  };
  for (const Case& c : cases) {
    JSONImplText document;
    const int32_t result = LoadText(document, std::string("{\"v\": ") + c.text + "}");
    ASSERT_EQ(result, c.parses ? 0 : 1) << c.text;
    if (!c.parses) {
      EXPECT_EQ(capture_.Debugger(), kFormatError) << c.text;
      continue;
    }
    const JSON v = document.Find("v");
    EXPECT_EQ(document.GetType(v), c.type) << c.text;
    // GetInt is checked for ints alone because it reads a float as 0. GetFloat converts an int, so
    // the check below runs for both types.
    if (c.type == vrx::kJSONTypeInt) {
      EXPECT_EQ(document.GetInt(v), c.value) << c.text;
    }
    EXPECT_EQ(document.GetFloat(v), static_cast<float>(c.value)) << c.text;
  }
}

// The last group guards against rounding twice. 1.000000059604644775390625 is 1 + 2^-24, exactly
// halfway between 1 and the next float, and goes to the even neighbour, 1. The text after it is
// slightly larger and must round up, yet its nearest double is that same halfway point, so a plain
// narrowing from double would give 1 again.
TEST_F(JSONTextTest, FloatsReadAsTheCRuntimeRoundsThem) {
  // Most texts take quicker paths than the C conversion; all must give the same bits.
  const char* texts[] = {
      "0.1", "3.14159", "1e-10", "1234567e10", "9999999e-10", "0.3", "16777217.0",
      "1.17549435e-38", "3.4028235e38", "7.038531e-26", "123456789.125", "0.000001", "1e10",
      "1e-45", "2.5e-46", "1e-400", "-0.0",
      // Ten significant digits, with and without exponents.
      "-123.4567891", "9.999999999e-08", "4.294967296e9", "1234567891e12", "0.0001234567891",
      // Long mantissas: up to 2^53, up to 19 digits, and beyond.
      "9007199254740993e-10", "1234567890123456789e-5", "12345678901234567890e-5",
      "0.30000000000000000444", "123456789012345678901234567890.0",
      // Exponents at the edges of the exact powers of ten and of the float range.
      "1e22", "1e23", "3e-22", "3e-23", "340282346638528859811704183484516925440.0",
      "3.4028235677973366e38", "1.4012984643e-45", "7.006492321624086e-46",
      // Exactly halfway between two floats, texts whose nearest double lies exactly halfway
      // though they do not, and texts close enough to halfway that a double near them may lie
      // on the other side.
      "1.000000059604644775390625", "1.00000005960464477539062501", "1.740000069141388",
      "2.850000023841858", "4.700000047683716", "2.8113761096904e-08", "0.450553759932518"};
  for (const char* text : texts) {
    JSONImplText document;
    // Texts too small for a float still load: 1e-400 becomes 0, whereas 1e400 is refused.
    ASSERT_EQ(LoadText(document, std::string("[") + text + "]"), 0) << text;
    const float parsed = document.GetFloat(document.GetElement(RootOf(document), 0));
    const float expected = std::strtof(text, nullptr);
    // Compared as bytes because -0.0 == 0.0 holds, so a lost sign would slip through a float
    // comparison.
    EXPECT_EQ(std::memcmp(&parsed, &expected, sizeof(float)), 0) << text;
  }
}

// One comma may trail a value, but a comma with no value before it is refused. An unclosed comment
// does no harm once the root value is complete, and fails the load when the closing brace is still
// to come. Names must be unique within their own object only, so two sibling objects may both have
// an "x".
TEST_F(JSONTextTest, ReadsCommentsAndTrailingCommasAndRefusesDuplicates) {
  struct Case {
    const char* text;
    bool parses;
  };
  const Case cases[] = {
      {"{/* a */ \"a\": 1, // line\n \"b\": \"x//y/*z*/\", \"c\": [1, 2, ],}", true},
      {"{\"a\": 1} /* never closed", true},
      {"{\"a\": 1} // no line end", true},
      {"{\"a\": 1 /* never closed", false},
      // After a comment without its end no later comment is recognised.
      {"{\"a\": 1, /* \n// c\n\"b\": 2}", false},
      {"{\"a\": 1, \"a\": 2}", false},
      {"{\"a\": {\"x\": 1}, \"b\": {\"x\": 2}}", true},
      // Names whose hashes share their low bits, and a duplicate after them.
      {"{\"k12\": 1, \"k30\": 2}", true},
      {"{\"k12\": 1, \"k30\": 2, \"k12\": 3}", false},
      {"[,]", false},
      {"[1,,]", false},
      {"{,}", false},
      {"{\"a\" 1}", false},
      {"  ", false},
      {"tru", false},
      {"nul", false},
      {"[true, false, null]", true},
  };
  for (const Case& c : cases) {
    JSONImplText document;
    EXPECT_EQ(LoadText(document, c.text), c.parses ? 0 : 1) << c.text;
    EXPECT_EQ(capture_.Debugger(), c.parses ? "" : kFormatError) << c.text;
  }
  // Objects of more than 16 members find duplicates through their hash cells.
  for (const char* last : {"k40", "k3"}) {
    std::string text = "{";
    for (int i = 0; i < 40; ++i) {
      text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    }
    // The loop wrote k0 to k39. "k40" is therefore a new 41st member, while "k3" repeats the
    // fourth one and must be found among 40.
    text += std::string("\"") + last + "\": 0}";
    JSONImplText document;
    EXPECT_EQ(LoadText(document, text), std::strcmp(last, "k40") == 0 ? 0 : 1) << last;
  }
  JSONImplText document;
  // Comment marks inside a string are content, and the trailing comma in "c" adds no third
  // element.
  ASSERT_EQ(LoadText(document, cases[0].text), 0);
  EXPECT_EQ(document.GetInt(document.Find("a")), 1);
  EXPECT_STREQ(document.GetString(document.Find("b")), "x//y/*z*/");
  EXPECT_EQ(document.GetCount(document.Find("c")), 2u);
}

TEST_F(JSONTextTest, NestingOf2048LevelsParsesAnd2049Fails) {
  JSONImplText document;
  EXPECT_EQ(LoadText(document, Nested(2048)), 0);
  EXPECT_EQ(capture_.Debugger(), "");
  EXPECT_EQ(LoadText(document, Nested(2049)), 1);
  EXPECT_EQ(capture_.Debugger(), kFormatError);
  // Values count as levels, not just containers. 2046 arrays, an object and its 1 make 2048 and
  // pass, as do 2047 arrays around a 1. With 2048 arrays the 1 would sit on level 2049, though the
  // same arrays parse when the innermost is empty.
  EXPECT_EQ(LoadText(document, Nested(2046, "{\"a\": 1}")), 0);
  EXPECT_EQ(LoadText(document, Nested(2047, "1")), 0);
  EXPECT_EQ(LoadText(document, Nested(2048, "1")), 1);
}

TEST_F(JSONTextTest, StringEscapesDecodeToUTF8) {
  struct Case {
    // The whole token with its quotes, so that a case can leave the closing quote out.
    const char* text;
    const char* decoded;  // null: refused
  };
  // A surrogate pair joins into one code point: d83d and de00 give 0x10000 + (0x3d << 10) + 0x200
  // = 0x1F600, four bytes in UTF-8. Either half alone, or a first half followed by anything but a
  // second half, fails the load. So does a raw control character.
  const Case cases[] = {
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\u00e9\u20AC\u0041")", "\xC3\xA9\xE2\x82\xAC" "A"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {"\"\xE3\x81\x82\"", "\xE3\x81\x82"},
      {R"("\ude00")", nullptr},
      {R"("\ud83d")", nullptr},
      {R"("\ud83d\u0041")", nullptr},
      {R"("\ud83dx")", nullptr},
      {R"("\x")", nullptr},
      {R"("\u12G4")", nullptr},
      {"\"a\x01\"", nullptr},
      {"\"open", nullptr},
  };
  for (const Case& c : cases) {
    JSONImplText document;
    const int32_t result = LoadText(document, std::string("{\"s\": ") + c.text + "}");
    ASSERT_EQ(result, c.decoded != nullptr ? 0 : 1) << c.text;
    if (c.decoded != nullptr) {
      EXPECT_STREQ(document.GetString(document.Find("s")), c.decoded) << c.text;
    }
  }
  // A NUL is kept inside a value but refused in a name.
  JSONImplText document;
  ASSERT_EQ(LoadText(document, R"({"s": "a\u0000b"})"), 0);
  // GetString returns a C string, which would seem to end at the NUL. The value's own count is
  // needed to see all 3 bytes.
  const JSONImplText::Value* s = vrx::FindJSONTextMember(document.GetRoot(), "s", 1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->String(), s->count), std::string("a\0b", 3));
  EXPECT_EQ(LoadText(document, R"({"a\u0000b": 1})"), 1);
}

// With the compact flag a container goes on one line when it lies anywhere inside an array; the
// root and containers reached only through objects are still spread. A non-empty one-line
// container has a space before its closing bracket, an empty one has none.
TEST_F(JSONTextTest, CompactArraysSaveInTheExactLayoutAndReadBackEqual) {
  JSONImplText document;
  ASSERT_EQ(document.BeginObject(nullptr), 0);
  ASSERT_EQ(document.BeginArray("v"), 0);
  // Elements of an array have no name, hence the null keys here; inside an object a null key is
  // refused.
  ASSERT_EQ(document.BeginArray(nullptr), 0);
  document.WriteInt(nullptr, 1);
  document.WriteInt(nullptr, 2);
  document.EndArray();
  ASSERT_EQ(document.BeginObject(nullptr), 0);
  document.WriteInt("x", 3);
  document.EndObject();
  ASSERT_EQ(document.BeginObject(nullptr), 0);
  document.WriteInt("a", 1);
  document.WriteInt("b", 2);
  document.EndObject();
  document.BeginArray(nullptr);
  document.EndArray();
  document.EndArray();
  document.BeginObject("o");
  document.WriteString("k", "v");
  document.BeginObject("empty");
  document.EndObject();
  document.EndObject();
  document.EndObject();

  ASSERT_EQ(document.Save("compact.json", vrx::kJSONSaveCompactArrays), 0);
  EXPECT_EQ(ReadText("compact.json"),
            "{\n"
            "    \"v\": [\n"
            "        [1, 2 ],\n"
            "        {\"x\": 3 },\n"
            "        {\"a\": 1, \"b\": 2 },\n"
            "        []\n"
            "    ],\n"
            "    \"o\": {\n"
            "        \"k\": \"v\",\n"
            "        \"empty\": {}\n"
            "    }\n"
            "}");
  // Without the flag every container that holds something is spread, at four spaces a level, and
  // only empty ones stay on one line.
  ASSERT_EQ(document.Save("full.json", 0), 0);
  EXPECT_EQ(ReadText("full.json"),
            "{\n"
            "    \"v\": [\n"
            "        [\n"
            "            1,\n"
            "            2\n"
            "        ],\n"
            "        {\n"
            "            \"x\": 3\n"
            "        },\n"
            "        {\n"
            "            \"a\": 1,\n"
            "            \"b\": 2\n"
            "        },\n"
            "        []\n"
            "    ],\n"
            "    \"o\": {\n"
            "        \"k\": \"v\",\n"
            "        \"empty\": {}\n"
            "    }\n"
            "}");
  // The layout must not change the content: both files have to read back as the tree they were
  // saved from.
  for (const char* path : {"compact.json", "full.json"}) {
    JSONImplText again;
    ASSERT_EQ(again.Load(path, 0), 0);
    EXPECT_TRUE(again.IsEqual(document)) << path;
  }
  // Containers inside an array inside an array stay on one line too.
  JSONImplText nested;
  // The root is in no array and is spread. Its child is inside one, so everything below stays on
  // that line, even the array under "y" whose direct parent is an object.
  ASSERT_EQ(LoadText(nested, R"([[1, [2, {"y": [3]}]]])"), 0);
  ASSERT_EQ(nested.Save("nested.json", vrx::kJSONSaveCompactArrays), 0);
  EXPECT_EQ(ReadText("nested.json"), "[\n    [1, [2, {\"y\": [3 ] } ] ]\n]");
}

TEST_F(JSONTextTest, SavedValuesKeepTheirBytesTypesAndPrecision) {
  JSONImplText document;
  document.BeginObject(nullptr);
  document.WriteString("s", "q\"b\\\b\t\n\f\r/\x01\x1f\xC3\xA9");
  // Has to be saved as 1.0, since a bare 1 would read back as an int.
  document.WriteFloat("one", 1.0f);
  // This value and the next have no exact decimal form, so enough digits must be saved to get the
  // same float back. "tenth" checks the other side: no needless digits after 0.1.
  document.WriteFloat("third", 1.0f / 3.0f);
  document.WriteFloat("small", 1e-7f);
  document.WriteFloat("tenth", 0.1f);
  document.WriteInt("int", -7);
  document.WriteBool("t", true);
  document.EndObject();
  ASSERT_EQ(document.Save("values.json", 0), 0);
  const std::string text = ReadText("values.json");
  // The expected text is split because a raw literal would keep \xC3 as four characters instead of
  // one byte.
  EXPECT_NE(text.find(R"("s": "q\"b\\\b\t\n\f\r/\u0001\u001f)" "\xC3\xA9\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"one\": 1.0,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"tenth\": 0.1,"), std::string::npos) << text;

  JSONImplText again;
  ASSERT_EQ(again.Load("values.json", 0), 0);
  EXPECT_TRUE(again.IsEqual(document));
  for (const char* key : {"one", "third", "small", "tenth"}) {
    EXPECT_EQ(again.GetType(again.Find(key)), vrx::kJSONTypeFloat) << key;
    EXPECT_EQ(again.GetFloat(again.Find(key)), document.GetFloat(document.Find(key))) << key;
  }
}

TEST_F(JSONTextTest, SaveReplacesTheFileWholeOrNotAtAll) {
  JSONImplText document;
  EXPECT_EQ(document.Save("none.json", 0), 1);  // nothing to save
  EXPECT_FALSE(plat::PathExists("none.json"));

  LoadText(document, R"({"a": 1})");
  WriteFile("setting.json", "old content");
  ASSERT_EQ(document.Save("setting.json", 0), 0);
  EXPECT_EQ(ReadText("setting.json"), "{\n    \"a\": 1\n}");
  // The folder may hold only the loaded file and the saved one, so a working file left behind by
  // Save would show up here.
  std::vector<plat::DirectoryEntry> entries;
  ASSERT_TRUE(plat::ListDirectory(".", &entries));
  for (const plat::DirectoryEntry& entry : entries) {
    EXPECT_TRUE(entry.name == "doc.json" || entry.name == "setting.json") << entry.name;
  }

  // A target that cannot be replaced, and a folder that does not exist: failure, old kept.
  ASSERT_TRUE(plat::CreateDirectories("state.json/inside"));
  // The target is a folder with something in it, which a file cannot replace.
  EXPECT_EQ(document.Save("state.json", 0), 1);
  EXPECT_TRUE(plat::IsDirectory("state.json/inside"));
  // Save does not create the folder of its target.
  EXPECT_EQ(document.Save("missing/setting.json", 0), 1);
}

TEST_F(JSONTextTest, LoadTellsAMissingFileFromABrokenOne) {
  JSONImplText document;
  LoadText(document, R"({"kept": 1})");
  // Starts as true, so the false seen below must have been set by Load.
  bool opened = true;
  EXPECT_EQ(document.Load("missing.json", 0, &opened), 1);
  EXPECT_FALSE(opened);
  // A missing file is not logged, so `opened` is how a caller tells it from a broken one; both
  // return 1.
  EXPECT_EQ(capture_.Debugger(), "");
  WriteFile("broken.json", "{\"a\": ");
  EXPECT_EQ(document.Load("broken.json", 0, &opened), 1);
  EXPECT_TRUE(opened);
  EXPECT_EQ(capture_.Debugger(), "JSONの書式に異常が見られます(broken.json)\n");
  // Neither failed load touched the tree that was there before.
  EXPECT_EQ(document.GetInt(document.Find("kept")), 1);

  // A file from the cache is read in place, and a binary open of it before does not matter.
  WriteFile("cached.json", R"({"c": 3})");
  vrx::FileStream binary;
  ASSERT_EQ(binary.Open("cached.json", vrx::kStreamModeReadBinary, vrx::kFileOpenUseCache), 0);
  EXPECT_EQ(document.Load("cached.json", vrx::kFileOpenUseCache, &opened), 0);
  EXPECT_EQ(document.GetInt(document.Find("c")), 3);
  // A load that succeeds replaces the whole tree, and GetInt on a member that is gone gives 0.
  EXPECT_EQ(document.GetInt(document.Find("kept")), 0);
}

TEST_F(JSONTextTest, LookupsAndTypedGetters) {
  JSONImplText document;
  ASSERT_EQ(LoadText(document, R"({"a": {"b": 5, "f": 2.5, "s": "t"}, "n": null, "list": [10, 20]})"), 0);
  EXPECT_EQ(document.GetInt(document.Find("a.b")), 5);
  // Each path breaks at a different point: at its last name, at an int, at a null, at its first
  // name, and at an empty name after the dot. The handle still names its document, so a set impl
  // does not mean that a value was found; IsValid tells.
  for (const char* key : {"a.x", "a.b.c", "n.b", "x.b", "a."}) {
    const JSON missing = document.Find(key);
    EXPECT_EQ(missing.impl, &document) << key;
    EXPECT_FALSE(document.IsValid(missing)) << key;
    EXPECT_EQ(document.GetType(missing), vrx::kJSONTypeNone) << key;
  }
  EXPECT_FALSE(document.Find(nullptr).IsValid());
  const JSON a = document.Find("a");
  EXPECT_EQ(document.GetInt(document.Find(a, "f")), 0);  // a float is not an int
  EXPECT_EQ(document.GetFloat(document.Find(a, "b")), 5.0f);
  EXPECT_EQ(document.GetString(document.Find(a, "b")), nullptr);
  // A member that holds null exists and has a type of its own, unlike a missing one, which has
  // kJSONTypeNone.
  EXPECT_EQ(document.GetType(document.Find("n")), vrx::kJSONTypeNull);
  // A text document finds nothing by hash, even for a name it has.
  EXPECT_FALSE(document.FindByHash(vrx::ComputeNameHash("a")).IsValid());

  // Counts and elements of objects run over the members in their order.
  EXPECT_EQ(document.GetCount(a), 3u);
  EXPECT_STREQ(document.GetString(document.GetElement(a, 2)), "t");
  // An index equal to the count is already out of range and gives an invalid handle.
  EXPECT_FALSE(document.GetElement(a, 3).IsValid());
  EXPECT_EQ(document.GetInt(document.GetElement(document.Find("list"), 1)), 20);
  EXPECT_EQ(document.GetCount(document.Find("a.b")), 0u);

  EXPECT_EQ(JSON::GetInt(a, "b", -1), 5);
  // The default stands in only for a missing member. "f" exists but is a float, so the result is 0
  // and not -1; vrx::ReadJSONInt differs here, as it truncates a fractional number.
  EXPECT_EQ(JSON::GetInt(a, "f", -1), 0);
  EXPECT_EQ(JSON::GetInt(a, "missing", -1), -1);
  EXPECT_EQ(JSON::GetFloat(a, "f", -1), 2.5f);
  EXPECT_TRUE(JSON::GetBool(JSON{}, "b", true));
}

// Begin and End calls move the point where Write calls add values, while the Set calls name their
// object directly and work without an open container. A refused call must leave no trace, which
// the member count after the writes confirms.
TEST_F(JSONTextTest, WriterBuildsReplacesAndRefuses) {
  JSONImplText document;
  EXPECT_EQ(document.WriteInt("a", 1), 1);  // nothing open
  ASSERT_EQ(document.BeginObject("ignored"), 0);
  EXPECT_EQ(document.WriteInt("a", 1), 0);
  // Writing a name again replaces its value, so "a" ends as 2 and counts once.
  EXPECT_EQ(document.WriteInt("a", 2), 0);
  EXPECT_EQ(document.WriteInt(nullptr, 3), 1);
  // The byte C3 opens a two-byte UTF-8 sequence, and 28 cannot continue it.
  EXPECT_EQ(document.WriteString("bad", "\xC3\x28"), 1);
  EXPECT_EQ(document.WriteString("null", nullptr), 1);
  // JSON has no notation for NaN or infinity, so these are refused here and not first at saving.
  EXPECT_EQ(document.WriteFloat("nan", NAN), 1);
  EXPECT_EQ(document.WriteFloat("inf", INFINITY), 1);
  ASSERT_EQ(document.BeginArray("list"), 0);
  EXPECT_EQ(document.WriteString("ignored", "x"), 0);
  EXPECT_EQ(document.WriteBool(nullptr, true), 0);
  // Replacing an open container would leave the writer inside freed values.
  EXPECT_EQ(document.SetInt(RootOf(document), "list", 0), 1);
  document.EndArray();
  document.EndObject();
  EXPECT_EQ(document.WriteInt("late", 1), 1);
  EXPECT_EQ(document.BeginObject(nullptr), 1);  // a second root would belong to nothing
  // Ending when nothing is open does nothing and still reports success.
  EXPECT_EQ(document.EndObject(), 0);

  // Just "a" and "list": the five refused writes added no member.
  EXPECT_EQ(document.GetCount(RootOf(document)), 2u);
  EXPECT_EQ(document.GetInt(document.Find("a")), 2);
  const JSON list = document.Find("list");
  EXPECT_STREQ(document.GetString(document.GetElement(list, 0)), "x");
  EXPECT_TRUE(document.GetBool(document.GetElement(list, 1)));

  const JSON root = RootOf(document);
  EXPECT_EQ(document.SetInt(root, "list", 4), 0);  // closed now: replaced and freed
  EXPECT_EQ(document.GetInt(document.Find("list")), 4);
  EXPECT_EQ(document.SetString(root, "s", "text"), 0);
  EXPECT_EQ(document.SetFloat(root, "f", 0.5f), 0);
  EXPECT_EQ(document.SetBool(root, "b", true), 0);
  // "a" holds an int by now, so it cannot take members.
  EXPECT_EQ(document.SetInt(document.Find("a"), "x", 1), 1);  // not an object
  EXPECT_EQ(document.SetInt(root, nullptr, 1), 1);
  EXPECT_STREQ(document.GetString(document.Find("s")), "text");
  EXPECT_EQ(document.GetFloat(document.Find("f")), 0.5f);
  EXPECT_TRUE(JSON::GetBool(root, "b", false));
}

TEST_F(JSONTextTest, CopiesFreeTheTreeTheyReplace) {
  JSONImplText source;
  ASSERT_EQ(LoadText(source, R"({"inner": {"k": [1, 2]}, "x": 1})"), 0);
  JSONImplText target;
  ASSERT_EQ(LoadText(target, R"({"old": {"deep": [1, {"y": 2}]}})"), 0);

  ASSERT_EQ(target.AssignRoot(source.Find("inner")), 0);
  EXPECT_EQ(target.GetCount(target.Find("k")), 2u);
  EXPECT_FALSE(target.Find("old").IsValid());
  EXPECT_EQ(target.AssignRoot(source.Find("missing")), 1);
  vrx::JSONImplBinary binary;
  // The handle belongs to a binary document, and a root can be assigned from a text document only.
  EXPECT_EQ(target.AssignRoot(JSON{&binary, 12}), 1);

  // A member's value assigned as the document's own root.
  ASSERT_EQ(target.AssignRoot(target.Find("k")), 0);
  // The assigned value lay in the very tree it replaced, so it must be secured before that tree is
  // freed. The root is now the array [1, 2], which has no member "k", and the count of a missing
  // value is 0.
  EXPECT_EQ(target.GetCount(target.Find("k")), 0u);

  target.CopyFrom(source);
  EXPECT_TRUE(target.IsEqual(source));
  target.CopyFrom(binary);  // another kind: nothing changes
  EXPECT_TRUE(target.IsEqual(source));

  JSONImplText writer;
  EXPECT_EQ(writer.WriteJSON("copy", source), 1);  // no root object yet
  writer.BeginObject(nullptr);
  writer.EndObject();
  // The root object is already closed here. WriteJSON needs it to exist but not to be open,
  // whereas WriteInt is refused at this point.
  ASSERT_EQ(writer.WriteJSON("copy", source), 0);
  ASSERT_EQ(writer.WriteJSON("copy", source), 0);  // replaces
  // Cleared before the copy is read, to show that the writer owns its values and shares none with
  // the source.
  source.Clear();
  EXPECT_EQ(writer.GetInt(writer.Find("copy.x")), 1);
  EXPECT_EQ(writer.WriteJSON("again", source), 1);  // cleared source
  EXPECT_FALSE(source.IsEqual(writer));

  vrx::JSONImpl* owned = new JSONImplText;
  owned->BeginObject(nullptr);
  owned->WriteInt("v", 1);
  // Frees the document, whose root object is still open, and sets the caller's pointer to null.
  vrx::DestroyJSON(owned);
  EXPECT_EQ(owned, nullptr);
}

}  // namespace

}  // namespace json_text_test
