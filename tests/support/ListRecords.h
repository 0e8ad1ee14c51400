#pragma once

#include <string>
#include <vector>

// The records of a list answer, each as its fields: every run that starts with "|#!#|" and
// ends with the separator before a line end (or the end of the text) is one record. Meant for
// reading the stand-in's answers in tests, which put one record on a line.
std::vector<std::vector<std::string>> listRecords(const std::string& answer);

// The record whose first field is the item id, or an empty list.
std::vector<std::string> recordOf(const std::string& answer, const std::string& itemId);
