#include "notebook/NotebookSearcher.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "notebook/DrawingTools.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Document.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

constexpr EventNumber kButtonHit = 3;
constexpr EventNumber kEditTextHit = 7;
constexpr EventNumber kCheckBoxHit = 4;
constexpr ResID kMessageAlert = 1002;
constexpr int16_t kEmptySelectionItem = 6;
constexpr int16_t kSelectionTooLongItem = 7;
constexpr size_t kLongestText = 255;
constexpr size_t kLongestShownText = 31;
constexpr size_t kShownTextCut = 30;
constexpr char kEllipsis = '\xC9';  // "…" in the Mac OS Roman character set
constexpr int32_t kClearOfThePalette = 40;  // room for the find window's title bar

TNotebookSearcher* gSearcher = nullptr;

// A Greek letter (a Symbol font byte) as a message shows it: messages are Mac OS Roman, so it is
// that character where Mac OS Roman has it (pi, Omega), else its name ("alpha").
std::string ShownGreekLetter(uint8_t byte) {
  static const char* const kNames[] = {
      "Alpha", "Beta",  "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota", "Kappa", "Lambda",
      "Mu",    "Nu",    "Xi",    "Omicron", "Pi",    "Rho",  "sigma", "Sigma", "Tau", "Upsilon", "Phi",
      "Chi",   "Psi",   "Omega"};
  constexpr char32_t kCapitalAlpha = 0x391, kCapitalOmega = 0x3A9, kAlpha = 0x3B1, kOmega = 0x3C9;
  const char32_t c = SymbolToUnicode(byte);
  const int roman = UnicodeToMacRoman(c);
  if (roman >= 0 && MacRomanToUnicode(uint8_t(roman)) == c) return std::string(1, char(roman));
  if (c >= kCapitalAlpha && c <= kCapitalOmega) return kNames[c - kCapitalAlpha];
  if (c >= kAlpha && c <= kOmega) return MacRomanLowerString(kNames[c - kAlpha]);
  return DescribeCodePoints(std::u32string(1, c));
}

// A find or replace text as the Replace All messages show it: its Greek letters readable, and a
// text of 32 or more characters as its first 30 and an ellipsis.
std::string ShownText(const std::string& text, const std::vector<TextRun>& greek) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool isGreek = std::any_of(greek.begin(), greek.end(), [&](const TextRun& run) {
      return int32_t(i) >= run.start && int32_t(i) < run.end;
    });
    shown += isGreek ? ShownGreekLetter(uint8_t(text[i])) : std::string(1, text[i]);
  }
  if (shown.size() <= kLongestShownText) return shown;
  return shown.substr(0, kShownTextCut) + kEllipsis;
}

// The window of the find dialog, which tells its content when it closes.
class TFindWindow : public TWindow {
 public:
  TEventHandler* Clone() override { return nullptr; }
  void Close() override {
    if (auto* view = dynamic_cast<TFindDialogView*>(FindSubView('find'))) view->WindowClosing();
    TWindow::Close();
  }
};

TCheckBox* CheckBox(TView* view, IDType id) { return dynamic_cast<TCheckBox*>(view->FindSubView(id)); }
TEditText* EditText(TView* view, IDType id) { return dynamic_cast<TEditText*>(view->FindSubView(id)); }

void EnableControl(TView* view, IDType id, bool enable, bool redraw) {
  TView* control = view->FindSubView(id);
  if (control != nullptr && control->IsEnabled() != enable) control->SetEnabled(enable, redraw);
}

// A find window in its default place would open under the floating tools palette, which stays
// in front of it: it is moved below the palette when the two would overlap.
void KeepClearOfThePalette(TWindow& window) {
  TToolsMenuView* tools = GetToolsPalette();
  TWindow* palette = tools != nullptr && tools->IsPaletteShown() ? tools->GetWindow() : nullptr;
  if (palette == nullptr) return;
  const VPoint at = palette->GetScreenLocation(), size = palette->GetSize();
  const VPoint mine = window.GetScreenLocation(), mySize = window.GetSize();
  const bool overlaps = mine.v < at.v + size.v && at.v < mine.v + mySize.v && mine.h < at.h + size.h &&
                        at.h < mine.h + mySize.h;
  if (overlaps) window.SetScreenLocation(VPoint{at.v + size.v + kClearOfThePalette, mine.h});
}

}  // namespace

