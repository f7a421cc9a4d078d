/*
 * Provides the editing view, the framed one-line field and number field built on it, and keyboard
 * movement between fields. Typing, pasting and deleting pass through ReplaceSelectionWith, which
 * filters and limits the text and keeps the Greek flags in step with it; TextChanged then lays
 * out, redraws and reports. Line breaks are cached, so a change of text or frame must invalidate
 * them. Measuring and drawing split the text at the same Greek stretches, so caret, selection and
 * letters line up. The selection is an ordered pair plus an anchor, the end that stays while the
 * other moves.
 */
#include "platform/framework/EditText.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "platform/core/TextUtils.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Window.h"
#include "platform/framework/WindowSystem.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

void Beep() {
  if (MWindowSystem* ws = GetWindowSystem()) ws->Beep();
}

bool IsWordChar(uint8_t c) { return MacRomanIsLetter(c) || MacRomanIsDigit(c) || c == '_'; }

// Where Ctrl with the right and left arrows takes the caret: the start of the next word, of this
// word or of the one before.
size_t NextWordStart(const std::string& text, size_t offset) {
  while (offset < text.size() && IsWordChar(uint8_t(text[offset]))) ++offset;
  while (offset < text.size() && !IsWordChar(uint8_t(text[offset]))) ++offset;
  // In "ab  cd" offset 1 goes to 2, past the word, and then to 4, past the gap. With no further
  // word the result is the text's length.
  return offset;
}

size_t PreviousWordStart(const std::string& text, size_t offset) {
  while (offset > 0 && !IsWordChar(uint8_t(text[offset - 1]))) --offset;
  while (offset > 0 && IsWordChar(uint8_t(text[offset - 1]))) --offset;
  // In "ab  cd" offset 4 goes back over the gap to 2 and then over the word to 0.
  return offset;
}

// Sets the port's text style for measuring outside drawing.
class CMeasuring {
 public:
  // Widths and font metrics depend on the port's current font, so outside drawing a caller keeps
  // one of these alive for as long as it measures.
  explicit CMeasuring(const ControlTextStyle& style) : fSaver(GetDefaultPort()) { style.Apply(); }

 private:
  CPortSaver fSaver;
};

// The Symbol font in the current port while it lives (for the Greek letters of a field).
class CGreekFont {
 public:
  CGreekFont() {
    GrafPtr port = nullptr;
    GetPort(&port);
    // Only the font is exchanged; size and face stay as the field's style set them.
    fSaved = GetPortTextFont(port);
    TextFont(kFontIDSymbol);
  }
  ~CGreekFont() { TextFont(fSaved); }
  // A copy would put the saved font back a second time, perhaps in the middle of other drawing.
  CGreekFont(const CGreekFont&) = delete;
  CGreekFont& operator=(const CGreekFont&) = delete;

 private:
  int16_t fSaved = 0;
};

// Calls piece(start, end, greek) for each stretch of [from, to) whose characters are all Greek
// letters or all not.
template <typename Piece>
void ForEachStretch(const std::vector<bool>& greek, size_t from, size_t to, Piece piece) {
  while (from < to) {
    // The flags may be shorter than the text, or empty when it has no Greek; places past their end
    // count as not Greek. Flags no, yes, yes over [0, 5) give the stretches 0 to 1, 1 to 3 (Greek)
    // and 3 to 5.
    const bool kind = from < greek.size() && greek[from];
    size_t end = from + 1;
    while (end < to && (end < greek.size() && greek[end]) == kind) ++end;
    piece(from, end, kind);
    from = end;
  }
}

}  // namespace

std::string GetClipboardText() {
  std::string text;
  if (GetScrapFlavorData(kScrapFlavorTypeText, text) != noErr) text.clear();
  return text;
}

void PutClipboardText(const std::string& text) {
  StoredText plain;
  plain.text = text;
  PutClipboardStoredText(plain);
}

StoredText GetClipboardStoredText() {
  std::string utf8;
  // Unicode is preferred because it can tell Greek letters from others; the plain flavour is read
  // only when this one cannot be had.
  if (GetScrapFlavorData(kScrapFlavorTypeUnicodeText, utf8) == noErr) return UTF8ToStoredText(utf8);
  StoredText plain;
  plain.text = GetClipboardText();
  return plain;
}

void PutClipboardStoredText(const StoredText& text) {
  ClearCurrentScrap();
  PutScrapFlavor(kScrapFlavorTypeText, 0, text.text);
  // The plain flavour above holds Greek letters only as their bytes, with nothing to mark them;
  // this one writes them using the runs.
  PutScrapFlavor(kScrapFlavorTypeUnicodeText, 0, StoredTextToUTF8(text.text, text.symbolRuns));
}

