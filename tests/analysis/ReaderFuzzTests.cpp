// Stored runs, results and data sets read from damaged bytes: bit flips, cut records and stray
// values are refused with an error (or read into something harmless), never a crash, a hang or
// an allocation sized by a damaged number. The clipboard's inline data is tried the same way.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "analysis/TitleFormat.h"
#include "app/ClippingStream.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "tests/analysis/AnalysisTestSupport.h"

using namespace quillon::test;

namespace {

class ReaderFuzz : public AnalysisTest {
 protected:
  // A finished run with every kind of data set in its result, stored as an object record.
  std::string StoredRun(bool selfContained) {
    FakeSequenceDocument& document = OpenDocument("dna" + std::to_string(fDocuments.size()));
    TSequence* s = Add(document, "s", "ACGTACGTAC");
    TAnalysis run(kEachSequenceID, InputOf(document, {s}).release());
    run.SetOutputArgs(OutputToNotebook());
    run.SetState(kRunFinished);
    auto result = std::make_unique<TNotebookResults>(fNotebook.get(), 17, "Stored");
    auto* points = new TGraphPoints(fNotebook.get(), 0, 0, 0, 0, 0);
    points->AddPoint(GraphPoint{1, 2, 3});
    result->DataSets().Append(points);
    const MatchColumn columns[1] = {{0, 0, "Site"}};
    auto* matches = new TMatchList(fNotebook.get(), 1, columns);
    matches->AppendRecord(MatchHead{true, 1, 2, 3}, columns);
    result->DataSets().Append(matches);
    auto* labels = new TLabelData(fNotebook.get());
    labels->AddLabel(4, "four");
    result->DataSets().Append(labels);
    result->DataSets().Append(new TIndexedStream(fNotebook.get(), 2));
    result->DataSets().Append(new T3DGraphPoints(fNotebook.get(), 0, 1, 0, 1));
    run.GetResults()->Append(result.release());
    if (selfContained) {
      CHandleOwner bytes(NewHandle(0));
      TClippingStream clip(bytes.Get(), fNotebook.get());
      clip.WriteObject(&run);
      return HandleToString(bytes.Get());
    }
    uint16_t id = 0;
    std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
    stream->WriteObject(&run);
    std::string bytes = StreamBytes(*stream);
    DeleteBlockStream(*stream);
    // The run's data sets stay in the notebook: the copies read name them.
    for (ArrayIndex_AC i = 1; i <= 5; ++i)
      static_cast<TNotebookResults*>(run.GetResults()->At(1))->GetDataSet(i)->ReleaseStream();
    return bytes;
  }

  // Reads the bytes as one object; answers whether it was refused.
  bool ReadDamaged(const std::string& bytes, bool selfContained) {
    try {
      std::unique_ptr<TObject> object;
      if (selfContained) {
        CHandleOwner handle(StringToHandle(bytes));
        TClippingStream clip(handle.Get(), fNotebook.get());
        object.reset(clip.ReadObject());
      } else {
        uint16_t id = 0;
        std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
        stream->WriteBytes(bytes.data(), int64_t(bytes.size()));
        stream->SetPosition(0);
        object.reset(stream->ReadObject());
      }
      // What was read must be usable as far as its stored numbers go.
      if (auto* run = dynamic_cast<TAnalysis*>(object.get())) {
        if (auto* result = dynamic_cast<TNotebookResults*>(run->GetResultsItem(1))) {
          for (ArrayIndex_AC i = 1; i <= result->DataSets().GetCount(); ++i) {
            TDataSet* set = result->GetDataSet(i);
            if (auto* points = dynamic_cast<TGraphPoints*>(set); points && points->GetCount() > 0) points->GetMaxY();
            set->ReleaseStream();  // damaged ids may name streams of other objects
          }
        }
      }
      return false;
    } catch (const CException_AC&) {
      return true;
    } catch (const std::logic_error&) {
      return true;
    }
  }
};

}  // namespace

TEST_F(ReaderFuzz, DamagedRunsAreRefusedOrReadSafely) {
  for (bool selfContained : {false, true}) {
    SCOPED_TRACE(selfContained);
    const std::string good = StoredRun(selfContained);
    ASSERT_FALSE(ReadDamaged(good, selfContained));
    std::mt19937 random(20);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
      std::string bytes = good;
      const int kind = round % 4;
      if (kind == 0) {
        bytes.resize(random() % bytes.size());
      } else if (kind == 1) {
        for (int flips = 0; flips < 3; ++flips) bytes[random() % bytes.size()] ^= char(1 << (random() % 8));
      } else if (kind == 2) {
        // A stored number made huge or negative.
        const size_t at = random() % (bytes.size() - 4);
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = char(random() % 2 == 0 ? 0xFF : 0x7F);
      } else {
        bytes.insert(random() % bytes.size(), std::string(1 + random() % 8, char(random())));
      }
      if (ReadDamaged(bytes, selfContained)) ++refused;
    }
    EXPECT_GT(refused, 0);
  }
}
