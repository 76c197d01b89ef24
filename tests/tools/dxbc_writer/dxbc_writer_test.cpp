/*
 * Parses text descriptions of shaders, writes them as DXBC containers and reads the bytes back at
 * the offsets a reader of the format would use. GammaShader supplies the description shared by the
 * container, resource and damage tests; Scan finds a chunk, and U32 and Name read inside it.
 * Further tests check the parser's error messages, the expansion of one block into several named
 * variants, the length limit on their defines, and the generated source that lists the shaders.
 * Most offsets inside a chunk count from its data, 8 bytes after its code, and not from the start
 * of the file.
 */
#include "tools/dxbc_writer/dxbc_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace dxbc_writer_test {

namespace {

using namespace tools::dxbc;

// Copies the bytes because a name or chunk need not leave the field aligned. Nothing checks the
// range, so the offset plus 4 must lie inside the vector.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// The first chunk with that code, found by a byte scan as the engine's readers find it.
size_t Scan(const std::vector<uint8_t>& bytes, const char* fourCC) {
  // The bound skips a code in the very last four bytes, which could not be a chunk anyway because
  // a size must follow it.
  for (size_t i = 0; i + 4 < bytes.size(); ++i) {
    if (std::memcmp(bytes.data() + i, fourCC, 4) == 0) return i;
  }
  // Callers test for npos before adding to the result, since npos + 8 would wrap to a small
  // offset.
  return std::string::npos;
}

// Reads up to the terminating zero, so the offset must point at a terminated string inside the
// bytes.
std::string Name(const std::vector<uint8_t>& bytes, size_t offset) {
  return reinterpret_cast<const char*>(bytes.data() + offset);
}

// The order of the resource lines matters to the tests: the sampler becomes bind record 0, the
// texture record 1 and the constant buffer record 2. A failed parse is reported with EXPECT_TRUE,
// as ASSERT macros need a void function, and the caller then gets an empty description.
ShaderDescription GammaShader() {
  std::vector<ShaderDescription> shaders;
  std::string error;
  EXPECT_TRUE(ParseDescriptions("shader copy_target_gamma_ps ps\n"
                                "input SV_Position 0 float 4 0 1  # system value\n"
                                "input TEXCOORD 0 float 2 1\n"
                                "output SV_Target 0 float 4 0\n"
                                "resource source_sampler sampler 0\n"
                                "resource source_texture texture 0\n"
                                "cbuffer Constants 2 16\n"
                                "variable gamma 0 4\n",
                                &shaders, &error))
      << error;
  return shaders.empty() ? ShaderDescription{} : shaders[0];
}

TEST(DxbcWriter, ContainerHasItsChunksInsideItsSize) {
  const std::vector<uint8_t> bytes = WriteContainer(GammaShader());
  // The fixed header is 32 bytes and the table of chunk offsets follows it, so this must hold
  // before the reads below.
  ASSERT_GE(bytes.size(), 32u);
  EXPECT_EQ(std::memcmp(bytes.data(), "DXBC", 4), 0);
  EXPECT_EQ(U32(bytes, 20), 1u);
  EXPECT_EQ(U32(bytes, 24), bytes.size());
  ASSERT_EQ(U32(bytes, 28), 5u);
  const char* codes[] = {"RDEF", "ISGN", "OSGN", "SHEX", "STAT"};
  for (uint32_t i = 0; i < 5; ++i) {
    // Table entries count from the start of the file, unlike the offsets inside a chunk.
    const uint32_t offset = U32(bytes, 32 + 4 * i);
    ASSERT_LE(offset + 8, bytes.size());
    EXPECT_EQ(std::memcmp(bytes.data() + offset, codes[i], 4), 0);
    // A chunk's stored size covers its data only, hence the extra 8 for code and size.
    EXPECT_LE(offset + 8 + U32(bytes, offset + 4), bytes.size());
  }
}

TEST(DxbcWriter, ResourceDefinitionsReadAsTheReflectionReadsThem) {
  const std::vector<uint8_t> bytes = WriteContainer(GammaShader());
  const size_t chunk = Scan(bytes, "RDEF");
  ASSERT_NE(chunk, std::string::npos);
  // Every offset stored in this chunk is relative to here, which is why data is added to each one
  // read below.
  const size_t data = chunk + 8;
  const uint32_t cbCount = U32(bytes, data);
  const uint32_t cbOffset = U32(bytes, data + 4);
  const uint32_t bindCount = U32(bytes, data + 8);
  const uint32_t bindOffset = U32(bytes, data + 12);
  ASSERT_EQ(cbCount, 1u);
  // The constant buffer is bound as well, so it counts along with the sampler and the texture.
  ASSERT_EQ(bindCount, 3u);

  // The buffer's register comes from the bound resource of the same name.
  const size_t buffer = data + cbOffset;
  const std::string bufferName = Name(bytes, data + U32(bytes, buffer));
  EXPECT_EQ(bufferName, "Constants");
  // Starts at a value no record here holds, so a buffer without a matching record fails the check
  // instead of passing by chance.
  uint32_t bindPoint = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < bindCount; ++i) {
    // Bind records are 32 bytes each, with the name's offset first and the register at byte 20.
    const size_t record = data + bindOffset + 32 * i;
    if (Name(bytes, data + U32(bytes, record)) == bufferName) bindPoint = U32(bytes, record + 20);
  }
  // The 2 comes from "cbuffer Constants 2 16", and the 16 is the size checked next.
  EXPECT_EQ(bindPoint, 2u);
  EXPECT_EQ(U32(bytes, buffer + 12), 16u);  // size
  ASSERT_EQ(U32(bytes, buffer + 4), 1u);    // variables
  const size_t variable = data + U32(bytes, buffer + 8);
  EXPECT_EQ(Name(bytes, data + U32(bytes, variable)), "gamma");
  EXPECT_EQ(U32(bytes, variable + 4), 0u);
  EXPECT_EQ(U32(bytes, variable + 8), 4u);
  // Record 1, one 32-byte step in, because the texture was declared after the sampler.
  const size_t texture = data + bindOffset + 32;
  EXPECT_EQ(Name(bytes, data + U32(bytes, texture)), "source_texture");
  EXPECT_EQ(U32(bytes, texture + 4), 2u);  // a texture
}

