#pragma once

// Qt ends the process with abort() when no window system can be reached (no display over ssh, say).
// Between these two calls, around the creation of the application object, that end becomes a clear
// message on standard error and exit status 1.
void expectWindowSystem();
void windowSystemStarted();
