/*
 * Settles which files a run may use before it opens them. A lookup trims the name, joins it to the
 * run's folder and asks the file system, so an answer holds for the moment of the call. Input and
 * output checks share one helper and differ in how they treat symbolic links. The adjusting
 * functions rewrite the settings in place, so colliding_name speaks for the final names when it is
 * called after them.
 */
#include "classic/run_files.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <filesystem>

#include "classic/control_file.h"
#include "textio/file_identity.h"
#include "textio/files.h"

namespace classic {
namespace {

std::string padded12(std::string_view text) {
  std::string name(text);
  name.resize(12, ' ');
  return name;
}

// The printer, the console and their kin open as devices, never as files of
// the folder: a run treats them as taken.
bool is_device_name(std::string_view name) {
  std::string u(name);
  for (char& c : u) {
    // The cast to unsigned char is needed because toupper is undefined for a negative char.
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (u == "PRN" || u == "CON" || u == "NUL" || u == "AUX") return true;
  // The length test comes first so that u[3] exists; LPT3 passes, while COM0 and COM10 do not.
  return u.size() == 4 && (u.starts_with("COM") || u.starts_with("LPT")) &&
         u[3] >= '1' && u[3] <= '9';
}

// Whether the name is taken in `folder`; `link_itself`: a symbolic link
// counts, wherever it leads.
bool taken(const std::string& folder, std::string_view name, bool link_itself) {
  name = run_file_name(name);
  // The system sees a name only up to a NUL; a run opens that file.
  name = name.substr(0, name.find('\0'));
  // Without this return a blank name would resolve to the folder itself, which exists, and would
  // count as taken.
  if (name.empty()) return false;
  if (is_device_name(name)) return true;
  const std::string path = path_in(folder, name);
  struct stat info {};
  // A dangling link separates the two calls: lstat finds the link, so an output name is taken,
  // while stat fails, so an input is missing.
  return (link_itself ? ::lstat(path.c_str(), &info)
                      : ::stat(path.c_str(), &info)) == 0;
}

}  // namespace

std::string_view run_file_name(std::string_view name) {
  return textio::trim_file_name(name);
}

std::string path_in(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  return (std::filesystem::path(folder) / std::string(name)).string();
}

bool file_exists_in(const std::string& folder, std::string_view name) {
  return taken(folder, name, false);
}

bool output_name_taken_in(const std::string& folder, std::string_view name) {
  return taken(folder, name, true);
}

void mark_missing_data_file(const std::string& folder, RunSettings& s) {
  if (!file_exists_in(folder, s.INFILE)) s.INFILE = padded12(kMissingMarker);
}

void apply_forward_rule(RunSettings& s) {
  if (s.MFIT != 3) return;
  s.MAXIT = 0;
  s.params.INDEX.fill(0);
}

std::vector<FallbackName> apply_fallback_names(const std::string& folder,
                                               RunSettings& s) {
  std::vector<FallbackName> changed;
  const std::array<std::pair<std::string*, std::string_view>, 3> files{{
      {&s.OUTFILE, kFallbackOutput},
      {&s.RETFILE, kFallbackRetention},
      {&s.CONFILE, kFallbackConductivity},
  }};
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string& name = *files[i].first;
    if (!output_name_taken_in(folder, name)) continue;
    // The old name must be copied before the assignment below, because run_file_name gives a view
    // into the string being replaced. The index plus 2 is the item number: RETFILE at index 1 is
    // item 3.
    changed.push_back({int(i) + 2, std::string(run_file_name(name)),
                       std::string(files[i].second)});
    name = padded12(files[i].second);
  }
  return changed;
}

std::optional<std::string> colliding_name(const std::string& folder,
                                          const RunSettings& s) {
  const std::array<std::string_view, 3> names{run_file_name(s.OUTFILE),
                                              run_file_name(s.RETFILE),
                                              run_file_name(s.CONFILE)};
  const std::string_view data = s.MFIT != 3 ? run_file_name(s.INFILE) : "";
  for (std::size_t a = 0; a < names.size(); ++a) {
    const std::string_view name = names[a];
    if (name.empty()) continue;
    auto same = [&](std::string_view other) {
      return !other.empty() &&
             textio::same_file(path_in(folder, name), path_in(folder, other));
    };
    // Starting at a + 1 compares a pair once, and the name returned is the earlier of the two.
    for (std::size_t b = a + 1; b < names.size(); ++b) {
      if (same(names[b])) return std::string(name);
    }
    if (same(data) || same(kControlFileName)) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace classic
