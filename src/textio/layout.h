// Record layouts: a layout string such as "(4X,I3,F11.5,7F8.4)" parsed once,
// and the pure rendering of items through it.
#ifndef KOLA_TEXTIO_LAYOUT_H_
#define KOLA_TEXTIO_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace textio {

// One element of a parsed layout.
struct Node {
  enum class Kind : std::uint8_t {
    kLiteral,     // text = [pos, pos+len) of the source; '' inside stands for '
    kSkip,        // nX: n = width
    kTab,         // Tn: n = width
    kSlash,       // /
    kBackslash,   // \ : the record stays open
    kInteger,     // Iw
    kReal,        // Fw.d
    kExponent,    // Ew.d
    kText,        // Aw, or A when width == 0
    kGroupBegin,  // r( : repeat = r, partner = index of the matching kGroupEnd
    kGroupEnd,    // )  : partner = index of the matching kGroupBegin
  };
  Kind kind = Kind::kLiteral;
  int width = 0;
  int digits = 0;
  int repeat = 1;  // for data descriptors too (7I5 is one node with repeat 7)
  std::uint16_t pos = 0;
  std::uint16_t len = 0;
  std::int16_t partner = -1;
};

// A parsed layout. It keeps its own copy of the string, so a layout built at
// run time from a temporary string is safe to use. Constructed in a constant
// expression, a malformed string fails the build: the parser's error path
// throws, which is not a constant expression. At run time it throws
// std::invalid_argument.
class Layout {
 public:
  static constexpr int kMaxNodes = 200;
  static constexpr std::size_t kMaxSource = 1024;
  static constexpr int kMaxDepth = 8;  // nesting of parenthesised groups
  static constexpr int kMaxWidth = 9999;

  constexpr explicit Layout(std::string_view source);
  constexpr std::string_view source() const { return {text_, size_}; }
  constexpr std::span<const Node> nodes() const {
    return {nodes_, static_cast<std::size_t>(count_)};
  }
  // Index of the node where reversion resumes (the last top-level group's
  // begin, or 0 when there is none).
  constexpr int reversion_point() const { return reversion_; }
  // The characters of a literal node, '' already reduced to ', and their
  // number.
  std::string literal(const Node& node) const;
  std::size_t literal_size(const Node& node) const;

 private:
  constexpr int parse_list(std::size_t& p, int depth);
  constexpr void parse_item(std::size_t& p, int depth);
  constexpr int add(const Node& node);

  char text_[kMaxSource] = {};
  std::size_t size_ = 0;
  Node nodes_[kMaxNodes] = {};
  int count_ = 0;
  int reversion_ = 0;
};

// A value handed to a layout for writing.
using Item = std::variant<std::int32_t, double, std::string_view>;

// The records a write produces. Each record holds every column, column 1
// included (the carriage-control column on the console and printer).
struct Rendered {
  std::vector<std::string> records;
  bool open = false;  // the layout ended with \ : the last record stays open
  friend bool operator==(const Rendered&, const Rendered&) = default;
};

// Writes items through the layout. Pure. Items beyond what the layout can take
// in one pass revert to the reversion point. An integer under F or E is
// written as a real; a real or text under I, or a number under A, is a
// programmer error (asserted; asterisks fill the field otherwise).
Rendered render(const Layout& layout, std::span<const Item> items);

// Convenience: ints, doubles, texts (string, string_view, const char*), and
// spans or arrays of those, flattened in order.
template <class... Args>
Rendered render(const Layout& layout, const Args&... args);

// As render, into `out`, which it overwrites. The records' storage is
// reused: a writer that keeps one Rendered for its records allocates nothing
// per record once they have grown to their length. Items that are all
// single values are not copied to the heap either.
void render_into(Rendered& out, const Layout& layout,
                 std::span<const Item> items);
template <class... Args>
void render_into(Rendered& out, const Layout& layout, const Args&... args);

// The free-form write of one text item: one record, a blank and the text.
Rendered free_text(std::string_view text);

}  // namespace textio

#include "textio/layout_inl.h"

#endif  // KOLA_TEXTIO_LAYOUT_H_
