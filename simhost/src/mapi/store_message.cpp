// IMessage over a message of a mailbox folder: its values are kept in the object and
// written to the store by SaveChanges, so a message released unsaved leaves nothing.
#include <algorithm>
#include <cstring>

#include "machine/directory.h"
#include "machine/mail_delivery.h"
#include "machine/mail_messages.h"
#include "machine/mail_store.h"
#include "mapi/directory_entry_id.h"
#include "mapi/prop_object.h"
#include "mapi/store_entry_id.h"
#include "mapi/store_objects.h"
#include "simhost/clock.h"
#include "simhost/mapi_util.h"

namespace simhost::mapi {
namespace {

// Tags the object works out itself. SetProps refuses them by id alone, whatever type the caller
// gives.
constexpr ULONG kComputed[] = {PR_ENTRYID, PR_PARENT_ENTRYID, PR_STORE_ENTRYID, PR_OBJECT_TYPE, PR_MESSAGE_SIZE};
// The value types SetProps keeps. A value of any other type is refused with MAPI_E_INVALID_TYPE.
constexpr ULONG kKeptTypes[] = {PT_LONG, PT_BOOLEAN, PT_I8, PT_SYSTIME, PT_STRING8, PT_BINARY};

bool is_computed(ULONG tag)
{
    return std::ranges::any_of(kComputed, [&](ULONG computed) { return PROP_ID(computed) == PROP_ID(tag); });
}

// What a value adds to a message's size when the store does not know it.
int64_t size_of(const machine::StoredProperty& property)
{
    // A string counts its bytes plus a NUL, binary counts its bytes, and every other value counts
    // 8. So subject "Hi" adds 3 and a PT_LONG adds 8.
    if (const auto* text = std::get_if<std::string>(&property.value)) return static_cast<int64_t>(text->size()) + 1;
    if (const auto* bytes = std::get_if<machine::Blob>(&property.value)) return static_cast<int64_t>(bytes->size());
    return 8;
}

// Matches both id and type, while put replaces by id alone, so a value kept under one type is not
// found when asked for under another.
const machine::StoredProperty* find(const std::vector<machine::StoredProperty>& properties, ULONG tag)
{
    for (const auto& property : properties)
        if (PROP_ID(property.tag) == PROP_ID(tag) && PROP_TYPE(property.tag) == PROP_TYPE(tag)) return &property;
    return nullptr;
}

// Empty both for a missing tag and for a value that is not a string.
std::string text_of(const std::vector<machine::StoredProperty>& properties, ULONG tag)
{
    const auto* property = find(properties, tag);
    if (property == nullptr) return {};
    const auto* text = std::get_if<std::string>(&property->value);
    return text != nullptr ? *text : std::string();
}

void put(std::vector<machine::StoredProperty>& properties, machine::StoredProperty property)
{
    // Replacing by id keeps one value per id; setting a tag again in another type drops the
    // earlier value.
    auto same = std::ranges::find_if(properties, [&](const auto& kept) { return PROP_ID(kept.tag) == PROP_ID(property.tag); });
    if (same != properties.end())
        *same = std::move(property);
    else
        properties.push_back(std::move(property));
}

// Holds the whole message in content_. SetProps and ModifyRecipients change only memory, and
// SaveChanges or SubmitMessage write it in one transaction. messageId_ is empty until the first
// save adds the message to folderId_; saves after that replace its content. Once submitted_ is
// set, SetProps, SaveChanges, ModifyRecipients, SubmitMessage and SetReadFlag fail with
// MAPI_E_NO_ACCESS.
class StoreMessage final : public PropObject<IMessage> {
public:
    StoreMessage(int64_t storeId, int64_t folderId) : PropObject("IMessage"), storeId_(storeId), folderId_(folderId)
    {
        // A new message starts read and unsent, with no delivery time and no properties.
        content_.flags = MSGFLAG_READ | MSGFLAG_UNSENT;
    }

    // sizeKept_ is set when the store gave a size, so message_size reports that size and does not
    // add up the values.
    StoreMessage(int64_t storeId, int64_t folderId, int64_t messageId, machine::MessageContent content)
        : PropObject("IMessage"), storeId_(storeId), folderId_(folderId), messageId_(messageId),
          content_(std::move(content)), sizeKept_(content_.size.has_value())
    {
    }

