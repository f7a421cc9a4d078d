/*
 * Reads and writes the list files of the data folder and runs the dialogs that name a new entry.
 * Reading goes from the registry to an open file, then through ReadMenuListStream, which checks
 * stamp and count before it hands each record to the caller's function. Writing builds the whole
 * content in memory and passes it to WriteDataFolderFile. The item number selects both the file
 * name and the context shown in messages.
 */
#include "ui/MenuListFiles.h"

#include <filesystem>
#include <memory>

#include "app/DataFolderRegistry.h"
#include "app/DialogSession.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/files/FileStream.h"
#include "platform/files/SafeWrite.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace fs = std::filesystem;

namespace {

DataFolderRegistry& Registry() {
  Require(gDataFolderRegistry != nullptr);
  return *gDataFolderRegistry;
}

}  // namespace

bool ReadMenuListFile(int16_t item, int32_t minRecordSize,
                      const std::function<void(CStream_AC&, bool oldForm)>& readRecord) {
  DataFolderRegistry& registry = Registry();
  Str255 name = GetIndString(kFormatListFileNames, item);
  if (!registry.FileExists(kMiscDataFolder, name)) return false;
  std::unique_ptr<TFile> file(registry.OpenFile(kMiscDataFolder, name, kListFileType, false, true));
  FailNIL(file.get());
  int64_t length = 0;
  FailFileError(file->GetDataLength(length), *file);
  // The empty file is closed and released before it is deleted; the guard below is not yet set up,
  // so it is not closed twice.
  if (length == 0) {
    file->CloseFile();
    file.reset();
    registry.DeleteFile(kMiscDataFolder, name);
    return false;
  }
  // Declared before the stream, so the file is closed after the stream is gone, also when
  // readRecord throws.
  ScopeGuard close([&] { file->CloseFile(); });
  FileStream stream(file.get());
  ReadMenuListStream(stream, item, minRecordSize, readRecord);
  return true;
}

void ReadMenuListStream(CStream_AC& stream, int16_t item, int32_t minRecordSize,
                        const std::function<void(CStream_AC&, bool oldForm)>& readRecord) {
  const Str255 name = GetIndString(kFormatListFileNames, item);
  const int16_t code = ReadVersionStamp(stream, 0, kCurrentStreamVersion, gStreamVersion);
  if (code != 0) {
    ReportVersionStampError(code, GetIndString(kFormatListContexts, item));
    FailSilently();
  }
  // Depends on the stamp having been read just above; the record size check and every readRecord
  // call use this form.
  const bool oldForm = gStreamVersion <= kLastVersionWithFixedListRecords;
  const int32_t count = stream.ReadLong();
  // The count is checked against the file before it decides how much is read.
  if (count < 0) ThrowCException(badFileFormat, 0, MacRomanToUTF8(name));
  // Multiplied in 64 bits, as a large count times 512 overflows 32. Ten old records need 5120
  // bytes. For the current form this is a lower bound, so a longer record can still run out of
  // data.
  if (int64_t(count) * (oldForm ? kOldListRecordSize : minRecordSize) > stream.GetRemaining())
    ThrowCException(eofErr, 0, MacRomanToUTF8(name));
  for (int32_t i = 0; i < count; ++i) readRecord(stream, oldForm);
}

void WriteMenuListFile(int16_t item, int32_t count, const std::function<void(CStream_AC&)>& writeRecords) {
  // If writeRecords throws, the file has not been touched yet. The count goes out first and is not
  // compared with the records, so writeRecords must write exactly that many.
  CMemoryStream_AC content;
  WriteVersionStamp(content, kCurrentStreamVersion, kOldestFileReader);
  content.WriteLong(count);
  writeRecords(content);
  WriteDataFolderFile(kMiscDataFolder, GetIndString(kFormatListFileNames, item), kListFileType, content.BytesAsString());
}

bool WriteDataFolderFile(OSType folderKey, const Str255& name, OSType fileType, const std::string& bytes) {
  DataFolderRegistry& registry = Registry();
  // Asked before the write, since afterwards the file exists in either case.
  const bool existed = registry.FileExists(folderKey, name);
  std::unique_ptr<TFile> target(registry.OpenFile(folderKey, name, fileType, false, false));
  FailNIL(target.get());
  WriteFileSafely(target->GetPath(), bytes.data(), bytes.size(), fileType, target->GetCreator());
  return !existed;
}

bool ConfirmReplacingUnreadableListFile(int16_t item) {
  ParamText(GetIndString(kFormatListContexts, item));
  return Alert(kReplaceUnreadableListAlert) == 2;
}

Str255 ReadOldListName(CStream_AC& stream) {
  uint8_t field[256];
  // All 256 bytes are consumed whatever the name's length, which leaves the stream at the next
  // field. The length byte is at most 255, so the characters stay within the field.
  stream.ReadBytes(field, 256);
  return Str255(reinterpret_cast<const char*>(field + 1), field[0]);
}

bool AskEntryName(ResID view, bool noSelectionValue, Str255& name, bool& pick) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(view);
  if (dialog == nullptr) return false;
  if (noSelectionValue) {
    dialog->SetOn('pick', true);
    dialog->SetDimmed('sele', true);
  } else {
    dialog->SetOn('sele', true);
  }
  if (name.empty()) name = GetIndString(kShortTextsList, 1);
  dialog->SetText('name', name);
  // Cancelling leaves pick as it was, but an empty name has already been replaced by the preset.
  if (dialog->Pose() == kCancelButtonID) return false;
  name = TruncatePString(dialog->GetText('name'));
  pick = dialog->IsOn('pick');
  return true;
}

bool ConfirmNewEntryName(TItemList& list, Str255& name, int16_t promptItem, const Str255& title) {
  if (list.FindItem(name) == 0) return true;
  if (!TItemList::AskNameConflict()) return false;
  return list.AskUniqueItemName(GetIndString(kFormatPromptsList, promptItem), name, title);
}
