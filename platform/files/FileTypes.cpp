/*
 * Translates between file type codes and file name extensions through one table, and guesses a
 * type for files on disk. The name is tried first, against the table and then a list of common
 * text extensions; only when it tells nothing are the file's first bytes examined. A type of 0
 * means that no guess was possible.
 */
#include "platform/files/FileTypes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "platform/files/Files.h"

namespace {

// Order matters where a type has two rows, since searches stop at the first match: 'TEXT' gives
// ".txt", while "gbk" still leads back to 'TEXT'.
const std::vector<FileTypeRow> kRows = {
    {'TEXT', "txt", "Text (*.txt)"},
    {'PICT', "PCT", "PICT (*.pct)"},
    {'Ntbk', "nbk", "Notebook (*.nbk)"},
    {'SeqD', "nuc", "DNA Sequence (*.nuc)"},
    {'SeqP', "pep", "Peptide Sequence (*.pep)"},
    {'srcD', "srD", "DNA Search (*.srD)"},
    {'srcP', "srP", "Peptide Search (*.srP)"},
    {'TmpD', "tnD", "DNA Token (*.tnD)"},
    {'TmpP', "tnP", "Peptide Token (*.tnP)"},
    {'Lis0', "ls0", "DNA Enzyme List (*.ls0)"},
    {'Lis1', "ls1", "Peptide Enzyme List (*.ls1)"},
    {'Lis2', "ls2", "Prosite List (*.ls2)"},
    {'Lis3', "ls3", "Prosite Documentation (*.ls3)"},
    {'Tab4', "tb4", "Codon Map Table (*.tb4)"},
    {'Tab5', "tb5", "Codon Frequency Table (*.tb5)"},
    {'Tab6', "tb6", "Peptide Sim Table (*.tb6)"},
    {'Tab7', "tb7", "DNA Sim Table (*.tb7)"},
    {'Tab8', "tb8", "Unknown Table (*.tb8)"},
    {'Tab9', "tb9", "Peptide Scoring Table (*.tb9)"},
    {'FRWB', "frb", "Ferrow (*.frb)"},
    {'WLMc', "wlc", "WLM Construct (*.wlc)"},
    {'WLMs', "wls", "WLM Sequence (*.wls)"},
    {'TEXT', "gbk", "GenBank (*.gbk)"},
    {'pref', "prf", "Preferences (*.prf)"},
};

// Extensions of text files that other programs write: sequence formats, alignments, web pages,
// tables as text.
const char* const kTextExtensions[] = {
    "text", "fa",   "fas",  "fasta", "fna", "ffn", "faa",  "frn", "seq", "gb",  "genbank",
    "embl", "sp",   "swiss", "pir",  "nbrf", "gcg", "msf", "aln", "ig",  "phy", "phylip",
    "nex",  "nexus", "asn", "html",  "htm",  "csv", "tsv", "md",  "log", "xml", "plist",
};

// Empty for names without a usable extension: no dot, only a leading one (".nbk"), or nothing
// after the last ("notes.").
std::string LowerExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool IsOwnType(OSType t) {
  for (const FileTypeRow& row : kRows)
    if (row.type == t) return t != 'TEXT' && t != 'PICT' && t != 'FRWB' && t != 'WLMc' && t != 'WLMs';
  return t == 'TEMP' || t == 'Usrc' || t == 'Bsrc';
}

}  // namespace

const std::vector<FileTypeRow>& GetFileTypeTable() { return kRows; }

std::string ExtensionOfFileType(OSType type) {
  for (const FileTypeRow& row : kRows)
    if (row.type == type) return std::string(".") + row.extension;
  return {};
}

OSType FileTypeForName(const std::string& nativeName) {
  std::string ext = LowerExtension(nativeName);
  if (ext.empty()) return 0;
  for (const FileTypeRow& row : kRows) {
    // Some rows hold capitals ("PCT", "srD"), so the row's side is lowered too; otherwise they
    // would never match.
    std::string rowExt = row.extension;
    for (char& c : rowExt) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (rowExt == ext) return row.type;
  }
  for (const char* t : kTextExtensions)
    if (ext == t) return 'TEXT';
  return 0;
}

// The extension is passed without its dot: "seq.gb" with "nuc" becomes "seq.nuc". Removing an
// extension leaves at least one character, so the fallback serves only an empty name.
std::string NameWithExtension(const std::string& name, const std::string& extension, const std::string& fallback) {
  std::string base = name;
  // Only an extension the program knows goes: "E. coli K-12" keeps its dots.
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0 && FileTypeForName(base) != 0) base.erase(dot);
  return (base.empty() ? fallback : base) + "." + extension;
}

// A known extension settles the type without opening the file, so it works for a missing or empty
// one too. O_NONBLOCK below keeps the open from waiting on a pipe that has no writer.
OSType GuessFileType(const std::filesystem::path& path) {
  OSType t = FileTypeForName(path.filename().string());
  if (t != 0) return t;
  // Text when the first bytes hold no zero byte and few control characters.
  // Only an ordinary file's bytes are looked at: a pipe's would be taken from its writer, a
  // device's from the device.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  // Asking the descriptor rather than the path makes sure that the file checked is the one read.
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return 0;
  }
  unsigned char buffer[512];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (n <= 0) return 0;
  int control = 0;
  for (ssize_t i = 0; i < n; ++i) {
    unsigned char c = buffer[i];
    if (c == 0) return 0;
    // Bytes from 128 up are not counted, so accented letters do not speak against text.
    if (c < 32 && c != '\n' && c != '\r' && c != '\t' && c != '\f') ++control;
  }
  // At most one byte in twenty may be a control character: a full 512 bytes allow 25 (500 <= 512)
  // but not 26 (520), and fewer than 20 bytes allow none.
  return control * 20 <= n ? OSType('TEXT') : 0;
}

OSType GuessCreator(OSType fileType) { return IsOwnType(fileType) ? OSType('Quil') : kUnknownType; }
