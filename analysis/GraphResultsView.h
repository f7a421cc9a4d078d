// The graph results view: the notebook figure that shows a graph result. A results view in every
// respect; what makes it a graph is its view resource, which fills it with output groups holding
// the graph parts ('xaxs' and 'yaxs' axes, 'grph', 'grp2' and 'grp3' plots, the legend 'Lege',
// titles, axis labels and grids), and this unit, which registers the part classes.
#pragma once

#include "analysis/ResultsView.h"

class TGraphResultsView : public TResultsView {
 public:
  TGraphResultsView() = default;
  TGraphResultsView(const TGraphResultsView& other, TEventHandler* handler) : TResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TGraphResultsView(*this, handler); }
};

// Registers, by name, the graph output classes: axes, the graph results view, labels, legend,
// title, grid, the plots and the output views and groups (a name registered again keeps its first
// registration); then the program's selection adorner is made.
void RegisterGraphOutputClasses();
