/*
 * Builds the option rows and page tabs from cloned layout templates and draws setting values into
 * them. A row's constructor labels it by kind and, unless it is a separator, runs RefreshValue,
 * which hands the row and the stored system data to the description's display handler. That
 * handler calls back into the Set functions, each of which finds its element by name, unhides it
 * and fills it. Refresh is separate: it applies the row's flags to the label, key icons and
 * pointer input, but does not redraw the value. Tabs show their focus by lifting their picture and
 * switching its texture cell.
 */
#include "campmenu/option/campmenu_option_item.h"

#include <cstdio>
#include <cstring>

#include "campmenu/option/campmenu_option_link.h"
#include "core/datatable/datatable_text_table.h"
#include "core/debug/debug_print.h"
#include "core/input/input_records.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/math/vrx_tween.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"

namespace tenvo::campmenu {
namespace {

// Colours are written as components from 0 to 255 and divided by 255 where they are used, so 16,
// 2, 0 becomes about 0.063, 0.008, 0.
constexpr float kOptionSelectedColour[3] = {16.0f, 2.0f, 0.0f};
constexpr float kOptionNotSelectedColour[3] = {133.0f, 147.0f, 160.0f};
constexpr float kOptionShadowColour[3] = {156.0f, 156.0f, 156.0f};
constexpr float kOptionLabelColour[3] = {79.0f, 58.0f, 9.0f};
constexpr float kOptionGreyColour[3] = {133.0f, 147.0f, 160.0f};
// Where the gauge's knob and mark start, and the steps a gauge of 0 steps is drawn with.
constexpr float kOptionGaugeOrigin = 26.0f;
// Keeps the gauge functions from dividing by zero when a caller passes 0 steps.
constexpr uint32_t kOptionGaugeFallbackSteps = 10;
// The carousel's rest x, its slide distance and time.
constexpr float kOptionCarouselX = 250.0f;
constexpr float kOptionCarouselSlide = 50.0f;
constexpr float kOptionCarouselTime = 0.1f;

// Indexed by the separator's number. Entries 0 and 1 hold the same key, and the constructor hides
// the title of number 0.
constexpr uint32_t kOptionSeparatorTitles[14] = {
    vrx::NameHash("TXT_OPT_SEPARATE_DIFFICULTY"), vrx::NameHash("TXT_OPT_SEPARATE_DIFFICULTY"),
    0x3133B3BB, 0xE3A132BC, 0xEDE9D08B, 0xD022CD47, 0x3AC5E65D, 0x8D78F04B, 0xA3A56F52, 0x8CEFA01F,
    0xCF3AD4EE, 0x9FAEAFB2, 0x665E5442, 0x04505277,
};

// The position in this table is the index GetPadActionIndex returns, so reordering the entries
// changes the result for its callers.
constexpr uint32_t kOptionPadActionKeys[14] = {
    vrx::NameHash("TXT_OPT_TEXT_FIELD_ATTACK"),       vrx::NameHash("TXT_OPT_TEXT_AVOID"),
    vrx::NameHash("TXT_OPT_TEXT_ENCOUNT"),            vrx::NameHash("TXT_OPT_TEXT_CHARGE_ATTACK"),
    vrx::NameHash("TXT_OPT_TEXT_COMBINATION_ATTACK"), vrx::NameHash("TXT_OPT_TEXT_LEADER_CHANGE"),
    vrx::NameHash("TXT_OPT_TEXT_DASH"),               vrx::NameHash("TXT_OPT_TEXT_CAMERA_RESET"),
    vrx::NameHash("TXT_OPT_TEXT_TARGET_LOCK"),        vrx::NameHash("TXT_OPT_TEXT_ACTION"),
    vrx::NameHash("TXT_OPT_TEXT_LOG_MENU"),           vrx::NameHash("TXT_OPT_TEXT_MAP_MENU"),
    vrx::NameHash("TXT_OPT_TEXT_ITEM_MENU"),          vrx::NameHash("TXT_OPT_TEXT_ARTS_MENU"),
};

constexpr char kOptionMessageNotFound[] = "%s() not found \"%s\"";

vmath::Vector3 OptionRgb(const float colour[3]) {
  return vmath::Vector3(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f);
}

// Compares the type hash before the static cast, and lets null through, so a lookup by name can be
// passed straight in and checked once at the end.
vrx::ui::Text* OptionRowText(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

vrx::ui::Sprite* OptionRowSprite(vrx::ui::Item* item) {
  return item != nullptr && item->GetTypeHash() == vrx::ui::kSpriteTypeHash ? static_cast<vrx::ui::Sprite*>(item)
                                                                              : nullptr;
}

vrx::ui::Item* OptionChild(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, 1, false) : nullptr;
}

void OptionShow(vrx::ui::Item* item) {
  if (item != nullptr) item->SetHidden(false);
}

// The text of a key in the UI's text table; null without a table.
const char* OptionTextOfKey(uint32_t key) {
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const vrx::datatable::TextTable* table = ui != nullptr ? ui->textDefaults.textTable : nullptr;
  if (table == nullptr) return nullptr;
  const char* text = table->GetText(key);
  // A key without text gives an empty string, which makes OptionSetKeyText blank the element;
  // null, for a missing table, makes it leave the old string standing.
  return text != nullptr ? text : "";
}

void OptionSetKeyText(vrx::ui::Text* text, uint32_t key) {
  if (text == nullptr) return;
  // The key is stored even if no string can be fetched now.
  text->strKeyHash = key;
  if (const char* string = OptionTextOfKey(key)) text->SetText(string);
}

void OptionSetColour(vrx::ui::Text* text, const float colour[3]) {
  if (text != nullptr) text->SetTextColor(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f);
}

void OptionSetShadow(vrx::ui::Text* text) {
  if (text == nullptr) return;
  for (int i = 0; i < 3; ++i) text->shadowColor[i] = kOptionShadowColour[i] / 255.0f;
}

// Unhides the copy, so a template kept hidden in the layout still yields a visible row or tab.
// Without a UI manager or template the result is null, and the owner then lives on with a null
// root.
vrx::ui::Item* OptionCloneTemplate(vrx::ui::Item* source) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui == nullptr || source == nullptr) return nullptr;
  vrx::ui::Item* copy = ui->CloneItem(source, true);
  OptionShow(copy);
  return copy;
}

