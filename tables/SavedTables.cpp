/*
 * Finds stored tables by name in the data folders and turns them into codon mappers and peptide
 * scorers. Choosing a codon table builds a menu from both folders, preselects the remembered name,
 * asks the installed chooser and stores the answer; the loaders then pass such a name to
 * OpenTableFile. The chooser is shared state that has to be installed before the user can be
 * asked. The last functions build the comment and name of a translated sequence.
 */
#include "tables/SavedTables.h"

#include <algorithm>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Arrays.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FileStream.h"
#include "platform/files/FileTypes.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tables/CodonTable.h"
#include "tables/PeptideScorer.h"
#include "tables/TableFile.h"

namespace {

constexpr ResID kTableFileAlert = 20002;
constexpr ResID kMessageAlert = 1002;
constexpr ResID kTableMessages = 23000;

// Position (from 0) of the first dot among the fifth-last to second-last characters, or npos.
size_t ExtensionDot(const Str255& text) {
  if (text.size() < 2) return Str255::npos;
  // For "Codon.tab" (9 characters) the search runs from index 4 to 7 and finds the dot at 5. The
  // last character is left out, so a trailing dot is no extension.
  size_t from = text.size() >= 5 ? text.size() - 5 : 0;
  for (size_t i = from; i + 1 < text.size(); ++i)
    if (text[i] == '.') return i;
  return Str255::npos;
}

SavedTableChooser& Chooser() {
  // Built on first use, so it can be set whatever the order of static initialisation.
  static SavedTableChooser chooser;
  return chooser;
}

DataFolderRegistry& Registry() {
  Require(gDataFolderRegistry != nullptr);
  return *gDataFolderRegistry;
}

}  // namespace

Str255 GetExtensionForFileType(OSType fileType) {
  const std::string extension = ExtensionOfFileType(fileType);
  return extension.empty() ? Str255(".???") : Str255(extension);
}

void StripFileExtension(Str255& text) {
  size_t dot = ExtensionDot(text);
  if (dot != Str255::npos) text.erase(dot);
}

Str255 StripFileExtension(const Str255& text) {
  Str255 copy = text;
  StripFileExtension(copy);
  return copy;
}

bool HasFileExtension(const Str255& name) {
  // A name of fewer than four characters counts as having no extension, so OpenTableFile tries
  // "a.b" with one added, although StripFileExtension would cut it to "a".
  return name.size() >= 4 && ExtensionDot(name) != Str255::npos;
}

TFile* OpenTableFile(const Str255& tableName, bool create, OSType folderKey, OSType fileType) {
  DataFolderRegistry& registry = Registry();
  // Stays empty when there is no type or the name already has an extension; the search below skips
  // empty names.
  const Str255 withExtension =
      fileType != 0 && !HasFileExtension(tableName) ? tableName + GetExtensionForFileType(fileType)
                                                    : Str255();
  try {
    std::vector<OSType> keys;
    if (folderKey != 0) keys = {folderKey};
    else keys = {'Tabl', 'UTab'};
    for (OSType key : keys) {
      // Both spellings are tried in one folder before the next, so a shipped table found by its
      // extended name wins over a user table with the exact name.
      for (const Str255& name : {tableName, withExtension}) {
        if (!name.empty() && registry.FileExists(key, name))
          return registry.OpenFile(key, name, fileType, false, false);
      }
    }
    if (create) {
      // Without a given folder, new tables go to the user tables, not among the shipped ones.
      OSType key = folderKey != 0 ? folderKey : 'UTab';
      const Str255& name = withExtension.empty() ? tableName : withExtension;
      TFile* file = registry.OpenFile(key, name, fileType, true, false);
      if (file == nullptr) ThrowCException(ioErr, 0, MacRomanToUTF8(name));
      return file;
    }
  } catch (const CException_AC& e) {
    // Errors while creating, and silent ones, go to the caller. Any other error ends in the same
    // alert as a table that was not found.
    if (create || e.IsSilent()) throw;
  }
  ParamText(tableName);
  Alert(kTableFileAlert);
  FailSilently();
}

void ListStoredTableNames(OSType fileType, std::vector<Str255>& shipped,
                          std::vector<Str255>& user) {
  shipped.clear();
  user.clear();
  for (OSType key : {OSType('Tabl'), OSType('UTab')}) {
    TemplateAutoList_AC<TFile> files;
    Registry().ListFiles(key, fileType, files);
    std::vector<Str255>& names = key == 'Tabl' ? shipped : user;
    for (ArrayIndex_AC i = 1; i <= files.GetCount(); ++i)
      names.push_back(StripFileExtension(files.At(i)->GetName()));
    // Sorting follows the removal of extensions, so the order is that of the names shown.
    std::sort(names.begin(), names.end(),
              [](const Str255& a, const Str255& b) { return CompareText(a, b) < 0; });
  }
}

