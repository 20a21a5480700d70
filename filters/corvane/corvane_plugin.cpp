// The spatial denoiser plug-in: its definition, callbacks and Config script call.
#include "corvane_record.h"
#include "corvane_settings.h"
#include "corvane_worker.h"
#include "plugin_util.h"
#include "vdf.h"
#include "vdf_module.h"
#include "vdf_settings.h"

namespace {

// Returns this instance's record through vdf::instance.
CorvaneRecord* record_of(const FilterActivation* fa) {
    return vdf::instance<CorvaneRecord>(fa);
}

// Sets the default levels, quotients and interlace flag. Returns 0 when the device query found a
// device to select, and -1 when it listed none.
int VDF_CDECL corvane_init(FilterActivation* fa, const FilterFunctions*) {
    CorvaneRecord* r = record_of(fa);
    r->preserve_interlace = 1;
    r->knn_noise_level = 0.32f;
    r->qnlm_noise_level = 0.75f;
    r->knn_blend = 0.2f;
    r->qnlm_blend = 0.2f;
    // start_run treats a non-null worker as a run already under way, so this must start out null.
    r->worker_thread = nullptr;
    return corvane::query_device(r) ? 0 : -1;
}

// Starts the worker thread and waits until it has opened a session with buffers for the source's
// size. A result of 1 refuses the run.
int VDF_CDECL corvane_start(FilterActivation* fa, const FilterFunctions*) {
    return corvane::start_run(record_of(fa), *fa->src);
}

// Hands the frame to the worker and blocks until it is done. Frames of another size than the run's
// pass unchanged, and 1 reports a frame that no device could compute.
int VDF_CDECL corvane_run(const FilterActivation* fa, const FilterFunctions*) {
    return corvane::run_frame(record_of(fa), *fa->src, *fa->dst);
}

// Stops the worker and closes the run's events; outside a run it does nothing.
int VDF_CDECL corvane_end(FilterActivation* fa, const FilterFunctions*) {
    return corvane::end_run(record_of(fa));
}

void VDF_CDECL corvane_string(const FilterActivation* fa, const FilterFunctions*, char* buf) {
    corvane::list_text(record_of(fa), buf);
}

bool VDF_CDECL corvane_script_string(FilterActivation* fa, const FilterFunctions*, char* buf,
                                     int buflen) {
    // The settings in Config's order; the levels as hundredths, truncated.
    return vdf::write_settings_config_line(buf, buflen, corvane::kSettingsTable, fa->filter_data);
}

void VDF_CDECL corvane_script_config(IScriptInterpreter*, void* fa, CScriptValue* argv, int argc) {
    // Config's seven arguments, in the order apply_config assigns them.
    int args[7];
    for (int i = 0; i < 7; ++i)
        args[i] = vdf::script_int(argv, argc, i);
    // The four levels arrive in hundredths: 45 becomes 0.45, and a blend of 50 is held to 0.33.
    corvane::apply_config(record_of(static_cast<FilterActivation*>(fa)), args);
}

VDF_CONFIG_SCRIPT(corvane_script_object, corvane_script_config, "0iiiiiii")

FilterDefinition corvane_definition = {
    .name = corvane::kFilterName,
    .desc = "Spatial denoise filter. nVidia GeForce 8400/8500/8600/8800 is required.\n"
            "(c) 2008 Ostrel\n"
            "Site: https://www.example.com/corvane\n"
            "E-mail: corvane@example.org",
    .maker = "Ostrel",
    .inst_data_size = sizeof(CorvaneRecord),
    .initProc = corvane_init,
    .runProc = vdf::guarded<corvane_run>,
    .configProc = VDF_DIALOG_CONFIG(corvane_config_dialog),
    .stringProc = corvane_string,
    .startProc = vdf::guarded<corvane_start>,
    .endProc = corvane_end,
    .script_obj = &corvane_script_object,
    .fssProc = corvane_script_string,
};

} // namespace

VDF_DEFINE_MODULE(corvane_definition, kFilterDefinitionLongSize, 8, 4)
VDF_DEFINE_SETTINGS(corvane::kSettingsTable)