// ---- Selection tracking ----

class TTextSelectTracker : public TTracker {
 public:
  TTextSelectTracker(TTEView* view, const VPoint& where)
      : TTracker(0, view, false, false, nullptr, view, nullptr, where), fView(view) {
    // The mouse may leave the view while selecting; OffsetAt brings such points back to the
    // nearest line.
    fConstrainToView = false;
  }
  TTracker* TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool moved) override {
    if (phase == trackMove && moved) {
      size_t at = fView->OffsetAt(next);
      // The anchor goes in as the start, which SetSelection keeps as the anchor before it orders
      // the pair. With the anchor at 5 and the mouse at 2, the selection is 2 to 5 and the anchor
      // is still 5.
      fView->SetSelection(fView->fAnchor, at, true);
      fView->fAnchor = std::min(fView->fAnchor, fView->fText.size());
      if (TWindow* w = fView->GetWindow()) w->UpdateNow();
    }
    return phase == trackRelease ? nullptr : this;
  }

 private:
  TTEView* fView;
};

// ---- TTEView ----

TTEView::TTEView() { fWantsTarget = true; }

void TTEView::ReadViewFields(const CViewFields& fields) {
  fTextStyle.Read(fields);
  fMaxChars = std::max(0, fields.GetInt(kFieldMaxChars, fMaxChars));
  fMultiLine = fields.GetInt(kFieldMultiLine, fMultiLine ? 1 : 0) != 0;
  fText = fields.GetText(kFieldText, fText);
  // The flags belong to the text that was just replaced.
  fGreek.clear();
  if (int32_t(fText.size()) > fMaxChars) fText.resize(size_t(fMaxChars));
  fSelStart = fSelEnd = fAnchor = fText.size();
  InvalidateLayout();
}

// Sets the text as it is: unlike an edit, it applies no character filter or length limit and sends
// no mEditTextHit.
void TTEView::SetText(const std::string& text, bool redraw) {
  fText = text;
  fGreek.clear();
  fSelStart = fSelEnd = fAnchor = fText.size();
  fScrollH = 0;
  InvalidateLayout();
  if (redraw) ForceRedraw();
}

// The start may lie after the end: it becomes the anchor, and the caret is at the other end. Both
// are cut to the text's length.
void TTEView::SetSelection(size_t start, size_t end, bool redraw) {
  start = std::min(start, fText.size());
  end = std::min(end, fText.size());
  fAnchor = start;
  fSelStart = std::min(start, end);
  fSelEnd = std::max(start, end);
  // Restarts the blink with the caret showing, so it can be seen right after it moves.
  fCaretOn = true;
  RevealCaret();
  if (redraw) ForceRedraw();
}

void TTEView::ReplaceSelection(const std::string& text, TToolboxEvent* event) {
  ReplaceSelectionWith(text, false, event);
}

void TTEView::ReplaceSelectionWith(const std::string& text, bool greek, TToolboxEvent* event) {
  std::string in;
  for (char c : text) {
    uint8_t u = uint8_t(c);
    // Greek bytes are codes in the Symbol font, so the filter for ordinary characters does not
    // apply to them.
    if (greek) in.push_back(c);
    else if ((u == '\r' || u == '\n') && fMultiLine) in.push_back('\r');
    else if (u == '\t' || u == '\r' || u == '\n') in.push_back(' ');
    else if (IsValidChar(u)) in.push_back(c);
  }
  // The selected characters make room: with a limit of 10 and 8 characters of which 3 are
  // selected, 5 may go in. Signed 64-bit arithmetic gives 0 when the text is already over the
  // limit, where unsigned subtraction would wrap to a huge number.
  size_t room = size_t(std::max<int64_t>(0, int64_t(fMaxChars) - int64_t(fText.size() - (fSelEnd - fSelStart))));
  if (in.size() > room) {
    in.resize(room);
    Beep();
  }
  // The flags stay empty until the first Greek letter goes in. They are then filled up to the old
  // text's length and edited at the same place as the text, which must happen before the text and
  // the selection change below.
  if (greek || !fGreek.empty()) {
    fGreek.resize(fText.size(), false);
    fGreek.erase(fGreek.begin() + std::ptrdiff_t(fSelStart), fGreek.begin() + std::ptrdiff_t(fSelEnd));
    fGreek.insert(fGreek.begin() + std::ptrdiff_t(fSelStart), in.size(), greek);
  }
  fText.replace(fSelStart, fSelEnd - fSelStart, in);
  fSelStart = fSelEnd = fAnchor = fSelStart + in.size();
  TextChanged(event);
}