    // See simhost/mapi_store.h for the contracts.
    HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray, LPSPropProblemArray* lppProblems) override
    {
        record_call("IMessage::SetProps", 0, std::to_string(cValues) + " values");
        if (lppProblems != nullptr) *lppProblems = nullptr;
        if (lpPropArray == nullptr && cValues != 0) return MAPI_E_INVALID_PARAMETER;
        // The submitted test comes before the injected failure, so a submitted message reports
        // NO_ACCESS even when a failure is injected.
        if (submitted_) return MAPI_E_NO_ACCESS;
        if (auto failure = injected_failure("IMessage::SetProps")) return *failure;
        std::vector<SPropProblem> problems;
        for (ULONG index = 0; index < cValues; ++index) {
            const SPropValue& value = lpPropArray[index];
            ULONG type = PROP_TYPE(value.ulPropTag);
            // The tests go in order: computed tag, then a type not kept or null data, then the two
            // values content_ holds outside its property list, then the list itself. A refused
            // value adds a problem, and the other values are still applied.
            if (is_computed(value.ulPropTag)) {
                problems.push_back({index, value.ulPropTag, MAPI_E_COMPUTED});
            } else if (std::ranges::find(kKeptTypes, type) == std::end(kKeptTypes) ||
                       (type == PT_STRING8 && value.Value.lpszA == nullptr) ||
                       (type == PT_BINARY && value.Value.bin.lpb == nullptr && value.Value.bin.cb != 0)) {
                problems.push_back({index, value.ulPropTag, MAPI_E_INVALID_TYPE});
            } else if (PROP_ID(value.ulPropTag) == PROP_ID(PR_MESSAGE_DELIVERY_TIME) && type == PT_SYSTIME) {
                // The FILETIME halves are joined high << 32 | low, so high 1 and low 2 give
                // 4294967298.
                content_.delivery_time = static_cast<int64_t>(uint64_t{value.Value.ft.dwHighDateTime} << 32 |
                                                              value.Value.ft.dwLowDateTime);
            } else if (PROP_ID(value.ulPropTag) == PROP_ID(PR_MESSAGE_FLAGS) && type == PT_LONG) {
                // Delivery time and flags of any other type fall through and are kept as plain
                // properties.
                content_.flags = value.Value.ul;
            } else {
                put(content_.properties, {value.ulPropTag, to_column(value)});
            }
        }
        // Problems are reported only when the caller gave lppProblems. Without it the call returns
        // S_OK even though some values were refused.
        if (lppProblems != nullptr && !problems.empty()) return problem_array(problems, lppProblems);
        return S_OK;
    }

    HRESULT SaveChanges(ULONG ulFlags) override
    {
        record_call("IMessage::SaveChanges", ulFlags);
        if (submitted_) return MAPI_E_NO_ACCESS;
        if (auto failure = injected_failure("IMessage::SaveChanges")) return *failure;
        return machine_call("IMessage::SaveChanges", [&]() -> HRESULT {
            auto& database = machine::thread_database();
            // Saving without error leaves submitted_ unset, so the message can still be changed
            // and saved again.
            return database.transaction([&] { return save(database); });
        });
    }

    HRESULT GetAttachmentTable(ULONG, LPMAPITABLE*) override { return not_built("IMessage::GetAttachmentTable"); }
    HRESULT OpenAttach(ULONG, LPCIID, ULONG, LPATTACH*) override { return not_built("IMessage::OpenAttach"); }
    HRESULT CreateAttach(LPCIID, ULONG, ULONG*, LPATTACH*) override { return not_built("IMessage::CreateAttach"); }
    HRESULT DeleteAttach(ULONG, ULONG_PTR, LPMAPIPROGRESS, ULONG) override { return not_built("IMessage::DeleteAttach"); }

    HRESULT GetRecipientTable(ULONG ulFlags, LPMAPITABLE* lppTable) override
    {
        record_call("IMessage::GetRecipientTable", ulFlags);
        if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppTable = nullptr;
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IMessage::GetRecipientTable with MAPI_UNICODE");
        return machine_call("IMessage::GetRecipientTable", [&]() -> HRESULT {
            PropertyArena arena;
            std::vector<std::vector<SPropValue>> rows;
            for (std::size_t position = 0; position < content_.recipients.size(); ++position) {
                // PR_ROWID is the recipient's position, which is why ModifyRecipients drops any
                // PR_ROWID it is given.
                std::vector<SPropValue> row{long_value(PR_ROWID, static_cast<ULONG>(position))};
                for (const auto& property : content_.recipients[position])
                    row.push_back(from_column(property.tag, property.value, arena));
                rows.push_back(std::move(row));
            }
            static constexpr ULONG columns[] = {PR_ROWID, PR_RECIPIENT_TYPE, PR_DISPLAY_NAME, PR_ENTRYID};
            *lppTable = new_memory_table(rows, columns);
            return S_OK;
        });
    }

