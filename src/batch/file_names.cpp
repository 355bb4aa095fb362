#include "batch/file_names.h"

#include <cctype>

namespace batch {
namespace {

constexpr std::size_t kLongest = 100;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

std::string safe_name(std::string_view id) {
  std::string name;
  for (char c : id.substr(0, kLongest)) {
    const auto u = static_cast<unsigned char>(c);
    const bool keep = (u < 0x80 && std::isalnum(u)) || c == '-' || c == '_' ||
                      (c == '.' && !name.empty());
    name.push_back(keep ? c : '_');
  }
  if (name.empty()) name = "_";
  return name;
}

std::string FileNamer::name(std::string_view id) {
  const std::string base = safe_name(id);
  std::string name = base;
  for (int suffix = 2; taken_.contains(lower(name)); ++suffix) {
    name = base + "-" + std::to_string(suffix);
  }
  taken_.insert(lower(name));
  return name;
}

}  // namespace batch
