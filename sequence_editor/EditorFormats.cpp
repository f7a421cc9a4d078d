// The text formats of the editor: the Format menus show and change the font and size of the
// residue format, the face and colour of the selected residues (a selected sequence without a
// residue range is taken whole), the fill and colour of the score row, and, with no sequence
// selected, what the active name column, number column or ruler answers for itself. The format
// data that the framework keeps for undo holds the residue format, the score row's fill and
// colour, and the style runs of the sequences a change reaches.
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence/StyleRuns.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/CorridorEditing.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SequenceProseView.h"
#include "sequence_editor/SidePanes.h"
#include "ui/FormatString.h"

namespace {

// The residues of a sequence a format reaches: the range its residue marks or its stored
// selection name, else (a sequence selected as a row) all of them.
void FormatRange(const TSequence& sequence, int32_t& start, int32_t& end) {
  sequence.GetSelection(start, end);
  if (start >= end) {
    start = 0;
    end = sequence.GetLength(0);
  }
}

}  // namespace

bool TSequenceEditorView::TakesFormat(int32_t treeIndex, int16_t part) const {
  const uint16_t flags = fTree->Flags(treeIndex);
  if ((flags & kTreeShown) == 0) return false;
  return part == 0 || (flags & (kTreeSelected | kTreeResidueMarks)) != 0;
}

bool TSequenceEditorView::HasFormatTargets() const {
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if (TakesFormat(i, 1)) return true;
  return false;
}

TSequencePartView* TSequenceEditorView::ActiveLabelPane() const {
  for (TSequencePartView* pane : {static_cast<TSequencePartView*>(fName), static_cast<TSequencePartView*>(fNumber),
                                  static_cast<TSequencePartView*>(fRuler)})
    if (pane != nullptr && pane->IsPaneActive()) return pane;
  return nullptr;
}

void TSequenceEditorView::GetSelectionFormat(TFormatString& format, int16_t part) {
  Require(fFormat != nullptr && fTree != nullptr);
  fFormat->GetFormatAttributes(format);
  if (GetTextEditIndex() != 0) return;
  if (!HasFormatTargets()) {
    if (TSequencePartView* pane = ActiveLabelPane()) pane->GetSelectionFormat(format, part);
    return;
  }
  TFormatString one;
  for (int32_t i = 1; i <= fTree->GetCount(); ++i) {
    if (!TakesFormat(i, part)) continue;
    const TSequence& sequence = *fTree->SequenceAt(i);
    int32_t start = 0, end = 0;
    FormatRange(sequence, start, end);
    const SelectionFormat selection = GetStyleRunsFormat(sequence.GetStyleRuns(), start, end);
    one.Clear();
    if (selection.any) {
      one.SetAttribute(kFormatFace, uint8_t(selection.faceAttribute.size()), selection.faceAttribute.data());
      SetFormatRGB(one, kFormatTextForeColor, selection.color, selection.colorCommon);
    } else {
      // No runs (or no residues): the sequence's default style answers.
      const ResidueStyle& style = sequence.GetDefaultStyle();
      SetFormatTextFace(one, TextFaceRecord{uint32_t(kResidueFaceBits), uint32_t(style.face), 0xFFFFFFFFu});
      SetFormatRGB(one, kFormatTextForeColor, style.color);
    }
    format.MergeFrom(one);
  }
  const int32_t score = fScore != nullptr ? fTree->IndexOf(fScore) : 0;
  if (score != 0 && fAlignment != nullptr && (part == 0 || IsSequenceSelected(score))) {
    FillPatternRecord fill{fAlignment->fillFlag, 0, fAlignment->fillPattern};
    SetFormatFillPattern(fill, format, true);
    SetFormatRGB(format, kFormatColor, fAlignment->scoreColour);
  }
}

