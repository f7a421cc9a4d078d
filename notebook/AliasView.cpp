/*
 * Ties a small figure to another one by a document reference plus a figure identifier, and looks
 * the other figure up afresh at each use rather than keeping a pointer to it. A lookup goes from
 * the document to its notebook view and from there to the identifier, so a figure that has gone
 * gives null. The alias view owns its reference, and the reference points back to the view so that
 * a change of target refreshes the view's Info. Copying the view or moving it to another document
 * therefore has to renew these ties. The Info classes reach the reference through the view and
 * keep no state of their own about it.
 */
#include "notebook/AliasView.h"

#include <algorithm>

#include "app/VersionStamp.h"
#include "app/ViewShape.h"
#include "app/ViewDocument.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseEngine.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/Streams.h"
#include "platform/framework/Events.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "ui/Magnification.h"

namespace {

constexpr ResID kShortTexts = 1007;
constexpr int16_t kDescriptionItem = 4;
constexpr int16_t kUntitledItem = 5;
constexpr int16_t kAliasNamePrefixItem = 8;
constexpr ResID kNotebookTexts = 10007;
constexpr int16_t kOriginalNotFoundItem = 30;
constexpr ResID kStopMessageAlert = 1003;
constexpr IDType kIconID = 'icon';
constexpr EventNumber kOpenOriginalEvent = 7;

// Icon ids of streams of version 0x01506000 or older, old then new; the first match wins.
constexpr int16_t kOldIconIDs[][2] = {
    {26010, 27037}, {26036, 27042}, {26013, 27039}, {26023, 27036}, {26005, 27035}, {26015, 27034}, {26004, 27033},
    {26029, 27025}, {26000, 27030}, {26031, 27002}, {26035, 27029}, {26014, 27027}, {26048, 27023}, {26003, 27002},
    {26032, 27032}, {26011, 27021}, {26050, 27019}, {26001, 27017}, {26043, 27018}, {26049, 27038}, {26002, 27016},
    {26033, 27015}, {26012, 27014}, {26030, 27013}, {26028, 27024}, {26025, 27012}, {30000, 27010}, {26037, 27009},
    {26046, 27008}, {26034, 27007}, {26024, 27005}, {26040, 27006}, {26041, 27004}, {26047, 27003}, {26038, 27001},
};

// A cross cast: null for a null document and also for one that does not take part in references,
// so callers have to expect null.
MDocumentReferences* ReferencesOf(TDocument* document) { return dynamic_cast<MDocumentReferences*>(document); }

// The figure container of a document that holds figures (a notebook's view).
TParentView* FigureContainerOf(MDocumentReferences* document) {
  // Lookups hand their result straight in, null included, and the next line dereferences it.
  if (document == nullptr) return nullptr;
  // A document of another kind gives no container, so a figure in it is not found even while that
  // document is open.
  auto* notebook = dynamic_cast<TNotebookDocument*>(&document->ReferencedDocument());
  return notebook != nullptr ? notebook->GetNotebookView() : nullptr;
}

}  // namespace

// None of the new ids occurs among the old ones, so an id already translated passes through
// unchanged: 26010 becomes 27037, and 27037 stays 27037. The mapping cannot be turned round, as
// 26031 and 26003 both become 27002.
int16_t TranslateOldAliasIconID(int16_t id) {
  for (const auto& pair : kOldIconIDs)
    if (pair[0] == id) return pair[1];
  return id;
}

// ---- the reference ----

TChildAlias::TChildAlias(TAliasView* owner)
    : TDocumentAlias(owner != nullptr ? ReferencesOf(owner->GetDocument()) : nullptr), fOwnerView(owner) {}

// Takes the target from the other reference but the owner from the caller, so that a change of
// target refreshes the Info of the copy's own view.
TChildAlias::TChildAlias(const TChildAlias& other, TAliasView* owner)
    : TDocumentAlias(other), fOwnerView(owner), fFigureID(other.fFigureID) {}

TChildAlias::~TChildAlias() = default;

