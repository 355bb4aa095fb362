/*
 * Writes a sample's figures to files and prepares what that needs: a file name from an id, a
 * format list from text, and the target folder. write_figures cleans the stem once, builds a path
 * for each pairing of figure and format, and sorts the results of plot::save into paths and
 * messages. It does not call make_folder, so a caller runs that first where the folder may be
 * missing.
 */
#include "figures/output.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "plot/file.h"

namespace figures {

namespace {

constexpr std::size_t kLongest = 100;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // The cast matters: tolower is undefined for a negative char, which a UTF-8 byte can be.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

std::string_view trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string safe_name(std::string_view id) {
  std::string name;
  // One byte goes out for each byte in, so the limit on the input also bounds the name.
  for (const char c : id.substr(0, kLongest)) {
    const auto u = static_cast<unsigned char>(c);
    // The range test stands before isalnum because a locale may count bytes from 0x80 up as
    // letters. A dot is kept only after another byte, so ".." gives "_.".
    const bool keep = (u < 0x80 && std::isalnum(u)) || c == '-' || c == '_' ||
                      (c == '.' && !name.empty());
    name.push_back(keep ? c : '_');
  }
  if (name.empty()) name = "_";
  return name;
}

std::optional<std::vector<plot::Format>> parse_formats(std::string_view list) {
  std::vector<plot::Format> formats;
  while (true) {
    const std::size_t comma = list.find(',');
    // After a trailing comma the rest is empty, and an empty item matches no extension, so "png,"
    // is refused.
    const std::string item = lower(trimmed(list.substr(0, comma)));
    std::optional<plot::Format> format;
    for (const plot::Format f :
         {plot::Format::kSvg, plot::Format::kPng, plot::Format::kPdf}) {
      if (item == plot::extension(f)) format = f;
    }
    if (!format) return std::nullopt;
    for (const plot::Format f : formats) {
      if (f == *format) return std::nullopt;
    }
    formats.push_back(*format);
    if (comma == std::string_view::npos) return formats;
    list.remove_prefix(comma + 1);
  }
}

std::string figure_file_name(std::string_view stem, Kind kind,
                             plot::Format format) {
  return std::string(stem) + "-" + std::string(kind_name(kind)) + "." +
         std::string(plot::extension(format));
}

Written write_figures(std::span<const SampleFigure> figures,
                      const std::string& folder, std::string_view stem,
                      std::span<const plot::Format> formats) {
  Written written;
  const std::string safe = safe_name(stem);
  const std::string prefix =
      folder.empty() ? "" : folder.back() == '/' ? folder : folder + "/";
  // Paths differ only by kind and format, so two figures of one kind would share a file.
  for (const SampleFigure& f : figures) {
    for (const plot::Format format : formats) {
      const std::string path =
          prefix + figure_file_name(safe, f.kind, format);
      if (std::optional<std::string> error = plot::save(f.figure, format, path)) {
        written.errors.push_back(std::move(*error));
      } else {
        written.files.push_back(path);
      }
    }
  }
  return written;
}

std::optional<std::string> make_folder(const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return std::nullopt;
  std::filesystem::create_directories(folder, ec);
  if (!ec && !std::filesystem::is_directory(folder, ec)) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) return "cannot create folder " + folder + ": " + ec.message();
  return std::nullopt;
}

}  // namespace figures
