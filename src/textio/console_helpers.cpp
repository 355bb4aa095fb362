#include "textio/console_helpers.h"

#include <string_view>

#include "textio/errors.h"
#include "textio/layout.h"
#include "textio/reading.h"

namespace textio {

namespace {

constexpr Layout kClearScreen{"(1X,2A1,A2,\\)"};
constexpr Layout kHitReturn{"(/,29X,'HIT RETURN TO CONTINUE')"};
constexpr Layout kIntMsg{
    "(T10,'You entered a real or a character. Please enter an integer: ',\\)"};
constexpr Layout kRealMsg{
    "(T10,'You entered a character. Please enter a real: ',\\)"};

constexpr std::string_view kEscape = "\x1b";

}  // namespace

void CLEARSCREEN(Console& console) {
  // The one record whose control character must reach the terminal.
  console.put_verbatim(render(kClearScreen, kEscape, std::string_view("["),
                              std::string_view("2J")));
}

void HITRETURN(Console& console) {
  console.write(kHitReturn);
  // The answer is never used: any line goes on, a letter as well as Enter.
  if (!console.next_line()) {
    throw FatalInput("kola: the keyboard input ended at HIT RETURN TO CONTINUE",
                     FatalInput::kInputEnded);
  }
}

void INTMSG(Console& console, int status) {
  if (status == kStatusBadInteger) console.write(kIntMsg);
}

void REALMSG(Console& console, int status) {
  if (status == kStatusBadReal) console.write(kRealMsg);
}

}  // namespace textio
