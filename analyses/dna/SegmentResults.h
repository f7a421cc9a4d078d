// The tables of the segment search and of the repeat searches. TCompundFindResults keep one match
// record per hit in a TMatchList (the results' first data set): the strand flag, the total
// mismatches, the hit's first and last index, then for every segment its position, the gap
// before it and the text that matched. Record 0 holds the search patterns (the column titles).
// TFindRepeatResults hold pairs (a word and its repeat) in the same records.
//
// Presentations (the table results' display mode): text columns, or a diagram with one thin row
// per hit drawn against a residue axis.
//
// Stored forms (big-endian): the table results' part (the match list is in its data-set list;
// streams of version 0x01506000 and older carry it after the table part as an object record),
// then byte nucleotide flag (from version 0x01509002; older streams read false). Repeat tables
// write their inverted flag as bit 1 of that byte: older readers see a non-zero byte, which
// inverted searches (always on nucleotides) mean anyway, and older tables read as direct.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analyses/dna/SegmentSearch.h"
#include "analysis/ResultCellDrawers.h"
#include "analysis/TableResults.h"

class TMatchList;

enum : ClassID_AC {
  kCompundFindResultsClassID = 0x60008,
  kFindRepeatResultsClassID = 0x60013,
};
constexpr int32_t kFirstVersionWithFindNucleotideFlag = 0x01509002;

class TCompundFindResults : public TTableResults {
 public:
  TCompundFindResults();  // for reading: no match list, peptide titles
  // A match list of `segments` columns sized from the entries' texts, whose record 0 holds them.
  TCompundFindResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t inputLength,
                      const ResidueNumbering& numbering, bool nucleotide, int32_t segments,
                      const FindSegmentEntry* entries);
  TCompundFindResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kCompundFindResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  // The number of matches; with a location list, every match's first index and the input length.
  void CollectSummary(Str255& countText, TLocationList* locations) override;
  std::unique_ptr<TResultCellDrawer> MakeCellDrawer() override;
  bool ShowsRowTitles() override { return true; }
  bool DrawsCellLines() override { return HasTextCells(); }
  bool DrawsTitleLines() override { return HasTextCells(); }

  void AddMatch(const FindSegmentEntry* entries, int32_t first, int32_t last, bool forward, int32_t mismatches);
  int32_t CountMatches() const;
  int32_t CountSegments() const;
  // Record r's strand, mismatches, first and last (record 0 is the patterns').
  MatchHead GetMatchHeader(int32_t record) const;
  // Segment k (1 .. n) of record r; k = n + 1 gives the record's last index twice and no text.
  FindSegmentEntry GetSegmentEntry(int32_t record, int32_t segment) const;
  bool IsNucleotide() const { return fNucleotide; }
  bool HasTextCells() const { return GetDisplayMode() != 0; }
  // The match list; none is the logic error.
  TMatchList* GetMatchList() const;
  bool HasMatchList() const { return fMatchList != nullptr; }

 protected:
  TCompundFindResults(const TCompundFindResults& other, TBlockStreamDocument* newOwner);
  // The byte after the table part.
  virtual uint8_t FlagByte() const { return fNucleotide ? 1 : 0; }
  virtual void ReadFlagByte(uint8_t flags) { fNucleotide = (flags & 1) != 0; }

 private:
  TMatchList* fMatchList = nullptr;  // the first data set
  bool fNucleotide = false;
};

// The class name of older versions, kept so that their documents load.
class TCFindResults : public TCompundFindResults {};

class TFindRepeatResults : public TCompundFindResults {
 public:
  TFindRepeatResults() = default;
  TFindRepeatResults(TBlockStreamDocument* owner, const Str255& title, int32_t inputLength,
                     const ResidueNumbering& numbering, bool nucleotide, const FindSegmentEntry* entries, bool inverted);
  TFindRepeatResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kFindRepeatResultsClassID; }
  // The number of pairs; no locations.
  void CollectSummary(Str255& countText, TLocationList* locations) override;
  std::unique_ptr<TResultCellDrawer> MakeCellDrawer() override;
  void AddRepeat(const FindSegmentEntry* entries) { AddMatch(entries, 0, 0, true, 0); }
  bool IsInverted() const { return fInverted; }

 protected:
  TFindRepeatResults(const TFindRepeatResults& other, TBlockStreamDocument* newOwner)
      : TCompundFindResults(other, newOwner), fInverted(other.fInverted) {}
  uint8_t FlagByte() const override;
  void ReadFlagByte(uint8_t flags) override;

 private:
  bool fInverted = false;
};

class TFindCellDrawer : public TResultCellDrawer {
 public:
  explicit TFindCellDrawer(TCompundFindResults* results) : TResultCellDrawer(results) {}
  int32_t CountRows() override;
  int32_t CountColumns() override;
  bool DrawsPlainText() override;
  void DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                int16_t justification) override;
  int16_t GetRowHeight(TableCell cell, const CellTextStyle& style) override;
  int16_t MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) override;
  void GetCellString(TableCell cell, Str255& text) override;

  // "First nt" / "Last nt" / "Separation" (or "aa"): index 0 the first, 1 the last, 2 a gap.
  Str255 NumberColumnTitle(int32_t index) const;

 protected:
  TCompundFindResults* Results() const { return static_cast<TCompundFindResults*>(fResults); }
  // The text of a cell in the text presentation (row titles in both).
  virtual Str255 CellText(TableCell cell);
  virtual void DrawDiagram(int32_t record, const Rect& rect, const CellTextStyle& style);
};

class TFindRepeatCellDrawer : public TFindCellDrawer {
 public:
  explicit TFindRepeatCellDrawer(TFindRepeatResults* results)
      : TFindCellDrawer(results), fInverted(results != nullptr && results->IsInverted()) {}
  int32_t CountColumns() override;
  int16_t GetRowHeight(TableCell cell, const CellTextStyle& style) override;
  int16_t MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) override;

 protected:
  Str255 CellText(TableCell cell) override;
  void DrawDiagram(int32_t record, const Rect& rect, const CellTextStyle& style) override;

 private:
  bool fInverted;
};

void RegisterSegmentResultsClasses();
