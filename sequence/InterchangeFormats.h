// Writing sequences into plain-text files in the formats of other sequence programs: IG,
// GenBank, NBRF, EMBL, GCG, DNA Strider, Fitch, Pearson/FASTA, plain text and PIR. Each call
// writes one sequence; several sequences go into one file by one call each, in order.
//
// The description lines give the length in bases; a FASTA header gives a protein's in amino
// acids ("187 aa"), as the LOCUS and ID lines do.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Types.h"
#include "platform/files/Files.h"

class CStream_AC;

// Writer numbers of the formats.
enum : int16_t {
  kWriterIG = 1,
  kWriterGenBank = 2,
  kWriterNBRF = 3,
  kWriterEMBL = 4,
  kWriterGCG = 5,
  kWriterStrider = 6,
  kWriterFitch = 7,
  kWriterFASTA = 8,
  kWriterPlain = 13,
  kWriterPIR = 14,
};

// The writer number of a sequence-file format code (3 to 12), or 0 for a code no writer takes.
int16_t InterchangeWriterForFormat(int32_t formatCode);

// The CRC-32 (reflected polynomial 0xEDB88320) of the residues, lower-case letters taken as
// upper case.
uint32_t ResidueCRC32(const uint8_t* residues, int32_t count);
// The GCG checksum: the sum of (upper-cased code) × (index mod 57 + 1), modulo 10000.
int32_t GCGChecksum(const uint8_t* residues, int32_t count);

// What the residues look like, by their first 300 letters.
enum class ResidueKindGuess { kOther, kPeptide, kNucleic, kDNA, kRNA };
ResidueKindGuess GuessResidueKind(const uint8_t* residues, int32_t count);

// The identifier as the description lines show it: leading blanks dropped, at most 128
// characters, and cut before a description this writer added earlier; and its first word.
std::string InterchangeIdentifierText(const std::string& identifier);
std::string InterchangeWord(const std::string& identifierText);

// Where a writer takes the residues from: count bytes from start into out. The writers read
// through it in pieces (twice: once for the header's checksums, once for the lines), so a
// sequence of any length is written without a copy of it in memory.
using ResidueReader = std::function<void(int32_t start, int32_t count, uint8_t* out)>;

// What the GenBank LOCUS line and the EMBL ID line say of the molecule besides its name and
// length. A kind left to guess is taken from the residues (GuessResidueKind: peptide letters make a
// protein, more U than T an RNA, else DNA).
enum class MoleculeShape { kLinear, kCircular };
enum class MoleculeKind { kGuess, kDNA, kRNA, kProtein };
struct MoleculeFacts {
  MoleculeKind kind = MoleculeKind::kGuess;
  MoleculeShape shape = MoleculeShape::kLinear;
  std::string date;  // the LOCUS line's date, "DD-MON-YYYY"; empty: today
};

// The date as the LOCUS line gives it ("07-MAR-2024"), of the local day of the given time.
std::string LocusDate(int64_t unixSeconds);

// Writes the header lines and the residue lines of one sequence; answers the lines written.
// Lines end with a line feed. The file is text other programs read, in ASCII: the identifier's
// letters without their accents (any other character outside ASCII as '_'), and a stop of the
// residues as '*', with the checksums those of the residues written. The GenBank LOCUS line and the
// EMBL ID line are laid out as the two formats define them, so that other programs read the name,
// the length, the molecule and its topology back:
//   LOCUS       pBR322                  4361 bp    DNA     circular UNA 07-MAR-2024
//   ID   pBR322; SV 1; circular; unassigned DNA; STD; UNC; 4361 BP.
// (a protein: "aa" and no molecule on the LOCUS line, "protein" and "AA." on the ID line; a
// LOCUS name too long for its columns moves the rest of the line right, a blank after it; a ';'
// of a name becomes '_' on the ID line, where it separates the fields). EMBL residue lines end
// with the position of their last residue, right-aligned to column 80, the last line too:
//        gatcaatgag gatcaatgag gatcaatgag gatcaatgag gatcaatgag gatcaatgag        60
//        gatca                                                                    65
int32_t WriteInterchangeSequence(CStream_AC& stream, int32_t count, const ResidueReader& read,
                                 int16_t writerNumber, const std::string& identifier,
                                 const MoleculeFacts& molecule = {});
int32_t WriteInterchangeSequence(CStream_AC& stream, const uint8_t* residues, int32_t count,
                                 int16_t writerNumber, const std::string& identifier,
                                 const MoleculeFacts& molecule = {});

// Appends one sequence to a text file (made, type 'TEXT', when missing). A PIR file gets the
// line of three backslashes first when it is empty. Every failure (the folder, opening, writing)
// is thrown: nothing is reported as written that was not.
class CStream_AC;
// Appends to a text file through write (given the stream at the file's end and whether the file
// was empty). A file that is missing is made when createWhenMissing, else the open fails. When
// writing fails the file is cut back to its old length (a file made for the write is removed), so
// it never holds a broken record, and the error passes on.
void AppendToTextFile(const FSSpec& file, bool createWhenMissing,
                      const std::function<void(CStream_AC& stream, bool wasEmpty)>& write);

void AppendSequenceToTextFile(const FSSpec& file, int32_t formatCode, int32_t count,
                              const ResidueReader& read, const Str255& name,
                              const MoleculeFacts& molecule = {});
void AppendSequenceToTextFile(const FSSpec& file, int32_t formatCode, const uint8_t* residues,
                              int32_t count, const Str255& name);
