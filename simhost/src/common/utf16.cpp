/*
 * Converts between UTF-8 and UTF-16, and between UTF-8 and the single-byte code page whose
 * per-character lookups come from kernel/code_page_1252.h. All UTF-8 output goes through
 * append_utf8. UTF-8 input to UTF-16 is checked for malformed, overlong, surrogate and
 * out-of-range sequences, and any one makes the result nullopt. Lone UTF-16 surrogates become
 * U+FFFD. The code page direction decodes sequences of one to three bytes and fails on the first
 * character the lookup has no byte for.
 */
#include "common/utf16.h"

#include "kernel/code_page_1252.h"

namespace simhost {
namespace {

// Writes one code point as one to four bytes, split at 0x80, 0x800 and 0x10000. U+00E9 gives C3
// A9.
void append_utf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string utf8_from_utf16(std::u16string_view text)
{
    constexpr char32_t kReplacement = 0xFFFD;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The pair's two units become one code point, and i also steps past the low surrogate.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A surrogate without its partner cannot be encoded, so it is replaced.
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

std::optional<std::u16string> utf16_from_utf8(std::string_view text)
{
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // 4 marks a lead that cannot start a sequence: a continuation byte or F8–FF.
        std::size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 4;
        // Returning on 4 also keeps kSmallest below from being indexed past its four entries.
        if (extra == 4 || text.size() - i <= extra) return std::nullopt;
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // E0 80 80 decodes to 0, below 0x800, so it is rejected as overlong.
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += extra + 1;
    }
    return out;
}

std::string utf8_from_ansi(std::string_view text)
{
    std::string out;
    // Every byte maps to one character through the code page lookup, so this direction never
    // fails.
    for (char c : text) append_utf8(out, kernel::utf16_of_code_page_byte(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> ansi_from_utf8(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;  // four-byte forms are beyond the code page
        // The lead keeps 0x1F of a two-byte form and 0x0F of a three-byte one.
        char32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        auto byte = kernel::code_page_byte_of(static_cast<char16_t>(code));
        // One character without a byte makes the whole text nullopt.
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
        i += length;
    }
    return out;
}

}  // namespace simhost
