// Finding sequence segments: chains of up to 20 short residue patterns (segments) that follow one
// another with a gap of a given size between neighbours. Each segment is a search expression with
// its own mismatch allowance (its lower-case letters may differ); the gap after segment k has a
// minimum and an optional maximum. A nucleotide search scans the given strand, the reverse
// complement or both; a peptide search the sequence as it stands. Every complete chain is one row
// of a TCompundFindResults table (analyses/dna/SegmentResults.h).
//
// The search passes the input once, testing every segment at every position, and writes each
// segment hit as a fixed-size record into a hit file per strand (created exclusively in the
// user's private temporary folder and deleted with the run), so that hits are not kept in memory.
// The chaining then reads the records back in order with a stack of at most 20 saved cursors:
// rows come forward strand first, depth-first by segment 1's position, then segment 2's, and so
// on; reverse rows by segment n's position, then n - 1's. On a whole circular input a chain may
// run across the end: positions are kept unwrapped and a gap across the end counts the length (a
// range of a circular sequence is linear). The chaining's work is bounded (kChainWorkFloor).
//
// Stored forms (big-endian, no version gates):
//   TSegmentList          int16 element size (528), int16 shift (10), int32 growth (8), then the
//                         segment part: int16 count, per segment Pstring pattern, int16
//                         mismatches, int32 minimum, int32 maximum (2147483647: none typed), byte
//                         no-maximum flag. A count above 20 is refused (paramErr): the chain
//                         holds 20 segments.
//   TFindDnaSequenceArgs  after the parameters' record: int16 strands, byte user-file flag,
//                         Pstring search-file name (below 32 characters), the segment list as an
//                         object record (another class or none reads as an empty list).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/AnalysisArgs.h"
#include "platform/core/Object.h"

class TCompundFindResults;
class TAbstractSequenceStream;
class FindHitBuffer;

enum : ClassID_AC {
  kSegmentListClassID = 0x1000B,
  kFindPeptideSequenceArgsClassID = 0x20022,
  kFindDnaSequenceArgsClassID = 0x20023,
};

constexpr int32_t kMaxSearchSegments = 20;
// The maximum stored when the user left the field empty.
constexpr int32_t kNoTypedMaximum = 2147483647;
// View kind of the segment search's and the repeats' tables.
constexpr int16_t kFindResultsViewKind = 32;
// Why a parameter set cannot be searched: the items of string list 32203 that say so.
constexpr ResID kSegmentMessages = 32203;
// What a search that found nothing says (string list 21060): 1 direct, 2 inverted, 3 peptide
// repeats (^0 the word length, ^1 the differences allowed), 4 chains of segments.
constexpr ResID kNothingFoundSearchTexts = 21060;
enum : int16_t {
  kNoDirectRepeatsItem = 1,
  kNoInvertedRepeatsItem = 2,
  kNoPeptideRepeatsItem = 3,
  kNoSegmentChainItem = 4,
};
enum : int16_t {
  kEmptyPatternItem = 4,
  kUnusedMismatchesItem = 6,
  kMatchesAnywhereItem = 8,
  kSeparationOrderItem = 10,
  kTooManySegmentsItem = 13,
  kTooManyChainsItem = 14,
};
// The chaining's work (records read, and n for each row of n segments) is bounded: every chain of
// the segments makes a row, and their number can grow as the hits to the power of the segments
// (short patterns over a repetitive sequence). A search that would do more than this floor plus
// this much per hit stops with kTooManyChainsError and the message kTooManyChainsItem, so that a
// run ends in time proportional to the hits.
constexpr int64_t kChainWorkFloor = int64_t(1) << 24;
constexpr int64_t kChainWorkPerHit = 256;
constexpr int32_t kTooManyChainsError = -26901;

struct SearchSegment {
  Str255 reverseComplement;  // derived at the start of a nucleotide search; not stored
  bool palindrome = false;   // derived with it
  Str255 pattern;
  int16_t mismatches = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;
  bool noMaximum = true;
};

