#include "sequence/SequenceTree.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
#include "platform/files/SafeWrite.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/ConstructFiles.h"
#include "sequence/InterchangeFormats.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/PastedSequenceText.h"
#include "sequence/ResidueTables.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceExport.h"
#include "sequence/SequenceHost.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequencePositions.h"
#include "sequence/SequenceTextFiles.h"

namespace {

constexpr ResID kSequenceNames = 1007;
constexpr ResID kMessageAlert = 1002;
constexpr int32_t kWrongKindErr = -20006;
// Stripped residues are appended in batches of this size: the batch buffer is made once and never
// grows, so memory stays near the cache window whatever the sequence's length, and appending at
// the end brings the position table up to date over the new residues only.
constexpr size_t kAppendBatch = size_t(256) << 10;
// The residue bytes of a file's entry held while its kind or its nucleotide type is not known yet.
constexpr size_t kHeldResidueBytes = size_t(64) << 10;

// Keeps the tree's record of its entries' ids whole while it lives (TSequenceTree::KeepIdsWhole):
// a loop that adds thousands of sequences, each taking an id no entry holds, then learns that an
// id is free at once instead of after a look at every entry.
class IdsKeptWhole {
 public:
  explicit IdsKeptWhole(TSequenceTree& tree) : fTree(tree) { fTree.KeepIdsWhole(true); }
  ~IdsKeptWhole() { fTree.KeepIdsWhole(false); }
  IdsKeptWhole(const IdsKeptWhole&) = delete;
  IdsKeptWhole& operator=(const IdsKeptWhole&) = delete;

 private:
  TSequenceTree& fTree;
};

void ShowMessage(ResID list, int16_t item, const std::string& p1 = {}, const std::string& p2 = {},
                 const std::string& p3 = {}) {
  ParamText(GetIndString(list, item), p1, p2, p3);
  Alert(kMessageAlert);
}

// The file's name without an extension of one to four characters after its last dot.
Str255 StripFileExtension(const Str255& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  const size_t extension = name.size() - dot - 1;
  if (extension < 1 || extension > 4) return name;
  return name.substr(0, dot);
}

// A comment read from a file: line breaks become the program's CR, trailing ones go.
std::string CommentFromFile(const char* bytes, size_t n) {
  std::string text;
  text.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      if (i + 1 < n && bytes[i + 1] == '\n') ++i;
      text.push_back('\r');
    } else if (c == '\n') {
      text.push_back('\r');
    } else {
      text.push_back(c);
    }
  }
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
    text.pop_back();
  return text;
}

// The fields of one entry through a reader's accessors (text scanner or construct reader).
template <class Reader>
ImportedEntryFields CollectEntryFields(Reader& reader, Handle commentBuffer,
                                       bool (*name)(Reader&, Str255&),
                                       bool (*comment)(Reader&, Handle),
                                       bool (*firstNumber)(Reader&, int32_t&),
                                       bool (*type)(Reader&, int16_t&),
                                       bool (*circular)(Reader&, uint8_t&)) {
  ImportedEntryFields entry;
  entry.hasName = name(reader, entry.name);
  if (comment(reader, commentBuffer))
    entry.comment = CommentFromFile(*commentBuffer, GetHandleSize(commentBuffer));
  entry.hasFirstNumber = firstNumber(reader, entry.firstNumber);
  entry.hasType = type(reader, entry.type);
  entry.hasCircular = circular(reader, entry.circular);
  return entry;
}

// The fields of an entry of a text file, its name and comment as Mac OS Roman: the program writes
// them as UTF-8 (ExportFile), as other programs do; files of its earlier versions hold Mac OS
// Roman.
ImportedEntryFields FromTextFile(ImportedEntryFields entry) {
  entry.name = TruncatePString(MacRomanFromTextFile(entry.name));
  entry.comment = MacRomanFromTextFile(entry.comment);
  return entry;
}

// Whether residue lines hold something besides blanks and numbers.
bool HoldsText(const uint8_t* bytes, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (bytes[i] > ' ' && bytes[i] < 0x80 && !(bytes[i] >= '0' && bytes[i] <= '9')) return true;
  return false;
}

}  // namespace

bool TreeFilterMatches(uint16_t flags, uint16_t filter) {
  if (filter == 0) return true;
  const uint16_t mask = filter & 0x3FFF;
  const uint16_t set = flags & mask;
  switch (filter & 0xC000) {
    case kFilterAny: return set != 0;
    case kFilterAll: return set == mask;
    case kFilterNotAll: return set != mask;
    default: return set == 0;
  }
}

// ---- Residue appending ----------------------------------------------------------------------------

CResidueAppender::CResidueAppender(TSequence* sequence) : fSequence(sequence) {
  Require(sequence != nullptr && gGapTable != nullptr && sequence->GetResidueTable() != nullptr);
  const uint8_t* residues = sequence->GetResidueTable();
  for (int b = 0; b < 256; ++b) {
    // A byte is kept as what the sequence reads it as ('*' a peptide's stop): Finish turns it.
    uint8_t read = uint8_t(b);
    sequence->TakeTextStops(&read, 1);
    fKeep[size_t(b)] = gGapTable[b] != 1 && residues[read] != 0 ? 1 : 0;
  }
  fPending.reset(new uint8_t[kAppendBatch]);
}

void CResidueAppender::Append(const uint8_t* bytes, int32_t count) {
  // One pass: each byte that is a residue of the sequence's alphabet (and no gap) is copied into
  // the batch buffer, which is handed to the sequence when it is half full. Eight bytes that are
  // all kept (most of a residue line) are copied at once.
  const uint8_t* keep = fKeep.data();
  const int32_t total = count;
  int32_t kept = 0;
  while (count > 0) {
    const int32_t take = int32_t(std::min<size_t>(size_t(count), kAppendBatch - fUsed));
    uint8_t* out = fPending.get() + fUsed;
    int32_t n = 0;
    int32_t i = 0;
    for (; i + 8 <= take; i += 8) {
      const uint8_t* b = bytes + i;
      if ((keep[b[0]] & keep[b[1]] & keep[b[2]] & keep[b[3]] & keep[b[4]] & keep[b[5]] & keep[b[6]] & keep[b[7]]) != 0) {
        std::memcpy(out + n, b, 8);
        n += 8;
        continue;
      }
      for (int k = 0; k < 8; ++k) {
        out[n] = b[k];
        n += keep[b[k]];
      }
    }
    for (; i < take; ++i) {
      const uint8_t b = bytes[i];
      out[n] = b;
      n += keep[b];
    }
    fUsed += size_t(n);
    kept += n;
    bytes += take;
    count -= take;
    if (fUsed >= kAppendBatch / 2) Finish();
  }
  fDropped += total - kept;
}

