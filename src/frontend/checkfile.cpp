/*
 * Tests whether a file name is taken and, where needed, replaces it in the caller's string. A
 * missing data file is marked without a message, while a taken output or plot name gives way to a
 * fixed fallback, announced on a cleared screen that waits for Return.
 */
#include "frontend/checkfile.h"

#include <string>

#include "classic/run_files.h"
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

// Pads with blanks or cuts, so the result has 12 characters whatever the length of the text.
std::string padded12(std::string_view text) {
  std::string name(text);
  name.resize(12, ' ');
  return name;
}

}  // namespace

bool file_exists(std::string_view name) {
  return classic::file_exists_in("", name);
}

bool output_name_taken(std::string_view name) {
  return classic::output_name_taken_in("", name);
}

void CHECKFILE(textio::Console& console, std::string& name, int kind) {
  if (kind == 1) {
    if (!file_exists(name)) name = padded12(classic::kMissingMarker);
    return;
  }
  // A run writes no file through a link.
  if (!output_name_taken(name)) return;
  textio::CLEARSCREEN(console);
  switch (kind) {
    case 2:
      console.write(kOutputExists);
      name = padded12(classic::kFallbackOutput);
      break;
    case 3:
      console.write(kRetentionExists);
      name = padded12(classic::kFallbackRetention);
      break;
    // Kind 4 lands here, as would any kind other than 1, 2 and 3.
    default:
      console.write(kConductivityExists);
      name = padded12(classic::kFallbackConductivity);
      break;
  }
  // The pause comes last, so that the message can be read before the caller draws over it.
  textio::HITRETURN(console);
}

}  // namespace frontend
