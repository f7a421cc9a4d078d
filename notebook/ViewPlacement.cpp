#include "notebook/ViewPlacement.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "app/DocumentKinds.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "ui/ShapeView.h"

namespace {

constexpr int32_t kFirstColumnDrop = 20;

TChildView* AsFigure(TView* view) { return dynamic_cast<TChildView*>(view); }

TNotebookView* NotebookOf(TView* view) {
  auto* document = dynamic_cast<TNotebookDocument*>(view != nullptr ? view->GetDocument() : nullptr);
  if (document == nullptr || document->GetNotebookView() == nullptr) RequireThrow();
  return document->GetNotebookView();
}

VRect ColumnRect(const PageLayout& layout, int32_t n) {
  const VPoint origin = GetColumnOrigin(layout, n);
  const VPoint size = GetColumnSize(layout);
  return VRect{origin.v, origin.h, origin.v + size.v, origin.h + size.h};
}

int32_t ColumnsPerPage(const PageLayout& layout) {
  return CountColumnsPerPage(layout);
}

// The numbers of the text columns on the page at the point and its neighbours, also on pages the
// notebook does not have yet (a figure placed below its last page makes it grow).
std::pair<int32_t, int32_t> ColumnsAround(const PageLayout& layout, const VPoint& point) {
  const int32_t perPage = ColumnsPerPage(layout);
  const int32_t page = GetPageNumberAt(layout, point.v);
  return {std::max(1, (page - 2) * perPage + 1), (page + 1) * perPage};
}

// The number of the text column that holds the point; 0 when none does.
int32_t ColumnNumberAt(const PageLayout& layout, const VPoint& point) {
  const auto [first, last] = ColumnsAround(layout, point);
  for (int32_t n = first; n <= last; ++n)
    if (VPtInRect(point, ColumnRect(layout, n))) return n;
  return 0;
}

// The number of the text column a figure whose top-left is the point stands in: the one across
// the point's h that starts nearest above it (a figure moved down may start in the margin below
// the column); 0 when none does.
int32_t ColumnStartedAbove(const PageLayout& layout, const VPoint& point) {
  const auto [first, last] = ColumnsAround(layout, point);
  int32_t found = 0;
  int32_t foundTop = 0;
  for (int32_t n = first; n <= last; ++n) {
    const VRect c = ColumnRect(layout, n);
    if (c.top <= point.v && c.left <= point.h && point.h < c.right && (found == 0 || c.top >= foundTop)) {
      found = n;
      foundTop = c.top;
    }
  }
  return found;
}

// Whether a figure of the width, its left edge at the column's, stays on the column's sheet (on
// its page when the columns run across the page): a column further right leaves less room. The
// first column of a sheet takes any figure, which goes no further left anywhere.
bool FitsAcrossFromColumn(const PageLayout& layout, int32_t column, int32_t width) {
  const int32_t perRow = std::max(1, layout.columns);
  if ((column - 1) % perRow == 0) return true;
  const int32_t lastOfRow = ((column - 1) / perRow + 1) * perRow;
  return ColumnRect(layout, column).left + width <= ColumnRect(layout, lastOfRow).right;
}

VPoint PinInRect(VPoint p, const VRect& r) {
  p.v = std::clamp(p.v, r.top, std::max(r.top, r.bottom));
  p.h = std::clamp(p.h, r.left, std::max(r.left, r.right));
  return p;
}

}  // namespace

void CaptureViewPlacement(ViewPlacement& placement, TView* view) {
  InitViewPlacement(placement);
  RecordViewPlacement(placement, view);
}

void RecordViewPlacement(ViewPlacement& placement, TView* view) {
  TNotebookView* notebook = NotebookOf(view);
  TChildView* figure = AsFigure(view);
  if (figure != nullptr && figure->GetParent() != nullptr) {
    placement.kind = ViewPlacement::kNewChild;
    placement.holder = notebook;
    placement.frame = figure->GetBounds();
  } else if (figure != nullptr && figure->GetPlaceholder() != nullptr) {
    placement.kind = ViewPlacement::kOwnWindowWithPlaceholder;
    placement.holder = view->GetSuperView();
    placement.placeholder = figure->GetPlaceholder();
    placement.frame = VRect{};
  } else if (figure != nullptr && (figure->GetFlags() & kFigureOpenInOwnWindow) != 0) {
    placement.kind = ViewPlacement::kAppendixWindow;
    placement.holder = view->GetSuperView();
    placement.frame = VRect{};
  } else {
    placement.kind = ViewPlacement::kElsewhere;
    placement.holder = nullptr;
    placement.frame = VRect{};
  }
  placement.container = notebook;
  placement.view = view;
  placement.identifier = figure != nullptr ? figure->GetID() : 0;
}

