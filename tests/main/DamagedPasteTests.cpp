// Results views pasted from the program's private clipboard flavour whose stored results were
// damaged by one byte (inputs of the clipboard fuzz target, kept under fuzz/reproducers/): each is
// refused as a damaged document while it is read, rather than accepted and then breaking a
// contract when it is drawn or written again under a kind no paste takes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "main/ProgramServices.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/framework/View.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

// The view the clipboard bytes of fuzz/<path> hold, read as the program reads a paste.
std::unique_ptr<TView> Paste(TViewDocument& document, const std::string& path) {
  const std::string bytes = quillon::test::ReadFileBytes(quillon::test::SourcePath("fuzz/" + path));
  CHandleOwner handle(StringToHandle(bytes));
  TClippingStream stream(handle.Get(), &document);
  ReadCurrentVersionStamp(stream);
  const int16_t kind = stream.ReadShort();
  return std::unique_ptr<TView>(GetProgramServices().MakeClipboardView(document, kind, stream));
}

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

}  // namespace
