// The Info window of a stored table (view resource 20015): the general fields of the Info window
// (name, kind, dates, comment; a table shows no sizes) and the table's two header lines, the
// texts that go with its minimum and maximum, in the text fields 'MinA' and 'MaxA'. Either field
// may be missing from a layout; the window then shows and edits the general fields only.
#pragma once

#include "app/InfoView.h"

class TTableInfo;

constexpr ResID kTableInfoView = 20015;

class TTableInfoView : public TInfoView {
 public:
  TTableInfoView() = default;

  TTableInfo* GetTableInfo() const;
  // The memory and disk sizes are not shown for tables.
  void ShowSizes(bool redraw) override;
  // The general fields, then header line 1 in 'MinA' and header line 2 in 'MaxA'.
  void ShowAll(bool redraw) override;
  // The general edits, then the texts of 'MinA' and 'MaxA' (each cut to 255 characters) become
  // the header lines. A header line that changed counts as an applied edit, so the table's
  // document hears of it like any other.
  bool ApplyEdits(bool& sizesChanged) override;
  TEventHandler* Clone() override;
};

// Registers TTableInfoView by class name for view resources (start-up calls it once).
void RegisterTableInfoClasses();
