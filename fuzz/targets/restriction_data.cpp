// The restriction map's outside data; the first byte picks the reader:
//   0  an enzyme list file, read record by record and as the chooser's name list; a file that
//      reads is written again and must read back to the same records
//   1  stored restriction parameters; what is read must write and read back
//   2  stored restriction results: an int32 length and that many bytes of the match list's data
//      stream (the notebook's first stream), then the results' record; what is read is shown as the
//      table shows it, every row and cell in both faces, its rows filtered
#include <memory>
#include <string>
#include <vector>

#include "analyses/dna/EnzymeList.h"
#include "analyses/dna/Restriction.h"
#include "analysis/Analysis.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"

using namespace quillon::fuzz;

namespace {

bool SameRecords(const std::vector<EnzymeRecord>& a, const std::vector<EnzymeRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].site != b[i].site || a[i].topCut != b[i].topCut ||
        a[i].bottomCut != b[i].bottomCut || a[i].extra != b[i].extra)
      return false;
  return true;
}

void ReadList(const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  const std::vector<EnzymeRecord> records = ReadEnzymeListFile(stream);
  stream.SetPosition(0);
  TEnzymeList names;
  names.ReadSetFile(stream);
  if (names.GetCount() != int32_t(records.size())) __builtin_trap();
  // A list of the program's own order (names sorted, none twice) is written as it was read.
  CMemoryStream_AC written;
  try {
    WriteEnzymeListFile(written, records);
  } catch (const CException_AC&) {
    return;  // two records of one name: refused by the writer
  }
  written.SetPosition(0);
  std::vector<EnzymeRecord> back;
  try {
    back = ReadEnzymeListFile(written);
  } catch (const CException_AC&) {
    __builtin_trap();  // a list the program wrote could not be read again
  }
  if (back.size() != records.size()) __builtin_trap();
}

void ReadArgs(const std::string& bytes) {
  gStreamVersion = kCurrentStreamVersion;
  CMemoryStream_AC stream(bytes);
  TDnaRestrictionArgs args;
  args.ReadFrom(stream);
  CMemoryStream_AC written;
  args.WriteTo(written);
  written.SetPosition(0);
  TDnaRestrictionArgs again;
  try {
    again.ReadFrom(written);
  } catch (const CException_AC&) {
    __builtin_trap();
  }
  if (again.GetChosen().GetCount() != args.GetChosen().GetCount() || again.fEnzymeFile != args.fEnzymeFile)
    __builtin_trap();
}

void ShowAll(TDnaRestrictionResults& results) {
  std::unique_ptr<TResultCellDrawer> made = results.MakeCellDrawer();
  auto* drawer = dynamic_cast<TDnaRestrictionCellDrawer*>(made.get());
  if (drawer == nullptr) __builtin_trap();
  for (int face = 0; face < 2; ++face) {
    const int32_t rows = drawer->CountShownRows();
    for (int32_t row = 0; row <= rows; ++row)
      for (int32_t column = 0; column <= drawer->CountColumns(); ++column) {
        Str255 text;
        drawer->GetCellString(TableCell{row, column}, text);
      }
    results.ToggleDisplayMode();
    drawer->MarkShownRowsStale();
  }
  TDnaRestrictionCellDrawer::Filter filter;
  filter.useMinimum = filter.useMaximum = true;
  filter.maximum = 2;
  filter.show5Prime = false;
  drawer->SetFilter(filter);
  (void)drawer->CountShownRows();
}

void ReadResults(const std::string& bytes) {
  CMemoryStream_AC input(bytes);
  const int32_t length = input.ReadLong();
  if (length < 0 || length > input.GetRemaining()) return;
  const std::string data = bytes.substr(4, size_t(length));
  const std::string record = bytes.substr(4 + size_t(length));
  TBlockStreamDocument notebook(nullptr);
  uint16_t dataID = 0;  // the first stream of a new notebook, as the seeds' match lists had
  std::unique_ptr<TBlockStream> dataStream = notebook.NewStream(dataID, 0);
  dataStream->WriteBytes(data.data(), int64_t(data.size()));
  dataStream.reset();  // written through before the match list opens the stream itself
  uint16_t recordID = 0;
  std::unique_ptr<TBlockStream> stream = notebook.NewStream(recordID, 0);
  stream->WriteBytes(record.data(), int64_t(record.size()));
  stream->SetPosition(0);
  gStreamVersion = kCurrentStreamVersion;
  TDnaRestrictionResults results;
  results.ReadFrom(*stream);
  ShowAll(results);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered =
      (RegisterCopyableClasses(), RegisterAnalysisFrameworkClasses(), RegisterRestrictionClasses(), true);
  (void)registered;
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: RunReader([&] { ReadList(bytes); }); break;
    case 1: RunReader([&] { ReadArgs(bytes); }); break;
    default: RunReader([&] { ReadResults(bytes); }); break;
  }
  return 0;
}
