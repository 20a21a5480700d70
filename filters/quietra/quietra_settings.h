// Where the per-user settings live, shared by the two stores and the tests.
#pragma once

// The per-user registry key under HKEY_CURRENT_USER and its three 32-bit values.
#define QUIETRA_SETTINGS_KEY L"Software\\Stannet\\Vevad UdEvovo"
#define QUIETRA_VALUE_RED L"Red"
#define QUIETRA_VALUE_GREEN L"Green"
#define QUIETRA_VALUE_BLUE L"Blue"

// Elsewhere the same key becomes a file below the user's configuration folder
// ($XDG_CONFIG_HOME, or $HOME/.config when that is unset or not absolute).
#define QUIETRA_SETTINGS_FILE "Stannet/Vevad UdEvovo.ini"
