// What a sequence needs of the text view that edits its residues as text (the sequence editor's
// text pane, a text view of the notebook module, which implements this): while attached, the
// residues are the view's characters and the residue styles its text faces and colours.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "sequence/StyleRuns.h"

class CStream_AC;

class MSequenceTextView {
 public:
  virtual ~MSequenceTextView() = default;
  virtual int32_t TextLength() const = 0;
  // Highlight states: 0 unchanged, 1 active, 2 inactive (selection, caret).
  virtual void SetHighlightStates(int16_t selection, int16_t caret) = 0;
  // The view's active flag, with a redraw when asked.
  virtual void SetActive(bool active, bool redraw) = 0;
  // Deletes every character.
  virtual void EmptyText() = 0;
  // A stream over the characters: reading gives them, writing over them replaces characters in
  // place (their styles kept), writing past the end appends. Without filters.
  virtual std::unique_ptr<CStream_AC> NewTextStream() = 0;
  // The number of spare records the text's arrays grow by; answers the previous value.
  virtual int32_t SetTextGrowth(int32_t growth) = 0;
  // The style typed characters get in an empty text.
  virtual void SetDefaultStyle(const ResidueStyle& style) = 0;
  // Face (the residue face bits) and colour over [start, end).
  virtual void ApplyStyle(int32_t start, int32_t end, const ResidueStyle& style) = 0;
  // The text's runs of face and colour, in order: start and style.
  virtual std::vector<std::pair<int32_t, ResidueStyle>> GetStyleRuns() const = 0;
  // The insertion style becomes the text's default style.
  virtual void CopyInsertStyleToDefault() = 0;
  // Whether every insertion and removal of the text's characters is told to the sequence
  // (TSequence::NoteTextEdit), so that it knows what the text changed since it stored the
  // residues; without that it compares the whole text with its stored residues.
  virtual bool ReportsEdits() const { return false; }
};

// The runs' faces and colours put on the text, run by run.
void ApplyStyleRunsToText(const SequenceStyleRuns& runs, MSequenceTextView& text);
// The text's faces and colours taken as the runs; the length stays as it was.
void TakeStyleRunsFromText(SequenceStyleRuns& runs, const MSequenceTextView& text);
// A text style (face bits, colour) as a residue style: the residue face bits with the face rule.
ResidueStyle StyleFromTextStyle(int32_t face, const RGBColor& color);