// Both checks come before anything is changed, so a figure without a suitable document leaves this
// reference as it was.
void TChildAlias::AttachToFigure(TChildView* figure) {
  if (figure == nullptr) RequireThrow();
  MDocumentReferences* document = ReferencesOf(figure->GetDocument());
  if (document == nullptr) RequireThrow();
  // A figure not yet in a container has no identifier: it takes one now, or nothing could find it.
  if (figure->GetID() == 0)
    if (auto* viewDocument = dynamic_cast<TViewDocument*>(figure->GetDocument())) figure->SetID(viewDocument->NewUniqueID());
  // Read only after the step above, which may just have given the figure its identifier.
  fFigureID = figure->GetID();
  AttachToOpenDocument(document);
}

TChildView* TChildAlias::FindOriginal(bool dontOpen) {
  MDocumentReferences* document = GetTargetDocument();
  // Opening a stored document is the last resort and a visible side effect; callers that only want
  // to know pass dontOpen.
  if (document == nullptr && !dontOpen) document = OpenTargetDocument();
  TParentView* container = FigureContainerOf(document);
  return container != nullptr ? container->FindChildById(fFigureID) : nullptr;
}

// A non-null result says that the document is there, not that the figure was found: when the
// identifier has no figure, the document still comes back with nothing revealed.
MDocumentReferences* TChildAlias::OpenTarget(bool dontOpen) {
  MDocumentReferences* document = TDocumentAlias::OpenTarget(dontOpen);
  if (document == nullptr) return nullptr;
  if (TParentView* container = FigureContainerOf(document))
    if (TChildView* original = container->FindChildById(fFigureID)) original->RevealInWindow(true);
  return document;
}

// The owner may be null, as the constructors accept that, and a view may not have an Info yet;
// either way only the base's part is done.
void TChildAlias::TargetChanged() {
  TDocumentAlias::TargetChanged();
  if (fOwnerView != nullptr)
    if (TGeneralInfo* info = fOwnerView->GetInfo()) info->TouchAndRefresh(false, true);
}

// The identifier follows the base's bytes; ReadFrom has to take them in the same order.
void TChildAlias::WriteTo(CStream_AC& stream) const {
  TDocumentAlias::WriteTo(stream);
  stream.WriteLong(fFigureID);
}

void TChildAlias::ReadFrom(CStream_AC& stream) {
  TDocumentAlias::ReadFrom(stream);
  fFigureID = stream.ReadLong();
}

// ---- the icon ----

TAliasIcon::TAliasIcon() = default;

TAliasIcon::~TAliasIcon() { ClearIcon(); }

// The copy fetches its own icon handle through SetIconID instead of sharing this one, because each
// object disposes of the handle it holds when it is cleared or destroyed.
TEventHandler* TAliasIcon::Clone() {
  auto* copy = new TAliasIcon;
  CopyViewShape(*this, *copy);
  if (fIcon != nullptr) copy->SetIconID(fIconID, false);
  return copy;
}

// Identifier and handle are reset together, keeping the rule that -1 goes with a null handle.
void TAliasIcon::ClearIcon() {
  fIconID = -1;
  DisposeCIcon(fIcon);
  fIcon = nullptr;
}

// An unchanged id returns at once, without a redraw even when one is asked for. An id whose icon
// cannot be loaded is recorded as -1, so asking for the same id again tries the load again instead
// of stopping at the first line.
void TAliasIcon::SetIconID(int16_t id, bool redraw) {
  if (id == fIconID) return;
  ClearIcon();
  if (id != -1) fIcon = GetCIcon(id);
  fIconID = fIcon != nullptr ? id : int16_t(-1);
  if (redraw) ForceRedraw();
}

void TAliasIcon::Draw(const VRect& area) {
  if (fIcon != nullptr) {
    // The icon is plotted into the view's whole extent, so its size follows the frame that the
    // alias view sets for the magnification.
    const Rect r = ViewToQDRect(GetExtent());
    PlotCIcon(&r, fIcon);
  }
  TControl::Draw(area);
}

// ---- the figure ----

TAliasView::TAliasView() = default;

