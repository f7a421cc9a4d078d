/*
 * Tests how objects travel through a stream as records and how the class registry turns a stored
 * class id back into an object. Some sample classes read a different number of bytes than they
 * write, which shows how ReadObject treats a record's end. The stream tests fill a memory stream,
 * rewind it with SetPosition(0) and read back in writing order. RegisterSamples has to run before
 * that, because an unregistered class reads back as null.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/Streams.h"

namespace {

class TSample : public TObject, public MStreamable_AC {
 public:
  int32_t fValue = 0;
  std::string fName;
  ClassID_AC GetStreamSignature() const override { return 0x7F0001; }
  void ReadFrom(CStream_AC& s) override {
    fValue = s.ReadLong();
    fName = s.ReadPString();
  }
  // Writes the fields in the order ReadFrom takes them; the payload carries no field names to
  // match them by.
  void WriteTo(CStream_AC& s) const override {
    s.WriteLong(fValue);
    s.WritePString(fName);
  }
};

class TOther : public TObject, public MStreamable_AC {
 public:
  ClassID_AC GetStreamSignature() const override { return 0x7F0002; }
  void WriteTo(CStream_AC& s) const override { s.WriteLong(99); }
};

// Writes more than its record says it reads: the reader must stop at the record's end.
class TShortReader : public TObject, public MStreamable_AC {
 public:
  ClassID_AC GetStreamSignature() const override { return 0x7F0003; }
  void ReadFrom(CStream_AC& s) override { s.ReadShort(); }
  void WriteTo(CStream_AC& s) const override { s.WriteLong(0x01020304); }
};

// Reads eight bytes from a four-byte payload, so its ReadFrom has to run past the record.
class TOverReader : public TObject, public MStreamable_AC {
 public:
  ClassID_AC GetStreamSignature() const override { return 0x7F0004; }
  void ReadFrom(CStream_AC& s) override { s.ReadLongLong(); }
  void WriteTo(CStream_AC& s) const override { s.WriteLong(1); }
};

class TFirst : public TObject {};
class TSecond : public TObject {};

void RegisterSamples() {
  // The flag lets each test call this itself, in whatever order the tests run, without registering
  // twice.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClass<TSample>("TSample", 0x7F0001);
  RegisterClass<TShortReader>("TShortReader", 0x7F0003);
  RegisterClass<TOverReader>("TOverReader", 0x7F0004);
  // TOther is deliberately not registered.
}

TEST(Registry, FirstRegistrationOfANameWins) {
  RegisterClass<TFirst>("TDuplicate", 0x7F0010);
  RegisterClass<TSecond>("TDuplicate", 0x7F0011);
  std::unique_ptr<TObject> o(NewObjectByClassName("TDuplicate"));
  EXPECT_NE(dynamic_cast<TFirst*>(o.get()), nullptr);
  EXPECT_EQ(ClassIdForName("TDuplicate"), 0x7F0010u);
  // The class name comes from the registration, not from the C++ type TFirst.
  EXPECT_EQ(o->GetClassName(), "TDuplicate");
  EXPECT_EQ(NewObjectByClassName("TNoSuchClass"), nullptr);
}

TEST(Registry, ObjectRecordsRoundTripAndUnknownClassesAreSkipped) {
  RegisterSamples();
  TSample a;
  a.fValue = 42;
  a.fName = "first";
  TOther unknown;
  TSample b;
  b.fValue = -7;
  b.fName = "second";

  CMemoryStream_AC s;
  s.WriteObject(&a);
  s.WriteObject(&unknown);
  s.WriteObject(nullptr);
  s.WriteObject(&b);

  s.SetPosition(0);
  std::unique_ptr<TObject> ra(s.ReadObject());
  // The id 0x7F0002 is not registered, so this gives null, yet its four payload bytes are passed
  // over and the records behind it still read correctly.
  std::unique_ptr<TObject> rUnknown(s.ReadObject());
  std::unique_ptr<TObject> rNull(s.ReadObject());
  std::unique_ptr<TObject> rb(s.ReadObject());
  ASSERT_NE(dynamic_cast<TSample*>(ra.get()), nullptr);
  EXPECT_EQ(static_cast<TSample*>(ra.get())->fValue, 42);
  EXPECT_EQ(rUnknown, nullptr);
  EXPECT_EQ(rNull, nullptr);
  ASSERT_NE(dynamic_cast<TSample*>(rb.get()), nullptr);
  EXPECT_EQ(static_cast<TSample*>(rb.get())->fName, "second");
  EXPECT_EQ(s.GetRemaining(), 0);
}

TEST(Registry, ReaderStopsAtTheRecordEndAndRefusesOverruns) {
  RegisterSamples();
  CMemoryStream_AC s;
  TShortReader shortReader;
  TOverReader overReader;
  s.WriteObject(&shortReader);
  s.WriteLong(0x55555555);
  s.WriteObject(&overReader);
  // With these four bytes, eight follow the overReader record's header, so its read fails at the
  // record's limit with badFileFormat and not at the end of the stream.
  s.WriteLong(0);
  s.SetPosition(0);
  std::unique_ptr<TObject> o(s.ReadObject());
  EXPECT_NE(o, nullptr);
  EXPECT_EQ(s.ReadLong(), 0x55555555);
  try {
    std::unique_ptr<TObject> bad(s.ReadObject());
    FAIL() << "an overrun must fail";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), badFileFormat);
  }
}

TEST(Registry, DamagedRecordHeadersFailCleanly) {
  RegisterSamples();
  // Length larger than the stream.
  CMemoryStream_AC s;
  s.WriteByte(1);
  // This id is registered, so the length is what fails here, not the class lookup.
  s.WriteUnsignedLong(0x7F0001);
  s.WriteLong(1000000);
  s.SetPosition(0);
  EXPECT_THROW(s.ReadObject(), CException_AC);
  // Unknown tag.
  CMemoryStream_AC t;
  t.WriteByte(9);
  t.SetPosition(0);
  EXPECT_THROW(t.ReadObject(), CException_AC);
}

TEST(Registry, RequireCast) {
  TFirst first;
  TObject* o = &first;
  EXPECT_EQ(RequireCast<TFirst>(o), &first);
  // A null pointer passes through as null; a wrong type throws.
  EXPECT_EQ(RequireCast<TFirst>(static_cast<TObject*>(nullptr)), nullptr);
  try {
    RequireCast<TSecond>(o);
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "require_throw");
  }
}

}  // namespace
