/*
 * Lays the shown sequences out as printed pages and draws them, each row with the name and number
 * columns that the layout shows. ComputePages fits bands, or the rows of a band too tall for a
 * page, into the handler's page interior. GetGeometry adds those figures to the corridor geometry,
 * so the frame, the drawing and the page breaks all follow one computation. The layout must be
 * handed over before any of this is asked, which Print sees to through the editor. Print also
 * takes the editor out of text mode for the length of the job.
 */
#include "sequence_editor/SequencePrinter.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/ResidueRenderer.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorInterface.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SidePanes.h"
#include "ui/ColorState.h"

TSequencePrintingView::~TSequencePrintingView() = default;

// The frame is worked out only once both tree and format are there, because ComputeFrame calls
// NeedFormat, which throws without one. A layout that arrives earlier is kept, and the frame stays
// as it is.
void TSequencePrintingView::SetLayout(const SequenceEditorLayout& layout) {
  fLayout = layout;
  if (GetTree() != nullptr && GetFormat() != nullptr) AdjustFrame(false);
}

TStdPrintHandler* TSequencePrintingView::GetPrintHandler() const {
  for (TBehavior* behavior : GetBehaviors())
    if (auto* handler = dynamic_cast<TStdPrintHandler*>(behavior)) return handler;
  return nullptr;
}

bool TSequencePrintingView::IsBeingPrinted() const {
  const TStdPrintHandler* handler = GetPrintHandler();
  return handler != nullptr && handler->IsPrinting();
}

bool TSequencePrintingView::RulerPrinted() const { return fLayout.Pane(EditorPane::kRuler).shown; }
bool TSequencePrintingView::NamesPrinted() const { return fLayout.Pane(EditorPane::kName).shown; }
bool TSequencePrintingView::NumbersPrinted() const { return fLayout.Pane(EditorPane::kNumber).shown; }

PrintedPages TSequencePrintingView::ComputePages() const {
  PrintedPages pages;
  TStdPrintHandler* handler = GetPrintHandler();
  if (handler == nullptr) return pages;
  int32_t h = handler->GetPageInteriorSize().v;
  if (RulerPrinted()) {
    // The 2 pixels are the gap between the ruler and the first row. With an interior 700 high and
    // a ruler of 18, headerSpace is 20 and 680 remain: bands of 100 give 6 lines a page, while a
    // band of 1000 with rows of 15 gives 45 rows a page.
    pages.headerSpace = fLayout.Pane(EditorPane::kRuler).height + 2;
    h -= pages.headerSpace;
  }
  // The base class is named on purpose: this class's GetGeometry calls ComputePages, so a virtual
  // call here would never end.
  const CorridorGeometry g = TSequenceCorridorView::GetGeometry();
  // A zero band height would divide by zero below. The huge number stands for a page without
  // limit, and GetGeometry turns it into 0.
  if (g.lineHeight == 0) pages.linesPerPage = 0x7FFFFFFF;
  else if (g.lineHeight <= h) pages.linesPerPage = h / g.lineHeight;
  else pages.rowsPerPage = g.rowHeight > 0 ? std::max(h / g.rowHeight, 1) : 0;
  return pages;
}

CorridorGeometry TSequencePrintingView::GetGeometry() const {
  CorridorGeometry g = TSequenceCorridorView::GetGeometry();
  const PrintedPages pages = ComputePages();
  g.paged = true;
  g.pageHeaderSpace = pages.headerSpace;
  g.linesPerPage = pages.linesPerPage == 0x7FFFFFFF ? 0 : pages.linesPerPage;
  g.rowsPerPage = pages.rowsPerPage;
  return g;
}

// Answers 0 when neither lines nor rows limit a page, which AdjustPageBreak takes as leave to let
// the base class place the break.
int32_t TSequencePrintingView::PagePitch() const {
  const CorridorGeometry g = GetGeometry();
  if (g.linesPerPage == 0 && g.rowsPerPage == 0) return 0;
  return g.PagePitch();
}

VRect TSequencePrintingView::ComputeFrame() const {
  VRect frame = TSequenceCorridorView::ComputeFrame();
  // The width is built from the printed columns alone: a line width of 500, names of 100, numbers
  // of 40 and the ruler's 4 make 644.
  int32_t width = NeedFormat().lineWidth;
  if (NamesPrinted()) width += fLayout.Pane(EditorPane::kName).width;
  if (NumbersPrinted()) width += fLayout.Pane(EditorPane::kNumber).width;
  if (RulerPrinted()) width += 4;
  frame.right = frame.left + width;
  return frame;
}

MSequenceEditor* TSequencePrintingView::GetEditor() const {
  // The editor that handed it its layout; else the document window's editor.
  if (TSequenceEditorView* editor = GetEditorView()) return editor;
  TWindow* window = GetWindow();
  return window != nullptr ? dynamic_cast<MSequenceEditor*>(window->FindSubView(kEditorViewID)) : nullptr;
}