TEST(DxbcWriter, InputSignatureReadsAsTheInputLayoutsReadIt) {
  std::vector<ShaderDescription> shaders;
  std::string error;
  ASSERT_TRUE(ParseDescriptions("shader v vs\n"
                                "input POSITION 0 float 4 0\n"
                                "input TEXCOORD 1 float 2 1\n"
                                "input SV_VertexID 0 uint 1 2 6\n",
                                &shaders, &error));
  const std::vector<uint8_t> bytes = WriteContainer(shaders[0]);
  const size_t chunk = Scan(bytes, "ISGN");
  ASSERT_NE(chunk, std::string::npos);
  // Only the low byte of the count is read here.
  ASSERT_EQ(bytes[chunk + 8], 3u);
  struct Expected {
    const char* name;
    uint32_t index, system, type, reg;
    uint8_t mask;
  } expected[] = {{"POSITION", 0, 0, 3, 0, 0xF}, {"TEXCOORD", 1, 0, 3, 1, 0x3}, {"SV_VertexID", 0, 6, 1, 2, 0x1}};
  for (uint32_t i = 0; i < 3; ++i) {
    // The elements start 16 bytes in: 8 of chunk header and 8 before the first element. Each one
    // takes 24 bytes.
    const size_t element = chunk + 16 + 24 * i;
    EXPECT_EQ(Name(bytes, chunk + 8 + U32(bytes, element)), expected[i].name);
    EXPECT_EQ(U32(bytes, element + 4), expected[i].index);
    EXPECT_EQ(U32(bytes, element + 8), expected[i].system);
    // The two float inputs give 3 and the uint input gives 1.
    EXPECT_EQ(U32(bytes, element + 12), expected[i].type);
    EXPECT_EQ(U32(bytes, element + 16), expected[i].reg);
    // The mask has one low bit per component: 4 components give 0xF, 2 give 0x3 and 1 gives 0x1.
    EXPECT_EQ(bytes[element + 20], expected[i].mask);
  }
}

