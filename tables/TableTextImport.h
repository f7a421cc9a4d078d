// Plain-text score and codon tables: the importers that fill a new table of a kind from a text
// file, and the conversion of the text files of the user-tables folder into table files.
//
// Every text starts with a comment: the lines before the first line that begins with the end
// marker ("AmAcid" for codon frequencies, "ENDCOMMENT" for the others). Then:
// - codon frequencies: lines of three fields separated by blanks, amino acid (three letters, or
//   END for a stop codon), codon, number;
// - similarity tables: header line 1 and header line 2 (each up to its first blank), then one
//   line per row, the cells separated by TAB;
// - scoring tables: header lines 1 and 2, then one value per line (up to its first blank).
// Lines end at CR, LF or CR LF.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Types.h"

class CStream_AC;
class TCodonFrequencyTable;
class TOnlyNumTableData;

constexpr size_t kMaxImportComment = 32000;

// Reads one line (without its end) of at most 255 kept bytes; the rest of a longer line is read
// and dropped. Answers false at the end of the stream when nothing was read.
bool ReadCRLine(CStream_AC& stream, std::string& line);
// Reads the comment up to and including the marker line; answers whether the marker was found.
// Empty lines are skipped; kept lines are joined with CR; at most 32000 bytes are kept.
bool ReadImportComment(CStream_AC& stream, const char* marker, std::string& comment);

// Each importer fills a table that holds its kind's defaults; the comment becomes its comment.
void ImportCodonFrequencyText(CStream_AC& stream, TCodonFrequencyTable& table);
void ImportSimilarityText(CStream_AC& stream, TOnlyNumTableData& table);
void ImportScoringText(CStream_AC& stream, TOnlyNumTableData& table);
// A genetic code: after the comment ("ENDCOMMENT") header lines 1 and 2 (whole lines), then one
// line per codon: codon, TAB, amino acid (three letters, END for a stop codon), and TAB "start"
// when the codon may start translation. Codons not listed keep the standard code.
class TCodonMap;
void ImportCodonMapText(CStream_AC& stream, TCodonMap& table);

// Converts every 'TEXT' file of the user-tables folder into a table file of the target type
// ('Tab5', 'Tab6' or 'Tab9') in the shipped-tables folder, named after the text file with the
// extension of the type. A shipped table of that name is replaced only when mayReplace (given
// the table file's and the text file's names) says so. Errors are thrown; tables converted
// before a failing file remain.
using ReplaceShippedTableQuestion = std::function<bool(const Str255& tableName, const Str255& textName)>;
void ConvertTextTables(OSType targetType, const ReplaceShippedTableQuestion& mayReplace);
