#include "json_stream.h"

#include "json_input.h"
#include "tool_command.h"

namespace simhost::tool {

void JsonStream::read(std::istream& in)
{
    in.clear();
    if (!in.seekg(0)) throw ToolError(file_ + ": cannot be read again from its start");
    root_ = nullptr;
    frames_.clear();
    nlohmann::json::sax_parse(in, this);
}

std::string JsonStream::path() const
{
    std::string path;
    for (std::size_t level = 1; level < frames_.size(); ++level) {
        const Frame& parent = frames_[level - 1];
        path = parent.array ? path + "[" + std::to_string(parent.index) + "]" : child_path(path, parent.key);
    }
    return path;
}

std::string JsonStream::element_path() const
{
    return path() + "[" + std::to_string(frames_.back().index) + "]";
}

nlohmann::json* JsonStream::place(nlohmann::json empty)
{
    if (frames_.empty()) return &(root_ = std::move(empty));
    Frame& top = frames_.back();
    if (!top.array) return &((*top.value)[top.key] = std::move(empty));
    if (top.elements == ArrayElements::hand_over) return &(top.element = std::move(empty));
    top.value->push_back(std::move(empty));
    return &top.value->back();
}

void JsonStream::finish(nlohmann::json value)
{
    if (frames_.empty()) {
        root_ = std::move(value);
        return;
    }
    Frame& top = frames_.back();
    if (!top.array) {
        (*top.value)[top.key] = std::move(value);
        return;
    }
    if (top.elements == ArrayElements::hand_over) take(std::move(value));
    else top.value->push_back(std::move(value));
    ++top.index;
}

bool JsonStream::wanted() const
{
    if (frames_.empty()) return buildRoot_;
    const Frame& top = frames_.back();
    if (!top.array) return top.value != nullptr;
    return top.elements == ArrayElements::hand_over || (top.elements == ArrayElements::keep && top.value != nullptr);
}

bool JsonStream::skipped()
{
    if (wanted()) return false;
    if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
    return true;
}

bool JsonStream::start(bool array)
{
    ArrayElements elements = ArrayElements::skip;
    if (array && !frames_.empty() && !frames_.back().array)
        elements = elements_of(frames_.back().key, frames_.back().value != nullptr);
    nlohmann::json* value = nullptr;
    if (wanted()) value = place(array ? nlohmann::json::array() : nlohmann::json::object());
    if (array && (frames_.empty() || frames_.back().array)) elements = value != nullptr ? ArrayElements::keep : ArrayElements::skip;
    frames_.push_back({value, array, {}, 0, elements, {}});
    return true;
}

bool JsonStream::end()
{
    frames_.pop_back();
    if (frames_.empty() || !frames_.back().array) return true;
    Frame& top = frames_.back();
    if (top.elements == ArrayElements::hand_over) take(std::exchange(top.element, nullptr));
    ++top.index;
    return true;
}

bool JsonStream::null()
{
    if (!skipped()) finish(nullptr);
    return true;
}

bool JsonStream::boolean(bool value)
{
    if (!skipped()) finish(value);
    return true;
}

bool JsonStream::number_integer(number_integer_t value)
{
    if (!skipped()) finish(value);
    return true;
}

bool JsonStream::number_unsigned(number_unsigned_t value)
{
    if (!skipped()) finish(value);
    return true;
}

bool JsonStream::number_float(number_float_t value, const string_t&)
{
    if (!skipped()) finish(value);
    return true;
}

bool JsonStream::string(string_t& value)
{
    if (!skipped()) finish(std::move(value));
    return true;
}

bool JsonStream::binary(binary_t&)
{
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
    if (top.value != nullptr && top.value->contains(value))
        throw ToolError(file_ + ": " + child_path(path(), value) + ": is given twice");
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
