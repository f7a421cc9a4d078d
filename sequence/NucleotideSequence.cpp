/*
 * Gives TSequence its nucleotide and peptide forms, a factory by kind number and the start-up
 * registration. The nucleic type picks the residue table, the complement table and whether T or U
 * is stored, so code that changes the field must also call FollowTypeTable, or ApplyNucleicType
 * when stored letters are to be converted too. Showing RNA with T, or residues complemented,
 * alters the locked window alone and is dropped or undone at unlock. The alphabet tables must be
 * loaded before residues are complemented or drawn at random.
 */
#include "sequence/NucleotideSequence.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceInfo.h"

TNucleotideSequence::TNucleotideSequence(const Str255& name) : TSequence(name) {
  // The base constructor cannot reach this class's MakeInfo, because virtual calls made there stop
  // at the base, so the info is replaced here.
  ReplaceInfo(std::unique_ptr<TSequenceInfo>(MakeInfo(name)));
  FollowTypeTable();
}

TNucleotideSequence::TNucleotideSequence(const TNucleotideSequence& s, int)
    : TSequence(s, 0), fNucleicType(s.fNucleicType), fCircular(s.fCircular) {}

TSequence* TNucleotideSequence::NewOfSameKind() const { return new TNucleotideSequence(*this, 0); }

TSequenceInfo* TNucleotideSequence::MakeInfo(const Str255& name) {
  return new TNucleotideInfo(name);
}

void TNucleotideSequence::FollowTypeTable() {
  if (fNucleicType == kNucleicDNA) fResidueTable = gDNAResidueTable;
  else if (fNucleicType == kNucleicRNA) fResidueTable = gRNAResidueTable;
}

void TNucleotideSequence::GetTypeName(Str255& name) const {
  if (fNucleicType == kNucleicDNA) name = "DNA Sequence";
  else if (fNucleicType == kNucleicRNA) name = "RNA Sequence";
}

// ReadFrom takes these fields in the same order, the closing zero byte included; a change here
// needs the same change there.
void TNucleotideSequence::WriteTo(CStream_AC& stream) const {
  TSequence::WriteTo(stream);
  stream.WriteByte(fCircular ? 1 : 0);
  stream.WriteShort(fNucleicType);
  stream.WriteByte(0);
}

void TNucleotideSequence::ReadFrom(CStream_AC& stream) {
  TSequence::ReadFrom(stream);
  fCircular = stream.ReadByte() != 0;
  fNucleicType = stream.ReadShort();
  stream.ReadByte();
  FollowTypeTable();
}

bool TNucleotideSequence::IsAmbiguous(uint8_t c) const {
  return gNucleotideAmbiguityTable != nullptr && gNucleotideAmbiguityTable[c] != 0;
}

int32_t TNucleotideSequence::CountAmbiguous(const uint8_t* buffer, int32_t length) const {
  const auto* table = gNucleotideAmbiguityTable;
  if (table == nullptr) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < length; ++i) n += table[buffer[i]] != 0 ? 1 : 0;
  return n;
}

void TNucleotideSequence::FillRandomResidues(uint8_t* buffer, int32_t length) {
  Require(gRandomNucleotideLetters != nullptr);
  RandomGenerator& g = ResidueRandomGenerator();
  for (int32_t i = 0; i < length; ++i) buffer[i] = gRandomNucleotideLetters[RandomInteger(g, 4)];
}

// Swaps one letter in place and keeps its case, 0x20 being the bit that makes a letter lower case:
// to RNA, GaTt becomes GaUu. Other bytes stay.
void TNucleotideSequence::ConvertTU(uint8_t* buffer, int32_t length, bool toRNA) const {
  const uint8_t from = toRNA ? 'T' : 'U', to = toRNA ? 'U' : 'T';
  for (int32_t i = length - 1; i >= 0; --i) {
    if (buffer[i] == from) buffer[i] = to;
    else if (buffer[i] == (from | 0x20)) buffer[i] = uint8_t(to | 0x20);
  }
}

void TNucleotideSequence::ApplyNucleicType() {
  FollowTypeTable();
  if (!HasResidueStream()) return;
  // Every residue is converted, or (when the storage fails) none.
  RunChange([this] {
    const int32_t length = GetStoredLength();
    for (int32_t a = 0; a < length; a += kResiduePieceSize) {
      const int32_t m = std::min(a + kResiduePieceSize, length);
      uint8_t* p = LockRange(a, m, true);
      ConvertTU(p, m - a, fNucleicType == kNucleicRNA);
      UnlockRange(true);
    }
  });
}

void TNucleotideSequence::SetNucleicType(int16_t type) {
  if (type == fNucleicType) return;
  RunChange([&] {
    const int16_t previous = fNucleicType;
    // Set first, because ApplyNucleicType takes the table and the direction of conversion from the
    // field. If it throws, the old type and table come back, to agree with residues that were not
    // converted.
    fNucleicType = type;
    try {
      ApplyNucleicType();
    } catch (...) {
      fNucleicType = previous;
      FollowTypeTable();
      throw;
    }
    MarkChanged(0);
  });
}

