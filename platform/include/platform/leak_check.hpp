// The leak check of the sanitizer builds, run where the caller says. Any thread.
#pragma once

namespace tessarine::platform {

// Runs the leak checker now, once, instead of at exit; nothing in a build without it. A program
// whose libraries start worker threads of their own (the graphics driver's) calls it as main
// ends: at exit those libraries end their threads while the checker stops every thread to scan
// them, and the checker itself can fail on a thread caught halfway out. Here every such thread
// is alive and idle. Leaks found end the process with the checker's report, as at exit.
void check_leaks_now();

}  // namespace tessarine::platform