// The reference is copied with this view as its owner and then tied to the document of this copy,
// not that of the source. If the copy has no document yet, SetDocument makes the tie later.
TAliasView::TAliasView(const TAliasView& other, TEventHandler* handler)
    : TSidebarView(other, handler), fIconFrame(other.fIconFrame) {
  if (other.fReference) {
    fReference = std::make_unique<TChildAlias>(*other.fReference, this);
    fReference->SetOwnerDocument(ReferencesOf(GetDocument()));
  }
}

TAliasView::~TAliasView() = default;

// The cast drops const only to call FindSubView. The result is null when there is no such subview
// or it is of another class.
TAliasIcon* TAliasView::GetIcon() const {
  return dynamic_cast<TAliasIcon*>(const_cast<TAliasView*>(this)->FindSubView(kIconID));
}

// Gives 0 when there is no icon view, but -1 when there is one that holds no icon. This value is
// also what gets written to the stream.
int16_t TAliasView::GetToolIconID() {
  TAliasIcon* icon = GetIcon();
  return icon != nullptr ? icon->GetIconID() : int16_t(0);
}

// Other flavors are put to TShapeView directly, passing over TSidebarView.
bool TAliasView::ProvidesFlavor(OSType flavor) { return flavor == 'REFV' || TShapeView::ProvidesFlavor(flavor); }

void TAliasView::DidCreateFromResource() {
  TSidebarView::DidCreateFromResource();
  // Keeps the template's frame as the one for 100 per cent; SetMagnification derives the shown
  // frames from it.
  if (TView* icon = FindSubView(kIconID)) fIconFrame = icon->GetFrame();
  StyleTitle();
  GraphicFrame frame = GetGraphicFrame();
  frame.lineCount = 1;
  SetGraphicFrame(frame);
}

// Styles the text already present and then the selection as well. For an empty title the range
// runs from 0 to 0.
void TAliasView::StyleTitle() {
  TProseView* pane = GetPane();
  if (pane == nullptr) RequireThrow();
  ProseTextStyle style;
  style.font = 1;
  style.face = 2;  // italic
  style.size = 9;
  style.color = RGBColor{0, 0, 0};
  pane->SetStyleOverRange(0, std::max(pane->GetTextLength(), 0), style, false, false);
  pane->SetStyleOverSelection(style, true, false, false);
}

void TAliasView::SetMagnification(int32_t code, bool redraw) {
  TSidebarView::SetMagnification(code, redraw);
  if (TView* icon = FindSubView(kIconID)) {
    // Starts from the stored frame and not from the icon's present one, so rounding does not build
    // up over repeated changes. If the display rectangle is twice the shape rectangle and both
    // start at 0, an edge at 10 goes to 20. The base has to run first, as the display rectangle is
    // read after it.
    VRect frame = fIconFrame;
    MapRectBetween(frame, GetShapeRect(), GetDisplayRect());
    icon->SetFrame(frame, redraw);
  }
}

void TAliasView::SetDocument(TDocument* document) {
  TSidebarView::SetDocument(document);
  // The reference has to follow the figure into its new document, or it would still belong to the
  // former one.
  if (fReference) fReference->SetOwnerDocument(ReferencesOf(document));
}

Str255 TAliasView::GetTitle() const {
  TProseView* pane = GetPane();
  if (pane == nullptr) return {};
  // A Str255 holds at most 255 characters, so a longer title is cut here.
  return pane->GetText(0, std::min(pane->GetTextLength(), 255));
}

void TAliasView::SetTitle(const Str255& title, bool redraw) {
  TProseView* pane = GetPane();
  if (pane == nullptr) RequireThrow();
  pane->SetTextFromString(title, false);
  // Has to come after the new text is in, because the style is laid over the pane's current
  // length.
  StyleTitle();
  if (redraw) ForceRedraw();
}

void TAliasView::SetIconID(int16_t id) {
  if (TAliasIcon* icon = GetIcon()) icon->SetIconID(id, false);
}