void SetSavedTableChooser(SavedTableChooser chooser) { Chooser() = std::move(chooser); }

std::vector<Str255> SavedCodonTableMenu() {
  std::vector<Str255> shipped, user;
  ListStoredTableNames('Tab5', shipped, user);
  std::vector<Str255> items = shipped;
  // The separator is added only between two non-empty groups, so it does not end the menu, where
  // PreselectedSavedTable falls back to the last item.
  if (!shipped.empty() && !user.empty()) items.push_back("-");
  items.insert(items.end(), user.begin(), user.end());
  return items;
}

int PreselectedSavedTable(const std::vector<Str255>& items, const Str255& remembered) {
  if (!remembered.empty()) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] != "-" && CompareText(items[i], remembered) == 0) return int(i + 1);
  }
  // With shipped A and B and user table C the menu is A, B, "-", C, and the fallback is 4. An
  // empty menu gives 0, which is no valid item.
  return int(items.size());
}

bool ChooseSavedCodonTable(Str255& name) {
  std::vector<Str255> items = SavedCodonTableMenu();
  if (items.empty()) {
    ParamText(GetIndString(kTableMessages, 1));
    Alert(kMessageAlert);
    return false;
  }
  std::string remembered;
  GetPreferenceString(kSavedCodonTableBlock, remembered);
  int chosen = PreselectedSavedTable(items, remembered);
  // The preselected number goes in by value and the answer comes back in the same variable; with
  // no chooser installed it simply keeps the preselection.
  if (Chooser() && !Chooser()(items, chosen, chosen)) return false;
  // Checked before the name is stored, so a separator or a number outside the menu does not
  // replace the remembered choice.
  if (chosen < 1 || chosen > int(items.size()) || items[size_t(chosen - 1)] == "-") return false;
  name = items[size_t(chosen - 1)];
  SetPreferenceString(kSavedCodonTableBlock, name);
  return true;
}

std::unique_ptr<TCodonMapper> LoadCodonMapper(int16_t mode, const Str255& tableName) {
  std::unique_ptr<TFile> file(OpenTableFile(tableName, false, 0, 'Tab5'));
  file->SetPermissions(fsRdPerm);
  FailFileError(file->OpenFile(), *file);
  auto mapper = std::make_unique<TCodonMapper>();
  {
    // The inner block ends the stream's life before the file under it is closed.
    FileStream stream(file.get());
    mapper->ReadFromTableFile(stream);
  }
  file->CloseFile();
  // Back-translation picks codons by their share of an amino acid's total, while translation uses
  // the table as read.
  if (mode == kBackTranslateMode) mapper->Normalize();
  return mapper;
}

std::unique_ptr<TPeptideScorer> LoadPeptideScorer(const Str255& tableName, OSType folderKey) {
  std::unique_ptr<TFile> file(OpenTableFile(tableName, false, folderKey, 'Tab9'));
  file->SetPermissions(fsRdPerm);
  FailFileError(file->OpenFile(), *file);
  std::unique_ptr<TPeptideScorer> scorer;
  {
    FileStream stream(file.get());
    scorer = std::make_unique<TPeptideScorer>(stream);
  }
  file->CloseFile();
  return scorer;
}

std::string DescribeTranslation(const TranslationSource& source, const Str255& tableName) {
  std::string text = GetIndString(kTranslationStrings, source.nucleotide ? 1 : 2);
  const std::pair<int16_t, std::string> keys[] = {
      {3, NumToString(source.firstResidue)},
      {4, NumToString(source.lastResidue)},
      {5, source.sequenceName},
      {6, tableName},
  };
  for (const auto& [item, value] : keys) {
    std::string key = GetIndString(kTranslationStrings, item);
    // An empty key would match at every position and the replacement would not end.
    if (key.empty()) continue;
    // The search resumes behind the inserted value, so a sequence name that contains its own key
    // is not replaced again and again.
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

Str255 TranslatedSequenceName(int16_t mode, int32_t n) {
  return TruncatePString(
      GetIndString(kTranslationStrings, mode == kBackTranslateMode ? 8 : 7) + NumToString(n));
}
