// The text item's data side: construction and copies, layout properties, the string and its
// colour, the measuring pass and the placement of the box and the block.
#include "core/ui/ui_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/datatable/datatable_text_table.h"
#include "core/debug/debug_print.h"
#include "core/file/json/json_impl.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_json.h"
#include "core/text/vrx_utf8.h"

namespace vrx::ui {
namespace {

// Compared with a squared distance, so it stands for a colour step of about 0.000345. One 8-bit
// step in one channel, 1/255, has a square of about 0.0000154 and is well above it.
constexpr float kColorChangeThreshold = 1.1920929e-7f;

// An object {"r", "g", "b"} into three floats; a missing object keeps `fallback`.
void ReadColorObject(const JSON& node, const char* key, const float fallback[3], float out[3]) {
  const JSON object = FindMember(node, key);
  const vmath::Vector3 value =
      object.IsValid() ? ReadTriple(object, "r", "g", "b") : vmath::Vector3(fallback[0], fallback[1], fallback[2]);
  out[0] = value.x;
  out[1] = value.y;
  out[2] = value.z;
}

void WriteColorObject(JSONImpl& writer, const char* key, const float value[3]) {
  WriteTriple(writer, key, vmath::Vector3(value[0], value[1], value[2]), "r", "g", "b");
}

// Null without a manager or a table; the callers then leave the string alone or leave it out.
const datatable::TextTable* CurrentTextTable() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->textDefaults.textTable : nullptr;
}

// The block's size along one axis: the span of two bounds, 0 for bounds never grown.
float Span(int32_t low, int32_t high) {
  // Reset starts the low bounds at INT_MAX and the high ones at INT_MIN, so a pass that placed
  // nothing arrives here with low above high. The subtraction is done in 64 bits because two int32
  // bounds far apart, such as -2000000000 and 2000000000, differ by more than an int32 holds.
  if (low > high) return 0.0f;
  return static_cast<float>(static_cast<int64_t>(high) - static_cast<int64_t>(low));
}

}  // namespace

Text::UpdateContext::UpdateContext() = default;

// Puts the context at the start of a string and clears what an earlier pass left. Options such as
// `measuring`, `lineTable`, `cutEnabled` and the callbacks go back to their defaults too, so a
// caller has to set them after this call, and again after each further Reset.
void Text::UpdateContext::Reset(const char* string, uint32_t count, float newScale, float newSizeRatio, float x,
                                float y) {
  // A null string becomes an empty one, which gives strlen a valid argument and makes `begin`
  // equal `end`.
  begin = string != nullptr ? string : "";
  end = begin + std::strlen(begin);
  cursor = begin;
  length = count;
  penX = x;
  penY = y;
  index = 0;
  letterLimit = -1;
  lettersEmitted = 0;
  colorCount = 0;
  // The two ratios differ only for a shrunk text: `scale` includes the shrink factor, while
  // `sizeRatio` stays font size over base size.
  scale = newScale;
  sizeRatio = newSizeRatio;
  speedFactor = 1.0f;
  rubyStart = -1;
  line = 0;
  pauseCount = 0;
  icon = -1;
  cutEnabled = true;
  insideRuby = false;
  atLineStart = true;
  rubyLineAdjusted = false;
  lineAligned = false;
  emphasis = false;
  iconPlaced = false;
  measuring = false;
  lineCut = false;
  lineTable = nullptr;
  // Inverted on purpose: the first box that grows the bounds replaces all four, and bounds never
  // grown measure as 0 in Span.
  bounds[0] = INT_MAX;
  bounds[1] = INT_MAX;
  bounds[2] = INT_MIN;
  bounds[3] = INT_MIN;
  letterCallback = nullptr;
  iconCallback = nullptr;
}

// The shadow offset comes from the manager's defaults here, whereas a copy takes its source's.
Text::Text() {
  if (const Manager* manager = Manager::GetInstance()) {
    for (int i = 0; i < 3; ++i) shadowOffset[i] = manager->textDefaults.defaultShadowOffset[i];
  }
  MakeHolder();
  Relayout();
  UpdateMaterial();
}

