/*
 * Draws read-only styled text that is looked up by a help id. A new id, set directly or taken from
 * an announced selection, loads the text and its style bytes; the bytes become runs only if they
 * pass every check, and text and runs are replaced together. Drawing first breaks the text into
 * lines, then draws each line piece by piece, one piece per run. Measuring and drawing both choose
 * fonts through the same run lookup and font resolution, so the line breaks fit what is drawn.
 */
#include "analysis/HelpViews.h"

#include <algorithm>

#include "analysis/AnalysisArgs.h"
#include "platform/core/Handles.h"
#include "platform/core/Object.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Resources.h"
#include "ui/ControlPanelItem.h"
#include "ui/DependentControls.h"
#include "ui/WorkPort.h"

namespace {

constexpr ResType kHelpTextType = 'TEXT';
constexpr ResType kHelpStyleType = 'styl';
constexpr size_t kStyleRunBytes = 20;
constexpr const char* kHelveticaNeue = "Helvetica Neue";

// Each byte passes through uint8_t before it is widened; otherwise a byte of 0x80 or more would be
// sign-extended over the higher ones. Bytes 00 00 01 2C give 300. The caller makes sure that four
// bytes are there.
int32_t BigEndian32(const std::string& b, size_t at) {
  return int32_t(uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
                 uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3])));
}
// The result is signed: FF FF gives -1, which is how a negative run count is noticed.
int16_t BigEndian16(const std::string& b, size_t at) {
  return int16_t(uint16_t(uint8_t(b[at])) << 8 | uint16_t(uint8_t(b[at + 1])));
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// A face of bold, italic and underline asks for "Helvetica Neue Bold Italic" with face 0 and the
// underline flag set. Adding bold to the face as well would embolden a font that is already bold.
HelpRunFont ResolveHelpRunFont(const HelpStyleRun& run) {
  HelpRunFont font;
  font.size = run.size > 0 ? run.size : GetDefFontSize();
  font.underline = (run.face & underline) != 0;
  const uint8_t emphasis = run.face & (bold | italic);
  if (run.font == kFontIDHelvetica || run.font == kFontIDGeneva) {
    font.requestedName = kHelveticaNeue;
    if (run.face & bold) font.requestedName += " Bold";
    if (run.face & italic) font.requestedName += " Italic";
    // A number still 0 after the lookup means that no font has the name.
    int16_t number = 0;
    GetFNum(font.requestedName, &number);
    if (number != 0) {
      font.font = number;  // the name carries the weight and slant
      font.face = 0;
    } else {
      // No such font here: Helvetica in the run's face stands in for it.
      font.font = kFontIDHelvetica;
      font.face = emphasis;
    }
    return font;
  }
  font.font = run.font;
  // Everything but the underline (drawn apart) is the face; a face of underline alone is plain.
  font.face = uint8_t(run.face & ~underline);
  // Without a real font of this id and size the system font is used, and of the face only bold is
  // kept.
  if (!RealFont(font.font, font.size)) {
    font.font = GetSysFont();
    font.face = uint8_t(emphasis & bold);
  }
  return font;
}

bool ParseHelpStyleRuns(const std::string& bytes, int32_t textLength, std::vector<HelpStyleRun>& runs) {
  runs.clear();
  if (bytes.size() < 2) return false;
  const int16_t count = BigEndian16(bytes, 0);
  // The sign is tested first, since a negative count cast to size_t would become huge. Two runs
  // need 2 + 2 * 20 = 42 bytes; extra bytes at the end are accepted.
  if (count < 0 || bytes.size() < 2 + size_t(count) * kStyleRunBytes) return false;
  for (int16_t i = 0; i < count; ++i) {
    const size_t at = 2 + size_t(i) * kStyleRunBytes;
    HelpStyleRun run;
    run.start = BigEndian32(bytes, at);
    run.lineHeight = BigEndian16(bytes, at + 4);
    run.ascent = BigEndian16(bytes, at + 6);
    run.font = BigEndian16(bytes, at + 8);
    run.face = uint8_t(bytes[at + 10]);
    run.size = BigEndian16(bytes, at + 12);
    // Colour components are unsigned: FF FF is read as -1 and the cast turns it back into 65535.
    run.color.red = uint16_t(BigEndian16(bytes, at + 14));
    run.color.green = uint16_t(BigEndian16(bytes, at + 16));
    run.color.blue = uint16_t(BigEndian16(bytes, at + 18));
    // Runs start inside the text, in order; the first one at its start.
    const int32_t previous = runs.empty() ? -1 : runs.back().start;
    // Two runs may share a start, and a run may start right at the end of the text. RunIndexAt
    // relies on this ascending order.
    if (run.start < 0 || run.start > textLength || run.start < previous || (runs.empty() && run.start != 0)) {
      runs.clear();
      return false;
    }
    runs.push_back(run);
  }
  return true;
}

// ---- THelpView ----

THelpView::THelpView() {
  fEditable = false;
  fMultiLine = true;
}

// The flags are set again after the inherited step, so the view ends up read-only and multi-line
// whatever that step left in them.
void THelpView::DidCreateFromResource() {
  TTEView::DidCreateFromResource();
  fEditable = false;
  fMultiLine = true;
}

void THelpView::SetHelpID(int32_t id) {
  fHelpID = id;
  LoadHelpText();
  ForceRedraw();
}

// Both early returns come before anything is changed, so the old text keeps its old runs. Once a
// text is found, a missing or damaged style leaves the runs empty, and old runs are never applied
// to a new text.
void THelpView::LoadHelpText() {
  if (fHelpID == 0) return;
  Handle text = GetResource(kHelpTextType, ResID(fHelpID));
  if (text == nullptr) return;
  std::string bytes = HandleToString(text);
  std::vector<HelpStyleRun> runs;
  if (Handle style = GetResource(kHelpStyleType, ResID(fHelpID)))
    ParseHelpStyleRuns(HandleToString(style), int32_t(bytes.size()), runs);
  fRuns = std::move(runs);
  SetText(bytes, false);
}

// A void pointer carries no type, so the announcer must pass a TControlPanelItem pointer. Null
// gives id 0, which LoadHelpText ignores.
int32_t THelpView::HelpIDOfSelection(void* selected) {
  auto* item = static_cast<TControlPanelItem*>(selected);
  return item != nullptr ? item->GetAuxID() : 0;
}

void THelpView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kSelectionAnnounced) return SetHelpID(HelpIDOfSelection(changeData));
  TTEView::DoUpdate(change, changedObject, changeData);
}

