// The JSON of kolafit serve's API: a fit request read into kolafit's own
// settings, and a fitted sample written with kolafit's own writers (the
// summary CSV's cells, the JSON output, the classic report, the figures),
// so that the page shows the numbers kolafit fit writes, as it writes them.
//
// A fit request (POST /api/fit, POST /api/batch) is one JSON object:
//   data        the text: CSV, bare columns h theta [K], or a data file
//   name        the sample id where the text has none (default "sample")
//   file        instead of name: the uploaded file's name, which names the
//               text in messages and, cut to its stem, the sample
//               ("HOLLERN.DAT" -> "HOLLERN"), as kolafit fit names it
//   format      "auto" (default), "csv", "columns", "datafile"
//   model       one kolafit fit --model name (default "vg-mualem"): the
//               classic six or a named model; a named model makes its own
//               starts, so it takes no fixed, free or start coefficients
//   only        "data" (default), "retention", "conductivity"
//   linear      true: K/D fitted as they are, not on log10
//   kd          "k-of-h", "k-of-theta", "d-of-theta"
//   id_column   the CSV column of the sample ids (--id)
//   units       {"h", "theta", "K", "D"}: kolafit fit's unit names
//   coefficients {KEY: {"state": "default"|"fixed"|"free", "value": V,
//                "start": S}} for KEY in theta_r theta_s alpha n m l Ks
//   W1, MAXIT   as kolafit fit's --w1, --maxit
//   multistart  true (default): kolafit's starts; false: one start
//   figures     ["svg"] (default), ["svg", "png"], ["png"], []
// Unknown keys are refused, so that a misspelt option is not ignored.
#ifndef KOLA_SERVER_REQUEST_H_
#define KOLA_SERVER_REQUEST_H_

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "batch/csv_table.h"
#include "batch/fit.h"
#include "batch/fit_settings.h"
#include "plot/render.h"
#include "server/paste.h"

namespace server {

struct FitCall {
  std::string data;
  std::string id = "sample";
  std::string source = "pasted data";  // names the text in messages
  TextFormat format = TextFormat::kAuto;
  batch::ReadOptions read;
  batch::FitSettings settings;
  bool multistart = true;
  std::vector<plot::Format> figures{plot::Format::kSvg};
};

// A request the API refuses: the HTTP status, what is wrong, and where
// (the request's key, or "data" for the text; line in the message).
struct ApiError {
  int status = 400;
  std::string message;
  std::string where;
};

[[nodiscard]] std::variant<FitCall, ApiError> parse_fit_call(
    std::string_view body);

// {"error": message, "where": where}.
[[nodiscard]] std::string error_json(const ApiError& error);

// The sample id of an uploaded file's name: without folders (either
// slash) and without its last extension; "sample" when nothing is left.
[[nodiscard]] std::string id_of_name(std::string_view name);

// Sets kolafit's multi-start on (its default starts) or off (one start).
// The one place where the page's choice reaches the fit settings.
void set_multistart(batch::FitSettings& settings, bool on);

// The whole answer to a fit: id, outcome, reason, summary{columns, cells}
// (the summary CSV's row as its cells' text), observed{retention, kd}
// (columns and rows of text, in kolafit's number form), figures[{kind,
// svg | png (base64)}], csv (header and row), report (the classic report,
// "" when none, and for a model after the classic six), json (kolafit fit's JSON document of the one sample).
[[nodiscard]] std::string fit_json(const batch::SampleFit& fit,
                                   const FitCall& call);

// One row of a batch table: index, id, outcome, reason, cells (as
// summary.cells above), and the sample's warnings and diagnostics texts.
[[nodiscard]] std::string row_json(const batch::SampleFit& fit,
                                   const FitCall& call, long index);

// The summary CSV's columns, as a JSON array.
[[nodiscard]] std::string columns_json();

struct Limits;

// Why a fit stopped at the time bound: "the fit took longer than 30 s".
[[nodiscard]] std::string timed_out_reason(const Limits& limits);

// The answer to GET /api/version: kolafit's version, the models (name,
// title, named: false for the classic six; a named model also has columns,
// [{key, column, unit}] of its coefficients' summary CSV columns, in its
// table's order; in --model order), the units of each quantity (kolafit fit's
// names, the base unit first), the coefficient keys, and the limits.
[[nodiscard]] std::string version_json(const Limits& limits);

}  // namespace server

#endif  // KOLA_SERVER_REQUEST_H_
