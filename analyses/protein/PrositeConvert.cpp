#include "analyses/protein/PrositeConvert.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FileLock.h"
#include "platform/files/Files.h"
#include "platform/files/SafeWrite.h"
#include "platform/framework/FileDialogs.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/PatternMatcher.h"

namespace fs = std::filesystem;

namespace {

// Texts of the installation (string list 21013).
constexpr ResID kInstallStrings = 21013;
enum : int16_t {
  kDialogTitleItem = 1,
  kDialogMessageItem = 2,
  kInstalledItem = 3,        // ^0 motifs, ^1 the title
  kWithDocumentationItem = 4,  // ^0 motifs documented of ^1
  kWithoutDocumentationItem = 5,
  kOtherEntriesItem = 6,     // ^0 entries
  kTooLongItem = 7,          // ^0 patterns
  kNoPatternsItem = 8,
  kOnlyDocumentationItem = 9,
  kFailedItem = 10,          // ^0 why
  kPromptItem = 11,
  kTooLargeItem = 12,
  kCutShortItem = 13,     // ^0 the entry
  kBadPatternItem = 14,   // ^0 the entry, ^1 where, ^2 why
  kDocCutShortItem = 15,  // ^0 the documentation entry
};
constexpr ResID kMessageAlert = 1002;
constexpr ResID kInstallPromptAlert = 21013;  // "Install Files…" is item 1
constexpr OSType kProgramCreator = 'Quil';

// The largest file taken for PROSITE (the real prosite.dat is some 30 MB): anything larger is not
// one, and is not read into memory.
constexpr std::uintmax_t kLargestPrositeFile = 512u << 20;
constexpr int32_t kFirstAccessionAbove = 32767;
constexpr char kDefaultTitle[] = "PROSITE";

std::string Text(int16_t item, const std::string& p0 = {}, const std::string& p1 = {}, const std::string& p2 = {}) {
  const std::string params[4] = {p0, p1, p2, {}};
  return SubstituteParams(GetIndString(kInstallStrings, item), params);
}

// Bytes as Mac OS Roman: UTF-8 when they are valid UTF-8, else Latin-1.
std::string ToMacRoman(std::string_view s) {
  bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return uint8_t(c) < 0x80; });
  if (ascii) return std::string(s);
  if (IsValidUTF8(s)) return UTF8ToMacRoman(s);
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const int mac = UnicodeToMacRoman(char32_t(uint8_t(c)));
    out += mac >= 0 ? char(mac) : '?';
  }
  return out;
}

// The lines of a text, without their ends (LF, CR LF or CR).
std::vector<std::string_view> Lines(const std::string& text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.data() + start, i - start);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.data() + start, text.size() - start);
  return lines;
}

