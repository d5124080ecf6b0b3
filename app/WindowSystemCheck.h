#pragma once

// Qt ends the process with abort() when no window system can be reached (no display over ssh, a display
// that is not running, say). Between these two calls, around the creation of the application object, that
// end becomes one clear line on standard error and exit status 1; the messages the platform plugins give
// on the way are held back and shown only if the window system starts after all.
void expectWindowSystem();
void windowSystemStarted();
