// Codon tables: the codon map (a genetic code: the amino acid of each codon and which codons
// start or stop translation) and the codon frequency table (a codon usage table with one value
// per codon and running totals per amino acid). Analyses read the codon block of their files
// into a TCodonMapper, or a TCodonPreferenceMapper for the codon-preference plot.
//
// Codon numbers are 16 x first + 4 x second + third base with A 0, C 1, G 2, T 3; codon row r
// holds codon r - 1. Amino-acid indexes are 0-19 (A R N D C Q E G H I L K M F P S T W Y V),
// 20 stop, 21 no amino acid (codon 64), 22 unreadable.
#pragma once

#include <cstdint>

#include "sequence/ResidueTables.h"
#include "tables/FiledTable.h"

class CStream_AC;

// Codon classes.
enum : int16_t { kPlainCodon = 0, kStartCodon = 1, kStopCodon = 2 };

// The one-character marker of the start and stop cells (the bullet, 0xA5).
extern const Str255 kCodonMarker;

// The three-letter name of an amino-acid index (0-19, 20 three bullets); empty for others.
Str255 AminoAcidNameOfIndex(int index);
// A text of exactly three characters naming an amino acid (any case) gives its index 0-19;
// any other text gives 22.
int AminoAcidIndexOfCode(const Str255& text);
// The standard genetic code (translation table 1): the amino-acid index of each codon 0-63.
int StandardCodeAminoAcid(int codon);

class TCodonTable : public TFiledTable {
 public:
  static constexpr ClassID_AC kClassID = 0x50003;

  TCodonTable() = default;
  TCodonTable(int32_t rows, int32_t columns, int32_t startColumn, int32_t stopColumn,
              int32_t valueColumn);
  TTableData* Clone(TEventHandler* = nullptr) const override { return new TCodonTable(*this); }
  ClassID_AC GetClassID() const override { return kClassID; }

  // Column 1 takes a three-letter name (a stop row takes any text and counts as stop); the value
  // column takes a number and keeps the totals; other columns take any text.
  int8_t SetCellText(TableCell cell, const Str255& text) override;
  bool RestrictsEditing() const override { return true; }
  bool IsRowEditable(int32_t) const override { return false; }
  bool IsColumnEditable(int32_t) const override { return false; }
  // The filed table's stream, then int16 start, stop and value columns and a byte: totals kept.
  // The amino-acid indexes and totals are counted again after reading.
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  // The codon block: 64 amino-acid bytes, 64 class records, 64 values, 20 totals.
  void WriteCellValues(CStream_AC& stream) override;

  virtual int16_t GetCodonClass(int32_t row) const;
  // 1 start, 2 stop (its amino-acid cell emptied), 0 neither; other values do nothing.
  virtual void SetCodonClass(int32_t row, int16_t codonClass);
  // The amino-acid index of the row (20 for a stop row, 22 for an empty or unknown name).
  virtual int GetCodonEntry(int32_t row, float& value) const;
  // The value column read as a number; 0 when it is none or there is no value column.
  virtual float GetCodonValue(int32_t row) const;

  int32_t GetStartColumn() const { return fStartColumn; }
  int32_t GetStopColumn() const { return fStopColumn; }
  int32_t GetValueColumn() const { return fValueColumn; }
  bool KeepsTotals() const { return fTotalsKept; }
  int GetRowAminoAcid(int32_t row) const {
    return row >= 1 && row <= 64 ? fAminoAcid[row] : kAminoAcidUnreadable;
  }
  float GetTotal(int index) const { return index >= 0 && index <= 22 ? fTotals[index] : 0.0f; }

 protected:
  // Fills the rows for the standard code (names, stop markers) and counts the totals.
  void FillCodonDefaults();
  void Recount();
  void ReassignRow(int32_t row, int newIndex);
  void WriteTotals(int index);
  // Totals follow every edit from here on (the constructors call it once they are filled).
  void KeepTotals() { fTotalsKept = true; }

 private:
  int32_t fStartColumn = 0;
  int32_t fStopColumn = 0;
  int32_t fValueColumn = 0;
  bool fTotalsKept = false;
  uint8_t fAminoAcid[66] = {};  // rows 1-64; 0 and 65 spare
  float fTotals[23] = {};
};

