// Printing a sequence document: the printing view of its window ('prnt') and the print handler
// the document attaches to it.
//
// TSequencePrintingView is hidden in the window and laid out for paper: the column titles and one
// row per entry, as many rows as there are (the printed pages divide it). TSequencePrinter prints
// it; while a sequence is edited as text, the typing goes into the sequence first and the text
// selection comes back after the printing.
#pragma once

#include "platform/framework/Printing.h"
#include "platform/framework/View.h"
#include "sequence_editor/SequenceEntryRows.h"

class TSequenceDocument;

class TSequencePrintingView : public TView {
 public:
  TEventHandler* Clone() override { return nullptr; }
  // Takes the rows and sizes itself to hold them all.
  void FitToRows(const TSequenceEntryRows& rows);
  void Draw(const VRect& area) override;
  // The editor of the same window (its 'seed'); null when it has none.
  class MSequenceEditor* GetEditor() const;

 private:
  TSequenceEntryRows fRows;
};

class TSequencePrinter : public TStdPrintHandler {
 public:
  TSequencePrinter(TSequenceDocument* document, TSequencePrintingView* view);
  void Print(const CPrintJobSettings& settings) override;
};