std::string_view TrimmedRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string_view Trimmed(std::string_view s) {
  s = TrimmedRight(s);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// The line's code (its first two characters) and content (from column 6 on, as the manual
// lays lines out; a shorter line has none).
std::string_view LineCode(std::string_view line) { return line.substr(0, std::min<size_t>(2, line.size())); }
std::string_view LineContent(std::string_view line) { return line.size() > 5 ? Trimmed(line.substr(5)) : std::string_view(); }

// The number of an accession "PS00001" or "PDOC00001" after its prefix; -1 when it is not one.
int32_t AccessionNumber(std::string_view text, std::string_view prefix) {
  text = Trimmed(text);
  if (text.substr(0, prefix.size()) != prefix) return -1;
  int64_t n = 0;
  size_t digits = 0;
  for (size_t i = prefix.size(); i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 9; ++i, ++digits)
    n = n * 10 + (text[i] - '0');
  return digits == 0 ? -1 : int32_t(n);
}

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

struct DatEntry {
  std::string name;
  bool isPattern = false;
  int32_t accession = -1;
  std::string description;
  std::string pattern;
  int32_t documentation = -1;
  bool skipFlag = false;
};

// The release of the header's CC lines: "Release 2023_05 of 03-May-2023", "Release 14.0 of
// November 1997 [a remark]". It ends with its sentence (a full stop before a space or the line's
// end; the dot of a number such as 14.0 belongs to it), at the header box's '*' or where a remark
// in brackets begins.
std::string ReleaseTitle(std::string_view content) {
  const size_t at = content.find("Release ");
  if (at == std::string_view::npos) return std::string();
  std::string_view rest = content.substr(at);
  size_t end = 0;
  for (; end < rest.size(); ++end) {
    const char c = rest[end];
    if (c == '*' || c == '[') break;
    if (c == '.' && (end + 1 == rest.size() || rest[end + 1] == ' ' || rest[end + 1] == '\t')) break;
  }
  return std::string(Trimmed(rest.substr(0, end)));
}

// The entries of prosite.dat; answers false when the text ends inside an entry (after its ID line
// and before its "//"), whose lines read so far are then the last entry.
[[nodiscard]] bool ParseDat(const std::string& dat, std::vector<DatEntry>& entries, std::string& title) {
  DatEntry current;
  bool inEntry = false;
  for (std::string_view line : Lines(dat)) {
    const std::string_view code = LineCode(line);
    const std::string_view content = LineContent(line);
    if (code == "//") {
      if (inEntry) entries.push_back(std::move(current));
      current = DatEntry();
      inEntry = false;
    } else if (code == "ID") {
      inEntry = true;
      const size_t semicolon = content.find(';');
      current.name = std::string(Trimmed(content.substr(0, semicolon)));
      current.isPattern = semicolon != std::string_view::npos && content.substr(semicolon).find("PATTERN") != std::string_view::npos;
    } else if (!inEntry) {
      if (code == "CC" && title.empty()) title = ReleaseTitle(content);
    } else if (code == "AC") {
      current.accession = AccessionNumber(content, "PS");
    } else if (code == "DE") {
      if (!current.description.empty()) current.description += ' ';
      current.description += std::string(content);
    } else if (code == "PA") {
      for (char c : content)
        if (c != ' ' && c != '\t') current.pattern += c;
    } else if (code == "DO") {
      current.documentation = AccessionNumber(content, "PDOC");
    } else if (code == "CC") {
      std::string upper(content);
      for (char& c : upper) c = char(std::toupper(uint8_t(c)));
      if (upper.find("/SKIP-FLAG=TRUE") != std::string::npos) current.skipFlag = true;
    }
  }
  if (!inEntry) return true;
  entries.push_back(std::move(current));
  return false;
}

// An entry as the user finds it in prosite.dat: its name and accession number.
std::string EntryLabel(const DatEntry& entry, size_t index) {
  std::string label = entry.name.empty() ? "number " + std::to_string(index + 1) : ToMacRoman(entry.name);
  if (entry.accession >= 0) {
    char accession[32];
    std::snprintf(accession, sizeof accession, " (PS%05d)", entry.accession);
    label += accession;
  }
  return label;
}

// The documentation texts by PDOC number, in file order. Answers false when the text ends inside
// an entry (after its {PDOC} line and before its {END}); entry is then that entry's number.
[[nodiscard]] bool ParseDoc(const std::string& doc, std::vector<std::string>& texts,
                            std::map<int32_t, int32_t>& indexOf, int32_t& entry) {
  int32_t number = -1;
  bool inEntry = false;
  bool inText = false;
  std::string text;
  for (std::string_view line : Lines(doc)) {
    const std::string_view trimmed = TrimmedRight(line);
    if (!inText && trimmed.substr(0, 5) == "{PDOC") {
      number = AccessionNumber(trimmed.substr(1), "PDOC");
      inEntry = true;
    } else if (!inText && trimmed == "{BEGIN}") {
      inText = true;
      text.clear();
    } else if (inText && trimmed == "{END}") {
      inText = false;
      inEntry = false;
      if (number >= 0 && indexOf.count(number) == 0) {
        while (!text.empty() && text.back() == '\r') text.pop_back();
        texts.push_back(ToMacRoman(text));
        indexOf[number] = int32_t(texts.size());
      }
      number = -1;
    } else if (inText) {
      text.append(trimmed);
      text += '\r';
    }
  }
  entry = number;
  return !inEntry && !inText;
}

std::string ClosingText(const DatEntry& entry) {
  char accession[32];
  std::snprintf(accession, sizeof accession, "PS%05d", entry.accession);
  std::string text = std::string("PROSITE ") + accession;
  if (entry.documentation >= 0) {
    char pdoc[32];
    std::snprintf(pdoc, sizeof pdoc, "PDOC%05d", entry.documentation);
    text += std::string(", documentation ") + pdoc;
  }
  text += '.';
  if (entry.skipFlag)
    text += " This pattern occurs in most proteins (PROSITE's skip flag): a hit means little on its own.";
  return Cut(text, size_t(kMotifTextLimit));
}

std::string ReadWholeFile(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) ThrowCException(fnfErr, 0, path.string());
  if (size > kLargestPrositeFile) ThrowCException(badFileFormat, 0, Text(kTooLargeItem, path.filename().string()));
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowCException(permErr, 0, path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) ThrowCException(ioErr, 0, path.string());
  return bytes.str();
}

}  // namespace

