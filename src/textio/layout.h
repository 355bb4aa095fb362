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

// A parsed layout. Constructed in a constant expression, a malformed string
// fails the build: the parser's error path is not constexpr.
class Layout {
 public:
  static constexpr int kMaxNodes = 160;

  constexpr explicit Layout(std::string_view source);  // source must outlive
  constexpr std::string_view source() const { return source_; }
  constexpr std::span<const Node> nodes() const { return {nodes_, size_t(count_)}; }
  // Index of the node where reversion resumes (the last top-level group's
  // begin, or 0 when there is none).
  constexpr int reversion_point() const { return reversion_; }

 private:
  std::string_view source_;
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
// in one pass revert to the reversion point.
Rendered render(const Layout& layout, std::span<const Item> items);

// Convenience: ints, doubles, texts (string, string_view, const char*), and
// spans or arrays of those, flattened in order.
template <class... Args>
Rendered render(const Layout& layout, const Args&... args);

}  // namespace textio

#include "textio/layout_inl.h"

#endif  // KOLA_TEXTIO_LAYOUT_H_
