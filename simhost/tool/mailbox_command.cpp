// simhost mailbox show: a mailbox's folder tree from "Top of Information Store", with
// each item's subject, delivery time and size, and for delivered mail its sender,
// recipients and body.
#include <iostream>

#include "machine/iso_time.h"
#include "machine/mail_messages.h"
#include "machine/mail_store.h"
#include "machine/recipient_directory.h"
#include "output.h"
#include "simhost/mapi_store.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

// Returns the first property whose tag matches, or nullptr when none does. The pointer points into
// `properties`, so it stays usable only while that vector lives.
const machine::StoredProperty* find(const std::vector<machine::StoredProperty>& properties, uint32_t tag)
{
    for (const auto& property : properties)
        if (property.tag == tag) return &property;
    return nullptr;
}

nlohmann::json text_or_null(const std::vector<machine::StoredProperty>& properties, uint32_t tag)
{
    const auto* property = find(properties, tag);
    // A property that is present but holds a non-string value gives null, the same as a missing
    // one, so callers cannot tell the two cases apart.
    if (property == nullptr || !std::holds_alternative<std::string>(property->value)) return nullptr;
    return std::get<std::string>(property->value);
}

// Builds one item's JSON from its header and its loaded content, which is one content load per
// item. The delivery time is converted from file time to UTC ISO text. A missing delivery time or
// size becomes null.
nlohmann::json item_json(machine::Database& database, const machine::MessageHeader& header)
{
    auto content = machine::load_message_content(database, header.id);
    nlohmann::json item = {
        {"subject", text_or_null(content->properties, PR_SUBJECT)},
        {"delivered", header.delivery_time
                          ? nlohmann::json(machine::format_utc_iso(machine::from_file_time(*header.delivery_time)))
                          : nlohmann::json(nullptr)},
        {"size", header.size ? nlohmann::json(*header.size) : nlohmann::json(nullptr)},
        {"read", (header.flags & MSGFLAG_READ) != 0},
    };
    // Only items whose content has PR_SENDER_NAME get the keys "sender", "recipients" and "body".
    // Other items keep just subject, delivered, size and read, and print_folder tells the two
    // kinds apart by the "sender" key.
    if (find(content->properties, PR_SENDER_NAME) != nullptr) {
        item["sender"] = text_or_null(content->properties, PR_SENDER_NAME);
        auto recipients = nlohmann::json::array();
        // Recipients keep the order of the content. A recipient without a string display name adds
        // a null entry, so the array length always equals the recipient count.
        for (const auto& recipient : content->recipients) recipients.push_back(text_or_null(recipient, PR_DISPLAY_NAME));
        item["recipients"] = recipients;
        item["body"] = text_or_null(content->properties, PR_BODY);
    }
    return item;
}

// Recursive: a folder's items, ordered by delivery time, come first, then one nested object per
// child folder. The JSON tree therefore nests exactly as deep as the folders do.
nlohmann::json folder_json(machine::Database& database, const machine::MailFolder& folder)
{
    auto items = nlohmann::json::array();
    for (const auto& header : machine::folder_messages(database, folder.id, machine::MessageOrder::delivery_time, 0,
                                                       std::numeric_limits<int64_t>::max()))
        items.push_back(item_json(database, header));
    auto folders = nlohmann::json::array();
    for (const auto& child : machine::child_folders(database, folder.id)) folders.push_back(folder_json(database, child));
    return {{"name", folder.name}, {"items", items}, {"folders", folders}};
}

void print_folder(const nlohmann::json& folder, int depth)
{
    // Two spaces per level. For example, a folder at depth 2 is indented four spaces, and its
    // items six spaces plus "- ".
    std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    std::cout << indent << folder["name"].get<std::string>() << " (" << folder["items"].size() << " items)\n";
    for (const auto& item : folder["items"]) {
        // Null values get placeholders: "(no delivery time)" for a missing time, "-" for a missing
        // size, and nothing for a missing subject.
        std::cout << indent << "  - " << (item["delivered"].is_null() ? "(no delivery time)" : item["delivered"].get<std::string>())
                  << "  " << (item["size"].is_null() ? std::string("-") : std::to_string(item["size"].get<int64_t>()))
                  << " bytes  " << (item["subject"].is_null() ? "" : item["subject"].get<std::string>());
        if (item.contains("sender")) std::cout << "  (from " << item["sender"].get<std::string>() << ")";
        std::cout << '\n';
    }
    for (const auto& child : folder["folders"]) print_folder(child, depth + 1);
}

void run_mailbox(Arguments& arguments, const std::filesystem::path&)
{
    bool json = arguments.flag("--json");
    auto action = arguments.positional("mailbox action (show)");
    if (action != "show") throw UsageError("unknown mailbox action " + action + " (show)");
    auto name = arguments.positional("display name of the mailbox");
    arguments.finish();
    auto database = machine::Database::open_machine();
    machine::ensure_mail_schema(database);
    std::optional<machine::MailStore> store;
    // Every recipient with the given name is checked, and those without a mail store are skipped.
    // A second store found is refused rather than ignored, so exactly one must match.
    for (const auto& recipient : machine::recipients_named(database, name)) {
        auto found = machine::find_mail_store_of_owner(database, recipient.id);
        if (!found) continue;
        if (store) throw ToolError("several mailboxes are named " + name);
        store = found;
    }
    if (!store) throw ToolError("no mailbox is named " + name);
    // Only the subtree under the root's "Top of Information Store" child is shown. Folders beside
    // it under the root do not appear.
    auto top = machine::find_child_folder(database, store->root_folder, machine::kTopOfInformationStore);
    if (!top) throw ToolError("the mailbox of " + name + " has no " + std::string(machine::kTopOfInformationStore));
    // The whole tree is built before anything is printed, so a failing load prints nothing, and
    // --json and the text listing come from the same data.
    auto tree = folder_json(database, *top);
    if (json)
        print_json(tree);
    else
        print_folder(tree, 0);
}

// Gives the group name that main matches against the command, the usage line that print_usage
// shows, and the handler that main calls.
const RegisterCommandGroup registration{{
    "mailbox",
    "  mailbox show \"Display Name\" [--json]  the mailbox's folders and items\n",
    run_mailbox,
}};

}  // namespace
}  // namespace simhost::tool
