// Text the user types: TTEView edits text in a view (several lines, wrapped at its width),
// TEditText is the framed dialog field (one line unless made multi-line; Tab moves to the next
// field), TNumberText a field holding a whole number within limits.
//
// Keys: characters insert, Backspace and Delete remove, the arrows, Home and End move the caret
// (with Shift they extend the selection), Ctrl-A selects all, Ctrl-C, Ctrl-X and Ctrl-V copy, cut
// and paste plain text. A click places the caret, a drag selects, a double click selects a word,
// a Shift-click extends. Every change sends event 7 (mEditTextHit) up the handler chain.
// Texts are Mac OS Roman; offsets are byte offsets from 0. A field that takes Greek letters
// (fTakesGreek) keeps each as the byte that shows it in the Symbol font, as stored text keeps it
// (TextUtils.h), and shows it in that font.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"

// Plain text on the system clipboard (the scrap): put as 'TEXT' (Mac OS Roman) and beside it as
// 'utf8' (its Greek letters, the Symbol font's bytes of symbolRuns, as themselves), so other
// programs get it too. Read back from 'utf8' when the clipboard has it (another program's text:
// Greek letters become the Symbol font's bytes, what neither holds is left out), else from 'TEXT'.
std::string GetClipboardText();
void PutClipboardText(const std::string& text);
StoredText GetClipboardStoredText();
void PutClipboardStoredText(const StoredText& text);

class TTEView : public TView, public MReadsViewFields {
 public:
  TTEView();
  void ReadViewFields(const CViewFields& fields) override;

  const std::string& GetText() const { return fText; }
  virtual void SetText(const std::string& text, bool redraw);
  size_t GetSelStart() const { return fSelStart; }
  size_t GetSelEnd() const { return fSelEnd; }
  // Selects [start, end) (clamped to the text; start may be after end).
  void SetSelection(size_t start, size_t end, bool redraw);
  void SelectAll(bool redraw) { SetSelection(0, fText.size(), redraw); }
  std::string GetSelectedText() const { return fText.substr(fSelStart, fSelEnd - fSelStart); }
  // Replaces the selection by the text (filtered and cut to the maximum length, as typing would)
  // and places the caret after it; sends event 7.
  void ReplaceSelection(const std::string& text, TToolboxEvent* event = nullptr);
  // The text with its Greek letters (the Symbol font's bytes, listed in symbolRuns), and setting
  // it so (a field that takes no Greek letters keeps only the bytes).
  StoredText GetStoredText() const;
  void SetStoredText(const StoredText& text, bool redraw);

  int32_t fMaxChars = 32000;
  bool fMultiLine = true;
  bool fEditable = true;
  bool fTakesGreek = false;
  ControlTextStyle fTextStyle;
  // Space between the view's edges and the text.
  VPoint fInset{0, 0};

  // Whether a typed character is taken (the default: any character that is not a control key).
  virtual bool IsValidChar(uint8_t ch) const { return ch >= 0x20 && ch != 0x7F; }

  bool DoKeyEvent(TToolboxEvent* event) override;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  bool DoIdle(IdlePhase phase) override;
  void DoBecomeTarget() override;
  void DoResignTarget() override;
  void DoActivate(bool active) override;
  void SetDrawingEnvironment() override;
  void Draw(const VRect& area) override;
  int16_t GetCursorId(const VPoint& where) const override;
  void SetFrame(const VRect& frame, bool invalidate) override;

  // Layout, in view coordinates: the lines as [start, end) offsets, the offset nearest a point
  // and the caret's point for an offset (top of the line).
  const std::vector<std::pair<size_t, size_t>>& Lines();
  size_t OffsetAt(const VPoint& where);
  VPoint PointOf(size_t offset);
  int32_t LineHeight();
  // Whether the view holds the keyboard in its window.
  bool IsWindowTarget() const;

