// simhost mail list: every message submitted on the machine.
#include <iostream>

#include "machine/iso_time.h"
#include "mapi/mail_delivery.h"
#include "output.h"
#include "tool_command.h"

namespace simhost::tool {
namespace {

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : "; ") + name;
    return text;
}

void run_mail(Arguments& arguments, const std::filesystem::path&)
{
    bool json = arguments.flag("--json");
    auto action = arguments.positional("mail action (list)");
    arguments.finish();
    if (action != "list") throw UsageError("unknown mail action " + action + " (list)");
    auto database = machine::Database::open_machine();
    auto mails = mapi::list_submitted_mail(database);
    if (json) {
        auto array = nlohmann::json::array();
        for (const auto& mail : mails) {
            array.push_back({{"sender", mail.sender},
                             {"recipients", mail.recipients},
                             {"subject", mail.subject},
                             {"body", mail.body},
                             {"attachments", nlohmann::json::array()},
                             {"time", machine::format_utc_iso(mail.time)}});
        }
        print_json(array);
        return;
    }
    Table table({"TIME", "SENDER", "RECIPIENTS", "SUBJECT"});
    for (const auto& mail : mails)
        table.add({machine::format_local_iso(mail.time), mail.sender.empty() ? "-" : mail.sender,
                   joined(mail.recipients), mail.subject});
    table.print(std::cout);
}

const RegisterCommandGroup registration{{
    "mail",
    "  mail list [--json]                  every message submitted on the machine, in order\n",
    run_mail,
}};

}  // namespace
}  // namespace simhost::tool
