// Dialog text fields that refuse an empty entry and check what is typed when the dialog is
// confirmed: TNeedsCharsEditText (any text of at least one character), TNeedsCharsNumberText (a
// whole number within its range) and TNeedsCharsFloatText (a decimal number within its range,
// shown and read through a numeric format). Each obeys the dependent controls' notifications
// (change 31 enables it, 32 disables it and takes the keyboard from it) and relays every change it
// is told to its own dependents.
//
// Validation codes: 2 below the minimum, 3 above the maximum, 4 not a number, 6 empty, 7 a number
// with a fractional part where a whole number is needed. A refused entry is reported by the field
// itself: alert 1002 shows one text of string list 1008, and the field takes the keyboard with
// the limit put in place and selected, its unreadable text kept, or, empty, left empty. Every
// message about a number names the field by the label the user reads beside it ("This field"
// when it has none), so that a panel of several fields says which one is meant, and gives the
// range the field takes, such as: "K-tuple size" takes a whole number from 1 to 2. The largest, 2,
// has been put in its place.
#pragma once

#include "platform/framework/EditText.h"
#include "ui/NumericFormat.h"

constexpr ResID kFieldMessageAlert = 1002;
constexpr ResID kFieldMessagesList = 1008;
constexpr ChangeID_AC kEnableDependents = 31;
constexpr ChangeID_AC kDisableDependents = 32;

// Makes the view give up the keyboard when it is its window's target.
void GiveUpKeyboardTarget(TView& view);
// Alert 1002 with the text as ^0 (the other parameters empty).
void ShowFieldMessage(const Str255& text);

// The label the user reads for a field: the text of the static text or the title of the check box
// or radio button just left of it on its row, else of the static text right above it, without a
// closing colon; empty when there is none.
Str255 FieldLabel(const TView& field);

// What an empty field needs: any text, a whole number or a decimal number.
enum class FieldEntry { kText, kWholeNumber, kDecimalNumber };
// The message of an empty field: it stays empty and takes the keyboard, and alert 1002 says that
// it cannot be left empty, naming it by its label when it has one and, for a number field
// (TNumberText or TNeedsCharsFloatText), giving its range.
void ReportEmptyField(TEditText& field, FieldEntry entry);
// The report of a whole number field's refusal (codes 2, 3, 4, 6 and 7, as above), for every kind
// of number field; other codes get the framework's report.
void ReportRefusedWholeNumber(TNumberText& field, int32_t code);

class TNeedsCharsEditText : public TEditText {
 public:
  TNeedsCharsEditText();
  TEventHandler* Clone() override { return new TNeedsCharsEditText(*this); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  int32_t Validate() override;
  void ReportValidationError(int32_t code) override;
};

class TNeedsCharsNumberText : public TNumberText {
 public:
  TNeedsCharsNumberText();
  TEventHandler* Clone() override { return new TNeedsCharsNumberText(*this); }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  int32_t Validate() override;
  void ReportValidationError(int32_t code) override;
};

class TNeedsCharsFloatText : public TEditText {
 public:
  TNeedsCharsFloatText();
  TEventHandler* Clone() override { return new TNeedsCharsFloatText(*this); }
  void ReadViewFields(const CViewFields& fields) override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  int32_t Validate() override;
  void ReportValidationError(int32_t code) override;

  // Stores the format; the text shown changes only when the value is set again.
  void SetNumericFormat(const NumericFormat& format, bool redraw);
  const NumericFormat& GetNumericFormat() const { return fFormat; }
  // The text read under the format; 0 when empty or unreadable.
  double GetFloatValue() const;
  // Clamped to minimum .. maximum, formatted, shown.
  void SetFloatValue(double value, bool redraw);

  double fMinimum = 0;
  double fMaximum = 0;

 private:
  NumericFormat fFormat{kFixedNumbers, 0, 2};
};

// Registers, in this order, TNeedsCharsEditText, TNeedsCharsNumberText, TNeedsCharsFloatText,
// TClusterCheckBox, TPictRadio, TCheckBoxCluster and TPrimaryWindow by name.
void RegisterDialogControlClasses();

// Reads a whole number the way the standard decimal conversion does, for the number field's
// check: answers 4 without a numeric prefix or when reading stops before the end, 7 when the whole
// text is a number written with a fractional part, else 4 (signs, exponents and other forms).
int32_t ClassifyNonDigitNumber(const Str255& text);
