#include "ListRecords.h"

#include <sstream>

std::vector<std::vector<std::string>> listRecords(const std::string& answer) {
    static const std::string kSeparator = "|#!#|";
    std::vector<std::vector<std::string>> records;
    std::istringstream lines(answer);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(kSeparator, 0) != 0)
            continue;
        std::vector<std::string> fields;
        std::size_t start = kSeparator.size();
        std::size_t next;
        while ((next = line.find(kSeparator, start)) != std::string::npos) {
            fields.push_back(line.substr(start, next - start));
            start = next + kSeparator.size();
        }
        records.push_back(std::move(fields));
    }
    return records;
}

std::vector<std::string> recordOf(const std::string& answer, const std::string& itemId) {
    for (std::vector<std::string>& record : listRecords(answer))
        if (!record.empty() && record[0] == itemId)
            return record;
    return {};
}
