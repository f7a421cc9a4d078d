/*
 * Fills score and codon tables from plain text and turns a folder of such texts into table files.
 * Each importer first has the comment reader consume the stream up to its marker line and then
 * reads values from where that stopped, so the stream's position is the state they share. The
 * codon importers pass over lines they cannot place, and cells that no line reaches stay as the
 * table had them. The conversion picks the importer by file type and saves a table only once its
 * text has been imported.
 */
#include "tables/TableTextImport.h"

#include <cstring>
#include <memory>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Arrays.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/FileStream.h"
#include "tables/CodonTable.h"
#include "tables/FiledTable.h"
#include "tables/SavedTables.h"
#include "tables/TableFile.h"

namespace {

// One byte, or -1 at the end of the stream.
int NextByte(CStream_AC& stream) {
  // Unsigned, so that a byte of 0xFF comes back as 255 and is not taken for the -1 that marks the
  // end.
  uint8_t c;
  return stream.ReadSomeBytes(&c, 1) == 1 ? c : -1;
}

// The text of a line up to its first blank.
std::string FirstWord(const std::string& line) { return line.substr(0, line.find(' ')); }

// Splits a line into fields separated by runs of blanks.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    // Trailing blanks leave start equal to i, so they add no empty field: "Phe  TTT 12.5 " gives
    // three fields. A TAB does not separate fields here.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Reads the comment into the table and, when its marker was found, the two header lines (each
// up to its first blank unless whole lines are asked for). Answers whether values follow.
bool ReadCommentAndHeaderLines(CStream_AC& stream, TFiledTable& table, bool wholeLines) {
  std::string comment;
  bool found = ReadImportComment(stream, "ENDCOMMENT", comment);
  // Without a marker the comment has taken in the whole text, up to its limit. It is kept all the
  // same, and the false answer makes the importers leave the values alone.
  table.SetCommentText(comment);
  if (!found) return false;
  std::string line;
  if (ReadCRLine(stream, line)) table.SetHeaderLine1(wholeLines ? line : FirstWord(line));
  if (ReadCRLine(stream, line)) table.SetHeaderLine2(wholeLines ? line : FirstWord(line));
  return true;
}

}  // namespace

bool ReadCRLine(CStream_AC& stream, std::string& line) {
  line.clear();
  int c = NextByte(stream);
  // An empty line still answers true; only a stream with no byte left answers false, which is what
  // ends the callers' loops.
  if (c < 0) return false;
  while (c >= 0 && c != '\r' && c != '\n') {
    if (line.size() < 255) line.push_back(char(c));
    c = NextByte(stream);
  }
  if (c == '\r') {
    // CR LF is one line end.
    int64_t mark = stream.GetPosition();
    // Any other byte after the CR belongs to the next line, so the stream goes back to the mark.
    if (NextByte(stream) != '\n') stream.SetPosition(mark);
  }
  return true;
}

bool ReadImportComment(CStream_AC& stream, const char* marker, std::string& comment) {
  comment.clear();
  const size_t markerLength = std::strlen(marker);
  std::string line;
  bool full = false;
  while (ReadCRLine(stream, line)) {
    if (line.compare(0, markerLength, marker) == 0) return true;
    if (line.empty()) continue;
    std::string piece = comment.empty() ? line : "\r" + line;
    if (comment.size() + piece.size() > kMaxImportComment) {
      if (!full) {
        // The comment holds at most 32000 bytes; the rest of it is dropped.
        comment.append(piece, 0, kMaxImportComment - comment.size());
        full = true;
      }
      // Reading goes on past the limit, so that the marker is still found and the stream is left
      // at the line after it.
      continue;
    }
    comment += piece;
  }
  return false;
}

void ImportCodonFrequencyText(CStream_AC& stream, TCodonFrequencyTable& table) {
  std::string comment;
  bool found = ReadImportComment(stream, "AmAcid", comment);
  table.SetCommentText(comment);
  std::string line;
  while (found && ReadCRLine(stream, line)) {
    if (line.empty() || line[0] == ' ') continue;
    std::vector<std::string> fields = Fields(line);
    if (fields.size() < 3 || fields[1].size() < 3) continue;
    int codon = CodonToIndex(fields[1].c_str());
    if (codon == kInvalidCodon) continue;
    const int32_t row = codon + 1;
    if (fields[0] == "END") table.SetCodonClass(row, kStopCodon);
    else table.SetCellText({row, 1}, fields[0]);
    table.SetCellText({row, 2}, fields[2]);
  }
  // Done after the loop, so ATG ends up a start codon whatever its own line said, and also when
  // the marker was not found.
  table.SetCodonClass(CodonToIndex("ATG") + 1, kStartCodon);
}

