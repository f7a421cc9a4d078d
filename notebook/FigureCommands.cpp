#include "notebook/FigureCommands.h"

#include <algorithm>
#include <memory>

#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "notebook/NotebookView.h"
#include "notebook/ParentView.h"
#include "notebook/ProseCommands.h"
#include "notebook/Sidebar.h"
#include "notebook/ViewPlacement.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/DrawingUtilities.h"
#include "ui/FeatureView.h"
#include "ui/PictView.h"
#include "ui/ShapeView.h"
#include "ui/ViewKinds.h"

namespace {

// The documents of the figures this module put on the clipboard: the clipboard owns the view, the
// document goes when another view takes the clipboard.
std::unique_ptr<TViewDocument>& ClipboardDocument() {
  static std::unique_ptr<TViewDocument> document;
  return document;
}

VPoint gFigureDragStart;

// New figures go together, as they stood to each other, to a free place of the notebook's pages.
// A single map or figure made of sequences taller than the column it lands in would be cut by the
// page and printed cut at the page's end without a word: it ends with the column (a feature map
// then says which residues it shows).
void MoveToAFreePlace(TNotebookView* notebook, const std::vector<TChildView*>& figures, bool madeFromSequences) {
  if (figures.empty()) return;
  VRect u = figures.front()->GetBounds(), outer = figures.front()->GetOuterBounds();
  for (TChildView* figure : figures) {
    u = UnionVRect(u, figure->GetBounds());
    outer = UnionVRect(outer, figure->GetOuterBounds());
  }
  VRect placed = u;
  const VRect margins{outer.top - u.top, outer.left - u.left, outer.bottom - u.bottom, outer.right - u.right};
  FindFreeFigurePlace(notebook, placed, margins);
  int32_t columnBottom = 0;  // the bottom a figure cut to its column takes
  VRect column;
  if (madeFromSequences && figures.size() == 1 && FindColumnAt(notebook, VPoint{placed.top, placed.left}, column) &&
      placed.bottom + margins.bottom > column.bottom && column.bottom - margins.bottom - placed.top > 2 * kFigureNoteHeight)
    columnBottom = column.bottom - margins.bottom;
  const VPoint move{placed.top - u.top, placed.left - u.left};
  for (TChildView* figure : figures) figure->MoveBy(move, false);
  if (columnBottom != 0)
    if (auto* shape = dynamic_cast<TShapeView*>(figures.front())) {
      const VRect b = shape->GetBounds();
      shape->SetBounds(VRect{b.top, b.left, columnBottom, b.right}, false);
    }
}

// Whether the figure, where it was dropped, lies on a page: within one text column, clear of the
// notebook's other figures. When it hangs past the column's right edge only, it is first moved
// left into the column.
bool SettleWhereDropped(TNotebookView* notebook, TChildView* figure) {
  const VRect outer = figure->GetOuterBounds();
  VRect column;
  if (!FindColumnAt(notebook, VPoint{outer.top, outer.left}, column)) return false;
  const int32_t shift = std::max(column.left - outer.left, std::min(0, column.right - outer.right));
  VRect fitted = outer;
  OffsetVRect(fitted, shift, 0);
  if (fitted.left < column.left || fitted.right > column.right || fitted.top < column.top || fitted.bottom > column.bottom)
    return false;
  for (TChildView* other : notebook->GetChildren()) {
    VRect meet;
    if (other != figure && SectVRect(other->GetOuterBounds(), fitted, meet)) return false;
  }
  figure->MoveBy(VPoint{0, shift}, false);
  return true;
}

TChildView* CloneFigure(TChildView* figure, TDocument* document) {
  MCopyable* copy = figure->Clone(document);
  auto* child = dynamic_cast<TChildView*>(copy);
  if (child == nullptr) {
    delete copy;
    RequireThrow();
  }
  child->SetDocument(document);
  return child;
}

void DeleteFigures(std::vector<TChildView*>& figures) {
  for (TChildView* figure : figures) delete figure;
  figures.clear();
}

// The clipboard's bytes of a flavour: from the clipboard view when it provides them, else from
// the scrap.
bool ClipboardData(OSType flavor, std::string& bytes) {
  TView* view = GetClipboardView();
  if (view != nullptr && view->HasScrapFlavor(flavor)) {
    if (auto* docView = dynamic_cast<TDocumentView*>(view)) {
      CHandleOwner handle(NewHandle(0));
      docView->WriteFlavorData(handle.Get(), flavor);
      bytes.assign(*handle.Get(), GetHandleSize(handle.Get()));
      return true;
    }
  }
  const OSStatus error = GetScrapFlavorData(flavor, bytes);
  if (error == noTypeErr) return false;
  if (error < 0 && (error & 0xFFFF) != 0) ThrowCException(error);
  return error == noErr;
}

// The clipboard's plain text as the notebook keeps it: from the UTF-8 flavour when the clipboard
// has one, so that another program's Greek letters and multiplication sign are kept (in the
// Symbol font), else from 'TEXT'. False when the clipboard holds no text.
bool ClipboardPlainText(StoredText& text) {
  std::string bytes;
  if (CanPaste(kScrapFlavorTypeUnicodeText) && ClipboardData(kScrapFlavorTypeUnicodeText, bytes)) {
    text = OtherProgramsText(bytes, "the pasted text");
    return true;
  }
  if (!ClipboardData(kTextFlavor, bytes)) return false;
  text = StoredText{bytes};
  return true;
}

// A picture figure of picture bytes at 100 per cent.
TChildView* MakePictureFigure(const std::string& bytes, TDocument* document) {
  CHandleOwner picture(StringToHandle(bytes));
  const Rect frame = GetPictureFrame(reinterpret_cast<PicHandle>(picture.Get()));
  const VRect bounds{frame.top, frame.left, std::max<int32_t>(frame.bottom, frame.top + 1),
                     std::max<int32_t>(frame.right, frame.left + 1)};
  auto figure = std::make_unique<TPictView>(bounds, kMagnification100);
  figure->SetDocument(document);
  figure->SetPicture(picture.Release());
  return figure.release();
}

TChildView* MakeFeatureFigureFromClip(TView* clipView, TDocument* document) {
  auto* clip = dynamic_cast<MFeatureClip*>(clipView);
  if (clip == nullptr) RequireThrow();
  TChildView* figure = MakeFeatureFigure(*clip, document, VPoint{kSequenceFigureMaxHeight, kSequenceFigureMaxWidth});
  if (figure == nullptr) RequireThrow();
  return figure;
}

// The sequence flavour a dropped item carries: one sequence first, else several; 0 for none.
OSType DroppedSequenceFlavor(TDragItem& item) {
  for (OSType flavor : {'NUC1', 'PEP1', 'NUCL', 'PEPT'})
    if (item.HasFlavor(flavor)) return flavor;
  return 0;
}

// A sequence figure of every sequence of a clip (pasted or dropped sequences).
TChildView* MakeSequenceFigureFromClip(TView* clipView, TDocument* document) {
  auto* clip = dynamic_cast<MFeatureClip*>(clipView);
  if (clip == nullptr) RequireThrow();
  TChildView* figure = clip->MakeSequenceFigure(document, VPoint{kSequenceFigureMaxHeight, kSequenceFigureMaxWidth});
  if (figure == nullptr) RequireThrow();
  return figure;
}

}  // namespace

