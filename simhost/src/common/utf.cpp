/*
 * Converts between UTF-8 and UTF-16 by hand. For the ANSI code page, it goes through UTF-16 and
 * the platform's WideCharToMultiByte and MultiByteToWideChar with CP_ACP. UTF-8 decoding is
 * strict: one malformed, overlong, surrogate or out-of-range sequence makes the whole result
 * nullopt. UTF-16 encoding never fails, turning lone surrogates into U+FFFD.
 */
#include "common/utf.h"

#include "simhost/code_page.h"

namespace simhost {

std::string utf8_from_utf16(std::u16string_view text)
{
    std::string out;
    for (std::size_t index = 0; index < text.size(); ++index) {
        uint32_t code = text[index];
        // A high surrogate followed by a low one is one code point. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
        if (code >= 0xD800 && code <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
            text[index + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++index] - 0xDC00u);
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;  // a lone surrogate
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::optional<std::u16string> utf16_from_utf8(std::string_view text)
{
    std::u16string out;
    for (std::size_t index = 0; index < text.size();) {
        auto lead = static_cast<unsigned char>(text[index]);
        // The lead's top bits give the continuation count: 110xxxxx one, 1110xxxx two, 11110xxx
        // three. A continuation byte or F8–FF as lead gives -1.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        // Rejects a sequence cut short by the end of the text.
        if (extra < 0 || text.size() - index <= static_cast<std::size_t>(extra)) return std::nullopt;
        // 0x3F >> extra keeps the lead's payload bits: 0x1F, 0x0F or 0x07.
        uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int more = 1; more <= extra; ++more) {
            auto next = static_cast<unsigned char>(text[index + static_cast<std::size_t>(more)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = code << 6 | (next & 0x3F);
        }
        static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms fail here: C0 80 decodes to 0, below 0x80. Surrogate code points and
        // values above 0x10FFFF fail too.
        if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        index += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::optional<std::string> ansi_from_utf8(std::string_view text)
{
    auto wide = utf16_from_utf8(text);
    if (!wide) return std::nullopt;
    // Empty input returns at once, because a zero length from the conversion below would be read
    // as failure.
    if (wide->empty()) return std::string();
    std::string out(wide->size(), '\0');
    BOOL usedDefault = FALSE;
    int length = WideCharToMultiByte(CP_ACP, 0, wide->data(), static_cast<int>(wide->size()), out.data(),
                                     static_cast<int>(out.size()), nullptr, &usedDefault);
    // usedDefault means some character had no byte and was replaced, so the text counts as not
    // representable.
    if (length <= 0 || usedDefault) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string utf8_from_ansi(std::string_view text)
{
    if (text.empty()) return {};
    std::u16string wide(text.size(), u'\0');
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                     static_cast<int>(wide.size()));
    // A failed conversion yields empty text rather than an error.
    wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return utf8_from_utf16(wide);
}

}  // namespace simhost
