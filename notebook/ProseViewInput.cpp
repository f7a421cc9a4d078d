// The text view's answers to the user: keys, the mouse, the edit menu, text formats and style
// sheets, the clipboard and drag and drop.
#include <algorithm>

#include "notebook/ProseCommands.h"
#include "notebook/ProseView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"

namespace {

// Works because the four arrow codes are neighbours, from left to down, so one range test covers
// them.
bool IsArrowKey(uint8_t c) { return c >= kLeftArrowCharCode && c <= kDownArrowCharCode; }

// The keys that edit the text with Ctrl held, as in every Linux text editor (Ctrl with a letter is
// the menus').
bool IsCtrlEditingKey(uint8_t c) {
  return c == kHomeCharCode || c == kEndCharCode || c == kLeftArrowCharCode || c == kRightArrowCharCode ||
         c == kBackspaceCharCode || c == kDeleteCharCode;
}

// Whether a key types its character into the text. Keys that are no text (Escape, the function
// and help keys, any other control character) never reach it: they would go in as invisible
// characters, replacing the selection, and be saved and exported with the text.
bool TypesText(uint8_t c) {
  // Home, End, the page keys and the arrows also lie below the space character, but HandleKeyDown
  // has dealt with them before it asks this.
  return c >= kSpaceCharCode || c == kTabCharCode || c == kReturnCharCode || c == kEnterCharCode ||
         c == kBackspaceCharCode;
}

// Puts a flavour on the scrap when it has bytes.
void PutFlavor(OSType flavor, const std::string& bytes) {
  // A flavour with no bytes is left off, so a reader of the scrap never finds an empty entry put
  // here.
  if (bytes.empty()) return;
  MScrapWriter* scrap = GetScrapWriter();
  // The scrap writer takes the bytes when there is one, otherwise the system scrap does. An error
  // from either is thrown, so CopyToClipboard stops at the first flavour that fails.
  const OSStatus err = scrap != nullptr ? scrap->PutScrapFlavor(flavor, bytes) : ::PutScrapFlavor(flavor, 0, bytes);
  if (err != 0) ThrowCException(err);
}

// Copies by length, not up to a zero byte, so binary flavours come through whole and the handle
// can be written again afterwards.
std::string HandleBytes(Handle handle) { return std::string(*handle, GetHandleSize(handle)); }

}  // namespace

// ---- keys -------------------------------------------------------------------------------------

int TProseView::SymbolFontByteOfKey(const TToolboxEvent& key) { return SymbolByteOfTypedCharacter(key.fText); }

// Decides which keys belong to the text at all; the rest go to the base class. Ctrl arrives here
// as cmdKey: with it only the keys of IsCtrlEditingKey pass, and a key with controlKey alone never
// does, not even Home.
bool TProseView::DoKeyEvent(TToolboxEvent* event) {
  if (event == nullptr || GetDoc() == nullptr) return TDocumentView::DoKeyEvent(event);
  const bool command = (event->fModifiers & (cmdKey | controlKey)) != 0;
  if (command && !((event->fModifiers & cmdKey) != 0 && IsCtrlEditingKey(event->fCharacter)))
    return TDocumentView::DoKeyEvent(event);
  // A key without a Mac OS Roman character may still type one the Symbol font shows.
  if (event->fCharacter == 0 && SymbolFontByteOfKey(*event) < 0) return TDocumentView::DoKeyEvent(event);
  return HandleKeyDown(event);
}

