#include "output.h"

#include <algorithm>
#include <iostream>

namespace simhost::tool {

void Table::print(std::ostream& out) const
{
    std::vector<std::size_t> widths;
    for (const auto& heading : headings_) widths.push_back(heading.size());
    for (const auto& row : rows_)
        for (std::size_t column = 0; column < row.size() && column < widths.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    auto printRow = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t column = 0; column < cells.size() && column < widths.size(); ++column) {
            line += cells[column];
            if (column + 1 < cells.size()) line += std::string(widths[column] - cells[column].size() + 2, ' ');
        }
        out << line << '\n';
    };
    printRow(headings_);
    for (const auto& row : rows_) printRow(row);
}

void print_json(const nlohmann::json& value)
{
    std::cout << value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace simhost::tool