// Jumps to the start x and slides from there to the end x; the other coordinates keep their
// current values.
void OptionMoveX(vrx::ui::Item* item, float from, float to) {
  vmath::Vector3 place = item->translation.current;
  place.x = from;
  item->translation.Set(place);
  place.x = to;
  item->StartTranslation(place, kOptionCarouselTime, vrx::kEasingQuadraticOut);
}

void OptionFade(vrx::ui::Item* item, float from, float to) {
  item->alpha.Set(from);
  item->alpha.Start(to, kOptionCarouselTime, vrx::kEasingQuadraticOut);
}

}  // namespace

// A key that is not in the table gives 0, the same answer as for the first entry.
int OptionMenu::GetPadActionIndex(unsigned textKey) {
  for (int i = 0; i < 14; ++i) {
    if (kOptionPadActionKeys[i] == textKey) return i;
  }
  return 0;
}

uint32_t OptionMenu::OptionItem::GetSeparatorTitleKey(uint32_t number) {
  return number < 14 ? kOptionSeparatorTitles[number] : kOptionSeparatorTitles[0];
}

OptionMenu::OptionItem::OptionItem(const OptionItemParam& description, vrx::ui::Item* rowTemplate, bool mouseKeyboard,
                                   KeyConfig* bindings)
    : param(description), isMouseKeyboard(mouseKeyboard), keyConfig(bindings) {
  // Must be cleared before RefreshValue below, because display handlers end in functions that read
  // the flags, such as SetSelect2. A row greyed after construction needs another RefreshValue for
  // its value to take the greyed look.
  flags = 0;
  root = OptionCloneTemplate(rowTemplate);
  if (param.kind == OptionItemParam::kSeparator) {
    height = kSeparatorHeight;
    vrx::ui::Text* title = Label();
    // For this kind textKey is a small table number, not a hash, so it has to be translated first.
    OptionSetKeyText(title, GetSeparatorTitleKey(param.textKey));
    // A separator with number 0 shows no title but still takes up the full separator height.
    if (title != nullptr) title->SetHidden(param.textKey == 0);
    return;
  }
  height = kRowHeight;
  if (param.kind == OptionItemParam::kKeySeparator) {
    vrx::ui::Text* title = Label();
    if (isMouseKeyboard && root != nullptr) {
      if (vrx::ui::Text* mkb = OptionRowText(root->Find("text_mkb", vrx::ui::kFindWholeTree, false))) {
        if (title != nullptr) title->SetHidden(true);
        mkb->SetHidden(false);
        // From here on the keyboard heading stands in for the hidden one, so the key text set
        // below lands in the visible element. Without a "text_mkb" element the ordinary title
        // stays in use.
        title = mkb;
      }
      OptionShow(root->Find("main_mkb", vrx::ui::kFindWholeTree, false));
      OptionShow(root->Find("sub_mkb", vrx::ui::kFindWholeTree, false));
    }
    OptionSetKeyText(title, param.textKey);
    return;
  }
  // The handler runs here while the row is still being constructed: param, the flags, the root and
  // the height are set, but the label has no text or shift yet.
  RefreshValue();
  if (vrx::ui::Text* label = Label()) {
    OptionSetKeyText(label, param.textKey);
    vmath::Vector3 place = label->translation.current;
    // Added to the template's own x, so a label placed at 20 ends up at 120 on a key-binding row.
    if (param.kind == OptionItemParam::kKeyBinding) place.x = place.x + kKeyLabelShift;
    label->translation.Set(place);
  }
}

