// Setting one style attribute over a range, as the Format menu does (the other fields stay).
#pragma once

#include "textengine/EngineInternal.h"

inline void SetAttributeOverRange(StyledDoc doc, int32_t start, int32_t end, int attribute, int16_t value) {
  StyleInfo style;
  FillStyleInfo(&style, 0);
  style.attributes[attribute] = value;
  StyleMask mask;
  FillStyleInfo(&mask, 0);
  mask.attributes[attribute] = -1;
  int32_t pair[2] = {start, end};
  SetStyleInfoOverRange(doc, pair, &style, &mask, 0);
}
