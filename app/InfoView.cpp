/*
 * Fills the subviews of an Info window from a Get-Info model and carries the user's edits back to
 * it. MakeInfoViewFromResource builds the window and binds its view through SetInfo, which shows
 * the fields; CInfoWindows::Open then places and opens it. Leaving the name field, deactivating
 * the window and closing it lead to ApplyEdits, which finds out what changed and stores it, and
 * then to AfterEdit, which marks the model and tells the dependents. View and model point at each
 * other, so ForgetInfo has to undo the link before either goes. Without a model there is nothing
 * to show or apply.
 */
#include "app/InfoView.h"

#include <algorithm>

#include "platform/core/Dates.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/Ports.h"

namespace {

// The default comment pane: a framework text view showing the comment's plain text, written
// back in the model's default comment style through the styled-comment codec. A comment shown
// but not edited is never written back, so its styles stay as they were.
class CTextViewCommentPane : public MCommentPane {
 public:
  explicit CTextViewCommentPane(TTEView* view) : fView(view) {}
  void ReadStyledTextFromHandle(Handle styled) override {
    MStyledCommentCodec* codec = GetStyledCommentCodec();
    if (codec == nullptr) ThrowCException(paramErr);  // no text engine to read it
    fView->SetText(codec->PlainText(styled), true);
    // The baseline is read back from the view, not taken from the codec, so a text the view
    // changed on taking it in would not count as a user's edit.
    fShown = fView->GetText();
  }
  Handle WriteStyledTextToHandle() override {
    MStyledCommentCodec* codec = GetStyledCommentCodec();
    if (codec == nullptr) ThrowCException(paramErr);  // no text engine to write it
    // The whole text gets the one style in fStyle, so styles that parts of the comment had are not
    // carried over once it is written back.
    return codec->MakeStyledData(fView->GetText(), fStyle);
  }
  // Compares contents, so a letter typed and deleted again leaves the pane unmodified unless
  // fMarked is set.
  bool IsModified() const override { return fMarked || fView->GetText() != fShown; }
  // Either value makes the present text the new baseline. After true, fMarked alone keeps the pane
  // modified until a call with false.
  void SetModified(bool modified) override {
    fShown = fView->GetText();
    fMarked = modified;
  }
  int32_t GetTextLength() const override { return int32_t(fView->GetText().size()); }
  void SetStyleOverSelection(const CommentStyle& style) override {
    fStyle = style;
    fView->fTextStyle.font = style.font;
    fView->fTextStyle.size = style.size;
    fView->fTextStyle.face = Style(style.face);
    fView->ForceRedraw();
  }

