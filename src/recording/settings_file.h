// The settings file as a person first writes it: every key with what it means, its unit and the
// values it takes, around the default settings.
#pragma once

#include <string>

namespace vig {

// A settings file holding the default settings, each key after comment lines ("# ...") that
// describe it; lines end in CR LF, as in the files the program writes. Read back, it gives the
// defaults and nothing to log.
std::string SettingsExample();

}  // namespace vig