void TSequenceEditorView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  Require(fFormat != nullptr && fTree != nullptr);
  if (format == nullptr) return;
  const ResidueSelection saved = GetResidueSelection();
  if (fFormat->ApplyFormatAttributes(*format)) {
    // The text-mode pane draws its residues in its text's own font and size: they take the new
    // ones too (also while no sequence is edited there, for the next one).
    if (fTextPane != nullptr) fTextPane->SetSequenceFormat(fFormat.get(), false);
    if (redraw) ForceRedraw();
    RelayoutPanes();
    ArrangePanes(redraw);
  }
  if (HasFormatTargets()) {
    const bool shading = fAlignment != nullptr && (fAlignment->adornment.flags & kAdornGreyIdentical) != 0;
    const int32_t score = fScore != nullptr ? fTree->IndexOf(fScore) : 0;
    if (score != 0 && fAlignment != nullptr && IsSequenceSelected(score)) {
      bool changed = false, hasValue = false;
      FillPatternRecord fill;
      if (GetFormatFillPattern(fill, *format, hasValue) && hasValue) {
        fAlignment->fillFlag = fill.filled;
        fAlignment->fillPattern = fill.pattern;
        changed = true;
      }
      RGBColor colour;
      if (GetFormatAnyColor(colour, *format, hasValue) && hasValue) {
        fAlignment->scoreColour = colour;
        changed = true;
      }
      if (changed && redraw) {
        if (shading) ForceRedraw();
        else InvalidateSequence(score);
      }
    }
    TextFaceRecord face;
    bool faceGiven = false, colourGiven = false;
    GetFormatTextFace(face, *format, faceGiven);
    RGBColor colour;
    GetFormatTextForeColor(colour, *format, colourGiven);
    const int32_t faceMask = int32_t(face.uniform & face.applicable);
    for (int32_t i = 1; i <= fTree->GetCount(); ++i) {
      if (!TakesFormat(i, part) || (!faceGiven && !colourGiven)) continue;
      TSequence& sequence = *fTree->SequenceAt(i);
      int32_t start = 0, end = 0;
      FormatRange(sequence, start, end);
      ResidueStyle style = sequence.GetDefaultStyle();
      const bool changed = ApplyFormatToStyle(style, faceGiven, int32_t(face.set), faceMask, colourGiven, colour);
      if (!changed) continue;
      // The residues take the format; a sequence taken whole takes it as its default style too,
      // so residues typed into it later look the same.
      FitStyleRuns(sequence.GetStyleRuns(), sequence.GetLength(0), sequence.GetDefaultStyle());
      ApplyStyleToRange(sequence.GetStyleRuns(), start, end, faceGiven, int32_t(face.set), faceMask, colourGiven, colour);
      MergeStyleRuns(sequence.GetStyleRuns());
      if (start == 0 && end == sequence.GetLength(0)) sequence.SetDefaultStyle(style);
      if (!redraw) continue;
      if (i == score && shading) ForceRedraw();
      else InvalidateSequence(i);
    }
  } else {
    for (TSequencePartView* pane : {static_cast<TSequencePartView*>(fName), static_cast<TSequencePartView*>(fNumber),
                                    static_cast<TSequencePartView*>(fRuler)})
      if (pane != nullptr && pane->IsPaneActive()) pane->ApplyFormat(format, part, redraw);
  }
  SetResidueSelection(saved);
}

void TSequenceEditorView::WriteFormatData(CStream_AC& stream, int16_t part) {
  Require(fFormat != nullptr && fTree != nullptr);
  TDocumentView::WriteFormatData(stream, part);
  WriteSequenceFormat(*fFormat, stream);
  stream.WriteByte(fAlignment != nullptr ? 1 : 0);
  if (fAlignment != nullptr) {
    stream.WriteByte(fAlignment->fillFlag);
    stream.WriteBytes(fAlignment->fillPattern.pat, sizeof fAlignment->fillPattern.pat);
    stream.WriteRGBColor(fAlignment->scoreColour);
  }
  // The style runs of every shown sequence a format can reach, each with its tree index, so that
  // they come back to the same sequences whatever the selection is when they are read.
  int32_t count = 0;
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if (TakesFormat(i, 1)) ++count;
  stream.WriteLong(count);
  for (int32_t i = 1; i <= fTree->GetCount(); ++i) {
    if (!TakesFormat(i, 1)) continue;
    stream.WriteLong(i);
    fTree->SequenceAt(i)->WriteStyleRuns(stream);
  }
}

void TSequenceEditorView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  Require(fFormat != nullptr && fTree != nullptr);
  TDocumentView::ReadFormatData(stream, part, redraw);
  ReadSequenceFormat(*fFormat, stream);
  if (stream.ReadByte() != 0) {
    const uint8_t fill = uint8_t(stream.ReadByte());
    Pattern pattern;
    stream.ReadBytes(pattern.pat, sizeof pattern.pat);
    const RGBColor colour = stream.ReadRGBColor();
    if (fAlignment != nullptr) {
      fAlignment->fillFlag = fill;
      fAlignment->fillPattern = pattern;
      fAlignment->scoreColour = colour;
    }
  }
  const int32_t count = stream.ReadLong();
  Require(count >= 0 && count <= fTree->GetCount());
  for (int32_t n = 0; n < count; ++n) {
    const int32_t index = stream.ReadLong();
    Require(index >= 1 && index <= fTree->GetCount());
    fTree->SequenceAt(index)->ReadStyleRuns(stream);
  }
  if (redraw) ForceRedraw();
  RelayoutPanes();
  ArrangePanes(redraw);
}
