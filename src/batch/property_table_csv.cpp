/*
 * Turns a property table into CSV text: a header, one line per grid row, then the closing row kept
 * apart in table.end. table_cells fixes the column order for the data lines, and it has to match
 * kTableColumns.
 */
#include "batch/property_table_csv.h"

#include "batch/numbers.h"

namespace batch {
namespace {

void append_row(std::string& out,
                const std::array<std::optional<double>, 7>& cells) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += ',';
    out += shortest(cells[i]);
  }
  out += '\n';
}

}  // namespace

std::array<std::optional<double>, 7> table_cells(
    const models::PropertyTable::Row& r, bool wet_end) {
  // An empty optional keeps its place in the row, so the later columns do not shift.
  if (wet_end) {
    return {r.WC, r.P, std::nullopt, r.COND, r.LOGK, std::nullopt,
            std::nullopt};
  }
  return {r.WC, r.P, r.LOGP, r.COND, r.LOGK, r.DIF, r.LOGD};
}

std::string property_table_csv(const models::PropertyTable& table) {
  std::string out;
  for (std::size_t i = 0; i < kTableColumns.size(); ++i) {
    if (i > 0) out += ',';
    out += kTableColumns[i];
  }
  out += '\n';
  // Tested after the header is built, so a table without rows still yields a valid file of one
  // line.
  if (table.status != models::PropertyTable::Status::kRows) return out;
  for (const models::PropertyTable::Row& row : table.rows) {
    append_row(out, table_cells(row, false));
  }
  // Both flags print the same table.end; they differ in whether log10_h, D and log10_D are left
  // empty.
  if (table.wet_end) append_row(out, table_cells(table.end, true));
  if (table.air_entry) append_row(out, table_cells(table.end, false));
  return out;
}

std::string table_status_text(const models::PropertyTable& table) {
  switch (table.status) {
    case models::PropertyTable::Status::kRows:
      return {};
    case models::PropertyTable::Status::kNTooSmall:
      return "no property table: n too small for the model";
    case models::PropertyTable::Status::kDomain:
      return "no property table: coefficients outside the model's domain";
    case models::PropertyTable::Status::kTooFewPoints:
      return "no property table: fewer than 3 points";
  }
  return {};
}

}  // namespace batch
