/*
 * Carries out the undoable rearrangements of a notebook's selected figures. A command gathers its
 * figures when it is made and computes there what it will need later: a new order, a ready group,
 * the members of the groups, or a stream of saved state. Reordering, grouping and ungrouping undo
 * themselves by moving figures back between the lists of the notebook and its groups. The other
 * commands share one scheme: the constructor saves a record per figure, undo reads the records
 * back in the same order, and redo simply performs again. So the figure list must not change once
 * the state is saved.
 */
#include "notebook/ArrangeCommands.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "notebook/NotebookView.h"
#include "platform/framework/Document.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "ui/ChildView.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"

namespace {

// The command's context is the document when the view has one, otherwise the view itself. A null
// view throws.
TEventHandler* ContextOf(TNotebookView* view) {
  if (view == nullptr) RequireThrow();
  return view->GetDocument() != nullptr ? static_cast<TEventHandler*>(view->GetDocument()) : view;
}

VPoint TopLeft(const VRect& r) { return VPoint{r.top, r.left}; }
VPoint Negated(const VPoint& p) { return VPoint{-p.v, -p.h}; }

Str255 InfoName(TChildView* figure) {
  return figure->GetInfo() != nullptr ? figure->GetInfo()->GetName() : Str255{};
}

}  // namespace

// The last separator is " and ", the earlier ones ", ". With three names, i = 1 adds ", " and i =
// 2 (i + 1 == 3) adds " and ", giving "A, B and C". One name stands alone and no names give an
// empty string. The text is cut only after joining, so a long list loses its end.
Str255 JoinGroupName(const std::vector<Str255>& names) {
  std::string joined;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += i + 1 == names.size() ? " and " : ", ";
    joined += names[i];
  }
  return TruncatePString(joined);
}

// ---- the base ----

TArrangeCommand::TArrangeCommand(CommandNumber number, TNotebookView* view)
    : TCommand(number, ContextOf(view), true, true, view->GetDocument()), fView(view) {
  view->CollectSelectedChildren(&fFigures);
}

TArrangeCommand::~TArrangeCommand() = default;

// The command depends on its notebook view and on each of its figures, compared by identity. A
// group made by TGroupCommand is not among them, as fFigures holds its members.
bool TArrangeCommand::RefersToView(const TView* view) const {
  if (view == fView) return true;
  return std::find(fFigures.begin(), fFigures.end(), view) != fFigures.end();
}

void TArrangeCommand::Reselect(bool redraw) { fView->SelectChildren(&fFigures, redraw); }

// ---- order ----

TReorderCommand::TReorderCommand(CommandNumber number, TNotebookView* view) : TArrangeCommand(number, view) {
  // The unselected figures are collected first in their present order, then the selected ones are
  // put before or after them as a block, so both sets keep their inner order. With A, B, C, D and
  // B, D selected, bringing to front gives A, C, B, D and sending to back B, D, A, C.
  fOldOrder = view->GetChildren();
  for (TChildView* figure : fOldOrder)
    if (std::find(fFigures.begin(), fFigures.end(), figure) == fFigures.end()) fNewOrder.push_back(figure);
  // The container draws its figures in list order: the first ones lie under the others.
  if (number == cSendToBack) fNewOrder.insert(fNewOrder.begin(), fFigures.begin(), fFigures.end());
  else fNewOrder.insert(fNewOrder.end(), fFigures.begin(), fFigures.end());
}

void TReorderCommand::Relink(const std::vector<TChildView*>& order) {
  fView->ReorderChildren(order);
  for (TChildView* figure : fFigures) figure->ForceRedraw();
}

void TReorderCommand::Perform() { Relink(fNewOrder); }

void TReorderCommand::Undo() {
  Relink(fOldOrder);
  Reselect(false);
}

void TReorderCommand::Redo() {
  Perform();
  Reselect(false);
}

// ---- group ----