// Takes the keys in a fixed order: those that move the caret, then the tests for whether the text
// can take input, then typing. True means the key is used up, false that somebody else may have
// it. Moving the caret therefore works in a text that is not editable.
bool TProseView::HandleKeyDown(TToolboxEvent* event) {
  StyledDoc doc = GetDoc();
  const uint8_t c = event->fCharacter;
  const bool ctrl = (event->fModifiers & cmdKey) != 0;
  const bool shift = (event->fModifiers & shiftKey) != 0;
  switch (c) {
    case kHomeCharCode:
      MoveCaret(ctrl ? ProseCaretUnit::kTextStart : ProseCaretUnit::kLineStart, shift);
      return true;
    case kEndCharCode:
      MoveCaret(ctrl ? ProseCaretUnit::kTextEnd : ProseCaretUnit::kLineEnd, shift);
      return true;
    case kPageUpCharCode:
    case kPageDownCharCode:
      MoveCaretByPage(c == kPageUpCharCode ? -1 : 1, shift);
      return true;
    default:
      break;
  }
  if (IsArrowKey(c)) {
    // Ctrl with up and down has no meaning in the text.
    if (ctrl && (c == kUpArrowCharCode || c == kDownArrowCharCode)) return false;
    // The typing run is closed before the caret moves, because TypeKey hands every key to
    // fTypingCommand as long as that is set.
    EndTyping();
    const int16_t draw = EditDrawMode();
    const int16_t modifiers = int16_t((shift ? kProseClickExtend : 0) | (ctrl ? kProseArrowByWord : 0));
    // The arrow goes to the text engine as one typed character at the selection; the modifiers say
    // whether it extends the selection and whether it goes by words.
    InsertProseText(doc, &c, 1, -1, kProseInsertTyped, modifiers, draw);
    InvalidateCursor();
    RevealSelection(true);
    if (TWindow* window = GetWindow()) window->UpdateNow();
    return true;
  }
  // The Symbol test lets through a key whose character code is no text, but whose fText names a
  // character of the Symbol font.
  if (!TypesText(c) && c != kDeleteCharCode && SymbolFontByteOfKey(*event) < 0) return false;
  // The text takes no typing while it is not the active part of its window (a figure is worked
  // in): the key would replace the selection kept from before.
  int16_t selectionState = 0, caretState = 0;
  GetProseHighlightStates(doc, selectionState, caretState);
  if (selectionState == kProseHighlightInactive || caretState == kProseHighlightInactive) return false;
  // A text that is not editable swallows the key, so that it does not wander on to another
  // handler.
  if (!fEditable) return true;
  // Of the Ctrl keys that DoKeyEvent lets in, only Backspace and Delete get this far; the others
  // returned above.
  if (ctrl) {
    DeleteWord(c == kDeleteCharCode, *event);
    return true;
  }
  // Changed in a copy, so the caller's event keeps the Enter it came with.
  TToolboxEvent key = *event;
  // The keypad's Enter breaks the line, as Return does.
  if (c == kEnterCharCode) key.fCharacter = kReturnCharCode;
  TypeKey(key);
  return true;
}

// A run of typing is one command: the first key makes it and posts it, and the following ones are
// added to it until EndTyping. The filter is asked here only about the key that would begin a run,
// and Backspace passes without being asked.
void TProseView::TypeKey(TToolboxEvent& key) {
  const uint8_t c = key.fCharacter;
  if (fTypingCommand != nullptr) {
    fTypingCommand->AddKey(key);
  } else if (KeyRemovesNothing(c)) {
    // No command for it: Undo still takes back what was done before, and a document as saved
    // does not read as changed.
  } else if (!fFilterTypedChars || c == kBackspaceCharCode || AcceptsTypedChar(c, &key)) {
    TProseTypingCommand* typing = NewTypingCommand(key);
    // The field is set before the command is posted, so it already names the run while the command
    // is being handled.
    fTypingCommand = typing;
    PostCommand(typing);
  } else if (fReportRefusedChars) {
    RejectedTypedChar(c, &key);
  }
}

// True for Backspace with the caret at 0 and for Delete with the caret at the text's end; in an
// empty text both hold. With a selection there is always something to remove. In a text of 5
// characters with the caret at 3, both keys give false.
bool TProseView::KeyRemovesNothing(uint8_t character) const {
  if (character != kBackspaceCharCode && character != kDeleteCharCode) return false;
  int32_t start = 0, end = 0;
  GetSelection(start, end);
  if (start != end) return false;
  return character == kBackspaceCharCode ? start <= 0 : start >= GetTextLength();
}

// Serves the moves the engine knows by unit. After the move it reveals the end of the selection
// that the unit points to, since the other end may lie far outside the window.
void TProseView::MoveCaret(ProseCaretUnit unit, bool extend) {
  StyledDoc doc = GetDoc();
  EndTyping();
  MoveProseCaret(doc, unit, extend, EditDrawMode());
  InvalidateCursor();
  const bool forwards = unit == ProseCaretUnit::kTextEnd || unit == ProseCaretUnit::kLineEnd ||
                        unit == ProseCaretUnit::kNextWord;
  RevealMovedEnd(forwards);
}