    HRESULT ModifyRecipients(ULONG ulFlags, LPADRLIST lpMods) override
    {
        record_call("IMessage::ModifyRecipients", ulFlags);
        if (lpMods == nullptr) return MAPI_E_INVALID_PARAMETER;
        // Only adding, or replacing the whole list, is built.
        if ((ulFlags & (MODRECIP_MODIFY | MODRECIP_REMOVE)) != 0)
            return not_built("IMessage::ModifyRecipients with MODRECIP_MODIFY or MODRECIP_REMOVE");
        if (submitted_) return MAPI_E_NO_ACCESS;
        if (auto failure = injected_failure("IMessage::ModifyRecipients")) return *failure;
        std::vector<machine::RecipientProperties> added;
        for (ULONG entry = 0; entry < lpMods->cEntries; ++entry) {
            const ADRENTRY& recipient = lpMods->aEntries[entry];
            if (recipient.rgPropVals == nullptr && recipient.cValues != 0) return MAPI_E_INVALID_PARAMETER;
            machine::RecipientProperties properties;
            for (ULONG index = 0; index < recipient.cValues; ++index) {
                const SPropValue& value = recipient.rgPropVals[index];
                ULONG type = PROP_TYPE(value.ulPropTag);
                // Error and null values carry nothing to keep, and the row id is derived, so they
                // are left out.
                if (type == PT_ERROR || type == PT_NULL || PROP_ID(value.ulPropTag) == PROP_ID(PR_ROWID)) continue;
                try {
                    put(properties, {value.ulPropTag, to_column(value)});
                } catch (const std::invalid_argument&) {
                    // The call fails before content_ is touched, because added is applied only
                    // after every entry has been read.
                    return MAPI_E_INVALID_PARAMETER;
                }
            }
            added.push_back(std::move(properties));
        }
        // Without MODRECIP_ADD the new entries replace the old list; with it they are appended,
        // keeping the earlier positions.
        if ((ulFlags & MODRECIP_ADD) == 0) content_.recipients.clear();
        for (auto& recipient : added) content_.recipients.push_back(std::move(recipient));
        return S_OK;
    }

    HRESULT SubmitMessage(ULONG ulFlags) override
    {
        record_call("IMessage::SubmitMessage", ulFlags, text_of(content_.properties, PR_SUBJECT));
        if (submitted_) return MAPI_E_NO_ACCESS;
        if (auto failure = injected_failure("IMessage::SubmitMessage")) return *failure;
        // Checked before any database work, so a message without recipients is neither saved nor
        // sent.
        if (content_.recipients.empty()) return MAPI_E_NO_RECIPIENTS;
        return machine_call("IMessage::SubmitMessage", [&]() -> HRESULT {
            auto& database = machine::thread_database();
            return database.transaction([&]() -> HRESULT {
                const auto* deleteAfter = find(content_.properties, PR_DELETE_AFTER_SUBMIT);
                // Any non-zero value asks for the message to be deleted once it is sent.
                bool deleted = deleteAfter != nullptr && std::get<int64_t>(deleteAfter->value) != 0;
                // A message deleted once it is sent is not written again first: nothing
                // could read the write before the deletion in this same transaction.
                std::optional<machine::MessageHeader> saved;
                // When deleting, nothing is written: find_saved only checks that the message, or
                // the folder of an unsaved one, is still there.
                if (HRESULT hr = deleted ? find_saved(database, &saved) : save(database, &saved); FAILED(hr)) return hr;
                auto store = machine::find_mail_store(database, storeId_);
                if (!store) return MAPI_E_OBJECT_DELETED;
                // The mail is built from content_, with the store's owner as the sender.
                machine::submit_mail(database, outgoing(database, *store), clock::now());
                // A message that was never saved has no header, so with deletion nothing is
                // removed. Otherwise it moves to the sent items folder if the store has one, and
                // stays in its folder if not.
                if (deleted && saved)
                    machine::delete_messages(database, folderId_, std::span(&saved->number, 1));
                else if (!deleted && store->sent_items)
                    machine::move_messages(database, folderId_, std::span(&saved->number, 1), *store->sent_items);
                // Set only when the whole body succeeds, so a failed submission can be tried
                // again.
                submitted_ = true;
                return S_OK;
            });
        });
    }

