// Writes the generated part of the fuzz seed corpus: small valid inputs made by the program's own
// writers for the readers that have no real sample files in tests/data. Run by hand from the top
// of the tree after a build (the shipped views resource file is read):
//
//   build/fuzz/quillon-fuzz-seeds fuzz/corpus
//
// The sequence text seeds are real files copied from tests/data/sequence, the table seeds are
// shipped tables from the build's bundle and the property list seeds are written by hand.
#include <cmath>
#include <cstdio>
#include <utility>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/dna/Restriction.h"
#include "analyses/protein/Cleavage.h"
#include "analyses/protein/HelicalWheel.h"
#include "analyses/protein/SecondaryStructure.h"
#include "analyses/protein/PhysChar.h"
#include "analyses/protein/CleavageResults.h"
#include "analyses/protein/PrositeConvert.h"
#include "analyses/protein/PrositeResults.h"
#include "analyses/protein/PrositeSearch.h"
#include "analysis/Analysis.h"
#include "analyses/comparison/BlastArgs.h"
#include "analyses/comparison/ComparisonRegistration.h"
#include "analyses/comparison/InternetResults.h"
#include "analyses/comparison/OtherRequests.h"
#include "analyses/comparison/WebPageResults.h"
#include "analyses/comparison/DotMatrix.h"
#include "analyses/comparison/GlobalAlign.h"
#include "analyses/comparison/GlobalAlignPlot.h"
#include "analyses/comparison/GlobalAlignResults.h"
#include "analyses/comparison/MultipleAlign.h"
#include "analysis/AnalysisArgs.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/AnalysisServer.h"
#include "analysis/AnalysisSetup.h"
#include "analysis/InputArgs.h"
#include "app/BlockStore.h"
#include "app/BlockStream.h"
#include "app/BlockStreamDocument.h"
#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "notebook/ChildItemLists.h"
#include "notebook/NotebookRegistration.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseEngine.h"
#include "notebook/Sidebar.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/gfx/FineLines.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/ResourceFile.h"
#include "app/PanelScrollers.h"
#include "platform/framework/ViewServer.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "tables/TableDataView.h"
#include "tables/TableFile.h"
#include "tables/TableServer.h"
#include "ui/DependentControls.h"
#include "ui/FormatString.h"
#include "sequence/Sequence.h"
#include "sequence_editor/FeatureMapView.h"
#include "ui/DocumentFormatTable.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceDocumentServices.h"
#include "sequence_editor/SequenceFigure.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceFormat.h"
#include "platform/files/Files.h"
#include "tests/analysis/RecordBytes.h"
#include "tests/sequence/ConstructFileBytes.h"
#include "ui/ArrowView.h"
#include "ui/FigureRegistration.h"
#include "ui/PictView.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/ViewServer.h"
#include "app/ViewDocument.h"
#include "app/StyledCommentCodec.h"
#include "analyses/dna/Repeats.h"
#include "analyses/dna/SegmentSearch.h"
#include "analyses/dna/SegmentResults.h"
#include "analyses/dna/ORFResults.h"
#include "analyses/dna/ORFSearch.h"
#include "analysis/DataSets.h"
#include "analyses/dna/CodingTest.h"
#include "analyses/dna/Composition.h"
#include "analyses/protein/ProfileScales.h"
#include "fuzz/EngineSeeds.h"
#include "fuzz/ProgramClasses.h"
#include "sequence/SequenceSupport.h"
#include "analysis/ResultsView.h"
#include "analyses/protein/SecondaryStructure.h"
#include "tables/TableFigure.h"
#include "ui/FeatureView.h"
#include "platform/files/Aliases.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "platform/framework/Dispatcher.h"
#include "notebook/NotebookDocument.h"
#include "ui/NameChooser.h"
#include "ui/GraphicFrame.h"
#include "ui/FormatDefinition.h"
#include "ui/StyleSheet.h"

namespace fs = std::filesystem;

namespace {

// Set once by main from its argument, before the first Save. A relative path is taken from the
// working folder.
fs::path gCorpus;

// Each target has a folder of its own below the corpus, made when it is first needed: target
// "picture" with name "rect.pict" gives picture/rect.pict. An existing file of the same name is
// replaced, but nothing is deleted, so a seed that is renamed here leaves its old file behind. A
// failure throws, and main turns that into exit status 1.
void Save(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path folder = gCorpus / target;
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + (folder / name).string());
}

// Makes a store of three streams with different lengths and contents that can be told apart. Kind
// 0 gets 60 longs, kind 1 gets 120 and kind 2 gets 180, each the index times 7919, so the last
// long of the longest stream is 179 * 7919 = 1417501.
std::string BlockStreamFile() {
  CBlockStore store(std::make_unique<CMemoryStream_AC>(), std::make_unique<CMemoryStream_AC>());
  for (int16_t kind : {0, 1, 2}) {
    // Only the first stream asks for a fixed id; the others pass 0. NewStream takes the id by
    // reference, which is why it needs a variable of its own in each turn.
    uint16_t id = kind == 0 ? kMainStreamID : 0;
    std::unique_ptr<TBlockStream> stream = store.NewStream(id, kind);
    for (int i = 0; i < 60 * (kind + 1); ++i) stream->WriteLong(i * 7919);
  }
  CMemoryStream_AC file;
  // The stamp has to come before the store's own bytes. By now the stream objects of the loop are
  // gone, so nothing is still writing to the store.
  WriteFileVersionStamp(file, kCurrentStreamVersion, kOldestFileReader);
  store.WriteFile(file, std::make_unique<CMemoryStream_AC>());
  return file.BytesAsString();
}

// Records QuickDraw calls between OpenPicture and ClosePicture and returns the picture's bytes.
// Both pictures start with the same painted rectangle; with scene set, colour, pen, text, comment,
// clip and polygon records follow it.
std::string Picture(bool scene) {
  OffscreenGWorld world(32, Rect{0, 0, 40, 40});
  Rect frame{0, 0, 40, 40};
  PicHandle picture = OpenPicture(&frame);
  // QuickDraw rectangles are top, left, bottom, right, so this one is 18 high and 28 wide.
  Rect r{2, 2, 20, 30};
  PaintRect(&r);
  if (scene) {
    RGBColor teal{0, 0x8000, 0x8000};
    RGBForeColor(&teal);
    PenSize(2, 2);
    FrameOval(&r);
    MoveTo(0, 39);
    LineTo(39, 10);
    TextFace(bold);
    MoveTo(4, 30);
    DrawString("Seq");
    CHandleOwner note(StringToHandle("note"));
    // The count must match the handle's data: "note" is 4 bytes. The owner frees the handle at the
    // end of the block, after the comment has been recorded.
    PicComment(100, 4, note.Get());
    // The clip comes after the oval, the line and the text, so these are recorded without it; the
    // line to 39 would otherwise be cut at 30. The polygon's three corners, the furthest at 29
    // across and 25 down, all lie inside the clip.
    Rect clip{0, 0, 30, 30};
    ClipRect(&clip);
    PolyHandle poly = OpenPoly();
    MoveTo(20, 0);
    LineTo(29, 25);
    LineTo(0, 20);
    ClosePoly();
    PaintPoly(poly);
    // The polygon is freed only after PaintPoly has used it; the picture keeps its own record of
    // the drawing.
    KillPoly(poly);
  }
  ClosePicture();
  // The bytes are taken between ClosePicture, which completes the recording, and KillPicture,
  // which frees the handle.
  std::string bytes = HandleToString(picture);
  KillPicture(picture);
  return bytes;
}

// A curve with its exact points beside its pixel lines, as a printed plot records it.
std::string CurvePicture() {
  OffscreenGWorld world(32, Rect{0, 0, 40, 40});
  Rect frame{0, 0, 40, 40};
  PicHandle picture = OpenPicture(&frame);
  {
    // The inner block destroys the polyline while the picture is still open, so whatever it draws
    // when it ends is still recorded.
    CFinePolyline curve;
    curve.MoveTo(Point{30, 2}, FinePoint{30.5, 2.25});
    // Nine points, h from 4 to 36 in steps of 4. Each pixel point is paired with an exact one less
    // than a pixel away: h = 4 gives pixel {28, 4} and exact {28.25, 4.75}, h = 36 gives {12, 36}
    // and {12.25, 36.75}.
    for (int16_t h = 4; h < 38; h += 4)
      curve.LineTo(Point{int16_t(30 - h / 2), h}, FinePoint{30.5 - h / 2.0 - 0.25, h + 0.75});
  }
  ClosePicture();
  std::string bytes = HandleToString(picture);
  KillPicture(picture);
  return bytes;
}

// Encodes the text in a single style of face 1 and size 12. PrepareFuzzProcess installs the text
// engine's comment codec, so main has to call it before this. The handle is owned here and its
// bytes are copied into the string before it is freed.
std::string StyledComment(const std::string& text) {
  CommentStyle style;
  style.face = 1;
  style.size = 12;
  CHandleOwner data(MakeStyledCommentData(text, style));
  return HandleToString(data.Get());
}

// Writes a two-sequence tree as a paste would carry it: the version stamp, then the tree. The
// document, the host and the tree are declared in the order in which they depend on each other, so
// they are destroyed in the reverse order and the tree never outlives its host.
std::string PastedTree() {
  TBlockStreamDocument document(nullptr);
  CBlockDocumentSequenceHost host(document);
  TSequenceTree tree(kSequenceKindNucleotide, &host);
  TSequence* first = tree.AddNewSequence(0, "pUC19 fragment", kTreeNewEntryFlags, 0);
  // Lengths are passed by hand here and below, so an edit to a literal has to change its count as
  // well: 19 residues, 6 for the primer, 10 characters for the comment.
  first->InsertResidues(0, "ACGTTGCAAGGCTTAACGT", 19);
  TSequence* second = tree.AddNewSequence(0, "primer", kTreeNewEntryFlags, 1);
  second->InsertResidues(0, "GGATCC", 6);
  second->GetInfo()->SetCommentText("BamHI site", 10);
  CHandleOwner bytes(NewHandle(0));
  {
    // The inner block ends the clipping stream before the handle is read, so the bytes are taken
    // only when the stream has finished with the handle. The other clips in these seeds follow the
    // same pattern.
    TClippingStream clip(bytes.Get(), &document);
    WriteCurrentVersionStamp(clip);
    tree.WriteTo(clip);
  }
  return HandleToString(bytes.Get());
}

// A construct file with one block-5 record and its strings, of the given version.
std::string ConstructFile(int32_t version) {
  // Only the version differs between the two seeds main makes with this, 19 and 18; the block-5
  // record, its strings and a first residue number below zero are in both.
  quillon::test::ConstructBytes file;
  file.version = version;
  file.block5Records = 1;
  file.block5Strings = true;
  file.firstNumber = -10;
  return file.Build();
}

