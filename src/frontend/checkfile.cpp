#include "frontend/checkfile.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <string>

#include "textio/console_helpers.h"
#include "textio/files.h"
#include "textio/layout.h"

namespace frontend {
namespace {

constexpr textio::Layout kOutputExists{
    "(10(/),14X,'OUPUT FILE ALREADY EXISTS.  OUTFILE SET TO KOLA.OUT',/)"};
constexpr textio::Layout kRetentionExists{
    "(10(/),8X,'PLOT FILE FOR RETENTION ALREADY EXISTS. PLOT FILE SET TO "
    "RETPLT.OUT',/)"};
constexpr textio::Layout kConductivityExists{
    "(10(/),15X,'PLOT FILE FOR CONDUCTIVITY/DIFFUSIVITY ALREADY EXISTS.',/,"
    "24X,' PLOT FILE SET TO CONPLT.OUT')"};

std::string padded12(std::string_view text) {
  std::string name(text);
  name.resize(12, ' ');
  return name;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The printer, the console and their kin open as devices, never as files of
// the working folder: a run must treat them as taken.
bool is_device_name(std::string_view name) {
  const std::string u = upper(name);
  if (u == "PRN" || u == "CON" || u == "NUL" || u == "AUX") return true;
  if (u.size() == 4 && (u.starts_with("COM") || u.starts_with("LPT")) &&
      u[3] >= '1' && u[3] <= '9') {
    return true;
  }
  return false;
}

// Whether the name is taken; `link_itself`: a symbolic link counts, wherever
// it leads.
bool exists(std::string_view name, bool link_itself) {
  // The name a run would open.
  name = textio::trim_file_name(name);
  // The system sees a name only up to a NUL; a run opens that file, so that
  // is the file tested.
  name = name.substr(0, name.find('\0'));
  if (name.empty()) return false;
  if (is_device_name(name)) return true;
  const std::string path(name);
  struct stat info;
  return (link_itself ? ::lstat(path.c_str(), &info)
                      : ::stat(path.c_str(), &info)) == 0;
}

}  // namespace

bool file_exists(std::string_view name) { return exists(name, false); }

bool output_name_taken(std::string_view name) { return exists(name, true); }

void CHECKFILE(textio::Console& console, std::string& name, int kind) {
  if (kind == 1) {
    if (!file_exists(name)) name = padded12("*MISSING*");
    return;
  }
  // A run writes no file through a link.
  if (!output_name_taken(name)) return;
  textio::CLEARSCREEN(console);
  switch (kind) {
    case 2:
      console.write(kOutputExists);
      name = padded12("KOLA.OUT");
      break;
    case 3:
      console.write(kRetentionExists);
      name = padded12("RETPLT.OUT");
      break;
    default:
      console.write(kConductivityExists);
      name = padded12("CONPLT.OUT");
      break;
  }
  textio::HITRETURN(console);
}

}  // namespace frontend
