// Figures to disk: a file appears whole or not at all.
#ifndef KOLA_PLOT_FILE_H_
#define KOLA_PLOT_FILE_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "plot/figure.h"
#include "plot/render.h"

namespace plot {

// Writes `bytes` to `path`: to a new temporary file in the same folder,
// flushed to disk, then renamed over `path`, so a reader never sees part of
// a figure and a failure leaves `path` as it was and no temporary file
// behind. The new file gets the usual permissions (0666 less the umask).
// Returns nullopt, or "cannot write figure <path>: <the system's reason>".
std::optional<std::string> write_file(const std::string& path,
                                      std::string_view bytes);

// render(figure, format), then write_file(path, ...); the first error.
std::optional<std::string> save(const Figure& figure, Format format,
                                const std::string& path);

// render_pdf(pages), then write_file(path, ...); the first error.
std::optional<std::string> save_pdf(std::span<const Figure> pages,
                                    const std::string& path);

}  // namespace plot

#endif  // KOLA_PLOT_FILE_H_
