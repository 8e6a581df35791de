// A record of the MAPI calls made on the machine's stores, folders, messages and address
// book in this process, for tests that must show how often and with which flags a
// client called (one OpenMsgStore per open, the flags it passed, no call at all).
#pragma once

#include <string>
#include <vector>

#include "simhost/wintypes.h"

namespace simhost::mapi {

struct RecordedCall {
    std::string call;     // "IMAPISession::OpenMsgStore", "IMsgStore::OpenEntry", ...
    ULONG flags = 0;      // the call's flags argument
    std::string subject;  // what it acted on: a mailbox DN, a folder's name, a property tag
};

// Every built call of IMAPISession's store, address-book and log-off methods, IMsgStore,
// IMAPIFolder, IMessage, IAddrBook, IABContainer, IExchangeManageStore and a contents
// table records its name ("IMsgStore::OpenEntry"), and so does GetProps of a directory
// object opened as IMAPIProp ("IMAPIProp::GetProps"); the release that destroys a store,
// folder, message, address book, container, contents table or store administration
// interface records "Interface::Release" ("IMAPIFolder::Release"). The subject of
// OpenEntry is "root", "folder N", "message N" or a DN; of GetProps the tags asked for.

// Starts recording with an empty record (calls are not recorded until then).
void start_recording_calls();
// Stops recording and forgets what was recorded.
void stop_recording_calls();
// The calls recorded so far, in order.
std::vector<RecordedCall> recorded_calls();
// The recorded calls of that name.
std::vector<RecordedCall> recorded_calls(const std::string& call);

}  // namespace simhost::mapi
