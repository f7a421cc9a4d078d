// The progressive multiple alignment engine. A set of DNA or peptide sequences is aligned in three
// stages:
//   1. every pair is scored by the fast k-tuple diagonal method of Wilbur and Lipman: the diagonals
//      with the most k-tuple matches and their windows are searched for the best chain of matches;
//      the chain's score as a percentage of the shorter sequence is the pair's similarity;
//   2. the sequences are clustered by average linkage on those similarities into a guide tree, one
//      record per join written to the tree stream (a scratch file of the run);
//   3. the tree is replayed from the first (most similar) join to the last: the two groups being
//      joined are aligned as profiles with the linear-space affine-gap programme of Myers and Miller
//      and the gaps found are inserted into every member of both groups.
// All work lives in a MultiAlignWork, the engine's context; the routines are plain functions over
// it. They report progress (percent of the whole run) and yield through the context's observer,
// whose Yield may throw to stop the run.
//
// Residue codes: DNA "NACGT" -> 0..4, peptides "XCSTPAGNDEQHRKMILVFYW" -> 0..20; any other letter
// is 0, a gap is -1. Code-0 residues take part in nothing: they end k-tuples and are not counted in
// profiles, but they keep their column, so every input letter has its place in the aligned row.
//
// Guide tree record (the stream's own byte order): double similarity, int32 first-group step,
// int32 second-group step (the 1-based number of the record that formed the group, 0 for a single
// sequence), int32 member count, then per sequence 1..n an int16 flag: 1 first group, 2 second
// group, 0 neither.
//
// Joining: the pair of groups with the highest positive similarity joins first (on equal values
// the lower first index, then the lower second index); the lower-numbered group's representative
// names the joined group. Groups that never reach a positive similarity (sequences shorter than k,
// made only of code-0 residues, or past the join limit) are joined at similarity 0 at the end, in
// index order, so every row of the result has the same length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CStream_AC;

namespace multialign {

constexpr int32_t kGap = -1;
// The fast pairwise stage keeps at most this many chain entries per pair.
constexpr int32_t kMaxPathEntries = 10000;
// Joins made by similarity; what is left after them joins at 0.
constexpr int32_t kMaxSimilarityJoins = 801;
// The similarity table's scores the engine takes: within this much either way of 0, so that the
// costs summed along an alignment of the longest proteins stay within 32 bits.
constexpr float kMostTableScore = 10000.0f;
constexpr const char* kDnaCodeLetters = "NACGT";
constexpr const char* kPeptideCodeLetters = "XCSTPAGNDEQHRKMILVFYW";

struct Parameters {
  int32_t ktup = 1;
  int32_t window = 5;
  int32_t windowGap = 3;
  int32_t topDiagonals = 5;
  int32_t gapOpen = 10;
  int32_t gapExtend = 10;
  bool percent = true;      // similarity as a percentage of the shorter length
  bool transitions = true;  // DNA: A<->G and C<->T cost less than other mismatches
};

// Progress and yield points of the run. Yield may throw to stop it.
class Observer {
 public:
  virtual ~Observer();
  virtual void Progress(int32_t percent) = 0;
  virtual void Yield() = 0;
};

// Codes one letter (case-sensitive, as the code tables are upper case).
int8_t CodeDnaResidue(uint8_t letter);
int8_t CodePeptideResidue(uint8_t letter);
// Codes letters into codes; '-' becomes a gap so that gaps already present keep their columns.
void CodeDnaResidues(const uint8_t* letters, int8_t* codes, int32_t count);
void CodePeptideResidues(const uint8_t* letters, int8_t* codes, int32_t count);

struct TreeRecord {
  double similarity = 0;
  int32_t firstStep = 0;
  int32_t secondStep = 0;
  int32_t members = 0;
  std::vector<int16_t> flags;  // [0] unused; [1..n]
};

// One step of the linear-space alignment: 0 a column of both groups, -k k columns of the first
// group against gaps, +k k columns of the second group against gaps.
using Script = std::vector<int32_t>;

struct Work {
  Parameters parameters;
  bool dna = false;
  int32_t alphabet = 21;  // 5 for DNA
  int32_t count = 0;      // sequences 1..count
  std::vector<std::vector<int8_t>> rows;  // [1..count], positions from 1; kGap for a gap
  std::vector<double> similarity;         // (count + 1)^2, row-major
  // Score store of the similarity table and the matrices made from it.
  int32_t scoreStore[211] = {};
  int32_t scoreMinimum = 0;
  int32_t scoreMaximum = 0;
  int32_t scoreRange = 0;
  int32_t score[21][21] = {};
  int32_t cost[21][21] = {};
  Observer* observer = nullptr;
  CStream_AC* treeStream = nullptr;
  // The similarity table's name, for the message that refuses a table the engine cannot use.
  std::string tableName;

