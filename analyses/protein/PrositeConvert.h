// Turning the user's own copy of PROSITE into the program's motif files (analyses/protein/
// PrositeFiles.h). PROSITE may not be redistributed in a changed form, so the program ships no
// motif files: the user downloads prosite.dat (the patterns) and prosite.doc (their
// documentation) from the PROSITE site and installs them with the motif search's "Install
// PROSITE Files…" button (or its first-use prompt).
//
// What is taken from prosite.dat (the PROSITE user manual's line types): every entry whose ID
// line says PATTERN and that has a PA pattern; its ID name (cut to 27 characters), its AC
// accession number (PSnnnnn, the motif number; numbers above 32767 get free numbers above the
// highest one used), its DE description (cut to 254), its PA lines joined (the pattern as the
// engine reads it, ending with '.'), its DO documentation reference and whether CC says
// /SKIP-FLAG=TRUE. Profiles (MATRIX) and rules have no pattern the engine can search: they are
// counted and left out, as are patterns longer than the format's 254 characters. The release
// line of the header ("Release 2023_05 of 03-May-2023") makes the title.
//
// What is taken from prosite.doc: each {PDOCnnnnn} entry's text between {BEGIN} and {END}, with CR
// line ends. Texts are converted to Mac OS Roman (UTF-8 when the bytes are UTF-8, else Latin-1).
//
// The chooser lists the motifs as "NAME: description" (cut to 62 characters), in name order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analyses/protein/PrositeFiles.h"

struct PrositeConversion {
  PrositeDataContent data;
  std::vector<std::string> texts;  // the comments file's texts
  int32_t patterns = 0;            // motifs converted
  int32_t documented = 0;          // of them, those with a text in the documentation
  int32_t otherEntries = 0;        // profiles and rules left out
  int32_t tooLong = 0;             // patterns longer than the format holds, left out
};

// Converts the two files' bytes (doc may be empty: the documentation is then made from each
// record). Text that holds no PROSITE pattern entry fails with badFileFormat; so does prosite.dat
// that ends inside an entry (cut short) or holds a pattern the engine refuses, with a message that
// names the entry as the detail.
PrositeConversion ConvertProsite(const std::string& dat, const std::string& doc);
// Whether the bytes look like prosite.dat (ID lines and "//") or prosite.doc ({PDOC lines).
bool LooksLikePrositeData(const std::string& bytes);
bool LooksLikePrositeDocumentation(const std::string& bytes);

// Converts the files and writes both motif files into the enzyme-list data folder, each safely
// (the old ones stay until the new ones are complete); a conversion that fails writes nothing, so
// the motifs installed before stay. Without documentation an old comments file
// is removed (its texts belong to the motifs it was made with). Throws on failure.
// The comments file takes its place first, the old one kept aside under a name of its own
// (".PrositeComments.ls3-<process>.kept"), then the data file, then the kept copy goes. Two
// installations at once (two copies of the program, or threads) go one after the other, each
// holding the lock of the data folder (platform/files/FileLock.h) through its steps, so that the
// two files in place always come from one installation.
PrositeConversion InstallPrositeFiles(const std::filesystem::path& dat, const std::filesystem::path& doc);

// Run when the program starts, after its data folders are set up: an installation killed between
// putting its comments file in place and its data file left the old data file beside new comments
// (or none) and the old comments kept aside; they are put back, so that the old motifs keep their
// own documentation until the user installs again. Kept copies of an installation killed before
// or after that stretch are removed. Only copies of processes that have ended are touched, under
// the installations' lock; while the data file cannot be read they all stay.
void RecoverInterruptedPrositeInstall();

// For the tests: called before each step that changes the data folder while motif files are put
// in place (the flushes of each safe write are told by platform/files/SafeWrite.h's
// SetSyncObserver); none by default.
using PrositeStepObserver = std::function<void()>;
void SetPrositeStepObserver(PrositeStepObserver observer);

// The command: explains where PROSITE comes from, asks for prosite.dat and prosite.doc (both may
// be chosen at once in the file dialog), installs them and says what was installed. Answers
// whether motif files were installed; failures are reported and answer false.
bool RunInstallPrositeCommand();
// The first-use prompt of the motif search (no motif files installed): the explanation with a
// button that runs the command. Answers whether motif files were installed.
bool OfferPrositeInstall();
