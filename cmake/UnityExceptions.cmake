# Files that a unity build (CMAKE_UNITY_BUILD, as scripts/quillon.sh configures its trees) compiles
# on their own rather than in a batch with the other files of their target. Each one defines a
# file-local helper or constant under a name that another file of its batch also defines, or it
# includes both of the two unrelated global records named FontInfo (the drawing layer's font
# metrics, QDTypes.h, and the text engine's stored font record, StyledTypes.h), which no single
# file of the program ever does.
#
# A build that is not a unity build ignores this list. When a unity build reports a redefinition
# or an ambiguous name between two files of one target, add the later file here.
set(QUILLON_COMPILED_ALONE
    analyses/comparison/MultipleAlign.cpp
    analyses/comparison/OtherRequests.cpp
    analyses/dna/CodonPreference.cpp
    analyses/dna/Composition.cpp
    analyses/dna/Repeats.cpp
    analyses/dna/SegmentPanel.cpp
    analyses/dna/SegmentSearch.cpp
    analyses/dna/ShuffleTransforms.cpp
    analyses/protein/ProfileScales.cpp
    analyses/protein/PrositeChooser.cpp
    analyses/protein/PrositeConvert.cpp
    analyses/protein/PrositeFiles.cpp
    analyses/protein/PrositeSearch.cpp
    analyses/protein/ProteinTableCells.cpp
    analyses/protein/SlidingWindow.cpp
    analysis/InputArgs.cpp
    analysis/SequenceSpecifierViews.cpp
    analysis/TableBrowser.cpp
    analysis/VerticalText.cpp
    app/BlockStream.cpp
    app/DataFolderRegistry.cpp
    app/PropertyList.cpp
    app/TempFile.cpp
    fuzz/EngineSeeds.cpp
    notebook/DrawingTools.cpp
    notebook/FigureTrackers.cpp
    notebook/NotebookCommands.cpp
    notebook/NotebookSearcher.cpp
    notebook/NotebookView.cpp
    notebook/ProseCommands.cpp
    notebook/ProseEngine.cpp
    notebook/ProseView.cpp
    notebook/Ruler.cpp
    notebook/ToolExtensions.cpp
    notebook/ViewPlacement.cpp
    platform/framework/DragDrop.cpp
    platform/gfx/Pictures.cpp
    platform/gfx/Text.cpp
    sequence/PastedSequenceText.cpp
    sequence/SequenceSpecifier.cpp
    sequence/SequenceTree.cpp
    sequence/TempSequenceFiles.cpp
    sequence_editor/FeatureMapView.cpp
    sequence_editor/FeatureText.cpp
    sequence_editor/LetterSounds.cpp
    sequence_editor/ResidueRenderer.cpp
    sequence_editor/ResidueTextHooks.cpp
    sequence_editor/SequenceClipboard.cpp
    sequence_editor/SequenceDocumentServices.cpp
    sequence_editor/SequenceEditCommands.cpp
    sequence_editor/SequenceFormat.cpp
    sequence_editor/SequenceOutline.cpp
    sequence_editor/SequencePanes.cpp
    sequence_editor/SequenceProseView.cpp
    sequence_editor/SequenceSearch.cpp
    sequence_editor/SequenceSelection.cpp
    sequence_editor/TypingMonitor.cpp
    tables/TableCommands.cpp
    tables/TableEditCommands.cpp
    textengine/BlockLayout.cpp
    textengine/Exclusions.cpp
    textengine/LineLayout.cpp
    textengine/Offsets.cpp
    textengine/Primitives.cpp
    textengine/RangeStyles.cpp
    textengine/Redisplay.cpp
    textengine/Selection.cpp
    textengine/SubDocLayout.cpp
    textengine/TextBlocks.cpp
    textengine/mac/GrafTextPort.cpp
    ui/ShapeView.cpp
    ui/StyleSheetManager.cpp
    tests/analyses/BlastTests.cpp
    tests/analyses/CodingTests.cpp
    tests/analyses/RestrictionScreenTests.cpp
    tests/analyses/ScreenTests.cpp
    tests/analysis/InputStreamTests.cpp
    tests/app/BlockStreamTests.cpp
    tests/app/QuillonTests.cpp
    tests/app/StyledCommentCodecTests.cpp
    tests/app/ViewDocumentTests.cpp
    tests/notebook/FeatureMapTests.cpp
    tests/notebook/NotebookToolsTests.cpp
    tests/notebook/OwnWindowTests.cpp
    tests/notebook/ProseTests.cpp
    tests/notebook/WindowInputTests.cpp
    tests/platform/qt/QtTests.cpp
    tests/sequence/PatternSetScanTests.cpp
    tests/sequence/SequenceModel.cpp
    tests/sequence/SequenceTextViewTests.cpp
    tests/sequence_editor/FindTests.cpp
    tests/sequence_editor/FormatAndLayoutTests.cpp
    tests/sequence_editor/SelectionTests.cpp
    tests/tables/TableViewTests.cpp
    tests/tables/TextImportTests.cpp
    tests/ui/FormatListTests.cpp
    tests/ui/FormatStringTests.cpp
    tests/ui/PopupAndPaletteTests.cpp)

# A source file's properties belong to the folder whose CMakeLists.txt adds it to its target.
# A file of a folder that this configuration does not add (the suites without QUILLON_TESTS, the
# fuzz targets without QUILLON_TESTS or QUILLON_FUZZ) has no target to leave it out of, and naming
# a folder CMake never read is an error.
foreach(file IN LISTS QUILLON_COMPILED_ALONE)
  string(REGEX MATCH "^[^/]+" top "${file}")
  if((top STREQUAL "tests" AND NOT QUILLON_TESTS) OR
     (top STREQUAL "fuzz" AND NOT (QUILLON_TESTS OR QUILLON_FUZZ)))
    continue()
  endif()
  get_filename_component(folder ${PROJECT_SOURCE_DIR}/${file} DIRECTORY)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/${file} DIRECTORY ${folder}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
