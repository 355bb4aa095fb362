// The property table of one sample as CSV (--table DIR, one file per
// sample), and its columns, which the JSON's table uses too:
//   theta, h_cm, log10_h, K_cm_per_d, log10_K, D_cm2_per_d, log10_D
// one row per point of the NPTS grid that the report's table prints, then
// its closing row: van Genuchten's wet end (h 0, K = Ks; log10_h, D and
// log10_D empty) or Brooks and Corey's air-entry point. Numbers in their
// shortest round-trip form; lines end with LF.
#ifndef KOLA_BATCH_PROPERTY_TABLE_CSV_H_
#define KOLA_BATCH_PROPERTY_TABLE_CSV_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "models/proptable.h"

namespace batch {

inline constexpr std::array<std::string_view, 7> kTableColumns{
    "theta", "h_cm",        "log10_h", "K_cm_per_d",
    "log10_K", "D_cm2_per_d", "log10_D"};

// The values of a row in column order; nullopt where the row has none.
[[nodiscard]] std::array<std::optional<double>, 7> table_cells(
    const models::PropertyTable::Row& row, bool wet_end);

// The whole file: the header and the rows (the header alone when the table
// has no rows).
[[nodiscard]] std::string property_table_csv(
    const models::PropertyTable& table);

// Why a table has no rows, in words; empty when it has them.
[[nodiscard]] std::string table_status_text(
    const models::PropertyTable& table);

}  // namespace batch

#endif  // KOLA_BATCH_PROPERTY_TABLE_CSV_H_
