/*
 * Handles the parser's events one by one. Each event builds its value in place or, for elements of
 * the arrays that elements_of chooses, hands the element to the subclass through take, take_member
 * and take_end. frames_ holds one Frame per open array or object: where its values go, its key or
 * index, and whether it lies inside a handed-over element. start and end push and pop frames,
 * place puts a new container and finish puts a scalar. Duplicate keys and nesting past
 * kMaxJsonDepth throw ToolError as soon as they are read.
 */
#include "json_stream.h"

#include <algorithm>

#include "json_input.h"
#include "tool_command.h"

namespace simhost::tool {

void JsonStream::read(std::istream& in)
{
    // Resetting the root and the frames lets the same stream read another input.
    root_ = nullptr;
    frames_.clear();
    nlohmann::json::sax_parse(in, this);
}

std::string JsonStream::path() const
{
    std::string path;
    for (std::size_t level = 1; level < frames_.size(); ++level) {
        const Frame& parent = frames_[level - 1];
        // Each frame but the innermost adds its part. Frames for an object at "containers", its
        // array at element 0, an object at "recipients", its array at element 2, and an innermost
        // object give "containers[0].recipients[2]".
        path = parent.array ? path + "[" + std::to_string(parent.index) + "]" : child_path(path, parent.key);
    }
    return path;
}

std::string JsonStream::element_path() const
{
    // The innermost frame is the handing-over array. Its index is advanced only after take or
    // take_end returns, so the index still names the element.
    return path() + "[" + std::to_string(frames_.back().index) + "]";
}

bool JsonStream::element_of(std::string_view key) const
{
    std::size_t depth = frames_.size();
    // The frames must be at least three deep: the object being read, an array holding it, and an
    // object holding that array at `key`.
    return depth >= 3 && frames_[depth - 2].array && !frames_[depth - 3].array && frames_[depth - 3].key == key;
}

nlohmann::json* JsonStream::place(nlohmann::json empty)
{
    if (frames_.empty()) return &(root_ = std::move(empty));
    Frame& top = frames_.back();
    // An object handed over member by member has no value of its own; its member is built in the
    // frame's element and handed over when that member ends.
    if (!top.array) return &((top.value != nullptr ? (*top.value)[top.key] : top.element) = std::move(empty));
    if (top.elements == ArrayElements::hand_over) return &(top.element = std::move(empty));
    top.value->push_back(std::move(empty));
    return &top.value->back();
}

void JsonStream::finish(nlohmann::json&& value)
{
    if (frames_.empty()) {
        root_ = std::move(value);
        return;
    }
    Frame& top = frames_.back();
    if (!top.array) {
        if (top.value != nullptr) (*top.value)[top.key] = std::move(value);
        else take_member(top.key, std::move(value));
        return;
    }
    if (top.elements == ArrayElements::hand_over) take(std::move(value));
    else top.value->push_back(std::move(value));
    ++top.index;
}

bool JsonStream::start(bool array)
{
    // The check comes before a frame is pushed, so frames_ never holds more than kMaxJsonDepth
    // entries.
    if (frames_.size() == kMaxJsonDepth) {
        const Frame& parent = frames_.back();
        std::string at = parent.array ? path() + "[" + std::to_string(parent.index) + "]" : child_path(path(), parent.key);
        if (at.size() > 160) at = at.substr(0, 80) + "..." + at.substr(at.size() - 80);  // one readable line
        throw ToolError(file_ + ": " + at + ": nests arrays and objects deeper than " + std::to_string(kMaxJsonDepth) +
                        " levels");
    }
    const Frame* top = frames_.empty() ? nullptr : &frames_.back();
    bool element = top != nullptr && top->array && top->elements == ArrayElements::hand_over;
    // Inside a handed-over element everything nested is built whole, so elements_of is asked only
    // for an array that is the whole file or that sits directly at a key of an object outside such
    // elements. An array directly inside an array is kept.
    bool inElement = top != nullptr && (top->in_element || element);
    ArrayElements elements = ArrayElements::keep;
    if (array && top == nullptr) elements = elements_of("");
    else if (array && !top->array && !inElement) elements = elements_of(top->key);
    nlohmann::json* value = nullptr;
    // An object element of a handing-over array gets no value and starts a fresh key list, because
    // its members go out one by one. An array element is built whole in the parent frame's
    // element.
    if (element && !array) memberKeys_.clear();  // an object handed over a member at a time
    else value = place(array ? nlohmann::json::array() : nlohmann::json::object());
    frames_.push_back({value, array, inElement, {}, 0, elements, {}});
    return true;
}

bool JsonStream::end()
{
    bool byMembers = frames_.back().value == nullptr;
    frames_.pop_back();
    if (frames_.empty()) return true;
    Frame& top = frames_.back();
    if (!top.array) {
        // A container that ends inside a member-by-member object was built in the frame's element;
        // exchange hands it over and leaves null for the next member.
        if (top.value == nullptr) take_member(top.key, std::exchange(top.element, nullptr));
        return true;
    }
    if (top.elements == ArrayElements::hand_over) {
        if (byMembers) take_end();
        else take(std::exchange(top.element, nullptr));
    }
    ++top.index;
    return true;
}

bool JsonStream::null()
{
    finish(nullptr);
    return true;
}

bool JsonStream::boolean(bool value)
{
    finish(value);
    return true;
}

bool JsonStream::number_integer(number_integer_t value)
{
    finish(value);
    return true;
}

bool JsonStream::number_unsigned(number_unsigned_t value)
{
    finish(value);
    return true;
}

bool JsonStream::number_float(number_float_t value, const string_t&)
{
    finish(value);
    return true;
}

bool JsonStream::string(string_t& value)
{
    // Copied, not moved: the parser keeps its buffer, grown for the longest text, to read the
    // next one into.
    finish(nlohmann::json(value));
    return true;
}

bool JsonStream::binary(binary_t&)
{
    // Returning false stops the parse.
    return false;  // JSON text holds no binary values
}

bool JsonStream::start_object(std::size_t)
{
    return start(false);
}

bool JsonStream::key(string_t& value)
{
    Frame& top = frames_.back();
    // A value given twice would leave it to the reader which one counts.
    bool given = top.value != nullptr ? top.value->contains(value) : std::ranges::find(memberKeys_, value) != memberKeys_.end();
    if (given) throw ToolError(file_ + ": " + child_path(path(), value) + ": is given twice");
    if (top.value == nullptr) memberKeys_.push_back(value);
    top.key = std::move(value);
    return true;
}

bool JsonStream::end_object()
{
    return end();
}

bool JsonStream::start_array(std::size_t)
{
    return start(true);
}

bool JsonStream::end_array()
{
    return end();
}

bool JsonStream::parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
{
    throw_parse_error(file_, error);
}

}  // namespace simhost::tool
