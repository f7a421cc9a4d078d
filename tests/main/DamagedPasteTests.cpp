// Results views pasted from the program's private clipboard flavour whose stored results were
// damaged by one byte (inputs of the clipboard fuzz target, kept under fuzz/reproducers/): each is
// refused as a damaged document while it is read, rather than accepted and then breaking a
// contract when it is drawn or written again under a kind no paste takes. A results view holds
// results of its own kind only, whether it comes from the clipboard or from a notebook's figures;
// a figure of no kind is not left out of what a container writes: the write fails, saying so.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ClippingStream.h"
#include "app/StorageErrors.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "main/ProgramServices.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/framework/View.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ChildView.h"
#include "ui/ViewKinds.h"

namespace {

std::string FuzzBytes(const std::string& path) {
  return quillon::test::ReadFileBytes(quillon::test::SourcePath("fuzz/" + path));
}

// The view clipboard bytes hold, read as the program reads a paste.
std::unique_ptr<TView> PasteBytes(TViewDocument& document, const std::string& bytes) {
  CHandleOwner handle(StringToHandle(bytes));
  TClippingStream stream(handle.Get(), &document);
  ReadCurrentVersionStamp(stream);
  const int16_t kind = stream.ReadShort();
  return std::unique_ptr<TView>(GetProgramServices().MakeClipboardView(document, kind, stream));
}

// The view clipboard bytes of fuzz/<path> hold.
std::unique_ptr<TView> Paste(TViewDocument& document, const std::string& path) {
  return PasteBytes(document, FuzzBytes(path));
}

// The same bytes read as a notebook reads one of its figures: the kind, then the figure's stream.
std::unique_ptr<TChildView> ReadFigure(TViewDocument& document, const std::string& bytes) {
  CHandleOwner handle(StringToHandle(bytes));
  TClippingStream stream(handle.Get(), &document);
  ReadCurrentVersionStamp(stream);
  std::unique_ptr<TChildView> figure(MakeStoredFigure(stream.ReadShort(), &document));
  figure->ReadFrom(stream);
  return figure;
}

// The error a read fails with (0 when it does not fail).
template <typename Read>
int32_t FailureOf(Read read) {
  try {
    read();
  } catch (const CException_AC& failure) {
    return failure.GetError();
  }
  return 0;
}

// Results views of the checked-in clipboard seeds, with the place of the low byte of the view
// kind their first results name.
const struct {
  const char* seed;
  int16_t kind;
  size_t kindByte;
} kResultsSeeds[] = {
    {"dot-matrix", kDotMatrixViewKind, 24723},
    {"orfs", 20, 3187},
    {"segment-search", 32, 1071},
};

TEST(DamagedPastes, ResultsNoResultsViewCanShowAreRefusedAsDamaged) {
  quillon::test::PrepareProgram();
  const struct {
    const char* seed;     // what the damaged bytes were changed from
    const char* damaged;  // one byte changed
  } cases[] = {
      // the results name the view kind of a table figure
      {"garnier-robson-exact", "results-naming-a-table-figure"},
      // a stored data set of another class where the graph's points belong
      {"garnier-robson-exact", "graph-points-of-another-class"},
      // ORF results read without one of their axes
      {"orfs-packed", "orf-map-without-an-axis"},
      // dot-matrix results naming the ORF map's kind
      {"dot-matrix", "results-naming-another-results-view"},
      // dot-matrix results read without one of their axes
      {"dot-matrix", "dot-matrix-without-an-axis"},
      // the run's record of a class no program knows
      {"orfs", "results-whose-run-is-of-no-known-class"},
      // the run's parameters of a class no program knows
      {"orfs", "run-whose-parameters-are-of-no-known-class"},
  };
  TViewDocument document(nullptr, 'Ntbk');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damaged);
    EXPECT_NE(Paste(document, std::string("corpus/private_clipboard/") + c.seed), nullptr);
    try {
      Paste(document, std::string("reproducers/private_clipboard/") + c.damaged);
      ADD_FAILURE() << "the damaged results were read";
    } catch (const CException_AC& failure) {
      EXPECT_EQ(failure.GetError(), badFileFormat);
    }
  }
}

