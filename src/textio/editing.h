// Editing of single fields: how one value becomes the characters of its field
// and how a field's characters become a value again.
#ifndef KOLA_TEXTIO_EDITING_H_
#define KOLA_TEXTIO_EDITING_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace textio {

// Output editing. Each result is exactly `width` characters; w asterisks when
// the value does not fit (and for NaN or infinity, which never reach text).
std::string edit_integer(std::int32_t value, int width);         // Iw
std::string edit_fixed(double value, int width, int digits);     // Fw.d
std::string edit_exponent(double value, int width, int digits);  // Ew.d
// Aw: right-justified when wider than the text, else its first w characters;
// width 0 (A) is the whole text.
std::string edit_text(std::string_view text, int width);

// The same editing in place: writes exactly `width` (> 0) characters at
// `field`, which the caller sized. For the record writer, which allocates
// nothing per field.
void edit_integer_into(std::int32_t value, int width, char* field);
void edit_fixed_into(double value, int width, int digits, char* field);
void edit_exponent_into(double value, int width, int digits, char* field);
void edit_text_into(std::string_view text, int width, char* field);

// Input editing. Blanks anywhere in the field are ignored; an empty field is
// 0. Each returns a read status (0, 6101, 6103, 6102 when the value is too
// large for its type); `value` is set only on success.
// An optionally signed decimal integer.
int parse_integer(std::string_view field, std::int32_t& value);
// An optionally signed number with at most one point and an optional
// exponent (E, D, e or d and an optionally signed integer). Digits without a
// point are scaled by 10^-digits; digits < 0 leaves them unscaled (free form).
// A value below the smallest double becomes zero.
int parse_real(std::string_view field, int digits, double& value);

}  // namespace textio

#endif  // KOLA_TEXTIO_EDITING_H_
