#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "platform/core/Streams.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceInfo.h"
#include "platform/core/Exceptions.h"
#include "tests/support/TestSupport.h"
#include "tests/sequence/SequenceModel.h"
#include "tests/sequence/SequenceTestSupport.h"

using quillon::test::MemorySequenceHost;

namespace {

// A memory stream that counts the bytes read and written through it.
class CountingRep : public CMemoryStreamRep_AC {
 public:
  explicit CountingRep(const std::string& s) : CMemoryStreamRep_AC(std::vector<uint8_t>(s.begin(), s.end())) {}
  int64_t ReadSome(void* b, int64_t n) override {
    reads.push_back({GetPosition(), n});
    return CMemoryStreamRep_AC::ReadSome(b, n);
  }
  void Write(const void* b, int64_t n) override {
    written += n;
    CMemoryStreamRep_AC::Write(b, n);
  }
  std::vector<std::pair<int64_t, int64_t>> reads;
  int64_t written = 0;
};

class Sequences : public ::testing::Test {
 protected:
  void SetUp() override { quillon::test::PrepareResidueTables(); }

  // A DNA sequence of the host holding the residues.
  std::unique_ptr<TSequence> Make(const std::string& residues, int16_t kind = 1) {
    std::unique_ptr<TSequence> s(NewSequenceOfKind(kind, "test"));
    s->AttachToDocument(&host);
    s->InsertResidues(0, residues.data(), int32_t(residues.size()));
    return s;
  }
  // A sequence over a counting stream.
  std::unique_ptr<TSequence> OverCounting(const std::string& residues, CountingRep*& rep) {
    std::unique_ptr<TSequence> s(new TNucleotideSequence("counted"));
    rep = new CountingRep(residues);
    s->AdoptResidueStream(std::make_unique<CRandomAccessStream_AC>(rep));
    rep->reads.clear();
    return s;
  }
  static std::string All(TSequence& s, int16_t flags = 0) {
    std::string out(size_t(s.GetLength(flags)), '\0');
    s.GetResidues(out.data(), int32_t(out.size()), 0, flags);
    return out;
  }

  MemorySequenceHost host;
};

TEST_F(Sequences, WindowReusesCachedBytes) {
  CountingRep* rep = nullptr;
  auto s = OverCounting(std::string(5000, 'A'), rep);
  s->LockRange(0, 10, true);
  s->UnlockRange(false);
  rep->reads.clear();
  s->LockRange(5, 20, true);
  s->UnlockRange(false);
  ASSERT_EQ(rep->reads.size(), 1u);
  EXPECT_EQ(rep->reads[0], (std::pair<int64_t, int64_t>{10, 10}));
  EXPECT_EQ(s->GetCachedRange().start, 0);
  EXPECT_EQ(s->GetCachedRange().end, 20);
  // A large lock makes a window of its own size, and a small one shrinks it back.
  s->LockRange(0, 4000, true);
  EXPECT_EQ(s->GetWindowSize(), 4000u);
  s->UnlockRange(false);
  s->LockRange(4500, 4600, true);
  EXPECT_EQ(s->GetWindowSize(), 1024u);
  s->UnlockRange(false);
}

TEST_F(Sequences, DirtyRangesJoinAndFlushOnce) {
  CountingRep* rep = nullptr;
  auto s = OverCounting(std::string(5000, 'a'), rep);
  s->LockRange(0, 1024, true);
  s->UnlockRange(false);
  std::memset(s->LockRange(0, 5, true), 'C', 5);
  s->UnlockRange(true);
  std::memset(s->LockRange(100, 105, true), 'G', 5);
  s->UnlockRange(true);
  EXPECT_EQ(s->GetDirtyRange().start, 0);
  EXPECT_EQ(s->GetDirtyRange().end, 105);
  EXPECT_EQ(rep->written, 0);
  s->FlushCache();
  EXPECT_EQ(rep->written, 105);
  std::string bytes(rep->Bytes().begin(), rep->Bytes().end());
  EXPECT_EQ(bytes.substr(0, 6), "CCCCCa");
  EXPECT_EQ(bytes.substr(99, 7), "aGGGGGa");
  // Moving the window far away writes the dirty bytes back first.
  std::memset(s->LockRange(10, 12, true), 'T', 2);
  s->UnlockRange(true);
  s->LockRange(400, 500, true);  // still inside one window: nothing written
  s->UnlockRange(false);
  EXPECT_EQ(rep->Bytes()[10], 'a');
  s->LockRange(4000, 4100, true);
  s->UnlockRange(false);
  EXPECT_EQ(rep->Bytes()[10], 'T');
}

TEST_F(Sequences, UngappedUpperCaseLocks) {
  auto s = Make("AC--gt-A");
  const uint8_t* p = s->LockResidues(0, 5, kLockUngapped);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 5), "ACgtA");
  s->UnlockResidues();
  EXPECT_EQ(s->GetCachedRange().end, 0);
  EXPECT_EQ(All(*s, kLockAnalysis), "ACGTA");
  EXPECT_EQ(All(*s), "AC--gt-A");
  // The stop bullet and gaps are left alone by upper-casing.
  auto p2 = Make("mk\xA5-a", 2);
  EXPECT_EQ(All(*p2, kLockUpperCase), "MK\xA5-A");
  // Lower-case letters alone in long upper-case runs, at either end of a run of 32 and in the
  // tail, and runs without any, are found wherever they lie.
  std::string text(100, 'K');
  for (int at : {0, 31, 32, 63, 64, 99}) text[size_t(at)] = 'w';
  text[40] = 'x';
  std::string upper = text;
  for (char& c : upper) c = char(c == 'w' ? 'W' : c == 'x' ? 'X' : c);
  auto p3 = Make(text, 2);
  EXPECT_EQ(All(*p3, kLockUpperCase), upper);
  EXPECT_EQ(p3->GetAmbiguityCount(), 1);
}