void CResidueAppender::Finish() {
  if (fUsed == 0) return;
  if (fKept + int64_t(fUsed) > INT32_MAX) ThrowCException(memFullErr);
  fSequence->TakeTextStops(fPending.get(), fUsed);
  fSequence->InsertResidues(fSequence->GetLength(0), fPending.get(), int32_t(fUsed));
  fKept += int64_t(fUsed);
  fUsed = 0;
}

Str255 SafeExportFileName(const Str255& name, size_t maxLength) {
  std::string safe;
  for (char c : name) {
    const uint8_t b = uint8_t(c);
    safe.push_back(b < 0x20 || c == '/' || c == ':' || b == 0x7F ? '_' : c);
  }
  while (!safe.empty() && safe.front() == '.') safe.front() = '_';
  if (safe.size() > maxLength) safe.resize(maxLength);
  while (!safe.empty() && safe.back() == ' ') safe.pop_back();
  if (safe.empty()) safe = "Untitled";
  return safe;
}

// ---- The tree ---------------------------------------------------------------------------------

TSequenceTree::TSequenceTree(int32_t kind, MSequenceHost* document)
    : fKind(kind), fDocument(document) {}

TSequenceTree::~TSequenceTree() {
  if (fOwnsSequences) {
    DeleteInOneChange([this] {
      for (auto& e : fEntries) delete std::exchange(e.sequence, nullptr);
    });
  }
}

CSequenceTreeElement& TSequenceTree::At(int32_t index) {
  Require(index >= 1 && index <= GetCount());
  return fEntries[size_t(index - 1)];
}

const CSequenceTreeElement& TSequenceTree::At(int32_t index) const {
  Require(index >= 1 && index <= GetCount());
  return fEntries[size_t(index - 1)];
}

TSequenceTree* TSequenceTree::CloneForHandler(MSequenceHost* document) const {
  auto copy = std::make_unique<TSequenceTree>(fKind, document);
  copy->fEntries.reserve(fEntries.size());
  for (const auto& e : fEntries) {
    CSequenceTreeElement element = e;
    element.sequence = e.sequence != nullptr ? e.sequence->CloneForHandler(document) : nullptr;
    copy->fEntries.push_back(element);
  }
  return copy.release();
}

TSequenceTree* TSequenceTree::Clone() const {
  auto* copy = new TSequenceTree(fKind, fDocument);
  copy->fEntries = fEntries;
  copy->fOwnsSequences = false;
  return copy;
}

// Both look from the end: a program that adds sequences one by one names each one right after it
// appended it, and a document of thousands is then made in time that grows as their number does.
int32_t TSequenceTree::IndexOf(const TSequence* sequence) const {
  for (size_t i = fEntries.size(); i > 0; --i) {
    if (fEntries[i - 1].sequence == sequence) return int32_t(i);
  }
  return 0;
}

// The ids of a tree's sequences differ (the document gives each new one an id no other holds). The
// last entry (the one a program just added) is looked at first, then the entry where the id was
// recorded, which must still hold it; otherwise the entries are searched, and when the id is
// found there the record of every entry's id is made again, so that a loop over many sequences
// finds each at once.
size_t TSequenceTree::EntryOfId(int32_t id) const {
  const size_t none = fEntries.size();
  auto held = [&](size_t index) {
    const TSequence* sequence = index < fEntries.size() ? fEntries[index].sequence : nullptr;
    return sequence != nullptr && sequence->GetUniqueID() == id;
  };
  if (!fEntries.empty() && held(fEntries.size() - 1)) return fEntries.size() - 1;
  const auto it = fIdEntries.find(id);
  if (it != fIdEntries.end() && held(it->second)) return it->second;
  if (fWholeIds > 0 && fHeldIds.count(id) == 0) return none;
  for (size_t i = 0; i < fEntries.size(); ++i) {
    if (!held(i)) continue;
    fIdEntries.clear();
    for (size_t k = 0; k < fEntries.size(); ++k)
      if (const TSequence* sequence = fEntries[k].sequence) fIdEntries.emplace(sequence->GetUniqueID(), k);
    return i;
  }
  return none;
}

void TSequenceTree::KeepIdsWhole(bool keep) {
  if (!keep) {
    if (fWholeIds > 0 && --fWholeIds == 0) fHeldIds.clear();
    return;
  }
  if (fWholeIds++ > 0) return;
  fHeldIds.clear();
  for (const auto& e : fEntries) Entered(e);
}

void TSequenceTree::Entered(const CSequenceTreeElement& entry) {
  if (fWholeIds > 0 && entry.sequence != nullptr) ++fHeldIds[entry.sequence->GetUniqueID()];
}

void TSequenceTree::Left(const CSequenceTreeElement& entry) {
  if (fWholeIds == 0 || entry.sequence == nullptr) return;
  const auto it = fHeldIds.find(entry.sequence->GetUniqueID());
  if (it != fHeldIds.end() && --it->second == 0) fHeldIds.erase(it);
}

bool TSequenceTree::HoldsId(int32_t id) const { return EntryOfId(id) < fEntries.size(); }

TSequence* TSequenceTree::FindSequenceById(int32_t id) const {
  const size_t entry = EntryOfId(id);
  return entry < fEntries.size() ? fEntries[entry].sequence : nullptr;
}

int32_t TSequenceTree::IndexOfId(int32_t id) const {
  const size_t entry = EntryOfId(id);
  return entry < fEntries.size() ? int32_t(entry + 1) : 0;
}

