// Reading a JSON file as a stream, once: the value is built but for the elements of chosen
// arrays, which are handed over as they are read (an object a member at a time), so that a
// file of any size is read in the memory its largest kept part needs. Mistakes name the
// file and the line, or the JSON path, as the tool's other readers do.
#pragma once

#include <cstddef>
#include <deque>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace simhost::tool {

// What becomes of the elements of an array.
enum class ArrayElements { keep, hand_over };

// Arrays and objects nest at most this deep in a file: far deeper than any file the tool
// takes needs, and refused as it is read, before a deeper file costs memory.
inline constexpr std::size_t kMaxJsonDepth = 1000;

class JsonStream : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit JsonStream(std::string file) : file_(std::move(file)) {}

    // Reads `in` to its end; ToolError "FILE: parse error at line ..." for malformed JSON,
    // "FILE: PATH.key: is given twice" for a key that an object gives twice, "FILE: PATH:
    // nests arrays and objects deeper than 1000 levels" past kMaxJsonDepth.
    void read(std::istream& in);
    // The value built.
    nlohmann::json& root() { return root_; }
    // The JSON path of the object or array being read ("" at the top), like
    // "containers[0].recipients[2]".
    std::string path() const;

    bool null() override;
    bool boolean(bool value) override;
    bool number_integer(number_integer_t value) override;
    bool number_unsigned(number_unsigned_t value) override;
    bool number_float(number_float_t value, const string_t& text) override;
    bool string(string_t& value) override;
    bool binary(binary_t& value) override;
    bool start_object(std::size_t elements) override;
    bool key(string_t& value) override;
    bool end_object() override;
    bool start_array(std::size_t elements) override;
    bool end_array() override;
    bool parse_error(std::size_t position, const std::string& lastToken,
                     const nlohmann::detail::exception& error) override;

protected:
    // The elements of the array at `key` of the object being read, or of the array that is
    // the whole file when `key` is empty (never asked inside an element handed over: that
    // is built whole).
    virtual ArrayElements elements_of(std::string_view key) = 0;
    // Whether the object being read is an element of an array at `key` of its parent.
    bool element_of(std::string_view key) const;
    // An element handed over that is not an object.
    virtual void take(nlohmann::json&& element) = 0;
    // A member of an object element handed over, in file order.
    virtual void take_member(std::string_view key, nlohmann::json&& value) = 0;
    // The end of an object element handed over.
    virtual void take_end() = 0;
    // The JSON path of the element being handed over, while take or take_end runs (made
    // only when asked: most elements are right).
    std::string element_path() const;

private:
    struct Frame {
        nlohmann::json* value = nullptr;  // being built, or null for an element handed over a member at a time
        bool array = false;
        bool in_element = false;  // an element handed over or a part of one
        std::string key;          // an object's key being read
        std::size_t index = 0;    // an array's element being read
        ArrayElements elements = ArrayElements::keep;
        nlohmann::json element;  // the element, or the member, being handed over
    };

    // A value that starts now, put empty where it goes: the place to build it.
    nlohmann::json* place(nlohmann::json empty);
    // A scalar value: into its place, or handed over.
    void finish(nlohmann::json&& value);
    bool start(bool array);
    bool end();

    std::string file_;
    nlohmann::json root_;
    std::deque<Frame> frames_;  // a deque: a frame's element stays where it is as frames come and go
    // The keys of the element being handed over a member at a time (one at most is: inside
    // an element, everything is built).
    std::vector<std::string> memberKeys_;
};

}  // namespace simhost::tool