OptionMenu::OptionItem::~OptionItem() { delete root; }

vrx::ui::Item* OptionMenu::OptionItem::Element(const char* name) const { return OptionChild(root, name); }

vrx::ui::Text* OptionMenu::OptionItem::Label() const {
  return root != nullptr ? OptionRowText(root->Find("text", vrx::ui::kFindWholeTree, false)) : nullptr;
}

void OptionMenu::OptionItem::Refresh() {
  if (root == nullptr) return;
  // Done before the label is looked up, so a row without a label still stops taking the pointer
  // when it is skipped.
  root->SetMouseControlEnabled((flags & kFlagSkipped) == 0);
  vrx::ui::Text* label = Label();
  if (label == nullptr) return;
  // Separators keep the colours of their template.
  if (param.kind == OptionItemParam::kSeparator || param.kind == OptionItemParam::kKeySeparator) return;
  vrx::ui::Item* keys = Element("key_config");
  if ((flags & kFlagGreyed) != 0) {
    OptionSetColour(label, kOptionGreyColour);
    if (isMouseKeyboard) {
      if (vrx::ui::Item* main = OptionChild(keys, "icon_mkb")) main->color.Set(OptionRgb(kOptionGreyColour));
      if (vrx::ui::Item* sub = OptionChild(keys, "icon_mkb_sub")) sub->color.Set(OptionRgb(kOptionGreyColour));
    }
    return;
  }
  OptionSetColour(label, kOptionLabelColour);
  // Reached only by rows that are not greyed: the label has its normal colour and just the sub key
  // is dimmed, to show that this column is fixed.
  if (isMouseKeyboard && (flags & kFlagSubKeyFixed) != 0) {
    if (vrx::ui::Item* sub = OptionChild(keys, "icon_mkb_sub")) sub->color.Set(OptionRgb(kOptionGreyColour));
  }
}

// Stores the width from which SetGauge and SetGaugeBaseIndex compute their positions. If the bar
// is not found, the earlier width stays; on a new row that is 0, which leaves knob and mark at the
// gauge origin for every value.
void OptionMenu::OptionItem::MeasureGauge() {
  vrx::ui::Item* gauge = Element("gauge");
  vrx::ui::Sprite* bar = OptionRowSprite(OptionChild(gauge, "gauge"));
  if (bar == nullptr) {
    VRX_LOG(3, kOptionMessageNotFound, "RefreshValue", "gauge");
    return;
  }
  gaugeWidth = bar->width;
  if ((bar->spriteFlags & vrx::ui::kSpriteFlagSizeFromRect) != 0) gaugeWidth *= bar->textureScale.current.x;
}

