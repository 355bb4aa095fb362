// Drawing a figure with cairo: one drawing routine, and SVG, PNG and PDF
// from it. Every function is safe to call from many threads at once (no
// state outside its arguments; text is drawn as outlines, see font.h),
// never exits or aborts on a cairo failure, and gives the same bytes for the
// same figure whatever was drawn before.
#ifndef KOLA_PLOT_RENDER_H_
#define KOLA_PLOT_RENDER_H_

#include <cairo.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "plot/figure.h"
#include "plot/font.h"

namespace plot {

enum class Format { kSvg, kPng, kPdf };

// "svg", "png", "pdf": the file name extension of the format.
std::string_view extension(Format format);

// The resolution of PNG figures: 160 x 110 mm gives 1890 x 1299 pixels.
inline constexpr double kPngDpi = 300.0;

struct Output {
  std::string bytes;                 // the whole file; empty on failure
  std::optional<std::string> error;  // what failed, e.g. "cairo: out of memory"
};

// Draws `figure` on `cr`, whose user space is the figure's points from its
// top left (scale first for a pixel surface). Leaves the context's state as
// it found it. Returns cairo's status text when the context is, or ends up,
// in an error, and a message without drawing anything when the figure font
// cannot be loaded (see FigureFont) or the figure's size, panel boxes or
// style numbers are not finite, positive (boxes may be empty) and within
// 200 inches.
std::optional<std::string> draw(cairo_t* cr, const Figure& figure);

// The figure as a file of the format: SVG 1.1 in points with ids numbered
// from 1 in each file, PNG at kPngDpi (opaque, white ground, the resolution
// recorded in the file), PDF without a time stamp; text in all three is
// glyph outlines, so no file needs a font. Fails (error set, bytes empty)
// where draw() fails, or when cairo or libpng reports an error.
Output render(const Figure& figure, Format format);

// One PDF, a page per figure, each its figure's size. No figures: an error.
Output render_pdf(std::span<const Figure> pages);

// `svg` with every id (id="...") and reference to one (href="#...",
// url(#...)) renamed in order of first appearance: the letters of the old
// name and a count of names with those letters, from 1. cairo numbers some
// ids from a counter of the whole process; this makes a file depend on its
// figure alone.
std::string renumber_svg_ids(std::string_view svg);

}  // namespace plot

#endif  // KOLA_PLOT_RENDER_H_
