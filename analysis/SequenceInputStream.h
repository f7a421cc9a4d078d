// The input of every analysis: a read-only stream over the residues of one range of one sequence,
// made from the specifier that names it, and the residue numbering that shows the range's
// positions in the sequence's own numbers.
//
// TSequenceStream hides where the residues live (an open document or a saved file): when made it
// copies the ungapped, upper-case residues of the range into a temporary residue file (first the
// part from the start towards the sequence's end, then, for a range that runs through the origin
// of a circular sequence, the part from the sequence's start). Later edits of the sequence do not
// reach a stream that exists. Positions are 0-based within the range. A circular stream wraps:
// seeks before 0 or past the end move by one length, and a read runs on from the range's start
// (once per read). Reads go through a cache of one aligned piece of the residue file, so reading
// letter by letter, forwards or backwards, costs no file access per letter.
//
// Residue numbering (ResidueNumbering): four int32, first number, total length, second start and
// first-part length. Index i of the first part has the number first + i, index i of the second
// part second start + (i - first-part length); in both, a part starting at a negative number skips
// 0 (..., -2, -1, 1, 2, ...). Stored form: first number, first-part length, second start (three
// int32, big-endian); the total length is not stored.
//
// Legacy stored form of the stream (stream version 7 or below only; later versions read nothing):
// the fields of a sequence reference, int16 kind, byte whole flag, int32 start number, int32 end
// number, a name of at most 31 characters (32 or more fails with paramErr). The stream writes
// nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Arrays.h"
#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "sequence/SequenceStream.h"

class CStream_AC;
class TCodonMapper;
class TSequenceReference;
class TSequenceSpecifier;
class TSequenceSpecifierList;
class TTempSequenceFileStream;

struct ResidueNumbering {
  int32_t firstNumber = 1;
  int32_t totalLength = 0x7FFFFFFF;
  int32_t secondStart = 1;
  int32_t firstPartLength = 0x7FFFFFFF;
};

// Plain numbering from 1 without a limit: 1, 0x7FFFFFFF, 1, 0x7FFFFFFF.
void InitDefaultResidueNumbering(ResidueNumbering& numbering);
void WriteResidueNumbering(CStream_AC& stream, const ResidueNumbering& numbering);
// Reads the three stored values; the total length stays as it was.
void ReadResidueNumbering(CStream_AC& stream, ResidueNumbering& numbering);
// The number of a 0-based index of the range.
int32_t ResidueNumberAt(const ResidueNumbering& numbering, int32_t index);
// The 0-based index of a number (0 for a number below the first part when there is no second).
int32_t ResidueIndexOf(const ResidueNumbering& numbering, int32_t number);
// Whether the number names a residue of the range (never 0, never in an empty record).
bool NumberingContains(const ResidueNumbering& numbering, int32_t number);
// An index moved by one total length into the range when it lies before or beyond it (once).
int32_t WrapResidueIndex(const ResidueNumbering& numbering, int32_t index);
// The numbering of a range that starts at index start of a sequence whose first residue has the
// number first, firstPart residues long and then wrapLength more from the sequence's start (a
// range through the origin of a circular sequence): the numbering a stream over it answers.
ResidueNumbering NumberingOfRange(int32_t first, int32_t start, int32_t firstPart, int32_t wrapLength);
// An index counted from a first number (from 1 when oneBased) to a number and back; no 0.
int32_t IndexToResidueNumber(int32_t first, int32_t index, bool oneBased);
int32_t ResidueNumberToIndex(int32_t first, int32_t number, bool oneBased);

class TSequenceStream : public TObject, public TAbstractSequenceStream, public MStreamable_AC {
 public:
  // The default state (creation by class name): kind 0, linear, not RNA, empty, first number 1.
  TSequenceStream();
  ~TSequenceStream() override;

  // A stream over the range the specifier names; failures are thrown after the parts made so far
  // are deleted.
  static std::unique_ptr<TSequenceStream> NewFromSpecifier(const TSequenceSpecifier& specifier);