 private:
  TTEView* fView;
  std::string fShown;  // the text as shown or last written back
  bool fMarked = false;
  CommentStyle fStyle;
};

// Empty until a maker is installed; MakeCommentPane then makes the default pane.
CommentPaneMaker gCommentPaneMaker;

const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The abbreviated date and the time without seconds: "14 Dec 2026, 13:26".
std::string DateAndTime(uint32_t secs) {
  DateTimeRec d;
  SecondsToDate(secs, d);
  // Turns months 1 to 12 into indexes 0 to 11: December gives (12 + 11) % 12 = 11. A month of 0
  // also gives 11 and stays inside the table.
  return std::to_string(d.day) + " " + kShortMonths[(d.month + 11) % 12] + " " + std::to_string(d.year) + ", " +
         TimeText(secs, false);
}

// Titles of Info windows: the name and " Info".
std::string InfoTitle(const std::string& name) { return name + " Info"; }

// The Info windows of the models, made from view resource 1021.
class CInfoWindows : public MInfoWindows {
 public:
  void Open(TGeneralInfo& info) override;
  void BringForward(TInfoView* view) override {
    if (TWindow* w = view->GetWindow()) w->Select();
  }
  // The model is let go before the window closes, so the closing code finds no model and applies
  // nothing: edits still pending are dropped.
  void Close(TInfoView* view) override {
    view->ForgetInfo();
    if (TWindow* w = view->GetWindow()) w->Close();
  }
  void ShowAll(TInfoView* view) override { view->ShowAll(view->IsVisible()); }
};

void CInfoWindows::Open(TGeneralInfo& info) {
  TInfoView* view = info.MakeInfoView();
  TWindow* window = view->GetWindow();
  try {
    // Typing in an empty comment starts in the default comment style.
    if (!info.HasComment()) {
      Require(view->GetCommentView() != nullptr);
      MCommentPane* pane = view->GetCommentPane();
      Require(pane != nullptr);
      // MakeCommentPane sets this style only on its default pane; a pane from an installed maker
      // gets it here.
      pane->SetStyleOverSelection(info.GetDefaultCommentStyle());
    }
    // Near the front window, then centred on the screen and staggered by one step.
    TDispatcher* dispatcher = TDispatcher::Get();
    if (TWindow* front = dispatcher != nullptr ? dispatcher->GetFrontWindow() : nullptr) {
      const VPoint at = front->GetScreenLocation();
      // With the front window at v 100, h 200 and 500 wide, a window 300 wide goes to v 116 and h
      // 200 + 100 + 16 = 316. A window wider than the front one makes the middle term negative and
      // starts further left.
      window->SetScreenLocation(
          VPoint{at.v + 16, at.h + (front->GetSize().h - window->GetSize().h) / 2 + 16});
      // No front window to go by: on a screen 600 high and 800 wide with its origin at 0, a window
      // 300 high and 400 wide goes to v 150 + 20 = 170 and h 200 + 6 = 206.
      const Rect screen = GetMainScreenBounds();
      const VPoint size = window->GetSize();
      window->SetScreenLocation(VPoint{screen.top + (screen.bottom - screen.top - size.v) / 2 + 20,
                                       screen.left + (screen.right - screen.left - size.h) / 2 + 6});
    }
  } catch (...) {
    view->ForgetInfo();
    delete window;
    throw;
  }
  // Stands outside the try block: from here on a failure no longer deletes the window.
  window->Open();
  MarkMenusNeedSetup();
  // The described object hears of the edits applied (change 1001).
  if (MDependable_AC* owner = info.GetOwner()) view->AddDependent(owner);
}

CInfoWindows gInfoWindowsOfModels;

}  // namespace

MCommentPane::~MCommentPane() = default;

void SetCommentPaneMaker(CommentPaneMaker maker) { gCommentPaneMaker = std::move(maker); }

// An installed maker goes first and is given the view alone, so the inset and default style set
// below are for the default pane only. Callers must expect null.
std::unique_ptr<MCommentPane> MakeCommentPane(TView* view, const TGeneralInfo* info) {
  if (view == nullptr) return nullptr;
  if (gCommentPaneMaker) return gCommentPaneMaker(view);
  auto* text = dynamic_cast<TTEView*>(view);
  if (text == nullptr) return nullptr;
  // Plain text has no styles of its own: the pane shows it in the default comment style.
  text->fInset = VPoint{3, 4};
  auto pane = std::make_unique<CTextViewCommentPane>(text);
  if (info != nullptr) pane->SetStyleOverSelection(info->GetDefaultCommentStyle());
  return pane;
}

// ---------------------------------------------------------------------------------------------
// TInfoView

TInfoView::TInfoView() : TView(nullptr, VPoint{}, VPoint{}, sizeVariable, sizeVariable) {}

TInfoView::~TInfoView() { ForgetInfo(); }

void TInfoView::ForgetInfo() {
  // The model's pointer is cleared only if it names this view. A copy made by CopyInto shares the
  // model, and its destruction must not unlink the view the model still uses.
  if (fInfo != nullptr && fInfo->GetInfoView() == this) fInfo->SetInfoView(nullptr);
  fInfo = nullptr;
}

TEditText* TInfoView::NameField() const { return dynamic_cast<TEditText*>(const_cast<TInfoView*>(this)->FindSubView('name')); }

TStaticText* TInfoView::Text(IDType id) const {
  return dynamic_cast<TStaticText*>(const_cast<TInfoView*>(this)->FindSubView(id));
}

// The pane is made on first use and kept. If none could be made, the next call tries again.
MCommentPane* TInfoView::GetCommentPane() {
  if (!fCommentPane) {
    fCommentPane = MakeCommentPane(FindSubView('comm'), fInfo);
    // A maker may put a view of its own in the comment view's place.
    fCommentView = FindSubView('comm');
  }
  return fCommentPane.get();
}

