// kola.read_csv and kola.read_datafile through kolafit's own readers
// (batch::index_inputs and load_sample, batch::read_data_file): the same
// files, column names, units, ids and messages as `kolafit fit`.
#include "readers.h"

#include <pybind11/stl.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batch/csv_table.h"
#include "batch/data_file_input.h"
#include "batch/fit.h"
#include "batch/inputs.h"
#include "batch/sample.h"
#include "batch/units.h"
#include "support.h"

namespace kola_python {
namespace {

using Text = std::optional<std::string>;

// A unit that was not given stays nullopt. An unknown one raises a ValueError that names the
// argument and lists the choices.
std::optional<batch::Unit> unit_of(const Text& text, batch::Quantity quantity,
                                   const char* name) {
  if (!text) return std::nullopt;
  std::optional<batch::Unit> unit = batch::parse_unit(quantity, *text);
  if (!unit) {
    throw py::value_error(std::string(name) + " '" + *text + "': expected " +
                          std::string(batch::unit_choices(quantity)));
  }
  return unit;
}

batch::ReadOptions options_of(const Text& id, const Text& kd,
                              const Text& h_unit, const Text& k_unit,
                              const Text& d_unit, const Text& theta_unit) {
  batch::ReadOptions o;
  o.id_column = id;
  if (kd) {
    const std::optional<batch::KdKind> kind = batch::parse_kd_kind(*kd);
    if (!kind) {
      throw py::value_error("kd '" + *kd +
                            "': expected k-of-h, k-of-theta or d-of-theta");
    }
    o.kd = *kind;
    // Tells a kind the caller asked for from the value o.kd has by default.
    o.kd_given = true;
  }
  o.head = unit_of(h_unit, batch::Quantity::kHead, "h_unit");
  o.conductivity = unit_of(k_unit, batch::Quantity::kConductivity, "k_unit");
  o.diffusivity = unit_of(d_unit, batch::Quantity::kDiffusivity, "d_unit");
  o.water_content =
      unit_of(theta_unit, batch::Quantity::kWaterContent, "theta_unit");
  return o;
}

// A file that cannot be opened or read: OSError; bad content: ValueError.
[[noreturn]] void raise_read_error(const std::string& error, bool file_error) {
  if (file_error) raise_os_error(error);
  // Set through the C API because the message may quote bytes of a file that are not UTF-8. text()
  // escapes them, while py::value_error would hand them to Python undecoded.
  PyErr_SetObject(PyExc_ValueError, text(error).ptr());
  throw py::error_already_set();
}

// A weight below 0.001 is "not given": 1, as the analysis takes it.
double weight(double w) { return w < 0.001 ? 1.0 : w; }

// Four parallel columns: add extends them together, so index i is the same observation in all of
// them. Repeated calls append, which lets many samples share one frame.
struct Points {
  std::vector<std::string> ids;
  std::vector<double> x, y, w;

  void add(const std::string& id, const std::vector<analysis::Observation>& o) {
    for (const analysis::Observation& p : o) {
      ids.push_back(id);
      x.push_back(p.x);
      y.push_back(p.y);
      // 0.0005, zero and negative weights come out as 1; 0.001 itself is kept.
      w.push_back(weight(p.w));
    }
  }