// Reads in binary mode, so mixed line ends and stored bytes come through unchanged. It serves both
// for shipped text and for documents this program has just saved to a temporary file.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Saved sequence documents of both kinds with settings that differ from the defaults, and the
// records they hold on their own.
void SequenceDocuments() {
  // PrepareFuzzProcess points TMPDIR into the throw-away folder, so this path lies inside it and
  // the saved documents go when the process ends.
  const fs::path folder = fs::temp_directory_path();
  SequenceEditorLayout layout;
  // Pane settings and selection are given values by hand here; the layout is not read from either
  // document, and is written as a record of its own further down.
  layout.Pane(EditorPane::kName) = {true, true, 300, 120};
  layout.selectionKind = LayoutSelection::kSequences;
  layout.selection = {3, 0, 0, 0};
  for (int32_t kind : {kDNASequenceDocument, kPeptideSequenceDocument}) {
    TSequenceDocument document(nullptr, kind);
    TSequenceTree& tree = document.GetTree();
    const bool dna = kind == kDNASequenceDocument;
    TSequence* first = tree.AddNewSequence(0, dna ? "pUC19 fragment" : "ubiquitin", kTreeNewEntryFlags, 0);
    // The DNA text counts 21 characters because its two gap marks are stored as residues; the
    // protein has 20. The second sequence takes the first six of the same text, ACGTTG or MQIFVK.
    const std::string residues = dna ? "ACGTTGCAAGG--CTTAACGT" : "MQIFVKTLTGKTITLEVEPS";
    first->InsertResidues(0, residues.data(), int32_t(residues.size()));
    first->GetInfo()->SetCommentText("from a plasmid", 14);
    TSequence* second = tree.AddNewSequence(0, "second", kTreeNewEntryFlags, 1);
    second->InsertResidues(0, residues.data(), 6);
    // One indented entry makes the stored tree more than a flat list.
    tree.Indent(2);
    TAlignmentInfo& info = *document.GetAlignmentInfo();
    // The consensus is named by the sequence's unique id, which exists only once the sequence is
    // in the tree.
    info.consensusId = first->GetUniqueID();
    info.adornment.flags = kAdornBoxDifferent;
    TSequenceFormat& format = *document.GetSequenceFormat();
    format.residuesPerLine = 60;
    format.groupSize = 6;
    // Must follow the changes to the line and group lengths, since the derived measures are worked
    // out from them. Here 60 residues in groups of 6 make ten groups to a line.
    format.ComputeMetrics();
    const fs::path path = folder / (dna ? "seed.nuc" : "seed.pep");
    // SaveAs writes a real file, so the seed is read back from disk as the program left it.
    document.SaveAs(SpecFromPath(path));
    Save("sequence_document", dna ? "dna-document" : "protein-document", ReadWhole(path));
    // The format, layout and alignment records are also saved alone, without a document around
    // them, so that their readers can be reached directly. The DNA document's copies are enough;
    // the protein turn adds only its file.
    if (dna) {
      CMemoryStream_AC formatBytes, layoutBytes, infoBytes;
      WriteSequenceFormat(format, formatBytes);
      WriteSequenceEditorLayout(layoutBytes, layout);
      WriteAlignmentInfo(info, infoBytes);
      Save("sequence_document", "format", formatBytes.BytesAsString());
      Save("sequence_document", "layout", layoutBytes.BytesAsString());
      Save("sequence_document", "alignment-settings", infoBytes.BytesAsString());
      // The run is attached after the settings have been saved without it, so the two alignment
      // seeds differ in nothing but the run. SetAlignmentRun takes the run over, which is why its
      // state is set first.
      auto run = std::make_unique<TAnalysis>();
      run->SetState(kRunSaved);
      info.SetAlignmentRun(std::move(run));
      CMemoryStream_AC withRun;
      WriteAlignmentInfo(info, withRun);
      Save("sequence_document", "alignment-settings-with-run", withRun.BytesAsString());
    }
  }
}

// Sequence clips as a copy of sequences puts them on the clipboard: two DNA sequences, one with
// gaps and a comment, and one protein sequence alone.
void SequenceClips() {
  // Each seed maker registers the classes it needs itself, even where an earlier one has already
  // done so. Keep that when you add one: it lets the makers be moved about in main without a
  // missing class.
  RegisterFrameworkViewClasses();
  RegisterSequenceEditorClasses();
  for (int32_t kind : {kDNASequenceDocument, kPeptideSequenceDocument}) {
    std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(kind);
    // The tree belongs to the clip view, so this reference is good only as long as the clip lives.
    TSequenceTree& tree = *clip->GetTree();
    const bool dna = kind == kDNASequenceDocument;
    TSequence* first = tree.AddNewSequence(0, dna ? "pUC19 fragment" : "ubiquitin", kTreeNewEntryFlags, 0);
    const std::string residues = dna ? "ACGTTGCAAGG--CTTAACGT" : "MQIFVKTLTGKTITLEVEPS";
    first->InsertResidues(0, residues.data(), int32_t(residues.size()));
    if (dna) {
      first->GetInfo()->SetCommentText("from a plasmid", 14);
      TSequence* second = tree.AddNewSequence(0, "second", kTreeNewEntryFlags, 0);
      second->InsertResidues(0, residues.data(), 6);
    }
    // The numbers in the titles are typed, not computed. They match the first sequence's length,
    // 21 with gaps and 20 for the protein, and have to be changed with it.
    clip->SetTitle(dna ? "Plasmids (0:21)" : "Proteins (0:20)");
    // The frame is fitted last, after the sequences and the title are in place, and just before
    // the clip's bytes are taken.
    clip->FitFrame();
    Save("sequence_clip", dna ? "nucl-two" : "pep1-one", clip->ClipDataBytes());
  }
}

// Feature maps: a DNA map with sites, a translated region, an excluded stretch, a forced break and
// a group size of 3, and a peptide map as pasted, each with its version stamp and inline residues.
void FeatureMapSeeds() {
  // For each kind, a clip view makes the sequence and a separate map view shows it. The map is
  // filled only for DNA and then written behind a version stamp. The DNA turn also saves a second
  // seed in the clipboard's form.
  RegisterFrameworkViewClasses();
  RegisterFigureClasses();
  RegisterFeatureMapClasses();
  InstallDocumentFormatTable();
  TViewDocument document(nullptr, 'Ntbk');
  for (bool dna : {true, false}) {
    std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(dna ? kDNASequenceDocument : kPeptideSequenceDocument);
    TSequence* s = clip->GetTree()->AddNewSequence(0, dna ? "pDemo" : "ubiquitin", kTreeNewEntryFlags, 0);
    const std::string residues =
        dna ? "ACGTACGTAAGAATTCTTACGTACGGATCCACGTGAATTCAATTGCCGGATCCATG" : "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPP";
    s->InsertResidues(0, residues.data(), int32_t(residues.size()));
    TSequenceFeatureView map;
    // The document is set before the sequence, and the document itself is declared outside the
    // loop, so it outlives both maps.
    map.SetDocument(&document);
    map.SetSequence(*s);
    if (dna) {
      TFeatureSites& sites = map.GetSites();
      // Both sites refer to the enzyme by this index, so the enzyme has to be added first. The
      // sites are zero-based and half-open over the residues above: GAATTC stands at 10 to 16 and
      // again at 34 to 40.
      const ArrayIndex_AC eco = sites.GetEnzymes().AddIfAbsent("EcoRI", 1, 5);
      (void)sites.AddSite(FeatureSite{10, 16, map.GetDefaultStyleIndex(), 1, 0, 0, 0, {}, eco, 0});
      (void)sites.AddSite(FeatureSite{34, 40, map.GetDefaultStyleIndex(), 0, 0, 0, 0, {}, eco, 0});
      FeatureRegion region;
      // The region covers 30 residues, 3 up to 33, which is a whole number of codons: ten.
      region.start = 3, region.end = 33, region.styleIndex = map.GetDefaultStyleIndex();
      // The explicit lengths matter because both texts contain zero bytes. Made from a plain C
      // string, this one would stop after its first byte and the next would be empty.
      region.texts[2] = std::string("\x0C\x00\x14\x15\x03\x07\x09\x0A\x0B\x13", 10);
      region.texts[3] = std::string("\0\0\0\3\0\0\0\x21", 8);
      (void)map.GetRegions().AddRegion(region);
      // The selection is set before the segment calls that go with it: 40 to 50 for the group
      // size, then 20 to 26 for the exclusion and the line break. Swapping the lines would put the
      // settings on the wrong stretch.
      map.SetTextSelection(40, 50, false);
      map.GetSegments().SetGroupSize(3, 1);
      map.SetTextSelection(20, 26, false);
      map.GetSegments().SetExcluded(true, 1);
      map.GetSegments().InsertLineBreaks();
    }
    // Both kinds are laid out at the same width before they are written.
    map.SetLayoutWidth(300);
    CHandleOwner bytes(NewHandle(0));
    {
      TClippingStream stream(bytes.Get(), &document);
      WriteCurrentVersionStamp(stream);
      map.WriteTo(stream);
    }
    Save("feature_map", dna ? "dna-sites-region-groups" : "peptide-as-pasted",
         std::string(*bytes.Get(), GetHandleSize(bytes.Get())));
    if (dna) {
      // The figure a paste of the sequence makes, as the clipboard carries it.
      std::unique_ptr<TFeatureView> figure(MakeFeatureFigure(*clip, &document, VPoint{400, 600}));
      // This figure is made afresh from the clip, not from the map above, so the sites and the
      // region added to the map are not put into it.
      Save("private_clipboard", "feature-map", figure->PrivateFlavorBytes());
    }
  }
}

// Sequence figures as a paste of several sequences makes them: three DNA sequences with gaps, a
// selected one, the numbers shown and a format of 30 residues in groups of 5; and two peptides
// as pasted. Each with its version stamp and inline residues.
void SequenceFigureSeeds() {
  // Each figure goes through the same steps as a paste: fill a clip view, title and fit it, then
  // let MakeSequenceFigure build the figure from the clip. The DNA figure is changed afterwards;
  // the peptide figure is written just as it was made.
  RegisterFrameworkViewClasses();
  RegisterPanelScrollerClasses();
  RegisterSequenceDocumentClasses();
  InstallDocumentFormatTable();
  TViewDocument document(nullptr, 'Ntbk');
  for (bool dna : {true, false}) {
    std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(dna ? kDNASequenceDocument : kPeptideSequenceDocument);
    TSequenceTree& tree = *clip->GetTree();
    const std::vector<std::string> residues =
        dna ? std::vector<std::string>{"ACGTTGCAAGG--CTTAACGTACGTAAGAATTC", "ACGTTGCAAGGTACTTAACG", "GAATTCGGATCC"}
            : std::vector<std::string>{"MQIFVKTLTGKTITLEVEPS", "MQIFVKTLTG-KTITLEV"};
    // The names count from 1, "seq 1" and so on, while the list is indexed from 0.
    for (size_t i = 0; i < residues.size(); ++i) {
      TSequence* s = tree.AddNewSequence(0, "seq " + std::to_string(i + 1), kTreeNewEntryFlags, 0);
      s->InsertResidues(0, residues[i].data(), int32_t(residues[i].size()));
    }
    clip->SetTitle(dna ? "Promoters" : "Ubiquitins");
    clip->FitFrame();
    std::unique_ptr<TSequenceView> figure(TSequenceEditorView::MakeSequenceFigure(*clip, &document, VPoint{400, 342}));
    if (dna) {
      // The figure's format is cloned, changed and handed back through SetSequenceFormat, with the
      // measures recomputed before the hand-over. At 30 residues a line the first sequence, 33
      // characters with its gaps, needs a second line for the last 3; groups of 5 give six to a
      // full line.
      auto format = figure->GetSequenceFormat()->Clone();
      format->residuesPerLine = 30;
      format->groupSize = 5;
      format->ComputeMetrics();
      figure->SetSequenceFormat(format);
      figure->GetViewer()->ToggleNumberColumn();
      // Selects the second of the three sequences. This comes after the format and the number
      // column are set, so all three settings are in force when the figure is written.
      figure->GetViewer()->SetSequenceSelected(2, true, false);
    }
    CHandleOwner bytes(NewHandle(0));
    {
      TClippingStream stream(bytes.Get(), &document);
      WriteCurrentVersionStamp(stream);
      figure->WriteTo(stream);
    }
    Save("sequence_figure", dna ? "dna-three-numbered-selected" : "peptide-two-as-pasted",
         std::string(*bytes.Get(), GetHandleSize(bytes.Get())));
    // The same DNA figure is saved twice, as a stamped stream above and in the clipboard's private
    // form here. Both hold the changed format and the selection.
    if (dna) Save("private_clipboard", "sequence-figure", figure->PrivateFlavorBytes());
  }
}