StoredText TTEView::GetStoredText() const {
  StoredText stored;
  stored.text = fText;
  ForEachStretch(fGreek, 0, fText.size(), [&](size_t from, size_t to, bool greek) {
    if (greek) stored.symbolRuns.push_back(TextRun{int32_t(from), int32_t(to)});
  });
  return stored;
}

void TTEView::SetStoredText(const StoredText& text, bool redraw) {
  SetText(text.text, redraw);
  // Where Greek is not taken, the bytes stay in the text as ordinary characters.
  if (!fTakesGreek || text.symbolRuns.empty()) return;
  fGreek.assign(fText.size(), false);
  for (const TextRun& run : text.symbolRuns)
    for (int32_t i = std::max(run.start, 0); i < std::min(run.end, int32_t(fText.size())); ++i) fGreek[size_t(i)] = true;
}

// Relies on the field's style being set in the current port, by CMeasuring or by the drawing
// environment.
int32_t TTEView::WidthOf(size_t from, size_t to) const {
  int32_t width = 0;
  ForEachStretch(fGreek, from, to, [&](size_t start, size_t end, bool greek) {
    // Holds the Symbol font for this stretch only; leaving the scope restores the field's font for
    // the next one.
    std::optional<CGreekFont> font;
    if (greek) font.emplace();
    width += TextWidth(fText.data(), int16_t(start), int16_t(std::min<size_t>(end - start, 32767)));
  });
  return width;
}

// The array needs one entry more than there are characters: entry i is the distance from the start
// of the range to the left of character i, and the last entry is the full width.
void TTEView::PositionsOf(size_t from, size_t to, int32_t* positions) const {
  positions[0] = 0;
  ForEachStretch(fGreek, from, to, [&](size_t start, size_t end, bool greek) {
    std::optional<CGreekFont> font;
    if (greek) font.emplace();
    int32_t* at = positions + (start - from);
    // Each stretch is measured from 0 and then shifted by where the one before it ended. It is
    // read first because TextPositions overwrites this entry. With a base of 20, the positions 0,
    // 7, 15 become 20, 27, 35.
    const int32_t base = *at;
    TextPositions(fText.data() + start, int16_t(std::min<size_t>(end - start, 32767)), at);
    for (size_t i = 0; i <= end - start; ++i) at[i] += base;
  });
}

// Draws from the pen's place. DrawText leaves the pen after the last character, so the stretches
// join up after a single MoveTo by the caller.
void TTEView::DrawRange(size_t from, size_t to) const {
  ForEachStretch(fGreek, from, to, [&](size_t start, size_t end, bool greek) {
    std::optional<CGreekFont> font;
    if (greek) font.emplace();
    DrawText(fText.data(), int16_t(start), int16_t(std::min<size_t>(end - start, 32767)));
  });
}

// The old layout is dropped first, because finding the caret in a multi-line view needs the new
// lines. The event goes last, so a handler sees the text and selection as they finally are.
void TTEView::TextChanged(TToolboxEvent* event) {
  InvalidateLayout();
  fCaretOn = true;
  RevealCaret();
  ForceRedraw();
  DispatchEvent(mEditTextHit, this, event);
}

bool TTEView::IsWindowTarget() const {
  TWindow* w = GetWindow();
  return w != nullptr && w->GetTarget() == this;
}

VRect TTEView::TextRect() const {
  // A view smaller than its insets gets an empty rectangle, not an inverted one: with an inset of
  // 4 and a width of 6, left and right are both 4.
  return VRect{fInset.v, fInset.h, std::max(fInset.v, fSize.v - fInset.v), std::max(fInset.h, fSize.h - fInset.h)};
}

int32_t TTEView::LineHeight() {
  CMeasuring m(fTextStyle);
  FontInfo fi;
  GetFontInfo(&fi);
  return fi.ascent + fi.descent + fi.leading;
}

// Answers the lines as half-open pairs of offsets, computed on first use after a change. There is
// at least one line even for empty text, and other methods rely on that when they index the last
// line. The reference is to the cache, so a new layout changes what it shows.
const std::vector<std::pair<size_t, size_t>>& TTEView::Lines() {
  if (!fLayoutValid) {
    if (fMultiLine) {
      CMeasuring m(fTextStyle);
      VRect tr = TextRect();
      fLines = WrapTextLines(fText, std::max(1, tr.Width()));
    } else {
      fLines.assign(1, {0, fText.size()});
    }
    if (fLines.empty()) fLines.assign(1, {0, 0});
    fLayoutValid = true;
  }
  return fLines;
}

size_t TTEView::LineOf(size_t offset) {
  const auto& lines = Lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    bool last = i + 1 == lines.size();
    // An offset at a wrap point belongs to the next line.
    if (offset < lines[i].second || (offset == lines[i].second && (last || lines[i + 1].first > offset))) return i;
  }
  return lines.size() - 1;
}