// Copies the settings but none of the results: line table, bounds, letter total and pauses are
// worked out again by Relayout, and the GPU objects are the copy's own. No material is acquired
// here.
Text::Text(const Text& other)
    : Item(other),
      width(other.width),
      height(other.height),
      pivot(other.pivot),
      shader(other.shader),
      textFlag(other.textFlag),
      strKeyHash(other.strKeyHash),
      letterSpacing(other.letterSpacing),
      lineSpacing(other.lineSpacing),
      rubyLineGap(other.rubyLineGap),
      rubyOffset(other.rubyOffset),
      fontType(other.fontType),
      fontSize(other.fontSize),
      minLineScale(other.minLineScale),
      monotoneAlpha(other.monotoneAlpha),
      outlineThickness(other.outlineThickness),
      text(other.text),
      monoSpace(other.monoSpace),
      align(other.align),
      blend(other.blend) {
  for (int i = 0; i < 3; ++i) {
    textColor[i] = other.textColor[i];
    shadowColor[i] = other.shadowColor[i];
    shadowOffset[i] = other.shadowOffset[i];
  }
  MakeHolder();
  Relayout();
  UpdateSequence(0.0f);
}

Text::~Text() {
  if (Manager* manager = Manager::GetInstance()) {
    manager->ReleaseMaterial(letterMaterial_);
    manager->ReleaseMaterial(outlineMaterial_);
    // The icon materials are listed only in the holder, so their references have to be given back
    // before the holder itself is released.
    if (holder_ != nullptr) {
      for (GraphicsResouceHolder::IconEntry& entry : holder_->icons) manager->ReleaseMaterial(entry.material);
    }
  }
  letterMaterial_ = nullptr;
  outlineMaterial_ = nullptr;
  ReleaseGraphicsResource(holder_);
  holder_ = nullptr;
}

// Failure is logged and leaves `holder_` null. The text can still be measured, but code that uses
// the holder must test it first, as the destructor does.
void Text::MakeHolder() {
  holder_ = new (std::nothrow) GraphicsResouceHolder();
  if (holder_ == nullptr) {
    VRX_LOG(3, "ui::Text: no memory for the GPU objects of %s", name.CStr());
    return;
  }
  if (Manager* manager = Manager::GetInstance()) holder_->letterMesh = manager->CreateMeshInstance(0);
}

TextFont Text::GetFont() const {
  TextFont result;
  const Font* font = Font::GetInstance();
  if (font == nullptr) return result;
  const Font::Entry* entry = font->GetEntry(fontType);
  // An entry with size 0 is refused because Relayout divides by the base size. Callers recognise
  // the empty result by its null `font`.
  if (entry == nullptr || entry->fontSize == 0) return result;
  result.font = font;
  result.entry = entry;
  result.index = fontType;
  result.baseSize = static_cast<float>(entry->fontSize);
  return result;
}

void Text::SetText(const char* newText) {
  // Setting the same string again is a no-op, so a letter-by-letter text that is partly shown does
  // not start over.
  if (newText == nullptr || std::strcmp(newText, text.CStr()) == 0) return;
  NoteDrawChange();
  text = newText;
  // A sequenced text starts again from no letters and no quads; any other is marked for
  // rebuilding. Both branches lay out at once, so the letter total and bounds already fit the new
  // string when this returns.
  if ((textFlag & Sequence) != 0) {
    shownLetters = 0.0f;
    quadsUsed = 0;
    Relayout();
  } else {
    Relayout();
    dirty = true;
  }
}

void Text::SetTextColor(float r, float g, float b) {
  const float dr = r - textColor[0];
  const float dg = g - textColor[1];
  const float db = b - textColor[2];
  // Unlike SetText, a colour change only sets flags and leaves the layout for later. Differences
  // at or below the threshold ask for no rebuild, though the new values are stored either way.
  if (dr * dr + dg * dg + db * db > kColorChangeThreshold) {
    dirty = true;
    relayout = true;
  }
  textColor[0] = r;
  textColor[1] = g;
  textColor[2] = b;
}

// Measures the string at full size, then lays it out a second time, smaller, if it is wider than
// the box. The first pass supplies the letter total and pauses, the last pass run supplies the
// bounds.
void Text::Relayout() {
  shrink = 1.0f;
  lines_.RemoveAll();
  missingGlyphLogged_ = false;
  relayout = false;
  const TextFont font = GetFont();
  if (font.font == nullptr) {
    // Nothing can be measured without a font: an empty block at the origin.
    letterTotal = 0;
    pauseCount = 0;
    for (int i = 0; i < 4; ++i) textBounds[i] = 0;
    return;
  }
  const uint32_t count = CountUTF8Chars(text.CStr());
  // Pixels of the font as made to the size asked for: size 24 with a base size of 48 gives 0.5.
  const float ratio = static_cast<float>(fontSize) / font.baseSize;
  UpdateContext context;
  context.Reset(text.CStr(), count, ratio, ratio, 0.0f, 0.0f);
  // Cutting is switched off for this pass so that the full width and all letters are counted. The
  // second pass keeps the value Reset gives it, which is on.
  context.cutEnabled = false;
  context.measuring = true;
  context.lineTable = &lines_;
  LayoutLetters(context);
  // Taken now because the Reset before a second pass clears these counters. Only the first
  // `pauseCount` entries of the pause list are valid; those after it may be left from an earlier
  // string.
  letterTotal = static_cast<uint32_t>(context.lettersEmitted);
  pauseCount = context.pauseCount;
  for (uint32_t i = 0; i < pauseCount; ++i) pauseLetters[i] = context.pauseLetters[i];

  const float measured = Span(context.bounds[0], context.bounds[2]);
  if (measured > width) {
    // A block 400 wide in a box of 300 gives 0.75, so a ratio of 0.5 becomes a scale of 0.375.
    // With a minimum line scale of 0.8 the factor is raised to 0.8, and the text may then stay
    // wider than its box, at about 320.
    shrink = width / measured;
    if (shrink < minLineScale) shrink = minLineScale;
    context.Reset(text.CStr(), count, ratio * shrink, ratio, 0.0f, 0.0f);
    context.measuring = true;
    context.lineTable = &lines_;
    LayoutLetters(context);
  }
  for (int i = 0; i < 4; ++i) textBounds[i] = context.bounds[i];
}

