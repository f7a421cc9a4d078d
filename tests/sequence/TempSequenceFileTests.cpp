// Token files in the data folder and the temporary sequence streams of analyses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/TempSequenceFiles.h"
#include "tests/sequence/SequenceFileTestSupport.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

// The data folders made in a throw-away home from a bundle without shipped files.
class TokenFiles : public SequenceFileTest {
 protected:
  void SetUp() override {
    SequenceFileTest::SetUp();
    const char* bundle = std::getenv("QUILLON_BUNDLE");
    fSavedBundle = bundle ? bundle : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fSavedConfig = config ? config : "";
    setenv("XDG_CONFIG_HOME", (Dir() / "config").c_str(), 1);
    fs::create_directories(Dir() / "bundle" / "Resources");
    fs::copy_file(QUILLON_VIEWS_RSRC, Dir() / "bundle" / "Resources" / "QuillonViews.rsrc");
    for (const auto& entry : DataFolderRegistry::ReadFolderList())
      fs::create_directories(Dir() / "bundle" / "SharedSupport" / MacRomanToUTF8(entry.name));
    setenv("QUILLON_BUNDLE", (Dir() / "bundle").c_str(), 1);
    InitPreferencesAndDataFolders();
    fFolder = gDataFolderRegistry->LocateFolderPath('Toke');
  }
  void TearDown() override {
    FreePreferencesAndDataFolders();
    setenv("XDG_CONFIG_HOME", fSavedConfig.c_str(), 1);
    setenv("QUILLON_BUNDLE", fSavedBundle.c_str(), 1);
    SequenceFileTest::TearDown();
  }
  fs::path fFolder;
  std::string fSavedBundle, fSavedConfig;
};

TEST_F(TokenFiles, SameTitlesAreNumbered) {
  FSSpec first, second;
  CreateTokenFile(1, "Plasmid", first);
  CreateTokenFile(2, "Plasmid", second);
  EXPECT_EQ(first.name, "Plasmid");
  EXPECT_EQ(second.name, "Plasmid 2");
  EXPECT_TRUE(IsTokenFile(first));
  FInfo info;
  ASSERT_EQ(FSpGetFInfo(second, info), noErr);
  EXPECT_EQ(info.fdType, OSType('TmpP'));
  EXPECT_EQ(info.fdCreator, OSType('Quil'));
  EXPECT_EQ(fs::file_size(fFolder / "Plasmid"), 0u);
  // A 63-character title whose name is taken is shortened to leave room for the number.
  const std::string title(63, 't');
  FSSpec a, b, c;
  CreateTokenFile(1, title, a);
  CreateTokenFile(1, title, b);
  CreateTokenFile(1, title, c);
  EXPECT_EQ(a.name, title);
  EXPECT_EQ(b.name, title.substr(0, 61) + " 2");
  EXPECT_EQ(c.name, title.substr(0, 61) + " 3");
  // Renaming onto a taken name numbers it too.
  RenameTokenFile(second, "Plasmid");
  EXPECT_EQ(second.name, "Plasmid 2");
  RenameTokenFile(a, "Plasmid");
  EXPECT_EQ(a.name, "Plasmid 3");
  EXPECT_TRUE(IsTokenFile(first));
  RenameTokenFile(second, "Other");
  EXPECT_EQ(second.name, "Other");
  EXPECT_TRUE(fs::exists(fFolder / "Other"));
  EXPECT_EQ(DeleteTokenFile(second), noErr);
  EXPECT_THROW(IsTokenFile(second), CException_AC);
  EXPECT_EQ(TokenFileType(3), OSType('    '));
  EXPECT_EQ(SavedFileType(2), OSType('SeqP'));
}

// The tokens of ended runs go when a run starts; those that a run still going holds open stay.
TEST_F(TokenFiles, LeftoversGoAtStartUpAndOtherFilesStay) {
  FSSpec spec;
  CreateTokenFile(1, "a", spec);
  CreateTokenFile(2, "b", spec);
  CreateTokenFile(1, "c", spec);
  FSSpec open;
  std::unique_ptr<TFile> held = CreateTokenFile(2, "open", open);
  WriteFileBytes(fFolder / "keep.txt", "x");
  fs::create_directory(fFolder / "sub");
  EXPECT_EQ(DeleteLeftoverTokenFiles(), 3);
  EXPECT_TRUE(fs::exists(fFolder / "keep.txt"));
  EXPECT_TRUE(fs::exists(fFolder / "sub"));
  EXPECT_FALSE(fs::exists(fFolder / "a"));
  EXPECT_FALSE(fs::exists(fFolder / "b"));
  EXPECT_TRUE(IsTokenFile(open));
  held.reset();
  EXPECT_EQ(DeleteLeftoverTokenFiles(), 1);
  EXPECT_FALSE(FSpExists(open));
}

