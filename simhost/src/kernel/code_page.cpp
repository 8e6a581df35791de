// UTF-16 to code page 1252 and back. The code page equals Latin-1 except for 0x80 to 0x9F, where
// it holds typographic marks; five of those bytes are unassigned and stand for the C1
// controls of the same number.
#include "simhost/code_page.h"

#include <array>
#include <optional>
#include <string>

#include "common/unsupported_call.h"
#include "kernel/code_page_1252.h"
#include "simhost/kernel.h"

namespace {

// Index i holds the UTF-16 unit for byte 0x80 plus i; decoding indexes the table directly, while
// encoding searches it linearly.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::optional<unsigned char> to_code_page(char16_t unit)
{
    // ASCII and 0xA0 through 0xFF map to the byte of the same value; any other unit converts only
    // if the table holds it, at the byte its index gives, and otherwise yields nullopt.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
    for (std::size_t index = 0; index < kHighControls.size(); ++index)
        if (kHighControls[index] == unit) return static_cast<unsigned char>(0x80 + index);
    return std::nullopt;
}

// Letters of the code page that are a base letter and one combining mark.
struct Composite {
    char16_t base;
    char16_t mark;
    unsigned char letter;
};
// Searched in order by compose; a pair converts only when both its base and its mark match a row
// exactly.
constexpr Composite kComposites[] = {
    {u'A', 0x0300, 0xC0}, {u'A', 0x0301, 0xC1}, {u'A', 0x0302, 0xC2}, {u'A', 0x0303, 0xC3}, {u'A', 0x0308, 0xC4},
    {u'A', 0x030A, 0xC5}, {u'C', 0x0327, 0xC7}, {u'E', 0x0300, 0xC8}, {u'E', 0x0301, 0xC9}, {u'E', 0x0302, 0xCA},
    {u'E', 0x0308, 0xCB}, {u'I', 0x0300, 0xCC}, {u'I', 0x0301, 0xCD}, {u'I', 0x0302, 0xCE}, {u'I', 0x0308, 0xCF},
    {u'N', 0x0303, 0xD1}, {u'O', 0x0300, 0xD2}, {u'O', 0x0301, 0xD3}, {u'O', 0x0302, 0xD4}, {u'O', 0x0303, 0xD5},
    {u'O', 0x0308, 0xD6}, {u'U', 0x0300, 0xD9}, {u'U', 0x0301, 0xDA}, {u'U', 0x0302, 0xDB}, {u'U', 0x0308, 0xDC},
    {u'Y', 0x0301, 0xDD}, {u'a', 0x0300, 0xE0}, {u'a', 0x0301, 0xE1}, {u'a', 0x0302, 0xE2}, {u'a', 0x0303, 0xE3},
    {u'a', 0x0308, 0xE4}, {u'a', 0x030A, 0xE5}, {u'c', 0x0327, 0xE7}, {u'e', 0x0300, 0xE8}, {u'e', 0x0301, 0xE9},
    {u'e', 0x0302, 0xEA}, {u'e', 0x0308, 0xEB}, {u'i', 0x0300, 0xEC}, {u'i', 0x0301, 0xED}, {u'i', 0x0302, 0xEE},
    {u'i', 0x0308, 0xEF}, {u'n', 0x0303, 0xF1}, {u'o', 0x0300, 0xF2}, {u'o', 0x0301, 0xF3}, {u'o', 0x0302, 0xF4},
    {u'o', 0x0303, 0xF5}, {u'o', 0x0308, 0xF6}, {u'u', 0x0300, 0xF9}, {u'u', 0x0301, 0xFA}, {u'u', 0x0302, 0xFB},
    {u'u', 0x0308, 0xFC}, {u'y', 0x0301, 0xFD}, {u'y', 0x0308, 0xFF}, {u'S', 0x030C, 0x8A}, {u's', 0x030C, 0x9A},
    {u'Z', 0x030C, 0x8E}, {u'z', 0x030C, 0x9E}, {u'Y', 0x0308, 0x9F},
};

std::optional<unsigned char> compose(char16_t base, char16_t mark)
{
    for (const Composite& composite : kComposites)
        if (composite.base == base && composite.mark == mark) return composite.letter;
    // nullopt when the pair is not listed; the caller then converts the base on its own.
    return std::nullopt;
}

int fail(DWORD error)
{
    // Sets the thread's last error and returns 0, the converters' failure result.
    SetLastError(error);
    return 0;
}

}  // namespace

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar)
{
    // CP_ACP is treated as code page 1252; any other code page is reported as unsupported and
    // gives 0.
    if (CodePage != CP_ACP && CodePage != 1252) {
        simhost::report_unsupported("WideCharToMultiByte", "a code page other than the ANSI one");
        return 0;
    }
    // WC_SEPCHARS and WC_NO_BEST_FIT_CHARS are accepted but change nothing below; only
    // WC_COMPOSITECHECK alters the conversion.
    if ((dwFlags & ~(WC_SEPCHARS | WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS)) != 0) {
        simhost::report_unsupported("WideCharToMultiByte", "flags other than WC_SEPCHARS, WC_COMPOSITECHECK and WC_NO_BEST_FIT_CHARS");
        return 0;
    }
    // cchWideChar -1 means NUL-terminated input, while zero or anything below -1 is invalid;
    // cbMultiByte 0 asks only for the size.
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && lpMultiByteStr == nullptr))
        return fail(ERROR_INVALID_PARAMETER);

    // With -1 the terminating NUL is counted and converted too: for "ab" the length is 3, and 3
    // bytes are produced.
    std::size_t length = cchWideChar == -1 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1
                                           : static_cast<std::size_t>(cchWideChar);
    // Only the first character of lpDefaultChar is used.
    const char replacement = lpDefaultChar != nullptr ? *lpDefaultChar : '?';
    bool usedDefault = false;
    // The whole output is built first, so a size query and a real conversion return the same
    // count.
    std::string converted;
    for (std::size_t index = 0; index < length; ++index) {
        char16_t unit = lpWideCharStr[index];
        // A base and its following mark are tried as one letter before the unit alone, but only
        // when the mark lies within length.
        if ((dwFlags & WC_COMPOSITECHECK) != 0 && index + 1 < length) {
            if (auto letter = compose(unit, lpWideCharStr[index + 1])) {
                converted.push_back(static_cast<char>(*letter));
                ++index;
                continue;
            }
        }
        if (auto byte = to_code_page(unit)) {
            converted.push_back(static_cast<char>(*byte));
        } else {
            converted.push_back(replacement);
            usedDefault = true;
            // A surrogate pair is one character and gets one replacement.
            if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < length && lpWideCharStr[index + 1] >= 0xDC00 &&
                lpWideCharStr[index + 1] <= 0xDFFF)
                ++index;
        }
    }
    // This is written before the size checks, so it is set even when the call then fails for a
    // short buffer.
    if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    if (converted.size() > static_cast<std::size_t>(INT32_MAX)) return fail(ERROR_INVALID_PARAMETER);
    if (cbMultiByte == 0) return static_cast<int>(converted.size());
    // On a short buffer nothing is written to lpMultiByteStr.
    if (converted.size() > static_cast<std::size_t>(cbMultiByte)) return fail(ERROR_INSUFFICIENT_BUFFER);
    // Only the converted bytes are copied; a terminating NUL appears only if the input length
    // included one.
    converted.copy(lpMultiByteStr, converted.size());
    return static_cast<int>(converted.size());
}

