// Formatted reading through layouts with I, F and A fields, and decoding of a
// line read once.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "textio/reading.h"

namespace {
// Text from the input is read through one of these layouts, also picked by the input. Targets are
// built from the layout's own nodes, so their kinds follow its fields in order. A read that
// reports success but leaves a non-finite real or a text of the wrong length aborts.
constexpr textio::Layout kLayouts[] = {
    textio::Layout{"(I5)"},         textio::Layout{"(I2)"},
    textio::Layout{"(I1)"},         textio::Layout{"(7I5)"},
    textio::Layout{"(F10.5)"},      textio::Layout{"(F10.0)"},
    textio::Layout{"(8F10.5)"},     textio::Layout{"(F10.5,I5)"},
    textio::Layout{"(A12,/,A12,/,A12,/,A12)"},
    textio::Layout{"(A60)"},        textio::Layout{"(8A5)"},
    textio::Layout{"(1A)"},         textio::Layout{"(A5,2X,I3,T4,F6.2)"},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const textio::Layout& layout = kLayouts[in.pick(std::size(kLayouts))];
  const bool decode_only = in.pick(2) == 0;
  const std::string text = in.rest();

  std::int32_t ints[8] = {};
  double reals[8] = {};
  std::string texts[8];
  textio::ReadTarget targets[8];
  int n = 0;
  // One index n runs over all the arrays, so (F10.5,I5) fills reals[0] and ints[1]; repeats count
  // singly, up to the eight slots.
  for (const textio::Node& node : layout.nodes()) {
    for (int r = 0; r < node.repeat && n < 8; ++r) {
      switch (node.kind) {
        case textio::Node::Kind::kInteger: targets[n] = &ints[n]; ++n; break;
        case textio::Node::Kind::kReal:
        case textio::Node::Kind::kExponent: targets[n] = &reals[n]; ++n; break;
        case textio::Node::Kind::kText:
          targets[n] = textio::TextTarget{&texts[n], 12}; ++n; break;
        default: break;
      }
    }
  }
  textio::ReadFault fault;
  int status;
  if (decode_only) {
    // The whole text goes in as one record here, line breaks included.
    status = textio::decode(layout, text, {targets, std::size_t(n)}, &fault);
  } else {
    textio::MemoryLines lines(text);
    status = textio::read_formatted(layout, lines, {targets, std::size_t(n)}, &fault);
  }
  if (status == textio::kStatusOk) {
    for (int i = 0; i < n; ++i) {
      if (std::holds_alternative<double*>(targets[i]) && !std::isfinite(reals[i])) std::abort();
      // The length is the target's 12, not the field's width: (A5,2X,I3,T4,F6.2) and (A60) must
      // both give 12 characters.
      if (std::holds_alternative<textio::TextTarget>(targets[i]) && texts[i].size() != 12)
        std::abort();
    }
  }
  return 0;
}
