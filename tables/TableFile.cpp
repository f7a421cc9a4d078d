/*
 * Writes a table file as a run of sections found through offsets in a fixed header, and reads one
 * back whole or piece by piece. The writer lays down the sections in order and fills in the header
 * last. The seek functions and most of the small readers start with ReadCheckedHeader, so they
 * work from whatever position the stream is at. Loading goes from the stamp to the stored object
 * and then to the information, which is read separately and handed to the table.
 */
#include "tables/TableFile.h"

#include <filesystem>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
#include "platform/files/SafeWrite.h"
#include "tables/CodonTable.h"
#include "tables/FiledTable.h"

// The bytes go out without a length; ReadTableFileWindowLayout works out their count from the
// offsets around them.
void CTableWindowLayout::WriteTableFormatData(CStream_AC& stream) const {
  stream.WriteBytes(formatData.data(), int64_t(formatData.size()));
}

// ---- Kinds, types and classes ---------------------------------------------------------------

OSType TableKindToFileType(int16_t kind) {
  switch (kind) {
    case kPeptideScoringTableKind: return 'Tab9';
    case kCodonFrequencyTableKind: return 'Tab5';
    case kDNASimilarityTableKind: return 'Tab7';
    case kPeptideSimilarityTableKind: return 'Tab6';
    case kCodonMapTableKind: return 'Tab4';
    default: return 0;
  }
}

// Must stay in step with TableKindToFileType: kind 1 gives 'Tab9', which here makes a
// TPepScoreTable. The caller owns the new table.
TFiledTable* NewTableForFileType(OSType fileType) {
  switch (fileType) {
    case 'Tab9': return new TPepScoreTable();
    case 'Tab5': return new TCodonFrequencyTable();
    case 'Tab7': return new TDNASimTable();
    case 'Tab6': return new TPeptideSimTable();
    case 'Tab4': return new TCodonMap();
    default: return nullptr;
  }
}

// ---- Header ---------------------------------------------------------------------------------

void WriteTableFileHeader(CStream_AC& stream, const TableFileHeader& h) {
  // Six longs, two shorts and two floats make 24 + 4 + 8 = 36 bytes, which must equal
  // kTableFileHeaderSize. ReadTableFileHeader takes the fields in this same order.
  stream.WriteLong(h.reserved1);
  stream.WriteLong(h.cellsOffset);
  stream.WriteLong(h.objectOffset);
  stream.WriteLong(h.viewOffset);
  stream.WriteLong(h.informationOffset);
  stream.WriteLong(h.reserved2);
  stream.WriteShort(h.rows);
  stream.WriteShort(h.columns);
  stream.WriteFloat(h.minimum);
  stream.WriteFloat(h.maximum);
}

void ReadTableFileHeader(CStream_AC& stream, TableFileHeader& h) {
  h.reserved1 = stream.ReadLong();
  h.cellsOffset = stream.ReadLong();
  h.objectOffset = stream.ReadLong();
  h.viewOffset = stream.ReadLong();
  h.informationOffset = stream.ReadLong();
  h.reserved2 = stream.ReadLong();
  h.rows = stream.ReadShort();
  h.columns = stream.ReadShort();
  h.minimum = stream.ReadFloat();
  h.maximum = stream.ReadFloat();
}

namespace {

// Goes to the start, skips the stamp and reads the header; offsets that do not lie in order
// inside the file (a file whose writing never finished has zeros) make it a damaged file.
TableFileHeader ReadCheckedHeader(CStream_AC& stream) {
  stream.SetPosition(0);
  SkipVersionStamp(stream);
  TableFileHeader h;
  // Taken after the stamp is skipped, so no section can be said to begin inside the stamp or the
  // header.
  const int64_t headerEnd = stream.GetPosition() + kTableFileHeaderSize;
  ReadTableFileHeader(stream, h);
  const int64_t size = stream.GetSize();
  // Equal neighbours pass, because a section may be empty: viewOffset equal to informationOffset
  // marks a file without a window part.
  if (h.cellsOffset < headerEnd || h.objectOffset < h.cellsOffset ||
      h.viewOffset < h.objectOffset || h.informationOffset < h.viewOffset ||
      h.informationOffset > size)
    ThrowCException(badFileFormat);
  return h;
}

}  // namespace