TEST_F(Sequences, FillsAndGapRemovalAcrossPieces) {
  auto s = Make("ACGT");
  s->InsertFill(2, 'N', 3000);
  EXPECT_EQ(s->GetLength(0), 3004);
  EXPECT_EQ(All(*s), "AC" + std::string(3000, 'N') + "GT");
  std::string gapped, plain;
  for (int i = 0; i < 3000; ++i) {
    char c = "ACGT"[i % 4];
    gapped.push_back(c);
    plain.push_back(c);
    if (i % 97 == 0) gapped += "--";
  }
  auto g = Make("TT" + gapped + "-TT");
  const int32_t gaps = int32_t(gapped.size() - plain.size());
  g->RemoveGaps(2, 2 + int32_t(gapped.size()));
  EXPECT_EQ(g->GetLength(0), int32_t(2 + plain.size() + 3));
  EXPECT_EQ(All(*g), "TT" + plain + "-TT");
  EXPECT_GT(gaps, 60);
}

struct WordPattern : MSequenceSearchPattern {
  std::string word;
  explicit WordPattern(std::string w) : word(std::move(w)) {}
  int32_t MinimumLength() const override { return int32_t(word.size()); }
  int16_t Search(const uint8_t* buffer, int32_t length, int32_t& position) const override {
    if (length < int32_t(word.size())) return 2;
    std::string text(reinterpret_cast<const char*>(buffer), size_t(length));
    size_t at = text.find(word);
    if (at == std::string::npos) return 1;
    position = int32_t(at);
    return 0;
  }
  bool UsesWrittenU() const override { return true; }
};

TEST_F(Sequences, FindPatternWindows) {
  auto s = Make("ccGAATTC");
  int32_t pos = -1;
  WordPattern p("GAATTC");
  EXPECT_EQ(s->FindPattern(p, 2, 8, false, pos), 0);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(s->FindPattern(p, 0, 8, true, pos), 0);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(s->FindPattern(p, 3, 8, false, pos), 1);
  // A match across a window border is found in both directions.
  std::string big(5000, 'A');
  big.replace(1020, 6, "GAATTC");
  big.replace(4994, 6, "GAATTC");
  auto b = Make(big);
  EXPECT_EQ(b->FindPattern(p, 0, 5000, false, pos), 0);
  EXPECT_EQ(pos, 1020);
  EXPECT_EQ(b->FindPattern(p, 0, 5000, true, pos), 0);
  EXPECT_EQ(pos, 4994);
  EXPECT_EQ(b->FindPattern(p, 1021, 4999, false, pos), 1);
  EXPECT_THROW(b->FindPattern(p, 10, 5, false, pos), std::logic_error);
}

