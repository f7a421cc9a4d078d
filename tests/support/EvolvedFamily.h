// A family of related sequences whose true alignment is known, for the tests and the benchmark of
// the multiple alignment: a random ancestor evolved along a random tree, every branch with 8 %
// substitutions and 1 % insertions and 1 % deletions of 1 to 3 residues. Each residue keeps the
// number of the true alignment's column it belongs to. The same seed gives the same family
// (std::mt19937's sequence is fixed by the standard).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quillon::test {

struct EvolvedFamily {
  std::vector<std::string> sequences;
  std::vector<std::vector<int32_t>> columns;  // per sequence, the true column of each residue
};

inline EvolvedFamily MakeEvolvedFamily(int32_t count, int32_t length, const std::string& alphabet, uint32_t seed) {
  struct Residue {
    char letter;
    int32_t column;
  };
  using Evolved = std::vector<Residue>;
  std::mt19937 random(seed);
  auto letter = [&] { return alphabet[random() % alphabet.size()]; };
  int32_t nextColumn = 0;
  Evolved root;
  for (int32_t i = 0; i < length; ++i) root.push_back({letter(), nextColumn++});
  auto evolve = [&](const Evolved& parent) {
    Evolved child;
    for (size_t i = 0; i < parent.size(); ++i) {
      const uint32_t r = random() % 1000;
      if (r < 10) {
        i += random() % 3;
        continue;
      }
      if (r < 20)
        for (uint32_t k = 0, n = 1 + random() % 3; k < n; ++k) child.push_back({letter(), nextColumn++});
      child.push_back({r < 100 ? letter() : parent[i].letter, parent[i].column});
    }
    return child;
  };
  std::vector<Evolved> leaves{root};
  while (int32_t(leaves.size()) < count) {
    const size_t pick = random() % leaves.size();
    Evolved parent = leaves[pick];
    leaves[pick] = evolve(parent);
    leaves.push_back(evolve(parent));
  }
  EvolvedFamily family;
  for (const Evolved& leaf : leaves) {
    std::string text;
    std::vector<int32_t> columns;
    for (const Residue& r : leaf) text += r.letter, columns.push_back(r.column);
    family.sequences.push_back(text);
    family.columns.push_back(columns);
  }
  return family;
}

}  // namespace quillon::test
