// Keeping freed large blocks of memory for the next form, when a command
// loads many forms one after another, or one large one.
#pragma once

// Every form's outline starts with blocks of megabytes. The C library would
// map each anew from the system and give it back when freed, and the system
// clears every page of a fresh mapping before its first use: over a
// thousand small forms that costs more than all the reading. From this call
// on, every thread takes its blocks from the library's one heap, where they
// stay when freed for the next form to use. The heap's first gigabyte is
// asked to be backed by huge pages: each first touch of a page costs a
// fault, and on a virtual machine a fault costs far more than the page's
// use, so a form of a hundred megabytes then costs a few hundred faults,
// not tens of thousands. Untouched room costs nothing. Call it before the
// command starts its threads.
void ReuseLargeBlocks();
