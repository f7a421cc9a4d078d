/*
 * Each edit of a text view becomes one replacement: an old range with a saved copy of its text,
 * and a new range with the text that takes its place. The base command records the old side on
 * construction, its subclasses supply the new side, and DoEdit and Undo swap one for the other.
 * The ranges are plain offsets, so they fit only if commands are undone and redone in order.
 * Typing gathers many keys into one command and widens its ranges as it goes. Around the commands,
 * the code converts clipboard and drag flavours and feeds mouse tracking to the engine, which does
 * the selecting.
 */
#include "notebook/ProseCommands.h"

#include <algorithm>

#include "notebook/Prose.h"
#include "notebook/ProseView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Document.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Alerts.h"

namespace {

constexpr ResID kMessageAlert = 1002;

// A view without a document, such as one placed directly in a window, gives its commands the
// window as context.
TEventHandler* ContextOf(TProseView* view) {
  if (view->GetDocument() != nullptr) return view->GetDocument();
  return view->GetWindow();
}

MDependable_AC* NotifiedOf(TProseView* view) { return view->GetDocument(); }

// The characters of a stored 'PROS' flavour in a new document, or null.
StyledDoc ReadProseFlavor(const std::string& bytes) {
  CHandleOwner handle(NewHandle(bytes.size()));
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), *handle.Get());
  TProse prose;
  prose.ReadFromHandle(handle.Get());
  // The document leaves the local TProse here, so the caller owns it and has to dispose of it.
  return prose.TakeDocument();
}

}  // namespace

// The alert only informs: the converted text is returned either way, and the paste or drop goes on
// with what could be kept. The second argument names the text in the message.
StoredText OtherProgramsText(const std::string& utf8, const char* what) {
  StoredText text = UTF8ToStoredText(utf8);
  if (const std::string lost = DescribeLeftOutCharacters(text, what); !lost.empty()) {
    ParamText(lost);
    CautionAlert(kMessageAlert);
  }
  return text;
}

// ---- the edit command -------------------------------------------------------------------------

TProseEditCommand::TProseEditCommand(CommandNumber number, TProseView* view)
    : TCommand(number, ContextOf(view), number != cProseCopy, number != cProseCopy, NotifiedOf(view)),
      fView(view),
      fDoc(view->GetDoc()) {
  // The selection at construction is what the command replaces. The new range starts out the same,
  // and subclasses set its end once they know how long their text is. With a bare caret fOldText
  // stays null, which DoEdit and Undo take as nothing to delete or restore.
  view->GetSelection(fOldStart, fOldEnd);
  fNewStart = fOldStart;
  fNewEnd = fOldEnd;
  if (fOldEnd > fOldStart) fOldText = CopyProseRange(fDoc, fOldStart, fOldEnd);
}

TProseEditCommand::~TProseEditCommand() {
  // Old and new text may be one and the same document, which must not be disposed twice.
  if (fNewStyledText != nullptr && fNewStyledText != fOldText) DisposeProseDoc(fNewStyledText);
  DisposeProseDoc(fOldText);
}

bool TProseEditCommand::RefersToView(const TView* view) const { return view == fView; }

void TProseEditCommand::SetNewPlainText(std::string text) {
  fNewPlainText = std::move(text);
  fNewSymbolRuns.clear();
  // This flag, not the length, says that there is a plain replacement, so an empty string counts
  // as one too.
  fHasNewPlainText = true;
}

void TProseEditCommand::SetNewPlainText(StoredText text) {
  // The plain overload clears the symbol runs, so they have to be assigned after it.
  SetNewPlainText(std::move(text.text));
  fNewSymbolRuns = std::move(text.symbolRuns);
}

// The command owns the document from here on. Null takes the styled text away.
void TProseEditCommand::SetNewStyledText(StyledDoc doc) {
  if (fNewStyledText != nullptr && fNewStyledText != fOldText) DisposeProseDoc(fNewStyledText);
  fNewStyledText = doc;
}

// Afterwards DoEdit deletes nothing and Undo restores nothing. Copying, appending and dropping use
// this, since they leave the selected text in place.
void TProseEditCommand::DropOldText() {
  if (fOldText != nullptr && fOldText != fNewStyledText) DisposeProseDoc(fOldText);
  fOldText = nullptr;
}