TEST_F(Sequences, QuickStreamReadsAndRefusesAChangedSequence) {
  auto s = Make("acgt-acgt");
  auto* n = static_cast<TNucleotideSequence*>(s.get());
  n->SetCircular(true);
  TQuickSequenceStream q(s.get(), 6, 8);
  char buf[5] = {};
  q.Read(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "GTAC");  // wraps after the end
  q.SetPosition(100);
  EXPECT_EQ(q.GetPosition(), 8);
  s->InsertResidues(0, "A", 1);
  EXPECT_THROW(q.Read(buf, 1), std::logic_error);
  {
    // The stream does not own the sequence: destroying it leaves the sequence usable.
    TQuickSequenceStream other(s.get(), 0, 2);
  }
  EXPECT_EQ(s->GetLength(0), 10);
}

TEST_F(Sequences, PositionTables) {
  auto s = Make("--AC---GT");
  const TSequencePositions* t = s->GetPositions();
  ASSERT_NE(t, nullptr);
  std::vector<SequencePositionEntry> expected = {{2, 0, 0}, {7, 2, 0}, {9, 4, 0}};
  EXPECT_EQ(t->Entries(), expected);
  const int32_t g2u[] = {0, 0, 0, 1, 2, 2, 2, 2, 3, 4};
  for (int32_t g = 0; g <= 9; ++g) EXPECT_EQ(GappedToUngapped(*t, g), g2u[g]) << g;
  EXPECT_EQ(UngappedToGapped(*t, 0), 2);
  EXPECT_EQ(UngappedToGapped(*t, 1), 3);
  EXPECT_EQ(UngappedToGapped(*t, 2), 7);
  EXPECT_EQ(UngappedToGapped(*t, 4), 9);
  EXPECT_EQ(s->GetLength(kLockUngapped), 4);

  CSequenceDataWalker w(s.get(), 3, 9);
  std::vector<std::pair<int32_t, int32_t>> segs;
  for (w.Reset(); w.HasMore(); w.Next()) {
    int32_t a, b;
    w.GetSegment(a, b);
    segs.push_back({a, b});
  }
  EXPECT_EQ(segs, (std::vector<std::pair<int32_t, int32_t>>{{3, 7}, {7, 9}}));
  CSequenceDataWalker all(s.get(), 0, 9);
  all.Reset();
  EXPECT_FALSE(all.HasMore());

  auto p = Make("MK\xA5" "A", 2);
  const TSequencePositions* pt = p->GetPositions();
  std::vector<SequencePositionEntry> pe = {{0, 0, 0}, {2, 2, 1}, {3, 3, 0}, {4, 4, 0}};
  EXPECT_EQ(pt->Entries(), pe);
  EXPECT_TRUE(p->GetContainsStop());
  EXPECT_EQ(NextStopRun(*pt, 0, 4), 2);
  EXPECT_EQ(NextStopRun(*pt, 2, 4), 2);
  EXPECT_EQ(NextStopRun(*pt, 3, 4), 4);

  std::string at1024(1024, 'A');
  at1024 += "\xA5\xA5K";
  auto q = Make(at1024, 2);
  std::vector<SequencePositionEntry> qe = {{0, 0, 0}, {1024, 1024, 1}, {1026, 1026, 0}, {1027, 1027, 0}};
  EXPECT_EQ(q->GetPositions()->Entries(), qe);
  EXPECT_FALSE(q->RebuildPositions());  // nothing moved
  q->InsertResidues(0, "-", 1);
  EXPECT_TRUE(q->RebuildPositions() || q->GetPositions()->At(2).gappedStart == 1025);
}

