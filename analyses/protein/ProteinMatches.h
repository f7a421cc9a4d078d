// What the PROSITE search and the protein cleavage share of their results: hits written during a
// run, one stream per searched pattern, into a private scratch document (so that hits need not be
// kept in memory), and copied when the computation ends, in pattern order, into one indexed data
// set in a block stream of the notebook, which is all that is stored.
//
// TScratchEntryList: an indexed stream (analysis/DataSets.h) whose entry e is the scratch stream
// of pattern e. Stored form: the indexed stream's, then int32 next entry number (1 + the number
// of entries once filled) and int32 items left of the entry being read. A stored next entry
// number that the index cannot hold is a damaged document.
//
// TScratchTableResults: table results (analysis/TableResults.h) whose first data set is their
// match list. Results made for a run own a scratch document (no file) until StoreMatches; pattern
// p writes into its scratch stream p + 3: its item count, the rest of its entry's header, then its
// items. The counts are kept in memory while a pattern's stream is open and written when the
// streams are flushed. Stored form: the table results'; streams of version
// 0x01506000 and older carry the match list after them as an object record instead of in the
// data-set list. Results read from a document never have a scratch document.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "analysis/DataSets.h"
#include "analysis/TableResults.h"

class TBlockStream;

// The last stream version whose table results carry their match list after their own fields.
constexpr int32_t kLastVersionWithTrailingMatchList = 0x01506000;
// Scratch stream ids of patterns start above the ids the store keeps for itself.
constexpr uint16_t kFirstScratchStreamOffset = 3;

class TScratchEntryList : public TIndexedStream {
 public:
  TScratchEntryList() = default;
  explicit TScratchEntryList(TBlockStreamDocument* owner) : TIndexedStream(owner, 0) {}
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // Copies every stream of the scratch document that holds data, in ascending id, as the
  // entries (see above).
  void AppendScratchStreams(TBlockStreamDocument& scratch);
  int32_t GetNextEntry() const { return fNextEntry; }
  int32_t CountEntries() const { return fNextEntry - 1; }
  int32_t GetItemsLeft() const { return fItemsLeft; }

 protected:
  TScratchEntryList(const TScratchEntryList& other, TBlockStreamDocument* newOwner)
      : TIndexedStream(other, newOwner), fNextEntry(other.fNextEntry), fItemsLeft(other.fItemsLeft) {}
  // Positions the data at entry e (1 to CountEntries; another e is the logic error) and reads its
  // item count into the items left.
  int32_t BeginEntry(int32_t entry);
  // Counts one item read; reading more items than the entry holds is the logic error.
  void TakeItem();

  int32_t fNextEntry = 1;
  int32_t fItemsLeft = 0;
};

class TScratchTableResults : public TTableResults {
 public:
  TScratchTableResults();  // for reading: no scratch document, no match list
  ~TScratchTableResults() override;
  TScratchTableResults& operator=(const TScratchTableResults&) = delete;
  void ReadFrom(CStream_AC& stream) override;
  void AddMemorySize(int64_t& memory, int64_t& disk, bool deep) override;
  // Cell and title lines only in the text presentation.
  bool DrawsCellLines() override { return HasTextCells(); }
  bool DrawsTitleLines() override { return HasTextCells(); }

  bool HasTextCells() const { return GetDisplayMode() != 0; }
  bool HasScratch() const { return fScratch != nullptr; }
  // The first data set as this results' match list; missing or another class is the logic error.
  TScratchEntryList* GetEntryList() const;
  // Copies the scratch streams into the match list and drops the scratch document.
  void StoreMatches();
  // Writes the item counts of the patterns written so far and closes their streams (the run
  // calls it after each batch, so that at most a batch's streams are open at a time).
  void FlushScratchStreams();

 protected:
  // Made for a run: the table results with the text presentation, a scratch document and an
  // empty match list (the results' first data set).
  TScratchTableResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t inputLength,
                       const ResidueNumbering& numbering, TScratchEntryList* matchList);
  TScratchTableResults(const TScratchTableResults& other, TBlockStreamDocument* newOwner);
  // Whether a data set is this results' kind of match list.
  virtual bool IsOwnMatchList(const TDataSet* set) const = 0;
  // Pattern p's entry begins: its scratch stream (made when new) is emptied and holds the item
  // count's place; the caller writes the rest of the entry's header. Only while the scratch
  // document exists.
  TBlockStream& BeginScratchEntry(int32_t pattern);
  // The stream positioned where pattern p's item at that position goes: after its other items,
  // or, when its last item began at the same position (a pattern that matches in several lengths
  // from one start), in that item's place, which it replaces.
  TBlockStream& NextScratchItem(int32_t pattern, int32_t position);

 private:
  // The streams of the patterns being written, kept open with their counts: the matchers of a
  // batch report their hits interleaved, and each hit only appends to its stream.
  struct ScratchEntry {
    std::unique_ptr<TBlockStream> stream;
    int32_t items = 0;
    int32_t lastPosition = 0;
    int64_t lastOffset = 0;
  };
  ScratchEntry& OpenScratchEntry(int32_t pattern);

  std::unique_ptr<TBlockStreamDocument> fScratch;
  std::map<int32_t, ScratchEntry> fOpen;
};

// Scales a 0-based position along a rectangle of the given width: left + width x position /
// length, in 64 bits, truncated to 16 (0 for an empty sequence).
int16_t PositionToX(int16_t left, int16_t width, int64_t position, int32_t length);

// ---- Scanning an input with a batch of matchers ---------------------------------------------------

struct PatternMatcher;
class TAbstractSequenceStream;
class TAnalysis;

// The counters of a search over T patterns of an input of length L: progress is reported about
// every hundredth of the L x T residue-pattern steps, as a share of `scale` percent, and the run
// yields once 1000 steps have gone since it last did (10000 before its first yield), when a
// matcher has been fed a piece of the input.
struct PatternScanCounters {
  PatternScanCounters(int32_t inputLength, int32_t patterns, int32_t scale);
  int64_t progressStep;
  int64_t progressCountdown;
  int32_t yieldCountdown = 10000;
  int32_t total;
  int32_t length;
  int32_t percentScale;
};

// Feeds the input, from its start to its length, to every matcher of the batch: a piece of the
// input (16384 residues) to each matcher in order, then the next piece. Each matcher's hits are
// those of being fed residue by residue; the batch holds patterns first to first + n - 1 of the
// search (1-based). With a run, progress is reported and the run yields as the counters say
// (a cancel is thrown from there).
void FeedInputToBatch(TAbstractSequenceStream& input, const std::vector<PatternMatcher*>& batch, int32_t first,
                      PatternScanCounters& counters, TAnalysis* run);
