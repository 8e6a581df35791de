/*
 * Reads an attachment file through the machine's path mapping into a MailAttachment holding its
 * shown name and its byte count. When the bytes pass is_text, it also holds the text converted
 * from the ANSI code page to UTF-8. Binary content keeps only name and size.
 */
#include "mapi/mail_attachment_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "common/utf16.h"
#include "machine/paths.h"

namespace simhost::mapi {
namespace {

// Text as a person would read it in a listing: no NUL and no control character other than
// tab, line ends and form feed.
bool is_text(std::string_view bytes)
{
    return std::none_of(bytes.begin(), bytes.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        // Any other byte below 0x20 makes the file binary; e.g. one NUL anywhere does, while tabs
        // and CR/LF do not.
        return byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n' && byte != '\f';
    });
}

std::string last_part(std::string_view platformPath)
{
    // The last backslash, slash or colon ends the directory part; e.g. "C:\\docs\\a.txt" gives
    // "a.txt", "A:file" gives "file" and a path with none of them is kept whole.
    auto separator = platformPath.find_last_of("\\/:");
    return std::string(separator == std::string_view::npos ? platformPath : platformPath.substr(separator + 1));
}

}  // namespace

AttachmentFile read_attachment_file(std::string_view platformPath, std::optional<std::string_view> shownName)
{
    AttachmentFile file;
    auto native = machine::to_native_path(platformPath);
    std::error_code error;
    // An empty or unmapped path, a missing file and a directory all stay not_found. The error_code
    // form keeps is_regular_file from throwing.
    if (platformPath.empty() || !native || !std::filesystem::is_regular_file(*native, error)) return file;
    std::ifstream in(*native, std::ios::binary);
    std::string bytes;
    if (in.is_open()) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A stream that would not open or failed while reading gives open_failure, with no name or
    // size filled in.
    if (!in.is_open() || in.bad()) {
        file.outcome = AttachmentRead::open_failure;
        return file;
    }
    file.outcome = AttachmentRead::read;
    file.attachment.name = shownName ? std::string(*shownName) : last_part(platformPath);
    file.attachment.size = static_cast<int64_t>(bytes.size());
    if (is_text(bytes)) file.attachment.text = utf8_from_ansi(bytes);
    return file;
}

}  // namespace simhost::mapi