// The codes are those of PivotOffset, but the box is measured from its corner instead of its
// centre, so the shifts are whole or half sizes: code 8 moves a 200 x 50 box by (-100, -25), and
// code 0 leaves it.
vmath::Vector3 Text::GetBoxOffset() const {
  switch (pivot) {
    case 1: return vmath::Vector3(-width, 0.0f, 0.0f);
    case 2: return vmath::Vector3(0.0f, -height, 0.0f);
    case 3: return vmath::Vector3(-width, -height, 0.0f);
    case 4: return vmath::Vector3(0.0f, -height * 0.5f, 0.0f);
    case 5: return vmath::Vector3(-width, -height * 0.5f, 0.0f);
    case 6: return vmath::Vector3(-width * 0.5f, 0.0f, 0.0f);
    case 7: return vmath::Vector3(-width * 0.5f, -height, 0.0f);
    case 8: return vmath::Vector3(-width * 0.5f, -height * 0.5f, 0.0f);
    default: return vmath::Vector3(0.0f, 0.0f, 0.0f);
  }
}

vmath::Vector3 Text::GetBlockOffset() const {
  // The space left in the box goes to the side away from the pivot: a 120 x 30 block in a 200 x 50
  // box moves by (40, 10) for code 8 and by (80, 0) for code 1. A block wider than its box gives a
  // negative value, so with code 1 it stays flush right and sticks out on the left.
  const float freeWidth = width - Span(textBounds[0], textBounds[2]);
  const float freeHeight = height - Span(textBounds[1], textBounds[3]);
  switch (pivot) {
    case 1: return vmath::Vector3(freeWidth, 0.0f, 0.0f);
    case 2: return vmath::Vector3(0.0f, freeHeight, 0.0f);
    case 3: return vmath::Vector3(freeWidth, freeHeight, 0.0f);
    case 4: return vmath::Vector3(0.0f, freeHeight * 0.5f, 0.0f);
    case 5: return vmath::Vector3(freeWidth, freeHeight * 0.5f, 0.0f);
    case 6: return vmath::Vector3(freeWidth * 0.5f, 0.0f, 0.0f);
    case 7: return vmath::Vector3(freeWidth * 0.5f, freeHeight, 0.0f);
    case 8: return vmath::Vector3(freeWidth * 0.5f, freeHeight * 0.5f, 0.0f);
    default: return vmath::Vector3(0.0f, 0.0f, 0.0f);
  }
}

void Text::GetWorldQuad(vmath::Vector3* corner0, vmath::Vector3* corner1, vmath::Vector3* corner2,
                        vmath::Vector3* corner3) const {
  // Read from right to left: the block is moved inside the box, the box onto its pivot, and the
  // result into the world. The corners are then filled row by row, not around the outline.
  const vmath::Matrix4 placed =
      worldMatrix * vmath::Matrix4::Translation(GetBoxOffset()) * vmath::Matrix4::Translation(GetBlockOffset());
  const auto point = [&](int32_t x, int32_t y) {
    return (placed * vmath::Vector4(static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f)).GetXYZ();
  };
  *corner0 = point(textBounds[0], textBounds[1]);
  *corner1 = point(textBounds[2], textBounds[1]);
  *corner2 = point(textBounds[0], textBounds[3]);
  *corner3 = point(textBounds[2], textBounds[3]);
}

// Reports the whole box, not the measured block as GetWorldQuad does, so the area does not change
// with the string.
void Text::GetLocalRect(vmath::Vector3* min, vmath::Vector3* max, vmath::Matrix4* matrix) const {
  *min = vmath::Vector3(0.0f, 0.0f, 0.0f);
  *max = vmath::Vector3(width, height, 0.0f);
  *matrix = worldMatrix * vmath::Matrix4::Translation(GetBoxOffset());
}

