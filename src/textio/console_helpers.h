// The small console operations every screen uses: clearing the screen, the
// pause, and the messages for a typed number that cannot be decoded.
#ifndef KOLA_TEXTIO_CONSOLE_HELPERS_H_
#define KOLA_TEXTIO_CONSOLE_HELPERS_H_

#include "textio/channels.h"

namespace textio {

// ESC [ 2J, left open: the next record starts in the top left corner and
// shows its first character.
void CLEARSCREEN(Console& console);

// "HIT RETURN TO CONTINUE" from screen column 29, then one keyboard line,
// whatever it holds. Throws FatalInput (kInputEnded) at the end of input.
void HITRETURN(Console& console);

// The message for status 6101, left open for the answer; nothing otherwise.
void INTMSG(Console& console, int status);

// The message for status 6103, left open for the answer; nothing otherwise.
void REALMSG(Console& console, int status);

}  // namespace textio

#endif  // KOLA_TEXTIO_CONSOLE_HELPERS_H_
