// The program-wide interface switches that the text views, notebooks and sequence editors read:
// six bytes set when the program starts (1, 1, 1, 1, 1, 0) and never stored. The first three
// are edited in the application's drag-and-drop settings dialog (view 1202).
#pragma once

#include <cstdint>

struct CEditingPreferences {
  uint8_t textDragAndDrop = 1;        // byte 0: drag and drop in text views
  uint8_t notebookDragAndDrop = 1;    // byte 1: drag and drop of figures in notebooks
  uint8_t editorDragAndDrop = 1;      // byte 2: drag and drop in sequence editors
  uint8_t reserved = 1;               // byte 3: read nowhere
  uint8_t patternedHighlighting = 1;  // byte 4: selections highlighted with patterns (else framed)
  uint8_t figureRegionSelection = 0;  // byte 5: selected figures highlighted as one region
};
static_assert(sizeof(CEditingPreferences) == 6);

extern CEditingPreferences EditingPreferences;