// After an edit the table reads again only the edit and the run before it, not the sequence.
TEST_F(Sequences, PositionTableFollowsEditsWithoutReadingItAll) {
  std::string residues;
  while (residues.size() < 200000) residues += "ACGTACG--T";
  CountingRep* rep = nullptr;
  auto s = OverCounting(residues, rep);
  auto bytesRead = [&] {
    int64_t n = 0;
    for (const auto& r : rep->reads) n += r.second;
    rep->reads.clear();
    return n;
  };
  // Attaching the residues reads none of them: the table is made at its first use.
  EXPECT_EQ(bytesRead(), 0);
  ASSERT_NE(s->GetPositions(), nullptr);
  EXPECT_GE(bytesRead(), int64_t(residues.size()));
  s->InsertResidues(199000, "G0--", 4);
  EXPECT_LT(bytesRead(), 8192);  // the 1 KB moved and a few runs
  s->DeleteRange(150000, 30, 0);
  s->MarkChanged(0);
  EXPECT_LT(bytesRead(), 80000);  // the 50 KB moved and a few runs
  residues.insert(199000, "G0--");
  residues.erase(150000, 30);
  TSequencePositions fresh(s.get());
  fresh.Rebuild();
  EXPECT_EQ(s->GetPositions()->Entries(), fresh.Entries());
  EXPECT_TRUE(s->GetContainsStop());
  // A change behind the sequence's back reads it all again.
  s->InvalidateCache();
  s->RebuildPositions();
  EXPECT_GE(bytesRead(), int64_t(residues.size()));
}

// A sequence just read numbers its first positions from the residues before them, without
// making the table; the numbers agree with the table's once it is made, and a range locked by a
// caller stays valid while the table is made.
TEST_F(Sequences, PositionsNearTheStartAreNumberedWithoutTheTable) {
  std::string residues;
  while (residues.size() < 300000) residues += "AC-GT--ACG";
  CountingRep* rep = nullptr;
  auto s = OverCounting(residues, rep);
  s->SetFirstNumber(-3);
  std::vector<int32_t> early;
  for (int32_t raw : {0, 1, 2, 3, 4, 9, 10, 1000, 65536}) early.push_back(s->IndexToNumber(raw));
  int64_t read = 0;
  for (const auto& r : rep->reads) read += r.second;
  EXPECT_LE(read, 65536 + 4096);
  const uint8_t* locked = s->LockResidues(100, 110, 0);
  const std::string before(reinterpret_cast<const char*>(locked), 10);
  ASSERT_NE(s->GetPositions(), nullptr);  // made now, with the range locked
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(locked), 10), before);
  s->UnlockResidues();
  size_t k = 0;
  for (int32_t raw : {0, 1, 2, 3, 4, 9, 10, 1000, 65536}) EXPECT_EQ(s->IndexToNumber(raw), early[k++]) << raw;
  EXPECT_EQ(early[0], -3);
  EXPECT_EQ(early[3], -1);  // A C - G: the third residue is -1
  EXPECT_EQ(early[4], 1);   // and the fourth is 1, as there is no position 0
}

TEST_F(Sequences, NumberingSkipsZero) {
  auto s = Make("ACGTA");
  s->SetFirstNumber(-2);
  EXPECT_EQ(s->IndexToNumber(0), -2);
  EXPECT_EQ(s->IndexToNumber(1), -1);
  EXPECT_EQ(s->IndexToNumber(2), 1);
  EXPECT_EQ(s->NumberToIndex(1), 2);
  EXPECT_EQ(s->NumberToIndex(-2), 0);
  EXPECT_THROW(s->IndexToNumber(6), std::logic_error);
  s->SetStoredSelection(5, 5);
  int32_t a, b;
  s->GetSelection(a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 5);
}