// The smallest resources of a few kinds from the shipped views file: each 'View' one alone, and
// a small resource file holding one of each kind the program interprets.
void ViewsAndResources() {
  // Takes the views file apart in memory, so nothing is written back to it. The small file gets at
  // most one entry of each listed kind, the single views go out as bare resource data, and the
  // last seed is a resource file with no entries.
  const ResourceFileImage views = ResourceFileImage::Load(QUILLON_VIEWS_RSRC);
  ResourceFileImage small;
  int viewSeeds = 0;
  for (ResType type : {'STR#', 'STR ', 'ALRT', 'MENU', 'MBAR', 'cicn', 'View'}) {
    // The search compares with a strict less-than, so of several entries of equal size the first
    // in the file wins. A kind that the file lacks leaves the pointer null and adds nothing.
    const ResourceEntry* smallest = nullptr;
    for (const ResourceEntry& e : views.Entries())
      if (e.type == type && (smallest == nullptr || e.data.size() < smallest->data.size())) smallest = &e;
    if (smallest != nullptr) small.Entries().push_back(*smallest);
  }
  for (const ResourceEntry& e : views.Entries()) {
    // Takes the first four views of at most 1500 bytes in file order, not the four smallest. The
    // loop goes on after the fourth but skips the rest. A view that is also in the list of ids
    // below is just written again under the same name with the same data.
    if (e.type != 'View' || e.data.size() > 1500 || viewSeeds == 4) continue;
    Save("view_resource", "view-" + std::to_string(e.id), e.data);
    ++viewSeeds;
  }
  // The layouts of the sequence views (the sequence figure and its editor, the feature map, the
  // sequence document's window) and of the table figure and its table.
  for (ResID id : {10114, 10004, 10113, 11001, 10103, 10003})
    for (const ResourceEntry& e : views.Entries())
      if (e.type == 'View' && e.id == id) Save("view_resource", "view-" + std::to_string(e.id), e.data);
  Save("resource_file", "kinds.rsrc", small.Serialize());
  // An image without entries still serializes to a file, which gives the reader the empty case.
  Save("resource_file", "empty.rsrc", ResourceFileImage().Serialize());
}

// Figures as a container stores them: the stamp, the count, then each figure's kind and stream.
std::string FigureStore(const std::vector<TChildView*>& figures) {
  // The figures stay with the caller: the list holds bare pointers, which are only read here.
  CMemoryStream_AC stream;
  WriteCurrentVersionStamp(stream);
  // The count is a 16-bit number, so a store written this way can hold at most 32767 figures.
  stream.WriteShort(int16_t(figures.size()));
  for (TChildView* figure : figures) {
    // Each figure's kind goes before its stream, so that it is known which figure the bytes that
    // follow belong to.
    stream.WriteShort(figure->GetClipboardKind());
    figure->WriteTo(stream);
  }
  return stream.BytesAsString();
}

// Builds figures in two batches. The six single ones are written as one store, then a group and a
// placeholder as a second. All of them share one document, which is declared first and so outlives
// them.
void FigureSeeds() {
  RegisterFrameworkViewClasses();
  RegisterFigureClasses();
  TViewDocument document(nullptr);
  // Returns a bare pointer. The figure belongs to nobody until it is put in owned or given to a
  // parent view, so each call below ends in one or the other.
  auto make = [&](int32_t kind) { return MakeFigureOfKind(kind, &document); };
  std::vector<std::unique_ptr<TChildView>> owned;
  // These casts are not checked at run time: the class named has to be the one MakeFigureOfKind
  // makes for that kind. When you change a kind, change the cast with it.
  auto* rect = static_cast<TRectView*>(make(kRectViewKind));
  rect->SetBounds(VRect{10, 10, 60, 120}, false);
  GraphicFrame frame;
  frame.lineCount = 2;
  frame.shadow = true;
  rect->SetGraphicFrame(frame);
  owned.emplace_back(rect);
  // The oval and the round rectangle go in as made, with no settings of their own, beside the
  // rectangle that has a double line and a shadow.
  owned.emplace_back(make(kOvalViewKind));
  owned.emplace_back(make(kRoundRectViewKind));
  auto* line = static_cast<TLineView*>(make(kLineViewKind));
  line->SetPoints(ArrowPoints{{5, 5}, {20, 40}, {35, 75}}, false);
  line->SetLineStyle(3);
  owned.emplace_back(line);
  // Going by its constant, this would be a general child view, but the figure made for the kind is
  // used as a TArrowView. It gets bent points, where the line above has nearly straight ones and a
  // line style.
  auto* curve = static_cast<TArrowView*>(make(kChildViewKind));
  curve->SetPoints(ArrowPoints{{5, 5}, {40, 40}, {5, 75}}, false);
  owned.emplace_back(curve);
  auto* picture = static_cast<TPictView*>(make(kPictViewKind));
  CPixelImage image;
  image.width = 4;
  image.height = 3;
  // The pixel count has to equal width times height, 4 * 3 = 12. All the pixels have the same
  // colour.
  image.pixels.assign(12, 0xFF336699u);
  picture->SetPicture(PictureFromImage(image));
  owned.emplace_back(picture);
  // Bare pointers are gathered once the six figures are in owned. The group and the placeholder
  // are made later and so are not part of this store.
  std::vector<TChildView*> all;
  for (auto& f : owned) all.push_back(f.get());
  Save("figure_store", "every-kind", FigureStore(all));
  // A group resized once (its members' geometry saved) and a placeholder with its original.
  auto* group = new TGroupView(VRect{0, 0, 100, 100}, 0xFF00FF);
  group->SetDocument(&document);
  auto* member = make(kOvalViewKind);
  static_cast<TShapeView*>(member)->SetBounds(VRect{10, 10, 40, 60}, false);
  // The member goes to the group and not to owned; only the group is put there.
  group->AddSubView(member);
  // The resize has to come after the member is added, since it is what makes the group keep its
  // members' geometry. One side is halved, 100 to 50, and the other doubled, 100 to 200, so the
  // two scales differ.
  group->SetBounds(VRect{0, 0, 50, 200}, false);
  owned.emplace_back(group);
  auto* placeholder = static_cast<TSubstituteView*>(make(kSubstituteViewKind));
  placeholder->SetOriginal(rect);
  owned.emplace_back(placeholder);
  Save("figure_store", "group-and-placeholder", FigureStore({group, placeholder}));
  // The rectangle is already held by owned. Clearing the link before owned is destroyed leaves the
  // placeholder without a pointer to a figure that it must not touch or free by then.
  placeholder->SetOriginal(nullptr);
}

// Notebook contents: the stamp, then the notebook view's stream.
std::string NotebookContent(TNotebookView& view) {
  CMemoryStream_AC stream;
  WriteCurrentVersionStamp(stream);
  view.WriteTo(stream);
  return stream.BytesAsString();
}

// Makes an empty notebook, then one with text, figures, a bookmark and an appendix, then a list of
// tools. The last two are linked: one tool refers to a rectangle of the notebook, so the view has
// to stay alive until the tools are written.
void NotebookSeeds() {
  RegisterFrameworkViewClasses();
  RegisterFigureClasses();
  RegisterNotebookClasses();
  TViewDocument document(nullptr);
  {
    TNotebookView empty;
    empty.SetDocument(&document);
    // Even the empty notebook is given a text; what makes it empty is that the text has no
    // characters and the view no figures.
    empty.SetProse(std::make_unique<TProse>());
    Save("notebook_content", "empty", NotebookContent(empty));
  }
  TNotebookView view;
  view.SetDocument(&document);
  view.SetProse(std::make_unique<TProse>());
  const std::string text = "Cloning of the insert\rThe vector was cut with EcoRI.\tThen ligated.\rThe colonies were white.";
  view.ReplaceText(0, 0, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), false, true);
  ProseStyle title;
  // A bold face is set in two parts, its bits and the mask of the bits that count. The size and
  // the colour likewise each come with a flag set beside the value. The size is 16.16 fixed point,
  // so 18 points is 18 * 65536 = 1179648.
  title.faceBits = 1;
  title.faceMask = 1;
  title.pointSize = 18 << 16;
  title.sizeUniform = true;
  title.color = RGBColor{0, 0, 40000};
  title.colorUniform = true;
  // Covers "Cloning of the insert", 21 characters, and leaves out the return at 21. The next
  // paragraph begins at 22, and its tab character, at 52, lies within the 22 to 60 given to
  // SetProseTab.
  SetProseStyle(view.GetDoc(), 0, 21, title, 0);
  SetProseTab(view.GetDoc(), 22, 60, ProseTab{1, 144, 0}, 0);
  auto* rect = static_cast<TShapeView*>(MakeFigureOfKind(kRectViewKind, &document));
  rect->SetBounds(VRect{60, 100, 140, 260}, false);
  // The view now holds the rectangle, but the pointer is still used below for the standoff, the
  // bookmark and the reference tool.
  view.AddChild(rect, false, false);
  auto* oval = static_cast<TShapeView*>(MakeFigureOfKind(kOvalViewKind, &document));
  oval->SetBounds(VRect{160, 40, 200, 120}, false);
  view.AddChild(oval, false, false);
  // Text flow and standoff are kept by the view for a child it already has, so both calls have to
  // follow AddChild. They go to different figures, which leaves each with one setting changed and
  // one as made.
  view.SetChildTextFlow(oval, 1, false);
  view.SetChildStandoff(rect, VPoint{4, 10}, false);
  auto* box = static_cast<TSidebarView*>(MakeFigureOfKind(kSidebarViewKind, &document));
  box->SetBounds(VRect{220, 40, 280, 240}, false);
  view.AddChild(box, false, false);
  box->GetPane()->SetTextFromString("A note in a box", false);
  view.MakeBookmarks().AddBookmark("The map", rect);
  // The appendix figure is handed over at once and is not added as a child, so it is stored only
  // through the appendix list.
  view.MakeAppendixes().AddAppendix("Raw data", MakeFigureOfKind(kRoundRectViewKind, &document));
  Save("notebook_content", "text-figures-bookmark-appendix", NotebookContent(view));

  // Tool extensions: a rectangle, a text box and a reference to the rectangle.
  TChildItemList tools;
  auto* wide = static_cast<TShapeView*>(MakeFigureOfKind(kRectViewKind, &document));
  wide->SetBounds(VRect{0, 0, 40, 200}, false);
  tools.InsertNamed("Wide box", wide);
  auto* note = static_cast<TSidebarView*>(MakeFigureOfKind(kSidebarViewKind, &document));
  note->SetBounds(VRect{0, 0, 60, 120}, false);
  note->GetPane()->SetTextFromString("Note", false);
  tools.InsertNamed("Note", note);
  // The reference points back at the notebook's rectangle, not at a figure in this list. The list
  // is therefore written while the view above still exists.
  tools.InsertNamed("Reference", rect->MakeAlias(VPoint{10, 10}, "The map"));
  CMemoryStream_AC stored;
  WriteCurrentVersionStamp(stored);
  tools.WriteTo(stored);
  Save("tool_extensions", "box-note-reference", stored.BytesAsString());
  // Empties the list by hand once it is written, while the document and the rectangle the
  // reference points to are both still there.
  tools.DeleteAll();
}

