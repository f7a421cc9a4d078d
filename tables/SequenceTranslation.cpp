/*
 * Translates sequences into protein, or back into DNA, with a stored codon table, and puts the
 * results into a new document. For each reference the command adds an empty sequence, writes its
 * comment, streams the converted letters into it piece by piece and then refreshes it. The two
 * converters work on one piece at a time and keep nothing between pieces, so the piece size must
 * suit the codon length.
 */
#include "tables/SequenceTranslation.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/framework/Document.h"
#include "sequence/ResidueTables.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/TempSequenceFiles.h"
#include "tables/CodonTable.h"
#include "tables/SavedTables.h"

namespace {

// Residues are read, translated and written in pieces of this many codons (or residues).
constexpr int32_t kPiece = 1024;
// The change a sequence made by a command is refreshed with.
constexpr int32_t kTranslatedChange = 0;

// The displayed number of a 0-based index counted from a first number: there is no position 0.
int32_t NumberOfIndex(int32_t first, int32_t index) {
  // With first number -3, index 2 gives -1 and index 3 gives 0, which is moved to 1. The sum is
  // formed in 64 bits so that it cannot overflow before this step.
  const int64_t number = int64_t(first) + index;
  return int32_t(first < 0 && number >= 0 ? number + 1 : number);
}

// What the comment of a translation names: the input's name and the numbers of the first and
// last residue of its range (origin and circular wrap applied).
TranslationSource SourceOf(const SequenceSummary& summary, const EffectiveRange& range, bool nucleotide) {
  TranslationSource source;
  source.nucleotide = nucleotide;
  source.sequenceName = summary.name;
  source.firstResidue = range.length > 0 ? NumberOfIndex(summary.firstNumber, range.start) : summary.firstNumber;
  // A range that wraps past the origin ends inside its wrapped part: with first number 1 and a
  // wrap length of 10, the last residue is number 10.
  source.lastResidue = range.wrapLength > 0 ? NumberOfIndex(summary.firstNumber, range.wrapLength - 1)
                                            : NumberOfIndex(summary.firstNumber, range.start + range.length - 1);
  return source;
}

// Reads the input's letters in pieces, converts each and writes what it gives.
template <class Convert>
void ConvertStream(TTempSequenceFileStream& in, TTempSequenceFileStream& out, int32_t piece, Convert convert) {
  const int64_t total = in.GetSize();
  in.SetPosition(0);
  std::string letters;
  for (int64_t done = 0; done < total;) {
    // The last piece may be shorter than the others.
    const int32_t n = int32_t(std::min<int64_t>(piece, total - done));
    letters.resize(size_t(n));
    in.ReadBytes(letters.data(), n);
    const std::string converted = convert(letters);
    out.WriteBytes(converted.data(), int64_t(converted.size()));
    done += n;
  }
}

}  // namespace

std::string TranslateCodons(const TCodonMapper& mapper, const std::string& residues) {
  std::string protein;
  protein.reserve(residues.size() / 3);
  // One or two letters left at the end are dropped: 8 letters give 2 residues. Adding to the
  // position, rather than subtracting from the unsigned size, keeps texts under three letters
  // correct.
  for (size_t at = 0; at + 3 <= residues.size(); at += 3) {
    const int codon = CodonToIndex(residues.data() + at);
    protein.push_back(char(AminoAcidIndexToLetter(codon == kInvalidCodon ? kAminoAcidNone : mapper.AminoAcidOfCodon(codon))));
  }
  return protein;
}

std::string BackTranslateResidues(const TCodonMapper& mapper, const std::string& residues) {
  // Each residue owns three letters, so residue i starts at 3 * i and the output length is fixed
  // beforehand.
  std::string dna(residues.size() * 3, 'N');
  for (size_t i = 0; i < residues.size(); ++i) {
    const int aminoAcid = AminoAcidLetterToIndex(uint8_t(residues[i]));
    // A residue without an amino acid is not looked up in the mapper.
    const int codon = aminoAcid == kAminoAcidNone ? kInvalidCodon : mapper.RandomCodonFor(aminoAcid);
    CodonIndexToLetters(codon, dna.data() + 3 * i);
  }
  return dna;
}

void TranslateWithSavedTable(int32_t kind, TSequenceReferenceList* references) {
  Require(references != nullptr && (kind == 1 || kind == 2));
  Str255 table;
  // Choice and loading both come before the new document, so a cancel or an unreadable table
  // leaves no empty document behind.
  if (!ChooseSavedCodonTable(table)) return;
  const int16_t mode = kind == 1 ? kTranslateMode : kBackTranslateMode;
  std::unique_ptr<TCodonMapper> mapper = LoadCodonMapper(mode, table);
  FSSpec token;
  // The document gets the opposite kind of the input: translating (1) makes a kind 2 document,
  // back-translating (2) a kind 1 document.
  MSequenceDocument* document = NewSequenceDocumentForKind(kind == 1 ? 2 : 1, {}, token);
  int32_t added = 0;
  try {
    for (int32_t n = 1; n <= references->GetCount(); ++n) {
      TSequenceReference* reference = references->ReferenceAt(n);
      // A refused range stops the whole command, not just this sequence.
      if (!reference->ConfirmSpecifierRange()) FailSilently();
      SequenceSummary summary;
      if (!reference->DescribeSequence(summary)) ThrowCException(fnfErr, 0, reference->GetName());
      const EffectiveRange range = reference->GetEffectiveRange();
      const int32_t id = AddSequenceToTempDocument(token, 0, TranslatedSequenceName(mode, n), 1, 0, false);
      // Counted as soon as the sequence exists, so a failure further down keeps the document.
      ++added;
      std::unique_ptr<TTempSequenceFileStream> in(
          NewWrappedTempSequenceFileStream(reference, kTempStreamInput, range.start, range.length, range.wrapLength));
      SetSequenceCommentInFile(token, id, DescribeTranslation(SourceOf(summary, range, kind == 1), table));
      std::unique_ptr<TSequenceReference> made(ReferenceForSequence(token, id));
      std::unique_ptr<TTempSequenceFileStream> out(NewTempSequenceFileStream(made.get(), kTempStreamOutput, 0, 0));
      // 3072 letters per piece, a multiple of three, so no codon is split between pieces;
      // back-translation has no such need.
      if (kind == 1)
        ConvertStream(*in, *out, 3 * kPiece, [&](const std::string& s) { return TranslateCodons(*mapper, s); });
      else
        ConvertStream(*in, *out, kPiece, [&](const std::string& s) { return BackTranslateResidues(*mapper, s); });
      // The output is written back and both streams are released before the refresh.
      out->WriteBack();
      out.reset();
      in.reset();
      RefreshSequenceInFile(token, id, kTranslatedChange, true, false);
      // Only the last sequence is revealed, once all are done.
      if (n == references->GetCount()) document->RevealSequence(id);
    }
  } catch (...) {
    // A new document that received nothing goes again.
    if (added == 0) document->GetDocumentReferences()->ReferencedDocument().Close(true);
    // Sequences added before the failure stay in the document, and the caller still gets the
    // error.
    throw;
  }
}