int32_t TSequenceTree::DescendantCount(int32_t index) const {
  const int16_t depth = Depth(index);
  int32_t n = 0;
  for (int32_t i = index + 1; i <= GetCount() && Depth(i) > depth; ++i) ++n;
  return n;
}

int32_t TSequenceTree::ParentOf(int32_t index) const {
  if (index <= 1 || Depth(index) == 0) return 0;
  const int16_t depth = Depth(index);
  for (int32_t i = index - 1; i >= 1; --i) {
    if (Depth(i) < depth) return i;
  }
  return 0;
}

bool TSequenceTree::HasChildren(int32_t index) const {
  return index < GetCount() && Depth(index + 1) > Depth(index);
}

int32_t TSequenceTree::CountEntries(uint16_t filter) const {
  int32_t n = 0;
  for (const auto& e : fEntries) n += TreeFilterMatches(uint16_t(e.flags), filter) ? 1 : 0;
  return n;
}

int32_t TSequenceTree::CountExportedEntries(uint16_t filter) const {
  int32_t n = 0;
  for (const auto& e : fEntries) n += IsExported(uint16_t(e.flags), filter) ? 1 : 0;
  return n;
}

int32_t TSequenceTree::MaxLength(uint16_t filter) const {
  int32_t longest = 0;
  for (const auto& e : fEntries) {
    if (e.sequence != nullptr && TreeFilterMatches(uint16_t(e.flags), filter))
      longest = std::max(longest, e.sequence->GetLength(0));
  }
  return longest;
}

void TSequenceTree::InsertEntry(int32_t position, TSequence* sequence, uint16_t flags,
                                int16_t requestedDepth) {
  Require(position >= 1 && position <= GetCount() + 1);
  const int32_t previous = position > 1 ? Depth(position - 1) : -1;
  const int32_t next = position <= GetCount() ? Depth(position) : 0;
  const int32_t depth = std::min(previous + 1, std::max<int32_t>(next, requestedDepth));
  fEntries.insert(fEntries.begin() + (position - 1),
                  CSequenceTreeElement{int16_t(flags), int16_t(depth), sequence});
  Entered(fEntries[size_t(position - 1)]);
}

TSequence* TSequenceTree::NewSequence(const Str255& name) const {
  return NewSequenceOfKind(fKind == kSequenceKindNucleotide ? kSequenceKindNucleotide
                                                             : kSequenceKindPeptide,
                           name);
}

TSequence* TSequenceTree::AddNewSequence(int32_t position, const Str255& name, uint16_t flags,
                                         int16_t depth) {
  std::unique_ptr<TSequence> sequence(NewSequence(name));
  if (fDocument != nullptr) {
    sequence->AttachToDocument(fDocument);
    sequence->TakeUniqueIDNotHeld(*fDocument, [this](int32_t id) { return HoldsId(id); });
  }
  InsertEntry(position == 0 ? GetCount() + 1 : position, sequence.get(), flags, depth);
  return sequence.release();
}

Str255 TSequenceTree::DefaultSequenceName() {
  return GetIndString(kSequenceNames, kDefaultSequenceNameItem);
}

void TSequenceTree::OutdentDescendants(int32_t index) {
  const int32_t n = DescendantCount(index);
  for (int32_t i = index + 1; i <= index + n; ++i) --At(i).depth;
}

void TSequenceTree::RemoveEntry(int32_t index) {
  OutdentDescendants(index);
  TSequence* sequence = At(index).sequence;
  Left(At(index));
  fEntries.erase(fEntries.begin() + (index - 1));
  if (fOwnsSequences) delete sequence;
}

void TSequenceTree::DeleteInOneChange(const std::function<void()>& deletion) const {
  // A sequence deleted alone frees its stream in a change of its own: thousands of them would
  // each write the storage out.
  try {
    if (fDocument != nullptr) {
      fDocument->RunChange(deletion);
      return;
    }
  } catch (...) {
    // The storage refused: the blocks of the streams freed in the change stay unused, as those
    // of a sequence deleted alone do when it refuses.
  }
  deletion();  // what the change did not get to
}

void TSequenceTree::RemoveAll() {
  DeleteInOneChange([this] {
    while (!fEntries.empty()) RemoveEntry(GetCount());
  });
}

void TSequenceTree::ReleaseAll() {
  std::vector<CSequenceTreeElement> entries;
  entries.swap(fEntries);
  fHeldIds.clear();
  DeleteInOneChange([&entries] {
    for (auto& e : entries) delete std::exchange(e.sequence, nullptr);
  });
}

void TSequenceTree::DetachAll() {
  fEntries.clear();
  fHeldIds.clear();
}

// In one pass, as removing the other tree's entries one by one would leave it: each of them goes
// (the last entry holding its sequence, as IndexOf finds it), and every entry left rises one level
// for each removed entry it descended from.
void TSequenceTree::RemoveEntriesOf(const TSequenceTree& other) {
  std::unordered_map<const TSequence*, int32_t> going;
  for (const auto& e : other.fEntries)
    if (e.sequence != nullptr) Require(++going[e.sequence] == 1);  // a tree holds a sequence once
  if (going.empty()) return;
  std::vector<bool> removed(fEntries.size(), false);
  for (size_t i = fEntries.size(); i > 0; --i) {
    auto it = going.find(fEntries[i - 1].sequence);
    if (it == going.end() || it->second == 0) continue;
    --it->second;
    removed[i - 1] = true;
  }
  // The entry's ancestors: their depths, and how many of them and it go.
  std::vector<std::pair<int16_t, int32_t>> ancestors;
  size_t kept = 0;
  for (size_t i = 0; i < fEntries.size(); ++i) {
    const int16_t depth = fEntries[i].depth;
    while (!ancestors.empty() && ancestors.back().first >= depth) ancestors.pop_back();
    const int32_t above = ancestors.empty() ? 0 : ancestors.back().second;
    ancestors.emplace_back(depth, above + (removed[i] ? 1 : 0));
    if (removed[i]) {
      Left(fEntries[i]);
      continue;
    }
    CSequenceTreeElement entry = fEntries[i];
    entry.depth = int16_t(depth - above);
    fEntries[kept++] = entry;
  }
  fEntries.resize(kept);
}