bool TProseEditCommand::FilterText(std::string& text) {
  const auto before = int32_t(text.size());
  // The view answers how many characters may stay, and the clamp keeps that answer within the
  // text. Of 120 characters with an answer of 100, the alert reports 20 and the result is true,
  // which tells the caller that the text was cut.
  const int32_t kept = std::clamp(fView->FilterInsertedText(text), 0, int32_t(text.size()));
  text.resize(size_t(kept));
  if (kept < before) {
    fView->AlertTextTooLong(before - kept);
    return true;
  }
  return false;
}

void TProseEditCommand::DoEdit(bool selectNew) {
  const int32_t before = fView->GetTextHeight(false);
  const int16_t draw = fView->EditDrawMode();
  // Deleting comes first because fNewStart counts in the text without the old range. Inserting
  // first would shift both ranges.
  if (fOldText != nullptr) DeleteProseRange(fDoc, fOldStart, fOldEnd, draw);
  if (fNewStyledText != nullptr || fHasNewPlainText) {
    SetProseSelection(fDoc, fNewStart, fNewStart, kProseDrawNone);
    if (fNewStyledText != nullptr) {
      if (ProseTextLength(fNewStyledText) > 0) PasteProseDoc(fDoc, fNewStyledText, fNewStart, draw);
    } else {
      InsertProseText(fDoc, reinterpret_cast<const uint8_t*>(fNewPlainText.data()), int32_t(fNewPlainText.size()),
                      fNewStart, kProseInsertData, 0, draw);
      // The symbol runs describe characters that must already be in the document, so the fonts
      // follow the insertion.
      if (TProse* prose = fView->GetProse())
        prose->SetFontsOfInsertedText(fNewStart, int32_t(fNewPlainText.size()), fNewSymbolRuns, draw);
    }
  }
  // The view learns of a new height before the selection is revealed, so that the scrolling below
  // works with the new extent.
  if (fView->GetTextHeight(false) != before) fView->HeightChanged();
  if (selectNew) fView->SetSelection(fNewStart, fNewEnd, true);
  fView->NoteChange(fCommandNumber);
  fView->DidEditText(fCommandNumber);
  fView->RevealSelection(true);
}

void TProseEditCommand::Perform() {
  DoEdit(false);
  TCommand::Perform();
}

// Runs DoEdit backwards: the new range goes first, then the old text returns at fOldStart, an
// offset that counts in the text without the new range.
void TProseEditCommand::Undo() {
  const int32_t before = fView->GetTextHeight(false);
  const int16_t draw = fView->EditDrawMode();
  if (fNewStyledText != nullptr || fHasNewPlainText) DeleteProseRange(fDoc, fNewStart, fNewEnd, draw);
  if (fOldText != nullptr) {
    SetProseSelection(fDoc, fOldStart, fOldStart, kProseDrawNone);
    PasteProseDoc(fDoc, fOldText, fOldStart, draw);
  }
  if (fView->GetTextHeight(false) != before) fView->HeightChanged();
  fView->SetSelection(fOldStart, fOldEnd, true);
  fView->RevealSelection(true);
  fView->NoteChange(cProseUndo);
  fView->DidEditText(cProseUndo);
  TCommand::Undo();
}

void TProseEditCommand::Redo() {
  DoEdit(true);
}

// ---- cut and copy -----------------------------------------------------------------------------

TProseCutCopyCommand::TProseCutCopyCommand(CommandNumber number, TProseView* view) : TProseEditCommand(number, view) {
  SetChangesClipboard(true);
}

