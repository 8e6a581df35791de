// Reading a JSON file as a stream: values are built only where the reader asks for them,
// and the elements of chosen arrays are handed over one at a time, so that a file of any
// size is read in the memory its largest kept part needs. Mistakes name the file and the
// line, or the JSON path, as the tool's other readers do.
#pragma once

#include <cstddef>
#include <deque>
#include <istream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace simhost::tool {

// What becomes of the elements of an array.
enum class ArrayElements { keep, skip, hand_over };

class JsonStream : public nlohmann::json_sax<nlohmann::json> {
public:
    // `buildRoot`: the whole value is built (but for what elements_of skips), else nothing
    // is but the elements handed over.
    JsonStream(std::string file, bool buildRoot) : file_(std::move(file)), buildRoot_(buildRoot) {}

    // Reads `in` from its start to its end; ToolError "FILE: parse error at line ..." for
    // malformed JSON, "FILE: PATH.key: is given twice" for a key that an object being built
    // gives twice.
    void read(std::istream& in);
    // The value built (null when nothing is).
    nlohmann::json& root() { return root_; }
    // The JSON path of the object or array being read ("" at the top), like
    // "containers[0].recipients[2]".
    std::string path() const;
    // How many objects and arrays enclose the value being read.
    std::size_t depth() const { return frames_.size(); }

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
    // The elements of the array at `key` of the object being read; `building` tells whether
    // that object is being built.
    virtual ArrayElements elements_of(std::string_view key, bool building) = 0;
    // An element of an array whose elements are handed over.
    virtual void take(nlohmann::json element) = 0;
    // The JSON path of the element being handed over (made only when asked: most are right).
    std::string element_path() const;

private:
    struct Frame {
        nlohmann::json* value = nullptr;  // being built, or null
        bool array = false;
        std::string key;         // an object's key being read
        std::size_t index = 0;   // an array's element being read
        ArrayElements elements = ArrayElements::skip;
        nlohmann::json element;  // the element being handed over
    };

    // Whether a value that starts now is built or handed over.
    bool wanted() const;
    // True for a scalar value that is not wanted, counted as passed.
    bool skipped();
    // A wanted value that starts now, put empty where it goes: the place to build it.
    nlohmann::json* place(nlohmann::json empty);
    // A wanted scalar value: into its place, or handed over.
    void finish(nlohmann::json value);
    bool start(bool array);
    bool end();

    std::string file_;
    bool buildRoot_;
    nlohmann::json root_;
    std::deque<Frame> frames_;  // a deque: a frame's element stays where it is as frames come and go
};

}  // namespace simhost::tool
