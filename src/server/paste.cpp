/*
 * Turns pasted or uploaded text into samples. The first non-empty line gives the delimiter, and
 * the first two records decide between a table with a header, bare columns and a classic data
 * file. For the first two kinds the text is then split again from the start, each row going
 * straight to the sample of its id. for_each_record does the splitting for both passes and for
 * records_of. Trouble with the whole text ends in TextSamples::error, while trouble with a row
 * stays with its sample.
 */
#include "server/paste.h"

#include <functional>
#include <unordered_map>
#include <utility>

#include "batch/data_file_input.h"
#include "textio/reading.h"

namespace server {
namespace {

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// A record with an unclosed quote does not count as blank even when its cells are empty; otherwise
// the open quote would be dropped without an error.
bool blank_record(const batch::CsvRecord& record) {
  for (const std::string& field : record.fields) {
    if (!blank(field)) return false;
  }
  return !record.open_quote;
}

std::string_view without_bom(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// Skips empty lines, including the empty piece between CR and LF. A line of blanks is returned as
// it is, and quotes are not considered, so a quoted line end cuts the line here.
std::string_view first_line(std::string_view text) {
  for (;;) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (!line.empty() || end == std::string_view::npos) return line;
    text.remove_prefix(end + 1);
  }
}

// Pasted columns are often separated by blanks; a file's by one of
// kolafit's delimiters.
char delimiter_of(std::string_view line) {
  // Blanks separate cells only where no comma, semicolon or tab occurs: "1 0.4" is split at the
  // blank, "a title, with commas" is not.
  if (line.find_first_of(",;\t") == std::string_view::npos &&
      line.find(' ') != std::string_view::npos) {
    return ' ';
  }
  return batch::guess_delimiter(line);
}

bool all_numbers(const std::vector<std::string>& cells) {
  for (const std::string& cell : cells) {
    if (blank(cell) || !batch::read_number(cell)) return false;
  }
  // No cells at all are not numbers, so an empty record does not start bare columns.
  return !cells.empty();
}

bool looks_like_header(const std::vector<std::string>& cells) {
  // A single word is more likely a title than a header, so it takes two cells.
  if (cells.size() < 2) return false;
  for (const std::string& cell : cells) {
    if (blank(cell) || batch::read_number(cell)) return false;
  }
  return true;
}

batch::CsvColumn column(int index, const char* name,
                        const std::optional<batch::Unit>& flag,
                        batch::Quantity quantity) {
  batch::CsvColumn c;
  c.index = index;
  c.name = name;
  // A unit given in the options wins over the base unit of the quantity.
  c.unit = flag ? *flag : batch::base_unit(quantity);
  return c;
}

// Bare columns: h, theta and optionally K (against h unless the options
// say otherwise).
batch::CsvLayout columns_layout(std::size_t cells,
                                const batch::ReadOptions& options) {
  batch::CsvLayout layout;
  layout.cells = cells;
  layout.head = column(0, "h", options.head, batch::Quantity::kHead);
  layout.water_content =
      column(1, "theta", options.water_content, batch::Quantity::kWaterContent);
  if (cells >= 3) {
    // The third column is D when the options ask for D against theta; otherwise it is K, against
    // whatever the options name.
    if (options.kd == batch::KdKind::kDofTheta) {
      layout.diffusivity =
          column(2, "D", options.diffusivity, batch::Quantity::kDiffusivity);
    } else {
      layout.conductivity =
          column(2, "K", options.conductivity, batch::Quantity::kConductivity);
      layout.k_against = options.kd;
    }
  }
  return layout;
}

}  // namespace

namespace {

// Hands each record to `take` until it returns false.
void for_each_record(std::string_view text, char delimiter,
                     const std::function<bool(batch::CsvRecord&)>& take) {
  const std::string_view body = without_bom(text);
  // Record offsets count from the start of the whole text: after a byte order mark the first
  // record is at 3, not 0.
  const std::int64_t skipped = std::int64_t(text.size() - body.size());
  bool going = true;
  batch::CsvRecord record;
  std::string field;
  // quoted: inside quotes. at_start: nothing of the current cell seen yet, so a quote would open
  // it. any: the current record has begun.
  bool quoted = false, at_start = true, any = false;
  long line = 1;
  auto end_field = [&] {
    record.fields.push_back(std::move(field));
    field.clear();
    at_start = true;
  };
  // Blanks that end a line split by blanks are no cell.
  auto last_field = [&] {
    // "x y " gives two cells, not three. A line of blanks alone still gives one empty cell, as the
    // record has none yet. With other delimiters "a," does end in an empty cell.
    if (!(delimiter == ' ' && at_start && field.empty() &&
          !record.fields.empty())) {
      end_field();
    }
  };
  auto end_record = [&] {
    if (any) {
      last_field();
      going = take(record);
    }
    // take may have moved the record's contents away, so the next one starts from a fresh object.
    record = batch::CsvRecord{};
    field.clear();
    at_start = true;
    any = false;
  };
  for (std::size_t i = 0; i < body.size() && going; ++i) {
    const char c = body[i];
    // Line ends before a record begins are empty lines: they are counted but hand over nothing.
    // Another character starts the record and is then handled below like the rest.
    if (!any) {
      if (c == '\r' || c == '\n') {
        if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
        ++line;
        continue;
      }
      any = true;
      record.line = line;
      record.offset = skipped + std::int64_t(i);
    }
    if (quoted) {
      if (c == '"') {
        // A doubled quote inside quotes stands for one quote character; a single one closes the
        // quotes.
        if (i + 1 < body.size() && body[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        // CR LF inside quotes counts as one line, at its LF, though both characters stay in the
        // cell. The count keeps the line numbers of later records right.
        if (c == '\n' ||
            (c == '\r' && !(i + 1 < body.size() && body[i + 1] == '\n')))
          ++line;
        field.push_back(c);
      }
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ++i;
      ++line;
      // The record keeps the line it began on, set above, even when quoted line ends spread it
      // over several.
      end_record();
    } else if (c == '"' && at_start) {
      quoted = true;
      // Marks the cell as begun, so that "" counts as a cell even where blanks separate cells.
      at_start = false;
    } else if (delimiter == ' ' && (c == ' ' || c == '\t')) {
      // Blanks at the start of a line end no cell: "  x\t y" gives x and y.
      if (!at_start || !field.empty()) end_field();
      while (i + 1 < body.size() && (body[i + 1] == ' ' || body[i + 1] == '\t'))
        ++i;
    } else if (c == delimiter) {
      end_field();
    } else {
      field.push_back(c);
      at_start = false;
    }
  }
  // The last record may lack a line end. If the quotes are still open here, the record says so.
  if (any && going) {
    record.open_quote = quoted;
    last_field();
    take(record);
  }
}

}  // namespace

std::vector<batch::CsvRecord> records_of(std::string_view text,
                                         char delimiter) {
  std::vector<batch::CsvRecord> records;
  for_each_record(text, delimiter, [&](batch::CsvRecord& record) {
    records.push_back(std::move(record));
    return true;
  });
  return records;
}

TextSamples samples_of_text(std::string_view text, std::string_view source,
                            const std::string& id,
                            const batch::ReadOptions& options,
                            TextFormat format, std::size_t max_samples) {
  TextSamples out;
  const std::string where(source);
  const std::string_view line = first_line(without_bom(text));
  // A first line of blanks alone is not enough to give up; data may follow it.
  if (blank(line) &&
      text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    out.error = where + ": no data";
    return out;
  }
  const char delimiter = delimiter_of(line);
  // The first two records decide what the text is; the rest are read one
  // at a time, so that a large text is not held twice.
  std::vector<batch::CsvRecord> records;
  for_each_record(text, delimiter, [&](batch::CsvRecord& record) {
    records.push_back(std::move(record));
    return records.size() < 2;
  });
  const std::vector<std::string>& cells =
      records.empty() ? std::vector<std::string>{} : records.front().fields;

  std::optional<batch::CsvLayout> layout;
  bool header = false;
  if (format == TextFormat::kAuto || format == TextFormat::kCsv) {
    batch::HeaderRead read = batch::read_header(
        cells, delimiter == ' ' ? ' ' : delimiter, options, where);
    // A known column without a layout means that the header was recognised but cannot be used, so
    // its error is final and no other kind of text is tried.
    if (read.known) {
      if (!read.layout) {
        out.error = read.error;
        return out;
      }
      layout = std::move(read.layout);
      header = true;
    } else if (format == TextFormat::kCsv) {
      out.error = where + " line " + std::to_string(records.front().line) +
                  ": no known column in the header; see kolafit fit --help "
                  "for the column names";
      return out;
    }
  }
  if (!layout && (format == TextFormat::kColumns ||
                  (format == TextFormat::kAuto && all_numbers(cells)))) {
    if (cells.size() < 2 || cells.size() > 3) {
      out.error = where + " line " + std::to_string(records.front().line) +
                  ": " + std::to_string(cells.size()) +
                  " cells; columns without a header are h, theta and "
                  "optionally K";
      return out;
    }
    layout = columns_layout(cells.size(), options);
  }
  if (!layout) {
    // The second record tells a table from a title. "a title, with commas" has two cells, but " 1
    // 0.4 1" split at commas has one, so that text is read as a classic data file.
    if (format == TextFormat::kAuto && looks_like_header(cells) &&
        records.size() > 1 && records[1].fields.size() == cells.size()) {
      std::string names;
      for (const std::string& cell : cells) {
        names += (names.empty() ? "'" : ", '") + trimmed(cell) + "'";
      }
      out.error = where + ": no known column in the header (" + names +
                  "); see kolafit fit --help for the column names";
      return out;
    }
    // A data file has no id column, so the whole text becomes one sample named `id`.
    textio::MemoryLines lines{std::string(text), where};
    out.samples.push_back(batch::read_data_lines(lines, id, options));
    return out;
  }
  out.notes = std::move(layout->notes);
  layout->notes.clear();

  // Maps an id to an index, not a pointer, because samples moves its elements as it grows.
  std::unordered_map<std::string, std::size_t> by_id;
  bool first = true;
  for_each_record(text, delimiter, [&](batch::CsvRecord& record) {
    // The exchange comes first in the condition so that `first` is cleared even without a header;
    // only a header's record is skipped, as bare columns start with data.
    if (std::exchange(first, false) && header) return true;
    if (blank_record(record)) return true;
    std::string sample_id = id;
    if (layout->id.present()) {
      const std::size_t c = std::size_t(layout->id.index);
      // A row too short to reach the id column goes to the sample with the empty id, as does one
      // whose id cell is blank.
      sample_id = c < record.fields.size() ? trimmed(record.fields[c]) : "";
    }
    auto [it, fresh] = by_id.try_emplace(sample_id, out.samples.size());
    if (fresh) {
      // Checked before adding: with a limit of 2 the third new id fails, while more rows of the
      // first two are still taken. The samples read so far are dropped, and returning false ends
      // the reading.
      if (out.samples.size() == max_samples) {
        out.samples.clear();
        out.error = where + " line " + std::to_string(record.line) +
                    ": more than " + std::to_string(max_samples) +
                    (max_samples == 1 ? " sample" : " samples") +
                    " (ids in column '" + layout->id.name + "')";
        return false;
      }
      out.samples.emplace_back().id = sample_id;
    }
    batch::add_row(*layout, record, where, out.samples[it->second]);
    return true;
  });
  if (!out.error.empty()) return out;
  if (out.samples.empty()) {
    out.error = where + ": no data below the header";
  }
  return out;
}

std::optional<std::string> points_refusal(
    const std::vector<batch::Sample>& samples, std::size_t per_sample,
    std::size_t in_all) {
  std::size_t total = 0;
  for (const batch::Sample& s : samples) {
    const std::size_t points = s.retention.size() + s.kd.size();
    // Both limits are inclusive. At 20000 a sample and 200000 a batch, ten full samples pass and
    // an eleventh makes 220000, which is refused. A sample that is too large is reported before
    // the total.
    if (points > per_sample) {
      return "sample " + s.id + ": " + std::to_string(points) +
             " points; the server fits at most " + std::to_string(per_sample) +
             " a sample (kolafit fit takes more)";
    }
    total += points;
  }
  if (total > in_all) {
    return std::to_string(total) + " points; the server fits at most " +
           std::to_string(in_all) + " in one batch (kolafit fit takes more)";
  }
  return std::nullopt;
}

}  // namespace server
