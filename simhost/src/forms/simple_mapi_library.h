// The mail system's library as the MAPI controls bind it: MAPI32.DLL loaded by name, as
// any mail client loads it, and freed when the holder goes.
#pragma once

#include "simhost/library.h"
#include "simhost/simple_mapi.h"

namespace simhost::forms {

class SimpleMapiLibrary {
public:
    SimpleMapiLibrary() : module_(LoadLibraryA("MAPI32.DLL")) {}
    ~SimpleMapiLibrary()
    {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    SimpleMapiLibrary(const SimpleMapiLibrary&) = delete;
    SimpleMapiLibrary& operator=(const SimpleMapiLibrary&) = delete;

    // The entry point of that name, or null when the library is not there.
    template <typename Entry>
    Entry entry(const char* name) const
    {
        return module_ != nullptr ? reinterpret_cast<Entry>(GetProcAddress(module_, name)) : nullptr;
    }

private:
    HMODULE module_;
};

}  // namespace simhost::forms
