// The result of a global alignment: the aligned pair as two data sets of equal length ('-' for
// gaps), a third with one class byte (0-3) per aligned column, the names and residue numberings
// of the two inputs, the table's name (empty without one), the score, the mean, standard
// deviation and z-score of the shuffled scores with the number above the real score (all 0
// without the significance test), and the residues per line last laid out (the text export
// uses it; 40 before any drawing).
//
// Stored form (class id 0x60009, big-endian): the notebook results' record (with the data sets);
// float32 score, mean, standard deviation, z-score; int32 count above; the first and second
// numbering; int32 line width (int16 in streams of version 0x01507000 or older); the first,
// second and table names as length-prefixed strings (at most 63 characters kept). Streams older
// than 0x01506001 follow the names with the three data sets as object records, and those of
// version 7 or older with a title format.
#pragma once

#include <cstdint>
#include <optional>

#include "analysis/AnalysisResults.h"
#include "analysis/SequenceInputStream.h"

constexpr ClassID_AC kGlobalAlignResultsClassID = 0x60009;
constexpr int32_t kDefaultAlignmentLineWidth = 40;
constexpr size_t kMaxAlignedNameLength = 63;
constexpr int32_t kLastVersionWithShortLineWidth = 0x01507000;
constexpr int32_t kFirstVersionWithListedAlignmentTexts = 0x01506001;
constexpr int32_t kLastVersionWithAlignmentTitle = 7;

// The columns of an alignment as biologists compare alignments: identical pairs, similar pairs
// (identities included), columns with a gap in either sequence, out of all columns.
struct AlignmentCounts {
  int64_t length = 0;
  int64_t identities = 0;
  int64_t similarities = 0;
  int64_t gaps = 0;
};

class TGlobalAlignResults : public TNotebookResults {
 public:
  TGlobalAlignResults();  // for reading: no data sets
  // The notebook results, then three empty data sets: first text, second text, classes.
  TGlobalAlignResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title);
  TGlobalAlignResults* Clone(TEventHandler* handler) const override;
  void AddMemorySize(int64_t& memory, int64_t& disk, bool deep) override;
  ClassID_AC GetClassID() const override { return kGlobalAlignResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  // A new empty data set of the owner, appended.
  virtual TDataSet* AddDataSet();

  TDataSet* FirstText() const { return fFirst; }
  TDataSet* SecondText() const { return fSecond; }
  TDataSet* Classes() const { return fClasses; }
  void SetNames(const Str255& first, const Str255& second);
  void SetTableName(const Str255& name) { fTableName = name.substr(0, kMaxAlignedNameLength); }
  void SetNumberings(const ResidueNumbering& first, const ResidueNumbering& second) {
    fFirstNumbering = first;
    fSecondNumbering = second;
  }

  ResidueNumbering fFirstNumbering;
  ResidueNumbering fSecondNumbering;
  Str255 fFirstName;
  Str255 fSecondName;
  Str255 fTableName;
  float fScore = 0;
  float fMean = 0;
  float fDeviation = 0;
  float fZScore = 0;
  int32_t fCountAbove = 0;
  int32_t fLineWidth = kDefaultAlignmentLineWidth;
  // Worked out from the texts and the scoring table when first shown; not stored.
  std::optional<AlignmentCounts> fCounts;

 protected:
  TGlobalAlignResults(const TGlobalAlignResults& other, TBlockStreamDocument* newOwner);

 private:
  // The three data sets from the list's items 1 to 3 (null where the list has none).
  void TakeDataSets();

  TDataSet* fFirst = nullptr;
  TDataSet* fSecond = nullptr;
  TDataSet* fClasses = nullptr;
};

// The older name of the results, kept so that older notebooks load.
class TAlignmentResults : public TGlobalAlignResults {};

// The bytes of a data set from its start (an empty text for none).
std::string DataSetBytes(TDataSet* set);

void RegisterGlobalAlignResultsClasses();