// With a bare caret both ends are the same offset, so the direction matters only when the
// selection has been extended.
void TProseView::RevealMovedEnd(bool forwards) {
  int32_t start = 0, end = 0;
  GetSelection(start, end);
  RevealOffset(forwards ? end : start, false, true);
  if (TWindow* window = GetWindow()) window->UpdateNow();
}

// Moves the caret by the height of the scroller, or of the visible part when there is no scroller,
// and scrolls by the same amount. The caret so stays at about the same height in the window.
void TProseView::MoveCaretByPage(int16_t direction, bool extend) {
  StyledDoc doc = GetDoc();
  EndTyping();
  VRect visible;
  if (!GetVisibleRect(visible)) return;
  TScroller* scroller = GetScroller(true);
  // Kept at 1 or more, so that a window of no height still gives a step in the direction of the
  // key.
  const int32_t page = std::max(1, scroller != nullptr ? scroller->GetSize().v : visible.Height());
  int32_t start = 0, end = 0;
  GetSelection(start, end);
  // Extending, the free end moves a page and the anchor stays, whichever way the selection was
  // made; else the caret leaves from the selection's end the key points to.
  const int32_t anchor = GetProseSelectionAnchor(doc);
  // With 10 to 20 selected and the anchor at 10, Shift moves the end at 20; with the anchor at 20
  // it moves the one at 10. Without Shift, Page Down leaves from 20 and Page Up from 10.
  const int32_t from = extend ? (anchor == start ? end : start) : direction > 0 ? end : start;
  int32_t to = from;
  {
    FocusSaver saver;
    if (!Focus()) return;
    // The point a window's height below (or above) the caret, where the caret is drawn.
    const LongRect caret = ProseCaretRect(doc, from);
    // Aims from the middle of the caret's height, not from its edge, so the point does not fall on
    // the border of two lines. A caret from 100 to 112 and a page of 400 give 506 going down.
    const LongPoint target{(caret.top + caret.bottom) / 2 + direction * page, caret.left};
    to = ProseOffsetAtPoint(doc, target);
    // With no line there, the caret goes to the text's end (its start).
    const LongRect was = ProseLineBoundsAt(doc, from), now = ProseLineBoundsAt(doc, to);
    // The test is whether the line found lies further on than the old one. If Page Down on the
    // last line, top at 480, finds the line at 480 again, the caret goes to the end of the text.
    if (direction > 0 ? now.top <= was.top : now.top >= was.top) to = direction > 0 ? GetTextLength() : 0;
  }
  // The scrolling comes before the selection is set; RevealMovedEnd then brings the caret into
  // view if it still lies outside.
  if (scroller != nullptr) scroller->ScrollBy(VPoint{direction * page, 0}, true);
  if (extend) {
    SetSelection(std::min(anchor, to), std::max(anchor, to), true);
    // Put back after SetSelection, so that the next Shift key moves the same end. With the anchor
    // at 50 and the caret moved to 20, the selection is 20 to 50 and 20 stays the free end.
    SetProseSelectionAnchor(doc, anchor);
  } else {
    SetSelection(to, to, true);
  }
  InvalidateCursor();
  RevealMovedEnd(direction > 0);
}

// Removes what is selected, or else the stretch from the caret to the next or previous word
// boundary, which it selects first.
void TProseView::DeleteWord(bool forwards, const TToolboxEvent& event) {
  EndTyping();
  if (GetSelectionLength() == 0)
    MoveProseCaret(GetDoc(), forwards ? ProseCaretUnit::kNextWord : ProseCaretUnit::kPreviousWord, true, EditDrawMode());
  // Still nothing selected means that the caret had nowhere to go, as at the end of the text; no
  // command is made, so Undo keeps what it had.
  if (GetSelectionLength() == 0) return;
  // The word goes as a selection goes with Backspace: one command that Undo puts back.
  TToolboxEvent key = event;
  // Backspace stands for both directions, as the word is by now a selection. The Ctrl bit goes
  // because the key is now a plain one, and fText because SymbolFontByteOfKey reads it and could
  // find a character in it.
  key.fCharacter = kBackspaceCharCode;
  key.fModifiers = uint16_t(key.fModifiers & ~cmdKey);
  key.fText.clear();
  TypeKey(key);
  // Closed at once, so that letters typed next begin a command of their own and do not join the
  // deleted word.
  EndTyping();
}

TProseTypingCommand* TProseView::NewTypingCommand(const TToolboxEvent& key) {
  return new TProseTypingCommand(cProseTyping, this, key);
}