// A setup of two analyses over a file of sequences and one sequence of another file.
std::string SetupFile() {
  // Builds a setup with one fully prepared run and one that has only its parameters, then writes
  // it with the program's setup writer. Specifiers, lists and runs are all made here; the sequence
  // files they name need only exist.
  RegisterAnalysisFrameworkClasses();
  RegisterAnalysisSetupClasses();
  // The files the specifiers name (their aliases record them as they are).
  const fs::path folder = fs::temp_directory_path() / "quillon-setup-seeds";
  fs::create_directories(folder);
  // Opening the stream is enough to create the file, and the temporary closes it again at once.
  // Both files are empty, since nothing in this seed reads their sequences.
  for (const char* name : {"plasmids.nuc", "genome.nuc"}) std::ofstream(folder / name) << "";
  TSequenceSpecifierList inputs;
  // The last argument picks the sequence: 0 stands for the file as a whole, while the second
  // specifier names sequence 3 and narrows it to a range.
  inputs.AppendSpecifier(new TSequenceSpecifier(1, SpecFromPath(folder / "plasmids.nuc"), 0));
  auto* one = new TSequenceSpecifier(1, SpecFromPath(folder / "genome.nuc"), 3);
  one->SetRange(false, 100, 2400);
  inputs.AppendSpecifier(one);
  TAnalysisSetup setup(1, true);
  setup.SetName("Promoter scan");
  // This run gets parameters, input settings and the ready state. The second run below gets
  // parameters only, so the stored setup has a run with input settings and one without.
  auto input = std::make_unique<TAnalysis>();
  input->SetArgs(std::make_unique<TAnalysisArgs>());
  input->SetInputArgs(std::make_unique<TInputArgs>(&inputs, 1));
  input->SetState(kRunReady);
  setup.AddAnalysis(std::move(input));
  auto second = std::make_unique<TAnalysis>();
  second->SetArgs(std::make_unique<TAnalysisArgs>());
  setup.AddAnalysis(std::move(second));
  CMemoryStream_AC bytes;
  WriteSetupStream(bytes, setup);
  return bytes.BytesAsString();
}

// The same in the layout of version 7: a packed stamp, the input settings in the old item layout
// and a run whose settings were kept in one holder.
std::string OldSetupFile() {
  // Everything in this layout is put together by hand, because the program's own writers produce
  // the current one. ObjectRecordBytes wraps each finished body in a record under the class number
  // given, which is why the input settings and the run are first written to streams of their own.
  auto record = quillon::test::ObjectRecordBytes;
  CMemoryStream_AC input;
  // A Pascal string is a length byte followed by the characters, so this title takes 16 bytes.
  // With three shorts and two single bytes after it, the body comes to 24 bytes.
  input.WritePString("Input Sequences");
  for (int16_t v : {0, 25000, 20204}) input.WriteShort(v);
  input.WriteByte(0);
  input.WriteByte(0);
  CMemoryStream_AC run;
  // Five single bytes, two shorts and two longs: the run's body is 17 bytes. The order and the
  // widths are the format here, so none of these writes can be merged or moved.
  for (uint8_t b : {0, 0, 1, 1, 1}) run.WriteByte(b);
  run.WriteShort(4);
  run.WriteShort(2);
  run.WriteLong(8);
  run.WriteLong(0);
  CMemoryStream_AC file;
  // Packs two numbers in one long, 7 in the high half and 6 in the low: 0x00070006.
  file.WriteLong((7 << 16) | 6);
  file.WritePString("Old setup");
  const std::string parts = record(0x10002, input.BytesAsString());
  file.WriteBytes(parts.data(), int64_t(parts.size()));
  file.WriteByte(0);
  // The 1 matches the single analysis record that follows. Add a record and this has to grow with
  // it.
  file.WriteLong(1);
  const std::string analysis = record(0x10000, run.BytesAsString());
  file.WriteBytes(analysis.data(), int64_t(analysis.size()));
  return file.BytesAsString();
}

// Table views' streams: a plain table with titles, and one with bold cells and set widths.
void TableViews() {
  // Makes the same small table twice and writes only the view's stream, without a stamp. The
  // second time the cells are made bold and a column is given a width, so the two seeds differ
  // just in formatting.
  RegisterPanelScrollerClasses();
  RegisterDependentControlClasses();
  RegisterTableServerClasses();
  // The streams below carry no version of their own, so the global has to say which one is meant
  // before a view is written. It keeps this value after the function returns.
  gStreamVersion = kTableFileVersion;
  for (bool formatted : {false, true}) {
    auto* table = new TTextTableData(3, 2);
    table->SetColumnTitle(1, "Name");
    table->SetCellText({2, 2}, "3.5");
    std::unique_ptr<TTableDataView> view(NewTableViewFromResource(kClipboardTableView, table));
    if (formatted) {
      // ApplyFormat works on the selection, so the cells have to be selected first. The column
      // width is set separately and does not depend on it.
      view->SetSelection(TGridViewDesignator(GridCellRect{1, 1, 2, 3}), false);
      TFormatString bold;
      TextFaceRecord face;
      face.set = 1;
      SetFormatTextFace(bold, face);
      view->ApplyFormat(&bold, 1, false);
      view->SetColumnWidth(2, 44);
    }
    CMemoryStream_AC stream;
    view->WriteTo(stream);
    Save("table_view", formatted ? "formatted-view" : "plain-view", stream.BytesAsString());
  }
}

// Stored analysis parameters (the analysis_args target: a class byte, then the record): each
// class as made, and a profile holding a residue copy.
void AnalysisArgsSeeds() {
  // Each object is made from its class id, so its class has to be registered first. The selectors
  // have gaps; 10 to 12 belong to the same target and are written by ProteinSeeds.
  RegisterCompositionClasses();
  RegisterProfileClasses();
  const std::pair<uint8_t, ClassID_AC> classes[] = {{0, kCompositionArgsClassID}, {1, kBaseCompositionArgsClassID},
                                                    {2, kAminoCompositionArgsClassID}, {4, kPeptideWindowArgsClassID},
                                                    {7, kSurfaceProbabilityArgsClassID}, {9, kHydrophobicityArgsClassID}};
  for (const auto& [selector, id] : classes) {
    std::unique_ptr<TAnalysisArgs> args(dynamic_cast<TAnalysisArgs*>(NewObjectByClassId(id)));
    // Only the classes derived from TSlidingWindowArgs pass this cast and get a window of 9. The
    // others are stored just as they were made.
    if (auto* profile = dynamic_cast<TSlidingWindowArgs*>(args.get())) {
      profile->fWindow = 9;
      // The flag and the text go together: selector 9 gets true and 22 residues, the other
      // profiles get false and an empty text.
      profile->fHasResidues = selector == 9;
      profile->fResidues = selector == 9 ? "MKTAYIAKQRQISFVKSHFSRQ" : "";
    }
    CMemoryStream_AC stream;
    args->WriteTo(stream);
    // The selector goes in as a raw byte, not as a digit: class-9 starts with the byte 9, not with
    // the character "9". Only the file name spells it out.
    Save("analysis_args", "class-" + std::to_string(selector), std::string(1, char(selector)) + stream.BytesAsString());
  }
}

// The restriction map's data (the restriction_data target: a reader byte, then the bytes): a list
// file, stored parameters, and stored results with their match list's data stream.
void RestrictionSeeds() {
  // Three kinds of seed for one target, told apart by their first byte: 0 for the enzyme list, 1
  // for stored parameters, 2 for stored results. The results need two streams in one seed, so they
  // also carry a length.
  RegisterRestrictionClasses();
  CMemoryStream_AC list;
  // The two numbers are the cuts on either strand, counted from the start of the site. EcoRI cuts
  // at 1 and 5, which leaves a 5' overhang, and PstI at 5 and 1, a 3' one. MboII cuts at 13 and
  // 12, well past its five letters, and BglI has unspecified bases in the middle of its site.
  WriteEnzymeListFile(list, {EnzymeRecord{"EcoRI", "GAATTC", 1, 5}, EnzymeRecord{"MboII", "GAAGA", 13, 12},
                             EnzymeRecord{"PstI", "CTGCAG", 5, 1}, EnzymeRecord{"BglI", "GCCNNNNNGGC", 7, 4}});
  Save("restriction_data", "list", std::string(1, '\0') + list.BytesAsString());
  TDnaRestrictionArgs args;
  args.fEnzymeFile = "REBASE Enzymes";
  // "Gone" is in neither the list above nor any other made here, so the parameters include a
  // chosen name without an enzyme record.
  for (const char* name : {"EcoRI", "PstI", "Gone"}) args.GetChosen().AddName(name);
  CMemoryStream_AC stored;
  args.WriteTo(stored);
  Save("restriction_data", "parameters", std::string(1, '\1') + stored.BytesAsString());
  TBlockStreamDocument notebook(nullptr);
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  TDnaRestrictionResults results(&notebook, "Restriction Map: seq", 100, numbering, false);
  // The number given with the name is the one its sites use: EcoRI is 1 and gets two sites, PstI
  // is 3 and gets one. "Gone" is 2, marked as not in the list, and has none.
  results.AddEnzyme("EcoRI", 1, kFivePrimeOverhang);
  results.AddSite(1, 10, 11);
  results.AddSite(1, 60, 61);
  results.AddEnzyme("Gone", 2, kEnzymeNotInList);
  results.AddEnzyme("PstI", 3, kThreePrimeOverhang);
  results.AddSite(3, 20, 25);
  // Comes after the last site and before anything is written, so that the match list is complete
  // when its stream is copied.
  results.FinishSites(nullptr);
  uint16_t id = 0;
  // The results are written to a stream of the same document that holds the match list's data,
  // because the record and the data are kept in separate streams. Both are then read into strings
  // and joined below.
  std::unique_ptr<TBlockStream> record0 = notebook.NewStream(id, 0);
  results.WriteTo(*record0);
  TBlockStream& data = results.GetMatchList()->DataStream();
  std::string dataBytes(size_t(data.GetSize()), '\0');
  // Writing leaves a stream's position at its end, so both streams are set back to 0 before they
  // are read.
  data.SetPosition(0);
  data.ReadBytes(dataBytes.data(), int64_t(dataBytes.size()));
  std::string recordBytes(size_t(record0->GetSize()), '\0');
  record0->SetPosition(0);
  record0->ReadBytes(recordBytes.data(), int64_t(recordBytes.size()));
  CMemoryStream_AC seed;
  seed.WriteByte(2);
  // The length tells where the data ends and the record begins: the data starts at byte 5, after
  // the reader byte and this long, and the record at 5 plus the length.
  seed.WriteLong(int32_t(dataBytes.size()));
  seed.WriteBytes(dataBytes.data(), int64_t(dataBytes.size()));
  seed.WriteBytes(recordBytes.data(), int64_t(recordBytes.size()));
  Save("restriction_data", "results", seed.BytesAsString());
}

