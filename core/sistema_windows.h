#pragma once
// <windows.h> as the system's sources include it: without the min and max
// macros and the rarely used parts. For Windows builds only.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
