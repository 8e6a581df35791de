/*
 * Prints listings as aligned text tables or as indented JSON. Table stores its headings and rows
 * and keeps a running width for each column. add updates those widths as it stores a row, and
 * print writes the headings and then each row.
 */
#include "output.h"

#include <algorithm>
#include <iostream>

namespace simhost::tool {

Table::Table(std::vector<std::string> headings) : headings_(std::move(headings))
{
    // Widths start at each heading's length, so no column is narrower than its heading.
    for (const auto& heading : headings_) widths_.push_back(heading.size());
}

void Table::add(std::vector<std::string> cells)
{
    measure(cells);
    rows_.push_back(std::move(cells));
}

void Table::measure(const std::vector<std::string>& cells)
{
    for (std::size_t column = 0; column < cells.size() && column < widths_.size(); ++column)
        widths_[column] = std::max(widths_[column], cells[column].size());
}

void Table::print_row(std::ostream& out, const std::vector<std::string>& cells) const
{
    std::string line;
    for (std::size_t column = 0; column < cells.size() && column < widths_.size(); ++column) {
        line += cells[column];
        // Each cell except the last is padded to its column width plus two spaces: with a width of
        // 5, the cell "ab" gets 3 + 2 spaces. The last cell gets no trailing spaces.
        if (column + 1 < cells.size()) line += std::string(widths_[column] - cells[column].size() + 2, ' ');
    }
    out << line << '\n';
}

void Table::print(std::ostream& out) const
{
    print_headings(out);
    for (const auto& row : rows_) print_row(out, row);
}

void print_json(const nlohmann::json& value)
{
    // With replace, invalid UTF-8 is written as U+FFFD instead of making dump throw.
    std::cout << value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace simhost::tool
