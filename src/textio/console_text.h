// Texts from files and the keyboard as the console may show them: a control
// character would act on the terminal (ESC ] retitles it, ESC [ 2J clears
// it), so it is shown as '?'. Files keep the bytes.
#ifndef KOLA_TEXTIO_CONSOLE_TEXT_H_
#define KOLA_TEXTIO_CONSOLE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace textio {

// `text` with each control character shown as '?': the C0 controls and DEL
// one byte each, a C1 control encoded in UTF-8 (0xC2 0x80 to 0xC2 0x9F) one
// '?' for its two bytes; a tab is shown as a blank. Every other byte, UTF-8
// letters and code-page characters above 127 among them, stays as it is.
std::string shown_on_console(std::string_view text);

// Whether shown_on_console would change `text`.
bool has_control_characters(std::string_view text);

// `text` when it is at most `width` bytes long; otherwise its first bytes
// and "..." in exactly `width` bytes or fewer, never cutting a UTF-8
// character in two. `width` is at least 3.
std::string cut_to_width(std::string_view text, std::size_t width);

}  // namespace textio

#endif  // KOLA_TEXTIO_CONSOLE_TEXT_H_
