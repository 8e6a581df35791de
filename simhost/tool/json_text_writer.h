// JSON text written as it is produced, for listings too large to build in memory first.
// The layout is the one nlohmann::json's dump gives: indented, or on one line.
#pragma once

#include <iosfwd>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace simhost::tool {

class JsonTextWriter {
public:
    // Writes to `out`, `indent` blanks a level, or all on one line when indent is negative.
    // Without a stream nothing is written, so the same walk can first check its input.
    JsonTextWriter(std::ostream* out, int indent);

    void scalar(const nlohmann::json& value);
    // Any value; an array or an object laid out as the writer's own are.
    void value(const nlohmann::json& value);
    void begin_array();
    void end_array();
    void begin_object();
    void key(std::string_view name);
    void end_object();

private:
    struct Level {
        bool empty = true;
    };
    void before_item();
    void close(char bracket);
    void new_line(std::size_t depth);

    std::ostream* out_;
    int indent_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};

}  // namespace simhost::tool