size_t TTEView::OffsetAt(const VPoint& where) {
  const auto& lines = Lines();
  int32_t lh = std::max(1, LineHeight());
  VRect tr = TextRect();
  int32_t row = (where.v - tr.top) / lh;
  if (where.v < tr.top) row = 0;
  // A point above or below the text goes to the first or last line, which selecting with the mouse
  // outside the view depends on.
  size_t li = size_t(std::clamp<int32_t>(row, 0, int32_t(lines.size()) - 1));
  auto [s, e] = lines[li];
  CMeasuring m(fTextStyle);
  int32_t x = where.h - tr.left + fScrollH;
  std::vector<int32_t> pos(e - s + 1);
  PositionsOf(s, e, pos.data());
  // The caret goes to the nearer side of a character. With positions 0, 10 and 20, x 4 gives the
  // first offset and x 5 the second.
  for (size_t i = 0; i < e - s; ++i)
    if (x < (pos[i] + pos[i + 1]) / 2) return s + i;
  // Past a wrapped line's end: before its trailing space, so the caret stays on the line.
  if (li + 1 < lines.size() && e > s && fText[e - 1] == ' ') return e - 1;
  // The offset after the return already belongs to the next line.
  if (li + 1 < lines.size() && e > s && (fText[e - 1] == '\r')) return e - 1;
  return e;
}

VPoint TTEView::PointOf(size_t offset) {
  size_t li = LineOf(offset);
  auto [s, e] = Lines()[li];
  (void)e;
  CMeasuring m(fTextStyle);
  VRect tr = TextRect();
  int32_t w = WidthOf(s, offset);
  return VPoint{tr.top + int32_t(li) * LineHeight(), tr.left + w - fScrollH};
}

// A multi-line view asks for the caret's rectangle to be revealed, while a one-line view scrolls
// its own text sideways through fScrollH. In both, the caret is the end of the selection that is
// not the anchor.
void TTEView::RevealCaret() {
  if (fMultiLine) {
    VPoint p = PointOf(fSelStart == fAnchor ? fSelEnd : fSelStart);
    RevealRect(VRect{p.v, p.h, p.v + LineHeight(), p.h + 1}, VPoint{LineHeight(), 1}, true);
    return;
  }
  VRect tr = TextRect();
  size_t caret = fAnchor == fSelStart ? fSelEnd : fSelStart;
  CMeasuring m(fTextStyle);
  int32_t x = WidthOf(0, caret);
  int32_t full = WidthOf(0, fText.size());
  int32_t width = std::max(1, tr.Width() - 1);
  // Say 100 pixels are usable and the scroll is 0: a caret at 250 sets it to 150, which puts the
  // caret at the right edge. Moving back to 140 sets it to 107, a third of the way in, so some
  // text before the caret shows. If the text then shrinks to 180, the last line sets 80, so no gap
  // is left at the right.
  if (x - fScrollH > width) fScrollH = x - width;
  if (x < fScrollH) fScrollH = std::max(0, x - width / 3);
  if (full - fScrollH < width) fScrollH = std::max(0, full - width);
}

size_t TTEView::WordStart(size_t offset) const {
  while (offset > 0 && IsWordChar(uint8_t(fText[offset - 1]))) --offset;
  return offset;
}

size_t TTEView::WordEnd(size_t offset) const {
  while (offset < fText.size() && IsWordChar(uint8_t(fText[offset]))) ++offset;
  return offset;
}