void TargetViewPlacement(ViewPlacement& placement, TNotebookView* notebook, int32_t locationKind) {
  if (locationKind != kLocationNotebook) return;
  InitViewPlacement(placement);
  placement.kind = ViewPlacement::kNewChild;
  placement.container = notebook;
  placement.holder = notebook;
}

void DetachPlacedView(ViewPlacement& placement) {
  TView* view = placement.view;
  if (view == nullptr) return;
  auto* notebook = dynamic_cast<TNotebookView*>(placement.container);
  if (notebook == nullptr || view->GetDocument() == nullptr) RequireThrow();
  TChildView* figure = AsFigure(view);
  if (figure != nullptr && figure->GetPlaceholder() != nullptr) {
    figure->GetPlaceholder()->SetOriginal(nullptr);
    figure->SetPlaceholderLink(nullptr);
    figure->SetFlags(int16_t(figure->GetFlags() & ~kFigureOpenInOwnWindow));
  } else if (figure != nullptr && ((figure->GetFlags() & kFigureOpenInOwnWindow) != 0 || figure->GetParent() == nullptr)) {
    if (TAppendixList* appendixes = notebook->GetAppendixes())
      if (const int32_t n = appendixes->IndexOfFigure(figure); n != 0) appendixes->ReleaseItem(n);
    figure->SetFlags(int16_t(figure->GetFlags() & ~kFigureOpenInOwnWindow));
  }
  view->SetDocument(nullptr);
  if (TView* super = view->GetSuperView()) super->RemoveSubView(view);
  placement.view = nullptr;
  if (TApplication* application = GetApplication()) application->EmptyCommandHistory();
}

void FindFreeFigurePlace(TNotebookView* notebook, VRect& bounds, const VRect& margins) {
  VRect r{bounds.top + margins.top, bounds.left + margins.left, bounds.bottom + margins.bottom,
          bounds.right + margins.right};
  const PageLayout& layout = notebook->GetPageLayout();
  r.right = std::min(r.right, r.left + layout.paperWidth - layout.margins.left + layout.margins.right);
  const int32_t height = r.Height();
  VRect visible;
  if (!notebook->GetVisibleRect(visible)) visible = notebook->GetExtent();
  VPoint q{visible.top, visible.left};
  if (notebook->GetScale() != kMagnification100) ScaleLongPoint(notebook->GetScale(), false, q);
  const int32_t lastColumn = std::max(1, layout.pageCount) * ColumnsPerPage(layout);
  const std::vector<TChildView*> children = notebook->GetChildren();
  auto placeAt = [&](const VPoint& p) {
    OffsetVRect(r, p.h - r.left, p.v - r.top);
  };
  // Every pass moves down past a figure or on to a later column, so the search ends; when no
  // column is left the figure goes below the lowest figure and the pages grow to hold it.
  bool placed = false;
  for (int32_t pass = 0; pass <= int32_t(children.size()) + lastColumn + 1 && !placed; ++pass) {
    int32_t column = 0;
    LayoutWalk walk;
    for (StartColumnRangeWalk(walk, layout, 1, lastColumn, true); walk.current != 0; NextColumnOfWalk(walk)) {
      const VRect c = GetWalkColumnRect(walk);
      if (c.bottom > q.v && c.right > q.h) {
        column = walk.current;
        break;
      }
    }
    // A figure wider than the room right of the column goes on to a column where it fits.
    while (column != 0 && !FitsAcrossFromColumn(layout, column, r.Width()))
      column = column < lastColumn ? column + 1 : 0;
    if (column == 0) break;
    VRect c = ColumnRect(layout, column);
    q = PinInRect(q, c);
    const int32_t highest = column == 1 ? c.top + kFirstColumnDrop : c.top;
    if (column == 1) q.v = std::max(q.v, highest);
    // A figure taller than the column fits nowhere below its top: it takes the top of the next
    // column, found again by the next pass (where the figure may also be too wide to stand).
    if (q.v > highest && q.v + height > c.bottom) {
      if (column >= lastColumn) break;
      c = ColumnRect(layout, column + 1);
      q = VPoint{c.top, c.left};
      continue;
    }
    placeAt(q);
    VRect probe = r;
    probe.top -= kFigureSpacing;
    probe.bottom += kFigureSpacing;
    TChildView* collision = nullptr;
    for (TChildView* child : children) {
      VRect meet;
      if (SectVRect(child->GetOuterBounds(), probe, meet)) {
        collision = child;
        break;
      }
    }
    if (collision == nullptr) {
      placed = true;
      break;
    }
    q.v = collision->GetOuterBounds().bottom + kFigureSpacing;
    if (q.v > c.bottom) {
      if (column >= lastColumn) break;
      const VRect next = ColumnRect(layout, column + 1);
      q = VPoint{next.top, next.left};
    }
  }
  if (!placed) {
    int32_t lowest = 0;
    for (TChildView* child : children) lowest = std::max(lowest, child->GetOuterBounds().bottom);
    q.v = lowest + kFigureSpacing;
    // On the first column of the page at that height, or of the next page when it does not fit.
    const int32_t page = std::max(1, GetPageNumberAt(layout, q.v));
    VRect c = ColumnRect(layout, (page - 1) * ColumnsPerPage(layout) + 1);
    if (q.v < c.top) q.v = c.top;
    if (q.v + height > c.bottom) {
      c = ColumnRect(layout, page * ColumnsPerPage(layout) + 1);
      q.v = c.top;
    }
    q.h = c.left;
    placeAt(q);
  }
  bounds = VRect{r.top - margins.top, r.left - margins.left, r.bottom - margins.bottom, r.right - margins.right};
}

