// simhost mail list: every message submitted on the machine, in order.
#include <iostream>

#include "machine/iso_time.h"
#include "machine/mail_delivery.h"
#include "machine/mail_store.h"
#include "output.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

// Codes 1, 2 and 3 are to, cc and bcc; any other code, 0 included, is shown as originator.
std::string_view type_name(uint32_t type)
{
    switch (type) {
    case 1: return "to";
    case 2: return "cc";
    case 3: return "bcc";
    default: return "originator";
    }
}

// Prints each line of the text behind the prefix; a CR before the line end is not shown.
void print_lines(const std::string& text, std::string_view prefix)
{
    // The loop runs while start equals the size too, so "a\nb" prints two lines, "a\n" prints "a"
    // and an empty line, and empty text prints one empty line.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.ends_with('\r')) line.pop_back();
        std::cout << prefix << line << '\n';
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// The JSON form keeps every field, including each recipient's delivered flag and the attachments,
// with the time in UTC ISO form.
nlohmann::json submission_json(const machine::Submission& submission)
{
    auto recipients = nlohmann::json::array();
    for (const auto& recipient : submission.recipients)
        recipients.push_back({{"type", type_name(recipient.type)},
                              {"name", recipient.display_name},
                              {"address", recipient.address},
                              {"delivered", recipient.delivered}});
    return {{"sender", submission.sender_name},
            {"sender_address", submission.sender_address},
            {"recipients", recipients},
            {"subject", submission.subject},
            {"body", submission.body},
            {"attachments", machine::attachments_json(submission.attachments)},
            {"time", machine::format_utc_iso(submission.time)}};
}

// The text form marks only undelivered recipients, and shows each attachment's text, when present,
// indented below it.
void print_submission(const machine::Submission& submission)
{
    std::cout << machine::format_utc_iso(submission.time) << "  from " << submission.sender_name << '\n';
    for (const auto& recipient : submission.recipients)
        std::cout << "  " << type_name(recipient.type) << ": " << recipient.display_name
                  << (recipient.delivered ? "" : " (not delivered)") << '\n';
    std::cout << "  subject: " << submission.subject << '\n';
    print_lines(submission.body, "  | ");
    for (const auto& attachment : submission.attachments) {
        std::cout << "  attachment: " << attachment.name << " (" << attachment.size << " bytes)\n";
        // A text file that ends with its last line end has no further line to show.
        if (attachment.text && !attachment.text->empty()) {
            std::string_view text = *attachment.text;
            // Removing one trailing line end stops print_lines from printing an empty line after
            // it: "x\r\n" prints just "x".
            if (text.ends_with("\r\n")) text.remove_suffix(2);
            else if (text.ends_with('\n')) text.remove_suffix(1);
            print_lines(std::string(text), "    > ");
        }
    }
}

void run_mail(Arguments& arguments, const std::filesystem::path&)
{
    bool json = arguments.flag("--json");
    auto action = arguments.positional("mail action (list)");
    // The action is checked and the arguments finished before the machine's database is opened.
    if (action != "list") throw UsageError("unknown mail action " + action + " (list)");
    arguments.finish();
    auto database = machine::Database::open_machine();
    auto submissions = machine::list_submissions(database);
    // With --json the whole list is built as one array and printed at once; otherwise each
    // submission is printed in the order list_submissions returns.
    if (json) {
        auto array = nlohmann::json::array();
        for (const auto& submission : submissions) array.push_back(submission_json(submission));
        print_json(array);
        return;
    }
    for (const auto& submission : submissions) print_submission(submission);
}

const RegisterCommandGroup registration{{
    "mail",
    "  mail list [--json]                  every message submitted on the machine\n",
    run_mail,
}};

}  // namespace
}  // namespace simhost::tool
