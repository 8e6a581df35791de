/*
 * The lstr string functions, each accepting null pointers: a null string sorts before any other,
 * has length zero, and copies as empty.
 */
#include <cctype>
#include <cstring>

#include "simhost/kernel.h"

int lstrcmpA(LPCSTR first, LPCSTR second)
{
    if (first == nullptr || second == nullptr) {  // a null string sorts first
        if (first == second) return 0;
        return first == nullptr ? -1 : 1;
    }
    int order = std::strcmp(first, second);
    // The sign from strcmp is reduced to -1, 0 or 1.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

int lstrcmpiA(LPCSTR first, LPCSTR second)
{
    if (first == nullptr || second == nullptr) {  // a null string sorts first
        if (first == second) return 0;
        return first == nullptr ? -1 : 1;
    }
    for (;; ++first, ++second) {
        int a = std::tolower(static_cast<unsigned char>(*first));
        int b = std::tolower(static_cast<unsigned char>(*second));
        if (a != b) return a < b ? -1 : 1;
        // The terminators are compared too, so a prefix sorts first: abc comes before abcd, and
        // abc before ABD since c is below d.
        if (a == 0) return 0;
    }
}

LPSTR lstrcpynA(LPSTR destination, LPCSTR source, int maxLength)
{
    if (destination == nullptr || maxLength <= 0) return destination;
    int copied = 0;
    if (source != nullptr) {
        // Copies at most maxLength - 1 bytes and always writes the terminator, so a maxLength of 1
        // gives an empty string.
        for (; copied < maxLength - 1 && source[copied] != '\0'; ++copied) destination[copied] = source[copied];
    }
    destination[copied] = '\0';
    return destination;
}

int lstrlenA(LPCSTR text)
{
    return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}
