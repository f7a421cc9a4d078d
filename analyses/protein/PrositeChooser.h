// The motif chooser of the PROSITE motif search: TPrositeGroupView, a check list of the data file's
// motif list (a click on a row ticks or unticks it and selects it; Space ticks or unticks the
// selected rows), and TPrositeChooserView, the search's parameters view that holds the list 'grpL'
// with the buttons "Select All" ('selA'), "Deselect All" ('desA'), "Documentation…" ('docB': the
// documentation of the selected rows' motifs) and "Install PROSITE Files…" ('inst': converts the
// user's prosite.dat and prosite.doc and shows the new list, keeping the ticks of the motifs it
// still holds), and the label 'txTV' naming the motif files installed.
#pragma once

#include <cstdint>
#include <vector>

#include "analyses/protein/PrositeFiles.h"
#include "ui/NameChooser.h"

class CStream_AC;

// The string list of the validation messages: item 9 says that no motif is ticked.
constexpr int16_t kNoMotifChosenItem = 9;

class TPrositeGroupView : public TTextListView {
 public:
  struct Row {
    Str255 name;
    bool chosen = false;
    int16_t motifNumber = 0;
  };

  TPrositeGroupView() = default;
  TEventHandler* Clone() override { return new TPrositeGroupView(*this); }
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  bool DoKeyEvent(TToolboxEvent* event) override;
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  std::string GetItemText(int32_t item) const override;

  // The rows become the data file's motif list, none ticked; none without a stream.
  void LoadMotifList(CStream_AC* stream);
  void SetAllChosen(bool chosen);
  bool HasChosen() const;
  // Exactly the rows whose motif number is in the group are ticked.
  void SetChosenFromGroup(const TGroupList& group);
  // The motif numbers of the ticked rows.
  void GetChosenGroup(TGroupList& group) const;
  void ToggleRow(int32_t row);
  const std::vector<Row>& GetRows() const { return fRows; }

 private:
  void SetRowChosen(int32_t row, bool chosen);
  std::vector<Row> fRows;
};

class TPrositeChooserView : public TAnalysisArgsView {
 public:
  TEventHandler* Clone() override { return new TPrositeChooserView(*this); }
  void DidCreateFromResource() override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

  // True when a motif is ticked; otherwise says so (alert 1002, string list 32203 item 9).
  bool ValidateChoice();
  TPrositeGroupView* GetGroupView() const { return fGroupView; }
  // Fills the list and the label from the installed motif files (the label says when there are
  // none), then ticks the group's motifs.
  void ShowMotifFiles(const TGroupList& group);

 private:
  void ShowDocumentationOfSelection();
  TPrositeGroupView* fGroupView = nullptr;  // a subview
};

// The label of the chooser: the data file's title, or string list 32204 item 5 without a file.
Str255 PrositeFilesLabel(CStream_AC* data);
// The first entry of the data file whose motif number is the given one; 0 when none.
int32_t FindEntryOfMotif(CStream_AC& data, int16_t motifNumber);

void RegisterPrositeChooserClasses();
