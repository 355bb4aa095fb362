/*
 * Draws the options menu and keeps asking until the answer holds a number from 1 to 5. Two nested
 * loops steer this: a blank or out-of-range answer prompts again inside the inner loop, while an
 * answer that does not decode leaves it after a message and a pause, so that the outer loop clears
 * the screen and draws the menu anew.
 */
#include "frontend/menu.h"

#include <cstdint>
#include <string>

#include "frontend/keyboard.h"
#include "textio/console_helpers.h"
#include "textio/layout.h"
#include "textio/reading.h"

namespace frontend {
namespace {

constexpr textio::Layout kBox{
    "(70('*'),/,1X,'*',68X,'*',/,1X,'*',T25,'LIST OF PROGRAM OPTIONS',T71,'*',"
    "/,1X,'*',68X,'*',/,1X,70('*'))"};
constexpr textio::Layout kOptions{
    "(/,6X,'1:  EDIT CONTROL FILE',/,6X,'2:  RUN PROGRAM, OPTION TO PRINT "
    "OUTPUT FILE',/,6X,'3:  UPDATE FILE AND QUIT TO DOS',/,6X,'4:  QUIT TO DOS "
    "WITHOUT UPDATE',/,6X,'5:  VIEW FILE ON SCREEN OR PERFORM DOS COMMAND',/,/,"
    "4X,'ENTER SELECTION (1 - 5): ',\\)"};
constexpr textio::Layout kTryAgain{
    "(/,4X,'SELECTION IS BETWEEN 1 AND 5, TRY AGAIN:',\\)"};
constexpr textio::Layout kSelection{"(I2)"};

}  // namespace

int MENU(textio::Console& console) {
  for (;;) {
    textio::CLEARSCREEN(console);
    console.write(kBox);
    console.write(kOptions);
    for (;;) {
      // Read through (A2): the first two characters, blank padded.
      std::string answer = keyboard_line(console, "the options menu");
      answer.resize(2, ' ');
      // Tested before the decode, so a blank answer goes straight to the retry prompt.
      if (answer == "  ") {
        console.write(kTryAgain);
        continue;
      }
      std::int32_t selection = 0;
      const textio::ReadTarget target = &selection;
      const int status = textio::decode(kSelection, answer, {&target, 1});
      if (status != textio::kStatusOk) {
        textio::INTMSG(console, status);
        textio::HITRETURN(console);
        break;  // the whole menu again
      }
      // Two characters can still decode to 0, -1 or 12, so the range needs its own test.
      if (selection < 1 || selection > 5) {
        console.write(kTryAgain);
        continue;
      }
      return selection;
    }
  }
}

}  // namespace frontend
