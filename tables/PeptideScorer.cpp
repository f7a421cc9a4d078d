/*
 * Fills a score array indexed by amino acid, either from the records of a table file or from
 * twenty built-in numbers, and looks a residue letter up in it. The file constructor takes the
 * dimensions and the range from the header before it moves to the cells, since the record count
 * must be known before any record is read.
 */
#include "tables/PeptideScorer.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "sequence/ResidueTables.h"
#include "tables/TableFile.h"

TPeptideScorer::TPeptideScorer(CStream_AC& tableFile) {
  int16_t rows, columns;
  ReadTableFileDimensions(tableFile, rows, columns);
  ReadTableFileRange(tableFile, fMinimum, fMaximum);
  SeekTableFileCells(tableFile);
  // The product is widened because 32767 x 32767 records of six bytes exceed 32 bits.
  const int64_t records = int64_t(rows) * columns;
  // Each record takes six bytes; a header promising more than the file holds is damaged.
  if (rows < 0 || columns < 0 || records * 6 > tableFile.GetRemaining())
    ThrowCException(badFileFormat);
  for (int64_t i = 0; i < records; ++i) {
    tableFile.ReadByte();  // 'Z'
    uint8_t letter = tableFile.ReadByte();
    float value = tableFile.ReadFloat();
    // All six bytes are consumed before the letter is judged, so a skipped record leaves the
    // stream at the next one. When a letter occurs twice, the later value stays.
    int index = AminoAcidLetterToIndex(letter);
    if (index >= 0 && index <= kAminoAcidNone) fScores[index] = value;
  }
  // Done after the loop so that it overrides a stop record in the file.
  fScores[kAminoAcidStop] = 0;
}

float TPeptideScorer::GetScore(uint8_t letter) const {
  int index = AminoAcidLetterToIndex(letter);
  return index <= kAminoAcidNone ? fScores[index] : fMinimum;
}

void TPeptideScorer::SetScores(const int16_t values[20]) {
  // Only indexes 0-19 are set; the other scores, the minimum and the maximum keep their initial
  // zero.
  for (int i = 0; i < 20; ++i) fScores[i] = float(values[i]);
}

// Order of the values: A R N D C Q E G H I L K M F P S T W Y V.
TA1Scorer::TA1Scorer() {
  static const int16_t k[20] = {142, 98, 67, 101, 70,  111, 151, 57, 100, 108,
                                121, 116, 145, 113, 57, 77, 83, 108, 69, 106};
  SetScores(k);
}
TA2Scorer::TA2Scorer() {
  static const int16_t k[20] = {139, 100, 78, 106, 95, 112, 144, 64, 112, 99,
                                130, 121, 132, 111, 55, 72, 78, 103, 73, 97};
  SetScores(k);
}
TB1Scorer::TB1Scorer() {
  static const int16_t k[20] = {83, 93, 89, 54, 119, 110, 37, 75, 87, 160,
                                130, 74, 105, 138, 55, 75, 119, 137, 147, 170};
  SetScores(k);
}
TB2Scorer::TB2Scorer() {
  static const int16_t k[20] = {79, 94, 66, 66, 107, 100, 51, 87, 83, 157,
                                117, 73, 101, 123, 62, 94, 133, 124, 131, 164};
  SetScores(k);
}
TTurnScorer::TTurnScorer() {
  static const int16_t k[20] = {66, 95, 156, 146, 119, 98, 74, 156, 95, 47,
                                59, 101, 60, 60, 152, 143, 96, 96, 114, 50};
  SetScores(k);
}
