/*
 * Gives each sample of a run its own file name, remembering lower-case copies of the names handed
 * out while returning the name in its own case.
 */
#include "batch/file_names.h"

#include <cctype>

#include "figures/output.h"

namespace batch {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

// The one rule, the figures'; they sit below the batch.
std::string safe_name(std::string_view id) { return figures::safe_name(id); }

std::string FileNamer::name(std::string_view id) {
  const std::string base = safe_name(id);
  std::string name = base;
  // After "Soil", the id "soil" is taken and becomes "soil-2".
  for (int suffix = 2; taken_.contains(lower(name)); ++suffix) {
    name = base + "-" + std::to_string(suffix);
  }
  taken_.insert(lower(name));
  return name;
}

}  // namespace batch
