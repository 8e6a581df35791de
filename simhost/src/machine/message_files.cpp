/*
 * Writes the text of the agent's event messages into a fixed file of the machine's system
 * directory; the text names each event with an ID, a symbolic name and a one-insertion-string
 * message.
 */
#include "machine/message_files.h"

#include <fstream>
#include <stdexcept>

#include "machine/machine_init.h"

namespace simhost::machine {
namespace {

// The agent logs each event with one insertion string, which carries the whole text.
constexpr std::string_view kAgentMessages = R"(; Event texts of the mailbox cleanup agent.

MessageId=0x60000000
SymbolicName=EVENT_AGENT_INFORMATION
Language=English
Agent information: %1
.

MessageId=0xE0000002
SymbolicName=EVENT_AGENT_ERROR
Language=English
Agent error: %1
.
)";

// Replaces any earlier file whole, byte for byte; a failed open or write shows only as a failed
// stream, hence the check after writing.
void write_file(const std::filesystem::path& file, std::string_view text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

void install_message_files(const std::filesystem::path& machineDirectory)
{
    write_file(system_directory(machineDirectory) / "EDKMSG.DLL", kAgentMessages);
}

}  // namespace simhost::machine
