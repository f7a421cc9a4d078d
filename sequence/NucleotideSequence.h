// The two kinds of sequence: nucleotide (DNA or RNA, linear or circular; RNA stored with U and
// shown with T on request) and peptide (stop symbol 0xA5, placeholder x). Sequences made from
// stored data are made by kind number, never through a stream class identifier.
#pragma once

#include "sequence/Sequence.h"

enum : int16_t { kNucleicDNA = 0, kNucleicRNA = 1 };

class TNucleotideSequence : public TSequence {
 public:
  explicit TNucleotideSequence(const Str255& name = {});

  TSequenceInfo* MakeInfo(const Str255& name) override;
  void GetTypeName(Str255& name) const override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  uint8_t* LockResidues(int32_t start, int32_t end, int16_t flags) override;
  uint8_t GetStopSymbol() const override { return '0'; }
  uint8_t GetUnknownResidue() const override { return 'n'; }
  int16_t GetKind() const override { return kSequenceKindNucleotide; }
  bool IsCircular() const override { return fCircular; }
  bool IsRNA() const override { return fNucleicType == kNucleicRNA; }
  bool IsAmbiguous(uint8_t c) const override;
  // The same answer as IsAmbiguous residue by residue, read straight from the ambiguity table (a
  // genome's millions of residues are counted when an analysis first describes it).
  int32_t CountAmbiguous(const uint8_t* buffer, int32_t length) const override;
  void FillRandomResidues(uint8_t* buffer, int32_t length) override;

  int16_t GetNucleicType() const { return fNucleicType; }
  // Stores the type and converts the residues (RNA stores U, DNA T); marks the change.
  void SetNucleicType(int16_t type);
  void SetCircular(bool circular);
  // For the Info window, which sets the fields itself and then applies them.
  void SetNucleicTypeField(int16_t type) { fNucleicType = type; }
  void SetCircularField(bool circular) { fCircular = circular; }

  virtual void ConvertTU(uint8_t* buffer, int32_t length, bool toRNA) const;
  virtual void ApplyNucleicType();
  virtual void ComplementBuffer(uint8_t* buffer, int32_t length) const;
  // Locks a raw range with its residues complemented in the window; the unlock complements them
  // back and marks nothing changed.
  virtual uint8_t* LockComplemented(int32_t start, int32_t end);
  virtual void UnlockComplemented();

 protected:
  TNucleotideSequence(const TNucleotideSequence& source, int);
  TSequence* NewOfSameKind() const override;
  // The type and the form.
  int32_t GetKindState() const override;
  void RestoreKindState(int32_t state) override;

 private:
  void FollowTypeTable();
  int16_t fNucleicType = kNucleicDNA;
  bool fCircular = false;
  uint8_t* fComplemented = nullptr;
  int32_t fComplementedLength = 0;
};

class TPeptideSequence : public TSequence {
 public:
  explicit TPeptideSequence(const Str255& name = {});
  void GetTypeName(Str255& name) const override;
  uint8_t GetStopSymbol() const override { return 0xA5; }
  void TakeTextStops(uint8_t* bytes, size_t count) const override;
  uint8_t GetUnknownResidue() const override { return 'x'; }
  int16_t GetKind() const override { return kSequenceKindPeptide; }
  bool IsAmbiguous(uint8_t c) const override { return (c & ~0x20) == 'X'; }
  // IsAmbiguous over a whole buffer, in one loop the compiler can widen (a proteome's millions of
  // residues are counted when an analysis first describes it).
  int32_t CountAmbiguous(const uint8_t* buffer, int32_t length) const override;
  void FillRandomResidues(uint8_t* buffer, int32_t length) override;

 protected:
  TPeptideSequence(const TPeptideSequence& source, int) : TSequence(source, 0) {}
  TSequence* NewOfSameKind() const override;
};

// A new sequence of kind 1 (nucleotide) or 2 (peptide); any other kind is the logic error.
TSequence* NewSequenceOfKind(int16_t kind, const Str255& name = {});

// Registers the sequence classes by name and loads the alphabet tables from the current
// resource chain (the views resource file); called once at start-up.
void RegisterSequenceClasses();