// The PROSITE and cleavage readers: the test motifs as the user's files and as the motif files
// made of them, the shipped protease list and its source, and results of both analyses as the
// clipboard carries them.
std::string SourceFile(const std::string& relative) {
  // Paths are taken from the source folder fixed at build time, so this does not depend on where
  // the program is run. ReadWhole, by contrast, takes a complete path.
  std::ifstream in(fs::path(QUILLON_SOURCE_DIR) / relative, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + relative);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The wheel's results with its legend, the parameters and settings of the predictions.
void PredictionSeeds() {
  // Covers seven kinds of record for one target, selected by first bytes 0 to 6. The wheel's
  // results go through a clipping stream as an object record; the parameters, settings and legend
  // are written plainly, so the selector alone says how to read them.
  RegisterSecondaryStructureClasses();
  RegisterHelicalWheelClasses();
  TBlockStreamDocument notebook(nullptr);
  THelicalResults wheel(&notebook, "Helical Wheel: P1", "Hydrophobic", "Hydrophilic");
  // Forty points whose value climbs from -4.5 to 3.5 in nine steps and starts again: point 0 is
  // -4.5, point 8 is 3.5, point 9 is -4.5. First and last below are set to 1 and 40 to agree with
  // them.
  for (int i = 0; i < 40; ++i) wheel.GetPoints()->AddPoint(GraphPoint{4.5f, float(i % 9) - 4.5f, 0});
  wheel.fFirst = 1;
  wheel.fLast = 40;
  Handle bytes = NewHandle(0);
  {
    TClippingStream clip(bytes, &notebook);
    clip.WriteObject(&wheel);
  }
  Save("protein_predictions", "wheel-results", std::string(1, '\0') + std::string(*bytes, size_t(GetHandleSize(bytes))));
  // This handle has no owner object, so it is freed by hand, and only after its bytes have been
  // copied into the seed.
  DisposeHandle(bytes);
  // Writes one record to a fresh memory stream and saves it behind its selector. The writer is
  // passed as a function because the wheel's format is written by WriteFormat where the other
  // records use WriteTo.
  const auto record = [](char selector, const char* name, const std::function<void(CStream_AC&)>& write) {
    CMemoryStream_AC stream;
    write(stream);
    Save("protein_predictions", name, std::string(1, selector) + stream.BytesAsString());
  };
  THelicalWheelArgs wheelArgs;
  record('\1', "wheel-args", [&](CStream_AC& s) { wheelArgs.WriteTo(s); });
  THelicalLegendSpec legend("Out", "In");
  record('\2', "legend-layout", [&](CStream_AC& s) { legend.WriteTo(s); });
  THelicalPrefs prefs;
  record('\3', "wheel-prefs", [&](CStream_AC& s) { prefs.WriteTo(s); });
  // The same preferences object as the seed before it, written by its other method, so the two
  // records come from the same values.
  record('\4', "wheel-format", [&](CStream_AC& s) { prefs.WriteFormat(s); });
  TChouFasmanArgs chou;
  chou.fFirstScorerSet = true;
  record('\5', "chou-fasman-args", [&](CStream_AC& s) { chou.WriteTo(s); });
  TGarnierRobsonArgs garnier;
  record('\6', "garnier-robson-args", [&](CStream_AC& s) { garnier.WriteTo(s); });
}

// Works through the motif sources, the files made from them, the protease list, and last the
// results and parameters of both analyses. One conversion feeds all four motif files, which keeps
// the data and the comments in step.
void ProteinSeeds() {
  RegisterPrositeClasses();
  RegisterCleavageClasses();
  const std::string dat = SourceFile("tests/data/analyses/prosite-test.dat");
  const std::string doc = SourceFile("tests/data/analyses/prosite-test.doc");
  // A zero byte divides the motif data from the documentation. The next seed leaves out both the
  // divider and the documentation.
  Save("prosite_text", "test-motifs", dat + std::string(1, '\0') + doc);
  Save("prosite_text", "patterns-only", dat);
  // The test motifs with real proteins in the documentation's place, for the patterns to find.
  std::string proteins;
  std::istringstream fasta(SourceFile("tests/data/analyses/comparison-proteins.fasta"));
  for (std::string line; std::getline(fasta, line);)
    if (!line.empty() && line[0] != '>') proteins += line;
  // Header lines starting with ">" were dropped and the rest joined without line ends, so the
  // second half is one unbroken run of residues, cut to at most 4096.
  Save("prosite_text", "motifs-and-proteins", dat + std::string(1, '\0') + proteins.substr(0, 4096));
  const PrositeConversion conversion = ConvertProsite(dat, doc);
  Save("prosite_files", "data", std::string(1, '\0') + WritePrositeData(conversion.data));
  Save("prosite_files", "comments", std::string(1, '\1') + WritePrositeComments(conversion.data.title, conversion.texts));
  // The two files as an installation writes them: stamped with its generation.
  PrositeDataContent stamped = conversion.data;
  // The same number is written to both stamped files. The pair above is written without a stamp
  // being set here, so each form is there once.
  stamped.generation = 0x5EED0001;
  Save("prosite_files", "data-stamped", std::string(1, '\0') + WritePrositeData(stamped));
  Save("prosite_files", "comments-stamped",
       std::string(1, '\1') + WritePrositeComments(stamped.title, conversion.texts, stamped.generation));
  const std::string source = SourceFile("data/proteases/proteases.txt");
  // The shipped source is parsed and written as a list file for selector 0, and saved as plain
  // text for selector 1, so both readers get the same proteases.
  Save("protease_list", "shipped-list", std::string(1, '\0') + WriteProteaseListFile(ParseProteaseSource(source)));
  Save("protease_list", "source", std::string(1, '\1') + source);
  TBlockStreamDocument notebook(nullptr);
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  TPrositeResults motifs(&notebook, kMotifSearchViewKind, "Motifs: P1", numbering, 40);
  // The entry's number, 1, is the one RecordHit refers to, and the hit text "KR" fits the
  // two-residue pattern. The second entry gets no hits, so the table also holds a pattern that
  // found nothing.
  motifs.BeginPatternEntry("PAIR", 1, 2, "[KR]-[KR].");
  for (int32_t at : {3, 17, 30}) motifs.RecordHit(1, at, "KR");
  motifs.BeginPatternEntry("NONE", 2, 5, "W-W.");
  // Called once all entries and hits are in, and before the results are written to the clip below.
  // The cleavage results follow the same order.
  motifs.StoreMatches();
  TProteinCleavageResults sites(&notebook, kCleavageViewKind, "Cleavage: P1", numbering, 40);
  sites.BeginProteaseEntry("Trypsin", 1);
  for (int32_t at : {4, 18}) sites.RecordSite(1, at, 1);
  sites.BeginProteaseEntry("CNBr", 2);
  sites.StoreMatches();
  // Their parameters (the analysis_args target's classes 10 to 12).
  auto motifArgs = std::make_unique<TPrositeMotifArgs>();
  motifArgs->InitFromRegistryEntry(FindRegistryEntry(kPrositeMotifSearchID));
  // The list holds 7 twice, and 300, which does not fit in one byte.
  for (int32_t n : {1, 7, 7, 300}) motifArgs->GetChosenGroup()->Insert(n);
  auto findArgs = std::make_unique<TPrositeFindArgs>();
  findArgs->fPattern = "N-{P}-[ST]'-{P}";
  auto cleavageArgs = std::make_unique<TProteinCleavageArgs>();
  cleavageArgs->InitFromRegistryEntry(FindRegistryEntry(kProteinCleavageID));
  cleavageArgs->fListFile = "Proteases.ls1";
  cleavageArgs->fChosen->AddName("Trypsin");
  cleavageArgs->fChosen->AddName("CNBr");
  // The table only borrows the pointers; the three objects stay with their owners above until the
  // loop has written them.
  const std::pair<int, TAnalysisArgs*> args[] = {{10, motifArgs.get()}, {11, findArgs.get()}, {12, cleavageArgs.get()}};
  for (const auto& [selector, item] : args) {
    CMemoryStream_AC stream;
    item->WriteTo(stream);
    Save("analysis_args", "class-" + std::to_string(selector), std::string(1, char(selector)) + stream.BytesAsString());
  }
  const std::pair<char, TTableResults*> results[] = {{'\0', &motifs}, {'\1', &sites}};
  for (const auto& [selector, result] : results) {
    Handle bytes = NewHandle(0);
    {
      TClippingStream clip(bytes, &notebook);
      clip.WriteObject(result);
    }
    // The selector decides both the file name and the first byte: 0 for the motifs, 1 for the
    // cleavage sites.
    Save("protein_results", selector == '\0' ? "motif-results" : "cleavage-results",
         std::string(1, selector) + std::string(*bytes, size_t(GetHandleSize(bytes))));
    DisposeHandle(bytes);
  }
}

// The titration's results as the clipboard carries them (the titration_results target: byte 0
// even for the current form, odd for streams before version 5): a short curve with its point, one
// whose point is not available, and the older record without the point.
void TitrationSeeds() {
  // The clip helper writes any streamable object, which lets the hand-made older record at the end
  // take the same path as the two real results.
  RegisterPhysCharClasses();
  TBlockStreamDocument notebook(nullptr);
  auto clip = [&](const MStreamable_AC& object) {
    Handle bytes = NewHandle(0);
    {
      TClippingStream stream(bytes, &notebook);
      stream.WriteObject(&object);
    }
    // Copied by size, since the bytes can contain zeros, and before the handle is freed.
    std::string out(*bytes, size_t(GetHandleSize(bytes)));
    DisposeHandle(bytes);
    return out;
  };
  TPHPIResults curve(&notebook, kTitrationViewKind, "pH Titration: P1");
  for (int32_t n = 1; n <= 3; ++n) {
    // The data sets come with the results object and are counted from 1; here they are only
    // filled.
    auto* points = dynamic_cast<TGraphPoints*>(curve.GetDataSet(n));
    // Six points each, at pH 1, 3, 5, 7, 9 and 11. Set 1 falls from 6 to -4 and crosses zero at pH
    // 7, set 2 falls from 13 to 3, and set 3 from -1 to -11.
    for (float pH = 1.0f; pH < 13.0f; pH += 2.0f)
      points->AddPoint(GraphPoint{pH, n == 3 ? -pH : n == 2 ? 14.0f - pH : 7.0f - pH, 0});
  }
  curve.SetIsoelectricPoint(6.92f);
  Save("titration_results", "curve", std::string(1, '\0') + clip(curve));
  TPHPIResults empty(&notebook, kTitrationViewKind, "pH Titration: empty");
  // A point that is not available is stored as a NaN. It compares unequal even to itself, so code
  // that looks for it must use isnan and not ==.
  empty.SetIsoelectricPoint(std::nanf(""));
  Save("titration_results", "not-available", std::string(1, '\0') + clip(empty));
  // Before version 5: view kind 0, the graph's flags, empty data-set list, title and axes.
  class COlder : public MStreamable_AC {
   public:
    ClassID_AC GetStreamSignature() const override { return kPHPIResultsClassID; }
    void WriteTo(CStream_AC& stream) const override {
      stream.WriteShort(0);
      stream.WriteByte(1);
      stream.WriteShort(0);
      stream.WriteLong(0);
      for (int n = 0; n < 4; ++n) stream.WriteObject(nullptr);
    }
  } older;
  Save("titration_results", "before-version-5", std::string(1, '\1') + clip(older));
}

// Stored parameters of the ORF and coding analyses (the coding_args target: a class byte, then
// the record): each class as made, and ORFs from start codons with rare codons hidden.
void CodingArgsSeeds() {
  // All the classes here are handled through TORFArgs. Selectors 0 and 7 make the same class: 0
  // keeps it as made, and 7 changes its two flags and the minimum length.
  RegisterCodingRegionClasses();
  const std::pair<uint8_t, ClassID_AC> classes[] = {{0, kORFArgsClassID}, {1, kCodonPreferenceArgsClassID},
                                                    {2, kTestCodeArgsClassID}, {3, kGCCodingArgsClassID},
                                                    {4, kStadenArgsClassID}, {7, kORFArgsClassID}};
  for (const auto& [selector, id] : classes) {
    std::unique_ptr<TORFArgs> args(dynamic_cast<TORFArgs*>(NewObjectByClassId(id)));
    if (selector == 7) {
      args->fStopToStop = false;
      args->fShowRareCodons = false;
      args->fMinimumCodons = 30;
    }
    CMemoryStream_AC stream;
    args->WriteTo(stream);
    Save("coding_args", "class-" + std::to_string(selector), std::string(1, char(selector)) + stream.BytesAsString());
  }
}

// Stored parameters of the segment and repeat searches (the segment_files target: a reader byte,
// then the record): the DNA search with a promoter's two boxes, the peptide search, and the three
// repeat searches as made.
void SegmentArgsSeeds() {
  // Selectors 2 to 6 each get one record. The searches are filled through their segment lists, and
  // the repeat searches go out as made except for the inverted one, which is given an upper limit.
  RegisterSegmentSearchClasses();
  TFindDnaSequenceArgs dna;
  SearchSegment box;
  box.pattern = "ttgaca";
  box.mismatches = 1;
  box.minimum = 15;
  box.maximum = 19;
  // A maximum counts only with this flag cleared, so the two are set together; the inverted
  // repeats below do the same with their limit of 40.
  box.noMaximum = false;
  dna.fSegments->Append(box);
  // The same record is changed and appended again, which relies on the list keeping a copy of what
  // it is given. The second box keeps the first one's mismatch and its 15 to 19 spacing. The
  // peptide segment further down inherits the spacing too, but resets the mismatches to 0.
  box.pattern = "tataat";
  dna.fSegments->Append(box);
  dna.fFileName = "E. coli promoter";
  dna.fUserFile = true;
  TFindPeptideSequenceArgs peptide;
  box.pattern = "CxxC";
  box.mismatches = 0;
  peptide.fSegments->Append(box);
  TFindDnaRepeatsArgs direct;
  TFindPeptideRepeatsArgs peptideRepeats;
  TFindInvertedRepeatsArgs inverted;
  inverted.fSettings.noMaximum = false;
  inverted.fSettings.maximum = 40;
  const std::pair<uint8_t, const TAnalysisArgs*> seeds[] = {
      {2, &dna}, {3, &peptide}, {4, &direct}, {5, &peptideRepeats}, {6, &inverted}};
  for (const auto& [selector, args] : seeds) {
    CMemoryStream_AC stream;
    args->WriteTo(stream);
    Save("segment_files", "args-" + std::to_string(selector), std::string(1, char(selector)) + stream.BytesAsString());
  }
}

// ORF results and the tables of the segment and repeat searches as the clipboard carries them (the
// dna_results target: a class byte, then the object record).
void DnaResultsSeeds() {
  // The ORF results are made in both point forms, then one table of segment matches and one of
  // inverted repeats. The positions, gaps and texts are typed by hand and have to agree with each
  // other, since no search is run here.
  TBlockStreamDocument notebook(nullptr);
  auto clip = [&](const MStreamable_AC& object) {
    CHandleOwner bytes(NewHandle(0));
    {
      TClippingStream stream(bytes.Get(), &notebook);
      stream.WriteObject(&object);
    }
    return HandleToString(bytes.Get());
  };
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  // Frame +1: an ORF and a rare codon; frame -2: an ORF of the reverse strand; frame +3: one across
  // the origin of a circular sequence (its end past the length). In the packed form the results
  // take past 2^24 (frame +2: an ORF at a long genome's far end), and in the single form of older
  // versions, which the results keep below it.
  for (PointForm form : {PointForm::kPacked, PointForm::kSingle}) {
    // The packed length, 16777600, is just past 2^24 = 16777216, up to which a single-precision
    // number holds every integer. The single form stays at 300.
    TORFResults orfs(&notebook, "ORFs: pDemo", numbering, form == PointForm::kPacked ? 16777600 : 300, true);
    if (form == PointForm::kSingle) {
      // The sets the constructor made are replaced by six in the single form, one per reading
      // frame. The frame helper below looks each set up when it is called, so it finds the new
      // ones.
      orfs.DataSets().DeleteAll();
      for (int32_t n = 1; n <= 6; ++n) orfs.DataSets().Append(new T2DGraphPoints(&notebook, kLargeDataSetBlockKind, form));
    }
    auto frame = [&](int32_t n) { return dynamic_cast<TGraphPoints*>(orfs.GetDataSet(n)); };
    // A point holds a start and an end. Equal values mark a rare codon, as 90 and 90 do; an end
    // below the start, 240 to 100, is an ORF on the reverse strand; and 280 to 330 in a circle of
    // 300 runs on to 30 past the origin.
    frame(1)->AddPoint(GraphPoint{12, 150, 0});
    frame(1)->AddPoint(GraphPoint{90, 90, 0});
    frame(5)->AddPoint(GraphPoint{240, 100, 0});
    frame(3)->AddPoint(GraphPoint{280, 330, 0});
    // A single-precision number could not hold 16777301; it would become 16777300. That is why
    // this point is added in the packed form only.
    if (form == PointForm::kPacked) frame(2)->AddPoint(GraphPoint{16777301, 16777451, 0});
    Save("dna_results", form == PointForm::kPacked ? "orfs" : "orfs-single", std::string(1, '\0') + clip(orfs));
  }
  std::vector<FindSegmentEntry> boxes(2);
  // First the entries carry the patterns searched for; then the same two are refilled for each
  // match with its position, the gap before it and the text found.
  boxes[0].text = "ttgaca";
  boxes[1].text = "tataat";
  TCompundFindResults promoters(&notebook, kFindResultsViewKind, "Find: promoters", 500, numbering, true, 2,
                                boxes.data());
  // The first box starts at 35 and is 6 long, so with a gap of 17 the second starts at 35 + 6 + 17
  // = 58 and ends at 63. The text "tatgat" differs from its pattern in one letter.
  boxes[0] = {35, 0, "ttgaca"};
  boxes[1] = {58, 17, "tatgat"};
  promoters.AddMatch(boxes.data(), 35, 63, true, 1);
  boxes[0] = {400, 0, "ttgtca"};
  // On the reverse strand positions fall: 400 - 6 - 17 = 377.
  boxes[1] = {377, 17, "tataat"};
  promoters.AddMatch(boxes.data(), 406, 372, false, 1);
  Save("dna_results", "segment-matches", std::string(1, '\1') + clip(promoters));
  std::vector<FindSegmentEntry> words(2);
  // Eight letters in the pattern, as in the words below.
  words[0].text = words[1].text = "NNNNNNNN";
  TFindRepeatResults inverted(&notebook, "Inverted repeats", 500, numbering, true, words.data(), true);
  // The first word ends before 28, and 80 - 28 gives the gap of 52. CGGAATTC is the reverse
  // complement of GAATTCCG, which is what makes the pair an inverted repeat.
  words[0] = {20, 0, "GAATTCCG"};
  words[1] = {80, 52, "CGGAATTC"};
  inverted.AddRepeat(words.data());
  Save("dna_results", "inverted-repeats", std::string(1, '\2') + clip(inverted));
}

// Stored comparison objects (the comparison_store target: a class byte, a version byte, then the
// record, written into a document's stream as notebooks keep them).
void ComparisonSeeds() {
  // Two helpers do the common work. One writes an object into a new stream of the document and
  // reads the bytes back; the other puts the class byte and a zero version byte in front and saves
  // them.
  RegisterComparisonClasses();
  TBlockStreamDocument document(nullptr);
  auto stored = [&](const MStreamable_AC& object) {
    uint16_t id = 0;
    std::unique_ptr<TBlockStream> stream = document.NewStream(id, 0);
    object.WriteTo(*stream);
    std::string bytes(size_t(stream->GetSize()), '\0');
    // The stream stands at its end after the write, so it is set back to the start before reading.
    stream->SetPosition(0);
    if (!bytes.empty()) stream->ReadBytes(bytes.data(), int64_t(bytes.size()));
    return bytes;
  };
  auto save = [](uint8_t kind, const std::string& name, const std::string& record) {
    Save("comparison_store", name, std::string(1, char(kind)) + std::string(1, '\0') + record);
  };
  TPeptideDotMatrixArgs dots;
  // The thresholds are added with the higher one first. They are saved twice: alone as class 0,
  // and inside the parameters they belong to as class 2.
  dots.GetThresholds().AddValue(40, RGBColor{0xFFFF, 0, 0});
  dots.GetThresholds().AddValue(25, RGBColor{0, 0, 0xFFFF});
  save(0, "thresholds", stored(dots.GetThresholds()));
  save(2, "peptide-dot-matrix", stored(dots));
  TDnaGlobalAlignArgs align;
  align.Settings().significance = true;
  save(3, "dna-alignment", stored(align));
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  TDotMatrixResults dotResults(&document, kDotMatrixViewKind, "dots", numbering, 12, numbering, 10, 2, 3);
  // The row holds the bit pattern of a float in each 32-bit number, because the rows are passed as
  // integers. The same row is added ten times, to match the 10 given for the second sequence when
  // the results were made.
  std::vector<int32_t> row(size_t(dotResults.GetPointSet()->GetRowLength()), 0x41200000);  // 10.0f
  for (int r = 0; r < 10; ++r) dotResults.GetPointSet()->AddRow(row.data());
  save(5, "dot-results", stored(dotResults));
  TGlobalAlignResults alignResults(&document, kGlobalAlignViewKind, "aligned");
  alignResults.SetNames("first", "second");
  // The two texts and the classes are parallel, one byte per column, so all three must have the
  // same length, here 5. The class is 3 in the third and fourth columns, where one of the
  // sequences has a gap. The classes contain zero bytes, so their length cannot be left to the
  // literal.
  alignResults.FirstText()->DataStream().WriteBytes("ACG-T", 5);
  alignResults.SecondText()->DataStream().WriteBytes("AC-AT", 5);
  alignResults.Classes()->DataStream().WriteBytes("\0\0\3\3\0", 5);
  save(6, "alignment-results", stored(alignResults));
  TGlobalAlignPlot plot;
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> format = document.NewStream(id, 0);
  // The plot's format has a writer of its own rather than WriteTo, so the stored helper does not
  // fit and its steps are repeated here.
  plot.WriteFormatData(*format, 0);
  std::string bytes(size_t(format->GetSize()), '\0');
  format->SetPosition(0);
  format->ReadBytes(bytes.data(), int64_t(bytes.size()));
  save(7, "plot-format", bytes);
  // The parameters belong to the run, so the run is kept in a variable until they have been
  // stored.
  std::unique_ptr<TAnalysis> multiple = TAnalysis::NewWithDefaults(kPeptideMultipleAlignID);
  save(9, "peptide-multiple-alignment", stored(*multiple->GetArgs()));
}

// The network search (the network_search target: a class byte, a version byte, then a reply page
// or a record).
void NetworkSearchSeeds() {
  // Uses the same two helpers as the comparison seeds, for another target. Nothing is sent
  // anywhere: reply pages, addresses and exchanges are typed text given to the readers.
  TBlockStreamDocument document(nullptr);
  auto stored = [&](const MStreamable_AC& object) {
    uint16_t id = 0;
    std::unique_ptr<TBlockStream> stream = document.NewStream(id, 0);
    object.WriteTo(*stream);
    std::string bytes(size_t(stream->GetSize()), '\0');
    stream->SetPosition(0);
    if (!bytes.empty()) stream->ReadBytes(bytes.data(), int64_t(bytes.size()));
    return bytes;
  };
  auto save = [](uint8_t kind, const std::string& name, const std::string& record) {
    Save("network_search", name, std::string(1, char(kind)) + std::string(1, '\0') + record);
  };
  // The request's id and waiting time stand between two marker lines inside an HTML comment. The
  // next seed has a status there instead, and after it another comment that starts with three
  // dashes.
  save(0, "submit-reply",
       "<!DOCTYPE html><html><head><title>BLAST</title></head><body><p>Request submitted<!--QBlastInfoBegin\n"
       "    RID = 1D2S2YXN01R\n    RTOE = 18\nQBlastInfoEnd\n--></p></body></html>");
  save(0, "status-waiting", "<html><!--QBlastInfoBegin\n\tStatus=WAITING\nQBlastInfoEnd\n--><!--- x ---></html>");
  TNucleicBLASTArgs dna;
  save(1, "dna-blast", stored(dna));
  TAminoBLASTArgs protein;
  // The number of alignments comes with a flag of its own, so both are set. The DNA FASTA request
  // below does the same.
  protein.fAlignmentsFlag = true;
  protein.fAlignments = 50;
  protein.fMatrix = "PAM30";
  save(2, "protein-blast", stored(protein));
  TWebPageResults page(&document, "BLAST of seq1");
  page.StoreURL("https://blast.ncbi.nlm.nih.gov/blast/Blast.cgi?CMD=Get&RID=1D2S2YXN01R");
  save(3, "web-page", stored(page));
  TInternetResults exchange(&document, "FASTA of seq1");
  // The three sections are kept apart, and their lines end in a bare return, not a newline.
  exchange.SetSectionText(InternetSection::kQuery, "LIB=GENBANK\rSEQ=ACGTTGCA\r");
  exchange.SetSectionText(InternetSection::kLog, "Connected.\rRequest sent.\r");
  exchange.SetSectionText(InternetSection::kResults, "No hits found.\r");
  save(4, "internet-results", stored(exchange));
  // The text-only requests' parameters, each set away from its defaults.
  TNucleicFASTAArgs fasta;
  fasta.fLibraryItem = 3;
  fasta.fAlignmentsFlag = true;
  fasta.fAlignments = 20;
  fasta.SetRequestNumber(4);
  save(5, "dna-fasta", stored(fasta));
  TAminoFASTAArgs proteinFasta;
  proteinFasta.fLibraryItem = 2;
  save(6, "protein-fasta", stored(proteinFasta));
  TNucleicGRAILArgs grail;
  grail.fOptionItem = 2;
  grail.SetBatchMode(3);
  save(7, "grail", stored(grail));
  TAminoSIGNALPArgs signalP;
  signalP.fOptionItem = 3;
  save(8, "signalp", stored(signalP));
  TNucleicBLOCKSArgs blocks;
  blocks.SetRequestNumber(12);
  save(9, "dna-blocks", stored(blocks));
  // The only request here with nothing set. The temporary lives until the whole statement ends, so
  // it is still there while its bytes are stored.
  save(10, "protein-blocks", stored(TAminoBLOCKSArgs()));
}

}  // namespace

