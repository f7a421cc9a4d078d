#include <gtest/gtest.h>

#include <memory>

#include "app/BlockStore.h"
#include "app/BlockStream.h"
#include "app/ClippingStream.h"
#include "app/Copyable.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/framework/Document.h"
#include "tests/support/TestSupport.h"

namespace {

using quillon::test::HexBytes;
using quillon::test::ToHex;

// A copyable, storable element that records the handler it was cloned for. On a self-contained
// stream it writes its data inline; on a document's stream only a stream id, as data sets do.
class TSpecimen : public TObject, public MStreamable_AC, public MCopyable {
 public:
  TSpecimen() = default;
  explicit TSpecimen(int32_t value) : fValue(value) {}
  TSpecimen(const TSpecimen& other, TEventHandler* handler)
      : TObject(other), MStreamable_AC(other), MCopyable(other, handler), fValue(other.fValue),
        fOwner(handler) {}
  TSpecimen* Clone(TEventHandler* handler) const override { return new TSpecimen(*this, handler); }
  ClassID_AC GetStreamSignature() const override { return 0x7E0001; }
  void WriteTo(CStream_AC& stream) const override {
    MStreamInfo* info = GetStreamInfo(stream);
    const bool inline_ = info != nullptr && info->IsSelfContained();
    stream.WriteBoolean(inline_);
    if (inline_) stream.WriteLong(fValue);
    else stream.WriteShort(7);  // the id of the stream that would hold the data
  }
  void ReadFrom(CStream_AC& stream) override {
    if (stream.ReadBoolean()) fValue = stream.ReadLong();
    else stream.ReadShort();
  }
  int32_t fValue = 0;
  TEventHandler* fOwner = nullptr;
};

// Registered and streamable, but not copyable.
class TPlainRecord : public TObject, public MStreamable_AC {
 public:
  ClassID_AC GetStreamSignature() const override { return 0x7E0002; }
};

// Streamable and copyable, but never registered: readers cannot make it.
class TUnknownElement : public TSpecimen {
 public:
  using TSpecimen::TSpecimen;
  ClassID_AC GetStreamSignature() const override { return 0x7E0003; }
};

struct RegisterSamples {
  RegisterSamples() {
    RegisterClass<TSpecimen>("TSpecimen", 0x7E0001);
    RegisterClass<TPlainRecord>("TPlainRecord", 0x7E0002);
  }
} const gRegisterSamples;

TEventHandler* FakeHandler(int n) { return reinterpret_cast<TEventHandler*>(uintptr_t(0x1000 * n)); }

TEST(CloneableList, EmptyListForms) {
  TCloneableList list;
  CMemoryStream_AC full, elements;
  list.WriteTo(full);
  list.WriteElements(elements);
  EXPECT_EQ(ToHex(full.BytesAsString()), ToHex(HexBytes("0004 0002 00000008 00000000")));
  EXPECT_EQ(ToHex(elements.BytesAsString()), ToHex(HexBytes("00000000")));
  EXPECT_EQ(list.GetClassID(), 0x1000Cu);
  EXPECT_EQ(ClassIdForName("TCloneableList"), 0x1000Cu);
}

TEST(CloneableList, ElementsComeBackInOrderAndUnknownRecordsAreSkipped) {
  TCloneableList list;
  list.Append(new TSpecimen(1));
  list.Append(new TUnknownElement(99));  // skipped by readers
  list.Append(new TSpecimen(2));
  list.Append(new TSpecimen(3));
  CMemoryStream_AC stream;
  stream.WriteObject(&list);
  TPlainRecord plain;  // a record of a class that is registered but not copyable
  stream.SetPosition(0);
  std::unique_ptr<TObject> read(stream.ReadObject());
  auto* copy = dynamic_cast<TCloneableList*>(read.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetCount(), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(static_cast<TSpecimen*>(copy->At(i))->fValue, 0);
  // On a plain memory stream the specimens store only an id; on a clipping stream, their data.
  CHandleOwner bytes(NewHandle(0));
  {
    TClippingStream clip(bytes.Get(), nullptr);
    EXPECT_TRUE(clip.IsSelfContained());
    clip.WriteLong(2);  // an element-only form by hand: count 2, a non-copyable record, a specimen
    clip.WriteObject(&plain);
    TSpecimen five(5);
    clip.WriteObject(&five);
    clip.SetPosition(0);
    TCloneableList fromClip;
    fromClip.ReadElements(clip);
    ASSERT_EQ(fromClip.GetCount(), 1);
    EXPECT_EQ(static_cast<TSpecimen*>(fromClip.At(1))->fValue, 5);
  }
}

TEST(CloneableList, CloneCopiesEveryElementForTheHandler) {
  TCloneableList list;
  for (int i = 1; i <= 3; ++i) list.Append(new TSpecimen(i * 10));
  gCloneHandler = nullptr;
  std::unique_ptr<TCloneableList> copy(list.Clone(FakeHandler(7)));
  EXPECT_EQ(gCloneHandler, FakeHandler(7));
  ASSERT_EQ(copy->GetCount(), 3);
  for (int i = 1; i <= 3; ++i) {
    auto* element = static_cast<TSpecimen*>(copy->At(i));
    EXPECT_NE(element, list.At(i));
    EXPECT_EQ(element->fValue, i * 10);
    EXPECT_EQ(element->fOwner, FakeHandler(7));
  }
}

TEST(ClippingStream, IsSelfContainedAndBigEndianUnlikeABlockStream) {
  CHandleOwner bytes(NewHandle(0));
  TClippingStream clip(bytes.Get(), nullptr);
  TSpecimen specimen(0x01020304);
  specimen.WriteTo(clip);
  EXPECT_EQ(ToHex(HandleToString(bytes.Get())), "01 01 02 03 04");

  CBlockStore store(std::make_unique<CMemoryStream_AC>(), std::make_unique<CMemoryStream_AC>());
  uint16_t id = 0;
  auto blockStream = store.NewStream(id, 0);
  EXPECT_FALSE(blockStream->IsSelfContained());
  specimen.WriteTo(*blockStream);
  EXPECT_EQ(blockStream->GetSize(), 3);  // a flag and a stream id only

  TDocument document;
  TClippingStream tied(bytes.Get(), &document);
  EXPECT_EQ(GetStreamInfo(tied)->GetDocument(), &document);
}

}  // namespace
