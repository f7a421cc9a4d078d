// Input settings: what an analysis reads. An ordered list of sequence specifiers (one sequence,
// a residue range of one, all sequences of a file, all sequence files of a folder) and the kind of
// sequence the analysis takes (1 DNA, 2 peptide). A settings item ('CPin' 20004 for DNA, 20005
// for peptides) whose panel is the sequence specifier pane, which edits the list in place.
//
// Stored form: the settings-item part, whose own fields are one byte, the kind; then the list as
// an object record (TSequenceSpecifierList). Streams of version 7 or older hold the old item
// layout (the kind follows from its icon id: 25000 DNA, any other peptide), then a stored
// cloneable list of specifier panes, whose specifiers are cloned into the list, then a byte that
// is ignored.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ControlPanelItem.h"

class TCloneableList;
class TSequenceReference;
class TSequenceSpecifier;
class TSequenceSpecifierList;

constexpr ClassID_AC kInputArgsClassID = 0x10002;
constexpr int16_t kDNAInputPanelID = 20004;
constexpr int16_t kPeptideInputPanelID = 20005;
// The tree filter with which inputs are expanded and counted.
constexpr uint16_t kInputTreeFilter = 64;
// The icon id of DNA input items in old streams.
constexpr int16_t kLegacyDNAInputIconID = 25000;

// The panel of the input settings (the sequence specifier pane of the analysis panel window).
class MSequenceSpecifierPane {
 public:
  virtual ~MSequenceSpecifierPane();
  // 'SeqD' for DNA, 'SeqP' for peptides: the kind of sequences offered.
  virtual void SetFileType(OSType fileType) = 0;
  // The settings' own list, which the pane edits in place (not owned).
  virtual void SetSpecifierList(TSequenceSpecifierList* list) = 0;
  // The list view 'lstg' shows the list (again); answers its row count.
  virtual int32_t ShowList(TSequenceSpecifierList* list) = 0;
  virtual void SelectRow(int32_t row) = 0;
};

// What old streams stored for each input sequence: a pane holding one specifier.
class MSpecifierHolder {
 public:
  virtual ~MSpecifierHolder();
  virtual TSequenceSpecifier* GetHeldSpecifier() const = 0;
};

// A new list with a clone of the specifier of every pane, in order; an element that holds none
// (damaged old data) fails with badFileFormat.
std::unique_ptr<TSequenceSpecifierList> CloneViewSpecifiers(const TCloneableList& panes);

class TInputArgs : public TControlPanelItem {
 public:
  TInputArgs();  // for reading: no list yet, kind 1
  // Takes over every element of the list (which is left empty; none gives an empty list).
  TInputArgs(TSequenceSpecifierList* specifiers, int32_t kind);
  TInputArgs(const TInputArgs& other, TEventHandler* handler = nullptr);
  ~TInputArgs() override;

  TInputArgs* Clone(TEventHandler* handler) const override;
  int16_t GetPanelResourceID() const override;
  void WriteFields(CStream_AC& stream) const override;
  void ReadFields(CStream_AC& stream) override;
  void ConvertLegacyFields() override;
  int32_t GetClassID() const override { return int32_t(kInputArgsClassID); }
  void UpdateView() override;
  void UpdateFromView() override;
  // An empty list: the error alert for -29999 ("Input Sequence"); otherwise every specifier in
  // order must pass its range check and range confirmation; the first that fails ends it.
  bool Validate() override;
  // 1 for an empty list; else the first non-zero range code.
  int32_t CheckAvailability() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void AddMemorySize(int64_t& memory, bool includeSelf) const;

  // True as soon as one specifier's sequences changed since they were recorded.
  virtual bool HasInputChanged();
  // The number of sequences the list names (0 when there is no list or counting fails).
  virtual int32_t GetSequenceCount();
  // "A", "A & B" or "A, etc."; an empty list leaves the name as it is.
  virtual void GetInputName(Str255& name);
  // Every one-sequence specifier records its sequence's current modification date.
  void RecordInputDates();
  // The specifiers are replaced by the elements of the list (left empty; null empties them).
  void ReplaceSpecifiers(TSequenceSpecifierList* specifiers);
  // Checks every specifier until one fails and answers false: one alert says why (the specifier's
  // own for a sequence's range; alert 1002 with the general message for a file or folder).
  bool CheckAllSpecifiers();

  TSequenceSpecifierList* GetSpecifiers() const { return fSpecifiers.get(); }
  int32_t GetSequenceKind() const { return fKind; }

 private:
  std::unique_ptr<TSequenceSpecifierList> fSpecifiers;
  int32_t fKind = 1;
};

class TMultiStreamInput : public TInputArgs {};

// The input of a new analysis: the marked sequences of the front sequence document of the kind;
// null when there is none.
std::unique_ptr<TInputArgs> NewInputForKind(int32_t kind);
std::unique_ptr<TInputArgs> NewInputForReference(const TSequenceReference& reference, int32_t kind);
std::unique_ptr<TInputArgs> NewInputForPair(const TSequenceReference& first, const TSequenceReference& second,
                                            int32_t kind);

void RegisterInputArgsClasses();
