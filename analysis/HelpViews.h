// Help views: a read-only view of a styled help or literature-reference text from the views
// resource file. THelpView shows the text whose id it is given (SetHelpID), or, as a dependent of
// a list of settings items, the help of the item selected there (the item's auxiliary id).
// TAnalysisReferenceView does the same with the registry's reference id of the analysis
// parameters selected, and a panel may show a fixed reference with SetHelpID.
//
// Resources: 'TEXT' n, the text in Mac OS Roman; 'styl' n, its style runs: int16 count, then per
// run int32 first character, int16 line height, int16 ascent, int16 font id, byte face, a filler
// byte, int16 size, three uint16 colour components. Runs are checked against the bytes and the
// text before they are used: a damaged 'styl' counts as none.
//
// Fonts of runs: font ids 21 (Helvetica) and 3 (Geneva) ask for "Helvetica Neue", followed by
// " Bold" and " Italic" as the face says; where no font of that name is installed, Helvetica of
// the run's face stands in. Other ids are used as they are, a face that is only underline drawn
// plain and underlined. Without runs the text is drawn in the view's own text style.
//
// An id of 0, or one without a 'TEXT' resource, leaves the text shown as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/EditText.h"

// One style run of a help text.
struct HelpStyleRun {
  int32_t start = 0;
  int16_t lineHeight = 0;
  int16_t ascent = 0;
  int16_t font = 0;
  uint8_t face = 0;
  int16_t size = 0;
  RGBColor color{0, 0, 0};
};

// The font a run is drawn in.
struct HelpRunFont {
  std::string requestedName;  // the named font asked for ("" when the run's id is used)
  int16_t font = 0;           // the font number drawn with
  uint8_t face = 0;           // the face drawn with (bold and italic; underline apart)
  bool underline = false;
  int16_t size = 0;
};
HelpRunFont ResolveHelpRunFont(const HelpStyleRun& run);

// Parses 'styl' bytes for a text of the length; false (no runs) when they are damaged.
bool ParseHelpStyleRuns(const std::string& bytes, int32_t textLength, std::vector<HelpStyleRun>& runs);

class THelpView : public TTEView {
 public:
  THelpView();
  // The copy lays its text out afresh; it shares nothing with the original.
  TEventHandler* Clone() override { return new THelpView(*this); }
  void DidCreateFromResource() override;

  // Records the id, loads its text and redraws at once.
  virtual void SetHelpID(int32_t id);
  int32_t GetHelpID() const { return fHelpID; }
  // The 'TEXT' and 'styl' resources of the id into the view (nothing without 'TEXT').
  virtual void LoadHelpText();
  // 1505 from a list: the selected item's help id.
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  void Draw(const VRect& area) override;

  const std::vector<HelpStyleRun>& GetStyleRuns() const { return fRuns; }
  // The lines of the text laid out in the width: [start, end) offsets.
  std::vector<std::pair<int32_t, int32_t>> LayOutLines(int32_t width);

 protected:
  // The help id of the item the list announced (null: nothing selected).
  virtual int32_t HelpIDOfSelection(void* selected);

 private:
  void DrawStyledText(const VRect& rect);
  void ApplyRunStyle(size_t run) const;
  // The run that covers the offset (the text's own style when there are none).
  size_t RunIndexAt(int32_t offset) const;

  int32_t fHelpID = 0;
  std::vector<HelpStyleRun> fRuns;
};

class TAnalysisReferenceView : public THelpView {
 public:
  TEventHandler* Clone() override { return new TAnalysisReferenceView(*this); }

 protected:
  // The registry's reference id of the parameters selected.
  int32_t HelpIDOfSelection(void* selected) override;
};

void RegisterHelpViewClasses();
