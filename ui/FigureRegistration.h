// The start-up registration of the figure classes and the graphic-frame dialog controls, in the
// order the program's units register them: the graphic-frame controls, the figure base, the
// shapes (with pictures, groups and placeholders), the arrows, the data figure, the analysis
// figure and the feature-map figure.
#pragma once

void RegisterFigureClasses();
