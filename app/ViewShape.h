// Copies of views: what a copy of a view keeps of the original (the framework copies no view
// trees, so each copyable view class copies its own fields and this shared part).
#pragma once

#include "platform/framework/View.h"

// Place, size, size rules, identifier, shown and enabled states, user value and wish to be the
// target; the copy is outside any window, without subviews, behaviours or adorners.
inline void CopyViewShape(const TView& from, TView& to) {
  to.SetFrame(from.GetFrame(), false);
  to.SetSizeDeterminer(from.GetSizeDeterminer(hSel), from.GetSizeDeterminer(vSel));
  to.SetIdentifier(from.GetIdentifier());
  to.Show(from.IsShown(), false);
  to.SetEnabled(from.IsEnabled(), false);
  to.fUserValue = from.fUserValue;
  to.fWantsTarget = from.fWantsTarget;
}
