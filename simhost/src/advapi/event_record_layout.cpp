#include "advapi/event_record_layout.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/utf16.h"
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

std::string_view as_text(std::span<const std::byte> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The word of type Word at byte `at` of `text`.
template <typename Word>
[[gnu::always_inline]] inline uint64_t word_at(std::string_view text, std::size_t at)
{
    Word word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    return word;
}

// The high bits of the bytes of `text` together: none for ASCII. Eight bytes at a time,
// since the names and strings of every record read go through here, and the last few
// bytes in one more read that may take some a second time (where a loop over them, for
// the short names of every record, cost more than the check itself).
[[gnu::always_inline]] inline uint64_t high_bits(std::string_view text)
{
    std::size_t size = text.size();
    uint64_t any = 0;
    if (size >= sizeof(uint64_t)) {
        for (std::size_t at = 0; at + sizeof(uint64_t) < size; at += sizeof(uint64_t))
            any |= word_at<uint64_t>(text, at);
        any |= word_at<uint64_t>(text, size - sizeof(uint64_t));
    } else if (size >= sizeof(uint32_t)) {
        any = word_at<uint32_t>(text, 0) | word_at<uint32_t>(text, size - sizeof(uint32_t));
    } else if (size > 0) {
        any = word_at<uint8_t>(text, 0) | word_at<uint8_t>(text, size / 2) | word_at<uint8_t>(text, size - 1);
    }
    return any & 0x8080808080808080ull;
}

// True when `stored` is `count` strings, each ending in its NUL, and nothing after them.
bool holds_exactly(std::string_view stored, int64_t count)
{
    std::size_t next = 0;
    for (int64_t index = 0; index < count; ++index) {
        std::size_t end = stored.find('\0', next);
        if (end == std::string_view::npos) return false;
        next = end + 1;
    }
    return next == stored.size();
}

// The record's `count` insertion strings in the ANSI code page, each with its NUL: as many
// as the stored ones that end in a NUL, and empty ones after them.
std::string ansi_strings(std::string_view stored, int64_t count)
{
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
    return converted;
}

// Whole seconds, as the platform's time point would give them, without the call that makes
// one: two per record read.
DWORD unix_seconds(int64_t micros)
{
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::microseconds(micros));
    return static_cast<DWORD>(seconds.count());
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

// The record laid out with its names and strings as given, already in the ANSI code page.
std::size_t lay_out(const StoredEventRecord& record, std::string_view source, std::string_view computer,
                    std::string_view strings, std::span<std::byte> out)
{
    std::size_t namesEnd = sizeof(EVENTLOGRECORD) + source.size() + 1 + computer.size() + 1;
    std::size_t stringOffset = padded(namesEnd);
    std::size_t dataOffset = stringOffset + strings.size();
    std::size_t dataEnd = dataOffset + record.data.size();
    std::size_t length = padded(dataEnd) + sizeof(DWORD);
    if (length > out.size()) return length;

    EVENTLOGRECORD fixed{
        .Length = static_cast<DWORD>(length),
        .Reserved = ELF_LOG_SIGNATURE,
        .RecordNumber = record.record_number,
        .TimeGenerated = unix_seconds(record.time_generated),
        .TimeWritten = unix_seconds(record.time_written),
        .EventID = record.event_id,
        .EventType = record.event_type,
        .NumStrings = static_cast<WORD>(record.string_count),
        .EventCategory = record.category,
        .ReservedFlags = 0,
        .ClosingRecordNumber = 0,
        .StringOffset = static_cast<DWORD>(stringOffset),
        .UserSidLength = 0,
        .UserSidOffset = static_cast<DWORD>(stringOffset),
        .DataLength = static_cast<DWORD>(record.data.size()),
        .DataOffset = static_cast<DWORD>(dataOffset),
    };
    std::byte* start = out.data();
    // The padding after the names and after the data is under four bytes each: a zero
    // DWORD written first where each ends, and then partly covered by what comes before
    // it, leaves it zero without a call to fill a few bytes.
    constexpr DWORD zero = 0;
    std::memcpy(start + stringOffset - sizeof zero, &zero, sizeof zero);
    std::memcpy(start + length - 2 * sizeof zero, &zero, sizeof zero);
    std::memcpy(start, &fixed, sizeof(fixed));
    put_text(put_text(start + sizeof(fixed), source), computer);
    if (!strings.empty()) std::memcpy(start + stringOffset, strings.data(), strings.size());
    if (!record.data.empty()) std::memcpy(start + dataOffset, record.data.data(), record.data.size());
    std::memcpy(start + length - sizeof(DWORD), &fixed.Length, sizeof(DWORD));
    return length;
}

// A record with a character beyond ASCII, or whose strings are not the ones it claims
// each ending in its NUL: laid out from converted copies. Kept out of line, away from the
// code every record runs.
[[gnu::noinline]] std::size_t lay_out_converted(const StoredEventRecord& record, std::span<std::byte> out)
{
    return lay_out(record, ansi_text(record.source), ansi_text(record.computer),
                   ansi_strings(as_text(record.strings), record.string_count), out);
}

}  // namespace

// The stored bytes themselves when they are ASCII, which reads the same in both, as almost
// every record's are.
std::size_t lay_out_event_record(const StoredEventRecord& record, std::span<std::byte> out)
{
    if (record.string_count < 0 || record.string_count > 0xFFFF)
        throw machine::DatabaseError("an event record claims " + std::to_string(record.string_count) + " strings");
    std::string_view strings = as_text(record.strings);
    if ((high_bits(record.source) | high_bits(record.computer) | high_bits(strings)) != 0 ||
        !holds_exactly(strings, record.string_count))
        return lay_out_converted(record, out);
    return lay_out(record, record.source, record.computer, strings, out);
}

}  // namespace simhost::advapi