bool LooksLikePrositeData(const std::string& bytes) {
  for (std::string_view line : Lines(bytes))
    if (LineCode(line) == "ID" && line.find("PATTERN") != std::string_view::npos) return true;
  return false;
}

bool LooksLikePrositeDocumentation(const std::string& bytes) { return bytes.find("{PDOC") != std::string::npos; }

PrositeConversion ConvertProsite(const std::string& dat, const std::string& doc) {
  PrositeConversion out;
  std::vector<DatEntry> entries;
  std::string release;
  // A file cut short (a download that broke off) is refused whole: its last entry would be
  // installed without the lines that were lost, and the motifs installed before would go.
  if (!ParseDat(dat, entries, release))
    ThrowCException(badFileFormat, 0, Text(kCutShortItem, EntryLabel(entries.back(), entries.size() - 1)));
  // So is a prosite.doc cut short: every motif documented after the cut would lose its text.
  std::map<int32_t, int32_t> textIndex;
  int32_t lastDocEntry = -1;
  if (!ParseDoc(doc, out.texts, textIndex, lastDocEntry)) {
    char label[32] = "";
    if (lastDocEntry >= 0) std::snprintf(label, sizeof label, "PDOC%05d", lastDocEntry);
    ThrowCException(badFileFormat, 0, Text(kDocCutShortItem, label));
  }

  std::vector<const DatEntry*> patterns;
  for (size_t e = 0; e < entries.size(); ++e) {
    const DatEntry& entry = entries[e];
    if (!entry.isPattern || entry.pattern.empty() || entry.name.empty()) {
      ++out.otherEntries;
    } else if (entry.pattern.size() > size_t(kMotifTextLimit)) {
      ++out.tooLong;
    } else {
      // A pattern the engine refuses would find nothing in every search, unseen: the file is
      // damaged, and refused whole.
      PatternErrorRecord error;
      if (!CheckPattern(entry.pattern, error, false))
        ThrowCException(badFileFormat, 0,
                        Text(kBadPatternItem, EntryLabel(entry, e), std::to_string(error.position),
                             GetIndString(kPatternErrorStrings, int16_t(error.code + 1))));
      patterns.push_back(&entry);
    }
  }
  if (patterns.empty()) ThrowCException(badFileFormat, 0, Text(kNoPatternsItem));

  // Motif numbers: the accession numbers; those that do not fit in 16 bits (or repeat one already
  // given) get free numbers above the highest one used.
  int32_t highest = 0;
  for (const DatEntry* entry : patterns)
    if (entry->accession > 0 && entry->accession <= kFirstAccessionAbove) highest = std::max(highest, entry->accession);
  std::map<int32_t, bool> used;
  out.data.title = Cut(ToMacRoman(release.empty() ? std::string(kDefaultTitle) : "PROSITE " + release),
                       size_t(kPrositeStampedTitleLimit));
  for (const DatEntry* entry : patterns) {
    int32_t number = entry->accession;
    if (number <= 0 || number > kFirstAccessionAbove || used.count(number) != 0) {
      do {
        number = ++highest;
      } while (used.count(number) != 0);
      if (number > kFirstAccessionAbove) ThrowCException(badFileFormat);  // more than 32767 motifs
    }
    used[number] = true;
    PrositeDataContent::Entry item;
    item.motifNumber = int16_t(number);
    item.record.name = Cut(ToMacRoman(entry->name), size_t(kMotifNameLimit));
    item.record.pattern = entry->pattern;
    item.record.description = Cut(ToMacRoman(entry->description), size_t(kMotifTextLimit));
    item.record.closing = ClosingText(*entry);
    auto text = textIndex.find(entry->documentation);
    item.record.commentIndex = text != textIndex.end() ? text->second : 0;
    if (item.record.commentIndex != 0) ++out.documented;
    out.data.entries.push_back(std::move(item));
    PrositeListItem row;
    row.motifNumber = int16_t(number);
    std::string display = ToMacRoman(entry->name);
    if (!entry->description.empty()) display += ": " + ToMacRoman(entry->description);
    row.displayName = Cut(display, size_t(kMotifDisplayNameLimit));
    out.data.list.push_back(std::move(row));
  }
  std::stable_sort(out.data.list.begin(), out.data.list.end(),
                   [](const PrositeListItem& a, const PrositeListItem& b) { return CompareText(a.displayName, b.displayName) < 0; });
  out.patterns = int32_t(patterns.size());
  return out;
}

