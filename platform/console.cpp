// The console: text grid, prompts, keys and graphics over the software surface.
#include "platform/console.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers.h"

namespace zelvora {
namespace {

// ReadAnswer ignores printable keys once the answer holds this many characters.
constexpr std::size_t kLongestAnswer = 255;

// kDefaultColour becomes 15; every other value keeps only its low four bits, so 17 draws as 1.
int ColourOf(int colour) { return colour == kDefaultColour ? kWhite : colour & 15; }

// Refuses text that ParseReal rejects and any number whose nearest whole value leaves the 16-bit
// range: 32767.4 passes as 32767, while 32767.6 rounds to 32768 and is refused.
bool AcceptInteger(const std::string& typed) {
  float value = 0;
  if (!ParseReal(typed, value)) return false;
  const float whole = std::nearbyint(value);
  return whole >= -32768.0f && whole <= 32767.0f;
}

bool AcceptReal(const std::string& typed) {
  float value = 0;
  return ParseReal(typed, value);
}

bool AcceptAnyText(const std::string&) { return true; }

}  // namespace

// Besides clearing and unclipping, puts the text cursor home and the graphics pen at the screen's
// centre.
void Console::EnterGraphicsMode() {
  surface_.Clear();
  ReleaseViewport();
  row_ = column_ = 1;
  penX_ = kScreenWidth / 2;
  penY_ = kScreenHeight / 2;
}

void Console::ClearScreen() {
  surface_.Clear();
  row_ = column_ = 1;
}

// Swapping makes the order of the corners free, so (100,50,10,5) sets the same viewport as
// (10,5,100,50).
void Console::SetViewport(int x1, int y1, int x2, int y2, int borderColour) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (borderColour != kNoBorder) {
    // The border lies just outside the viewport and is itself never clipped.
    surface_.SetClip(Rect{});
    const int c = ColourOf(borderColour);
    surface_.Line(x1 - 1, y1 - 1, x2 + 1, y1 - 1, c, kSolid);
    surface_.Line(x1 - 1, y2 + 1, x2 + 1, y2 + 1, c, kSolid);
    surface_.Line(x1 - 1, y1 - 1, x1 - 1, y2 + 1, c, kSolid);
    surface_.Line(x2 + 1, y1 - 1, x2 + 1, y2 + 1, c, kSolid);
  }
  // The clip is the viewport cut to the screen: a viewport from x -5 to 700 clips to
  // 0..kScreenWidth - 1.
  surface_.SetClip(Rect{std::max(x1, 0), std::max(y1, 0), std::min(x2, kScreenWidth - 1),
                        std::min(y2, kScreenHeight - 1)});
}

void Console::ReleaseViewport() { surface_.SetClip(Rect{}); }

void Console::ClearViewport() { surface_.FillRect(surface_.clip(), kBlack); }

void Console::Locate(int row, int column) {
  row_ = row;
  column_ = column;
}

void Console::PutText(std::string_view text) {
  for (char c : text) {
    // The cast keeps codes above 127 from turning negative where char is signed.
    surface_.PutChar(row_, column_, static_cast<std::uint8_t>(c));
    if (column_ <= kTextColumns) ++column_;  // past column 80 nothing more is drawn
  }
}

void Console::Print(std::string_view text) { PutText(text); }

void Console::PrintNumber(float value) { PutText(NumberText(value) + " "); }

void Console::PrintUsing(std::string_view picture, float value) {
  PutText(FormatPicture(picture, value));
}

void Console::EndLine() {
  // The grid never scrolls: ending the last row leaves the cursor below it.
  if (row_ <= kTextRows) ++row_;
  column_ = 1;
}

// Echoes each key at the cursor and returns the text only once `accept` takes it, then EndLine
// moves to the next row; Enter on a refused answer blanks it and starts over at the same column.
std::string Console::ReadAnswer(bool (*accept)(const std::string&)) {
  const int startColumn = column_;
  std::string typed;
  for (;;) {
    const std::uint8_t key = backend_.WaitKey(surface_);
    if (key == kEnterKey) {
      if (accept(typed)) break;
      column_ = startColumn;  // refused: erase the answer and wait again there
      PutText(Spaces(static_cast<int>(typed.size())));
      column_ = startColumn;
      typed.clear();
    } else if (key == kBackspaceKey) {
      // Backspace on an empty answer does nothing; otherwise the last character's cell is blanked
      // and the cursor is left on it for the next key.
      if (typed.empty()) continue;
      typed.pop_back();
      column_ = startColumn + static_cast<int>(typed.size());
      PutText(" ");
      column_ = startColumn + static_cast<int>(typed.size());
    } else if (key >= 32 && key != 127 && typed.size() < kLongestAnswer) {
      // Control codes below 32 other than Enter and Backspace, and 127, are dropped, as is any key
      // past the length limit.
      typed.push_back(static_cast<char>(key));
      PutText(typed.substr(typed.size() - 1));
    }
  }
  EndLine();
  return typed;
}

std::int16_t Console::PromptInteger(std::string_view prompt) {
  Print(prompt);
  float value = 0;
  // The accepted text is parsed again without checking the result, since AcceptInteger has already
  // made sure it parses and rounds into 16 bits.
  ParseReal(ReadAnswer(AcceptInteger), value);
  return RoundToInt16(value);
}

float Console::PromptReal(std::string_view prompt) {
  Print(prompt);
  float value = 0;
  ParseReal(ReadAnswer(AcceptReal), value);
  return value;
}

std::string Console::PromptText(std::string_view prompt) {
  Print(prompt);
  return ReadAnswer(AcceptAnyText);
}

std::string Console::WaitKey() { return std::string(1, static_cast<char>(backend_.WaitKey(surface_))); }

// Moves the pen to the start and draws through LineTo, so the pen ends at (x2, y2) and a following
// LineTo continues from there.
void Console::Line(float x1, float y1, float x2, float y2, int colour, std::uint16_t style) {
  penX_ = RoundToInt16(x1);
  penY_ = RoundToInt16(y1);
  LineTo(x2, y2, colour, style);
}

void Console::LineTo(float x, float y, int colour, std::uint16_t style) {
  const int toX = RoundToInt16(x), toY = RoundToInt16(y);
  surface_.Line(penX_, penY_, toX, toY, ColourOf(colour), style);
  penX_ = toX;
  penY_ = toY;
}

void Console::Box(float x1, float y1, float x2, float y2, int colour, std::uint16_t style) {
  const int left = RoundToInt16(x1), top = RoundToInt16(y1);
  const int right = RoundToInt16(x2), bottom = RoundToInt16(y2);
  const int c = ColourOf(colour);
  surface_.Line(left, top, right, top, c, style);
  surface_.Line(left, bottom, right, bottom, c, style);
  surface_.Line(left, top, left, bottom, c, style);
  surface_.Line(right, top, right, bottom, c, style);
  // The pen is left at the bottom-right corner for a following LineTo.
  penX_ = right;
  penY_ = bottom;
}

void Console::SetPixel(float x, float y, int colour) {
  penX_ = RoundToInt16(x);
  penY_ = RoundToInt16(y);
  surface_.Plot(penX_, penY_, ColourOf(colour));
}

void Console::ErasePixel(float x, float y) { SetPixel(x, y, kBlack); }

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string Spaces(int n) { return Repeat(n, ' '); }

// A negative count gives the empty text.
std::string Repeat(int n, char c) { return std::string(static_cast<std::size_t>(std::max(n, 0)), c); }

}  // namespace zelvora
