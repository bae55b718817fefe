// Keeping freed large blocks of memory for the next form, when a command
// loads many forms one after another.
#pragma once

// Every form's outline starts with blocks of megabytes. The C library would
// map each anew from the system and give it back when freed, and the system
// clears every page of a fresh mapping before its first use: over a
// thousand small forms that costs more than all the reading. From this call
// on, blocks up to 32 MB come from the library's own heap and stay there when
// freed, for the next form to use. Larger ones are mapped as before.
void ReuseLargeBlocks();
