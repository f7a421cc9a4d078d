// Protease list files and the list of protease names. A protease list file (type 'Lis1', in the
// enzyme-list data folder 'Enzl') names proteases with the site pattern where each one cuts; the
// program ships one, "Proteases.ls1", written at build time from data/proteases (published
// specificities, each with its source). The cleavage analysis's name chooser offers the files of
// the folder and reads the chosen one's names into a TProteinEnzymeList; the analysis reads the
// chosen proteases' patterns from the same file when it runs.
//
// File layout (big-endian): version stamp (oldest readable 0, current 0x01509005); int32 n; then n
// entries {Pstring name, at most 31 characters; Pstring site pattern, at most 31 characters, in
// the pattern engine's syntax, an apostrophe marking where the protease cuts (no mark: at the
// start of the match); int32, unused}. Entries are sorted by name in the order of the system's
// string comparison; the readers keep the file's order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/NameChooser.h"

constexpr ClassID_AC kProteinEnzymeListClassID = 0x10009;
constexpr OSType kProteaseListType = 'Lis1';
inline constexpr char kShippedProteaseList[] = "Proteases.ls1";
// The list reader's limit of a name and of a site pattern: 32 characters or more are refused.
constexpr int kProteaseFieldLimit = 31;

// The names of proteases: a name list that reads protease list files (the names in file order,
// after those already in the list) and is stored under its own class id.
class TProteinEnzymeList : public TNameList {
 public:
  TProteinEnzymeList() = default;
  TProteinEnzymeList(const TProteinEnzymeList& other) = default;
  ClassID_AC GetStreamSignature() const override { return kProteinEnzymeListClassID; }
  // Reads a protease list file (stamp checked: a refused one is reported and fails silently). A
  // name or pattern of 32 characters or more fails with paramErr; the names read before stay.
  void ReadSetFile(CStream_AC& stream) override;
  void ReadListFile(CStream_AC& stream) { ReadSetFile(stream); }
  int16_t NothingChosenItem() const override { return kChooseProteaseItem; }
};

struct ProteaseEntry {
  Str255 name;
  Str255 sitePattern;
};

// The entries of a protease list file, in file order (for the analysis and the tests).
std::vector<ProteaseEntry> ReadProteaseEntries(CStream_AC& stream);
// A list file's bytes: the entries sorted by name; a name or pattern longer than 31 characters,
// or a pattern the engine refuses, is the logic error (the builder checks its sources first).
std::string WriteProteaseListFile(std::vector<ProteaseEntry> entries);
// Reads the readable source of a protease list (data/proteases): one protease a line, TAB
// separated: name, site pattern, source; '#' starts a comment line. Answers the entries; a line
// that cannot be used fails with badFileFormat and the line in the detail.
std::vector<ProteaseEntry> ParseProteaseSource(const std::string& text);

void RegisterProteaseListClasses();
