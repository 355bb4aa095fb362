// File names for samples in an output folder (--report, --table): an id
// made safe, so that no id names a path outside the folder, and two ids
// that become the same name told apart by a suffix.
#ifndef KOLA_BATCH_FILE_NAMES_H_
#define KOLA_BATCH_FILE_NAMES_H_

#include <set>
#include <string>
#include <string_view>

namespace batch {

// The id with every byte but letters, digits, '-', '_' and '.' turned into
// '_', a leading '.' too (no hidden files, no "." or ".."), at most 100
// bytes; "_" for an empty id.
[[nodiscard]] std::string safe_name(std::string_view id);

// Names in the order asked: the safe name, or, when that is taken (letter
// case aside, for folders that ignore it), the safe name with "-2", "-3",
// ... appended.
class FileNamer {
 public:
  [[nodiscard]] std::string name(std::string_view id);

 private:
  std::set<std::string> taken_;  // lower case
};

}  // namespace batch

#endif  // KOLA_BATCH_FILE_NAMES_H_
