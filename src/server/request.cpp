/*
 * Turns the JSON text of a fit request into a FitCall, and a finished fit back into JSON text.
 * parse_fit_call checks the nesting, parses the text and hands the keys one by one to read_key,
 * which fills the call in place and passes nested objects on to read_units and read_coefficients.
 * The first ApiError ends the reading, and the half-filled call is dropped with it. Checks that
 * need several keys at once run after the last key. The writers take the same FitCall beside the
 * fit, because the cells, figures and report depend on its settings; nothing is kept between
 * calls.
 */
#include "server/request.h"

#include <array>
#include <nlohmann/json.hpp>

#include "batch/json_output.h"
#include "batch/numbers.h"
#include "batch/report_output.h"
#include "batch/summary_csv.h"
#include "batch/units.h"
#include "batch/version.h"
#include "figures/figures.h"
#include "figures/legend.h"
#include "server/limits.h"

namespace server {
namespace {

using Json = nlohmann::json;

// The first summary CSV column of a coefficient key (of the classic seven
// or of a named model's table).
std::string summary_column(std::string_view key) {
  // The keys and kCoefficientColumns are parallel arrays: entry k of one belongs to entry k of the
  // other, so they must keep the same order and length.
  for (std::size_t k = 0; k < analysis::kCoefficientKeys.size(); ++k) {
    if (analysis::kCoefficientKeys[k] == key) {
      return std::string(batch::kCoefficientColumns[k]);
    }
  }
  for (const batch::ModelColumn& c : batch::kModelCoefficientColumns) {
    if (c.key == key) return std::string(c.column);
  }
  // A key found in neither table serves as its own column name.
  return std::string(key);
}

// Deeper nesting than any request needs; the parser recurses.
constexpr int kDeepest = 32;

// One line without indentation. The replace handler puts U+FFFD in place of bytes that are not
// UTF-8; the default handler would throw in the middle of an answer.
std::string dumped(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The refusals of parse_fit_call and its helpers are built here, so they share status 400.
ApiError bad(std::string message, std::string where) {
  return ApiError{400, std::move(message), std::move(where)};
}

// The depth of the brackets outside strings; stops counting past kDeepest.
bool too_deep(std::string_view body) {
  // Only brackets outside strings count: {"data": "[[["} has depth 1, so pasted text full of
  // brackets is not refused.
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that \" does not end the string. After a backslash at
        // the very end, i passes the size and the loop stops.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // 32 open brackets pass, the 33rd is refused.
      if (++depth > kDeepest) return true;
    } else if (c == ']' || c == '}') {
      // An unmatched closer can take the depth below 0; the parser stops at that same closer, so
      // what follows it is not nested by the parser.
      --depth;
    }
  }
  return false;
}

std::string type_name(const Json& j) { return j.type_name(); }

// The want_ helpers return nullopt on success and leave out unchanged on a wrong type, null
// included, so callers can pass a settings field directly. The key opens the message and is also
// the error's where; nested callers pass a dotted path such as units.h.
std::optional<ApiError> want_string(const Json& j, const std::string& key,
                                    std::string& out) {
  if (!j.is_string()) {
    return bad(key + " must be a string, not " + type_name(j), key);
  }
  out = j.get<std::string>();
  return std::nullopt;
}

std::optional<ApiError> want_number(const Json& j, const std::string& key,
                                    double& out) {
  // True for whole numbers too, so 1 and 1.0 are both taken; the string "1" is not.
  if (!j.is_number()) {
    return bad(key + " must be a number, not " + type_name(j), key);
  }
  out = j.get<double>();
  return std::nullopt;
}

std::optional<ApiError> want_bool(const Json& j, const std::string& key,
                                  bool& out) {
  // Numbers do not stand for booleans: 1 is refused.
  if (!j.is_boolean()) {
    return bad(key + " must be true or false, not " + type_name(j), key);
  }
  out = j.get<bool>();
  return std::nullopt;
}

std::optional<ApiError> read_units(const Json& j, batch::ReadOptions& read) {
  if (!j.is_object()) return bad("units must be an object", "units");
  struct Slot {
    const char* key;
    batch::Quantity quantity;
    std::optional<batch::Unit>* unit;
  };
  // Ties a request key to the quantity whose unit names apply and to the option it fills. A new
  // unit key needs a row here and its name in the message below.
  const Slot slots[] = {
      {"h", batch::Quantity::kHead, &read.head},
      {"theta", batch::Quantity::kWaterContent, &read.water_content},
      {"K", batch::Quantity::kConductivity, &read.conductivity},
      {"D", batch::Quantity::kDiffusivity, &read.diffusivity},
  };
  for (const auto& [key, value] : j.items()) {
    const Slot* slot = nullptr;
    for (const Slot& s : slots) {
      // The comparison heeds case: K is a unit key, k is unknown.
      if (key == s.key) slot = &s;
    }
    const std::string where = "units." + key;
    if (slot == nullptr) {
      return bad("unknown unit " + key + " (h, theta, K, D)", where);
    }
    std::string text;
    if (auto e = want_string(value, where, text)) return e;
    // Empty text counts as no choice: the option stays unset, as if the key were left out.
    if (text.empty()) continue;
    // The quantity decides which names are valid, so a unit of h is not accepted for theta just
    // because it exists.
    std::optional<batch::Unit> unit = batch::parse_unit(slot->quantity, text);
    if (!unit) {
      return bad(where + ": unknown unit '" + text + "' (" +
                     std::string(batch::unit_choices(slot->quantity)) + ")",
                 where);
    }
    *slot->unit = std::move(unit);
  }
  return std::nullopt;
}

std::optional<ApiError> read_coefficients(const Json& j,
                                          batch::FitSettings& settings) {
  using State = batch::CoefficientChoice::State;
  if (!j.is_object())
    return bad("coefficients must be an object", "coefficients");
  for (const auto& [key, value] : j.items()) {
    const std::string where = "coefficients." + key;
    // Coefficients are numbered from 1 and the settings array from 0, hence the -1 below: l is
    // number 6 and lands in element 5.
    const std::optional<int> k = batch::coefficient_of(key);
    if (!k) {
      return bad("unknown coefficient " + key +
                     " (theta_r, theta_s, alpha, n, m, l, Ks)",
                 where);
    }
    if (!value.is_object()) return bad(where + " must be an object", where);
    batch::CoefficientChoice& c = settings.coefficients[size_t(*k - 1)];
    // c.fixed holds some number whether or not the request gave one, so the presence of a value
    // needs its own flag.
    bool has_value = false;
    for (const auto& [field, v] : value.items()) {
      const std::string at = where + "." + field;
      if (field == "state") {
        std::string state;
        if (auto e = want_string(v, at, state)) return e;
        if (state == "default") {
          c.state = State::kDefault;
        } else if (state == "fixed") {
          c.state = State::kFixed;
        } else if (state == "free") {
          c.state = State::kFree;
        } else {
          return bad(at + ": '" + state + "' is not default, fixed or free",
                     at);
        }
      } else if (field == "value") {
        // A null value counts as absent and leaves has_value false, so "fixed" with a null value
        // is still refused after the loop.
        if (v.is_null()) continue;
        if (auto e = want_number(v, at, c.fixed)) return e;
        has_value = true;
      } else if (field == "start") {
        // A null start likewise leaves c.start as it was.
        if (v.is_null()) continue;
        double start = 0.0;
        if (auto e = want_number(v, at, start)) return e;
        c.start = start;
      } else {
        return bad("unknown key " + at + " (state, value, start)", at);
      }
    }
    // Must wait for the end of the loop: Json keeps object keys sorted, so "state" is met before
    // "value", and a test in the state branch would refuse every fixed coefficient.
    if (c.state == State::kFixed && !has_value) {
      return bad(where + " is fixed without a value", where + ".value");
    }
  }
  return std::nullopt;
}

// Applies one top-level key to the call; nullopt means it was taken. Json hands the keys over in
// sorted order, not as written, so "coefficients" comes before "model" and a branch must not rely
// on a later key. When a key is repeated in the text, its last value is the one seen here.
std::optional<ApiError> read_key(const std::string& key, const Json& value,
                                 FitCall& call) {
  batch::FitSettings& s = call.settings;
  // Empty text is accepted here; only the type is checked.
  if (key == "data") return want_string(value, key, call.data);
  if (key == "name") {
    std::string name;
    if (auto e = want_string(value, key, name)) return e;
    // A blank name keeps the id already set. As "file" sorts before "name", a name that is not
    // blank wins when both are given, while source keeps the file's name.
    if (name.find_first_not_of(" \t") != std::string::npos) call.id = name;
    return std::nullopt;
  }
  if (key == "file") {
    std::string name;
    if (auto e = want_string(value, key, name)) return e;
    // Takes the full name, as id_of_name cuts folders itself; the erase below serves source alone.
    // For C:\lab\HOLLERN.DAT the id becomes HOLLERN and the source HOLLERN.DAT.
    call.id = id_of_name(name);
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    // A name that ends in a slash leaves nothing, so the source stays "pasted data".
    if (name.find_first_not_of(" \t") != std::string::npos) call.source = name;
    return std::nullopt;
  }
  if (key == "format") {
    std::string text;
    if (auto e = want_string(value, key, text)) return e;
    constexpr std::array<std::pair<std::string_view, TextFormat>, 4> kFormats{
        {{"auto", TextFormat::kAuto},
         {"csv", TextFormat::kCsv},
         {"columns", TextFormat::kColumns},
         {"datafile", TextFormat::kDataFile}}};
    for (const auto& [name, format] : kFormats) {
      if (text == name) {
        call.format = format;
        return std::nullopt;
      }
    }
    return bad("format '" + text + "' is not auto, csv, columns or datafile",
               key);
  }
  if (key == "model") {
    std::string text;
    if (auto e = want_string(value, key, text)) return e;
    // kolafit's names and message; a fit is of one model, so no list.
    batch::ModelList list = batch::parse_model_list(text, s);
    if (!list.error.empty()) return bad(list.error, key);
    // The comma test refuses a list even where it parses to a single model.
    if (list.models.size() != 1 || text.find(',') != std::string::npos) {
      return bad("model '" + text + "': a fit request names one model", key);
    }
    // Both fields are set together: an empty model means that MTYPE selects a classic type, and
    // fit_json chooses the figures and the report by that.
    s.MTYPE = list.models[0].MTYPE;
    s.model = list.models[0].model;
    return std::nullopt;
  }
  if (key == "only") {
    std::string text;
    if (auto e = want_string(value, key, text)) return e;
    if (text == "data") {
      s.only = batch::Only::kData;
    } else if (text == "retention") {
      s.only = batch::Only::kRetention;
    } else if (text == "conductivity") {
      s.only = batch::Only::kConductivity;
    } else {
      return bad("only '" + text + "' is not data, retention or conductivity",
                 key);
    }
    return std::nullopt;
  }
  if (key == "linear") return want_bool(value, key, s.linear);
  if (key == "multistart") return want_bool(value, key, call.multistart);
  if (key == "kd") {
    std::string text;
    if (auto e = want_string(value, key, text)) return e;
    const std::optional<batch::KdKind> kind = batch::parse_kd_kind(text);
    if (!kind) {
      return bad("kd '" + text + "' is not k-of-h, k-of-theta or d-of-theta",
                 key);
    }
    call.read.kd = *kind;
    // Records that the request named the kind, which the value of kd alone cannot show.
    call.read.kd_given = true;
    return std::nullopt;
  }
  if (key == "id_column") {
    std::string text;
    if (auto e = want_string(value, key, text)) return e;
    // An empty column name counts as not given.
    if (!text.empty()) call.read.id_column = text;
    return std::nullopt;
  }
  if (key == "units") return read_units(value, call.read);
  if (key == "coefficients") return read_coefficients(value, s);
  if (key == "W1") {
    if (auto e = want_number(value, key, s.W1)) return e;
    // Written as a negation so that NaN would fail as well.
    if (!(s.W1 > 0.0)) return bad("W1 must be above 0", key);
    return std::nullopt;
  }
  if (key == "MAXIT") {
    // Goes by how the number is written: 7 passes, while 7.0 is stored as a floating-point number
    // and refused like 2.5.
    if (!value.is_number_integer()) {
      return bad("MAXIT must be a whole number, not " + type_name(value), key);
    }
    // Read as long long and range-checked before the cast to int, so that a large number is
    // refused and not cut down to one that looks valid.
    const long long MAXIT = value.get<long long>();
    if (MAXIT < 0 || MAXIT > 1000) return bad("MAXIT must be 0 to 1000", key);
    s.MAXIT = int(MAXIT);
    return std::nullopt;
  }
  if (key == "figures") {
    if (!value.is_array()) return bad("figures must be an array", key);
    // Drops the default svg, so ["png"] gives PNG alone and [] gives no images.
    call.figures.clear();
    for (const Json& f : value) {
      std::string text;
      if (auto e = want_string(f, key, text)) return e;
      // kPdf stands for every text other than svg and png, "pdf" itself included, and is refused
      // just below.
      const plot::Format format = text == "svg"   ? plot::Format::kSvg
                                  : text == "png" ? plot::Format::kPng
                                                  : plot::Format::kPdf;
      if (format == plot::Format::kPdf) {
        return bad("figures: '" + text + "' is not svg or png", key);
      }
      call.figures.push_back(format);
    }
    return std::nullopt;
  }
  // The branches above all return, so only a key that none of them knows gets here.
  return bad("unknown key " + key, key);
}

// The text cells of a CSV line (its line end cut).
std::vector<std::string> cells_of(std::string line) {
  // Without this the last cell would end in a line feed.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return batch::split_line(line, ',');
}

// Values go out as text, not as JSON numbers, so their digits stay as shortest writes them. The
// order x, y, f, r, w must match the columns lists in fit_json.
Json observed_rows(const std::vector<analysis::FittedRow>& rows) {
  Json out = Json::array();
  for (const analysis::FittedRow& r : rows) {
    out.push_back({batch::shortest(r.x), batch::shortest(r.y),
                   batch::shortest(r.f), batch::shortest(r.r),
                   batch::shortest(r.w)});
  }
  return out;
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four digits for every started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Adding to i, not subtracting from the size, keeps the test right for fewer than 2 bytes, where
  // an unsigned difference would wrap.
  for (; i + 2 < bytes.size(); i += 3) {
    // The cast to unsigned char comes first: a byte from 0x80 up could be negative as a char, and
    // its sign bits would overwrite the neighbouring bytes.
    const unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                       unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       unsigned(static_cast<unsigned char>(bytes[i + 2]));
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One byte left gives two digits and "==", two bytes give three digits and "=". For "M" (0x4D) v
  // is 0x4D0000, the digits are 19 and 16, and the result is "TQ==".
  if (i < bytes.size()) {
    unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) {
      v |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
    }
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// The sample's own JSON line, read back for its texts.
Json sample_object(const batch::SampleFit& fit, const FitCall& call) {
  // The last argument turns exceptions off: text that does not parse gives a discarded value,
  // which texts_of reads as having no lists.
  return Json::parse(batch::sample_json(fit, call.settings, true), nullptr,
                     false);
}

Json texts_of(const Json& sample, const char* key) {
  // A missing list becomes [], so a row carries both keys in either case.
  if (!sample.is_object() || !sample.contains(key)) return Json::array();
  return sample[key];
}

}  // namespace

std::string id_of_name(std::string_view name) {
  // Folders go before the extension, so that a dot in a folder name is not taken for one: "a.b/c"
  // gives "c".
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A dot in first place is part of the name: ".hidden" stays whole.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  std::string id(name);
  if (id.find_first_not_of(" \t") == std::string::npos) return "sample";
  return id;
}

void set_multistart(batch::FitSettings& settings, bool on) {
  // On is kolafit fit's default --starts, off is its --starts 1.
  settings.starts = on ? analysis::kDefaultStarts : 1;
}

std::variant<FitCall, ApiError> parse_fit_call(std::string_view body) {
  // Has to come before Json::parse, which would otherwise meet the deep nesting first.
  if (too_deep(body)) {
    return bad(
        "the request nests deeper than " + std::to_string(kDeepest) + " levels",
        "");
  }
  Json j;
  try {
    j = Json::parse(body);
  } catch (const Json::parse_error& e) {
    // The library's text has a prefix with the exception's name, line and column up to its first
    // colon; the cut starts after that colon and space, since the byte position is already given.
    return bad(
        "the request is not JSON: at byte " + std::to_string(e.byte) + ": " +
            std::string(e.what()).substr(std::string(e.what()).find(':') + 2),
        "");
  }
  if (!j.is_object()) return bad("the request must be a JSON object", "");
  FitCall call;
  bool has_data = false;
  // With several faults the key that sorts first is reported, and capitals sort before small
  // letters: {"data": 5, "W1": -1} is refused for W1.
  for (const auto& [key, value] : j.items()) {
    if (auto e = read_key(key, value, call)) return *e;
    // Tracks that the key is there, not that its text holds anything.
    has_data = has_data || key == "data";
  }
  if (!has_data) return bad("the request has no data", "data");
  // Needs the complete settings, as whether a coefficient may be free or fixed depends on the
  // model: a free m is refused under vg-mualem.
  if (std::optional<std::string> refusal =
          batch::settings_refusal(call.settings)) {
    return bad(*refusal, "coefficients");
  }
  // Done once after the keys, so that a request without multistart gets the default starts too.
  set_multistart(call.settings, call.multistart);
  call.settings.property_table = true;  // as kolafit fit --json has it
  return call;
}

std::string error_json(const ApiError& error) {
  return dumped(Json{{"error", error.message}, {"where", error.where}});
}

// Most of the answer is built as one Json object and dumped; the kolafit document is then joined
// on as text. The keys of the dumped part therefore come out sorted, not in the order set here.
std::string fit_json(const batch::SampleFit& fit, const FitCall& call) {
  Json j;
  j["id"] = fit.id;
  j["outcome"] = std::string(batch::outcome_name(fit.outcome));
  j["reason"] = fit.reason;
  j["summary"] = {{"columns", batch::summary_columns()},
                  {"cells", cells_of(batch::summary_row(fit, call.settings))}};
  // Declared outside the branch, so that a fit without an analysis still answers with an empty
  // figures array; observed is then left out.
  Json figures = Json::array();
  if (fit.analysis) {
    const analysis::Analysis& a = *fit.analysis;
    // A fit without a K/D kind is labelled like K of h.
    const std::string kd_x =
        fit.kd_kind == batch::KdKind::kKofH || !fit.kd_kind ? "h_cm" : "theta";
    // The prefix says that the K/D values are logarithms: log10_K_cm_per_d, or K_cm_per_d when
    // fitted as they are.
    const std::string kd_y =
        std::string(a.log_transformed ? "log10_" : "") +
        (fit.kd_kind == batch::KdKind::kDofTheta ? "D_cm2_per_d"
                                                 : "K_cm_per_d");
    j["observed"] = {
        {"retention",
         {{"columns", {"h_cm", "theta", "fit", "residual", "weight"}},
          {"rows", observed_rows(a.fitted_retention)}}},
        {"kd",
         {{"columns", {kd_x, kd_y, "fit", "residual", "weight"}},
          {"rows", observed_rows(a.fitted_kd)}}}};
    // As kolafit fit --plot draws them: the property table asks for no
    // curves; a named model's curves are drawn as one of --model's list.
    const std::string model(batch::model_name(call.settings));
    // Holds a pointer into fit, not a copy, so fit must outlive the drawing.
    const figures::ModelFit shown[] = {{model, &a}};
    const std::vector<figures::SampleFigure> drawn =
        call.settings.model.empty()
            ? figures::sample_figures(a, fit.id, "",
                                      figures::TableCurves::kIgnored)
            : figures::model_figures(shown, fit.id);
    for (const figures::SampleFigure& f : drawn) {
      Json figure{{"kind", std::string(figures::kind_name(f.kind))}};
      for (plot::Format format : call.figures) {
        const plot::Output out = plot::render(f.figure, format);
        // A format that fails leaves its message on the figure and the others still run, so a
        // figure can hold both an error and an image.
        if (out.error) {
          figure["error"] = *out.error;
          continue;
        }
        // SVG is text and goes in as it is; PNG bytes are not valid UTF-8 and need base64 to fit
        // in a JSON string.
        figure[std::string(plot::extension(format))] =
            format == plot::Format::kSvg ? out.bytes : base64(out.bytes);
      }
      figures.push_back(std::move(figure));
    }
  }
  j["figures"] = std::move(figures);
  j["csv"] = batch::summary_header() + batch::summary_row(fit, call.settings);
  // The classic report is the classic types' alone, as in kolafit fit.
  j["report"] = call.settings.model.empty() ? batch::sample_report(fit) : "";
  // The document's file list names the sample's id, not call.source.
  const std::vector<std::string> files{call.id};
  std::string document = batch::json_head(call.settings, call.read, files) +
                         batch::sample_json(fit, call.settings, true) +
                         batch::json_tail(false);
  // kolafit's JSON goes in as it writes it, not read and written again.
  std::string out = dumped(j);
  // Takes off the closing brace so that one more member can follow; the return adds it again. The
  // object already has members, so the leading comma is right: {"id":"a"} becomes
  // {"id":"a","json":...}.
  out.pop_back();
  while (!document.empty() && document.back() == '\n') document.pop_back();
  return out + ",\"json\":" + document + "}";
}

std::string row_json(const batch::SampleFit& fit, const FitCall& call,
                     long index) {
  // Parsed once and used for both text lists below.
  const Json sample = sample_object(fit, call);
  Json j{{"index", index},
         {"id", fit.id},
         {"outcome", std::string(batch::outcome_name(fit.outcome))},
         {"reason", fit.reason},
         {"cells", cells_of(batch::summary_row(fit, call.settings))},
         {"warnings", texts_of(sample, "warnings")},
         {"diagnostics", texts_of(sample, "diagnostics")}};
  return dumped(j);
}

std::string columns_json() { return dumped(Json(batch::summary_columns())); }

std::string timed_out_reason(const Limits& limits) {
  return "the fit took longer than " + batch::shortest(limits.fit_seconds) +
         " s, the server's bound for one fit";
}

std::string version_json(const Limits& limits) {
  Json models = Json::array();
  for (std::size_t i = 0; i < batch::kModelNames.size(); ++i) {
    // Classic types are numbered from 1 in the order of kModelNames.
    const int MTYPE = int(i) + 1;
    models.push_back({{"name", std::string(batch::model_name(MTYPE))},
                      {"title", figures::model_title(MTYPE)},
                      {"named", false}});
  }
  for (analysis::NamedModel m : analysis::kNamedModels) {
    // The summary CSV's columns of its coefficients, in the model's order.
    Json columns = Json::array();
    // The local variable models does not hide the namespace here, as a name before :: is looked up
    // among namespaces and types only.
    for (const models::CoefficientBounds& b : analysis::coefficient_table(m)) {
      columns.push_back({{"key", std::string(b.name)},
                         {"column", summary_column(b.name)},
                         {"unit", std::string(b.unit)}});
    }
    models.push_back({{"name", std::string(analysis::model_name(m))},
                      {"title", figures::model_title(m)},
                      {"named", true},
                      {"columns", std::move(columns)}});
  }
  Json keys = Json::array();
  for (std::string_view key : analysis::kCoefficientKeys) {
    keys.push_back(std::string(key));
  }
  // The units kolafit fit's help lists, first the base unit.
  auto units = [](batch::Quantity q) {
    Json list = Json::array();
    std::string_view choices = batch::unit_choices(q);
    while (!choices.empty()) {
      // Cuts one name per pass: "cm|mm" gives "cm", then "mm". Without a bar, substr takes the
      // whole rest and choices becomes empty, which ends the loop.
      const std::size_t bar = choices.find('|');
      list.push_back(std::string(choices.substr(0, bar)));
      choices = bar == std::string_view::npos ? "" : choices.substr(bar + 1);
    }
    return list;
  };
  return dumped(Json{{"kolafit", std::string(batch::kVersion)},
                     {"models", std::move(models)},
                     {"units",
                      {{"h", units(batch::Quantity::kHead)},
                       {"theta", units(batch::Quantity::kWaterContent)},
                       {"K", units(batch::Quantity::kConductivity)},
                       {"D", units(batch::Quantity::kDiffusivity)}}},
                     {"coefficients", std::move(keys)},
                     {"limits",
                      {{"body_bytes", limits.body_bytes},
                       {"batch_samples", limits.batch_samples},
                       {"sample_points", limits.sample_points},
                       {"batch_points", limits.batch_points},
                       {"fits_at_once", limits.fits_at_once},
                       {"fit_seconds", limits.fit_seconds},
                       {"jobs", limits.jobs}}}});
}

}  // namespace server
