// A layer check fixture: the settings file knows nothing of the session.
#pragma once
#include "text/Utf8.h"
  #  include "app/Session.h"