// A token taken away is made again, held open, under its name or, when another file took that,
// under a numbered one; one that is there is left as it is.
TEST_F(TokenFiles, ATokenTakenAwayIsMadeAgain) {
  FSSpec spec;
  std::unique_ptr<TFile> held = CreateTokenFile(1, "Plasmid", spec);
  const FSSpec first = spec;
  RemakeMissingTokenFile(1, spec, held);
  EXPECT_TRUE(SameSpec(spec, first));
  ASSERT_EQ(FSpDelete(spec), noErr);
  RemakeMissingTokenFile(1, spec, held);
  EXPECT_TRUE(SameSpec(spec, first));
  EXPECT_TRUE(IsTokenFile(spec));
  EXPECT_EQ(DeleteLeftoverTokenFiles(), 0);
  // Another file took the name.
  ASSERT_EQ(FSpDelete(spec), noErr);
  WriteFileBytes(fFolder / "Plasmid", "someone else's");
  RemakeMissingTokenFile(1, spec, held);
  EXPECT_EQ(spec.name, "Plasmid 2");
  EXPECT_TRUE(IsTokenFile(spec));
  EXPECT_EQ(ReadFileBytes(fFolder / "Plasmid"), "someone else's");
}

// A source over one sequence that counts its acquisitions and releases.
class TestSource : public MSequenceSource {
 public:
  explicit TestSource(TSequence* sequence) : fSequence(sequence) {}
  MSequenceSource* CloneSource() const override { return new TestSource(*this); }
  TSequence* AcquireSequence() override {
    ++acquired;
    return fSequence;
  }
  void ReleaseSequence(TSequence*) override { ++released; }
  static inline int acquired = 0;
  static inline int released = 0;

 private:
  TSequence* fSequence;
};

class TempStreams : public SequenceFileTest {
 protected:
  TSequence* Make(int16_t kind, const std::string& residues) {
    fSequence.reset(NewSequenceOfKind(kind, "s"));
    fSequence->AttachToDocument(&Host());
    fSequence->InsertResidues(0, residues.data(), int32_t(residues.size()));
    return fSequence.get();
  }
  static std::string Content(TTempSequenceFileStream& stream) {
    std::string bytes(size_t(stream.GetSize()), '\0');
    stream.SetPosition(0);
    stream.ReadBytes(bytes.data(), int64_t(bytes.size()));
    return bytes;
  }
  std::unique_ptr<TSequence> fSequence;
};

TEST_F(TempStreams, InputHoldsUngappedUpperCaseResiduesWithT) {
  auto* rna = static_cast<TNucleotideSequence*>(Make(1, "acgu--acguACGUacguac"));
  rna->SetNucleicType(kNucleicRNA);
  TestSource source(rna);
  TestSource::acquired = TestSource::released = 0;
  std::unique_ptr<TTempSequenceFileStream> stream(
      NewTempSequenceFileStream(&source, kTempStreamInput, 10, 8));
  EXPECT_EQ(Content(*stream), "GTACGTAC");  // ungapped 10..17 of acgu acgu ACGU acgu ac
  EXPECT_EQ(stream->GetStart(), 10);
  EXPECT_EQ(stream->GetEnd(), 18);
  EXPECT_EQ(TestSource::acquired, 1);
  EXPECT_EQ(TestSource::released, 1);
  const fs::path file = stream->GetFile()->GetPath();
  EXPECT_TRUE(fs::exists(file));
  stream.reset();
  EXPECT_FALSE(fs::exists(file));
  // A range beyond the sequence breaks the contract, and the sequence is still released.
  EXPECT_THROW(NewTempSequenceFileStream(&source, kTempStreamInput, 10, 100), std::logic_error);
  EXPECT_EQ(TestSource::acquired, TestSource::released);
}

TEST_F(TempStreams, WrappedInputRunsThroughTheOrigin) {
  std::string residues;
  for (int i = 0; i < 100; ++i) residues.push_back("ACGT"[i % 4]);
  residues[90] = 'N';
  TSequence* s = Make(1, residues);
  TestSource source(s);
  std::unique_ptr<TTempSequenceFileStream> stream(
      NewWrappedTempSequenceFileStream(&source, kTempStreamInput, 90, 10, 5));
  EXPECT_EQ(Content(*stream), residues.substr(90, 10) + residues.substr(0, 5));
  EXPECT_EQ(stream->GetEnd(), 5);
}

TEST_F(TempStreams, OutputIsWrittenBackWhenTheStreamGoes) {
  TSequence* s = Make(1, "GGGGCCCC");
  TestSource source(s);
  {
    std::unique_ptr<TTempSequenceFileStream> stream(
        NewTempSequenceFileStream(&source, kTempStreamOutput, 0, 0));
    stream->WriteBytes("ACGT", 4);
  }
  EXPECT_EQ(Letters(s), "ACGTGGGGCCCC");
  {
    // Replacing a range in the middle.
    std::unique_ptr<TTempSequenceFileStream> stream(
        NewTempSequenceFileStream(&source, kTempStreamOutput, 4, 4));
    EXPECT_EQ(stream->GetSize(), 4);
    stream->SetSize(0);
    stream->WriteBytes("TT", 2);
    stream->WriteBack();
  }
  EXPECT_EQ(Letters(s), "ACGTTTCCCC");
}

}  // namespace
