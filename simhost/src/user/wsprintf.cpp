/*
 * Builds the formatted text in a u16string, then copies it into output cut to kLongestOutput - 1
 * code units and ended by a NUL, returning the count without the NUL. Only %% and %hs are handled;
 * %hs widens each byte through utf16_of_code_page_byte and prints a null pointer as "(null)". Any
 * other conversion leaves output empty and returns 0.
 */
#include "simhost/wsprintf.h"

#include <cstdarg>
#include <string>

#include "common/unsupported_call.h"
#include "kernel/code_page_1252.h"

namespace {

constexpr std::size_t kLongestOutput = 1024;  // code units, the NUL included

}  // namespace

int wsprintfW(LPWSTR output, LPCWSTR format, ...)
{
    std::u16string text;
    va_list arguments;
    va_start(arguments, format);
    for (LPCWSTR at = format; *at != u'\0'; ++at) {
        if (*at != u'%') {
            text += *at;
        } else if (at[1] == u'%') {
            text += u'%';
            ++at;
        } else if (at[1] == u'h' && at[2] == u's') {
            const char* ansi = va_arg(arguments, const char*);
            for (const char* byte = ansi != nullptr ? ansi : "(null)"; *byte != '\0'; ++byte)
                text += simhost::kernel::utf16_of_code_page_byte(static_cast<unsigned char>(*byte));
            at += 2;
        } else {
            va_end(arguments);
            output[0] = u'\0';
            simhost::report_unsupported("wsprintfW", "a conversion other than %hs and %%");
            return 0;
        }
    }
    va_end(arguments);
    // A 1500-unit text keeps its first 1023 units, so the NUL lands at output[1023], the last of
    // the 1024.
    if (text.size() > kLongestOutput - 1) text.resize(kLongestOutput - 1);
    text.copy(output, text.size());
    output[text.size()] = u'\0';
    return static_cast<int>(text.size());
}
