// Keeping freed large blocks of memory for the next form, when a command
// loads many forms one after another, or one large one.
#pragma once

// Every form's outline starts with blocks of megabytes. The C library would
// map each anew from the system and give it back when freed, and the system
// clears every page of a fresh mapping before its first use: over a
// thousand small forms that costs more than all the reading. From this call
// on, blocks up to 32 MB come from the library's heaps and stay there when
// freed, for the next form to use.
//
// The calling thread's heap, where a command working on one form does that
// work, takes larger blocks too, and its first gigabyte is asked to be
// backed by huge pages: each first touch of a page costs a fault, and on a
// virtual machine a fault costs far more than the page's use, so a form of
// a hundred megabytes then costs a few hundred faults, not tens of
// thousands. Untouched room costs nothing.
void ReuseLargeBlocks();