// Each damaged container is read at the one field its damage is about, and the value must break
// the bound a reader would test. The sizes and chunk positions come from the undamaged container,
// so they are true limits to compare against.
TEST(DxbcWriter, DamagesBreakTheFieldTheyName) {
  const ShaderDescription shader = GammaShader();
  const std::vector<uint8_t> good = WriteContainer(shader);
  // Points at the chunk's data, which puts its stored size at rdef - 4.
  const size_t rdef = Scan(good, "RDEF") + 8;
  const uint32_t rdefSize = U32(good, rdef - 4);
  const size_t isgn = Scan(good, "ISGN") + 8;
  const uint32_t isgnSize = U32(good, isgn - 4);

  // The temporary vector lives until the end of the full expression, so its data pointer is still
  // valid inside memcmp.
  EXPECT_NE(std::memcmp(WriteContainer(shader, Damage::BadMagic).data(), "DXBC", 4), 0);
  EXPECT_NE(U32(WriteContainer(shader, Damage::TotalSizeMismatch), 24), good.size());
  EXPECT_LT(WriteContainer(shader, Damage::Truncated).size(), good.size());
  // Byte 36 is the second entry of the offset table, 32 + 4 * 1, which belongs to ISGN.
  EXPECT_GT(U32(WriteContainer(shader, Damage::ChunkOffsetOutside), 36), good.size());
  EXPECT_GT(rdef + U32(WriteContainer(shader, Damage::ChunkSizeOutside), rdef - 4), good.size());
  // Constant buffer records take 24 bytes, so that many of them could not fit in the chunk.
  EXPECT_GT(U32(WriteContainer(shader, Damage::RdefCountTooLarge), rdef) * 24, rdefSize);
  EXPECT_GT(U32(WriteContainer(shader, Damage::RdefOffsetOutside), rdef + 4), rdefSize);
  const std::vector<uint8_t> nameOutside = WriteContainer(shader, Damage::RdefNameOutside);
  // Follows the bind offset at byte 12 to the third 32-byte record, the constant buffer's, and
  // reads its name offset.
  EXPECT_GT(U32(nameOutside, rdef + U32(nameOutside, rdef + 12) + 32 * 2), rdefSize);
  const std::vector<uint8_t> variables = WriteContainer(shader, Damage::RdefVariablesOutside);
  // Follows the buffer offset at byte 4 to the first buffer, whose byte 8 holds the offset of its
  // variables.
  EXPECT_GT(U32(variables, rdef + U32(variables, rdef + 4) + 8), rdefSize);
  EXPECT_GT(WriteContainer(shader, Damage::IsgnCountTooLarge)[isgn] * 24u, isgnSize);
  EXPECT_GT(U32(WriteContainer(shader, Damage::IsgnNameOutside), isgn + 8), isgnSize);
  // The first element begins 8 bytes into the data and keeps its register at byte 16.
  EXPECT_EQ(U32(WriteContainer(shader, Damage::IsgnRegisterTooLarge), isgn + 8 + 16), 40u);
}