// ---- mouse ------------------------------------------------------------------------------------

bool TProseView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  (void)clickParam;
  if (GetDoc() == nullptr) return false;
  // The order matters: WaitMouseMoved holds the press until the mouse moves or is let go, so it is
  // asked only for a press on the selection. A press there without movement is an ordinary click
  // and goes to ClickInText.
  if (event != nullptr && CanStartDragAt(where) && WaitMouseMoved(VPoint{event->fGlobal.v, event->fGlobal.h})) {
    std::vector<TDragItem> items;
    AddDragFlavors(items);
    PostCommand(MakeDragTracker(where, std::move(items)));
    return true;
  }
  ClickInText(where, event);
  return true;
}

bool TProseView::DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint&) {
  ClickInText(where, event);
  return true;
}

// Turns the press into a selecting tracker. The flags add up, so Shift with a double click extends
// by words, and three clicks or more select by lines. Without an event it is a plain single click.
void TProseView::ClickInText(const VPoint& where, TToolboxEvent* event) {
  EndTyping();
  int16_t mode = 0;
  if (event != nullptr) {
    if ((event->fModifiers & shiftKey) != 0) mode |= kProseClickExtend;
    if (event->fClickCount == 2) mode |= kProseClickWords;
    if (event->fClickCount >= 3) mode |= kProseClickLines;
  }
  PostCommand(new TProseSelector(this, where, mode));
}

int16_t TProseView::GetCursorId(const VPoint& where) const {
  (void)where;
  return 1;  // the I-beam
}

// ---- menus ------------------------------------------------------------------------------------

bool TProseView::HandleMenuCommand(CommandNumber command) {
  // A case that cannot act leaves the switch and lets the base class have the command: Paste
  // without a usable flavour and Select All in an empty text. Cut and Copy share one command
  // class, which tells them apart by the number.
  switch (command) {
    case cProseCut:
    case cProseCopy:
      PostCommand(new TProseCutCopyCommand(command, this));
      return true;
    case cProsePaste:
      if (CanPaste(kTextFlavor) || CanPaste(kProseFlavor)) {
        PostCommand(new TProsePasteCommand(this));
        return true;
      }
      break;
    case cProseClear:
      PostCommand(new TProseClearCommand(cProseClear, this));
      return true;
    case cProseSelectAll:
      if (GetTextLength() > 0) {
        // Ends the run of typing, for otherwise the next letter would be added to a command begun
        // at another place.
        EndTyping();
        SetSelection(0, GetTextLength(), true);
        return true;
      }
      break;
    case cRevealSelection:
      RevealSelection(true);
      return true;
    default:
      break;
  }
  return TDocumentView::HandleMenuCommand(command);
}

void TProseView::EnableMenuCommands() {
  TDocumentView::EnableMenuCommands();
  const bool selection = GetSelectionLength() > 0;
  // With neither flavour on the scrap, Paste stays as the base class left it. Copy asks only for a
  // selection, while the commands that change the text also need fEditable.
  if (CanPaste(kProseFlavor) || CanPaste(kTextFlavor)) Enable(cProsePaste, fEditable);
  Enable(cProseCut, selection && fEditable);
  Enable(cProseCopy, selection);
  Enable(cProseClear, selection && fEditable);
  Enable(cRevealSelection, true);
  Enable(cProseSelectAll, GetTextLength() > 0);
}

// ---- formats and style sheets -----------------------------------------------------------------

bool TProseView::GetStyleSheetAbilities(bool& canDefine, bool& canApply) {
  // Defining a style sheet takes its values from selected text, so a bare caret is not enough;
  // applying one works with a caret too.
  canDefine = GetSelectionLength() > 0;
  canApply = true;
  return true;
}

