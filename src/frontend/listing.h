// The three listing screens of the control file and the item-change dialogue.
#ifndef KOLA_FRONTEND_LISTING_H_
#define KOLA_FRONTEND_LISTING_H_

#include "frontend/run_settings.h"
#include "textio/channels.h"

namespace frontend {

void LIST1(textio::Console& console, RunSettings& settings);  // items [1]-[6]
void LIST2(textio::Console& console, RunSettings& settings);  // items [7]-[11]
void LIST3(textio::Console& console, RunSettings& settings);  // items [12]-[17]

// Asks for an item number and changes that item; returns the item number,
// 0 for an empty answer (go on to the next screen).
int CHANGEITEM(textio::Console& console, RunSettings& settings);

}  // namespace frontend

#endif  // KOLA_FRONTEND_LISTING_H_
