#include "ui/RequiredTextFields.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/core/Object.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "ui/PrimaryWindow.h"
#include "ui/SwitchableClusters.h"

namespace {

// Items of string list 1008. In the messages about a number, ^0 is the field as they name it
// (item kNamedField around its label, or kUnnamedField), ^1 the range it takes (one of the range
// items, or nothing when it takes any int32) and ^2 the limit put in its place.
enum : int16_t {
  kWholeBelowMinimumText = 1,
  kWholeAboveMaximumText = 2,
  kWholeUnreadableText = 3,
  kEmptyEditText = 4,
  kWholeFractionText = 5,
  kWholeOutOfRangeText = 6,
  kEmptyNamedEditText = 8,
  kEmptyWholeText = 9,
  kEmptyDecimalText = 10,
  kDecimalBelowMinimumText = 11,
  kDecimalAboveMaximumText = 12,
  kDecimalUnreadableText = 13,
  kNamedField = 14,
  kUnnamedField = 15,
  kRangeFromTo = 16,
  kRangeAtLeast = 17,
  kRangeAtMost = 18,
};

bool AllDigits(const Str255& text) {
  for (unsigned char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Puts the text back, the caret just after the first character that cannot be read (at the start
// when every character can).
void MarkUnreadable(TTEView& field, const NumericFormat& format) {
  double value = 0;
  const Str255 text = field.GetText();
  const int8_t stopped = ParseNumberWithFormat(format, text, value);
  const size_t caret = stopped >= 0 && stopped != 1 ? size_t(stopped) + 1 : 0;
  field.SetText(text, true);
  field.BecomeTarget();
  field.SetSelection(std::min(caret, text.size()), text.size(), true);
}

// The limit put in place, selected, with the keyboard.
void ReplaceAndSelect(TTEView& field, const Str255& text) {
  field.SetText(text, true);
  field.BecomeTarget();
  field.SelectAll(true);
}

// An empty field stays empty and takes the keyboard, so that what is typed next fills it: text
// put in its place ("???") was no value, was read by whoever took the field afterwards and, typed
// after, gave a number that could not be read.
void KeepEmptyWithTheKeyboard(TTEView& field) {
  field.SetText({}, true);
  field.BecomeTarget();
}

}  // namespace

void ShowFieldMessage(const Str255& text) {
  ParamText(text, {}, {}, {});
  Alert(kFieldMessageAlert);
}

namespace {

// The words a view shows as a label: a static text's text, a check box's or radio button's title.
Str255 LabelText(const TView& view) {
  if (const auto* text = dynamic_cast<const TStaticText*>(&view)) return text->GetText();
  if (dynamic_cast<const TCheckBox*>(&view) != nullptr || dynamic_cast<const TRadio*>(&view) != nullptr)
    return static_cast<const TControl&>(view).GetTitle();
  return {};
}

bool Overlap(VCoordinate a0, VCoordinate a1, VCoordinate b0, VCoordinate b1) { return a0 < b1 && b0 < a1; }

}  // namespace

Str255 FieldLabel(const TView& field) {
  const TView* super = field.GetSuperView();
  if (super == nullptr) return {};
  const VRect f = field.GetFrame();
  const TView* left = nullptr;
  const TView* above = nullptr;
  for (const TView* v : super->GetSubViews()) {
    if (v == &field || LabelText(*v).empty()) continue;
    const VRect r = v->GetFrame();
    // A label's frame may reach a little under its field: it stands left of the field when most
    // of it does.
    if (r.left < f.left && (r.left + r.right) / 2 <= f.left && Overlap(r.top, r.bottom, f.top, f.bottom)) {
      if (left == nullptr || r.right > left->GetFrame().right) left = v;
    } else if (r.bottom <= f.top && Overlap(r.left, r.right, f.left, f.right)) {
      if (above == nullptr || r.bottom > above->GetFrame().bottom) above = v;
    }
  }
  const TView* label = left != nullptr ? left : above;
  if (label == nullptr) return {};
  Str255 text = LabelText(*label);
  while (!text.empty() && (text.back() == ':' || text.back() == ' ')) text.pop_back();
  return text;
}

namespace {

Str255 Item(int16_t item, const std::string& p0 = {}, const std::string& p1 = {}, const std::string& p2 = {}) {
  const std::string params[4] = {p0, p1, p2, {}};
  return SubstituteParams(GetIndString(kFieldMessagesList, item), params);
}

// The field as the messages name it: its label in quotes, or "This field" when it has none.
Str255 FieldSubject(const TView& field) {
  const Str255 label = FieldLabel(field);
  return label.empty() ? Item(kUnnamedField) : Item(kNamedField, label);
}

// The range a field takes, as the messages give it after "takes a number": both limits, the one
// it has, or nothing when it has neither (the smallest and largest int32 stand for no limit).
Str255 RangeWords(const Str255& low, const Str255& high, bool hasLow, bool hasHigh) {
  if (hasLow && hasHigh) return Item(kRangeFromTo, low, high);
  if (hasLow) return Item(kRangeAtLeast, low);
  if (hasHigh) return Item(kRangeAtMost, high);
  return {};
}

Str255 WholeRange(const TNumberText& field) {
  const int32_t low = field.GetMinimum(), high = field.GetMaximum();
  return RangeWords(NumToString(low), NumToString(high), low != INT32_MIN, high != INT32_MAX);
}

Str255 DecimalRange(const TNeedsCharsFloatText& field) {
  Str255 low, high;
  FormatNumberToString(field.GetNumericFormat(), field.fMinimum, low);
  FormatNumberToString(field.GetNumericFormat(), field.fMaximum, high);
  return RangeWords(low, high, true, true);
}

void ShowAboutField(const TView& field, int16_t item, const Str255& range, const Str255& limit = {}) {
  ShowFieldMessage(Item(item, FieldSubject(field), range, limit));
}

// A text of a sign and digits alone, read into value (saturated); false for any other text.
bool ReadSignedWhole(const Str255& text, int64_t& value) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  if (i == text.size()) return false;
  value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(1) << 40);
  }
  if (negative) value = -value;
  return true;
}

}  // namespace