bool FindColumnAt(TParentView* notebook, const VPoint& point, VRect& column) {
  const int32_t n = ColumnNumberAt(notebook->GetPageLayout(), point);
  column = n != 0 ? ColumnRect(notebook->GetPageLayout(), n) : VRect{};
  return n != 0;
}

void MakeRoomBelowFigure(TParentView* notebook, TChildView* grown, const VRect& before) {
  if (notebook == nullptr || grown == nullptr) return;
  const PageLayout& layout = notebook->GetPageLayout();
  const VRect now = grown->GetOuterBounds();
  VRect kept;
  // Not grown: it meets nothing it did not meet before.
  if (SectVRect(now, before, kept) && kept == now) return;
  const std::vector<TChildView*> children = notebook->GetChildren();
  std::map<TChildView*, VRect> was;
  for (TChildView* child : children) was[child] = child->GetOuterBounds();
  auto meets = [](const VRect& outer, const VRect& other) {
    VRect probe = outer, common;
    probe.top -= kFigureSpacing;
    probe.bottom += kFigureSpacing;
    return SectVRect(probe, other, common);
  };
  // Only figures that started below the figure as it was make room: one that starts on it was
  // drawn over it. Top to bottom, so that a figure moved down is settled before the ones it may
  // push in turn.
  std::vector<TChildView*> below;
  for (TChildView* child : children)
    if (child != grown && was[child].top >= before.bottom) below.push_back(child);
  std::stable_sort(below.begin(), below.end(),
                   [&](TChildView* a, TChildView* b) { return was[a].top < was[b].top; });
  std::set<TChildView*> unsettled(below.begin(), below.end());
  // The grown figure pushes what it now meets, unless that met it as closely before and it grew
  // no lower.
  auto pushedByGrown = [&](TChildView* figure, const VRect& mine) {
    return meets(mine, now) && (now.bottom > before.bottom || !meets(was[figure], before));
  };
  for (TChildView* figure : below) {
    // Every step moves the figure down past a figure or on to a later column.
    const size_t steps = 4 * (children.size() + 2);
    for (size_t step = 0; step < steps; ++step) {
      const VRect mine = figure->GetOuterBounds();
      const TChildView* met = nullptr;
      for (TChildView* other : children) {
        if (other == figure || unsettled.count(other) != 0) continue;
        if (other == grown ? pushedByGrown(figure, mine)
                           : meets(mine, other->GetOuterBounds()) && !meets(was[figure], was[other])) {
          met = other;
          break;
        }
      }
      if (met != nullptr) {
        figure->MoveBy(VPoint{met->GetOuterBounds().bottom + kFigureSpacing - mine.top, 0}, false);
        continue;
      }
      // Moved past the end of its column: to the top of the next one, when it fits in one.
      const int32_t n = mine == was[figure] ? 0 : ColumnStartedAbove(layout, VPoint{mine.top, mine.left});
      if (n == 0) break;
      const VRect column = ColumnRect(layout, n);
      if (mine.bottom <= column.bottom || mine.top == column.top || mine.Height() > column.Height()) break;
      const VRect next = ColumnRect(layout, n + 1);
      figure->MoveBy(VPoint{next.top - mine.top, next.left - column.left}, false);
    }
    unsettled.erase(figure);
  }
}

