// Threads of this program that exist but have not started yet (Windows side of the suites).
#pragma once

int orvik_threads_starting();
