/*
 * Builds the values an address-book recipient shows: an entry ID made from its DN and display
 * type, the display name, the DN as e-mail address, "EX" as address type, and its display and
 * object types. The entry ID and the strings are stored in the arena, so the values are usable
 * only while it lives. Any value whose identifier the object holds as a PT_ERROR property in the
 * database is dropped before the list is returned.
 */
#include "mapi/recipient_values.h"

#include <algorithm>

#include "mapi/directory_entry_id.h"
#include "mapi/prop_object.h"
#include "simhost/mapi_addressbook.h"

namespace simhost::mapi {

std::vector<SPropValue> recipient_values(machine::Database& database, const machine::DirectoryObject& recipient,
                                         PropertyArena& arena)
{
    // The organisation file withholds a value by giving the object a PT_ERROR property of its identifier.
    std::vector<ULONG> withheld;
    for (const auto& property : machine::object_properties(database, recipient.id))
        if (PROP_TYPE(property.tag) == PT_ERROR) withheld.push_back(PROP_ID(property.tag));
    ULONG displayType = display_type_of(recipient.object_class);
    std::vector<SPropValue> values{
        binary_value(PR_ENTRYID, directory_entry_id(recipient.dn, displayType), arena),
        string_value(PR_DISPLAY_NAME, recipient.display_name, arena),
        string_value(PR_EMAIL_ADDRESS, recipient.dn, arena),
        string_value(PR_ADDRTYPE, "EX", arena),
        long_value(PR_DISPLAY_TYPE, displayType),
        long_value(PR_OBJECT_TYPE, object_type_of(recipient.object_class)),
    };
    // Removal matches by identifier only, so a withheld identifier removes the value whatever type
    // the value has.
    std::erase_if(values, [&](const SPropValue& value) {
        return std::ranges::find(withheld, PROP_ID(value.ulPropTag)) != withheld.end();
    });
    return values;
}

}  // namespace simhost::mapi
