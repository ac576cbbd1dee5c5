// The surface and the console's drawing: clipping, borders, line styles,
// boxes and the rounding of real points, on the pixels themselves.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/surface.h"
#include "tests/study_fixture.h"

namespace zelvora {
namespace {

using testing::ScriptKeys;

struct DrawingTest : ::testing::Test {
  ScriptKeys keys;
  Console console{keys};
  void SetUp() override { console.EnterGraphicsMode(); }
  int At(int x, int y) const { return console.screen().At(x, y); }
  int Count(int colour) const {
    int n = 0;
    for (auto p : console.screen().pixels()) n += p == colour;
    return n;
  }
};

TEST_F(DrawingTest, LineStylesFollowTheirBitPatternFromTheFirstPoint) {
  const std::uint16_t styles[] = {0xFFFF, 0x8888, 0xCCCC};
  int y = 10;
  for (std::uint16_t style : styles) {
    console.Line(100, y, 139, y, kYellow, style);
    for (int x = 100; x <= 139; ++x) {
      const bool on = style & (0x8000 >> ((x - 100) % 16));
      EXPECT_EQ(At(x, y), on ? kYellow : kBlack) << "style " << style << " x " << x;
    }
    // Drawn the other way the pattern starts at the other end.
    console.Line(139, y + 1, 100, y + 1, kYellow, style);
    for (int x = 139; x >= 100; --x) {
      const bool on = style & (0x8000 >> ((139 - x) % 16));
      EXPECT_EQ(At(x, y + 1), on ? kYellow : kBlack);
    }
    y += 5;
  }
}

TEST_F(DrawingTest, LinesCoverEveryStepOfTheLongerAxisAndBothEnds) {
  console.Line(10, 10, 20, 15, kWhite);
  EXPECT_EQ(Count(kWhite), 11);
  EXPECT_EQ(At(10, 10), kWhite);
  EXPECT_EQ(At(20, 15), kWhite);
  console.Line(300, 300, 300, 300, kRed);
  EXPECT_EQ(At(300, 300), kRed);
}

TEST_F(DrawingTest, ViewportClipsGraphicsWithItsBorderJustOutside) {
  console.SetViewport(10, 16, 630, 115, kRed);
  // The border is one pixel outside the interior, all round.
  EXPECT_EQ(At(9, 15), kRed);
  EXPECT_EQ(At(631, 116), kRed);
  EXPECT_EQ(At(320, 15), kRed);
  EXPECT_EQ(At(9, 60), kRed);
  EXPECT_EQ(At(10, 16), kBlack);
  // A line across the whole screen is cut at the interior's edges, and the
  // dots inside stay where the unclipped line would put them.
  console.Line(0, 50, 639, 50, kYellow, 0x8888);
  EXPECT_EQ(At(9, 50), kRed);
  EXPECT_EQ(At(8, 50), kBlack);
  EXPECT_EQ(At(12, 50), kYellow);  // 12 = 0 + 3 x 4
  EXPECT_EQ(At(631, 50), kRed);
  console.SetPixel(5, 5, kWhite);
  EXPECT_EQ(At(5, 5), kBlack);
  // Clearing the viewport clears only its interior, not the border.
  console.ClearViewport();
  EXPECT_EQ(At(12, 50), kBlack);
  EXPECT_EQ(At(9, 50), kRed);
  console.ReleaseViewport();
  console.SetPixel(5, 5, kWhite);
  EXPECT_EQ(At(5, 5), kWhite);
}

TEST_F(DrawingTest, TextIsNotClippedByTheViewport) {
  console.SetViewport(10, 16, 630, 115, kRed);
  console.Locate(30, 1);
  console.Print("A");
  EXPECT_GT(Count(kWhite), 0);
}

TEST_F(DrawingTest, BoxOutlineAndPen) {
  console.Box(150, 220, 480, 320, kBlue);
  EXPECT_EQ(Count(kBlue), 2 * 331 + 2 * 99);
  EXPECT_EQ(At(150, 220), kBlue);
  EXPECT_EQ(At(480, 320), kBlue);
  EXPECT_EQ(At(151, 221), kBlack);
  // The pen stands at the second corner.
  console.LineTo(490, 320, kRed);
  EXPECT_EQ(At(485, 320), kRed);
}

TEST_F(DrawingTest, RealPointsRoundToTheNearestPixelHalvesToEven) {
  struct Case {
    float x, y;
    int px, py;
  } cases[] = {{10.4f, 20.6f, 10, 21}, {10.5f, 72.5f, 10, 72}, {11.5f, 73.5f, 12, 74}, {-0.4f, 0.49f, 0, 0}};
  for (const auto& c : cases) {
    console.ClearScreen();
    console.SetPixel(c.x, c.y, kWhite);
    EXPECT_EQ(At(c.px, c.py), kWhite) << c.x << "," << c.y;
    EXPECT_EQ(Count(kWhite), 1);
  }
}

TEST_F(DrawingTest, FarPointsAndNaNsAreClippedNotUndefined) {
  console.Line(320, 240, 1e30f, -1e30f, kWhite);
  console.Line(std::numeric_limits<float>::quiet_NaN(), 5, 10, 5, kWhite);
  console.SetPixel(std::numeric_limits<float>::infinity(), 5, kWhite);
  EXPECT_EQ(At(320, 240), kWhite);
}

TEST_F(DrawingTest, ColourMinusOneIsWhiteAndEraseIsBlack) {
  console.SetPixel(3, 3, kDefaultColour);
  EXPECT_EQ(At(3, 3), kWhite);
  console.ErasePixel(3, 3);
  EXPECT_EQ(At(3, 3), kBlack);
}

}  // namespace
}  // namespace zelvora
