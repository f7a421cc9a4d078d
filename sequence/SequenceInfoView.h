// The panes of a sequence's Info window: besides the general fields (name, kind, dates, sizes,
// comment) they show the residue count 'leng', the first position number 'star' (a number field
// the user edits) and the ambiguity count 'ambi' ("-" while it is not known); the nucleotide pane
// adds the clusters 'type' (radios 'dna ' and 'rna ') and 'form' (radios 'circ' and 'line').
// Any of these controls may be missing from a layout.
//
// View resource 1025 holds the sequence pane, 1026 the nucleotide pane; in both the pane is the
// subview 'info'. Edits are applied when the window's name field loses the target and when the
// window closes; each change to the sequence marks it changed (reason 0).
#pragma once

#include "app/InfoView.h"

class TSequence;
class TSequenceInfo;
class TSequenceSpecifier;
class TNucleotideSequence;

constexpr ResID kSequenceInfoView = 1025;
constexpr ResID kNucleotideInfoView = 1026;
constexpr ResID kSpecifiedSequenceInfoView = 11002;

class TSequenceInfoView : public TInfoView {
 public:
  TSequenceInfoView() = default;

  // The described sequence, or null (no model, or a model without a sequence).
  TSequence* GetSequence() const;

  // The general fields, then the count, first number and ambiguity count, each set only when its
  // text differs from what it shows.
  void ShowAll(bool redraw) override;
  // The general edits, then a first number that differs from the sequence's is stored. A text
  // that is not a whole number within the field's limits, or 0 (there is no position 0), is not
  // applied and stays in the field, where closing the window refuses it.
  bool ApplyEdits(bool& sizesChanged) override;
  // A first number that cannot be applied (empty, not a whole number, outside the field's limits,
  // or 0) is refused as the dialogs' number fields refuse theirs: alert 1002 says why, naming the
  // field and the numbers it takes, and the field takes the keyboard with the entry kept.
  bool RefusesEdits() override;
  TEventHandler* Clone() override;

 protected:
  // The first number the 'star' field holds; false when there is no field or no valid number.
  bool EditedFirstNumber(int32_t& number);
  // Why the 'star' field's entry cannot be applied: 0 when it can (or there is no field), else a
  // validation code of the number fields (empty, not a whole number, below or above the limits),
  // or a code of its own for 0.
  int32_t FirstNumberRefusal();
};

class TNucleotideInfoView : public TSequenceInfoView {
 public:
  TNucleotideInfoView() = default;

  TNucleotideSequence* GetNucleotideSequence() const;
  // The sequence pane's fields, then 'type' chooses 'dna ' for DNA and 'rna ' otherwise and
  // 'form' chooses 'circ' or 'line'.
  void ShowAll(bool redraw) override;
  // The sequence pane's edits, then the type chosen (any item but 'dna ' is RNA) converts the
  // residues when it differs, and the form chosen sets the circular flag when it differs. The
  // choices are read before anything is applied, since each change shows the model again.
  bool ApplyEdits(bool& sizesChanged) override;
  TEventHandler* Clone() override;
};

// Shows what is known of the sequence a specifier names, in a window of view resource 11002 (a
// view for reading only): 'name' the sequence's name, 'path' the full path of its file, 'desc' its
// kind, 'crea' and 'modi' the dates (long date and time without seconds), 'leng' the residue
// count and 'comm' the comment when it has one. The sequence is acquired for the filling and
// released before the window opens; a sequence that cannot be acquired fails as acquisition does.
void ShowSpecifiedSequenceInfo(TSequenceSpecifier& specifier);

// Registers the two panes by class name for view resources (start-up calls it once).
void RegisterSequenceInfoClasses();