// The clipboard gets a view of its own with a copy of the text, so later edits do not reach it.
// For a cut this happens before anything is deleted: if building the view throws, the guard frees
// it and the text is still whole.
void TProseCutCopyCommand::Perform() {
  auto* clip = new TProseView(nullptr, VPoint{}, VPoint{}, sizeVariable, sizeVariable);
  {
    ScopeGuard free([&] { delete clip; });
    clip->SetPageWidth(fView->GetPageWidth(), false);
    if (fOldText != nullptr) PasteProseDoc(clip->GetDoc(), fOldText, 0, kProseDrawNone);
    // From here on the view is meant for ClaimClipboard, so this method must no longer delete it.
    free.Disarm();
  }
  // The clip view has its own copy by now. A cut keeps the saved text, since DoEdit deletes only
  // when it is there and Undo pastes it back.
  if (fCommandNumber == cProseCopy) DropOldText();
  ClaimClipboard(clip);
  if (fCommandNumber == cProseCopy) {
    // Goes past the edit command's Perform, so a copy neither edits the text nor notes a change.
    TCommand::Perform();
    return;
  }
  TProseEditCommand::Perform();
}

// ---- paste ------------------------------------------------------------------------------------

TProsePasteCommand::TProsePasteCommand(TProseView* view) : TProseEditCommand(cProsePaste, view) {
  // The forms are tried from rich to poor: styled text, then Unicode text if the view does not
  // filter, then plain text. A styled flavour that cannot be read leaves styled null and falls
  // through to the next form.
  int32_t n = 0;
  TView* clipView = GetClipboardView();
  auto* clipText = dynamic_cast<TProseView*>(clipView);
  StyledDoc styled = nullptr;
  bool ownsStyled = false;
  if (CanPaste(kProseFlavor)) {
    if (clipText != nullptr) {
      // Borrowed from the clipboard's view, so ownsStyled stays false; only a document decoded
      // from bytes is disposed by the guard below.
      styled = clipText->GetDoc();
    } else {
      std::string bytes;
      if (GetScrapFlavorData(kProseFlavor, bytes) == noErr) {
        styled = ReadProseFlavor(bytes);
        ownsStyled = true;
      }
    }
  }
  ScopeGuard release([&] {
    if (ownsStyled) DisposeProseDoc(styled);
  });
  if (styled != nullptr) {
    n = ProseTextLength(styled);
    std::string plain;
    bool shortened = false;
    if (view->FiltersInsertedText()) {
      // The filter works on plain characters. Only if it cuts something does the paste give up the
      // styles and insert the shortened plain text.
      plain = CopyProseText(styled, 0, n, 1);
      shortened = FilterText(plain);
    }
    if (shortened) {
      n = int32_t(plain.size());
      SetNewPlainText(std::move(plain));
    } else {
      // A copy is needed in both cases: a borrowed document belongs to the clipboard, and a
      // decoded one is disposed when the constructor ends.
      SetNewStyledText(CopyProseRange(styled, 0, n));
    }
  } else if (!view->FiltersInsertedText() && CanPaste(kScrapFlavorTypeUnicodeText)) {
    // Another program's text: its Greek letters come in as the Symbol font's.
    std::string utf8;
    // If the offered Unicode data cannot be read, the plain text is converted to UTF-8, so that
    // both take the same way in.
    if (GetScrapFlavorData(kScrapFlavorTypeUnicodeText, utf8) != noErr) utf8 = MacRomanToUTF8(ClipboardText());
    StoredText text = OtherProgramsText(utf8, "the pasted text");
    // Counted in stored characters, before the move empties the text. The UTF-8 length would be
    // too large: a Greek alpha takes two bytes there but one here.
    n = int32_t(text.text.size());
    SetNewPlainText(std::move(text));
  } else if (CanPaste(kTextFlavor)) {
    std::string text = ClipboardText();
    if (view->FiltersInsertedText()) FilterText(text);
    n = int32_t(text.size());
    SetNewPlainText(std::move(text));
  }
  // Undo deletes exactly this range, so n has to match what is inserted.
  fNewEnd = fNewStart + n;
}

// ---- appended text ----------------------------------------------------------------------------

TProseAppendCommand::TProseAppendCommand(CommandNumber number, TProseView* view, StoredText text)
    : TProseEditCommand(number, view) {
  // Nothing of the selection goes: the text goes after the last character.
  DropOldText();
  // All offsets meet at the end of the text. Appending 8 characters to 50 gives a new range of 50
  // to 58, which Undo removes again.
  fOldStart = fOldEnd = fNewStart = view->GetTextLength();
  fNewEnd = fNewStart + int32_t(text.text.size());
  SetNewPlainText(std::move(text));
}