TNotebookSearcher* GetNotebookSearcher() { return gSearcher; }

TNotebookSearcher::TNotebookSearcher() { gSearcher = this; }

TNotebookSearcher::~TNotebookSearcher() {
  if (fFindView != nullptr) {
    TFindDialogView* view = fFindView;
    view->SetSearcher(nullptr);
    fFindView = nullptr;
    if (TWindow* window = view->GetWindow()) window->Close();
  }
  if (gSearcher == this) gSearcher = nullptr;
}

void TNotebookSearcher::SetTarget(TProseView* target) {
  fTarget = target;
  if (fFindView != nullptr) fFindView->EnableButtons(target != nullptr, true);
}

void TNotebookSearcher::ShowFindWindow() {
  TWindow* window = fFindView != nullptr ? fFindView->GetWindow() : nullptr;
  if (window != nullptr) {
    window->Select();
  } else {
    window = NewTemplateWindow(kFindWindowView, nullptr);
    if (window == nullptr) RequireThrow();
    auto* view = dynamic_cast<TFindDialogView*>(window->FindSubView('find'));
    if (view == nullptr) {
      window->Close();
      RequireThrow();
    }
    fFindView = view;
    view->SetSearcher(this);
    // The texts may hold Greek letters, as the notebook does.
    for (IDType field : {IDType('text'), IDType('subs')})
      if (TEditText* edit = EditText(view, field)) edit->fTakesGreek = true;
    view->WriteState(fState, true);
    view->EnableButtons(fTarget != nullptr, false);
    if (fState.fLocation.v != 0 || fState.fLocation.h != 0) window->SetScreenLocation(fState.fLocation);
    else KeepClearOfThePalette(*window);
    // It stays in front of the notebook it searches (BringTargetForward).
    if (fTarget != nullptr && fTarget->GetWindow() != nullptr) window->SetOwnerWindow(fTarget->GetWindow());
    window->Open();
  }
  TView* text = window->FindSubView('text');
  if (text == nullptr) RequireThrow();
  window->SetTarget(text);
}

void TNotebookSearcher::FindWindowClosed(TFindDialogView* view) {
  if (view == nullptr || view != fFindView) return;
  view->ReadState(fState);
  fFindView = nullptr;
}

void TNotebookSearcher::ReadWindow() {
  if (fFindView != nullptr) fFindView->ReadState(fState);
}

int32_t TNotebookSearcher::Search(int32_t from, int32_t to) const {
  return fTarget->FindText(from, to, fState);
}

void TNotebookSearcher::BringTargetForward() {
  TWindow* window = fTarget->GetWindow();
  TDispatcher* dispatcher = TDispatcher::Get();
  if (window == nullptr || dispatcher == nullptr) return;
  // The find window belongs to the window it searches, which the window system keeps it in front
  // of: brought forward to show what was found, the document does not bury it.
  if (fFindView != nullptr)
    if (TWindow* find = fFindView->GetWindow(); find != nullptr && find != window) find->SetOwnerWindow(window);
  if (dispatcher->GetFrontWindow() != window) window->Select();
}

bool TNotebookSearcher::FindNext() {
  if (fTarget == nullptr) RequireThrow();
  ReadWindow();
  const auto length = int32_t(fState.fFindText.size());
  if (length == 0) return false;
  int32_t start = 0, end = 0;
  fTarget->GetSelection(start, end);
  const bool backwards = fState.fBackwards;
  int32_t from = start;
  // A selection as long as the find text is taken to be the last match: it is not found again.
  if (end - start == length) from = backwards ? start - 1 : start + 1;
  int32_t found = Search(from, backwards ? 0 : fTarget->GetTextLength());
  // Wrapped around, the search comes back to the selection itself: the only match is found again.
  if (found < 0 && fState.fWrapAround)
    found = backwards ? Search(fTarget->GetTextLength(), start) : Search(0, start);
  if (found < 0) {
    SysBeep(4);
    return false;
  }
  BringTargetForward();
  const bool redraw = fTarget->IsVisible() && fTarget->GetWindow() != nullptr;
  fTarget->SetSelection(found, found + length, redraw);
  fTarget->RevealSelection(redraw);
  return true;
}

