// The text-only network requests: FASTA (DNA and protein), GRAIL (DNA), SIGNALP (protein) and
// BLOCKS (DNA and protein). Each keeps its panel fields and stored record and builds the plain-
// text request of the service's mail interface; none sends anything (no transport exists for
// them), makes results or computes, and the analysis chooser does not offer them. They load from
// stored documents and are edited in the analysis panel like any analysis.
//
// Stored records, after the network-request record (big-endian): FASTA int16 library item, byte
// alignments flag, int32 alignments; GRAIL and SIGNALP int16 option item (their batch mode lies in
// the parameters' record); BLOCKS nothing more.
#pragma once

#include <string>

#include "analyses/comparison/InternetArgs.h"

constexpr ClassID_AC kNucleicFASTAArgsClassID = 0x20042;
constexpr ClassID_AC kAminoFASTAArgsClassID = 0x20043;
constexpr ClassID_AC kNucleicGRAILArgsClassID = 0x20044;
constexpr ClassID_AC kAminoSIGNALPArgsClassID = 0x20045;
constexpr ClassID_AC kNucleicBLOCKSArgsClassID = 0x20046;
constexpr ClassID_AC kAminoBLOCKSArgsClassID = 0x20047;

// Appends the stream's residues from its position in lines of 80 letters, each ended by a
// carriage return; an empty stream gives one empty line.
void AppendResidueLines(TSequenceStream& stream, std::string& text);

class TFASTAArgs : public TInternetArgs {
 public:
  void UpdateView() override;
  void UpdateFromView() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void MakeView(bool makePanel) override;
  // TITLE, LIB, [ALIGN,] SEQ, the residues of the first stream, END, an empty line.
  std::string BuildRequestText(TSequenceStreamList* streams) override;
  [[nodiscard]] virtual ResID GetLibraryListID() const = 0;

  int16_t fLibraryItem = 1;
  bool fAlignmentsFlag = false;
  int32_t fAlignments = 0;

 protected:
  TFASTAArgs() : TInternetArgs(kFastaService) {}
  TFASTAArgs(const TFASTAArgs& other, TEventHandler* handler)
      : TInternetArgs(other, handler), fLibraryItem(other.fLibraryItem), fAlignmentsFlag(other.fAlignmentsFlag),
        fAlignments(other.fAlignments) {}
};

class TNucleicFASTAArgs : public TFASTAArgs {
 public:
  TNucleicFASTAArgs() = default;
  QL_ARGS_COPYING(TNucleicFASTAArgs, kNucleicFASTAArgsClassID)
  ResID GetLibraryListID() const override { return 16103; }

 protected:
  TNucleicFASTAArgs(const TNucleicFASTAArgs& other, TEventHandler* handler) : TFASTAArgs(other, handler) {}
};

class TAminoFASTAArgs : public TFASTAArgs {
 public:
  TAminoFASTAArgs() = default;
  QL_ARGS_COPYING(TAminoFASTAArgs, kAminoFASTAArgsClassID)
  ResID GetLibraryListID() const override { return 16104; }

 protected:
  TAminoFASTAArgs(const TAminoFASTAArgs& other, TEventHandler* handler) : TFASTAArgs(other, handler) {}
};

// GRAIL and SIGNALP: an option popup 'quer' and the box 'comb' (all sequences in one run).
class TOptionRequestArgs : public TInternetArgs {
 public:
  void UpdateView() override;
  void UpdateFromView() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  [[nodiscard]] virtual ResID GetOptionListID() const = 0;
  void SetBatchMode(int32_t mode) { fBatchMode = mode; }

  int16_t fOptionItem = 1;

 protected:
  explicit TOptionRequestArgs(int32_t service) : TInternetArgs(service) {}
  TOptionRequestArgs(const TOptionRequestArgs& other, TEventHandler* handler)
      : TInternetArgs(other, handler), fOptionItem(other.fOptionItem) {}
};

class TNucleicGRAILArgs : public TOptionRequestArgs {
 public:
  TNucleicGRAILArgs() : TOptionRequestArgs(kGrailService) {}
  QL_ARGS_COPYING(TNucleicGRAILArgs, kNucleicGRAILArgsClassID)
  ResID GetOptionListID() const override { return 16105; }
  // "SEQUENCES n option", then for each stream ">" and its name and its residues, an empty line.
  std::string BuildRequestText(TSequenceStreamList* streams) override;

 protected:
  TNucleicGRAILArgs(const TNucleicGRAILArgs& other, TEventHandler* handler) : TOptionRequestArgs(other, handler) {}
};

class TAminoSIGNALPArgs : public TOptionRequestArgs {
 public:
  TAminoSIGNALPArgs() : TOptionRequestArgs(kSignalPService) {}
  QL_ARGS_COPYING(TAminoSIGNALPArgs, kAminoSIGNALPArgsClassID)
  ResID GetOptionListID() const override { return 16106; }
  // For each stream ">" with its name, a blank and the option, and its residues; an empty line.
  std::string BuildRequestText(TSequenceStreamList* streams) override;

 protected:
  TAminoSIGNALPArgs(const TAminoSIGNALPArgs& other, TEventHandler* handler) : TOptionRequestArgs(other, handler) {}
};

class TBLOCKSArgs : public TInternetArgs {
 public:
  // ">" and the first stream's name, its residues, an empty line.
  std::string BuildRequestText(TSequenceStreamList* streams) override;

 protected:
  TBLOCKSArgs() : TInternetArgs(kBlocksService) {}
  TBLOCKSArgs(const TBLOCKSArgs& other, TEventHandler* handler) : TInternetArgs(other, handler) {}
};

class TNucleicBLOCKSArgs : public TBLOCKSArgs {
 public:
  TNucleicBLOCKSArgs() = default;
  QL_ARGS_COPYING(TNucleicBLOCKSArgs, kNucleicBLOCKSArgsClassID)

 protected:
  TNucleicBLOCKSArgs(const TNucleicBLOCKSArgs& other, TEventHandler* handler) : TBLOCKSArgs(other, handler) {}
};

class TAminoBLOCKSArgs : public TBLOCKSArgs {
 public:
  TAminoBLOCKSArgs() = default;
  QL_ARGS_COPYING(TAminoBLOCKSArgs, kAminoBLOCKSArgsClassID)

 protected:
  TAminoBLOCKSArgs(const TAminoBLOCKSArgs& other, TEventHandler* handler) : TBLOCKSArgs(other, handler) {}
};

void RegisterOtherRequestClasses();
