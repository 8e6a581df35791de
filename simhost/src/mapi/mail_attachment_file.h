// The files a program attaches to a mail: read through the machine's drive mapping when
// the mail is sent, so that the submission keeps what the file held at that moment.
#pragma once

#include <optional>
#include <string_view>

#include "machine/mail_delivery.h"

namespace simhost::mapi {

enum class AttachmentRead { read, not_found, open_failure };

struct AttachmentFile {
    AttachmentRead outcome = AttachmentRead::not_found;
    machine::MailAttachment attachment;
};

// Reads the file at the platform path. The attachment is named `shownName` when given,
// else by the last part of the path. not_found when no file is there (or the path names
// a directory), open_failure when it cannot be read.
AttachmentFile read_attachment_file(std::string_view platformPath, std::optional<std::string_view> shownName);

}  // namespace simhost::mapi
