// The settings panel of the segment search and its search files.
//
// The panel (view 21026, 21025 for peptides; TFindArgsView 'args') shows the list of segments
// ('Slis'), the fields of the segment being edited (search expression 'Sexp', mismatches 'miss',
// minimum 'minG', maximum 'maxG' with the check box 'max?' that makes the maximum apply), buttons
// that append ('Sadd'), insert ('Sins') and delete ('Sdel') segments, the strand popup 'strp'
// (nucleotides only) and the popup of search files 'epop' (menu 30011): item 1 stands for none,
// then the built-in files (folder 'Bsrc'), then the user's (folder 'Usrc'). 'edit' opens the
// dialog (view 32000) that saves the list as a new file, replaces the chosen one or deletes it.
//
// A search file holds one segment list: the version stamp (0x01509005, oldest reader 6), then
// the segment part of the list (analyses/dna/SegmentSearch.h). Types 'srcD' (nucleotide) and
// 'srcP' (peptide), creator 'Quil'.
//
// A file name typed by the user names a file in the user's folder and nothing else: names that
// are empty, longer than 31 characters, begin with '.', or hold ':', '/' or NUL are refused.
#pragma once

#include <cstdint>
#include <memory>

#include "analyses/dna/SegmentSearch.h"
#include "platform/framework/EditText.h"
#include "platform/framework/GridViews.h"
#include "ui/NameChooser.h"

class TPopup;

constexpr OSType kUserSearchFolder = 'Usrc';
constexpr OSType kBuiltInSearchFolder = 'Bsrc';
constexpr OSType kNucleotideSearchFileType = 'srcD';
constexpr OSType kPeptideSearchFileType = 'srcP';
constexpr ResID kSearchFileMenu = 30011;
constexpr ResID kSearchFileDialog = 32000;
// Texts of the search-file dialog (string list 32204): 1 the name is taken, 2 no name, 9 a name
// that cannot name a file.
constexpr ResID kSearchFileMessages = 32204;
enum : int16_t { kNameTakenItem = 1, kNoNameItem = 2, kBadNameItem = 9 };
constexpr int32_t kMaxUserSearchFiles = 200;
constexpr EventNumber kSegmentSelectionChanged = 30101;

[[nodiscard]] OSType SearchFileType(int32_t kind);
// Whether a typed name can name a user search file (see above).
[[nodiscard]] bool IsUsableSearchFileName(const Str255& name);
// Writes the list as the user file of that name (created when missing, cut after what is
// written); answers the error. A name that IsUsableSearchFileName refuses gives bdNamErr.
[[nodiscard]] OSErr SaveSearchFile(const Str255& name, int32_t kind, const TSegmentList& list);
// Appends the segments of the named file of the folder to the list. A refused stamp is reported
// (the file version check's alert) and fails silently; other failures are thrown.
void ReadSearchFile(OSType folder, const Str255& name, int32_t kind, TSegmentList& list);
[[nodiscard]] OSErr DeleteSearchFile(const Str255& name, int32_t kind);
// The segment part of a search file, from its start (stamp checked as above).
void ReadSearchFileStream(CStream_AC& stream, const Str255& name, TSegmentList& list);
void WriteSearchFileStream(CStream_AC& stream, const TSegmentList& list);

class TSegmentListView : public TTextListView {
 public:
  TEventHandler* Clone() override { return new TSegmentListView(*this); }
  // Rows follow the list's count.
  void SetSegmentList(TSegmentList* list);
  std::string GetItemText(int32_t item) const override;
  // A changed selection is told to the panel (event 30101).
  void SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight) override;

 private:
  TSegmentList* fList = nullptr;  // the panel's
};

class TEditSearchExp : public TEditText {
 public:
  TEventHandler* Clone() override { return new TEditSearchExp(*this); }
  // 6 when a letter lies outside the kind's alphabet, else the text field's check.
  int32_t Validate() override;
  // 6 selects the first bad letter; other codes as the text field.
  void ReportValidationError(int32_t code) override;
  int32_t fKind = 0;
};

class TFileNameEditText : public TEditText {
 public:
  TEventHandler* Clone() override { return new TFileNameEditText(*this); }
  // ':' and '/' are swallowed: they cannot be part of a file's name.
  bool DoKeyEvent(TToolboxEvent* event) override;
  int32_t Validate() override;
  void ReportValidationError(int32_t code) override;
};

class TFindArgsView : public TAnalysisArgsView {
 public:
  TFindArgsView();
  TFindArgsView(const TFindArgsView& other);
  TEventHandler* Clone() override { return new TFindArgsView(*this); }
  void DidCreateFromResource() override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

  // From the parameters' view update: the alphabet and the search-file popup for the kind, then
  // the segments (copied), strands and the file the list came from.
  void SetKind(int32_t kind);
  void SetContents(const TSegmentList& segments, int32_t strands, const Str255& fileName, bool userFile);
  void ReadBack(TSegmentList& segments, int32_t& strands, Str255& fileName, bool& userFile);
  // Stores the segment being edited and checks every segment.
  [[nodiscard]] SegmentCheck Check();

  const TSegmentList& GetSegments() const { return *fSegments; }
  int16_t GetEditedSegment() const { return fEdited; }
  // What the search-file dialog does once its choice is made (the tests drive it without the
  // dialog): save under a name, replace the chosen file, delete it.
  void SaveListAs(const Str255& name);
  void DeleteChosenFile();
  // Applies popup item i (1: an empty list).
  void ApplyFileChoice(int16_t item);
  TPopup* FilePopup();

 private:
  void RebuildFilePopup();
  void SelectRow(int32_t row);
  void DeselectEdited();
  void StoreFields(int32_t segment);
  void LoadFields(int32_t segment);
  void UpdateButtons();
  void ShowList();
  void RunFileDialog();
  int16_t FindPopupItem(const Str255& name, bool preferUser);

  int32_t fKind = 0;
  std::unique_ptr<TSegmentList> fSegments;
  TSegmentListView* fListView = nullptr;
  int16_t fEdited = 0;
  int16_t fFirstBuiltIn = 0;
  int16_t fFirstUser = 0;
};

void RegisterSegmentPanelClasses();
