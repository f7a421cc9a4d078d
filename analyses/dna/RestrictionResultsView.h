// TRestrictionResultsView: the results view of view kind 34 (view resource 27018), shared by the
// restriction map and the protein cleavage analyses. Both show a table of enzymes with their
// number of sites and where they cut: the view adds the row filter (Table > Filter, 21052) to the
// table results view, hands its results the run they were made by (results that draw from the
// run's parameters take them), and keeps the rows of cut positions measured against the width
// their column shows.
#pragma once

#include "analysis/TableResultsView.h"

constexpr int16_t kRestrictionViewKind = 34;
// The row filter of the shared view (the results' own filter dialog).
constexpr CommandNumber cFilterEnzymes = 21052;

class TRestrictionResultsView : public TTableResultsView {
 public:
  TRestrictionResultsView() = default;
  TRestrictionResultsView(const TRestrictionResultsView& other, TEventHandler* handler)
      : TTableResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TRestrictionResultsView(*this, handler); }
  int32_t GetMinimumPartHeight() override { return 45; }
  void AttachAnalysis(TAnalysis* analysis, bool adoptStyles) override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // Runs the filter dialog; when it was confirmed, the table shows the rows the filter lets
  // through and the document is told 21052.
  bool FilterRows();
};
