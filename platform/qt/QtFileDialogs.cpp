#include <QFileDialog>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cctype>

#include "platform/core/TextUtils.h"
#include "platform/files/FileTypes.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtInternal.h"

namespace {

QString FromMacRoman(const std::string& s) { return QString::fromStdString(MacRomanToUTF8(s)); }

QString Caption(const CFileDialogOptions& o) {
  return FromMacRoman(o.windowTitle.empty() ? o.message : o.windowTitle);
}

QString StartPlace(const CFileDialogOptions& o, const std::string& name = {}) {
  std::filesystem::path p = o.folder;
  if (!name.empty()) p /= name;
  return QString::fromStdString(p.string());
}

QStringList Filters(const CFileDialogOptions& o) {
  QStringList out;
  for (const std::string& f : FileDialogFilters(o)) out << QString::fromStdString(f);
  return out;
}

// The extension of a type in the program's table; empty when it has none.
std::string ExtensionOf(OSType type) {
  for (const FileTypeRow& row : GetFileTypeTable())
    if (row.type == type && row.extension && *row.extension) return row.extension;
  return {};
}

// The name of a type for the filter list: the table's description without the pattern it ends
// with ("DNA Sequence (*.nuc)" gives "DNA Sequence"), since the filter adds the patterns itself.
std::string TypeName(const char* description) {
  std::string d = description != nullptr ? description : "";
  const size_t open = d.rfind(" (");
  if (open != std::string::npos && !d.empty() && d.back() == ')') d.erase(open);
  return d;
}

// The patterns of an extension: as the table writes it, and in lower case when that differs
// (file names are matched with case on Linux: "x.pct" and "x.PCT" are both pictures).
std::vector<std::string> PatternsOf(const std::string& extension) {
  std::vector<std::string> out{"*." + extension};
  std::string lower = extension;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (lower != extension) out.push_back("*." + lower);
  return out;
}

// The save dialog. The file chosen is put to MayWriteChosenFile before the dialog's own question
// whether to replace an existing file: a file that is refused anyway is never offered for
// replacing, and the dialog stays for another name after the refusal's alert. (The dialog is
// Qt's own: a dialog of the desktop would ask its question before the program could refuse.)
class CSaveFileDialog : public QFileDialog {
 public:
  CSaveFileDialog(const CFileDialogOptions& options, const QString& start, const QString& filter)
      : QFileDialog(QtDialogParent(), Caption(options), start, filter), fOwn(options.own) {
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
  }
  void accept() override {
    const QStringList files = selectedFiles();
    // A folder is opened by the dialog itself.
    if (!files.isEmpty() && !QFileInfo(files.first()).isDir() && !MayWriteChosenFile(files.first().toStdString(), fOwn))
      return;
    QFileDialog::accept();
  }

 private:
  COwnFile fOwn;
};

}  // namespace

std::vector<std::string> FileDialogFilters(const CFileDialogOptions& options) {
  std::vector<std::string> out;
  bool allFiles = (options.flags & kNavAllFilesInPopup) != 0 || options.fileTypes.empty();
  std::string allPatterns;
  for (OSType type : options.fileTypes) {
    // A type's filter is its own row, the first of the type: another kind of file that shares the
    // type ('TEXT' for GenBank's ".gbk") is not what the dialog asks for, and its extension would
    // stand under the wrong name ("Text (*.txt *.gbk)").
    std::string patterns, description;
    for (const FileTypeRow& row : GetFileTypeTable()) {
      if (row.type != type) continue;
      if (row.extension != nullptr && *row.extension != '\0') {
        for (const std::string& p : PatternsOf(row.extension)) patterns += (patterns.empty() ? "" : " ") + p;
        description = TypeName(row.description);
      }
      break;
    }
    if (patterns.empty()) {
      // A type without an extension is recognised by its stored type only: every file is shown.
      allFiles = true;
      continue;
    }
    out.push_back((description.empty() ? OSTypeToString(type) : description) + " (" + patterns + ")");
    allPatterns += (allPatterns.empty() ? "" : " ") + patterns;
  }
  if (out.size() > 1) out.insert(out.begin(), "All readable files (" + allPatterns + ")");
  if (allFiles) out.push_back("All files (*)");
  return out;
}

bool CQtFileDialogs::ChooseFilesToOpen(const CFileDialogOptions& o, std::vector<std::filesystem::path>& files) {
  QStringList chosen;
  QString filters = Filters(o).join(QLatin1String(";;"));
  if (o.flags & kNavAllowMultipleFiles) {
    chosen = QFileDialog::getOpenFileNames(QtDialogParent(), Caption(o), StartPlace(o), filters);
  } else {
    QString one = QFileDialog::getOpenFileName(QtDialogParent(), Caption(o), StartPlace(o), filters);
    if (!one.isEmpty()) chosen << one;
  }
  for (const QString& f : chosen) files.emplace_back(f.toStdString());
  return !files.empty();
}

bool CQtFileDialogs::ChooseSaveFile(const CFileDialogOptions& o, std::filesystem::path& file) {
  std::string name = MacRomanToUTF8(o.defaultName);
  std::string ext = ExtensionOf(o.saveType);
  if (!ext.empty() && std::filesystem::path(name).extension().empty()) name += "." + ext;
  QString filter;
  if (!ext.empty()) {
    CFileDialogOptions typed;
    typed.fileTypes = {o.saveType};
    typed.flags = kNavAllFilesInPopup;
    QStringList filters = Filters(typed);
    filter = filters.join(QLatin1String(";;"));
  }
  CSaveFileDialog dialog(o, StartPlace(o, name), filter);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  file = dialog.selectedFiles().first().toStdString();
  return !file.empty();
}

bool CQtFileDialogs::ChooseFolder(const CFileDialogOptions& o, std::filesystem::path& folder) {
  QString chosen = QFileDialog::getExistingDirectory(QtDialogParent(), Caption(o), StartPlace(o));
  if (chosen.isEmpty()) return false;
  folder = chosen.toStdString();
  return true;
}