class TCodonFrequencyTable : public TCodonTable {
 public:
  static constexpr ClassID_AC kClassID = 'codF';
  TCodonFrequencyTable();
  TTableData* Clone(TEventHandler* = nullptr) const override { return new TCodonFrequencyTable(*this); }
  ClassID_AC GetClassID() const override { return kClassID; }
  bool IsCellEditable(TableCell cell) const override;
  void AddCellToSelection(TableCell cell, TGridViewDesignator& designator) const override;
  void AddCellsToSelection(TableCell cell, bool none,
                           TGridViewDesignator& designator) const override;
  Str255 GetKindTitle() const override { return "Codon frequency table"; }
  OSType GetFileType() const override { return 'Tab5'; }
  int16_t GetWindowViewID() const override { return kCodonFrequencyWindowView; }

  virtual void FillDefaults();
  // Adds the cell and the total cells of every codon of the row's amino acid.
  virtual void AddRowToSelection(TableCell cell, TGridViewDesignator& designator) const;
};

class TCodonMap : public TCodonTable {
 public:
  static constexpr ClassID_AC kClassID = 'codM';
  TCodonMap();
  TTableData* Clone(TEventHandler* = nullptr) const override { return new TCodonMap(*this); }
  ClassID_AC GetClassID() const override { return kClassID; }
  bool IsCellEditable(TableCell cell) const override;
  Str255 GetKindTitle() const override { return "Codon map"; }
  OSType GetFileType() const override { return 'Tab4'; }
  int16_t GetWindowViewID() const override { return kCodonMapWindowView; }
};

// ---- Mappers --------------------------------------------------------------------------------

class TCodonMapper {
 public:
  TCodonMapper();
  virtual ~TCodonMapper() = default;

  // Reads the codon block of a codon table file.
  virtual void ReadFromTableFile(CStream_AC& stream);
  virtual void ReadWithThreshold(CStream_AC& stream, float percent);

  // Values become fractions of their amino acid's sum (stop codons and codon 64 excluded).
  void Normalize();
  int AminoAcidOfCodon(int codon) const;
  // A codon of the amino acid drawn by the codon values (normalised), 64 when none codes for it.
  int RandomCodonFor(int aminoAcid) const;
  bool IsRareCodon(int codon) const;
  bool IsStartCodon(int codon) const;
  bool IsStopCodon(int codon) const;

  float GetValue(int codon) const { return codon >= 0 && codon <= 64 ? fValue[codon] : 0.0f; }
  float GetTotal(int aminoAcid) const {
    return aminoAcid >= 0 && aminoAcid < 20 ? fTotals[aminoAcid] : 0.0f;
  }
  int16_t GetCodonClass(int codon) const {
    return codon >= 0 && codon < 64 ? int16_t(fClass[codon]) : int16_t(kPlainCodon);
  }
  float GetThreshold() const { return fThreshold; }
  void SetThreshold(float fraction) { fThreshold = fraction; }
  bool IsNormalized() const { return fNormalized; }

 protected:
  uint8_t fAminoAcid[65];
  float fValue[65];
  float fTotals[20];
  int32_t fClass[64];
  float fThreshold = 0;
  bool fNormalized = false;
};

class TCodonPreferenceMapper : public TCodonMapper {
 public:
  TCodonPreferenceMapper() = default;
  void ComputeExpected(int32_t a, int32_t c, int32_t g, int32_t t);
  void ComputeRatios();
  float GetWeightedTotal() const { return fWeightedTotal; }
  float GetLogRatio(int codon) const { return codon >= 0 && codon <= 64 ? fLogRatio[codon] : 0.0f; }
  float GetExpectedCodon(int codon) const {
    return codon >= 0 && codon <= 64 ? fExpectedCodon[codon] : 0.0f;
  }
  float GetExpectedAminoAcid(int index) const {
    return index >= 0 && index <= 21 ? fExpectedAminoAcid[index] : 0.0f;
  }

 private:
  float fExpectedAminoAcid[22] = {};
  float fExpectedCodon[65] = {};
  float fLogRatio[65] = {};
  float fWeightedTotal = 0;
};

// The random generator of the codon tables (drawn from by RandomCodonFor); set up once.
RandomGenerator& CodonRandomGenerator();

void RegisterCodonTableClasses();
