// The reference counting shared by every simhost MAPI object: an object starts with one
// reference, is destroyed by the Release that drops the last one, and is counted while
// it lives.
#pragma once

#include <atomic>
#include <initializer_list>
#include <span>
#include <utility>

#include "simhost/mapi_unknown.h"

namespace simhost::mapi {

namespace detail {
void object_created();
void object_destroyed();
}  // namespace detail

// Implements IUnknown for an object exposing `Interface`. QueryInterface answers for
// IID_IUnknown and the identifiers the object lists in interface_ids().
template <typename Interface>
class ObjectBase : public Interface {
public:
    ObjectBase() { detail::object_created(); }
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

    HRESULT QueryInterface(REFIID iid, LPVOID* object) override
    {
        if (object == nullptr) return E_INVALIDARG;
        *object = nullptr;
        bool supported = IsEqualGUID(iid, IID_IUnknown);
        for (const IID& own : interface_ids()) supported = supported || IsEqualGUID(iid, own);
        if (!supported) return E_NOINTERFACE;
        this->AddRef();
        *object = static_cast<Interface*>(this);
        return S_OK;
    }

    ULONG AddRef() override { return ++references_; }

    ULONG Release() override
    {
        ULONG left = --references_;
        if (left == 0) delete this;  // the object owns itself once handed out
        return left;
    }

protected:
    virtual ~ObjectBase() { detail::object_destroyed(); }
    // The interfaces besides IUnknown, usually a static array of the class.
    virtual std::span<const IID> interface_ids() const = 0;

private:
    std::atomic<ULONG> references_{1};
};

// Creates an object with its one initial reference, for handing out through an interface
// pointer. The object frees itself on its last Release.
template <typename Object, typename... Args>
Object* make_object(Args&&... args)
{
    return new Object(std::forward<Args>(args)...);
}

// Whether an open asking for `asked` (null: the object's default interface) may be
// answered by an object offering `interfaces`.
inline bool offered(LPCIID asked, std::initializer_list<IID> interfaces)
{
    if (asked == nullptr) return true;
    for (const IID& iid : interfaces)
        if (IsEqualGUID(*asked, iid)) return true;
    return false;
}

}  // namespace simhost::mapi
