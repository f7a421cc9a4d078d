// Stored tables by name: opening a table file in the data folders, the names of the stored
// tables of a kind, the saved codon table the user last chose and the codon mapper loaded from
// it, and the file-name extensions of the program's file types.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.h"

class TFile;
class TCodonMapper;

// ---- File types and extensions ----------------------------------------------------------------

// "." and the extension of the first row of the file-type table with that type; ".???" for a
// type not in the table.
Str255 GetExtensionForFileType(OSType fileType);
// Cuts the text at the first dot among its fifth-last to second-last characters (an extension
// of one to four characters); other texts stay as they are.
void StripFileExtension(Str255& text);
Str255 StripFileExtension(const Str255& text);
// True when a dot stands among the fifth-last to second-last characters of the name.
bool HasFileExtension(const Str255& name);

// ---- Opening table files ------------------------------------------------------------------------

// The file of a table: in the data folder of folderKey when it is given, else in the shipped
// tables 'Tabl' and then in the user tables 'UTab'. A name that is not found as given is tried
// with the extension of fileType (when that is not 0). A missing file is created when create is
// set (creation errors are thrown). Any other failure shows alert 20002 naming the table and
// fails silently. The caller owns the file object (unopened).
TFile* OpenTableFile(const Str255& tableName, bool create, OSType folderKey = 0,
                     OSType fileType = 0);

// The names (extensions removed) of the stored tables of a file type, shipped ones and user ones
// each in text order.
void ListStoredTableNames(OSType fileType, std::vector<Str255>& shipped,
                          std::vector<Str255>& user);

// ---- The saved codon table ------------------------------------------------------------------------

constexpr ResID kSavedCodonTableBlock = 25000;
constexpr ResID kTranslationStrings = 32206;

enum : int16_t { kTranslateMode = 1, kBackTranslateMode = 2 };

// The window that lets the user pick a saved table: given the menu's items (shipped names, a
// separator "-", the user's names) and the item to preselect (1-based), answers false when the
// user cancels, else the chosen item in chosen. The table windows install it; without one, the
// preselected item is taken.
using SavedTableChooser =
    std::function<bool(const std::vector<Str255>& items, int preselected, int& chosen)>;
void SetSavedTableChooser(SavedTableChooser chooser);

// The menu of stored codon frequency tables and the item to preselect: the one whose text
// equals the remembered name, else the last item.
std::vector<Str255> SavedCodonTableMenu();
int PreselectedSavedTable(const std::vector<Str255>& items, const Str255& remembered);
// Lets the user choose a stored codon frequency table; the choice is remembered in preference
// block 25000. With no stored table, message 1 of string list 23000 is shown and the answer is
// false.
bool ChooseSavedCodonTable(Str255& name);
// The mapper of a stored codon table (the caller owns it): mode 1 as read, for translation; mode 2
// normalised into fractions of each amino acid's total, for back-translation.
std::unique_ptr<TCodonMapper> LoadCodonMapper(int16_t mode, const Str255& tableName);

// The scale of a stored peptide scoring table (the caller owns it); OpenTableFile's rules find
// the file.
class TPeptideScorer;
std::unique_ptr<TPeptideScorer> LoadPeptideScorer(const Str255& tableName, OSType folderKey = 0);

// What a translation's comment names: the input sequence and the residue range translated.
struct TranslationSource {
  bool nucleotide = true;
  int32_t firstResidue = 1;
  int32_t lastResidue = 1;
  Str255 sequenceName;
};
// The comment given to each new sequence of a translation (item 1 of string list 32206 for a
// nucleotide input, item 2 for a peptide input, with the keys of items 3-6 replaced by the first
// and last residue numbers, the sequence's name and the table's name).
std::string DescribeTranslation(const TranslationSource& source, const Str255& tableName);
// The name of the n-th new sequence of a translation (item 7) or back-translation (item 8).
Str255 TranslatedSequenceName(int16_t mode, int32_t n);