    HRESULT SetReadFlag(ULONG ulFlags) override
    {
        record_call("IMessage::SetReadFlag", ulFlags);
        if ((ulFlags & GENERATE_RECEIPT_ONLY) != 0) return not_built("IMessage::SetReadFlag with GENERATE_RECEIPT_ONLY");
        if (submitted_) return MAPI_E_NO_ACCESS;
        if (auto failure = injected_failure("IMessage::SetReadFlag")) return *failure;
        // The flag changes in memory first, so an unsaved message keeps it until its first save
        // writes content_.
        if ((ulFlags & CLEAR_READ_FLAG) != 0)
            content_.flags &= ~MSGFLAG_READ;
        else
            content_.flags |= MSGFLAG_READ;
        // A saved message writes its flags at once, without SaveChanges.
        if (!messageId_) return S_OK;
        return machine_call("IMessage::SetReadFlag", [&]() -> HRESULT {
            auto& database = machine::thread_database();
            if (!machine::find_message(database, *messageId_)) return MAPI_E_OBJECT_DELETED;
            machine::set_message_flags(database, *messageId_, content_.flags);
            return S_OK;
        });
    }

protected:
    std::optional<std::vector<SPropValue>> own_properties(machine::Database& database, PropertyArena& arena,
                                                          const SPropTagArray*) override
    {
        std::vector<SPropValue> values;
        // An unsaved message has neither PR_ENTRYID nor a search key.
        if (messageId_) {
            auto message = machine::find_message(database, *messageId_);
            if (!message) return std::nullopt;
            values.push_back(binary_value(PR_ENTRYID, encode_object_entry_id({MAPI_MESSAGE, storeId_, message->number}), arena));
            // A key of its own (a copy's) comes with the other properties below.
            if (find(content_.properties, PR_SEARCH_KEY) == nullptr) {
                auto key = machine::message_search_key(database, *messageId_);
                values.push_back(binary_value(PR_SEARCH_KEY, {reinterpret_cast<const BYTE*>(key.data()), key.size()}, arena));
            }
            // The folder is read again from the store, so a message moved since it was opened
            // reports its current parent.
            folderId_ = message->folder_id;
        }
        values.push_back(binary_value(PR_PARENT_ENTRYID, encode_object_entry_id({MAPI_FOLDER, storeId_, folderId_}), arena));
        values.push_back(long_value(PR_OBJECT_TYPE, MAPI_MESSAGE));
        // Flags and delivery time come from the fields of content_, where SetProps put them, and
        // not from the property list.
        values.push_back(long_value(PR_MESSAGE_FLAGS, content_.flags));
        values.push_back(long_value(PR_MESSAGE_SIZE, static_cast<ULONG>(message_size())));
        if (content_.delivery_time) values.push_back(time_value(PR_MESSAGE_DELIVERY_TIME, *content_.delivery_time));
        // Stored values are added last, after the computed ones.
        for (const auto& property : content_.properties) values.push_back(from_column(property.tag, property.value, arena));
        return values;
    }

private:
    std::span<const IID> interface_ids() const override
    {
        static constexpr IID ids[] = {IID_IMAPIProp, IID_IMessage};
        return ids;
    }

    int64_t message_size() const
    {
        // A size loaded from the store is kept even after SetProps changes values.
        if (sizeKept_) return *content_.size;
        int64_t size = 0;
        // Flags and delivery time are not counted; only the property list and the recipients'
        // values are.
        for (const auto& property : content_.properties) size += size_of(property);
        for (const auto& recipient : content_.recipients)
            for (const auto& property : recipient) size += size_of(property);
        return size;
    }

    // Writes the message to its folder, and gives where it is; inside the caller's transaction.
    HRESULT save(machine::Database& database, std::optional<machine::MessageHeader>* saved = nullptr)
    {
        // The size is set on a copy, so content_.size stays as loaded and sizeKept_ still decides
        // later sizes.
        machine::MessageContent content = content_;
        content.size = message_size();
        std::optional<machine::MessageHeader> written;
        if (messageId_) {
            written = machine::find_message(database, *messageId_);
            if (!written) return MAPI_E_OBJECT_DELETED;
            // Follows the message if it was moved, so the next parent ID and the next move use its
            // current folder.
            folderId_ = written->folder_id;
            machine::replace_message_content(database, *messageId_, content);
        } else {
            if (!machine::find_folder(database, folderId_)) return MAPI_E_OBJECT_DELETED;
            written = machine::add_message(database, folderId_, content);
            // From here on, saves replace the content and do not add the message again.
            messageId_ = written->id;
        }
        if (saved != nullptr) *saved = written;
        return S_OK;
    }