TProseBreakCommand::TProseBreakCommand(CommandNumber number, TProseView* view) : TProseEditCommand(number, view) {
  SetNewPlainText(std::string(1, char(GetProseBreakCharacter())));
  fNewEnd = fNewStart + 1;
}

// Passes false, unlike the base command, so that the inserted break does not end up selected.
void TProseBreakCommand::Redo() { DoEdit(false); }

std::string ClipboardText() {
  std::string text;
  OSStatus error = noErr;
  TView* clipView = GetClipboardView();
  if (clipView != nullptr && clipView->HasScrapFlavor(kTextFlavor)) {
    // This program's own clipboard view is asked directly rather than through the scrap. If it
    // offers text but is no TDocumentView, the result is an empty string.
    if (auto* docView = dynamic_cast<TDocumentView*>(clipView)) {
      CHandleOwner handle(NewHandle(0));
      docView->WriteFlavorData(handle.Get(), kTextFlavor);
      text.assign(*handle.Get(), GetHandleSize(handle.Get()));
    }
  } else {
    error = GetScrapFlavorData(kTextFlavor, text);
  }
  // Throws only for a negative code whose low 16 bits are not all zero; -65536, for example,
  // passes and the text read so far is returned.
  if (error < 0 && (error & 0xFFFF) != 0) ThrowCException(error);
  return text;
}

// ---- typing -----------------------------------------------------------------------------------

TProseTypingCommand::TProseTypingCommand(CommandNumber number, TProseView* view, const TToolboxEvent& key)
    : TProseEditCommand(number, view),
      fKey(key),
      fHeight(view->GetTextHeight(false)),
      fFilterTyped(view->FiltersTypedChars()),
      fReportRefused(view->ReportsRefusedChars()) {
  SetChangesClipboard(false);
}

TProseTypingCommand::~TProseTypingCommand() {
  // The view keeps a plain pointer to its typing command, which must not outlive it. The test
  // spares a newer command that has taken its place.
  if (fView->GetTypingCommand() == this) fView->SetTypingCommand(nullptr);
}

// Saves a character that was there before the typing began, just before a backspace removes it.
// Typing two characters at 10 and pressing backspace three times removes the typed ones from
// carets 12 and 11; the third press, at 10, saves the character at 9 and moves both starts to 9.
void TProseTypingCommand::ExtendBackward() {
  int32_t start = 0;
  int32_t end = 0;
  fView->GetSelection(start, end);
  if (start <= 0 || start != fOldStart) return;
  StyledDoc before = CopyProseRange(fDoc, start - 1, start);
  if (fOldText == nullptr) {
    fOldText = before;
  } else {
    // The character stood before the saved text, so it goes in front. fOldEnd stays, because the
    // old range grows to the left.
    PasteProseDoc(fOldText, before, 0, kProseDrawNone);
    DisposeProseDoc(before);
  }
  fOldStart = start - 1;
  fNewStart = start - 1;
}

