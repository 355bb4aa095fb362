// Keyboard reads of the front-end dialogues that must stop the program when
// the keyboard input ends (a closed terminal, a script out of answers).
#ifndef KOLA_FRONTEND_KEYBOARD_H_
#define KOLA_FRONTEND_KEYBOARD_H_

#include <string>
#include <string_view>

#include "textio/channels.h"

namespace frontend {

// Throws textio::FatalInput with exit code kInputEnded; `where` names the
// question, e.g. "the options menu".
[[noreturn]] void keyboard_input_ended(std::string_view where);

// One keyboard line, without its line end; end of input throws as above.
std::string keyboard_line(textio::Console& console, std::string_view where);

// Whether a typed text holds a carriage return, which KOLA.CTL, one text
// per line, cannot hold.
bool holds_carriage_return(std::string_view text);

}  // namespace frontend

#endif  // KOLA_FRONTEND_KEYBOARD_H_