void TSequenceTree::InsertTree(int32_t position, int16_t requestedDepth, TSequenceTree& other) {
  Require(position >= 1 && position <= GetCount() + 1);
  // A tree holds a sequence once: none of those coming in is here already or comes twice.
  std::unordered_set<const TSequence*> held;
  held.reserve(fEntries.size() + other.fEntries.size());
  for (const auto& e : fEntries)
    if (e.sequence != nullptr) held.insert(e.sequence);
  for (const auto& e : other.fEntries) Require(e.sequence == nullptr || held.insert(e.sequence).second);
  const int32_t previous = position > 1 ? Depth(position - 1) : -1;
  const int32_t next = position <= GetCount() ? Depth(position) : 0;
  const int32_t base = std::min(previous + 1, std::max<int32_t>(next, requestedDepth));
  int32_t minimum = 0x7FFF;
  for (auto& e : other.fEntries) {
    minimum = std::min<int32_t>(minimum, e.depth);
    e.depth = int16_t(e.depth + base - minimum);
  }
  fEntries.insert(fEntries.begin() + (position - 1), other.fEntries.begin(), other.fEntries.end());
  for (const auto& e : other.fEntries) Entered(e);
}

void TSequenceTree::Indent(int32_t index) {
  const int32_t n = DescendantCount(index);
  for (int32_t i = index; i <= index + n; ++i) ++At(i).depth;
}

int32_t TSequenceTree::Outdent(int32_t index) {
  const int32_t parent = ParentOf(index);
  Require(parent != 0);
  const int32_t n = DescendantCount(index);
  const int32_t parentEnd = parent + DescendantCount(parent);
  if (index + n < parentEnd) {
    std::vector<CSequenceTreeElement> block(fEntries.begin() + (index - 1),
                                            fEntries.begin() + (index + n));
    fEntries.erase(fEntries.begin() + (index - 1), fEntries.begin() + (index + n));
    const int32_t newIndex = parentEnd - n;
    fEntries.insert(fEntries.begin() + (newIndex - 1), block.begin(), block.end());
    index = newIndex;
  }
  for (int32_t i = index; i <= index + n; ++i) --At(i).depth;
  return index;
}

void TSequenceTree::Expand(int32_t index) {
  At(index).flags |= kTreeExpanded;
  if ((Flags(index) & kTreeShown) == 0) return;
  const int32_t n = DescendantCount(index);
  int32_t limit = 0x7FFF;
  for (int32_t i = index + 1; i <= index + n; ++i) {
    auto& e = At(i);
    if (e.depth > limit) continue;
    e.flags |= kTreeShown;
    limit = (e.flags & kTreeExpanded) != 0 ? 0x7FFF : e.depth;
  }
}

void TSequenceTree::Collapse(int32_t index) {
  At(index).flags &= ~kTreeExpanded;
  if ((Flags(index) & kTreeShown) == 0) return;
  const int32_t n = DescendantCount(index);
  for (int32_t i = index + 1; i <= index + n; ++i) {
    auto& e = At(i);
    if ((e.flags & kTreeShown) != 0) e.flags &= ~(kTreeShown | kTreeSelected);
  }
}

void TSequenceTree::CopyEntries(uint16_t filter, bool entriesOnly, TSequenceTree& destination, MSequenceHost* document,
                                const std::function<void(int32_t done)>& beforeEach) const {
  int32_t done = 0;
  auto copyOne = [&](const CSequenceTreeElement& e) {
    CSequenceTreeElement copy = e;
    copy.sequence = e.sequence != nullptr ? e.sequence->CloneForHandler(document) : nullptr;
    destination.fEntries.push_back(copy);
    destination.Entered(copy);
  };
  for (int32_t i = 1; i <= GetCount(); ++i) {
    const auto& e = At(i);
    if (!TreeFilterMatches(uint16_t(e.flags), filter)) continue;
    if (beforeEach) beforeEach(done++);
    copyOne(e);
    if (entriesOnly || (e.flags & kTreeExpanded) != 0) continue;
    const int32_t n = DescendantCount(i);
    for (int32_t k = i + 1; k <= i + n; ++k) copyOne(At(k));
    i += n;  // a descendant of the filter too is copied once, with its collapsed ancestor
  }
}

void TSequenceTree::CollectEntries(uint16_t filter, bool entriesOnly,
                                   TSequenceTree& destination) const {
  for (int32_t i = 1; i <= GetCount(); ++i) {
    const auto& e = At(i);
    if (!TreeFilterMatches(uint16_t(e.flags), filter)) continue;
    destination.fEntries.push_back(e);
    destination.Entered(e);
    if (entriesOnly || (e.flags & kTreeExpanded) != 0) continue;
    const int32_t n = DescendantCount(i);
    for (int32_t k = i + 1; k <= i + n; ++k) {
      destination.fEntries.push_back(At(k));
      destination.Entered(At(k));
    }
    // A descendant of the filter too (a row indented under a collapsed one stays shown and
    // selected) is taken once, with its ancestor: a tree that owns what it collects would
    // otherwise hold the sequence twice and free it twice.
    i += n;
  }
}

void TSequenceTree::CopyRangeEntry(int32_t index, int32_t start, int32_t end,
                                   int16_t numberingFlag, TSequenceTree& destination,
                                   MSequenceHost* document) const {
  const auto& e = At(index);
  Require(e.sequence != nullptr);
  TSequence* copy = e.sequence->CopyRange(document, start, end, numberingFlag);
  destination.fEntries.push_back(
      CSequenceTreeElement{int16_t(e.flags & ~kTreeTextPane), e.depth, copy});
  destination.Entered(destination.fEntries.back());
}

// ---- Stored form --------------------------------------------------------------------------------