void OptionMenu::OptionItem::RefreshValue() {
  // Has to come before the display handler, which may call SetGauge and so needs the measured
  // width.
  if (param.kind == OptionItemParam::kGauge) MeasureGauge();
  // Calling an empty std::function throws, so a row without a handler stops here.
  if (!param.onDisplay) return;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save != nullptr) param.onDisplay(this, save->GetSystemData());
}

void OptionMenu::OptionItem::SetChoiceText(vrx::ui::Text* text, uint32_t textKey, bool selected) {
  if (text == nullptr) return;
  OptionSetKeyText(text, textKey);
  OptionSetColour(text, selected ? kOptionSelectedColour : kOptionNotSelectedColour);
  OptionSetShadow(text);
}

void OptionMenu::OptionItem::SetSelect2(const uint32_t textKeys[2], const bool selected[2]) {
  vrx::ui::Item* cells = Element("select_2");
  if (cells == nullptr) return;
  OptionShow(cells);
  // On a greyed row neither choice gets the selected colour, whatever the stored setting is.
  const bool greyed = (flags & kFlagGreyed) != 0;
  SetChoiceText(OptionRowText(OptionChild(cells, "text_0")), textKeys[0], !greyed && selected[0]);
  SetChoiceText(OptionRowText(OptionChild(cells, "text_1")), textKeys[1], !greyed && selected[1]);
}

void OptionMenu::OptionItem::SetSelect3(const uint32_t textKeys[3], const bool selected[3]) {
  vrx::ui::Item* cells = Element("select_3");
  if (cells == nullptr) return;
  OptionShow(cells);
  SetChoiceText(OptionRowText(OptionChild(cells, "text_0")), textKeys[0], selected[0]);
  SetChoiceText(OptionRowText(OptionChild(cells, "text_1")), textKeys[1], selected[1]);
  SetChoiceText(OptionRowText(OptionChild(cells, "text_2")), textKeys[2], selected[2]);
}

void OptionMenu::OptionItem::SetSelectMultiple(uint32_t textKey) {
  vrx::ui::Item* carousel = Element("select_multiple");
  if (carousel == nullptr) return;
  OptionShow(carousel);
  vrx::ui::Text* current = OptionRowText(OptionChild(carousel, "text_0"));
  vrx::ui::Text* previous = OptionRowText(OptionChild(carousel, "text_1"));
  if (current != nullptr && previous != nullptr) {
    // The outgoing string must be saved before SetChoiceText overwrites it below;
    // AnimateSelectMultiple then slides it out. For that reason a change calls this function first
    // and the animation second.
    previous->SetText(current->GetText());
    OptionSetColour(previous, kOptionSelectedColour);
  }
  SetChoiceText(current, textKey, true);
}

// Slides the old text out and the new one in. For the right button the old text goes from 250 to
// 200 and the new one from 300 to 250; for the left button the old one goes from 250 to 300 and
// the new one from 200 to 250.
void OptionMenu::OptionItem::AnimateSelectMultiple(int32_t button) {
  vrx::ui::Item* carousel = Element("select_multiple");
  vrx::ui::Text* current = OptionRowText(OptionChild(carousel, "text_0"));
  vrx::ui::Text* previous = OptionRowText(OptionChild(carousel, "text_1"));
  if (current == nullptr || previous == nullptr) return;
  // When the carousel had no text before its first fill, the saved string is empty; the current
  // text is used instead so that something visible fades out.
  if (previous->GetText()[0] == '\0') previous->SetText(current->GetText());
  if (button == vrx::kPadRight) {
    OptionMoveX(previous, kOptionCarouselX, kOptionCarouselX - kOptionCarouselSlide);
    OptionMoveX(current, kOptionCarouselX + kOptionCarouselSlide, kOptionCarouselX);
  } else if (button == vrx::kPadLeft) {
    OptionMoveX(previous, kOptionCarouselX, kOptionCarouselX + kOptionCarouselSlide);
    OptionMoveX(current, kOptionCarouselX - kOptionCarouselSlide, kOptionCarouselX);
  } else {
    // Without a direction nothing slides: the old text returns to its rest x, where an earlier
    // slide may have moved it away, and only the fades below run.
    vmath::Vector3 place = previous->translation.current;
    place.x = kOptionCarouselX;
    previous->translation.Set(place);
  }
  OptionFade(previous, 1.0f, 0.0f);
  OptionFade(current, 0.0f, 1.0f);
}

