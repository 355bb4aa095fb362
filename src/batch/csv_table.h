// The CSV input: a header row naming the columns, then one row per
// measurement, many samples in one file (long format).
//
// Columns are found by these names, case-insensitive, optionally followed by
// "_" and a unit (h_kPa, theta_percent, K_cm_per_day, D_cm2_per_day):
//   sample id      code, id, sample (the first that exists; or --id NAME)
//   head           h, head, suction, pressure_head
//   water content  theta, wc, water_content
//   conductivity   K, conductivity
//   diffusivity    D, diffusivity
//   weight         w, weight
// A row gives a retention point when it has a head and a water content, a
// K point when it has K and what K is against, a D point when it has D and
// a water content. K is against the head when only a head column exists,
// against the water content when only that exists, and as --kd says when
// both do. An empty cell is a value not measured; the weight applies to
// every point of its row.
#ifndef KOLA_BATCH_CSV_TABLE_H_
#define KOLA_BATCH_CSV_TABLE_H_

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv.h"
#include "batch/sample.h"
#include "batch/units.h"

namespace batch {

inline constexpr std::array<std::string_view, 3> kIdNames{"code", "id",
                                                          "sample"};
inline constexpr std::array<std::string_view, 4> kHeadNames{
    "h", "head", "suction", "pressure_head"};
inline constexpr std::array<std::string_view, 3> kWaterContentNames{
    "theta", "wc", "water_content"};
inline constexpr std::array<std::string_view, 2> kConductivityNames{
    "k", "conductivity"};
inline constexpr std::array<std::string_view, 2> kDiffusivityNames{
    "d", "diffusivity"};
inline constexpr std::array<std::string_view, 2> kWeightNames{"w", "weight"};

// How the inputs are read: what the command line says about them.
struct ReadOptions {
  std::optional<std::string> id_column;  // --id
  KdKind kd = KdKind::kKofH;              // --kd
  bool kd_given = false;
  // Units given by flags; a column name's unit must agree with its flag.
  std::optional<Unit> head, water_content, conductivity, diffusivity;
};

struct CsvColumn {
  int index = -1;  // -1: not in the file
  std::string name;  // as in the header
  Unit unit;
  bool present() const { return index >= 0; }
};

struct CsvLayout {
  char delimiter = ',';
  std::size_t cells = 0;  // of the header
  CsvColumn id, head, water_content, conductivity, diffusivity, weight;
  KdKind k_against = KdKind::kKofH;  // with a conductivity column
  std::vector<std::string> notes;    // columns ignored, and why
};

struct HeaderRead {
  // Some cell is a known column name (or --id's): the file is CSV.
  bool known = false;
  std::optional<CsvLayout> layout;  // when known and usable
  std::string error;                // when known but not usable
};

// The layout of a header row. `path` names the file in messages.
[[nodiscard]] HeaderRead read_header(const std::vector<std::string>& cells,
                                     char delimiter, const ReadOptions& options,
                                     std::string_view path);

// The values of one row, in cm, cm/d, cm2/d and fractions; nullopt where
// the cell is empty.
struct RowValues {
  std::optional<double> h, theta, K, D, w;
};

// Adds the points of one row's values to `sample`: a retention point when
// it has h and theta, a K point when it has K and what K is against
// (`k_against`: h, or theta), a D point when it has D and theta; the
// weight (0 when empty) goes with each. A K/D point of another kind than
// the sample's sets sample.error; a row with values but no point counts as
// unpaired. `where` names the row in messages ("FILE line N").
void add_values(const RowValues& values, KdKind k_against,
                std::string_view where, Sample& sample);

// The message for a cell that is not a number: where, the column and the
// cell, with a hint at a decimal comma.
[[nodiscard]] std::string unreadable_cell(std::string_view where,
                                          std::string_view column,
                                          std::string_view cell);

// Adds the points of one data row to `sample` (add_values). A cell that does not read as
// a number (a decimal comma, a text, a number too large, NaN or Inf), a row
// with more cells than the header, or a quote left open sets sample.error
// (file, line, column and cell) and adds nothing; so does a K/D point of
// another kind than the sample's. A partner cell missing (K without its
// head) leaves a warning.
void add_row(const CsvLayout& layout, const CsvRecord& row,
             std::string_view path, Sample& sample);

// A number cell: blanks around it are allowed, a leading '+' too; nullopt
// for anything else, NaN and Inf included, and for a number that does not
// fit a double.
[[nodiscard]] std::optional<double> read_number(std::string_view cell);

}  // namespace batch

#endif  // KOLA_BATCH_CSV_TABLE_H_