void TAliasView::SetOriginal(TChildView* figure) {
  if (figure == nullptr) RequireThrow();
  fReference = std::make_unique<TChildAlias>(this);
  fReference->AttachToFigure(figure);
  const Str255 originalName = figure->GetInfo() != nullptr ? figure->GetInfo()->GetName() : Str255{};
  // The prefix and the original's name together can exceed a Pascal string, so the end of the name
  // is cut. This sets the Info's name only; the visible title is set separately.
  if (fInfo) fInfo->SetName(TruncatePString(GetIndString(kShortTexts, kAliasNamePrefixItem) + originalName));
  if (TAliasIcon* icon = GetIcon()) icon->SetIconID(figure->GetToolIconID(), true);
}

// More than a getter: it may open the original's document, and it brings the icon up to date with
// the original's present one. When nothing is found the old icon stays.
TChildView* TAliasView::GetOriginal() {
  if (!fReference) return nullptr;
  TChildView* original = fReference->FindOriginal(false);
  if (original != nullptr)
    if (TAliasIcon* icon = GetIcon()) icon->SetIconID(original->GetToolIconID(), true);
  return original;
}

void TAliasView::OpenOriginalOrTell() {
  bool shown = false;
  try {
    shown = OpenOriginal();
  } catch (const CException_AC& e) {
    // A silent exception ends the command without an alert. Other exceptions of this class are
    // treated like an original that was not found and fall through to the alert.
    if (e.IsSilent()) return;
  }
  if (shown) return;
  ParamText(GetIndString(kNotebookTexts, kOriginalNotFoundItem));
  Alert(kStopMessageAlert);
}

bool TAliasView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  if (event != nullptr && event->fClickCount > 1)
    if (TView* icon = FindSubView(kIconID)) {
      // The click arrives in this view's coordinates and has to be converted before it is compared
      // with the icon's own extent.
      VPoint inIcon = where;
      icon->SuperToLocal(inIcon);
      const VRect extent = icon->GetExtent();
      // Top and left belong to the icon, bottom and right do not. Double clicks elsewhere, as in
      // the title, go to the text box.
      if (inIcon.v >= extent.top && inIcon.v < extent.bottom && inIcon.h >= extent.left && inIcon.h < extent.right) {
        OpenOriginalOrTell();
        return true;
      }
    }
  return TSidebarView::HandleMouseDown(where, event, clickParam);
}

void TAliasView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  // The same event number coming from the text pane is not taken as the command. The base receives
  // the event in both cases.
  if (eventNumber == kOpenOriginalEvent && source != GetPane()) OpenOriginalOrTell();
  TSidebarView::HandleEvent(eventNumber, source, event);
}

void TAliasView::MakeInfo() { fInfo = std::make_unique<TAliasInfo>(this); }

// Empty without a reference. The parts are joined at full length and cut once at the end, so a
// long document name can push out the untitled mark.
Str255 TAliasView::GetDescription() {
  if (!fReference) return {};
  std::string text = GetIndString(kShortTexts, kDescriptionItem) + fReference->GetDisplayName();
  if (fReference->TargetIsUntitled()) text += GetIndString(kShortTexts, kUntitledItem);
  return TruncatePString(text);
}

// With an empty leftOut the check for omitted figures is skipped, so a reference is written
// whenever there is one.
void TAliasView::WriteTo(CStream_AC& stream) { WriteLeavingOut(stream, {}); }

void TAliasView::WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) {
  TSidebarView::WriteTo(stream);
  stream.WriteShort(GetToolIconID());
  stream.WriteVRect(fIconFrame);
  bool refers = fReference != nullptr;
  if (refers && leftOut) {
    // Only a figure of this notebook can be left out by its write (one of another document found
    // open is that document's).
    TChildView* original = fReference->FindOriginal(true);
    // The lookup above does not open documents, so a save has no such side effect. An original
    // that is not found keeps its reference, since it may be in a closed document; the reference
    // is dropped only for a figure of this same document that the write omits.
    refers = original == nullptr || original->GetDocument() != GetDocument() || !original->IsLeftOutBy(leftOut);
  }
  stream.WriteByte(refers ? 1 : 0);
  if (refers) fReference->WriteTo(stream);
}