void TNotebookSearcher::Replace(bool findAfter) {
  if (fTarget == nullptr) RequireThrow();
  ReadWindow();
  BringTargetForward();
  fTarget->PostCommand(new TReplaceCommand(cReplaceAndFindNext, fTarget, this, findAfter, ReplaceText()));
}

int32_t TNotebookSearcher::ReplacePass(int32_t start, int32_t limit, int32_t& last) {
  const auto findLength = int32_t(fState.fFindText.size());
  const auto replaceLength = int32_t(fState.fReplaceText.size());
  const auto* replacement = reinterpret_cast<const uint8_t*>(fState.fReplaceText.data());
  int32_t count = 0;
  int32_t found = Search(start, limit);
  while (found >= 0) {
    ++count;
    fTarget->ReplaceText(found, found + findLength, replacement, replaceLength, false, false);
    // The replacement shows as itself: its Greek letters in the Symbol font, its Latin letters
    // not, also where it took the font of a Greek letter before it.
    if (TProse* prose = fTarget->GetProse())
      prose->SetFontsOfInsertedText(found, replaceLength, fState.fReplaceSymbolRuns, kProseDrawNone);
    last = found;
    if (fState.fBackwards) {
      found = Search(found - findLength, limit);
    } else {
      // The search resumes after the inserted text, so a replacement that holds the find text is
      // not found again.
      limit += replaceLength - findLength;
      found = Search(found + replaceLength, limit);
    }
  }
  return count;
}

int32_t TNotebookSearcher::ReplaceAll() {
  if (fTarget == nullptr) RequireThrow();
  ReadWindow();
  const auto findLength = int32_t(fState.fFindText.size());
  const auto replaceLength = int32_t(fState.fReplaceText.size());
  if (findLength == 0) return 0;
  const std::string shownFind = ShownText(fState.fFindText, fState.fFindSymbolRuns);
  const std::string shownReplace = ShownText(fState.fReplaceText, fState.fReplaceSymbolRuns);
  ParamText(shownFind, shownReplace);
  if (Alert(kReplaceAllConfirmAlert) != 1) return -1;
  int32_t start = 0, end = 0;
  fTarget->GetSelection(start, end);
  int32_t last = start;
  int32_t count = ReplacePass(start, fState.fBackwards ? 0 : fTarget->GetTextLength(), last);
  if (fState.fWrapAround) {
    if (fState.fBackwards) {
      // The first pass replaced text before the selection's start, which moved it by the change
      // in length of each replacement: the second pass stops where it is now.
      const int64_t moved = int64_t(count) * (replaceLength - findLength);
      const auto limit = int32_t(std::clamp<int64_t>(int64_t(start) + 1 + moved, 0, INT32_MAX));
      count += ReplacePass(fTarget->GetTextLength(), limit, last);
    } else {
      count += ReplacePass(0, start - 1, last);
    }
  }
  if (count != 0) {
    // Not undoable: what could be undone before refers to the text as it was.
    if (TApplication* application = GetApplication()) application->EmptyCommandHistory(fTarget->GetDocument());
    if (TDocument* document = fTarget->GetDocument()) document->Changed();
    fTarget->NoteChange(cReplaceAndFindNext);
    BringTargetForward();
    fTarget->AdjustFrame();
    const bool redraw = fTarget->IsVisible() && fTarget->GetWindow() != nullptr;
    if (redraw) fTarget->ForceRedraw();
    fTarget->SetSelection(last, last + replaceLength, redraw);
    fTarget->RevealSelection(redraw);
  }
  ParamText(shownFind, shownReplace, count == 1 ? "1 occurrence" : std::to_string(count) + " occurrences");
  Alert(kReplaceAllDoneAlert);
  return count;
}

