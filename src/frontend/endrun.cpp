/*
 * Ends the program by throwing rather than calling exit(), so callers unwind up to the handler.
 */
#include "frontend/endrun.h"

#include "textio/console_helpers.h"
#include "textio/errors.h"

namespace frontend {

void ENDRUN(textio::Console& console) {
  textio::CLEARSCREEN(console);
  console.end_open_line();
  console.write_raw("Stop - Program terminated.\r\n");
  throw textio::ProgramEnd(0);
}

}  // namespace frontend
