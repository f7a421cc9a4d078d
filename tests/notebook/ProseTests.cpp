// The text object: its stored form (end position, handle size, reading bounded by the end,
// damaged data), the stream over its characters, plain text in and out, styles over ranges and
// the search.
#include <gtest/gtest.h>

#include <string>

#include "notebook/Prose.h"
#include "notebook/ProseEngine.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "tests/notebook/NotebookTestSupport.h"

namespace quillon::test {
namespace {

using ProseObject = NotebookTest;

void SetText(TProse& prose, const std::string& text) {
  prose.ReplaceText(0, prose.GetTextLength(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()),
                    kProseDrawNone);
}

std::string AllText(const TProse& prose) { return prose.GetText(0, prose.GetTextLength()); }

TEST_F(ProseObject, StyledDataAtPosition100HoldsItsEndPosition) {
  TProse prose;
  SetText(prose, "Restriction map of pUC19");
  CMemoryStream_AC stream;
  for (int i = 0; i < 100; ++i) stream.WriteByte(uint8_t(i));
  prose.WriteStyledData(stream);
  const int64_t end = stream.GetPosition();
  EXPECT_EQ(end, stream.GetSize());
  stream.SetPosition(100);
  EXPECT_EQ(stream.ReadLong(), int32_t(end));
  // 104 + n: the engine's data follows the four bytes of the end position.
  EXPECT_GT(end, 104);

  Handle handle = NewHandle(0);
  prose.WriteToHandle(handle);
  CHandleStream_AC reader(handle);
  EXPECT_EQ(reader.ReadLong(), GetHandleSize(handle));
  EXPECT_EQ(GetHandleSize(handle), end - 100);
  DisposeHandle(handle);
}

TEST_F(ProseObject, ReadingReplacesTheTextWhollyAndStopsAtTheEndPosition) {
  TProse written;
  SetText(written, "Digest with EcoRI");
  ProseStyle bold;
  bold.faceBits = 1;
  bold.faceMask = 1;
  SetProseStyle(written.GetDocument(), 12, 17, bold, kProseDrawNone);
  CMemoryStream_AC stream;
  stream.WriteLong(7);
  written.WriteStyledData(stream);
  stream.WriteLong(0x0BADF00D);  // what follows in the same stream

  TProse read;
  SetText(read, "something else that was there before");
  stream.SetPosition(4);
  read.ReadStyledData(stream);
  EXPECT_EQ(AllText(read), "Digest with EcoRI");
  EXPECT_EQ(stream.ReadLong(), 0x0BADF00D);
  EXPECT_EQ(GetProseStyle(read.GetDocument(), 12, 17).faceBits & 1, 1);
  EXPECT_EQ(GetProseStyle(read.GetDocument(), 0, 11).faceBits & 1, 0);
  int16_t selection = 0, caret = 0;
  GetProseHighlightStates(read.GetDocument(), selection, caret);
  EXPECT_EQ(selection, kProseHighlightInactive);
}

TEST_F(ProseObject, DamagedStyledDataFailsAndLeavesAnEmptyText) {
  TProse written;
  SetText(written, "Ligation overnight at 16 degrees");
  Handle handle = NewHandle(0);
  written.WriteToHandle(handle);
  const int32_t size = GetHandleSize(handle);
  for (int32_t cut : {4, size / 2, size - 1}) {
    SCOPED_TRACE(cut);
    Handle part = NewHandle(cut);
    std::memcpy(*part, *handle, size_t(cut));
    // The end position still says the whole size: the reading runs out of data.
    TProse read;
    SetText(read, "old");
    EXPECT_THROW(read.ReadFromHandle(part), CException_AC);
    EXPECT_EQ(read.GetTextLength(), 0);
    DisposeHandle(part);
  }
  // An end position before the data bounds the reading: nothing is read past it.
  CHandleStream_AC patch(handle);
  patch.WriteLong(8);
  TProse read;
  EXPECT_THROW(read.ReadFromHandle(handle), CException_AC);
  DisposeHandle(handle);
}

// A store that takes the first bytes and then reports the disk full, as a file on a full disk does.
class CFullDiskStream : public CMemoryStream_AC {
 public:
  explicit CFullDiskStream(int64_t room) : fRoom(room) {}
  void WriteBytes(const void* buffer, int64_t count) override {
    if (GetPosition() + count > fRoom) ThrowCException(dskFulErr);
    CMemoryStream_AC::WriteBytes(buffer, count);
  }

