// A layer check fixture: the session may include the settings (an arrow), the log (reached
// through the battle layer), but not a window.
#include "app/Session.h"
#include "log/Member.h"
#include "settings/Profile.h"
#include "ui/MainWindow.h"
