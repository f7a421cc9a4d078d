// Printing a sequence document: the printing view of its window ('prnt') and the print handler
// the document attaches to it.
//
// TSequencePrintingView is a corridor pane laid out for paper: the line bands of the residue
// pane cut into pages, each page headed (when the ruler is printed) by the name header's title and
// the tick ruler, each row printed with the sequence's name and the position number of its first
// residue beside its residues, as the editor's layout shows or hides those columns. A band taller
// than a page is printed row by row over several pages. The view is hidden in the window; only
// the printing draws it. The editor hands it its tree, format and layout (UpdatePrintingLayout);
// its page fields also give the screen panes their page-break marks.
//
// TSequencePrinter prints it, with page breaks on the page pitch (whole bands, or whole rows of a
// split band, plus the header space); while a sequence is edited as text, the typing goes into the
// sequence first and the text selection comes back after the printing.
#pragma once

#include "platform/framework/Printing.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequencePanes.h"

class TSequenceDocument;
class TStdPrintHandler;

// The page fields of the printed layout.
struct PrintedPages {
  int32_t headerSpace = 0;
  int32_t linesPerPage = 0;
  int32_t rowsPerPage = 0;
};

class TSequencePrintingView : public TSequenceCorridorView {
 public:
  TSequencePrintingView() = default;
  TSequencePrintingView(const TSequencePrintingView& other, TEventHandler* handler)
      : TSequenceCorridorView(other, handler), fLayout(other.fLayout) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequencePrintingView(*this, handler); }
  ~TSequencePrintingView() override;

  // A copy of the editor's layout; the frame follows it.
  void SetLayout(const SequenceEditorLayout& layout);
  const SequenceEditorLayout& GetLayout() const { return fLayout; }
  // The print handler attached to the view (null before the document made it).
  TStdPrintHandler* GetPrintHandler() const;
  bool IsBeingPrinted() const;

  // The page computation from the handler's printable page (all 0 without a handler).
  PrintedPages ComputePages() const;
  // The vertical distance between page breaks (0 when the layout has no pages).
  int32_t PagePitch() const;
  CorridorGeometry GetGeometry() const override;
  VRect ComputeFrame() const override;
  void DrawContent(const VRect& area) override;
  // Hidden on the screen, the view draws only while it is printed.
  void DrawContents(const VRect& area) override;
  void DrawSegment(const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end) override;

  // The editor of the same window (its 'seed'); null when it has none.
  class MSequenceEditor* GetEditor() const;

 private:
  bool RulerPrinted() const;
  bool NamesPrinted() const;
  bool NumbersPrinted() const;
  void DrawPageHeaders(const VRect& area, const CorridorGeometry& geometry);

  SequenceEditorLayout fLayout;
};

class TSequencePrinter : public TStdPrintHandler {
 public:
  TSequencePrinter(TDocument* document, TSequencePrintingView* view);
  void Print(const CPrintJobSettings& settings) override;
  // Vertical breaks go at most one page pitch after the one before.
  VCoordinate AdjustPageBreak(VHSelect vhs, VCoordinate previousBreak, VCoordinate proposed, bool automatic) override;
};