// The link is set both ways before ShowAll, because the Show methods read fInfo. With a null model
// they return early and the fields keep their text.
void TInfoView::SetInfo(TGeneralInfo* info, bool redraw) {
  fInfo = info;
  if (info != nullptr) info->SetInfoView(this);
  ShowAll(redraw);
}

void TInfoView::SetWindowTitleFromName(const std::string& name) {
  TWindow* window = GetWindow();
  if (window != nullptr && window->GetTitle() != InfoTitle(name)) window->SetTitle(InfoTitle(name));
}

void TInfoView::ShowName(bool redraw) {
  TEditText* field = NameField();
  if (fInfo == nullptr || field == nullptr) return;
  const Str255 name = fInfo->GetName();
  // When the field already holds the name, the window title is left alone too.
  if (field->GetText() != name) {
    field->SetText(name, redraw);
    SetWindowTitleFromName(name);
  }
}

void TInfoView::ShowText(IDType id, const std::string& text, bool redraw) {
  if (TStaticText* field = Text(id); field != nullptr && field->GetText() != text) field->SetText(text, redraw);
}

void TInfoView::ShowDescription(bool redraw) {
  if (fInfo != nullptr) ShowText('desc', fInfo->GetDescription(), redraw);
}

void TInfoView::ShowDates(bool redraw) {
  if (fInfo == nullptr) return;
  uint32_t created = 0, modified = 0;
  fInfo->GetDates(created, modified);
  ShowText('crea', DateAndTime(created), redraw);
  ShowText('modi', DateAndTime(modified), redraw);
}

void TInfoView::ShowSizes(bool redraw) {
  if (fInfo == nullptr) return;
  int32_t memory = 0, disk = 0;
  fInfo->GetSizes(memory, disk);
  ShowText(' mem', NumToString(memory), redraw);
  ShowText('disk', NumToString(disk), redraw);
}

void TInfoView::ShowComments(bool redraw) {
  (void)redraw;
  // Without a comment the method returns before asking for the pane, so none is made here and an
  // existing one keeps its text.
  if (fInfo == nullptr || !fInfo->HasComment()) return;
  if (MCommentPane* pane = GetCommentPane()) {
    pane->ReadStyledTextFromHandle(fInfo->GetComment());
    // Needed after the read: the default pane's read renews the baseline text but leaves fMarked
    // as it was.
    pane->SetModified(false);
  }
}

void TInfoView::ShowAll(bool redraw) {
  ShowName(redraw);
  ShowDescription(redraw);
  ShowDates(redraw);
  ShowSizes(redraw);
  ShowComments(redraw);
}

// Changing "Memo" to "memo" is an edit with lengthChanged false; changing it to "Memos" is an edit
// that sets it, which ApplyEdits passes on as a change of sizes.
bool TInfoView::NameEdited(bool& lengthChanged) {
  lengthChanged = false;
  TEditText* field = NameField();
  if (fInfo == nullptr || field == nullptr) return false;
  const Str255 name = fInfo->GetName();
  const std::string& text = field->GetText();
  lengthChanged = text.size() != name.size();
  return !EqualString(text, name, true, true);
}

void TInfoView::ApplyName() {
  if (TEditText* field = NameField(); field != nullptr && fInfo != nullptr) fInfo->SetName(TruncatePString(field->GetText()));
}

bool TInfoView::CommentsEdited(bool& sizeChanged) {
  sizeChanged = false;
  MCommentPane* pane = GetCommentPane();
  if (fInfo == nullptr || pane == nullptr) return false;
  const Handle comment = fInfo->GetComment();
  // A null comment counts as 0 bytes. ApplyEdits uses this answer only when the pane is also
  // modified.
  sizeChanged = size_t(pane->GetTextLength()) != (comment != nullptr ? GetHandleSize(comment) : 0);
  return pane->IsModified();
}