// Answers true when the key is used up and false when it should pass on. Command keys are sorted
// out first, then Greek letters, then the keys that move or delete; what remains is typed text.
bool TTEView::DoKeyEvent(TToolboxEvent* event) {
  uint8_t ch = event->fCharacter;
  bool shift = event->IsShiftKeyPressed();
  // The caret keys move the caret, or with Shift the selection's free end: the anchor stays.
  size_t caret = fAnchor == fSelStart ? fSelEnd : fSelStart;
  auto moveTo = [&](size_t to) {
    if (shift) {
      size_t anchor = fAnchor;
      SetSelection(anchor, to, true);
      fAnchor = anchor;
    } else {
      SetSelection(to, to, true);
    }
  };
  if (event->IsCommandKeyPressed()) {
    switch (ch) {
      // With Ctrl the caret keys go by words and to the text's start and end, as in every Linux
      // text editor.
      case kLeftArrowCharCode: moveTo(PreviousWordStart(fText, caret)); return true;
      case kRightArrowCharCode: moveTo(NextWordStart(fText, caret)); return true;
      case kHomeCharCode: moveTo(0); return true;
      case kEndCharCode: moveTo(fText.size()); return true;
      case 'a': SelectAll(true); return true;
      case 'c':
        if (fSelEnd > fSelStart) CopySelection();
        return true;
      case 'x':
        if (fSelEnd > fSelStart) {
          CopySelection();
          // In a view that cannot be edited, cutting only copies.
          if (fEditable) ReplaceSelection({}, event);
        }
        return true;
      case 'v':
        if (fEditable) Paste(event);
        return true;
      default: return false;
    }
  }
  // A Greek letter typed into a field that takes them.
  if (const int greek = ch == 0 && fTakesGreek ? SymbolByteOfTypedCharacter(event->fText) : -1; greek >= 0) {
    // The character code is 0 here, so the letter came only in the event's text and was matched to
    // a byte of the Symbol font.
    if (!fEditable) return false;
    if (int32_t(fText.size() - (fSelEnd - fSelStart)) >= fMaxChars) {
      Beep();
      return true;
    }
    ReplaceSelectionWith(std::string(1, char(greek)), true, event);
    return true;
  }
  switch (ch) {
    case kLeftArrowCharCode:
      // Without Shift an arrow closes a selection at its near end instead of moving by one: from a
      // selection of 2 to 6, left goes to 2 and right to 6.
      if (!shift && fSelEnd > fSelStart) moveTo(fSelStart);
      else moveTo(caret > 0 ? caret - 1 : 0);
      return true;
    case kRightArrowCharCode:
      if (!shift && fSelEnd > fSelStart) moveTo(fSelEnd);
      else moveTo(std::min(caret + 1, fText.size()));
      return true;
    case kUpArrowCharCode:
    case kDownArrowCharCode: {
      if (!fMultiLine) {
        if (event->fCharacter == kUpArrowCharCode) moveTo(0);
        else moveTo(fText.size());
        return true;
      }
      VPoint p = PointOf(caret);
      p.v += ch == kUpArrowCharCode ? -LineHeight() : LineHeight();
      p.v += LineHeight() / 2;
      if (p.v < TextRect().top) moveTo(0);
      else if (LineOf(caret) + 1 == Lines().size() && ch == kDownArrowCharCode) moveTo(fText.size());
      else moveTo(OffsetAt(p));
      return true;
    }
    case kHomeCharCode: moveTo(fMultiLine ? Lines()[LineOf(caret)].first : 0); return true;
    case kEndCharCode: {
      if (!fMultiLine) {
        moveTo(fText.size());
        return true;
      }
      size_t li = LineOf(caret);
      size_t e = Lines()[li].second;
      // Stops before the space or return that ends the line, since the offset after it would show
      // the caret on the next line.
      if (li + 1 < Lines().size() && e > 0 && (fText[e - 1] == ' ' || fText[e - 1] == '\r')) --e;
      moveTo(e);
      return true;
    }
    case kBackspaceCharCode:
      if (!fEditable) return true;
      // With nothing selected, the character before the caret is selected and then deleted like
      // any selection. At the start of the text nothing is selected, so no change is reported.
      if (fSelEnd == fSelStart && fSelStart > 0) fSelStart -= 1;
      if (fSelEnd > fSelStart) ReplaceSelection({}, event);
      return true;
    case kDeleteCharCode:
      if (!fEditable) return true;
      if (fSelEnd == fSelStart && fSelEnd < fText.size()) fSelEnd += 1;
      if (fSelEnd > fSelStart) ReplaceSelection({}, event);
      return true;
    case kReturnCharCode:
      if (!fMultiLine || !fEditable) return false;
      ReplaceSelection("\r", event);
      return true;
    // These keys have character codes too, so they are passed on here before the code below could
    // take them for typed text.
    case kEnterCharCode:
    case kTabCharCode:
    case kEscapeCharCode:
    case kPageUpCharCode:
    case kPageDownCharCode:
    case kHelpCharCode:
    case kFunctionKeyCharCode:
      return false;
    default: break;
  }
  if (ch == 0 || !fEditable) return false;
  if (!IsValidChar(ch)) {
    Beep();
    return true;
  }
  // ReplaceSelectionWith would cut the character as well, but it would still send a change event.
  // The selection does not count: at a limit of 5, a full field with one character selected still
  // takes a letter.
  if (int32_t(fText.size() - (fSelEnd - fSelStart)) >= fMaxChars) {
    Beep();
    return true;
  }
  ReplaceSelection(std::string(1, char(ch)), event);
  return true;
}