void NoteFigureDragStart(const VPoint& global) { gFigureDragStart = global; }
VPoint GetFigureDragStart() { return gFigureDragStart; }

std::string ChildDragData(TChildView* child) {
  const int16_t kind = child->GetClipboardKind();
  if (kind == 0) return {};
  CHandleOwner handle(NewHandle(0));
  TClippingStream stream(handle.Get(), child->GetDocument());
  WriteCurrentVersionStamp(stream);
  stream.WriteShort(kind);
  child->WriteTo(stream);
  return std::string(*handle.Get(), GetHandleSize(handle.Get()));
}

// ---- the edit command -------------------------------------------------------------------------

TParentEditCommand::TParentEditCommand(CommandNumber number, TParentView* container, bool canUndo, bool causesChange,
                                       bool changesClipboard)
    : TCommand(number, container->GetDocument() != nullptr ? static_cast<TEventHandler*>(container->GetDocument())
                                                           : container,
               canUndo, causesChange, container->GetDocument()),
      fContainer(container),
      fSnapshot(container->GetChildren()) {
  SetChangesClipboard(changesClipboard);
}

TParentEditCommand::~TParentEditCommand() {
  // Done: the removed figures are the command's; not done: the added ones.
  std::vector<TChildView*>& owned = fDone ? fRemove : fAdd;
  for (TChildView* figure : owned)
    if (figure->GetSuperView() == nullptr) delete figure;
}