TEST(DamagedPastes, ResultsNamingAnotherResultsViewAreRefusedOnPasteAndInANotebook) {
  quillon::test::PrepareProgram();
  TViewDocument document(nullptr, 'Ntbk');
  for (const auto& seed : kResultsSeeds) {
    const std::string bytes = FuzzBytes(std::string("corpus/private_clipboard/") + seed.seed);
    ASSERT_EQ(uint8_t(bytes.at(seed.kindByte)), uint8_t(seed.kind)) << seed.seed;
    for (int16_t other = kFirstResultsViewKind; other <= kLastViewKind; ++other) {
      if (other == seed.kind) continue;
      SCOPED_TRACE(std::string(seed.seed) + " naming kind " + std::to_string(other));
      std::string damaged = bytes;
      damaged[seed.kindByte] = char(other);
      EXPECT_EQ(FailureOf([&] { PasteBytes(document, damaged); }), badFileFormat);
      EXPECT_EQ(FailureOf([&] { ReadFigure(document, damaged); }), badFileFormat);
    }
  }
}

// A results view is read with its whole run. The clipboard seeds of every results view store,
// after the view kind and the flag byte (and the dot matrix's one byte more), the run's record (a
// tag, the class id, the length), whose body opens with the parameters' record: either of a class
// no program knows is a damaged document, on paste and in a notebook, not a figure without a run
// that no save can store, nor a lack of memory.
TEST(DamagedPastes, ARunOrItsParametersOfNoKnownClassAreRefusedAsDamaged) {
  quillon::test::PrepareProgram();
  TViewDocument document(nullptr, 'Ntbk');
  const struct {
    const char* seed;
    size_t runRecord;  // the place of the run record's tag
  } cases[] = {{"dot-matrix", 12},      {"garnier-robson", 11}, {"garnier-robson-cancelled", 11},
               {"orfs", 11},            {"segment-search", 11}, {"network-exchange", 11}};
  for (const auto& c : cases) {
    const std::string bytes = FuzzBytes(std::string("corpus/private_clipboard/") + c.seed);
    const size_t runClass = c.runRecord + 4, parametersClass = c.runRecord + 13;  // low bytes
    ASSERT_EQ(bytes.substr(c.runRecord, 5), std::string("\x01\x00\x01\x00\x00", 5)) << c.seed;
    ASSERT_EQ(bytes.substr(c.runRecord + 9, 3), std::string("\x01\x00\x02", 3)) << c.seed;
    EXPECT_NE(PasteBytes(document, bytes), nullptr) << c.seed;
    for (size_t at : {runClass, parametersClass}) {
      SCOPED_TRACE(std::string(c.seed) + " damaged at byte " + std::to_string(at));
      std::string damaged = bytes;
      damaged[at] = char(0xEE);
      EXPECT_EQ(FailureOf([&] { PasteBytes(document, damaged); }), badFileFormat);
      EXPECT_EQ(FailureOf([&] { ReadFigure(document, damaged); }), badFileFormat);
    }
  }
}

// Results that name no view are the view's own: it is copied and stored under its kind.
TEST(DamagedPastes, ResultsNamingNoViewAreCopiedAndStoredUnderTheViewsKind) {
  quillon::test::PrepareProgram();
  TViewDocument document(nullptr, 'Ntbk');
  for (const auto& seed : kResultsSeeds) {
    SCOPED_TRACE(seed.seed);
    std::string bytes = FuzzBytes(std::string("corpus/private_clipboard/") + seed.seed);
    bytes[seed.kindByte] = char(kNoViewKind);
    std::unique_ptr<TView> pasted = PasteBytes(document, bytes);
    auto* view = dynamic_cast<TDocumentView*>(pasted.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetClipboardKind(), seed.kind);
    const std::string copied = view->PrivateFlavorBytes();
    ASSERT_FALSE(copied.empty());
    EXPECT_NE(PasteBytes(document, copied), nullptr);
    std::unique_ptr<TChildView> figure = ReadFigure(document, bytes);
    EXPECT_EQ(figure->GetClipboardKind(), seed.kind);
  }
}

// A figure of no kind (a results view without its run) fails a container's write, with the
// message that says the save was not made, before anything is written.
TEST(DamagedPastes, AFigureOfNoKindFailsTheWriteInsteadOfBeingLeftOut) {
  quillon::test::PrepareProgram();
  TViewDocument document(nullptr, 'Ntbk');
  std::unique_ptr<TChildView> empty(MakeFigureOfKind(20, &document));
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(empty->GetClipboardKind(), kNoViewKind);
  std::unique_ptr<TChildView> kept = ReadFigure(document, FuzzBytes("corpus/private_clipboard/orfs"));
  CMemoryStream_AC stream;
  try {
    WriteStoredFigures(stream, {kept.get(), empty.get()});
    ADD_FAILURE() << "a figure of no kind was left out";
  } catch (const CException_AC& failure) {
    EXPECT_EQ(failure.GetMessage(), StorageMessageNumber(kMsgFigureNotStored));
  }
  EXPECT_EQ(stream.GetSize(), 0);
}

}  // namespace