 protected:
  // The text changed: layout again, show the caret, redraw, send event 7.
  void TextChanged(TToolboxEvent* event);
  // Scrolls a one-line field sideways so that the caret shows.
  void RevealCaret();
  VRect TextRect() const;
  void DrawTextContent();
  void InvalidateLayout() { fLayoutValid = false; }
  size_t WordStart(size_t offset) const;
  size_t WordEnd(size_t offset) const;
  size_t LineOf(size_t offset);
  // Measuring and drawing [from, to) of the text, its Greek letters in the Symbol font, in the
  // port's text style: the width, the positions (count + 1, from 0) and the characters drawn at
  // the pen.
  int32_t WidthOf(size_t from, size_t to) const;
  void PositionsOf(size_t from, size_t to, int32_t* positions) const;
  void DrawRange(size_t from, size_t to) const;
  // The selection replaced by characters, all of them Greek letters (Symbol bytes) or none.
  void ReplaceSelectionWith(const std::string& text, bool greek, TToolboxEvent* event);
  // The clipboard keys: the selection copied, and pasted over (with the Greek letters it had).
  void CopySelection();
  void Paste(TToolboxEvent* event);

  std::string fText;
  std::vector<bool> fGreek;  // per byte of the text: a Greek letter (empty when there is none)
  size_t fSelStart = 0, fSelEnd = 0;
  size_t fAnchor = 0;  // the fixed end while the selection is extended
  int32_t fScrollH = 0;
  bool fCaretOn = true;

 private:
  friend class TTextSelectTracker;
  std::vector<std::pair<size_t, size_t>> fLines;
  bool fLayoutValid = false;
};

// The framed field of dialogs.
class TEditText : public TTEView {
 public:
  TEditText();
  TEditText(TView* superView, const VPoint& location, const VPoint& size, const std::string& text);
  void ReadViewFields(const CViewFields& fields) override;
  bool DoKeyEvent(TToolboxEvent* event) override;  // Tab and Shift-Tab move between fields
  void DoBecomeTarget() override;                  // the whole text is selected
  void Draw(const VRect& area) override;
  // 5 when the text is longer than the maximum, else 0.
  int32_t Validate() override;
  // Shows the message for the code (alert 130 with item `code` of 'STR#' 130), then selects the
  // whole text and takes the keyboard.
  void ReportValidationError(int32_t code) override;
};

// Validation codes of the framework's fields.
enum : int32_t {
  kValueTooSmall = 2,
  kValueTooLarge = 3,
  kNonNumericCharacters = 4,
  kTooManyCharacters = 5,
  kEmptyField = 6,
  kNotAWholeNumber = 7,
};
// The framework's message strings ('STR#' 130, item = code) and the alert that shows them.
constexpr ResID kFrameworkMessagesID = 130;
constexpr ResID kValidationAlertID = 130;

class TNumberText : public TEditText {
 public:
  TNumberText();
  void ReadViewFields(const CViewFields& fields) override;
  int32_t GetMinimum() const { return fMinimum; }
  int32_t GetMaximum() const { return fMaximum; }
  void SetMinimum(int32_t v) { fMinimum = v; }
  void SetMaximum(int32_t v) { fMaximum = v; }
  // The text read as a whole number (0 when it is not one; the int32 bounds when it overflows).
  virtual int32_t GetValue() const;
  virtual void SetValue(int32_t value, bool redraw);
  // Empty is accepted (0); a sign and digits within minimum .. maximum give 0, below 2, above 3;
  // anything else 4.
  int32_t Validate() override;
  // 2 and 3 put the limit in the field; then the text is selected.
  void ReportValidationError(int32_t code) override;

 protected:
  int32_t fMinimum = INT32_MIN;
  int32_t fMaximum = INT32_MAX;
};

// Moves the keyboard to the next (or previous) Tab stop of the window (fields, lists and the
// controls worked from the keyboard: TView::IsTabStop), in the order of the view tree, wrapping
// around; answers whether the target moved.
bool SelectNextTarget(TWindow* window, TView* from, bool backwards);
// Gives the keyboard to the first field or list of the window; without one, to the Tab stop
// named `preferred` (a dialog's default button), else to the first Tab stop. False when the
// window has none.
bool SelectFirstTarget(TWindow* window, IDType preferred);