void ReportEmptyField(TEditText& field, FieldEntry entry) {
  KeepEmptyWithTheKeyboard(field);
  switch (entry) {
    case FieldEntry::kText: {
      const Str255 label = FieldLabel(field);
      return ShowFieldMessage(label.empty() ? Item(kEmptyEditText) : Item(kEmptyNamedEditText, label));
    }
    case FieldEntry::kWholeNumber: {
      const auto* number = dynamic_cast<const TNumberText*>(&field);
      return ShowAboutField(field, kEmptyWholeText, number != nullptr ? WholeRange(*number) : Str255());
    }
    case FieldEntry::kDecimalNumber: {
      const auto* decimal = dynamic_cast<const TNeedsCharsFloatText*>(&field);
      return ShowAboutField(field, kEmptyDecimalText, decimal != nullptr ? DecimalRange(*decimal) : Str255());
    }
  }
}

void ReportRefusedWholeNumber(TNumberText& field, int32_t code) {
  const Str255 range = WholeRange(field);
  switch (code) {
    case kValueTooSmall:
    case kValueTooLarge: {
      const Str255 limit = NumToString(code == kValueTooSmall ? field.GetMinimum() : field.GetMaximum());
      ReplaceAndSelect(field, limit);
      return ShowAboutField(field, code == kValueTooSmall ? kWholeBelowMinimumText : kWholeAboveMaximumText, range, limit);
    }
    case kNonNumericCharacters:
    case kNotAWholeNumber: {
      // A signed number outside the range (-1 where the least is 0) is refused for its size,
      // whatever the reading made of its sign.
      int64_t value = 0;
      const bool outside = code == kNonNumericCharacters && ReadSignedWhole(field.GetText(), value) &&
                           (value < field.GetMinimum() || value > field.GetMaximum());
      MarkUnreadable(field, kDefaultNumericFormat);
      return ShowAboutField(field,
                            outside                          ? kWholeOutOfRangeText
                            : code == kNonNumericCharacters ? kWholeUnreadableText
                                                            : kWholeFractionText,
                            range);
    }
    case kEmptyField:
      return ReportEmptyField(field, FieldEntry::kWholeNumber);
    default:
      field.TNumberText::ReportValidationError(code);
  }
}

void GiveUpKeyboardTarget(TView& view) {
  TWindow* window = view.GetWindow();
  if (window != nullptr && window->GetTarget() == &view) view.ResignTarget();
}

namespace {

// The common part of the three fields' DoUpdate.
template <class Field>
void UpdateField(Field& field, ChangeID_AC change, void* changeData) {
  if (change == kEnableDependents) {
    field.SetEnabled(true, true);
  } else if (change == kDisableDependents) {
    GiveUpKeyboardTarget(field);
    field.SetEnabled(false, true);
  }
  field.Changed(change, changeData);
}

}  // namespace

int32_t ClassifyNonDigitNumber(const Str255& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // INF and NAN are numbers to the decimal conversion; neither is a whole number here.
  auto word = [&](const char* w) {
    size_t n = 0;
    while (w[n] != 0 && i + n < text.size() && std::toupper(uint8_t(text[i + n])) == w[n]) ++n;
    return w[n] == 0 ? n : 0;
  };
  if (size_t n = word("INF"); n != 0) return kNonNumericCharacters;
  if (size_t n = word("NAN"); n != 0) return kNonNumericCharacters;
  size_t digits = 0, fraction = 0;
  while (i < text.size() && std::isdigit(uint8_t(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(uint8_t(text[i]))) ++i, ++fraction;
  }
  if (digits + fraction == 0) return kNonNumericCharacters;
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    if (j < text.size() && std::isdigit(uint8_t(text[j]))) {
      while (j < text.size() && std::isdigit(uint8_t(text[j]))) {
        if (exponent < 100000) exponent = exponent * 10 + (text[j] - '0');
        ++j;
      }
      if (negative) exponent = -exponent;
      i = j;
    }
  }
  if (i != text.size()) return kNonNumericCharacters;
  return exponent - long(fraction) < 0 ? kNotAWholeNumber : kNonNumericCharacters;
}