void TAliasView::ReadFrom(CStream_AC& stream) {
  TSidebarView::ReadFrom(stream);
  int16_t icon = stream.ReadShort();
  // The limit is inclusive: version 0x01506000 itself still holds old ids.
  if (gStreamVersion <= kLastStreamWithOldIconIDs) icon = TranslateOldAliasIconID(icon);
  fIconFrame = ReadFigureRect(stream);
  if (stream.ReadByte() != 0) {
    // Built aside and moved in only once it is fully read, so an exception while reading leaves
    // the former reference in place.
    auto reference = std::make_unique<TChildAlias>(this);
    reference->ReadFrom(stream);
    fReference = std::move(reference);
  } else {
    fReference.reset();
  }
  SetIconID(icon);
}

// ---- Info ----

TInfoView* TAliasInfo::MakeInfoView() { return MakeInfoViewOfClass<TAliasInfoView>(*this, kAliasInfoView); }

// For an open document the figure itself is looked up; for a closed one only the file is resolved.
// So the answer can be true for a figure deleted from a closed notebook, and the alert then comes
// when the user asks for it.
bool TAliasInfo::HasOriginal() {
  auto* alias = dynamic_cast<TAliasView*>(GetOwner());
  TChildAlias* reference = alias != nullptr ? alias->GetReference() : nullptr;
  if (reference == nullptr) return false;
  if (reference->GetTargetDocument() != nullptr) return reference->FindOriginal(true) != nullptr;
  FSSpec spec;
  return reference->HasAliasRecord() && reference->Resolve(false, spec);
}

void TAliasInfo::OpenOriginal() {
  if (auto* alias = dynamic_cast<TAliasView*>(GetOwner())) alias->OpenOriginalOrTell();
}

void TAliasInfo::ShowOriginalInfo() {
  auto* alias = dynamic_cast<TAliasView*>(GetOwner());
  if (alias == nullptr) return;
  // Unlike the check behind the buttons, this may open the original's document.
  if (TChildView* original = alias->GetOriginal()) {
    original->ShowInfo();
    return;
  }
  ParamText(GetIndString(kNotebookTexts, kOriginalNotFoundItem));
  Alert(kStopMessageAlert);
}

void TAliasInfoView::UpdateButtons(bool redraw) {
  TView* find = FindSubView('find');
  TView* original = FindSubView('orig');
  if (find == nullptr || original == nullptr) RequireThrow();
  auto* info = dynamic_cast<TAliasInfo*>(GetInfo());
  const bool has = info != nullptr && info->HasOriginal();
  // Comparing first avoids needless redrawing, as this runs at each activation.
  if (find->IsEnabled() != has) find->SetEnabled(has, redraw);
  if (original->IsEnabled() != has) original->SetEnabled(has, redraw);
}

void TAliasInfoView::DoActivate(bool active) {
  TInfoView::DoActivate(active);
  // The original may have been deleted, or its document opened or closed, while another window was
  // in front.
  if (active) UpdateButtons(true);
}

void TAliasInfoView::ShowAll(bool redraw) {
  TInfoView::ShowAll(redraw);
  UpdateButtons(redraw);
}

void TAliasInfoView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* control = dynamic_cast<TView*>(source);
  auto* info = dynamic_cast<TAliasInfo*>(GetInfo());
  if (eventNumber == mButtonHit && control != nullptr && info != nullptr) {
    if (control->GetIdentifier() == 'orig') info->ShowOriginalInfo();
    else if (control->GetIdentifier() == 'find') info->OpenOriginal();
  }
  TInfoView::HandleEvent(eventNumber, source, event);
}

void RegisterAliasViewClasses() {
  // The identifier given for TAliasView has to stay the one its GetClassID returns.
  RegisterClass<TAliasIcon>("TAliasIcon", kAliasIconClassID);
  RegisterClass<TAliasView>("TAliasView", kAliasClassID);
  RegisterClass<TAliasInfoView>("TAliasInfoView");
}
