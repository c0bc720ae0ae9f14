// fortify-probe.cpp: compiled by posix-program.cmake with the build's flags, it tells whether
// the compiler defines _FORTIFY_SOURCE itself, and if not whether the C library checks calls
// with it, in a string that the build reads from the object. It compiles whatever the answer,
// so that configuring reports no failed probe.
#if defined _FORTIFY_SOURCE
#define FORTIFY_ANSWER "defined"
#elif !defined __OPTIMIZE__
// glibc checks nothing without optimisation, and warns of _FORTIFY_SOURCE there.
#define FORTIFY_ANSWER "unoptimised"
#else
#define _FORTIFY_SOURCE 2
#include <cstring>
#if defined __USE_FORTIFY_LEVEL && __USE_FORTIFY_LEVEL > 0
#define FORTIFY_ANSWER "checked"
#else
#define FORTIFY_ANSWER "unchecked"
#endif
#endif

extern char const fortify_answer[];
char const fortify_answer[] = "fortify_answer=" FORTIFY_ANSWER;