void TProseTypingCommand::AddKey(const TToolboxEvent& key) {
  if (!fPerformed) {
    // Until Perform has removed the selection, a key has no valid place to go. Perform replays
    // these keys in the order they came.
    fKeysBeforePerform.push_back(key);
    return;
  }
  // A visible view in a window needs the focus to draw, and without it the key is dropped. A
  // hidden view or one without a window goes on regardless.
  if (!fView->Focus() && fView->GetWindow() != nullptr && fView->IsVisible()) return;
  ObscureCursor();
  uint8_t character = key.fCharacter;
  const bool backspace = character == kBackspaceCharCode;
  const bool forwardDelete = character == kDeleteCharCode;
  // Once found true, the choice holds for the rest of this command, even when the caret has left
  // the place where the font was chosen.
  if (!fSymbolChosen) fSymbolChosen = SymbolFontChosenAtCaret();
  if (backspace) {
    int32_t start = 0;
    int32_t end = 0;
    fView->GetSelection(start, end);
    // Has to come before the engine handles the key, while the character can still be copied.
    if (start == end) ExtendBackward();
  }
  TToolboxEvent event = key;
  // A Greek letter (a character Mac OS Roman lacks) is typed as the byte that shows it in the
  // Symbol font. A view that filters what is typed takes no such key: the byte is a Latin letter.
  const int symbol = TProseView::SymbolFontByteOfKey(key);
  // Backspace is never filtered, while forward delete is put to AcceptsTypedChar like other
  // characters. A refused key returns before the text or the ranges change.
  if (fFilterTyped && !backspace && (symbol >= 0 || !fView->AcceptsTypedChar(character, &event))) {
    if (fReportRefused) fView->RejectedTypedChar(character, &event);
    return;
  }
  // The view may change an accepted key (a filtering view too: the sequence editor's text pane
  // turns the typing monitor's keys into residues there).
  if (!backspace) fView->WillTypeChar(character, &event);
  const int16_t draw = fView->EditDrawMode();
  if (symbol >= 0) {
    character = uint8_t(symbol);
    TypeInSymbolFont(character, draw);
  } else if (forwardDelete) {
    DeleteForward(draw);
  } else {
    // A character the keyboard typed shows as itself, also after a Greek letter, unless the user
    // chose the Symbol font to type in.
    if (!key.fText.empty() && character >= 0x20 && !backspace && !fSymbolChosen) KeepTypingOutOfSymbolFont();
    // A backspace comes through here too: the engine takes it as a typed character and does the
    // removing itself.
    InsertProseText(fDoc, &character, 1, -1, kProseInsertTyped, 0, draw);
  }
  if (!(backspace && !fReportRefused)) fView->DidTypeChar(character, &event);
  const int32_t height = fView->GetTextHeight(false);
  if (height != fHeight) {
    fView->HeightChanged();
    fHeight = height;
  }
  int32_t start = 0;
  int32_t end = 0;
  fView->GetSelection(start, end);
  // The caret marks the end of what was typed, so the new range follows it, shrinking with a
  // backspace as well. This relies on the caret standing right after the typed text when a key
  // arrives.
  fNewEnd = end;
  fView->InvalidateCursor();
  fView->RevealSelection(true);
  fView->NoteChange(fCommandNumber);
  fView->DidEditText(fCommandNumber);
}

void TProseTypingCommand::TypeInSymbolFont(uint8_t character, int16_t draw) {
  // A Latin letter typed next leaves the Symbol font again (KeepTypingOutOfSymbolFont).
  SetProseFont(fDoc, -1, -1, SymbolFontName(), kProseDrawNone);
  // The font was set at the insertion point first, because a typed character takes its style from
  // there.
  InsertProseText(fDoc, &character, 1, -1, kProseInsertTyped, 0, draw);
}

bool TProseTypingCommand::SymbolFontChosenAtCaret() const {
  int32_t start = 0, end = 0;
  fView->GetSelection(start, end);
  // Finding the Symbol font at the caret is not enough, since a Greek letter just typed leaves it
  // there too. The caret must also stand where the view recorded that a font was chosen.
  return start == end && start == fView->GetFontChosenAt() && IsSymbolFont(GetProseStyle(fDoc, -1, -1));
}

bool TProseTypingCommand::SelectionInSymbolFont() const {
  if (fOldEnd <= fOldStart) return false;
  const std::vector<TextRun> runs = ProseFontRuns(fDoc, fOldStart, fOldEnd, kFontIDSymbol);
  // The runs count from the start of the selection, so a selection of 20 to 26 wholly in the
  // Symbol font gives the single run 0 to 6. This reads the document, so it must be asked before
  // the selection is deleted.
  return runs.size() == 1 && runs[0].start == 0 && runs[0].end == fOldEnd - fOldStart;
}

