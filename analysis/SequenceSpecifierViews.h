// The sequence specifier pane: the panel of the input settings in the analysis panel window. A
// list of the input's specifiers ('lstg'), buttons that add sequences through the sequence chooser
// ('add '), remove the selected one ('remo') or all ('rall'), and a range pane ('onef') in which
// the residue range of the selected one-sequence specifier is the whole sequence ('whol') or a
// segment between two position numbers ('segm', with 'begn' and 'endn'); a circular DNA sequence
// may start its whole range elsewhere ('strt'), and its segment from a position after the last
// runs through the origin. The pane works on the input settings' own list: every add, remove and
// range change acts on it at once, as the fields show it (a linear sequence's segment that ends
// before it starts is stored too; its row says it does not fit, and a run refuses it). View resources 20204 (DNA) and 20205
// (peptides).
//
// Positions are the sequence's own numbers (there is no position 0); indexes are 0-based, an end
// index one past the last residue (IndexToPosition, PositionToIndex).
//
// Texts: string list 32205 (4 a sequence that cannot be found, 6 the position-0 message with the
// field (^0) and its range (^1), 7 a range that does not fit, 8 circular, 9 linear, 13 an untitled
// document, 14 a file or folder that cannot be read). Row icons: 'cicn' 25000 a DNA sequence,
// 25001 a peptide sequence, 25002 a file, 25003 a folder.
#pragma once

#include <cstdint>

#include "analysis/InputArgs.h"
#include "platform/framework/Controls.h"
#include "ui/DependentControls.h"
#include "ui/RequiredTextFields.h"

class TSequencePositionView;
class TSequenceSpecifier;
class TSequenceSpecifierList;
class TSequenceSpecListView;

constexpr ResID kSpecifierTexts = 32205;
enum : int16_t {
  kSpecifierMissingText = 4,
  kPositionZeroText = 6,
  kBadRangeText = 7,
  kCircularText = 8,
  kLinearText = 9,
  kUntitledText = 13,
  kUnreadableTargetText = 14,
  kOneAmbiguousText = 15,       // the row's note of one ambiguous residue
  kAmbiguousCountText = 16,     // the row's note of ^0 ambiguous residues
};
enum : ResID {
  kDNASequenceIcon = 25000,
  kPeptideSequenceIcon = 25001,
  kSequenceFileIcon = 25002,
  kSequenceFolderIcon = 25003,
};
// A position field was left (the pane then applies the range).
constexpr ChangeID_AC kPositionEditingEnded = 1500;
// The code of a position of 0.
constexpr int32_t kPositionZeroError = 7;

// The row of a specifier: its name and range, or why it cannot be used.
Str255 SpecifierRowText(TSequenceSpecifier& specifier);
// Where the specifier's sequence is (an untitled document said so).
Str255 SpecifierPath(TSequenceSpecifier& specifier);
// The 'cicn' id of a specifier's row icon.
ResID SpecifierIconID(TSequenceSpecifier& specifier);

class TSequenceSpecifierView : public TView, public MSequenceSpecifierPane {
 public:
  TEventHandler* Clone() override { return new TSequenceSpecifierView(*this); }
  // Takes the list 'lstg' and the range pane 'onef' (both required) and ties them together.
  void DidCreateFromResource() override;
  // Placed in a panel (and Option-Command held) or taken out of it.
  void SetNextHandler(TEventHandler* next) override;
  // A position field or radio changed: the range is applied.
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // 'add ', 'remo', 'rall'; then the window hears that the counts may have changed.
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

  // MSequenceSpecifierPane.
  void SetFileType(OSType fileType) override { fFileType = fileType; }
  void SetSpecifierList(TSequenceSpecifierList* list) override { fSpecifiers = list; }
  int32_t ShowList(TSequenceSpecifierList* list) override;
  void SelectRow(int32_t row) override;

  OSType GetFileType() const { return fFileType; }
  int32_t GetSequenceKind() const { return fFileType == 'SeqD' ? 1 : 2; }
  TSequenceSpecifierList* GetSpecifierList() const { return fSpecifiers; }
  TSequenceSpecListView* GetListView() const { return fListView; }
  TSequencePositionView* GetRangePane() const { return fRangePane; }

  // Runs the sequence chooser for the pane's kind; what the user confirms joins the list.
  void AddSequences();
  // The chooser's answer: the specifiers are moved to the end of the list and the last selected.
  void SequencesChosen(TSequenceSpecifierList& chosen);
  void RemoveSelected();
  void RemoveAll();

 private:
  OSType fFileType = 0;
  TSequenceSpecifierList* fSpecifiers = nullptr;
  TSequenceSpecListView* fListView = nullptr;
  TSequencePositionView* fRangePane = nullptr;
};

class TSequenceSpecListView : public VoidListView {
 public:
  TEventHandler* Clone() override { return new TSequenceSpecListView(*this); }
  // The row's text (SpecifierRowText); a row outside the list is the logic error.
  std::string GetText(const GridCell& cell) const override;
  // The icon at the left, as high as the row, then the text.
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  // The selected row is shown again, and its dependents hear it (1502).
  void RefreshSelectedRow();
  TSequenceSpecifier* SpecifierAt(int32_t row) const;
};

class TSequencePositionView : public TView {
 public:
  TEventHandler* Clone() override { return new TSequencePositionView(*this); }
  void DidCreateFromResource() override;
  // 1505 from the list: the range shown so far is applied, then the new specifier shown.
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;

  void SetListView(TSequenceSpecListView* list) { fListView = list; }
  TSequenceSpecifier* GetSpecifier() const { return fSpecifier; }
  void ShowSpecifier();
  // Stores the range typed into the specifier; answers whether it changed. A segment whose first
  // position lies after its last is not stored.
  bool ApplyRangeToSpecifier();
  bool IsCircularDNA();

 private:
  void ShowNoSpecifier();
  TSequenceSpecifier* fSpecifier = nullptr;
  TSequenceSpecListView* fListView = nullptr;
};

class TSequencePositionText : public TNeedsCharsNumberText {
 public:
  TSequencePositionText();
  TEventHandler* Clone() override { return new TSequencePositionText(*this); }
  void DidCreateFromResource() override;
  // 31 from its radio: usable unless its owner dims it; 32: dimmed, the keyboard given up.
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // Leaving the field tells the dependents 1500.
  void DoResignTarget() override;
  // Valid when it takes no events; else a whole number (negative ones too) that is not 0.
  int32_t Validate() override;
  // 7: the field becomes "1" and the position-0 message is shown.
  void ReportValidationError(int32_t code) override;
  // The owner dims (the start of a linear sequence) or undims the field.
  void SetStartFieldState(bool dim);
  bool IsEnabledByRadio() const { return fEnabledByRadio; }

 private:
  bool fEnabledByRadio = false;
  bool fDimmedByOwner = false;
};

void RegisterSequenceSpecifierViewClasses();
