/*
 * Turns a failed formatted or free read into a FatalInput whose text tells the user where the
 * input went wrong. Both wrappers give the reader an empty ReadFault to fill in and, on a status
 * other than kStatusOk, pass it on with the targets, whose types decide part of the wording. A
 * caller that gets control back has had a good read, so it has no status to test.
 */
#include "textio/strict_read.h"

#include <cstdint>
#include <variant>

#include "textio/errors.h"

namespace textio {

namespace {

// The field without the blanks a number field ignores; control bytes and
// bytes above 127 as \xNN, so the report stays one line.
std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string out;
  for (const char c : text) {
    // Made unsigned first: where char is signed, a byte such as 0xE9 would be negative and index
    // kHex out of bounds. As 233 it gives kHex[14] and kHex[9], "\xE9".
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte >= 127) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

enum class TargetKind { kInteger, kReal, kText, kUnknown };

TargetKind kind_of(std::span<const ReadTarget> targets, int field) {
  // Fields count from 1. Field 0 and numbers past the targets have no type, and must not reach the
  // index below.
  if (field < 1 || static_cast<std::size_t>(field) > targets.size()) {
    return TargetKind::kUnknown;
  }
  const ReadTarget& target = targets[static_cast<std::size_t>(field - 1)];
  if (std::holds_alternative<std::int32_t*>(target))
    return TargetKind::kInteger;
  if (std::holds_alternative<double*>(target)) return TargetKind::kReal;
  return TargetKind::kText;
}

[[noreturn]] void stop(LineSource& source, const ReadFault& fault,
                       std::span<const ReadTarget> targets) {
  throw FatalInput(describe_read_fault(source.name(), fault, targets,
                                       source.line_number() + 1),
                   FatalInput::kBadInput);
}

}  // namespace

std::string describe_read_fault(std::string_view source_name,
                                const ReadFault& fault,
                                std::span<const ReadTarget> targets,
                                long next_line) {
  std::string text = "kola: cannot read ";
  text += source_name;
  // A negative status means the input ended; there is no text to quote, so the field and the found
  // text are left out.
  if (fault.status < 0) {
    text += ": it ended early at line " + std::to_string(next_line);
    return text;
  }
  text +=
      ", line " + std::to_string(fault.line > 0 ? fault.line : next_line - 1);
  if (fault.field > 0) text += ", field " + std::to_string(fault.field);
  text += ": found '" + printable(fault.found) + "'";
  const TargetKind kind = kind_of(targets, fault.field);
  if (fault.status == kStatusBadInteger) {
    text += " where an integer belongs";
  } else if (fault.status == kStatusBadReal) {
    text += " where a real number belongs";
  } else if (fault.status == kStatusOutOfRange) {
    // Only this status looks at the target's type; text and unknown targets get the integer
    // wording.
    text += kind == TargetKind::kReal ? ", a number beyond the range of reals"
                                      : ", a number too large for an integer";
  } else {
    text +=
        ", which cannot be read (status " + std::to_string(fault.status) + ")";
  }
  return text;
}

void read_or_stop(const Layout& layout, LineSource& source,
                  std::span<const ReadTarget> targets) {
  ReadFault fault;
  if (read_formatted(layout, source, targets, &fault) != kStatusOk) {
    stop(source, fault, targets);
  }
}

void read_free_or_stop(LineSource& source,
                       std::span<const ReadTarget> targets) {
  ReadFault fault;
  if (read_free(source, targets, &fault) != kStatusOk) {
    stop(source, fault, targets);
  }
}

}  // namespace textio
