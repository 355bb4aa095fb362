// Checks shared by the hardening tests: text that must never reach a screen,
// a report, a plot file or the control file. Header only: the whole-program
// test target takes only the *_test.cpp files.
#ifndef KOLA_TESTS_HARDENING_SUPPORT_H_
#define KOLA_TESTS_HARDENING_SUPPORT_H_

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textio/testing.h"

namespace hardening {

// The first NaN or Inf text ("nan", "inf", "infinity" in any case, not part
// of a longer word) or text of an escaped C++ exception ("std::", "what()",
// "terminate called", "exception") in `text`, with the line around it;
// nullopt when there is none.
inline std::optional<std::string> forbidden_text(std::string_view text);

// The same check over every regular file directly in `folder`; returns
// "<file>: <finding>" for the first finding. Files named in `skip` are not
// read (the keyboard script of a session, for example).
inline std::optional<std::string> forbidden_text_in_files(
    const std::filesystem::path& folder,
    const std::vector<std::string>& skip = {});

// The names of the regular files directly in `folder`, sorted.
inline std::vector<std::string> file_names(const std::filesystem::path& folder);

// A text shortened to at most `limit` characters for a failure message, with
// control characters shown as \r, \n, \x1b.
inline std::string printable(std::string_view text, std::size_t limit = 4000);

namespace detail {

inline bool is_letter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

inline std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

inline std::string line_around(std::string_view text, std::size_t at) {
  const std::size_t begin = text.rfind('\n', at);
  const std::size_t from = begin == std::string_view::npos ? 0 : begin + 1;
  std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  return printable(text.substr(from, end - from), 300);
}

}  // namespace detail

inline std::optional<std::string> forbidden_text(std::string_view text) {
  const std::string low = detail::lower(text);
  // Whole words only: INFILE and FINANCE are fine, "-inf" and "NaN" are not.
  for (std::string_view word : {"nan", "inf", "infinity"}) {
    for (std::size_t at = low.find(word); at != std::string::npos;
         at = low.find(word, at + 1)) {
      const bool starts = at == 0 || !detail::is_letter(low[at - 1]);
      const std::size_t after = at + word.size();
      const bool ends = after >= low.size() || !detail::is_letter(low[after]);
      if (starts && ends) {
        return "'" + std::string(word) +
               "' in: " + detail::line_around(text, at);
      }
    }
  }
  for (std::string_view part :
       {"std::", "what()", "terminate called", "exception"}) {
    const std::size_t at = low.find(part);
    if (at != std::string::npos) {
      return "'" + std::string(part) + "' in: " + detail::line_around(text, at);
    }
  }
  return std::nullopt;
}

inline std::optional<std::string> forbidden_text_in_files(
    const std::filesystem::path& folder, const std::vector<std::string>& skip) {
  for (const std::string& name : file_names(folder)) {
    if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
    if (auto finding = forbidden_text(textio::file_bytes(folder / name))) {
      return name + ": " + *finding;
    }
  }
  return std::nullopt;
}

inline std::vector<std::string> file_names(
    const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error)) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string printable(std::string_view text, std::size_t limit) {
  std::string out;
  for (char c : text.substr(0, limit)) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n";
    } else if (static_cast<unsigned char>(c) < 0x20 ||
               static_cast<unsigned char>(c) == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  if (text.size() > limit) out += "...(" + std::to_string(text.size()) + ")";
  return out;
}

}  // namespace hardening

#endif  // KOLA_TESTS_HARDENING_SUPPORT_H_
