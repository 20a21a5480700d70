// vdfbridge-check CORE BRIDGE: loads the bridge into a core of the given library, lists the
// functions it offers and runs one frame through each function named after a plug-in. Exits
// 1 with one line when anything fails; the package check runs it on the unpacked packages.
#include "core_loader.h"

#include <cstdio>
#include <stdexcept>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vdfbridge-check CORE_LIBRARY BRIDGE_LIBRARY\n");
        return 2;
    }
    try {
        const VSAPI* api = vsb_tools::load_core(argv[1]);
        VSCore* core = vsb_tools::core_with_bridge(api, argv[2], 1);
        VSPlugin* plugin = api->getPluginByNamespace("vdf", core);
        if (!plugin) throw std::runtime_error("the core has no namespace vdf");
        VSNode* clip = vsb_tools::blank_rgb24(api, core, 33, 17, 2);
        std::string failure;
        for (VSPluginFunction* f = api->getNextPluginFunction(nullptr, plugin); f;
             f = api->getNextPluginFunction(f, plugin)) {
            const std::string name = api->getPluginFunctionName(f);
            std::printf("vdf.%s(%s)\n", name.c_str(), api->getPluginFunctionArguments(f));
            if (name == "Filter") continue;
            VSMap* args = api->createMap();
            api->mapSetNode(args, "clip", clip, maReplace);
            VSMap* result = api->invoke(plugin, name.c_str(), args);
            VSNode* node = api->mapGetNode(result, "clip", 0, nullptr);
            char error[512] = "";
            const VSFrame* frame = node ? api->getFrame(1, node, error, sizeof error) : nullptr;
            if (!frame && failure.empty())
                failure = "vdf." + name + ": " +
                          (api->mapGetError(result) ? api->mapGetError(result) : error);
            if (frame) api->freeFrame(frame);
            if (node) api->freeNode(node);
            api->freeMap(result);
            api->freeMap(args);
        }
        api->freeNode(clip);
        api->freeCore(core);
        if (!failure.empty()) throw std::runtime_error(failure);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vdfbridge-check: %s\n", e.what());
        return 1;
    }
    return 0;
}