void TTEView::CopySelection() {
  StoredText selected;
  selected.text = GetSelectedText();
  ForEachStretch(fGreek, fSelStart, fSelEnd, [&](size_t from, size_t to, bool greek) {
    // The runs count from the start of the selection: with 4 to 10 selected, Greek at 6 to 8 is
    // stored as 2 to 4.
    if (greek) selected.symbolRuns.push_back(TextRun{int32_t(from - fSelStart), int32_t(to - fSelStart)});
  });
  PutClipboardStoredText(selected);
}

void TTEView::Paste(TToolboxEvent* event) {
  StoredText pasted = GetClipboardStoredText();
  // The line end of a copied line is no part of what a one-line field holds.
  while (!fMultiLine && !pasted.text.empty() && (pasted.text.back() == '\r' || pasted.text.back() == '\n'))
    pasted.text.pop_back();
  std::vector<bool> greek(pasted.text.size(), false);
  for (const TextRun& run : pasted.symbolRuns)
    for (int32_t i = std::max(run.start, 0); i < std::min(run.end, int32_t(greek.size())); ++i) greek[size_t(i)] = true;
  // Greek letters go in as Greek letters where the field takes them and are left out elsewhere,
  // as typing them would; the rest is filtered as typed text is.
  ForEachStretch(greek, 0, pasted.text.size(), [&](size_t from, size_t to, bool isGreek) {
    if (isGreek && !fTakesGreek) return;
    // The first stretch put in replaces the selection and leaves the caret behind it, so the next
    // one follows on. Each stretch reports its own change.
    ReplaceSelectionWith(pasted.text.substr(from, to - from), isGreek, event);
  });
}

bool TTEView::DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint&) {
  if (!IsEnabled()) return false;
  // If the view cannot become the target, the click is used up and the selection stays as it was.
  if (WantsToBeTarget() && !IsWindowTarget() && !BecomeTarget()) return true;
  size_t at = OffsetAt(where);
  if (event && event->fClickCount >= 2) {
    // On a place with no word on either side both ends are the same offset, so this only sets the
    // caret. A double click starts no tracker.
    SetSelection(WordStart(at), WordEnd(at), true);
    return true;
  }
  if (event && event->IsShiftKeyPressed()) {
    size_t anchor = fAnchor;
    SetSelection(anchor, at, true);
    fAnchor = anchor;
  } else {
    SetSelection(at, at, true);
  }
  // The tracker carries on from the anchor set above for as long as the button is held.
  PostCommand(new TTextSelectTracker(this, where));
  return true;
}

bool TTEView::DoIdle(IdlePhase phase) {
  if (phase == idleContinue && IsWindowTarget() && fSelStart == fSelEnd && ClockDrawingMoves()) {
    fCaretOn = !fCaretOn;
    VPoint p = PointOf(fSelStart);
    // Only a strip three pixels wide around the caret is redrawn for a blink, not the whole text.
    InvalidateVRect(VRect{p.v, p.h - 1, p.v + LineHeight(), p.h + 2});
  }
  return false;
}

void TTEView::DoBecomeTarget() {
  // The view is woken at the blink rate only while it is the target; DoResignTarget slows it down
  // again.
  SetIdleFreq(int32_t(GetControlPainter().CaretBlinkTicks()));
  fCaretOn = true;
  ForceRedraw();
}

void TTEView::DoResignTarget() {
  SetIdleFreq(kMaxIdleTime);
  ForceRedraw();
}

void TTEView::DoActivate(bool) { ForceRedraw(); }

void TTEView::SetDrawingEnvironment() {
  TView::SetDrawingEnvironment();
  fTextStyle.Apply();
}

void TTEView::SetFrame(const VRect& frame, bool invalidate) {
  TView::SetFrame(frame, invalidate);
  // The width at which lines wrap comes from the frame.
  InvalidateLayout();
}

int16_t TTEView::GetCursorId(const VPoint&) const { return fEditable ? int16_t(kIBeamCursor) : int16_t(kArrowCursor); }