void TProseTypingCommand::DeleteForward(int16_t draw) {
  int32_t caret = 0, end = 0;
  fView->GetSelection(caret, end);
  const int32_t length = ProseTextLength(fDoc);
  // With a range selected or the caret at the end there is nothing to do. The test also keeps
  // caret + 1 within the length, as the clamp below needs.
  if (caret != end || caret >= length) return;
  // What the key may remove is kept before it goes; the key's own rules say how much it removes.
  const int32_t reach = std::clamp(ProseStepRightOfCaret(fDoc), caret + 1, length);
  StyledDoc reachable = CopyProseRange(fDoc, caret, reach);
  ScopeGuard dispose([&] { DisposeProseDoc(reachable); });
  const uint8_t key = kDeleteCharCode;
  InsertProseText(fDoc, &key, 1, -1, kProseInsertTyped, 0, draw);
  // Measured by length, since the key may remove less than the step that was copied.
  const int32_t removed = length - ProseTextLength(fDoc);
  if (removed <= 0 || reachable == nullptr) return;
  // Characters removed without having been copied could not be restored by Undo, so this stops
  // with an error.
  if (removed > ProseTextLength(reachable)) RequireThrow();
  StyledDoc gone = removed == ProseTextLength(reachable) ? reachable : CopyProseRange(reachable, 0, removed);
  // When the whole copy was removed, it is itself passed on below, so the guard must not dispose
  // it as well.
  if (gone == reachable) dispose.Disarm();
  // The removed characters followed the replaced range: they join its end.
  if (fOldText == nullptr) {
    fOldText = gone;
  } else {
    PasteProseDoc(fOldText, gone, ProseTextLength(fOldText), kProseDrawNone);
    DisposeProseDoc(gone);
  }
  // Only the old range grows; the caret and the new range stay. Typing two characters at 10 and
  // then deleting one forward gives an old range of 10 to 11 and a new one of 10 to 12.
  fOldEnd += removed;
}

void TProseTypingCommand::KeepTypingOutOfSymbolFont() {
  TProse* prose = fView->GetProse();
  if (!IsSymbolFont(GetProseStyle(fDoc, -1, -1)) || prose == nullptr) return;
  int32_t start = 0, end = 0;
  fView->GetSelection(start, end);
  // Changes only the style at the caret, for what is typed next; the Greek letters already there
  // keep their font.
  SetProseFont(fDoc, -1, -1, prose->RomanFontBefore(start), kProseDrawNone);
}

void TProseTypingCommand::EndTyping() {
  if (fView->GetTypingCommand() == this) fView->SetTypingCommand(nullptr);
}

void TProseTypingCommand::Perform() {
  const bool rangeSelected = fOldEnd > fOldStart;
  const bool deletes = fKey.fCharacter == kBackspaceCharCode || fKey.fCharacter == kDeleteCharCode;
  // A letter typed over a selection all in the Symbol font takes that font, as typing over a
  // selection takes its style in every editor.
  fSymbolChosen = !deletes && SelectionInSymbolFont();
  // The selection the first key replaces goes first (a deleting key replaces it with nothing).
  if (fOldText != nullptr) {
    const int32_t before = fView->GetTextHeight(false);
    DeleteProseRange(fDoc, fOldStart, fOldEnd, fView->EditDrawMode());
    SetProseSelection(fDoc, fOldStart, fOldStart, kProseDrawNone);
    // The style at the caret after the deletion need not be that of the deleted text, so the font
    // is set again.
    if (fSymbolChosen) SetProseFont(fDoc, -1, -1, SymbolFontName(), kProseDrawNone);
    if (fView->GetTextHeight(false) != before) fView->HeightChanged();
    fHeight = fView->GetTextHeight(false);
  }
  // The base constructor left this at the end of the selection, but nothing has been typed yet.
  fNewEnd = fNewStart;
  TCommand::Perform();
  // Must be set before AddKey runs, which would otherwise queue the key again.
  fPerformed = true;
  // Backspace or forward delete over a selection has done its work with the deletion above.
  // Passing the key on would remove one more character, so the change is only noted.
  if (!(rangeSelected && deletes)) {
    AddKey(fKey);
  } else {
    fView->NoteChange(fCommandNumber);
    fView->DidEditText(fCommandNumber);
  }
  std::vector<TToolboxEvent> waiting;
  waiting.swap(fKeysBeforePerform);
  for (const TToolboxEvent& key : waiting) AddKey(key);
}