// Style sheets, a document's format table, the format menus' list files and saved name lists, as
// the program writes them.
void FormatSeeds() {
  // Three small formats are used twice: in a style sheet under three keys, and as definitions in a
  // document's format table. After them come the list files, the name lists and the folder
  // references, which do not depend on the formats.
  TFormatString general, bold, colour;
  SetFormatShort(general, kFormatSize, 12);
  SetFormatShort(bold, kFormatFace, 1);
  // The third format gets the attributes of a default graphic frame before its colour, so it holds
  // more than one kind of setting; the other two hold one each.
  PutGraphicFrameAttribute(GraphicFrame(), colour, true);
  SetFormatRGB(colour, kFormatColor, RGBColor{0xFFFF, 0, 0x8000});
  TStyleSheet sheet;
  sheet.AddStyle(kGeneralStyleKey, general);
  sheet.AddStyle('rows', bold);
  sheet.AddStyle('grph', colour);
  CMemoryStream_AC sheetFile;
  WriteVersionStamp(sheetFile, kCurrentStreamVersion, kOldestFileReader);
  sheet.WriteTo(sheetFile);
  Save("style_sheet", "three-styles", sheetFile.BytesAsString());

  TFormatArray table;
  for (const TFormatString* format : {&general, &bold, &colour}) {
    // A fresh definition for each format, so that nothing of the one before carries over. It is
    // entered in the table and marked before WriteTable runs.
    FormatDefinition definition;
    definition.Init();
    definition.ApplyFormatString(*format);
    table.MarkForSave(table.FindOrAddDefinition(definition));
  }
  CMemoryStream_AC tableBytes;
  table.WriteTable(tableBytes);
  Save("view_format_table", "three-definitions", tableBytes.BytesAsString());

  // Every list file has the same head: a stamp and the number of records. The count is passed in
  // separately and isn't checked against what the function writes, so the two have to be kept
  // equal: 2 for the colours, 1 for the others.
  auto listFile = [](const std::function<void(CStream_AC&)>& records, int32_t count) {
    CMemoryStream_AC file;
    WriteVersionStamp(file, kCurrentStreamVersion, kOldestFileReader);
    file.WriteLong(count);
    records(file);
    return file.BytesAsString();
  };
  Save("format_lists", "colours", listFile([](CStream_AC& out) {
    for (const char* name : {"Sea", "Sand"}) {
      out.WritePString(name);
      // The third component comes from the name's second letter, so the two colours differ: "e"
      // gives 101 * 300 = 30300, "a" gives 97 * 300 = 29100. Any ASCII letter stays within 16
      // bits.
      out.WriteRGBColor(RGBColor{0x1000, 0x8000, uint16_t(name[1] * 300)});
    }
  }, 2));
  Save("format_lists", "numeric-formats", listFile([](CStream_AC& out) {
    out.WritePString("Two places");
    out.WriteByte(2);
    out.WriteByte(0);
    out.WriteShort(2);
  }, 1));
  Save("format_lists", "graphic-frames", listFile([](CStream_AC& out) {
    GraphicFrame frame;
    frame.lineCount = 2;
    frame.width[1] = 3;
    frame.shadow = true;
    out.WritePString("Double");
    WriteGraphicFrame(out, frame);
  }, 1));
  // An old list file: 512-byte records, the name in a 256-byte field.
  CMemoryStream_AC old;
  WriteVersionStamp(old, 0x01507000, kOldestFileReader);
  old.WriteLong(1);
  std::string record(512, '\0');
  // A length byte and then the letters, so "Rose" fills bytes 0 to 4 of the name field. The colour
  // starts right after the field, at 256; its first two bytes are set and the rest of the record
  // stays zero.
  record[0] = 4;
  record.replace(1, 4, "Rose");
  record[256] = char(0xFF);
  record[257] = char(0xFF);
  old.WriteBytes(record.data(), int64_t(record.size()));
  Save("format_lists", "old-colours", old.BytesAsString());

  TNameList names;
  for (const char* name : {"EcoRI", "BamHI", "HindIII", "NotI"}) names.AddName(name);
  CMemoryStream_AC nameBytes;
  names.WriteTo(nameBytes);
  Save("name_set", "four-enzymes", nameBytes.BytesAsString());
  CMemoryStream_AC oldNames;
  // This 32 is the width of each name field written below, and the last short of the head, 2, is
  // the number of names. The head is 10 bytes, so with two fields the seed is 74 bytes long.
  oldNames.WriteShort(32);
  oldNames.WriteShort(5);
  oldNames.WriteLong(4);
  oldNames.WriteShort(2);
  for (const char* name : {"Trypsin", "Pepsin"}) {
    std::string field(32, '\0');
    // A length byte and then the name, padded with zeros to 32 bytes, so no name can be longer
    // than 31 characters.
    field[0] = char(std::strlen(name));
    field.replace(1, std::strlen(name), name);
    oldNames.WriteBytes(field.data(), 32);
  }
  Save("name_set", "old-two-proteases", oldNames.BytesAsString());

  // Folder references as the preferences keep them: one to a folder that exists, one to a folder
  // that is gone.
  const fs::path gone = fs::temp_directory_path() / "quillon-folder-seed-gone";
  // The folder has to exist while a reference to it is made. It is removed again after the loop,
  // and only then does the stored reference point to something missing.
  fs::create_directories(gone);
  for (const auto& [name, path] : {std::pair<const char*, fs::path>{"existing-folder", fs::temp_directory_path()},
                                   std::pair<const char*, fs::path>{"missing-folder", gone}}) {
    AliasHandle alias = nullptr;
    if (NewAliasMinimal(SpecFromPath(path), &alias) != noErr) throw std::runtime_error("no folder reference");
    // The owner frees the alias at the end of each turn, after its bytes have been saved.
    CHandleOwner owner(alias);
    Save("data_folder_entry", name, HandleToString(alias));
  }
  fs::remove_all(gone);
}

