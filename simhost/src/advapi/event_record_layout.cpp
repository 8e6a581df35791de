#include "advapi/event_record_layout.h"

#include <chrono>
#include <cstring>

#include "common/utf16.h"
#include "simhost/eventlog_reading.h"

namespace simhost::advapi {
namespace {

// Characters the ANSI code page lacks become "?", as the platform's conversion does.
std::string ansi_text(const std::string& utf8)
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
        auto one = ansi_from_utf8(std::string_view(utf8).substr(i, length));
        lossy += one && one->size() == 1 ? *one : std::string("?");
        i += length - 1;
    }
    return lossy;
}

DWORD unix_seconds(clock::TimePoint time)
{
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

void append_text(std::vector<std::byte>& bytes, const std::string& text)
{
    auto* start = reinterpret_cast<const std::byte*>(text.data());
    bytes.insert(bytes.end(), start, start + text.size());
    bytes.push_back(std::byte{0});
}

void pad_to_dword(std::vector<std::byte>& bytes)
{
    while (bytes.size() % 4 != 0) bytes.push_back(std::byte{0});
}

}  // namespace

std::vector<std::byte> encode_event_record(const EventRecord& record)
{
    std::vector<std::byte> bytes(sizeof(EVENTLOGRECORD));
    append_text(bytes, ansi_text(record.source));
    append_text(bytes, ansi_text(record.computer));
    pad_to_dword(bytes);

    EVENTLOGRECORD fixed{};
    fixed.Reserved = ELF_LOG_SIGNATURE;
    fixed.RecordNumber = record.record_number;
    fixed.TimeGenerated = unix_seconds(record.time_generated);
    fixed.TimeWritten = unix_seconds(record.time_written);
    fixed.EventID = record.event_id;
    fixed.EventType = record.event_type;
    fixed.NumStrings = static_cast<WORD>(record.strings.size());
    fixed.EventCategory = record.category;
    fixed.UserSidLength = 0;
    fixed.UserSidOffset = static_cast<DWORD>(bytes.size());
    fixed.StringOffset = static_cast<DWORD>(bytes.size());
    for (const auto& text : record.strings) append_text(bytes, ansi_text(text));
    fixed.DataOffset = static_cast<DWORD>(bytes.size());
    fixed.DataLength = static_cast<DWORD>(record.data.size());
    bytes.insert(bytes.end(), record.data.begin(), record.data.end());
    pad_to_dword(bytes);
    bytes.resize(bytes.size() + sizeof(DWORD));
    fixed.Length = static_cast<DWORD>(bytes.size());

    std::memcpy(bytes.data(), &fixed, sizeof(fixed));
    std::memcpy(bytes.data() + bytes.size() - sizeof(DWORD), &fixed.Length, sizeof(DWORD));
    return bytes;
}

}  // namespace simhost::advapi
