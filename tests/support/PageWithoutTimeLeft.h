#pragma once

#include <string>

// An item page of the stand-in without its time-left text. The page counts the time left down,
// so two reads of one page a moment apart may differ there and nowhere else.
inline std::string pageWithoutTimeLeft(std::string page) {
    for (const char* opening : {"<div class=\"x-end-time\">", "<div class=\"x-time\">"}) {
        const std::size_t start = page.find(opening);
        if (start != std::string::npos)
            page.erase(start, page.find("</div>", start) - start);
    }
    return page;
}
