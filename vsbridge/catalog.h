// The .vdf files beside the bridge and the script functions made from them: one per file, named
// after it, with a keyword argument per named setting of the file's first filter.
#pragma once

#include <string>
#include <vector>

namespace vsb {

struct SettingArgument {
    std::string name;
    bool decimal; // a float argument; else an int
};

struct CatalogEntry {
    std::string function;                  // the file name without ".vdf", case kept
    std::string path;                      // UTF-8
    std::vector<SettingArgument> settings; // in the order the plug-in declares them
};

// The name of the generic function that takes any .vdf file by path.
constexpr const char* kGenericFunction = "Filter";

// Every .vdf file in `folder` that loads as a plug-in and whose name makes a function name (a
// letter or '_', then letters, digits or '_'; not the generic function's). Files that do not
// load are left out: the generic function reports why when asked for them.
std::vector<CatalogEntry> scan_folder(const std::string& folder);

// The core's argument string of an entry's function, and of the generic function.
std::string function_arguments(const CatalogEntry& entry);
std::string generic_arguments();

// The default preroll of a filter, by the name it registers: the frames a restarted run is fed
// before the one asked for (0 for a filter that carries nothing from frame to frame).
int default_preroll(const std::string& filter_name);
// The largest preroll a call may ask for.
constexpr int kMaxPreroll = 100;

} // namespace vsb
