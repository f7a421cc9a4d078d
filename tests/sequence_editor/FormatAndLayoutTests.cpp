// The residue format (defaults, metrics, stored bytes, values put right when read, the Format
// menus' attributes and the format dialog through its real window) and the editor's saved layout
// (its two stored forms, the pad byte, the mask of selected sequences).
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/gfx/Text.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceFormat.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "ui/FormatString.h"

using namespace quillon::test;

namespace {

std::string Stored(const TSequenceFormat& format) {
  CMemoryStream_AC stream;
  WriteSequenceFormat(format, stream);
  return stream.BytesAsString();
}

TSequenceFormat ReadBack(const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  TSequenceFormat format(1);
  ReadSequenceFormat(format, stream);
  return format;
}

class SequenceFormats : public SequenceDocumentTest {};

TEST_F(SequenceFormats, DefaultsOfDNAAndPeptideFormats) {
  const TSequenceFormat dna(1);
  EXPECT_EQ(dna.font, DefaultResidueFont());
  EXPECT_EQ(dna.size, 10);
  EXPECT_EQ(dna.measuringLetter, 'A');
  EXPECT_EQ(TSequenceFormat(2).measuringLetter, 'W');
  EXPECT_FALSE(dna.proportional);  // Monaco shows in a monospaced family
  ASSERT_GT(dna.cellWidth, 0);
  // 50 cells and 4 gaps of one cell (groups of 10, spacing 100 per cent).
  EXPECT_EQ(dna.groupGap, dna.cellWidth);
  EXPECT_EQ(dna.lineWidth, 50 * dna.cellWidth + 4 * dna.cellWidth);
  EXPECT_EQ(dna.lineHeight, dna.ascent + dna.descent + dna.leading);
  // The stored form as its layout gives it: 32 bytes.
  const uint16_t font = uint16_t(dna.font);
  EXPECT_EQ(ToHex(Stored(dna)), ToHex(HexBytes("01 0000 0000 0000 03") + std::string{char(font >> 8), char(font)} +
                                      HexBytes("000A 41 00 0001 0001 0002 0000000A 00000064 00000032")));
}

TEST_F(SequenceFormats, MetricsFollowSpacingGroupingAndFont) {
  TSequenceFormat f(1);
  f.relativeSpacing = 0;
  f.spacing = 7;
  f.ComputeMetrics();
  EXPECT_EQ(f.groupGap, 7);  // pixels, whatever the font
  EXPECT_EQ(f.lineWidth, 50 * f.cellWidth + 4 * 7);
  f.grouping = 0;
  f.ComputeMetrics();
  EXPECT_EQ(f.lineWidth, 50 * f.cellWidth);
  f.font = 21;  // Helvetica: the test letters differ in width
  f.ComputeMetrics();
  EXPECT_TRUE(f.proportional);
  f.grouping = 1;
  f.groupSize = 0;
  EXPECT_THROW(f.ComputeMetrics(), std::logic_error);
}

TEST_F(SequenceFormats, StoredFormReadsBackAndKeepsWhatItRead) {
  TSequenceFormat f(2);
  f.nameJustification = 2;
  f.rulerColor = {0x1234, 0x5678, 0x9ABC};
  f.numberJustification = 4;
  f.size = 14;
  f.grouping = 0;
  f.lineBreakMode = 1;
  f.groupSize = 3;
  f.spacing = 40;
  f.residuesPerLine = 60;
  f.ComputeMetrics();
  const TSequenceFormat back = ReadBack(Stored(f));
  EXPECT_EQ(Stored(back), Stored(f));
  EXPECT_EQ(back.rulerColor.blue, 0x9ABC);
  EXPECT_EQ(back.lineWidth, f.lineWidth);
  // A truncated record fails in the read and leaves the format as it was.
  CMemoryStream_AC cut(Stored(f).substr(0, 20));
  TSequenceFormat untouched(1);
  EXPECT_EQ(ErrorOf([&] { ReadSequenceFormat(untouched, cut); }), eofErr);
  EXPECT_EQ(untouched.residuesPerLine, 50);
}

// Values no layout can use are put right when read, so a document that holds them opens.
TEST_F(SequenceFormats, UnusableStoredValuesArePutRight) {
  struct Case {
    int32_t groupSize, residues, spacing;
    int16_t size;
    int32_t groupSizeRead, residuesRead, spacingRead;
    int16_t sizeRead;
  };
  const Case cases[] = {
      {10, 0, 100, 10, 10, 10, 100, 10},           // 0 residues per line (the dialog once made it)
      {10, 5, 100, 10, 10, 10, 100, 10},           // fewer residues than one group
      {0, 50, 100, 10, 10, 50, 100, 10},           // group size 0
      {-3, 50, -5, 0, 10, 50, 0, 1},               // negative values, size 0
      {10, 2000000000, 100000, 30000, 10, kMaxResiduesPerLine, kMaxGroupSpacing, kMaxResidueSize},
  };
  for (const Case& c : cases) {
    TSequenceFormat f(1);
    f.groupSize = c.groupSize;
    f.residuesPerLine = c.residues;
    f.spacing = c.spacing;
    f.size = c.size;
    const TSequenceFormat back = ReadBack(Stored(f));
    EXPECT_EQ(back.groupSize, c.groupSizeRead);
    EXPECT_EQ(back.residuesPerLine, c.residuesRead);
    EXPECT_EQ(back.spacing, c.spacingRead);
    EXPECT_EQ(back.size, c.sizeRead);
    EXPECT_GT(back.lineWidth, 0);
  }
  // Measuring letters the font draws with no width give way to 'W'.
  for (uint8_t letter : {uint8_t(0), uint8_t('\r'), uint8_t(0x7F)}) {
    TSequenceFormat f(1);
    f.measuringLetter = letter;
    const TSequenceFormat back = ReadBack(Stored(f));
    EXPECT_EQ(back.measuringLetter, 'W') << int(letter);
    EXPECT_GT(back.cellWidth, 0) << int(letter);
    EXPECT_GT(back.lineWidth, 0) << int(letter);
  }
}

TEST_F(SequenceFormats, FontAndSizeTravelAsFormatAttributes) {
  TSequenceFormat f(1);
  TFormatString value;
  f.GetFormatAttributes(value);
  bool has = false;
  uint8_t bytes[2] = {};
  ASSERT_TRUE(value.GetAttribute(kFormatSize, 2, bytes, has));
  EXPECT_TRUE(has);
  EXPECT_EQ(bytes[0] << 8 | bytes[1], 10);
  TFormatString change;
  const uint8_t size[2] = {0, 18};
  change.SetAttribute(kFormatSize, 2, size);
  const int16_t oldCell = f.cellWidth;
  EXPECT_TRUE(f.ApplyFormatAttributes(change));
  EXPECT_EQ(f.size, 18);
  EXPECT_GT(f.cellWidth, oldCell);
  TFormatString mixed;
  mixed.SetAttribute(kFormatFont, 0, nullptr);  // present but mixed: nothing taken
  EXPECT_FALSE(f.ApplyFormatAttributes(mixed));
}

TEST_F(SequenceFormats, ResiduesPerLineAreRoundedToWholeGroups) {
  EXPECT_EQ(TSequenceFormat::RoundToGroups(55, 10), 50);
  EXPECT_EQ(TSequenceFormat::RoundToGroups(50, 10), 50);
  EXPECT_EQ(TSequenceFormat::RoundToGroups(7, 3), 6);
  // Never below one group: 5 with groups of 10 became 0 and broke every later layout.
  EXPECT_EQ(TSequenceFormat::RoundToGroups(5, 10), 10);
  EXPECT_EQ(TSequenceFormat::RoundToGroups(1, 1), 1);
}

// The dialog through its real window: the user's entries are taken, a line length that is no
// whole number of groups is rounded and said so, and cancelling changes nothing.
class SequenceFormatDialog : public SequenceWindowTest {
 protected:
  // Runs the dialog, typing the entries and pushing the button.
  bool Edit(TSequenceFormat& f, const std::string& residues, const std::string& group, IDType button) {
    qttest::Later([=] {
      TWindow* window = TDispatcher::Get()->GetFrontWindow();
      TypeIntoField(window, 'numw', residues);
      TypeIntoField(window, 'numg', group);
      SnapshotWindow(window, "SequenceFormat.png");
      ClickView(window, button);
    });
    return f.EditFormat();
  }
};

TEST_F(SequenceFormatDialog, EntriesAreTakenAndRoundedToWholeGroups) {
  TSequenceFormat f(1);
  ClearLastAlert();
  EXPECT_TRUE(Edit(f, "55", "10", 'ok  '));
  EXPECT_EQ(f.residuesPerLine, 50);
  EXPECT_EQ(GetLastAlert().id, 1002);
  EXPECT_NE(GetLastAlert().text.find("50"), std::string::npos);
  EXPECT_EQ(f.lineWidth, 50 * f.cellWidth + 4 * f.groupGap);

  ClearLastAlert();
  EXPECT_TRUE(Edit(f, "5", "10", 'ok  '));
  EXPECT_EQ(f.residuesPerLine, 10);  // one group, not 0
  EXPECT_EQ(GetLastAlert().id, 1002);
  EXPECT_GT(f.lineWidth, 0);

  ClearLastAlert();
  EXPECT_TRUE(Edit(f, "36", "12", 'ok  '));
  EXPECT_EQ(f.residuesPerLine, 36);
  EXPECT_EQ(f.groupSize, 12);
  EXPECT_EQ(GetLastAlert().id, 0);  // a whole number of groups: nothing to say

  EXPECT_FALSE(Edit(f, "99", "7", 'cncl'));
  EXPECT_EQ(f.residuesPerLine, 36);
  EXPECT_EQ(f.groupSize, 12);
}

// ---- The editor's layout ----

SequenceEditorLayout SampleLayout() {
  SequenceEditorLayout layout;
  for (int i = 0; i < kEditorPaneCount; ++i) layout.panes[size_t(i)] = {i % 2 == 0, i != 2, 100 + i, 20 * i};
  layout.selectionKind = LayoutSelection::kColumnRange;
  layout.selection = {3, 17, 0, 0};
  return layout;
}

TEST(EditorLayouts, APadByteKeepsTheValuesAtAnEvenPosition) {
  const SequenceEditorLayout layout = SampleLayout();
  for (int offset : {0, 1, 2, 3}) {
    CMemoryStream_AC stream;
    for (int i = 0; i < offset; ++i) stream.WriteByte(0xEE);
    WriteSequenceEditorLayout(stream, layout);
    // The kind byte ends at 51 + offset: a pad follows when that is odd.
    EXPECT_EQ(stream.GetSize() - offset, (51 + offset) % 2 == 0 ? 67 : 68) << offset;
    stream.SetPosition(offset);
    SequenceEditorLayout back;
    ReadSequenceEditorLayout(stream, back);
    EXPECT_EQ(back, layout);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  }
  CMemoryStream_AC stream;
  WriteSequenceEditorLayout(stream, layout);
  // The first group as the layout gives it, and the kind, pad and values at the end.
  EXPECT_EQ(ToHex(stream.BytesAsString().substr(0, 10)), ToHex(HexBytes("01 01 00000064 00000000")));
  EXPECT_EQ(ToHex(stream.BytesAsString().substr(50)),
            ToHex(HexBytes("02 00 00000003 00000011 00000000 00000000")));
}

TEST(EditorLayouts, TheOldFormHoldsThePanesAlone) {
  const SequenceEditorLayout layout = SampleLayout();
  CMemoryStream_AC stream;
  WriteSequenceEditorLayout(stream, layout);
  CMemoryStream_AC old(stream.BytesAsString().substr(0, 50));
  SequenceEditorLayout back;
  back.selectionKind = LayoutSelection::kSequences;
  back.selection = {9, 9, 9, 9};
  ReadOldSequenceEditorLayout(old, back);
  EXPECT_EQ(back.panes, layout.panes);
  EXPECT_EQ(back.selectionKind, LayoutSelection::kNone);
  EXPECT_EQ(back.selection, (std::array<int32_t, 4>{9, 9, 9, 9}));  // values are left alone
  EXPECT_EQ(old.GetPosition(), 50);
}

TEST(EditorLayouts, PaneSizesOfADamagedRecordAreBroughtIntoRange) {
  SequenceEditorLayout layout = SampleLayout();
  layout.Pane(EditorPane::kName).width = 0x47000000;
  layout.Pane(EditorPane::kRuler).height = -5;
  CMemoryStream_AC stream;
  WriteSequenceEditorLayout(stream, layout);
  for (bool old : {false, true}) {
    CMemoryStream_AC in(old ? stream.BytesAsString().substr(0, 50) : stream.BytesAsString());
    SequenceEditorLayout back;
    if (old) ReadOldSequenceEditorLayout(in, back);
    else ReadSequenceEditorLayout(in, back);
    EXPECT_EQ(back.Pane(EditorPane::kName).width, kMaxPaneExtent);
    EXPECT_EQ(back.Pane(EditorPane::kRuler).height, 0);
    EXPECT_EQ(back.Pane(EditorPane::kNumber), layout.Pane(EditorPane::kNumber));
  }
}

TEST_F(SequenceFormats, TheSelectedSequenceMaskHoldsIndexesOneTo127) {
  auto document = NewDocument(1);
  for (int i = 0; i < 130; ++i) AddSequence(*document, "s" + std::to_string(i), "ACGT");
  TSequenceTree& tree = document->GetTree();
  for (int32_t index : {1, 32, 33, 127, 128, 130}) tree.SetFlags(index, tree.Flags(index) | kTreeSelected);
  tree.SetFlags(2, (tree.Flags(2) | kTreeSelected) & ~kTreeShown);  // hidden: not selected for the editor
  const std::array<int32_t, 4> mask = SelectedSequenceMask(tree);
  EXPECT_EQ(uint32_t(mask[0]), 0x1u);                   // index 1: bit 0 of the first value
  EXPECT_EQ(uint32_t(mask[1]), 0x80000000u | 0x1u);     // 32: bit 31, 33: bit 0 of the second
  EXPECT_EQ(uint32_t(mask[3]), 1u << 30);               // 127; 128 and later are not recorded
  EXPECT_EQ(mask[2], 0);
  for (int32_t index : {1, 32, 33, 127}) EXPECT_TRUE(MaskSelects(mask, index)) << index;
  for (int32_t index : {2, 31, 34, 128, 0}) EXPECT_FALSE(MaskSelects(mask, index)) << index;
}

}  // namespace