void TProseTypingCommand::Undo() {
  fView->SetSelection(fNewStart, fNewEnd, true);
  // The typed text was not collected key by key. It is copied from the document now, before Undo
  // deletes it, and becomes the text that Redo pastes.
  SetNewStyledText(fNewEnd > fNewStart ? CopyProseRange(fDoc, fNewStart, fNewEnd) : nullptr);
  fHasNewPlainText = false;
  // If nothing typed remains, say after deletions only, the empty plain text still counts as a
  // replacement, so Redo sets the caret at fNewStart.
  if (fNewStyledText == nullptr) SetNewPlainText(std::string());
  // Detached from the view, so that the next key does not extend a command that has been undone.
  EndTyping();
  TProseEditCommand::Undo();
}

void TProseTypingCommand::Redo() { TProseEditCommand::Redo(); }

// ---- drag move and drop -----------------------------------------------------------------------

TProseDragMoveCommand::TProseDragMoveCommand(TProseView* view, int32_t dropOffset)
    : TProseEditCommand(cProseDragMove, view) {
  // The move puts back the text it takes out, so one document serves as both; SetNewStyledText is
  // not needed, as there is nothing to dispose.
  fNewStyledText = fOldText;
  const int32_t length = fOldEnd - fOldStart;
  // A drop behind the selection moves left by its length, because DoEdit deletes first. Moving 1
  // to 3 of "abcdef" to offset 5 gives a new start of 3: "adef" becomes "adebcf". Undo removes 3
  // to 5 and pastes "bc" at 1 again.
  fNewStart = fOldStart < dropOffset ? dropOffset - length : dropOffset;
  fNewEnd = fNewStart + length;
}

TProseDragMoveCommand::~TProseDragMoveCommand() {
  // The old and the new text are one document: the base disposes it once.
  if (fNewStyledText == fOldText) fNewStyledText = nullptr;
}

void TProseDragMoveCommand::Perform() {
  DoEdit(true);
  TCommand::Perform();
}

TProseDragDropCommand::TProseDragDropCommand(CommandNumber number, TProseView* view, TDragItem& item, int32_t offset)
    : TProseEditCommand(number, view) {
  // The text comes from the dragged item and goes in at the drop offset, so the view's selection
  // is not replaced.
  DropOldText();
  fOldStart = fOldEnd = fNewStart = fNewEnd = offset;
  int32_t n = 0;
  std::string bytes;
  if (item.HasFlavor(kProseFlavor) && item.GetFlavorData(kProseFlavor, bytes)) {
    StyledDoc styled = ReadProseFlavor(bytes);
    n = ProseTextLength(styled);
    bool shortened = false;
    std::string plain;
    if (view->FiltersInsertedText()) {
      plain = CopyProseText(styled, 0, n, 1);
      shortened = FilterText(plain);
    }
    if (shortened) {
      DisposeProseDoc(styled);
      n = int32_t(plain.size());
      SetNewPlainText(std::move(plain));
    } else {
      // This document was decoded here and belongs to nobody else, so the command takes it over
      // without a copy, unlike a paste.
      SetNewStyledText(styled);
    }
  } else if (!view->FiltersInsertedText() && item.GetFlavorData(kScrapFlavorTypeUnicodeText, bytes)) {
    // Another program's text: its Greek letters come in as the Symbol font's.
    StoredText text = OtherProgramsText(bytes, "the dropped text");
    n = int32_t(text.text.size());
    SetNewPlainText(std::move(text));
  } else if (item.GetFlavorData(kTextFlavor, bytes)) {
    bool shortened = false;
    if (view->FiltersInsertedText()) shortened = FilterText(bytes);
    n = int32_t(bytes.size());
    SetNewPlainText(std::move(bytes));
    std::string styl;
    // Styles recorded for the whole text would no longer fit one that the filter has shortened.
    if (!shortened && item.HasFlavor(kStylFlavor) && item.GetFlavorData(kStylFlavor, styl)) fStyleData = styl;
  }
  fNewEnd = offset + n;
}

void TProseDragDropCommand::Perform() {
  SetProseSelection(fDoc, fOldStart, fOldEnd, kProseDrawNone);
  DoEdit(true);
  TCommand::Perform();
}

// ---- the selector -----------------------------------------------------------------------------

