// The effect text of a skill-shaped record: one phrase per effect entry, entries of one connect
// family merged into one phrase, and the stun, hit, companion and deferred cancel notes.
#include <numeric>

#include "datatable/chara/datatable_battle.h"
#include "datatable/items/datatable_item.h"
#include "datatable/chara/datatable_skill.h"
#include "item/item_help_format.h"
#include "item/item_manager.h"
#include "item/item_tables.h"

namespace tenvo::item {
namespace {

using datatable::SkillEffectHelpData;
using datatable::SkillParam;
using help::Format;
using help::Formatted;
using help::IconTag;
using help::Separator;

// Bounds the entry loops, the argument checks of the two value getters and the per-entry arrays of
// the writer, so it has to agree with the length of the record's effects array.
constexpr uint32_t kEntryCount = 5;
constexpr uint32_t kSkillLetterI = 0x2000;
constexpr uint8_t kKindWithTarget = 9;
constexpr uint16_t kShapeSelf = 257;

bool InRange(uint32_t t, uint32_t first, uint32_t last) { return t >= first && t <= last; }

// Gives 0 both when the condition table is absent and when it has no row for the id, so callers
// can't tell these cases from a stored default of 0.
int32_t ConditionDefault(int32_t condition) {
  const datatable::ConditionInfoTable* conditions = Tables::Conditions();
  if (conditions == nullptr) return 0;
  const auto* row = reinterpret_cast<const datatable::ConditionInfoTableData*>(conditions->FindRowByLeadingKey(
      conditions->GetSection(datatable::ConditionInfoTable::kSlotInfo), sizeof(int32_t),
      static_cast<uint32_t>(condition)));
  return row != nullptr ? row->defaultValue : 0;
}

// Strengths 1, 2 and 3 map to icons 270, 271 and 272, and DownArrow maps them to 267, 268 and 269.
// Anything else, 0 and negatives included, gives icon number 0.
uint32_t UpArrow(int32_t v) { return v >= 1 && v <= 3 ? 269 + static_cast<uint32_t>(v) : 0; }
uint32_t DownArrow(int32_t v) { return v >= 1 && v <= 3 ? 266 + static_cast<uint32_t>(v) : 0; }

// A four-step word: up to 39 (and 0), 40-49, 50-59, 60 and above.
const char* StepWord(int32_t v, const char* const (&keys)[4]) {
  // The tests run in rising order, so each needs only its upper bound: 45 fails the first and
  // stops at the second. Negative values land in the first step too.
  if (v <= 39) return Tables::Text(keys[0]);
  if (v <= 49) return Tables::Text(keys[1]);
  if (v <= 59) return Tables::Text(keys[2]);
  return Tables::Text(keys[3]);
}
const char* StrengthWord(int32_t v) {
  static constexpr const char* kKeys[4] = {"TXT_ITEM_HELP_WEEK", "TXT_ITEM_HELP_STRONG_NORMAL",
                                           "TXT_ITEM_HELP_STRONG", "TXT_ITEM_HELP_MOST_STRONG"};
  return StepWord(v, kKeys);
}
const char* SizeWordA(int32_t v) {
  static constexpr const char* kKeys[4] = {"TXT_ITEM_HELP_SMALL", "TXT_ITEM_HELP_MIDDLE", "TXT_ITEM_HELP_LARGE",
                                           "TXT_ITEM_HELP_MOSTLARGE"};
  return StepWord(v, kKeys);
}
// Small up to `small`, middle up to `middle`, large above.
const char* SizeWord(int32_t v, int32_t small, int32_t middle) {
  if (v <= small) return Tables::Text("TXT_ITEM_HELP_SMALL");
  if (v <= middle) return Tables::Text("TXT_ITEM_HELP_MIDDLE");
  return Tables::Text("TXT_ITEM_HELP_LARGE");
}
// The two scales share the small bound and differ in where large begins, 4500 here and 3000 in
// SizeWordC. A value of 3200 is therefore middle on this scale and large on the other.
const char* SizeWordB(int32_t v) { return SizeWord(v, 1499, 4499); }
const char* SizeWordC(int32_t v) { return SizeWord(v, 1499, 2999); }
// Unlike the other size words this one matches exact codes, not thresholds, so 4 gives an empty
// word rather than large.
const char* SizeWordD(int32_t v) {
  if (v == 1) return Tables::Text("TXT_ITEM_HELP_SMALL");
  if (v == 2) return Tables::Text("TXT_ITEM_HELP_MIDDLE");
  if (v == 3) return Tables::Text("TXT_ITEM_HELP_LARGE");
  return "";
}

// The state of one BuildEffectText call.
class EffectWriter {
 public:
  // The writer keeps references to its arguments and must not outlive the call that made it. The
  // companion pointer is dereferenced without a test, so it must not be null; BuildEffectText puts
  // a local flag in its place when the caller gives none.
  EffectWriter(const Manager& manager, const SkillParam& record, const datatable::ItemHelpTable& help, HelpText& out,
               uint32_t mode, bool* companion)
      : manager_(manager),
        record_(record),
        help_(help),
        out_(out),
        mode_(mode),
        companion_(companion),
        language_(Tables::TextLanguage()) {}

