/*
 * Gathers the class registration of the comparison units behind one routine, so the start-up needs
 * to know a single name. It holds no state and does no registering itself: control passes through
 * the units' own routines one after another.
 */
#include "analyses/comparison/ComparisonRegistration.h"

#include "analyses/comparison/BlastArgs.h"
#include "analyses/comparison/DotMatrix.h"
#include "analyses/comparison/DotMatrixView.h"
#include "analyses/comparison/GlobalAlign.h"
#include "analyses/comparison/GlobalAlignPlot.h"
#include "analyses/comparison/GlobalAlignResults.h"
#include "analyses/comparison/GlobalAlignView.h"
#include "analyses/comparison/InternetResults.h"
#include "analyses/comparison/MultipleAlign.h"
#include "analyses/comparison/OtherRequests.h"
#include "analyses/comparison/ScoreThresholds.h"
#include "analyses/comparison/WebPageResults.h"
#include "analyses/comparison/WebPageView.h"

void RegisterComparisonClasses() {
  // Each comparison unit registers its own classes here, one line per unit.
  RegisterScoreThresholdClasses();
  // Besides both kinds of dot matrix parameters, this call registers the results class, the panel
  // and the threshold value field.
  RegisterDotMatrixArgsClasses();
  RegisterDotMatrixViewClasses();
  RegisterGlobalAlignArgsClasses();
  RegisterGlobalAlignResultsClasses();
  RegisterGlobalAlignPlotClasses();
  RegisterGlobalAlignViewClasses();
  RegisterMultipleAlignClasses();
  RegisterInternetArgsClasses();
  RegisterBlastArgsClasses();
  RegisterOtherRequestClasses();
  RegisterWebPageResultsClasses();
  RegisterInternetResultsClasses();
  RegisterWebPageViewClasses();
}