void SeekTableFileCells(CStream_AC& stream) {
  stream.SetPosition(ReadCheckedHeader(stream).cellsOffset);
}

void SeekTableFileObject(CStream_AC& stream) {
  stream.SetPosition(ReadCheckedHeader(stream).objectOffset);
}

bool SeekTableFileWindowPart(CStream_AC& stream) {
  TableFileHeader h = ReadCheckedHeader(stream);
  // On false the stream stays just past the header, not at any section.
  if (h.viewOffset == h.informationOffset) return false;
  stream.SetPosition(h.viewOffset);
  return true;
}

void SeekTableFileInformation(CStream_AC& stream) {
  stream.SetPosition(ReadCheckedHeader(stream).informationOffset);
}

void ReadTableFileDimensions(CStream_AC& stream, int16_t& rows, int16_t& columns) {
  TableFileHeader h = ReadCheckedHeader(stream);
  rows = h.rows;
  columns = h.columns;
}

void ReadTableFileRange(CStream_AC& stream, float& minimum, float& maximum) {
  TableFileHeader h = ReadCheckedHeader(stream);
  minimum = h.minimum;
  maximum = h.maximum;
}

void ReadTableFileHeaderLines(CStream_AC& stream, Str255& line1, Str255& line2) {
  // Called for its position only: it leaves the stream right behind the header, where the two
  // strings begin.
  ReadCheckedHeader(stream);
  line1 = stream.ReadPString();
  line2 = stream.ReadPString();
}

void ReadTableFileColumnWidths(CStream_AC& stream, std::vector<int16_t>& widths) {
  int16_t n = stream.ReadShort();
  // Checked before the vector grows, so a bad count cannot ask for more than the file holds. With
  // N = 3 there are 4 widths, and 8 bytes must remain.
  if (n < 0 || int64_t(n + 1) * 2 > stream.GetRemaining()) ThrowCException(badFileFormat);
  widths.resize(size_t(n) + 1);
  for (int16_t& w : widths) w = stream.ReadShort();
}

bool ReadTableFileWindowLayout(CStream_AC& stream, CTableWindowLayout& layout) {
  TableFileHeader h = ReadCheckedHeader(stream);
  if (h.viewOffset == h.informationOffset) return false;
  stream.SetPosition(h.viewOffset);
  ReadTableFileColumnWidths(stream, layout.columnWidths);
  // What lies between the widths and the information part is format data. With viewOffset 1000, N
  // = 3 and informationOffset 1050, the widths end at 1010 and 40 bytes are left. The widths were
  // checked only against the end of the file, so they may overrun the information part and make
  // this negative.
  int64_t formatBytes = h.informationOffset - stream.GetPosition();
  if (formatBytes < 0) ThrowCException(badFileFormat);
  layout.formatData.resize(size_t(formatBytes));
  if (formatBytes > 0) stream.ReadBytes(layout.formatData.data(), formatBytes);
  return true;
}

// ---- Writing --------------------------------------------------------------------------------