// ---- TNeedsCharsEditText ----

TNeedsCharsEditText::TNeedsCharsEditText() {
  fMaxChars = 255;
  fMultiLine = false;
}

void TNeedsCharsEditText::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  UpdateField(*this, change, changeData);
}

int32_t TNeedsCharsEditText::Validate() { return fText.empty() ? kEmptyField : TEditText::Validate(); }

void TNeedsCharsEditText::ReportValidationError(int32_t code) {
  if (code != kEmptyField) return TEditText::ReportValidationError(code);
  ReportEmptyField(*this, FieldEntry::kText);
}

// ---- TNeedsCharsNumberText ----

TNeedsCharsNumberText::TNeedsCharsNumberText() {
  fMaxChars = 255;
  fMultiLine = false;
  fMinimum = 0;
  fMaximum = 0;
}

void TNeedsCharsNumberText::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  UpdateField(*this, change, changeData);
}

int32_t TNeedsCharsNumberText::Validate() {
  if (fText.empty()) return kEmptyField;
  if (AllDigits(fText)) {
    const int32_t code = TNumberText::Validate();
    if (code != kNonNumericCharacters) return code;
  }
  return ClassifyNonDigitNumber(fText);
}

void TNeedsCharsNumberText::ReportValidationError(int32_t code) {
  ReportRefusedWholeNumber(*this, code);
}

// ---- TNeedsCharsFloatText ----

TNeedsCharsFloatText::TNeedsCharsFloatText() {
  fMaxChars = 255;
  fMultiLine = false;
}

void TNeedsCharsFloatText::ReadViewFields(const CViewFields& fields) {
  TEditText::ReadViewFields(fields);
  // Layouts may give the range and the digits of a fixed format in thousandths and digits.
  if (fields.Has(kFieldMinimum)) fMinimum = fields.GetInt(kFieldMinimum) / 1000.0;
  if (fields.Has(kFieldMaximum)) fMaximum = fields.GetInt(kFieldMaximum) / 1000.0;
  if (fields.Has('digs')) fFormat.digits = int16_t(fields.GetInt('digs'));
}

void TNeedsCharsFloatText::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  (void)changedObject;
  UpdateField(*this, change, changeData);
}

int32_t TNeedsCharsFloatText::Validate() {
  if (fText.empty()) return kEmptyField;
  double value = 0;
  if (ParseNumberWithFormat(fFormat, fText, value) != -1) return kNonNumericCharacters;
  if (value < fMinimum) return kValueTooSmall;
  if (value > fMaximum) return kValueTooLarge;
  return TEditText::Validate();
}

void TNeedsCharsFloatText::ReportValidationError(int32_t code) {
  switch (code) {
    case kValueTooSmall:
    case kValueTooLarge: {
      Str255 limit;
      FormatNumberToString(fFormat, code == kValueTooSmall ? fMinimum : fMaximum, limit);
      ReplaceAndSelect(*this, limit);
      return ShowAboutField(*this, code == kValueTooSmall ? kDecimalBelowMinimumText : kDecimalAboveMaximumText,
                            DecimalRange(*this), limit);
    }
    case kNonNumericCharacters:
      MarkUnreadable(*this, fFormat);
      return ShowAboutField(*this, kDecimalUnreadableText, DecimalRange(*this));
    case kEmptyField:
      return ReportEmptyField(*this, FieldEntry::kDecimalNumber);
    default:
      TEditText::ReportValidationError(code);
  }
}

void TNeedsCharsFloatText::SetNumericFormat(const NumericFormat& format, bool redraw) {
  (void)redraw;
  fFormat = format;
}

double TNeedsCharsFloatText::GetFloatValue() const {
  double value = 0;
  if (fText.empty()) return 0;
  const int8_t result = ParseNumberWithFormat(fFormat, fText, value);
  return result == -1 || result == 1 ? value : 0;
}

void TNeedsCharsFloatText::SetFloatValue(double value, bool redraw) {
  if (value < fMinimum)
    value = fMinimum;
  else if (value > fMaximum)
    value = fMaximum;
  Str255 text;
  FormatNumberToString(fFormat, value, text);
  SetText(text, redraw);
}

void RegisterDialogControlClasses() {
  RegisterClass<TNeedsCharsEditText>("TNeedsCharsEditText");
  RegisterClass<TNeedsCharsNumberText>("TNeedsCharsNumberText");
  RegisterClass<TNeedsCharsFloatText>("TNeedsCharsFloatText");
  RegisterClass<TClusterCheckBox>("TClusterCheckBox");
  RegisterClass<TPictRadio>("TPictRadio");
  RegisterClass<TCheckBoxCluster>("TCheckBoxCluster");
  RegisterPrimaryWindowClasses();
}