bool TParentEditCommand::RefersToView(const TView* view) const { return view == fContainer; }

void TParentEditCommand::DoPerform() {
  if (auto* notebook = dynamic_cast<TNotebookView*>(fContainer)) fBookmarks = notebook->CopyBookmarks();
  for (TChildView* figure : fRemove) {
    figure->ForceRedraw();
    figure->Close();
    fContainer->RemoveSubView(figure);
    figure->SetDocument(nullptr);
  }
  for (TChildView* figure : fAdd) {
    figure->SetDocument(fContainer->GetDocument());
    fContainer->AddSubView(figure);
    figure->ForceRedraw();
  }
  if (!fAdd.empty()) {
    fContainer->SelectChildren(&fAdd, false);
    // Pasted figures go to a free place, which may lie outside the window: it scrolls to them.
    fAdd.front()->RevealSelf(true);
  }
  fContainer->EndNudger();
}

void TParentEditCommand::Perform() {
  DoPerform();
  TCommand::Perform();
}

void TParentEditCommand::Redo() {
  DoPerform();
}

void TParentEditCommand::Undo() {
  for (TChildView* figure : fAdd) {
    figure->ForceRedraw();
    figure->Close();
    fContainer->RemoveSubView(figure);
    figure->SetDocument(nullptr);
  }
  if (!fRemove.empty()) {
    for (TChildView* figure : fRemove) {
      figure->SetDocument(fContainer->GetDocument());
      fContainer->AddSubView(figure);
      figure->ForceRedraw();
    }
    fContainer->ReorderChildren(fSnapshot);
    if (auto* notebook = dynamic_cast<TNotebookView*>(fContainer)) notebook->SetBookmarks(fBookmarks);
    fContainer->SelectChildren(&fRemove, false);
    fRemove.back()->RevealSelf(true);
  }
  fContainer->EndNudger();
  TCommand::Undo();
}

// ---- references -------------------------------------------------------------------------------

TMakeAliasesCommand::TMakeAliasesCommand(CommandNumber number, TParentView* container, std::vector<Named> named)
    : TParentEditCommand(number, container, true, true, false), fNamed(std::move(named)) {}

void TMakeAliasesCommand::Perform() {
  // A reference that cannot be made takes the ones made before it out again.
  ScopeGuard failed([&] {
    for (TChildView* alias : fAdd) fContainer->RemoveSubView(alias);
  });
  for (const Named& each : fNamed)
    if (TChildView* alias = each.figure->PlaceAliasBeside(each.name)) fAdd.push_back(alias);
  failed.Disarm();
  fContainer->EndNudger();
  TCommand::Perform();
}

// ---- cut and copy -----------------------------------------------------------------------------

TCutCopyCommand::TCutCopyCommand(CommandNumber number, TParentView* container)
    : TParentEditCommand(number, container, number == 103, number == 103, true) {
  if (number == 103) container->CollectSelectedChildren(&fRemove);
}

void TCutCopyCommand::Perform() {
  std::vector<TChildView*> selected;
  fContainer->CollectSelectedChildren(&selected);
  auto document = std::make_unique<TViewDocument>(nullptr, kUnknownType);
  TView* clip = nullptr;
  if (selected.size() == 1) {
    TChildView* copy = CloneFigure(selected.front(), document.get());
    ScopeGuard free([&] { delete copy; });
    copy->SetMagnification(kMagnification100, false);
    const VRect b = copy->GetBounds();
    copy->MoveBy(VPoint{-b.top, -b.left}, false);
    free.Disarm();
    clip = copy;
  } else {
    auto* holder = new TParentView(document.get(), 0, VPoint{}, VPoint{});
    ScopeGuard free([&] { delete holder; });
    VRect u;
    bool any = false;
    for (TChildView* figure : selected) {
      TChildView* copy = CloneFigure(figure, document.get());
      copy->SetMagnification(kMagnification100, false);
      u = any ? UnionVRect(u, copy->GetOuterBounds()) : copy->GetOuterBounds();
      any = true;
      holder->AddSubView(copy);
    }
    for (TChildView* copy : holder->GetChildren()) copy->MoveBy(VPoint{-u.top, -u.left}, false);
    free.Disarm();
    clip = holder;
  }
  ClaimClipboard(clip);
  ClipboardDocument() = std::move(document);
  TParentEditCommand::Perform();
}

