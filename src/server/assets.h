// The page's files, embedded into the program when it is built (from
// web/): served as they are, nothing read from disk at run time.
#ifndef KOLA_SERVER_ASSETS_H_
#define KOLA_SERVER_ASSETS_H_

#include <span>
#include <string_view>

namespace server {

struct Asset {
  std::string_view path;  // "/", "/style.css", "/app.js"
  std::string_view type;  // its Content-Type
  std::string_view bytes;
};

[[nodiscard]] std::span<const Asset> assets();

}  // namespace server

#endif  // KOLA_SERVER_ASSETS_H_
