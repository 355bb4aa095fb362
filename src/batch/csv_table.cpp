/*
 * Maps a CSV header to a layout of columns and units, and then uses that layout to turn records
 * into points of a sample. read_header settles which column is which quantity and what K is
 * plotted against; add_row reads a record's cells in base units and hands them to add_values,
 * which pairs them. Problems with a header go into the result, problems with a row into the
 * sample. A sample's first error is final: later rows for it are skipped.
 */
#include "batch/csv_table.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace batch {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // tolower is undefined for negative values other than EOF, hence the cast for bytes above
    // 0x7F.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// One row of the table in read_header: the layout column to fill, the names that select it, and
// the command line's unit for it. `flag` is null for the weight alone, so it may be followed only
// when `quantity` is set.
struct Role {
  CsvColumn* column;
  std::span<const std::string_view> names;
  std::optional<Quantity> quantity;  // nullopt: the weight, no unit
  const std::optional<Unit>* flag;
  std::string_view flag_name;
};

// Whether `key` (lower case) names the role; its unit suffix in `suffix`.
bool matches(std::span<const std::string_view> names, const std::string& key,
             std::string& suffix) {
  // With the base "ab", the key "ab_cd" matches with suffix "cd" and "ab" with an empty one, while
  // "ab_" and "abc" do not match.
  for (std::string_view base : names) {
    if (key == base) {
      suffix.clear();
      return true;
    }
    if (key.size() > base.size() + 1 && key.starts_with(base) &&
        key[base.size()] == '_') {
      suffix = key.substr(base.size() + 1);
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<double> read_number(std::string_view cell) {
  cell = trimmed(cell);
  // from_chars takes no leading plus sign, so it is removed first.
  if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
  if (cell.empty()) return std::nullopt;
  // from_chars would read "inf" and "nan"; only digits start a number here.
  const char first = cell.front();
  if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '.' ||
        first == '-')) {
    return std::nullopt;
  }
  double value = 0.0;
  const auto [end, error] =
      std::from_chars(cell.data(), cell.data() + cell.size(), value);
  // The whole cell must be used up: "1,5" stops at the comma and is refused. "1e999" is out of
  // range, and "-inf", which passes the first-character test, falls to isfinite.
  if (error != std::errc() || end != cell.data() + cell.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Three outcomes: `known` false when no id or value column was recognised, an `error` when the
// header was recognised but cannot be used, or else a layout. Notes tell of columns that were left
// out without stopping the file.
HeaderRead read_header(const std::vector<std::string>& cells, char delimiter,
                       const ReadOptions& options, std::string_view path) {
  HeaderRead result;
  CsvLayout layout;
  layout.delimiter = delimiter;
  layout.cells = cells.size();
  const std::string file(path);

  std::vector<std::string> keys;
  // Names are compared in lower case and without blanks around them, but messages and the layout
  // keep the header's own spelling.
  for (const std::string& cell : cells) keys.push_back(lower(trimmed(cell)));

  // The sample id: --id's column, or the first of the id names that exists.
  if (options.id_column) {
    const std::string want = lower(*options.id_column);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == want) {
        layout.id = {int(i), std::string(trimmed(cells[i])), {}};
        break;
      }
    }
  } else {
    // Names are the outer loop, so the order of kIdNames decides between two candidates, not the
    // order of the columns.
    for (std::string_view name : kIdNames) {
      for (std::size_t i = 0; i < keys.size() && !layout.id.present(); ++i) {
        if (keys[i] == name) layout.id = {int(i), std::string(trimmed(cells[i])), {}};
      }
      if (layout.id.present()) break;
    }
  }

  const Role roles[] = {
      {&layout.head, kHeadNames, Quantity::kHead, &options.head, "--h-unit"},
      {&layout.water_content, kWaterContentNames, Quantity::kWaterContent,
       &options.water_content, "--theta-unit"},
      {&layout.conductivity, kConductivityNames, Quantity::kConductivity,
       &options.conductivity, "--k-unit"},
      {&layout.diffusivity, kDiffusivityNames, Quantity::kDiffusivity,
       &options.diffusivity, "--d-unit"},
      {&layout.weight, kWeightNames, std::nullopt, nullptr, ""},
  };
  std::string error;
  for (std::size_t i = 0; i < keys.size() && error.empty(); ++i) {
    // The id column is taken, even if its name would also match a quantity.
    if (int(i) == layout.id.index) continue;
    const std::string name(trimmed(cells[i]));
    for (const Role& role : roles) {
      std::string suffix;
      if (!matches(role.names, keys[i], suffix)) continue;
      Unit unit;
      if (role.quantity) {
        const std::optional<Unit>& flag = *role.flag;
        // Without a suffix the flag's unit applies, or else the base unit. With one, the header
        // decides, and a flag may only agree with it.
        if (suffix.empty()) {
          unit = flag ? *flag : base_unit(*role.quantity);
        } else if (std::optional<Unit> named =
                       parse_unit(*role.quantity, suffix)) {
          if (flag && !same(*flag, *named)) {
            error = file + ": column " + quoted(name) + " is in " +
                    named->canonical + " but " + std::string(role.flag_name) +
                    " says " + flag->name;
            break;
          }
          unit = *named;
        } else {
          // An unknown suffix may belong to an unrelated column, so it costs a note and the
          // column, not the file.
          layout.notes.push_back(file + ": column " + quoted(name) +
                                 " ignored: " + quoted(suffix) +
                                 " is not a unit of " +
                                 std::string(quantity_name(*role.quantity)));
          break;
        }
      } else if (!suffix.empty()) {
        layout.notes.push_back(file + ": column " + quoted(name) +
                               " ignored: a weight has no unit");
        break;
      }
      // Checked after the unit, so a column ignored for its suffix does not count as a second one.
      if (role.column->present()) {
        error = file + ": two columns for one quantity, " +
                quoted(role.column->name) + " and " + quoted(name);
        break;
      }
      *role.column = {int(i), name, unit};
      break;
    }
  }

  const bool any_value = layout.head.present() ||
                         layout.water_content.present() ||
                         layout.conductivity.present() ||
                         layout.diffusivity.present();
  // A weight column alone does not make a line a header.
  result.known = layout.id.present() || any_value;
  if (!result.known) return result;
  if (options.id_column && !layout.id.present()) {
    result.error = file + ": no column " + quoted(*options.id_column) +
                   " for the sample id (--id)";
    return result;
  }
  // Reported only now, so a line that is not recognised as a header comes back as unknown and not
  // as an error.
  if (!error.empty()) {
    result.error = error;
    return result;
  }
  if (layout.conductivity.present()) {
    const bool h = layout.head.present(), t = layout.water_content.present();
    if (!h && !t) {
      result.error = file + ": conductivity column " +
                     quoted(layout.conductivity.name) +
                     " without a head or water content column";
      return result;
    }
    // K could be paired with either column here, so --kd decides, and K against head is the
    // default. With just one of them present that one is used, whatever --kd says.
    if (h && t) {
      if (options.kd_given && options.kd == KdKind::kDofTheta) {
        result.error = file +
                       ": --kd d-of-theta, but the file has a conductivity "
                       "column (say --kd k-of-h or k-of-theta)";
        return result;
      }
      layout.k_against = options.kd_given ? options.kd : KdKind::kKofH;
    } else {
      layout.k_against = h ? KdKind::kKofH : KdKind::kKofTheta;
    }
  }
  if (layout.diffusivity.present() && !layout.water_content.present()) {
    result.error = file + ": diffusivity column " +
                   quoted(layout.diffusivity.name) +
                   " without a water content column";
    return result;
  }
  const bool retention =
      layout.head.present() && layout.water_content.present();
  if (!retention && !layout.conductivity.present() &&
      !layout.diffusivity.present()) {
    // K and D are absent on this path, so these four are all the columns that can be listed.
    std::string found;
    for (const CsvColumn* c : {&layout.id, &layout.head, &layout.water_content,
                               &layout.weight}) {
      if (c->present()) found += (found.empty() ? "" : ", ") + quoted(c->name);
    }
    result.error = file + ": the columns " + found +
                   " give nothing to fit: retention needs a head and a water "
                   "content column, K or D a K or D column";
    return result;
  }
  result.layout = std::move(layout);
  return result;
}

std::string unreadable_cell(std::string_view where, std::string_view column,
                            std::string_view cell) {
  std::string why = std::string(where) + ", column " + quoted(column) + ": \"" +
                    std::string(cell) + "\" is not a number";
  // "0,35" in a file split at ';' arrives as one cell and gets this hint.
  if (cell.find(',') != std::string_view::npos) why += " (a decimal comma?)";
  return why;
}

// One row can give several points. With h 10, theta 0.3 and K 5 against the head, it adds (10,
// 0.3) to retention and (10, 5) to the K/D points, both with the row's weight.
void add_values(const RowValues& v, KdKind k_against, std::string_view where,
                Sample& sample) {
  if (sample.error) return;
  const double weight = v.w.value_or(0.0);
  bool used = false;
  auto add_kd = [&](KdKind kind, double x, double y) {
    // The first K/D point fixes the sample's kind, and a different one later is an error, since a
    // sample holds a single kd_kind. A row with both a usable K and a D therefore fails at its D.
    if (sample.kd_kind && *sample.kd_kind != kind) {
      sample.error = std::string(where) + ": " +
                     std::string(kd_kind_label(kind)) +
                     " data in a sample with " +
                     std::string(kd_kind_label(*sample.kd_kind)) + " data";
      return;
    }
    sample.kd_kind = kind;
    sample.kd.push_back({x, y, weight});
    used = true;
  };
  if (v.h && v.theta) {
    sample.retention.push_back({*v.h, *v.theta, weight});
    used = true;
  }
  if (v.K) {
    // Without the matching x the K gives no point, and the row is unpaired unless its other values
    // make one.
    const std::optional<double>& x =
        k_against == KdKind::kKofH ? v.h : v.theta;
    if (x) add_kd(k_against, *x, *v.K);
  }
  // The K step may just have set an error, which a second call would overwrite.
  if (v.D && v.theta && !sample.error) {
    add_kd(KdKind::kDofTheta, *v.theta, *v.D);
  }
  // A row with nothing but a weight is not counted. Only the first unpaired row's place is kept,
  // for the message.
  if (!used && !sample.error && (v.h || v.theta || v.K || v.D)) {
    if (sample.unpaired_rows++ == 0) sample.first_unpaired = where;
  }
}

void add_row(const CsvLayout& layout, const CsvRecord& row,
             std::string_view path, Sample& sample) {
  if (sample.error) return;
  const std::string where =
      std::string(path) + " line " + std::to_string(row.line);
  // The open quote has swallowed everything up to the end of the file, so the cells of this record
  // cannot be relied on.
  if (row.open_quote) {
    sample.error = where + ": a quoted cell is not closed";
    return;
  }
  // Fewer cells than the header are allowed and read as empty; more are refused. Under ',' the
  // number 0,35 splits in two, which makes a row one cell too long.
  if (row.fields.size() > layout.cells) {
    sample.error = where + ": " + std::to_string(row.fields.size()) +
                   " cells where the header has " +
                   std::to_string(layout.cells) +
                   (layout.delimiter == ',' ? " (a decimal comma?)" : "");
    return;
  }
  // Returns false only after setting sample.error. An absent column, a short row and a blank cell
  // all succeed and leave `out` empty.
  auto value = [&](const CsvColumn& column,
                   std::optional<double>& out) -> bool {
    out.reset();
    if (!column.present() || std::size_t(column.index) >= row.fields.size()) {
      return true;
    }
    const std::string_view cell = trimmed(row.fields[size_t(column.index)]);
    if (cell.empty()) return true;
    std::optional<double> read = read_number(cell);
    if (!read) {
      sample.error = unreadable_cell(where, column.name, cell);
      return false;
    }
    // The weight column was given a default Unit, so a nameless unit means the number is taken as
    // it stands.
    if (!column.unit.name.empty()) {
      read = column.unit.to_base(*read);
      if (!read) {
        sample.error = where + ", column " + quoted(column.name) + ": \"" +
                       std::string(cell) + "\" " + column.unit.canonical +
                       " does not fit a number";
        return false;
      }
    }
    out = read;
    return true;
  };
  RowValues v;
  // All cells are read before any point is made, so a bad cell keeps the whole row out. The ||
  // stops at the first failure, whose message is the one kept.
  if (!value(layout.head, v.h) || !value(layout.water_content, v.theta) ||
      !value(layout.conductivity, v.K) || !value(layout.diffusivity, v.D) ||
      !value(layout.weight, v.w)) {
    return;
  }
  add_values(v, layout.k_against, where, sample);
}

}  // namespace batch