void WriteTableFile(TFiledTable& table, CStream_AC& stream, const MTableFileView* view) {
  stream.SetPosition(0);
  stream.SetSize(0);
  WriteFileVersionStamp(stream, kTableFileVersion, kTableFileOldestReader);
  const int64_t headerPosition = stream.GetPosition();
  TableFileHeader h;
  TableCell size = table.GetSize();
  h.rows = ClampToShort(size.row);
  h.columns = ClampToShort(size.column);
  h.minimum = table.GetMinimum();
  h.maximum = table.GetMaximum();
  // This first header holds the place with zero offsets. If writing stops before the second one,
  // ReadCheckedHeader rejects the file.
  WriteTableFileHeader(stream, h);
  stream.WritePString(table.GetHeaderLine1());
  stream.WritePString(table.GetHeaderLine2());

  h.cellsOffset = int32_t(stream.GetPosition());
  table.WriteCellValues(stream);
  h.objectOffset = int32_t(stream.GetPosition());
  stream.WriteObject(&table);
  h.viewOffset = int32_t(stream.GetPosition());
  if (view != nullptr) {
    int16_t n = view->GetTableColumnCount();
    stream.WriteShort(n);
    for (int16_t c = 0; c <= n; ++c) stream.WriteShort(view->GetTableColumnWidth(c));
    view->WriteTableFormatData(stream);
  }
  // Without a view nothing was written since viewOffset was taken, so the two offsets are equal
  // and readers find no window part.
  h.informationOffset = int32_t(stream.GetPosition());
  table.GetInfo().WriteTo(stream);

  const int64_t end = stream.GetPosition();
  // The range is asked for again once the sections are written, so the final header has the
  // table's latest values.
  h.minimum = table.GetMinimum();
  h.maximum = table.GetMaximum();
  stream.SetPosition(headerPosition);
  WriteTableFileHeader(stream, h);
  // Leaves the stream at the end of the file rather than behind the rewritten header.
  stream.SetPosition(end);
}

void ReplaceFileContents(TFile& file, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path target = file.GetPath();
  Require(!target.empty());
  const bool wasOpen = file.IsOpen();
  // Read while the file may still be open, since reopening after the close needs it.
  const int8_t permission = file.GetDataPermission();
  // The object reads the new file afterwards, also when the save failed (then the old one).
  auto reopen = [&]() -> OSErr {
    // Does nothing for a file that came in closed, or when the failure came before the close
    // below.
    if (!wasOpen || file.IsOpen()) return noErr;
    file.SetPermissions(permission);
    return file.OpenFile();
  };
  try {
    CSafeFileWrite write(target, file.GetFileType(), file.GetCreator());
    int64_t count = int64_t(bytes.size());
    FailFileError(write.File().WriteDataAt(0, bytes.data(), count), target);
    // The new bytes are complete before the old file is closed, and it is closed before the
    // commit, so the object does not hold the old file open while it is replaced.
    if (wasOpen) FailFileError(file.CloseFile(), file);
    write.Commit();
  } catch (...) {
    // The result is dropped so that the caller gets the first error, not one from reopening.
    reopen();
    throw;
  }
  FailFileError(reopen(), file);
}

// ---- Reading --------------------------------------------------------------------------------

TFiledTable* ReadFiledTableObject(CStream_AC& stream) {
  // The caller owns the table returned.
  TObject* object = stream.ReadObject();
  if (auto* table = dynamic_cast<TFiledTable*>(object)) return table;
  delete object;
  return nullptr;
}

TFiledTable* LoadTableFromStream(CStream_AC& stream) {
  try {
    ReadFileVersionStamp(stream, kTableFileOldestReader, kTableFileVersion);
  } catch (const CException_AC& e) {
    if (e.IsSilent()) return nullptr;  // the stamp reader has shown its alert
    throw;
  }
  // The seek passes the stamp again, so the version just read is kept and put back for the object
  // to be read with.
  const int32_t version = gStreamVersion;
  SeekTableFileObject(stream);
  gStreamVersion = version;
  // Held here so that an exception while the information is read frees the table.
  std::unique_ptr<TFiledTable> table(ReadFiledTableObject(stream));
  if (!table) return nullptr;
  SeekTableFileInformation(stream);
  auto info = std::make_unique<TTableInfo>(table.get(), Str255());
  info->ReadFrom(stream);
  table->AdoptInfo(std::move(info));
  return table.release();
}

TFiledTable* LoadTableFile(TFile& file) {
  const bool wasOpen = file.IsOpen();
  if (!wasOpen) {
    file.SetPermissions(fsRdPerm);
    if (file.OpenFile() != noErr) return NewTableForFileType(file.GetFileType());
  }
  TFiledTable* table = nullptr;
  try {
    // The stream lives inside the try block, so it is gone before the file is closed on either
    // path. A file that came in open is left open.
    FileStream stream(&file);
    table = LoadTableFromStream(stream);
  } catch (...) {
    if (!wasOpen) file.CloseFile();
    throw;
  }
  if (!wasOpen) file.CloseFile();
  return table;
}