  // ---- Plain reads ----
  int32_t GetPosition() const override { return fPosition; }
  void SetPosition(int32_t position) override;
  int32_t GetLength() const override { return fFirstPartLength + fWrapLength; }
  bool AtEnd() const override { return fPosition >= GetLength(); }
  // A circular sequence's whole length (from any origin), not a part of it.
  bool IsWholeCircle() const override {
    return IsCircular() && fSequenceLength > 0 && GetLength() == fSequenceLength;
  }
  // Reading beyond the end of a linear range fails with eofErr (nothing is read).
  void Read(void* buffer, int32_t count) override;
  uint8_t ReadResidue() override;

  // The reverse strand read in buffered pieces: count complemented letters taken from the
  // position downwards (position, position - 1, ...), and the position is left before the last
  // one read. A circular stream runs on from the range's end; a linear one fails with eofErr
  // when the reading would pass index 0.
  void ReadReverseComplement(void* buffer, int32_t count);

  // ---- Numbering ----
  void GetResidueNumbering(ResidueNumbering& numbering) const;
  void GetFirstLastResidueNumbers(int32_t& first, int32_t& last) const;

  // ---- Copies (chunks of 1024 residues; with yield, the event loop runs between chunks) ----
  // The letters of the range, in order, from the target's start.
  void CopyToStream(CStream_AC* target, bool yield);
  // The reverse complement of the range, written over the target from its start.
  void CopyToFile(CStream_AC* target, bool yield);
  // The translation of the first reading frame (only when the range holds 3 residues or more).
  void CopyToSequenceFile(CStream_AC* target, const TCodonMapper* mapper, bool yield);
  // The translation of the reverse complement, in the frame that begins at the range's last
  // residue; the 1 or 2 letters left at the range's start are dropped.
  void CopyComplementToSequenceFile(CStream_AC* target, const TCodonMapper* mapper, bool yield);
  // For a peptide range: the three letters of a codon the mapper draws for every residue.
  void CopyBackTranslationToSequenceFile(CStream_AC* target, const TCodonMapper* mapper, bool yield);

  // ---- Fields ----
  const Str255& GetName() const { return fName; }
  int32_t GetStart() const { return fStart; }
  int32_t GetFirstPartLength() const { return fFirstPartLength; }
  int32_t GetWrapLength() const { return fWrapLength; }
  int32_t GetSequenceLength() const { return fSequenceLength; }
  int32_t GetFirstNumber() const { return fFirstNumber; }
  TSequenceSpecifier* GetSpecifier() const { return fSpecifier.get(); }
  // How often the residue file was read (the cache's misses).
  int64_t CountFileReads() const { return fFileReads; }

  // The legacy stored form (version 7 or below); later versions read nothing.
  void ReadFrom(CStream_AC& stream) override;

 private:
  // Loads the cache piece holding the range index (0 <= index < length).
  void LoadPiece(int32_t index);
  void ReadLinear(uint8_t* out, int32_t count);

  int32_t fStart = 0;
  int32_t fFirstPartLength = 0;
  int32_t fWrapLength = 0;
  int32_t fSequenceLength = 0;
  int32_t fFirstNumber = 1;
  std::unique_ptr<TTempSequenceFileStream> fResidueFile;
  Str255 fName;
  std::unique_ptr<TSequenceSpecifier> fSpecifier;

  int32_t fPosition = 0;
  std::vector<uint8_t> fPiece;  // the cached piece of the residue file
  int32_t fPieceStart = 0;
  int32_t fPieceCount = 0;     // 0: nothing cached
  int64_t fFileReads = 0;
};

// The streams of a run's input, one per sequence, owned.
using TSequenceStreamList = TemplateAutoList_AC<TSequenceStream>;

// One new stream for every reference that the specifiers expand into (tree filter), in order.
std::unique_ptr<TSequenceStreamList> MakeSequenceStreamList(const TSequenceSpecifierList& specifiers,
                                                            uint16_t treeFilter);

void RegisterSequenceStreamClasses();
