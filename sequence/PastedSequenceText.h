// Text that comes from outside as residues (pasted from the clipboard, dropped from another
// program) split into the sequences it holds, and one such sequence's residues put into a
// sequence.
//
// A text any of whose lines starts with '>' or ';' (blanks before it allowed) is FASTA: every '>'
// line begins a record and names it (its first word, up to a blank or a comma, at most 254
// characters), ';' lines are comments, and every other line holds residues of the record it
// follows. Header and comment lines never become residues: their letters that happen to be
// residue codes would otherwise land at the 5' end of the sequence. Residue lines before the
// first header form a record of their own without a name. Any other text is one record without a
// name: all of it residues. Lines end at CR, LF or CR LF.
//
// The record's residue text is kept as it came (line ends left out): turning it into residues is
// the caller's work (FillPastedSequence, or the text pane's own filter).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"

class CStream_AC;
class TSequence;

struct PastedRecord {
  Str255 name;          // empty when no header named it
  std::string header;   // the '>' line without its '>' (empty without one)
  std::string comment;  // the header and comment lines, each followed by a CR
  std::string residues; // the residue lines, joined without their line ends
};

struct PastedText {
  bool fasta = false;
  std::vector<PastedRecord> records;  // a FASTA text of headers only still has its records
};

PastedText ReadPastedText(std::string_view text);
// The rest of a stream that holds pasted text (a paste slot's stream), as one string.
std::string ReadPastedStream(CStream_AC& stream);

// Appends the record's residues to the sequence (named and commented from the record when it has
// a header): gap characters are kept only when asked; everything else that is not a residue of
// the sequence's alphabet is left out. Answers the number of characters left out, blanks and line ends aside (they only lay the
// text out), gaps left out on purpose aside.
int64_t FillPastedSequence(TSequence& sequence, const PastedRecord& record, bool keepGaps);
