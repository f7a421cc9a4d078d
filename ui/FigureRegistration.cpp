/*
 * Runs the figure units' registration functions one after another in a fixed order, the child
 * view's before those of the shapes, arrows and data figures.
 */
#include "ui/FigureRegistration.h"

#include "ui/AnalysisView.h"
#include "ui/ArrowView.h"
#include "ui/ChildView.h"
#include "ui/FeatureView.h"
#include "ui/GraphicFrameDialogs.h"
#include "ui/PictView.h"
#include "ui/Shapes.h"

void RegisterFigureClasses() {
  RegisterGraphicFrameDialogClasses();
  RegisterChildViewClasses();
  RegisterShapeClasses();
  RegisterArrowClasses();
  RegisterDataViewClasses();
  RegisterAnalysisViewClasses();
  RegisterFeatureViewClasses();
}