// Text files: readable table sources of the shipped data, a tabbed table, and text to import into
// a notebook.
void TextSeeds(const fs::path& top) {
  // Most of the table texts are shipped files copied unchanged, so these seeds change whenever the
  // shipped tables do.
  const fs::path tables = top / "data" / "tables";
  Save("table_text", "kyte-doolittle.txt", ReadWhole(tables / "scales" / "Kyte-Doolittle.txt"));
  Save("table_text", "blosum62.txt", ReadWhole(tables / "peptide-similarity" / "BLOSUM62.txt"));
  Save("table_text", "e-coli-codon-usage.txt", ReadWhole(tables / "codon-usage" / "E-coli-K12.txt"));
  Save("table_text", "standard-code.txt", ReadWhole(tables / "genetic-codes" / "Code-1-Standard.txt"));
  // Each line ends differently, in a return, a return with a newline, and a newline, and the last
  // row has an empty cell between two tabs.
  Save("table_text", "tabbed.txt", "A\t1.5\t-2\rC\t0\t3.25\r\nG\t\t7\n");
  // The text is UTF-8. The literal is split before the "C" because C is a hexadecimal digit:
  // unsplit, the escape would take it in and the degree sign's last byte would be lost. The notes
  // below are split for the same reason.
  Save("notebook_text", "cloning-notes.txt",
       "Cloning notes\r\nThe insert was cut with EcoRI and ligated at 16 \xC2\xB0" "C.\n\tColonies: white.\r");
  Save("notebook_text", "empty.txt", "");
  // The letters of a biologist's notes that Mac OS Roman lacks (kept in Symbol-font runs) and some
  // that no stored text holds (left out and told).
  Save("notebook_text", "greek-notes.txt",
       "Assay notes\n\xCE\xB2-lactamase and \xCE\xB1-amylase, \xCE\xB3\xCE\xB4 T cells, \xCE\xBA and \xCE\xBB light "
       "chains.\r\n5 \xC2\xB5g in 2 \xCE\xBCM buffer, 3 \xC3\x85 resolution, 37 \xC2\xB0" "C \xC2\xB1 2, 3 \xC3\x97 10"
       "\xE2\x81\xB6 cells, \xCE\x94G and \xCE\xA9.\nLeft out: \xE2\x98\x83 \xF0\x9F\xA7\xAA \xE4\xB8\xAD\n");
}

// A whole notebook file, saved by the program.
void NotebookFileSeed() {
  // Makes a document with its views, fills it and saves it with the program's own SaveAs. It runs
  // inside the block of main where a window system and a dispatcher exist.
  const fs::path folder = fs::temp_directory_path() / "quillon-notebook-seed";
  fs::create_directories(folder);
  const fs::path path = folder / "notes.nbk";
  {
    TNotebookDocument document(nullptr);
    // The views have to be made before the notebook view can be asked for.
    document.MakeViews(false);
    TNotebookView* view = document.GetNotebookView();
    const std::string text = "Restriction digest\rpUC19 cut with EcoRI and HindIII.";
    view->ReplaceText(0, 0, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), false, true);
    auto* rect = static_cast<TShapeView*>(MakeFigureOfKind(kRectViewKind, &document));
    rect->SetBounds(VRect{60, 100, 140, 260}, false);
    view->AddChild(rect, false, false);
    document.SaveAs(SpecFromPath(path));
  }
  // Read only after the inner block has destroyed the document, so the file is complete and no
  // longer in use. Its folder is removed straight afterwards.
  Save("notebook_file", "notes.nbk", ReadWhole(path));
  fs::remove_all(folder);
}