void TSequenceTree::ReadFrom(CStream_AC& stream) {
  const int32_t count = stream.ReadLong();
  // Each entry takes at least its 8 bytes of flags, depth and spare word.
  if (count < 0 || int64_t(count) * 8 > stream.GetRemaining()) ThrowCException(eofErr);
  const bool old = StreamVersionBeingRead() <= 5;
  fEntries.reserve(fEntries.size() + size_t(count));
  // A sequence read takes a new id when its own is held already (its document asks this tree):
  // while the entries are read the record of ids is kept whole, and a stored document of
  // thousands of sequences is read in time that grows as their number does.
  fIdEntries.clear();
  for (size_t k = 0; k < fEntries.size(); ++k)
    if (const TSequence* sequence = fEntries[k].sequence) fIdEntries.emplace(sequence->GetUniqueID(), k);
  const IdsKeptWhole reading(*this);
  for (int32_t i = 0; i < count; ++i) {
    uint16_t flags = stream.ReadUnsignedShort();
    const int16_t depth = stream.ReadShort();
    stream.ReadLong();
    std::unique_ptr<TSequence> sequence(NewSequence({}));
    sequence->ReadFrom(stream);
    if (fDocument != nullptr) GiveSharedIdOnce(*sequence, flags);
    if (old) flags |= kTreeOrdinary;
    flags &= ~kTreeTransient;
    fIdEntries.emplace(sequence->GetUniqueID(), fEntries.size());
    fEntries.push_back(CSequenceTreeElement{int16_t(flags), depth, sequence.release()});
    Entered(fEntries.back());
  }
}

void TSequenceTree::GiveSharedIdOnce(TSequence& read, uint16_t flags) {
  const size_t earlier = EntryOfId(read.GetUniqueID());
  if (read.GetUniqueID() != 0 && earlier == fEntries.size()) return;
  auto held = [this](int32_t id) { return HoldsId(id); };
  // Two entries holding one id were stored by a figure whose consensus or score row was given
  // the id of one of its pasted sequences. The settings name the row (an entry with the editor's
  // mark) by its id: the row keeps it, the sequence takes a new one.
  CSequenceTreeElement* other = earlier < fEntries.size() ? &fEntries[earlier] : nullptr;
  if (other != nullptr && (flags & kTreeEditorMark) != 0 && (other->flags & kTreeEditorMark) == 0) {
    const int32_t id = read.GetUniqueID();
    Left(*other);
    // A new id for the entry, one no entry holds: the entry keeps the shared id meanwhile.
    other->sequence->TakeUniqueIDNotHeld(*fDocument, [&](int32_t candidate) { return candidate == id || held(candidate); });
    Entered(*other);
    fIdEntries[other->sequence->GetUniqueID()] = earlier;
    fIdEntries.erase(id);
    return;
  }
  read.TakeUniqueIDNotHeld(*fDocument, held);
}

void TSequenceTree::WriteTo(CStream_AC& stream) const { WriteEntries(stream, 0); }

void TSequenceTree::WriteWithTypedResidues(CStream_AC& stream,
                                           const std::function<bool(const TSequence&)>& leftOut) const {
  for (const auto& e : fEntries)
    if ((e.flags & kTreeTextPane) != 0 && !(leftOut && leftOut(*e.sequence))) e.sequence->StoreTextEditResidues();
  WriteEntries(stream, kTreeTextPane, leftOut);
}

void TSequenceTree::WriteEntries(CStream_AC& stream, uint16_t flagsLeftOut,
                                 const std::function<bool(const TSequence&)>& leftOut) const {
  const auto written = [&](const CSequenceTreeElement& e) { return !leftOut || !leftOut(*e.sequence); };
  stream.WriteLong(int32_t(std::count_if(fEntries.begin(), fEntries.end(), written)));
  for (const auto& e : fEntries) {
    if (!written(e)) continue;
    stream.WriteShort(int16_t(e.flags & ~flagsLeftOut));
    stream.WriteShort(e.depth);
    stream.WriteLong(0);
    Require(e.sequence != nullptr);
    e.sequence->WriteTo(stream);
  }
}

// ---- Reading files --------------------------------------------------------------------------------

bool TSequenceTree::RefuseImportOfNonFile(const FSSpec& file) {
  int16_t item = kImportedNonFileItem;
  switch (KindOfPlace(PathOfSpec(file))) {
    case PlaceKind::kNothing:
    case PlaceKind::kFile:
      return false;  // reading it says what is wrong
    case PlaceKind::kPipe:
      item = kImportedPipeItem;
      break;
    case PlaceKind::kFolder:
      item = kImportedFolderItem;
      break;
    case PlaceKind::kDevice:
      item = kImportedDeviceItem;
      break;
    case PlaceKind::kLinkLoop:  // a link that leads round to itself: no file at its end
    case PlaceKind::kOther:
      break;
  }
  ShowMessage(kSequenceFileMessages, item, file.name);
  return true;
}

void TSequenceTree::ImportFile(const FSSpec& file, int32_t formatCode) {
  // A named pipe was read as a text of no known format ("No sequence in a format that can be
  // read"): it is refused for what it is.
  if (RefuseImportOfNonFile(file)) FailSilently();
  if (formatCode == kSeqFormatConstruct) {
    TFile construct;
    FailFileError(construct.Specify(file), PathOfSpec(file));
    ReadConstructFile(construct);
    return;
  }
  ReadTextFile(file, formatCode);
}

void TSequenceTree::FillFromEntry(TSequence* sequence, const ImportedEntryFields& entry) {
  if (entry.hasName && !entry.name.empty()) sequence->SetName(entry.name);
  if (!entry.comment.empty())
    sequence->GetInfo()->SetCommentText(entry.comment.data(), int32_t(entry.comment.size()));
  if (entry.hasFirstNumber) sequence->SetFirstNumber(entry.firstNumber);
  if (auto* nucleotide = dynamic_cast<TNucleotideSequence*>(sequence)) {
    if (entry.hasType) nucleotide->SetNucleicType(entry.type);
    if (entry.hasCircular) nucleotide->SetCircular(entry.circular != 0);
  }
}