TEST_F(Sequences, StyleRunsMoveWithResidues) {
  SequenceStyleRuns r;
  ResidueStyle plain, bold{kFaceBold | kFaceCondense, {}}, red{0, {0xFFFF, 0, 0}};
  InitStyleRuns(r, 30, plain);
  ApplyStyleToRange(r, 10, 30, false, 0, 0, true, red.color);
  ShiftStyleRuns(r, 10, 3);
  ASSERT_EQ(r.runs.size(), 2u);
  EXPECT_EQ(r.runs[1].start, 10);
  EXPECT_EQ(r.length, 33);

  SequenceStyleRuns d;
  InitStyleRuns(d, 30, plain);
  d.styles = {plain, bold, red, {kFaceItalic, {}}};
  d.runs = {{0, 0}, {1, 8}, {2, 12}, {3, 20}};
  ShiftStyleRuns(d, 15, -10);
  EXPECT_EQ(d.runs, (std::vector<StyleRun>{{0, 0}, {2, 5}, {3, 10}}));
  EXPECT_EQ(d.length, 20);

  SequenceStyleRuns o;
  InitStyleRuns(o, 10, {kFaceOutline | kFaceCondense, {}});
  ApplyStyleToRange(o, 0, 10, true, kFaceBold, kFaceBold, false, {});
  EXPECT_EQ(o.styles[size_t(o.runs[0].styleIndex)].face, kFaceBold | kFaceCondense);

  SequenceStyleRuns f;
  InitStyleRuns(f, 10, bold);
  ApplyStyleToRange(f, 5, 10, true, kFaceItalic, kFaceItalic, false, {});
  SelectionFormat fmt = GetStyleRunsFormat(f, 0, 10);
  ASSERT_EQ(fmt.faceAttribute.size(), 12u);
  EXPECT_EQ(quillon::test::ToHex(fmt.faceAttribute),
            "00 09 8A 0F 00 00 00 21 00 00 00 21");
  SequenceStyleRuns g;
  InitStyleRuns(g, 10, bold);
  ApplyStyleToRange(g, 5, 10, true, kFaceItalic, kFaceBold | kFaceItalic, false, {});
  EXPECT_EQ(quillon::test::ToHex(GetStyleRunsFormat(g, 0, 10).faceAttribute), "00 09 8A 0F");
}

TEST_F(Sequences, StyleRecordsOldAndNew) {
  SequenceStyleRuns r;
  InitStyleRuns(r, 12, {});
  ApplyStyleToRange(r, 4, 8, true, kFaceItalic, kFaceItalic, false, {});
  CMemoryStream_AC out;
  WriteStyleRuns(out, r);
  out.SetPosition(0);
  SequenceStyleRuns back;
  ReadStyleRuns(out, back, 0x01509000);
  EXPECT_EQ(back.runs, r.runs);
  EXPECT_EQ(back.styles, r.styles);
  EXPECT_EQ(back.length, 12);

  CMemoryStream_AC old;
  old.WriteLong(10);
  WriteResidueStyle(old, {});
  old.WriteLong(5);
  old.WriteBytes("\0\0\0\0\0", 5);
  old.SetPosition(0);
  SequenceStyleRuns o;
  o.length = 77;
  ReadStyleRuns(old, o, 0x01507000);
  EXPECT_TRUE(o.runs.empty());
  EXPECT_EQ(o.styles.size(), 1u);
  EXPECT_EQ(o.length, 77);

  CMemoryStream_AC bad;
  bad.WriteLong(4);
  bad.WriteLong(1);
  bad.WriteShort(3);  // names a style that is not stored
  bad.WriteLong(0);
  bad.WriteLong(0);
  bad.SetPosition(0);
  SequenceStyleRuns b;
  EXPECT_THROW(ReadStyleRuns(bad, b, 0x01509000), CException_AC);
}

TEST_F(Sequences, RealignmentKeepsEarlierOfCollidingRuns) {
  auto s = Make("ACGTACGT");
  ApplyStyleToRange(s->GetStyleRuns(), 6, 7, true, kFaceBold, kFaceBold, false, {});
  ApplyStyleToRange(s->GetStyleRuns(), 7, 8, true, kFaceItalic, kFaceItalic | kFaceBold, false, {});
  StyleRunsSaver saver;
  SaveStyleRunsUngapped(saver, s.get());
  s->InsertResidues(2, "--", 2);
  s->DeleteRange(8, 2, 0);  // the last two residues go: both styled runs now start at the end
  RestoreStyleRunsGapped(saver);
  const auto& runs = s->GetStyleRuns().runs;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].start, 8);
  EXPECT_EQ(s->GetStyleRuns().styles[size_t(runs[1].styleIndex)].face, kFaceBold | kFaceCondense);
  EXPECT_EQ(s->GetStyleRuns().length, 8);
}