// Scales the bar to value/steps and moves the knob to the matching x. With a width of 200, value 3
// of 10 gives a scale of 0.3 and a knob x of 200 / 10 * 3 + 26 = 86. The value is not clamped, so
// callers must keep it between 0 and steps. The width comes from RefreshValue, which has to have
// run before.
void OptionMenu::OptionItem::SetGauge(uint32_t value, uint32_t steps, float time) {
  vrx::ui::Item* gauge = Element("gauge");
  if (gauge == nullptr) {
    VRX_LOG(3, kOptionMessageNotFound, "SetGauge", "gauge");
    return;
  }
  OptionShow(gauge);
  const float n = static_cast<float>(steps != 0 ? steps : kOptionGaugeFallbackSteps);
  if (vrx::ui::Sprite* bar = OptionRowSprite(OptionChild(gauge, "gauge"))) {
    const vrx::Vector2 fill(static_cast<float>(value) / n, 1.0f);
    // A tween needs a positive time, so the bar is set directly otherwise.
    if (time <= 0.0f) {
      bar->textureScale.Set(fill);
    } else {
      bar->textureScale.Start(fill, time, vrx::kEasingLinear);
    }
  }
  if (vrx::ui::Item* knob = OptionChild(gauge, "cursor")) {
    vmath::Vector3 place = knob->translation.current;
    place.x = gaugeWidth / n * static_cast<float>(value) + kOptionGaugeOrigin;
    knob->StartTranslation(place, time, vrx::kEasingLinear);
  }
}

void OptionMenu::OptionItem::SetGaugeBaseIndex(uint32_t value, uint32_t steps) {
  vrx::ui::Item* gauge = Element("gauge");
  if (gauge == nullptr) {
    VRX_LOG(3, kOptionMessageNotFound, "SetGaugeBaseIndex", "gauge");
    return;
  }
  OptionShow(gauge);
  const float n = static_cast<float>(steps != 0 ? steps : kOptionGaugeFallbackSteps);
  if (vrx::ui::Item* mark = OptionChild(gauge, "base_index")) {
    vmath::Vector3 place = mark->translation.current;
    // The same formula as the knob's in SetGauge, so mark and knob meet when their value and steps
    // are equal. The mark is placed at once, without a tween.
    place.x = gaugeWidth / n * static_cast<float>(value) + kOptionGaugeOrigin;
    mark->translation.Set(place);
  }
}

void OptionMenu::OptionItem::SetGaugeSideText(const char* text) {
  vrx::ui::Text* side = OptionRowText(OptionChild(Element("gauge"), "gauge_side_text"));
  if (side == nullptr) return;
  OptionShow(side);
  side->SetText(text);
}

void OptionMenu::OptionItem::SetExtraText(uint32_t textKey) {
  vrx::ui::Item* extra = Element("extra");
  if (extra == nullptr) return;
  OptionShow(extra);
  // The selected colour stands for an active value here; a greyed row gets the other one.
  SetChoiceText(OptionRowText(OptionChild(extra, "text_0")), textKey, (flags & kFlagGreyed) == 0);
}

// Takes finished text instead of a key, for values that are not in the text table; the element's
// stored key hash is left as it was.
void OptionMenu::OptionItem::SetExtraString(const char* text, bool selected) {
  vrx::ui::Item* extra = Element("extra");
  if (extra == nullptr) return;
  OptionShow(extra);
  vrx::ui::Text* value = OptionRowText(OptionChild(extra, "text_0"));
  if (value == nullptr) return;
  value->color.Set(OptionRgb(selected ? kOptionSelectedColour : kOptionNotSelectedColour));
  OptionSetShadow(value);
  value->SetText(text);
}

void OptionMenu::OptionItem::SetIconText(vrx::ui::Item* icon, int32_t glyph) {
  vrx::ui::Text* text = OptionRowText(icon);
  if (text == nullptr) return;
  char string[24];
  // The flag is added to the glyph id as a number: glyph 5 becomes "<I2097157>". This acts as
  // setting a bit only while ids stay below 0x200000. The longest int still fits the 24
  // characters.
  std::snprintf(string, sizeof(string), "<I%d>", glyph + kIconExact);
  if (std::strcmp(text->GetText(), string) != 0) text->SetText(string);
}