// Packs the type into the low 16 bits and the form into bit 16: circular RNA gives 0x10001, linear
// DNA 0. The uint16_t cast keeps a negative type out of the form's bit.
int32_t TNucleotideSequence::GetKindState() const {
  return int32_t(uint16_t(fNucleicType)) | (fCircular ? 0x10000 : 0);
}

// Sets the fields and the table only; no residue is converted, so the stored letters must already
// suit the type or be restored separately.
void TNucleotideSequence::RestoreKindState(int32_t state) {
  fNucleicType = int16_t(state & 0xFFFF);
  fCircular = (state & 0x10000) != 0;
  FollowTypeTable();
}

void TNucleotideSequence::SetCircular(bool circular) {
  if (circular == fCircular) return;
  fCircular = circular;
  MarkChanged(0);
}

void TNucleotideSequence::ComplementBuffer(uint8_t* buffer, int32_t length) const {
  const uint8_t* table = fNucleicType != 0 ? gRNAComplementTable : gDNAComplementTable;
  Require(table != nullptr);
  for (int32_t i = length - 1; i >= 0; --i) buffer[i] = table[buffer[i]];
}

// One such lock at a time: a second would overwrite the pointer and length the unlock needs. The
// type must not change meanwhile either, since the unlock restores the bytes by complementing them
// again, which needs the same table, and one that is its own inverse.
uint8_t* TNucleotideSequence::LockComplemented(int32_t start, int32_t end) {
  uint8_t* p = LockRange(start, end, true);
  ComplementBuffer(p, end - start);
  fComplemented = p;
  fComplementedLength = end - start;
  return p;
}

void TNucleotideSequence::UnlockComplemented() {
  // The window does not move while locked: put the bytes back as stored.
  if (fComplemented != nullptr) ComplementBuffer(fComplemented, fComplementedLength);
  fComplemented = nullptr;
  fComplementedLength = 0;
  UnlockRange(false);
}

uint8_t* TNucleotideSequence::LockResidues(int32_t start, int32_t end, int16_t flags) {
  const bool showT = (flags & kLockRNAAsT) != 0 && fNucleicType == kNucleicRNA;
  // Changed bytes are written back before the window is altered, and the altered window is
  // dropped when unlocked, so a T stored in an RNA sequence can never be turned into U.
  if (showT) FlushCache();
  uint8_t* p = TSequence::LockResidues(start, end, flags);
  if (showT) {
    const ResidueRange locked = GetLockedRange();
    ConvertTU(p, locked.end - locked.start, false);
    SetLockAltered();
  }
  return p;
}

TPeptideSequence::TPeptideSequence(const Str255& name) : TSequence(name) {
  fResidueTable = gPeptideResidueTable;
}

TSequence* TPeptideSequence::NewOfSameKind() const { return new TPeptideSequence(*this, 0); }

void TPeptideSequence::GetTypeName(Str255& name) const { name = "Peptide Sequence"; }

void TPeptideSequence::TakeTextStops(uint8_t* bytes, size_t count) const { TextToStops(bytes, count); }

int32_t TPeptideSequence::CountAmbiguous(const uint8_t* buffer, int32_t length) const {
  // Eight residues at a time: with bit 0x20 set in every byte, X and x are the bytes equal to 'x'.
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  int32_t n = 0;
  int32_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t word;
    std::memcpy(&word, buffer + i, 8);
    // 'X' is 0x58; with 0x20 set it becomes 0x78, the code of 'x', and the exclusive or leaves 0.
    // ZeroBytes must give exactly one set bit per match for popcount to count residues.
    if (const uint64_t x = ZeroBytes((word | 0x20 * kOnes) ^ ('x' * kOnes)); x != 0) n += std::popcount(x);
  }
  // The residues left over from the words: of 20, two words take 16 and this loop 4.
  for (; i < length; ++i) n += IsAmbiguous(buffer[i]) ? 1 : 0;
  return n;
}

void TPeptideSequence::FillRandomResidues(uint8_t* buffer, int32_t length) {
  Require(gRandomAminoAcidLetters != nullptr);
  RandomGenerator& g = ResidueRandomGenerator();
  for (int32_t i = 0; i < length; ++i) buffer[i] = gRandomAminoAcidLetters[RandomInteger(g, 20)];
}

// The object is made with new and passes to the caller, who must free it.
TSequence* NewSequenceOfKind(int16_t kind, const Str255& name) {
  if (kind == kSequenceKindNucleotide) return new TNucleotideSequence(name);
  if (kind == kSequenceKindPeptide) return new TPeptideSequence(name);
  RequireThrow();
}

void RegisterSequenceClasses() {
  RegisterClass<TNucleotideSequence>("TNucleotideSequence");
  RegisterClass<TPeptideSequence>("TPeptideSequence");
  if (!AlphabetTablesLoaded()) LoadAlphabetTables();
}
