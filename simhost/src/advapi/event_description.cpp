/*
 * Builds an event's display text from message files named in the computer's registry. describe
 * gets the source's tables through files_of, which reads EventMessageFile and ParameterMessageFile
 * once per upper-cased source name and caches the loaded tables. It then takes the event
 * identifier from the first event table that has it, inserts the record's strings, replaces %%n
 * references from the parameter tables and strips trailing line ends.
 */
#include "advapi/event_description.h"

#include <cctype>
#include <system_error>

#include "advapi/registry_store.h"
#include "common/utf16.h"
#include "machine/paths.h"

namespace simhost::advapi {
namespace {

std::optional<std::string> string_value(RegistryStore& store, int64_t keyId, std::string_view name)
{
    auto value = store.value(keyId, name);
    if (!value) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value->data.data()), value->data.size());
    // Registry string values carry their terminating NUL; everything from the first NUL on is
    // dropped before conversion.
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    return utf8_from_ansi(text);
}

// The viewer expands the value's environment references; only the system's root is known here.
std::string expand_system_root(std::string text)
{
    constexpr std::string_view kVariable = "%SystemRoot%";
    // The match ignores case, so %systemroot% is expanded too.
    for (std::size_t at = 0; at + kVariable.size() <= text.size(); ++at) {
        bool match = true;
        for (std::size_t i = 0; i < kVariable.size() && match; ++i)
            match = std::tolower(static_cast<unsigned char>(text[at + i])) ==
                    std::tolower(static_cast<unsigned char>(kVariable[i]));
        if (match) text.replace(at, kVariable.size(), machine::kWindowsDirectory);
    }
    return text;
}

// Each readable message file of a value, in the value's order.
std::vector<kernel::MessageTable> message_files(const std::string& value)
{
    std::vector<kernel::MessageTable> tables;
    std::string_view rest(value);
    while (!rest.empty()) {
        auto end = rest.find(';');
        std::string name = expand_system_root(std::string(rest.substr(0, end)));
        // With no ';' left the whole rest is consumed, ending the loop after this name; empty
        // names from ';;' or a trailing ';' are skipped.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (name.empty()) continue;
        if (!machine::has_directory_part(name)) name = std::string(machine::kSystemDirectory) + "\\" + name;
        auto native = machine::to_native_path(name);
        std::error_code error;
        // Missing files and names with no native path are left out silently; a file that exists
        // but is malformed still throws from load_message_file.
        if (!native || !std::filesystem::is_regular_file(*native, error)) continue;
        tables.push_back(kernel::load_message_file(*native));
    }
    return tables;
}

std::optional<std::string> find_message(const std::vector<kernel::MessageTable>& tables, uint32_t id)
{
    for (const auto& table : tables) {
        // Files are searched in the value's order, so an identifier found in two files takes the
        // earlier file's text.
        if (auto found = table.find(id); found != table.end()) return found->second;
    }
    return std::nullopt;
}

std::string without_final_line_end(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// "%%n" stands for message n of the parameter file; one the file lacks stays as it is.
std::string insert_parameters(const std::string& text, const std::vector<kernel::MessageTable>& parameterFiles)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only '%%' followed by a digit starts a reference; '50%%' at the end of the text is
        // copied as it is.
        if (text.compare(i, 2, "%%") != 0 || i + 2 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += text[i];
            continue;
        }
        std::size_t end = i + 2;
        uint64_t number = 0;
        // Accumulation stops once the number exceeds 32 bits, so the 64-bit value cannot overflow;
        // such a number finds no message.
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) && number <= 0xFFFFFFFFu)
            number = number * 10 + static_cast<uint64_t>(text[end++] - '0');
        auto parameter = number <= 0xFFFFFFFFu ? find_message(parameterFiles, static_cast<uint32_t>(number)) : std::nullopt;
        if (parameter) {
            out += without_final_line_end(*parameter);
            // Example: in '%%12x' with message 12 present, '%%12' is replaced and scanning resumes
            // at 'x'; with it absent, only the first '%' is copied and scanning resumes at the
            // second.
            i = end - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

EventDescriber::EventDescriber(machine::Database& database, int64_t computerId, std::string log)
    : database_(database), computerId_(computerId), log_(std::move(log))
{
}

const EventDescriber::SourceFiles& EventDescriber::files_of(const std::string& source)
{
    std::string folded = source;
    // The cache key is upper case, so 'app' and 'APP' share one entry; the registry lookup uses
    // the name as given.
    for (auto& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (auto cached = sources_.find(folded); cached != sources_.end()) return cached->second;

    SourceFiles files;
    RegistryStore store(database_, computerId_);
    auto path = parse_key_path("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\EventLog\\" + log_ + "\\" +
                               source);
    // A source with no key or no values gets empty lists, cached too, so describe returns nullopt
    // for it without reading the registry again.
    if (auto key = path ? store.find_key(*path) : std::nullopt) {
        if (auto value = string_value(store, key->id, "EventMessageFile")) files.event_files = message_files(*value);
        if (auto value = string_value(store, key->id, "ParameterMessageFile"))
            files.parameter_files = message_files(*value);
    }
    return sources_.emplace(std::move(folded), std::move(files)).first->second;
}

std::optional<std::string> EventDescriber::describe(const EventRecord& record)
{
    const auto& files = files_of(record.source);
    auto message = find_message(files.event_files, record.event_id);
    if (!message) return std::nullopt;
    std::string text = kernel::format_message_text(*message, record.strings);
    // Parameter references are replaced after the record's strings are inserted, so a %%n inside
    // an inserted string is replaced as well.
    return without_final_line_end(insert_parameters(text, files.parameter_files));
}

}  // namespace simhost::advapi
