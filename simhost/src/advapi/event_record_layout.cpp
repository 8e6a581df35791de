#include "advapi/event_record_layout.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf16.h"
#include "machine/iso_time.h"
#include "simhost/eventlog_reading.h"

namespace simhost::advapi {
namespace {

// Characters the ANSI code page lacks become "?", as the platform's conversion does.
std::string ansi_text(std::string_view utf8)
{
    if (auto ansi = ansi_from_utf8(utf8)) return *ansi;
    std::string lossy;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            lossy += utf8[i];
            continue;
        }
        std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        auto one = ansi_from_utf8(utf8.substr(i, length));
        lossy += one && one->size() == 1 ? *one : std::string("?");
        i += length - 1;
    }
    return lossy;
}

// Bytes in the ANSI code page: the stored ones themselves when they are ASCII, which
// reads the same in both, as almost every record's are; else a converted copy.
class AnsiBytes {
public:
    explicit AnsiBytes(std::string_view stored) : stored_(stored) {}
    explicit AnsiBytes(std::string converted) : converted_(std::move(converted)) {}
    std::string_view view() const { return converted_ ? std::string_view(*converted_) : stored_; }

private:
    std::string_view stored_;
    std::optional<std::string> converted_;
};

std::string_view as_text(std::span<const std::byte> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool is_ascii(std::string_view text)
{
    unsigned char any = 0;
    for (char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
}

AnsiBytes ansi_name(std::string_view utf8)
{
    return is_ascii(utf8) ? AnsiBytes(utf8) : AnsiBytes(ansi_text(utf8));
}

// The record's `count` insertion strings, each with its NUL: as many as the stored ones
// that end in a NUL, and empty ones after them.
AnsiBytes ansi_strings(std::string_view stored, int64_t count)
{
    if (count < 0 || count > 0xFFFF)
        throw machine::DatabaseError("an event record claims " + std::to_string(count) + " strings");
    unsigned char any = 0;
    int64_t nuls = 0;
    for (char c : stored) {
        any |= static_cast<unsigned char>(c);
        nuls += c == '\0' ? 1 : 0;
    }
    if (any < 0x80 && nuls == count && (stored.empty() || stored.back() == '\0')) return AnsiBytes(stored);
    std::string converted;
    std::size_t next = 0;
    for (int64_t index = 0; index < count; ++index) {
        std::size_t end = next < stored.size() ? stored.find('\0', next) : std::string_view::npos;
        if (end != std::string_view::npos) {
            converted += ansi_text(stored.substr(next, end - next));
            next = end + 1;
        } else {
            next = stored.size();
        }
        converted += '\0';
    }
    return AnsiBytes(std::move(converted));
}

DWORD unix_seconds(int64_t micros)
{
    auto time = machine::from_unix_micros(micros);
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

std::size_t padded(std::size_t size)
{
    return (size + 3) / 4 * 4;
}

// Puts `text` and its NUL at `at`; gives where it ends.
std::byte* put_text(std::byte* at, std::string_view text)
{
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    at[text.size()] = std::byte{0};
    return at + text.size() + 1;
}

}  // namespace

std::size_t lay_out_event_record(const StoredEventRecord& record, std::span<std::byte> out)
{
    AnsiBytes source = ansi_name(record.source);
    AnsiBytes computer = ansi_name(record.computer);
    AnsiBytes strings = ansi_strings(as_text(record.strings), record.string_count);
    std::size_t namesEnd = sizeof(EVENTLOGRECORD) + source.view().size() + 1 + computer.view().size() + 1;
    std::size_t stringOffset = padded(namesEnd);
    std::size_t dataOffset = stringOffset + strings.view().size();
    std::size_t dataEnd = dataOffset + record.data.size();
    std::size_t length = padded(dataEnd) + sizeof(DWORD);
    if (length > out.size()) return length;

    EVENTLOGRECORD fixed{};
    fixed.Length = static_cast<DWORD>(length);
    fixed.Reserved = ELF_LOG_SIGNATURE;
    fixed.RecordNumber = record.record_number;
    fixed.TimeGenerated = unix_seconds(record.time_generated);
    fixed.TimeWritten = unix_seconds(record.time_written);
    fixed.EventID = record.event_id;
    fixed.EventType = record.event_type;
    fixed.NumStrings = static_cast<WORD>(record.string_count);
    fixed.EventCategory = record.category;
    fixed.UserSidLength = 0;
    fixed.UserSidOffset = static_cast<DWORD>(stringOffset);
    fixed.StringOffset = static_cast<DWORD>(stringOffset);
    fixed.DataOffset = static_cast<DWORD>(dataOffset);
    fixed.DataLength = static_cast<DWORD>(record.data.size());

    std::byte* start = out.data();
    std::memcpy(start, &fixed, sizeof(fixed));
    std::byte* at = put_text(put_text(start + sizeof(fixed), source.view()), computer.view());
    std::memset(at, 0, stringOffset - namesEnd);
    if (!strings.view().empty()) std::memcpy(start + stringOffset, strings.view().data(), strings.view().size());
    if (!record.data.empty()) std::memcpy(start + dataOffset, record.data.data(), record.data.size());
    std::memset(start + dataEnd, 0, length - sizeof(DWORD) - dataEnd);
    std::memcpy(start + length - sizeof(DWORD), &fixed.Length, sizeof(DWORD));
    return length;
}

}  // namespace simhost::advapi