// ---- paste ------------------------------------------------------------------------------------

TPasteCommand::TPasteCommand(CommandNumber number, TParentView* container)
    : TParentEditCommand(number, container, true, true, false) {
  TDocument* target = container->GetDocument();
  ScopeGuard failed([&] { DeleteFigures(fAdd); });
  TView* clip = GetClipboardView();
  bool madeFromSequences = false;
  const bool textAsked = number == cPasteTextAsTextBox && CanPaste(kTextFlavor);
  const bool pictureAsked = number == cPastePictureAsFigure && CanPaste(kPictureFlavor);
  if (!textAsked && !pictureAsked) {
    if (CanPaste(kParentFlavor)) {
      auto* holder = RequireCast<TParentView>(clip);
      if (holder == nullptr) RequireThrow();
      for (TChildView* figure : holder->GetChildren()) fAdd.push_back(CloneFigure(figure, target));
    } else if (CanPaste(kChildFlavor)) {
      auto* figure = RequireCast<TChildView>(clip);
      if (figure == nullptr) RequireThrow();
      fAdd.push_back(CloneFigure(figure, target));
    } else if (CanPaste('PEP1') || CanPaste('NUC1')) {
      fAdd.push_back(MakeFeatureFigureFromClip(clip, target));
      madeFromSequences = true;
    } else if (CanPaste('PEPT') || CanPaste('NUCL')) {
      fAdd.push_back(MakeSequenceFigureFromClip(clip, target));
      madeFromSequences = true;
    }
  }
  if (fAdd.empty()) {
    std::string bytes;
    StoredText text;
    if (pictureAsked || !CanPaste(kTextFlavor)) {
      if (CanPaste(kPictureFlavor) && !textAsked && ClipboardData(kPictureFlavor, bytes))
        fAdd.push_back(MakePictureFigure(bytes, target));
    } else if (ClipboardPlainText(text)) {
      TChildView* box = MakeFigureOfKind(kSidebarViewKind, target);
      auto* sidebar = RequireCast<TSidebarView>(box);
      if (sidebar == nullptr) RequireThrow();
      fAdd.push_back(sidebar);
      sidebar->SetStoredText(text, false);
    }
  }
  for (TChildView* figure : fAdd) figure->SetMagnification(container->GetScale(), false);
  if (auto* notebook = dynamic_cast<TNotebookView*>(container)) {
    // Pasted figures are new to the notebook, as a results view is: they go together, as they
    // stood to each other, to a free place of a page, not over the figures in the middle of the
    // window (nor beside the pages, where they would not print).
    MoveToAFreePlace(notebook, fAdd, madeFromSequences);
  } else if (!fAdd.empty()) {
    VRect u = fAdd.front()->GetBounds();
    for (TChildView* figure : fAdd) u = UnionVRect(u, figure->GetBounds());
    VRect placed = u;
    container->CenterContentInFrame(placed);
    for (TChildView* figure : fAdd) figure->MoveBy(VPoint{placed.top - u.top, placed.left - u.left}, false);
  }
  failed.Disarm();
}

// ---- clear ------------------------------------------------------------------------------------

TClearCommand::TClearCommand(CommandNumber number, TParentView* container)
    : TParentEditCommand(number, container, true, true, false) {
  container->CollectSelectedChildren(&fRemove);
}

// ---- drop -------------------------------------------------------------------------------------