void TSequenceTree::ReadTextFile(const FSSpec& file, int32_t formatCode) {
  // A file of no recognised format is said to hold no sequence rather than read as nothing.
  if (formatCode <= kSeqFormatConstruct || formatCode >= kSeqFormatUnrecognised) {
    ShowMessage(kSequenceFileMessages, kNoEntriesItem, file.name);
    FailSilently();
  }
  const Str255 defaultName = StripFileExtension(file.name);
  SequenceTextScanner scanner;
  OpenSequenceTextScanner(scanner, file, formatCode);
  if (scanner.file == nullptr) {
    std::filesystem::path path;
    PathFromSpec(file, path);
    int16_t err = noErr;
    CTextLineReader::Open(path.string(), err);
    ThrowCException(err != noErr ? err : int32_t(ioErr), 0, NativeNameOf(file));
  }
  if (SequenceTextLooksBinary(scanner)) {
    ShowMessage(kSequenceFileMessages, kNoEntriesItem, file.name);
    FailSilently();
  }
  const IdsKeptWhole adding(*this);
  CHandleOwner comment(NewHandle(0));
  int32_t found = 0;
  int32_t taken = 0;
  std::string unterminated;
  std::string withoutResidues;
  std::string withoutAny;  // the first entry that holds no residues at all
  int32_t kind = 0;
  // Each entry's residues are taken while the scanner passes over them, so that the file is read
  // once. The entry's sequence is made once the entry is known to be of the tree's kind (and, in
  // a nucleotide tree, its type known); until then the first bytes are held. An entry whose first
  // 64 KB decide neither: a nucleotide tree makes its sequence then, and drops it should a
  // peptide-only letter come before any nucleotide-only one (the ids it took are not given back);
  // a peptide tree stops taking and reads the residues again once the scan has found the entry to
  // be a peptide. An RNA type found only after appending began is read again too. Formats whose
  // residues the scanner does not pass over are read after the scan.
  TSequence* sequence = nullptr;
  std::optional<CResidueAppender> appender;
  std::vector<uint8_t> held;
  bool taking = true;
  bool typeKnownWhenMade = false;
  bool text = false;  // the residue lines hold something besides blanks and numbers
  auto make = [&] {
    sequence = AddNewSequence(0, defaultName, kTreeNewEntryFlags, 0);
    const int16_t type = NucleotideTypeDecidedSoFar(scanner);
    typeKnownWhenMade = type >= 0;
    if (auto* nucleotide = dynamic_cast<TNucleotideSequence*>(sequence); nucleotide != nullptr && type >= 0)
      nucleotide->SetNucleicType(type);
  };
  scanner.residueSink = [&](const uint8_t* bytes, int32_t n) {
    if (!text) text = HoldsText(bytes, n);
    if (!taking) return;
    const int32_t kindSoFar = KindDecidedSoFar(scanner);
    if (kindSoFar != 0 && kindSoFar != fKind) {
      taking = false;  // not of this tree
      held.clear();
      return;
    }
    if (sequence == nullptr) {
      held.insert(held.end(), bytes, bytes + n);
      const bool settled = kindSoFar != 0 && (fKind != kSequenceKindNucleotide || NucleotideTypeDecidedSoFar(scanner) >= 0);
      if (!settled && held.size() < kHeldResidueBytes) return;
      if (kindSoFar == 0 && fKind != kSequenceKindNucleotide) {
        taking = false;
        held.clear();
        return;
      }
      make();
      appender.emplace(sequence);
      appender->Append(held.data(), int32_t(held.size()));
      held.clear();
      return;
    }
    if (fKind == kSequenceKindNucleotide && !typeKnownWhenMade && NucleotideTypeDecidedSoFar(scanner) == 1) {
      taking = false;  // RNA: the residues go through the RNA alphabet, read again
      return;
    }
    appender->Append(bytes, n);
  };
  for (;;) {
    sequence = nullptr;
    appender.reset();
    held.clear();
    taking = true;
    text = false;
    try {
      const bool more = ScanNextSequenceEntry(scanner, kind);
      if (!more || kind == 0) {
        if (sequence != nullptr) RemoveEntry(GetCount());
        if (!more) break;
        // An entry without residues (a FASTA title line alone) is no sequence: it is named in a
        // message, and the entries after it are still read.
        if (withoutAny.empty()) {
          Str255 name;
          withoutAny = GetEntryName(scanner, name) && !name.empty() ? MacRomanFromTextFile(name) : defaultName;
        }
        if (scanner.resumeOffset <= scanner.searchStart) break;  // the scan did not move on
        continue;
      }
      ++found;
      if (kind != fKind) {
        // A sequence made for an entry that turned out not to be of this tree's kind goes.
        if (sequence != nullptr) RemoveEntry(GetCount());
        continue;
      }
      const bool passedOver = ResiduesPassedOver(scanner) && taking;
      if (sequence == nullptr) {
        sequence = AddNewSequence(0, defaultName, kTreeNewEntryFlags, 0);
      } else if (!passedOver) {
        appender.reset();
        sequence->DeleteRange(0, sequence->GetLength(0), 0);
      }
      FillFromEntry(sequence, FromTextFile(CollectEntryFields(scanner, comment.Get(), GetEntryName, GetEntryComment,
                                                              GetEntryFirstNumber, GetEntryNucleotideType,
                                                              GetEntryCircular)));
      if (!appender) appender.emplace(sequence);
      if (passedOver) {
        appender->Append(held.data(), int32_t(held.size()));
      } else {
        text = false;
        ReadEntryResiduePieces(scanner, [&](const uint8_t* bytes, int32_t n) {
          if (!text) text = HoldsText(bytes, n);
          appender->Append(bytes, n);
        });
      }
      appender->Finish();
      if ((scanner.entryFlags & kEntryUnterminated) != 0 && unterminated.empty())
        unterminated = sequence->GetName();
      // Lines where the residues should be that give none are not the residues of this format:
      // the file is most likely of another one, and an empty sequence is never read silently.
      if (text && sequence->GetLength(0) == 0 && withoutResidues.empty())
        withoutResidues = sequence->GetName();
      ++taken;
    } catch (...) {
      // The entry being read goes; the ones read before it stay in the tree.
      if (sequence != nullptr) RemoveEntry(GetCount());
      throw;
    }
  }
  CloseSequenceTextScanner(scanner);
  if (!withoutAny.empty()) ShowMessage(kSequenceFileMessages, kEntryWithoutResiduesItem, withoutAny);
  if (found == 0) {
    if (withoutAny.empty()) ShowMessage(kSequenceFileMessages, kNoEntriesItem, file.name);
    FailSilently();
  }
  if (taken == 0) {
    ShowMessage(kSequenceFileMessages, kNoEntriesOfKindItem, file.name);
    FailSilently();
  }
  if (!withoutResidues.empty()) ShowMessage(kSequenceFileMessages, kNoResiduesReadItem, withoutResidues);
  if (!unterminated.empty()) ShowMessage(kSequenceFileMessages, kUnterminatedEntryItem, unterminated);
}

