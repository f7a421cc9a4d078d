// The files of the user's lists that extend the format menus, in the data folder 'Misc': custom
// colours, numeric formats and graphic frames. Each is a version stamp, an int32 count and the
// records (512-byte ones in files of version 0x01507FFF and older), read as loading the format
// manager reads them. The same bytes go to each of the three lists; a list that was read is
// written as its file and read back with the same entries.
#include <string>

#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "ui/Colors.h"
#include "ui/GraphicFrame.h"
#include "ui/NumericFormatList.h"

using namespace quillon::fuzz;

namespace {

// A list without a menu (menu 0): the menus are not the readers' business.
template <class List>
class TOpenList : public List {
 public:
  TOpenList() : List(0, nullptr) {}
  std::string Written() const {
    CMemoryStream_AC stream;
    WriteVersionStamp(stream, kCurrentStreamVersion, kOldestFileReader);
    stream.WriteLong(this->GetCount());
    for (int32_t i = 1; i <= this->GetCount(); ++i) this->WriteRecord(stream, this->GetItem(i));
    return stream.BytesAsString();
  }
};

template <class List>
void ReadList(const std::string& bytes) {
  TOpenList<List> list;
  CMemoryStream_AC stream(bytes);
  list.LoadFromStream(stream);
  const std::string first = list.Written();
  TOpenList<List> again;
  CMemoryStream_AC written(first);
  try {
    again.LoadFromStream(written);
  } catch (const CException_AC&) {
    __builtin_trap();  // a list the program wrote could not be read
  }
  if (again.GetCount() != list.GetCount() || again.Written() != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  RunReader([&] { ReadList<TCustomColorList>(bytes); });
  RunReader([&] { ReadList<TNumericFormatList>(bytes); });
  RunReader([&] { ReadList<TGraphicFrameList>(bytes); });
  return 0;
}