void TTEView::DrawTextContent() {
  const auto& lines = Lines();
  VRect tr = TextRect();
  Rect clipR = ViewToQDRect(tr);
  MacRegion saved, clip;
  GetClip(&saved);
  clip.SetRect(Rect32{clipR.top, clipR.left, clipR.bottom, clipR.right});
  // Text scrolled sideways must not run over the insets, and the drawing must also stay within the
  // clip that was already set. The saved clip is put back at the end.
  clip.SectWith(saved);
  SetClip(&clip);
  FontInfo fi;
  GetFontInfo(&fi);
  int32_t lh = fi.ascent + fi.descent + fi.leading;
  TWindow* w = GetWindow();
  bool active = w == nullptr || w->IsActiveWindow();
  bool target = IsWindowTarget();
  MControlPainter& painter = GetControlPainter();
  // The selection behind the text (shown while the view holds the keyboard).
  if (fSelEnd > fSelStart && target) {
    RGBColor hl = painter.SelectionColor(active);
    RGBForeColor(&hl);
    for (size_t i = 0; i < lines.size(); ++i) {
      auto [s, e] = lines[i];
      size_t a = std::max(s, fSelStart), b = std::min(e, fSelEnd);
      // Skips lines the selection does not touch. A line whose selected part is empty is kept when
      // the selection runs on past its end.
      if (a > b || (a == b && !(b == e && fSelEnd > e))) continue;
      int32_t x1 = WidthOf(s, a);
      int32_t x2 = WidthOf(s, b);
      // Four extra pixels show that the line's end is selected too, and give a line with no
      // selected width a visible mark.
      if (fSelEnd > e && i + 1 < lines.size()) x2 = std::max(x2 + 4, x2);
      int32_t top = tr.top + int32_t(i) * lh;
      Rect r = ViewToQDRect(VRect{top, tr.left + x1 - fScrollH, top + lh, tr.left + x2 - fScrollH});
      PaintRect(&r);
    }
    // The letters are drawn in the foreground colour, which was just changed for the selection.
    RGBColor black{0, 0, 0};
    RGBForeColor(&black);
  }
  RGBColor grey{0x8000, 0x8000, 0x8000};
  if (!IsEnabled()) RGBForeColor(&grey);
  for (size_t i = 0; i < lines.size(); ++i) {
    auto [s, e] = lines[i];
    int32_t base = tr.top + int32_t(i) * lh + fi.ascent;
    if (base - fi.ascent > tr.bottom) break;
    // The characters that end a line are left out, so they are not drawn as glyphs.
    size_t shown = e;
    while (shown > s && (fText[shown - 1] == '\r' || fText[shown - 1] == '\n')) --shown;
    Point p = ViewToQDPt(VPoint{base, tr.left - fScrollH});
    MoveTo(p.h, p.v);
    DrawRange(s, shown);
  }
  if (target && active && fSelStart == fSelEnd && fCaretOn && fEditable) {
    VPoint c = PointOf(fSelStart);
    Point a = ViewToQDPt(c);
    RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    MoveTo(a.h, a.v);
    // LineTo also paints its end point, so one less than the line height fills the line exactly.
    LineTo(a.h, int16_t(a.v + lh - 1));
  }
  SetClip(&saved);
}

void TTEView::Draw(const VRect&) { DrawTextContent(); }

// ---- TEditText ----

TEditText::TEditText() {
  fMaxChars = 255;
  fMultiLine = false;
  fInset = VPoint{3, 4};
}

TEditText::TEditText(TView* superView, const VPoint& location, const VPoint& size, const std::string& text)
    : TEditText() {
  fLocation = location;
  fSize = size;
  fSizeDeterminer[hSel] = fSizeDeterminer[vSel] = sizeFixed;
  if (superView) superView->AddSubView(this);
  SetText(text, false);
}

void TEditText::ReadViewFields(const CViewFields& fields) {
  // The text style must be read first, because LineHeight measures with it. A field 22 high with
  // lines of 16 gets a top inset of 3.
  TTEView::ReadViewFields(fields);
  // A one-line field centres its line in its height.
  if (!fMultiLine) fInset.v = std::max<int32_t>(2, (fSize.v - LineHeight()) / 2);
}

bool TEditText::DoKeyEvent(TToolboxEvent* event) {
  // Taken before the base class sees it, which would pass Tab on unused.
  if (event->fCharacter == kTabCharCode && !event->IsCommandKeyPressed()) {
    if (!SelectNextTarget(GetWindow(), this, event->IsShiftKeyPressed())) Beep();
    return true;
  }
  return TTEView::DoKeyEvent(event);
}

void TEditText::DoBecomeTarget() {
  TTEView::DoBecomeTarget();
  // Typing after moving to a field replaces its text. After a click, DoMouseCommand sets its own
  // selection once this has run, so the caret ends up where the click was.
  SelectAll(true);
}

void TEditText::Draw(const VRect& area) {
  ControlLook look;
  look.enabled = IsEnabled();
  look.focused = IsWindowTarget();
  GetControlPainter().DrawFieldFrame(ViewToQDRect(GetExtent()), look);
  // The frame was drawn in the same port, so the text style is set again before the text.
  fTextStyle.Apply();
  TTEView::Draw(area);
}

// Typing keeps to the limit, but SetText can bring in longer text.
int32_t TEditText::Validate() { return int32_t(fText.size()) > fMaxChars ? kTooManyCharacters : 0; }

