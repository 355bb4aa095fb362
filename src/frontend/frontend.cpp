#include "frontend/frontend.h"

#include <optional>
#include <string>

#include "frontend/checkfile.h"
#include "frontend/control_file.h"
#include "frontend/create_dialogue.h"
#include "frontend/dos_screen.h"
#include "frontend/endrun.h"
#include "frontend/listing.h"
#include "frontend/menu.h"
#include "textio/console_helpers.h"
#include "textio/layout.h"

namespace frontend {
namespace {

// Told when KOLA.CTL could not be written; the file stays as it was.
constexpr textio::Layout kNotUpdated{
    "(10(/),14X,'CONTROL FILE KOLA.CTL NOT UPDATED:',/,14X,A)"};
constexpr textio::Layout kNotCreated{
    "(10(/),14X,'CONTROL FILE KOLA.CTL NOT CREATED:',/,14X,A)"};

void tell_not_written(textio::Console& console, const textio::Layout& layout,
                      const std::string& why) {
  textio::CLEARSCREEN(console);
  console.write(layout, why);
  textio::HITRETURN(console);
}

// One listing screen and its change dialogue, until the answer moves on.
template <class List>
void list_until_done(textio::Console& console, RunSettings& settings,
                     List list) {
  do {
    list(console, settings);
  } while (CHANGEITEM(console, settings) != 0);
}

}  // namespace

void FRONTEND(Devices& devices, RunSettings& settings, int& IFIRST) {
  textio::Console& console = devices.console;
  // Tested on every call; only the first pass uses it.
  const bool have_control_file = file_exists(kControlFileName);
  bool listing = false;
  if (IFIRST != 1) {
    bool written = true;
    if (!have_control_file) {
      if (std::optional<std::string> why = CREATECTL(console, settings)) {
        // The answers stay in memory; option 3 can try the write again.
        tell_not_written(console, kNotCreated, *why);
        written = false;
      }
    }
    if (written) settings = READCTL(kControlFileName);
    listing = true;
  }
  for (;;) {
    if (listing) {
      list_until_done(console, settings, LIST1);
      list_until_done(console, settings, LIST2);
      list_until_done(console, settings, LIST3);
    }
    listing = false;
    IFIRST = 1;
    switch (MENU(console)) {
      case 1:
        listing = true;
        break;
      case 2:
        CHECKFILE(console, settings.OUTFILE, 2);
        CHECKFILE(console, settings.RETFILE, 3);
        CHECKFILE(console, settings.CONFILE, 4);
        return;
      case 3:
        if (std::optional<std::string> why = WRITECTL(settings)) {
          tell_not_written(console, kNotUpdated, *why);
          break;
        }
        ENDRUN(console);
      case 4:
        ENDRUN(console);
      default:
        DOSSCREEN(console, devices.interpreter, settings.INFILE,
                  settings.OUTFILE, settings.RETFILE, settings.CONFILE);
        break;
    }
  }
}

}  // namespace frontend