void TSequenceTree::ReadConstructFile(TFile& file) {
  const Str255 defaultName = file.GetName();
  ConstructFileReader reader;
  OpenConstructFile(reader, &file);
  int32_t kind = 0;
  if (!ReadConstructEntry(reader, kind) || kind != fKind) ThrowCException(kWrongKindErr);
  TSequence* sequence = AddNewSequence(0, defaultName, kTreeNewEntryFlags, 0);
  try {
    CHandleOwner comment(NewHandle(0));
    FillFromEntry(sequence, CollectEntryFields(reader, comment.Get(), GetConstructName,
                                               GetConstructComment, GetConstructFirstNumber,
                                               GetConstructNucleotideType, GetConstructCircular));
    CHandleOwner residues(NewHandle(0));
    if (GetConstructResidues(reader, residues.Get())) {
      CResidueAppender appender(sequence);
      appender.Append(reinterpret_cast<const uint8_t*>(*residues.Get()),
                      int32_t(GetHandleSize(residues.Get())));
      appender.Finish();
    }
  } catch (...) {
    RemoveEntry(GetCount());
    throw;
  }
}

int32_t TSequenceTree::AddPastedText(std::string_view text, bool keepGaps) {
  const PastedText pasted = ReadPastedText(text);
  // Each new sequence takes an id no entry holds, known at once while the record is whole.
  const IdsKeptWhole adding(*this);
  const int32_t before = GetCount();
  int64_t dropped = 0;
  Str255 losing;  // the one sequence that lost characters; empty when several did
  int32_t losers = 0;
  for (const PastedRecord& record : pasted.records) {
    TSequence* sequence = AddNewSequence(0, DefaultSequenceName(), kTreeNewEntryFlags, 0);
    const int64_t lost = FillPastedSequence(*sequence, record, keepGaps);
    if (lost == 0) continue;
    dropped += lost;
    if (++losers == 1) losing = sequence->GetName();
  }
  if (losers == 1) {
    // "<n> characters that are not residues were left out of the sequence <name>", or "1 character
    // that is not a residue was ...".
    ParamText(std::to_string(dropped),
              GetIndString(kSequenceNames, dropped == 1 ? kOneDroppedCharacterItem : kDroppedCharactersItem),
              losing, {});
    Alert(kMessageAlert);
  } else if (losers > 1) {
    // Several sequences lost characters: at least two in all.
    ParamText(std::to_string(dropped), GetIndString(kSequenceFileMessages, kDroppedFromPastedItem), {}, {});
    Alert(kMessageAlert);
  }
  return GetCount() - before;
}

void TSequenceTree::ImportResidues(CStream_AC& stream) { AddPastedText(ReadPastedStream(stream), false); }

void TSequenceTree::ExportResidues(CStream_AC& stream) {
  const bool lines = CountExportedEntries(kFilterAny) > 1;
  for (const auto& e : fEntries) {
    if (e.sequence == nullptr || !IsExported(uint16_t(e.flags), kFilterAny)) continue;
    e.sequence->ExportResiduesAsText(stream);
    if (lines) stream.WriteByte(0x0D);
  }
}

// ---- Writing files --------------------------------------------------------------------------------

namespace {

void WriteSequenceAs(CStream_AC& out, TSequence& sequence, int32_t formatCode) {
  if (formatCode == kSeqFormatTagged) {
    sequence.ExportText(out);
    return;
  }
  WriteInterchangeSequence(out, sequence.GetStoredLength(), RawResidueReader(sequence),
                           InterchangeWriterForFormat(formatCode), SequenceExportIdentifier(sequence),
                           SequenceMolecule(sequence));
}

// Writes a new file safely (platform/files/SafeWrite.h), so that a failed export leaves an older
// file as it was.
void ExportFileSafely(const std::filesystem::path& target,
                     const std::function<void(CStream_AC&)>& write) {
  CSafeFileWrite file(target, 'TEXT', kApplicationSignature);
  {
    FileStream stream(&file.File());
    write(stream);
    stream.Flush();
  }
  file.Commit();
}

}  // namespace