TEST_F(Sequences, NucleotideKinds) {
  auto s = Make("acgT");
  auto* n = static_cast<TNucleotideSequence*>(s.get());
  n->SetNucleicType(kNucleicRNA);
  EXPECT_EQ(All(*s), "acgU");
  EXPECT_TRUE(s->IsValidResidue('u'));
  EXPECT_FALSE(s->IsValidResidue('T'));
  n->SetNucleicType(kNucleicDNA);
  EXPECT_EQ(All(*s), "acgT");

  auto r = Make("AUGC");
  auto* rn = static_cast<TNucleotideSequence*>(r.get());
  rn->SetNucleicType(kNucleicRNA);
  const uint8_t* p = r->LockResidues(0, 4, kLockRNAAsT);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 4), "ATGC");
  r->UnlockResidues();
  EXPECT_EQ(r->GetDirtyRange().end, 0);
  EXPECT_EQ(All(*r), "AUGC");

  auto c = Make("AACGTN-r");
  auto* cn = static_cast<TNucleotideSequence*>(c.get());
  uint8_t* q = cn->LockComplemented(0, 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(q), 8), "TTGCAN-y");
  cn->UnlockComplemented();
  c->FlushCache();
  EXPECT_EQ(host.Bytes(c->GetResidueStreamID()), "AACGTN-r");

  auto pep = Make("MKX", 2);
  EXPECT_TRUE(pep->IsAmbiguous('x'));
  EXPECT_TRUE(pep->IsAmbiguous('X'));
  EXPECT_FALSE(pep->IsAmbiguous('N'));
  EXPECT_EQ(pep->GetStopSymbol(), 0xA5);
  // A new sequence counts 0; residues put in or taken out are counted again.
  std::unique_ptr<TSequence> empty(NewSequenceOfKind(2, "empty"));
  EXPECT_EQ(empty->GetAmbiguityCount(), 0);
  EXPECT_EQ(pep->GetAmbiguityCount(), 1);
  pep->InsertResidues(0, "xX", 2);
  EXPECT_EQ(pep->GetAmbiguityCount(), 3);
  pep->DeleteRange(0, 1, 0);
  EXPECT_EQ(pep->GetAmbiguityCount(), 2);
  pep->MarkChanged(0);
  EXPECT_EQ(pep->GetAmbiguityCount(), 2);
  Str255 type;
  pep->GetTypeName(type);
  EXPECT_EQ(type, "Peptide Sequence");
  EXPECT_THROW(NewSequenceOfKind(3), std::logic_error);
}

// Undoing a change gives the sequence back the date it had before the change. The sequence is
// read from a record dated a day back, so that the change's own date differs from it whatever
// the clock's resolution.
TEST_F(Sequences, ChangeDatesUndo) {
  auto made = Make("ACGT");
  CMemoryStream_AC written;
  made->WriteTo(written);
  std::string bytes = written.BytesAsString();
  // In the record the modification date follows the unique id.
  CMemoryStream_AC idAndDate;
  idAndDate.WriteLong(made->GetUniqueID());
  idAndDate.WriteUnsignedLong(made->GetModificationDate());
  const size_t at = bytes.find(idAndDate.BytesAsString());
  ASSERT_NE(at, std::string::npos);
  const uint32_t dayBefore = made->GetModificationDate() - 24 * 3600;
  CMemoryStream_AC date;
  date.WriteUnsignedLong(dayBefore);
  bytes.replace(at + 4, 4, date.BytesAsString());

  CMemoryStream_AC record(bytes);
  TNucleotideSequence s;
  s.ReadFrom(record);
  ASSERT_EQ(s.GetModificationDate(), dayBefore);
  s.MarkChanged(0);
  EXPECT_GT(s.GetModificationDate(), dayBefore);
  s.MarkChanged(101);  // the change undone
  EXPECT_EQ(s.GetModificationDate(), dayBefore);

  // The host hears of the changes.
  const int changes = host.infoChanges;
  made->MarkChanged(0);
  made->MarkChanged(101);
  EXPECT_GT(host.infoChanges, changes);
}

TEST_F(Sequences, TaggedText) {
  auto s = Make("acgu-a");
  auto* n = static_cast<TNucleotideSequence*>(s.get());
  n->SetNucleicType(kNucleicRNA);
  n->SetCircular(true);
  s->SetName("x");
  quillon::test::SetCommentTextOf(*s->GetInfo(), "a note");
  CMemoryStream_AC out;
  s->ExportText(out);
  EXPECT_EQ(out.BytesAsString(), "$x\r%1\r#C\r@R\rACGUA\r!\ra note\r&\r");
}

