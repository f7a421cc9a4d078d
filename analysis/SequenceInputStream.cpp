/*
 * Serves the residues of one sequence range as a positioned stream of letters, numbers them, and
 * writes copies, reverse complements and translations of them. NewFromSpecifier clones the
 * specifier, takes its range and description, and has the residues put in a temporary file whose
 * index 0 is the start of the range. Forward and reverse reads share one position and one cached
 * piece of that file. The bulk copies save that position, work piece by piece with optional
 * yields, and restore it. Residue numbers skip 0 and fall into two parts when the range runs past
 * the sequence's end and on from its start.
 */
#include "analysis/SequenceInputStream.h"

#include <algorithm>
#include <cstring>

#include "analysis/AnalysisYield.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/TempSequenceFiles.h"
#include "tables/CodonTable.h"

namespace {

// Bulk work goes in pieces of 1024 residues (1024 codons for codon reads).
constexpr int32_t kResiduePiece = 1024;
// The reverse-strand translation takes 1023 letters (341 whole codons) at a time.
constexpr int32_t kComplementPiece = 1023;
// The read cache holds one aligned piece of the residue file.
constexpr int32_t kCachePiece = 16384;
// Streams of this version or below store the legacy record.
constexpr int32_t kLastLegacyStreamVersion = 7;

// The number of index i of a part that starts at number s (no 0).
int32_t NumberInPart(int32_t s, int64_t i) {
  // Computed in 64 bits so that a large index cannot overflow before the clamp. With s = -3,
  // indices 0 to 3 give -3, -2, -1 and 1: the sum 0 is moved up to 1, as is everything after it.
  int64_t n = int64_t(s) + i;
  if (s < 0 && n >= 0) ++n;
  return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// The index within a part that starts at number s of the number n.
int32_t IndexInPart(int32_t s, int32_t n) {
  // Undoes NumberInPart: with s = -3 the number 1 lies 4 away but has index 3, because 0 is not
  // counted. A part that starts above 0 never crosses the gap and needs no correction.
  int64_t i = int64_t(n) - s;
  if (s < 0 && n > 0) --i;
  return int32_t(std::clamp<int64_t>(i, INT32_MIN, INT32_MAX));
}

// Puts a stream back where it was when the copy ends, however it ends.
class CPositionKeeper {
 public:
  explicit CPositionKeeper(TSequenceStream& stream) : fStream(stream), fSaved(stream.GetPosition()) {}
  // The restore goes through SetPosition, so on a circular sequence a saved position equal to the
  // length comes back as 0, which is the same residue.
  ~CPositionKeeper() { fStream.SetPosition(fSaved); }
  CPositionKeeper(const CPositionKeeper&) = delete;
  CPositionKeeper& operator=(const CPositionKeeper&) = delete;

 private:
  TSequenceStream& fStream;
  int32_t fSaved;
};

void YieldIfAsked(bool yield) {
  if (yield) YieldToOtherWork();
}

// The invalid codon must be caught first, since the mapper is asked only about real codons. With
// stopsAsStop a stop codon gets the stop letter; without it, the letter of whatever amino acid the
// mapper gives for that codon.
uint8_t TranslatedLetter(const TCodonMapper& mapper, int codon, bool stopsAsStop) {
  if (codon >= kInvalidCodon) return AminoAcidIndexToLetter(kAminoAcidNone);
  if (stopsAsStop && mapper.IsStopCodon(codon)) return AminoAcidIndexToLetter(kAminoAcidStop);
  return AminoAcidIndexToLetter(mapper.AminoAcidOfCodon(codon));
}

// The letter of every codon number (64: no codon), looked up once per copy.
struct CodonLetters {
  CodonLetters(const TCodonMapper& mapper, bool stopsAsStop) {
    for (int codon = 0; codon <= kInvalidCodon; ++codon) letter[codon] = TranslatedLetter(mapper, codon, stopsAsStop);
  }
  // One entry more than there are codons, so an invalid codon number can index the table without a
  // test in the copy loops.
  uint8_t letter[kInvalidCodon + 1];
};

}  // namespace

// ---- Residue numbering ---------------------------------------------------------------------------

void InitDefaultResidueNumbering(ResidueNumbering& numbering) { numbering = ResidueNumbering{}; }

// The total length is not stored. ReadResidueNumbering leaves that field as it was, so the caller
// has to set it before using functions that depend on it.
void WriteResidueNumbering(CStream_AC& stream, const ResidueNumbering& numbering) {
  stream.WriteLong(numbering.firstNumber);
  stream.WriteLong(numbering.firstPartLength);
  stream.WriteLong(numbering.secondStart);
}

void ReadResidueNumbering(CStream_AC& stream, ResidueNumbering& numbering) {
  numbering.firstNumber = stream.ReadLong();
  numbering.firstPartLength = stream.ReadLong();
  numbering.secondStart = stream.ReadLong();
}

// Example used below: firstNumber 90, firstPartLength 11, secondStart 1, totalLength 20. Index 10
// gives 100, the last of the first part, and index 11 gives 1.
int32_t ResidueNumberAt(const ResidueNumbering& numbering, int32_t index) {
  if (index < numbering.firstPartLength) return NumberInPart(numbering.firstNumber, index);
  return NumberInPart(numbering.secondStart, int64_t(index) - numbering.firstPartLength);
}

// In the example 95 gives 5, and 3 gives 11 + 2 = 13. The number is not checked against the end of
// either part, and 0 is both the first index and the answer for a number below an unwrapped range,
// so ask NumberingContains first when the number may lie outside.
int32_t ResidueIndexOf(const ResidueNumbering& numbering, int32_t number) {
  if (number >= numbering.firstNumber) return IndexInPart(numbering.firstNumber, number);
  if (numbering.firstPartLength < numbering.totalLength)
    return numbering.firstPartLength + IndexInPart(numbering.secondStart, number);
  return 0;
}

bool NumberingContains(const ResidueNumbering& numbering, int32_t number) {
  // 0 is no residue number, though IndexInPart would still give it an index.
  if (number == 0 || numbering.totalLength <= 0) return false;
  const int32_t last = ResidueNumberAt(numbering, numbering.totalLength - 1);
  if (numbering.firstPartLength < numbering.totalLength) {
    // A wrapped range holds two separate runs of numbers, in the example 90 to 100 and 1 to 9, so
    // one comparison of first and last would not do. An empty first part is skipped because it has
    // no last residue to ask for.
    if (numbering.firstPartLength > 0 && number >= numbering.firstNumber &&
        number <= ResidueNumberAt(numbering, numbering.firstPartLength - 1))
      return true;
    return number >= numbering.secondStart && number <= last;
  }
  return number >= numbering.firstNumber && number <= last;
}

// Corrects by one length at most: with 20 residues -1 becomes 19 and 20 becomes 0, but 45 becomes
// 25 and is still outside.
int32_t WrapResidueIndex(const ResidueNumbering& numbering, int32_t index) {
  if (index < 0) return index + numbering.totalLength;
  if (index >= numbering.totalLength) return index - numbering.totalLength;
  return index;
}

// With first = -3, the one-based index 4 is the zero-based 3 and gives the number 1.
// ResidueNumberToIndex goes the other way with the same flag.
int32_t IndexToResidueNumber(int32_t first, int32_t index, bool oneBased) {
  return NumberInPart(first, int64_t(index) - (oneBased ? 1 : 0));
}

int32_t ResidueNumberToIndex(int32_t first, int32_t number, bool oneBased) {
  return IndexInPart(first, number) + (oneBased ? 1 : 0);
}

// ---- The stream ----------------------------------------------------------------------------------

TSequenceStream::TSequenceStream() : TAbstractSequenceStream(0, false, false) {}

TSequenceStream::~TSequenceStream() = default;

std::unique_ptr<TSequenceStream> TSequenceStream::NewFromSpecifier(const TSequenceSpecifier& specifier) {
  auto stream = std::make_unique<TSequenceStream>();
  // The stream keeps its own clone, so the caller's specifier may change or go away afterwards.
  stream->fSpecifier.reset(specifier.Clone(nullptr));
  TSequenceSpecifier& spec = *stream->fSpecifier;
  stream->fName = spec.GetName();
  const EffectiveRange range = spec.GetEffectiveRange();
  stream->fStart = range.start;
  stream->fFirstPartLength = range.length;
  stream->fWrapLength = std::max(range.wrapLength, 0);
  SequenceSummary summary;
  // When the sequence cannot be described, the attributes stay as the constructor set them; the
  // range and the residue file are still set up from the specifier.
  if (spec.DescribeSequence(summary)) {
    stream->SetAttributes(int16_t(summary.kind), summary.circular != 0, summary.nucleotideType == 1);
    stream->fSequenceLength = summary.length;
    stream->fFirstNumber = summary.firstNumber;
  }
  if (stream->fWrapLength > 0) {
    // A wrapped range goes into the file as one run, the first part followed by the wrapped part,
    // so that reads need not know where the sequence's end was crossed.
    stream->fResidueFile.reset(NewWrappedTempSequenceFileStream(&spec, kTempStreamInput, range.start,
                                                                range.length, stream->fWrapLength));
  } else {
    stream->fResidueFile.reset(NewTempSequenceFileStream(&spec, kTempStreamInput, range.start, range.length));
  }
  return stream;
}

void TSequenceStream::SetPosition(int32_t position) {
  // A circular position is brought back by one length at most: with 100 residues -1 becomes 99 and
  // 100 becomes 0. A linear position is stored unchecked, and the next read throws if it is out of
  // range.
  const int32_t length = GetLength();
  if (IsCircular()) {
    if (position < 0) position += length;
    else if (position >= length) position -= length;
  }
  fPosition = position;
}

void TSequenceStream::LoadPiece(int32_t index) {
  Require(fResidueFile != nullptr);
  if (fPiece.empty()) fPiece.resize(kCachePiece);
  // Pieces start at multiples of kCachePiece: index 20000 loads from 16384. The last piece is cut
  // at the end of the range.
  const int32_t start = index - index % kCachePiece;
  const int32_t count = std::min(kCachePiece, GetLength() - start);
  // The cache counts as empty until the read has succeeded. If ReadBytes throws, the half-filled
  // buffer is then not taken for the old piece.
  fPieceCount = 0;
  fResidueFile->SetPosition(start);
  fResidueFile->ReadBytes(fPiece.data(), count);
  ++fFileReads;
  fPieceStart = start;
  fPieceCount = count;
}

// Reads count letters from the position on, within the range.
void TSequenceStream::ReadLinear(uint8_t* out, int32_t count) {
  if (fPosition < 0) ThrowCException(posErr);
  // Compared by subtraction, because fPosition + count could overflow. Both checks come before the
  // first letter is copied, so a request that is too long changes nothing.
  if (count > GetLength() - fPosition) ThrowCException(eofErr);
  while (count > 0) {
    const int32_t at = fPosition;
    if (fPieceCount == 0 || at < fPieceStart || at >= fPieceStart + fPieceCount) {
      // A read that covers whole pieces goes straight to the file.
      if (count >= kCachePiece) {
        // The cache is left as it is. With piece 0 loaded, position 16000 and count 20000, the
        // first 384 letters come from the cache and the other 19616 in this one read.
        Require(fResidueFile != nullptr);
        fResidueFile->SetPosition(at);
        fResidueFile->ReadBytes(out, count);
        ++fFileReads;
        fPosition += count;
        return;
      }
      LoadPiece(at);
    }
    const int32_t n = std::min(count, fPieceStart + fPieceCount - at);
    std::memcpy(out, fPiece.data() + (at - fPieceStart), size_t(n));
    out += n;
    count -= n;
    fPosition += n;
  }
}

void TSequenceStream::Read(void* buffer, int32_t count) {
  Require(buffer != nullptr || count <= 0);
  if (count <= 0) return;
  auto* out = static_cast<uint8_t*>(buffer);
  if (IsCircular()) {
    // With length 100, position 90 and count 30, this reads 10 letters, goes back to 0 and reads
    // 20. It wraps once only: if the rest is longer than the range, ReadLinear throws eofErr with
    // the first letters already delivered.
    const int32_t remaining = std::max(GetLength() - fPosition, 0);
    if (count > remaining) {
      ReadLinear(out, remaining);
      fPosition = 0;
      ReadLinear(out + remaining, count - remaining);
      return;
    }
  }
  ReadLinear(out, count);
}

uint8_t TSequenceStream::ReadResidue() {
  // A read that ended exactly at the end leaves the position at the length, so a circular sequence
  // wraps here, before the next letter.
  if (IsCircular() && fPosition >= GetLength()) fPosition = 0;
  const int32_t at = fPosition;
  // Fast path for reading letter by letter. Otherwise ReadLinear loads the piece, or throws at the
  // end of a linear range.
  if (fPieceCount != 0 && at >= fPieceStart && at < fPieceStart + fPieceCount) {
    ++fPosition;
    return fPiece[size_t(at - fPieceStart)];
  }
  uint8_t letter = 0;
  ReadLinear(&letter, 1);
  return letter;
}

// Reads towards lower indices, beginning with the residue at the position itself: from position 4,
// a count of 3 gives the complements of residues 4, 3 and 2 and leaves the position at 1.
void TSequenceStream::ReadReverseComplement(void* buffer, int32_t count) {
  Require(buffer != nullptr || count <= 0);
  if (count <= 0) return;
  const int32_t length = GetLength();
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t at = fPosition;
  if (IsCircular()) {
    if (at < 0) at += length;
    else if (at >= length) at -= length;
    // Even a circular range may be passed only once, and a linear one has just at + 1 residues
    // from the position down to its start.
    if (length <= 0 || count > length) ThrowCException(eofErr);
  } else if (at < 0 || at >= length || count > at + 1) {
    ThrowCException(eofErr);
  }
  int32_t done = 0;
  while (done < count) {
    if (at < 0) at += length;  // circular only: the range runs on from its end
    if (fPieceCount == 0 || at < fPieceStart || at >= fPieceStart + fPieceCount) LoadPiece(at);
    // Going down, the piece supplies what lies between its start and at: for 16390 that is 7
    // letters, after which the piece before it is loaded.
    const int32_t n = std::min(count - done, at - fPieceStart + 1);
    const uint8_t* from = fPiece.data() + (at - fPieceStart);
    for (int32_t i = 0; i < n; ++i) out[done + i] = gComplementTable[*(from - i)];
    done += n;
    at -= n;
  }
  // After reading down to residue 0 a linear stream is left at -1, so a further reverse read
  // throws eofErr; a circular one continues from its last residue.
  fPosition = at;
  if (IsCircular() && fPosition < 0) fPosition += length;
}

// ---- Numbering -----------------------------------------------------------------------------------

ResidueNumbering NumberingOfRange(int32_t first, int32_t start, int32_t firstPart, int32_t wrapLength) {
  // In a sequence of 100 residues numbered from 1, start 89 with parts of 11 and 9 gives
  // firstNumber 90, secondStart 1 and total 20. Without a wrapped part the first part takes the
  // whole length, so that index lookups never reach the second.
  ResidueNumbering numbering;
  const int32_t total = firstPart + wrapLength;
  numbering.firstNumber = NumberInPart(first, start);
  numbering.totalLength = total;
  numbering.secondStart = wrapLength > 0 ? first : numbering.firstNumber;
  numbering.firstPartLength = wrapLength > 0 ? firstPart : total;
  return numbering;
}

void TSequenceStream::GetResidueNumbering(ResidueNumbering& numbering) const {
  numbering = NumberingOfRange(fFirstNumber, fStart, fFirstPartLength, fWrapLength);
}

// For a wrapped range last can be smaller than first, as with 90 and 9, so their difference is not
// the length.
void TSequenceStream::GetFirstLastResidueNumbers(int32_t& first, int32_t& last) const {
  ResidueNumbering numbering;
  GetResidueNumbering(numbering);
  first = ResidueNumberAt(numbering, 0);
  last = ResidueNumberAt(numbering, numbering.totalLength - 1);
}

// ---- Copies --------------------------------------------------------------------------------------

void TSequenceStream::CopyToStream(CStream_AC* target, bool yield) {
  Require(target != nullptr);
  CPositionKeeper keep(*this);
  SetPosition(0);
  target->SetPosition(0);
  uint8_t piece[kResiduePiece];
  const int32_t total = GetLength();
  for (int32_t done = 0; done < total;) {
    const int32_t n = std::min(kResiduePiece, total - done);
    // Each piece continues from the shared position, so work done during a yield must not move
    // this stream.
    ReadLinear(piece, n);
    target->WriteBytes(piece, n);
    done += n;
    YieldIfAsked(yield);
  }
}

// Writes the reverse complement, not a plain copy. The range is read forwards while its pieces are
// placed from the end of the target backwards: of 2500 letters the first 1024 go to offset 1476,
// the next to 452 and the last 452 to 0.
void TSequenceStream::CopyToFile(CStream_AC* target, bool yield) {
  Require(target != nullptr);
  CPositionKeeper keep(*this);
  SetPosition(0);
  const int32_t total = GetLength();
  // The target gets its full size first, because the first piece written is the one at its end.
  target->SetSize(total);
  target->SetPosition(0);
  uint8_t piece[kResiduePiece];
  for (int32_t done = 0; done < total;) {
    const int32_t n = std::min(kResiduePiece, total - done);
    ReadLinear(piece, n);
    ReverseComplementBytes(piece, piece, n);
    target->SetPosition(total - done - n);
    target->WriteBytes(piece, n);
    done += n;
    YieldIfAsked(yield);
  }
}

// Translates the forward strand from the range's first residue, one letter for each whole codon;
// one or two residues left at the end are ignored. Stop codons get the letter of the mapper's
// amino acid, unlike in the reverse-strand copy.
void TSequenceStream::CopyToSequenceFile(CStream_AC* target, const TCodonMapper* mapper, bool yield) {
  Require(target != nullptr && mapper != nullptr);
  CPositionKeeper keep(*this);
  SetPosition(0);
  target->SetPosition(0);
  const int32_t total = GetLength();
  if (total < 3) return;
  const CodonLetters table(*mapper, false);
  uint8_t codons[kResiduePiece];
  const int32_t codonCount = total / 3;
  for (int32_t done = 0; done < codonCount;) {
    const int32_t n = std::min(kResiduePiece, codonCount - done);
    ReadCodonIndices(codons, n);
    // The buffer is reused in place: codon numbers go in, letters come out.
    for (int32_t i = 0; i < n; ++i) codons[i] = table.letter[codons[i]];
    target->WriteBytes(codons, n);
    done += n;
    YieldIfAsked(yield);
  }
}

// Translates the reverse strand, taking pieces from the end of the range towards its start, so the
// reading frame is fixed by the last residue. One or two residues left at the start are not
// translated.
void TSequenceStream::CopyComplementToSequenceFile(CStream_AC* target, const TCodonMapper* mapper,
                                                   bool yield) {
  Require(target != nullptr && mapper != nullptr);
  CPositionKeeper keep(*this);
  target->SetPosition(0);
  const CodonLetters table(*mapper, true);
  uint8_t letters[kResiduePiece];
  uint8_t peptide[kResiduePiece / 3 + 1];
  int32_t untaken = GetLength();
  while (untaken >= 3) {
    // A piece with more to follow must hold whole codons or the frame would shift. With 2048
    // residues two pieces of 1023 give 341 letters each, and the remaining 2 end the loop.
    const int32_t n = untaken < kResiduePiece ? untaken : kComplementPiece;
    SetPosition(untaken - n);
    ReadLinear(letters, n);
    ReverseComplementBytes(letters, letters, n);
    const int32_t codons = n / 3;
    for (int32_t i = 0; i < codons; ++i) peptide[i] = table.letter[CodonNumberOfLetters(letters + 3 * i)];
    target->WriteBytes(peptide, codons);
    untaken -= n;
    YieldIfAsked(yield);
  }
}

// Writes three letters for each residue, so the result is three times as long as the range. A
// residue without an amino acid gets the letters of the invalid codon, which keeps residue i at
// offset 3 * i.
void TSequenceStream::CopyBackTranslationToSequenceFile(CStream_AC* target, const TCodonMapper* mapper,
                                                        bool yield) {
  Require(target != nullptr && mapper != nullptr);
  CPositionKeeper keep(*this);
  SetPosition(0);
  target->SetPosition(0);
  uint8_t residues[kResiduePiece];
  char codons[3 * kResiduePiece];
  const int32_t total = GetLength();
  for (int32_t done = 0; done < total;) {
    const int32_t n = std::min(kResiduePiece, total - done);
    ReadAminoIndices(residues, n);
    for (int32_t i = 0; i < n; ++i) {
      const int codon = residues[i] == kAminoAcidNone ? kInvalidCodon : mapper->RandomCodonFor(residues[i]);
      CodonIndexToLetters(codon, codons + 3 * i);
    }
    target->WriteBytes(codons, 3 * n);
    done += n;
    YieldIfAsked(yield);
  }
}

// ---- Legacy stored form --------------------------------------------------------------------------

void TSequenceStream::ReadFrom(CStream_AC& stream) {
  // Newer streams hold no such record, so nothing may be consumed from them here.
  if (gStreamVersion > kLastLegacyStreamVersion) return;
  auto reference = std::make_unique<TSequenceReference>();
  reference->ReadFrom(stream);
  const int16_t kind = stream.ReadShort();
  const bool whole = stream.ReadByte() != 0;
  int32_t start = stream.ReadLong();
  int32_t end = stream.ReadLong();
  stream.ReadPString(32);  // the stored name is not used: the reference names the sequence
  SequenceSummary summary;
  if (reference->DescribeSequence(summary)) {
    // The record holds residue numbers while the specifier's range takes indices: with a first
    // number of -3, a stored 1 becomes 3.
    start = IndexInPart(summary.firstNumber, start);
    end = IndexInPart(summary.firstNumber, end);
    SetAttributes(kind, summary.circular != 0, summary.nucleotideType == 1);
    fSequenceLength = summary.length;
    fFirstNumber = summary.firstNumber;
  } else {
    // The kind still comes from the record; only the circular and RNA flags stay as they were.
    SetAttributes(kind, IsCircular(), IsRNA());
  }
  fName = reference->GetName();
  // The range is set once its ends have been converted. No residue file is opened here, and
  // without one LoadPiece stops at its Require.
  reference->SetRange(whole, start, end);
  reference->SetSequenceKind(kind);
  fSpecifier = std::move(reference);
}

// ---- Lists ---------------------------------------------------------------------------------------

std::unique_ptr<TSequenceStreamList> MakeSequenceStreamList(const TSequenceSpecifierList& specifiers,
                                                            uint16_t treeFilter) {
  // This list is needed only while the streams are made, since each stream clones its reference. A
  // null result gives an empty stream list, not a null one.
  std::unique_ptr<TSequenceReferenceList> references(ExpandToReferences(specifiers, treeFilter));
  auto streams = std::make_unique<TSequenceStreamList>();
  for (ArrayIndex_AC i = 1; references != nullptr && i <= references->GetCount(); ++i)
    streams->Append(TSequenceStream::NewFromSpecifier(*references->ReferenceAt(i)).release());
  return streams;
}

void RegisterSequenceStreamClasses() { RegisterClass<TSequenceStream>("TSequenceStream"); }
