// Free-form reading of integers and reals over as many lines as it takes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "textio/reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const int count = 1 + in.pick(7);
  const unsigned kinds = in.byte();
  textio::MemoryLines lines(in.rest());
  std::int32_t ints[7] = {};
  double reals[7] = {};
  textio::ReadTarget targets[7];
  for (int i = 0; i < count; ++i) {
    if (kinds & (1u << i)) targets[i] = &ints[i];
    else targets[i] = &reals[i];
  }
  // Reads until the input ends, as a dialogue would ask again.
  long last_line = 0;
  for (;;) {
    const int status = textio::read_free(lines, {targets, std::size_t(count)});
    if (status < 0) break;
    // Every read takes at least one line, so a dialogue asking again ends.
    if (lines.line_number() <= last_line) std::abort();
    last_line = lines.line_number();
    if (status == textio::kStatusOk)
      for (double r : reals)
        if (!std::isfinite(r)) std::abort();
  }
  return 0;
}
