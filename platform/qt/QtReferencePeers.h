// Qt doing by itself the work our drawing library and styled-text engine do, for measuring the two
// against it in one run: QPainter drawing shapes and lines of text into an offscreen image,
// QFontMetricsF measuring a face, and a QTextDocument filled with styled paragraphs, paginated,
// laid out and typed into through a QTextCursor with the redraw a text view would do.
//
// The benchmarks outside this layer describe the work with plain values (shapes, Latin-1 runs with
// a pixel size and a face, paragraph alignments) and call in here; the conversions to Qt's types
// happen when the work is handed over, not while it is timed. This header holds no Qt type.
// Each peer makes the Qt application (through the Qt layer's own start-up) when there is none yet.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class ReferenceShapeKind : uint8_t { Rectangle, Oval, RoundedRectangle };

// A shape's bounds in pixels, as the drawing library's rectangles give them: the right and bottom
// edges are outside the shape.
struct ReferenceShape {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  ReferenceShapeKind kind = ReferenceShapeKind::Rectangle;
};

struct ReferenceColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// A 32-bit RGB image drawn into with QPainter, without antialiasing for shapes, as the drawing
// library draws.
class CQtReferenceCanvas {
 public:
  // A white image of the size given.
  CQtReferenceCanvas(int width, int height);
  ~CQtReferenceCanvas();
  CQtReferenceCanvas(const CQtReferenceCanvas&) = delete;
  CQtReferenceCanvas& operator=(const CQtReferenceCanvas&) = delete;

  // Fills each shape with the colour, then frames it in black with a one-pixel pen that stays
  // inside the shape's bounds; rounded rectangles have corners of the radius given. One painter
  // for the whole list, as one drawing pass would have.
  void DrawShapes(const std::vector<ReferenceShape>& shapes, ReferenceColor fill, int cornerRadius);

  // The lines (Latin-1) that DrawTextLines draws, in a family at a pixel size; converted to Qt's
  // strings here, once, so that drawing measures drawing alone.
  void SetTextLines(const std::vector<std::string>& lines, const std::string& family, int pixelSize);
  // Draws the lines in black, one below the other from the first baseline with the step given,
  // starting again at the top when a baseline would pass the image's bottom.
  void DrawTextLines(int left, int firstBaseline, int lineStep);

  // The pixel at a point as 0xRRGGBB.
  [[nodiscard]] uint32_t Pixel(int x, int y) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

// The face bits of a run: plain, bold, italic or both.
enum class ReferenceFace : uint8_t { Plain = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

// One face of a family at a pixel size as QFontMetricsF measures it: fractional values, as Qt
// gives them.
class CQtReferenceFont {
 public:
  CQtReferenceFont(const std::string& family, int pixelSize, ReferenceFace face);
  ~CQtReferenceFont();
  CQtReferenceFont(const CQtReferenceFont&) = delete;
  CQtReferenceFont& operator=(const CQtReferenceFont&) = delete;

  [[nodiscard]] double Ascent() const;
  [[nodiscard]] double Descent() const;
  [[nodiscard]] double Leading() const;
  [[nodiscard]] double MaxWidth() const;
  // The advance of one UTF-16 character.
  [[nodiscard]] double Advance(char16_t c) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

enum class ReferenceAlignment : uint8_t { Left, Centre };

// A piece of a paragraph in one style: Latin-1 text without paragraph breaks.
struct ReferenceTextRun {
  std::string text;
  int pixelSize = 12;
  ReferenceFace face = ReferenceFace::Plain;
};

struct ReferenceParagraph {
  std::vector<ReferenceTextRun> runs;
  ReferenceAlignment alignment = ReferenceAlignment::Left;
};

// A QTextDocument in one family, without margins, paginated to a page size.
class CQtReferenceTextDocument {
 public:
  CQtReferenceTextDocument(const std::string& family, int pageWidth, int pageHeight);
  ~CQtReferenceTextDocument();
  CQtReferenceTextDocument(const CQtReferenceTextDocument&) = delete;
  CQtReferenceTextDocument& operator=(const CQtReferenceTextDocument&) = delete;

  // Replaces the text with the paragraphs, inserted through a cursor in one edit block, each run
  // with its own character format and each paragraph with its alignment; then lays it all out.
  void Fill(const std::vector<ReferenceParagraph>& paragraphs);

  // Characters, counting each paragraph end and the document's closing one, as Qt counts them.
  [[nodiscard]] int CharacterCount() const;
  [[nodiscard]] int PageCount() const;
  // The plain text with paragraphs ended by '\n' (UTF-8).
  [[nodiscard]] std::string PlainText() const;
  [[nodiscard]] ReferenceAlignment AlignmentAt(int position) const;

  // Marks the whole text changed and lays it out again from scratch.
  void LayOutAgain();

  // Puts the typing caret at a position (clamped to the text).
  void PlaceCaret(int position);
  // Inserts a character at the caret and brings the layout up to date, as after a keystroke.
  void Type(char c);

  // Shows the document in a white window image of the size given, the pages' left edge at
  // pageLeft and scrolled so that the caret's paragraph starts marginAbove pixels below the top.
  void ShowCaretInWindow(int width, int height, int pageLeft, int marginAbove);
  // Inserts a character at the caret and repaints the paragraph that changed into the window, as
  // a text view repaints the area it is told of.
  void TypeAndRedraw(char c);
  // A pixel of the window as 0xRRGGBB (white where nothing was drawn).
  [[nodiscard]] uint32_t WindowPixel(int x, int y) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};