TGroupCommand::TGroupCommand(CommandNumber number, TNotebookView* view) : TArrangeCommand(number, view) {
  // The bounds start inverted (the largest value for top and left, the smallest for bottom and
  // right), so the first figure replaces all four edges and later ones only widen them. Without
  // figures they stay inverted, which is why they are set on the group only when there is one.
  VRect bounds{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
               std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
  std::vector<Str255> names;
  for (TChildView* figure : fFigures) {
    const VRect outer = figure->GetOuterBounds();
    bounds.top = std::min(bounds.top, outer.top);
    bounds.left = std::min(bounds.left, outer.left);
    bounds.bottom = std::max(bounds.bottom, outer.bottom);
    bounds.right = std::max(bounds.right, outer.right);
    names.push_back(InfoName(figure));
  }
  TChildView* made = MakeFigureOfKind(kGroupViewKind, view->GetDocument());
  fGroup = dynamic_cast<TGroupView*>(made);
  // A figure of another class is deleted here before the throw, since nothing else holds it yet.
  if (fGroup == nullptr) {
    delete made;
    RequireThrow();
  }
  fGroup->SetMagnification(view->GetContainerMagnification(), false);
  if (!fFigures.empty()) fGroup->SetBounds(bounds, false);
  // Taken after the bounds are set, so that the group's natural size is the size it has when made.
  fGroup->RememberNaturalSize();
  if (fGroup->GetInfo() != nullptr) fGroup->GetInfo()->SetName(JoinGroupName(names));
}

// Once done, the group belongs to the notebook's views and must survive the command. Undone or
// never performed, it is held by this command alone.
TGroupCommand::~TGroupCommand() {
  if (!IsDone()) delete fGroup;
}

// Also serves as the redo, so the order and bookmarks are taken afresh each time, before any
// figure leaves the view.
void TGroupCommand::Perform() {
  fOrderBefore = fView->GetChildren();
  fBookmarks = fView->CopyBookmarks();
  fView->DeselectAll(true);
  fView->AddSubView(fGroup);
  const VPoint origin = TopLeft(fGroup->GetBounds());
  for (TChildView* member : fFigures) {
    fView->RemoveSubView(member);
    // Members change from the notebook's coordinates to the group's: with the group's corner at
    // (100, 50), a member at (120, 80) goes to (20, 30). Undo adds the same corner back.
    member->MoveBy(Negated(origin), false);
    fGroup->AddSubView(member);
  }
  fGroup->SetSelected(true);
  fGroup->ForceRedraw();
}

void TGroupCommand::Undo() {
  fGroup->SetSelected(false);
  const VPoint origin = TopLeft(fGroup->GetBounds());
  for (auto member = fFigures.rbegin(); member != fFigures.rend(); ++member) {
    fGroup->RemoveSubView(*member);
    (*member)->MoveBy(origin, false);
    fView->AddSubView(*member);
  }
  // The group's area is marked for redrawing while the group is still in the notebook.
  fGroup->ForceRedraw();
  fView->RemoveSubView(fGroup);
  // Added back last first, the members would lie in reverse order on top of the others: they go
  // back to their places in the drawing order as it was before the grouping.
  fView->ReorderChildren(fOrderBefore);
  fView->SetBookmarks(fBookmarks);
  for (TChildView* member : fFigures) member->ForceRedraw();
  // The selection comes last, when the members are children of the notebook again.
  Reselect(true);
}

// ---- ungroup ----

TUngroupCommand::TUngroupCommand(CommandNumber number, TNotebookView* view) : TArrangeCommand(number, view) {
  // Figures that aren't groups are dropped first; the static_cast below relies on it. The member
  // lists are copied now because performing empties the groups, and fMembers[g] must keep matching
  // fFigures[g].
  fFigures.erase(std::remove_if(fFigures.begin(), fFigures.end(), [](TChildView* f) { return !f->IsGroup(); }),
                 fFigures.end());
  for (TChildView* group : fFigures) fMembers.push_back(static_cast<TGroupView*>(group)->GetMembers());
}

// While the ungrouping is in effect the emptied groups hang in no view, so they are deleted with
// the command. After an undo they are back in the notebook and are left alone.
TUngroupCommand::~TUngroupCommand() {
  if (!IsDone()) return;
  for (TChildView* group : fFigures) delete group;
}

void TUngroupCommand::Perform() {
  fBookmarks = fView->CopyBookmarks();
  fView->DeselectAll(true);
  for (size_t g = fFigures.size(); g-- > 0;) {
    TChildView* group = fFigures[g];
    group->ForceRedraw();
    const VPoint origin = TopLeft(group->GetBounds());
    // Removing a member shortens the list being read, so the loop takes the front one until none
    // is left instead of iterating. The origin was read beforehand and serves for all members.
    while (!group->GetSubViews().empty()) {
      auto* member = static_cast<TChildView*>(group->GetSubViews().front());
      group->RemoveSubView(member);
      member->MoveBy(origin, false);
      fView->AddSubView(member);
      member->SetSelected(true);
    }
    fView->RemoveSubView(group);
  }
}

void TUngroupCommand::Undo() {
  fView->DeselectAll(true);
  for (size_t g = 0; g < fFigures.size(); ++g) {
    TChildView* group = fFigures[g];
    // The group keeps its bounds while out of the notebook, so its corner gives the offset that
    // turns the members' positions back into group coordinates.
    fView->AddSubView(group);
    const VPoint origin = TopLeft(group->GetBounds());
    for (TChildView* member : fMembers[g]) {
      fView->RemoveSubView(member);
      member->MoveBy(Negated(origin), false);
      group->AddSubView(member);
    }
    group->ForceRedraw();
  }
  fView->SetBookmarks(fBookmarks);
  Reselect(true);
}

// ---- commands that save the figures' state ----

TSavingArrangeCommand::TSavingArrangeCommand(CommandNumber number, TNotebookView* view)
    : TArrangeCommand(number, view), fSaved(std::make_unique<CMemoryStream_AC>(true)) {}

TSavingArrangeCommand::~TSavingArrangeCommand() = default;

// Called from the constructors of the derived classes, not from this class's own: SaveOne is pure
// here, and the derived override is reachable only once the base part is built. It must also
// follow any trimming of fFigures.
void TSavingArrangeCommand::SaveAll() {
  for (TChildView* figure : fFigures) SaveOne(figure, *fSaved);
}

void TSavingArrangeCommand::Undo() {
  // The records carry no figure identity; they match by position alone, so each RestoreOne must
  // read exactly what its SaveOne wrote. Rewinding first lets the undo run again after a redo.
  fSaved->SetPosition(0);
  for (TChildView* figure : fFigures) RestoreOne(figure, *fSaved);
  Reselect(false);
}

void TSavingArrangeCommand::Redo() {
  Perform();
  Reselect(false);
}

TAlignCommand::TAlignCommand(CommandNumber number, TNotebookView* view, const AlignmentSettings& settings)
    : TSavingArrangeCommand(number, view), fSettings(settings) {
  std::vector<VRect> bounds;
  for (TChildView* figure : fFigures) bounds.push_back(figure->GetBounds());
  // Reference and extreme sizes are fixed from the bounds at making, so aligning one figure
  // doesn't shift the target of the next, and a redo gives the same result.
  CompleteAlignmentSettings(fSettings, bounds.data(), bounds.size());
  SaveAll();
}

void TAlignCommand::Perform() {
  for (TChildView* figure : fFigures)
    figure->AlignBounds([this](VRect& r) { AlignRectBySettings(fSettings, r); }, true);
}

void TAlignCommand::SaveOne(TChildView* figure, CMemoryStream_AC& stream) { figure->WriteBounds(stream); }
void TAlignCommand::RestoreOne(TChildView* figure, CMemoryStream_AC& stream) { figure->ReadBounds(stream, true); }

TRestoreFigureCommand::TRestoreFigureCommand(CommandNumber number, TNotebookView* view)
    : TSavingArrangeCommand(number, view) {
  // Figures without a natural size have nothing to go back to. They leave before SaveAll, so that
  // the stream holds records only for those that stay.
  fFigures.erase(std::remove_if(fFigures.begin(), fFigures.end(), [](TChildView* f) { return !f->HasNaturalSize(); }),
                 fFigures.end());
  SaveAll();
}

void TRestoreFigureCommand::Perform() {
  for (TChildView* figure : fFigures) figure->RestoreNaturalSize(true);
}

void TRestoreFigureCommand::SaveOne(TChildView* figure, CMemoryStream_AC& stream) { figure->WriteBounds(stream); }
void TRestoreFigureCommand::RestoreOne(TChildView* figure, CMemoryStream_AC& stream) {
  figure->ReadBounds(stream, true);
}

TRememberSizeCommand::TRememberSizeCommand(CommandNumber number, TNotebookView* view)
    : TSavingArrangeCommand(number, view) {
  SaveAll();
}

void TRememberSizeCommand::Perform() {
  for (TChildView* figure : fFigures) figure->RememberNaturalSize();
}

bool TRememberSizeCommand::ChangesAny() const {
  // Each figure remembers its size as the command would, and its natural size is put back:
  // the figure's own rule says what it remembers.
  return std::any_of(fFigures.begin(), fFigures.end(), [](TChildView* figure) {
    // Both natural sizes are written out and compared as bytes. The figure is really changed in
    // between, so the old size must be read back before returning, whatever the answer. No figures
    // give false.
    CMemoryStream_AC before, after;
    figure->WriteNaturalSize(before);
    figure->RememberNaturalSize();
    figure->WriteNaturalSize(after);
    before.SetPosition(0);
    figure->ReadNaturalSize(before);
    return before.BytesAsString() != after.BytesAsString();
  });
}

void TRememberSizeCommand::SaveOne(TChildView* figure, CMemoryStream_AC& stream) { figure->WriteNaturalSize(stream); }
void TRememberSizeCommand::RestoreOne(TChildView* figure, CMemoryStream_AC& stream) { figure->ReadNaturalSize(stream); }

TAutoRecalcCommand::TAutoRecalcCommand(CommandNumber number, TNotebookView* view, bool on,
                                       std::vector<TChildView*> figures)
    : TSavingArrangeCommand(number, view), fOn(on) {
  // Replaces the whole selection gathered by the base class, and must come before SaveAll so that
  // records and figures agree.
  fFigures = std::move(figures);
  SaveAll();
}

bool TAutoRecalcCommand::ChangesAny() const {
  return std::any_of(fFigures.begin(), fFigures.end(), [this](TChildView* f) { return f->GetAutoRecalc() != fOn; });
}

void TAutoRecalcCommand::Perform() {
  for (TChildView* figure : fFigures) {
    figure->SetAutoRecalc(fOn);
    figure->UpdateRecalcBadge();
  }
}

void TAutoRecalcCommand::SaveOne(TChildView* figure, CMemoryStream_AC& stream) { stream.WriteBoolean(figure->GetAutoRecalc()); }
void TAutoRecalcCommand::RestoreOne(TChildView* figure, CMemoryStream_AC& stream) {
  figure->SetAutoRecalc(stream.ReadBoolean());
  figure->UpdateRecalcBadge();
}

TTextFlowCommand::TTextFlowCommand(CommandNumber number, TNotebookView* view)
    : TSavingArrangeCommand(number, view), fMode(int32_t(number) - 10600) {
  SaveAll();
}

void TTextFlowCommand::Perform() {
  for (TChildView* figure : fFigures) fView->SetChildTextFlow(figure, fMode, true);
}

void TTextFlowCommand::SaveOne(TChildView* figure, CMemoryStream_AC& stream) { stream.WriteByte(figure->GetTextFlow()); }
void TTextFlowCommand::RestoreOne(TChildView* figure, CMemoryStream_AC& stream) {
  fView->SetChildTextFlow(figure, stream.ReadByte(), true);
}

TTextStandoffCommand::TTextStandoffCommand(CommandNumber number, TNotebookView* view, const VPoint& standoff)
    : TSavingArrangeCommand(number, view), fStandoff{int16_t(standoff.v), int16_t(standoff.h)} {
  SaveAll();
}

void TTextStandoffCommand::Perform() {
  for (TChildView* figure : fFigures) fView->SetChildStandoff(figure, fStandoff, true);
}

void TTextStandoffCommand::SaveOne(TChildView* figure, CMemoryStream_AC& stream) {
  // Vertical first, then horizontal: RestoreOne reads them in this order.
  stream.WriteShort(int16_t(figure->GetStandoff().v));
  stream.WriteShort(int16_t(figure->GetStandoff().h));
}

void TTextStandoffCommand::RestoreOne(TChildView* figure, CMemoryStream_AC& stream) {
  const int16_t vertical = stream.ReadShort();
  const int16_t horizontal = stream.ReadShort();
  fView->SetChildStandoff(figure, VPoint{vertical, horizontal}, true);
}
