/*
 * Writes JSON text a piece at a time through begin and end calls for arrays and objects, key, and
 * value, which walks a whole tree through those same calls. levels_ has one entry per open
 * container recording whether it has an item yet, so before_item knows when a comma is due.
 * after_key_ keeps a value on its key's line. A negative indent gives compact text on one line,
 * and a null stream keeps track of the structure but writes nothing.
 */
#include "json_text_writer.h"

#include <ostream>
#include <string>

namespace simhost::tool {

JsonTextWriter::JsonTextWriter(std::ostream* out, int indent) : out_(out), indent_(indent) {}

void JsonTextWriter::new_line(std::size_t depth)
{
    // With indent 2 at depth 3 this writes a newline and six spaces.
    if (indent_ < 0) return;
    *out_ << '\n' << std::string(depth * static_cast<std::size_t>(indent_), ' ');
}

// The separator and the indentation in front of an item of the innermost array or object.
void JsonTextWriter::before_item()
{
    if (after_key_) {
        after_key_ = false;
        return;
    }
    // An item at the top level gets no separator.
    if (levels_.empty()) return;
    if (out_ != nullptr) {
        if (!levels_.back().empty) *out_ << ',';
        new_line(levels_.size());
    }
    levels_.back().empty = false;
}

void JsonTextWriter::scalar(const nlohmann::json& value)
{
    before_item();
    // Invalid UTF-8 is replaced instead of thrown on, so text of any bytes can be written.
    if (out_ != nullptr) *out_ << value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonTextWriter::value(const nlohmann::json& value)
{
    if (value.is_array()) {
        begin_array();
        for (const auto& element : value) this->value(element);
        end_array();
    } else if (value.is_object()) {
        begin_object();
        for (const auto& [name, member] : value.items()) {
            key(name);
            this->value(member);
        }
        end_object();
    } else {
        scalar(value);
    }
}

void JsonTextWriter::begin_array()
{
    before_item();
    if (out_ != nullptr) *out_ << '[';
    levels_.push_back({});
}

void JsonTextWriter::begin_object()
{
    before_item();
    if (out_ != nullptr) *out_ << '{';
    levels_.push_back({});
}

void JsonTextWriter::key(std::string_view name)
{
    before_item();
    if (out_ != nullptr) *out_ << nlohmann::json(name).dump() << (indent_ < 0 ? ":" : ": ");
    after_key_ = true;
}

void JsonTextWriter::close(char bracket)
{
    bool empty = levels_.back().empty;
    levels_.pop_back();
    if (out_ == nullptr) return;
    // An empty container closes on its own line as [] or {}; otherwise the bracket goes on a new
    // line at the parent's depth. For example, [1,2] at indent 2 comes out as "[", "  1,", "  2",
    // "]".
    if (!empty) new_line(levels_.size());
    *out_ << bracket;
}

void JsonTextWriter::end_array() { close(']'); }

void JsonTextWriter::end_object() { close('}'); }

}  // namespace simhost::tool
