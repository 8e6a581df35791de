// The recipient containers of an organisation file, read and checked, and written to the
// machine: containers as they nest, recipients of every type, and each mail user's mailbox
// with its folders (their items are written afterwards, see organisation_items.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_input.h"
#include "machine/database.h"
#include "machine/mail_store.h"

namespace simhost::tool {

struct FolderPart {
    std::string name;
    std::string path;  // its JSON path in the file, by which its items find it
    std::vector<FolderPart> folders;
};

// Deviations of a store from the usual, for testing clients against odd stores.
struct StorePart {
    std::vector<std::string> without;  // special folders the store does not name
    std::optional<uint32_t> valid_folder_mask;
    std::vector<uint32_t> withhold;  // store properties it does not give
};

struct RecipientPart {
    std::string display_name;
    std::string alias;
    std::string type;  // "mailuser", "distlist" or "remote"
    std::string dn;
    std::string server;  // a mail user's home server
    std::vector<FolderPart> folders;
    std::vector<uint32_t> withhold;  // address-book values it does not give
    StorePart store;
};

struct ContainerPart {
    std::string name;
    std::string dn;
    std::vector<ContainerPart> containers;
    std::vector<RecipientPart> recipients;
};

// Folders nest at most this deep in a mailbox, and containers in a site: deeper than any
// real store or directory, and no deeper than the programs that walk them a level at a
// time (the agent's cleanup, `simhost mailbox show`) are made for.
inline constexpr std::size_t kMaxNesting = 200;

// DNs as machine::folded_name gives them: a set, so that each new DN is checked against
// every earlier one at once.
using TakenDns = std::unordered_set<std::string>;

// Reads the "containers" array. Every DN (a container's is its parent's and "/cn=" and
// its name, a recipient's its container's and "/cn=" and its alias) must be new among
// `takenDns` (the agent's), which it extends.
std::vector<ContainerPart> read_containers(const JsonReader& reader, const nlohmann::json& containers,
                                           const std::string& siteDn, const std::vector<std::string>& servers,
                                           TakenDns& takenDns);

// The folders made from the file, by their JSON path.
using FolderIds = std::unordered_map<std::string, int64_t>;

// Writes the containers into the site, their mailboxes with their folders (but not the
// folders' items), each folder into `folderIds`. Inside the caller's transaction.
void write_containers(machine::Database& database, int64_t siteId, const std::vector<ContainerPart>& containers,
                      FolderIds& folderIds);

// Gives a mail user's store (already made) the folders of the file and the default ones.
void write_mailbox(machine::Database& database, machine::MailStore mailbox, const std::vector<FolderPart>& folders,
                   const StorePart& store, FolderIds& folderIds);

}  // namespace simhost::tool
