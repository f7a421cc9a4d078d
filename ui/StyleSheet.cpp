/*
 * Holds formats by key in an owning list and moves them to and from streams, files and resources.
 * Lookups and removals go through one search that takes the first match. A file read passes its
 * name and version checks first and then joins the same ReadFrom that resource reads call
 * directly. ReadFrom empties the list before filling it, so a read that throws partway leaves the
 * old entries gone.
 */
#include "ui/StyleSheet.h"

#include <memory>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FileStream.h"
#include "platform/resources/Resources.h"
#include "ui/StyleSheetManager.h"

// The list base starts empty instead of being copied, because the list owns its entries by
// pointer; AddStyle gives the new sheet its own, in the same order.
TStyleSheet::TStyleSheet(const TStyleSheet& other) : TemplateAutoList_AC<StyleMap>(), MStreamable_AC(other) {
  for (ArrayIndex_AC i = 1; i <= other.GetCount(); ++i) AddStyle(other.At(i)->key, other.At(i)->format);
}

TStyleSheet::~TStyleSheet() = default;

// Positions run from 1, which leaves 0 free to mean not found. With a repeated key, removing the
// first entry makes the next one visible.
ArrayIndex_AC TStyleSheet::FindKey(OSType key) const {
  for (ArrayIndex_AC i = 1; i <= GetCount(); ++i)
    if (At(i)->key == key) return i;
  return 0;
}

void TStyleSheet::AddStyle(OSType key, const TFormatString& format) {
  auto entry = std::make_unique<StyleMap>();
  entry->key = key;
  entry->format.Assign(format);
  Append(entry.release());
}

bool TStyleSheet::GetStyle(OSType key, TFormatString& format) const {
  const ArrayIndex_AC i = FindKey(key);
  if (i == 0) return false;
  format.Assign(At(i)->format);
  return true;
}

void TStyleSheet::RemoveStyle(OSType key) {
  if (const ArrayIndex_AC i = FindKey(key)) DeleteElementAt(i);
}

void TStyleSheet::ReadFrom(CStream_AC& stream) {
  DeleteAll();
  const int32_t count = stream.ReadLong();
  // Zero is allowed and gives an empty sheet.
  if (count < 0) ThrowCException(badFileFormat);
  for (int32_t n = 0; n < count; ++n) {
    auto entry = std::make_unique<StyleMap>();
    entry->key = stream.ReadOSType();
    entry->format.ReadFrom(stream);
    Append(entry.release());
  }
}

void TStyleSheet::WriteTo(CStream_AC& stream) const {
  stream.WriteLong(GetCount());
  for (ArrayIndex_AC i = 1; i <= GetCount(); ++i) {
    stream.WriteOSType(At(i)->key);
    At(i)->format.WriteTo(stream);
  }
}

void TStyleSheet::AddMemorySize(int32_t& total, bool includeSelf) const {
  if (includeSelf) total += int32_t(sizeof(*this));
  total += GetCount() * int32_t(sizeof(StyleMap*));
  for (ArrayIndex_AC i = 1; i <= GetCount(); ++i) total += int32_t(sizeof(StyleMap)) + At(i)->format.GetSize();
}

void TStyleSheet::ReadFromFile(const Str255& name) {
  if (!IsValidStyleSheetName(name)) ThrowCException(bdNamErr, 0, MacRomanToUTF8(name));
  Require(gDataFolderRegistry != nullptr);
  DataFolderRegistry& registry = *gDataFolderRegistry;
  if (!registry.FileExists(kStyleSheetFolder, name)) ThrowCException(fnfErr, 0, MacRomanToUTF8(name));
  std::unique_ptr<TFile> file(registry.OpenFile(kStyleSheetFolder, name, 'pref', false, true));
  FailNIL(file.get());
  // Declared after the file and before the stream, so on return or throw the stream goes first,
  // then the file is closed, then freed.
  ScopeGuard close([&] { file->CloseFile(); });
  FileStream stream(file.get());
  ReadFromFileStream(stream, name);
}

void TStyleSheet::ReadFromFileStream(CStream_AC& stream, const Str255& name) {
  // Checked before ReadFrom, so a refused stamp leaves the present entries alone.
  const int16_t code = ReadVersionStamp(stream, kOldestFileReader, kCurrentStreamVersion, gStreamVersion);
  if (code != 0) {
    ReportVersionStampError(code, name);
    FailSilently();
  }
  ReadFrom(stream);
}

void TStyleSheet::ReadFromResource(ResID id) {
  Handle resource = GetResource(kStyleSheetResourceType, id);
  if (resource == nullptr) ThrowCException(resNotFound);
  CHandleStream_AC stream(resource);
  try {
    ReadFrom(stream);
  } catch (...) {
    ReleaseResource(resource);
    throw;
  }
  ReleaseResource(resource);
}
