/*
 * Builds and parses the text form of a store DN. format_store_dn joins organisation, site and
 * server into the fixed six-part path. parse_store_dn splits the text on every '/' and checks each
 * part's label and the three fixed values, so a DN whose fields hold no '/' parses back to the
 * same three fields.
 */
#include "mapi/store_dn.h"

#include <vector>

#include "machine/organisation.h"

namespace simhost::mapi {

std::string format_store_dn(const StoreDn& dn)
{
    return "/O=" + dn.organisation + "/OU=" + dn.site + "/CN=Configuration/CN=Servers/CN=" + dn.server + "/CN=NULL";
}

std::optional<StoreDn> parse_store_dn(std::string_view text)
{
    // The six parts after the leading "/", each "label=value".
    if (text.empty() || text.front() != '/') return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t start = 1;
    while (true) {
        std::size_t end = text.find('/', start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // A value that contains '/' adds a part and is refused here; so is a trailing '/', which gives
    // a seventh, empty part.
    if (parts.size() != 6) return std::nullopt;
    static constexpr std::string_view kLabels[] = {"O=", "OU=", "CN=", "CN=", "CN=", "CN="};
    std::vector<std::string> values;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        std::string_view label = kLabels[index];
        // The <= test also refuses an empty value: "CN=" alone has size 3, which is not more than
        // the label's 3.
        if (parts[index].size() <= label.size() || !machine::same_name(parts[index].substr(0, label.size()), label))
            return std::nullopt;
        values.emplace_back(parts[index].substr(label.size()));
    }
    if (!machine::same_name(values[2], "Configuration") || !machine::same_name(values[3], "Servers") ||
        !machine::same_name(values[5], "NULL"))
        return std::nullopt;
    return StoreDn{values[0], values[1], values[4]};
}

}  // namespace simhost::mapi
