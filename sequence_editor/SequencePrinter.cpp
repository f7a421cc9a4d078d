#include "sequence_editor/SequencePrinter.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorInterface.h"

namespace {
constexpr int32_t kPrintedWidth = 540;  // a page's width at 100 per cent, less the margins
}

void TSequencePrintingView::FitToRows(const TSequenceEntryRows& rows) {
  fRows = rows;
  const int32_t height = TSequenceEntryRows::RowHeight() * (rows.Count() + 1);
  Resize(VPoint{std::max<int32_t>(height, 1), kPrintedWidth}, false);
}

MSequenceEditor* TSequencePrintingView::GetEditor() const {
  TWindow* window = GetWindow();
  return window != nullptr ? dynamic_cast<MSequenceEditor*>(window->FindSubView(kEditorViewID)) : nullptr;
}

void TSequencePrintingView::Draw(const VRect& area) {
  const int32_t rowHeight = TSequenceEntryRows::RowHeight();
  TextFont(applFont);
  TextSize(10);
  const int32_t first = std::max<int32_t>(0, area.top / rowHeight);
  const int32_t last = std::min<int32_t>(fRows.Count(), area.bottom / rowHeight);
  for (int32_t index = first; index <= last; ++index) {
    const VRect row{index * rowHeight, 0, (index + 1) * rowHeight, GetSize().h};
    TextFace(index == 0 ? bold : 0);
    fRows.DrawRow(index, ViewToQDRect(row));
  }
  TextFace(0);
}

TSequencePrinter::TSequencePrinter(TSequenceDocument* document, TSequencePrintingView* view)
    : TStdPrintHandler(document, view, true, true) {}

void TSequencePrinter::Print(const CPrintJobSettings& settings) {
  auto* view = RequireCast<TSequencePrintingView>(GetView());
  MSequenceEditor* editor = view != nullptr ? view->GetEditor() : nullptr;
  Require(editor != nullptr);
  SavedTextSelection text;
  if (!editor->SaveTextSelection(text)) {
    TStdPrintHandler::Print(settings);
    return;
  }
  editor->SetTextEditSequence(0, true);
  ScopeGuard restore([&] { editor->RestoreTextSelection(text, true); });
  TStdPrintHandler::Print(settings);
}