void TSequencePrintingView::DrawPageHeaders(const VRect& area, const CorridorGeometry& g) {
  TSequenceEditorView* editor = GetEditorView();
  const int32_t rulerHeight = fLayout.Pane(EditorPane::kRuler).height;
  int32_t pages = 0;
  // Both divisions round up. 13 bands at 6 a page take 12 / 6 + 1 = 3 pages. For split bands each
  // band starts on a new page, so 100 rows at 45 a page in 2 bands take (99 / 45 + 1) * 2 = 6.
  if (g.linesPerPage != 0) pages = (g.lineCount - 1) / g.linesPerPage + 1;
  else if (g.rowsPerPage != 0) pages = ((g.rowCount - 1) / g.rowsPerPage + 1) * g.lineCount;
  for (int32_t page = 1; page <= std::max(pages, 1); ++page) {
    VRect header = g.PageRect(page);
    header.bottom = header.top + g.pageHeaderSpace;
    header.left -= 4;
    header.right += 4;
    if (header.bottom <= area.top || header.top >= area.bottom) continue;
    // The test above used the whole header space; from here the rectangle is the ruler's height
    // only, so the line drawn along its bottom stays clear of the first row.
    header.bottom = header.top + rulerHeight;
    CPenAndColorsSaver saver;
    if (NamesPrinted()) {
      std::string title;
      if (editor != nullptr && editor->GetNameHeader() != nullptr) editor->GetNameHeader()->GetHeaderTitle(title);
      if (!title.empty()) {
        RowTextStyle style;
        GetRowTextStyle(0, style);
        ApplyRowTextStyle(style);
        MoveTo(int16_t(header.left + 4), int16_t(header.top + NeedFormat().ascent));
        DrawString(title);
      }
      header.left += fLayout.Pane(EditorPane::kName).width;
    }
    if (NumbersPrinted()) header.left += fLayout.Pane(EditorPane::kNumber).width;
    RowTextStyle style;
    GetRowTextStyle(0, style);
    style.colour = NeedFormat().rulerColor;
    // DrawRuler draws in the port's current font, so the style must be set just before it, after
    // the title may have set its own.
    ApplyRowTextStyle(style);
    DrawRuler(header);
    ForeColor(blackColor);
    MoveTo(int16_t(header.left), int16_t(header.bottom - 1));
    LineTo(int16_t(header.right - 1), int16_t(header.bottom - 1));
  }
}

void TSequencePrintingView::DrawContent(const VRect& area) {
  const CorridorGeometry g = GetGeometry();
  if (RulerPrinted()) DrawPageHeaders(area, g);
  TSequenceCorridorView::DrawContent(area);
}

void TSequencePrintingView::DrawContents(const VRect& area) {
  if (!IsBeingPrinted() || !Focus()) return;
  SetDrawingEnvironment();
  Draw(area);
}

void TSequencePrintingView::DrawSegment(const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end) {
  TSequenceEditorView* editor = GetEditorView();
  VRect r = rowRect;
  r.left -= 4;
  r.right += 4;
  auto column = [&](EditorPane pane, TSequenceCorridorView* source, bool name) {
    const int32_t width = fLayout.Pane(pane).width;
    const VRect cell{r.top, r.left, r.bottom, r.left + width};
    // The editor's own name or number pane gives the style, so the printed column follows that
    // pane's style. Without an editor this view's row style serves.
    TSequencePartView& drawer = source != nullptr ? static_cast<TSequencePartView&>(*source) : *this;
    RowTextStyle style;
    drawer.GetRowTextStyle(treeIndex, style);
    CPenAndColorsSaver saver;
    ApplyRowTextStyle(style);
    if (name) DrawSequenceName(drawer, cell, treeIndex, first, end, style.decoration, style.justification);
    else DrawSequenceNumber(drawer, cell, treeIndex, first, end, style.decoration, style.justification);
    r.left += width;
  };
  if (NamesPrinted()) column(EditorPane::kName, editor != nullptr ? editor->GetNamePane() : nullptr, true);
  if (NumbersPrinted()) column(EditorPane::kNumber, editor != nullptr ? editor->GetNumberPane() : nullptr, false);
  // The residues follow the columns, drawn as the residue pane draws a row.
  VRect residues = rowRect;
  residues.left = rowRect.left + (NamesPrinted() ? fLayout.Pane(EditorPane::kName).width : 0) +
                  (NumbersPrinted() ? fLayout.Pane(EditorPane::kNumber).width : 0);
  residues.right = residues.left + NeedFormat().lineWidth + 8;
  TSequence* score = editor != nullptr ? editor->GetScoreSequence() : nullptr;
  if (score != nullptr && NeedTree().SequenceAt(treeIndex) == score) DrawScoreRow(*this, residues, treeIndex, first, end);
  else DrawResidueRow(*this, residues, treeIndex, first, end);
}

TSequencePrinter::TSequencePrinter(TDocument* document, TSequencePrintingView* view)
    : TStdPrintHandler(document, view, true, true) {}

// Brings the break forward to a whole page pitch when the proposed one lies beyond it: after a
// break at 0 with a pitch of 620, a proposal of 700 becomes 620. Nearer proposals and horizontal
// breaks go to the base class.
VCoordinate TSequencePrinter::AdjustPageBreak(VHSelect vhs, VCoordinate previousBreak, VCoordinate proposed, bool automatic) {
  if (vhs == vSel)
    if (auto* view = dynamic_cast<TSequencePrintingView*>(GetView())) {
      const int32_t pitch = view->PagePitch();
      if (pitch > 0 && previousBreak + pitch < proposed) return previousBreak + pitch;
    }
  return TStdPrintHandler::AdjustPageBreak(vhs, previousBreak, proposed, automatic);
}

void TSequencePrinter::Print(const CPrintJobSettings& settings) {
  auto* view = RequireCast<TSequencePrintingView>(GetView());
  MSequenceEditor* editor = view != nullptr ? view->GetEditor() : nullptr;
  Require(editor != nullptr);
  if (auto* sequenceEditor = dynamic_cast<TSequenceEditorView*>(editor)) sequenceEditor->UpdatePrintingLayout();
  SavedTextSelection text;
  if (!editor->SaveTextSelection(text)) {
    TStdPrintHandler::Print(settings);
    return;
  }
  // The selection was saved above, before text mode ends here. The guard that follows puts it back
  // even when the printing throws.
  editor->SetTextEditSequence(0, true);
  ScopeGuard restore([&] { editor->RestoreTextSelection(text, true); });
  TStdPrintHandler::Print(settings);
}
