// Changes of a sequence's residues in place that the editor's manipulation commands make:
// reverse-complementing a range, inserting unspecified or random residues, and the conversion of
// the ungapped ranges that sequence references describe into the raw (gapped) positions where the
// residues are stored.
//
// Reverse-complementing keeps every byte's case and every gap character (the complement tables
// map a gap to itself and keep the case), so doing it twice gives back exactly the residues one
// started from: the command's undo is the command again. It works in pieces of 1024 residues from
// both ends of the range, so a chromosome needs no more memory than two pieces.
#pragma once

#include <cstdint>

class TSequence;

struct RawResidueRange {
  int32_t start = 0;
  int32_t end = 0;
};

// The raw range that holds the residues [start, end) counted without gaps (the sequence's own
// positions; without a position table the two are the same). The start of the first residue is
// raw 0, and an end at the residue count is the stored length, so gaps before the first and after
// the last residue of a whole sequence are part of it. Values outside the sequence are clamped.
RawResidueRange UngappedRangeToRaw(const TSequence& sequence, int32_t start, int32_t end);

// The complement table of the sequence's alphabet: RNA's for RNA, else DNA's (peptides have
// none: null).
const uint8_t* ComplementTableOf(const TSequence& sequence);

// Reverse-complements the stored residues [start, end) in place. The sequence must keep its
// residues in a stream (not in the editor's text pane) and be a nucleotide sequence.
void ReverseComplementResidues(TSequence& sequence, int32_t start, int32_t end);

// Inserts count copies of the sequence's unspecified residue ('n', 'x') at the raw position.
void InsertUnknownResidues(TSequence& sequence, int32_t position, int32_t count);
