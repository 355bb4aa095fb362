/*
 * Compares a request's Host and Origin headers with a list of host:port strings built from the
 * served address. Both sides are lowered before an exact match, so a list passed to refusal must
 * be lower case. The served address stays first in the list because the messages quote it.
 */
#include "server/guard.h"

#include <algorithm>

namespace server {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return out;
}

bool listed(const std::vector<std::string>& hosts, const std::string& value) {
  return std::find(hosts.begin(), hosts.end(), value) != hosts.end();
}

}  // namespace

bool is_loopback(std::string_view host) {
  const std::string h = lower(host);
  return h == "localhost" || h == "::1" || h == "[::1]" ||
         h.rfind("127.", 0) == 0;
}

std::vector<std::string> allowed_hosts(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  std::string h = lower(host);
  // The brackets keep an IPv6 address apart from the port: ::1 at 8080 gives [::1]:8080.
  if (h.find(':') != std::string::npos && h.front() != '[') h = "[" + h + "]";
  std::vector<std::string> hosts{h + suffix};
  if (is_loopback(host)) {
    for (const char* name : {"localhost", "127.0.0.1", "[::1]"}) {
      if (!listed(hosts, name + suffix)) hosts.push_back(name + suffix);
    }
  }
  return hosts;
}

std::optional<std::string> refusal(const std::vector<std::string>& hosts,
                                   std::string_view host_header,
                                   const std::string* origin) {
  // The list must not be empty, as the message reads its front.
  if (!listed(hosts, lower(host_header))) {
    return "Host '" + std::string(host_header) + "' is not " + hosts.front() +
           ", the address served";
  }
  if (origin != nullptr) {
    const std::string o = lower(*origin);
    const std::string prefix = "http://";
    if (o.rfind(prefix, 0) != 0 || !listed(hosts, o.substr(prefix.size()))) {
      return "Origin '" + *origin + "' is not http://" + hosts.front() +
             ", the page served";
    }
  }
  return std::nullopt;
}

}  // namespace server
