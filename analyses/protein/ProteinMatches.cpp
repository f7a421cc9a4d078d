/*
 * Collects the hits of many pattern matchers and turns them into one indexed match list.
 * FeedInputToBatch drives the matchers over the input; while hits arrive, BeginScratchEntry and
 * then NextScratchItem place them in one scratch stream per pattern. FlushScratchStreams fills in
 * the item counts and closes the streams, and StoreMatches copies them all into the list and drops
 * the scratch document, after which nothing more can be written. Readers of the list call
 * BeginEntry, then TakeItem for each item.
 */
#include "analyses/protein/ProteinMatches.h"

#include <algorithm>

#include "analysis/Analysis.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "sequence/PatternMatcher.h"
#include "sequence/SequenceStream.h"
#include "sequence/SequenceSupport.h"

namespace {

void FailDamagedList(bool ok) {
  if (!ok) ThrowCException(badFileFormat);
}

}  // namespace

// ---- TScratchEntryList ---------------------------------------------------------------------------

void TScratchEntryList::ReadFrom(CStream_AC& stream) {
  TIndexedStream::ReadFrom(stream);
  fNextEntry = stream.ReadLong();
  fItemsLeft = stream.ReadLong();
  // The readers trust the next entry number to name entries of the index, and the index to lie
  // in the data (a count the data cannot hold would size the tables' row lists).
  FailDamagedList(fNextEntry >= 1 && fNextEntry - 1 <= GetCount() && int64_t(fNextEntry - 1) * 4 <= GetDataLength());
  // The stored value is read only to get past it: a freshly loaded list is not inside an entry, so
  // BeginEntry has to come before TakeItem.
  fItemsLeft = 0;
}

void TScratchEntryList::WriteTo(CStream_AC& stream) const {
  TIndexedStream::WriteTo(stream);
  stream.WriteLong(fNextEntry);
  stream.WriteLong(fItemsLeft);
}

// Entries are numbered by rank, not by stream id: ids 4 and 6 alone would become entries 1 and 2.
// For entry e to be pattern e, each pattern therefore needs its stream begun, even without hits.
// The index is sized for the scratch streams alone, so the list should be empty beforehand.
void TScratchEntryList::AppendScratchStreams(TBlockStreamDocument& scratch) {
  SetCount(scratch.CountActiveStreams());
  TBlockStream& data = DataStream();
  for (uint16_t id = scratch.NextStreamID(0); id != 0; id = scratch.NextStreamID(id)) {
    MarkEntry(fNextEntry);
    data.SetPosition(data.GetSize());
    uint16_t open = id;
    std::unique_ptr<TBlockStream> source = scratch.NewStream(open, 0);
    AppendBlockStreamToStream(source.get(), &data);
    ++fNextEntry;
  }
}

int32_t TScratchEntryList::BeginEntry(int32_t entry) {
  Require(entry >= 1 && entry <= CountEntries());
  SeekToEntry(entry);
  fItemsLeft = DataStream().ReadLong();
  // A count the rest of the data cannot hold is a damaged document (each item takes 5 bytes
  // or more).
  FailDamagedList(fItemsLeft >= 0 && int64_t(fItemsLeft) * 5 <= DataStream().GetRemaining());
  return fItemsLeft;
}

void TScratchEntryList::TakeItem() {
  Require(fItemsLeft > 0);
  --fItemsLeft;
}

// ---- TScratchTableResults ------------------------------------------------------------------------

TScratchTableResults::TScratchTableResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title,
                                           int32_t inputLength, const ResidueNumbering& numbering,
                                           TScratchEntryList* matchList)
    : TTableResults(owner, viewKind, title, inputLength, numbering) {
  // Takes ownership at once, so that the list is freed if a step before the append throws. It must
  // become data set 1, where GetEntryList looks for it.
  std::unique_ptr<TScratchEntryList> list(matchList);
  SetInitialDisplayMode(1);
  fScratch = std::make_unique<TBlockStreamDocument>(nullptr, 0);
  DataSets().Append(list.release());
}

TScratchTableResults::TScratchTableResults() = default;

// The scratch document and open streams are not copied, so StoreMatches and the scratch writers
// fail their Require on a copy.
TScratchTableResults::TScratchTableResults(const TScratchTableResults& other, TBlockStreamDocument* newOwner)
    : TTableResults(other, newOwner) {}

TScratchTableResults::~TScratchTableResults() {
  // The open streams go before the scratch document that made them.
  fOpen.clear();
  fScratch.reset();
}

TScratchEntryList* TScratchTableResults::GetEntryList() const {
  if (DataSets().GetCount() < 1 || !IsOwnMatchList(GetDataSet(1))) RequireThrow();
  return static_cast<TScratchEntryList*>(GetDataSet(1));
}

void TScratchTableResults::ReadFrom(CStream_AC& stream) {
  TTableResults::ReadFrom(stream);
  fOpen.clear();
  fScratch.reset();
  if (gStreamVersion <= kLastVersionWithTrailingMatchList) {
    std::unique_ptr<TObject> object(stream.ReadObject());
    auto* set = dynamic_cast<TDataSet*>(object.get());
    FailDamagedList(set != nullptr && IsOwnMatchList(set));
    // Ownership is given up only after the class check, so a refused object is still freed.
    object.release();
    DataSets().Append(set);
  }
  // Results without their match list come from a damaged document: they are refused as such
  // rather than as a broken contract of the program.
  FailDamagedList(DataSets().GetCount() >= 1 && IsOwnMatchList(GetDataSet(1)));
}

