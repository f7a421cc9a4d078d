// The framework's print host through Qt: the page-setup and print dialogs, and jobs that write a
// PDF file (written beside the target and renamed into place when complete) or print on a
// printer. No Qt type here.
#pragma once

#include "platform/framework/Printing.h"

class CQtPrintHost : public MPrintHost {
 public:
  bool HasPrinter() override;
  bool RunPageSetupDialog(TPrintInfo& info) override;
  bool RunPrintDialog(TPrintInfo& info, CPrintJobSettings& settings) override;
  std::unique_ptr<MPrintJob> StartJob(const TPrintInfo& info, const CPrintJobSettings& settings) override;
};