  py::dict dict(const char* x_key, const char* y_key) const {
    // A list made with a size starts with empty slots, so each one must be filled before the list
    // is handed out.
    py::list code(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) code[i] = text(ids[i]);
    py::dict d;
    d["code"] = code;
    d[x_key] = array_of(x);
    d[y_key] = array_of(y);
    d["w"] = array_of(w);
    return d;
  }
};

// With with_id the sample's id is put in front, for results that mix the warnings of several
// samples.
py::list warnings_of(const batch::Sample& s, bool with_id) {
  py::list out;
  for (const batch::Warning& w : batch::reading_warnings(s)) {
    out.append(text(with_id ? s.id + ": " + w.text : w.text));
  }
  return out;
}

// Loads all samples with the GIL released and looks at failures only afterwards, since raising
// needs the GIL. Then it checks that the samples agree on one kind of K/D data, and last it builds
// the frames, so an error leaves no partial result.
py::dict read_csv(const std::vector<std::string>& paths, const Text& id,
                  const Text& kd, const Text& h_unit, const Text& k_unit,
                  const Text& d_unit, const Text& theta_unit) {
  if (paths.empty()) throw py::value_error("no file to read");
  // Built while the GIL is still held; a bad unit or kind ends the call before any file is opened.
  const batch::ReadOptions options =
      options_of(id, kd, h_unit, k_unit, d_unit, theta_unit);
  batch::InputsRead read;
  std::vector<batch::Sample> samples;
  {
    py::gil_scoped_release release;
    read = batch::index_inputs(paths, options, nullptr);
    if (read.inputs) {
      samples.reserve(read.inputs->samples.size());
      for (const batch::SampleEntry& entry : read.inputs->samples) {
        samples.push_back(batch::load_sample(*read.inputs, entry, options));
        // Loading stops at the first failed sample, which is then the last in the list. The loop
        // below raises its error, unless two samples before it already clash in their kind of K/D
        // data.
        if (samples.back().error) break;
      }
    }
  }
  if (!read.inputs) raise_read_error(read.error, read.file_error);
  const batch::Sample* with_kd = nullptr;
  for (const batch::Sample& s : samples) {
    if (s.error) raise_read_error(*s.error, s.file_error);
    // A sample without K/D data fits with either kind and takes no part in the comparison.
    if (!s.kd_kind) continue;
    if (with_kd == nullptr) {
      // The first sample with a kind sets the one the others must match. The pointer stays valid
      // because samples no longer grows.
      with_kd = &s;
    } else if (*with_kd->kd_kind != *s.kd_kind) {
      PyErr_SetObject(
          PyExc_ValueError,
          text("'" + with_kd->id + "' has " +
               std::string(batch::kd_kind_label(*with_kd->kd_kind)) +
               " data and '" + s.id + "' " +
               std::string(batch::kd_kind_label(*s.kd_kind)) +
               " data: the frames hold one kind; read the files apart")
              .ptr());
      throw py::error_already_set();
    }
  }
  Points retention, kd_points;
  py::list warnings;
  for (const batch::Sample& s : samples) {
    retention.add(s.id, s.retention);
    kd_points.add(s.id, s.kd);
    // All warnings go into one list, so each carries its sample's id.
    for (const py::handle w : warnings_of(s, true)) warnings.append(w);
  }
  py::list notes;
  for (const std::string& note : read.inputs->notes) notes.append(text(note));
  py::dict d;
  d["retention"] = retention.dict("h", "theta");
  d["kd"] = kd_points.dict("x", "y");
  // Both branches are cast to py::object, because the conditional needs one common type. None
  // means that no sample had K/D data.
  d["kd_kind"] = with_kd != nullptr
                     ? py::object(py::str(
                           std::string(batch::kd_kind_name(*with_kd->kd_kind))))
                     : py::object(py::none());
  d["notes"] = notes;
  d["warnings"] = warnings;
  return d;
}

// One file is one sample here, so the result is plain arrays without a code column. kd is
// required, unlike in read_csv.
py::dict read_datafile(const std::string& path, const std::string& kd,
                       const Text& h_unit, const Text& k_unit,
                       const Text& d_unit, const Text& theta_unit) {
  const batch::ReadOptions options =
      options_of(std::nullopt, kd, h_unit, k_unit, d_unit, theta_unit);
  batch::Sample s;
  {
    py::gil_scoped_release release;
    // The file name without directory and extension serves as the id: data/loam.txt gives "loam".
    s = batch::read_data_file(path, std::filesystem::path(path).stem().string(),
                              options);
  }
  if (s.error) raise_read_error(*s.error, s.file_error);
  Points retention, kd_points;
  retention.add(s.id, s.retention);
  kd_points.add(s.id, s.kd);
  py::dict d;
  d["h"] = array_of(retention.x);
  d["theta"] = array_of(retention.y);
  d["w_theta"] = array_of(retention.w);
  d["kd_x"] = array_of(kd_points.x);
  d["kd_y"] = array_of(kd_points.y);
  d["w_kd"] = array_of(kd_points.w);
  // With a single sample the id would add nothing to the warnings.
  d["warnings"] = warnings_of(s, false);
  return d;
}

}  // namespace

void add_readers(py::module_& m) {
  m.def("read_csv", &read_csv, py::arg("paths"), py::arg("id"), py::arg("kd"),
        py::arg("h_unit"), py::arg("k_unit"), py::arg("d_unit"),
        py::arg("theta_unit"));
  m.def("read_datafile", &read_datafile, py::arg("path"), py::arg("kd"),
        py::arg("h_unit"), py::arg("k_unit"), py::arg("d_unit"),
        py::arg("theta_unit"));
  // The optional reaches Python as a float or, when empty, as None, through the casters of
  // pybind11/stl.h.
  m.def(
      "read_number",
      [](const std::string& cell) -> std::optional<double> {
        return batch::read_number(cell);
      },
      py::arg("cell"));
  // The message passes through text, so bytes in it that are not UTF-8 come back as escapes
  // instead of raising.
  m.def(
      "unreadable_cell",
      [](const std::string& where, const std::string& column,
         const std::string& cell) {
        return text(batch::unreadable_cell(where, column, cell));
      },
      py::arg("where"), py::arg("column"), py::arg("cell"));
}

}  // namespace kola_python