// Fills the key column from an action's icon id. Pad rows show one glyph; mouse and keyboard rows
// show two, the primary binding in "icon_mkb" and the other in "icon_mkb_sub", both looked up in
// the row's keyConfig.
void OptionMenu::OptionItem::SetKeyConfigIcon(int32_t actionIconId) {
  vrx::ui::Item* keys = Element("key_config");
  if (keys == nullptr) return;
  OptionShow(keys);
  vrx::ui::Item* main = OptionChild(keys, "icon");
  int32_t glyph = 0;
  if (isMouseKeyboard) {
    if (vrx::ui::Item* mkb = OptionChild(keys, "icon_mkb")) {
      if (main != nullptr) main->SetHidden(true);
      mkb->SetHidden(false);
      // The primary glyph now goes to the keyboard icon. If that element is missing, main stays on
      // "icon" and the glyph is shown there.
      main = mkb;
    }
    if (vrx::ui::Item* sub = OptionChild(keys, "icon_mkb_sub")) {
      sub->SetHidden(false);
      SetIconText(sub, OptionButtonIcon(actionIconId, keyConfig, 1, false));
    }
    glyph = OptionButtonIcon(actionIconId, keyConfig, 1, true);
  } else {
    glyph = OptionButtonIconForAction(actionIconId);
  }
  OptionShow(main);
  SetIconText(main, glyph);
}

void OptionMenu::OptionItem::SetKeyConfigHighlight(const vmath::Vector3& colour, bool iconOnly, float time,
                                                   bool mainColumn) {
  vrx::ui::Item* keys = Element("key_config");
  if (keys == nullptr) return;
  // Pad rows have a single icon, so mainColumn matters only for mouse and keyboard rows.
  const char* name = !isMouseKeyboard ? "icon" : (mainColumn ? "icon_mkb" : "icon_mkb_sub");
  if (vrx::ui::Item* icon = OptionChild(keys, name)) icon->specular.Start(colour, time, vrx::kKeepEasing);
  // Moving between the two columns of one row can thus light an icon without touching the label.
  if (iconOnly) return;
  if (vrx::ui::Text* label = Label()) label->specular.Start(colour, time, vrx::kKeepEasing);
}

// ---- Tabs ----

OptionMenu::TabItem::TabItem(vrx::ui::Item* tabTemplate, int32_t tabIndex) : index(tabIndex) {
  root = OptionCloneTemplate(tabTemplate);
  picture = root != nullptr ? root->Find("item", vrx::ui::kFindWholeTree, false) : nullptr;
  // Without a picture the tab still exists with its root, and both focus functions return early.
  if (picture == nullptr) {
    VRX_LOG(3, kOptionMessageNotFound, "TabItem", "item");
    return;
  }
  picture->SetHidden(false);
  picture->StartTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f), kMoveTime, vrx::kEasingQuadraticOut);
  ShowCell(0.0f);
}

OptionMenu::TabItem::~TabItem() { delete root; }

// Column 0 is the resting look and column 1 the focused one, while the row is the tab's index: tab
// 3 with focus shows cell (1, 3).
void OptionMenu::TabItem::ShowCell(float column) {
  if (vrx::ui::Sprite* sprite = OptionRowSprite(picture)) {
    sprite->textureScroll.Set(vrx::Vector2(column, static_cast<float>(index)));
  }
}

void OptionMenu::TabItem::OnFocus() {
  if (picture == nullptr) return;
  // The lift is added to where the picture stands at the moment of the call, whereas OnUnfocus
  // returns to a fixed zero. The two calls must alternate: a second OnFocus after the first has
  // finished would end at 24 instead of 12.
  picture->StartTranslation(picture->translation.current + vmath::Vector3(0.0f, kFocusLift, 0.0f), kMoveTime,
                            vrx::kEasingQuadraticOut);
  ShowCell(1.0f);
}

void OptionMenu::TabItem::OnUnfocus() {
  if (picture == nullptr) return;
  picture->StartTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f), kMoveTime, vrx::kEasingQuadraticOut);
  ShowCell(0.0f);
}

}  // namespace tenvo::campmenu