  void Write();

 private:
  bool WithTarget() const { return record_.kind == kKindWithTarget; }
  const char* TargetWord() const {
    return Tables::Text(record_.targetShape == kShapeSelf ? "TXT_ITEM_HELP_SELF" : "TXT_ITEM_HELP_FRIEND");
  }
  // Null when the help table has no row for the effect id. WriteEntry tests this before it hands
  // the entry on, and WriteGroup relies on that test.
  const SkillEffectHelpData* Row(uint32_t n) const { return help_.FindSkillEffectHelp(record_.effects[n].id); }
  // "</C>" in modes 0 and 3.
  void Close(HelpText& text) const {
    if (mode_ != 1) text.Append("</C>");
  }
  // The row's prefix replaces the current one in modes 0 and 3 when the row has one.
  void TakePrefix(const SkillEffectHelpData& row) {
    // An entry whose row has no prefix keeps the one of an earlier entry. Nothing else assigns the
    // prefix, so in mode 1 it stays empty, which lets the same "%s%s" formats serve all modes and
    // matches Close adding no tag there.
    if (mode_ != 1 && row.prefix != nullptr && row.prefix[0] != '\0') prefix_ = row.prefix;
  }
  // The separator in mode 0, TXT_ITEM_HELP_FORMAT8 in modes 1 and 3.
  const char* NoteSeparator() const { return mode_ == 0 ? Separator() : Tables::Text("TXT_ITEM_HELP_FORMAT8"); }
  // X formatted with TXT_ITEM_HELP_ALL for v = 100, else with TXT_ITEM_HELP_PERSENT and then v.
  static HelpText Percent(const char* text, int32_t v) {
    if (v == 100) return Formatted(text, {Tables::Text("TXT_ITEM_HELP_ALL")});
    // This takes two passes because the number's placeholder comes from the percent text: the
    // first pass puts that text into the phrase and the second fills in v.
    const HelpText withPercent = Formatted(text, {Tables::Text("TXT_ITEM_HELP_PERSENT")});
    return Formatted(withPercent.CStr(), {v});
  }
  // "<C9><I%d></C>" of the row's icon in modes 0 and 1 when it has one.
  HelpText ColouredIcon(uint32_t icon) const {
    return mode_ != 3 && icon != 0 ? Formatted("<C9><I%d></C>", {icon}) : HelpText();
  }
  // The merged types' first (or second) texts joined by the link text, after `lead`.
  HelpText Names(bool second, const char* lead = "") const;

  void WriteEntry(uint32_t n);
  void WriteGroup(uint32_t n, uint32_t kind);
  void WritePlain(uint32_t n, const SkillEffectHelpData& row);
  void WriteParts(uint32_t n, const SkillEffectHelpData& row);
  void WriteCompanionNote();

