// A sample's figures as files in a folder: named by the sample id made safe
// as a file name, in the formats asked. Every failure is reported and the
// rest goes on.
#ifndef KOLA_FIGURES_OUTPUT_H_
#define KOLA_FIGURES_OUTPUT_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "figures/figures.h"
#include "plot/render.h"

namespace figures {

// The id with every byte but ASCII letters, digits, '-', '_' and '.' turned
// into '_', a leading '.' too (no hidden files, no "." or ".."), at most 100
// bytes; "_" for an empty id: the one rule of kolafit's per-sample files
// (batch::safe_name is this function). The result never
// names a path outside the folder, and safe_name(safe_name(x)) ==
// safe_name(x), so a name made by batch::FileNamer passes unchanged.
[[nodiscard]] std::string safe_name(std::string_view id);

// "svg", "png", "pdf" separated by commas, each at most once, in the order
// given; nullopt for anything else (an empty list, an empty item, an
// unknown or repeated format).
[[nodiscard]] std::optional<std::vector<plot::Format>> parse_formats(
    std::string_view list);

// "<stem>-<kind>.<extension>", e.g. "4680-retention.png".
[[nodiscard]] std::string figure_file_name(std::string_view stem, Kind kind,
                                           plot::Format format);

struct Written {
  std::vector<std::string> files;   // paths written, in order
  std::vector<std::string> errors;  // one message per file not written
};

// Writes every figure in every format into `folder` (which must exist),
// named figure_file_name(safe_name(stem), ...); each file whole or not at
// all (see plot::write_file). A file that cannot be drawn or written gives
// its message ("cannot write figure <path>: <reason>") and the others are
// still written.
Written write_figures(std::span<const SampleFigure> figures,
                      const std::string& folder, std::string_view stem,
                      std::span<const plot::Format> formats);

// Creates `folder` and its parents when missing; nullopt, or "cannot create
// folder <folder>: <reason>" (also when it is something else than a
// folder).
[[nodiscard]] std::optional<std::string> make_folder(const std::string& folder);

}  // namespace figures

#endif  // KOLA_FIGURES_OUTPUT_H_