void TInfoView::ApplyComments() {
  MCommentPane* pane = GetCommentPane();
  if (pane == nullptr || fInfo == nullptr) return;
  // The handle is new and belongs to this method, so emptying it below does not touch the comment
  // the model holds.
  CHandleOwner data(pane->WriteStyledTextToHandle());
  // An emptied pane removes the comment.
  if (pane->GetTextLength() == 0) SetHandleSize(data.Get(), 0);
  fInfo->SetCommentData(data.Get());
  // Comes last, so that if storing the comment fails the pane stays modified and the next
  // ApplyEdits tries again.
  pane->SetModified(false);
}

// Only stores the edits: a caller that gets true must go on to AfterEdit. Both checks reset
// changed, so sizesChanged collects it for applied edits alone; a longer name with an untouched
// comment gives true for both results.
bool TInfoView::ApplyEdits(bool& sizesChanged) {
  sizesChanged = false;
  if (fInfo == nullptr) return false;
  bool applied = false;
  bool changed = false;
  if (NameEdited(changed)) {
    ApplyName();
    applied = true;
    sizesChanged = sizesChanged || changed;
  }
  if (CommentsEdited(changed)) {
    ApplyComments();
    applied = true;
    sizesChanged = sizesChanged || changed;
  }
  return applied;
}

// The model is marked before Changed, so dependents and ShowDates find it already up to date. The
// Show methods test fInfo again, in case a dependent makes the view let go of the model meanwhile.
void TInfoView::AfterEdit(bool sizesChanged) {
  if (fInfo == nullptr) return;
  fInfo->MarkChanged(sizesChanged, true);
  Changed(kInfoEditsApplied);
  const bool redraw = IsVisible();
  ShowDates(redraw);
  if (sizesChanged) ShowSizes(redraw);
}

// The order matters: once ForgetInfo has cleared fInfo, ApplyPendingEdits returns at once. If
// applying throws, ForgetInfo is not reached here and TInfoWindow::Close calls it.
void TInfoView::WindowClosing() {
  ApplyPendingEdits();
  ForgetInfo();
}

void TInfoView::DoActivate(bool active) {
  TView::DoActivate(active);
  if (!active) ApplyPendingEdits();
}

void TInfoView::ApplyPendingEdits() {
  if (fInfo == nullptr) return;
  bool sizesChanged = false;
  // The title has to be handled before ApplyEdits, which makes model and field agree, so that
  // NameEdited would then answer false. The value left in sizesChanged is reset by ApplyEdits.
  if (TEditText* field = NameField(); field != nullptr && NameEdited(sizesChanged))
    SetWindowTitleFromName(field->GetText());
  if (ApplyEdits(sizesChanged)) AfterEdit(sizesChanged);
}

void TInfoView::DidCreateFromResource() {
  TView::DidCreateFromResource();
  TWindow* window = GetWindow();
  if (window == nullptr) return;
  fCommentView = FindSubView('comm');
  const VPoint size = window->GetSize();
  const VPoint oldMin = window->GetMinSize();
  const VPoint oldMax = window->GetMaxSize();
  const int32_t commentHeight = fCommentView != nullptr ? fCommentView->GetSize().v : 0;
  // The window may shrink until 48 of the comment's height is left: 300 high with a comment of 120
  // gives a minimum of 228. The layout's width is the minimum width.
  const VPoint min{size.v - commentHeight + 48, size.h};
  window->SetResizeLimits(min, VPoint{oldMax.v - oldMin.v, oldMax.h - oldMin.h});
}

void TInfoView::SuperViewChangedSize(const VPoint& delta, bool invalidate) {
  TView::SuperViewChangedSize(delta, invalidate);
  TWindow* window = GetWindow();
  // Size changes before SetInfo has bound a model are not recorded.
  if (fInfo == nullptr || window == nullptr) return;
  const VPoint at = window->GetScreenLocation();
  const VPoint size = window->GetSize();
  // The frame goes in as top, left, bottom, right: a window at 40, 60 that is 300 high and 250
  // wide gives 40, 60, 340, 310.
  fInfo->SetWindowFrame(at.v, at.h, at.v + size.v, at.h + size.h);
}

