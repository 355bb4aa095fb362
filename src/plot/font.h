// The one face of every figure (DejaVu Sans), read with FreeType from the
// file fontconfig names, and drawn as glyph outlines. cairo's own text
// machinery is not used: cairo 1.16 keeps scaled fonts and glyph pages in
// caches of the whole process, and drawing text on many threads at once
// fails assertions inside it. Outlines share nothing between threads and do
// not depend on the machine's font settings (hinting, antialiasing).
#ifndef KOLA_PLOT_FONT_H_
#define KOLA_PLOT_FONT_H_

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "plot/text.h"

namespace plot {

// The family of the figure face.
inline constexpr const char* kFontFamily = "DejaVu Sans";

// nullopt when fontconfig finds the figure face; otherwise a message that
// names the face found instead and the package that brings the right one.
std::optional<std::string> check_font();

// The figure face, loaded by this object for itself: use one object on one
// thread at a time (it caches glyphs). When the face cannot be loaded,
// error() says why, every width is 0 and nothing is drawn.
class FigureFont final : public TextMeasure {
 public:
  FigureFont();
  ~FigureFont() override;
  FigureFont(const FigureFont&) = delete;
  FigureFont& operator=(const FigureFont&) = delete;

  const std::optional<std::string>& error() const { return error_; }

  // The advance of `text` (UTF-8; invalid bytes count as U+FFFD) at `size`
  // points: the glyphs' unhinted advances with the face's kerning.
  double width(std::string_view text, double size) const override;

  // Adds the outlines of `text` at `size`, its baseline starting at (x, y)
  // in user space, to the current path of `cr` (fill it to draw the text).
  // A character the face lacks shows as its missing-glyph box.
  void add_outlines(cairo_t* cr, std::string_view text, double size, double x,
                    double y) const;

 private:
  struct Face;
  std::optional<std::string> error_;
  std::unique_ptr<Face> face_;
};

}  // namespace plot

#endif  // KOLA_PLOT_FONT_H_
