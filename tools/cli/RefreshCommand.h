#pragma once

// Runs "Refresh Status" against the service named by the environment, with the login from
// VEMLO_USER and VEMLO_PASSWORD, and prints the table; returns the exit status.
int runRefreshCommand();