// Finds the last run that starts at or before the offset: with starts 0, 5 and 9, offset 7 gives
// index 1. Of runs with the same start the later one wins. Without runs the answer is also 0, so
// callers check for an empty list before they index it.
size_t THelpView::RunIndexAt(int32_t offset) const {
  size_t index = 0;
  for (size_t i = 0; i < fRuns.size() && fRuns[i].start <= offset; ++i) index = i;
  return index;
}

// Changes the font of the current port, so the caller must have set the port it measures or draws
// in. The underline, kept apart by ResolveHelpRunFont, rejoins the face here.
void THelpView::ApplyRunStyle(size_t run) const {
  if (fRuns.empty()) {
    fTextStyle.Apply();
    return;
  }
  const HelpRunFont font = ResolveHelpRunFont(fRuns[run]);
  TextFont(font.font);
  TextSize(font.size);
  TextFace(StyleParameter(font.face | (font.underline ? underline : 0)));
}

std::vector<std::pair<int32_t, int32_t>> THelpView::LayOutLines(int32_t width) {
  CPortSaver port(GetWorkPort());
  std::vector<std::pair<int32_t, int32_t>> lines;
  const int32_t length = int32_t(fText.size());
  int32_t lineStart = 0;
  int32_t breakAt = -1;  // the offset after the last blank of the line
  int32_t x = 0;
  // SIZE_MAX matches no run, so the first character sets a font; later ones do so only when the
  // run changes.
  size_t applied = SIZE_MAX;
  auto widthOf = [&](int32_t offset) {
    const size_t run = RunIndexAt(offset);
    if (run != applied) {
      ApplyRunStyle(run);
      applied = run;
    }
    return int32_t(CharWidth(uint8_t(fText[size_t(offset)])));
  };
  for (int32_t i = 0; i < length; ++i) {
    const char c = fText[size_t(i)];
    if (IsLineEnd(c)) {
      lines.emplace_back(lineStart, i);
      lineStart = i + 1;
      breakAt = -1;
      x = 0;
      continue;
    }
    const int32_t w = widthOf(i);
    // A blank never wraps but hangs over the edge, and a line takes at least one character however
    // narrow the width. With characters 10 wide and a width of 50, "abc defg" overflows at "e" and
    // breaks after the blank, giving [0, 4) and [4, 8).
    if (x + w > width && i > lineStart && c != ' ') {
      if (breakAt > lineStart) {
        lines.emplace_back(lineStart, breakAt);
        x = 0;
        // The characters between the break and this one move to the new line, so their widths are
        // added up again.
        for (int32_t j = breakAt; j < i; ++j) x += widthOf(j);
        lineStart = breakAt;
      } else {
        lines.emplace_back(lineStart, i);
        lineStart = i;
        x = 0;
      }
      breakAt = -1;
    }
    x += w;
    if (c == ' ') breakAt = i + 1;
  }
  // Empty text still gives one line, [0, 0), while a line end at the very end of the text adds no
  // empty line after it.
  if (lineStart < length || lines.empty()) lines.emplace_back(lineStart, length);
  return lines;
}

