// Stored score and codon tables: a cell table that lives in a table file of its own with an
// information object (name, comment, two header lines).
//
// TFiledTable is the base; TOnlyNumTableData accepts only numbers in its cells; the numeric kinds
// are the DNA and peptide similarity tables (symmetric square matrices) and the DNA and peptide
// scoring tables (one value per residue). The codon tables derive from TFiledTable too
// (CodonTable.h).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/Dependencies.h"
#include "tables/TableData.h"
#include "tables/TableInfo.h"

class TFile;
class TWindow;
class MTableFileView;

// View resources of the table windows.
enum : int16_t {
  kTableWindowView = 24000,
  kCodonMapWindowView = 24010,
  kCodonFrequencyWindowView = 24011,
};

// String lists of the row and column titles.
enum : int16_t {
  kDNATitlesStrings = 26001,
  kPeptideTitlesStrings = 26002,
  kCodonColumnTitlesStrings = 26003,
};

class TFiledTable : public TTextTableData, public MDependable_AC {
 public:
  static constexpr ClassID_AC kClassID = 0x50002;

  TFiledTable();
  TFiledTable(int32_t rows, int32_t columns);
  TFiledTable(const TFiledTable& other);
  ~TFiledTable() override;

  TTableData* Clone(TEventHandler* = nullptr) const override { return new TFiledTable(*this); }
  ClassID_AC GetClassID() const override { return kClassID; }
  bool IsFiledTable() const override { return true; }
  // The cell table's stream, then one byte: the window flag.
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // Writes the kind's block of cell values (nothing for the base); sets minimum and maximum.
  virtual void WriteCellValues(CStream_AC& stream);
  // Writes the whole table file. The file is replaced only once the new content is complete:
  // it is written beside the old file and renamed over it, so a failed save leaves the old file
  // as it was. An open file object is open again afterwards, on the new file.
  virtual void SaveToFile(TFile& file, const MTableFileView* view = nullptr);
  virtual Str255 GetKindTitle() const { return {}; }
  virtual Str255 GetHeaderLine2() const;
  virtual Str255 GetHeaderLine1() const;
  virtual void SetHeaderLine2(const Str255& text);
  virtual void SetHeaderLine1(const Str255& text);
  virtual Str255 GetName() const;
  virtual void SetName(const Str255& name);
  // The comment from plain text, in the default comment style (through the styled-comment
  // codec); an empty text removes it.
  virtual void SetCommentText(const std::string& text);
  virtual OSType GetFileType() const { return 'Tab9'; }
  virtual int16_t GetWindowViewID() const { return kTableWindowView; }
  // Shows the table in its window (built from GetWindowViewID): the 'SysT' check box off, the
  // table bound to the table view 'tabv' (which prints it), the column widths and cell formats
  // of the file's window part when the file has one, the window titled with the table's name.
  virtual void LoadIntoWindow(TWindow& window, TFile* file);
  // The window flag from the window's 'SysT' check box.
  virtual void ReadWindowSettings(TWindow& window);

  // The table window's 'SysT' check box, stored with the table.
  bool GetWindowFlag() const { return fWindowFlag; }
  void SetWindowFlag(bool flag) { fWindowFlag = flag; }
  float GetMinimum() const { return fMinimum; }
  float GetMaximum() const { return fMaximum; }
  void SetRange(float minimum, float maximum) {
    fMinimum = minimum;
    fMaximum = maximum;
  }

  TTableInfo& GetInfo() { return *fInfo; }
  const TTableInfo& GetInfo() const { return *fInfo; }
  // Takes over a new information object (the loader reads one from the file).
  void AdoptInfo(std::unique_ptr<TTableInfo> info);
  // Closes the information object's Info window when it is open (its edits are applied).
  void CloseInfoWindow();

 protected:
  // Titles from a string list of the views resource file (empty when the item is missing).
  static Str255 TitleFromList(int16_t listID, int16_t index);

 private:
  bool fWindowFlag = false;
  float fMinimum = 0;
  float fMaximum = 0;
  std::unique_ptr<TTableInfo> fInfo;
};