// Reads the text's format into attributes, each with a flag telling whether the value holds
// throughout. The engine takes -1, -1 as the selection; part 0 asks for the whole text instead.
// Attributes outside fFormatAbilities are left out.
void TProseView::GetSelectionFormat(TFormatString& format, int16_t part) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  int32_t from = -1;
  int32_t to = -1;
  if (part == 0) {
    from = 0;
    to = GetTextLength();
  }
  if ((fFormatAbilities & kStyleFormatAbilities) != 0) {
    const ProseStyle style = GetProseStyle(doc, from, to);
    if ((fFormatAbilities & kFormatAbilityFont) != 0) SetFormatShort(format, kFormatFont, style.fontFamily, style.fontUniform);
    if ((fFormatAbilities & kFormatAbilityFace) != 0) {
      TextFaceRecord face;
      face.applicable = uint32_t(fApplicableFaces);
      face.set = uint32_t(style.faceBits);
      face.uniform = uint32_t(style.faceMask);
      SetFormatTextFace(format, face, true);
    }
    // The engine keeps the size as a 16.16 fixed number and the attribute holds whole points:
    // 0x000C0000 gives 12, and a fraction is dropped.
    if ((fFormatAbilities & kFormatAbilitySize) != 0)
      SetFormatShort(format, kFormatSize, int16_t(style.pointSize >> 16), style.sizeUniform);
    if ((fFormatAbilities & kFormatAbilityColor) != 0)
      SetFormatRGB(format, kFormatTextForeColor, style.color, style.colorUniform);
    // One signed number carries both directions: a superscript of 3 gives 3, a subscript of 2
    // gives -2. ApplyFormatToSelection splits it again.
    if ((fFormatAbilities & kFormatAbilityShift) != 0)
      SetFormatTwoShorts(format, kFormatBaselineShift, int16_t(style.superscript - style.subscript), style.shiftFlag,
                         style.shiftUniform || style.shiftFlagUniform);
  }
  if ((fFormatAbilities & (kFormatAbilityJustification | kFormatAbilitySpacing)) != 0) {
    const ProseParagraph paragraph = GetProseParagraph(doc, from, to);
    if ((fFormatAbilities & kFormatAbilityJustification) != 0)
      SetFormatByte(format, kFormatJustification, JustificationFromTextEngine(paragraph.justification),
                    paragraph.justificationUniform);
    if ((fFormatAbilities & kFormatAbilitySpacing) != 0)
      SetFormatLong(format, kFormatLineSpacing, paragraph.lineSpacing, paragraph.lineSpacingUniform);
  }
}

// The opposite of GetSelectionFormat. The font goes to the engine by itself and by name; face,
// size, colour and shift are gathered into one style and set in one call, and the paragraph values
// in another.
void TProseView::ApplyFormatToSelection(const TFormatString& format) {
  StyledDoc doc = GetDoc();
  const int16_t draw = EditDrawMode();
  bool hasValue = false;
  int16_t font = 0;
  if ((fFormatAbilities & kFormatAbilityFont) != 0 && GetFormatShort(format, kFormatFont, font, hasValue) && hasValue) {
    Str255 name;
    GetFontName(font, name);
    // A font number without a name changes nothing in the text.
    if (!name.empty()) SetProseFont(doc, -1, -1, name, draw);
    int32_t start = 0, end = 0;
    GetSelection(start, end);
    // Remembers where the caret stood when a font was chosen with nothing selected; -1 when the
    // font went to selected text.
    fFontChosenAt = start == end ? start : -1;
  }
  ProseStyle style;
  bool any = false;
  TextFaceRecord face;
  hasValue = false;
  if ((fFormatAbilities & kFormatAbilityFace) != 0 && GetFormatTextFace(face, format, hasValue) && hasValue) {
    style.faceBits = int32_t(face.set);
    style.faceMask = int32_t(face.uniform);
    any = true;
  }
  int16_t size = 0;
  // Sizes of zero or less are passed over. A size of 12 becomes 0x000C0000 in the engine's fixed
  // form.
  if ((fFormatAbilities & kFormatAbilitySize) != 0 && GetFormatShort(format, kFormatSize, size, hasValue) && hasValue &&
      size > 0) {
    style.pointSize = Fixed(int32_t(size) << 16);
    style.sizeUniform = true;
    any = true;
  }
  RGBColor color;
  if ((fFormatAbilities & kFormatAbilityColor) != 0 && GetFormatTextForeColor(color, format, hasValue) && hasValue) {
    style.color = color;
    style.colorUniform = true;
    any = true;
  }
  int16_t shift = 0;
  int16_t flag = 0;
  if ((fFormatAbilities & kFormatAbilityShift) != 0 &&
      GetFormatTwoShorts(format, kFormatBaselineShift, shift, flag, hasValue) && hasValue) {
    // A shift of 3 gives superscript 3 and subscript 0, and -2 gives superscript 0 and subscript
    // 2. Zero sets both to 0, which takes an earlier shift off.
    style.superscript = shift >= 1 ? shift : 0;
    style.subscript = shift >= 1 ? 0 : int16_t(-shift);
    style.shiftUniform = true;
    // Only 0 and 1 are values of the flag; with any other the engine gets the shift without it.
    if (flag == 0 || flag == 1) {
      style.shiftFlag = flag;
      style.shiftFlagUniform = true;
    }
    any = true;
  }
  if (any) SetProseStyle(doc, -1, -1, style, draw);
  ProseParagraph paragraph;
  uint8_t justification = 0;
  if ((fFormatAbilities & kFormatAbilityJustification) != 0 &&
      GetFormatByte(format, kFormatJustification, justification, hasValue) && hasValue) {
    paragraph.justification = JustificationToTextEngine(justification);
    paragraph.justificationUniform = true;
  }
  int32_t spacing = 0;
  if ((fFormatAbilities & kFormatAbilitySpacing) != 0 && GetFormatLong(format, kFormatLineSpacing, spacing, hasValue) &&
      hasValue) {
    paragraph.lineSpacing = spacing;
    paragraph.lineSpacingUniform = true;
  }
  SetProseParagraph(doc, -1, -1, paragraph, draw);
}

