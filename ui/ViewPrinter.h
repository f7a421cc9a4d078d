// The print handler of document views: the framework's standard print handler for the view's
// document and the view (sized freely on both axes), printing under a title of its own. Figures
// and results views attach one with the Get-Info name of the figure as the title.
#pragma once

#include <string>

#include "platform/framework/Printing.h"

class TViewPrinter : public TStdPrintHandler {
 public:
  // The title is kept (at most 255 characters); empty: the standard job name.
  explicit TViewPrinter(TView* view, const std::string& title = {});
  const std::string& GetTitle() const { return fTitle; }
  // The title when it is not empty, else the standard job name (the document's title).
  std::string GetJobName() override;

 private:
  std::string fTitle;
};
