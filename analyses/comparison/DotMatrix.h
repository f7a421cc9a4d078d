// The dot matrix: two sequences of the same kind compared position against position. For every
// pair (position in the longer sequence, position in the shorter one) the similarity scores of a
// window of w residue pairs along the diagonal are summed; the results view paints every pair
// whose window score reaches one of the user's thresholds in that threshold's colour.
//
// Rows are the longer sequence (the x axis), columns the shorter one (the y axis, running down);
// on equal lengths the first input gives the rows. The point set holds L - w + 1 rows of
// S - w + 1 window scores (float32, 4 bytes a cell): row r and column c cover residues r + 1 ..
// r + w of the longer and c + 1 .. c + w of the shorter sequence and lie at x = h + r, y = h + c
// (h = w / 2, the window's middle residue, 0-based). A window longer than either sequence gives
// no row. The scores come from the similarity table chosen in the panel (DNA: A C G T, every
// other letter scores through row and column 0; peptides: the twenty amino acids, the same for
// others); cells that the table names in no record score 0.
//
// Scores are summed along each diagonal by adding the entering pair and subtracting the leaving
// one, in double precision, so a row costs one add and one subtract per cell and memory grows with
// the shorter sequence only. Before anything is computed the run makes sure the scores fit: a
// point set holds at most what one stream of a notebook can (about 512 MB, 134 million cells);
// more is refused as too large, and a disk without room for the scores as full.
//
// Stored forms (big-endian): the parameters (class ids 0x2000e DNA, 0x2000f peptide): the
// parameters' record, the threshold array as an object record, int16 window, int16 dot size. The
// results (0x60007): the graph results' record, int16 dot size. A window below 1 or a dot size
// outside 0 .. kMaxDotSize read from a document is damage, and so are results without both axes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "analyses/comparison/ScoreThresholds.h"
#include "analysis/AnalysisArgs.h"
#include "analysis/GraphResults.h"
#include "sequence/ResidueTables.h"  // DNACharToIndex
#include "ui/NameChooser.h"
#include "ui/RequiredTextFields.h"
#include "ui/ViewKinds.h"  // kDotMatrixViewKind

class T3DGraphPoints;

enum : ClassID_AC {
  kDotMatrixArgsClassID = 0x2000E,
  kPeptideDotMatrixArgsClassID = 0x2000F,
  kDotMatrixResultsClassID = 0x60007,
};

constexpr int32_t kDnaDotMatrixID = 9;
constexpr int32_t kPeptideDotMatrixID = 10;
constexpr int16_t kDefaultDotMatrixWindow = 10;
constexpr int16_t kMaxDotSize = 16;

// The panel's own subviews (the table popup 'zPop' is the framework's).
constexpr IDType kDotWindowField = 'winS';
constexpr IDType kThresholdValueField = 'maxM';
constexpr IDType kAddThresholdButton = 'addB';
constexpr IDType kChangeThresholdButton = 'cngB';
constexpr IDType kRemoveThresholdButton = 'remB';

// Program error codes of the dot matrix and their texts (string list 21031).
enum : int32_t {
  kThresholdExistsError = -25999,   // the value is a threshold already
  kNoThresholdError = -26888,       // the list of thresholds is empty
  kDotMatrixTooLargeError = -26889,  // the scores would not fit a notebook
};
constexpr ResID kDotMatrixStrings = 21031;
// Alert of a threshold outside the window's score range: ^0 low, ^1 high, ^2 window, ^3 table.
constexpr ResID kThresholdRangeAlert = 20003;

// The residue index of a letter: DNA A 1, C 2, G 3, T 4 (DNACharToIndex, the sequence module's);
// peptides A R N D C Q E G H I L K M F P S T W Y V 1 to 20; either case; 0 for every other byte.
uint8_t AminoCharToIndex(uint8_t letter);

// The most cells one point set of a notebook can hold, and whether a matrix of rows x columns
// cells fits in it.
int64_t MaxDotMatrixCells();

// Computes the window scores of the matrix, one row at a time (rows from 0), into the sink;
// afterRow is called after every row of the longer sequence (from 1) and may throw to stop.
// rows/columns hold residue indices; matrix is alphabet x alphabet scores.
void ComputeDotMatrixRows(const std::vector<uint8_t>& rows, const std::vector<uint8_t>& columns,
                          const std::vector<float>& matrix, int32_t alphabet, int32_t window,
                          const std::function<void(int32_t row, const float* values, int32_t count)>& sink,
                          const std::function<void(int32_t residue)>& afterRow);

