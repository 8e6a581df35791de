// The objects of the address book as the MAPI layer hands them out, each with one
// reference for the caller: the address book, its containers, and opening an entry of
// the directory by entry ID, which the address book and every container share.
#pragma once

#include <string_view>

#include "mapi/directory_containers.h"
#include "simhost/mapi_addressbook.h"

namespace simhost::mapi {

IAddrBook* new_address_book();
IABContainer* new_ab_container(ContainerNode node);

// OpenEntry of a directory entry (see IAddrBook::OpenEntry); `call` names it in reports
// and in the record of calls.
HRESULT open_directory_entry(std::string_view call, ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface,
                             ULONG ulFlags, ULONG* lpulObjType, LPUNKNOWN* lppUnk);

}  // namespace simhost::mapi
