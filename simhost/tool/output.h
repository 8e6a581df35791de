// How the tool prints listings: an aligned text table for people, JSON for scripts.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace simhost::tool {

// Columns as wide as their widest cell. A listing too long to hold is printed in two
// passes: measure() every row, then print_headings() and print_row() every row again.
class Table {
public:
    explicit Table(std::vector<std::string> headings);
    void add(std::vector<std::string> cells);
    void print(std::ostream& out) const;

    void measure(const std::vector<std::string>& cells);
    void print_headings(std::ostream& out) const { print_row(out, headings_); }
    void print_row(std::ostream& out, const std::vector<std::string>& cells) const;

private:
    std::vector<std::string> headings_;
    std::vector<std::size_t> widths_;
    std::vector<std::vector<std::string>> rows_;
};

// Prints indented JSON and a newline to standard output.
void print_json(const nlohmann::json& value);

}  // namespace simhost::tool