class TDotMatrixArgs : public TAnalysisArgs {
 public:
  TDotMatrixArgs();
  TDotMatrixArgs(const TDotMatrixArgs& other, TEventHandler* handler);
  ~TDotMatrixArgs() override;
  QL_ARGS_COPYING(TDotMatrixArgs, kDotMatrixArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  bool Validate() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  // One dot-matrix result (view kind 28): the longer sequence along x, the shorter along y.
  void CreateResults() override;
  void Compute() override;
  void CleanUp() override;
  bool KeepsTableData() override { return true; }

  virtual int16_t GetDotSize() const { return fDotSize; }
  virtual void SetDotSize(int16_t size) { fDotSize = size; }
  virtual int32_t AlphabetSize() const { return 5; }
  virtual uint8_t ResidueIndex(uint8_t letter) const { return DNACharToIndex(letter); }

  TThresholdArray& GetThresholds() { return *fThresholds; }
  const TThresholdArray& GetThresholds() const { return *fThresholds; }
  int16_t GetWindow() const { return fWindow; }
  void SetWindow(int16_t window) { fWindow = window; }
  // Set when the first input is strictly shorter than the second (it then runs along y).
  bool GetOrderFlag() const { return fOrderFlag; }

  // Every byte of the stream from its start through the residue index.
  std::vector<uint8_t> CodeSequence(TAbstractSequenceStream& stream) const;
  // The alphabet x alphabet scores of the loaded table (records naming no cell leave it 0).
  std::vector<float> ReadScoreMatrix();

 private:
  std::unique_ptr<TThresholdArray> fThresholds;
  int16_t fWindow = kDefaultDotMatrixWindow;
  int16_t fDotSize = 1;
  bool fOrderFlag = false;
};

class TPeptideDotMatrixArgs : public TDotMatrixArgs {
 public:
  TPeptideDotMatrixArgs() = default;
  QL_ARGS_VARIANT_COPYING(TPeptideDotMatrixArgs, TDotMatrixArgs, kPeptideDotMatrixArgsClassID)
  int32_t AlphabetSize() const override { return 21; }
  uint8_t ResidueIndex(uint8_t letter) const override { return AminoCharToIndex(letter); }
};

// The older name of the peptide parameters, kept so that older documents load.
class TPepDotMatrixArgs : public TPeptideDotMatrixArgs {};

// The value a threshold is added or changed to ('maxM'): a value the buttons and arrow keys take,
// checked against the table's range times the window when they do. It is no setting of the run:
// what it holds is not checked when the panel is confirmed (a value typed and not added would
// otherwise refuse the run, or be replaced by a limit of the moment).
class TThresholdValueText : public TNeedsCharsFloatText {
 public:
  TEventHandler* Clone() override { return new TThresholdValueText(*this); }
  int32_t Validate() override { return 0; }
  // The check Add and Change make.
  int32_t ValidateValue() { return TNeedsCharsFloatText::Validate(); }
};

// The panel of the dot matrix (and of the thresholds' formatting item): the window, the dot size,
// the table and the thresholds, with buttons and keys that add, change and remove a threshold. The
// threshold array, table data and parameters it shows are borrowed.
class TDotMatrixArgsView : public TAnalysisArgsView {
 public:
  TEventHandler* Clone() override { return new TDotMatrixArgsView(*this); }
  void DidCreateFromResource() override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // Up and down arrows move the list's selection; right arrow adds, left arrow removes.
  bool DoKeyEvent(TToolboxEvent* event) override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;

  void AttachThresholds(TThresholdArray* thresholds, Handle tableData, TDotMatrixArgs* args);
  void SetWindowField(int32_t window, bool redraw);
  // The window in 'winS', or the stored one without the field.
  int32_t GetWindowValue() const;
  TThresholdArray* GetThresholds() const { return fThresholds; }
  TDotMatrixArgs* GetDotArgs() const { return fDotArgs; }

  void AddThreshold();
  void ChangeThreshold();
  void RemoveThreshold();
  // The chosen table's lowest and highest score to the bar, times the window to the value field's
  // limits.
  void RefreshTableRange();

 private:
  TThresholdListView* List() const;
  // Selects the value field's text and the row of the value.
  void ShowValue(float value);

  TThresholdArray* fThresholds = nullptr;
  Handle fTableData = nullptr;
  TDotMatrixArgs* fDotArgs = nullptr;
  int32_t fWindow = 0;
};

class TDotMatrixResults : public TGraphResults {
 public:
  TDotMatrixResults() = default;  // for reading: no point set, dot size 0, window 0
  // The point set over the x length L and y length S (see above) and the residue axes.
  TDotMatrixResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title,
                    const ResidueNumbering& xNumbering, int32_t xLength, const ResidueNumbering& yNumbering,
                    int32_t yLength, int16_t dotSize, int16_t window);
  TDotMatrixResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kDotMatrixResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // The point set (the first data set); null when there is none.
  T3DGraphPoints* GetPointSet() const;
  int16_t GetDotSize() const { return fDotSize; }
  void SetDotSize(int16_t size) { fDotSize = size; }
  int16_t GetWindow() const { return fWindow; }

 protected:
  TDotMatrixResults(const TDotMatrixResults& other, TBlockStreamDocument* newOwner);

 private:
  int16_t fDotSize = 0;
  int16_t fWindow = 0;
};

// The texts of the dot matrix's errors.
Str255 DotMatrixErrorText(int32_t code);
// The standard error alert for one of the codes above.
void ShowDotMatrixError(int32_t code);

void RegisterDotMatrixArgsClasses();
