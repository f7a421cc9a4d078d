// The figure of a pH titration: its results view, legend and Info window; and the registration of
// the physical-characteristics and titration classes.
#include <cmath>

#include "analyses/protein/PhysChar.h"
#include "analysis/Analysis.h"
#include "analysis/GraphPlots.h"
#include "analysis/GraphSelection.h"
#include "app/InfoView.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "ui/NumericFormat.h"

void TPHPIResultsView::MakeInfo() { fInfo = std::make_unique<TPHPIInfo>(this); }

void TPHPIResultsView::DidCreateFromResource() {
  TGraphResultsView::DidCreateFromResource();
  // The net charge drawn thicker, the positive charges in red, the negative ones in blue.
  const FillPatternRecord solid = CPartPen::SolidPattern();
  const struct {
    IDType id;
    RGBColor color;
    int16_t size;
  } pens[] = {{'grph', {0, 0, 0}, 2}, {'grp2', {0xCCCC, 0, 0}, 1}, {'grp3', {0, 0, 0xCCCC}, 1}};
  for (const auto& pen : pens)
    if (auto* plot = dynamic_cast<TGraphPlot*>(FindSubView(pen.id))) plot->SetPen(pen.color, solid, pen.size);
  // The curves share one x axis over the whole pH range: a range picked on one would mean nothing.
  for (IDType id : {IDType('grph'), IDType('grp2'), IDType('grp3')}) {
    TView* plot = FindSubView(id);
    if (plot == nullptr) continue;
    if (TBehavior* selector = plot->GetBehaviorWithIdentifier(kGraphSelectorID)) {
      plot->RemoveBehavior(selector);
      delete selector;
    }
  }
}

int32_t TPHPILegend::GetEntryCount() {
  auto* graph = RequireCast<TGraphResults>(GetResultsItem());
  return graph == nullptr ? 0 : graph->DataSets().GetCount();
}

TInfoView* TPHPIInfo::MakeInfoView() { return MakeInfoViewOfClass<TPHPIInfoView>(*this, kTitrationInfoWindow); }

Str255 FormatIsoelectricPoint(TGeneralInfo* info) {
  auto* figure = info == nullptr ? nullptr : dynamic_cast<TResultsView*>(info->GetOwner());
  TAnalysis* analysis = figure == nullptr ? nullptr : figure->GetAnalysis();
  auto* result = analysis == nullptr ? nullptr : dynamic_cast<TPHPIResults*>(analysis->GetResultsItem(1));
  if (result == nullptr || std::isnan(result->GetIsoelectricPoint())) return "Not Available";
  Str255 text;
  FormatNumberToString(NumericFormat{kFixedNumbers, 0, 2}, result->GetIsoelectricPoint(), text);
  return text;
}

void TPHPIInfoView::ShowAll(bool redraw) {
  TAnalysisInfoView::ShowAll(redraw);
  const Str255 text = FormatIsoelectricPoint(GetInfo());
  if (auto* field = dynamic_cast<TStaticText*>(FindSubView('PiVl')); field != nullptr && field->GetText() != text)
    field->SetText(text, redraw);
}

void RegisterPhysCharClasses() {
  RegisterClass<TPhysicalCharacterArgs>("TPhysicalCharacterArgs", kPhysicalCharacterArgsClassID);
  RegisterClass<TPHPIArgs>("TPHPIArgs", kPHPIArgsClassID);
  RegisterClass<TPHPIResults>("TPHPIResults", kPHPIResultsClassID);
  RegisterClass<TPhysCharResults>("TPhysCharResults", kPhysCharResultsClassID);
  RegisterClass<TPHPILegend>("TPHPILegend");
  RegisterClass<TPHPIResultsView>("TPHPIResultsView");
  RegisterClass<TPHPIInfoView>("TPHPIInfoView");
  RegisterClass<TPhysCharArgs>("TPhysCharArgs");
}