// The information record is the general information record, byte for byte, and reads back as
// one and as a sequence's, with and without sizes.
TEST_F(Sequences, InformationRecordIsTheGeneralRecord) {
  auto s = Make("ACGTNNACGT");
  TSequenceInfo* info = s->GetInfo();
  quillon::test::SetCommentTextOf(*info, "a note");
  info->SetWindowFrame(10, 20, 300, 400);
  uint32_t created = 0, modified = 0;
  info->TGeneralInfo::GetDates(created, modified);

  CMemoryStream_AC expected;
  expected.WriteLong(5);
  expected.WritePString("test");
  expected.WriteUnsignedLong(created);
  expected.WriteUnsignedLong(modified);
  expected.WriteByte(1);  // sizes out of date: none follow
  expected.WriteLong(10);
  expected.WriteBytes("STYLa note", 10);
  for (int32_t v : {10, 20, 300, 400}) expected.WriteLong(v);
  CMemoryStream_AC written;
  info->WriteTo(written);
  EXPECT_EQ(written.BytesAsString(), expected.BytesAsString());

  int32_t memory = 0, disk = 0;
  info->GetSizes(memory, disk);
  CMemoryStream_AC withSizes;
  info->WriteTo(withSizes);
  EXPECT_EQ(withSizes.GetSize(), written.GetSize() + 8);
  for (CMemoryStream_AC* record : {&written, &withSizes}) {
    TGeneralInfo general;
    TNucleotideInfo again;
    for (TGeneralInfo* reader : {&general, static_cast<TGeneralInfo*>(&again)}) {
      record->SetPosition(0);
      reader->ReadFrom(*record);
      CMemoryStream_AC back;
      reader->WriteTo(back);
      EXPECT_EQ(back.BytesAsString(), record->BytesAsString());
    }
    EXPECT_EQ(quillon::test::CommentTextOf(again), "a note");
  }
}

TEST_F(Sequences, InformationAnswersForItsSequence) {
  auto s = Make("ACGTNNACGT");
  TSequenceInfo* info = s->GetInfo();
  EXPECT_EQ(info->GetSequence(), s.get());
  EXPECT_EQ(info->GetDescription(), "DNA Sequence");
  static_cast<TNucleotideSequence*>(s.get())->SetNucleicType(kNucleicRNA);
  EXPECT_EQ(info->GetDescription(), "RNA Sequence");
  EXPECT_EQ(Make("MK", 2)->GetInfo()->GetDescription(), "Peptide Sequence");
  EXPECT_EQ(TSequenceInfo("loose").GetDescription(), "");

  // The modification date is the sequence's; the creation date the information's own.
  uint32_t created = 0, modified = 0, ownCreated = 0, ownModified = 0;
  info->TGeneralInfo::GetDates(ownCreated, ownModified);
  info->GetDates(created, modified);
  EXPECT_EQ(created, ownCreated);
  EXPECT_EQ(modified, s->GetModificationDate());
  s->MarkChanged(0);
  s->MarkChanged(101);
  info->GetDates(created, modified);
  EXPECT_EQ(modified, s->GetModificationDate());

  // Sizes are the sequence's memory use and its residue stream on disk, recomputed after a change.
  int32_t memory = 0, disk = 0;
  info->GetSizes(memory, disk);
  EXPECT_EQ(disk, 10);
  EXPECT_GT(memory, int32_t(sizeof(TSequence) + sizeof(TSequenceInfo)));
  s->InsertResidues(10, "ACGT", 4);
  s->MarkChanged(0);
  info->GetSizes(memory, disk);
  EXPECT_EQ(disk, 14);

  // Applied edits tell the sequence's document; a sequence of no document tells nobody.
  const int before = host.infoChanges;
  info->MarkChanged(true, true);
  EXPECT_EQ(host.infoChanges, before + 1);
  TNucleotideSequence loose("loose");
  loose.GetInfo()->MarkChanged(true, true);
  EXPECT_EQ(host.infoChanges, before + 1);

  // Copies are of the same kind, owned by nothing until a sequence takes them.
  quillon::test::SetCommentTextOf(*info, "kept");
  std::unique_ptr<TSequenceInfo> copy(info->Clone());
  EXPECT_NE(dynamic_cast<TNucleotideInfo*>(copy.get()), nullptr);
  EXPECT_EQ(copy->GetSequence(), nullptr);
  EXPECT_EQ(copy->GetName(), "test");
  EXPECT_EQ(quillon::test::CommentTextOf(*copy), "kept");
  std::unique_ptr<TSequence> described(s->Clone());
  EXPECT_EQ(described->GetInfo()->GetSequence(), described.get());
  EXPECT_EQ(described->GetInfo()->GetDescription(), "RNA Sequence");
}