namespace {

// A generation no installation before this one is likely to have had, never 0 (the files of no
// generation).
uint32_t NewGeneration() {
  std::random_device device;
  uint32_t generation = 0;
  while (generation == 0) generation = uint32_t(device()) ^ uint32_t(std::time(nullptr));
  return generation;
}

PrositeStepObserver gStepObserver;

void WillTakeStep() {
  if (gStepObserver) gStepObserver();
}

// The name of the old comments file kept aside while a process puts new motif files in place:
// ".PrositeComments.ls3-<process>.kept". Not a safe write's scratch name, which the clearing of
// leftovers at start-up would remove before the recovery could put it back.
constexpr char kKeptSuffix[] = ".kept";

std::string KeptCommentsName(long process) {
  return "." + std::string(kPrositeCommentsName) + "-" + std::to_string(process) + kKeptSuffix;
}

// The process a kept name names; -1 when the name is not one.
long ProcessOfKeptCommentsName(const std::string& name) {
  const std::string prefix = "." + std::string(kPrositeCommentsName) + "-";
  const size_t suffix = sizeof kKeptSuffix - 1;
  if (name.size() <= prefix.size() + suffix || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kKeptSuffix) != 0)
    return -1;
  const std::string digits = name.substr(prefix.size(), name.size() - suffix - prefix.size());
  if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return -1;
  const long process = std::stol(digits);
  return process > 0 ? process : -1;
}

// Puts the new motif files in place so that both change or neither does. Each is first written
// whole into its scratch file beside the old one (a full disk fails here, before anything
// changed). Then the comments file takes its place (or, without documentation, the old one goes),
// the old one kept under a name of its own, and the data file takes its place last: should that
// fail, the old comments file comes back. A process killed between the two leaves the old data
// file beside the new comments (or none) and the old comments kept: the next start puts them back
// (RecoverInterruptedPrositeInstall).
//
// Another installation into the folder (by another copy of the program, or another start) waits
// until this one is done: were their steps to interleave, one's data file could end up beside the
// other's comments.
void PlacePrositeFiles(const fs::path& folder, const std::string& data, const std::string* comments) {
  const CExclusiveLock installing(folder, CExclusiveLock::Target::kFolder);
  auto writeWhole = [](CSafeFileWrite& write, const std::string& bytes) {
    int64_t count = int64_t(bytes.size());
    FailFileError(write.File().WriteDataAt(0, bytes.data(), count), write.GetTarget());
  };
  WillTakeStep();
  CSafeFileWrite dataWrite(folder / kPrositeDataName, kPrositeDataType, kProgramCreator);
  writeWhole(dataWrite, data);
  std::unique_ptr<CSafeFileWrite> commentsWrite;
  if (comments != nullptr) {
    WillTakeStep();
    commentsWrite = std::make_unique<CSafeFileWrite>(folder / kPrositeCommentsName, kPrositeCommentsType, kProgramCreator);
    writeWhole(*commentsWrite, *comments);
  }
  // The file the new comments replace (a link's target, as the safe write replaces it), and the
  // old one kept beside it.
  const fs::path commentsPath = commentsWrite != nullptr ? commentsWrite->GetTarget() : folder / kPrositeCommentsName;
  const fs::path kept = commentsPath.parent_path() / KeptCommentsName(long(::getpid()));
  std::error_code ec;
  WillTakeStep();
  fs::remove(kept, ec);
  const bool hadComments = fs::exists(commentsPath, ec);
  if (hadComments) {
    WillTakeStep();
    // Kept by a second link while a new one takes its place, so that the folder never lacks it.
    if (comments != nullptr) {
      fs::create_hard_link(commentsPath, kept, ec);
      if (ec) fs::copy_file(commentsPath, kept, ec);
    } else {
      fs::rename(commentsPath, kept, ec);
    }
    if (ec) FailFileError(OSErrFromErrno(ec.value()), commentsPath);
  }
  ScopeGuard restore([&] {
    std::error_code ignored;
    if (hadComments)
      fs::rename(kept, commentsPath, ignored);
    else
      fs::remove(commentsPath, ignored);
  });
  WillTakeStep();
  if (commentsWrite != nullptr) commentsWrite->Commit();
  WillTakeStep();
  dataWrite.Commit();
  restore.Disarm();
  WillTakeStep();
  fs::remove(kept, ec);
}

