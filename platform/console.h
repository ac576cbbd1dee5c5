// The screen and the keyboard as the program logic sees them: one 640x480
// surface in 16 colours with the 80x30 text grid over it, and a key at a time.
// Rows and columns count from 1; pixels from (0,0) at the top left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/surface.h"

namespace zelvora {

enum Colour : int {
  kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
  kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
  kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15,
};
constexpr int kDefaultColour = -1;  // stands for colour 15
constexpr int kNoBorder = -2;

// Line styles: one bit a pixel, from the high bit, repeated along the line.
constexpr std::uint16_t kSolid = 0xFFFF;
constexpr std::uint16_t kDotted = 0x8888;
constexpr std::uint16_t kDashed = 0xCCCC;

constexpr char kEscKey = 27;
constexpr char kEnterKey = 13;
constexpr char kBackspaceKey = 8;

// What a back end supplies. It shows the surface and hands over key presses.
class Backend {
 public:
  virtual ~Backend() = default;
  // Shows `screen` and blocks until a key is pressed; returns its character
  // code, 0 for keys that produce none. Throws ProgramEnd when the user closes
  // the window or the script has no keys left.
  virtual std::uint8_t WaitKey(const Surface& screen) = 0;
  // The program ended by itself; `screen` is its last picture.
  virtual void ProgramEnded(const Surface& screen) = 0;
};

// Thrown by a back end to end the program at once (window closed, script done).
struct ProgramEnd {};

class Console {
 public:
  explicit Console(Backend& backend) : backend_(backend) {}

  // Screen: black, no viewport, text cursor at row 1, column 1.
  void EnterGraphicsMode();
  // Every pixel colour 0; the viewport stays as it is.
  void ClearScreen();

  // Viewport in absolute coordinates; the border, unless kNoBorder, is drawn
  // just outside it. Graphics are clipped to it, text is not.
  void SetViewport(int x1, int y1, int x2, int y2, int borderColour = kNoBorder);
  void ReleaseViewport();
  void ClearViewport();

  // Text, colour 15 on 0. Past column 80 or row 30 nothing is drawn.
  void Locate(int row, int column);
  void Print(std::string_view text);
  void PrintNumber(float value);  // a blank or minus, the digits, one blank
  void PrintUsing(std::string_view picture, float value);
  void EndLine();  // cursor to column 1 of the next row; never scrolls
  void PrintLine(std::string_view text) { Print(text), EndLine(); }

  // Prompts: the prompt, then the typed answer echoed; Backspace edits and
  // Enter ends. A number prompt refuses a malformed answer by erasing it.
  std::int16_t PromptInteger(std::string_view prompt);
  float PromptReal(std::string_view prompt);
  std::string PromptText(std::string_view prompt);

  // One key, no echo: a one-character text (code 0 for keys with no character).
  std::string WaitKey();

  // Graphics. Real points are rounded to the nearest pixel; colour -1 is 15.
  void Line(float x1, float y1, float x2, float y2, int colour, std::uint16_t style = kSolid);
  void LineTo(float x, float y, int colour, std::uint16_t style = kSolid);
  void Box(float x1, float y1, float x2, float y2, int colour, std::uint16_t style = kSolid);
  void SetPixel(float x, float y, int colour);
  void ErasePixel(float x, float y);

  // The program has ended: the back end records or shows the last screen.
  void Finish() { backend_.ProgramEnded(surface_); }

  const Surface& screen() const { return surface_; }

 private:
  std::string ReadAnswer(bool (*accept)(const std::string&));
  void PutText(std::string_view text);

  Backend& backend_;
  Surface surface_;
  int row_ = 1, column_ = 1;
  int penX_ = 0, penY_ = 0;
};

// A text at its cell, for fixed screen layouts.
struct PlacedText {
  int row, column;
  const char* text;
};
// Prints each text at its cell, ending the line after each.
template <std::size_t Count>
void PrintPlacedLines(Console& console, const PlacedText (&texts)[Count]) {
  for (const PlacedText& placed : texts) {
    console.Locate(placed.row, placed.column);
    console.PrintLine(placed.text);
  }
}

// Text helpers.
std::string UpperCase(std::string_view text);
std::string Spaces(int n);
std::string Repeat(int n, char c);

}  // namespace zelvora
