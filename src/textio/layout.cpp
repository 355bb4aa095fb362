#include "textio/layout.h"

#include <cassert>
#include <cstddef>
#include <string>
#include <utility>

#include "textio/editing.h"

namespace textio {

std::string Layout::literal(const Node& node) const {
  std::string out;
  const std::string_view raw = source().substr(node.pos, node.len);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    out.push_back(raw[i]);
    if (raw[i] == '\'') ++i;  // '' stands for one apostrophe
  }
  return out;
}

namespace {

// One item through its data descriptor. An integer under F or E is a real;
// any other mismatch fills the field with asterisks.
std::string edit(const Node& node, const Item& item) {
  const auto* integer = std::get_if<std::int32_t>(&item);
  const auto* real = std::get_if<double>(&item);
  switch (node.kind) {
    case Node::Kind::kInteger:
      if (integer != nullptr) return edit_integer(*integer, node.width);
      assert(!"a real or a text written through I");
      break;
    case Node::Kind::kReal:
    case Node::Kind::kExponent: {
      if (real == nullptr && integer == nullptr) {
        assert(!"a text written through F or E");
        break;
      }
      const double value = real != nullptr ? *real : *integer;
      return node.kind == Node::Kind::kReal
                 ? edit_fixed(value, node.width, node.digits)
                 : edit_exponent(value, node.width, node.digits);
    }
    default:
      if (const auto* text = std::get_if<std::string_view>(&item)) {
        return edit_text(*text, node.width);
      }
      assert(!"a number written through A");
      break;
  }
  return std::string(static_cast<std::size_t>(node.width), '*');
}

// Builds records: a current record, a position that moves without writing,
// and the record's length as the highest column written.
class Writer {
 public:
  Writer(const Layout& layout, std::span<const Item> items)
      : layout_(layout), items_(items) {}

  bool more() const { return next_ < items_.size(); }

  void literal(const Node& node) { put(layout_.literal(node)); }
  void move_by(int n) { pos_ += static_cast<std::size_t>(n); }
  void move_to(int column) { pos_ = static_cast<std::size_t>(column - 1); }
  void backslash() { open_ = true; }

  bool next_record() {
    out_.records.push_back(std::move(record_));
    record_.clear();
    pos_ = 0;
    open_ = false;
    return true;
  }

  bool data(const Node& node) {
    put(edit(node, items_[next_++]));
    return true;
  }

  Rendered finish() {
    const bool open = open_;
    next_record();
    out_.open = open;
    return std::move(out_);
  }

 private:
  void put(const std::string& text) {
    if (record_.size() < pos_ + text.size()) {
      record_.resize(pos_ + text.size(), ' ');
    }
    record_.replace(pos_, text.size(), text);
    pos_ += text.size();
  }

  const Layout& layout_;
  std::span<const Item> items_;
  std::size_t next_ = 0;
  Rendered out_;
  std::string record_;
  std::size_t pos_ = 0;
  bool open_ = false;
};

}  // namespace

Rendered render(const Layout& layout, std::span<const Item> items) {
  Writer writer(layout, items);
  detail::interpret(layout, writer);
  return writer.finish();
}

Rendered free_text(std::string_view text) {
  Rendered out;
  out.records.push_back(" " + std::string(text));
  return out;
}

}  // namespace textio