// Formats the selection, or the whole text for part 0. ApplyFormatToSelection works on the
// engine's selection alone, so for part 0 everything is selected without drawing and the guard
// puts the user's selection back on leaving, also after an exception.
void TProseView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  (void)redraw;
  if (format == nullptr || GetDoc() == nullptr) return;
  // Measured before the change, since a new height has to be announced with HeightChanged and can
  // be noticed only by comparing.
  const int32_t before = GetTextHeight(false);
  int32_t start = 0;
  int32_t end = 0;
  GetSelection(start, end);
  if (part == 0) SetProseSelection(GetDoc(), 0, GetTextLength(), kProseDrawNone);
  ScopeGuard restore([&] {
    if (part == 0) SetProseSelection(GetDoc(), start, end, kProseDrawNone);
  });
  ApplyFormatToSelection(*format);
  if (part == 0) ForceRedraw();
  if (GetTextHeight(false) != before) HeightChanged();
  NoteChange(kStyleChangeCode);
}

void TProseView::CollectStyleMarks(std::vector<StyleMark>& marks) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  for (const ProseStyleMark& m : CollectProseStyleMarks(doc)) {
    StyleMark mark;
    mark.font = m.family;
    mark.style = m.face;
    mark.size = m.size;
    // The list may already hold marks from elsewhere, and it is searched as a whole, so each
    // combination of font, style and size is added once.
    if (std::find(marks.begin(), marks.end(), mark) == marks.end()) marks.push_back(mark);
  }
}

// Start and then end, each as a long; ReadSelection depends on this order.
void TProseView::WriteSelection(CStream_AC& stream) {
  int32_t start = 0;
  int32_t end = 0;
  GetSelection(start, end);
  stream.WriteLong(start);
  stream.WriteLong(end);
}

void TProseView::ReadSelection(CStream_AC& stream, bool redraw) {
  const int32_t start = stream.ReadLong();
  const int32_t end = stream.ReadLong();
  SetSelection(start, end, redraw);
}

// The text's own formats do not go into the stream here: the engine prepares an undo record, which
// ReadFormatData later performs. The two therefore belong together, and no other undo record
// should be prepared in between.
void TProseView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TDocumentView::WriteFormatData(stream, part);
  if (part != 0) {
    PrepareUndo(6);
    return;
  }
  int32_t start = 0;
  int32_t end = 0;
  GetSelection(start, end);
  // The record has to cover the whole text for part 0, so all of it is selected while the record
  // is made.
  SetProseSelection(GetDoc(), 0, GetTextLength(), kProseDrawNone);
  ScopeGuard restore([&] { SetProseSelection(GetDoc(), start, end, kProseDrawNone); });
  PrepareUndo(6);
}

// Takes back the formats by performing the record that WriteFormatData prepared, on the same
// range: the whole text for part 0, the selection otherwise. The base class reads first because it
// also wrote first.
void TProseView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  TDocumentView::ReadFormatData(stream, part, redraw);
  const int32_t before = GetTextHeight(false);
  if (part != 0) {
    PerformUndo(redraw);
  } else {
    int32_t start = 0;
    int32_t end = 0;
    GetSelection(start, end);
    SetProseSelection(GetDoc(), 0, GetTextLength(), kProseDrawNone);
    // The guard ends with this block, so the user's selection is back before the height and the
    // change are announced.
    ScopeGuard restore([&] { SetProseSelection(GetDoc(), start, end, kProseDrawNone); });
    PerformUndo(redraw);
    if (redraw) ForceRedraw();
  }
  if (GetTextHeight(false) != before) HeightChanged();
  NoteChange(cProseUndo);
}

