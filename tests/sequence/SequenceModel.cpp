/*
 * Applies a random series of edits to real nucleotide sequences and the same edits to plain
 * strings, and requires the two to agree. Each step picks a sequence and an operation, changes
 * both sides, and then checks the length and the position table; complete comparisons of the
 * residues come at intervals. The backing supplies the sequences and can save and reopen them,
 * after which they are fetched from it again. The first failed ASSERT leaves the function, and the
 * trace gives seed, step and operation.
 */
#include "tests/sequence/SequenceModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "sequence/NucleotideSequence.h"
#include "sequence/SequencePositions.h"

namespace quillon::test {

namespace {

// What a sequence should hold: the raw residues with gaps and case, and the nucleic type, which
// the bytes alone do not tell.
struct Model {
  std::string bytes;
  bool rna = false;
};

// The same flags go to both calls, so that the buffer is sized for the form of the residues that
// is read into it.
std::string AllResidues(TSequence& s, int16_t flags) {
  std::string out(size_t(s.GetLength(flags)), '\0');
  s.GetResidues(out.data(), int32_t(out.size()), 0, flags);
  return out;
}

// The expected result of a kLockAnalysis read: "ac-gN0" becomes "ACGN0".
std::string UngappedUpper(const std::string& model) {
  std::string out;
  for (char c : model)
    if (c != '-') out.push_back(c >= 'a' && c <= 'z' ? char(c - 0x20) : c);
  return out;
}

// Converts in one direction only and keeps case: 0x20 is the bit that makes an ASCII capital
// small, so T becomes U and t becomes u.
void ConvertModel(std::string& model, bool toRNA) {
  const char from = toRNA ? 'T' : 'U', to = toRNA ? 'U' : 'T';
  for (char& c : model) {
    if (c == from) c = to;
    else if (c == char(from | 0x20)) c = char(to | 0x20);
  }
}

}  // namespace

// The seed fixes the whole series, so a failure can be run again with the same numbers. Adding or
// moving a call of pick changes everything drawn after it.
void RunSequenceModel(SequenceModelBacking& backing, uint32_t seed, int steps) {
  std::mt19937 rng(seed);
  // Both ends are included: pick(n) gives 0 to n, so n must not be negative. Hence the L - 1 for
  // an index and the early exits for an empty sequence.
  auto pick = [&](int n) { return int32_t(std::uniform_int_distribution<int>(0, n)(rng)); };
  // Gaps, and the stop symbol of nucleotides, so that the position table has runs of each kind.
  const std::string alphabet = "ACGTacgtN--0";
  // The alphabet has 12 characters, matched by pick(11) where residues are drawn; the gap stands
  // in it twice and so comes up twice as often as the others.
  std::vector<Model> models(size_t(backing.Count()));
  for (int32_t i = 0; i < backing.Count(); ++i) {
    models[size_t(i)].bytes = AllResidues(backing.Sequence(i), 0);
    models[size_t(i)].rna = backing.Sequence(i).IsRNA();
  }
  for (int step = 0; step < steps; ++step) {
    const int32_t which = pick(backing.Count() - 1);
    TNucleotideSequence& seq = backing.Sequence(which);
    std::string& model = models[size_t(which)].bytes;
    const int32_t L = int32_t(model.size());
    // Twelve outcomes: 0 and 1 both insert, and 10 and 11 fall to the default, which reads.
    const int op = pick(11);
    SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " op " +
                 std::to_string(op));
    switch (op) {
      case 0:
      case 1: {  // insert
        // Now and then a long stretch, so that later edits move residues in several pieces.
        int32_t at = pick(L), n = pick(step % 100 == 0 ? 150000 : step % 50 == 0 ? 5000 : 300);
        std::string bytes;
        for (int32_t i = 0; i < n; ++i) bytes.push_back(alphabet[size_t(pick(11))]);
        seq.InsertResidues(at, bytes.data(), n);
        model.insert(size_t(at), bytes);
        break;
      }
      case 2: {  // delete raw
        if (L == 0) break;
        int32_t at = pick(L - 1), n = pick(std::min(L - at, 2500));
        seq.DeleteRange(at, n, 0);
        model.erase(size_t(at), size_t(n));
        break;
      }
      case 3: {  // fill
        int32_t at = pick(L), n = pick(2100);
        seq.InsertFill(at, 'n', n);
        seq.MarkChanged(0);  // as the editor does after a fill
        model.insert(size_t(at), size_t(n), 'n');
        break;
      }
      case 4: {  // remove gaps in a range
        // The range runs from a up to but not including b, and may be empty.
        int32_t a = pick(L), b = a + pick(L - a);
        seq.RemoveGaps(a, b);
        std::string mid = model.substr(size_t(a), size_t(b - a));
        mid.erase(std::remove(mid.begin(), mid.end(), '-'), mid.end());
        model = model.substr(0, size_t(a)) + mid + model.substr(size_t(b));
        break;
      }
      case 5: {  // case change through a modifying lock
        if (L == 0) break;
        int32_t a = pick(L - 1), b = std::min(L, a + pick(3000));
        const bool upper = pick(1) == 0;
        uint8_t* p = seq.LockRange(a, b, true);
        for (int32_t i = 0; i < b - a; ++i) {
          if (upper && p[i] >= 'a' && p[i] <= 'z') p[i] = uint8_t(p[i] - 0x20);
          if (!upper && p[i] >= 'A' && p[i] <= 'Z') p[i] = uint8_t(p[i] + 0x20);
          // The model takes the byte just written, so the later comparison tells whether the
          // change made under the lock was kept.
          model[size_t(a + i)] = char(p[i]);
        }
        seq.UnlockRange(true);
        break;
      }
      case 6: {  // nucleic type change: the residues convert between T and U
        Model& m = models[size_t(which)];
        m.rna = !m.rna;
        seq.SetNucleicType(m.rna ? kNucleicRNA : kNucleicDNA);
        ConvertModel(model, m.rna);
        break;
      }
      case 7: {  // delete ungapped
        // Here a and n count residues without gaps, while the model needs raw positions. These are
        // worked out before DeleteRange, which alters the table they come from. At the ends the
        // range reaches out over the outer gaps: in "--AC-", deleting both residues gives ra 0 and
        // rb 5, so the gaps go too.
        const int32_t U = seq.GetLength(kLockUngapped);
        if (U == 0 || seq.GetPositions() == nullptr) break;
        int32_t a = pick(U - 1), n = pick(std::min(U - a, 500));
        int32_t ra = a > 0 ? UngappedToGapped(*seq.GetPositions(), a) : 0;
        int32_t rb = a + n < U ? UngappedToGapped(*seq.GetPositions(), a + n) : L;
        seq.DeleteRange(a, n, kLockUngapped);
        model.erase(size_t(ra), size_t(rb - ra));
        break;
      }
      // Nothing changes in the model: a flush must not alter the residues.
      case 8:  // a flush
        seq.FlushCache();
        break;
      case 9: {  // save, and now and then close and reopen
        // Read before the save, because after reopening, the sequence is fetched anew and must
        // still have both ids.
        const int32_t id = seq.GetResidueStreamID(), unique = seq.GetUniqueID();
        if (pick(2) == 0) {
          backing.Save();
        } else {
          backing.SaveAndReopen();
          TNucleotideSequence& again = backing.Sequence(which);
          ASSERT_EQ(again.GetResidueStreamID(), id);
          ASSERT_EQ(again.GetUniqueID(), unique);
          ASSERT_EQ(again.IsRNA(), models[size_t(which)].rna);
          // All sequences are compared, not just the edited one, so that a save which disturbs a
          // neighbour is noticed.
          for (int32_t i = 0; i < backing.Count(); ++i)
            ASSERT_EQ(AllResidues(backing.Sequence(i), 0), models[size_t(i)].bytes) << "sequence " << i;
        }
        break;
      }
      default: {  // read-only random windows
        if (L == 0) break;
        int32_t a = pick(L - 1), n = pick(std::min(L - a, 4000));
        std::string got(size_t(n), '\0');
        seq.GetResidues(got.data(), n, a, 0);
        ASSERT_EQ(got, model.substr(size_t(a), size_t(n)));
      }
    }
    // Fetched again, since seq may refer to an object from before a reopening.
    TNucleotideSequence& now = backing.Sequence(which);
    ASSERT_EQ(now.GetLength(0), int32_t(model.size()));
    // The position table, brought up to date edit by edit, equals one made afresh, and says it
    // changed when a run entry differs from the one at its index before.
    const std::vector<SequencePositionEntry> before =
        now.GetPositions() != nullptr ? now.GetPositions()->Entries() : std::vector<SequencePositionEntry>{};
    // The entries were copied beforehand, as this call updates them in place.
    const bool changed = now.RebuildPositions();
    ASSERT_NE(now.GetPositions(), nullptr);
    const auto& after = now.GetPositions()->Entries();
    bool differs = false;
    // The last entry of the new table is left out. With runs r0, r1 and an end before, and r0 and
    // an end after, only r0 is compared, so no change is expected.
    for (size_t i = 0; i + 1 < after.size(); ++i) differs = differs || i >= before.size() || !(before[i] == after[i]);
    ASSERT_EQ(changed, differs);
    TSequencePositions fresh(&now);
    fresh.Rebuild();
    ASSERT_EQ(now.GetPositions()->Entries(), fresh.Entries());
    ASSERT_EQ(now.GetPositions()->ContainsStop(), fresh.ContainsStop());
    // Reads whole sequences, raw and in analysis form, on every 25th step and on the last.
    if (step % 25 == 0 || step == steps - 1) {
      ASSERT_EQ(AllResidues(now, 0), model);
      ASSERT_EQ(AllResidues(now, kLockAnalysis), UngappedUpper(model));
      ASSERT_EQ(now.GetStyleRuns().length, int32_t(model.size()));
    }
  }
  // Saves whatever the last steps changed and checks that it survives the reopening.
  backing.SaveAndReopen();
  for (int32_t i = 0; i < backing.Count(); ++i)
    ASSERT_EQ(AllResidues(backing.Sequence(i), 0), models[size_t(i)].bytes) << "sequence " << i;
}

}  // namespace quillon::test
