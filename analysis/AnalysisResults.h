// Result objects: what one analysis run produced and how it is shown. The run's parameters make
// the empty result objects into the run's results list; the first one makes the results view at
// the output location when the run posts its results; the parameters fill them while computing;
// the results view stores the whole run, results included, in the notebook.
//
// TNotebookResults are shown by a results view in a notebook: they keep the document whose block
// streams hold their data sets (the notebook), the view kind of their results view (17-38, the
// results views' kinds; 0: no view; a stored kind of another view is a damaged file), a title
// format and the data sets. TStreamResults hold text in memory and show it in a
// window of its own; TSequenceResults are a new sequence document.
//
// Stored forms (big-endian): TAnalysisResults, TStreamResults and TSequenceResults store nothing.
// TNotebookResults: the data-set list (int32 count, then object records); int16 view kind; the
// title format as an object record (the empty record when there is none). By stream version:
// up to 0x01506000 no data-set list; 0x01506001 to 0x01507FFF the data sets in one stored
// cloneable list; up to 7 the 'View' resource id of the view instead of its kind (0 for none),
// and no title format. TSequenceResults of 0x01506001 to 0x01507FFF are followed by a stored
// cloneable list, read and dropped.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/DataSets.h"
#include "app/Copyable.h"
#include "platform/core/Dependencies.h"
#include "platform/core/Object.h"
#include "platform/core/Streams.h"
#include "platform/files/Files.h"

class TBlockStreamDocument;
class TLocationList;
class TOutputArgs;
class TTitleFormat;
class TView;

enum : ClassID_AC {
  kAnalysisResultsClassID = 0x60000,
  kSequenceResultsClassID = 0x60001,
  kStreamResultsClassID = 0x60002,
  kNotebookResultsClassID = 0x60003,
};

// The window of stream results.
constexpr ResID kStreamResultsWindowID = 23100;

// What the framework needs of a results view: the view classes of the results views derive from
// it (a view resource of a result's kind whose root is not one is refused).
class MResultsView {
 public:
  virtual ~MResultsView();
  // The view's Get-Info name becomes the run's title.
  virtual void SetResultsTitle(const Str255& title) = 0;
};

class TAnalysisResults : public TObject, public MCopyable, public MStreamable_AC, public MDependable_AC {
 public:
  TAnalysisResults() = default;
  ~TAnalysisResults() override;
  TAnalysisResults* Clone(TEventHandler* handler) const override;
  // Lets the user edit the format of one part of the results; true when the user confirmed the
  // edit (a cancel changes nothing). False here.
  virtual bool EditFormat(int16_t part) {
    (void)part;
    return false;
  }
  // The view that shows the results, placed at the output location; none here.
  virtual TView* MakeView(TOutputArgs* output, const Str255& title);
  virtual void AddMemorySize(int64_t& memory, int64_t& disk, bool deep);
  virtual ClassID_AC GetClassID() const { return kAnalysisResultsClassID; }
  ClassID_AC GetStreamSignature() const override { return GetClassID(); }
  void ReadFrom(CStream_AC&) override {}
  void WriteTo(CStream_AC&) const override {}

 protected:
  TAnalysisResults(const TAnalysisResults& other);
};

class TNotebookResults : public TAnalysisResults {
 public:
  TNotebookResults();  // for reading: no owner, view kind 0, no title format, no data sets
  TNotebookResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title);
  // Deletes the data sets, then the title format, then every dependency.
  ~TNotebookResults() override;

  // A copy for the new owner document: its data sets copied into that document's streams.
  TNotebookResults* Clone(TEventHandler* handler) const override;
  TView* MakeView(TOutputArgs* output, const Str255& title) override;
  void AddMemorySize(int64_t& memory, int64_t& disk, bool deep) override;
  ClassID_AC GetClassID() const override { return kNotebookResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  // Puts the result's summary into a summary row: the number of hits as text and, when a list is
  // given, the hit locations; nothing here.
  virtual void CollectSummary(Str255& countText, TLocationList* locations) {
    (void)countText;
    (void)locations;
  }

  TBlockStreamDocument* GetOwner() const { return fOwner; }
  int16_t GetViewKind() const { return fViewKind; }
  TTitleFormat* GetTitleFormat() const { return fTitleFormat.get(); }
  void SetTitleFormat(std::unique_ptr<TTitleFormat> format);
  // The data sets, from 1; results append theirs at the end.
  TDataSetList& DataSets() { return fDataSets; }
  const TDataSetList& DataSets() const { return fDataSets; }
  TDataSet* GetDataSet(int32_t n) const { return fDataSets.At(n); }

 protected:
  TNotebookResults(const TNotebookResults& other, TBlockStreamDocument* newOwner);

 private:
  TBlockStreamDocument* fOwner = nullptr;
  int16_t fViewKind = 0;
  std::unique_ptr<TTitleFormat> fTitleFormat;
  TDataSetList fDataSets;
};

// Text kept in a relocatable block that grows as it is written.
class MemoryStream : public CHandleStream_AC {
 public:
  MemoryStream();
  ~MemoryStream() override;  // disposes of its block
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
};

class TStreamResults : public TAnalysisResults {
 public:
  TStreamResults();
  // Stream results cannot be copied: the logic error.
  TAnalysisResults* Clone(TEventHandler* handler) const override;
  // A window built from 'View' 23100 (no document), opened; the text shows there once the run
  // finished (ShowText).
  TView* MakeView(TOutputArgs* output, const Str255& title) override;
  void AddMemorySize(int64_t& memory, int64_t& disk, bool deep) override;
  ClassID_AC GetClassID() const override { return kStreamResultsClassID; }
  virtual MemoryStream& GetTextStream() { return *fText; }
  // Shows the text in the window made by MakeView, when it is still open.
  void ShowText();

 private:
  std::unique_ptr<MemoryStream> fText;
  TView* fWindow = nullptr;
};

class TSequenceResults : public TAnalysisResults {
 public:
  TSequenceResults() = default;  // nucleotide, no file
  explicit TSequenceResults(bool nucleotide) : fNucleotide(nucleotide) {}
  TSequenceResults* Clone(TEventHandler* handler) const override;
  // When the output settings ask for a new document: a new untitled sequence document of the
  // kind, its file noted, and its editor view answered (none without a window). Otherwise no
  // document, the file cleared, and no view.
  TView* MakeView(TOutputArgs* output, const Str255& title) override;
  ClassID_AC GetClassID() const override { return kSequenceResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  bool IsNucleotide() const { return fNucleotide; }
  const FSSpec& GetDocumentFile() const { return fFile; }

 protected:
  TSequenceResults(const TSequenceResults& other);

 private:
  bool fNucleotide = true;
  FSSpec fFile;
};

void RegisterAnalysisResultsClasses();