  int32_t Length(int32_t s) const { return int32_t(rows[size_t(s)].size()) - 1; }
  double& Similarity(int32_t a, int32_t b) { return similarity[size_t(a) * size_t(count + 1) + size_t(b)]; }
  double Similarity(int32_t a, int32_t b) const {
    return similarity[size_t(a) * size_t(count + 1) + size_t(b)];
  }
  void Progress(int32_t percent) const;
  void Yield() const;
};

// Sets up the work for the coded sequences (each without position 0; it is added here).
void MultiAlignAllocSequences(Work& work, const std::vector<std::vector<int8_t>>& coded, bool dna);
// Allocates and frees the largest work areas of the later stages in turn, so that a shortage
// shows (std::bad_alloc) before any work is done. Progress 5 to 10.
void MultiAlignCheckMemory(const Work& work);

// The fast pairwise score of sequences a and b (the length of the best chain of k-tuple matches on
// the top diagonals and their windows); 0 without a match.
int32_t MultiAlignKtuplePairScore(const Work& work, int32_t a, int32_t b);
// Fills the similarity matrix (progress 20 to 30).
void MultiAlignPairwiseDistances(Work& work);
// Clusters by average linkage into the tree stream, emptied first (progress 30 to 40).
void MultiAlignBuildGuideTree(Work& work);
std::vector<TreeRecord> ReadTreeRecords(CStream_AC& stream, int32_t count);

// Reads the similarity table (the cells of a table file) into the score store and builds the score
// and cost matrices. A null table leaves the score matrix empty (DNA costs do not use it). A score
// taken into the store that is no number or lies beyond kMostTableScore either way refuses the
// table (read for either kind): CException_AC badFileFormat with the alignment's message (string
// list 21038, item 4) and the table's name as its detail.
void MultiAlignBuildScoreMatrix(Work& work, CStream_AC* table);
// Aligns the groups flagged 1 and 2 (flags[1..count]) and inserts the gaps into their members;
// answers the cost of the alignment (gap opening charged at both ends).
int32_t MultiAlignAlignGroups(Work& work, const std::vector<int16_t>& flags, Script* script = nullptr);
// Replays the tree stream (progress 40 to 90).
void MultiAlignProgressive(Work& work, CStream_AC* table);
// The whole engine after the sequences are set up: pairwise, tree, progressive (progress 15 to 90).
void MultiAlignRun(Work& work, CStream_AC* table);

// The cost the profile programme gives two column sets: the column cost of the profile of the
// larger group against the members of the smaller one (exposed for tests that check the programme
// against a full matrix).
class ProfileCost {
 public:
  ProfileCost(const Work& work, const std::vector<int16_t>& flags);
  int32_t operator()(int32_t p, int32_t q) const;
  // The costs of column p of the first group against columns q .. q + n - 1 of the second, into
  // out[0 .. n - 1]: each what operator() answers, a whole row of the programme in one pass.
  void Row(int32_t p, int32_t q, int32_t n, int32_t* out) const;
  int32_t FirstLength() const { return fLength1; }
  int32_t SecondLength() const { return fLength2; }

 private:
  // The cost of a column of the smaller group against a profile column.
  int32_t SmallColumnCost(const int32_t* profile, int32_t small) const;

  int32_t fAlphabet;
  bool fProfileOfFirst;
  int32_t fLength1 = 0, fLength2 = 0;
  std::vector<int32_t> fProfile;  // alphabet x (larger length + 1)
  // Per column of the smaller group: its (code, count) pairs.
  std::vector<int32_t> fColumnStart;
  std::vector<std::pair<int8_t, int32_t>> fColumnCodes;
  // Per column of the smaller group: the code of its residues when they are all of one code (the
  // cost is then the profile's value for it, count times over, divided by count), else 0.
  std::vector<int8_t> fColumnOnlyCode;
};

// The Myers-Miller programme over columns 1..M of the first group and 1..N of the second; appends
// to the script and answers the cost.
int32_t MultiAlignProfileDiff(const ProfileCost& cost, const Parameters& parameters, Script& script, Observer* observer);

}  // namespace multialign
