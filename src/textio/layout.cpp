#include "textio/layout.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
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

std::size_t Layout::literal_size(const Node& node) const {
  const std::string_view raw = source().substr(node.pos, node.len);
  std::size_t size = raw.size();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\'') {
      --size;
      ++i;
    }
  }
  return size;
}

namespace {

// Builds records in place in a Rendered: a current record, a position that
// moves without writing, and the record's length as the highest column
// written. Every field is edited straight into its columns.
class Writer {
 public:
  Writer(const Layout& layout, std::span<const Item> items, Rendered& out)
      : layout_(layout), items_(items), out_(out) {
    start_record();
  }

  bool more() const { return next_ < items_.size(); }

  void literal(const Node& node) {
    const std::string_view raw = layout_.source().substr(node.pos, node.len);
    char* out = columns(layout_.literal_size(node));
    for (std::size_t i = 0; i < raw.size(); ++i) {
      *out++ = raw[i];
      if (raw[i] == '\'') ++i;  // '' stands for one apostrophe
    }
  }
  void move_by(int n) { pos_ += static_cast<std::size_t>(n); }
  void move_to(int column) { pos_ = static_cast<std::size_t>(column - 1); }
  void backslash() { open_ = true; }

  bool next_record() {
    end_record();
    ++used_;
    start_record();
    pos_ = 0;
    open_ = false;
    return true;
  }

  bool data(const Node& node) {
    edit(node, items_[next_++]);
    return true;
  }

  void finish() {
    end_record();
    out_.records.resize(used_ + 1);
    out_.open = open_;
  }

 private:
  // Takes the next record of `out_`, keeping its storage.
  void start_record() {
    if (used_ == out_.records.size()) {
      out_.records.emplace_back();
    } else {
      out_.records[used_].clear();
    }
    record_ = &out_.records[used_];
    length_ = 0;
  }

  // The record is as long as its highest column written; the blanks beyond
  // it were only room.
  void end_record() { record_->resize(length_); }

  // The `size` columns from the position, blank until written; the position
  // moves past them. The record grows blank-filled to its whole capacity at
  // once, so that a row's fields rarely grow it one by one.
  char* columns(std::size_t size) {
    const std::size_t end = pos_ + size;
    if (record_->size() < end) [[unlikely]] {
      grow(end);
    }
    if (length_ < end) length_ = end;
    char* out = record_->data() + pos_;
    pos_ = end;
    return out;
  }

  [[gnu::noinline]] void grow(std::size_t end) {
    record_->resize(std::max(end, record_->capacity()), ' ');
  }

  // One item through its data descriptor. An integer under F or E is a
  // real; any other mismatch fills the field with asterisks.
  void edit(const Node& node, const Item& item) {
    const auto* integer = std::get_if<std::int32_t>(&item);
    const auto* real = std::get_if<double>(&item);
    const int width = node.width;
    switch (node.kind) {
      case Node::Kind::kInteger:
        if (integer != nullptr) {
          return edit_integer_into(*integer, width, field(width));
        }
        assert(!"a real or a text written through I");
        break;
      case Node::Kind::kReal:
      case Node::Kind::kExponent: {
        if (real == nullptr && integer == nullptr) {
          assert(!"a text written through F or E");
          break;
        }
        const double value = real != nullptr ? *real : *integer;
        if (node.kind == Node::Kind::kReal) {
          return edit_fixed_into(value, width, node.digits, field(width));
        }
        return edit_exponent_into(value, width, node.digits, field(width));
      }
      default:
        if (const auto* text = std::get_if<std::string_view>(&item)) {
          if (width > 0) return edit_text_into(*text, width, field(width));
          // A: the whole text. Even an empty one ends the record's blanks
          // at the position.
          char* out = columns(text->size());
          if (!text->empty()) std::memcpy(out, text->data(), text->size());
          return;
        }
        assert(!"a number written through A");
        break;
    }
    std::memset(field(width), '*', static_cast<std::size_t>(width));
  }

  char* field(int width) { return columns(static_cast<std::size_t>(width)); }

  const Layout& layout_;
  std::span<const Item> items_;
  std::size_t next_ = 0;
  Rendered& out_;
  std::size_t used_ = 0;  // records before the current one
  std::string* record_ = nullptr;
  std::size_t length_ = 0;  // of the current record
  std::size_t pos_ = 0;
  bool open_ = false;
};

}  // namespace

void render_into(Rendered& out, const Layout& layout,
                 std::span<const Item> items) {
  Writer writer(layout, items, out);
  detail::interpret(layout, writer);
  writer.finish();
}

Rendered render(const Layout& layout, std::span<const Item> items) {
  Rendered out;
  render_into(out, layout, items);
  return out;
}

Rendered free_text(std::string_view text) {
  Rendered out;
  out.records.push_back(" " + std::string(text));
  return out;
}

}  // namespace textio
