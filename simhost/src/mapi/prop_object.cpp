/*
 * Answers GetProps for objects that supply their own values: answer_props picks the requested tags
 * out of those values and copies them into one new MAPI buffer, and the *_value helpers build
 * single SPropValue entries. The string and binary helpers put their data in a PropertyArena, so
 * the values they return point into it and are only usable while the arena lives, which is why
 * GetProps keeps the arena alive until answer_props has copied everything. asks_for lets an object
 * skip values nobody requested, and tags_text renders a tag list for the call record.
 */
#include "mapi/prop_object.h"

#include <cstdio>
#include <cstring>

#include "common/utf16.h"
#include "simhost/mapi_util.h"

namespace simhost::mapi {

HRESULT answer_props(std::span<const SPropValue> own, const SPropTagArray* tags, ULONG* lpcValues,
                     LPSPropValue* lppPropArray)
{
    std::vector<SPropValue> answer;
    bool missing = false;
    if (tags == nullptr) {
        answer.assign(own.begin(), own.end());
    } else {
        for (ULONG index = 0; index < tags->cValues; ++index) {
            ULONG tag = tags->aulPropTag[index];
            const SPropValue* found = nullptr;
            // The scan does not stop at the first match, so when several own values share the
            // identifier and type, the last one wins.
            for (const SPropValue& value : own)
                if (PROP_ID(value.ulPropTag) == PROP_ID(tag) &&
                    (PROP_TYPE(tag) == PT_UNSPECIFIED || PROP_TYPE(tag) == PROP_TYPE(value.ulPropTag)))
                    found = &value;
            if (found != nullptr) {
                answer.push_back(*found);
                continue;
            }
            // A missing tag keeps its identifier and takes the error type, so asking for
            // 0x3001001F when it is absent gives 0x3001000A.
            SPropValue error{PROP_TAG(PT_ERROR, PROP_ID(tag)), 0, {}};
            error.Value.err = MAPI_E_NOT_FOUND;
            answer.push_back(error);
            missing = true;
        }
    }
    LPSPropValue copy = nullptr;
    // ScDupPropset copies the values and the strings and bytes they point to, so the result no
    // longer depends on the arena. On failure the outputs stay at what the caller set.
    if (SCODE sc = ScDupPropset(static_cast<int>(answer.size()), answer.data(), MAPIAllocateBuffer, &copy); FAILED(sc))
        return sc;
    *lpcValues = static_cast<ULONG>(answer.size());
    *lppPropArray = copy;
    // With null tags every own value is returned, so this path never gives the warning.
    return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

SPropValue string_value(ULONG tag, std::string_view utf8, PropertyArena& arena)
{
    // When the conversion gives nullopt, the UTF-8 bytes are handed out unchanged.
    std::string text = ansi_from_utf8(utf8).value_or(std::string(utf8));
    auto* data = static_cast<char*>(arena.allocate(text.size() + 1));
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = '\0';
    SPropValue value{tag, 0, {}};
    value.Value.lpszA = data;
    return value;
}

SPropValue binary_value(ULONG tag, std::span<const BYTE> bytes, PropertyArena& arena)
{
    // An empty span still gets one byte, so lpb is never null while cb is 0.
    auto* data = static_cast<LPBYTE>(arena.allocate(bytes.empty() ? 1 : bytes.size()));
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    SPropValue value{tag, 0, {}};
    value.Value.bin.cb = static_cast<ULONG>(bytes.size());
    value.Value.bin.lpb = data;
    return value;
}

SPropValue long_value(ULONG tag, ULONG number)
{
    SPropValue value{tag, 0, {}};
    value.Value.ul = number;
    return value;
}

SPropValue boolean_value(ULONG tag, bool truth)
{
    SPropValue value{tag, 0, {}};
    value.Value.b = truth ? 1 : 0;
    return value;
}

SPropValue time_value(ULONG tag, int64_t fileTime)
{
    SPropValue value{tag, 0, {}};
    // The signed time is reinterpreted as unsigned before splitting, so 0x100000002 gives low 2
    // and high 1.
    auto bits = static_cast<uint64_t>(fileTime);
    value.Value.ft.dwLowDateTime = static_cast<DWORD>(bits);
    value.Value.ft.dwHighDateTime = static_cast<DWORD>(bits >> 32);
    return value;
}

bool asks_for(const SPropTagArray* asked, ULONG tag)
{
    // The match is by identifier only, so a request for one type of a property also asks for the
    // same identifier with any other type.
    if (asked == nullptr) return true;
    for (ULONG index = 0; index < asked->cValues; ++index)
        if (PROP_ID(asked->aulPropTag[index]) == PROP_ID(tag)) return true;
    return false;
}

std::string tags_text(const SPropTagArray* tags)
{
    if (tags == nullptr) return "all";
    std::string text;
    for (ULONG index = 0; index < tags->cValues; ++index) {
        char word[16];
        // The longest word is a space, "0x", eight hex digits and the NUL, which is 12 bytes and
        // fits in the 16-byte buffer.
        std::snprintf(word, sizeof word, "%s0x%08X", index == 0 ? "" : " ", tags->aulPropTag[index]);
        text += word;
    }
    return text;
}

}  // namespace simhost::mapi
