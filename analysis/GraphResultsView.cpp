/*
 * Registers by name the classes a graph figure is built from, so that a view resource can name
 * them, and then creates the shared selection adorner. It has to run before the first graph view
 * is made from a resource.
 */
#include "analysis/GraphResultsView.h"

#include "analysis/GraphAxes.h"
#include "analysis/GraphLegend.h"
#include "analysis/GraphPlots.h"
#include "analysis/GraphSelection.h"

// TAxisLabel, TGraphGrid and TGraphResultsView appear twice; the repeated calls change nothing,
// since the first registration of a name stands.
void RegisterGraphOutputClasses() {
  RegisterResultsViewClasses();
  RegisterClass<TGeneralAxis>("TGeneralAxis");
  RegisterClass<TGraphAxis>("TGraphAxis");
  RegisterClass<TGraphResultsView>("TGraphResultsView");
  RegisterClass<TOutputLabel>("TOutputLabel");
  RegisterClass<TAxisLabel>("TAxisLabel");
  RegisterClass<TGraphLegend>("TGraphLegend");
  RegisterClass<TOutputTitle>("TOutputTitle");
  RegisterClass<TGraphGrid>("TGraphGrid");
  RegisterClass<TGraphPlot>("TGraphPlot");
  RegisterClass<TBarPlot>("TBarPlot");
  RegisterClass<TLinePlot>("TLinePlot");
  RegisterClass<TOutputGroup>("TOutputGroup");
  RegisterClass<TAxisLabel>("TAxisLabel");
  RegisterClass<TGraphGrid>("TGraphGrid");
  RegisterClass<TAmbiguousPlot>("TAmbiguousPlot");
  RegisterClass<THorizontalBarPlot>("THorizontalBarPlot");
  RegisterClass<TBinaryPlot>("TBinaryPlot");
  RegisterClass<TColoredLinePlot>("TColoredLinePlot");
  RegisterClass<TThinLinePlot>("TThinLinePlot");
  RegisterClass<TLinePlotWithRef>("TLinePlotWithRef");
  RegisterClass<TLinePlotWithVerticalRef>("TLinePlotWithVerticalRef");
  RegisterClass<TGraphResultsView>("TGraphResultsView");
  // Called for its side effect: from here on GetGraphSelectionAdorner returns an object instead of
  // null.
  MakeGraphSelectionAdorner();
}
