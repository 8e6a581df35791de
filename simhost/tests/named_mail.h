// A Simple MAPI message to recipients given by name, as a program composes one for
// MAPISendMail, with the subject "Alert", a two-line text and the files given.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "simhost/simple_mapi.h"

namespace simhost::testing {

class NamedMail {
public:
    explicit NamedMail(std::vector<std::string> names, std::vector<MapiFileDesc> files = {})
        : names_(std::move(names)), files_(std::move(files))
    {
        for (auto& name : names_) recipients_.push_back({0, MAPI_TO, name.data(), nullptr, 0, nullptr});
        message_.lpszSubject = subject_.data();
        message_.lpszNoteText = body_.data();
        message_.nRecipCount = static_cast<ULONG>(recipients_.size());
        message_.lpRecips = recipients_.data();
        message_.nFileCount = static_cast<ULONG>(files_.size());
        message_.lpFiles = files_.data();
    }
    NamedMail(const NamedMail&) = delete;
    NamedMail& operator=(const NamedMail&) = delete;

    MapiMessage* message() { return &message_; }

private:
    std::vector<std::string> names_;
    std::vector<MapiFileDesc> files_;
    std::vector<MapiRecipDesc> recipients_;
    std::string subject_ = "Alert";
    std::string body_ = "Line one\nline two";
    MapiMessage message_{};
};

}  // namespace simhost::testing