void TInfoView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == kResignedTargetEvent) {
    if (TEditText* field = NameField(); field != nullptr && source == field) SetWindowTitleFromName(field->GetText());
    bool sizesChanged = false;
    // The source is not tested here: any field that resigns has both name and comment applied,
    // while the title follows the name field alone.
    if (fInfo != nullptr && ApplyEdits(sizesChanged)) AfterEdit(sizesChanged);
  }
  TView::HandleEvent(eventNumber, source, event);
}

TEventHandler* TInfoView::Clone() {
  auto* copy = new TInfoView;
  CopyInto(*copy);
  return copy;
}

// The comment view and pane are not copied, since they belong to the original's subviews; a copy
// looks up its own in GetCommentPane.
void TInfoView::CopyInto(TInfoView& copy) const {
  copy.SetFrame(GetFrame(), false);
  copy.SetIdentifier(GetIdentifier());
  copy.fInfo = fInfo;  // the same model; the model's own view stays this one
}

// ---------------------------------------------------------------------------------------------

void TInfoWindow::Close() {
  if (auto* view = dynamic_cast<TInfoView*>(FindSubView('info'))) {
    try {
      view->WindowClosing();
    } catch (...) {
      // The window closes all the same; what could not be applied is reported.
      view->ForgetInfo();
      // ForgetInfo has to come before this, as WindowClosing was cut short before its own call.
      // Nothing of the window is used afterwards; the exception just goes on to the caller.
      TWindow::Close();
      throw;
    }
  }
  TWindow::Close();
}

void TInfoWindow::CloseByUser() {
  // Asked only on this path: Close itself does not let a field keep the window open.
  if (auto* view = dynamic_cast<TInfoView*>(FindSubView('info')); view != nullptr && view->RefusesEdits()) return;
  TWindow::CloseByUser();
}

void TInfoWindow::ApplyPendingEdits() {
  if (auto* view = dynamic_cast<TInfoView*>(FindSubView('info'))) view->ApplyPendingEdits();
}

void TInfoNameField::DoResignTarget() {
  TEditText::DoResignTarget();
  // Sent after the base class has finished resigning. The field passes itself as the source, which
  // TInfoView::HandleEvent compares with its name field.
  DispatchEvent(kResignedTargetEvent, this, nullptr);
}

TInfoView* MakeInfoView(TGeneralInfo& info) {
  return MakeInfoViewFromResource(info, kInfoWindowView, [](TInfoView*) { return true; });
}

// The :: is needed: without it the name would find this method, which takes no argument.
TInfoView* TGeneralInfo::MakeInfoView() { return ::MakeInfoView(*this); }

TInfoView* MakeInfoViewFromResource(TGeneralInfo& info, ResID viewID,
                                    const std::function<bool(TInfoView*)>& isPane,
                                    MissingInfoView missing) {
  TWindow* window = nullptr;
  try {
    window = NewTemplateWindow(viewID, nullptr);
  } catch (const CException_AC& e) {
    if (e.GetError() == kindNotAvailableErr) throw;  // a class of the layout is not in the program: said as such
    // Other CException_AC errors are turned into memFullErr; exceptions of other types pass
    // through unchanged.
    ThrowCException(memFullErr);
  }
  TView* found = window->FindSubView('info');
  if (found == nullptr) {
    // The window is deleted before either failure is raised, since nobody else holds it yet.
    delete window;
    if (missing == MissingInfoView::kIsBroken) Require(false);
    ThrowCException(memFullErr);
  }
  auto* view = dynamic_cast<TInfoView*>(found);
  // The null test comes first, so isPane is not called without a view.
  if (view == nullptr || !isPane(view)) {
    delete window;
    Require(false);
  }
  try {
    view->SetInfo(&info, false);
  } catch (...) {
    // SetInfo links the model to the view before it shows anything, so a failure while showing
    // leaves a link that must be undone before the window goes.
    view->ForgetInfo();
    delete window;
    throw;
  }
  return view;
}

// Must run before the first Info window is made, as the layouts name these classes by the strings
// given here. The installed object is a global, so no ownership passes.
void RegisterInfoViewClasses() {
  RegisterClass<TInfoView>("TInfoView");
  RegisterClass<TInfoWindow>("TInfoWindow");
  RegisterClass<TInfoNameField>("TInfoNameField");
  SetInfoWindows(&gInfoWindowsOfModels);
}
