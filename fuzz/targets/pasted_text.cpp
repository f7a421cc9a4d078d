// Text pasted or dropped from other programs as residues: split into its records (a FASTA text's
// header and comment lines apart), made into new sequences of both kinds as a paste into an
// editor's rows makes them, and taken as one record for a paste into a sequence's residues. No
// header or comment line may reach the residues: every sequence holds only residues and gaps, one
// for each record, named by its header.
#include <string>

#include "fuzz/FuzzSequenceHost.h"
#include "fuzz/FuzzSupport.h"
#include "sequence/PastedSequenceText.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceClipboard.h"

using namespace quillon::fuzz;

namespace {

// The residues a record may give a sequence: its residue lines' residues and gaps, in order (a
// peptide's stops given as '*').
bool HoldsOnlyRecordResidues(TSequence& sequence, const PastedRecord& record) {
  std::string stored(size_t(sequence.GetLength(0)), '\0');
  if (!stored.empty()) sequence.GetResidues(stored.data(), int32_t(stored.size()), 0, 0);
  std::string residues = record.residues;
  sequence.TakeTextStops(reinterpret_cast<uint8_t*>(residues.data()), residues.size());
  size_t at = 0;
  for (char c : stored) {
    if (!sequence.IsValidResidue(uint8_t(c)) && !sequence.IsGap(uint8_t(c))) return false;
    at = residues.find(c, at);
    if (at == std::string::npos) return false;
    ++at;
  }
  return true;
}

void MakeSequences(const std::string& text, int16_t kind) {
  const PastedText pasted = ReadPastedText(text);
  for (const PastedRecord& record : pasted.records) {
    // A header or comment line never lands among the residues.
    if (pasted.fasta && record.residues.find_first_of("\r\n") != std::string::npos) __builtin_trap();
    // The comment begins with the header's line.
    const std::string first = record.comment.substr(0, record.comment.find('\r'));
    if (!record.header.empty() && first.substr(first.find('>') + 1) != record.header) __builtin_trap();
  }
  CFuzzSequenceHost host;
  TSequenceTree tree(kind, &host);
  if (tree.AddPastedText(text, true) != int32_t(pasted.records.size())) __builtin_trap();
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    const PastedRecord& record = pasted.records[size_t(i - 1)];
    TSequence& sequence = *tree.SequenceAt(i);
    if (!record.name.empty() && sequence.GetName() != record.name) __builtin_trap();
    if (!HoldsOnlyRecordResidues(sequence, record)) __builtin_trap();
  }
}

void TakeForOneSequence(const std::string& text) {
  std::string taken = text;
  const PastedText pasted = ReadPastedText(text);
  const auto header = TakeOneFASTARecord(taken);  // several records: refused with a cancel
  if (header.has_value() != pasted.fasta) __builtin_trap();
  if (!header && taken != text) __builtin_trap();
  if (header && !pasted.records.empty() && taken != pasted.records.front().residues) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int16_t kind : {kSequenceKindNucleotide, kSequenceKindPeptide}) RunReader([&] { MakeSequences(text, kind); });
  RunReader([&] { TakeForOneSequence(text); });
  return 0;
}
