// What a simhost program tells the programs that start it, written into its own file: the
// options of its command line that carry a secret. CreateProcessA reads these notes from
// the file it is about to start, so that the record of the start, and the arguments other
// users can see, hide exactly the values this program takes as secrets and nothing else.
#pragma once

#define SIMHOST_PROGRAM_NOTE_JOIN2(a, b) a##b
#define SIMHOST_PROGRAM_NOTE_JOIN(a, b) SIMHOST_PROGRAM_NOTE_JOIN2(a, b)

// A note is a NUL-terminated text in the program file's section "simhost_program".
#define SIMHOST_PROGRAM_NOTE(text)                                                              \
    [[gnu::used, gnu::section("simhost_program")]] static const char SIMHOST_PROGRAM_NOTE_JOIN( \
        simhost_program_note_, __LINE__)[] = text

// Declares that an argument word starting with `prefix` (matched without regard to case,
// as the platform's programs take their option letters) carries a secret in the rest of
// the word, as "-pPASSWORD" does.
#define SIMHOST_SECRET_OPTION(prefix) SIMHOST_PROGRAM_NOTE("secret-option=" prefix)