void TNotebookSearcher::EnterSelection() {
  if (fTarget == nullptr) RequireThrow();
  int32_t start = 0, end = 0;
  fTarget->GetSelection(start, end);
  const int32_t length = end - start;
  if (length > 0 && length < 256) {
    StoredText selected;
    if (const TProse* prose = fTarget->GetProse()) selected = prose->GetStoredText(start, end);
    fState.fFindText = selected.text;
    fState.fFindSymbolRuns = selected.symbolRuns;
    if (fFindView != nullptr) fFindView->WriteState(fState, true);
    FindNext();
    return;
  }
  const std::string message = GetIndString(kNotebookStrings, length == 0 ? kEmptySelectionItem : kSelectionTooLongItem);
  ParamText(message.substr(0, 255));
  Alert(kMessageAlert);
}

void TNotebookSearcher::DoCommand(CommandNumber command) {
  if (fTarget == nullptr) RequireThrow();
  switch (command) {
    case cFind:
      ShowFindWindow();
      break;
    case cFindNext:
      FindNext();
      break;
    case cEnterSelection:
      EnterSelection();
      break;
    case cReplace:
      Replace(false);
      break;
    case cReplaceAndFindNext:
      Replace(true);
      break;
    default:
      break;
  }
}

void TNotebookSearcher::EnableCommands() {
  if (fTarget == nullptr) return;
  ReadWindow();
  for (CommandNumber command : {cFindMenu, cFind, cEnterSelection}) EnableCommand(command, true);
  // Nothing is searched for an empty find text.
  EnableCommand(cFindNext, !fState.fFindText.empty());
  const bool matches = SelectionMatches();
  EnableCommand(cReplace, matches);
  EnableCommand(cReplaceAndFindNext, matches);
}

bool TNotebookSearcher::SelectionMatches() {
  if (fTarget == nullptr) RequireThrow();
  if (FindOtherNotebookView(nullptr) != fTarget) return false;
  int32_t start = 0, end = 0;
  fTarget->GetSelection(start, end);
  if (end - start != int32_t(fState.fFindText.size()) || end - start > 255 || fState.fFindText.empty()) return false;
  // The selection is the find text, Greek letters for Greek letters (whole words or not).
  CNotebookSearchState exact = fState;
  exact.fWholeWords = false;
  exact.fBackwards = false;
  return fTarget->FindText(start, start, exact) == start;
}

StoredText TNotebookSearcher::ReplaceText() const {
  StoredText text;
  text.text = fState.fReplaceText;
  text.symbolRuns = fState.fReplaceSymbolRuns;
  return text;
}

// ---- the find window ----

void TFindDialogView::EnableButtons(bool hasTarget, bool redraw) {
  const TEditText* text = EditText(this, 'text');
  const bool searchable = hasTarget && text != nullptr && !text->GetText().empty();
  EnableControl(this, 'next', searchable, redraw);
  EnableControl(this, ' all', searchable, redraw);
  bool matches = false;
  if (searchable && fSearcher != nullptr) {
    CNotebookSearchState& state = fSearcher->GetState();
    ReadState(state);
    matches = fSearcher->SelectionMatches();
  }
  EnableControl(this, 'repl', matches, redraw);
}

void TFindDialogView::ReadState(CNotebookSearchState& state) {
  auto read = [this](IDType id, std::string& text, std::vector<TextRun>& greek) {
    const TEditText* field = EditText(this, id);
    if (field == nullptr) return;
    StoredText stored = field->GetStoredText();
    text = stored.text.substr(0, kLongestText);
    greek.clear();
    for (const TextRun& run : stored.symbolRuns)
      if (run.start < int32_t(text.size())) greek.push_back(TextRun{run.start, std::min(run.end, int32_t(text.size()))});
  };
  read('text', state.fFindText, state.fFindSymbolRuns);
  read('subs', state.fReplaceText, state.fReplaceSymbolRuns);
  if (const TCheckBox* box = CheckBox(this, 'word')) state.fWholeWords = box->IsOn();
  if (const TCheckBox* box = CheckBox(this, 'case')) state.fCaseSensitive = box->IsOn();
  if (const TCheckBox* box = CheckBox(this, 'wrap')) state.fWrapAround = box->IsOn();
  if (const TCheckBox* box = CheckBox(this, 'back')) state.fBackwards = box->IsOn();
  if (TWindow* window = GetWindow()) state.fLocation = window->GetScreenLocation();
}