void Text::ReadProperties(const JSON& node) {
  Item::ReadProperties(node);
  width = JSON::GetFloat(node, "width", 0.0f);
  height = JSON::GetFloat(node, "height", 0.0f);
  pivot = JSON::GetInt(node, "pivot", 0);
  const int32_t type = JSON::GetInt(node, "font_type", 0);
  const Font* font = Font::GetInstance();
  const uint32_t fontCount = font != nullptr ? font->GetFontCount() : 0;
  // Type 0 with no fonts at all is what it would fall back to anyway.
  if (type != 0 && static_cast<uint32_t>(type) >= fontCount) {
    VRX_LOG(3, kMessageTextFontType, type);
    fontType = 0;
  } else {
    fontType = static_cast<uint32_t>(type);
  }
  shader = JSON::GetInt(node, "shader", 0);
  textFlag = static_cast<uint32_t>(JSON::GetInt(node, "text_flag", 0));
  // The hash passes through a signed integer in both directions without losing bits:
  // WriteProperties stores 0xFFFFFFFF as -1, and this cast turns it back.
  strKeyHash = static_cast<uint32_t>(JSON::GetInt(node, "str_key_hash", 0));
  lineSpacing = JSON::GetInt(node, "line_spaing", 0);
  const int32_t size = JSON::GetInt(node, "font_size", 0);
  // Negative sizes become 0 instead of wrapping round to a huge unsigned one.
  fontSize = size > 0 ? static_cast<uint32_t>(size) : 0;
  minLineScale = JSON::GetFloat(node, "min_line_scale", 0.0f);
  blend = JSON::GetInt(node, "blend", 1);
  monoSpace = JSON::GetInt(node, "mono_space", 0);
  align = JSON::GetInt(node, "align", 0);
  monotoneAlpha = JSON::GetFloat(node, "monotone_alpha", 0.0f);
  outlineThickness = JSON::GetFloat(node, "outline_thickness", 0.0f);
  static constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
  static constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
  ReadColorObject(node, "text_color", kWhite, textColor);
  ReadColorObject(node, "shadow_color", kBlack, shadowColor);
  const Manager* manager = Manager::GetInstance();
  // A layout without this key gets the manager's offset, or zeros when there is no manager.
  const float* defaultOffset = manager != nullptr ? manager->textDefaults.defaultShadowOffset : kBlack;
  ReadColorObject(node, "shadow_offset", defaultOffset, shadowOffset);
  // Comes after the box, font and flags, since SetText lays out at once and reads them all.
  if (const datatable::TextTable* table = CurrentTextTable()) SetText(table->GetText(strKeyHash));
  // The box, the font and the flags may have changed with the same string.
  relayout = true;
  dirty = true;
}

void Text::WriteProperties(JSONImpl& writer) const {
  Item::WriteProperties(writer);
  writer.WriteFloat("width", width);
  writer.WriteFloat("height", height);
  writer.WriteInt("pivot", pivot);
  writer.WriteInt("shader", shader);
  writer.WriteInt("text_flag", static_cast<int32_t>(textFlag));
  writer.WriteInt("str_key_hash", static_cast<int32_t>(strKeyHash));
  writer.WriteInt("line_spaing", lineSpacing);
  writer.WriteInt("font_type", static_cast<int32_t>(fontType));
  writer.WriteInt("font_size", static_cast<int32_t>(fontSize));
  writer.WriteFloat("min_line_scale", minLineScale);
  writer.WriteInt("blend", blend);
  writer.WriteInt("mono_space", monoSpace);
  writer.WriteInt("align", align);
  writer.WriteFloat("monotone_alpha", monotoneAlpha);
  writer.WriteFloat("outline_thickness", outlineThickness);
  WriteColorObject(writer, "text_color", textColor);
  WriteColorObject(writer, "shadow_color", shadowColor);
  WriteColorObject(writer, "shadow_offset", shadowOffset);
  // The resolved string is written in addition to the hash. ReadProperties does not read this key;
  // it looks the string up again by "str_key_hash".
  if (const datatable::TextTable* table = CurrentTextTable()) writer.WriteString("str_key", table->GetText(strKeyHash));
}

// `source` must be a Text, as the cast is not checked, and a failed allocation returns null.
Item* CreateText(const Item* source) {
  if (source == nullptr) return new (std::nothrow) Text();
  return new (std::nothrow) Text(static_cast<const Text&>(*source));
}

}  // namespace vrx::ui
