#pragma once

#include <string>

// Uploads a backup file as the upload tool does, with the login from the environment: prints
// the file's line count first on stdout, and the messages the program would show on stderr.
int runUploadCommand(const std::string& path);