void TEditText::ReportValidationError(int32_t code) {
  // The error code is also the index of its message; the first message stands in when there is
  // none.
  std::string message = GetIndString(kFrameworkMessagesID, int16_t(code));
  if (message.empty()) message = GetIndString(kFrameworkMessagesID, 1);
  ParamText(message);
  StopAlert(kValidationAlertID);
  BecomeTarget();
  SelectAll(true);
}

// ---- TNumberText ----

TNumberText::TNumberText() = default;

void TNumberText::ReadViewFields(const CViewFields& fields) {
  TEditText::ReadViewFields(fields);
  fMinimum = fields.GetInt(kFieldMinimum, fMinimum);
  fMaximum = fields.GetInt(kFieldMaximum, fMaximum);
  // Done last, so a value that is present replaces the text read by the base class.
  if (fields.Has(kFieldValue)) SetValue(fields.GetInt(kFieldValue), false);
}

namespace {

// Sign and digits only: answers false for anything else; the value saturates.
bool ParseWholeNumber(const std::string& s, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  // A sign alone is not a number, and neither is an empty text.
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    // The cap of 2 to the 40th lies far outside 32 bits, so a huge number still compares as too
    // large or too small, and the next multiplication by ten cannot overflow. 99999999999999 ends
    // as 1099511627776.
    v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t(1) << 40);
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

int32_t TNumberText::GetValue() const {
  int64_t v = 0;
  // Empty or malformed text also gives 0; Validate is what tells malformed text from a real zero.
  if (!ParseWholeNumber(fText, v)) return 0;
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void TNumberText::SetValue(int32_t value, bool redraw) { SetText(NumToString(value), redraw); }

int32_t TNumberText::Validate() {
  // An empty field passes, whatever the minimum and maximum are.
  if (fText.empty()) return 0;
  int64_t v = 0;
  if (!ParseWholeNumber(fText, v)) return kNonNumericCharacters;
  if (v < fMinimum) return kValueTooSmall;
  if (v > fMaximum) return kValueTooLarge;
  return TEditText::Validate();
}

void TNumberText::ReportValidationError(int32_t code) {
  if (code == kValueTooSmall || code == kValueTooLarge) {
    std::string limit = NumToString(code == kValueTooSmall ? fMinimum : fMaximum);
    std::string message = GetIndString(kFrameworkMessagesID, int16_t(code));
    // The limit that was crossed becomes the new text: with a maximum of 100, an entry of 500
    // turns into 100 and is selected for retyping.
    SetText(limit, true);
    std::string params[4] = {limit, {}, {}, {}};
    ParamText(SubstituteParams(message, params));
    StopAlert(kValidationAlertID);
    BecomeTarget();
    SelectAll(true);
    return;
  }
  TEditText::ReportValidationError(code);
}

// ---- Tab order ----

namespace {

// Goes depth first through the subviews, and that order is the tab order. A hidden or disabled
// view leaves out everything inside it as well.
void CollectTargets(TView* v, std::vector<TView*>& out) {
  if (!v->IsShown() || !v->IsEnabled()) return;
  if (v->IsTabStop()) out.push_back(v);
  for (TView* s : v->GetSubViews()) CollectTargets(s, out);
}

}  // namespace

bool SelectFirstTarget(TWindow* window, IDType preferred) {
  if (window == nullptr) return false;
  std::vector<TView*> stops;
  CollectTargets(window, stops);
  if (stops.empty()) return false;
  // A field (or list) first: what the user most likely types into.
  for (TView* v : stops)
    if (v->WantsToBeTarget()) return v->BecomeTarget();
  // The preferred identifier counts only when no tab stop wants to be the target, for instance in
  // a window with buttons alone.
  for (TView* v : stops)
    if (preferred != kNoIdentifier && v->GetIdentifier() == preferred) return v->BecomeTarget();
  return stops.front()->BecomeTarget();
}

bool SelectNextTarget(TWindow* window, TView* from, bool backwards) {
  if (window == nullptr) return false;
  std::vector<TView*> targets;
  CollectTargets(window, targets);
  if (targets.empty()) return false;
  auto it = std::find(targets.begin(), targets.end(), from);
  size_t n = targets.size();
  // When the starting view is not among the stops, the place is chosen so that one step lands on
  // an end. With three stops, forwards starts at 2 and reaches 0, backwards starts at 0 and
  // reaches 2.
  size_t at = it == targets.end() ? (backwards ? 0 : n - 1) : size_t(it - targets.begin());
  // Adding the count before subtracting keeps the unsigned value from wrapping below zero.
  size_t next = backwards ? (at + n - 1) % n : (at + 1) % n;
  // The only stop is the view itself, so there is nowhere to go; TEditText beeps on this answer.
  if (targets[next] == from) return false;
  return targets[next]->BecomeTarget();
}