char16_t simhost::kernel::utf16_of_code_page_byte(unsigned char byte)
{
    // Bytes 0x80 through 0x9F come from the table; every other byte keeps its value as a UTF-16
    // unit.
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte);
}

std::optional<unsigned char> simhost::kernel::code_page_byte_of(char16_t unit)
{
    return to_code_page(unit);
}

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar)
{
    if (CodePage != CP_ACP && CodePage != 1252) {
        simhost::report_unsupported("MultiByteToWideChar", "a code page other than the ANSI one");
        return 0;
    }
    // MB_PRECOMPOSED is accepted without effect: each byte gives exactly one UTF-16 unit, and
    // nothing is composed or split.
    if ((dwFlags & ~MB_PRECOMPOSED) != 0) {
        simhost::report_unsupported("MultiByteToWideChar", "flags other than MB_PRECOMPOSED");
        return 0;
    }
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && lpWideCharStr == nullptr))
        return fail(ERROR_INVALID_PARAMETER);
    // With -1 the NUL is counted, so the result includes it, as in WideCharToMultiByte.
    std::size_t length = cbMultiByte == -1 ? std::char_traits<char>::length(lpMultiByteStr) + 1
                                           : static_cast<std::size_t>(cbMultiByte);
    if (length > static_cast<std::size_t>(INT32_MAX)) return fail(ERROR_INVALID_PARAMETER);
    // A zero cchWideChar is a size query; the count equals the byte count, since each byte gives
    // one unit.
    if (cchWideChar == 0) return static_cast<int>(length);
    if (length > static_cast<std::size_t>(cchWideChar)) return fail(ERROR_INSUFFICIENT_BUFFER);
    for (std::size_t index = 0; index < length; ++index) {
        lpWideCharStr[index] = simhost::kernel::utf16_of_code_page_byte(static_cast<unsigned char>(lpMultiByteStr[index]));
    }
    return static_cast<int>(length);
}