 private:
  int64_t fRoom;
};

// The disk filling up while the text is stored is told as a full disk, not as a damaged file;
// damaged stored text is still told as a bad file format.
TEST_F(ProseObject, AFullDiskWhileStoringIsToldAsAFullDisk) {
  TProse prose;
  SetText(prose, std::string(3000, 'x'));
  for (int64_t room : {int64_t(10), int64_t(200)}) {  // past the four bytes of the end position
    SCOPED_TRACE(room);
    CFullDiskStream stream(room);
    int32_t error = 0;
    try {
      prose.WriteStyledData(stream);
    } catch (const CException_AC& e) {
      error = e.GetError();
    }
    EXPECT_EQ(error, dskFulErr);
  }
  Handle handle = NewHandle(0);
  prose.WriteToHandle(handle);
  (*handle)[12] = 'Z';  // not a hexadecimal digit of the first item's header
  TProse read;
  int32_t error = 0;
  try {
    read.ReadFromHandle(handle);
  } catch (const CException_AC& e) {
    error = e.GetError();
  }
  EXPECT_EQ(error, badFileFormat);
  DisposeHandle(handle);
}

TEST_F(ProseObject, TheStreamOverwritesAsManyCharactersAsItWritesAndAppendsAtTheEnd) {
  TProse prose;
  SetText(prose, "abcdef");
  TProseStream stream(prose.GetDocument());
  stream.SetPosition(2);
  stream.WriteBytes("XYZ", 3);
  EXPECT_EQ(AllText(prose), "abXYZf");
  stream.SetPosition(6);
  stream.WriteBytes("123", 3);
  EXPECT_EQ(AllText(prose), "abXYZf123");
  stream.SetSize(5);
  EXPECT_EQ(AllText(prose), "abXYZ");
  stream.SetSize(8);
  EXPECT_EQ(AllText(prose), "abXYZXXX");
  EXPECT_EQ(stream.GetSize(), 8);
  stream.SetPosition(100);
  EXPECT_EQ(stream.GetPosition(), 8);
  char buffer[4] = {};
  stream.SetPosition(1);
  stream.ReadBytes(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "bXY");
}

TEST_F(ProseObject, PlainTextComesInFromAStreamAndGoesOutWithoutTheBlockEnds) {
  TProse prose;
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "line " + std::to_string(i) + "\r";
  CMemoryStream_AC in;
  in.WriteBytes(big.data(), int64_t(big.size()));
  in.SetPosition(17);
  prose.ReplaceFromStream(in);
  EXPECT_EQ(in.GetPosition(), 17);
  EXPECT_EQ(AllText(prose), big);
  CMemoryStream_AC out;
  prose.WritePlainText(out);
  std::string written(size_t(out.GetSize()), '\0');
  out.SetPosition(0);
  out.ReadBytes(written.data(), out.GetSize());
  EXPECT_EQ(written, big);
  // Appending keeps what is there.
  CMemoryStream_AC more;
  more.WriteBytes("end", 3);
  prose.AppendFromStream(more);
  EXPECT_EQ(prose.GetText(prose.GetTextLength() - 4, prose.GetTextLength()), "\rend");
}

TEST_F(ProseObject, ATextStyleAppliesItsSetFacesAndLeavesTheOthers) {
  TProse prose;
  SetText(prose, "plain bold italic");
  ProseTextStyle italic;
  italic.face = 2;
  italic.size = 14;
  italic.color = RGBColor{65535, 0, 0};
  prose.SetTextStyle(11, 17, italic, kProseDrawNone);
  ProseTextStyle bold;
  bold.face = 1;
  bold.size = 14;
  bold.color = RGBColor{65535, 0, 0};
  prose.SetTextStyle(6, 17, bold, kProseDrawNone);
  const ProseStyle last = GetProseStyle(prose.GetDocument(), 11, 17);
  EXPECT_EQ(last.faceBits & 3, 3);  // still italic, now bold too
  EXPECT_EQ(last.pointSize >> 16, 14);
  EXPECT_EQ(GetProseStyle(prose.GetDocument(), 0, 5).faceBits & 3, 0);
  // An empty text takes the style for what is typed first.
  TProse empty;
  empty.SetTextStyle(0, 0, bold, kProseDrawNone);
  SetText(empty, "x");
  EXPECT_EQ(GetProseStyle(empty.GetDocument(), 0, 1).faceBits & 1, 1);
}

TEST_F(ProseObject, FaceBitsAndStyleEntriesConvertBothWays) {
  int16_t entries[33] = {};
  FaceBitsToStyleArray(0x05, entries);
  EXPECT_EQ(entries[1], -1);
  EXPECT_EQ(entries[2], 0);
  EXPECT_EQ(entries[3], -1);
  EXPECT_EQ(StyleArrayToFaceBits(entries), 0x05u);
}

TEST_F(ProseObject, TheSearchFindsForwardAndBackwardWithOrWithoutCase) {
  TProse prose;
  SetText(prose, "Taq polymerase; taq buffer; TAQman");
  CNotebookSearchState find;
  find.fFindText = "taq";
  EXPECT_EQ(prose.FindText(0, prose.GetTextLength(), find), 0);
  EXPECT_EQ(prose.FindText(1, prose.GetTextLength(), find), 16);
  EXPECT_EQ(prose.FindText(17, prose.GetTextLength(), find), 28);
  find.fCaseSensitive = true;
  EXPECT_EQ(prose.FindText(0, prose.GetTextLength(), find), 16);
  EXPECT_EQ(prose.FindText(17, prose.GetTextLength(), find), -1);
  find.fCaseSensitive = false;
  find.fBackwards = true;
  EXPECT_EQ(prose.FindText(prose.GetTextLength(), 0, find), 28);
  // Whole words only: "TAQman" no longer matches, and the text's two ends bound words too.
  find.fWholeWords = true;
  EXPECT_EQ(prose.FindText(prose.GetTextLength(), 0, find), 16);
  find.fBackwards = false;
  EXPECT_EQ(prose.FindText(0, prose.GetTextLength(), find), 0);
  EXPECT_EQ(prose.FindText(17, prose.GetTextLength(), find), -1);
  find.fFindText = "TAQman";
  EXPECT_EQ(prose.FindText(0, prose.GetTextLength(), find), 28);
  find.fFindText = "polymeras";
  EXPECT_EQ(prose.FindText(0, prose.GetTextLength(), find), -1);
  find.fFindText = "taq";
  find.fWholeWords = false;
  find.fBackwards = true;
  // The stored search settings read back.
  find.fReplaceText = "Pfu";
  find.fLocation = VPoint{40, 50};
  CMemoryStream_AC stream;
  find.WriteTo(stream);
  stream.SetPosition(0);
  CNotebookSearchState read;
  read.ReadFrom(stream);
  EXPECT_EQ(read.fFindText, "taq");
  EXPECT_EQ(read.fReplaceText, "Pfu");
  EXPECT_EQ(read.fLocation, (VPoint{40, 50}));
  EXPECT_TRUE(read.fBackwards);
}

}  // namespace
}  // namespace quillon::test