void TSequenceTree::ExportFile(const FSSpec& file, int32_t formatCode, uint16_t filter) {
  Require(formatCode == kSeqFormatTagged || InterchangeWriterForFormat(formatCode) != 0);
  std::filesystem::path target;
  OSErr err = PathFromSpec(file, target);
  if (err != noErr) ThrowCException(err, 0, NativeNameOf(file));
  const int32_t n = CountExportedEntries(filter);
  if ((formatCode == kSeqFormatPlain || formatCode == kSeqFormatGCG) && n != 1) {
    // One file per sequence in a new folder named as the chosen file. The folder is written
    // whole before it takes that place (a file there, which the user agreed to replace, goes
    // then), so that an export that fails part-way leaves what was there as it was.
    CSafeFolderWrite folder(target);
    std::set<std::string> used;
    std::string renamed;
    for (const auto& e : fEntries) {
      if (e.sequence == nullptr || !IsExported(uint16_t(e.flags), filter)) continue;
      // Names come from the sequences: they are made safe as file names and never allowed to
      // overwrite one another.
      const Str255 base = SafeExportFileName(e.sequence->GetName(), 31);
      Str255 name = base;
      for (int k = 2; used.count(MacRomanLowerString(name)) != 0; ++k) {
        std::string suffix = std::to_string(k);
        suffix.insert(suffix.begin(), ' ');
        name = base.substr(0, 31 - std::min<size_t>(31, suffix.size())) + suffix;
      }
      if (name != base && renamed.empty()) renamed = name;
      used.insert(MacRomanLowerString(name));
      const std::filesystem::path path = folder.GetScratchPath() / NativeNameOf(FSSpec{0, 0, name, {}});
      ExportFileSafely(path, [&](CStream_AC& out) { WriteSequenceAs(out, *e.sequence, formatCode); });
    }
    folder.Commit();
    if (!renamed.empty())
      ShowMessage(kSequenceFileMessages, kDuplicateExportNameItem, renamed);
    return;
  }
  ExportFileSafely(target, [&](CStream_AC& out) {
    int32_t written = 0;
    for (const auto& e : fEntries) {
      if (e.sequence == nullptr || !IsExported(uint16_t(e.flags), filter)) continue;
      if (formatCode == kSeqFormatPIR && written == 0) out.WriteBytes("\\\\\\\n", 4);
      WriteSequenceAs(out, *e.sequence, formatCode);
      ++written;
    }
  });
}

// ---- Find ---------------------------------------------------------------------------------------

bool TSequenceTree::FindInTree(const TreeSearchPattern& search, TreeSearchPosition& position) {
  Require(search.pattern != nullptr);
  const int32_t count = GetCount();
  if (count == 0) return false;
  const int32_t minimum = std::max<int32_t>(1, search.pattern->MinimumLength());
  const int32_t current = std::clamp(position.entry, 1, count);
  auto ungapped = [](TSequence* s, int32_t raw) {
    const TSequencePositions* table = s->GetPositions();
    return table != nullptr ? GappedToUngapped(*table, raw) : raw;
  };
  auto gapped = [](TSequence* s, int32_t index) {
    const TSequencePositions* table = s->GetPositions();
    return table != nullptr ? UngappedToGapped(*table, index) : index;
  };
  // Searches the matches of the entry that start at an ungapped index in [first, last]. On a
  // circular sequence a match may start in its last residues and run on through the origin: it
  // comes after the others in the search's direction, and its end lies before its start.
  auto searchEntry = [&](int32_t index, int32_t first, int32_t last) {
    const auto& e = At(index);
    if (e.sequence == nullptr || !TreeFilterMatches(uint16_t(e.flags), search.filter)) return false;
    TSequence* s = e.sequence;
    const int32_t length = s->GetLength(kLockAnalysis);
    int32_t hit = 0;
    auto inside = [&] {
      const int32_t from = std::max(first, 0);
      const int32_t to = std::min(last + minimum, length);
      return to - from >= minimum && s->FindPattern(*search.pattern, from, to, search.backwards, hit) == 0;
    };
    auto across = [&] { return s->FindPatternThroughOrigin(*search.pattern, first, last, hit) == 0; };
    if (!(search.backwards ? across() || inside() : inside() || across())) return false;
    const int32_t end = hit + minimum;
    position = {index, gapped(s, hit), gapped(s, end > length ? end - length : end)};
    return true;
  };
  // The current match: its start, and the first start after it (one past its start, also for a
  // match through the origin, whose end lies before its start).
  TSequence* here = At(current).sequence;
  const int32_t hereStart = here != nullptr ? ungapped(here, position.start) : 0;
  const int32_t nextStart = here == nullptr                   ? 0
                            : position.end < position.start ? hereStart + 1
                                                            : std::min(ungapped(here, position.end), hereStart + 1);
  const int32_t anywhere = std::numeric_limits<int32_t>::max() / 2;
  // The stretch from the current match on, in the search direction.
  auto forwardPart = [&] {
    for (int32_t k = 0; k < count; ++k) {
      const int32_t index = search.backwards ? current - k : current + k;
      if (index < 1 || index > count) break;
      if (At(index).sequence == nullptr) continue;
      int32_t first = 0, last = anywhere;
      if (index == current) {
        if (search.backwards) last = hereStart - 1;
        else first = nextStart;
      }
      if (searchEntry(index, first, last)) return true;
    }
    return false;
  };
  // The stretch before it, wrapping around, up to the current match itself: when it is the only
  // one, it is found again, as a text editor selects its only match again.
  auto backwardPart = [&] {
    for (int32_t k = 0; k < count; ++k) {
      const int32_t index = search.backwards ? count - k : 1 + k;
      if (search.backwards ? index < current : index > current) break;
      if (At(index).sequence == nullptr) continue;
      int32_t first = 0, last = anywhere;
      if (index == current) {
        if (search.backwards) first = hereStart;
        else last = hereStart;
      }
      if (searchEntry(index, first, last)) return true;
    }
    return false;
  };
  if (forwardPart()) return true;
  return search.wrapAround && backwardPart();
}

// ---- Name trees ---------------------------------------------------------------------------------

int32_t TSequenceNameTree::GetId(int32_t index) const {
  Require(index >= 1 && index <= GetCount());
  return fElements[size_t(index - 1)].id;
}

const Str255& TSequenceNameTree::GetName(int32_t index) const {
  Require(index >= 1 && index <= GetCount());
  return fElements[size_t(index - 1)].name;
}

int16_t TSequenceNameTree::GetDepth(int32_t index) const {
  Require(index >= 1 && index <= GetCount());
  return fElements[size_t(index - 1)].depth;
}

void FillNameTreeFromTree(const TSequenceTree& tree, uint16_t filter, TSequenceNameTree& names) {
  try {
    names.Reserve(names.GetCount() + tree.CountEntries(filter));
    for (int32_t i = 1; i <= tree.GetCount(); ++i) {
      if (!TreeFilterMatches(tree.Flags(i), filter)) continue;
      TSequence* s = tree.SequenceAt(i);
      Require(s != nullptr);
      names.Append({s->GetUniqueID(), tree.Depth(i), s->GetName().substr(0, 63)});
    }
  } catch (...) {
    names.Clear();
    throw;
  }
}
