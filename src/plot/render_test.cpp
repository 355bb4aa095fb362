/*
 * Checks rendering through its public functions, mostly by looking into the bytes of the files.
 * The demonstration figures serve as known good input, which single tests then spoil, repeat or
 * draw on several threads. Most cases run over kFormats, so a new format is covered by adding it
 * there and adjusting the thread test, which counts on three. No test compares pictures; keep()
 * can leave files for a look by eye.
 */
#include "plot/render.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "plot/file.h"
#include "plot/testing.h"

namespace plot {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr Format kFormats[] = {Format::kSvg, Format::kPng, Format::kPdf};

// With KOLA_PLOT_DEMO set to a folder, the demonstration figures are left
// there to be looked at.
void keep(const std::string& name, const Output& output) {
  // Without the variable, or after a failed render, nothing is written. A write that fails does
  // fail the test.
  const char* folder = std::getenv("KOLA_PLOT_DEMO");
  if (folder == nullptr || output.error) return;
  EXPECT_EQ(write_file(std::string(folder) + "/" + name, output.bytes),
            std::nullopt);
}

// Counts occurrences that do not overlap. The search text must not be empty: the position would
// never advance and the loop would not end.
std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

// PNG stores its integers with the high byte first: 00 00 07 62 is 1890. The cast keeps bytes from
// 0x80 up from being sign-extended over the others. The caller makes sure that four bytes exist
// from at on.
std::uint32_t big_endian(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return v;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

// When this fails, most other failures here have the same cause, since draw() returns the font's
// error before drawing.
TEST(Render, TheFontIsInstalled) { EXPECT_EQ(check_font(), std::nullopt); }

TEST(Render, DemonstrationFiguresDrawInEveryFormat) {
  const std::vector<std::pair<std::string, Figure>> figures = {
      {"retention", testing::demo_retention()},
      {"conductivity", testing::demo_conductivity()},
      {"ranges", testing::demo_ranges()},
  };
  for (const auto& [name, figure] : figures) {
    for (const Format format : kFormats) {
      const std::string file = name + "." + std::string(extension(format));
      SCOPED_TRACE(file);
      const Output output = render(figure, format);
      EXPECT_EQ(output.error, std::nullopt);
      EXPECT_FALSE(output.bytes.empty());
      keep(file, output);
    }
  }
  // A sheet of 5 by 4 holds 20 cells, so 27 cells need a second page with 7 on it.
  const std::vector<Figure> pages =
      sheets(testing::demo_cells(27), 5, 4, "demo");
  ASSERT_EQ(pages.size(), 2u);
  const Output pdf = render_pdf(pages);
  EXPECT_EQ(pdf.error, std::nullopt);
  keep("sheets.pdf", pdf);
  keep("sheet1.png", render(pages[0], Format::kPng));
  keep("sheet2.png", render(pages[1], Format::kPng));
}

TEST(Render, PngIs160By110MillimetresAt300Dpi) {
  const Output png = render(testing::demo_retention(), Format::kPng);
  ASSERT_EQ(png.error, std::nullopt);
  // The fields read below rest on the fixed start of a PNG: 8 bytes of signature, then the IHDR
  // chunk with its type at 12, width at 16 and height at 20.
  ASSERT_GT(png.bytes.size(), 24u);
  EXPECT_EQ(png.bytes.substr(1, 3), "PNG");
  EXPECT_EQ(png.bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(big_endian(png.bytes, 16), 1890u);
  EXPECT_EQ(big_endian(png.bytes, 20), 1299u);
  // 300 dots an inch are 11811 a metre, recorded right after the header.
  EXPECT_EQ(png.bytes.substr(37, 4), "pHYs");
  EXPECT_EQ(big_endian(png.bytes, 41), 11811u);
  EXPECT_EQ(big_endian(png.bytes, 45), 11811u);
  // Unit 1 means the metre; 0 would leave the two numbers as a mere aspect ratio.
  EXPECT_EQ(png.bytes[49], 1);
  EXPECT_EQ(big_endian(png.bytes, 50), 0x78A53F76u);  // its CRC (zlib.crc32)
}

TEST(Render, SvgHasNoGroupsMasksOrImagesAndIdsFromOne) {
  const Output svg = render(testing::demo_retention(), Format::kSvg);
  ASSERT_EQ(svg.error, std::nullopt);
  // 160 mm * 72 / 25.4 = 453.543307 points.
  EXPECT_THAT(svg.bytes, HasSubstr("width=\"453.543307pt\""));
  EXPECT_THAT(svg.bytes, HasSubstr("id=\"surface1\""));
  EXPECT_THAT(svg.bytes, HasSubstr("id=\"clip1\""));
  // Text is drawn as outlines, not as glyph symbols.
  EXPECT_THAT(svg.bytes, Not(HasSubstr("<use")));
  // These elements would mean that cairo had fallen back to pixels or compositing groups instead
  // of plain paths.
  for (const char* absent : {"<image", "<mask", "<filter", "<pattern"}) {
    EXPECT_THAT(svg.bytes, Not(HasSubstr(absent)));
  }
}

TEST(Render, PdfHasNoDateAndOnePagePerFigure) {
  const std::vector<Figure> pages =
      sheets(testing::demo_cells(45), 5, 4, "demo");
  ASSERT_EQ(pages.size(), 3u);
  const Output pdf = render_pdf(pages);
  ASSERT_EQ(pdf.error, std::nullopt);
  EXPECT_EQ(pdf.bytes.substr(0, 5), "%PDF-");
  // The character after /Page is part of the search so that the page tree's /Type /Pages is not
  // counted. 45 cells at 20 to a sheet make 3 pages.
  EXPECT_EQ(
      count(pdf.bytes, "/Type /Page\n") + count(pdf.bytes, "/Type /Page "), 3u);
  EXPECT_THAT(pdf.bytes, Not(HasSubstr("Date")));
  EXPECT_THAT(pdf.bytes, Not(HasSubstr("/ID")));
}

// cairo 1.16 aborted (an assertion on a scaled font's cache) when SVG and
// PDF figures drew text on many threads at once; text as outlines leaves
// cairo no font to share.
TEST(Render, VectorFilesCarryNoFontForCairoToShare) {
  const Figure figure = testing::demo_retention();
  const Output pdf = render(figure, Format::kPdf);
  ASSERT_EQ(pdf.error, std::nullopt);
  EXPECT_THAT(pdf.bytes, Not(HasSubstr("/Font")));
  const Output svg = render(figure, Format::kSvg);
  ASSERT_EQ(svg.error, std::nullopt);
  EXPECT_THAT(svg.bytes, Not(HasSubstr("<symbol")));
  EXPECT_THAT(svg.bytes, Not(HasSubstr("<text")));
}

// The same figure, drawn before and after another one, gives the same bytes:
// cairo's process-wide counters must not reach the file.
TEST(Render, SameFigureSameBytesWhateverWasDrawnBefore) {
  const Figure figure = testing::demo_retention();
  const Figure other = testing::demo_conductivity();
  for (const Format format : kFormats) {
    SCOPED_TRACE(std::string(extension(format)));
    const Output first = render(figure, format);
    ASSERT_EQ(first.error, std::nullopt);
    ASSERT_EQ(render(other, format).error, std::nullopt);
    // An SVG is drawn in between for every format, to move on the process-wide counters behind
    // cairo's ids.
    ASSERT_EQ(render(other, Format::kSvg).error, std::nullopt);
    const Output again = render(figure, format);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole files.
    EXPECT_TRUE(first.bytes == again.bytes);
  }
}

TEST(Render, SameBytesOnManyThreadsAtOnce) {
  const Figure figure = testing::demo_retention();
  std::vector<std::string> want;
  for (const Format format : kFormats)
    want.push_back(render(figure, format).bytes);
  // The outer vector has its final size before any thread starts, so each thread appends to its
  // own element without a lock. The number t is captured by value because the loop goes on
  // changing it; the rest is shared by reference and outlives the joins.
  constexpr int kThreads = 6;
  std::vector<std::vector<std::string>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread starts on another format, so all three run together.
      for (int i = 0; i < 3; ++i) {
        // Thread 4 begins at index 1, PNG, and goes on to PDF and SVG. The check below uses the
        // same (t + i) % 3 to find the expected bytes.
        const Format format = kFormats[(t + i) % 3];
        got[t].push_back(render(figure, format).bytes);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < 3; ++i) {
      // Reads as thread and step: 41 is thread 4, step 1.
      SCOPED_TRACE(t * 10 + i);
      EXPECT_TRUE(got[t][i] == want[(t + i) % 3]);
    }
  }
}

TEST(Render, NoNaNOrInfinityReachesTheFile) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Figure figure;
  Panel p;
  p.area = {0, 0, figure.width, figure.height};
  p.x = log_axis("x");
  p.y = linear_axis("y");
  p.top = TopAxis{"t", kNaN, kInf};
  p.y_reference = kNaN;
  Series s;
  // Only the pair (10, 2) is ordinary. The others have a NaN or infinity, a negative x on a log
  // axis, or finite values so extreme that their segment has to be cut before cairo sees it.
  s.x = {kNaN, 1, 10, kInf, 100, -1, 1e300, 1e-300};
  s.y = {1, kNaN, 2, 3, -kInf, 4, 1e300, -1e300};
  s.line = Dash::kDashed;
  s.edge_points = true;
  // A NaN size must suppress the markers, and an infinite width must be capped rather than passed
  // on.
  s.marker_size = kNaN;
  s.line_width = kInf;
  p.series = {s};
  figure.panels = {p};
  const Output svg = render(figure, Format::kSvg);
  ASSERT_EQ(svg.error, std::nullopt);
  // The search is meaningful because text is drawn as outlines, so no label can put these letters
  // in the file. The PDF below is checked for errors only, as its drawing streams are compressed.
  EXPECT_THAT(lower(svg.bytes), Not(HasSubstr("nan")));
  EXPECT_THAT(lower(svg.bytes), Not(HasSubstr("inf")));
  const Output pdf = render(figure, Format::kPdf);
  ASSERT_EQ(pdf.error, std::nullopt);

  // A panel too small for its axes still gives finite numbers.
  figure.panels[0].area = {10, 10, 5, 5};
  const Output tiny = render(figure, Format::kSvg);
  ASSERT_EQ(tiny.error, std::nullopt);
  EXPECT_THAT(lower(tiny.bytes), Not(HasSubstr("nan")));
}

TEST(Render, FiguresThatCannotBeDrawnAreRefused) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // The line number goes into the trace to show which row failed. spoil breaks one value of a
  // fresh good figure, so the error can come from nowhere else, and want is a piece of the
  // expected message.
  struct Case {
    int line;
    void (*spoil)(Figure&);
    const char* want;
  };
  const Case kCases[] = {
      {__LINE__, [](Figure& f) { f.width = 0; }, "figure size"},
      {__LINE__, [](Figure& f) { f.height = -5; }, "figure size"},
      {__LINE__, [](Figure& f) { f.width = 1e9; }, "figure size"},
      {__LINE__, [](Figure& f) { f.height = kNaN; }, "figure size"},
      {__LINE__, [](Figure& f) { f.panels[1].area.y = kNaN; },
       "figure panel 2 has a box"},
      {__LINE__, [](Figure& f) { f.panels[0].area.width = -1; },
       "figure panel 1 has a box"},
      {__LINE__, [](Figure& f) { f.style.tick.size = kNaN; }, "font size"},
      {__LINE__, [](Figure& f) { f.style.legend.script_scale = 0; },
       "font size"},
      {__LINE__, [](Figure& f) { f.style.gap = -1; }, "length"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Figure figure = testing::demo_retention();
    c.spoil(figure);
    for (const Format format : kFormats) {
      const Output output = render(figure, format);
      EXPECT_THAT(output.error.value_or(""), HasSubstr(c.want));
      EXPECT_TRUE(output.bytes.empty());
    }
    // render_pdf is also called directly, since it has its own check of the pages.
    EXPECT_THAT(
        render_pdf(std::span<const Figure>(&figure, 1)).error.value_or(""),
        HasSubstr(c.want));
  }
}

// Covers invalid UTF-8, control characters, markup left open, a label far wider than the figure
// and a legend line cut inside a two-byte character. Such text may look odd, but must not make the
// drawing fail.
TEST(Render, HostileTextStillDraws) {
  Figure figure = testing::demo_retention();
  figure.panels[0].title = "bad \xFF\xFE utf-8 \x01\x1B[2J ^{ _{ }";
  figure.panels[0].x.label = std::string(5000, 'x');
  figure.panels[0].legend.lines.push_back({"\xC3(", std::nullopt});
  for (const Format format : kFormats) {
    EXPECT_EQ(render(figure, format).error, std::nullopt);
  }
}

TEST(Render, CairoErrorsComeBackAsText) {
  EXPECT_THAT(render_pdf({}).error.value_or(""),
              HasSubstr("at least one page"));

  // A context already in error: draw says so and touches nothing.
  cairo_surface_t* broken =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, -1, -1);
  // A context created on a failed surface carries that surface's error from the start, so draw()
  // returns at its first check. Both objects may still be destroyed as usual.
  cairo_t* cr = cairo_create(broken);
  const std::optional<std::string> error = draw(cr, testing::demo_retention());
  EXPECT_THAT(error.value_or(""), HasSubstr("cairo: invalid value"));
  cairo_destroy(cr);
  cairo_surface_destroy(broken);
}

