#include "textio/console_text.h"

#include <cassert>

namespace textio {

namespace {

constexpr unsigned char kDel = 0x7f;
constexpr unsigned char kC1Lead = 0xc2;  // UTF-8 of U+0080 to U+00BF

bool is_c0(unsigned char c) { return c < 0x20 || c == kDel; }

// The second byte of a C1 control after its 0xC2.
bool is_c1_tail(unsigned char c) { return c >= 0x80 && c <= 0x9f; }

unsigned char byte_at(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]);
}

bool is_continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

}  // namespace

bool has_control_characters(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = byte_at(text, i);
    if (is_c0(c)) return true;
    if (c == kC1Lead && i + 1 < text.size() && is_c1_tail(byte_at(text, i + 1)))
      return true;
  }
  return false;
}

std::string shown_on_console(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = byte_at(text, i);
    if (c == '\t') {
      shown += ' ';
    } else if (is_c0(c)) {
      shown += '?';
    } else if (c == kC1Lead && i + 1 < text.size() &&
               is_c1_tail(byte_at(text, i + 1))) {
      shown += '?';
      ++i;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

std::string cut_to_width(std::string_view text, std::size_t width) {
  assert(width >= 3);
  if (text.size() <= width) return std::string(text);
  std::size_t keep = width - 3;
  // Back to the start of a character, so no letter loses half its bytes.
  while (keep > 0 && is_continuation(byte_at(text, keep))) --keep;
  std::string cut(text.substr(0, keep));
  cut += "...";
  return cut;
}

}  // namespace textio