// The generation of the motif file at path; false when it cannot be read.
bool GenerationOf(const fs::path& path, bool comments, uint32_t& generation) {
  std::ifstream in(path, std::ios::binary);
  std::string head(256, '\0');
  in.read(head.data(), std::streamsize(head.size()));
  head.resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
  try {
    CMemoryStream_AC stream(head);
    SkipVersionStamp(stream);
    if (comments) {
      PrositeCommentHeader header;
      header.ReadFrom(stream);
      generation = header.generation;
    } else {
      PrositeDataHeader header;
      header.ReadFrom(stream);
      generation = header.generation;
    }
    return true;
  } catch (const CException_AC&) {
    return false;
  }
}

}  // namespace

PrositeConversion InstallPrositeFiles(const fs::path& dat, const fs::path& doc) {
  const std::string datBytes = ReadWholeFile(dat);
  const std::string docBytes = doc.empty() ? std::string() : ReadWholeFile(doc);
  PrositeConversion conversion = ConvertProsite(datBytes, docBytes);
  Require(gDataFolderRegistry != nullptr);
  const fs::path folder = gDataFolderRegistry->LocateFolderPath(kEnzymeListsFolder);
  conversion.data.generation = NewGeneration();
  const std::string data = WritePrositeData(conversion.data);
  const std::string comments =
      conversion.texts.empty() ? std::string()
                               : WritePrositeComments(conversion.data.title, conversion.texts, conversion.data.generation);
  // Without documentation an old comments file goes: its texts belong to the motifs it came with.
  PlacePrositeFiles(folder, data, conversion.texts.empty() ? nullptr : &comments);
  return conversion;
}

