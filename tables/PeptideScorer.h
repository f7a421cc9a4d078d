// Peptide scorers give every amino acid a number: the sliding-window profiles read their scale
// from a peptide scoring table file; the Chou-Fasman prediction uses five built-in sets.
#pragma once

#include <cstdint>

class CStream_AC;

class TPeptideScorer {
 public:
  TPeptideScorer() = default;
  // Reads the scale of a peptide scoring table file: rows x columns records of the peptide
  // scoring block ('Z', the residue letter, float32), each value stored at its letter's index.
  // Records whose letter has no index 0-21 are skipped; the stop symbol always scores 0.
  explicit TPeptideScorer(CStream_AC& tableFile);
  virtual ~TPeptideScorer() = default;

  // The score of a residue letter (either case); a letter without an index answers the minimum.
  float GetScore(uint8_t letter) const;
  float GetMidpoint() const { return (fMinimum + fMaximum) / 2; }
  float GetMinimum() const { return fMinimum; }
  float GetMaximum() const { return fMaximum; }
  float GetScoreAt(int index) const { return index >= 0 && index < 22 ? fScores[index] : 0.0f; }

 protected:
  void SetScores(const int16_t values[20]);

 private:
  float fScores[22] = {};
  float fMinimum = 0;
  float fMaximum = 0;
};

// Chou-Fasman conformational parameters (x 100): helix, sheet and turn, in two published sets.
class TA1Scorer : public TPeptideScorer {
 public:
  TA1Scorer();
};
class TA2Scorer : public TPeptideScorer {
 public:
  TA2Scorer();
};
class TB1Scorer : public TPeptideScorer {
 public:
  TB1Scorer();
};
class TB2Scorer : public TPeptideScorer {
 public:
  TB2Scorer();
};
class TTurnScorer : public TPeptideScorer {
 public:
  TTurnScorer();
};