    // Where the message was saved (nullopt if it never was), with what save would give when
    // it or the folder of an unsaved one is gone; writes nothing.
    HRESULT find_saved(machine::Database& database, std::optional<machine::MessageHeader>* saved)
    {
        // An unsaved message leaves saved as nullopt; only its folder must still exist.
        if (!messageId_) return machine::find_folder(database, folderId_) ? S_OK : MAPI_E_OBJECT_DELETED;
        *saved = machine::find_message(database, *messageId_);
        if (!*saved) return MAPI_E_OBJECT_DELETED;
        folderId_ = (*saved)->folder_id;
        return S_OK;
    }

    machine::OutgoingMail outgoing(machine::Database& database, const machine::MailStore& store) const
    {
        machine::OutgoingMail mail;
        // If the owner's directory object is missing, the sender name and address stay empty.
        if (auto owner = machine::directory_object(database, store.owner_id)) {
            mail.sender_name = owner->display_name;
            mail.sender_address = owner->dn;
        }
        for (const auto& recipient : content_.recipients) {
            machine::OutgoingRecipient outgoing;
            // A recipient without a type keeps OutgoingRecipient's default.
            if (const auto* type = find(recipient, PR_RECIPIENT_TYPE)) outgoing.type = static_cast<uint32_t>(std::get<int64_t>(type->value));
            outgoing.display_name = text_of(recipient, PR_DISPLAY_NAME);
            if (const auto* entryId = find(recipient, PR_ENTRYID)) {
                const auto& bytes = std::get<machine::Blob>(entryId->value);
                // The DN comes from the directory entry ID, so a recipient with only a display
                // name has no DN.
                outgoing.dn = directory_dn_of({reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()});
            }
            mail.recipients.push_back(std::move(outgoing));
        }
        std::string messageClass = text_of(content_.properties, PR_MESSAGE_CLASS);
        // A missing or empty class leaves mail.message_class at its default.
        if (!messageClass.empty()) mail.message_class = messageClass;
        mail.subject = text_of(content_.properties, PR_SUBJECT);
        mail.body = text_of(content_.properties, PR_BODY);
        mail.size = message_size();
        return mail;
    }

    static HRESULT problem_array(const std::vector<SPropProblem>& problems, LPSPropProblemArray* lppProblems)
    {
        LPVOID block = nullptr;
        // The header up to aProblem plus one SPropProblem per problem: 2 problems take
        // offsetof(SPropProblemArray, aProblem) + 2 * sizeof(SPropProblem).
        ULONG size = static_cast<ULONG>(offsetof(SPropProblemArray, aProblem) + problems.size() * sizeof(SPropProblem));
        if (SCODE sc = MAPIAllocateBuffer(size, &block); FAILED(sc)) return sc;
        auto* array = static_cast<LPSPropProblemArray>(block);
        array->cProblem = static_cast<ULONG>(problems.size());
        std::memcpy(array->aProblem, problems.data(), problems.size() * sizeof(SPropProblem));
        *lppProblems = array;
        return S_OK;
    }

    const int64_t storeId_;
    // Not const: save, find_saved and own_properties update it to the message's current folder.
    int64_t folderId_;
    // Empty until the first save.
    std::optional<int64_t> messageId_;
    machine::MessageContent content_;
    bool sizeKept_ = false;
    bool submitted_ = false;
};

}  // namespace

// The message has no id until SaveChanges or SubmitMessage writes it to folderId.
IMessage* new_unsaved_message(int64_t storeId, int64_t folderId)
{
    return make_object<StoreMessage>(storeId, folderId);
}

// The content is loaded once, when the message is opened, and later reads come from the copy in
// the object.
IMessage* open_stored_message(int64_t storeId, const machine::MessageHeader& header)
{
    return make_object<StoreMessage>(storeId, header.folder_id, header.id,
                                     machine::load_message_content(machine::thread_database(), header));
}

}  // namespace simhost::mapi