void ImportSimilarityText(CStream_AC& stream, TOnlyNumTableData& table) {
  if (!ReadCommentAndHeaderLines(stream, table, false)) return;
  std::string line;
  const TableCell size = table.GetSize();
  // The position of the line decides the row: an empty line leaves its row unchanged but uses it
  // up. Lines beyond the last row are not read.
  for (int32_t row = 1; row <= size.row && ReadCRLine(stream, line); ++row) {
    size_t at = 0;
    for (int32_t column = 1; column <= size.column && at < line.size(); ++column) {
      size_t tab = line.find('\t', at);
      std::string cell = line.substr(at, tab == std::string::npos ? std::string::npos : tab - at);
      if (cell.empty()) break;  // an empty cell ends the row
      table.SetCellText({row, column}, cell);
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
  }
}

void ImportScoringText(CStream_AC& stream, TOnlyNumTableData& table) {
  if (!ReadCommentAndHeaderLines(stream, table, false)) return;
  std::string line;
  const int32_t rows = table.GetSize().row;
  int32_t row = 1;
  while (ReadCRLine(stream, line)) {
    if (line.empty() || line[0] == ' ') continue;
    if (row <= rows) table.SetCellText({row, 1}, FirstWord(line));
    // Counts on past the last row, where values are dropped. Lines skipped above do not use up a
    // row, unlike in the similarity import.
    ++row;
  }
}

void ImportCodonMapText(CStream_AC& stream, TCodonMap& table) {
  if (!ReadCommentAndHeaderLines(stream, table, true)) return;
  std::string line;
  while (ReadCRLine(stream, line)) {
    std::vector<std::string> fields;
    // Also runs when at equals the line's length, so a trailing TAB gives an empty last field: ATG
    // and a TAB make two fields, the second one empty.
    for (size_t at = 0; at <= line.size();) {
      size_t tab = line.find('\t', at);
      fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    if (fields.size() < 2 || fields[0].size() != 3) continue;
    int codon = CodonToIndex(fields[0].c_str());
    if (codon == kInvalidCodon) continue;
    const int32_t row = codon + 1;
    if (fields[1] == "END") {
      table.SetCodonClass(row, kStopCodon);
      continue;
    }
    if (AminoAcidIndexOfCode(fields[1]) == kAminoAcidUnreadable) continue;
    // Takes away the class the codon had before, so that a listed codon is a start only when its
    // own line says so.
    table.SetCodonClass(row, kPlainCodon);
    table.SetCellText({row, 1}, fields[1]);
    if (fields.size() > 2 && fields[2] == "start") table.SetCodonClass(row, kStartCodon);
  }
}

void ConvertTextTables(OSType targetType, const ReplaceShippedTableQuestion& mayReplace) {
  Require(gDataFolderRegistry != nullptr);
  Require(targetType == 'Tab5' || targetType == 'Tab6' || targetType == 'Tab9');
  TemplateAutoList_AC<TFile> files;
  gDataFolderRegistry->ListFiles('UTab', 'TEXT', files);
  for (ArrayIndex_AC i = 1; i <= files.GetCount(); ++i) {
    TFile& text = *files.At(i);
    const Str255 name = StripFileExtension(text.GetName());
    // The table file carries its kind's extension, so that it is known as a table by its name
    // too; a shipped table of that name is replaced only when the user says so.
    const Str255 target = name + GetExtensionForFileType(targetType);
    // Having no question function counts as a refusal. A refused text is passed over before it is
    // opened.
    if (gDataFolderRegistry->FileExists('Tabl', target) && !(mayReplace && mayReplace(target, text.GetName())))
      continue;
    text.SetPermissions(fsRdPerm);
    FailFileError(text.OpenFile(), text);
    std::unique_ptr<TFiledTable> table(NewTableForFileType(targetType));
    table->SetName(name);
    {
      FileStream stream(&text);
      if (targetType == 'Tab5')
        ImportCodonFrequencyText(stream, static_cast<TCodonFrequencyTable&>(*table));
      else if (targetType == 'Tab6')
        ImportSimilarityText(stream, static_cast<TOnlyNumTableData&>(*table));
      else
        ImportScoringText(stream, static_cast<TOnlyNumTableData&>(*table));
    }
    text.CloseFile();
    // Opened only after the import, so a text that throws while being read leaves a table already
    // stored under this name untouched.
    std::unique_ptr<TFile> file(gDataFolderRegistry->OpenFile('Tabl', target, targetType, true, false));
    if (!file) FailFileError(ioErr, text);
    table->SaveToFile(*file);
  }
}
