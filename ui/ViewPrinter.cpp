/*
 * Sets up standard printing for a view and picks the job name.
 */
#include "ui/ViewPrinter.h"

#include "platform/core/TextUtils.h"

// A null view is accepted here and passes a null document to the base.
TViewPrinter::TViewPrinter(TView* view, const std::string& title)
    : TStdPrintHandler(view != nullptr ? view->GetDocument() : nullptr, view, false, false),
      fTitle(TruncatePString(title)) {}

std::string TViewPrinter::GetJobName() { return fTitle.empty() ? TStdPrintHandler::GetJobName() : fTitle; }
