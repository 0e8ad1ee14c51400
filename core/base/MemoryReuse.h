#pragma once

// Lets the program keep the memory it frees for its next refresh instead of handing it back to
// the system at once. Call at the start of main, before any thread starts.
void keepFreedMemoryForReuse();
