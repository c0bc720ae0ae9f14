// change_guards.h: whether a run guards against a quotes file that changes while it reads it.
#pragma once

// A run that guards reads no further in a count than the file's size when the count began,
// and no byte in its later passes past where the count ended, counts a file again that it
// finds changed, and fails a quote whose file is cut short of where the count ended, as the
// quote is printed or after. VORSANDE.COM does none of this: the code would take it past its
// budget of bytes, and under DOS a file changes during a run only on a network drive or in a
// multitasking system's DOS window.
#ifndef HOST_GUARDS_AGAINST_CHANGES
#define HOST_GUARDS_AGAINST_CHANGES 1
#endif
constexpr bool guards_against_changes = HOST_GUARDS_AGAINST_CHANGES;