void RestorePlacedView(ViewPlacement& placement, TView* view) {
  auto* notebook = dynamic_cast<TNotebookView*>(placement.container);
  if (notebook == nullptr) RequireThrow();
  TChildView* figure = AsFigure(view);
  if (figure == nullptr) RequireThrow();
  figure->SetID(placement.identifier);
  view->SetDocument(notebook->GetDocument());
  switch (placement.kind) {
    case ViewPlacement::kOwnWindowWithPlaceholder:
    case ViewPlacement::kAppendixWindow: {
      if (placement.kind == ViewPlacement::kOwnWindowWithPlaceholder)
        figure->SetPlaceholderLink(AsFigure(placement.placeholder));
      figure->SetSizeDeterminer(sizeRelSuperView, sizeRelSuperView);
      figure->SetMagnification(kMagnification100, false);
      if (!figure->IsEditing()) figure->BeginEditing();
      if (placement.holder == nullptr) RequireThrow();
      placement.holder->AddSubView(view);
      if (placement.kind == ViewPlacement::kOwnWindowWithPlaceholder && placement.placeholder != nullptr)
        AsFigure(placement.placeholder)->SetOriginal(figure);
      TWindow* window = placement.holder->GetWindow();
      if (window == nullptr) RequireThrow();
      if (auto* shape = dynamic_cast<TShapeView*>(figure)) shape->SetContentBounds(window->GetExtent(), false);
      const Str255 name = figure->GetInfo() != nullptr ? figure->GetInfo()->GetName() : Str255{};
      if (!name.empty() && CompareText(name, window->GetTitle()) != 0) window->SetTitle(name);
      figure->SetFlags(int16_t(figure->GetFlags() | kFigureOpenInOwnWindow));
      if (placement.kind == ViewPlacement::kAppendixWindow) {
        TAppendixList* appendixes = notebook->GetAppendixes();
        if (appendixes == nullptr) RequireThrow();
        appendixes->AddAppendix(name, figure);
      } else if (placement.placeholder != nullptr) {
        placement.placeholder->ForceRedraw();
      }
      break;
    }
    case ViewPlacement::kNewChild: {
      auto* shape = dynamic_cast<TShapeView*>(figure);
      if (shape == nullptr) RequireThrow();
      if (placement.frame.IsEmpty()) {
        VRect b = shape->GetBounds();
        const VRect outer = shape->GetOuterBounds();
        const VRect margins{outer.top - b.top, outer.left - b.left, outer.bottom - b.bottom, outer.right - b.right};
        FindFreeFigurePlace(notebook, b, margins);
        placement.frame = b;
      }
      shape->SetBounds(placement.frame, false);
      notebook->AddChild(figure, true, false);
      MarkMenusNeedSetup();
      break;
    }
    default:
      break;
  }
  if (TDocument* document = notebook->GetDocument()) {
    document->StoredDataChanged(kResultsViewPlacedChange, notebook);  // the notebook has something new to save
  }
}

// ---- the services -----------------------------------------------------------------------------

void CNotebookServices::CaptureViewPlacement(ViewPlacement& placement, TView* view) {
  ::CaptureViewPlacement(placement, view);
}

void CNotebookServices::RestorePlacedView(const ViewPlacement& placement, TView* view) {
  ViewPlacement copy = placement;
  ::RestorePlacedView(copy, view);
}

void CNotebookServices::DetachPlacedView(ViewPlacement& placement) { ::DetachPlacedView(placement); }

std::vector<TView*> CNotebookServices::CollectNotebookViews() {
  std::vector<TView*> views;
  for (TNotebookView* view : CollectOpenNotebookViews()) views.push_back(view);
  return views;
}

TView* CNotebookServices::NewNotebookView() {
  TApplication* application = GetApplication();
  if (application == nullptr) return nullptr;
  auto* document = dynamic_cast<TNotebookDocument*>(application->OpenNewDocument(kNewNotebookCommand));
  return document != nullptr ? document->GetNotebookView() : nullptr;
}

namespace {
CNotebookServices gServices;
}

void InstallNotebookServices() { SetNotebookServices(&gServices); }
void RemoveNotebookServices() {
  if (GetNotebookServices() == &gServices) SetNotebookServices(nullptr);
}
