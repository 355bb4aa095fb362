// Text of a figure: UTF-8 with two marks, ^{...} raised and _{...} lowered
// (10^{−3}, θ_{r}, R^{2}); a backslash takes the next character as it is.
// Every other character, units such as "cm³/cm³" included, is plain text.
#ifndef KOLA_PLOT_TEXT_H_
#define KOLA_PLOT_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace plot {

enum class Shift { kNone, kRaised, kLowered };

struct TextRun {
  std::string text;  // valid UTF-8, no control characters
  Shift shift = Shift::kNone;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// The runs of `markup`, in order, none empty. Bytes that are not valid UTF-8
// become U+FFFD and control characters (tabs, line ends) a blank, so any
// input draws. A ^{ or _{ without its closing brace, and a brace inside a
// mark, are plain text; marks do not nest.
std::vector<TextRun> parse_markup(std::string_view markup);

// `text` as markup that shows it as it is (a backslash before \, ^ and _).
std::string escape_markup(std::string_view text);

// Widths of plain UTF-8 text (no marks) at a font size in points. The
// renderer measures with cairo; tests give a fixed-advance stand-in.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual double width(std::string_view text, double size) const = 0;
};

// Sizes of one text style: the size of raised and lowered runs is
// script_scale of the base, but never below min_size (nor above the base).
struct FontSize {
  double size = 10.0;
  double min_size = 8.0;
  double script_scale = 0.75;
  double script() const;
  double rise() const { return 0.4 * size; }   // of raised runs
  double drop() const { return 0.18 * size; }  // of lowered runs
};

// The advance of the runs drawn at `font`.
double text_width(const std::vector<TextRun>& runs, const FontSize& font,
                  const TextMeasure& measure);
double text_width(std::string_view markup, const FontSize& font,
                  const TextMeasure& measure);

// Words of `markup` broken into lines no wider than `width` at `font`; a
// word wider than that stands alone on its line. Blanks between words become
// one; an empty text gives no line.
std::vector<std::string> wrap_words(std::string_view markup, double width,
                                    const FontSize& font,
                                    const TextMeasure& measure);

}  // namespace plot

#endif  // KOLA_PLOT_TEXT_H_