TEST(DxbcWriter, DescriptionErrorsNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"input POSITION 0 float 4 0\n", "line 1: \"input\" outside a shader block"},
      {"shader a gs\n", "line 1: expected: shader <name> <stage>"},
      {"shader a vs\n\ninput POSITION 0 half 4 0\n", "line 3: expected: input"},
      {"shader a vs\ninput POSITION 0 float 5 0\n", "line 2: expected: input"},
      {"shader a ps\nvariable x 0 4\n", "line 2: variable outside a cbuffer"},
      {"shader a ps\nresource t image 0\n", "line 2: expected: resource"},
      {"shader a ps\nfoo\n", "line 2: unknown keyword \"foo\""},
      {"variant\n", "line 1: \"variant\" outside a shader block"},
      {"shader a cs\nvariant\n", "line 2: a compute shader has no material variants"},
      {"shader a vs\nvariant USE_FOG=\n", "line 2: expected: variant"},
      {"shader a vs\nvariant USE_FOG=1x\n", "line 2: expected: variant"},
      {"shader a vs\nvariant =1\n", "line 2: expected: variant"},
      {"shader a vs\nvariant BUILD_SKIN\nvariant BUILD_SKIN\n", "line 3: variant listed twice"},
      {"shader a vs\nvariant BUILD_SKIN\nvariant BUILD_SKIN # again\n", "line 3: variant listed twice"},
  };
  for (const Case& c : cases) {
    std::vector<ShaderDescription> shaders;
    std::string error;
    EXPECT_FALSE(ParseDescriptions(c.text, &shaders, &error)) << c.text;
    // rfind limited to position 0 is a prefix test, so the table needs only the start of each
    // message.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// The keys are the ones the engine's materials compute for the same define strings.
TEST(DxbcWriter, VariantsAreNamedAsMaterialsLookThemUp) {
  std::vector<ShaderDescription> shaders;
  std::string error;
  ASSERT_TRUE(ParseDescriptions("shader fog vs\n"
                                "variant\n"
                                "variant BUILD_SKIN\n"
                                "input POSITION 0 float 3 0\n"
                                "shader fog ps\n"
                                "variant\n"
                                "variant USE_FOG=1\n"
                                "output SV_Target 0 float 4 0\n"
                                "shader post_copy ps\n",
                                &shaders, &error))
      << error;
  // Each fog block yields one shader per variant line, two and two, and post_copy adds the fifth.
  ASSERT_EQ(shaders.size(), 5u);
  // Both blocks are called fog, so only the key after the # tells their variants apart. The
  // stage's define opens the hashed text, so the empty variants of the two stages get different
  // keys.
  EXPECT_EQ(shaders[0].name, "fog#92340bc5");  // COMPILE_VS
  EXPECT_EQ(shaders[1].name, "fog#b0fcde51");  // COMPILE_VSBUILD_SKIN
  EXPECT_EQ(shaders[2].name, "fog#c46eac43");  // COMPILE_PS
  EXPECT_EQ(shaders[3].name, "fog#2bc04a73");  // COMPILE_PSUSE_FOG 1
  // A block without variant lines keeps its plain name; an empty "variant" line still gets a key.
  EXPECT_EQ(shaders[4].name, "post_copy");
  // Every variant carries the whole reflection of its block, whichever line came first.
  ASSERT_EQ(shaders[1].inputs.size(), 1u);
  // The input line stands after both variant lines, yet the second variant has it.
  EXPECT_EQ(shaders[1].inputs[0].semantic, "POSITION");
  EXPECT_EQ(shaders[3].outputs.size(), 1u);
  EXPECT_EQ(shaders[1].stage, Stage::Vertex);
  EXPECT_EQ(shaders[3].stage, Stage::Pixel);
}

TEST(DxbcWriter, VariantDefinesBeyondWhatMaterialsHoldAreRefused) {
  std::vector<ShaderDescription> shaders;
  std::string error;
  // "COMPILE_VS" and 1013 more characters fit; one more does not.
  EXPECT_TRUE(ParseDescriptions("shader a vs\nvariant " + std::string(1013, 'D') + "\n", &shaders, &error)) << error;
  // "COMPILE_VS" has 10 characters, so 1013 more reach the limit of 1023 exactly and 1014 go one
  // past it.
  EXPECT_FALSE(ParseDescriptions("shader a vs\nvariant " + std::string(1014, 'D') + "\n", &shaders, &error));
  EXPECT_EQ(error, "line 2: the variant's defines run past 1023 characters");
}

TEST(DxbcWriter, SourceListsEveryShaderByName) {
  std::vector<ShaderDescription> shaders(2);
  shaders[0].name = "first";
  shaders[1].name = "second";
  const std::string source = WriteSource(shaders, "core/x.h", "vrx", "x.txt");
  EXPECT_NE(source.find("#include \"core/x.h\""), std::string::npos);
  // The array number is the shader's position in the vector, so the list keeps the order it was
  // given.
  EXPECT_NE(source.find("{\"first\", kCode0, sizeof kCode0}"), std::string::npos);
  EXPECT_NE(source.find("{\"second\", kCode1, sizeof kCode1}"), std::string::npos);
  EXPECT_NE(source.find("kBuiltinShaderCount = 2;"), std::string::npos);
}

}  // namespace

}  // namespace dxbc_writer_test
