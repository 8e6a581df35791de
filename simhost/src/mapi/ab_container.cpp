// IABContainer over a container of the directory.
#include "machine/recipient_directory.h"
#include "mapi/address_book_objects.h"
#include "mapi/directory_entry_id.h"
#include "mapi/prop_object.h"
#include "mapi/recipient_values.h"

namespace simhost::mapi {
namespace {

class AbContainer final : public PropObject<IABContainer> {
public:
    explicit AbContainer(ContainerNode node) : PropObject("IABContainer"), node_(std::move(node)) {}

    // See simhost/mapi_addressbook.h for the contracts.
    HRESULT GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) override
    {
        // The call is recorded before the arguments are checked, so rejected calls are recorded
        // too.
        record_call("IABContainer::GetContentsTable", ulFlags, node_.display_name);
        // The out-pointer is set to null before any later failure, so a caller never reads a stale
        // table.
        if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppTable = nullptr;
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IABContainer::GetContentsTable with MAPI_UNICODE");
        // An injected failure is returned before the database is touched.
        if (auto failure = injected_failure("IABContainer::GetContentsTable")) return *failure;
        return machine_call("IABContainer::GetContentsTable", [&]() -> HRESULT {
            auto& database = machine::thread_database();
            // The arena owns the strings and binaries that the SPropValues point into while the
            // rows are built and the table is made.
            PropertyArena arena;
            std::vector<std::vector<SPropValue>> rows;
            // Other node kinds give an empty table with the same columns.
            if (node_.kind == ContainerNode::Kind::site || node_.kind == ContainerNode::Kind::container)
                for (const auto& recipient : machine::container_recipients(database, node_.site_id, node_.object_id))
                    rows.push_back(recipient_values(database, recipient, arena));
            // This fixed column list sets the order in which the table presents its columns.
            static constexpr ULONG columns[] = {PR_ENTRYID, PR_DISPLAY_NAME, PR_EMAIL_ADDRESS, PR_DISPLAY_TYPE};
            *lppTable = new_memory_table(rows, columns);
            return S_OK;
        });
    }

    HRESULT GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) override
    {
        record_call("IABContainer::GetHierarchyTable", ulFlags, node_.display_name);
        if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
        *lppTable = nullptr;
        // Without CONVENIENT_DEPTH only direct children are listed, which is why every row gets a
        // PR_DEPTH of 0.
        if ((ulFlags & CONVENIENT_DEPTH) != 0) return not_built("IABContainer::GetHierarchyTable with CONVENIENT_DEPTH");
        if ((ulFlags & MAPI_UNICODE) != 0) return not_built("IABContainer::GetHierarchyTable with MAPI_UNICODE");
        if (auto failure = injected_failure("IABContainer::GetHierarchyTable")) return *failure;
        return machine_call("IABContainer::GetHierarchyTable", [&]() -> HRESULT {
            PropertyArena arena;
            std::vector<std::vector<SPropValue>> rows;
            for (const auto& child : child_containers(machine::thread_database(), node_)) {
                auto values = container_values(child, arena);
                // PR_DEPTH is added here rather than in container_values, because own_properties
                // has no depth to report.
                values.push_back(long_value(PR_DEPTH, 0));
                rows.push_back(std::move(values));
            }
            static constexpr ULONG columns[] = {PR_ENTRYID, PR_DISPLAY_NAME, PR_OBJECT_TYPE, PR_DISPLAY_TYPE, PR_DEPTH};
            *lppTable = new_memory_table(rows, columns);
            return S_OK;
        });
    }

    HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                      LPUNKNOWN* lppUnk) override
    {
        // Opening is handed to open_directory_entry under this method's name.
        return open_directory_entry("IABContainer::OpenEntry", cbEntryID, lpEntryID, lpInterface, ulFlags, lpulObjType,
                                    lppUnk);
    }

    HRESULT SetSearchCriteria(LPSRestriction, LPENTRYLIST, ULONG) override
    {
        // Search, entry editing and name resolution are not offered. Each of these methods reports
        // its own name through not_built.
        return not_built("IABContainer::SetSearchCriteria");
    }
    HRESULT GetSearchCriteria(ULONG, LPSRestriction*, LPENTRYLIST*, ULONG*) override
    {
        return not_built("IABContainer::GetSearchCriteria");
    }
    HRESULT CreateEntry(ULONG, LPENTRYID, ULONG, LPMAPIPROP*) override { return not_built("IABContainer::CreateEntry"); }
    HRESULT CopyEntries(LPENTRYLIST, ULONG_PTR, LPMAPIPROGRESS, ULONG) override
    {
        return not_built("IABContainer::CopyEntries");
    }
    HRESULT DeleteEntries(LPENTRYLIST, ULONG) override { return not_built("IABContainer::DeleteEntries"); }
    HRESULT ResolveNames(LPSPropTagArray, ULONG, LPADRLIST, LPFlagList) override
    {
        return not_built("IABContainer::ResolveNames");
    }

protected:
    std::optional<std::vector<SPropValue>> own_properties(machine::Database& database, PropertyArena& arena,
                                                          const SPropTagArray*) override
    {
        // The container is looked up by DN on every read, so one deleted after this object was
        // made yields nullopt. The values themselves come from node_ as it was at construction.
        if (!find_container(database, node_.dn)) return std::nullopt;
        return container_values(node_, arena);
    }

private:
    std::span<const IID> interface_ids() const override
    {
        // IMAPIProp and IMAPIContainer are listed alongside IABContainer because IABContainer
        // derives from both.
        static constexpr IID ids[] = {IID_IMAPIProp, IID_IMAPIContainer, IID_IABContainer};
        return ids;
    }

    static std::vector<SPropValue> container_values(const ContainerNode& node, PropertyArena& arena)
    {
        // These same four values head each hierarchy-table row. The entry ID carries the DN with
        // DT_NOT_SPECIFIC.
        return {binary_value(PR_ENTRYID, directory_entry_id(node.dn, DT_NOT_SPECIFIC), arena),
                string_value(PR_DISPLAY_NAME, node.display_name, arena), long_value(PR_OBJECT_TYPE, MAPI_ABCONT),
                long_value(PR_DISPLAY_TYPE, DT_NOT_SPECIFIC)};
    }

    // Fixed at construction, so a later change to the container's display name in the database is
    // not seen by this object.
    const ContainerNode node_;
};

}  // namespace

IABContainer* new_ab_container(ContainerNode node) { return make_object<AbContainer>(std::move(node)); }

}  // namespace simhost::mapi