TParentDragDropCommand::TParentDragDropCommand(TParentView* container, TDragSession& drag)
    : TParentEditCommand(351, container, true, true, false) {
  TDocument* target = container->GetDocument();
  ScopeGuard failed([&] { DeleteFigures(fAdd); });
  for (TDragItem& item : drag.GetItems()) {
    std::string bytes;
    TChildView* made = nullptr;
    bool fromSequences = false;
    if (item.HasFlavor(kChildFlavor) && item.GetFlavorData(kChildFlavor, bytes) && !bytes.empty()) {
      CHandleOwner handle(StringToHandle(bytes));
      TClippingStream stream(handle.Get(), target);
      ReadCurrentVersionStamp(stream);
      const int16_t kind = stream.ReadShort();
      std::unique_ptr<TChildView> figure(MakeStoredFigure(kind, target));
      figure->ReadFrom(stream);
      figure->SetID(0);
      figure->SetMagnification(container->GetScale(), false);
      made = figure.release();
    } else if (OSType flavor = DroppedSequenceFlavor(item); flavor != 0 && item.GetFlavorData(flavor, bytes)) {
      // One sequence becomes a feature map, several a sequence figure.
      std::unique_ptr<TView> clip = ReadSequenceClip(flavor, bytes);
      if (clip != nullptr) {
        made = flavor == 'NUC1' || flavor == 'PEP1' ? MakeFeatureFigureFromClip(clip.get(), target)
                                                    : MakeSequenceFigureFromClip(clip.get(), target);
        made->SetMagnification(container->GetScale(), false);
        fromSequences = true;
      }
    } else if (item.HasFlavor(kPictureFlavor) && item.GetFlavorData(kPictureFlavor, bytes) && !bytes.empty()) {
      made = MakePictureFigure(bytes, target);
    }
    if (made == nullptr) continue;
    fAdd.push_back(made);
    // The figure's top-left goes where the item was dropped.
    VPoint global{item.fBounds.top, item.fBounds.left};
    if (drag.GetSourceWindow() != nullptr) {
      drag.GetSourceWindow()->LocalToGlobal(global);
      const VPoint start = GetFigureDragStart();
      global.v += drag.GetGlobalLocation().v - start.v;
      global.h += drag.GetGlobalLocation().h - start.h;
    } else {
      global = drag.GetGlobalLocation();
    }
    VPoint local = global;
    container->GlobalToLocal(local);
    ScaleLongPoint(container->GetScale(), false, local);
    const VRect b = made->GetBounds();
    made->MoveBy(VPoint{local.v - b.top, local.h - b.left}, false);
    // A figure made of dropped sequences is as wide as their lines: dropped where it hung past the
    // page's right edge onto the desk, where it would not print, it goes to a free place of the
    // pages as pasted sequences do.
    if (auto* notebook = dynamic_cast<TNotebookView*>(container); notebook != nullptr && fromSequences &&
                                                                  !SettleWhereDropped(notebook, made))
      MoveToAFreePlace(notebook, {made}, true);
  }
  failed.Disarm();
}

// ---- move by a drag ---------------------------------------------------------------------------

TParentDragMoveCommand::TParentDragMoveCommand(TParentView* container, TDragSession& drag)
    : TCommand(352, container->GetDocument() != nullptr ? static_cast<TEventHandler*>(container->GetDocument()) : container,
               true, true, container->GetDocument()),
      fContainer(container) {
  container->CollectSelectedChildren(&fMoved);
  if (fMoved.empty() || drag.CountItems() < 1) return;
  // The items' bounds moved with the mouse since the drag began.
  TDragItem& item = drag.GetItem(1);
  VPoint global{item.fBounds.top, item.fBounds.left};
  if (TWindow* window = drag.GetSourceWindow()) window->LocalToGlobal(global);
  const VPoint start = GetFigureDragStart();
  global.v += drag.GetGlobalLocation().v - start.v;
  global.h += drag.GetGlobalLocation().h - start.h;
  VPoint local = global;
  container->GlobalToLocal(local);
  ScaleLongPoint(container->GetScale(), false, local);
  const VRect outer = fMoved.front()->GetOuterBounds();
  fOffset = VPoint{local.v - outer.top, local.h - outer.left};
}

bool TParentDragMoveCommand::RefersToView(const TView* view) const { return view == fContainer; }

void TParentDragMoveCommand::Move(const VPoint& offset) {
  for (TChildView* figure : fMoved) figure->MoveBy(offset, true);
}

void TParentDragMoveCommand::Perform() {
  Move(fOffset);
  TCommand::Perform();
}

void TParentDragMoveCommand::Redo() {
  Move(fOffset);
}

void TParentDragMoveCommand::Undo() {
  Move(VPoint{-fOffset.v, -fOffset.h});
  TCommand::Undo();
}
