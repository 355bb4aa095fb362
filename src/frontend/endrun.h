// ENDRUN: the program's end from the quit options.
#ifndef KOLA_FRONTEND_ENDRUN_H_
#define KOLA_FRONTEND_ENDRUN_H_

#include "textio/channels.h"

namespace frontend {

// Clears the screen, writes "Stop - Program terminated." on its own line and
// throws textio::ProgramEnd(0). Does not return.
[[noreturn]] void ENDRUN(textio::Console& console);

}  // namespace frontend

#endif  // KOLA_FRONTEND_ENDRUN_H_