void THelpView::DrawStyledText(const VRect& rect) {
  const auto lines = LayOutLines(rect.Width());
  int32_t top = rect.top;
  for (const auto& [start, end] : lines) {
    // The line is as high as its tallest run.
    int16_t ascent = 0, descent = 0, leading = 0;
    // An empty line has end equal to start; the maximum keeps the lookup at its start, so a blank
    // line still gets the height of its run.
    const size_t last = RunIndexAt(std::max(start, end - 1));
    for (size_t run = RunIndexAt(start); run <= last; ++run) {
      ApplyRunStyle(run);
      FontInfo info;
      GetFontInfo(&info);
      ascent = std::max(ascent, info.ascent);
      descent = std::max(descent, info.descent);
      leading = std::max(leading, info.leading);
    }
    const int32_t baseline = top + ascent;
    int32_t x = rect.left;
    for (int32_t from = start; from < end;) {
      const size_t run = RunIndexAt(from);
      // The next run starts after this offset, because RunIndexAt picks the last one that does
      // not, so each pass moves forward. A line [10, 30) with runs at 0 and 18 is drawn as 10 to
      // 18 and 18 to 30.
      const int32_t runEnd = run + 1 < fRuns.size() ? std::min<int32_t>(end, fRuns[run + 1].start) : end;
      ApplyRunStyle(run);
      RGBColor black{0, 0, 0};
      RGBForeColor(fRuns.empty() ? &black : &fRuns[run].color);
      const Point p = ViewToQDPt(VPoint{baseline, x});
      MoveTo(p.h, p.v);
      DrawText(fText.data(), int16_t(from), int16_t(runEnd - from));
      x += TextWidth(fText.data(), int16_t(from), int16_t(runEnd - from));
      from = runEnd;
    }
    top = baseline + descent + leading;
    // A line that begins above the bottom edge is drawn whole, and Draw's clip cuts off what
    // sticks out.
    if (top >= rect.bottom) break;
  }
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
}

void THelpView::Draw(const VRect& area) {
  const Rect erase = ViewToQDRect(area);
  EraseRect(&erase);
  const VRect text = TextRect();
  MacRegion saved, clip;
  GetClip(&saved);
  const Rect r = ViewToQDRect(text);
  clip.SetRect(Rect32{r.top, r.left, r.bottom, r.right});
  // Intersecting with the previous clip keeps the text inside the area that was already allowed;
  // the saved clip is put back afterwards.
  clip.SectWith(saved);
  SetClip(&clip);
  DrawStyledText(text);
  SetClip(&saved);
}

// ---- TAnalysisReferenceView ----

int32_t TAnalysisReferenceView::HelpIDOfSelection(void* selected) {
  // The pointer is first cast back to the type it was announced as; only from there can
  // dynamic_cast test for analysis parameters. Other items, and null, give 0.
  auto* args = dynamic_cast<TAnalysisArgs*>(static_cast<TControlPanelItem*>(selected));
  return args != nullptr ? args->GetAuxiliaryID() : 0;
}

void RegisterHelpViewClasses() {
  RegisterClass<THelpView>("THelpView");
  RegisterClass<TAnalysisReferenceView>("TAnalysisReferenceView");
}
