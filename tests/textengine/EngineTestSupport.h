// A fresh engine (memory and globals over the fixed-metrics port) for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "textengine/EngineInternal.h"
#include "textengine/KeyedData.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitRecordMemory(&fMemory, 0);
    InitStyledTextGlobals(&fGlobals, &fMemory);
  }
  void TearDown() override {
    DisposeStyledTextMachine(&fGlobals);
    DisposeRecordMemory(&fMemory);
  }
  // Puts text into a fresh document's first block and runs the block upkeep.
  static void SetText(StyledDoc doc, const std::string& text) {
    StyledDocRecord* d = DocRecord(doc);
    TextBlock& b = BlocksOf(d->textBlocks)[0];
    ResizeRecordArray(b.chars, int32_t(text.size()));
    std::memcpy(b.chars->records, text.data(), text.size());
    b.end = int32_t(text.size());
    d->textLength = int32_t(text.size());
    RunsOf(d->styleRuns)[1].start = d->textLength + 2;
    RunsOf(d->paragraphRuns)[1].start = d->textLength + 2;
    RecordsOf<MarkerRun>(d->markers[0])[0].start = RecordsOf<MarkerRun>(d->markers[0])[0].end =
        d->textLength + 2;
    RecordsOf<MarkerRun>(d->markers[1])[0].start = RecordsOf<MarkerRun>(d->markers[1])[0].end =
        d->textLength + 2;
    MaintainTextBlocks(doc);
  }
  CFixedMetricsTextPort* Port() { return static_cast<CFixedMetricsTextPort*>(fGlobals.measuringPort); }
  // The start of run i, copied out: run records are packed, so a reference (as the test macros
  // take) may not bind to their fields.
  static int32_t RunStart(RecordArray runs, int32_t i) { return RunsOf(runs)[i].start; }
  RecordMemoryGlobals fMemory;
  StyledTextGlobals fGlobals;
};