TProseSelector::TProseSelector(TProseView* view, const VPoint& start, int16_t clickMode)
    : TTracker(cProseSelect, ContextOf(view), false, false, nullptr, view, view->GetScroller(), start),
      fProseView(view),
      fClickMode(clickMode) {
  fConstrainToView = false;
  // The first pair stays as it was for Perform to compare with; the second follows the tracking
  // step by step.
  view->GetSelection(fStartSelection[0], fStartSelection[1]);
  fLastSelection[0] = fStartSelection[0];
  fLastSelection[1] = fStartSelection[1];
}

void TProseSelector::Feed(TrackPhase phase, const VPoint& point) {
  StyledDoc doc = fProseView->GetDoc();
  if (doc == nullptr || !fProseView->Focus()) return;
  LongPoint p = fProseView->ViewToEngine(point);
  // Below the text: to the end of the text.
  const VRect page = fProseView->GetPageRect(0, true);
  VPoint bottom{fProseView->GetTextHeight(false) + page.top, page.right};
  ScaleLongPoint(fProseView->GetScale(), true, bottom);
  // A point below the last line is moved to the right edge of the page, so that the engine takes
  // it as the end of the text.
  if (point.v >= bottom.v) p = fProseView->ViewToEngine(VPoint{point.v, bottom.h});
  TrackProseClick(doc, p, phase, fClickMode);
  // Reached only when the engine has been given the point. A press lost because the view could not
  // take the focus is therefore fed as a press again by DrawFeedback.
  fStarted = true;
}

void TProseSelector::DrawFeedback(const VPoint&, const VPoint&, const VPoint& next, bool turnItOn, bool) {
  // The engine shows the selection itself; each step is fed once, while the feedback is drawn.
  if (turnItOn) Feed(fStarted ? trackMove : trackPress, next);
}

TTracker* TProseSelector::TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool) {
  // The engine has to see one press before any move. Either this method or DrawFeedback may
  // deliver it, and fStarted keeps it from being fed twice.
  if (phase == trackPress && !fStarted) Feed(trackPress, next);
  if (phase == trackRelease) Feed(trackRelease, next);
  int32_t start = 0;
  int32_t end = 0;
  fProseView->GetSelection(start, end);
  if (start != fLastSelection[0] || end != fLastSelection[1]) {
    fProseView->InvalidateCursor();
    fLastSelection[0] = start;
    fLastSelection[1] = end;
  }
  return this;
}

// The engine has already changed the selection during the tracking, so only the cursor is left to
// refresh.
void TProseSelector::Perform() {
  int32_t start = 0;
  int32_t end = 0;
  fProseView->GetSelection(start, end);
  if (start != fStartSelection[0] || end != fStartSelection[1]) fProseView->InvalidateCursor();
}

// ---- the drag source --------------------------------------------------------------------------

std::string SelectionProseFlavor(TProseView* view) {
  // The view must have a TProse. The selection is copied into one of its own, and the bytes are
  // copied out of the handle before its owner goes.
  std::unique_ptr<TProse> copy = TProse::NewFromSelection(*view->GetProse());
  CHandleOwner handle(NewHandle(0));
  copy->WriteToHandle(handle.Get());
  return std::string(*handle.Get(), GetHandleSize(handle.Get()));
}

TProseDragTracker::TProseDragTracker(TProseView* view, const VPoint& start, std::vector<TDragItem> items)
    : TDragTracker(view, start, std::move(items)), fProseView(view) {}

TProseDragTracker::~TProseDragTracker() = default;

// The data are made when the receiver asks, from the selection at that moment, so the selection
// has to stay unchanged until the drag is over.
bool TProseDragTracker::SendFlavorData(TDragItem& item, OSType type, std::string& data) {
  if (type == kProseFlavor) {
    data = SelectionProseFlavor(fProseView);
    return true;
  }
  if (type == kTextFlavor) {
    int32_t start = 0;
    int32_t end = 0;
    fProseView->GetSelection(start, end);
    data = fProseView->GetText(start, end);
    return true;
  }
  if (type == kStylFlavor) {
    // Answering true with no data delivers the flavour as empty: the text arrives without style
    // information.
    data.clear();
    return true;
  }
  return TDragTracker::SendFlavorData(item, type, data);
}
