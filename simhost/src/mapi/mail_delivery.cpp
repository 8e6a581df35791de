/*
 * Keeps the machine's mail recipients and the submitted mail in two SQL tables, which each
 * function here creates first if they are missing. Recipients resolve by an exact name before a
 * prefix. A submitted mail stores its recipient list as a JSON array of strings and its time as
 * Unix microseconds; list_submitted_mail turns both back.
 */
#include "mapi/mail_delivery.h"

#include <nlohmann/json.hpp>

#include "machine/iso_time.h"

namespace simhost::mapi {
namespace {

// NOCASE on both unique columns makes "Alice" and "ALICE" the same name, so a second recipient
// that differs only by case fails its insert.
constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS mail_recipients (
    id           INTEGER PRIMARY KEY,
    display_name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    alias        TEXT NOT NULL UNIQUE COLLATE NOCASE
);
CREATE TABLE IF NOT EXISTS submitted_mail (
    id         INTEGER PRIMARY KEY,
    sender     TEXT NOT NULL,
    recipients TEXT NOT NULL,
    subject    TEXT NOT NULL,
    body       TEXT NOT NULL,
    time_us    INTEGER NOT NULL
);
)sql";

void ensure_schema(machine::Database& database)
{
    database.ensure_schema("mail_delivery", kSchema);
}

// LIKE with its wild cards taken literally, so a name is only ever a prefix.
std::string like_prefix(std::string_view name)
{
    std::string pattern;
    for (char c : name) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

ResolvedName resolution_of(const std::vector<machine::Row>& rows)
{
    if (rows.empty()) return {};
    // Several rows give ambiguous with no recipient; one row gives that row's display name and
    // alias.
    if (rows.size() > 1) return {NameMatch::ambiguous, {}};
    return {NameMatch::unique, {rows.front().text(0), rows.front().text(1)}};
}

}  // namespace

void add_mail_recipient(machine::Database& database, const MailRecipient& recipient)
{
    ensure_schema(database);
    database.transaction([&] {
        database.run("INSERT INTO mail_recipients (display_name, alias) VALUES (?, ?)", recipient.display_name,
                     recipient.alias);
    });
}

ResolvedName resolve_recipient_name(machine::Database& database, std::string_view name)
{
    ensure_schema(database);
    // An empty name resolves to none; as a prefix its pattern "%" would match every recipient.
    if (name.empty()) return {};
    // Equality under the NOCASE columns, against either name. A row that equals on both counts
    // once, but two rows each equal on one are ambiguous.
    auto exact = database.query("SELECT display_name, alias FROM mail_recipients WHERE display_name = ? OR alias = ?",
                                name, name);
    if (!exact.empty()) return resolution_of(exact);
    auto pattern = like_prefix(name);
    // Prefixes are tried only when no name was equal.
    return resolution_of(database.query("SELECT display_name, alias FROM mail_recipients "
                                        "WHERE display_name LIKE ? ESCAPE '\\' OR alias LIKE ? ESCAPE '\\'",
                                        pattern, pattern));
}

void submit_mail(machine::Database& database, const SubmittedMail& mail)
{
    ensure_schema(database);
    database.transaction([&] {
        // The recipient list is kept as JSON text in one column, in the message's order.
        database.run("INSERT INTO submitted_mail (sender, recipients, subject, body, time_us) VALUES (?, ?, ?, ?, ?)",
                     mail.sender, nlohmann::json(mail.recipients).dump(), mail.subject, mail.body,
                     machine::to_unix_micros(mail.time));
    });
}

std::vector<SubmittedMail> list_submitted_mail(machine::Database& database)
{
    ensure_schema(database);
    std::vector<SubmittedMail> mails;
    for (const auto& row :
         database.query("SELECT id, sender, recipients, subject, body, time_us FROM submitted_mail ORDER BY id")) {
        // Columns are read in the SELECT's order; parse throws on recipients text that is not a
        // JSON array of strings.
        mails.push_back({row.integer(0), row.text(1),
                         nlohmann::json::parse(row.text(2)).get<std::vector<std::string>>(), row.text(3), row.text(4),
                         machine::from_unix_micros(row.integer(5))});
    }
    return mails;
}

}  // namespace simhost::mapi