void RecoverInterruptedPrositeInstall() {
  if (gDataFolderRegistry == nullptr) return;
  fs::path folder;
  try {
    folder = gDataFolderRegistry->LocateFolderPath(kEnzymeListsFolder);
  } catch (const CException_AC&) {
    return;
  }
  const fs::path comments = folder / kPrositeCommentsName;
  std::error_code ec;
  // A kept copy lies beside the comments file it was kept for: in the folder, or beside the
  // target of a link in the comments file's place.
  std::vector<std::pair<fs::path, fs::path>> places{{folder, comments}};
  if (fs::is_symlink(fs::symlink_status(comments, ec))) {
    const fs::path target = fs::weakly_canonical(comments, ec);
    if (!ec && target.parent_path() != folder) places.emplace_back(target.parent_path(), target);
  }
  struct Kept {
    fs::path path;
    fs::path keptFor;
  };
  std::vector<Kept> kept;
  for (const auto& [place, keptFor] : places) {
    for (fs::directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec)) {
      const long process = ProcessOfKeptCommentsName(it->path().filename().string());
      if (process < 0 || process == long(::getpid()) || ProcessIsRunning(process)) continue;
      const fs::file_type type = fs::symlink_status(it->path(), ec).type();
      if (type == fs::file_type::regular || type == fs::file_type::symlink) kept.push_back({it->path(), keptFor});
    }
    ec.clear();
  }
  if (kept.empty()) return;
  // Not while an installation puts its files in place.
  std::optional<CExclusiveLock> installing;
  try {
    installing.emplace(folder, CExclusiveLock::Target::kFolder);
  } catch (const CException_AC&) {
    return;
  }
  uint32_t dataGeneration = 0;
  const fs::path data = folder / kPrositeDataName;
  const bool hasData = fs::exists(data, ec);
  // A data file that cannot be read now says nothing of which comments belong to it: the kept
  // copies wait for a later start.
  if (hasData && !GenerationOf(data, false, dataGeneration)) return;
  uint32_t commentsGeneration = 0;
  bool paired = fs::exists(comments, ec) && GenerationOf(comments, true, commentsGeneration) &&
                commentsGeneration == dataGeneration;
  for (const Kept& copy : kept) {
    uint32_t generation = 0;
    if (hasData && !paired && GenerationOf(copy.path, true, generation) && generation == dataGeneration) {
      fs::rename(copy.path, copy.keptFor, ec);
      if (!ec) {
        SyncFolder(copy.keptFor.parent_path());
        paired = true;
        continue;
      }
    }
    fs::remove(copy.path, ec);
  }
}

void SetPrositeStepObserver(PrositeStepObserver observer) { gStepObserver = std::move(observer); }

namespace {

void ReportInstalled(const PrositeConversion& conversion) {
  const std::string params[4] = {std::to_string(conversion.patterns), conversion.data.title, {}, {}};
  std::string message = SubstituteParams(GetIndString(kInstallStrings, kInstalledItem), params);
  message += conversion.texts.empty() ? Text(kWithoutDocumentationItem)
                                      : Text(kWithDocumentationItem, std::to_string(conversion.documented),
                                             std::to_string(conversion.patterns));
  if (conversion.otherEntries > 0) message += Text(kOtherEntriesItem, std::to_string(conversion.otherEntries));
  if (conversion.tooLong > 0) message += Text(kTooLongItem, std::to_string(conversion.tooLong));
  ParamText(message);
  NoteAlert(kMessageAlert);  // good news: not in the stop alert's dress
}

void ReportFailure(const std::string& why) {
  ParamText(Text(kFailedItem, why));
  Alert(kMessageAlert);
}

}  // namespace

bool RunInstallPrositeCommand() {
  CFileDialogOptions options;
  options.flags = kNavAllowMultipleFiles | kNavAllFilesInPopup;
  options.windowTitle = GetIndString(kInstallStrings, kDialogTitleItem);
  options.message = GetIndString(kInstallStrings, kDialogMessageItem);
  std::vector<fs::path> files;
  if (!ChooseFilesToOpen(options, files)) return false;
  try {
    // Which file is which is told by their contents, whatever their names.
    fs::path dat, doc;
    for (const fs::path& file : files) {
      std::ifstream in(file, std::ios::binary);
      std::string head(64 * 1024, '\0');
      in.read(head.data(), std::streamsize(head.size()));
      head.resize(size_t(in.gcount()));
      if (LooksLikePrositeDocumentation(head) && doc.empty())
        doc = file;
      else if (dat.empty())
        dat = file;
    }
    if (dat.empty()) {
      ReportFailure(Text(kOnlyDocumentationItem));
      return false;
    }
    ReportInstalled(InstallPrositeFiles(dat, doc));
    return true;
  } catch (const CException_AC& e) {
    if (e.IsSilent()) return false;
    ReportFailure(!e.GetDetail().empty() && e.GetError() == badFileFormat ? e.GetDetail()
                  : DescribeError(e.GetError()) + (e.GetDetail().empty() ? "" : " (" + e.GetDetail() + ")"));
    return false;
  }
}

bool OfferPrositeInstall() {
  ParamText(GetIndString(kInstallStrings, kPromptItem));
  if (Alert(kInstallPromptAlert) != 1) return false;
  return RunInstallPrositeCommand();
}
