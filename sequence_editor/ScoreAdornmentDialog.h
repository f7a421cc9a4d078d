// The adornment dialog (view 11306): which marks an editor draws on residues that agree or
// disagree with the consensus. Its content view 'dlog' is a TScoreAdornmentDialog holding one
// group per mark: the check-box clusters 'gra ' (grey), 'box ', 'inv ' (inverse) and 'sub '
// (substitute characters, with the popups '=con' and '≠con') choose identical ('same') or
// different ('diff') residues, and the cluster 'col ' (colour) may mark both; colour indicators
// '=col' and '≠col' in 'gra ', 'box ' and 'col ' give the colours; 'gaps' lets gaps take part.
// The button 'try ' shows the settings in the editor without closing the dialog.
#pragma once

#include "platform/framework/View.h"
#include "sequence_editor/AlignmentInfo.h"

class MSequenceEditor;

constexpr ResID kAdornmentDialog = 11306;
constexpr IDType kAdornmentDialogViewID = 'dlog';
constexpr IDType kTryAdornmentID = 'try ';
// The identifiers that begin with Mac OS Roman's not-equal sign.
constexpr IDType kDifferentColourID = 0xAD636F6C;      // '≠col'
constexpr IDType kDifferentSubstituteID = 0xAD636F6E;  // '≠con'
constexpr IDType kIdenticalColourID = '=col';
constexpr IDType kIdenticalSubstituteID = '=con';

class TScoreAdornmentDialog : public TView {
 public:
  TScoreAdornmentDialog() = default;
  TEventHandler* Clone() override { return new TScoreAdornmentDialog(*this); }

  // The editor that previews the settings (not owned).
  void SetEditor(MSequenceEditor* editor) { fEditor = editor; }
  MSequenceEditor* GetEditor() const { return fEditor; }

  // Puts a record into the items.
  void ShowSettings(const AdornmentSettings& settings);
  // Takes the items into a record.
  void ReadSettings(AdornmentSettings& settings);
  // The default button or 'try ' previews the items' settings in the editor.
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

 private:
  MSequenceEditor* fEditor = nullptr;
};

// Runs the dialog on the info's settings, previewing in the editor; true when confirmed (the
// info and the editor then have the new settings), false when cancelled (both as they were).
bool EditAdornment(TAlignmentInfo& info, MSequenceEditor* editor);

// Registers TScoreAdornmentDialog (and the dialog controls it holds) by name.
void RegisterScoreAdornmentClasses();
