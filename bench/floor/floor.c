/* The floor of the benchmark: the least a program must do to turn a CSV window
 * (Date,Open,High,Low,Close) into the chart picture. Parses the CSV, rasterises
 * the bars (high-low line, close tick), the panel frame, the 14-day rate of
 * change and its zero line into a 640x480 buffer of palette indices, and
 * writes it as a 4-bit palette PNG at zlib level 1 with libpng. No text.
 * Usage: floor WINDOW.csv OUT.png */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

/* The canvas is W by H. MAXROWS caps the CSV rows read, and PERIOD is the rate-of-change lookback.
   Pixels holds one palette index per pixel and starts zeroed because it is static. */
enum { W = 640, H = 480, MAXROWS = 400, PERIOD = 14 };
static unsigned char pixels[W * H];

/* Points outside the canvas are dropped silently, so callers need not clip. */
static void plot(int x, int y, int c) {
  if (x >= 0 && x < W && y >= 0 && y < H) pixels[y * W + x] = (unsigned char)c;
}

/* This is a Bresenham line. Style is a 16-bit mask read from its top bit, one bit per stepped
   pixel, and it repeats. 0xFFFF draws solid; 0x8888 draws one pixel in four. */
static void line(int x0, int y0, int x1, int y1, int c, unsigned style) {
  int dx = abs(x1 - x0), sx = x0 < x1 ? 1 : -1, dy = -abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy, bit = 0;
  for (;;) {
    if (style >> (15 - (bit++ & 15)) & 1) plot(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: floor WINDOW.csv OUT.png\n");
    return 2;
  }
  FILE* in = fopen(argv[1], "r");
  if (!in) return 1;
  static float high[MAXROWS], low[MAXROWS], close_[MAXROWS];
  char text[256];
  int n = 0;
  if (!fgets(text, sizeof text, in)) return 1; /* header */
  /* Rows past MAXROWS are ignored, and lines without a comma are skipped. The text before the
     first comma, the date, is never parsed, and the open is parsed only to move p past it. */
  while (n < MAXROWS && fgets(text, sizeof text, in)) {
    char* p = strchr(text, ',');
    if (!p) continue;
    strtof(p + 1, &p); /* open */
    high[n] = strtof(p + 1, &p);
    low[n] = strtof(p + 1, &p);
    close_[n] = strtof(p + 1, &p);
    ++n;
  }
  fclose(in);
  /* At least two rows are needed, because the spacing divides by n - 1. */
  if (n < 2) return 1;

  float hi = high[0], lo = low[0];
  for (int i = 1; i < n; ++i) {
    if (high[i] > hi) hi = high[i];
    if (low[i] < lo) lo = low[i];
  }
  /* This is whole pixels per bar, rounded. For example, n = 301 gives 640 / 300 + 0.5 = 2.63,
     which becomes 2. */
  const int spacing = (int)(640.0f / (n - 1) + 0.5f);
  /* The highest high maps to y 150 and the lowest low to y 390. A flat window puts every price at
     150. */
  const float f = hi > lo ? -240.0f / (hi - lo) : 0.0f;
  /* Bars are drawn newest first, from x = 630 - spacing leftward, and older bars stop once x would
     fall below 10. With n = 301 and spacing 2, the newest bar is at 628 and the oldest at 28. */
  for (int i = n - 1; i >= 0; --i) {
    const int x = 630 - (n - i) * spacing;
    if (x < 10) break;
    const int yc = (int)((close_[i] - hi) * f + 150.5f);
    line(x, (int)((high[i] - hi) * f + 150.5f), x, (int)((low[i] - hi) * f + 150.5f), 7, 0xFFFF);
    line(x, yc, x + 2, yc, 7, 0xFFFF);
  }

  /* Panel, rate of change, zero line. */
  line(9, 15, 631, 15, 4, 0xFFFF), line(9, 116, 631, 116, 4, 0xFFFF);
  line(9, 15, 9, 116, 4, 0xFFFF), line(631, 15, 631, 116, 4, 0xFFFF);
  /* Rate of change exists only from index PERIOD on. Its range is then mapped so rmax sits at y 40
     and rmin at y 105, inside the panel frame drawn from 15 to 116. */
  float rmax = -1e6f, rmin = 1e6f, roc[MAXROWS];
  for (int i = PERIOD; i < n; ++i) {
    roc[i] = (close_[i] - close_[i - PERIOD]) / close_[i - PERIOD] * 100.0f;
    if (roc[i] > rmax) rmax = roc[i];
    if (roc[i] < rmin) rmin = roc[i];
  }
  const float g = rmax > rmin ? -65.0f / (rmax - rmin) : 0.0f;
  int px = 0, py = 0;
  /* Walking from newest to oldest, each point is joined to the previous one drawn, so the first
     point only seeds px and py. */
  for (int i = n - 1; i >= PERIOD; --i) {
    const int x = 630 - (n - i) * spacing, y = (int)((roc[i] - rmax) * g + 40.5f);
    if (i < n - 1) line(px, py, x, y, 9, 0xFFFF);
    px = x, py = y;
  }
  const int y0 = (int)(-rmax * g + 40.5f);
  /* The zero line is dotted and drawn only when zero falls inside the panel's interior rows. */
  if (y0 >= 16 && y0 <= 115) line(10, y0, 630, y0, 15, 0x8888);

  FILE* out = fopen(argv[2], "wb");
  if (!out) return 1;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png_create_info_struct(png);
  /* Libpng reports write errors by jumping back here. */
  if (setjmp(png_jmpbuf(png))) return 1;
  png_init_io(png, out);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_IHDR(png, info, W, H, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  /* Each entry is split into red, green and blue bytes below. */
  static const unsigned palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  png_color colours[16];
  for (int i = 0; i < 16; ++i) {
    colours[i].red = (png_byte)(palette[i] >> 16);
    colours[i].green = (png_byte)(palette[i] >> 8);
    colours[i].blue = (png_byte)palette[i];
  }
  png_set_PLTE(png, info, colours, 16);
  png_write_info(png, info);
  png_byte row[W / 2];
  for (int y = 0; y < H; ++y) {
    /* Two 4-bit indices share a byte, with the left pixel in the high nibble. */
    for (int x = 0; x < W / 2; ++x) row[x] = (png_byte)(pixels[y * W + 2 * x] << 4 | pixels[y * W + 2 * x + 1]);
    png_write_row(png, row);
  }
  png_write_end(png, NULL);
  png_destroy_write_struct(&png, &info);
  return fclose(out) == 0 ? 0 : 1;
}