// Cells hold numbers only; in symmetric kinds a cell below the diagonal is its mirror cell.
class TOnlyNumTableData : public TFiledTable {
 public:
  static constexpr ClassID_AC kClassID = 0x50004;

  TOnlyNumTableData() = default;
  TOnlyNumTableData(int32_t rows, int32_t columns) : TFiledTable(rows, columns) {}
  TTableData* Clone(TEventHandler* = nullptr) const override { return new TOnlyNumTableData(*this); }
  ClassID_AC GetClassID() const override { return kClassID; }

  void GetCellText(TableCell cell, Str255& text) const override;
  // Accepts a text that reads as a finite number (commas ignored) and stores it as typed;
  // otherwise answers the parser's status and changes nothing.
  int8_t SetCellText(TableCell cell, const Str255& text) override;
  bool RestrictsEditing() const override { return true; }
  bool IsRowEditable(int32_t) const override { return false; }
  bool IsColumnEditable(int32_t) const override { return false; }
  void WriteCellValues(CStream_AC&) override {}

  // Every cell "0.0" and the kind's titles.
  virtual void FillDefaults() {}

 protected:
  TableCell Mirrored(TableCell cell) const {
    return IsSymmetric() && cell.column < cell.row ? TableCell{cell.column, cell.row} : cell;
  }
  // Writes row letter, column letter, value for every cell; tracks minimum and maximum.
  void WriteLetterPairBlock(CStream_AC& stream, const char* letters);
  void FillZeroCells();
};

class TDNASimTable : public TOnlyNumTableData {
 public:
  static constexpr ClassID_AC kClassID = 'tdsi';
  TDNASimTable();
  TTableData* Clone(TEventHandler* = nullptr) const override { return new TDNASimTable(*this); }
  ClassID_AC GetClassID() const override { return kClassID; }
  bool IsSymmetric() const override { return true; }
  void WriteCellValues(CStream_AC& stream) override;
  Str255 GetKindTitle() const override { return "5x5 - DNA similarity table"; }
  OSType GetFileType() const override { return 'Tab7'; }
  void FillDefaults() override;
};

class TPeptideSimTable : public TOnlyNumTableData {
 public:
  static constexpr ClassID_AC kClassID = 'tpsi';
  TPeptideSimTable();
  TTableData* Clone(TEventHandler* = nullptr) const override { return new TPeptideSimTable(*this); }
  ClassID_AC GetClassID() const override { return kClassID; }
  bool IsSymmetric() const override { return true; }
  void WriteCellValues(CStream_AC& stream) override;
  Str255 GetKindTitle() const override { return "21x21 - Peptide similarity table"; }
  OSType GetFileType() const override { return 'Tab6'; }
  void FillDefaults() override;
  // Without a stored layout the 21 columns are 32 pixels wide.
  void LoadIntoWindow(TWindow& window, TFile* file) override;
};

class TDNAScoreTable : public TOnlyNumTableData {
 public:
  static constexpr ClassID_AC kClassID = 'dsco';
  TDNAScoreTable();
  TTableData* Clone(TEventHandler* = nullptr) const override { return new TDNAScoreTable(*this); }
  ClassID_AC GetClassID() const override { return kClassID; }
  void WriteCellValues(CStream_AC& stream) override;
  Str255 GetKindTitle() const override { return "4x1 - DNA scoring table"; }
  void FillDefaults() override;
};

class TPepScoreTable : public TOnlyNumTableData {
 public:
  static constexpr ClassID_AC kClassID = 'psco';
  TPepScoreTable();
  TTableData* Clone(TEventHandler* = nullptr) const override { return new TPepScoreTable(*this); }
  ClassID_AC GetClassID() const override { return kClassID; }
  void WriteCellValues(CStream_AC& stream) override;
  Str255 GetKindTitle() const override { return "21x1 - Peptide scoring table"; }
  void FillDefaults() override;
};

// The letters of the rows and columns of the cell-value blocks.
extern const char kDNABlockLetters[6];       // "ACGTN"
extern const char kPeptideBlockLetters[22];  // "ARNDCQEGHILKMFPSTWYVX"

// Registers every filed table class (numeric and codon kinds) with the class registry.
void RegisterFiledTableClasses();