// The private clipboard flavour ('QUIL') of views of several kinds, as a copy puts it there (the
// private_clipboard target): figures, a text box, a table figure, and results views showing finished
// runs of analyses over sequences of saved documents (a dot matrix, Garnier-Robson, ORFs, a
// segment search) and the exchange of an older network request.
void ClipboardSeeds() {
  // This sets up preferences and data folders, so it relies on the throw-away home that
  // PrepareFuzzProcess made at the start of main. The figures come first, then real runs over two
  // saved sequence files, and last an exchange filled in by hand.
  quillon::fuzz::PrepareProgramClasses();
  const fs::path folder = fs::temp_directory_path() / "quillon-clipboard-seeds";
  fs::create_directories(folder);
  TViewDocument notebook(nullptr, 'Ntbk');
  auto save = [](const std::string& name, TDocumentView& view) { Save("private_clipboard", name, view.PrivateFlavorBytes()); };
  {
    std::unique_ptr<TChildView> rect(MakeFigureOfKind(kRectViewKind, &notebook));
    static_cast<TShapeView*>(rect.get())->SetBounds(VRect{10, 10, 60, 120}, false);
    GraphicFrame frame;
    frame.lineCount = 2;
    frame.shadow = true;
    static_cast<TRectView*>(rect.get())->SetGraphicFrame(frame);
    save("rectangle", *rect);
    std::unique_ptr<TChildView> line(MakeFigureOfKind(kLineViewKind, &notebook));
    static_cast<TLineView*>(line.get())->SetPoints(ArrowPoints{{5, 5}, {20, 40}, {35, 75}}, false);
    save("line", *line);
    std::unique_ptr<TChildView> box(MakeFigureOfKind(kSidebarViewKind, &notebook));
    static_cast<TSidebarView*>(box.get())->SetBounds(VRect{0, 0, 60, 200}, false);
    static_cast<TSidebarView*>(box.get())->GetPane()->SetTextFromString("A note\rin a box", false);
    save("text-box", *box);
    std::unique_ptr<TChildView> table(MakeFigureOfKind(kTableViewKind, &notebook));
    auto* figure = static_cast<TTableView*>(table.get());
    // The size is set before the cells, so that row and column 2 exist when the text goes in.
    figure->GetTableView()->SetTableSize({3, 2});
    (void)figure->GetTableView()->SetCellText({1, 1}, "EcoRI", false);
    (void)figure->GetTableView()->SetCellText({2, 2}, "3.5", false);
    figure->SetBounds(VRect{0, 0, 80, 200}, false);
    save("table-figure", *figure);
  }
  // Sequences in saved documents, which the runs read through specifiers.
  std::vector<std::unique_ptr<TSequenceSpecifier>> inputs;
  // The order matters: the DNA specifier becomes inputs[0] and the protein inputs[1], and
  // resultsView picks by those positions. The documents are gone after each turn, so the runs read
  // the saved files, which have to stay until the end of the function.
  for (int32_t kind : {kDNASequenceDocument, kPeptideSequenceDocument}) {
    const bool dna = kind == kDNASequenceDocument;
    TSequenceDocument document(nullptr, kind);
    TSequence* s = document.GetTree().AddNewSequence(0, dna ? "pDemo" : "ubiquitin", kTreeNewEntryFlags, 0);
    const std::string residues = dna ? "ATGACCATGATTACGGATTCACTGGCCGTCGTTTTACAACGTCGTGACTGGGAAAACCCTGGCGTTACCCAACTTAATCGCCTTGCAGCA"
                                 "CATCCCCCTTTCGCCAGCTGGCGTAATAGCGAAGAGGCCCGCACCGATCGCCCTTCCCAACAGTTGCGCAGCCTGAATGGCGAATGGCGC"
                                 "TTTGCCTGGTTTCCGGCACCAGAAGCGGTGCCGGAAAGCTGGCTGGAGTGCGATCTTCCTGAGGCCGATACTGTCGTCGTCCCCTCAAAC"
                                 "TGGCAGATGCACGGTTACGATGCGCCCATCTACACCAACGTGACCTATCCCATTACGGTCAATCCGCCGTTTGTTCCCACGGAGAATTAA"
                                 : "MQIFVKTLTGKTITLEVEPSDTIENVKAKIQDKEGIPPDQQRLIFAGKQLEDGRTLSDYNIQKESTLHLVLRLRGG";
    s->InsertResidues(0, residues.data(), int32_t(residues.size()));
    const fs::path path = folder / (dna ? "lacz.nuc" : "ubiquitin.pep");
    document.SaveAs(SpecFromPath(path));
    inputs.push_back(std::make_unique<TSequenceSpecifier>(dna ? 1 : 2, SpecFromPath(path), s->GetUniqueID()));
  }
  // A finished run of the analysis over the input (DNA or protein), shown by a results view of the
  // kind.
  auto resultsView = [&](const std::string& name, int32_t analysisID, int16_t kind, bool dna,
                         const std::function<void(TAnalysisArgs&)>& setup) {
    // Goes from a run to a saved view: make the run with its defaults, adjust it, analyse, attach
    // it to a view of the right kind and save that view. Since the analysis really runs, a change
    // in an analysis can change these seeds.
    std::unique_ptr<TAnalysis> run = TAnalysis::NewWithDefaults(analysisID);
    TSequenceSpecifierList list;
    // The list takes over what is appended, while the inputs are used by several runs, so each run
    // gets a clone.
    list.AppendSpecifier(static_cast<TSequenceSpecifier*>(inputs[dna ? 0 : 1]->Clone(nullptr)));
    TAnalysisArgs& args = *run->GetArgs();
    // An empty function is allowed and leaves the defaults, as for Garnier-Robson.
    if (setup) setup(args);
    // The parameters must know their run, document, results and input before CreateResults and
    // Analyse are called; CleanUp ends the sequence. Only then is the run marked finished.
    args.SetRunData(run.get(), &notebook, run->GetResults(), &list);
    args.CreateResults();
    args.Analyse();
    args.CleanUp();
    run->SetInputArgs(std::make_unique<TInputArgs>(&list, dna ? 1 : 2));
    run->SetState(kRunFinished);
    std::unique_ptr<TChildView> made(MakeFigureOfKind(kind, &notebook));
    auto* view = dynamic_cast<TResultsView*>(made.get());
    if (view == nullptr) throw std::runtime_error("no results view of kind " + std::to_string(kind));
    // The title is read from the run here because the next line gives the run away and leaves the
    // pointer null.
    view->SetResultsTitle(run->GetTitle());
    view->AttachAnalysis(run.release(), false);
    view->SetBounds(VRect{0, 0, 300, 500}, false);
    PerformDelayedNotifies();  // while the run and its view are there
    save(name, *view);
  };
  resultsView("dot-matrix", kPeptideDotMatrixID, kDotMatrixViewKind, false, [](TAnalysisArgs& args) {
    auto& dots = dynamic_cast<TDotMatrixArgs&>(args);
    dots.SetWindow(9);
    dots.GetThresholds().AddValue(20, RGBColor{0xFFFF, 0, 0});
    dots.GetThresholds().AddValue(30, RGBColor{0, 0, 0xFFFF});
    // LoadChosenTable comes last because it loads the table chosen by the name and the list key
    // set just before it.
    args.SetTableName("PAM250.tb6");
    args.SetTableListKey(kShippedTablesKey);
    args.LoadChosenTable();
  });
  resultsView("garnier-robson", 8, kGarnierRobsonViewKind, false, nullptr);
  resultsView("orfs", 23, kORFResultsViewKind, true, [](TAnalysisArgs& args) {
    args.SetTableName("Code 1 Standard.tb4");
    args.SetTableListKey(kShippedTablesKey);
    args.LoadChosenTable();
  });
  resultsView("segment-search", 30, kFindResultsViewKind, true, [](TAnalysisArgs& args) {
    // With one mismatch allowed the search can also report near misses, such as the GAATTA close
    // to the end of the DNA sequence.
    SearchSegment box;
    box.pattern = "gaattc";
    box.mismatches = 1;
    dynamic_cast<TFindDnaSequenceArgs&>(args).fSegments->Append(box);
  });
  {
    std::unique_ptr<TChildView> made(MakeFigureOfKind(kInternetViewKind, &notebook));
    auto* view = dynamic_cast<TResultsView*>(made.get());
    // This run has no parameters and is never analysed. Its results are made by hand and appended,
    // so no network request takes place, and it is then marked finished like the real ones.
    auto run = std::make_unique<TAnalysis>(56, nullptr);
    TSequenceSpecifierList none;
    run->SetInputArgs(std::make_unique<TInputArgs>(&none, 1));
    auto* exchange = new TInternetResults(&notebook, "FASTA of pBR322");
    exchange->SetSectionText(InternetSection::kQuery, "LIB=GENBANK\rSEQ=GAATTCTCATGTTTGACAGC\rEND\r");
    exchange->SetSectionText(InternetSection::kLog, "Connected.\rRequest sent.\r");
    exchange->SetSectionText(InternetSection::kResults, "pBR322  4361 bp  100%\r");
    run->GetResults()->Append(exchange);
    run->SetState(kRunFinished);
    view->SetResultsTitle("FASTA of pBR322");
    view->AttachAnalysis(run.release(), false);
    view->SetBounds(VRect{0, 0, 200, 400}, false);
    save("network-exchange", *view);
  }
  // Removed last, because the input specifiers refer to the sequence files in it.
  fs::remove_all(folder);
}

// Needs exactly one argument, the corpus folder; anything else prints the usage and returns 2. The
// seeds are written one after another, so a failure returns 1 and leaves those already saved in
// place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillon-fuzz-seeds <corpus folder>\n");
    return 2;
  }
  gCorpus = argv[1];
  try {
    // Has to come before every seed: it makes the throw-away home and temporary folder, opens the
    // views resource file and installs the tables and the comment codec that the makers below use.
    quillon::fuzz::PrepareFuzzProcess();
    Save("block_stream", "three-streams", BlockStreamFile());
    Save("picture", "rect.pict", Picture(false));
    Save("picture", "scene.pict", Picture(true));
    Save("picture", "curve.pict", CurvePicture());
    const std::string comment = StyledComment("A styled note\rwith two paragraphs.");
    Save("keyed_text", "comment", comment);
    // The engine's own keyed data: the comment without its end position.
    Save("keyed_text", "keyed", comment.substr(4));
    // A comment without any text still goes through the same encoder.
    Save("keyed_text", "empty-comment", StyledComment(""));
    Save("keyed_text", "styled-paragraphs", StyledEngineDocument());
    Save("sequence_tree", "pasted-two", PastedTree());
    Save("construct_file", "construct-19.wlc", ConstructFile(19));
    Save("construct_file", "construct-18.wlc", ConstructFile(18));
    ViewsAndResources();
    // Registered before SequenceDocuments, which stores a run inside the alignment settings.
    RegisterAnalysisFrameworkClasses();
    SequenceDocuments();
    SequenceClips();
    FeatureMapSeeds();
    SequenceFigureSeeds();
    FigureSeeds();
    Save("analysis_setup", "promoter-scan", SetupFile());
    Save("analysis_setup", "old-layout", OldSetupFile());
    TableViews();
    NotebookSeeds();
    AnalysisArgsSeeds();
    RestrictionSeeds();
    ProteinSeeds();
    TitrationSeeds();
    CodingArgsSeeds();
    SegmentArgsSeeds();
    DnaResultsSeeds();
    PredictionSeeds();
    ComparisonSeeds();
    NetworkSearchSeeds();
    FormatSeeds();
    TextSeeds(QUILLON_SOURCE_DIR);
    {
      // These two makers need a window system and a dispatcher, so both are kept alive around
      // them. The dispatcher is declared second and is therefore destroyed first.
      frameworktest::FakeWindowSystem windows;
      TDispatcher dispatcher;
      NotebookFileSeed();
      ClipboardSeeds();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillon-fuzz-seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
