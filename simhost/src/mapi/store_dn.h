// The distinguished name of a server's message store,
// "/O=org/OU=site/CN=Configuration/CN=Servers/CN=server/CN=NULL", which names the server
// that CreateStoreEntryID's mailbox must be homed on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace simhost::mapi {

struct StoreDn {
    std::string organisation;
    std::string site;
    std::string server;
};

std::string format_store_dn(const StoreDn& dn);
// Labels and fixed parts matched without regard to case; nullopt for any other text.
std::optional<StoreDn> parse_store_dn(std::string_view text);

}  // namespace simhost::mapi