class TSegmentList : public TObject, public MStreamable_AC {
 public:
  TSegmentList() = default;
  TSegmentList(const TSegmentList&) = default;
  TSegmentList& operator=(const TSegmentList&) = default;
  ClassID_AC GetStreamSignature() const override { return kSegmentListClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  // The segment part alone, as search files hold it. Reading appends to the list.
  void ReadSegments(CStream_AC& stream);
  void WriteSegments(CStream_AC& stream) const;

  int32_t GetCount() const { return int32_t(fSegments.size()); }
  // Segments count from 1.
  SearchSegment& At(int32_t index);
  const SearchSegment& At(int32_t index) const;
  void Append(const SearchSegment& segment) { fSegments.push_back(segment); }
  void InsertBefore(int32_t index, const SearchSegment& segment);
  void Delete(int32_t index);
  void DeleteAll() { fSegments.clear(); }
  const std::vector<SearchSegment>& Segments() const { return fSegments; }

 private:
  std::vector<SearchSegment> fSegments;
};

// The first check a segment list fails, as the panel reports it: the item of string list 32203
// (0 when all pass) and the 1-based segment it concerns.
struct SegmentCheck {
  int16_t item = 0;
  int32_t segment = 0;
  // The panel field to select: 'Sexp', 'miss' or 'minG' (0 for none).
  IDType field = 0;
};
[[nodiscard]] SegmentCheck CheckSegments(const TSegmentList& list, int32_t kind);

// What one segment of a hit or a row records.
struct FindSegmentEntry {
  int32_t position = 0;
  int32_t separation = 0;
  Str255 text;
};

// The letters of an RNA input: T and t become U and u.
void ConvertTextToRNA(Str255& text);

// The search itself, apart from any run: scans the input and hands every chain to the row
// callback in the order described above. Progress (0-80 %) and yields go through the run when
// there is one. Strands: 1 the given strand, 2 the reverse complement, 3 both (peptides: given).
// More than 20 segments are refused (paramErr, kTooManySegmentsItem); a chaining past its bound
// stops (kTooManyChainsError, kTooManyChainsItem).
struct SegmentRow {
  bool forward = true;
  int32_t mismatches = 0;
  int32_t first = 0;
  int32_t last = 0;
  const std::vector<FindSegmentEntry>* entries = nullptr;
};
class TAnalysis;
using SegmentRowSink = void (*)(void* userData, const SegmentRow& row);
void SearchSegments(TAbstractSequenceStream& input, std::vector<SearchSegment> segments, int32_t kind,
                    int32_t strands, TAnalysis* run, void* userData, SegmentRowSink sink);

class TFindDnaSequenceArgs : public TAnalysisArgs {
 public:
  TFindDnaSequenceArgs();
  TFindDnaSequenceArgs(const TFindDnaSequenceArgs& other, TEventHandler* handler);
  ~TFindDnaSequenceArgs() override;
  QL_ARGS_COPYING(TFindDnaSequenceArgs, kFindDnaSequenceArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  bool Validate() override;
  void ReportInvalid() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  bool IsSequenceFind() override { return true; }
  bool IsPatternFind() override { return true; }
  void CreateResults() override;
  void Compute() override;
  void CleanUp() override;
  Str255 DescribeNothingFound(const TAnalysisResults& item) override;

  int32_t fKind = 0;  // 0 nucleotide, 1 peptide
  std::unique_ptr<TSegmentList> fSegments;
  int32_t fStrands = 3;
  Str255 fFileName;  // at most 31 characters
  bool fUserFile = false;

 protected:
  TCompundFindResults* fResults = nullptr;  // in the run's results list
  IDType fInvalidField = 0;
};

class TFindPeptideSequenceArgs : public TFindDnaSequenceArgs {
 public:
  TFindPeptideSequenceArgs();
  QL_ARGS_VARIANT_COPYING(TFindPeptideSequenceArgs, TFindDnaSequenceArgs, kFindPeptideSequenceArgsClassID)
};

// Class names of older versions, kept so that their documents load.
class TFindDnaArgs : public TFindDnaSequenceArgs {};
class TFindPepArgs : public TFindPeptideSequenceArgs {};

// The segment search, its results and list, and the repeat searches.
void RegisterSegmentSearchClasses();
