// The demo's entry: every platform's start-up calls demo_main once.
#pragma once

// Runs the demo to its end: set-up, the frame loop until a key is waiting, text mode, banner.
// Returns 0.
int demo_main();

void print_banner();