void TScratchTableResults::AddMemorySize(int64_t& memory, int64_t& disk, bool deep) {
  if (deep) memory += 144;
  TTableResults::AddMemorySize(memory, disk, deep);
}

// Pattern 1 uses stream 4, and the upper limit, 65532, keeps the id within 16 bits. A stream
// reopened after a flush takes its count back from its first four bytes; a new one starts at 0.
TScratchTableResults::ScratchEntry& TScratchTableResults::OpenScratchEntry(int32_t pattern) {
  Require(fScratch != nullptr && pattern >= 1 && pattern <= 0xFFFF - kFirstScratchStreamOffset);
  ScratchEntry& entry = fOpen[pattern];
  if (entry.stream == nullptr) {
    uint16_t id = uint16_t(pattern + kFirstScratchStreamOffset);
    entry.stream = fScratch->NewStream(id, 0);
    entry.stream->SetPosition(0);
    entry.items = entry.stream->GetSize() >= 4 ? entry.stream->ReadLong() : 0;
  }
  return entry;
}

TBlockStream& TScratchTableResults::BeginScratchEntry(int32_t pattern) {
  ScratchEntry& entry = OpenScratchEntry(pattern);
  entry.items = 0;
  entry.lastOffset = 0;
  entry.stream->SetSize(0);
  entry.stream->SetPosition(0);
  // Holds the place of the item count until the flush overwrites it; the caller's header follows
  // at offset 4.
  entry.stream->WriteLong(0);
  return *entry.stream;
}

// Needs BeginScratchEntry first, and the previous item fully written, since the stream's size is
// taken as the new item's offset. If an item for position 7 starts at offset 10, a second hit at 7
// cuts the stream back to 10 and the count stays 1; a hit at 12 is appended and makes it 2. Only
// the last item is compared, so hits from one start must arrive in succession.
TBlockStream& TScratchTableResults::NextScratchItem(int32_t pattern, int32_t position) {
  ScratchEntry& entry = OpenScratchEntry(pattern);
  TBlockStream& stream = *entry.stream;
  if (entry.lastOffset > 0 && entry.lastPosition == position) {
    stream.SetSize(entry.lastOffset);
  } else {
    ++entry.items;
    entry.lastOffset = stream.GetSize();
    entry.lastPosition = position;
  }
  stream.SetPosition(entry.lastOffset);
  return stream;
}

void TScratchTableResults::FlushScratchStreams() {
  for (auto& [pattern, entry] : fOpen) {
    entry.stream->SetPosition(0);
    entry.stream->WriteLong(entry.items);
  }
  fOpen.clear();
}

void TScratchTableResults::StoreMatches() {
  Require(fScratch != nullptr);
  // The copy takes the streams' bytes as they are, so the counts must be written first.
  FlushScratchStreams();
  GetEntryList()->AppendScratchStreams(*fScratch);
  fScratch.reset();
}

int16_t PositionToX(int16_t left, int16_t width, int64_t position, int32_t length) {
  // Otherwise, with left 10, width 200 and length 100, position 50 gives 110.
  if (length <= 0) return left;
  return int16_t(left + (int64_t(width) * position) / length);
}

// ---- Scanning ------------------------------------------------------------------------------------

PatternScanCounters::PatternScanCounters(int32_t inputLength, int32_t patterns, int32_t scale)
    : progressStep(int64_t(inputLength) * patterns / 100),
      progressCountdown(progressStep),
      total(patterns),
      length(inputLength),
      percentScale(scale) {}

void FeedInputToBatch(TAbstractSequenceStream& input, const std::vector<PatternMatcher*>& batch, int32_t first,
                      PatternScanCounters& counters, TAnalysis* run) {
  const int32_t n = int32_t(batch.size());
  // Steps of the earlier batches, so that progress continues across batches that share the
  // counters.
  const int64_t done = int64_t(counters.length) * (first - 1);
  const int64_t all = int64_t(counters.length) * counters.total;
  // The residues are read in pieces; each piece is fed to every matcher in turn.
  constexpr int32_t kPiece = 16384;
  // A short input gets a buffer of its own length, but at least one byte.
  std::vector<uint8_t> buffer(size_t(std::min(kPiece, std::max(counters.length, 1))));
  input.SetPosition(0);
  for (int32_t start = 0; start < counters.length; start += kPiece) {
    const int32_t count = std::min(kPiece, counters.length - start);
    input.Read(buffer.data(), count);
    for (int32_t j = 0; j < n; ++j) {
      FeedPatternMatcher(*batch[size_t(j)], buffer.data(), count);
      if (run == nullptr) continue;
      counters.progressCountdown -= count;
      if (counters.progressCountdown <= 0) {
        // Earlier pieces went to all n matchers, this one to j + 1 so far. With length 20000, 100
        // patterns, first 51 and n 50, done is 1000000 of 2000000; the first matcher's 16384 steps
        // give 50 at scale 100, and the last piece's last matcher gives 100.
        const int64_t steps = int64_t(n) * start + int64_t(j + 1) * count;
        run->ReportProgress(int16_t((done + steps) * counters.percentScale / all), true);
        counters.progressCountdown = counters.progressStep;
      }
      counters.yieldCountdown -= count;
      if (counters.yieldCountdown <= 0) {
        run->YieldAndCheckCancel();
        counters.yieldCountdown = 1000;
      }
    }
  }
}