// ---- clipboard --------------------------------------------------------------------------------

bool TProseView::ProvidesFlavor(OSType flavor) {
  if (flavor != kTextFlavor && flavor != kProseFlavor) return false;
  int64_t size = 0;
  // Only a size that is known to be zero rules the flavour out; when the size cannot be found, the
  // flavour still counts as provided.
  if (GetScrapFlavorSize(flavor, size) == noErr && size == 0) return false;
  return true;
}

// Puts the same text on the scrap in several forms, for readers that understand different ones.
// One handle serves the first three, which works because PutFlavor gets a copy of the bytes each
// time; its owner frees it when a flavour fails and throws.
void TProseView::CopyToClipboard() {
  if (!fProse) return;
  CHandleOwner handle(NewHandle(0));
  fProse->WriteToHandle(handle.Get());
  PutFlavor(kProseFlavor, HandleBytes(handle.Get()));
  fProse->WriteTextToHandle(handle.Get());
  PutFlavor(kTextFlavor, HandleBytes(handle.Get()));
  fProse->WriteStylToHandle(handle.Get());
  PutFlavor(kStylFlavor, HandleBytes(handle.Get()));
  PutUnicodeTextOnScrap();
}

void TProseView::PutUnicodeTextOnScrap() {
  if (fProse) PutFlavor(kScrapFlavorTypeUnicodeText, fProse->GetTextUTF8(0, fProse->GetTextLength()));
}

// Writes a flavour and returns its size in bytes. A null handle asks for the size alone: the data
// then goes to a scratch handle that is freed on return.
int32_t TProseView::WriteFlavorData(Handle handle, OSType flavor) {
  if (!fProse || (flavor != kProseFlavor && flavor != kTextFlavor)) return TDocumentView::WriteFlavorData(handle, flavor);
  CHandleOwner scratch(handle == nullptr ? NewHandle(0) : nullptr);
  Handle target = handle != nullptr ? handle : scratch.Get();
  if (flavor == kProseFlavor) fProse->WriteToHandle(target);
  else fProse->WriteTextToHandle(target);
  return int32_t(GetHandleSize(target));
}

void TProseView::PasteText(CStream_AC& stream) {
  if (!fProse) return;
  fProse->ReplaceFromStream(stream);
  // Laid out to its end first, so that AdjustFrame works with the height of the whole new text.
  LayOutProseThrough(GetDoc(), GetTextLength());
  AdjustFrame();
}

void TProseView::WriteText(CStream_AC& stream) {
  if (fProse) fProse->WritePlainText(stream);
}

// ---- drag and drop ----------------------------------------------------------------------------

std::vector<VRect> TProseView::GetDragRegion() {
  // The visible pieces of the highlighted selection, in view coordinates. An empty list means that
  // nothing can be dragged, whether for want of a selection, of the Drag Manager or of focus.
  std::vector<VRect> region;
  StyledDoc doc = GetDoc();
  if (doc == nullptr || !TextDragAndDropEnabled() || !HasDragManager() || GetSelectionLength() == 0) return region;
  VRect visible;
  if (!GetVisibleRect(visible)) return region;
  FocusSaver saver;
  if (!Focus()) return region;
  for (const LongRect& r : ProseSelectionHighlight(doc)) {
    VRect piece;
    if (SectVRect(EngineToView(r), visible, piece)) region.push_back(piece);
  }
  return region;
}

bool TProseView::CanStartDragAt(const VPoint& where) {
  if (!TextDragAndDropEnabled()) return false;
  // With a modifier held the press is a click, so that Shift can still extend the selection from a
  // point inside it.
  if ((GetCurrentKeyModifiers() & (shiftKey | cmdKey | optionKey | controlKey)) != 0) return false;
  for (const VRect& r : GetDragRegion())
    if (VPtInRect(where, r)) return true;
  return false;
}