  const Manager& manager_;
  const SkillParam& record_;
  const datatable::ItemHelpTable& help_;
  HelpText& out_;
  uint32_t mode_;
  bool* companion_;
  uint32_t language_;
  // Carried over from entry to entry; see TakePrefix.
  HelpText prefix_;
  // Collects the phrases of connect kind 10, which Write appends after all other notes.
  HelpText deferred_;
  // True when the next piece needs a separator before it. WriteEntry clears it for effects 95 and
  // 96, so it doesn't simply mean that the output has text.
  bool written_ = false;
  bool needsCompanion_ = false;
  bool hasDeferred_ = false;
  // Marks entries already merged into the phrase of an earlier one, so that WriteEntry skips them
  // when its turn comes to them.
  bool consumed_[kEntryCount] = {};
  // Rows of the group being written, in entry order. WriteGroup refills them for each group and
  // always puts the starting entry first, so a group has at least one row.
  const SkillEffectHelpData* merged_[kEntryCount] = {};
  uint32_t mergedCount_ = 0;
};

HelpText EffectWriter::Names(bool second, const char* lead) const {
  HelpText names = lead;
  for (uint32_t i = 0; i < mergedCount_; ++i) {
    if (i > 0) names.Append(Tables::Text("TXT_ITEM_HELP_LINK"));
    names.Append(OrEmpty(second ? merged_[i]->secondText : merged_[i]->firstText));
  }
  return names;
}

// The order of the steps matters: the entries set the flags that the companion and deferred notes
// depend on, so both notes can only follow the loop. Text is appended to whatever the caller
// already has in the output.
void EffectWriter::Write() {
  // From 200 on the stronger stun note applies to every kind, while 180 up to 200 counts for kinds
  // 2 and 4 only. A value of 190 gives the weaker note for kind 2 and none for kind 3.
  if (record_.value128 >= 200.0f) {
    out_.Append(Formatted("<c698>%s</C>", {Tables::Text("TXT_ITEM_HELP_STUN_LL")}).CStr());
    written_ = true;
  } else if (record_.value128 >= 180.0f && (record_.kind == 2 || record_.kind == 4)) {
    out_.Append(Formatted("<c698>%s</C>", {Tables::Text("TXT_ITEM_HELP_STUN_L")}).CStr());
    written_ = true;
  }
  for (uint32_t n = 0; n < kEntryCount; ++n) WriteEntry(n);

  bool hits = false;
  // One entry with an id from 12 to 17 is enough, wherever it stands. The ids are read straight
  // from the record, so entries that wrote no phrase count as well.
  for (const datatable::SkillEffect& effect : record_.effects) hits = hits || InRange(effect.id, 12, 17);
  if (record_.kind == 2 && (record_.letters & kSkillLetterI) != 0 && hits) {
    out_.Append("<c698>");
    if (written_) out_.Append(mode_ == 0 ? " " : Tables::Text("TXT_ITEM_HELP_FORMAT8"));
    out_.Append(Tables::Text("TXT_ITEM_HELP_HITTING"));
    out_.Append("</C>");
    written_ = true;
  }
  // The flag is input as well as output: a caller that passes the same flag for a second record
  // gets the note there, even if that record has no effect asking for it.
  if (needsCompanion_ || *companion_) WriteCompanionNote();
  if (hasDeferred_) {
    if (written_) out_.Append(NoteSeparator());
    out_.Append(deferred_.CStr());
  }
}

// Either hands the note on or writes it. When the record has a companion and isn't of kind 9, only
// the flag is raised, and a later call with the same flag writes the note. Otherwise the note is
// the short name of a first effect: that of the ownerless skill row with this record's id if the
// flag was already set, else that of the record itself.
void EffectWriter::WriteCompanionNote() {
  if (record_.kind != kKindWithTarget && help::FindCompanion(record_) != nullptr) {
    *companion_ = true;
    return;
  }
  // The colour is opened before the separator so that the separator is coloured too. Close ends it
  // under the same condition, any mode but 1, which keeps the tags paired.
  if (mode_ != 1) out_.Append("<c698>");
  if (written_) out_.Append(NoteSeparator());
  const SkillParam* named = *companion_ ? help::FindSkillRow(record_.id, datatable::kNoSkillOwner,
                                                             datatable::kAnySkillKind)
                                        : &record_;
  const SkillEffectHelpData* row = named != nullptr ? help_.FindSkillEffectHelp(named->effects[0].id) : nullptr;
  if (row != nullptr) out_.Append(OrEmpty(row->shortName));
  Close(out_);
}

void EffectWriter::WriteEntry(uint32_t n) {
  const uint32_t t = record_.effects[n].id;
  const SkillEffectHelpData* row = Row(n);
  // Leaving here, before the separator is written, keeps unknown and already merged entries from
  // producing a stray separator.
  if (row == nullptr || consumed_[n]) return;
  // These effects write no phrase of their own and only ask for the companion note. Their
  // neighbours 12 and 15 go on to be written.
  if (t == 13 || t == 14 || t == 16 || t == 17) {
    needsCompanion_ = true;
    return;
  }
  if (n > 0 && written_) {
    if (mode_ == 3) {
      out_.Append("<c698>");
      out_.Append(Tables::Text("TXT_ITEM_HELP_FORMAT8"));
      out_.Append("</C>");
    } else {
      out_.Append(Separator());
    }
  }
  written_ = true;
  if (t == 95 || t == 96) {
    // With a group of kind 10 the phrase goes to the deferred text, so a separator just written
    // still waits for its successor. Clearing the flag prevents a second one: for effects A, 95, B
    // the output gets A, separator, B, and then a separator before the deferred text.
    hasDeferred_ = true;
    written_ = false;
  }
  const datatable::SkillConnectListData* connect = help_.FindSkillConnectList(t);
  // Families 3 and 5 are merged in modes 1 and 3 only. In mode 0 two such entries give two plain
  // phrases, each from its own row.
  if (connect != nullptr && ((connect->kind != 3 && connect->kind != 5) || mode_ == 1 || mode_ == 3)) {
    WriteGroup(n, connect->kind);
  } else {
    WritePlain(n, *row);
  }
}

// Merges the entry with later ones of its family and writes one phrase for them all. The first row
// supplies the prefix and icon, and the value shown is that of entry n. The caller must have
// checked that entry n has a help row.
void EffectWriter::WriteGroup(uint32_t n, uint32_t kind) {
  const datatable::SkillEffect& entry = record_.effects[n];
  consumed_[n] = true;
  mergedCount_ = 0;
  merged_[mergedCount_++] = Row(n);
  // Members need not be adjacent, but a, b and c must all be equal, as the phrase has room for one
  // set of values. If entries 0 and 2 match and 1 differs, 0 and 2 share a phrase and 1 follows
  // with its own.
  for (uint32_t j = n + 1; j < kEntryCount; ++j) {
    const datatable::SkillEffect& other = record_.effects[j];
    const SkillEffectHelpData* row = Row(j);
    const datatable::SkillConnectListData* connect = help_.FindSkillConnectList(other.id);
    if (consumed_[j] || row == nullptr || connect == nullptr || connect->kind != kind || other.a != entry.a ||
        other.b != entry.b || other.c != entry.c) {
      continue;
    }
    consumed_[j] = true;
    merged_[mergedCount_++] = row;
  }
  const SkillEffectHelpData& first = *merged_[0];
  const SkillEffectHelpData& last = *merged_[mergedCount_ - 1];
  const int32_t v = manager_.GetEffectValue(&record_, static_cast<int32_t>(n));
  const int32_t a = entry.a;
  const int32_t c = entry.c;
  switch (kind) {
    case 1: {
      const HelpText names = Names(false);
      TakePrefix(first);
      // The second text has two roles: a plain label printed before the names when the language
      // isn't 0, and a format that takes the value when it is 0. A text fit for one branch doesn't
      // suit the other.
      if (language_ != 0) {
        out_.Append(Formatted("%s%s %s %d%%", {prefix_.CStr(), first.secondText, names.CStr(), v}).CStr());
      } else {
        const HelpText value = Formatted(first.secondText, {v});
        out_.Append(Formatted("%s「%s」%s", {prefix_.CStr(), names.CStr(), value.CStr()}).CStr());
      }
      Close(out_);
      break;
    }
    case 2: {
      const HelpText names = Names(true);
      uint32_t arrow = UpArrow(v);
      // With a negative c the strength is read from a instead, where 10, 20 and 30 stand for the
      // three up arrows. Other amounts give icon number 0.
      if (c < 0) arrow = a == 10 ? 270 : a == 20 ? 271 : a == 30 ? 272 : 0;
      const HelpText arrowTag = IconTag(arrow);
      TakePrefix(first);
      out_.Append(Formatted("%s%s", {prefix_.CStr(), first.firstText}).CStr());
      const int32_t w = record_.effects[0].b;
      // The text of the row gets the same three values in both cases but in a different order, so
      // its placeholders must follow the order of its language.
      if (language_ != 0) {
        Format(out_, out_.CStr(), {names.CStr(), arrowTag.CStr(), w});
      } else {
        Format(out_, out_.CStr(), {w, names.CStr(), arrowTag.CStr()});
      }
      Close(out_);
      break;
    }
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9: {
      const int32_t sub = manager_.GetEffectSubValue(&record_, static_cast<int32_t>(n));
      HelpText lead;
      // Only family 4 shows the second value. It leads the phrase in language 0, ahead of the
      // target word and the names, and ends it after the arrow in the others.
      if (language_ == 0 && kind == 4) lead = Formatted(first.connect4Text, {sub});
      if (WithTarget()) lead.Append(TargetWord());
      const HelpText names = Names(false, lead.CStr());
      uint32_t arrow = 0;
      // Families 3, 4 and 8 point up, and 5, 6 and 9 point down. A c of 0 gives the first-step
      // arrow, and 8 and 9 show that one whatever c holds. For effect 80 in family 3 with c = 2, v
      // is also 2 and the icon is 271.
      if (kind == 3 || kind == 4 || kind == 8) {
        arrow = c != 0 && kind != 8 ? UpArrow(v) : 270;
      } else {
        arrow = c != 0 && kind != 9 ? DownArrow(v) : 267;
      }
      TakePrefix(first);
      const HelpText phrase = Formatted(first.secondText, {names.CStr()});
      out_.Append(Formatted("%s%s", {prefix_.CStr(), phrase.CStr()}).CStr());
      out_.Append(IconTag(arrow).CStr());
      if (language_ != 0 && kind == 4) out_.Append(Formatted(first.connect4Text, {sub}).CStr());
      Close(out_);
      break;
    }
    case 7: {
      HelpText phrase = Names(false);
      phrase.Append(OrEmpty(first.secondText));
      Format(phrase, phrase.CStr(), {v});
      TakePrefix(first);
      out_.Append(Formatted("%s%s", {prefix_.CStr(), phrase.CStr()}).CStr());
      Close(out_);
      break;
    }
    case 10: {
      HelpText icon;
      if (mode_ == 0) icon = Formatted("<I%d>", {first.icon});
      if (mode_ == 1) icon = Formatted("<C9><I%d></C>", {first.icon});
      // A single entry is named by its short name; several are covered by one general text instead
      // of a list of names.
      const char* text = mergedCount_ == 1 ? OrEmpty(first.shortName) : Tables::Text("TXT_ITEM_HELP_DEBUFF_CANCEL");
      TakePrefix(first);
      deferred_.Append(Formatted("%s%s%s", {icon.CStr(), prefix_.CStr(), text}).CStr());
      Close(deferred_);
      break;
    }
    case 11:
    case 12: {
      HelpText phrase = Names(false);
      // The closing text comes from the last merged row, while the prefix comes from the first.
      // With one entry both are the same row.
      phrase.Append(OrEmpty(last.secondText));
      TakePrefix(first);
      out_.Append(Formatted("%s%s", {prefix_.CStr(), phrase.CStr()}).CStr());
      Close(out_);
      break;
    }
    case 13: {
      HelpText phrase;
      // The word order differs by language: value, target, names here, and target, names, value
      // text below. In language 0 the percent step runs over the whole joined phrase, since the
      // placeholder is in the text appended last.
      if (language_ != 0) {
        phrase = ColouredIcon(first.icon);
        phrase.Append(Percent(first.secondText, v).CStr());
        if (WithTarget()) phrase.Append(TargetWord());
        phrase.Append(Names(false).CStr());
      } else {
        HelpText lead = ColouredIcon(first.icon);
        if (WithTarget()) lead.Append(TargetWord());
        phrase = Names(false, lead.CStr());
        phrase.Append(OrEmpty(last.secondText));
        phrase = Percent(phrase.CStr(), v);
      }
      TakePrefix(first);
      out_.Append(Formatted("%s%s", {prefix_.CStr(), phrase.CStr()}).CStr());
      Close(out_);
      break;
    }
    case 15: {
      HelpText phrase = Names(false, WithTarget() ? TargetWord() : "");
      phrase.Append(OrEmpty(last.secondText));
      // Two amounts get a word instead of a number: 50 becomes the half text here and 100 the all
      // text inside Percent. A value of 30 is shown as a percentage.
      phrase = v == 50 ? Formatted(phrase.CStr(), {Tables::Text("TXT_ITEM_HELP_HALF")}) : Percent(phrase.CStr(), v);
      TakePrefix(first);
      out_.Append(Formatted("%s%s", {prefix_.CStr(), phrase.CStr()}).CStr());
      Close(out_);
      break;
    }
    case 16: {
      HelpText phrase = ColouredIcon(first.icon);
      phrase.Append(OrEmpty(first.firstText));
      // Only the first row is used in this family, so merged entries add no names. Its two texts
      // are joined by the second icon, or by the plain joining text in mode 3 and when the row has
      // no such icon.
      if (mode_ == 3 || first.secondIcon == 0) {
        phrase.Append(Tables::Text("TXT_ITEM_HELP_FORMAT8"));
      } else {
        phrase.Append(
            Formatted(language_ != 0 ? "<C9> - <I%d></C>" : " <C9><I%d></C>", {first.secondIcon}).CStr());
      }
      phrase.Append(OrEmpty(first.secondText));
      // Effect 121 is shown as a size word on the 1499 and 4499 scale, so its text needs a
      // placeholder for a word rather than a percentage.
      phrase = first.type == 121 ? Formatted(phrase.CStr(), {SizeWordB(v)}) : Percent(phrase.CStr(), v);
      TakePrefix(first);
      out_.Append(Formatted("%s%s", {prefix_.CStr(), phrase.CStr()}).CStr());
      Close(out_);
      break;
    }
    default:
      break;
  }
}

// Writes one entry by itself. A row without value codes gives its short name, one with codes but
// no parts gives the short name once per code, and one with both goes to WriteParts.
void EffectWriter::WritePlain(uint32_t n, const SkillEffectHelpData& row) {
  const uint32_t t = record_.effects[n].id;
  TakePrefix(row);
  if (WithTarget() && (t == 40 || t == 99)) {
    out_.Append(Formatted("%s%s", {prefix_.CStr(), TargetWord()}).CStr());
    Close(out_);
  }
  if (row.valueKindCount == 0 || row.partCount == 0) {
    HelpText f;
    if (mode_ == 0) {
      // The icon number is padded to three digits only when the row has no value codes: icon 45
      // gives <I045> in that case and <I45> otherwise.
      f = row.icon != 0 ? Formatted(row.valueKindCount == 0 ? "<I%03d>%s%s" : "<I%d>%s%s",
                                    {row.icon, prefix_.CStr(), row.shortName})
                        : Formatted("%s%s", {prefix_.CStr(), row.shortName});
      f.Append("</C>");
    } else if (mode_ == 1) {
      f = row.icon != 0 ? Formatted("<C9><I%03d></C>%s", {row.icon, row.shortName}) : HelpText(OrEmpty(row.shortName));
    } else {
      f = Formatted("%s%s", {prefix_.CStr(), row.shortName});
    }
    if (row.valueKindCount == 0) {
      out_.Append(f.CStr());
      return;
    }
    const datatable::SkillEffect& entry = record_.effects[n];
    const int32_t v = manager_.GetEffectValue(&record_, static_cast<int32_t>(n));
    // A word after the prefix, closed in mode 0 only.
    auto prefixed = [this](const char* word) {
      HelpText text = Formatted("%s%s", {prefix_.CStr(), word});
      if (mode_ == 0) text.Append("</C>");
      return text;
    };
    // Each code appends a whole phrase of its own, so a row with two codes shows its short name
    // twice with different values. Codes without a case append nothing.
    for (uint32_t i = 0; i < row.valueKindCount; ++i) {
      HelpText piece;
      bool hasPiece = true;
      switch (row.valueKinds[i]) {
        case 1:
          piece = Formatted(f.CStr(), {v});
          break;
        case 2:
          piece = Formatted(f.CStr(), {prefixed(IconTag(UpArrow(v)).CStr()).CStr()});
          break;
        case 3:
          piece = Formatted(f.CStr(), {v / 100.0});
          break;
        case 4:
          if (v == 100) {
            piece = Formatted(f.CStr(), {Tables::Text("TXT_ITEM_HELP_ALL")});
          } else {
            Format(f, f.CStr(), {Tables::Text("TXT_ITEM_HELP_PERSENT")});
            piece = Formatted(f.CStr(), {v});
          }
          break;
        case 5: {
          const datatable::AttrTypeHelpData* attr = help_.FindAttrTypeHelp(record_.element);
          // A divisor of 0 would show an infinite value: the piece is left out.
          hasPiece = attr != nullptr && entry.b != 0;
          // The cast keeps the fraction: a value of 30 over a b of 20 shows 1.5, where integer
          // division would give 1.
          if (hasPiece) piece = Formatted(f.CStr(), {attr->name, static_cast<double>(v) / entry.b});
          break;
        }
        case 6:
          piece = Formatted(f.CStr(), {v, manager_.GetEffectSubValue(&record_, static_cast<int32_t>(n))});
          break;
        case 7:
          piece = Formatted(f.CStr(), {v / 100.0, entry.b});
          break;
        case 8:
          piece = Formatted(f.CStr(), {prefixed(StrengthWord(v)).CStr()});
          break;
        case 9:
          // A value of 0 is shown as the first-step arrow here, whereas code 2 passes it through
          // UpArrow and gets icon number 0.
          piece = Formatted(f.CStr(), {prefixed(IconTag(v == 0 ? 270 : UpArrow(v)).CStr()).CStr()});
          break;
        case 10:
          piece = Formatted(f.CStr(), {prefixed("").CStr()});
          break;
        case 11:
          piece = Formatted(f.CStr(), {prefixed(SizeWordA(v)).CStr()});
          break;
        case 12:
          piece = Formatted(f.CStr(), {SizeWordB(v)});
          break;
        case 13:
          piece = Formatted(f.CStr(), {SizeWordC(v)});
          break;
        case 14: {
          const datatable::AttrTypeHelpData* attr =
              v >= 0 ? help_.FindAttrTypeHelp(static_cast<uint32_t>(v)) : nullptr;
          hasPiece = attr != nullptr;
          if (hasPiece) piece = Formatted(f.CStr(), {attr->name});
          break;
        }
        case 15: {
          // Reduces v/100 to lowest terms, numerator first: 40 has the divisor 20 and gives 2 and
          // 5, and 0 gives 0 and 1. The 64-bit type lets the divisor be taken even of the smallest
          // 32-bit value.
          const int64_t g = v == 0 ? 100 : std::gcd(int64_t{v}, int64_t{100});
          piece = Formatted(f.CStr(), {int64_t{v} / g, 100 / g});
          break;
        }
        default:
          hasPiece = false;
          break;
      }
      if (hasPiece) out_.Append(piece.CStr());
    }
    return;
  }
  if (row.partCount > 0) WriteParts(n, row);
}

// The value codes form one list in which a 0 ends each part's share. Codes {1, 0, 4} with a part
// count of 1 give code 1 to the first text and code 4 to the second.
void EffectWriter::WriteParts(uint32_t n, const SkillEffectHelpData& row) {
  const int32_t v = manager_.GetEffectValue(&record_, static_cast<int32_t>(n));
  const char* later = language_ != 0 ? " - " : " ";
  uint32_t begin = 0;
  uint32_t end = 0;
  // The bound is inclusive, so a row has one part more than its count says: part 0 shows the first
  // text and every later one the second text.
  for (int64_t j = 0; j <= row.partCount; ++j) {
    // Part 0 takes the codes up to the first 0; each later part those after the previous 0, or
    // again those of the part before when the list has ended.
    if (j == 0 || end < row.valueKindCount) {
      // Stepping past the 0 may leave an empty range. Codes {1, 0} give part 1 no value, while {1}
      // alone has ended by then and part 1 uses code 1 again.
      begin = j == 0 ? 0 : end + 1;
      end = begin;
      while (end < row.valueKindCount && row.valueKinds[end] != 0) ++end;
    }
    const char* text = OrEmpty(j == 0 ? row.firstText : row.secondText);
    // Only part 1 takes the second icon; parts from 2 on return to the first. Mode 1 ignores this
    // choice and shows the row's first icon on every part.
    const uint32_t partIcon = j == 1 ? row.secondIcon : row.icon;
    HelpText piece = j == 0 ? HelpText() : HelpText(later);
    if (mode_ == 0 && partIcon != 0) {
      piece.Append(Formatted("<I%03d>%s%s</C>", {partIcon, prefix_.CStr(), text}).CStr());
    } else if (mode_ != 1) {
      piece.Append(Formatted("%s%s", {prefix_.CStr(), text}).CStr());
      if (mode_ == 0) piece.Append("</C>");
    } else {
      if (row.icon != 0) piece.Append(Formatted("<C9><I%03d></C>", {row.icon}).CStr());
      piece.Append(text);
    }
    // All codes of a part work on the same piece in turn, each pass using the last result as its
    // format. The codes also differ in meaning from those in WritePlain: 2 is a size word here and
    // an arrow there.
    for (uint32_t i = begin; i < end; ++i) {
      switch (row.valueKinds[i]) {
        case 1:
          Format(piece, piece.CStr(), {v});
          break;
        case 2:
          Format(piece, piece.CStr(), {SizeWordD(v)});
          break;
        case 3:
          Format(piece, piece.CStr(), {v / 100.0});
          break;
        case 4:
          piece = Percent(piece.CStr(), v);
          break;
        default:
          break;
      }
    }
    // A part count from data may be huge: stop once the text takes no more.
    if (!out_.Append(piece.CStr())) break;
  }
}

}  // namespace

// Leaves the output untouched when the record or the help table is missing. Without a companion
// pointer the flag lives in a local, so a note handed on by this record is lost to later calls.
void Manager::BuildEffectText(const SkillParam* record, HelpText& out, uint32_t mode, bool* companion) const {
  const datatable::ItemHelpTable* table = Tables::Help();
  if (record == nullptr || table == nullptr) return;
  bool localCompanion = false;
  EffectWriter(*this, *record, *table, out, mode, companion != nullptr ? companion : &localCompanion).Write();
}

// The effect id decides which of a, b and c is the number to show, sometimes after a conversion.
// Null records, entry numbers outside 0 to 4 and ids without a rule give -1.
int32_t Manager::GetEffectValue(const SkillParam* record, int32_t n) const {
  if (record == nullptr || n < 0 || n >= static_cast<int32_t>(kEntryCount)) return -1;
  const datatable::SkillEffect& entry = record->effects[n];
  const uint32_t t = entry.id;
  // A b of 0 means that the entry sets no amount of its own, and the default of condition 10 is
  // shown instead.
  if (t == 40) return entry.b != 0 ? entry.b : ConditionDefault(10);
  if (t == 43 || InRange(t, 80, 93) || t == 99 || t == 100) return entry.c;
  if (t == 45 || InRange(t, 222, 224) || InRange(t, 1064, 1066)) return entry.b;
  // These store what remains and show the reduction: an a of 70 gives 30. Effect 1076 below stores
  // a total and shows the excess over 100, so 130 gives 30.
  if (t == 1022 || t == 1024) return 100 - entry.a;
  if (InRange(t, 1059, 1063) || t == 1088) return entry.c != 0 ? entry.c : 1;
  if (t == 1076) return entry.a - 100;
  // Inclusive id ranges whose value is a as stored. They leave gaps for the ids handled above, so
  // an id added here that already has a rule there would have no effect.
  static constexpr struct {
    uint16_t first;
    uint16_t last;
  } kValueA[] = {{1, 4},       {9, 9},       {12, 18},     {20, 23},     {26, 26},     {31, 39},
                 {41, 41},     {94, 96},     {110, 118},   {120, 131},   {135, 136},   {140, 140},
                 {150, 155},   {200, 202},   {210, 212},   {221, 221},   {225, 226},   {1001, 1002},
                 {1004, 1021}, {1026, 1030}, {1032, 1039}, {1041, 1042}, {1046, 1058}, {1067, 1075},
                 {1077, 1078}, {1083, 1087}, {1100, 1108}, {1110, 1114}};
  for (const auto& range : kValueA) {
    if (InRange(t, range.first, range.last)) return entry.a;
  }
  return -1;
}

int32_t Manager::GetEffectSubValue(const SkillParam* record, int32_t n) const {
  if (record == nullptr || n < 0 || n >= static_cast<int32_t>(kEntryCount)) return -1;
  const datatable::SkillEffect& entry = record->effects[n];
  const uint32_t t = entry.id;
  if (t == 43 || InRange(t, 80, 93)) {
    // A b of 0 falls back to the default of the condition tied to the effect, with 80 and 92
    // sharing one. Ids 43, 86 to 91 and 93 have none and give 0, not -1.
    if (entry.b != 0) return entry.b;
    switch (t) {
      case 80:
      case 92:
        return ConditionDefault(27);
      case 81:
        return ConditionDefault(28);
      case 82:
        return ConditionDefault(29);
      case 83:
        return ConditionDefault(30);
      case 84:
        return ConditionDefault(31);
      case 85:
        return ConditionDefault(32);
      default:
        return 0;
    }
  }
  if (t == 1046) return entry.a;
  if (t == 1084) return entry.b;
  return -1;
}

}  // namespace tenvo::item
