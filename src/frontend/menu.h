// MENU: the options menu of the front end.
#ifndef KOLA_FRONTEND_MENU_H_
#define KOLA_FRONTEND_MENU_H_

#include "textio/channels.h"

namespace frontend {

// Shows the menu and returns a selection from 1 to 5. Only the first two
// characters of the answer count. End of keyboard input throws
// textio::FatalInput (exit code 1).
int MENU(textio::Console& console);

}  // namespace frontend

#endif  // KOLA_FRONTEND_MENU_H_
