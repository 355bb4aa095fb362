// Samples from a text sent to kolafit serve: a CSV table (with a header
// naming its columns, as kolafit fit reads), bare columns h, theta and
// optionally K without a header, or the classic observed data file. The
// text is read in memory; nothing touches the file system.
#ifndef KOLA_SERVER_PASTE_H_
#define KOLA_SERVER_PASTE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv.h"
#include "batch/csv_table.h"
#include "batch/sample.h"

namespace server {

// kAuto decides as kolafit fit does for a file: a first line that names a
// known column is a CSV header; a first line of numbers only starts bare
// columns; one that reads like a header without a known column is an
// error; anything else is the title of a classic data file.
enum class TextFormat { kAuto, kCsv, kColumns, kDataFile };

struct TextSamples {
  // In the order of their first appearance; each sample's reading errors
  // (a cell that is not a number, and where) are in its `error`.
  std::vector<batch::Sample> samples;
  std::vector<std::string> notes;  // columns ignored, and why
  // Set when nothing can be read (an empty text, a header without a known
  // column, too many samples); `samples` is then empty.
  std::string error;
};

// The samples of `text`. `source` names the text in messages ("pasted
// data", a file name), `id` names a sample where the text has no id column.
// At most `max_samples` samples; more is an error.
[[nodiscard]] TextSamples samples_of_text(std::string_view text,
                                          std::string_view source,
                                          const std::string& id,
                                          const batch::ReadOptions& options,
                                          TextFormat format,
                                          std::size_t max_samples);

// Why `samples` are more than a server fits: a sample of more than
// `per_sample` points (retention and K/D), or more than `in_all` points
// together; nullopt when they are not.
[[nodiscard]] std::optional<std::string> points_refusal(
    const std::vector<batch::Sample>& samples, std::size_t per_sample,
    std::size_t in_all);

// The records of a CSV text, split as batch::CsvReader splits a file's
// (quotes, CR, LF or CR LF, a byte order mark at the start, empty lines no
// records), each with its line. A delimiter of ' ' splits at runs of
// blanks and tabs outside quotes.
[[nodiscard]] std::vector<batch::CsvRecord> records_of(std::string_view text,
                                                       char delimiter);

}  // namespace server

#endif  // KOLA_SERVER_PASTE_H_