TEST(RenumberSvgIds, InOrderOfFirstAppearance) {
  struct Case {
    int line;
    std::string svg;
    std::string want;
  };
  // In turn: names that repeat keep their new name, a reference may come before its definition,
  // attributes other than ids stay as they are, and an id without a closing quote is copied
  // unchanged.
  const Case kCases[] = {
      {__LINE__,
       "<g id=\"surface37\"><use xlink:href=\"#glyph3-2\"/>"
       "<use xlink:href=\"#glyph3-7\"/><use xlink:href=\"#glyph3-2\"/></g>",
       "<g id=\"surface1\"><use xlink:href=\"#glyph1\"/>"
       "<use xlink:href=\"#glyph2\"/><use xlink:href=\"#glyph1\"/></g>"},
      {__LINE__,
       "<g clip-path=\"url(#clip9)\"><clipPath id=\"clip9\"/>"
       "<clipPath id=\"clip4\"/></g>",
       "<g clip-path=\"url(#clip1)\"><clipPath id=\"clip1\"/>"
       "<clipPath id=\"clip2\"/></g>"},
      {__LINE__, "<path d=\"M 0 0\"/>", "<path d=\"M 0 0\"/>"},
      {__LINE__, "cut off <g id=\"surface5", "cut off <g id=\"surface5"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(renumber_svg_ids(c.svg), c.want);
  }
}

}  // namespace
}  // namespace plot
