/*
 * Turns marked-up text into runs, measures them and breaks text into lines. parse_markup first
 * replaces invalid UTF-8 and control characters, then walks the bytes with one pending run that is
 * flushed at each change of shift. The string form of text_width goes through it, and wrap_words
 * measures candidate lines with that form. wrap_words splits the raw markup itself, so its
 * handling of backslashes, opening marks and closing braces has to match the parser's.
 */
#include "plot/text.h"

#include <algorithm>
#include <cstdint>

namespace plot {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the valid UTF-8 sequence at the start of `s`, 0 if none
// (overlong forms, surrogates and values past U+10FFFF are not valid).
std::size_t sequence_length(std::string_view s) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
  };
  const std::uint8_t b0 = byte(0);
  if (b0 < 0x80) return 1;
  std::size_t n = 0;
  std::uint32_t cp = 0;
  // C0 and C1 could only start overlong forms of ASCII, and F5 upwards only values past U+10FFFF,
  // so the lead byte alone rules them out.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // ED A0 80 has well-formed bytes but decodes to 0xD800, a surrogate, so only the value shows
  // that it is invalid.
  if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
  if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
  return n;
}

bool is_control(std::string_view sequence) {
  const auto b0 = static_cast<std::uint8_t>(sequence[0]);
  if (sequence.size() == 1) return b0 < 0x20 || b0 == 0x7F;
  // C1 controls, U+0080..U+009F: C2 80..C2 9F.
  return sequence.size() == 2 && b0 == 0xC2 &&
         static_cast<std::uint8_t>(sequence[1]) <= 0x9F;
}

// Valid UTF-8 without control characters.
std::string sanitize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t n = sequence_length(text);
    if (n == 0) {
      out += kReplacement;
      // Dropping one byte, not the length the lead byte promised, keeps a valid character that
      // follows a broken one.
      text.remove_prefix(1);
      continue;
    }
    const std::string_view sequence = text.substr(0, n);
    if (is_control(sequence)) {
      out += ' ';
    } else {
      out += sequence;
    }
    text.remove_prefix(n);
  }
  return out;
}

// Whether an unescaped } follows position `from`.
bool closes(std::string_view s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '}') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<TextRun> parse_markup(std::string_view markup) {
  const std::string text = sanitize(markup);
  std::vector<TextRun> runs;
  TextRun current;
  // Empty runs are dropped here, so `^{}` yields nothing and `^{a}_{b}` has no empty run between
  // its two.
  const auto flush = [&](Shift next) {
    if (!current.text.empty()) runs.push_back(current);
    current.text.clear();
    current.shift = next;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      ++i;
      // The whole character is taken, not one byte; `text` is sanitized, so n is at least 1. The
      // loop's own ++i steps past the last byte.
      const std::size_t n = sequence_length(std::string_view(text).substr(i));
      current.text.append(text, i, n);
      i += n - 1;
    } else if ((c == '^' || c == '_') && current.shift == Shift::kNone &&
               i + 1 < text.size() && text[i + 1] == '{' &&
               closes(text, i + 2)) {
      flush(c == '^' ? Shift::kRaised : Shift::kLowered);
      ++i;
    } else if (c == '}' && current.shift != Shift::kNone) {
      flush(Shift::kNone);
    } else {
      current.text += c;
    }
  }
  flush(Shift::kNone);
  return runs;
}

std::string escape_markup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Braces need no backslash outside a mark: `{` counts only after an unescaped ^ or _, and `}`
  // only inside a mark.
  for (const char c : text) {
    if (c == '\\' || c == '^' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

double FontSize::script() const {
  // With minimum 8 and scale 0.75, base 9.5 gives 7.125, raised to 8; base 6 gives 4.5, raised to
  // 8, then capped at 6.
  return std::min(size, std::max(size * script_scale, min_size));
}

double text_width(const std::vector<TextRun>& runs, const FontSize& font,
                  const TextMeasure& measure) {
  double width = 0;
  for (const TextRun& run : runs) {
    width += measure.width(
        run.text, run.shift == Shift::kNone ? font.size : font.script());
  }
  return width;
}

double text_width(std::string_view markup, const FontSize& font,
                  const TextMeasure& measure) {
  return text_width(parse_markup(markup), font, measure);
}

std::vector<std::string> wrap_words(std::string_view markup, double width,
                                    const FontSize& font,
                                    const TextMeasure& measure) {
  // Words end at blanks outside marks, so a mark stays whole.
  std::vector<std::string> words;
  std::string word;
  bool in_mark = false;
  for (std::size_t i = 0; i < markup.size(); ++i) {
    const char c = markup[i];
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (blank && !in_mark) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    word += c;
    if (c == '\\' && i + 1 < markup.size()) {
      // An escaped blank or brace stays in the word. One byte is enough, since the remaining bytes
      // of a longer character are never blanks or marks.
      word += markup[++i];
    } else if ((c == '^' || c == '_') && i + 1 < markup.size() &&
               markup[i + 1] == '{' && closes(markup, i + 2)) {
      in_mark = true;
    } else if (c == '}') {
      in_mark = false;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));

  std::vector<std::string> lines;
  std::string line;
  for (const std::string& w : words) {
    const std::string longer = line.empty() ? w : line + " " + w;
    // An empty line takes its first word unmeasured, so a word wider than `width` is kept and no
    // empty line precedes it.
    if (line.empty() || text_width(longer, font, measure) <= width) {
      line = longer;
    } else {
      lines.push_back(std::move(line));
      line = w;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace plot