// A self-contained stream (clipboard data) that names its document.
class ClipStream : public CMemoryStream_AC, public MStreamInfo {
 public:
  explicit ClipStream(const TDocument* doc) : fDoc(doc) {}
  bool IsSelfContained() const override { return true; }
  TDocument* GetDocument() const override { return const_cast<TDocument*>(fDoc); }

 private:
  const TDocument* fDoc;
};

TEST_F(Sequences, RecordsRoundTripThroughDocumentsAndClipboard) {
  auto s = Make("ACGTNNACGT");
  s->SetFirstNumber(-5);
  s->SetStoredSelection(2, 4);
  ApplyStyleToRange(s->GetStyleRuns(), 2, 4, true, kFaceBold, kFaceBold, false, {});
  static_cast<TNucleotideSequence*>(s.get())->SetCircular(true);
  auto* fakeDoc = reinterpret_cast<const TDocument*>(&host);
  MemorySequenceHost other;
  auto* otherDoc = reinterpret_cast<const TDocument*>(&other);
  RegisterSequenceHost(otherDoc, &other);
  ClipStream clip(otherDoc);
  s->WriteTo(clip);
  clip.SetPosition(0);
  other.lastUniqueID = 100;  // the id is taken there
  TNucleotideSequence pasted;
  pasted.ReadFrom(clip);
  EXPECT_EQ(All(pasted), "ACGTNNACGT");
  EXPECT_EQ(pasted.GetFirstNumber(), -5);
  EXPECT_TRUE(pasted.IsCircular());
  EXPECT_EQ(pasted.GetName(), "test");
  EXPECT_NE(pasted.GetUniqueID(), s->GetUniqueID());
  EXPECT_EQ(pasted.GetDocument(), &other);
  EXPECT_EQ(pasted.GetStyleRuns().runs, s->GetStyleRuns().runs);
  EXPECT_EQ(pasted.GetAmbiguityCount(), 2);
  UnregisterSequenceHost(otherDoc);
  (void)fakeDoc;

  // A nucleic type the program does not know leaves the residue table as it was.
  CMemoryStream_AC plain;
  s->WriteTo(plain);
  std::string bytes = plain.BytesAsString();
  bytes[bytes.size() - 2] = 5;  // the nucleic type's low byte
  CMemoryStream_AC odd(bytes);
  TNucleotideSequence r;
  const uint8_t* table = r.GetResidueTable();
  r.ReadFrom(odd);
  EXPECT_EQ(r.GetNucleicType(), 5);
  EXPECT_EQ(r.GetResidueTable(), table);
}

// The model check with the residues in the stand-in document, whose save and reopen copy the
// streams' bytes.
class MemoryBacking : public quillon::test::SequenceModelBacking {
 public:
  MemoryBacking() {
    fSequence = std::make_unique<TNucleotideSequence>("model");
    fSequence->AttachToDocument(&fHost);
  }
  int32_t Count() override { return 1; }
  TNucleotideSequence& Sequence(int32_t) override { return *fSequence; }
  void Save() override {
    CMemoryStream_AC record;
    fSequence->WriteTo(record);
  }
  void SaveAndReopen() override {
    CMemoryStream_AC record;
    fSequence->WriteTo(record);
    const auto saved = fHost.Save();
    fSequence.reset();  // frees its stream, which the reopened document has again
    fHost.Load(saved);
    fSequence = std::make_unique<TNucleotideSequence>();
    record.SetPosition(0);
    fSequence->ReadFrom(record);
    // The stand-in counts every id it gave as used; the reopened sequence keeps its own.
    const int32_t last = fHost.lastUniqueID;
    fHost.lastUniqueID = 0;
    fSequence->AttachToDocument(&fHost);
    fHost.lastUniqueID = last;
  }

 private:
  MemorySequenceHost fHost;
  std::unique_ptr<TNucleotideSequence> fSequence;
};

TEST_F(Sequences, RandomisedModel) {
  MemoryBacking backing;
  quillon::test::RunSequenceModel(backing, 20240611, 600);
}

}  // namespace
