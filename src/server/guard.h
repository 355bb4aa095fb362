// Which requests kolafit serve answers: those whose Host names the address
// it serves and whose Origin, where sent, is that address' page; so that a
// page of another site, or a name rebound to 127.0.0.1, cannot drive it
// through a browser.
#ifndef KOLA_SERVER_GUARD_H_
#define KOLA_SERVER_GUARD_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// 127.0.0.0/8, ::1 and "localhost".
[[nodiscard]] bool is_loopback(std::string_view host);

// The Host values (lower case) of `host`:`port`; for a loopback address
// also localhost, 127.0.0.1 and [::1] at the port. An IPv6 address is
// bracketed.
[[nodiscard]] std::vector<std::string> allowed_hosts(std::string_view host,
                                                     int port);

// nullopt when a request with this Host (and Origin, null when not sent)
// is answered; otherwise why not, for the 403's message.
[[nodiscard]] std::optional<std::string> refusal(
    const std::vector<std::string>& hosts, std::string_view host_header,
    const std::string* origin);

}  // namespace server

#endif  // KOLA_SERVER_GUARD_H_