void TProseView::AddDragFlavors(std::vector<TDragItem>& items) {
  TDragItem item(1);
  // Only promised: the bytes are made when a receiver asks for them. These are the two flavours
  // that WriteFlavorData can write itself.
  item.PromiseFlavor(kProseFlavor);
  item.PromiseFlavor(kTextFlavor);
  for (const VRect& r : GetDragRegion()) {
    VRect w = r;
    LocalToWindow(w);
    // The first piece is taken as it is; uniting it with the still empty bounds might draw their
    // corner in.
    item.fBounds = item.fBounds.IsEmpty() ? w : UnionVRect(item.fBounds, w);
  }
  items.push_back(std::move(item));
}

TDragTracker* TProseView::MakeDragTracker(const VPoint& where, std::vector<TDragItem> items) {
  return new TProseDragTracker(this, where, std::move(items));
}

bool TProseView::WillAcceptDrag(TDragSession& drag) { return CanAcceptDrop(drag); }

bool TProseView::CanAcceptDrop(TDragSession& drag) {
  // Exactly one item is taken, and items count from 1.
  if (!TextDragAndDropEnabled() || !fEditable || drag.CountItems() != 1) return false;
  TDragItem& item = drag.GetItem(1);
  return item.HasFlavor(kProseFlavor) || item.HasFlavor(kTextFlavor);
}

// Draws in XOR, so a second call with the same offset and the same grey takes the caret off again.
// Callers have to keep the calls in pairs.
void TProseView::DrawDropCaret(int32_t offset, bool grey) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr || !Focus()) return;
  const LongRect caret = ProseCaretRect(doc, offset);
  // QuickDraw's rectangles hold 16-bit numbers, so places in a long text are clamped. The width is
  // at least 1, as an empty rectangle would paint nothing.
  Rect r{ClampToShort(caret.top), ClampToShort(caret.left), ClampToShort(caret.bottom),
         ClampToShort(std::max(caret.right, caret.left + 1))};
  PenState saved;
  GetPenState(&saved);
  PenNormal();
  PenMode(patXor);
  Pattern gray;
  if (grey) PenPat(GetQDGlobalsGray(&gray));
  PaintRect(&r);
  SetPenState(&saved);
}

void TProseView::DragEnter(TDragSession& drag, const VPoint& where) {
  // -1 means that no drop caret is on the screen; DragWithin then draws one without first erasing.
  fDropOffset = -1;
  DragWithin(drag, where);
}

// Keeps the drop caret under the mouse. Over the selection being dragged from this very view there
// is no place to drop, so the offset becomes -1 and the caret goes.
void TProseView::DragWithin(TDragSession& drag, const VPoint& where) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  int32_t offset = -1;
  bool overSelection = false;
  if (drag.GetSourceView() == this)
    for (const VRect& r : GetDragRegion())
      if (VPtInRect(where, r)) overSelection = true;
  {
    FocusSaver saver;
    if (!overSelection && Focus()) offset = ProseOffsetAtPoint(doc, ViewToEngine(where));
  }
  // Needed for more than speed: drawing at an unchanged offset would erase the caret, since it is
  // drawn in XOR.
  if (offset == fDropOffset) return;
  FocusSaver saver;
  const bool grey = !IsActive();
  if (fDropOffset >= 0) DrawDropCaret(fDropOffset, grey);
  fDropOffset = offset;
  if (fDropOffset >= 0) DrawDropCaret(fDropOffset, grey);
}

// Takes the caret off the screen but keeps fDropOffset, which MakeDropCommand reads; DragEnter
// sets it back to -1.
void TProseView::DragLeave(TDragSession&) {
  if (fDropOffset < 0) return;
  FocusSaver saver;
  DrawDropCaret(fDropOffset, !IsActive());
}

// Within this view a move is one command that knows the target offset. From another source it
// becomes a plain drop of the first item, and cProseDragRemove clears the selection here. Without
// a drop offset, moves and drops give no command.
TCommand* TProseView::MakeDropCommand(CommandNumber number, TDragSession& drag) {
  switch (number) {
    case cProseDragMove:
      if (drag.GetSourceView() == this) {
        if (fDropOffset < 0) return nullptr;
        return new TProseDragMoveCommand(this, fDropOffset);
      }
      [[fallthrough]];
    case cProseDrop:
      if (fDropOffset < 0 || drag.CountItems() < 1) return nullptr;
      return new TProseDragDropCommand(cProseDrop, this, drag.GetItem(1), fDropOffset);
    case cProseDragRemove:
      return new TProseClearCommand(cProseDragRemove, this);
    default:
      return nullptr;
  }
}