void TFindDialogView::WriteState(const CNotebookSearchState& state, bool redraw) {
  if (TEditText* text = EditText(this, 'text')) text->SetStoredText(StoredText{state.fFindText, state.fFindSymbolRuns}, redraw);
  if (TEditText* replace = EditText(this, 'subs'))
    replace->SetStoredText(StoredText{state.fReplaceText, state.fReplaceSymbolRuns}, redraw);
  if (TCheckBox* box = CheckBox(this, 'word')) box->SetOn(state.fWholeWords, redraw);
  if (TCheckBox* box = CheckBox(this, 'case')) box->SetOn(state.fCaseSensitive, redraw);
  if (TCheckBox* box = CheckBox(this, 'wrap')) box->SetOn(state.fWrapAround, redraw);
  if (TCheckBox* box = CheckBox(this, 'back')) box->SetOn(state.fBackwards, redraw);
}

void TFindDialogView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (fSearcher == nullptr) RequireThrow();
  auto* control = dynamic_cast<TView*>(source);
  const IDType id = control != nullptr ? control->GetIdentifier() : 0;
  if (eventNumber == kButtonHit && (id == 'repl' || id == 'next' || id == ' all')) {
    // The dialog's own buttons act on the notebook: a failure is shown and goes no further.
    try {
      if (fSearcher->GetTarget() == nullptr) return;
      if (id == 'repl') fSearcher->Replace(true);
      else if (id == 'next') fSearcher->FindNext();
      else fSearcher->ReplaceAll();
    } catch (const CException_AC& e) {
      if (!e.IsSilent())
        if (TApplication* app = GetApplication()) app->ShowError(e.GetError(), e.GetMessage(), e.GetDetail());
    }
    return;
  }
  if (eventNumber == kEditTextHit || eventNumber == kCheckBoxHit) EnableButtons(fSearcher->GetTarget() != nullptr, true);
  TView::HandleEvent(eventNumber, source, event);
}

bool TFindDialogView::HandleMenuCommand(CommandNumber command) {
  if (fSearcher == nullptr) RequireThrow();
  if (command == cFind) return true;
  if (command >= cFindNext && command <= cReplaceAndFindNext) {
    if (fSearcher->GetTarget() != nullptr) fSearcher->DoCommand(command);
    return true;
  }
  return TView::HandleMenuCommand(command);
}

void TFindDialogView::EnableMenuCommands() {
  TView::EnableMenuCommands();
  if (fSearcher != nullptr) fSearcher->EnableCommands();
}

void TFindDialogView::WindowClosing() {
  if (fSearcher != nullptr) fSearcher->FindWindowClosed(this);
}

// ---- the replace command ----

TReplaceCommand::TReplaceCommand(CommandNumber number, TProseView* view, TNotebookSearcher* searcher, bool findAfter,
                                 StoredText replaceText)
    : TProseEditCommand(number, view), fSearcher(searcher), fFindAfter(findAfter) {
  SetNewPlainText(std::move(replaceText));
}

void TReplaceCommand::Perform() {
  TProseEditCommand::Perform();
  if (fFindAfter && fSearcher != nullptr && fSearcher == GetNotebookSearcher() && fSearcher->GetTarget() == fView)
    fSearcher->FindNext();
}

void RegisterNotebookSearcherClasses() {
  RegisterClass<TFindDialogView>("TFindDialogView");
  RegisterClass<TFindWindow>("TFindWindow");
}
