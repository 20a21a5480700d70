// filterhost: runs a filter plug-in outside the host program.
#include "commands.h"
#include "host_error.h"
#include "named_settings.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    using namespace fh;
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage_text(), stdout);
        return 0;
    }
    try {
        Options options = parse_options(argc, argv);
        if (options.command == "info") return command_info(options);
        if (options.command == "run") return command_run(options);
        if (options.command == "bench") return command_bench(options);
        return command_gen(options);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "filterhost: %s\n%s", e.what(), usage_text());
        return 2;
    } catch (const SettingError& e) {
        // One line naming the valid names or the range; no usage text after it.
        std::fprintf(stderr, "filterhost: %s\n", e.what());
        return 2;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "filterhost: out of memory\n");
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "filterhost: %s\n", e.what());
        return 1;
    }
}
