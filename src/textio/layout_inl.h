// The layout parser (constexpr), the interpreter shared by writing and
// reading, and the flattening of render's arguments. Included by layout.h.
#ifndef KOLA_TEXTIO_LAYOUT_INL_H_
#define KOLA_TEXTIO_LAYOUT_INL_H_

#include <cassert>
#include <concepts>
#include <limits>
#include <ranges>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace textio {

namespace detail {

// A plain comparison, usable in a constant expression; a char below '0', negative ones included,
// is simply not a digit.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace detail

// Every error here throws: in a constant expression that stops the build, at
// run time the caller gets std::invalid_argument.
constexpr Layout::Layout(std::string_view source) {
  // Checked before the copy because text_ has exactly kMaxSource places: 1024 characters pass,
  // 1025 throw. The limit also keeps a literal's pos and len within their 16 bits.
  if (source.size() > kMaxSource) {
    throw std::invalid_argument("layout string too long");
  }
  for (std::size_t i = 0; i < source.size(); ++i) text_[i] = source[i];
  size_ = source.size();
  std::size_t p = 0;
  while (p < size_ && text_[p] == ' ') ++p;
  if (p >= size_ || text_[p] != '(') {
    throw std::invalid_argument("layout must begin with '('");
  }
  ++p;
  // The outermost parentheses leave no nodes: "(I5)" is one node, and the end of the node array
  // stands for the closing ')'.
  parse_list(p, 0);
  while (p < size_ && text_[p] == ' ') ++p;
  // parse_list stops just past the ')' it matched. For "(I5))" that is p == 4 with size_ == 5, so
  // the second ')' is refused here.
  if (p != size_) {
    throw std::invalid_argument("text after the layout's closing ')'");
  }
}

// Appends a copy and returns its index. A later change to the caller's node does not reach the
// stored one.
constexpr int Layout::add(const Node& node) {
  if (count_ >= kMaxNodes) throw std::invalid_argument("layout too long");
  nodes_[count_] = node;
  return count_++;
}

// Parses descriptors up to and including the ')' that closes the list.
constexpr int Layout::parse_list(std::size_t& p, int depth) {
  auto skip_blanks = [&] {
    while (p < size_ && text_[p] == ' ') ++p;
  };
  skip_blanks();
  // An empty list is accepted only at its start, so "()" gives no nodes while "(I5,)" throws
  // below.
  if (p < size_ && text_[p] == ')') {
    ++p;
    return 0;
  }
  int items = 0;
  for (;;) {
    // Read before parse_item moves p. In "('A'/'B')" the '/' after 'A' passes as the next
    // character, and was_slash then lets 'B' follow the slash without a comma.
    const bool was_slash = p < size_ && text_[p] == '/';
    parse_item(p, depth);
    ++items;
    skip_blanks();
    if (p >= size_) throw std::invalid_argument("layout lacks its ')'");
    const char c = text_[p];
    if (c == ')') {
      ++p;
      return items;
    }
    if (c == ',') {
      ++p;
      skip_blanks();
      if (p < size_ && text_[p] == ')') {
        throw std::invalid_argument("descriptor missing after ','");
      }
      continue;
    }
    if (c == '/' || was_slash) continue;  // a slash needs no comma
    throw std::invalid_argument("',' expected between descriptors");
  }
}

// Reads one descriptor at p and leaves p just past it, calling parse_list again for a group.
// Blanks are skipped between descriptors, not within one, so "I 5" throws.
constexpr void Layout::parse_item(std::size_t& p, int depth) {
  // An unsigned count or width; at least one digit.
  auto number = [&]() -> int {
    if (p >= size_ || !detail::is_digit(text_[p])) {
      throw std::invalid_argument("number expected in layout");
    }
    int n = 0;
    while (p < size_ && detail::is_digit(text_[p])) {
      n = n * 10 + (text_[p] - '0');
      // Tested after each digit, so n is at most 9999 before the next one and 99999 after it; a
      // digit string of whatever length cannot overflow int.
      if (n > kMaxWidth) throw std::invalid_argument("number too large");
      ++p;
    }
    return n;
  };
  auto positive = [&]() -> int {
    const int n = number();
    if (n < 1) throw std::invalid_argument("width must be positive");
    return n;
  };

  if (p >= size_) throw std::invalid_argument("descriptor expected");
  Node node;
  const char c = text_[p];
  if (c == '\'') {
    // The node covers the raw text between the outer apostrophes. A doubled one is stepped over as
    // a pair and stays doubled in the source: 'It''s' gives len 5, though it is written as four
    // characters.
    const std::size_t start = ++p;
    for (;;) {
      if (p >= size_) throw std::invalid_argument("unterminated literal");
      if (text_[p] == '\'') {
        if (p + 1 < size_ && text_[p + 1] == '\'') {
          p += 2;
          continue;
        }
        break;
      }
      ++p;
    }
    node.kind = Node::Kind::kLiteral;
    node.pos = static_cast<std::uint16_t>(start);
    node.len = static_cast<std::uint16_t>(p - start);
    ++p;
    add(node);
    return;
  }
  if (c == '/' || c == '\\') {
    node.kind = c == '/' ? Node::Kind::kSlash : Node::Kind::kBackslash;
    ++p;
    add(node);
    return;
  }
  // Literals, slashes, backslashes and tabs are taken before a count is read, so none of them can
  // carry one: "2'a'" ends as an unknown descriptor. Repeating a literal needs a group, as in
  // 2('a').
  if (detail::upper(c) == 'T') {
    ++p;
    node.kind = Node::Kind::kTab;
    node.width = positive();
    add(node);
    return;
  }

  int repeat = 1;
  bool counted = false;
  if (detail::is_digit(c)) {
    repeat = positive();
    counted = true;
  }
  if (p >= size_) throw std::invalid_argument("descriptor expected");
  const char d = detail::upper(text_[p]);
  if (d == '(') {
    ++p;
    // The outermost list has depth 0, so seven groups can nest and the eighth throws. This bound
    // keeps interpret's fixed arrays of kMaxDepth entries from overrunning.
    if (depth + 1 >= kMaxDepth) throw std::invalid_argument("groups too deep");
    node.kind = Node::Kind::kGroupBegin;
    node.repeat = repeat;
    const int begin = add(node);
    // Each top-level group overwrites the last, so the final one wins; nested groups leave it
    // alone.
    if (depth == 0) reversion_ = begin;
    parse_list(p, depth + 1);
    Node end;
    end.kind = Node::Kind::kGroupEnd;
    end.partner = static_cast<std::int16_t>(begin);
    const int end_index = add(end);
    // The end's index is known only after the inner list is parsed, so the stored begin node is
    // patched, not the local copy.
    nodes_[begin].partner = static_cast<std::int16_t>(end_index);
    return;
  }
  ++p;
  node.repeat = repeat;
  switch (d) {
    case 'X':
      if (!counted) throw std::invalid_argument("X needs a count");
      node.kind = Node::Kind::kSkip;
      // The number before X is a distance, not a repeat: 10X becomes one move by 10.
      node.width = repeat;
      node.repeat = 1;
      break;
    case 'I':
      node.kind = Node::Kind::kInteger;
      node.width = positive();
      break;
    case 'F':
    case 'E':
      node.kind = d == 'F' ? Node::Kind::kReal : Node::Kind::kExponent;
      node.width = positive();
      if (p >= size_ || text_[p] != '.') {
        throw std::invalid_argument("'.' expected in F or E descriptor");
      }
      ++p;
      // Zero decimals are allowed, as in F5.0, but a digit must be there: "F10." throws.
      node.digits = number();
      break;
    case 'A':
      node.kind = Node::Kind::kText;
      // Without digits width stays 0, which means the whole text; an explicit A0 throws, so the
      // two cannot be confused.
      if (p < size_ && detail::is_digit(text_[p])) node.width = positive();
      break;
    default:
      throw std::invalid_argument("unknown descriptor in layout");
  }
  add(node);
}

namespace detail {

// Walks the layout for one statement. Ops supplies:
//   bool more()                 an item is left
//   bool data(const Node&)      edit one item; false stops the statement
//   bool next_record()          '/' or reversion; false stops the statement
//   void literal(const Node&), void move_by(int), void move_to(int),
//   void backslash()
template <class Ops>
void interpret(const Layout& layout, Ops& ops) {
  const std::span<const Node> nodes = layout.nodes();
  const int count = static_cast<int>(nodes.size());
  // A stack of the open groups: the index of each begin node and the passes it has left, the
  // current one included.
  int begin[Layout::kMaxDepth] = {};
  int left[Layout::kMaxDepth] = {};
  int depth = 0;
  bool took_item = false;  // since the last reversion: guards an endless loop
  int i = 0;
  for (;;) {
    if (i == count) {
      // Items that run out exactly at the end start no further record. A pass that took no item
      // also ends here, since another would write the same again.
      if (!ops.more() || !took_item) return;
      if (!ops.next_record()) return;
      i = layout.reversion_point();
      depth = 0;
      took_item = false;
      continue;
    }
    const Node& n = nodes[static_cast<std::size_t>(i)];
    switch (n.kind) {
      case Node::Kind::kGroupBegin:
        begin[depth] = i;
        left[depth] = n.repeat;
        ++depth;
        break;
      case Node::Kind::kGroupEnd:
        // For 2(1X,F4.1), left goes from 2 to 1 and the walk returns to the begin node; the ++i
        // below then steps inside. Visiting the begin node again would reset the count.
        if (--left[depth - 1] > 0) {
          i = begin[depth - 1];
        } else {
          --depth;
        }
        break;
      case Node::Kind::kLiteral:
        ops.literal(n);
        break;
      case Node::Kind::kSkip:
        ops.move_by(n.width);
        break;
      case Node::Kind::kTab:
        ops.move_to(n.width);
        break;
      case Node::Kind::kSlash:
        if (!ops.next_record()) return;
        break;
      case Node::Kind::kBackslash:
        ops.backslash();
        break;
      default:
        for (int k = 0; k < n.repeat; ++k) {
          // Asked before each repetition, so the statement can stop in the middle of 7F8.4. Text
          // before that point is already written, and nothing after it is.
          if (!ops.more()) return;
          if (!ops.data(n)) return;
          took_item = true;
        }
        break;
    }
    ++i;
  }
}

// Depends on T so that a static_assert on it fails only when its branch is instantiated.
template <class T>
inline constexpr bool kAlwaysFalse = false;

// One value that is one item, as append_items takes it.
template <class T>
inline constexpr bool kSingleItem =
    std::is_same_v<T, Item> || std::is_same_v<T, char> ||
    std::is_convertible_v<const T&, std::string_view> ||
    (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);

template <class T>
Item single_item(const T& value) {
  if constexpr (std::is_same_v<T, Item>) {
    return value;
  } else if constexpr (std::is_same_v<T, char>) {
    // Tested before the integral branch, or 'A' would become a number. The view points at the
    // caller's char, so the item must not outlive the argument.
    return std::string_view(&value, 1);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string_view(value);
  } else if constexpr (std::is_integral_v<T>) {
    assert(std::in_range<std::int32_t>(value));
    return static_cast<std::int32_t>(value);
  } else {
    return static_cast<double>(value);
  }
}

// Text is tested before ranges, so a std::string is one item and not a run of chars. Ranges
// recurse, which flattens nested ones in order.
template <class T>
void append_items(std::vector<Item>& out, const T& value) {
  if constexpr (std::is_same_v<T, Item>) {
    out.push_back(value);
  } else if constexpr (std::is_same_v<T, char>) {
    out.emplace_back(std::string_view(&value, 1));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    out.emplace_back(std::string_view(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    static_assert(kAlwaysFalse<T>, "write a bool as an int");
  } else if constexpr (std::is_integral_v<T>) {
    assert(std::in_range<std::int32_t>(value));
    out.emplace_back(static_cast<std::int32_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    out.emplace_back(static_cast<double>(value));
  } else if constexpr (std::ranges::input_range<const T>) {
    for (const auto& element : value) append_items(out, element);
  } else {
    static_assert(kAlwaysFalse<T>, "no way to write this item");
  }
}

}  // namespace detail

template <class... Args>
void render_into(Rendered& out, const Layout& layout, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    // The argument is exactly a span of const Item, so overload resolution picks the non-template
    // function and not this template again.
    render_into(out, layout, std::span<const Item>());
  } else if constexpr ((detail::kSingleItem<Args> && ...)) {
    // With one item per argument the count is known at compile time and an array on the stack
    // suffices. Ranges need the vector below.
    const Item items[] = {detail::single_item(args)...};
    render_into(out, layout, std::span<const Item>(items));
  } else {
    std::vector<Item> items;
    (detail::append_items(items, args), ...);
    render_into(out, layout, std::span<const Item>(items));
  }
}

template <class... Args>
Rendered render(const Layout& layout, const Args&... args) {
  Rendered out;
  render_into(out, layout, args...);
  return out;
}

}  // namespace textio

#endif  // KOLA_TEXTIO_LAYOUT_INL_H_
